#pragma once
// The table of built-in functions: every built-in the library offers is
// registered here by name when #device selects the target; the call parser
// finds a call's name here and the library's caller runs the entry's
// handler. Entries are numbered from 1; the table holds 255 of them.
#include <cstdint>
#include <ostream>
#include <string>

namespace lusk {

struct EXPR_RECORD;
struct OPERAND_RECORD;

// Appends the code of a call to the record. The handler may rewrite the
// argument array; it reports failures by raising Ecerror.
using BUILTIN_HANDLER = void (*)(EXPR_RECORD& record, OPERAND_RECORD* arguments, uint8_t argument_count,
                                 uint16_t variant);

constexpr uint16_t kBuiltinCapacity = 255;

struct BUILTIN_ENTRY {
  uint16_t name_id = 0;  // identifier of the lower-cased name
  BUILTIN_HANDLER handler = nullptr;
  uint16_t count_code = 0;
  std::string kinds;     // at most 3 letters
  uint16_t variant = 0;
};

uint16_t BUILTIN_COUNT();
// Empties the table (the library does it at the start of its lists).
void RESET_BUILTIN_TABLE();
// Entry n (1..BUILTIN_COUNT); an empty entry otherwise.
const BUILTIN_ENTRY& BUILTIN(uint16_t n);
// The first entry with that name; 0 when none.
uint16_t FIND_BUILTIN(uint16_t name_id);

// A registration past the 255th entry raises Ecerror 99.
void REGISTER_BUILTIN_EX(BUILTIN_HANDLER handler, const std::string& name, uint16_t count_code, uint16_t variant,
                         const std::string& kinds);
void REGISTER_BUILTIN(BUILTIN_HANDLER handler, const std::string& name, uint16_t count_code,
                      const std::string& kinds);
void FIND_OR_ADD_ID(const std::string& name, uint16_t& id, uint8_t& is_new);

// The two numbers the extended symbol file shows for a count code.
void BUILTIN_COUNT_RANGE(uint16_t count_code, unsigned& low, unsigned& high);
void WRITE_BUILTIN_ESYM_RECORDS(std::ostream& file);

}  // namespace lusk
