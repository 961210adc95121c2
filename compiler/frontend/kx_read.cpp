/*
 * Starts and ends the reading of one compilation. BEGIN_COMPILE resets the reader, moves to the
 * project folder, opens the main source or pushes the generated text of a link build, and enters
 * the predefined macros; END_OF_SOURCE settles late fuse choices, reads to the end and closes the
 * input. Both work on the one setup object, which other code reads through the small accessors.
 * INIT_COMPILER_DIRECTORIES has to come first, because its include list becomes part of the search
 * path.
 */
#include "frontend/kx_read.h"

#include <fstream>

#include "base/kx_base_services.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read_cond.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "kx_dirs.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/debug_output.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lusk {

namespace {

// compiler_dir and compiler_includes outlive a compilation. A caller_dir that is not empty means
// the working directory has been changed and must be put back.
struct SetupState {
  std::string compiler_dir;
  std::string compiler_includes;
  std::string source_base;
  std::string caller_dir;
  std::string device_options;
  std::string project_includes;
  std::string command_line_defines;
  bool link_build = false;
  bool wdt_used = false;
  bool fuses_given = false;
  bool zero_ram = false;
};

SetupState setup;

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string DateText() {
  const plat::CivilTime t = plat::DecodeDateTime(plat::GetClock().NowDateTime());
  // The remainder leaves two digits of the year, so 2007 is written 07.
  return TwoDigits(t.day) + "-" + plat::MonthShortName(t.month) + "-" + TwoDigits(t.year % 100);
}

std::string TimeText() {
  const plat::CivilTime t = plat::DecodeDateTime(plat::GetClock().NowDateTime());
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// The include directories of the project file: the line after the one
// that names "Directories", when it starts with 'I' (an eight-character key).
std::string ReadProjectIncludes(const std::string& source_base) {
  auto path = plat::FindPathIgnoringCase(source_base + ".pjt");
  if (!path) return std::string();
  std::ifstream file(*path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    // The first line that names "Directories" decides: whatever follows it, the search ends there.
    if (line.find("Directories") == std::string::npos) continue;
    if (!std::getline(file, line)) return std::string();
    // Binary mode keeps the carriage return of a CR LF line, which would otherwise end up in the
    // last directory name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] != 'I') return std::string();
    std::string dirs = line.size() > 8 ? line.substr(8) : std::string();
    // The closing semicolon lets BeginCompile append the compiler's own list directly behind this
    // one.
    if (!dirs.empty() && dirs.back() != ';') dirs += ';';
    return dirs;
  }
  return std::string();
}

void Predefine(const std::string& name, const std::string& text, bool active) {
  // LOOKUP_USER_ID leaves the identifier in the current token, and the next line reads it from
  // there, so nothing may come between the two.
  LOOKUP_USER_ID(name, NameMode::Define, true);
  AppendDefine(uint16_t(CURRENT_TOKEN_VALUE()), text, active);
}

void DefineCallerMacros(const std::string& defines) {
  // Items are separated by tabs: SIZE="12" defines SIZE as 12 and adds "#define SIZE 12" to the
  // recorded text. An item without an equals sign or without a name is skipped.
  size_t start = 0;
  while (start < defines.size()) {
    size_t end = defines.find('\t', start);
    if (end == std::string::npos) end = defines.size();
    const std::string item = defines.substr(start, end - start);
    start = end + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = item.substr(0, std::min<size_t>(eq, 40));
    size_t v = eq + 1;
    if (v < item.size() && item[v] == '"') ++v;
    const size_t v_end = item.find('"', v);
    // The value ends at the next quote, or at the end of the item if there is none.
    const std::string value = item.substr(v, v_end == std::string::npos ? std::string::npos : v_end - v);
    if (name.empty()) continue;
    Predefine(name, value, true);
    setup.command_line_defines += "#define " + name.substr(0, 48) + " " + value + "\n";
  }
}

// The generated #export and #import lines of a link build; false when an
// item could change the meaning of the lines.
bool LinkBuildText(const std::string& link_build, std::string& text) {
  std::string rest = link_build;
  std::string output;
  // Text before the first equals sign is the output file, as in "out.hex=a.o,b.o".
  const size_t eq = rest.find('=');
  if (eq != std::string::npos) {
    output = rest.substr(0, eq);
    rest = rest.substr(eq + 1);
  }
  std::vector<std::string> items;
  // The added comma lets the loop close the last item like the others; blank items are dropped.
  rest += ',';
  for (size_t start = 0, comma; (comma = rest.find(',', start)) != std::string::npos; start = comma + 1) {
    const std::string item = plat::Trim(rest.substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
  }
  // Without an output name the first item lends its own: "src/main.o" gives "src/main.hex". The
  // dot must come after the last slash, so "v1.2/main" becomes "v1.2/main.hex".
  if (output.empty() && !items.empty()) {
    const std::string first = items.front();
    const size_t dot = first.find_last_of('.');
    const size_t slash = first.find_last_of("/\\");
    output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? first.substr(0, dot) : first) +
             ".hex";
  }
  // These characters would end the quoted name, the directive or the line in the generated text.
  for (const std::string& item : items)
    if (item.find_first_of("\")\r\n") != std::string::npos) return false;
  if (output.find_first_of("\")\r\n") != std::string::npos) return false;
  text = "#export(file=\"" + output + "\",hex)\n";
  for (const std::string& item : items)
    text += plat::UpperCase(item) == "CDEBUG0" ? "#cdebug0\n" : "#import(file=\"" + item + "\")\n";
  return true;
}

uint8_t BeginCompile(const std::string& source_without_extension, const std::string& extension,
                     const std::string& defines, bool statistics, const std::string& error_file_name,
                     const std::string& link_build, uint16_t message_format, const std::string& device_options) {
  setup.wdt_used = setup.fuses_given = false;
  const std::string source = plat::FullPath(plat::ToInternalPath(source_without_extension));
  const std::string project_dir = plat::WithoutTrailingSlash(plat::FolderOf(source));
  // Saved only when empty: a second start without an end in between would otherwise record the
  // project folder as the caller's.
  if (setup.caller_dir.empty()) setup.caller_dir = plat::CurrentDirectory();
  if (!project_dir.empty()) plat::SetCurrentDirectory(project_dir);
  SetProjectDirectory(project_dir);
  SetOutputProjectDirectory(project_dir);

  ResetReader();
  ResetMarks();
  ResetTokenState(statistics);
  ResetIdentifiers();
  RESET_CONDITIONALS();
  Builtins().USE_RTOS_DIRECTIVE("");
  FORGET_OUTPUT_FILES();
  ResetDiagnostics(message_format);
  setup.device_options = device_options;
  // DefineCallerMacros appends to this text, so it must start empty for each compilation.
  setup.command_line_defines.clear();
  setup.source_base = source;
  ResetFileTable();
  RESET_BUILD_RECORDS();
  FrontEndHooks().reset_compiler_settings();

  setup.project_includes = ReadProjectIncludes(source);
  const std::string local_dir = project_dir.empty() ? plat::CurrentDirectory() : project_dir;
  // The project's directories stand ahead of the compiler's in the list.
  SetIncludePath(setup.project_includes + setup.compiler_includes, local_dir);
  ResetFileCounters();
  PUSH_SOURCE_MARK('9', 1);
  SetCaseSensitive(false);
  setup.zero_ram = false;
  INTERRUPTS().INIT_INTERRUPT_TABLES('B');
  const std::string source_path = source + "." + extension;
  // The source is entered right after the file table was reset, and is named below as file 0.
  FindOrAddSourceFile(plat::RelativePath(source_path, project_dir));
  SetAsmMode(false);
  setup.link_build = false;

  uint8_t status = STATUS_NO_ERROR;
  if (link_build.empty()) {
    if (!OpenMainSource(source_path, SourceFileName(0))) {
      SetMissingFileNote("D" + SourceFileName(0));
      status = kFileCannotBeOpened;
    }
  } else {
    setup.link_build = true;
    SetLinkBuild(true);
    std::string text;
    // The generated directives are pushed as input in place of a source file; a list that is
    // refused is reported like a file that cannot be opened.
    if (LinkBuildText(link_build, text)) {
      PUSH_TEXT(text);
    } else {
      SetMissingFileNote("D" + link_build);
      status = kFileCannotBeOpened;
    }
  }

  if (status == STATUS_NO_ERROR) {
    SetRunningLine(1);
    SetLineInFile(1);
    std::string version;
    COMPILER_VERSION(version);
    Predefine("__LUSK__", "\"" + version + "\"", true);
    RESET_DEVICE_STATE();
    Predefine("__DEVICE__", "", false);
    Predefine("__DATE__", "\"" + DateText() + "\"", true);
    Predefine("__TIME__", "\"" + TimeText() + "\"", true);
    Predefine("__FILE__", "\"?\"", true);
    Predefine("__LINE__", "\"?\"", true);
    Predefine("GETENV", "\"?\"", true);
    Predefine("__FILENAME__", "\"?\"", true);
    // The caller's macros go in before the count is marked, so they belong to the predefined ones.
    DefineCallerMacros(defines);
    MarkPredefinedCount();
    // Clears the identifier that the last Predefine left in the current token.
    SetCurrentToken(kTokNothing, 0);
  }
  // Reached after a failed open as well, so the error file exists when the caller handles the
  // status.
  OpenErrorFile(error_file_name, setup.source_base);
  FrontEndHooks().open_extended_symbols(setup.source_base);
  return status;
}

bool SameFolder(const std::string& a, const std::string& b) {
  return plat::WithoutTrailingSlash(plat::ToInternalPath(a)) == plat::WithoutTrailingSlash(plat::ToInternalPath(b));
}

// The include list with the installation's own device headers after every
// folder the caller named, so <16F505.h> is found without any settings.
std::string WithInstalledDevices(std::string list) {
  // With every entry closed by a semicolon, the loop below can cut the list without a special case
  // for the last one.
  if (!list.empty() && list.back() != ';') list += ';';
  const std::string devices = kx::GetDevicesDir();
  for (size_t start = 0, end; start < list.size(); start = end + 1) {
    end = list.find(';', start);
    // A list that already names the devices folder is returned as it is, which keeps the caller's
    // search order.
    if (SameFolder(list.substr(start, end - start), devices)) return list;
  }
  return list + devices + ';';
}

}  // namespace

void INIT_COMPILER_DIRECTORIES(const std::string& base_directory, const std::string& include_list,
                               const std::string& default_include_list) {
  const std::string base = plat::ToInternalPath(base_directory);
  // Keeps everything up to the last slash: "/opt/tool/bin" gives "/opt/tool/". Without a slash,
  // npos + 1 wraps to 0 and the result is empty.
  setup.compiler_dir = base.substr(0, base.find_last_of('/') + 1);
  setup.compiler_includes = WithInstalledDevices(include_list.empty() ? default_include_list : include_list);
  kx::SetDeviceFile(kx::GetFamilyDeviceFileName(true, 'B'));
}

void GET_COMPILER_DIRECTORY(std::string& text) { text = setup.compiler_dir; }
const std::string& CompilerIncludeList() { return setup.compiler_includes; }

uint8_t BEGIN_COMPILE(const std::string& source_without_extension, const std::string& extension,
                      const std::string& defines, bool statistics, const std::string& error_file_name,
                      const std::string& link_build, uint16_t message_format, const std::string& device_options) {
  // An exception puts the caller's directory back at once. After a normal return, even with an
  // error status, the project folder stays current until END_OF_SOURCE or RestoreCallerDirectory.
  try {
    return BeginCompile(source_without_extension, extension, defines, statistics, error_file_name, link_build,
                        message_format, device_options);
  } catch (...) {
    RestoreCallerDirectory();
    throw;
  }
}

void END_OF_SOURCE() {
  try {
    // The watchdog fuse is applied here because only at the end is it known that the source used
    // the watchdog and gave no fuses of its own.
    if (!ICD_MODE() && !setup.fuses_given && setup.wdt_used && COMPATIBILITY_MODE() > '3')
      FrontEndHooks().apply_fuses("WDT");
    if (FrontEndHooks().fuse_state("XINST") == 2) {
      FrontEndHooks().apply_fuses("NOXINST");
      SET_ERROR_DETAIL("  XINST");
      REPORT_DIAGNOSTIC(kFeatureNotSupported, kPosTokenColumnsOne);
    }
    FrontEndHooks().close_extended_symbols();
    // The rest of the input is read away before the frames are closed.
    while (READ_CHAR() != kEndOfFile) {}
    CloseAllFrames(true);
  } catch (...) {
    RestoreCallerDirectory();
    throw;
  }
  RestoreCallerDirectory();
}

void RestoreCallerDirectory() {
  // An empty name means there is nothing to restore, so repeated calls do no harm. Clearing it
  // lets the next BEGIN_COMPILE save the directory afresh.
  if (setup.caller_dir.empty()) return;
  plat::SetCurrentDirectory(setup.caller_dir);
  setup.caller_dir.clear();
}

const std::string& SourceBaseName() { return setup.source_base; }
const std::string& DeviceOptionText() { return setup.device_options; }
const std::string& ProjectIncludeDirectories() { return setup.project_includes; }
bool LinkBuild() { return setup.link_build; }
const std::string& CommandLineDefines() { return setup.command_line_defines; }

void MARK_WDT_USED() { setup.wdt_used = true; }
bool WdtUsed() { return setup.wdt_used; }
void MarkFusesGiven() { setup.fuses_given = true; }
void RequestZeroRam() { setup.zero_ram = true; }
bool ZERO_RAM_REQUESTED() { return setup.zero_ram; }

int32_t TEXT_TO_INT(const std::string& text) {
  long long value = 0;
  if (plat::StartsWithIgnoreCase(text, "0X")) {
    // At most eight digits are used, which fill 32 bits: "0xFFFFFFFF" gives -1. A character that
    // is no hex digit makes the result 0, so callers cannot tell bad text from a real zero.
    const std::string digits = text.substr(2, 8);
    for (char c : digits) {
      const int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
      if (d < 0) return 0;
      value = value * 16 + d;
    }
    return int32_t(uint32_t(value));
  }
  // Hexadecimal is accepted just in the 0x form above; text with a dollar sign or an x elsewhere
  // gives 0 even if the parser could read it.
  if (!plat::ParseInteger(plat::Trim(text), value) || text.find_first_of("$xX") != std::string::npos) return 0;
  return int32_t(value);
}

void DEBUG_TRACE(const std::string& text) { plat::DebugOutput(text); }

}  // namespace lusk
