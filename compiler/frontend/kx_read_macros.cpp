/*
 * Keeps the names and the #define records of a compile and turns macro uses into text. Names and
 * records are numbered in the order they are made, and other code refers to them by number. A name
 * read from the source goes through LOOKUP_USER_ID, which either reports an identifier or hands a
 * macro to EXPAND_MACRO. That builds the expansion, rescans it in a private string and gives the
 * result to the reader as push-back text. The tables, the case setting and the expansion limits'
 * counters share the one state `ms`, which ResetIdentifiers replaces as a whole, so the case
 * setting has to be made after it.
 */
#include "frontend/kx_read_macros.h"

#include <algorithm>
#include <iomanip>
#include <unordered_map>
#include <vector>

#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "platform/text.h"

namespace lusk {

namespace {

struct DefineRecord {
  // Identifier the text belongs to. An inactive record keeps its number and text but is passed
  // over by FIND_ACTIVE_DEFINE.
  uint16_t id = 0;
  bool active = false;
  std::string text;
};

constexpr size_t kInitialCapacity = 5000;
// A rescan looks a name up while fewer than this many characters follow it; with 1000 or more
// behind it the name is left as it stands.
constexpr size_t kRescanGuard = 1000;
constexpr size_t kRescanLimit = 39999;
constexpr size_t kExpansionLimit = 32767;
// Occurrences of one parameter that are replaced in a macro body; further ones stay as written.
constexpr int kReplacementLimit = 299;
// Bounds that keep any expansion finite, whatever the macros say.
constexpr size_t kTextHardLimit = 1000000;
// Number of replacements shared by one outermost expansion and the nested rescans of its
// arguments.
constexpr int kExpansionBudget = 100000;
constexpr int kRescanDepthLimit = 64;

// Hash and equality of names that ignore case, so that a name is found
// under its upper-case key without that key being made.
struct CaselessHash {
  using is_transparent = void;
  // FNV-1a over the upper-cased bytes. It must fold case just as CaselessEqual does, or two
  // spellings that compare equal would hash to different buckets.
  size_t operator()(std::string_view name) const {
    size_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ uint8_t(plat::ToUpperAscii(c))) * 1099511628211ull;
    return hash;
  }
};
struct CaselessEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return plat::EqualsIgnoreCase(a, b); }
};

// The tables behind the functions below. `names` and `kinds` run parallel, with the identifier
// number as index, so an entry must be added to both.
struct MacroState {
  std::vector<std::string> names{std::string()};  // identifier 0 is unused
  std::vector<IdKind> kinds{K_C_ID};
  // The ids under a key stay in ascending order; the list can be empty after a rename.
  std::unordered_map<std::string, std::vector<uint16_t>, CaselessHash, CaselessEqual> index;  // upper-case name -> ids
  std::vector<DefineRecord> defines{DefineRecord()};             // record 0 is unused
  std::unordered_map<uint16_t, std::vector<uint16_t>> define_index;
  // Macros whose expansion the reader has not yet passed. EXPAND_MACRO adds an id, and the reader
  // takes it out through RemoveActiveMacro once it has met the end mark.
  std::vector<uint16_t> active;
  bool case_sensitive = false;
  uint16_t predefined_count = 0;
  uint16_t builtin_count = 0;
  // Result of MAIN_ID kept for later calls; 0 means it has to be looked up.
  uint16_t main_id = 0;
  std::string current_macro_name;
  std::string directive_comment;
  int expansion_budget = kExpansionBudget;
  int rescan_depth = 0;
};

MacroState ms;

bool IdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsMacroNameChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }
bool Blank(char c) { return c == ' ' || c == '\t'; }

// Inserts in numeric order, not at the end, because a renamed old id must come before younger ids
// of the same name; SearchName takes the first that fits.
void IndexName(uint16_t id) {
  std::vector<uint16_t>& ids = ms.index[plat::UpperCase(ms.names[id])];
  ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
}

// Finds the list through the present spelling in `ms.names`, so it has to run before the name is
// overwritten.
void UnindexName(uint16_t id) {
  auto it = ms.index.find(std::string_view(ms.names[id]));
  if (it == ms.index.end()) return;
  std::erase(it->second, id);
}

// Gives 0 when nothing fits, which is why identifier 0 is never handed out. Ignoring case, the
// lowest id under the key wins; with case sensitivity on, the spelling must match exactly, so
// "Foo" and "FOO" share a key but are two ids.
uint16_t SearchName(const std::string& name) {
  auto it = ms.index.find(std::string_view(name));
  if (it == ms.index.end()) return 0;
  for (uint16_t id : it->second)
    if (!ms.case_sensitive || ms.names[id] == name) return id;
  return 0;
}

uint16_t AppendName(const std::string& name, IdKind kind) {
  // The new id equals the old size: size 65535 still yields id 65535, while 65536 would no longer
  // fit in 16 bits.
  if (ms.names.size() > 0xFFFF) throw Ecerror(kLimitReached, "identifiers");
  if (ms.names.capacity() - ms.names.size() < 3) {
    ms.names.reserve(ms.names.capacity() + 2000);
    ms.kinds.reserve(ms.kinds.capacity() + 2000);
  }
  ms.names.push_back(name);
  ms.kinds.push_back(kind);
  const uint16_t id = uint16_t(ms.names.size() - 1);
  IndexName(id);
  return id;
}

// Skips a quoted text starting at `pos` (on the quote); returns the index
// after the closing quote.
size_t SkipQuoted(const std::string& text, size_t pos) {
  // A backslash passes over two characters, so an escaped quote does not end the text. That step
  // can run past the end when the backslash is the last character, hence the clamp to the size
  // below.
  const char quote = text[pos++];
  while (pos < text.size() && text[pos] != quote) pos += (text[pos] == '\\') ? 2 : 1;
  return std::min(pos + 1, text.size());
}

// Where arguments of a function-like macro are read from.
class ArgSource {
 public:
  // Lets ExpandMacroText read arguments in the same way from the source and from a string. Peek
  // leaves the character in place, Get takes it.
  virtual ~ArgSource() = default;
  virtual char Peek() = 0;
  virtual char Get() = 0;
  virtual bool AtEnd() = 0;
  virtual void SkipSpace() = 0;
};

// Takes arguments from the reader itself, so they may run over several lines, and what is read is
// gone from the source.
class SourceArgs : public ArgSource {
 public:
  char Peek() override { return CURRENT_CHAR(); }
  char Get() override { return READ_CHAR(); }
  bool AtEnd() override { return CURRENT_CHAR() == kEndOfFile; }
  void SkipSpace() override {
    while (Blank(CURRENT_CHAR()) || CURRENT_CHAR() == kLineEnd) READ_CHAR();
  }
};

// Holds a reference to the scanned string, which must neither change nor go away while arguments
// are read. Position then tells how far the macro call reached.
class TextArgs : public ArgSource {
 public:
  TextArgs(const std::string& text, size_t pos) : text_(text), pos_(pos) {}
  char Peek() override { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  char Get() override { return pos_ < text_.size() ? text_[pos_++] : '\0'; }
  bool AtEnd() override { return pos_ >= text_.size(); }
  void SkipSpace() override {
    while (pos_ < text_.size() && Blank(text_[pos_])) ++pos_;
  }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return text_.size() - pos_; }

 private:
  const std::string& text_;
  size_t pos_;
};

// Reads one argument: up to a ',' or ')' outside parentheses and quotes.
std::string ReadArgument(ArgSource& src) {
  std::string arg;
  int nesting = 0;
  char quote = 0;
  while (!src.AtEnd()) {
    const char c = src.Peek();
    // Inside quotes, commas and parentheses are plain text, and a backslash brings its next
    // character along so that an escaped quote does not close the text.
    if (quote) {
      arg += src.Get();
      if (c == '\\' && !src.AtEnd()) arg += src.Get();
      else if (c == quote) quote = 0;
      continue;
    }
    // The delimiter is not taken: the caller looks at it to tell a further argument from the end
    // of the list. Parentheses protect commas, so the first argument of "((a,b),c)" is "(a,b)".
    if (nesting == 0 && (c == ',' || c == ')')) break;
    if (c == '"' || c == '\'') quote = c;
    if (c == '(') ++nesting;
    if (c == ')') --nesting;
    arg += src.Get();
  }
  return plat::Trim(arg);
}

// Reads a parenthesised group (the '(' is current) and returns its inside.
std::string ReadGroup(ArgSource& src) {
  src.Get();
  std::string inside = ReadArgument(src);
  while (!src.AtEnd() && src.Peek() != ')') inside += src.Get() + ReadArgument(src);
  // ReadArgument stops in front of the closing parenthesis; it is taken here so that reading goes
  // on behind the group.
  if (!src.AtEnd()) src.Get();
  return inside;
}

std::string QuoteFileName(std::string name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out + "\"";
}

// Builds the literal for the '#' operator. Quotes and backslashes get a backslash in front, so say
// "hi" becomes "say \"hi\"".
std::string Stringize(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Declared ahead because the two call each other: a rescan expands macros, and expanding a macro
// rescans its arguments. ms.rescan_depth bounds that recursion.
std::string RescanIsolated(const std::string& text, const std::vector<uint16_t>& chain);

// Finds the next whole-word occurrence of `word` outside quotes.
size_t FindWord(const std::string& body, const std::string& word, size_t from) {
  size_t pos = from;
  while (pos < body.size()) {
    const char c = body[pos];
    if (c == '"' || c == '\'') {
      pos = SkipQuoted(body, pos);
      continue;
    }
    if (!IsMacroNameChar(c)) {
      ++pos;
      continue;
    }
    // The whole run of name characters is taken before comparing, so "len" is not found inside
    // "maxlen" or "2len". The comparison respects case whatever the case setting.
    const size_t start = pos;
    while (pos < body.size() && IsMacroNameChar(body[pos])) ++pos;
    if (body.compare(start, pos - start, word) == 0 && pos - start == word.size()) return start;
  }
  return std::string::npos;
}

// Replaces one parameter in the body. Each replacement moves `pos` behind the inserted text, so an
// argument that contains the parameter's own name is not replaced again.
void SubstituteParameter(std::string& body, const std::string& name, const std::string& arg) {
  if (name.empty()) return;
  std::string expanded;
  bool have_expanded = false;
  size_t pos = 0;
  for (int count = 0; count < kReplacementLimit && body.size() <= kExpansionLimit; ++count) {
    const size_t at = FindWord(body, name, pos);
    if (at == std::string::npos) return;
    // Steps back over blanks to see whether a single '#' stands in front. A double one belongs to
    // PasteTokens and does not make a literal.
    size_t hash = at;
    while (hash > 0 && Blank(body[hash - 1])) --hash;
    if (hash > 0 && body[hash - 1] == '#' && !(hash > 1 && body[hash - 2] == '#')) {
      const std::string text = Stringize(arg);
      // Replaces from the '#' through the name. For "# val" the name is at 2 and the '#' at 0, so
      // 2 + 3 - 0 = 5 characters give way to the literal.
      body.replace(hash - 1, at + name.size() - (hash - 1), text);
      pos = hash - 1 + text.size();
      continue;
    }
    // The argument is expanded at its first plain use and the result kept for later ones. A
    // literal made by '#' takes the argument unexpanded.
    if (!have_expanded) {
      expanded = RescanIsolated(arg, {});
      have_expanded = true;
    }
    body.replace(at, name.size(), expanded);
    pos = at + expanded.size();
    while (pos < body.size() && Blank(body[pos])) ++pos;
    if (pos < body.size() && body[pos] == '(') {
      int nesting = 0;
      do {
        if (body[pos] == '(') ++nesting;
        if (body[pos] == ')') --nesting;
        ++pos;
      } while (pos < body.size() && nesting > 0);
    }
  }
}

// Runs after the parameters are replaced, so it joins the argument texts: "reg ## 1" becomes
// "reg1". The search restarts from the front because a removal can bring new neighbours together;
// it ends since each pass shortens the body.
void PasteTokens(std::string& body) {
  for (size_t at = body.find("##"); at != std::string::npos; at = body.find("##")) {
    size_t start = at;
    while (start > 0 && Blank(body[start - 1])) --start;
    size_t end = at + 2;
    while (end < body.size() && Blank(body[end])) ++end;
    body.erase(start, end - start);
  }
}

enum class ExpandResult { Done, Failed };

// Builds the expansion of macro `id` with record `record`; arguments come
// from `src`.
ExpandResult ExpandMacroText(uint16_t id, uint16_t record, std::string& text, ArgSource& src, bool from_source) {
  SetCurrentToken(kTokNothing, 0);
  text.clear();
  // These ids are answered from the reader's present state and not from their record text. They
  // are fixed numbers, so the compile set-up must create the names in that order.
  switch (id) {
    case kIdFile:
      text = QuoteFileName(CurrentFrameName());
      return ExpandResult::Done;
    case kIdFileName: {
      std::string name = CurrentFrameName();
      // Cuts behind the last slash of either kind. What is left holds no backslash, so nothing has
      // to be doubled as in QuoteFileName.
      const size_t cut = name.find_last_of("/\\");
      text = "\"" + (cut == std::string::npos ? name : name.substr(cut + 1)) + "\"";
      return ExpandResult::Done;
    }
    case kIdLine:
      text = std::to_string(LineInFile());
      return ExpandResult::Done;
    case kIdGetenv:
      if (from_source) src.SkipSpace();
      if (src.Peek() == '(') {
        text = FrontEndHooks().getenv_text(ReadGroup(src));
        return ExpandResult::Done;
      }
      // Without a parenthesis GETENV is handled like any other macro and gives its record text.
      break;
    default:
      break;
  }
  // The macro's own expansion is still being read, so using it again would never end.
  if (MacroActive(id)) {
    SET_ERROR_DETAIL("\"" + IdName(id) + "\"");
    REPORT_SOURCE_ERROR(kRecursiveMacro, kPosReading);
    return ExpandResult::Failed;
  }
  const std::string& body_text = DefineTextOf(record);
  // A leading '(' is what marks a macro with parameters. DEFINE_DIRECTIVE puts a blank in front of
  // a plain text that starts with one. An unknown record gives an empty text and so an empty
  // expansion.
  if (body_text.empty() || body_text[0] != '(') {
    text = body_text;
    return ExpandResult::Done;
  }
  const size_t close = body_text.find(')');
  if (close == std::string::npos) {
    REPORT_SOURCE_ERROR(kDefineSyntax, kPosReading);
    return ExpandResult::Failed;
  }
  std::vector<std::string> params;
  // For "(a, b) a+b" the ')' is at 5, so the list is the 4 characters "a, b" and the body is "
  // a+b".
  const std::string list = body_text.substr(1, close - 1);
  // A blank list means no parameters at all; splitting it would yield one parameter with an empty
  // name.
  if (!plat::Trim(list).empty()) {
    size_t start = 0;
    for (;;) {
      const size_t comma = list.find(',', start);
      std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      name.erase(0, name.find_first_not_of(" \t"));
      name.erase(name.find_last_not_of(" \t") + 1);
      params.push_back(name);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  std::string body = body_text.substr(close + 1);

  src.SkipSpace();
  std::vector<std::string> args;
  // A macro with an empty list may be used with or without its parentheses; one with parameters
  // insists on them.
  if (!params.empty() || src.Peek() == '(') {
    if (src.Peek() != '(') {
      REPORT_SOURCE_ERROR(kMacroNeedsParameters, kPosReading);
      return ExpandResult::Failed;
    }
    src.Get();
    if (params.empty()) {
      src.SkipSpace();
    } else {
      for (;;) {
        args.push_back(ReadArgument(src));
        // Stops on the last expected argument without taking what follows. A surplus argument
        // therefore leaves a ',' current, and the test for ')' below reports it.
        if (args.size() == params.size() || src.AtEnd() || src.Peek() == ')') break;
        src.Get();
      }
    }
    if (src.AtEnd()) {
      REPORT_SOURCE_ERROR(from_source ? kEndOfFileInDefine : kDefineSyntax, kPosReading);
      return ExpandResult::Failed;
    }
    if (src.Peek() != ')') {
      REPORT_SOURCE_ERROR(kDefineSyntax, kPosReading);
      return ExpandResult::Failed;
    }
    src.Get();
  }
  // Missing arguments become empty texts: a macro of two parameters used with one argument gets ""
  // for the second.
  args.resize(params.size());
  for (size_t i = 0; i < params.size(); ++i) SubstituteParameter(body, params[i], args[i]);
  PasteTokens(body);
  text = body;
  return ExpandResult::Done;
}

// Marks the characters from `start` up to but not including `end` as coming out of macro `id`, so
// that `id` is not expanded there again.
struct Paint {
  size_t start, end;
  uint16_t id;
};

// `chain` blocks its macros throughout the text, a paint just within its range.
bool Painted(const std::vector<Paint>& paints, const std::vector<uint16_t>& chain, size_t pos, uint16_t id) {
  if (std::find(chain.begin(), chain.end(), id) != chain.end()) return true;
  return std::any_of(paints.begin(), paints.end(),
                     [&](const Paint& p) { return p.id == id && p.start <= pos && pos < p.end; });
}

// Rescans `text`: every macro name found is expanded in place and the scan
// goes on at the start of its expansion. A name is never expanded again
// inside its own expansion (nor inside those of the macros in `chain`), so
// every rescan ends.
std::string RescanIsolated(const std::string& input, const std::vector<uint16_t>& chain) {
  if (ms.rescan_depth >= kRescanDepthLimit) {
    REPORT_SOURCE_ERROR(kRecursiveMacro, kPosReading);
    return std::string();
  }
  ++ms.rescan_depth;
  std::string text = input;
  std::vector<Paint> paints;
  size_t pos = 0, last_after = 0;
  bool failed = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"' || c == '\'') {
      pos = SkipQuoted(text, pos);
      continue;
    }
    // Takes a number as a whole, so that letters in 0xFF or 10L are not looked up as names.
    if (c >= '0' && c <= '9') {
      while (pos < text.size() && IsMacroNameChar(text[pos])) ++pos;
      continue;
    }
    if (!IdentStart(c)) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    while (pos < text.size() && IsMacroNameChar(text[pos])) ++pos;
    last_after = text.size() - pos;
    if (last_after >= kRescanGuard) continue;
    const uint16_t id = SearchName(text.substr(start, pos - start));
    // Such a name stays in the text, and the scan is already behind it.
    if (!id || ms.kinds[id] == K_C_ID || Painted(paints, chain, start, id)) continue;
    if (--ms.expansion_budget < 0) {
      failed = true;
      break;
    }
    TextArgs args(text, pos);
    std::string expansion;
    // The result is not needed: a failed expansion has reported its error and left `expansion`
    // empty.
    ExpandMacroText(id, FIND_ACTIVE_DEFINE(id), expansion, args, false);
    // Must be read before the text is replaced below; it is the end of the name and of any
    // arguments taken.
    const size_t end = args.Position();
    if (text.size() - (end - start) + expansion.size() > kTextHardLimit) {
      failed = true;
      break;
    }
    const long delta = long(expansion.size()) - long(end - start);
    // Moves the paints along with the text. With a paint of 0 to 10 and characters 4 to 7 replaced
    // by 5 characters, delta is 2: the paint grows to 0 to 12 and a new one covers 4 to 9.
    std::vector<Paint> kept;
    for (Paint p : paints) {
      if (p.end <= start) continue;  // behind the scan, no longer needed
      if (p.start >= end) {
        p.start += delta;
        p.end += delta;
      } else if (p.start <= start) {
        // If the arguments ran beyond the end of this paint, it is stretched to the end of the new
        // expansion, which began inside it.
        p.end = p.end >= end ? p.end + delta : start + expansion.size();
      } else {
        continue;  // inside the replaced arguments
      }
      kept.push_back(p);
    }
    paints = std::move(kept);
    paints.push_back(Paint{start, start + expansion.size(), id});
    text.replace(start, end - start, expansion);
    // Going back to the start lets macros inside the expansion be found. With FOO defined as BAR
    // and BAR as FOO, "FOO" turns into "BAR" and then "FOO", where the first paint stops it.
    pos = start;
  }
  // The loop's failures break out to here instead of returning, so the depth is counted down on
  // those paths too.
  --ms.rescan_depth;
  if (failed) {
    REPORT_SOURCE_ERROR(kDefineExpansionTooLarge, kPosReading);
    return std::string();
  }
  // Counts what follows the last name met, not the length of the whole text.
  if (last_after > kRescanLimit) {
    REPORT_SOURCE_ERROR(kRecursiveMacro, kPosReading);
    return std::string();
  }
  return text;
}

// Expects a body that starts with '('. Checks the characters up to the first ')', not the form of
// the names between the commas.
bool ValidParameterList(const std::string& body) {
  const size_t close = body.find(')');
  if (close == std::string::npos) return false;
  for (size_t i = 1; i < close; ++i)
    if (!IsMacroNameChar(body[i]) && !Blank(body[i]) && body[i] != ',') return false;
  return true;
}

// Joins adjacent string literals: a closing quote, blanks and an opening
// quote go, and as many blanks are added at the end.
void JoinStringLiterals(std::string& text) {
  size_t removed = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
        size_t j = i + 1;
        while (j < text.size() && Blank(text[j])) ++j;
        if (j < text.size() && text[j] == '"') {
          // In "ab" "cd" the closing quote is at 3 and the next opening one at 5, so 3 characters
          // go and the result is "abcd" plus 3 blanks: the length stays the same.
          removed += j + 1 - i;
          text.erase(i, j + 1 - i);
          quote = '"';
          // Balances the loop's increment, so that the character which has moved to `i` is looked
          // at too.
          --i;
        }
      }
    } else if (c == '"') {
      quote = c;
    }
  }
  text.append(removed, ' ');
}

}  // namespace

uint16_t ID_COUNT() { return uint16_t(ms.names.size() - 1); }

void ID_NAME(int n, std::string& text) { text = IdName(n); }

std::string IdName(int n) {
  if (n < 1 || size_t(n) >= ms.names.size()) return "??" + std::to_string(n);
  return ms.names[n];
}

IdKind IdKindOf(uint16_t id) { return id < ms.kinds.size() ? ms.kinds[id] : K_C_ID; }

void SET_ID_NAME(int n, const std::string& text) {
  if (n < 1 || size_t(n) >= ms.names.size()) return;
  UnindexName(uint16_t(n));
  ms.names[n] = text;
  IndexName(uint16_t(n));
}

// `fold` matters just with case sensitivity on, where it asks for the lower-case spelling.
// Otherwise the key is upper case, and SearchName ignores case anyway.
uint16_t FIND_ID(bool fold, const std::string& name) {
  std::string key = name;
  if (!ms.case_sensitive)
    key = plat::UpperCase(key);
  else if (fold)
    key = plat::LowerCase(key);
  return SearchName(key);
}

uint16_t ADD_ID(const std::string& name) {
  const uint16_t id = FIND_ID(false, name);
  return id ? id : AppendName(name, K_C_ID);
}

// The spelling depends on the case setting, and the answer is kept. After the setting has changed,
// ForgetMainId makes the next call look again.
uint16_t MAIN_ID() {
  if (!ms.main_id) ms.main_id = ADD_ID(ms.case_sensitive ? "main" : "MAIN");
  return ms.main_id;
}

void ForgetMainId() { ms.main_id = 0; }

void MARK_BUILTIN_ID_COUNT() { ms.builtin_count = ID_COUNT(); }

// Needs both counts marked beforehand. Names with a leading underscore keep their case, and of the
// predefined ones GETENV alone becomes lower case.
void RECASE_BUILTIN_IDS() {
  if (!ms.case_sensitive) return;
  for (uint16_t n = 2; n <= ms.builtin_count && n < ms.names.size(); ++n) {
    const std::string& name = ms.names[n];
    if (name.empty() || name[0] == '_') continue;
    if (n > ms.predefined_count || name == "GETENV") SET_ID_NAME(n, plat::LowerCase(name));
  }
}

// Returns true when it made a new name or turned a C name into a macro as well. In Define mode the
// name is reported and not expanded, which directives rely on.
bool LOOKUP_USER_ID(const std::string& name, NameMode mode, bool add) {
  uint16_t id = SearchName(name);
  bool result = false;
  if (!id) {
    if (!add) {
      SetCurrentToken(kTokError, 9);
      return false;
    }
    id = AppendName(name, mode == NameMode::Define ? K_DEFINE : K_C_ID);
    SetCurrentToken(kTokIdentifier, 0);
    result = true;
  } else if (mode == NameMode::Define) {
    // The name keeps its meaning as a C identifier, to which UNDEF_NAME can return it.
    if (add && ms.kinds[id] == K_C_ID) {
      ms.kinds[id] = K_BOTH;
      result = true;
    }
    SetCurrentToken(kTokIdentifier, 0);
  } else if (ms.kinds[id] == K_C_ID) {
    SetCurrentToken(kTokIdentifier, 0);
  } else {
    const uint16_t record = FIND_ACTIVE_DEFINE(id);
    const std::string& text = DefineTextOf(record);
    bool expand = true;
    // A macro with parameters that is not followed by '(' is an ordinary identifier here. The
    // blanks skipped to find out are not put back.
    if (!text.empty() && text[0] == '(') {
      SKIP_BLANKS();
      expand = CURRENT_CHAR() == '(';
    }
    if (expand) {
      AddOperand('V', id);
      // No identifier is reported: the reader now stands on the expansion, and the caller has to
      // go on reading from there.
      EXPAND_MACRO(id, record);
      return false;
    }
    SetCurrentToken(kTokIdentifier, 0);
  }
  if (CURRENT_TOKEN() != kTokError) SetCurrentToken(CURRENT_TOKEN(), id);
  AddOperand('V', id);
  return result;
}

void READ_MACRO_NAME(bool add) {
  while (Blank(CURRENT_CHAR()) || CURRENT_CHAR() == kLineEnd) READ_CHAR();
  CLASSIFY_IDENTIFIER(READ_CHAR(), NameMode::Define, add);
}

void DEFINED_OPERATOR() {
  while (Blank(CURRENT_CHAR()) || CURRENT_CHAR() == kLineEnd) READ_CHAR();
  const bool paren = CURRENT_CHAR() == '(';
  if (paren) READ_CHAR();
  // Looks without adding; otherwise asking about a name would itself create it.
  READ_MACRO_NAME(false);
  const uint32_t value = CURRENT_TOKEN() == kTokIdentifier ? 1 : 0;
  while (Blank(CURRENT_CHAR()) || CURRENT_CHAR() == kLineEnd) READ_CHAR();
  if (paren) READ_CHAR();
  SetCurrentToken(kTokInteger, value);
  SET_ERROR_SUBJECT("");
}

void DEFINE_DIRECTIVE() {
  SKIP_BLANKS();
  std::string body;
  if (CURRENT_CHAR() == kLineEnd || CURRENT_CHAR() == kEndOfFile) {
    REPORT_SOURCE_ERROR(kExpectingIdentifier, kPosReading);
    return;
  }
  READ_MACRO_NAME(true);
  if (CURRENT_TOKEN() != kTokIdentifier) {
    // Takes the rest of the line, so that it is not read as source after the error.
    READ_DIRECTIVE_LINE(body, std::string(1, kLineEnd), false);
    REPORT_SOURCE_ERROR(kExpectingIdentifier, kPosReading);
    return;
  }
  const uint16_t id = uint16_t(CURRENT_TOKEN_VALUE());
  uint16_t record = FIND_ACTIVE_DEFINE(id);
  // FIND_ACTIVE_DEFINE answers DefineCount() + 1 for none. A K_BOTH name is not reported, because
  // UNDEF_NAME leaves its record active and a later #define finds it again.
  const bool duplicate = record <= DefineCount() && ms.kinds[id] != K_BOTH;
  if (record > DefineCount()) record = AppendDefine(id, "", true);
  READ_DIRECTIVE_LINE(body, std::string(1, kLineEnd), false);
  SetCurrentToken(kTokNothing, 0);
  if (!body.empty() && body[0] == '(') {
    if (!ValidParameterList(body)) REPORT_SOURCE_ERROR(kDefineSyntax, kPosReading);
  } else {
    body.erase(0, std::min(body.size(), body.find_first_not_of(" \t")));
    // Keeps a plain text apart from a parameter list: "#define SUM (2+3)" is stored as " (2+3)",
    // which ExpandMacroText takes as a macro without parameters.
    if (!body.empty() && body[0] == '(') body.insert(0, " ");
  }
  ms.defines[record].text = body;
  FrontEndHooks().record_define(record, ms.directive_comment);
  // Comes after the new text is stored, so the later definition holds in spite of the report.
  if (duplicate) REPORT_SOURCE_ERROR(kDuplicateDefine, kPosReading);
}

void UNDEF_NAME() {
  READ_MACRO_NAME(false);
  const uint8_t token = CURRENT_TOKEN();
  const uint16_t id = uint16_t(CURRENT_TOKEN_VALUE());
  SetCurrentToken(kTokNothing, 0);
  if (token == kTokError) {
    REPORT_SOURCE_ERROR(kUndefinedIdentifierWarning, kPosReading);
    SetCurrentToken(kTokNothing, 0);
    return;
  }
  if (token != kTokIdentifier) return;
  // A K_BOTH name becomes a plain C identifier again. A pure macro is renamed to a text that no
  // identifier can spell, which hides it while its number stays valid.
  if (ms.kinds[id] == K_BOTH)
    ms.kinds[id] = K_C_ID;
  else if (ms.kinds[id] == K_DEFINE)
    SET_ID_NAME(id, "~~");
}

// Comments are left out of `text` and collected in ms.directive_comment, which starts empty on
// each call.
void READ_DIRECTIVE_LINE(std::string& text, const std::string& stops, bool expand) {
  NEXT_TOKEN_POS();
  text.clear();
  ms.directive_comment.clear();
  char quote = 0;
  while (CURRENT_CHAR() != kEndOfFile && stops.find(CURRENT_CHAR()) == std::string::npos) {
    const char c = READ_CHAR();
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"') {
      quote = c;
    } else if (c == '/' && CURRENT_CHAR() == '/') {
      READ_CHAR();
      while (CURRENT_CHAR() != kLineEnd && CURRENT_CHAR() != kEndOfFile) ms.directive_comment += READ_CHAR();
      continue;
    } else if (c == '/' && CURRENT_CHAR() == '*') {
      READ_CHAR();
      while (CURRENT_CHAR() != kEndOfFile) {
        const char d = READ_CHAR();
        if (d == '*' && CURRENT_CHAR() == '/') {
          READ_CHAR();
          break;
        }
        ms.directive_comment += d;
      }
      continue;
    }
    if (c == '\\') {
      char last = c;
      while (Blank(CURRENT_CHAR())) last = READ_CHAR();
      // A backslash, with or without blanks after it, at the line end continues the directive; the
      // break becomes one blank.
      if (CURRENT_CHAR() == kLineEnd) {
        READ_CHAR();
        text += ' ';
      } else {
        text += last;
        if (quote && last == '\\' && CURRENT_CHAR() != kEndOfFile) text += READ_CHAR();
      }
      continue;
    }
    text += c;
  }
  // Input and output may be the same string, as RESCAN_TEXT assigns after the scan is done.
  // Joining literals follows, so that those made by macros are joined too.
  if (expand) RESCAN_TEXT(text, text);
  while (text.size() > 1 && text.back() == ' ') text.pop_back();
  JoinStringLiterals(text);
  COMPLETE_READ_POS();
}

// The oldest active record wins. The answer for none lies one past the table, where DefineTextOf
// gives an empty text.
uint16_t FIND_ACTIVE_DEFINE(uint16_t id) {
  auto it = ms.define_index.find(id);
  if (it != ms.define_index.end())
    for (uint16_t record : it->second)
      if (ms.defines[record].active) return record;
  return uint16_t(DefineCount() + 1);
}

void EXPAND_MACRO(uint16_t id, uint16_t record) {
  ms.current_macro_name = plat::UpperCase(IdName(id));
  ms.expansion_budget = kExpansionBudget;
  SourceArgs src;
  std::string text;
  if (ExpandMacroText(id, record, text, src, true) == ExpandResult::Failed) return;
  // Passing the macro itself as chain keeps its own name from being expanded again in its text.
  if (!text.empty()) text = RescanIsolated(text, {id});
  if (PushBackSize() + text.size() > kExpansionLimit) {
    REPORT_SOURCE_ERROR(kDefineExpansionTooLarge, kPosReading);
    return;
  }
  // Also covers the ids that ExpandMacroText answers before its own test of this.
  if (MacroActive(id)) {
    REPORT_SOURCE_ERROR(kRecursiveMacro, kPosReading);
    return;
  }
  // Goes together with InsertExpansion, whose end mark carries the id; without that mark the macro
  // would stay blocked.
  ms.active.push_back(id);
  SetCurrentToken(kTokNothing, 0);
  InsertExpansion(text, id);
}

void RESCAN_TEXT(const std::string& text, std::string& out) {
  ms.expansion_budget = kExpansionBudget;
  out = RescanIsolated(text, {});
}

// Gives the name, a blank and the text; an invalid number leaves `text` empty.
void DEFINE_TEXT(int n, std::string& text) {
  text.clear();
  if (n < 1 || n > DefineCount()) return;
  text = IdName(ms.defines[n].id) + " " + ms.defines[n].text;
}

void DUMP_DEFINES(std::ostream& file) {
  for (uint16_t n = 1; n <= DefineCount(); ++n)
    file << std::setw(3) << ms.defines[n].id << "   " << IdName(ms.defines[n].id) << " => " << ms.defines[n].text
         << '\n';
}

void SET_DEVICE_MACROS(int device_number) {
  // The identifier number serves as record number here, so both tables must have been filled in
  // the same order.
  SetDefineText(kIdDevice, std::to_string(device_number), true);
  LOOKUP_USER_ID("__ADDRESS__", NameMode::Define, true);
  // LOOKUP_USER_ID leaves the id as the current token's value; it has to be fetched before the
  // token is cleared. A ROM size of 0x7FFF still gives int16, 0x8000 gives int32.
  const uint16_t id = uint16_t(CURRENT_TOKEN_VALUE());
  AppendDefine(id, ROM_SIZE() > 0x7FFF ? "int32" : "int16", true);
  SetCurrentToken(kTokNothing, 0);
}

void ResetIdentifiers() {
  const bool keep_case = false;
  ms = MacroState();
  ms.case_sensitive = keep_case;
  // Reserving follows the assignment, which would have replaced the vectors and their room.
  ms.names.reserve(kInitialCapacity);
  ms.kinds.reserve(kInitialCapacity);
  ms.defines.reserve(kInitialCapacity);
}

uint16_t DefineCount() { return uint16_t(ms.defines.size() - 1); }

uint16_t AppendDefine(uint16_t id, const std::string& text, bool active) {
  // The last record is 65534, so that DefineCount() + 1, the answer for none, still fits in 16
  // bits.
  if (ms.defines.size() > 0xFFFE) throw Ecerror(kLimitReached, "#define");
  if (ms.defines.size() == ms.defines.capacity()) ms.defines.reserve(ms.defines.capacity() + 2000);
  ms.defines.push_back(DefineRecord{id, active, text});
  const uint16_t record = DefineCount();
  ms.define_index[id].push_back(record);
  return record;
}

// The reference points into the table for a valid number; a later AppendDefine can move the
// records, so do not hold it across one.
const std::string& DefineTextOf(uint16_t record) {
  static const std::string empty;
  return (record >= 1 && record <= DefineCount()) ? ms.defines[record].text : empty;
}

void SetDefineText(uint16_t record, const std::string& text, bool active) {
  if (record < 1 || record > DefineCount()) return;
  ms.defines[record].text = text;
  ms.defines[record].active = active;
}

void MarkPredefinedCount() { ms.predefined_count = ID_COUNT(); }
void SetCaseSensitive(bool on) { ms.case_sensitive = on; }
bool CaseSensitive() { return ms.case_sensitive; }

void RemoveActiveMacro(uint16_t id) {
  auto it = std::find(ms.active.begin(), ms.active.end(), id);
  if (it != ms.active.end()) ms.active.erase(it);
}

bool MacroActive(uint16_t id) { return std::find(ms.active.begin(), ms.active.end(), id) != ms.active.end(); }

// Used when a module's file is closed. The records stay in the table, so numbers remain valid and
// DUMP_DEFINES still lists them.
void DeactivateDefinesFrom(uint16_t record) {
  for (size_t n = std::max<size_t>(record, 1); n < ms.defines.size(); ++n) ms.defines[n].active = false;
}

const std::string& CurrentMacroName() { return ms.current_macro_name; }
void ClearCurrentMacroName() { ms.current_macro_name.clear(); }
const std::string& DirectiveComment() { return ms.directive_comment; }

}  // namespace lusk
