/*
 * Keeps the watches in a vector whose last element is the row for a new watch; adding, editing,
 * deleting and loading all preserve that row, and the index checks count on it. Evaluation
 * rewrites the value texts in place while the target is halted, and saving stores expressions
 * only, so labels and values are gone after a reload. The dialog part stands apart from the list:
 * it splits and joins format suffixes and fills its symbol lists through the watch proxy. Line
 * breaking relies on a measuring callback alone and needs no widget.
 */
#include "watch_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "debug_session.h"
#include "expression_eval.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "ram_image.h"
#include "watch_proxy.h"

namespace dbg {

namespace {
constexpr const char* kWatchSection = "debugwatch";
constexpr size_t kSymbolListSize = 102400;

std::string Cut(const std::string& text) { return text.substr(0, kWatchTextLimit); }

// The number n of a key "e<n>", 0 for any other key.
long long WatchKeyNumber(const std::string& key) {
  // "e12" and "E12" give 12, while "e0", "e-3" and "count" give 0. The && makes sure n is read
  // only after ParseInteger has set it.
  long long n = 0;
  if (key.size() < 2 || (key[0] != 'e' && key[0] != 'E')) return 0;
  return plat::ParseInteger(key.substr(1), n) && n > 0 ? n : 0;
}

// An entry up to its first blank.
std::string FirstWord(const std::string& entry) { return entry.substr(0, entry.find(' ')); }

bool IsCName(const std::string& name) {
  // The cast is needed because std::isalpha is undefined for a negative char, which bytes above
  // 127 can be.
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || std::isdigit(static_cast<unsigned char>(c)); });
}
}  // namespace

// ---- the list

void TWatchList::AddWatchText(const std::string& text) {
  // end() - 1 needs at least one element; the constructor and DeleteAllWatches provide it and
  // DeleteWatch refuses to remove it. With rows a, b and the empty one, c becomes the third row
  // and the empty one the fourth.
  elements_.insert(elements_.end() - 1, TWatchElement{"", Cut(text), ""});
}

void TWatchList::SetExpression(int index, const std::string& text) {
  if (index < 0 || index >= WatchCount()) return;
  // The new-watch row stays last and empty: its text becomes a new watch.
  if (IsNewWatchRow(index)) {
    if (!text.empty()) AddWatchText(text);
    return;
  }
  // The label and the last value text stay as they were until the next evaluation.
  elements_[size_t(index)].Expression = Cut(text);
}

bool TWatchList::EditEnded(int index, const std::string& label, const std::string& expression) {
  if (index < 0 || index >= WatchCount()) return false;
  TWatchElement& element = elements_[size_t(index)];
  element.RowLabel = Cut(label);
  element.Expression = Cut(expression);
  // The last row can only hold text here if this very edit put it there, so editing any other row
  // ends with false.
  if (elements_.back().Expression.empty()) return false;
  // The count still includes just the old rows, so it is the 1-based number of the row typed into:
  // the third row gets "3". `element` must not be used after emplace_back, which may move the
  // storage.
  elements_.back().RowLabel = std::to_string(WatchCount());
  elements_.emplace_back();
  return true;
}

bool TWatchList::DeleteWatch(int index) {
  if (index < 0 || index >= WatchCount() - 1) return false;
  elements_.erase(elements_.begin() + index);
  return true;
}

void TWatchList::DeleteAllWatches() {
  elements_.clear();
  elements_.emplace_back();
}

bool TWatchList::EvaluateWatches(IEvaluationScope& scope) {
  if (!scope.Session().IsTargetHalted()) return false;
  TRamImage& ram = scope.Ram();
  // The reads made by the expressions below must fall between this call and MergeWatchReads.
  ram.BeginWatchReads();
  for (TWatchElement& element : elements_)
    element.ValueText =
        element.Expression.empty() ? "" : EvaluateExpression(scope, element.Expression, kWatchResultSize).text;
  ram.MergeWatchReads();
  return true;
}

void TWatchList::LoadSettings(const plat::IniFile& ini) {
  numberColumnWidth = int(std::clamp<long long>(ini.ReadInteger("teskdebug", "watchcol0", 75), 0, 10000));
  // A missing count reads as -1 and, like 0, loads nothing. Loaded watches are added to those
  // already in the list, which is not cleared here.
  const long long count = ini.ReadInteger(kWatchSection, "count", -1);
  if (count <= 0) return;
  // A count beyond the last key stored reads no further: the keys missing
  // in between are empty watches.
  long long last = 0;
  for (const std::string& key : ini.ReadSection(kWatchSection)) last = std::max(last, WatchKeyNumber(key));
  // With count=1000000 and e3 as the highest key, the loop stops at 3, so a huge count cannot
  // flood the list.
  for (long long n = 1; n <= std::min(count, last); ++n)
    AddWatchText(ini.ReadString(kWatchSection, "e" + std::to_string(n), ""));
}

void TWatchList::SaveSettings(plat::IniFile& ini) const {
  ini.WriteInteger("teskdebug", "watchcol0", numberColumnWidth);
  // Without erasing first, keys of a longer earlier list would survive beyond the new count.
  ini.EraseSection(kWatchSection);
  int n = 0;
  // Empty watches are skipped and the numbers close up: "a", "" and "b" are stored as e1=a and
  // e2=b with count=2.
  for (const TWatchElement& element : elements_)
    if (!element.Expression.empty()) ini.WriteString(kWatchSection, "e" + std::to_string(++n), element.Expression);
  ini.WriteInteger(kWatchSection, "count", n);
}

// ---- the dialog

TWatchText SplitWatchText(const std::string& text) {
  TWatchText watch;
  const size_t comma = text.rfind(',');
  if (comma == std::string::npos) {
    watch.expression = text;
    return watch;
  }
  watch.expression = text.substr(0, comma);
  const std::string suffix = text.substr(comma);
  if (suffix.size() > 1 && suffix[1] == '.') {
    watch.format = WatchFormat::Float;
    long long places = 0;
    // "x,.2" gives 2 places; "x,.", "x,.12" and a suffix that is no number give 0. The default of
    // 4 stays only with the other formats.
    watch.places = suffix.size() > 2 && plat::ParseInteger(suffix.substr(2), places) && places >= 0 && places <= 9
                       ? int(places)
                       : 0;
  } else if (suffix == ",h") {
    watch.format = WatchFormat::Hex;
  } else if (suffix == ",b") {
    watch.format = WatchFormat::Binary;
  } else if (suffix == ",c") {
    watch.format = WatchFormat::Character;
  } else if (suffix == ",s") {
    watch.format = WatchFormat::String;
  }
  return watch;
}

std::string JoinWatchText(const TWatchText& watch) {
  switch (watch.format) {
    case WatchFormat::Hex: return watch.expression + ",h";
    case WatchFormat::Binary: return watch.expression + ",b";
    case WatchFormat::Character: return watch.expression + ",c";
    case WatchFormat::String: return watch.expression + ",s";
    case WatchFormat::Float: return watch.expression + ",." + std::to_string(std::clamp(watch.places, 0, 9));
    default: return watch.expression;
  }
}

std::vector<std::string> SplitSymbolList(const char* text, size_t size) {
  std::vector<std::string> entries;
  std::string entry;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    // The unsigned value keeps bytes above 127 as text; as a signed char they would compare below
    // 31 and split the entry.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c > 31) {
      entry += char(c);
    } else if (!entry.empty()) {
      entries.push_back(entry);
      entry.clear();
    }
  }
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

TWatchEntry::Kind TWatchEntry::lastKind = TWatchEntry::Kind::None;

void TWatchEntry::FillSymbolLists(TWatchProxy* watch, int fileIndex, int line) {
  variables.clear();
  defines.clear();
  variableIndex = defineIndex = 0;
  if (!watch) return;
  // The extra byte lies beyond the size passed to the library, so the buffer still ends in a zero
  // when the library fills all of it.
  std::vector<char> buffer(kSymbolListSize + 1);
  const auto list = [&](uint32_t file, uint32_t flags, std::vector<std::string>& into) {
    // Cleared before each call, so that nothing from the previous list can be read as part of the
    // next.
    std::fill(buffer.begin(), buffer.end(), '\0');
    watch->VIXWATCH_GET_SYMBOL_LIST(file, uint32_t(line), flags, buffer.data(), uint32_t(kSymbolListSize));
    // The compiler's unnamed temporaries ("??0") are no name to watch.
    for (std::string& entry : SplitSymbolList(buffer.data(), kSymbolListSize))
      if (flags == 8 || IsCName(FirstWord(entry))) into.push_back(std::move(entry));
  };
  // The file index -1 asks with flag 4 instead of 2. The globals of the next call are appended to
  // the same vector, so locals come first.
  list(uint32_t(fileIndex), fileIndex != -1 ? 2 : 4, variables);
  list(uint32_t(fileIndex), 1, variables);
  list(uint32_t(fileIndex), 8, defines);
}

std::string TWatchEntry::VariableName() const {
  return variableIndex >= 0 && variableIndex < int(variables.size()) ? FirstWord(variables[size_t(variableIndex)]) : "";
}

std::string TWatchEntry::DefineName() const {
  if (defineIndex < 0 || defineIndex >= int(defines.size())) return "";
  const std::string& entry = defines[size_t(defineIndex)];
  const size_t blank = entry.find(' ');
  // A define's name is its second word: "x LIMIT 5" gives "LIMIT", and an entry without a blank
  // gives nothing. This is why FillSymbolLists does not test the first word of these entries.
  return blank == std::string::npos ? "" : FirstWord(entry.substr(blank + 1));
}

std::string TWatchEntry::InsertVariable() {
  std::string name = VariableName();
  // An insert that finds no name leaves the remembered kind alone, so ExpressionForOk goes on
  // using the last one that worked.
  if (!name.empty()) lastKind = Kind::Variable;
  return name;
}

std::string TWatchEntry::InsertDefine() {
  std::string name = DefineName();
  if (!name.empty()) lastKind = Kind::Define;
  return name;
}

std::string TWatchEntry::ExpressionForOk(const std::string& typed) const {
  if (!typed.empty()) return typed;
  return lastKind == Kind::Variable ? VariableName() : DefineName();
}

// ---- the value cell

std::vector<std::string> WordBreakLines(const std::string& text, int width,
                                        const std::function<int(const std::string&)>& measure) {
  std::vector<std::string> lines;
  // At least 1, as it is a divisor below.
  const int charWidth = std::max(1, measure("A"));
  size_t from = 0;
  while (from < text.size()) {
    const size_t remaining = text.size() - from;
    // The width of "A" gives a first guess that the two loops then correct by measuring. With a
    // width of 50 and 10 per character, 12 characters become lines of 5, 5 and 2. n never drops
    // below 1, so even a zero width moves on and the loop ends.
    size_t n = size_t(std::max(1, width / charWidth));
    while (n + 1 < remaining && measure(text.substr(from, n + 1)) < width) ++n;
    while (n > 1 && measure(text.substr(from, n)) > width) --n;
    n = std::min(n, remaining);
    lines.push_back(text.substr(from, n));
    from += n;
  }
  return lines;
}

}  // namespace dbg
