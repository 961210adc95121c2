#pragma once
// The build road without windows: the project's output-format choices, what
// one COMPILE call is given (mode, option bits, output and error-file
// specifications), the error file read back with its first error and the
// compiler family a compile asks to switch to.
#include <cstdint>
#include <string>
#include <vector>

#include "compile_request.h"
#include "tesk_project.h"

namespace shell {

// The project's [fileformats] (or tesk.ini's when the project has no
// "error" key), with their defaults.
struct FileFormats {
  bool forceCoff = true;
  int debug = 4, error = 2, object = 0, list = 0;
  bool scratch = false, sta = true, tre = true, allErrors = true, allWarnings = true;
  int stayUp = 3, stayOnError = 0;
};
FileFormats ReadProjectFileFormats(const std::string& projectFile, const std::string& settingsFile, bool sxCompiler);
// The compile status window's stay word.
uint16_t CompileStatusStayFlags(const FileFormats& formats);
// The error-file option word of COMPILE.
uint16_t ErrorFileFlags(const FileFormats& formats);
// The enabled global defines of [defines]: name=value, each followed by a tab.
std::string ReadProjectDefines(const std::string& projectFile);
std::string SanitizeDefineName(const std::string& name);

// Option bits of COMPILE.
enum CompileOptionBits : uint32_t {
  kOptionCallTree = 0x01,
  kOptionStatistics = 0x02,
  kOptionUnit = 0x04,
  kOptionScratch = 0x08,
  kOptionIcd = 0x40
};
constexpr int kQuistCompilerIndex = 4;

struct BuildFlags {
  bool quistCompiler = false;    // the selected compiler is table entry 4
  bool debuggerEnabled = false;  // or a recompile for the debugger
  bool buildingAll = false;
};

// One COMPILE call as DecideCompileMode settles it.
struct CompilePlan {
  char mode = '?';        // '?' and 'C' whole program, 'E' unit, 'L' link
  std::string base;       // full path without extension (the project base in mode 'L')
  std::string extension;  // ".c", or ".hex" in mode 'L'
  std::string outputSpec = "hex";
  uint32_t optionBits = 0;
  uint32_t debugType = 0;
  uint16_t stayWord = 0;
  std::string errorFile;  // the file to read afterwards
  std::string SourcePath() const { return base + extension; }
};
// Decides the mode of a compile of `base` (in mode 'L' the link text
// "LINK=hex=o1,o2"); `errorFileSpec` is the error file, perhaps with ">>".
// For the QUIST compiler the project's debug format becomes 1 (also in its
// file); a stale unit error file besides the one to read is deleted.
CompilePlan DecideCompileMode(char mode, const std::string& base, const ProjectState& project,
                              const FileFormats& formats, const BuildFlags& flags, const std::string& errorFileSpec);

// The error file as the error list shows it; `firstError` the first line
// that begins with '*' or "Error" (-1: none).
struct ErrorFileLines {
  std::vector<std::string> lines;
  int firstError = -1;
};
ErrorFileLines ReadErrorFile(const std::string& path);
// The compiler code the first line asks for with "- Try": the text after
// "- Try" and one more character, trimmed; empty without one.
std::string FamilySwitchCode(const std::vector<std::string>& lines);

// What a project's symbol file says of a build for the debugger.
struct DebugBuildCheck {
  bool symbolFile = false;     // the ".sym" exists
  bool settingsBlock = false;  // "Compiler Settings:"
  bool icd = false;            // "    ICD Provisions: Yes"
  bool debugFile = false;      // "    Debug/eCOD:" or "    Debug/COFF:"
};
DebugBuildCheck ReadDebugBuildCheck(const std::string& symbolFile);
// The first source the symbol file lists ("Project Files:", names relative
// to its folder) that was written after it: the build no longer shows that
// source. Empty when every listed source that exists is older.
std::string SourceNewerThanBuild(const std::string& symbolFile);
// Sets the debug-file type where the project's file formats come from (its
// project file, else the settings file).
void WriteDebugFileType(const std::string& projectFile, const std::string& settingsFile, int type);
constexpr int kDebugFileCoff = 4;

}  // namespace shell
