#pragma once
// The symbol table: every name a program declares (types, variables,
// constants, functions and parameters, members, extra array dimensions,
// labels, address-space names), found by scope. Entry numbers 32 and above
// double as type codes.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/kx_read_source.h"
#include "gen/kx_gen_types.h"

namespace lusk {

constexpr uint16_t kNoName = 0xFFFF;
constexpr uint16_t kFirstEntry = 33;
constexpr uint16_t kMaxEntry = 16383;
constexpr TYPE_CODE kPointerFlag = TC_POINTER_FLAG;
constexpr TYPE_CODE kFixedFlag = TC_FIXED_FLAG;

enum SYMBOL_KIND : uint8_t {
  kKindNone = 0, kKindType = 1, kKindVar = 2, kKindCons = 3, kKindProc = 4, kKindElem = 5, kKindPara = 6,
  kKindSubs = 7, kKindStru = 8, kKindUnio = 9, kKindLabe = 10, kKindTypeM = 11, kKindProcDup = 12, kKindAka = 13
};

// Attribute bit numbers.
enum SymbolAttribute : uint8_t {
  kAttrStatic = 0, kAttrExtern = 1, kAttrImport = 2, kAttrPtr = 3, kAttrConst = 4, kAttrVoid = 5, kAttrArray = 6,
  kAttrEnum = 7, kAttrInline = 8, kAttrSeparate = 9, kAttrRefs = 10, kAttrRefi = 11, kAttrBank1 = 12,
  kAttrIforced = 13, kAttrChar = 14, kAttrAll = 15, kAttrAl = 16, kAttrInvis = 17, kAttrOpenArray = 18,
  kAttrVol = 19, kAttrGate = 20, kAttrTypeM = 21, kAttrUGate = 22, kAttrNoRoom = 23, kAttrRegister = 24,
  kAttrOverLoad = 25, kAttrPrototype = 26, kAttrReadOnly = 27, kAttrBank2 = 28, kAttrBank3 = 29
};
constexpr uint32_t Attr(SymbolAttribute a) { return uint32_t(1) << a; }

// One entry, 19 packed bytes in unit object files (see PackEntry).
struct IDS_ENTRY {
  uint16_t name = kNoName;
  uint16_t scope = 0;
  uint16_t parent = 0;
  TYPE_CODE type = 0;
  uint16_t entries = 0;
  uint16_t location = 0xFFFF;  // low half
  uint16_t bits = 0;           // low half
  uint8_t kind = kKindNone;
  uint32_t attributes = 0;
};

struct IDS_EXTRA_ENTRY {
  uint8_t block_level = 0;
  uint8_t pad1 = 0;
  uint16_t location_high = 0xFFFF;
  uint8_t address_space = 0;
  uint8_t pad5 = 0;
  uint16_t sort_slot = 0;
  uint8_t size_high = 0;
  uint8_t pad9 = 0;
};

std::array<uint8_t, 19> PackEntry(const IDS_ENTRY& e);
IDS_ENTRY UnpackEntry(const std::array<uint8_t, 19>& bytes);
std::array<uint8_t, 10> PackExtra(const IDS_EXTRA_ENTRY& e);
IDS_EXTRA_ENTRY UnpackExtra(const std::array<uint8_t, 10>& bytes);

// Direct access to an entry (numbers 0 .. the arrays' end; others give a
// scratch entry that is never stored).
// The entries themselves, reached through ENTRY.
extern std::vector<IDS_ENTRY> symbol_entries;
IDS_ENTRY& ScratchEntry();
inline IDS_ENTRY& ENTRY(uint32_t n) { return n < symbol_entries.size() ? symbol_entries[n] : ScratchEntry(); }
IDS_EXTRA_ENTRY& EXTRA(uint32_t n);
SOURCE_POSITION& DECLARATION_POSITION(uint32_t n);
size_t SymbolSlots();

// Creating and scoping.
void ALLOCATE_SYMBOL_TABLE();
void INIT_SYMBOL_TABLE();
// Appends an entry; the new entry number is SYMBOL_COUNT() afterwards.
// Past the last entry number the table reports raise code 99 and raises
// Ecerror.
void ADD_SYMBOL(uint16_t name, uint8_t kind, TYPE_CODE type, uint16_t parent, uint8_t status, uint32_t bits,
                uint32_t attributes);
// The searches find entries through an index of their names, scopes,
// parents and kinds: whoever changes one of these fields of an entry in use
// (through ENTRY) calls this afterwards.
void ReindexSymbol(uint16_t e);
void SET_CURRENT_SCOPE(uint16_t entry);
uint16_t CURRENT_SCOPE();
int BLOCK_LEVEL();
void SET_BLOCK_LEVEL(int level);
void BLOCK_SCOPE(bool open, uint16_t& mark);
void HIDE_GLOBALS(uint16_t first, uint16_t last);
void ADD_FORWARD_STRUCT_REF(uint16_t tag_name);
void REPORT_REDECLARATION(uint16_t entry, uint8_t& status);
void POINT_ERROR_AT_SYMBOL(uint16_t entry);

// Declaration nesting (the outermost declaration commits the temporaries).
void ENTER_DECLARATION();
void LEAVE_DECLARATION();
uint16_t TEMP_ENTRY_COUNT();
// Makes a temporary entry at the end of the arrays; its slot number.
uint32_t ADD_TEMPORARY_ENTRY(const IDS_ENTRY& entry);
void COMMIT_TEMPORARY_ENTRIES();
void DROP_NEW_ENTRIES(uint16_t mark);
// The structure being defined around nested tags.
uint16_t STRUCT_MARK();
void SET_STRUCT_MARK(uint16_t entry);

// Finding.
uint16_t FIND_SYMBOL(uint16_t name, bool visible, uint16_t parent, bool constants_too);
uint16_t LOOKUP_SYMBOL(uint16_t name);
uint16_t FIND_TAG_IN_SCOPE(uint16_t name, bool global_too);
void FIND_FUNCTIONS_NAMED(uint16_t name, std::vector<uint16_t>& list);
uint16_t FIND_VARIABLE(uint16_t name, uint8_t& status);
uint16_t FIND_FUNCTION_SYMBOL(uint16_t name, uint8_t& status);
uint16_t FIND_FUNCTION_SYMBOL_OR_RAISE(uint16_t name);
uint16_t LOOKUP_OR_DEFINE_LABEL(bool defining, uint16_t& name_or_label, uint16_t& other, uint8_t& status);
bool FIND_UNDEFINED_LABELS();

// Names of what the compiler declares itself: the start-up routine, the
// buffer of string arguments, the constant tables in program memory
// ("@const" + number; a name ending in '#' is numbered when it is
// declared) and the RAM arrays of string literals ("@STRING" + number).
constexpr char kStartupRoutineName[] = "@cinit";
constexpr char kStringParameterName[] = "@STRPARAM";
constexpr char kConstTablePrefix[] = "@const";
std::string ConstTableName(uint32_t number);
bool IsConstTableName(const std::string& name);
std::string StringArrayName(uint32_t number);

// Entry queries.
uint16_t SYMBOL_COUNT();
// The entries in use (32 to the count) that carry any of `attributes`,
// upward: one pass over the table.
std::vector<uint16_t> ENTRIES_WITH_ATTRIBUTES(uint32_t attributes);
// The same for the alias attribute (kAttrAl) alone, without a pass over the
// whole table each time: entries made since the last call are looked at,
// and an older entry that gains the attribute is named by NOTE_ALIAS.
std::vector<uint16_t> ALIAS_ENTRIES();
void NOTE_ALIAS(uint16_t e);
uint16_t SYMBOL_NAME_ID(uint16_t e);
std::string SYMBOL_NAME_TEXT(uint16_t e);
uint16_t PARAMETER_OWNER_NAME_ID(uint16_t e);
std::string SYMBOLIC_ADDRESS_TEXT(uint16_t e, uint16_t address, uint8_t bit);
uint32_t SYMBOL_BITS(uint32_t e);
uint32_t SYMBOL_BYTES(uint32_t e);
uint32_t ELEMENT_BITS(uint32_t e);
uint32_t SYMBOL_LOCATION(uint32_t e, bool& single_bit);
uint16_t LABEL_OF(uint16_t e);
uint32_t GET_SYMBOL_ATTRIBUTES(uint16_t e);
bool HAS_ATTRIBUTE(unsigned n, uint32_t code);
bool SET_ATTRIBUTE(unsigned n, uint32_t code);
bool IS_CONST_SYMBOL(uint16_t e);
bool IS_VOLATILE_SYMBOL(uint32_t e);
bool IS_FUNCTION_SYMBOL(uint32_t e);
bool IS_CONSTANT_ENTRY(uint16_t e);
uint16_t RESOLVE_ALIAS(uint32_t e);
bool IS_TYPEDEF_NAME(uint16_t name);
bool IS_TYPE_NAME(uint16_t name);
TYPE_CODE TYPEDEF_TYPE(uint16_t name);
bool IS_FUNCTION_POINTER_TYPEDEF(uint16_t e);
uint32_t LOOKUP_SYMBOL_BITS(uint16_t name);
uint16_t LOCAL_VARIABLES_SIZE();
uint16_t PARAMETERS_SIZE();
void SET_LOCATION(uint16_t e, uint32_t location);
void SET_SYMBOL_BITS(uint16_t e, uint32_t bits);

// Type-code queries.
bool IS_SYMBOL_INDEX(uint32_t code);
uint32_t TYPE_BITS(uint32_t code);
TYPE_CODE BASE_TYPE(TYPE_CODE code);
TYPE_CODE RESOLVE_TYPEDEF(TYPE_CODE code);
TYPE_CODE DECLARED_TYPE_OF(uint16_t e);
TYPE_CODE VALUE_TYPE_OF(TYPE_CODE code);
TYPE_CODE ELEMENT_TYPE(TYPE_CODE code);
bool IS_STRUCT_TYPE(TYPE_CODE code);
bool IS_ARRAY_TYPE(TYPE_CODE code);
bool IS_ARRAY_PARAMETER(TYPE_CODE code);
uint16_t FUNCTION_POINTER_TYPE(TYPE_CODE code);
TYPE_CODE GATE_TYPE_OR_BYTE_POINTER(TYPE_CODE code);
TYPE_CODE POINTER_OR_BASE_TYPE(TYPE_CODE code);
TYPE_CODE STORAGE_TYPE(TYPE_CODE code);
bool IS_BIT_SIZED_TYPE(TYPE_CODE code);

// The debug dump.
void DUMP_SYMBOL_TABLE(std::ostream& file);

}  // namespace lusk
