/*
 * Gives the functions the compiler makes for itself a name, a function entry and a body: constant
 * tables, shared library routines and empty imported functions. A new function is declared first,
 * then its record goes to DEFINE_FUNCTION_BODY, and a failing status becomes an Ecerror. A library
 * routine whose name is already known skips both steps. Tables are found again through their
 * names, and InstallFunctionTable hands these lookups to the declarations and symbol records as
 * hooks.
 */
#include "backend/kx_prc_generated.h"

#include <algorithm>

#include "backend/kx_prc.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_records.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"
#include "ins/kx_ins.h"

namespace lusk {

namespace {

constexpr size_t kLibraryNameLimit = 50;

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

void RaiseOnStatus(uint8_t status) {
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
}

// The bytes of a function's parameters, the entries that follow its own.
uint8_t ParameterBytes(uint16_t function) {
  uint32_t bytes = 0;
  for (uint16_t e = uint16_t(function + 1);
       e <= SYMBOL_COUNT() && ENTRY(e).kind == kKindPara && ENTRY(e).parent == function; ++e)
    bytes += SYMBOL_BYTES(e);
  // Clipped before it is narrowed to a byte, so that a long parameter list cannot wrap round: 300
  // bytes would otherwise become 44.
  return uint8_t(std::min<uint32_t>(bytes, 64));
}

uint32_t generated_function_line = 0;

}  // namespace

void SET_GENERATED_FUNCTION_LINE(uint32_t line) { generated_function_line = line; }

uint16_t DEFINE_GENERATED_FUNCTION(const std::string& text, const EXPR_RECORD& record) {
  std::string name = text;
  // The count is read before the declaration adds an entry: with 41 symbols "@const#" becomes
  // "@const42". CONST_TABLE_DATA_ADDRESS builds a table's name from its entry number, so the two
  // have to agree.
  if (!name.empty() && name.back() == '#') name = name.substr(0, name.size() - 1) + std::to_string(SYMBOL_COUNT() + 1);
  name = LowerAscii(name);
  const uint16_t id = ADD_ID(name);
  const uint16_t entry = DECLARE_INTERNAL_FUNCTION(id, TC_BYTE, 0, TC_BYTE);
  uint8_t status = STATUS_NO_ERROR;
  // The search runs on the text as given, not on the lower-cased name, so only a lower-case "goto"
  // gives the private kind.
  const uint8_t kind = text.find("goto") != std::string::npos ? kPrivateConstTable : kConstTable;
  DEFINE_FUNCTION_BODY(id, 0, 0, generated_function_line, record, status, kind, 0);
  RaiseOnStatus(status);
  return entry;
}

uint16_t DECLARE_IMPORTED_FUNCTION(const std::string& text) {
  const uint16_t id = ADD_ID(text);
  const uint16_t entry = DECLARE_INTERNAL_FUNCTION(id, 0, 0, TC_BYTE);
  ENTRY(entry).attributes |= Attr(kAttrAl);
  NOTE_ALIAS(entry);
  EXPR_RECORD empty;
  EXPR_INIT(empty);
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_FUNCTION_BODY(id, 0, 0, 0, empty, status, kRoutine, 0);
  RaiseOnStatus(status);
  return ENTRY(entry).location;
}

std::string LIB_NAME_PREFIX() { return ROM_SEGMENTS().org_default ? "@@" : "@"; }

uint16_t DEFINE_LIBRARY_ROUTINE(const std::string& base, const std::string& suffix,
                                const std::function<uint16_t(uint16_t name_id)>& declare,
                                const std::function<void(EXPR_RECORD& body, uint16_t entry)>& build,
                                uint32_t source_line) {
  const std::string name = (LIB_NAME_PREFIX() + base + suffix).substr(0, kLibraryNameLimit);
  uint16_t id = 0;
  uint8_t is_new = 0;
  FIND_OR_ADD_ID(name, id, is_new);
  // A known name returns before `declare` and `build` run. Names that agree in their first 50
  // characters therefore share one routine, the one built first.
  if (!is_new) return id;
  declare(id);
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t entry = FIND_FUNCTION_SYMBOL(id, status);
  RaiseOnStatus(status);
  EXPR_RECORD body;
  EXPR_INIT_LARGE(body);
  build(body, entry);
  // The parameters' bytes lie below the frames of the routines it calls.
  DEFINE_FUNCTION_BODY(id, 0, ParameterBytes(entry), source_line, body, status, kRoutine, 0);
  RaiseOnStatus(status);
  return id;
}

uint16_t CONST_TABLE_DATA_ADDRESS(uint16_t entry) {
  const uint16_t id = FIND_ID(false, ConstTableName(entry));
  if (id == 0) return 0xFFFF;
  uint16_t size = 0;
  const int32_t address = FUNCTION_ADDRESS_BY_IDENT(id, size);
  if (address <= 0 || address >= 0xFFFF) return 0xFFFF;
  for (uint32_t word = uint32_t(address); word < uint32_t(address) + 0x1000; ++word) {
    // READ_ROM_WORD writes nothing for an unmapped page, so a fresh record makes such a word show
    // the default code.
    INSTRUCTION_RECORD record;
    READ_ROM_WORD(record, word);
    const char kind = char(record.code);
    if (kind == '-' || kind == '5' || kind == '6') return uint16_t(word);
  }
  return 0xFFFF;
}

void InstallFunctionTable() {
  // The list is built anew on each call, so functions declared after the installation are in it
  // too.
  DeclarationHooks().function_entries = [] {
    std::vector<uint16_t> entries;
    for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) entries.push_back(FUNCTION(i).symbol);
    return entries;
  };
  SymbolRecordHooks().function_address = FUNCTION_ADDRESS_BY_SYMBOL;
  SymbolRecordHooks().const_table_data_address = CONST_TABLE_DATA_ADDRESS;
}

}  // namespace lusk
