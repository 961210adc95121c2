/*
 * Reads the compiler's symbol listing and answers the editor's questions about it: completion
 * lists, member lists and hints. LoadFromFile calls Parse, which cuts each line into fields and
 * passes the entry to AddEntry. That stores it in entries_, the owner, and sorts plain pointers
 * into the lists by kind. Line order matters: functions get their end from later entries, locals
 * belong to the last function read, and enum elements wait for the type after them. The queries
 * filter by IsVisible, and dotted names go through Resolve, which follows types from member to
 * member.
 */
#include "tesk_symbols.h"

#include <algorithm>
#include <cstring>

#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace shell {

// Separates the name from the type text in completion items, member lists and hints.
const char* const kTab5 = "     \t";

namespace {

const char kCrLf[] = "\r\n";
// A bad symbol file may name a type through itself; resolution stops here.
constexpr int kMaxResolveDepth = 32;

void EraseFirst(std::string& s, std::string_view what) {
  if (const size_t at = s.find(what); at != std::string::npos) s.erase(at, what.size());
}

// strchr also finds the terminating zero of `chars`, so zero characters in the text are removed as
// well.
std::string WithoutChars(std::string s, const char* chars) {
  s.erase(std::remove_if(s.begin(), s.end(), [chars](char c) { return std::strchr(chars, c) != nullptr; }), s.end());
  return s;
}

// Takes the next field off the front of a line: quotes switch quoting and
// are dropped, a blank outside quotes ends the field.
std::string TakeField(std::string_view& line) {
  std::string field;
  bool quoted = false;
  size_t i = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      // Steps over the blank so that the next call starts at the next field. Two blanks in a row
      // therefore give an empty field, which keeps the later fields in place. In the line V G "my
      // var" 3 the third field is my var. A quote that is not closed takes the rest of the line.
      ++i;
      break;
    } else {
      field += c;
    }
  }
  line.remove_prefix(i);
  return plat::Trim(field);
}

// A numeric field; -1 when it is not a whole number.
int32_t TakeNumber(std::string_view& line) {
  const std::string field = TakeField(line);
  if (field.empty()) return -1;
  size_t i = field[0] == '-' || field[0] == '+' ? 1 : 0;
  if (i == field.size()) return -1;
  long long value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return -1;
    value = value * 10 + (field[i] - '0');
    // Stops long before the sum could overflow. The limit is one above INT32_MAX so that
    // "-2147483648" gets through; the same digits without the minus are refused by the last test.
    if (value > INT32_MAX + 1LL) return -1;
  }
  if (field[0] == '-') value = -value;
  return value < INT32_MIN || value > INT32_MAX ? -1 : int32_t(value);
}

// An empty field gives a blank, which falls into the default case of KindOfLetter and
// ScopeOfLetter.
char Letter(const std::string& field) { return field.empty() ? ' ' : plat::ToUpperAscii(field[0]); }

// Kind by letter; a letter the format does not know makes a comment-like
// entry that takes part in no list.
uint8_t KindOfLetter(char letter) {
  switch (letter) {
    case 'D':
    case 'E': return kSymDefine;
    case 'F': return kSymFunction;
    case 'T': return kSymType;
    case 'V': return kSymVariable;
    default: return kSymComment;
  }
}

// Scope by letter; an unknown letter is taken like "N" (never visible).
uint8_t ScopeOfLetter(char letter, bool comment) {
  switch (letter) {
    case 'B': return kScopeBuiltIn;
    case 'G': return comment ? kScopeGlobalComment : kScopeGlobal;
    case 'L': return comment ? kScopeLocalComment : kScopeLocal;
    case 'P': return kScopeP;
    default: return kScopeN;
  }
}

// "name(p1,p2,[p3])": the signature of a built-in function the file gives
// only its parameter counts; the optional mark numbers the first optional one.
std::string BuiltInSignature(const std::string& name, int fixed, int optional) {
  std::string s = name + "(";
  for (int i = 1; i <= fixed; ++i) s += (i > 1 ? "," : "") + ("p" + std::to_string(i));
  // One mark stands for the optional parameters, whatever their number. The lower limit of 0
  // matters when the fixed count was unreadable and came in as -1: the mark is then p1.
  if (optional > 0) s += ",[p" + std::to_string(std::max(fixed, 0) + 1) + "]";
  return s + ")";
}

// A word of a structure's member list, up to a blank, "," or "}"; the stop
// character is dropped and the rest trimmed.
std::string TakeMemberWord(std::string& text) {
  const size_t stop = text.find_first_of(" ,}");
  std::string word = text.substr(0, stop);
  // A text that is not empty gets shorter with each call, because at least the stop character
  // goes. The loop in ParseMembers relies on this to end.
  text = stop == std::string::npos ? std::string() : plat::Trim(text.substr(stop + 1));
  return word;
}

}  // namespace

const char* SymbolLabel(int code) {
  // The index is the label code that LabelCodeOfKind returns and GetCompletionList uses; code 3
  // has no text.
  static const char* const labels[] = {"", "Variable", "Type", "", "Define", "Function", "typedef enum "};
  return code >= 0 && code <= 6 ? labels[code] : "";
}

int LabelCodeOfKind(uint8_t kind) {
  // Indexed by the kind, so the order must follow the values of the kind constants up to
  // kSymEnumType.
  static const int codes[] = {1, 5, 2, 4, 0, 6};
  return kind <= kSymEnumType ? codes[kind] : 0;
}

// ---- TStructVars

void TStructVars::ParseMembers(const std::string& dataType) {
  // A member list is rewritten to a form that GetMember can search: "{int8 a,int16* b}" becomes
  // "$int8|a;$int16*|b;" with Count 2. A type without a brace is kept in Text as it is with Count
  // 0, and that zero is how the other methods tell it from a structure.
  Count = 0;
  Text.clear();
  if (dataType.empty()) return;
  if (dataType[0] != '{') {
    Text = dataType;
    return;
  }
  std::string rest = plat::Trim(dataType.substr(1));
  while (!rest.empty() && rest[0] != '}') {
    const std::string type = TakeMemberWord(rest);
    const std::string name = TakeMemberWord(rest);
    // Stray separators give two empty words; they are skipped and not counted.
    if (type.empty() && name.empty()) continue;
    Text += "$" + type + "|" + name + ";";
    ++Count;
  }
}

std::pair<std::string, std::string> TStructVars::GetMember(int index) const {
  // Without members the index does not matter: the plain type text comes back with an empty name.
  if (Count == 0) return {Text, ""};
  if (index < 0 || index >= Count) return {"", ""};
  size_t at = 0;
  // Each round moves behind the next '$', so index 1 of "$int8|a;$int16*|b;" stops at "int16*|b;".
  // The '|' and ';' searched from there bound the type and the name.
  for (int i = 0; i <= index; ++i) at = Text.find('$', at) + 1;
  const size_t bar = Text.find('|', at);
  const size_t end = Text.find(';', bar);
  return {Text.substr(at, bar - at), Text.substr(bar + 1, end - bar - 1)};
}

std::string TStructVars::MemberType(const std::string& name, bool caseSensitive) const {
  for (int i = 0; i < Count; ++i) {
    auto [type, member] = GetMember(i);
    if (caseSensitive ? member == name : plat::EqualsIgnoreCase(member, name)) return type;
  }
  return "";
}

// ---- TSymFile

bool TSymFile::IsCaseSensitive() const {
  // The whole file is searched in upper case, so the spelling of the setting does not matter. A
  // file that cannot be read counts as not case sensitive.
  std::string text, error;
  if (!plat::ReadWholeFile(fileName_, text, error)) return false;
  return plat::UpperCase(text).find("CASE SENSITIVE: YES") != std::string::npos;
}

// ---- TesymFileData: loading

bool TesymFileData::LoadFromFile(const std::string& esymFileName, std::string* error) {
  // The flag is read from the ".sym" file; if that is not there, the value of the last load stays.
  if (!SymFileName.empty() && plat::FileExists(SymFileName)) CaseSensitive = TSymFile(SymFileName).IsCaseSensitive();
  Clear();
  // A missing listing is no error: the lists are left empty, the result is true, and the listeners
  // are not told.
  if (!plat::PathExists(esymFileName)) return true;
  std::string text, message;
  if (!plat::ReadWholeFile(esymFileName, text, message)) {
    if (error) *error = message;
    return false;
  }
  Parse(text);
  // Listeners are told after parsing, when the lists are complete. Pointers to entries from before
  // the load are no longer valid by then.
  Tell(0);
  return true;
}

void TesymFileData::Parse(const std::string& text) {
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The line keeps its '\n'; the trim in TakeField removes it from the last field.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + start, end - start);
    start = end;

    auto entry = std::make_unique<TlineData>();
    const char kindLetter = Letter(TakeField(line));
    entry->Kind = KindOfLetter(kindLetter);
    // The elements of an enum come on "E" lines before their type. The first line with another
    // letter takes them all and becomes an enum type, whatever its own letter says: E, E, T gives
    // one type with two elements.
    if (!pendingElements_.empty() && kindLetter != 'E') {
      entry->Elements = std::move(pendingElements_);
      pendingElements_.clear();
      entry->Kind = kSymEnumType;
    }
    const bool comment = entry->Kind == kSymComment;
    entry->Scope = ScopeOfLetter(Letter(TakeField(line)), comment);
    entry->Name = TakeField(line);
    int32_t fixed = 0, optional = 0;
    // A built-in has no place in a source, so the two numbers that are file and line for other
    // entries are its parameter counts here.
    if (entry->Scope == kScopeBuiltIn) {
      entry->FileNo = entry->LineNo = kBuiltInLine;
      fixed = TakeNumber(line);
      optional = TakeNumber(line);
    } else {
      entry->FileNo = TakeNumber(line);
      entry->LineNo = TakeNumber(line);
    }
    if (comment) {
      entry->Lines = TakeNumber(line);
      entry->CommentText = TakeField(line);
    } else {
      entry->DataType = TakeField(line);
      entry->Description = TakeField(line);
    }
    // A data type given in the file wins; the signature is made up just when that field is empty.
    if (entry->Kind == kSymFunction && entry->Scope == kScopeBuiltIn && entry->DataType.empty())
      entry->DataType = BuiltInSignature(entry->Name, fixed, optional);
    // The pointer stays valid after the move below, because moving a unique_ptr does not move the
    // entry itself.
    if (kindLetter == 'E') pendingElements_.push_back(entry.get());
    AddEntry(std::move(entry));
  }
  // Elements with no type after them belong to no enum, but they stay in the list of defines.
  pendingElements_.clear();
}

void TesymFileData::AddEntry(std::unique_ptr<TlineData> owned) {
  TlineData& entry = *owned;
  // The entry is stored before the lists point to it. It lies on the heap, so its address holds
  // when entries_ grows.
  entries_.push_back(std::move(owned));
  switch (entry.Kind) {
    case kSymVariable:
      // A variable of a structure without a type name carries the member
      // list itself ("{int8 a,int16 b}"): it resolves like a type.
      if (plat::Trim(entry.DataType).rfind('{', 0) == 0) entry.Members.ParseMembers(plat::Trim(entry.DataType));
      // A variable goes on like a define: both get their scope applied and differ just in the list
      // they join.
      [[fallthrough]];
    case kSymDefine:
      ApplyScope(entry);
      (entry.Kind == kSymVariable ? variables_ : defines_).push_back(&entry);
      break;
    case kSymFunction: {
      entry.EndLine = entry.Scope == kScopeBuiltIn ? kBuiltInLine : kOpenEndLine;
      // A function ends on the line before the next one in the same file: with starts at 10 and 25
      // the first gets EndLine 24. Just the last function read is looked at, so one that is
      // followed by a function of another file stays open.
      if (!functions_.empty()) {
        TlineData* last = functions_.back();
        if (last->EndLine == kOpenEndLine && last->FileNo == entry.FileNo) last->EndLine = entry.LineNo - 1;
      }
      functions_.push_back(&entry);
      break;
    }
    case kSymType:
    case kSymEnumType:
      entry.Members.ParseMembers(entry.DataType);
      ApplyScope(entry);
      types_.push_back(&entry);
      break;
    default: break;  // comments are kept in the entries only
  }
}

// A global closes the open function of its file; a local belongs to the
// last function read.
void TesymFileData::ApplyScope(TlineData& entry) {
  if (entry.Scope == kScopeGlobal && !functions_.empty()) {
    TlineData* last = functions_.back();
    if (last->EndLine == kOpenEndLine && last->FileNo == entry.FileNo) last->EndLine = entry.LineNo;
  } else if (entry.Scope == kScopeLocal) {
    // The owner is an index into functions_. A local before the first function gets -1, which
    // IsVisible refuses.
    entry.OwnerFunction = int32_t(functions_.size()) - 1;
  }
}

void TesymFileData::Clear() {
  // The lists and the Elements of enum types point into entries_, so they have to be emptied
  // together with it.
  variables_.clear();
  functions_.clear();
  types_.clear();
  defines_.clear();
  pendingElements_.clear();
  entries_.clear();
}

// ---- Listeners

void TesymFileData::RegisterListener(const void* owner, bool add, Callback callback) {
  // An owner has one callback at most. Adding it a second time keeps the first callback, and
  // removing an unknown owner does nothing.
  auto found =
      std::find_if(listeners_.begin(), listeners_.end(), [owner](const Listener& l) { return l.owner == owner; });
  if (add && found == listeners_.end()) listeners_.push_back({owner, std::move(callback)});
  else if (!add && found != listeners_.end()) listeners_.erase(found);
}

void TesymFileData::Tell(uint8_t reason) {
  const std::vector<Listener> listeners = listeners_;  // a callback may unregister
  for (const Listener& l : listeners) l.callback(*this, reason);
}

// ---- Questions

bool TesymFileData::NamesEqual(const std::string& a, const std::string& b) const {
  return CaseSensitive ? a == b : plat::EqualsIgnoreCase(a, b);
}

bool TesymFileData::IsVisible(SymbolPoint position, int fileNumber, const TlineData& entry) const {
  if (entry.Scope == kScopeBuiltIn) return true;
  // A global of another file is visible at any position. In its own file it counts from the line
  // before its declaration: LineNo 10 is visible from Y = 9. The 64-bit values keep the
  // subtraction from overflowing.
  if (entry.Scope == kScopeGlobal)
    return fileNumber != entry.FileNo || int64_t(position.Y) >= int64_t(entry.LineNo) - 1;
  const int32_t owner = entry.OwnerFunction;
  // An entry without a valid owner is refused here, before the owner is used as an index.
  if (owner == kNoOwnerFunction || owner < 0 || owner >= int32_t(functions_.size())) return false;
  const TlineData& function = *functions_[size_t(owner)];
  // A local is visible from the first to the last line of its function, both included, and in its
  // own file.
  return position.Y >= function.LineNo && position.Y <= function.EndLine && fileNumber == entry.FileNo;
}

const TlineData* TesymFileData::FindEntry(std::string name, int fileNumber, SymbolPoint position) const {
  EraseFirst(name, "*");
  // The first match in file order wins, whatever its kind.
  for (const auto& entry : entries_)
    if (NamesEqual(entry->Name, name) && IsVisible(position, fileNumber, *entry)) return entry.get();
  return nullptr;
}

bool TesymFileData::ResolveMembers(const std::string& expression, const TlineData*& entry, std::string& memberList,
                                   SymbolPoint position, int fileNumber, std::string& lastName) const {
  // Resolve only appends to the list, so it is emptied here once. Since Resolve appends just
  // before it returns true, a failure leaves it empty.
  memberList.clear();
  return Resolve(expression, entry, memberList, position, fileNumber, lastName, 0);
}

// Follows a dotted expression from left to right by rewriting it and calling itself. For
// "cfg.port." with cfg of type TCfg and port of type TPort, the variable is replaced by its type
// to give "TCfg.port.", the member by its own type to give "TPort.", and the members of TPort are
// then listed. lastName ends as "port", and entry as TPort.
bool TesymFileData::Resolve(std::string expression, const TlineData*& entry, std::string& memberList,
                            SymbolPoint position, int fileNumber, std::string& lastName, int depth) const {
  if (depth > kMaxResolveDepth) return false;
  expression = plat::ReplaceAll(expression, "->", ".");
  const size_t dot = expression.find('.');
  // What stands before the first dot is looked up. A bare name has no such head, which is why
  // GetHint and MemberHint add a dot.
  const std::string head = dot == std::string::npos ? "" : expression.substr(0, dot);
  std::string rest = dot == std::string::npos ? expression : expression.substr(dot + 1);

  const TlineData* found = FindEntry(head, fileNumber, position);
  // An enum type has elements but no members, so it cannot be resolved.
  if (!found || !found->Elements.empty()) return false;
  // Set before the deeper steps, so that the caller has the last entry found even if one of them
  // fails.
  entry = found;
  if (found->Kind == kSymVariable) lastName = head;
  // A variable with members of its own has no type name to follow and is treated like a type
  // further down.
  if (found->Kind == kSymVariable && found->Members.Count == 0) {
    std::string type = found->DataType;
    EraseFirst(type, "*");
    return Resolve(type + "." + rest, entry, memberList, position, fileNumber, lastName, depth + 1);
  }
  if ((found->Kind == kSymType || found->Kind == kSymVariable) && rest.find('.') != std::string::npos) {
    const size_t next = rest.find('.');
    const std::string member = rest.substr(0, next);
    rest.erase(0, next + 1);
    const std::string type = WithoutChars(found->Members.MemberType(member, CaseSensitive), "*");
    lastName = member;
    const std::string again = WithoutChars(plat::ReplaceAll(type + "." + rest, "->", "."), "*()");
    if (Resolve(again, entry, memberList, position, fileNumber, lastName, depth + 1)) return true;
    // The deeper call may have changed entry. It is set back to the structure that holds the
    // member, because MemberHint looks the member up there after a failure.
    entry = found;
    return false;
  }
  const TStructVars& members = found->Members;
  // A type without members gives one line with its plain text.
  if (members.Count == 0) memberList += std::string("Variable ->") + kTab5 + members.Text + kCrLf;
  for (int i = 0; i < members.Count; ++i) {
    auto [type, name] = members.GetMember(i);
    memberList += "Variable " + name + kTab5 + type + kCrLf;
    // A pointer member is offered a second time with the arrow.
    if (type.find('*') != std::string::npos) memberList += "Variable " + name + "->" + kTab5 + type + kCrLf;
  }
  return true;
}

std::vector<CompletionItem> TesymFileData::GetCompletionList(const std::string& token, int line, int column,
                                                             int fileNumber) const {
  std::vector<CompletionItem> list;
  // The point takes the column first; the visibility test uses the line, which is Y.
  const SymbolPoint at{column, line};
  if (token.find('.') != std::string::npos || token.find("->") != std::string::npos) {
    const TlineData* entry = nullptr;
    std::string members, lastName;
    // The result is not needed: after a failure the member text is empty and so is the list.
    ResolveMembers(token, entry, members, at, fileNumber, lastName);
    size_t start = 0;
    while (start < members.size()) {
      size_t end = members.find('\n', start);
      if (end == std::string::npos) end = members.size();
      std::string item = members.substr(start, end - start);
      if (!item.empty() && item.back() == '\r') item.pop_back();
      list.push_back({item, 0});
      start = end + 1;
    }
    return list;
  }
  auto lessIgnoringCase = [](const CompletionItem& a, const std::string& b) {
    return plat::UpperCase(a.text) < plat::UpperCase(b);
  };
  // The numbers are codes for SymbolLabel and also go out with each item.
  const std::pair<const TdefList*, int> lists[] = {{&variables_, 1}, {&functions_, 5}, {&types_, 2}, {&defines_, 4}};
  for (const auto& [entries, label] : lists) {
    for (const TlineData* e : *entries) {
      if (e->Kind == kSymComment || !IsVisible(at, fileNumber, *e)) continue;
      std::string item = std::string(SymbolLabel(label)) + " " + e->Name;
      if (e->Kind == kSymFunction && e->Scope != kScopeBuiltIn) item += kTab5 + FunctionSignature(e->Name, e->DataType);
      else if (!e->DataType.empty()) item += kTab5 + e->DataType;
      // The list is kept sorted in upper case while it is filled, as lower_bound requires, so an
      // equal item would stand right at the found place. The compared text includes label and
      // type, so the same name with two types appears twice.
      auto place = std::lower_bound(list.begin(), list.end(), item, lessIgnoringCase);
      if (place != list.end() && plat::EqualsIgnoreCase(place->text, item)) continue;
      list.insert(place, {item, label});
    }
  }
  // The order by the current locale may differ from the upper-case order, so this sort has to wait
  // until the last insertion.
  std::stable_sort(list.begin(), list.end(), [](const CompletionItem& a, const CompletionItem& b) {
    return std::strcoll(a.text.c_str(), b.text.c_str()) < 0;
  });
  return list;
}

std::string TesymFileData::FunctionSignature(const std::string& name, const std::string& dataType) {
  // The name goes between result type and parameters: "int8(int16 a)" and f give "int8 f(int16
  // a)". Without a parenthesis the data type is put straight behind the name.
  const size_t paren = dataType.find('(');
  if (paren == std::string::npos) return name + dataType;
  return dataType.substr(0, paren) + " " + name + dataType.substr(paren);
}

namespace {

// The text describing a structure entry (or a type without members).
std::string StructureText(const TlineData& e, const std::string& label, const std::string& lastName) {
  std::string hint;
  // For a type T with one member and the variable v as lastName, the text is the label, "T {", a
  // line "  int8  a" and "}  v". An empty label leaves out the heading and its blank line.
  if (e.Members.Count > 0) {
    if (!label.empty()) hint = label + kCrLf + kCrLf;
    hint += plat::Trim(e.Name) + " {" + kCrLf;
    for (int i = 0; i < e.Members.Count; ++i) {
      auto [type, name] = e.Members.GetMember(i);
      hint += "  " + type + "  " + name + kCrLf;
    }
    return hint + "}  " + lastName;
  }
  hint = label + kCrLf + kCrLf + plat::Trim(e.Name) + "  ";
  if (!e.Members.Text.empty()) {
    hint += e.Members.Text + kCrLf;
    EraseFirst(hint, "{");
    EraseFirst(hint, "}");
  }
  return hint;
}

}  // namespace

std::string TesymFileData::MemberHint(std::string token, const std::string& label, SymbolPoint position,
                                      int fileNumber) const {
  // The added dot makes Resolve treat the last name as a structure too, so that its members can be
  // shown.
  if (token.empty() || token.back() != '.') token += ".";
  const TlineData* entry = nullptr;
  std::string members, lastName;
  if (ResolveMembers(token, entry, members, position, fileNumber, lastName))
    return StructureText(*entry, label.empty() ? "Variable " : label, lastName);
  // Reached when the last member is no structure. For "cfg.speed" with speed of type int8, the
  // lookup of "int8." fails, but entry is still cfg's type and lastName is "speed", so the hint
  // names int8 and speed. If nothing was found, entry is null and the hint is empty.
  const std::string l = label.empty() ? std::string("Variable ") + kCrLf + kCrLf : label;
  EraseFirst(lastName, ".");
  const std::string type = entry ? entry->Members.MemberType(lastName, CaseSensitive) : "";
  return type.empty() ? "" : l + type + kTab5 + lastName;
}

bool TesymFileData::GetHint(const std::string& token, SymbolPoint position, std::string& hint, int fileNumber) const {
  hint.clear();
  if (token.find('.') != std::string::npos || token.find("->") != std::string::npos) {
    hint = MemberHint(token, "", position, fileNumber);
  } else {
    // Entries are visited in file order. Functions and defines add to the hint and the search goes
    // on, while a type, an enum or a variable that resolves to a structure ends it.
    for (const auto& owned : entries_) {
      const TlineData& e = *owned;
      if (e.Kind == kSymComment || !NamesEqual(e.Name, token) || !IsVisible(position, fileNumber, e)) continue;
      const std::string type = plat::Trim(e.DataType);
      bool stop = false;
      switch (e.Kind) {
        case kSymVariable: {
          // A variable replaces what was collected before it, unlike functions and defines.
          hint.clear();
          const TlineData* resolved = nullptr;
          std::string members, lastName;
          if (ResolveMembers(e.Name + ".", resolved, members, position, fileNumber, lastName)) {
            hint = StructureText(*resolved, "Variable", lastName);
            stop = true;
          } else {
            hint += std::string("Variable") + kCrLf + type + kTab5 + e.Name + kCrLf;
          }
          break;
        }
        case kSymFunction: {
          const std::string header = std::string("Function") + kCrLf + kCrLf;
          const std::string signature = e.Scope == kScopeBuiltIn ? e.DataType : FunctionSignature(e.Name, type);
          // The heading is written once, and a signature already in the hint is not repeated, so
          // several signatures of one name stand below each other.
          const std::string line = (hint.find(header) == std::string::npos ? header : "") + signature + kCrLf;
          if (hint.find(line) == std::string::npos) hint += line;
          break;
        }
        case kSymDefine:
          // A parenthesis in the text of a define marks it as a macro with parameters.
          if (type.find('(') == std::string::npos) hint += std::string("Define") + kCrLf + e.Name + "   " + type;
          else hint += std::string("Macro") + kCrLf + kCrLf + " " + e.Name + " " + type;
          break;
        case kSymType:
          // The text for a type replaces the hint collected so far.
          hint = MemberHint(e.Name, "Type ", position, fileNumber);
          stop = true;
          break;
        case kSymEnumType: {
          std::string elements = kCrLf;
          for (const TlineData* element : e.Elements)
            elements += kTab5 + element->Name + "  " + element->DataType + kCrLf;
          hint += std::string("typedef enum ") + kCrLf + "{" + kTab5 + elements + "}  " + e.Name + kCrLf;
          stop = true;
          break;
        }
        default: break;
      }
      if (stop) break;
    }
  }
  // The texts above end in line breaks or tabs that should not show. A hint that is empty after
  // the trim counts as not found.
  hint = plat::Trim(hint);
  return !hint.empty();
}

}  // namespace shell
