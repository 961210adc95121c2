/*
 * Collects symbol and comment records in memory and writes them as one file when the compile
 * closes it. A new symbol record is held as pending until a comment completes it, its token
 * countdown runs out or another record pushes it out. Comment lines with no pending record build a
 * block, which becomes a queued record when it ends. All functions share the one state behind
 * Esym(), which OPEN_EXTENDED_SYMBOLS resets, so opening comes first and closing last.
 */
#include "output/kx_out_esym.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "backend/kx_ins_image.h"
#include "base/kx_base_services.h"
#include "frontend/kx_builtin_table.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "output/kx_out_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lusk {

namespace {

// A run of comment lines: `line` is where it starts and `lines` how many it has so far. Zero
// `lines` means no block is open.
struct CommentBlock {
  std::string name;
  uint8_t file = 0;
  uint16_t line = 0;
  uint16_t lines = 0;
};

// `pending` is a symbol record still open for a comment, `trailing` that comment's text. `queue`
// holds finished comment records until the next flush; `unclaimed` holds those waiting for a
// function name.
struct EsymState {
  std::string text;  // written whole at the end of the compile
  bool enabled = false;
  std::string pending, trailing;
  int countdown = 0;
  bool in_initializer = false;
  std::vector<std::string> queue;
  CommentBlock block;
  std::string function;
  std::vector<std::string> unclaimed;
  std::string path;
};
EsymState& Esym() {
  static EsymState state;
  return state;
}

void WriteLine(const std::string& line) {
  std::string& text = Esym().text;
  text += line;
  text += "\r\n";
}

// While #nolist is in force the records start in lower case.
bool ListingOff() { return LastListingMark() == 0; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }


std::string CommentRecord(const CommentBlock& b, bool global, const std::string& function) {
  std::string letter = ListingOff() ? "c" : "C";
  return letter + (global ? " G \"\" " : " L " + Quoted(function) + " ") + std::to_string(b.file) + " " +
         std::to_string(b.line) + " " + std::to_string(b.lines) + " " + Quoted(b.name.empty() ? "FUNCTION" : b.name);
}

bool IsGlobalFunctionComment(const std::string& record) {
  return record.size() > 4 && (record[0] == 'C' || record[0] == 'c') && record.compare(1, 4, " G \"") == 0 &&
         record.ends_with("\"FUNCTION\"");
}

// A line of one character repeated ("------", "*****") says nothing.
bool OneCharacterRepeated(const std::string& text) {
  return !text.empty() && text.find_first_not_of(text[0]) == std::string::npos;
}

// "*" and the text up to the end of the word after it ('^', ':' and blanks
// before the word are kept).
std::string DocumentationName(const std::string& text) {
  // Starts behind the star, so the caller must pass text that begins with one: "*^Setup the port"
  // gives "*^Setup".
  size_t at = 1;
  while (at < text.size() && (text[at] == '^' || text[at] == ':' || text[at] == ' ')) ++at;
  while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
  return plat::Trim(text.substr(0, at));
}

// Writes the pending record and the queue. Comment blocks no function has
// claimed wait for the next function body, unless `drop_unclaimed`: a
// record of anything but a function comes between them.
void Flush(bool drop_unclaimed) {
  EsymState& s = Esym();
  if (!s.enabled) {
    s.queue.clear();
    s.unclaimed.clear();
    return;
  }
  if (!s.pending.empty()) WriteLine(s.pending);
  s.pending.clear();
  s.trailing.clear();
  // Unnamed global comments move to `unclaimed` instead of the file; the drop below therefore also
  // removes those moved in this same call.
  for (std::string& record : s.queue) {
    if (!IsGlobalFunctionComment(record)) WriteLine(record);
    else s.unclaimed.push_back(std::move(record));
  }
  if (drop_unclaimed) s.unclaimed.clear();
  s.countdown = 0;
  // An open block is discarded here, not queued; ESYM_COMMENT_END has to run first if its lines
  // are to be kept.
  s.block.lines = 0;
  s.block.name.clear();
  s.queue.clear();
}

}  // namespace

void OPEN_EXTENDED_SYMBOLS(const std::string& source_base) {
  EsymState& s = Esym();
  s = EsymState();
  s.path = plat::ToInternalPath(source_base) + ".esym";
  // A symbol file that cannot take its place leaves the compile alone.
  s.enabled = OUTPUT_FILE_REPLACEABLE(s.path);
  if (!s.enabled) return;
  for (uint16_t n = 1; n <= DefineCount(); ++n) {
    std::string text;
    DEFINE_TEXT(n, text);
    const std::string name = text.substr(0, text.find(' '));
    // These four names get no record.
    if (name == "__FILE__" || name == "__LINE__" || name == "GETENV" || name == "__FILENAME__") continue;
    ESYM_DEFINE(n, "");
  }
}

void CLOSE_EXTENDED_SYMBOLS() {
  EsymState& s = Esym();
  if (!s.enabled) return;
  Flush(true);
  std::ostringstream builtins;
  WRITE_BUILTIN_ESYM_RECORDS(builtins);
  std::istringstream lines(builtins.str());
  for (std::string line; std::getline(lines, line);) WriteLine(line);
  // Switched off before the write, so later record calls return without adding text.
  s.enabled = false;
  if (!WRITE_OUTPUT_FILE_WHOLE(s.path, s.text)) REPORT_CANNOT_WRITE(s.path);
  s.text.clear();
}

bool ESYM_ENABLED() { return Esym().enabled; }

void ESYM_SYMBOL_RECORD(const std::string& kind, const std::string& name, const std::string& value) {
  EsymState& s = Esym();
  if (!s.enabled) return;
  // The previous record must go out before `pending` is reused. Only a kind starting with F, in
  // either case, keeps the unclaimed function comments.
  Flush(kind.empty() || std::toupper(static_cast<unsigned char>(kind[0])) != 'F');
  std::string& record = s.pending;
  // Built in place, without a line end, because a comment may still be appended: D G "SIZE" 0 3
  // "16".
  record = kind;
  if (ListingOff() && !record.empty()) record[0] = char(std::tolower(static_cast<unsigned char>(record[0])));
  const SOURCE_POSITION& position = READ_POS();
  record += " \"";
  record += name;
  record += "\" ";
  record += std::to_string(position.file_number);
  record += ' ';
  record += std::to_string(position.line);
  record += " \"";
  record += value;
  record += '"';
  // The first token lowers this to 1 and the second writes the record, which leaves a comment that
  // much time to arrive.
  s.countdown = 2;
}

void ESYM_COMMENT_LINE(const std::string& line) {
  EsymState& s = Esym();
  if (!s.enabled || line.empty()) return;
  std::string text = line;
  if (!std::isalnum(static_cast<unsigned char>(text[0]))) {
    text = plat::Trim(text);
    if (OneCharacterRepeated(text)) return;
    // Text made of slashes alone has already returned above, so a character other than a slash is
    // found here.
    if (text.starts_with("//")) text.erase(0, text.find_first_not_of('/'));
  }
  // A comment after a pending record completes that record at once; it neither opens nor extends a
  // block.
  if (!s.pending.empty()) {
    s.trailing += " " + text;
    ESYM_COMMENT_END();
  } else if (text.starts_with("*")) {
    ESYM_COMMENT_END();
    // A star starts a block of its own even directly below other comment lines; the block before
    // it was queued just above.
    s.block = CommentBlock{DocumentationName(text), READ_POS().file_number, READ_POS().line, 1};
  } else if (s.block.lines > 0 && READ_POS().file_number == s.block.file) {
    ++s.block.lines;
  } else {
    ESYM_COMMENT_END();
    s.block = CommentBlock{"", READ_POS().file_number, READ_POS().line, 1};
  }
  s.countdown = 5;
}

void ESYM_COMMENT_END() {
  EsymState& s = Esym();
  if (!s.enabled) return;
  if (!s.pending.empty()) {
    // The comment becomes the last quoted field, as in D G "SIZE" 0 3 "16" "buffer bytes", and the
    // flush then writes the record.
    s.pending += " " + Quoted(plat::Trim(s.trailing));
    s.trailing.clear();
    return ESYM_FLUSH();
  }
  if (s.block.lines == 0) return;
  s.queue.push_back(CommentRecord(s.block, s.function.empty(), s.function));
  s.block.lines = 0;
}

void ESYM_SET_FUNCTION_NAME(const std::string& name) {
  EsymState& s = Esym();
  s.function = name;
  if (!s.enabled) return;
  if (!name.empty()) {
    // Older comments go in front, so the records stay in the order they were read.
    s.queue.insert(s.queue.begin(), s.unclaimed.begin(), s.unclaimed.end());
    s.unclaimed.clear();
    // A documentation comment ("/**Name") keeps its global form: it is
    // reached by its name, and the reader looks for a function's own
    // documentation comments after the function's record, not before.
    for (std::string& record : s.queue) {
      if (record.size() < 7 || record.compare(1, 5, " G \"\"") != 0 || !record.ends_with("\"FUNCTION\"")) continue;
      // Position 6 is just behind the empty quotes: C G "" 0 12 3 "FUNCTION" becomes C L "main" 0
      // 12 3 "FUNCTION".
      record = std::string(1, record[0]) + " L " + Quoted(name) + record.substr(6);
    }
  }
  ESYM_FLUSH();
}

void ESYM_FLUSH() { Flush(false); }

void ESYM_TOKEN() {
  EsymState& s = Esym();
  if (s.in_initializer) return;
  if (s.countdown == 1) ESYM_FLUSH();
  else if (s.countdown > 0) --s.countdown;
}

void ESYM_INITIALIZER(bool reading) {
  EsymState& s = Esym();
  s.in_initializer = reading;
  if (!reading && !s.pending.empty()) s.countdown = 2;
}

void ESYM_DEFINE(uint16_t record, const std::string& comment) {
  if (!Esym().enabled) return;
  std::string text;
  DEFINE_TEXT(record, text);
  // The first blank parts name and value: "SIZE 16" gives SIZE and 16, while a text without a
  // blank gets an empty value.
  const size_t blank = text.find(' ');
  ESYM_SYMBOL_RECORD("D G", text.substr(0, blank), blank == std::string::npos ? "" : text.substr(blank + 1));
  if (!comment.empty()) ESYM_COMMENT_LINE(comment);
  else ESYM_FLUSH();
}

}  // namespace lusk
