/*
 * Delivers the source text one character at a time from a stack of open files, with push-back text
 * in front of them. One character is held ahead in `rs.current`: READ_CHAR returns it and moves
 * on, replacing trigraphs on the way. Leaving a line end that came from a file advances the line
 * counts, and the end of a file returns to the one that included it. Macro expansions enter as
 * push-back text with an end mark that releases the macro. All this lives in `rs`, which
 * ResetReader clears but for the search paths before OpenMainSource starts a compile.
 */
#include "frontend/kx_read_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include "base/kx_base_services.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "kx_lb.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lusk {

namespace {

// Push-back marks: an expansion end ("\0\1" digits "\1") and a line end that
// came from a file and was looked at ahead of time ("\0\2").
constexpr char kMarkLead = 0;
constexpr char kMarkExpansionEnd = 1;
constexpr char kMarkFileLineEnd = 2;

// One open file, held whole in memory. The saved_ fields keep this file's own line, number and
// counts while a file it includes is being read.
struct SourceFrame {
  bool open = false;
  std::string data;
  size_t consumed = 0;
  std::string name;
  uint16_t saved_line = 0;
  uint8_t saved_file = 0;
  uint16_t saved_statements = 0;
  uint16_t saved_comments = 0;
  int column = 0;
  bool encrypted = false;
  bool rich_text = false;
  uint16_t module_symbol_mark = 0;
  uint16_t module_define_mark = 0;
  // Starting as a line end lets an empty file report its end at once, without an added line end.
  uint8_t last_byte = kLineEnd;
  uint8_t prev_byte = 0;
};

// Frame 0 stands below the main source and has no text; a depth of 0 means no file is open.
struct ReaderState {
  SourceFrame frames[kIncludeFrames];
  int depth = 0;
  char current = ' ';
  bool current_from_pushback = false;
  // Reversed so that taking the next character is a cheap removal at the end of the string.
  std::string pushback_rev;  // the push-back text, last character first
  std::vector<uint16_t> removals;
  uint16_t line_in_file = 1;
  uint8_t current_file = 0;
  uint32_t running_line = 0;
  bool record_due = false;
  uint16_t lines_compiled = 0;
  int highest_column = 0;
  bool pp_expression_mode = false;
  int last_io_result = 0;
  std::string include_path;
  std::string local_dir;
  SOURCE_POSITION read_pos, token_pos, prev_token_pos;
  bool read_pos_pending = false;
  uint16_t statements = 0;
  uint16_t comments = 0;
};

ReaderState rs;

SourceFrame& CurrentFrame() { return rs.frames[rs.depth]; }

bool ReadWholeFile(const std::string& path, std::string& data) {
  struct stat info {};
  // Turns away directories and other things that are not regular files. In that case stat has
  // succeeded and errno may be 0, hence the fallback code.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    rs.last_io_result = errno ? errno : ENOENT;
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    rs.last_io_result = errno ? errno : EACCES;
    return false;
  }
  // Read straight into a string of the file's size: no second copy.
  data.clear();
  data.reserve(size_t(info.st_size));
  // The last, short block makes read() fail, yet gcount() still tells of bytes that must be
  // appended.
  char buffer[65536];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) data.append(buffer, size_t(file.gcount()));
  if (file.bad()) {
    rs.last_io_result = EIO;
    return false;
  }
  rs.last_io_result = 0;
  return true;
}

bool StartsRichText(const std::string& data) { return data.starts_with("{\\rtf"); }

uint8_t ReadFileByte(int frame_index) {
  SourceFrame& frame = rs.frames[frame_index];
  uint8_t byte;
  if (frame.consumed < frame.data.size()) {
    byte = uint8_t(frame.data[frame.consumed++]);
    if (frame.encrypted) byte = kx::StreamCipherDecode(frame_index, byte);
  } else {
    // A file whose last line is not ended gets a line end first, and the end of the file on the
    // following call.
    byte = frame.last_byte != kLineEnd ? kLineEnd : uint8_t(kEndOfFile);
  }
  frame.prev_byte = frame.last_byte;
  frame.last_byte = byte;
  return byte;
}

void HideModule(const SourceFrame& frame) {
  // A mark of 0 means that the file set no module marks, so its symbols and defines stay visible.
  if (!frame.module_symbol_mark) return;
  HIDE_GLOBALS(frame.module_symbol_mark, SYMBOL_COUNT());
  DeactivateDefinesFrom(frame.module_define_mark);
}

void PopFrame() {
  SourceFrame& frame = CurrentFrame();
  PUSH_SOURCE_MARK('E', 0);
  // An empty file (a main source only: includes open no frame for one) is
  // counted as one line, the line its messages name.
  const uint16_t lines = uint16_t(std::max(rs.line_in_file - 1, 1));
  // Must happen before the parent's number and counts are restored below.
  StoreSourceFileCounts(rs.current_file, lines, rs.statements, rs.comments);
  HideModule(frame);
  frame.open = false;
  frame.data.clear();
  frame.data.shrink_to_fit();
  PUSH_SOURCE_MARK('0', rs.current_file);
  --rs.depth;
  SourceFrame& parent = CurrentFrame();
  if (rs.depth >= 1) REPORT_COMPILING_FILE(parent.name);
  rs.statements = parent.saved_statements;
  rs.comments = parent.saved_comments;
  if (rs.depth >= 1) {
    rs.line_in_file = uint16_t(parent.saved_line - 1);
    rs.current_file = parent.saved_file;
  }
}

// Takes an expansion-end or file-line-end mark off the front of the
// push-back text; false when the front holds no complete mark.
bool TakeMark(bool& file_line_end) {
  std::string& p = rs.pushback_rev;
  // The front of the text is the end of the reversed string, so the mark is read downwards from
  // `n`.
  const size_t n = p.size();
  if (n < 2 || p[n - 1] != kMarkLead) return false;
  if (p[n - 2] == kMarkFileLineEnd) {
    p.resize(n - 2);
    file_line_end = true;
    return true;
  }
  if (p[n - 2] != kMarkExpansionEnd) return false;
  size_t i = n - 2;
  uint32_t id = 0;
  while (i > 0 && p[i - 1] >= '0' && p[i - 1] <= '9' && id < 0x10000) id = id * 10 + uint32_t(p[--i] - '0');
  // No digits, or no closing mark behind them: nothing is removed, and the characters are
  // delivered as they are.
  if (i == 0 || i == n - 2 || p[i - 1] != kMarkExpansionEnd) return false;
  p.resize(i - 1);
  // The macro is released on the next step, not now, so it still counts as active when a name that
  // ends its expansion has just been read.
  rs.removals.push_back(uint16_t(id));
  return true;
}

void PushFront(const std::string& text) { rs.pushback_rev.append(text.rbegin(), text.rend()); }

char NEXT_SOURCE_CHAR() {
  const char old = rs.current;
  for (uint16_t id : rs.removals) RemoveActiveMacro(id);
  rs.removals.clear();
  // Put off by one step: the record advances when the first character of the new line is left, not
  // when it becomes current.
  if (rs.record_due) {
    AdvanceLineRecord();
    ClearLineMarks();
    rs.record_due = false;
  }
  if (CurrentFrame().column - 1 > rs.highest_column) rs.highest_column = CurrentFrame().column - 1;
  // A condition must not read into the next line, so the line end is held back as an end of file,
  // and the step ends before the line is counted.
  if ((old == kLineEnd || old == kEndOfFile) && rs.pp_expression_mode) {
    rs.current = kEndOfFile;
    return kEndOfFile;
  }
  // Line ends in push-back text are not lines of a file and do not count.
  if (old == kLineEnd && !rs.current_from_pushback) {
    const uint16_t scope = CURRENT_SCOPE();
    RecordSourceScope(rs.current_file, scope, rs.line_in_file);
    ++rs.running_line;
    if ((rs.running_line & 63) == 63) REPORT_PROGRESS_TICK();
    ++rs.line_in_file;
    ++rs.lines_compiled;
    rs.record_due = true;
  }
  for (;;) {
    if (!rs.pushback_rev.empty()) {
      bool file_line_end = false;
      if (TakeMark(file_line_end)) {
        // An expansion end yields no character, so the loop looks again; several marks in a row
        // are taken in one step.
        if (!file_line_end) continue;
        // A line end that was only looked at earlier is treated as fresh from the file, so its
        // line is counted now.
        rs.current = kLineEnd;
        rs.current_from_pushback = false;
        break;
      }
      rs.current = rs.pushback_rev.back();
      rs.pushback_rev.pop_back();
      rs.current_from_pushback = true;
      break;
    }
    rs.current_from_pushback = false;
    if (rs.depth == 0) {
      rs.current = kEndOfFile;
      break;
    }
    SourceFrame& frame = CurrentFrame();
    const uint8_t byte = ReadFileByte(rs.depth);
    if (byte == uint8_t(kEndOfFile)) {
      // The line end given after the pop keeps the last word of the included file apart from what
      // follows, and it corrects the parent's line number.
      PopFrame();
      rs.current = kLineEnd;
      break;
    }
    // A carriage return reads as a blank and resets the column; a line feed right after it does
    // not do so again.
    if (byte == 13) {
      frame.column = 1;
      rs.current = ' ';
      break;
    }
    if (byte == uint8_t(kLineEnd) && frame.prev_byte != 13)
      frame.column = 1;  // a line feed alone counts as a carriage return and line feed
    else if (byte >= 32) frame.column = (frame.column + 1) & 0xFF;
    rs.current = char(byte);
    break;
  }
  return old;
}

// The step of NEXT_SOURCE_CHAR for the common case, taken without its
// checks: the next character is a plain one (no control character, no
// '?') straight from the current file, with no push-back text in front, no
// line end behind and nothing pending. Gives the old current character;
// false when the full step must run.
bool PlainFileStep(char& old) {
  // The bookkeeping below repeats what ReadFileByte and NEXT_SOURCE_CHAR do for such a byte, so a
  // change in one place is needed in the other.
  if (rs.record_due || !rs.removals.empty() || !rs.pushback_rev.empty() || rs.depth == 0) return false;
  if (rs.current == kLineEnd || rs.current == kEndOfFile) return false;
  SourceFrame& frame = CurrentFrame();
  if (frame.encrypted || frame.consumed >= frame.data.size()) return false;
  const uint8_t byte = uint8_t(frame.data[frame.consumed]);
  if (byte < 32 || byte == '?') return false;
  if (frame.column - 1 > rs.highest_column) rs.highest_column = frame.column - 1;
  ++frame.consumed;
  frame.prev_byte = frame.last_byte;
  frame.last_byte = byte;
  frame.column = (frame.column + 1) & 0xFF;
  old = rs.current;
  rs.current = char(byte);
  rs.current_from_pushback = false;
  return true;
}

const char* kTrigraphFrom = "!'()-/<=>";
const char* kTrigraphTo = "|^[]~\\{#}";

// Puts a looked-ahead character back, keeping a line end from a file one.
void PutBack(char c, bool from_pushback) {
  // The mark stands in for the line end; as plain push-back text it would be read again without
  // counting the line.
  if (c == kLineEnd && !from_pushback) PushFront(std::string{kMarkLead, kMarkFileLineEnd});
  else PushFront(std::string(1, c));
}

}  // namespace

void ResetReader() {
  // The search paths are settings made through SetIncludePath, so they are carried over the reset.
  for (SourceFrame& frame : rs.frames) frame = SourceFrame();
  const std::string include_path = rs.include_path, local_dir = rs.local_dir;
  rs = ReaderState();
  rs.include_path = include_path;
  rs.local_dir = local_dir;
}

char READ_CHAR() {
  char plain;
  if (PlainFileStep(plain)) return plain;
  const char result = NEXT_SOURCE_CHAR();
  if (rs.current != '?') return result;
  NEXT_SOURCE_CHAR();
  const char second = rs.current;
  const bool second_from_pushback = rs.current_from_pushback;
  // A single '?' is no trigraph: the character behind it goes back, and the '?' becomes current
  // again.
  if (second != '?') {
    PutBack(second, second_from_pushback);
    rs.current = '?';
    return result;
  }
  NEXT_SOURCE_CHAR();
  const char third = rs.current;
  for (int i = 0; kTrigraphFrom[i]; ++i)
    if (third == kTrigraphFrom[i]) {
      rs.current = kTrigraphTo[i];
      return result;
    }
  PutBack(third, rs.current_from_pushback);
  PushFront("?");
  rs.current = '?';
  return result;
}

// Takes the characters of a name straight from the current file while each
// is a plain one and nothing stands in front of the file: the steps of
// PlainFileStep, one after another, with the checks that a name's characters
// cannot change made once.
void TakePlainNameChars(std::string& text, size_t limit) {
  if (rs.record_due || !rs.removals.empty() || !rs.pushback_rev.empty() || rs.depth == 0) return;
  SourceFrame& frame = CurrentFrame();
  if (frame.encrypted) return;
  const std::string& data = frame.data;
  const size_t start = frame.consumed;
  size_t end = start;
  int column = frame.column;
  int highest = rs.highest_column;
  char current = rs.current;
  // Stops with the first character that is no part of the name as current, or in front of a byte
  // that needs the full step.
  while (NameChar(current) && end < data.size()) {
    const uint8_t byte = uint8_t(data[end]);
    if (byte < 32 || byte == '?') break;
    if (column - 1 > highest) highest = column - 1;
    column = (column + 1) & 0xFF;
    current = char(byte);
    ++end;
  }
  if (end == start) return;
  // Read: the old current character, then every byte taken but the last.
  if (text.size() < limit) text += rs.current;
  // The last byte taken is now current and not yet read. With 'a' current and "bc+" following,
  // three bytes are taken, "abc" is added and '+' is current. Characters beyond `limit` are read
  // but dropped.
  text.append(data, start, std::min(end - start - 1, limit - std::min(limit, text.size())));
  // With one byte taken, the byte before it is the old last_byte, so this has to come before
  // last_byte is set.
  frame.prev_byte = end - start >= 2 ? uint8_t(data[end - 2]) : frame.last_byte;
  frame.last_byte = uint8_t(data[end - 1]);
  frame.consumed = end;
  frame.column = column;
  rs.highest_column = highest;
  rs.current = current;
  rs.current_from_pushback = false;
}

// Alternates between the quick path and single steps: whatever stops the former, such as push-back
// text or a '?', is passed by one READ_CHAR before it is tried again.
void READ_NAME_REST(std::string& text, size_t limit) {
  for (;;) {
    TakePlainNameChars(text, limit);
    if (!NameChar(rs.current)) return;
    const char c = READ_CHAR();
    if (text.size() < limit) text += c;
  }
}

char CURRENT_CHAR() { return rs.current; }

void SKIP_BLANKS() {
  while (rs.current == ' ' || rs.current == '\t') READ_CHAR();
}

void SKIP_WHITESPACE() {
  while (rs.current == ' ' || rs.current == '\t' || rs.current == kLineEnd) READ_CHAR();
  // The blanks do not belong to the next token, so its position starts here.
  START_READ_POS();
}

void PUSH_TEXT(const std::string& text) { PushFront(text); }
bool PushBackEmpty() { return rs.pushback_rev.empty(); }
// Counts the bytes of the marks as well.
size_t PushBackSize() { return rs.pushback_rev.size(); }
bool CurrentCharFromPushBack() { return rs.current_from_pushback; }

// Pieces go to the front last one first, so that the reader meets the expansion, then its end
// mark, then the character that was current. With text "42", id 12 and ';' current, it reads 42,
// the mark for 12, then ';'.
void InsertExpansion(const std::string& text, uint16_t id) {
  PutBack(rs.current, rs.current_from_pushback);
  PushFront(std::string{kMarkLead, kMarkExpansionEnd} + std::to_string(id) + std::string(1, kMarkExpansionEnd));
  PushFront(text);
  // A dummy that the READ_CHAR below drops while it loads the first character of the expansion, or
  // the old one if the text is empty.
  rs.current = ' ';
  rs.current_from_pushback = true;
  READ_CHAR();
}

// The column has already moved past the current character, hence the step back by one. With the
// column still 0, the former start column stays.
void START_READ_POS() {
  const int column = CurrentFrame().column;
  rs.read_pos.running_line = rs.running_line;
  rs.read_pos.line = rs.line_in_file;
  rs.read_pos.file_number = rs.current_file;
  if (column > 0) rs.read_pos.start_column = uint8_t(column - 1);
  // Starts the measuring of the token's width afresh.
  rs.highest_column = rs.read_pos.start_column;
  rs.read_pos_pending = true;
}

// Closes the position once; further calls do nothing until START_READ_POS opens a new one.
void COMPLETE_READ_POS() {
  if (!rs.read_pos_pending) return;
  const int end = rs.line_in_file == rs.read_pos.line ? rs.highest_column + 1 : CurrentFrame().column;
  const int width = end - rs.read_pos.start_column;
  // A width of 0 or less, or above 200, is replaced by 1, as can arise when the token ends in
  // another line.
  rs.read_pos.width = uint16_t(width <= 0 || width > 200 ? 1 : width);
  rs.read_pos_pending = false;
}

// What was read last becomes the token's position, and a new reading position begins at the
// current character.
void NEXT_TOKEN_POS() {
  rs.token_pos = rs.read_pos;
  START_READ_POS();
}

SOURCE_POSITION& READ_POS() { return rs.read_pos; }
SOURCE_POSITION& TOKEN_POS() { return rs.token_pos; }
SOURCE_POSITION& PREV_TOKEN_POS() { return rs.prev_token_pos; }
uint32_t GET_TOKEN_SOURCE_LINE() { return rs.token_pos.running_line + 1; }
uint32_t GET_PREV_TOKEN_SOURCE_LINE() { return rs.prev_token_pos.running_line + 1; }

// Reads the whole file to get its size; 0 can mean empty or unreadable, and rs.last_io_result
// tells which.
uint32_t FILE_SIZE_OF(const std::string& path) {
  std::string data;
  return ReadWholeFile(path, data) ? uint32_t(data.size()) : 0;
}

// On success `name` is replaced by the path found; otherwise it is left alone. A name with a root
// part is tried just as given, '<' searches the include path before the local directory, and other
// quotes do the reverse.
bool FIND_INCLUDE_FILE(std::string& name, char quote) {
  const bool trace = IncludeTraceOn();
  auto exists = [](std::string& candidate) {
    std::string found;
    // Falls back to a search that ignores case and takes over the spelling found on disk.
    if (INPUT_FILE_MISSING(candidate)) {
      auto other = plat::FindPathIgnoringCase(candidate);
      if (!other || !plat::FileExists(*other)) return false;
      candidate = *other;
    }
    return true;
  };
  const bool rooted = plat::HasRootPart(name);
  auto local_search = [&]() {
    std::string candidate = rooted ? name : plat::WithTrailingSlash(rs.local_dir) + name;
    if (exists(candidate)) {
      name = plat::FullPath(candidate);
      if (trace) {
        FILE_SIZE_OF(name);
        WRITE_ERROR_FILE_LINE("    In \"" + name + "\"  Error " + std::to_string(rs.last_io_result));
      }
      return true;
    }
    if (trace) WRITE_ERROR_FILE_LINE("    Not in local \"" + candidate + "\"");
    return false;
  };
  auto path_search = [&]() {
    size_t start = 0;
    // Entries are separated by ';'. Blank ones are skipped, so an empty path or a trailing ';'
    // adds no directory.
    while (start <= rs.include_path.size()) {
      size_t end = rs.include_path.find(';', start);
      if (end == std::string::npos) end = rs.include_path.size();
      std::string dir = rs.include_path.substr(start, end - start);
      start = end + 1;
      dir.erase(0, dir.find_first_not_of(' '));
      if (dir.empty()) continue;
      std::string candidate = plat::WithTrailingSlash(plat::ToInternalPath(dir)) + name;
      if (trace) WRITE_ERROR_FILE_LINE("    Not in \"" + candidate + "\"");
      if (exists(candidate)) {
        name = candidate;
        return true;
      }
    }
    return false;
  };
  if (rooted) return local_search();
  if (quote == '<') return path_search() || local_search();
  return local_search() || path_search();
}

IncludeOpen OPEN_INCLUDE_FILE(const std::string& path, char) {
  // The tests come before the reader's state is touched, so after a refusal the including file can
  // be read on.
  if (rs.depth >= kMaxIncludeDepth) return IncludeOpen::TableFull;
  std::string data;
  if (!ReadWholeFile(path, data)) return IncludeOpen::Unreadable;
  if (data.empty()) return IncludeOpen::Empty;
  const int number = FindOrAddSourceFile(path);
  if (number < 0) return IncludeOpen::TableFull;
  // The line of the #include is finished here, because its own line end is dropped below. The line
  // saved is therefore the one after it.
  ++rs.running_line;
  ++rs.line_in_file;
  AdvanceLineRecord();
  ++rs.lines_compiled;
  ClearLineMarks();
  rs.record_due = false;
  SourceFrame& parent = CurrentFrame();
  parent.saved_line = rs.line_in_file;
  parent.saved_file = rs.current_file;
  parent.saved_statements = rs.statements;
  parent.saved_comments = rs.comments;
  // The new frame is filled while `depth` still names the parent; the depth goes up once it is
  // complete.
  SourceFrame& frame = rs.frames[rs.depth + 1];
  frame = SourceFrame();
  frame.open = true;
  frame.name = path;
  frame.rich_text = StartsRichText(data);
  frame.data = std::move(data);
  frame.encrypted = plat::UpperCase(path).ends_with(".ENCRYPTED");
  // Prepares decoding for this frame number; it has to precede the first byte that ReadFileByte
  // takes from the frame.
  if (frame.encrypted) kx::StreamCipherInit(rs.depth + 1, kx::CipherKeyByte());
  rs.statements = rs.comments = 0;
  rs.line_in_file = 1;
  rs.current_file = uint8_t(number);
  PUSH_SOURCE_MARK('1', uint16_t(number));
  ++rs.depth;
  REPORT_COMPILING_FILE(path);
  rs.current = ' ';
  rs.current_from_pushback = false;
  PUSH_SOURCE_MARK('I', rs.current_file);
  return IncludeOpen::Opened;
}

void SetIncludePath(const std::string& include_path, const std::string& local_dir) {
  rs.include_path = include_path;
  rs.local_dir = local_dir;
}

const std::string& IncludePath() { return rs.include_path; }

// Accepts an empty file, unlike an include. Line numbers and the current character are not set
// here but come from ResetReader. Messages use `table_name`, while `path` is what is read.
bool OpenMainSource(const std::string& path, const std::string& table_name) {
  std::string data;
  if (table_name.empty() || !ReadWholeFile(path, data)) return false;
  SourceFrame& frame = rs.frames[1];
  frame = SourceFrame();
  frame.open = true;
  frame.name = table_name;
  frame.rich_text = StartsRichText(data);
  frame.data = std::move(data);
  REPORT_COMPILING_FILE(table_name);
  PUSH_SOURCE_MARK('1', rs.current_file);
  rs.depth = 1;
  return true;
}

// Drops the files without storing their counts or restoring a parent, unlike PopFrame.
void CloseAllFrames(bool hide_modules) {
  for (int i = 1; i < kIncludeFrames; ++i) {
    SourceFrame& frame = rs.frames[i];
    if (frame.open && hide_modules) HideModule(frame);
    frame = SourceFrame();
  }
  rs.depth = 0;
}

int Depth() { return rs.depth; }
uint16_t LineInFile() { return rs.line_in_file; }
void SetLineInFile(uint16_t line) { rs.line_in_file = line; }
uint8_t CurrentFileNumber() { return rs.current_file; }
uint32_t RunningLine() { return rs.running_line; }
void SetRunningLine(uint32_t line) { rs.running_line = line; }
uint16_t LinesCompiled() { return rs.lines_compiled; }
std::string CurrentFrameName() { return CurrentFrame().name; }
void SetPreprocessorExpressionMode(bool on) { rs.pp_expression_mode = on; }
bool PreprocessorExpressionMode() { return rs.pp_expression_mode; }
// Expression mode leaves an end of file where the line end was. This puts a line end back that
// counts as one from the file, so the next step advances the line.
void MakeLineEndCurrent() {
  rs.current = kLineEnd;
  rs.current_from_pushback = false;
}

// Applies to the file being read now; HideModule uses the marks when that file is closed.
void SetModuleMarks(uint16_t symbol_mark, uint16_t define_mark) {
  CurrentFrame().module_symbol_mark = symbol_mark;
  CurrentFrame().module_define_mark = define_mark;
}

void AddStatement() { ++rs.statements; }
void AddCommentLine() { ++rs.comments; }
void ResetFileCounters() { rs.statements = rs.comments = 0; }

}  // namespace lusk
