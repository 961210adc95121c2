#pragma once
// The source reader: the compiler's input one character at a time, from
// push-back text (macro expansions, generated text) in front of a stack of
// include frames, with trigraphs replaced, encrypted includes unscrambled,
// and the line and column counters every position is taken from.
#include <cstdint>
#include <string>

namespace lusk {

constexpr char kEndOfFile = 26;
constexpr char kLineEnd = 10;
// Frames 0..30; 0 means no file is open, the main source is frame 1.
constexpr int kIncludeFrames = 31;
constexpr int kMaxIncludeDepth = kIncludeFrames - 1;

struct SOURCE_POSITION {
  uint16_t width = 1;
  uint16_t line = 0;
  uint32_t running_line = 0;
  uint8_t file_number = 0;
  uint8_t start_column = 0;
};

// Reset of the reader for a new compilation (every frame closed).
void ResetReader();

char READ_CHAR();
// A letter, digit or '_': a character of a name.
inline bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
// Reads on while the current character is a character of a name, as
// READ_CHAR would, adding each character read to text while text is shorter
// than limit.
void READ_NAME_REST(std::string& text, size_t limit);
char CURRENT_CHAR();
void SKIP_BLANKS();
void SKIP_WHITESPACE();
void PUSH_TEXT(const std::string& text);
bool PushBackEmpty();
size_t PushBackSize();
bool CurrentCharFromPushBack();
// Puts a macro's expansion and its expansion-end mark in front of the
// current character and makes the expansion's first character current.
void InsertExpansion(const std::string& text, uint16_t id);

// Read positions.
void START_READ_POS();
void COMPLETE_READ_POS();
void NEXT_TOKEN_POS();
SOURCE_POSITION& READ_POS();
SOURCE_POSITION& TOKEN_POS();
SOURCE_POSITION& PREV_TOKEN_POS();
uint32_t GET_TOKEN_SOURCE_LINE();
uint32_t GET_PREV_TOKEN_SOURCE_LINE();

// Include search and opening.
bool FIND_INCLUDE_FILE(std::string& name, char quote);
enum class IncludeOpen { Opened, Empty, Unreadable, TableFull };
IncludeOpen OPEN_INCLUDE_FILE(const std::string& path, char quote);
uint32_t FILE_SIZE_OF(const std::string& path);
void SetIncludePath(const std::string& include_path, const std::string& local_dir);
const std::string& IncludePath();
// Opens the main source as frame 1; false when it cannot be read.
bool OpenMainSource(const std::string& path, const std::string& table_name);
// Closes every frame still open; with `hide_modules` the #module marks of
// the closed frames are honoured first.
void CloseAllFrames(bool hide_modules);

// Reader state.
int Depth();
uint16_t LineInFile();
void SetLineInFile(uint16_t line);
uint8_t CurrentFileNumber();
uint32_t RunningLine();
void SetRunningLine(uint32_t line);
uint16_t LinesCompiled();
std::string CurrentFrameName();
void SetPreprocessorExpressionMode(bool on);
bool PreprocessorExpressionMode();
// After a preprocessor expression: the line end it ended at is current again.
void MakeLineEndCurrent();
void SetModuleMarks(uint16_t symbol_mark, uint16_t define_mark);
// Per-file counters (saved and restored with the include frames).
void AddStatement();
void AddCommentLine();
void ResetFileCounters();

}  // namespace lusk
