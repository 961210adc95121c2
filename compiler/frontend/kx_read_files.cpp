/*
 * Keeps a numbered table of the source files and a stack of marks, each tied to a line record, and
 * reads the files a second time from these. While sources are read, callers add files, push marks
 * and advance the line record. ListingReplay then takes the marks record by record, opening and
 * leaving files as they say, and so finds the text, file and line behind each record. The table,
 * the marks and the list-file replay are shared state of this unit, so a replay gives the right
 * lines only while table and marks still belong to the same compilation.
 */
#include "frontend/kx_read_files.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "frontend/kx_read_source.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lusk {

namespace {

// The index in `files` is the file number used by marks and callers. scope_map holds entries of
// four bytes, scope then line; last_scope starts at 0xFFFF, so a first scope of that value adds no
// entry.
struct SourceFileRecord {
  std::string name;
  uint16_t line_count = 0;
  uint16_t statement_count = 0;
  uint16_t comment_count = 0;
  bool from_unit = false;
  uint16_t last_scope = 0xFFFF;
  std::string scope_map;
};

// Room for 63 whole entries (252 bytes), so the entry count of a file fits the single byte that
// LINE_MAP_SIZES gives it.
constexpr size_t kScopeMapBytes = 255;

std::vector<SourceFileRecord> files;  // records 0..count
std::string project_dir;
// In the order of their line records, with an 'E' kept last within its record; the replay relies
// on both.
std::vector<SOURCE_MARK> marks;
int listing_mark = -1;  // the number of the last '9' of marks, -1 when there is none
uint32_t line_record = 1;
std::string line_marks;
bool link_build = false;

// Low byte first: 0x1234 is stored as 34 12, the order REBASE_LINE_MAPS reads back.
void AppendWord(std::string& map, uint16_t value) {
  map += char(value & 0xFF);
  map += char(value >> 8);
}

// One walk over the source files and their marks.
class ListingReplay {
 public:
  ListingReplay() {
    // Decided once, here, so SetLinkBuild has to come before the replay is made. The final 'E' is
    // then shown as a blank mark and does not close its file.
    if (!marks.empty() && marks.back().kind == 'E' && !link_build) blank_last_end_ = true;
  }

  // Reads the next line into `out`; `file` and `line` tell where it came
  // from.
  void ReadLine(REPLAYED_LINE& out, int& file, uint16_t& line) {
    out.marks.clear();
    // The test is <= and not ==, so marks of records passed over by Skip are still taken, all
    // together, at the next line read.
    while (next_mark_ < marks.size() && marks[next_mark_].line_record <= record_) {
      SOURCE_MARK mark = marks[next_mark_];
      if (blank_last_end_ && next_mark_ + 1 == marks.size()) mark.kind = ' ';
      ++next_mark_;
      TakeMark(mark, out.marks);
    }
    // Fetched after the marks were taken: a '1' on this record has already moved to the new file,
    // and the line read is that file's first.
    Frame& frame = frames_[depth_];
    ++frame.line;
    const bool past_end = frame.open && !frame.NextLine(out.text);
    if (!frame.open) out.text.clear();
    if (!out.text.empty() && out.text.back() == '\r') out.text.pop_back();
    file = frame.file_number;
    line = frame.line;
    // The blank line that closes an included file lies past its end: the
    // listing files it under the #include line that read the file.
    const Frame& listed = past_end && depth_ > 0 ? frames_[depth_ - 1] : frame;
    out.file = listed.file_number;
    out.line = listed.line;
    out.listed = flag_ != 'N';
    // Set by the line before: with an 'E' on record 7, record 8 is still read from the included
    // file, and record 9 comes from the file that included it.
    if (close_after_) {
      frame.Close();
      if (depth_ > 0) --depth_;
    }
    close_after_ = !out.marks.empty() && out.marks.back() == 'E';
    ++record_;
  }

  // Tells that the marks are used up, not that the files were read to their ends.
  bool Done() const { return next_mark_ >= marks.size(); }
  // Moves the record number alone; the open file keeps its place and its line count.
  void Skip(uint32_t n) { record_ += n; }

 private:
  // An open file of the replay: its bytes, read whole, and the start of
  // its next line.
  struct Frame {
    bool open = false;
    std::string data;
    size_t next = 0;
    uint16_t line = 0;
    uint8_t file_number = 0;

    // The file's bytes; a file that opens but cannot be read replays as
    // one past its end.
    void Open(const std::string& path) {
      Close();
      std::ifstream file(path, std::ios::binary);
      if (!file) return;
      std::ostringstream bytes;
      bytes << file.rdbuf();
      data = std::move(bytes).str();
      open = true;
    }
    // Leaves `line` as it is; TakeMark sets it to 0 when a new file takes the frame.
    void Close() {
      open = false;
      data.clear();
      next = 0;
    }
    // The next line without its line feed; false past the end.
    bool NextLine(std::string& text) {
      // A final line feed gives no extra line: both "a\nb" and "a\nb\n" yield "a", "b" and then
      // false.
      if (next >= data.size()) {
        text.clear();
        return false;
      }
      const size_t end = std::min(data.find('\n', next), data.size());
      text.assign(data, next, end - next);
      next = end + 1;
      return true;
    }
  };

  void TakeMark(const SOURCE_MARK& mark, std::string& marks_text) {
    switch (mark.kind) {
      case '0':
        return;
      case '1': {
        if (depth_ >= kMaxIncludeDepth) return;
        Frame& frame = frames_[++depth_];
        frame.line = 0;
        frame.file_number = uint8_t(mark.number);
        frame.Close();
        // Encrypted sources are not shown: their lines replay empty.
        const std::string path = SourceFileDiskPath(mark.number);
        // The frame is entered but stays closed, so its lines are still counted and its 'E' still
        // leads back to the including file.
        if (plat::UpperCase(path).ends_with(".ENCRYPTED")) return;
        frame.Open(path);
        return;
      }
      case '9':
        // Holds for the following lines too, across file changes, until the next '9'.
        flag_ = mark.number ? ' ' : 'N';
        return;
      case 'E':
        marks_text += 'E';
        return;
      default:
        marks_text += mark.kind;
        marks_text += std::to_string(mark.number);
    }
  }

  // depth_ can reach kMaxIncludeDepth, so the array needs at least one frame more than that.
  Frame frames_[kIncludeFrames];
  // A '1' steps up before it opens, so frame 0 is never opened: lines read at depth 0 are empty
  // and count as lines of file 0.
  int depth_ = 0;
  size_t next_mark_ = 0;
  uint32_t record_ = 1;
  char flag_ = ' ';
  bool close_after_ = false;
  bool blank_last_end_ = false;
};

std::unique_ptr<ListingReplay> replay;

}  // namespace

// The replay goes too, since its frames carry file numbers of the old table; the marks and the
// project folder stay.
void ResetFileTable() {
  files.clear();
  replay.reset();
}

void SetProjectDirectory(const std::string& folder) { project_dir = folder; }
const std::string& ProjectDirectory() { return project_dir; }

int FindOrAddSourceFile(const std::string& name) {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].name == name) {
      // A file first known from a unit counts as read by this program from now on.
      files[i].from_unit = false;
      return int(i);
    }
  if (files.size() >= size_t(kMaxSourceFiles)) return -1;
  SourceFileRecord record;
  record.name = name;
  files.push_back(record);
  return int(files.size() - 1);
}

std::string SourceFileName(int n) {
  return (n >= 0 && size_t(n) < files.size()) ? files[n].name : std::string();
}

std::string SourceFileDiskPath(int n) {
  const std::string name = SourceFileName(n);
  if (name.empty() || plat::IsAbsolutePath(name) || project_dir.empty()) return name;
  return plat::JoinPath(project_dir, name);
}

// An empty table and a table holding just file 0 both give 0, which is why the getters below also
// test files.size().
int SourceFileCount() { return files.empty() ? 0 : int(files.size() - 1); }

void StoreSourceFileCounts(int n, uint16_t lines, uint16_t statements, uint16_t comments) {
  if (n < 0 || size_t(n) >= files.size()) return;
  files[n].line_count = lines;
  files[n].statement_count = statements;
  files[n].comment_count = comments;
}

// Adds an entry only where the scope differs from the last one seen. When the map is full
// last_scope still moves on, but later changes are no longer stored.
void RecordSourceScope(int n, uint16_t scope, uint16_t line) {
  if (n < 0 || size_t(n) >= files.size() || files[n].last_scope == scope) return;
  files[n].last_scope = scope;
  if (files[n].scope_map.size() + 4 > kScopeMapBytes) return;
  AppendWord(files[n].scope_map, scope);
  AppendWord(files[n].scope_map, line);
}

// For a number out of range only `name` is set, to empty; the other outputs keep what the caller
// had in them.
void GET_SOURCE_FILE_INFO(int n, std::string& name, uint16_t& line_count, uint16_t& statement_count,
                          std::string& scope_map, bool& from_unit) {
  name.clear();
  if (n < 0 || n > SourceFileCount() || size_t(n) >= files.size()) return;
  const SourceFileRecord& f = files[n];
  name = plat::IsAbsolutePath(f.name) ? plat::RelativePath(f.name, project_dir) : f.name;
  line_count = f.line_count;
  statement_count = f.statement_count;
  scope_map = f.scope_map;
  from_unit = f.from_unit;
}

void GET_SOURCE_FILE_STATS(int n, std::string& name, uint16_t& line_count, uint16_t& statement_count,
                           uint16_t& comment_count) {
  std::string map;
  bool from_unit = false;
  GET_SOURCE_FILE_INFO(n, name, line_count, statement_count, map, from_unit);
  if (n >= 0 && n <= SourceFileCount() && size_t(n) < files.size()) comment_count = files[n].comment_count;
}

int ADD_SOURCE_FILE(const std::string& name, uint16_t line_count, uint16_t statement_count,
                    uint16_t comment_count, const std::string& scope_map) {
  // Keeps number 0 free, so a file added to an empty table becomes file 1.
  if (files.empty()) files.resize(1);
  for (size_t i = 0; i < files.size(); ++i)
    if (plat::EqualsIgnoreCase(files[i].name, name)) return int(i);
  // A name already present, in any letter case, was answered above with its number, and the counts
  // and map passed in were dropped.
  if (files.size() >= size_t(kMaxSourceFiles)) return -1;
  SourceFileRecord record;
  record.name = plat::IsAbsolutePath(name) ? plat::RelativePath(name, project_dir) : name;
  record.line_count = line_count;
  record.statement_count = statement_count;
  record.comment_count = comment_count;
  // A cut at 255 bytes can leave a partial entry of three bytes; the division by 4 and the `at +
  // 4` test both pass over it.
  record.scope_map = scope_map.substr(0, kScopeMapBytes);
  record.from_unit = true;
  files.push_back(record);
  return int(files.size() - 1);
}

void LINE_MAP_SIZES(std::string& text) {
  text.clear();
  for (const SourceFileRecord& f : files) text += char(f.scope_map.size() / 4);
}

void REBASE_LINE_MAPS(const std::string& sizes, const std::function<uint16_t(uint16_t)>& symbol_here) {
  for (size_t n = 0; n < files.size(); ++n) {
    std::string& map = files[n].scope_map;
    // A size of 2 starts at byte 8, leaving the two older entries alone; files added since the
    // sizes were taken start at 0. Only the scope half is rewritten, the line stays.
    for (size_t at = n < sizes.size() ? uint8_t(sizes[n]) * 4u : 0; at + 4 <= map.size(); at += 4) {
      const uint16_t scope = uint16_t(uint8_t(map[at]) | uint8_t(map[at + 1]) << 8);
      const uint16_t here = symbol_here(scope);
      map[at] = char(here & 0xFF);
      map[at + 1] = char(here >> 8);
    }
  }
}

void GET_SOURCE_TOTALS(int& file_count, uint32_t& running_lines, uint32_t& total_lines) {
  file_count = int(files.size());
  running_lines = RunningLine();
  total_lines = 0;
  for (const SourceFileRecord& f : files) total_lines += f.line_count;
}

// Turns the link build off as well, so SetLinkBuild belongs after this call.
void ResetMarks() {
  marks.clear();
  listing_mark = -1;
  line_record = 1;
  line_marks.clear();
  link_build = false;
}

void PUSH_SOURCE_MARK(char kind, uint16_t number) {
  line_marks += kind + std::to_string(number);
  if (kind == '9') listing_mark = number;  // the last '9' of the stack, also when it goes before an 'E'
  if (!marks.empty() && marks.back().kind == 'E' && marks.back().line_record == line_record) {
    // An 'E' must stay last on its record, because the replay looks for it at the end of the
    // marks. Pushing '9' after 'E' on record 12 leaves '9', 'E' on the stack, while line_marks
    // keeps the order of the calls.
    const SOURCE_MARK end = marks.back();
    marks.back() = SOURCE_MARK{kind, number, line_record};
    marks.push_back(end);
    return;
  }
  marks.push_back(SOURCE_MARK{kind, number, line_record});
}

uint32_t CURRENT_LINE_RECORD() { return line_record; }
void AdvanceLineRecord() { ++line_record; }
void SetLineRecord(uint32_t record) { line_record = record; }
void ClearLineMarks() { line_marks.clear(); }
const std::string& LineMarksText() { return line_marks; }
const std::vector<SOURCE_MARK>& MarkStack() { return marks; }
// The last listing mark is worked out again from the new stack; the line record and line_marks are
// not touched.
void SetMarkStack(const std::vector<SOURCE_MARK>& stack) {
  marks = stack;
  listing_mark = -1;
  for (const SOURCE_MARK& m : marks)
    if (m.kind == '9') listing_mark = m.number;
}
int LastListingMark() { return listing_mark; }
void SetLinkBuild(bool on) { link_build = on; }

void RESET_LISTING_SOURCE() { replay = std::make_unique<ListingReplay>(); }

// Also true before any replay exists, so a loop on it needs RESET_LISTING_SOURCE first.
bool LISTING_SOURCE_DONE() { return !replay || replay->Done(); }

void READ_LISTING_SOURCE(REPLAYED_LINE& out) {
  if (!replay) RESET_LISTING_SOURCE();
  int file = 0;
  uint16_t line = 0;
  replay->ReadLine(out, file, line);
}

void READ_LISTING_SOURCE_LINE(std::string& text) {
  REPLAYED_LINE replayed;
  READ_LISTING_SOURCE(replayed);
  std::string number = std::to_string(replayed.line);
  if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
  text = replayed.text + " " + char('A' + replayed.file) + number + (replayed.listed ? ' ' : 'N') + ":" +
         replayed.marks;
}

// The replay, the line record, the running line and the token position move by the same n, which
// keeps them in step.
void SKIP_SOURCE_LINES(uint32_t n) {
  if (replay) replay->Skip(n);
  line_record += n;
  SetRunningLine(RunningLine() + n);
  TOKEN_POS().running_line += n;
}

void LocateReplayedLine(uint32_t record, std::string& file_name, uint16_t& line) {
  ListingReplay private_replay;
  REPLAYED_LINE replayed;
  int file = 0;
  line = 1;
  for (uint32_t i = 0; i < record && (i < line_record || !private_replay.Done()); ++i)
    private_replay.ReadLine(replayed, file, line);
  file_name = SourceFileName(file);
}

}  // namespace lusk
