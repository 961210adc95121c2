#pragma once
// Declarations: type specifiers, structures, unions and enumerations with
// their member layout and type texts, and the declarators that make
// variables, arrays, pointers, members and located variables.
#include <array>
#include <cstdint>
#include <string>

#include "frontend/kx_ids.h"
#include "frontend/kx_read_token_codes.h"

namespace lusk {

enum DeclContext : uint8_t { kCtxVariable = 0, kCtxMember = 2, kCtxUnionMember = 3, kCtxParameter = 4 };

struct TYPE_DESCRIPTOR {
  bool is_const = false;
  bool structure = false;
  bool pointer = false;
  bool is_float = false;
  uint32_t bits = 0;
  uint8_t dimension_count = 0;
  std::array<uint16_t, 5> dimensions{};
  uint16_t end_entry = 0;
  uint16_t function_pointer = 0;
};

// Type specifiers, structures, unions, enumerations.
TYPE_CODE PARSE_TYPE_SPECIFIER(uint8_t& status, bool forward_allowed, bool& tag_body, bool& is_char);
uint16_t PARSE_STRUCT_OR_UNION(uint8_t& status, uint8_t which, uint16_t& tag_name);
uint16_t PARSE_ENUM(uint8_t& status);
uint16_t FIND_MEMBER(TYPE_CODE left_type, uint16_t name, bool arrow, uint8_t& status, uint16_t variable,
                     bool use_variable);
bool IS_ANONYMOUS_MEMBER_HOLDER(uint16_t structure, uint16_t tag);
void DESCRIBE_TYPE(uint32_t code, TYPE_DESCRIPTOR& descriptor);
uint32_t ELEMENT_BITS_AT_LEVEL(const TYPE_DESCRIPTOR& descriptor, unsigned level);
uint32_t ELEMENT_BYTES_AT_LEVEL(const TYPE_DESCRIPTOR& descriptor, unsigned level);
std::string TYPE_TEXT(uint32_t entry);
void WRITE_ESYM_DECLARATION(uint16_t entry, bool is_typedef);
void WRITE_ESYM_TAG(uint16_t tag);

// Declarators and variables.
void DECLARE_VARIABLE(uint32_t attributes, TYPE_CODE type, uint8_t& status, bool is_typedef, uint16_t parent,
                      uint16_t name, uint32_t& bit_offset, uint8_t context);
void DECLARE_NAME(uint8_t& status, TYPE_CODE type, uint32_t attributes, uint16_t& entry, bool bit_parameter,
                  bool is_typedef, uint16_t parent, uint16_t name, uint8_t context);
// size kind: 1 #bit, 8 #byte, 16 #word, 0 #locate; the size in bytes.
uint32_t DECLARE_LOCATED_VARIABLE(uint8_t size_kind, uint16_t name, uint16_t target, uint8_t& status,
                                  uint32_t address);
uint16_t DECLARE_GLOBAL_VARIABLE(uint16_t name, uint8_t initial, TYPE_CODE type);
uint16_t DECLARE_GLOBAL_BYTE_ARRAY(const std::string& name, uint32_t count);
uint16_t STRING_PARAMETER_BUFFER(uint32_t count);
void DEFINE_CONSTANT(uint16_t name, uint32_t value, uint8_t& status);
void SET_CONST_SYMBOL_VALUE(const std::string& name, uint16_t value);
void SET_SYMBOL_TYPE(uint16_t entry, TYPE_CODE type, uint32_t location);

// The address space of the declaration being read (0 = none).
uint8_t CURRENT_ADDRESSMOD();
void SET_CURRENT_ADDRESSMOD(uint8_t space);

}  // namespace lusk
