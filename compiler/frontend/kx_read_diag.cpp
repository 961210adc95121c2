/*
 * Turns raise codes into placed, numbered messages and keeps the counts that tell callers whether
 * to stop. A report finds its table row, chooses a position, formats a line, then updates the
 * counters and the first-error record. All of this lives in one state object, which
 * ResetDiagnostics replaces, so the error file has to be opened and warnings switched off after
 * the reset. Error file lines gather in memory until FINISH_DIAGNOSTICS writes them.
 */
#include "frontend/kx_read_diag.h"

#include <cstdio>

#include "base/kx_base_services.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_tokens.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace lusk {

namespace {

// Each entry of the list becomes one row through the macro; the name serves as the raise code and
// the separate code argument is not used here.
const std::vector<ERROR_ROW> error_table = {
#define LUSK_DIAGNOSTIC(name, code, flags, shown, text) {name, flags, shown, text},
#include "base/kx_base_diag.def"
#undef LUSK_DIAGNOSTIC
};

// While set, errors do not show in DIAGNOSTIC_COUNT(0) and a reported warning gives back no code.
constexpr uint16_t kAllErrorsBit = 0x8000;
// Warnings are reported only while this is set; the first error clears it.
constexpr uint16_t kWarningsBit = 0x4000;
constexpr uint16_t kErrorFileCap = 100;

enum class LineFormat { Plain, Compact, Full };

struct DiagnosticState {
  // Its two high bits are cleared as errors arrive, while the line format is worked out once at
  // the reset and stays.
  uint16_t format_word = 0;
  LineFormat format = LineFormat::Plain;
  uint16_t error_count = 0;
  uint16_t warning_count = 0;
  uint16_t out_of_ram = 0;
  uint16_t out_of_rom = 0;
  std::string detail;
  std::string subject;
  FIRST_ERROR first_error;
  std::string missing_file_note;
  // Slot n stands for shown number 200 + n.
  bool ignored_warnings[100] = {};
  SOURCE_POSITION saved_position;
  uint32_t report_running_line = 0;  // the line of kPosRunningLine
  bool include_trace = false;
  // The error file: its path, whether its lines follow its earlier text,
  // its lines until it is written, and why it cannot be ("" while it can).
  std::string error_file_path;
  bool error_file_appends = false;
  bool error_file_open = false;
  std::string error_text;
  std::string error_file_problem;
};

DiagnosticState state;

// Compares the whole word, high bits included, so 0x8001 gives Full and not Compact.
LineFormat FormatOfWord(uint16_t word) {
  if (word == 0) return LineFormat::Plain;
  if (word == 1) return LineFormat::Compact;
  return LineFormat::Full;
}

std::string FormatLine(DiagnosticKind kind, const ERROR_ROW& row, const std::string& file, uint16_t line,
                       uint16_t start, uint16_t end, const std::string& message) {
  // A row without a number has no kind or place to show: its message stands alone, or leaves an
  // empty line in the Plain format.
  if (kind == DiagnosticKind::None) return state.format == LineFormat::Plain ? std::string() : message;
  const std::string n = std::to_string(row.shown_number);
  const std::string l = std::to_string(line);
  switch (state.format) {
    case LineFormat::Plain: return "*** \"" + file + "\" Line " + l + ": Error #" + n + ": " + message;
    case LineFormat::Compact: return "Error[" + n + "]   " + file + " " + l + " : " + message;
    case LineFormat::Full: break;
  }
  const char* lead = kind == DiagnosticKind::Error     ? "*** Error "
                     : kind == DiagnosticKind::Warning ? ">>> Warning "
                                                       : "--- Info ";
  return lead + n + " \"" + file + "\" Line " + l + "(" + std::to_string(start) + "," + std::to_string(end) +
         "): " + message;
}

bool Dropped(DiagnosticKind kind, const ERROR_ROW& row) {
  if (kind == DiagnosticKind::Warning) {
    if (!(state.format_word & kWarningsBit)) return true;
    if (row.shown_number >= 200 && row.shown_number <= 299 && state.ignored_warnings[row.shown_number - 200])
      return true;
  }
  // With neither high bit set, only the first error is kept. For a format word of 0x4002 the first
  // error clears the warnings bit and leaves 2; the next error finds a count of 1 and is dropped,
  // so the count stays at 1.
  return kind == DiagnosticKind::Error && state.error_count == 1 && state.format_word < kWarningsBit;
}

// A line past the end of a file read to its end (the end of the source,
// where link errors are reported) is its last line.
uint16_t WithinFile(int file, uint16_t line) {
  std::string name;
  uint16_t lines = 0, statements = 0, comments = 0;
  GET_SOURCE_FILE_STATS(file, name, lines, statements, comments);
  return lines != 0 && line > lines ? lines : line;
}

// Internal errors of the code generator carry "SCR=" and the running line.
bool InternalErrorLine(const std::string& message, uint32_t& running_line) {
  const size_t at = message.find("SCR=");
  if (at == std::string::npos) return false;
  running_line = 0;
  size_t i = at + 4;
  bool digits = false;
  // The bound stops the loop once nine digits are taken, so the value stays below 1000000000 and
  // cannot overflow 32 bits. "SCR=120" gives 120; "SCR=" without a digit gives false.
  for (; i < message.size() && message[i] >= '0' && message[i] <= '9' && running_line < 100000000; ++i) {
    running_line = running_line * 10 + uint32_t(message[i] - '0');
    digits = true;
  }
  return digits;
}

void WriteMissingFileTrace(std::string& message) {
  // Copied and then cleared, so a note serves one report and cannot attach itself to a later one.
  const std::string note = state.missing_file_note;
  state.missing_file_note.clear();
  if (note.empty()) return;
  if (note[0] == 'D') {
    WRITE_ERROR_FILE_LINE("     File: " + note.substr(1));
  } else if (note.size() >= 2) {
    std::string name = note.substr(2);
    state.include_trace = true;
    // Repeats the failed search with the trace flag on, which the search can see through
    // IncludeTraceOn. It runs after the error's own line was written, so anything it adds comes
    // below that line.
    FIND_INCLUDE_FILE(name, note[1]);
    state.include_trace = false;
  }
  message = " " + message;
}

// The error file's text written whole; an appended file is written again
// with its earlier text first (a device or a pipe gets the new lines alone).
bool WriteErrorFile() {
  // With no file open there is nothing to write: that is success when none was asked for and
  // failure when opening it had failed.
  if (!state.error_file_open) return state.error_file_problem.empty();
  std::string text;
  if (state.error_file_appends && plat::FileExists(state.error_file_path) &&
      !plat::ReadWholeFile(state.error_file_path, text, state.error_file_problem)) {
    CloseErrorFile();
    return false;
  }
  text += state.error_text;
  // Closing drops the gathered lines, so they must already be in the local text.
  CloseErrorFile();
  std::string error;
  if (plat::WriteFileAtomically(state.error_file_path, text, error, 0644, false)) return true;
  KEEP_WRITE_FAILURE(error);
  state.error_file_problem = CANNOT_WRITE_SUBJECT(state.error_file_path);
  return false;
}

}  // namespace

const std::vector<ERROR_ROW>& ErrorTable() { return error_table; }

const ERROR_ROW& FindErrorRow(uint8_t raise_code) {
  for (const ERROR_ROW& row : error_table)
    if (row.raise_code == raise_code) return row;
  // Unknown codes fall back to the "No Errors" row. The table must hold that row, or this call
  // would repeat without end.
  return FindErrorRow(STATUS_NO_ERROR);
}

// 0 is None, 1 to 199 are errors, 200 to 299 warnings, and 300 upwards information.
DiagnosticKind KindOfShownNumber(uint16_t shown_number) {
  if (shown_number == 0) return DiagnosticKind::None;
  if (shown_number < 200) return DiagnosticKind::Error;
  if (shown_number < 300) return DiagnosticKind::Warning;
  return DiagnosticKind::Information;
}

// Gives back the raise code only for a reported warning while the all-errors bit is clear;
// otherwise, errors included, the result is STATUS_NO_ERROR. Callers learn of errors from the
// counters or the current token.
uint8_t REPORT_DIAGNOSTIC(uint8_t raise_code, int mode) {
  SOURCE_POSITION position;
  if (mode == kPosReading) {
    COMPLETE_READ_POS();
    position = READ_POS();
  } else {
    position = TOKEN_POS();
  }
  const ERROR_ROW& row = FindErrorRow(raise_code);
  const DiagnosticKind kind = KindOfShownNumber(row.shown_number);
  // Bit 4 in the row's flags overrides the mode's choice and points at the token before the
  // current one.
  if (row.flags & 4) position = PREV_TOKEN_POS();

  std::string message;
  if (mode == kPosFormatted || raise_code == kUserError) message = state.detail;
  else message = std::string(row.text) + "  " + state.detail + " " + state.subject;
  // An empty detail and subject leave blanks after the table text; they are cut here.
  message = plat::TrimRight(message);
  while (!message.empty() && message.back() == ' ') message.pop_back();

  if (Dropped(kind, row)) return STATUS_NO_ERROR;

  std::string file;
  // Columns stay 1 and 1 for the modes that know only a line.
  uint16_t line = 0, start = 1, end = 1;
  if (mode == kPosSaved) {
    file = SourceFileName(state.saved_position.file_number);
    line = state.saved_position.line;
    start = state.saved_position.start_column;
    end = uint16_t(start + state.saved_position.width);
  } else if (mode == kPosRunningLine) {
    LOCATE_SOURCE_LINE(state.report_running_line, file, line);
  } else if (LineInFile() >= 65280) {
    file = SourceFileName(0);
    line = 1;
  } else {
    file = SourceFileName(CurrentFileNumber());
    line = WithinFile(CurrentFileNumber(), position.line);
    if (mode != kPosTokenColumnsOne) {
      start = position.start_column;
      end = uint16_t(start + position.width);
    }
  }
  uint32_t running_line = 0;
  if (raise_code == kInternalError && InternalErrorLine(message, running_line)) {
    LOCATE_SOURCE_LINE(running_line, file, line);
    start = end = 1;
  }

  // Tested before this error is counted, so the line is still written when the count stands at
  // exactly 100.
  if (state.error_count <= kErrorFileCap) WRITE_ERROR_FILE_LINE(FormatLine(kind, row, file, line, start, end, message));
  if (raise_code == kFileCannotBeOpened) WriteMissingFileTrace(message);

  if (kind == DiagnosticKind::Error) ++state.error_count;
  if (kind == DiagnosticKind::Warning) ++state.warning_count;
  // The count was raised just above, so this holds for the first error alone; later errors leave
  // the record as it is.
  if (kind == DiagnosticKind::Error && state.error_count < 2) {
    state.first_error = {raise_code, message, file, line, start, end};
    state.format_word &= ~kWarningsBit;
  }
  if (state.error_count == 1) {
    if (raise_code == kNotEnoughRam) state.out_of_ram = 1;
    if (raise_code == kOutOfRom) state.out_of_rom = 1;
  }
  // A row whose flags are exactly 2, or the 100th error, clears both high bits, and from then on
  // DIAGNOSTIC_COUNT(0) shows the real error count.
  if (row.flags == 2 || state.error_count >= kErrorFileCap) state.format_word &= ~(kWarningsBit | kAllErrorsBit);
  // Detail and subject belong to one report; left in place, they would end up in the next message.
  CLEAR_ERROR_TEXTS();
  if (kind == DiagnosticKind::Warning && !(state.format_word & kAllErrorsBit)) return raise_code;
  return STATUS_NO_ERROR;
}

uint8_t REPORT_DIAGNOSTIC_AT_LINE(uint8_t raise_code, uint32_t running_line) {
  // The mode argument has no room for a line number, so it travels through the state.
  state.report_running_line = running_line;
  return REPORT_DIAGNOSTIC(raise_code, kPosRunningLine);
}

// Each "%s" takes the next argument. With too few arguments the mark vanishes: "%s needs %s" with
// the single argument "A" ends up as "A needs" once trailing blanks are cut. The result goes in as
// the detail, which kPosFormatted uses as the whole message.
void REPORT_FORMATTED_DIAGNOSTIC(uint8_t raise_code, const std::vector<std::string>& args) {
  const std::string text = FindErrorRow(raise_code).text;
  std::string filled;
  size_t next_arg = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      if (next_arg < args.size()) filled += args[next_arg++];
      ++i;
    } else {
      filled += text[i];
    }
  }
  SET_ERROR_DETAIL(filled);
  REPORT_DIAGNOSTIC(raise_code, kPosFormatted);
}

void REPORT_SOURCE_ERROR(uint8_t raise_code, int mode) {
  REPORT_DIAGNOSTIC(raise_code, mode);
  // Makes the error the current token, with the raise code as its value, even when the report
  // itself was dropped.
  SetCurrentToken(1, raise_code);
}

void SET_ERROR_DETAIL(const std::string& text) { state.detail = text; }
void SET_ERROR_SUBJECT(const std::string& text) { state.subject = text; }
void CLEAR_ERROR_TEXTS() {
  state.detail.clear();
  state.subject.clear();
}

void SET_STATUS_HERE(uint8_t& status, uint8_t raise_code) {
  status = raise_code;
  // Moves the token position to the reading position, so that a later report in token mode points
  // here.
  TOKEN_POS() = READ_POS();
}

void SET_SAVED_POSITION(const SOURCE_POSITION& position) { state.saved_position = position; }
SOURCE_POSITION GET_TOKEN_POSITION() { return TOKEN_POS(); }

uint16_t DIAGNOSTIC_COUNT(int selector) {
  switch (selector) {
    // Selector 0 answers whether to stop: it stays 0 while the compilation may go on past errors.
    case 0: return (state.format_word & kAllErrorsBit) ? 0 : state.error_count;
    case 1: return state.error_count;
    case 2: return state.warning_count;
    case 3: return state.out_of_ram;
    case 4: return state.out_of_rom;
    default: return 0;
  }
}

void GET_FIRST_ERROR(FIRST_ERROR& record) { record = state.first_error; }

void WRITE_ERROR_FILE_LINE(const std::string& text) {
  if (state.error_file_open) state.error_text += text + '\n';
}

bool FINISH_DIAGNOSTICS(std::string& summary) {
  CloseAllFrames(false);
  FrontEndHooks().delete_line_record_file();
  const std::string unit_output = UNIT_BUILD_OUTPUT();
  const std::string prefix = unit_output.empty() ? "     " : unit_output + " ===> ";
  const std::string counts =
      std::to_string(state.error_count) + " Errors,  " + std::to_string(state.warning_count) + " Warnings";
  // The counts line must come before WriteErrorFile, which closes the file. For two errors and one
  // warning the summary is "2 Errors,  1 Warnings", and it is set even when writing fails.
  WRITE_ERROR_FILE_LINE(prefix + " " + counts + ".");
  const bool written = WriteErrorFile();
  RestoreCallerDirectory();
  summary = counts;
  return written;
}

void LOCATE_SOURCE_LINE(uint32_t running_line, std::string& file_name, uint16_t& line) {
  LocateReplayedLine(running_line > 1 ? running_line - 1 : 1, file_name, line);
}

void ResetDiagnostics(uint16_t message_format) {
  CloseErrorFile();
  state = DiagnosticState();
  state.format_word = message_format;
  state.format = FormatOfWord(message_format);
}

uint16_t MessageFormatWord() { return state.format_word; }

void OpenErrorFile(const std::string& name, const std::string& source_base) {
  CloseErrorFile();
  std::string path = plat::ToInternalPath(name);
  bool append = false;
  // "LST" in either case means the source's base name with ".err". ">>log.txt" appends to log.txt
  // if it exists and otherwise creates it.
  if (plat::UpperCase(name) == "LST") {
    path = source_base + ".err";
  } else if (name.starts_with(">>")) {
    path = plat::ToInternalPath(name.substr(2));
    append = plat::FileExists(path);
  }
  const bool failed = append ? APPEND_OUTPUT_FILE(path, "Errors") : CREATE_OUTPUT_FILE(path, "Errors");
  // Written at the end of the compile, from whatever folder is current.
  state.error_file_path = plat::FullPath(path);
  state.error_file_appends = append;
  state.error_file_open = !failed;
  state.error_file_problem = failed ? CANNOT_WRITE_SUBJECT(state.error_file_path) : std::string();
}

std::string ErrorFilePath() { return state.error_file_path; }
std::string ErrorFileProblem() { return state.error_file_problem; }

// Path and problem text are kept, so both can still be asked for after the file is closed.
void CloseErrorFile() {
  state.error_file_open = false;
  state.error_text.clear();
}

void SetMissingFileNote(const std::string& note) { state.missing_file_note = note; }
bool IncludeTraceOn() { return state.include_trace; }

void IgnoreWarning(uint16_t shown_number, bool ignore) {
  // Numbers outside the warning range are passed over, which also keeps the index within 0 to 99.
  if (shown_number >= 200 && shown_number <= 299) state.ignored_warnings[shown_number - 200] = ignore;
}

}  // namespace lusk
