#include "frontend/kx_read_diag.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "driver/kx_driver_services.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_tokens.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lusk {

namespace {

const std::vector<ERROR_ROW> error_table = {
    {0, 1, 1, "Illegal C character in input file"},
    {1, 1, 3, "Only integers are supported for this operation"},
    {2, 1, 5, "Character constant constructed incorrectly"},
    {3, 5, 6, "String too long"},
    {4, 1, 7, "Invalid Pre-Processor directive"},
    {5, 1, 8, "Define syntax error"},
    {6, 1, 9, "Macro identifier requires parameters"},
    {7, 1, 10, "End of file while within define definition"},
    {8, 1, 11, "Define expansion is too large"},
    {9, 1, 12, "Undefined identifier"},
    {10, 1, 13, "ELSE with no corresponding IF"},
    {11, 1, 14, "Missing #ENDIF"},
    {12, 2, 17, "Too many nested #INCLUDEs"},
    {13, 1, 18, "File can not be opened"},
    {14, 1, 19, "Filename must terminate with \" or >"},
    {15, 1, 20, "Filename must start with \" or <"},
    {16, 1, 21, "#ENDIF with no corresponding #IF"},
    {17, 1, 22, "Bad expression syntax"},
    {18, 1, 23, "Can not change device type this far into the code"},
    {19, 2, 24, "Unknown device type"},
    {20, 1, 25, "End of source file reached without closing comment */ symbol"},
    {21, 1, 27, "Expression must evaluate to a constant"},
    {22, 1, 28, "Expecting an identifier"},
    {23, 1, 29, "Function definition different from previous definition"},
    {24, 1, 30, "Expecting a ]"},
    {25, 1, 31, "Identifier is already used in this scope"},
    {26, 1, 32, "Expecting a , or )"},
    {27, 1, 33, "Expecting a {"},
    {28, 1, 34, "Unknown type"},
    {29, 1, 35, "Number of bits is out of range"},
    {30, 1, 36, "Expecting a ; or ,"},
    {31, 1, 38, "This type can not be qualified with this qualifier"},
    {32, 1, 39, "Type is not defined"},
    {33, 1, 40, "Type specification not valid for a function"},
    {34, 1, 42, "Expecting a ; or {"},
    {35, 1, 43, "Expecting a declaration"},
    {36, 2, 44, "Internal Error - Contact VIX"},
    {37, 1, 45, "Subscript out of range"},
    {38, 1, 46, "Expecting an ="},
    {39, 1, 47, "Expecting a , or }"},
    {40, 1, 48, "Expecting a ("},
    {41, 1, 49, "Expecting LVALUE such as a variable name  or  * expression"},
    {42, 1, 50, "Expression too complex"},
    {43, 1, 51, "A numeric expression must appear here"},
    {44, 1, 53, "Expecting function name"},
    {45, 1, 54, "Expecting a variable"},
    {46, 1, 55, "Too many parameters"},
    {47, 1, 56, "Element is not a member"},
    {48, 1, 57, "Expecting a structure/union"},
    {49, 1, 58, "Expecting a close paren"},
    {50, 1, 60, "Expecting :"},
    {51, 1, 62, "BIT variable not permitted here"},
    {52, 1, 63, "Expecting an array"},
    {53, 1, 64, "Too many subscripts"},
    {54, 1, 65, "Divide by zero"},
    {55, 1, 66, "Previous identifier must be a pointer"},
    {56, 1, 67, "Attributes used may only be applied to a function  (INLINE or SEPARATE)"},
    {57, 1, 68, "Duplicate function"},
    {58, 1, 69, "Recursion not permitted"},
    {59, 2, 70, "No main() function found"},
    {60, 2, 71, "Out of ROM, A segment or the program is too large"},
    {61, 1, 72, "Incorrectly constructed label"},
    {62, 2, 73, "Label not permitted here"},
    {63, 1, 74, "Not enough RAM for all variables"},
    {64, 1, 75, "Expect WHILE"},
    {65, 1, 76, "Expect ;"},
    {66, 1, 77, "Duplicate DEFAULT statements"},
    {67, 2, 78, "Too many constant structures to fit into available space"},
    {68, 1, 79, "Expect }"},
    {69, 1, 80, "Initialization of unions is not permitted"},
    {70, 1, 81, "Expecting a basic type"},
    {71, 1, 82, "Too many elements in an ENUM"},
    {72, 1, 83, "Arrays of bits are not permitted"},
    {73, 1, 84, "Pointers to bits are not permitted"},
    {74, 1, 85, "Recursively defined structures not permitted"},
    {75, 1, 86, "Expecting ="},
    {76, 1, 87, "Data item too big"},
    {77, 1, 88, "Undefined label that was used in a GOTO"},
    {78, 1, 90, "Attempt to create a pointer to a constant"},
    {79, 1, 91, "Expression must be a constant or simple variable"},
    {80, 1, 92, "Duplicate Interrupt function"},
    {81, 1, 93, "Parameters not permitted"},
    {82, 1, 95, "Expecting an opcode mnemonic"},
    {83, 1, 96, "Baud rate out of range"},
    {84, 1, 97, "Must have a #USE DELAY before this #USE"},
    {85, 1, 98, "Duplicate USE"},
    {86, 1, 99, "Option invalid"},
    {87, 1, 100, "USE parameter value is out of range"},
    {88, 1, 101, "Library not found"},
    {89, 1, 102, "Expect comma"},
    {90, 1, 103, "Constant out of the valid range"},
    {91, 1, 104, "Extra characters on preprocessor command line"},
    {92, 1, 105, "Different levels of indirection"},
    {93, 1, 106, "Reference arrays are not permitted"},
    {94, 1, 107, "Structures and Unions can not be parameters (use * or &)"},
    {95, 1, 108, "Invalid parameters to built in function"},
    {96, 1, 110, "Expecting a ."},
    {97, 1, 111, "Unknown keyword in #FUSES"},
    {98, 1, 112, "Function used but not defined:"},
    {99, 2, 113, "Internal compiler limit reached"},
    {100, 1, 114, "Printf format type is invalid"},
    {101, 1, 115, "Printf format (%) invalid"},
    {102, 1, 116, "Printf variable count (%) does not match actual count"},
    {103, 1, 117, "Improper use of a function identifier"},
    {104, 1, 118, "Invalid type conversion"},
    {105, 1, 119, "#ERROR"},
    {108, 1, 123, "Duplicate case value"},
    {109, 1, 124, "Structure field name required"},
    {110, 1, 225, "Duplicate #define"},
    {111, 1, 126, "Invalid ORG range"},
    {112, 1, 127, "Return value not allowed in void function"},
    {113, 2, 128, "A #DEVICE required before this line"},
    {114, 1, 129, "File can not be opened for write"},
    {115, 1, 130, "Stream must be a constant in the valid range"},
    {116, 1, 131, "Macro is defined recursivly"},
    {117, 1, 132, "STDOUT not defined (may be missing #USE RS232)"},
    {118, 1, 133, "Interrupt handler uses too much stack"},
    {119, 1, 134, "Unprotected call in a #INT_GLOBAL"},
    {120, 1, 135, "Unknown linker keyword"},
    {121, 1, 136, "Linker option not compatible with prior options"},
    {122, 1, 137, "This linker function is not available in this compiler version"},
    {123, 1, 146, "Import error"},
    {124, 1, 138, "Too many fast interrupt handlers have been defined"},
    {125, 1, 139, "Expecting *"},
    {126, 1, 140, "Expecting <"},
    {127, 1, 141, "Expecting >"},
    {128, 1, 142, "ADDRESSMOD function definition is incorrect"},
    {129, 1, 143, "ADDRESSMOD range is invalid"},
    {130, 1, 144, "No valid assignment made to function pointer"},
    {131, 1, 145, "RTOS call only allowed inside task functions"},
    {132, 1, 159, "Invalid interrupt directive"},
    {133, 1, 160, "EXTERNal symbol not found"},
    {134, 1, 161, "EXTERNal symbol type mis-match"},
    {135, 1, 163, "Bad ASM syntax"},
    {136, 1, 170, "Odd address not allowed"},
    {137, 1, 201, "Assignment inside relational expression"},
    {138, 1, 202, "Variable never used: "},
    {139, 1, 203, "Condition always TRUE"},
    {140, 1, 204, "Condition always FALSE"},
    {141, 1, 205, "Unsigned variable is never less than zero"},
    {142, 1, 206, "Variable of this data type is never greater than this constant"},
    {143, 1, 207, "Code has no effect"},
    {144, 1, 208, "Function not void and does not return a value"},
    {145, 1, 209, "Assignment to enum is not of the correct type"},
    {146, 1, 210, "Unreachable code"},
    {147, 1, 214, "Operator precedance rules may not be as intended, use () to clarify"},
    {148, 1, 228, "Memory not available at requested location"},
    {149, 1, 216, "Interrupts disabled during call to prevent re-entrancy:"},
    {150, 0, 300, "More info: "},
    {151, 0, 301, "Info: "},
    {152, 1, 164, "Selected part does not have ICD debug capability"},
    {153, 1, 215, "Undefined identifier"},
    {154, 1, 224, "#warning"},
    {155, 1, 225, "Interrupt level changed"},
    {156, 2, 199, "User aborted compilation"},
    {157, 1, 165, "No overload function matches"},
    {158, 1, 166, "Invalid overload function"},
    {159, 1, 167, "Assignment invalid: lvalue is READ ONLY"},
    {160, 1, 226, "Option may be wrong"},
    {161, 1, 226, "Function never called"},
    {162, 1, 168, "Expect CASE"},
    {163, 1, 169, "Parametters must be located in RAM"},
    {164, 1, 169, "Branch out of range"},
    {165, 1, 171, "Illegal DSP statement"},
    {166, 1, 227, "Feature not supported"},
    {167, 1, 235, "Unknown Pragma"},
    {168, 1, 147, "Linker Error: Unknown error, contact VIX support."},
    {169, 1, 148, "Linker Error: COFF file '%s' is corrupt; recompile module."},
    {170, 1, 149, "Linker Error: Cannot open file '%s'."},
    {171, 1, 150, "Linker Error: Unresolved external symbol '%s' inside the module '%s'."},
    {172, 1, 151, "Linker Error: Section '%s' is found in the modules '%s' and '%s' with different section types."},
    {173, 1, 217, "Linker Warning: '%s' already defined in object '%s'; second definition ignored."},
    {174, 1, 152, "Linker Error: cannot find unique match for symbol '%s'."},
    {175, 1, 153, "Linker Error: '%s' already defined in '%s'."},
    {176, 1, 154, "Linker Error: Not enough memory in the target to reallocate the section '%s' in the module '%s'."},
    {177, 1, 218, "Linker Warning: The target chip '%s' of the imported module '%s' doesn't match the target chip '%s' of the source."},
    {178, 1, 155, "Linker Error: Cannot allocate memory for the section '%s' in the module '%s', because it overlaps with other sections."},
    {179, 1, 219, "Linker Warning: Address and size of section '%s' in module '%s' exceeds maximum range for this processor. The section will be ignored."},
    {180, 1, 220, "Linker Warning: The module '%s' doesn't have a valid chip id. The module will be considered for the target chip '%s'."},
    {181, 1, 221, "Linker Warning: Unsupported relocation type in module '%s'."},
    {182, 1, 222, "Linker Warning: Section '%s' in module '%s' is declared as shared but there is no shared memory in the target chip. The shared flag is ignored."},
    {183, 1, 156, "Linker Error: ('%s') Symbol '%s' is not word-aligned. It can not be used as the target of a call or goto instruction."},
    {184, 1, 157, "Linker Error: ('%s') Symbol '%s' out of range of relative branch instruction."},
    {185, 1, 158, "Linker Error: ('%s') '%s' cannot be used as the destination of a MOVFF instruction."},
    {186, 0, 0, "No Errors"},
};

constexpr uint16_t kAllErrorsBit = 0x8000;
constexpr uint16_t kWarningsBit = 0x4000;
constexpr uint16_t kErrorFileCap = 100;
constexpr uint8_t kInternalError = 36;
constexpr uint8_t kFileCannotBeOpened = 13;
constexpr uint8_t kUserError = 105;

enum class LineFormat { Plain, Compact, Full };

struct DiagnosticState {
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
  bool ignored_warnings[100] = {};
  SOURCE_POSITION saved_position;
  bool include_trace = false;
  std::unique_ptr<std::ofstream> error_file;
  std::string error_file_path;
};

DiagnosticState state;

LineFormat FormatOfWord(uint16_t word) {
  if (word == 0) return LineFormat::Plain;
  if (word == 1) return LineFormat::Compact;
  return LineFormat::Full;
}

std::string FormatLine(DiagnosticKind kind, const ERROR_ROW& row, const std::string& file, uint16_t line,
                       uint16_t start, uint16_t end, const std::string& message) {
  if (kind == DiagnosticKind::None) return state.format == LineFormat::Plain ? std::string() : message;
  const std::string n = std::to_string(row.shown_number);
  const std::string l = std::to_string(line);
  switch (state.format) {
    case LineFormat::Plain:
      return "*** \"" + file + "\" Line " + l + ": Error #" + n + ": " + message;
    case LineFormat::Compact:
      return "Error[" + n + "]   " + file + " " + l + " : " + message;
    case LineFormat::Full:
      break;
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
  return kind == DiagnosticKind::Error && state.error_count == 1 && state.format_word < kWarningsBit;
}

// Internal errors of the code generator carry "SCR=" and the running line.
bool InternalErrorLine(const std::string& message, uint32_t& running_line) {
  const size_t at = message.find("SCR=");
  if (at == std::string::npos) return false;
  running_line = 0;
  size_t i = at + 4;
  bool digits = false;
  for (; i < message.size() && message[i] >= '0' && message[i] <= '9' && running_line < 100000000; ++i) {
    running_line = running_line * 10 + uint32_t(message[i] - '0');
    digits = true;
  }
  return digits;
}

void WriteMissingFileTrace(std::string& message) {
  const std::string note = state.missing_file_note;
  state.missing_file_note.clear();
  if (note.empty()) return;
  if (note[0] == 'D') {
    WRITE_ERROR_FILE_LINE("     File: " + note.substr(1));
  } else if (note.size() >= 2) {
    std::string name = note.substr(2);
    state.include_trace = true;
    FIND_INCLUDE_FILE(name, note[1]);
    state.include_trace = false;
  }
  message = " " + message;
}

}  // namespace

const std::vector<ERROR_ROW>& ErrorTable() { return error_table; }

const ERROR_ROW& FindErrorRow(uint8_t raise_code) {
  for (const ERROR_ROW& row : error_table)
    if (row.raise_code == raise_code) return row;
  return FindErrorRow(STATUS_NO_ERROR);
}

DiagnosticKind KindOfShownNumber(uint16_t shown_number) {
  if (shown_number == 0) return DiagnosticKind::None;
  if (shown_number < 200) return DiagnosticKind::Error;
  if (shown_number < 300) return DiagnosticKind::Warning;
  return DiagnosticKind::Information;
}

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
  if (row.flags & 4) position = PREV_TOKEN_POS();

  std::string message;
  if (mode == kPosFormatted || raise_code == kUserError)
    message = state.detail;
  else
    message = std::string(row.text) + "  " + state.detail + " " + state.subject;
  message = plat::TrimRight(message);
  while (!message.empty() && message.back() == ' ') message.pop_back();

  if (Dropped(kind, row)) return STATUS_NO_ERROR;

  std::string file;
  uint16_t line = 0, start = 1, end = 1;
  if (mode == kPosSaved) {
    file = SourceFileName(state.saved_position.file_number);
    line = state.saved_position.line;
    start = state.saved_position.start_column;
    end = uint16_t(start + state.saved_position.width);
  } else if (LineInFile() >= 65280) {
    file = SourceFileName(0);
    line = 1;
  } else {
    file = SourceFileName(CurrentFileNumber());
    line = position.line;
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

  if (state.error_count <= kErrorFileCap)
    WRITE_ERROR_FILE_LINE(FormatLine(kind, row, file, line, start, end, message));
  if (raise_code == kFileCannotBeOpened) WriteMissingFileTrace(message);

  if (kind == DiagnosticKind::Error) ++state.error_count;
  if (kind == DiagnosticKind::Warning) ++state.warning_count;
  if (kind == DiagnosticKind::Error && state.error_count < 2) {
    state.first_error = {raise_code, message, file, line, start, end};
    state.format_word &= ~kWarningsBit;
  }
  if (state.error_count == 1) {
    if (raise_code == 63) state.out_of_ram = 1;
    if (raise_code == 60) state.out_of_rom = 1;
  }
  if (row.flags == 2 || state.error_count >= kErrorFileCap) state.format_word &= ~(kWarningsBit | kAllErrorsBit);
  CLEAR_ERROR_TEXTS();
  if (kind == DiagnosticKind::Warning && !(state.format_word & kAllErrorsBit)) return raise_code;
  return STATUS_NO_ERROR;
}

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
  TOKEN_POS() = READ_POS();
}

void SET_SAVED_POSITION(const SOURCE_POSITION& position) { state.saved_position = position; }
SOURCE_POSITION GET_TOKEN_POSITION() { return TOKEN_POS(); }

uint16_t DIAGNOSTIC_COUNT(int selector) {
  switch (selector) {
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
  if (state.error_file && *state.error_file) *state.error_file << text << '\n';
}

void FINISH_DIAGNOSTICS(std::string& summary) {
  CloseAllFrames(false);
  FrontEndHooks().delete_line_record_file();
  const std::string unit_output = FrontEndHooks().unit_build_output();
  const std::string prefix = unit_output.empty() ? "     " : unit_output + " ===> ";
  const std::string counts =
      std::to_string(state.error_count) + " Errors,  " + std::to_string(state.warning_count) + " Warnings";
  WRITE_ERROR_FILE_LINE(prefix + " " + counts + ".");
  CloseErrorFile();
  RestoreCallerDirectory();
  summary = counts;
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
  if (plat::UpperCase(name) == "LST") {
    path = source_base + ".err";
  } else if (name.starts_with(">>")) {
    path = plat::ToInternalPath(name.substr(2));
    append = plat::FileExists(path);
  }
  const bool failed = append ? APPEND_OUTPUT_FILE(path, "Errors") : CREATE_OUTPUT_FILE(path, "Errors");
  auto mode = std::ios::binary | (append ? std::ios::app : std::ios::trunc);
  if (!failed) {
    state.error_file = std::make_unique<std::ofstream>(path, mode);
    state.error_file_path = path;
  }
  if (!state.error_file || !*state.error_file) {
    state.error_file_path = "kx$.err";
    state.error_file = std::make_unique<std::ofstream>(state.error_file_path, std::ios::binary | std::ios::trunc);
    if (!*state.error_file) {
      state.error_file.reset();
      state.error_file_path.clear();
    }
  }
}

std::string ErrorFilePath() { return state.error_file_path; }

void CloseErrorFile() { state.error_file.reset(); }

void SetMissingFileNote(const std::string& note) { state.missing_file_note = note; }
bool IncludeTraceOn() { return state.include_trace; }

void IgnoreWarning(uint16_t shown_number, bool ignore) {
  if (shown_number >= 200 && shown_number <= 299) state.ignored_warnings[shown_number - 200] = ignore;
}

}  // namespace lusk
