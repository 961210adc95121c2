/*
 * Holds the program's symbols, identifier pool and #defines, and answers lookups by number or
 * name. Symbol numbers up to 32 stand for basic types, so stored entries begin at 33; identifier
 * numbers are positions in the pool counted from 1, and 0 means none. An entry refers to its name
 * by pool number and to its type by a number that may lead to another entry. ApplyCompilerSettings
 * must run before names are added or looked up, since comparing them throws until the case rule is
 * chosen.
 */
#include "watch_symbols.h"

#include <algorithm>

#include "coff_format.h"
#include "platform/text.h"

namespace watch {

using coff::GetU16;
using coff::GetU32;

// Needs 19 readable bytes: the last field takes four, starting at offset 15.
SymbolEntry SymbolEntry::Decode(const uint8_t* p) {
  SymbolEntry e;
  e.name = GetU16(p);
  e.scope = GetU16(p + 2);
  e.owner = GetU16(p + 4);
  e.type = GetU16(p + 6);
  e.dimension = GetU16(p + 8);
  e.address = GetU16(p + 10);
  e.size = GetU16(p + 12);
  e.kind = p[14];
  e.flags = GetU32(p + 15);
  return e;
}

// Codes 1 to 7 are the width itself, and 23 to 30 give 8 to 15 bits, so code 25 is 10 bits wide.
int BasicTypeBits(uint32_t code) {
  if (code >= 1 && code <= 7) return int(code);
  if (code >= 23 && code <= 30) return int(code) - 15;
  switch (code) {
    case 8: case 9: return 8;
    case 10: case 11: case 31: return 16;
    case 12: case 13: case 14: return 32;
    case 15: return 24;
    case 16: case 17: case 18: return 48;
    case 19: case 20: case 21: return 64;
    default: return 0;
  }
}

int BasicTypeBytes(uint32_t code) {
  switch (code) {
    case 8: case 9: return 1;
    case 10: case 11: case 31: return 2;
    case 12: case 13: case 14: return 4;
    case 17: return 6;
    case 19: case 20: case 21: return 8;
    case 32: return 255;
    default: return 0;
  }
}

bool IsFloatType(uint32_t code) { return code == 14 || code == 17 || code == 19; }
bool IsSignedType(uint32_t code) { return code == 9 || code == 11 || code == 13 || code == 18; }

SymbolTables::SymbolTables() {
  ResetSymbols();
  ResetIdentifiers();
}

void SymbolTables::ResetSymbols() {
  entries_.clear();
  lastEntry_ = lastNamed_ = 32;
  pointerBits_ = 16;
  pointerBytes_ = 2;
  scope_ = 0;
}

void SymbolTables::ResetIdentifiers() {
  identifiers_.clear();
  identifierIndex_.clear();
  defines_.clear();
  for (int n = 1; n <= 32; ++n) {
    // The Reader cannot form these names, as it accepts no # after @, so the first name added
    // later gets number 33.
    std::string name = std::string("@#$%") + char(65 + n);
    identifiers_.push_back({name, 0});
    identifierIndex_[Folded(name)].push_back(uint16_t(n));
  }
}

void SymbolTables::AddSymbolEntry(const uint8_t* bytes) {
  if (lastEntry_ >= kMaxSymbol) return;
  ++lastEntry_;
  if (entries_.size() < lastEntry_ - 32) entries_.resize(lastEntry_ - 32);
  SymbolEntry& e = entries_[lastEntry_ - kFirstSymbol];
  // Names and records arrive by separate calls, in either order, and meet at the same position;
  // the name from AddSymbolName outlasts the one in the record.
  uint16_t name = e.name;
  e = SymbolEntry::Decode(bytes);
  e.name = name;
}

void SymbolTables::AddSymbolName(uint16_t identifier) {
  if (lastNamed_ >= kMaxSymbol) return;
  ++lastNamed_;
  if (entries_.size() < lastNamed_ - 32) entries_.resize(lastNamed_ - 32);
  entries_[lastNamed_ - kFirstSymbol].name = identifier;
}

const SymbolEntry* SymbolTables::Entry(uint32_t number) const {
  if (number < kFirstSymbol || number > lastEntry_) return nullptr;
  return &entries_[number - kFirstSymbol];
}

std::string SymbolTables::Folded(std::string_view name) { return plat::UpperCase(name); }

std::optional<uint16_t> SymbolTables::FindIdentifier(std::string_view name) const {
  Equal("", "");  // fails when no comparison was chosen yet
  // The index is keyed by the uppercase name, so Count and COUNT share one list, and Equal then
  // decides by the case rule.
  auto it = identifierIndex_.find(Folded(name));
  if (it == identifierIndex_.end()) return std::nullopt;
  for (uint16_t id : it->second)
    if (Equal(identifiers_[id - 1].name, name)) return id;
  return std::nullopt;
}

// Drops everything through the first dot, so main.i is stored as i. A name already in the pool
// gives its existing number.
uint16_t SymbolTables::AddIdentifier(std::string_view name) {
  size_t dot = name.find('.');
  if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
  if (name == "??32767") return 0;
  name = name.substr(0, kMaxIdentifierLength);
  if (std::optional<uint16_t> id = FindIdentifier(name)) return *id;
  if (identifiers_.size() >= kMaxIdentifiers) return 0;
  identifiers_.push_back({std::string(name), 0});
  uint16_t id = uint16_t(identifiers_.size());
  identifierIndex_[Folded(name)].push_back(id);
  return id;
}

const std::string& SymbolTables::Identifier(uint16_t id) const {
  static const std::string empty;
  if (id < 1 || id > identifiers_.size()) return empty;
  return identifiers_[id - 1].name;
}

uint8_t SymbolTables::MacroMark(uint16_t id) const {
  if (id < 1 || id > identifiers_.size()) return 0;
  return identifiers_[id - 1].mark;
}

std::string SymbolTables::SymbolName(uint32_t number) const {
  if (number <= 32) return "?0";
  const SymbolEntry* e = number <= lastNamed_ && number - kFirstSymbol < entries_.size()
                             ? &entries_[number - kFirstSymbol] : nullptr;
  uint16_t id = e ? uint16_t(e->name & 0x7FFF) : 0;
  if (id < 1 || id > identifiers_.size()) return "??" + std::to_string(id);
  return identifiers_[id - 1].name;
}

void SymbolTables::ApplyCompilerSettings(uint8_t caseFlag, uint8_t pointerBits, int family) {
  caseSensitive_ = caseFlag == 1;
  pointerBits_ = pointerBits;
  // Rounds up to whole bytes: 12 bits need 2.
  pointerBytes_ = (pointerBits + 7) / 8;
  family_ = family;
}

bool SymbolTables::Equal(std::string_view a, std::string_view b) const {
  if (!caseSensitive_) throw WatchError("You cannot use StrCmp without calling SetCompareFunction first!");
  return *caseSensitive_ ? a == b : plat::EqualsIgnoreCase(a, b);
}

uint32_t SymbolTables::SetScope(uint32_t scope) {
  uint32_t previous = scope_;
  scope_ = scope;
  return previous;
}

// The first pass wants the exact scope, so a local hides a global of the same name; the second
// also accepts scopes 0 and 0xFFFF. The owner must match, except for parameters when parametersToo
// is set.
uint32_t SymbolTables::FindSymbol(uint16_t nameId, uint32_t owner, bool parametersToo) const {
  auto matches = [&](const SymbolEntry& e) {
    return (e.name & 0x7FFF) == nameId && (e.owner == owner || (parametersToo && e.kind == kKindParameter));
  };
  for (uint32_t n = kFirstSymbol; n <= lastEntry_; ++n) {
    const SymbolEntry& e = entries_[n - kFirstSymbol];
    if (matches(e) && e.scope == scope_) return n;
  }
  for (uint32_t n = kFirstSymbol; n <= lastEntry_; ++n) {
    const SymbolEntry& e = entries_[n - kFirstSymbol];
    if (matches(e) && (e.scope == scope_ || e.scope == 0xFFFF || e.scope == 0)) return n;
  }
  return 0;
}

void SymbolTables::AddDefine(std::string_view text) {
  size_t blank = text.find(' ');
  std::string_view name = text.substr(0, blank);
  // Has to be asked before AddIdentifier, which would make the name known. The mark is 2 for a
  // name known before and 1 for a new one.
  bool existed = FindIdentifier(name.substr(0, kMaxIdentifierLength)).has_value();
  uint16_t id = AddIdentifier(name);
  if (id == 0) return;
  PoolName& ident = identifiers_[id - 1];
  if (ident.mark == 0) ident.mark = existed ? 2 : 1;
  if (blank == std::string_view::npos) return;
  std::string value(text.substr(blank + 1));
  if (value.empty()) return;
  // A ( directly after the first blank opens a parameter list. With more blanks before it the
  // value is plain text, and one blank is put back so that Reader::Expand does not take it for a
  // list.
  if (value[0] != '(') {
    value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size()
                                                                          : value.find_first_not_of(" \t"));
    if (!value.empty() && value[0] == '(') value.insert(0, " ");
  }
  for (DefineEntry& d : defines_) {
    if (d.id == id) {
      d.value = value;
      return;
    }
  }
  if (defines_.size() >= kMaxDefines) defines_.back() = {id, value};
  else defines_.push_back({id, value});
}

// Points into the list, so it holds only until a #define is added; null means the name has no
// value.
const std::string* SymbolTables::DefineValue(uint16_t id) const {
  for (const DefineEntry& d : defines_)
    if (d.id == id) return &d.value;
  return nullptr;
}

// Gives the last entry of the type chain, not its type. If 40 has type 35 and 35 has type 8, the
// result for 40 is 35, and BaseTypeCode gives 8.
uint32_t SymbolTables::FinalTypeEntry(uint32_t number) const {
  // A type chain in a damaged file may loop: it is followed at most as many
  // steps as there are entries.
  for (uint32_t steps = 0; steps <= lastEntry_; ++steps) {
    const SymbolEntry* e = Entry(number);
    if (!e || e->type <= 32 || !Entry(e->type)) return number;
    number = e->type;
  }
  return number;
}

uint32_t SymbolTables::BaseTypeCode(uint32_t number) const {
  if (number <= 32) return number;
  const SymbolEntry* e = Entry(FinalTypeEntry(number));
  return e ? e->type : 0;
}

int SymbolTables::SizeInBits(uint32_t codeOrSymbol) const {
  if (codeOrSymbol <= 32) return BasicTypeBits(codeOrSymbol);
  const SymbolEntry* e = Entry(codeOrSymbol);
  return e ? e->size : 0;
}

void SymbolTables::WriteGlobals(OutputText& out) const {
  for (uint32_t n = kFirstSymbol; n <= lastEntry_; ++n) {
    const SymbolEntry& e = entries_[n - kFirstSymbol];
    if (e.scope == 0 && e.kind == kKindVariable) {
      out.Append(SymbolName(n));
      out.EndItem();
    }
  }
}

void SymbolTables::WriteLocals(OutputText& out) const {
  for (uint32_t n = kFirstSymbol; n <= lastEntry_; ++n) {
    const SymbolEntry& e = entries_[n - kFirstSymbol];
    // With scope 0 no function is chosen, and the variables of all functions are listed.
    bool local = e.kind == kKindVariable && e.scope != 0 && (scope_ == 0 || e.scope == scope_);
    bool parameter = e.kind == kKindParameter && e.scope != 0 && e.address != 0xFFFF;
    if (!local && !parameter) continue;
    out.Append(SymbolName(n) + " (Local to " + SymbolName(e.scope) + ")");
    out.EndItem();
  }
}

void SymbolTables::WriteDefines(OutputText& out) const {
  for (const DefineEntry& d : defines_) {
    out.Append("#define " + Identifier(d.id) + "  " + d.value);
    out.EndItem();
  }
}

}  // namespace watch
