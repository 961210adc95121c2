#pragma once
// Function heads: functions declared from source heads with their parameter
// lists (default values, reference and old-style parameters), prototypes
// and overloads; the functions the compiler makes for itself; function
// pointer variables and types, functions whose address is taken and the
// functions a call through a pointer can reach.
//
// A function is a Proc entry followed directly by its Para entries (and
// their Subs entries). A parameter with a default value has as its type a
// Cons entry (no name) whose type is the real type and whose location is
// the value.
#include <cstdint>
#include <string>

#include "frontend/kx_ids.h"

namespace lusk {

constexpr TYPE_CODE kInlineResult = 244;  // result code of an inline internal function

// The current token is the "(". Returns the function entry: a new one or
// the earlier declaration it matches; the current scope is that entry.
uint16_t DECLARE_FUNCTION_HEAD(uint16_t name, TYPE_CODE result, uint32_t attributes, uint8_t& status,
                               bool is_typedef);
void PARSE_PARAMETER_LIST(uint8_t& status, uint16_t function);
void PARSE_OLD_STYLE_PARAMETERS(uint8_t& status, uint16_t function);
bool COMPARE_FUNCTION_HEADS(uint16_t new_head, uint16_t old_head, std::string& difference, bool& forbids);
bool SAME_PARAMETER_TYPE(uint16_t a, uint16_t b);
void COPY_PARAMETER_NAMES(uint16_t new_head, uint16_t old_head, uint8_t& status);
// The head being compiled carries a bank attribute.
bool HEAD_HAS_BANK();
// The scope in force before the last head.
uint16_t PREVIOUS_SCOPE();

uint16_t PARAMETER_COUNT(uint16_t name, uint8_t& status);
void PARAMETER_COUNTS(uint16_t function, uint16_t& without_default, uint16_t& total);
bool PARAMETER_DEFAULT(uint16_t parameter, uint32_t& value, TYPE_CODE& type);

uint16_t FIND_OR_MAKE_TYPE_ENTRY(TYPE_CODE type, uint32_t attributes, uint8_t space);
uint32_t MAKE_DEFAULT_VALUE_ENTRY(TYPE_CODE type, uint32_t value);
// One more `*` in a declarator: the first makes the name a pointer (`Ptr`);
// each further one makes what it points to a pointer type of its own.
void ADD_POINTER_LEVEL(TYPE_CODE& type, uint32_t& attributes);
// The type of a pointer to values of `type` (for a pointer: a pointer to a
// type entry standing for it).
TYPE_CODE POINTER_TYPE_TO(TYPE_CODE type);

uint16_t DECLARE_INTERNAL_FUNCTION(uint16_t name, TYPE_CODE result, uint8_t count, TYPE_CODE parameter_type);
uint16_t DECLARE_INTERNAL_FUNCTION_MIXED(uint16_t name, TYPE_CODE result, uint8_t count1, TYPE_CODE type1,
                                         uint8_t count2, TYPE_CODE type2);

uint16_t DECLARE_FUNCTION_POINTER(uint16_t name, bool is_typedef, uint8_t& status);
uint16_t TAKE_FUNCTION_ADDRESS(uint16_t function);
// The signature (Proc entry with Gate) a function-pointer type leads to; 0
// when none.
uint16_t POINTER_SIGNATURE(TYPE_CODE pointer_type);
// Moves the cursor (0 starts) to the next function whose address is taken
// and whose signature is the pointer type's; false when there is none. The
// caller finds the function record of the entry.
bool NEXT_POINTER_TARGET(uint16_t& cursor, TYPE_CODE pointer_type);

}  // namespace lusk
