#include "driver/kx_driver_compile.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "backend/kx_prc.h"
#include "base/kx_base_services.h"
#include "base/kx_base_state.h"
#include "builtins/kx_builtins_frame.h"
#include "driver/kx_driver_decl.h"
#include "driver/kx_driver_link.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "gen/kx_gen_build.h"
#include "kx_dirs.h"
#include "optimize/kx_const_cond.h"
#include "optimize/kx_const_prop.h"
#include "output/kx_out_coff_import.h"
#include "output/kx_out_usage.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/paths.h"

namespace lusk {

namespace {

std::atomic<bool> abort_flag{false};
bool first_call_done = false;
CompileContext context;

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

void CopyOut(char* buffer, const std::string& text) {
  if (!buffer) return;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void SetWord(uint16_t* word, uint16_t value) {
  if (word) *word = value;
}

bool StartsWithUpper(const std::string& text, char letter) {
  return !text.empty() && (text[0] == letter || text[0] == char(letter + 32));
}

std::string FolderWithSlash(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The installation folder the host names is where the device database and
// the other installed files are, wherever the host program itself lives.
void UseInstallationFolder(const std::string& folder) {
  const std::string path = plat::ToInternalPath(folder);
  const std::string root = path.substr(0, path.find_last_of('/') + 1);
  if (root.empty() || !plat::DirectoryExists(root)) return;
  kx::ResetDirs(root + "lusk");
}

// The parts of COMPILE before the source is read (steps 1 to 6).
bool LinkMode() { return (Compile().option_bits & kOptOutputSpec) && StartsWithUpper(Compile().output_spec, 'L'); }

void SetUp(const CompileArguments& a) {
  abort_flag = false;
  context = CompileContext();
  context.start_seconds = SECONDS_SINCE_MIDNIGHT();
  context.progress_flag = a.host_kind_last_column && *a.host_kind_last_column == kInteractiveHostKind;
  SetProgressCallback(a.progress, context.progress_flag);
  context.output_spec = Text(a.output_spec);
  context.option_bits = uint16_t(a.option_bits);
  context.debug_file_type = uint8_t(a.debug_file_type);
  context.program_file_format = uint16_t(a.program_file_format);
  context.list_format = uint16_t(a.list_format);
  context.error_file_format = uint16_t(a.error_file_format);
  context.error_file_arg = Text(a.error_file_spec);
  Driver() = DriverState();
  Driver().optimisation_level = uint16_t(a.optimisation_level);
  RESET_UNIT_LIST(LinkMode() ? std::string() : Text(a.source_path) + " (main)");
  if (!first_call_done) ALLOCATE_SYMBOL_TABLE();
  UseInstallationFolder(Text(a.install_dir));
  INIT_COMPILER_DIRECTORIES(Text(a.install_dir), Text(a.include_path), Text(a.default_include_path));
  first_call_done = true;
}

void ConsumeEmptyTokens(uint8_t& status) {
  while (status == STATUS_NO_ERROR && CURRENT_TOKEN() == kTokNothing) {
    uint8_t code;
    uint32_t value;
    ADVANCE_TOKEN(code, value, status);
  }
}

// Opening: extension, first progress reports, the front end's set-up.
void OPEN_COMPILE(const std::string& source_path, const std::string& defines) {
  CompileContext& c = Compile();
  SPLIT_SOURCE_PATH(source_path, c.base_path, c.extension);
  SEND_PROGRESS(1, plat::NameOf(plat::ToInternalPath(source_path)), 10);
  SEND_PROGRESS(1, "in " + FolderWithSlash(source_path), 11);
  SEND_PROGRESS(1, "  ", 0);
  Driver().debug_log_on = false;
  RESET_LABELS();
  RESET_BACK_END();
  c.icd_text = (c.option_bits & kOptDebugger) ? " ICD=1" : "";
  c.status = STATUS_NO_ERROR;
  const std::string link_list = LinkMode() ? c.output_spec.substr(1) : std::string();
  c.status = BEGIN_COMPILE(c.base_path, c.extension, defines, (c.option_bits & kOptStatisticsFile) != 0,
                           c.error_file_arg, link_list, c.error_file_format, c.icd_text);
  if (!ErrorFileProblem().empty() && c.status == STATUS_NO_ERROR) {
    SET_ERROR_SUBJECT(ErrorFileProblem());
    c.status = kCannotWrite;
  }
  if (c.status == STATUS_NO_ERROR) {
    INIT_SYMBOL_TABLE();
    MARK_BUILTIN_ID_COUNT();
    ConsumeEmptyTokens(c.status);
  }
  if (c.status == STATUS_NO_ERROR && CURRENT_TOKEN() != kTokError && link_list.empty() && !DEVICE_SELECTED())
    c.status = kDeviceRequired;
  if (c.status != STATUS_NO_ERROR) c.status = REPORT_DIAGNOSTIC(c.status, kPosToken);
}

// A percentage as the summary shows it, at most 255.
uint8_t Percent(uint32_t value) { return uint8_t(std::min<uint32_t>(value, 255)); }

void WRITE_SUMMARY() {
  CompileContext& c = Compile();
  const uint8_t rom = Percent(ROM_USAGE().percent);
  const std::string r = std::to_string(rom);
  const RamUsage usage = RAM_USAGE();
  const uint8_t main_level = Percent(usage.main_percent), worst = Percent(usage.worst_percent);
  const std::string ram = "      RAM=" + std::to_string(main_level) + "%" + " - " + std::to_string(worst) + "%";
  c.summary = "No errors.\r\n\nMemory usage:  \r\n          ROM=" + r + "%\r\n" + ram;
  SEND_PROGRESS(2, "Memory usage:", 100);
  SEND_PROGRESS(rom, "          ROM=" + r + "%", 101);
  SEND_PROGRESS(main_level, ram, 102);
  if (c.error_file_format > 1) WRITE_ERROR_FILE_LINE("   " + std::string("   Memory usage:   ROM=") + r + "%" + ram);
  int files = 0;
  uint32_t running = 0, lines = 0;
  GET_SOURCE_TOTALS(files, running, lines);
  uint32_t statements = 0;
  for (int n = 0; n < files; ++n) {
    std::string name;
    uint16_t line_count = 0, statement_count = 0, comments = 0;
    GET_SOURCE_FILE_STATS(n, name, line_count, statement_count, comments);
    statements += statement_count;
  }
  SEND_HOST_PROGRESS(1,
                     "Files: " + std::to_string(files) + ",  Statements: " + std::to_string(statements) +
                         ",  Time: " + std::to_string(SECONDS_SINCE_MIDNIGHT() - c.start_seconds + 1) + " Sec" +
                         ",  Lines: " + std::to_string(lines),
                     20);
}

// End of the compile after the top-level loop, the output step and the
// summary (steps 9 and 10).
void FinishCompile() {
  CompileContext& c = Compile();
  RTOS_TRACK_FUNCTION(0xEEEE);
  c.unit_build = CURRENT_BUILD_RECORD().kind != 0;
  c.symbol_kind = c.unit_build ? ".osym" : ".sym";
  if (!c.unit_build && DIAGNOSTIC_COUNT(1) == 0) GEN_LCD_INIT(LIBRARY_STATE().lcd_segments_used);
  END_OF_SOURCE();
  if (DIAGNOSTIC_COUNT(1) == 0) WRITE_BUILD_OUTPUT();
  WRITE_AFTER_OUTPUT();
}

// A compile whose outputs all took their names says so in the error file.
void ReportCleanCompile() {
  CompileContext& c = Compile();
  SET_ERROR_DETAIL("");
  if (DIAGNOSTIC_COUNT(1) == 0 && c.error_file_format < 2) REPORT_DIAGNOSTIC(STATUS_NO_ERROR, kPosToken);
  if (DIAGNOSTIC_COUNT(1) == 0 && !c.unit_build) WRITE_SUMMARY();
}

// Set-up, then the source from its first line to its end.
void CompileSource(const CompileArguments& a) {
  SetUp(a);
  OPEN_COMPILE(Text(a.source_path), Text(a.defines));
  CompileContext& c = Compile();
  if ((c.option_bits & kOptOutputSpec) && StartsWithUpper(c.output_spec, 'E'))
    SET_UNIT_OBJECT_OUTPUT(c.output_spec.substr(1));
  if (c.status == STATUS_NO_ERROR) COMPILE_TOP_LEVEL(c.status);
}

// Leaves a source part-way: its files closed, the caller's folder back.
void AbandonSource() {
  CloseAllFrames(true);
  RestoreCallerDirectory();
}

// The source compiled from the top again, with globals no longer carried
// when a late placement may have changed what a fold read, with dead
// code kept when a jump reaches a label in code left out, and with the
// other scratch area when the link asks for it. The host sees each
// progress line once, and the output files of the last compile alone.
void CompileSourceUntilItHolds(const CompileArguments& a) {
  bool globals = true, decided = true;
  ScratchTrial scratch = ScratchTrial::Allowed;
  START_PROGRESS();
  for (;;) {
    CARRY_GLOBALS(globals);
    DECIDE_CONDITIONS(decided);
    SET_SCRATCH_TRIAL(scratch);
    try {
      CompileSource(a);
      return FinishCompile();
    } catch (const RecompileWithoutGlobals&) {
      globals = false;
    } catch (const RecompileKeepingDeadCode&) {
      decided = false;
    } catch (const RecompileWithOtherScratch&) {
      scratch = scratch == ScratchTrial::Allowed ? ScratchTrial::Narrow : ScratchTrial::Refused;
      BEGIN_OUTPUT_SET();
    }
    AbandonSource();
    REPEAT_PROGRESS();
  }
}

// The symbol file ends with the list of the output files; then the
// compile's output files take their names together, or none does.
void PutOutputSetInPlace() {
  CompileContext& c = Compile();
  const std::string symbols = c.output_base + c.symbol_kind;
  const bool listed = !c.symbol_file_written || WRITE_OUTPUT_FILES_BLOCK(symbols);
  std::string failed;
  const bool placed = END_OUTPUT_SET(failed);
  if (listed && placed) return;
  SET_ERROR_SUBJECT(CANNOT_WRITE_SUBJECT(listed ? failed : symbols));
  REPORT_DIAGNOSTIC(kCannotWrite, kPosToken);
}

void HandBackResults(const CompileArguments& a) {
  CompileContext& c = Compile();
  FIRST_ERROR first;
  GET_FIRST_ERROR(first);
  c.status = first.raise_code;
  SetWord(a.out_line, first.line);
  SetWord(a.out_first_column, first.start_column);
  SetWord(a.host_kind_last_column, first.end_column);
  if (c.option_bits & kOptKeepScratch) SEND_PROGRESS(1, "     Keeping " + SourceFileName(".$$$"), 95);
  std::string closing;
  const bool errors = DIAGNOSTIC_COUNT(1) != 0;
  // The outputs stand only with the error file that reports on them.
  const bool error_file_written = FINISH_DIAGNOSTICS(closing);
  SETTLE_OUTPUT_SET(error_file_written);
  if (!error_file_written) {
    c.status = kCannotWrite;
    first.message = FindErrorRow(kCannotWrite).text + std::string("   ") + ErrorFileProblem();
    first.file_name = ErrorFilePath();
  }
  FREE_COFF_IMPORTS();
  SEND_HOST_PROGRESS(
      1, closing + ",  Time: " + std::to_string(SECONDS_SINCE_MIDNIGHT() - c.start_seconds + 1) + " Seconds", 21);
  SetWord(a.out_part_id, DEVICE_MPLAB_ID());
  std::string message = c.summary, file;
  if (errors || !error_file_written) {
    message = first.message;
    file = first.file_name.empty() ? "???" : first.file_name;
  }
  CopyOut(a.out_message, message);
  CopyOut(a.out_file, file);
  SetWord(a.out_raise_code, c.status);
}

// An exception that ended the compile: reported, and the results still
// handed back, so the host never mistakes it for a clean compile.
void ReportInternalError(const std::string& message) {
  SET_ERROR_DETAIL("* " + message);
  REPORT_DIAGNOSTIC(kMoreInfo, kPosToken);
  SET_ERROR_DETAIL(std::string("OUTPUT FILE ") + (Driver().link_phase ? char(Driver().link_phase) : ' '));
  REPORT_DIAGNOSTIC(kInternalError, kPosToken);
}

}  // namespace

CompileContext& Compile() { return context; }

void REQUEST_ABORT() { abort_flag = true; }
bool ABORT_REQUESTED() { return abort_flag; }

void SPLIT_SOURCE_PATH(const std::string& path, std::string& base, std::string& extension) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  const bool in_name = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (in_name && path.size() - dot - 1 <= 3) {
    base = path.substr(0, dot);
    extension = path.substr(dot + 1);
    return;
  }
  base = path;
  extension = "C";
}

uint32_t SECONDS_SINCE_MIDNIGHT() {
  const plat::CivilTime t = plat::DecodeDateTime(plat::GetClock().NowDateTime());
  return uint32_t(t.hour * 3600 + t.minute * 60 + t.second);
}

std::string SourceFileName(const std::string& suffix) {
  return plat::NameOf(plat::ToInternalPath(Compile().base_path)) + suffix;
}

void RUN_COMPILE(const CompileArguments& a) {
  // Without a source there is no folder for the error file either.
  if (Text(a.source_path).empty()) {
    CopyOut(a.out_message, FindErrorRow(kFileCannotBeOpened).text);
    CopyOut(a.out_file, "???");
    SetWord(a.out_raise_code, 13);
    return;
  }
  BEGIN_OUTPUT_SET();
  try {
    CompileSourceUntilItHolds(a);
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
  } catch (const std::exception& e) {
    ReportInternalError(e.what());
  } catch (...) {
    ReportInternalError("unknown failure");
  }
  try {
    PutOutputSetInPlace();
    ReportCleanCompile();
    HandBackResults(a);
  } catch (...) {
    SETTLE_OUTPUT_SET(false);
    SetWord(a.out_raise_code, kInternalError);
    CopyOut(a.out_message, FindErrorRow(kInternalError).text);
    CopyOut(a.out_file, "???");
  }
  RestoreCallerDirectory();
}

}  // namespace lusk
