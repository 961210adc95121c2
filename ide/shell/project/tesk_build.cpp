#include "tesk_build.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tesk_errors.h"
#include "tesk_project.h"
#include "utility.h"

namespace shell {

FileFormats ReadProjectFileFormats(const std::string& projectFile, const std::string& settingsFile, bool sxCompiler) {
  const char* s = "fileformats";
  const plat::IniFile project(projectFile);
  // The one key "error" decides for the whole section: a project that has only a "debug" key still
  // gets every value from the settings file.
  const bool own = plat::FileExists(projectFile) && project.ValueExists(s, "error");
  const plat::IniFile f(own ? projectFile : settingsFile);
  FileFormats r;
  auto number = [&f, s](const char* key, int def, int low, int high) {
    const long long v = f.ReadInteger(s, key, def);
    // A value out of range falls back to the default and is not clamped: error=7 gives 2, list=64
    // gives 0.
    return v < low || v > high ? def : int(v);
  };
  r.forceCoff = f.ReadBool(s, "forcecoff", true);
  // With forcecoff set the stored "debug" value is not read at all.
  r.debug = r.forceCoff ? (sxCompiler ? 1 : 4) : number("debug", 4, 0, 4);
  r.error = number("error", 2, 0, 2);
  r.object = number("object", 0, 0, 2);
  r.list = number("list", 0, 0, 63);
  r.scratch = f.ReadBool(s, "scratch", false);
  r.sta = f.ReadBool(s, "sta", true);
  r.tre = f.ReadBool(s, "tre", true);
  r.allErrors = f.ReadBool(s, "allerrors", true);
  r.allWarnings = f.ReadBool(s, "allwarnings", true);
  const long long stay = f.ReadInteger(s, "stayupne", -1);
  // A missing or out-of-range "stayupne" falls back to the yes/no key "stayup", which maps to 8 or
  // 3; "stayupoe" is then ignored.
  if (stay < 0 || stay > 8) {
    r.stayUp = f.ReadBool(s, "stayup", false) ? 8 : 3;
    r.stayOnError = 0;
  } else {
    r.stayUp = int(stay);
    r.stayOnError = number("stayupoe", 0, 0, 1);
  }
  return r;
}

uint16_t CompileStatusStayFlags(const FileFormats& formats) {
  static const uint16_t words[] = {0, 0x1A0, 0x2A0, 0x3A0, 0x4A0, 0x5A0, 0xAA0, 0xFA0, 0x80};
  // Guards the table index, since a FileFormats may be filled by other code than the reader.
  // Choice 2 with stayOnError 1 gives 0x2A0 | 0x40 = 0x2E0.
  const int stay = formats.stayUp >= 0 && formats.stayUp <= 8 ? formats.stayUp : 3;
  return uint16_t(words[stay] | (formats.stayOnError == 1 ? 0x40 : 0));
}

uint16_t ErrorFileFlags(const FileFormats& formats) {
  // Choices 0 and 1 are the word itself. Only choice 2 uses the two high bits: both on give
  // 0xC000, both off give 0.
  if (formats.error != 2) return uint16_t(formats.error);
  return uint16_t((formats.allErrors ? 0x8000 : 0) | (formats.allWarnings ? 0x4000 : 0));
}

// Blanks are removed before the first character is tested: "2 fast" becomes "_2fast", and a name
// of blanks alone becomes "space". Later characters stay as they are.
std::string SanitizeDefineName(const std::string& name) {
  std::string r = plat::ReplaceAll(name, " ", "");
  if (r.empty()) return "space";
  const char c = r[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) r = "_" + r;
  return r;
}

std::string ReadProjectDefines(const std::string& projectFile) {
  const plat::IniFile ini(projectFile);
  if (!ini.ReadBool("defines", "enabled", false)) return "";
  std::string text;
  for (int n = 1; n <= 9; ++n) {
    const std::string name = ini.ReadString("defines", "D" + std::to_string(n));
    // The first empty name ends the list, so with D1 and D3 set but D2 empty only D1 is passed on.
    if (name.empty()) break;
    text += SanitizeDefineName(name) + "=" + ini.ReadString("defines", "V" + std::to_string(n)) + "\t";
  }
  return text;
}

// The order matters: '?' is settled before the mode picks the unit bit and output, and the link
// branch replaces the base before the name of the old error file is made from it.
CompilePlan DecideCompileMode(char mode, const std::string& base, const ProjectState& project,
                              const FileFormats& formats, const BuildFlags& flags, const std::string& errorFileSpec) {
  CompilePlan r;
  r.base = base;
  r.debugType = uint32_t(formats.debug);
  if (flags.quistCompiler) {
    r.debugType = 1;
    try {
      if (plat::FileExists(project.ProjectFile()))
        plat::IniFile(project.ProjectFile()).WriteInteger("fileformats", "debug", 1);
    } catch (const plat::IniFileError&) {  // the compile still uses format 1
    }
  }
  auto bit = [](bool on, uint32_t value) { return on ? value : 0u; };
  r.optionBits = bit(formats.tre, kOptionCallTree) | bit(formats.sta, kOptionStatistics) |
                 bit(formats.scratch, kOptionScratch) | bit(flags.debuggerEnabled, kOptionIcd);
  // The project's Link switch chooses between separate units and one whole program; without a
  // project file the mode stays '?'.
  if (mode == '?' && plat::FileExists(project.ProjectFile()))
    mode = plat::IniFile(project.ProjectFile()).ReadBool("Units", "Link", false) ? 'E' : 'C';
  r.mode = mode;
  if (mode == 'E') {
    r.optionBits |= kOptionUnit;
    r.outputSpec = "E";
  } else if (mode == 'L') {
    r.optionBits |= kOptionUnit;
    // Drops the five characters of "LINK=", so "LINK=hex=a,b" becomes "Lhex=a,b". The base was
    // link text and not a path, hence the project's base takes its place.
    r.outputSpec = "L" + (base.size() > 5 ? base.substr(5) : std::string());
    r.base = project.BasePath();
  }
  r.extension = mode == 'L' ? ".hex" : ".c";
  r.stayWord = mode == 'E' && flags.buildingAll ? 0x40 : CompileStatusStayFlags(formats);
  // The ">>" is part of the compiler's argument, not of the file name, and must go before the path
  // is compared or read.
  r.errorFile = errorFileSpec.starts_with(">>") ? errorFileSpec.substr(2) : errorFileSpec;
  const std::string own = r.base + ".err";
  // Full paths are compared because two spellings can name the same file, and the one to be read
  // must survive. A file that does not exist is no error here.
  if (plat::FullPath(own) != plat::FullPath(r.errorFile)) std::remove(own.c_str());
  return r;
}

ErrorFileLines ReadErrorFile(const std::string& path) {
  ErrorFileLines r;
  std::ifstream file(path, std::ios::binary);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are kept, so firstError can serve directly as a row number in the error list. A
    // file that cannot be opened gives no lines and -1.
    if (r.firstError < 0 && IsErrorLine(line)) r.firstError = int(r.lines.size());
    r.lines.push_back(line);
  }
  return r;
}

std::string FamilySwitchCode(const std::vector<std::string>& lines) {
  if (lines.empty()) return "";
  const size_t at = lines[0].find("- Try");
  if (at == std::string::npos) return "";
  // Skips the five characters of "- Try" and one more: in "x - Try ABC" the match is at 2, so the
  // code starts at 8. The size test below keeps substr from throwing when the line ends early.
  const size_t from = at + 6;
  return from < lines[0].size() ? plat::Trim(lines[0].substr(from)) : "";
}

DebugBuildCheck ReadDebugBuildCheck(const std::string& symbolFile) {
  DebugBuildCheck check;
  std::ifstream in(symbolFile, std::ios::binary);
  check.symbolFile = plat::FileExists(symbolFile) && in.good();
  for (std::string line; check.symbolFile && std::getline(in, line);) {
    auto begins = [&line](const char* text) { return line.rfind(text, 0) == 0; };
    // Each flag stays set once a line has matched. The texts must start the line, so the four
    // leading blanks belong to the match.
    check.settingsBlock |= begins("Compiler Settings:");
    check.icd |= begins("    ICD Provisions: Yes");
    check.debugFile |= begins("    Debug/eCOD:") || begins("    Debug/COFF:");
  }
  return check;
}

std::string SourceNewerThanBuild(const std::string& symbolFile) {
  std::error_code error;
  const auto built = std::filesystem::last_write_time(symbolFile, error);
  // A symbol file without a readable time gives the same empty answer as an up-to-date build.
  if (error) return "";
  const std::string folder = plat::FolderOf(symbolFile);
  for (const std::string& entry : ReadProjectFileList(symbolFile, false)) {
    const std::string source = kx::ResolveFileName(folder, entry);
    const auto written = std::filesystem::last_write_time(source, error);
    // A source that cannot be read is skipped, and an equal time does not count as newer.
    if (!error && written > built) return source;
  }
  return "";
}

void WriteDebugFileType(const std::string& projectFile, const std::string& settingsFile, int type) {
  // The same test as in ReadProjectFileFormats, so the values land in the file the next read takes
  // them from.
  const bool own = plat::FileExists(projectFile) && plat::IniFile(projectFile).ValueExists("fileformats", "error");
  plat::IniFile target(own ? projectFile : settingsFile);
  // Must be off, or the reader would ignore the type written next.
  target.WriteBool("fileformats", "forcecoff", false);
  target.WriteInteger("fileformats", "debug", type);
}

}  // namespace shell
