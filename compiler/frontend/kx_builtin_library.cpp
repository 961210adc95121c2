/*
 * Keeps track of which built-in library the compiler calls and supplies the fallback behaviour of
 * the base class. Calls go through Builtins() to the current library; a second pointer remembers
 * the one that a null argument to SetBuiltinLibrary returns to. Installing a default also makes it
 * current, replacing any library set before. The pointers do not own their libraries, so an
 * installed one must outlive its use.
 */
#include "frontend/kx_builtin_library.h"

#include <string>

#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_code.h"

namespace lusk {

namespace {

// Constant initialization sets all three before any dynamic initializer runs, so a library
// installed during start-up is not overwritten later.
constinit BuiltinLibrary defaults;
constinit BuiltinLibrary* default_library = &defaults;
constinit BuiltinLibrary* current_library = &defaults;

// Being noreturn, it lets the routines below that promise a symbol number end without a return
// statement.
[[noreturn]] void NotAvailable(const char* what) {
  throw Ecerror(kInternalError, std::string(what) + " not available in this build");
}

}  // namespace

BuiltinLibrary& Builtins() { return *current_library; }
void SetBuiltinLibrary(BuiltinLibrary* library) { current_library = library ? library : default_library; }

void SetDefaultBuiltinLibrary(BuiltinLibrary* library) {
  default_library = library ? library : &defaults;
  current_library = default_library;
}

uint16_t BuiltinLibrary::BUILTIN_INFO(uint16_t name_id, std::string& kinds, uint8_t& status) {
  kinds.clear();
  SET_ERROR_SUBJECT(std::to_string(name_id));
  status = kUndefinedIdentifier;
  return 0;
}

void BuiltinLibrary::USE_DIRECTIVE(const std::string& text, uint32_t) {
  // The word ends at the first parenthesis or comma, so "abc(x)" reports "abc"; without either,
  // the whole text is used.
  std::string word = text.substr(0, text.find_first_of("(,"));
  throw Ecerror(kLibraryNotFound, "\"" + word + "\"");
}

void BuiltinLibrary::GEN_INT_MULDIV(EXPR_RECORD&, uint8_t&) { NotAvailable("GEN_INT_MULDIV"); }
void BuiltinLibrary::GEN_FLOAT_OPERATION(EXPR_RECORD&, uint8_t&) { NotAvailable("GEN_FLOAT_OPERATION"); }
void BuiltinLibrary::GEN_WIDENING_MULTIPLY(EXPR_RECORD&, const OPERAND_RECORD*, uint8_t, uint8_t) {
  NotAvailable("GEN_WIDENING_MULTIPLY");
}
void BuiltinLibrary::GEN_PUT_CONST_STRING(EXPR_RECORD&, uint16_t, const OPERAND_RECORD&, uint8_t&, bool) {
  NotAvailable("GEN_PUT_CONST_STRING");
}
void BuiltinLibrary::GEN_STRCPY(EXPR_RECORD&, const OPERAND_RECORD*, uint8_t, uint8_t) { NotAvailable("GEN_STRCPY"); }
void BuiltinLibrary::GEN_MEMCPY(EXPR_RECORD&, const OPERAND_RECORD*, uint8_t, uint8_t) { NotAvailable("GEN_MEMCPY"); }
uint16_t BuiltinLibrary::INT_TO_FLOAT_ROUTINE(uint16_t, uint8_t&) { NotAvailable("INT_TO_FLOAT_ROUTINE"); }
uint16_t BuiltinLibrary::FLOAT_TO_INT_ROUTINE(uint16_t, uint8_t&) { NotAvailable("FLOAT_TO_INT_ROUTINE"); }
uint16_t BuiltinLibrary::READBITA_ROUTINE() { NotAvailable("READBITA_ROUTINE"); }
uint16_t BuiltinLibrary::READBBITA_ROUTINE() { NotAvailable("READBBITA_ROUTINE"); }
uint16_t BuiltinLibrary::WRITEBITA_ROUTINE() { NotAvailable("WRITEBITA_ROUTINE"); }
uint16_t BuiltinLibrary::WRITEBBITA_ROUTINE() { NotAvailable("WRITEBBITA_ROUTINE"); }

bool CALLS_MULDIV_ROUTINE(const OP_RECORD& call) {
  const OPERAND_RECORD& callee = call.operand3;
  // The range is checked before ENTRY is called with the value as an index.
  if (call.op_code != OP_FUNCTION || callee.kind != OK_VAR || callee.bit == 1 || callee.value < kFirstEntry ||
      callee.value > int32_t(SYMBOL_COUNT()) || ENTRY(uint32_t(callee.value)).kind != kKindProc)
    return false;
  const std::string name = SYMBOL_NAME_TEXT(uint16_t(callee.value));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  return name.rfind("@MUL", 0) == 0 || name.rfind("@DIV", 0) == 0;
}

}  // namespace lusk
