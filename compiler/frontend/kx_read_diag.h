#pragma once
// Diagnostics of the compiler: the error table, reporting at once or
// through the Ecerror exception, the error file with its three line
// formats, the counters that stop a compilation and the first error.
#include <cstdint>
#include <string>
#include <vector>

#include "base/kx_base_diag.h"
#include "frontend/kx_read_source.h"

namespace lusk {

struct ERROR_ROW {
  uint8_t raise_code;
  uint16_t flags;
  uint16_t shown_number;
  const char* text;
};

enum class DiagnosticKind { None, Error, Warning, Information };

// The row of a raise code (the "No Errors" row when none matches).
const ERROR_ROW& FindErrorRow(uint8_t raise_code);
DiagnosticKind KindOfShownNumber(uint16_t shown_number);
const std::vector<ERROR_ROW>& ErrorTable();

enum PositionMode : int {
  kPosToken = 0,
  kPosTokenColumnsOne = 1,
  kPosSaved = 2,
  kPosReading = 4,
  kPosFormatted = 32,
  kPosRunningLine = 64,  // REPORT_DIAGNOSTIC_AT_LINE's
};

uint8_t REPORT_DIAGNOSTIC(uint8_t raise_code, int mode);
// The same, placed at the start of the source line a running line names:
// the link's diagnostics, given when the current token is the end of the
// source.
uint8_t REPORT_DIAGNOSTIC_AT_LINE(uint8_t raise_code, uint32_t running_line);
void REPORT_FORMATTED_DIAGNOSTIC(uint8_t raise_code, const std::vector<std::string>& args);
void REPORT_SOURCE_ERROR(uint8_t raise_code, int mode);
void SET_ERROR_DETAIL(const std::string& text);
void SET_ERROR_SUBJECT(const std::string& text);
void CLEAR_ERROR_TEXTS();
void SET_STATUS_HERE(uint8_t& status, uint8_t raise_code);
void SET_SAVED_POSITION(const SOURCE_POSITION& position);
SOURCE_POSITION GET_TOKEN_POSITION();
uint16_t DIAGNOSTIC_COUNT(int selector);

struct FIRST_ERROR {
  uint8_t raise_code = STATUS_NO_ERROR;
  std::string message = "No Errors";
  std::string file_name = "ABCD";
  uint16_t line = 1;
  uint16_t start_column = 1;
  uint16_t end_column = 1;
};
void GET_FIRST_ERROR(FIRST_ERROR& record);

void WRITE_ERROR_FILE_LINE(const std::string& text);
// Ends the error file with the counts and writes it whole beside its name,
// which it then takes (an appended file keeps its earlier text). False when
// it could not be written: ErrorFileProblem() names the file and the cause.
bool FINISH_DIAGNOSTICS(std::string& summary);
void LOCATE_SOURCE_LINE(uint32_t running_line, std::string& file_name, uint16_t& line);

// Set-up of one compilation.
void ResetDiagnostics(uint16_t message_format);
uint16_t MessageFormatWord();
// Opens the error file by the caller's name ("LST", ">>name" or a name).
// Its lines are kept until FINISH_DIAGNOSTICS writes them.
void OpenErrorFile(const std::string& name, const std::string& source_base);
std::string ErrorFilePath();
// Why the error file cannot be written ("path: cause"), "" while it can.
std::string ErrorFileProblem();
// Forgets the lines of the error file, which stays as it was.
void CloseErrorFile();
// 'D' + path or 'F' + quote + name as written, or empty.
void SetMissingFileNote(const std::string& note);
bool IncludeTraceOn();
void IgnoreWarning(uint16_t shown_number, bool ignore);

}  // namespace lusk
