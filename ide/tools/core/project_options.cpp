/*
 * Moves project settings between INI files, a ProjectOptions value and the result of Apply.
 * LoadProjectOptions fills the value from the project file or, where there is none, from the
 * settings file, and small rule functions keep dependent choices consistent while it is edited.
 * ApplyProjectOptions may create or copy the first source, settles the project's name and folder,
 * and then saves through WriteProjectOptions. The sources have to be settled before that save,
 * since the project skeleton records their paths.
 */
#include "project_options.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "kx_devheader.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "projectfileu.h"
#include "tesk_project.h"
#include "tool_handoffs.h"
#include "utility.h"

namespace tools {

namespace {

constexpr const char* kFormats = "fileformats";
constexpr const char* kDefines = "defines";

// Empty when `path` is missing or reads as settings text; else why not.
std::string SettingsTextProblem(const std::string& path) {
  // A missing file is no problem: loading then uses defaults, and writing may create it.
  if (!plat::PathExists(path)) return "";
  std::string bytes, error;
  if (!plat::ReadWholeFile(path, bytes, error)) return error;
  // A NUL byte is taken as the sign of binary data; such a file is neither asked for its part nor
  // overwritten by WriteProjectOptions.
  if (bytes.find('\0') != std::string::npos) return path + " is not a settings file (binary data)";
  return "";
}

std::string Key(const char* letter, int n) { return letter + std::to_string(n); }

// A source entry as a full path: entries are relative to the project folder.
std::string SourcePath(const std::string& entry, const std::string& projectFolder) {
  const std::string p = plat::ToInternalPath(entry);
  return plat::IsAbsolutePath(p) ? p : plat::JoinPath(projectFolder, p);
}

// The part chosen at the start: the project's (from a project file that
// reads as settings), else PIC16C74 with the 8-bit wizard, else SX28AC.
std::string StartPart(const ProjectOptionsSetup& setup, bool projectReadable) {
  std::string part = projectReadable ? shell::GetProjectPartName(setup.ProjectFile()) : "";
  if (part.empty()) part = setup.projectWizard ? "PIC16C74" : "SX28AC";
  return part;
}

std::vector<std::string> PartList(kx::DeviceSet families) {
  std::vector<std::string> parts;
  if (!kx::DeviceDatabaseUsable()) return parts;
  try {
    kx::FillDeviceList(parts, families, 0);
  } catch (const std::exception&) {
    // A failure midway drops the names gathered so far, so the list comes from a completed fill or
    // is empty.
    parts.clear();
  }
  return parts;
}

// The source list of a project file; a remark after the name is dropped.
void LoadSources(const kx::TprojectIni& ini, ProjectOptions& o) {
  // Units are numbered from 1, as WriteSkeleton writes them.
  for (int i = 1, n = ini.UnitCount(); i <= n; ++i) {
    std::string entry = ini.GetUnit(i);
    // Both endings are tried in turn, so "demo.c (main)" becomes "demo.c".
    for (const char* remark : {" (main)", " (#import)"})
      if (entry.ends_with(remark)) entry.resize(entry.size() - std::string(remark).size());
    if (!entry.empty()) o.sources.push_back(entry);
  }
  o.linkSeparately = ini.GetLink();
  // This has to follow the reading of the link flag: with fewer than two sources it switches
  // multiple units off and clears that flag, whatever the file says.
  SetMultipleUnits(o, o.sources.size() > 1);
}

void WriteDefines(plat::IniFile& ini, const ProjectOptions& o) {
  ini.WriteBool(kDefines, "enabled", o.definesEnabled);
  int n = 0;
  for (const DefineRow& row : o.defines) {
    // Rows without a name are left out and the rest close up: with rows 1 and 3 filled, they are
    // written as D1 and D2.
    if (row.name.empty()) continue;
    ++n;
    ini.WriteString(kDefines, Key("D", n), shell::SanitizeDefineName(row.name));
    ini.WriteString(kDefines, Key("V", n), row.value);
  }
  // LoadProjectOptions stops at the first empty name, so the empty pair hides entries left from a
  // longer list. With all nine rows filled no mark is needed, because the reader stops there
  // anyway.
  if (n < kDefineRows) {  // the end mark
    ini.WriteString(kDefines, Key("D", n + 1), "");
    ini.WriteString(kDefines, Key("V", n + 1), "");
  }
}

void WriteFormats(plat::IniFile& ini, const shell::FileFormats& f) {
  // Always false once written: the stored debug choice holds from now on,
  // also when the choices came from the settings file.
  ini.WriteBool(kFormats, "forcecoff", false);
  const std::pair<const char*, int> numbers[] = {{"debug", f.debug},   {"error", f.error},
                                                 {"object", f.object}, {"list", f.list}};
  for (const auto& [key, value] : numbers) ini.WriteInteger(kFormats, key, value);
  const std::pair<const char*, bool> flags[] = {{"scratch", f.scratch},      {"sta", f.sta},
                                                {"tre", f.tre},              {"allerrors", f.allErrors},
                                                {"allwarnings", f.allWarnings}};
  for (const auto& [key, value] : flags) ini.WriteBool(kFormats, key, value);
  ini.WriteInteger(kFormats, "stayupne", f.stayUp);
  ini.WriteInteger(kFormats, "stayupoe", f.stayOnError);
}

void WriteSkeleton(kx::TprojectIni& ini, const ProjectOptions& o, const std::string& projectFolder,
                   const std::string& include) {
  HandOffPart part;
  part.name = o.part;
  FindHandOffPart(o.part, part);
  std::string name = plat::NameOf(ini.FileName());
  // A name without a dot is kept whole, because substr accepts npos as a length; "demo.pjt" gives
  // the target "demo.hex".
  name = name.substr(0, name.rfind('.'));
  ini.WriteString("PROJECT", "Target", name + ".hex");
  ini.WriteString("PROJECT", "Development_Mode", "");
  ini.WriteString("PROJECT", "Processor", "0x" + WordToHex(part.deviceId));
  ini.WriteString("PROJECT", "Processor_Text", o.part);
  ini.WriteString("PROJECT", "ToolSuite", "VIX");
  ini.WriteString("Directories", "Include", include);
  ini.WriteString("Directories", "Library", "");
  ini.WriteString("Directories", "LinkerScript", "");
  std::vector<std::string> relative;
  // Entries are resolved against projectFolder before RelativePath sees them, because Apply may
  // write the project file into a folder other than the one the entries refer to.
  for (const std::string& s : o.sources) relative.push_back(ini.RelativePath(SourcePath(s, projectFolder)));
  if (relative.size() > 1) ini.WriteString("Target Data", "FileList", relative[1]);
  ini.WriteString("Target Data", "BuildTool", "C-COMPILER");
  ini.WriteString("Target Data", "OptionString", std::string("+F") + part.familyLetter);
  ini.WriteString("Target Data", "AdditionalOptionString", "");
  ini.WriteString("Target Data", "BuildRequired", "1");
  if (!relative.empty()) {
    // The first source's path serves as the name of a section of its own.
    ini.WriteString(relative[0], "Type", "4");
    for (const char* key : {"Path", "FileList", "BuildTool", "OptionString", "AdditionalOptionString"})
      ini.WriteString(relative[0], key, "");
    ini.WriteString("mru-list", "1", o.sources[0]);
  }
  ini.WriteString("Windows", "0", "0000 %S 0 0 796 451 3 0");
  ini.WriteBool("Units", "Link", o.linkSeparately);
  ini.WriteInteger("Units", "Count", static_cast<long long>(relative.size()));
  for (size_t i = 0; i < relative.size(); ++i) ini.WriteString("Units", std::to_string(i + 1), relative[i]);
}

// Copies an example into `folder`, keeping its date; the copy's path, or
// empty with `error` (a file of that name there is never replaced).
std::string CopyExample(const std::string& source, const std::string& folder, std::string& error) {
  const std::string target = plat::JoinPath(folder, plat::NameOf(source));
  // An existing target makes this fail, which Apply reports as an error, so a user's file is not
  // lost to an example of the same name.
  if (!plat::CopyFileNoReplace(source, target, error)) return "";
  // The error code overloads do not throw and the code is not looked at: a copy whose date could
  // not be set still counts as made.
  std::error_code ec;
  std::filesystem::last_write_time(target, std::filesystem::last_write_time(source, ec), ec);
  return target;
}

}  // namespace

std::string DefaultSourceName(const std::string& mainSourceName) {
  return mainSourceName.empty() ? "noname.c" : mainSourceName + ".c";
}

std::string NewSourceText(const std::string& part) {
  return "#include <" + kx::DeviceHeaderFileName(part) + ">\n\nvoid main() {\n\n}\n";
}

std::string SourceAddRefusal(const ProjectOptions& options) {
  // The first source may be added in either mode; a second one needs multiple units switched on.
  return !options.sources.empty() && !options.multipleUnits ? "Only one main() source file allowed" : "";
}

void SetMultipleUnits(ProjectOptions& options, bool on) {
  options.multipleUnits = on;
  if (!on) options.linkSeparately = false;
}

std::vector<std::string> SplitIncludePath(const std::string& text) {
  std::vector<std::string> entries;
  for (size_t start = 0; start < text.size();) {
    // find gives npos when no ";" is left, and min turns that into the end of the text. "a;b" and
    // "a;b;" both give two entries, while "a;;b" gives three with an empty one in the middle.
    const size_t end = std::min(text.find(';', start), text.size());
    entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string JoinIncludePath(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) text += e + ";";
  // The closing ";" adds no entry when the text is split again, so a list survives joining and
  // splitting as long as no entry contains ";".
  return text;
}

std::vector<std::string> DefaultIncludeDirs(const std::string& installDir, const std::string& devicesDir,
                                            const std::string& driversDir) {
  const auto in = [&](const char* name) { return plat::JoinPath(installDir, name); };
  // The presence of "fe" alone decides; "fh" is returned with it unchecked.
  if (plat::DirectoryExists(in("fe"))) return {in("fe"), in("fh")};
  return {devicesDir, driversDir};
}

void SetErrorFormat(shell::FileFormats& formats, int format) {
  formats.error = format;
  if (format == 2) {
    // Format 2 needs at least one of the two boxes. If neither is set both are switched on, but a
    // single choice already made is left alone; the other formats clear both.
    if (!formats.allErrors && !formats.allWarnings) formats.allErrors = formats.allWarnings = true;
  } else {
    formats.allErrors = formats.allWarnings = false;
  }
}

void SetDefaultOutputFiles(shell::FileFormats& formats) {
  shell::FileFormats defaults;
  // The force flag is carried over because the assignment below replaces the whole structure.
  defaults.forceCoff = formats.forceCoff;
  formats = defaults;
}

ProjectOptions LoadProjectOptions(const ProjectOptionsSetup& setup, std::string& problem) {
  ProjectOptions o;
  o.pic24 = setup.pic24;
  const std::string projectFile = setup.ProjectFile();
  const bool projectExists = !projectFile.empty() && plat::FileExists(projectFile);
  // One file supplies the include path and the defines: an existing project file is used alone,
  // without falling back to the settings file for single defines.
  const std::string source = projectExists ? projectFile : setup.settingsFile;
  problem = SettingsTextProblem(source);
  // The settings file is checked even when a project file is the source, because the output
  // formats are read with both paths. The first problem found is the one reported.
  if (problem.empty()) problem = SettingsTextProblem(setup.settingsFile);
  const plat::IniFile ini(source);
  std::string include = ini.ReadString("Directories", "Include", setup.includePath);
  // The default above covers a missing entry; this line covers one that is present but empty.
  if (include.empty()) include = setup.includePath;
  o.includes = SplitIncludePath(include);
  o.definesEnabled = ini.ReadBool(kDefines, "enabled", false);
  for (int n = 1; n <= kDefineRows; ++n) {
    DefineRow& row = o.defines[n - 1];
    row.name = ini.ReadString(kDefines, Key("D", n));
    // An empty name ends the list, matching the end mark that WriteDefines leaves.
    if (row.name.empty()) break;
    row.value = ini.ReadString(kDefines, Key("V", n));
  }
  o.parts = PartList(setup.families);
  o.part = StartPart(setup, projectExists && SettingsTextProblem(projectFile).empty());
  if (projectExists) LoadSources(kx::TprojectIni(projectFile), o);
  o.formats = shell::ReadProjectFileFormats(projectFile, setup.settingsFile, setup.sxCompiler);
  // The order matters. A forced COFF choice first sets debug to 4, and the SX rule then reduces
  // any nonzero choice to 1, so both together give 1.
  if (o.formats.forceCoff) o.formats.debug = 4;
  if (setup.sxCompiler && o.formats.debug != 0) o.formats.debug = 1;
  // The fallbacks run from the specific to the general: the project's own list, then the offered
  // source file, then the IDE's main source. Each applies only while the list is still empty.
  if (o.sources.empty() && !setup.sourceFile.empty()) o.sources.push_back(setup.sourceFile);
  if (o.sources.empty() && !setup.mainSourceName.empty()) o.sources.push_back(setup.mainSourceName + ".c");
  o.showProjectPath = !setup.projectName.empty();
  if (o.showProjectPath) o.projectPath = projectFile;
  return o;
}

bool SaveDefinesFile(const std::string& path, const DefineRows& rows, std::string& error) {
  std::string text;
  for (const DefineRow& row : rows)
    if (!row.name.empty()) text += "#define " + shell::SanitizeDefineName(row.name) + " " + row.value + "\n";
  return plat::WriteFileAtomically(path, text, error);
}

bool LoadDefinesFile(const std::string& path, DefineRows& rows, std::string& error) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes, error)) return false;
  if (bytes.find('\0') != std::string::npos) {
    error = path + " is not a defines file (binary data)";
    return false;
  }
  // Rows are gathered in a local array, so a failed read leaves the caller's rows alone and a
  // successful one also empties the rows beyond the last define.
  DefineRows loaded;
  int n = 0;
  for (size_t start = 0; start < bytes.size() && n < kDefineRows;) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The match is exact, with one blank after the word and no indentation. Other lines are passed
    // over and do not use up one of the nine rows.
    if (!line.starts_with("#define ")) continue;
    line.erase(0, 8);
    // The first blank parts name and value, so "SIZE 2 + 3" gives the name SIZE and the value "2 +
    // 3".
    const size_t blank = line.find(' ');
    loaded[n].name = line.substr(0, blank);
    loaded[n].value = blank == std::string::npos ? "" : line.substr(blank + 1);
    ++n;
  }
  rows = loaded;
  return true;
}

bool WriteProjectOptions(const std::string& file, bool full, const ProjectOptions& options,
                         const std::string& projectFolder, std::string& error) {
  if (std::string problem = SettingsTextProblem(file); !problem.empty()) {
    error = "Cannot write " + file + ": " + problem;
    return false;
  }
  // The atomic write replaces the file by a rename, which depends on the folder's permissions and
  // not the file's. Without this test a read-only file would be replaced.
  if (plat::FileExists(file) && access(file.c_str(), W_OK) != 0) {
    error = "Cannot write " + file + ": the file is read-only";
    return false;
  }
  try {
    kx::TprojectIni ini(file);
    ini.SetAutoSave(false);
    const std::string include = JoinIncludePath(options.includes);
    ini.WriteString("Directories", "Include", include);
    WriteDefines(ini, options);
    WriteFormats(ini, options.formats);
    if (full) WriteSkeleton(ini, options, projectFolder, include);
    // All changes are gathered in ini first and reach the disk in this one write, so an exception
    // while they are being set leaves the old file in place.
    return plat::WriteFileAtomically(file, ini.Text(), error);
  } catch (const std::exception& e) {
    error = "Cannot write " + file + ": " + e.what();
    return false;
  }
}

bool ApplyProjectOptions(ProjectOptions& o, const ProjectOptionsSetup& setup, const ApplyQuestions& ask,
                         ApplyResult& result, std::string& error) {
  std::string projectFolder = setup.projectDir;
  // This guarantees a first entry, which the steps below and the copy of an example use without
  // checking.
  if (o.sources.empty()) o.sources.push_back(DefaultSourceName(setup.mainSourceName));
  const std::string first = SourcePath(o.sources[0], projectFolder);
  // The conditions run in order: an existing file asks nothing, and answering No carries on
  // without the file. Only a failed creation ends Apply.
  if (!plat::FileExists(first) && ask.confirm(first + " does not exist, Create?") &&
      !plat::WriteFileAtomically(first, NewSourceText(o.part), error))
    return false;
  // Both folders get a trailing slash so that they compare alike. Only a source directly in the
  // examples folder matches, not one in a subfolder.
  if (!setup.examplesDir.empty() &&
      plat::EqualsIgnoreCase(plat::WithTrailingSlash(plat::FolderOf(first)), plat::WithTrailingSlash(setup.examplesDir)) &&
      ask.confirm("Copy example file to a new directory?")) {
    std::string folder;
    // Cancelling the folder choice does not cancel Apply; the project then keeps using the example
    // where it is.
    if (ask.browseFolder(plat::JoinPath(setup.installDir, "Projects/"), first, folder)) {
      std::string copyError;
      const std::string copy = CopyExample(first, folder, copyError);
      if (copy.empty()) return error = copyError, false;
      o.sources[0] = copy;
      // The project follows the copy: with the path line shown, a copy at /work/blink.c makes the
      // name below "blink" and the folder that of the copy, so the project file lands beside it.
      o.projectPath = copy;
    }
  }
  result.includePath = JoinIncludePath(o.includes);
  result.projectDir = setup.projectDir;
  result.projectName = setup.projectName;
  if (o.showProjectPath) {
    std::string name = plat::NameOf(o.projectPath);
    result.projectName = name.substr(0, name.rfind('.'));
    result.projectDir = plat::FolderOf(plat::FullPath(o.projectPath));
    kx::SetProjectDir(result.projectDir);
  }
  // Without a project name no project file is written. The path is joined without a separator, so
  // projectDir has to end with one.
  if (!result.projectName.empty() &&
      !WriteProjectOptions(result.projectDir + result.projectName + ".pjt", true, o, projectFolder, error))
    return false;
  // The defaults come after the project file, so a failure there leaves them untouched. Without
  // the full flag just the include path, defines and output formats are stored, and no sources or
  // part.
  if (o.makeDefault && !WriteProjectOptions(setup.settingsFile, false, o, projectFolder, error)) return false;
  kx::TDeviceFileRecord record;
  // Clearing first keeps a code from an earlier Apply from surviving when the part is empty or not
  // found.
  result.compilerCode.clear();
  if (!o.part.empty() && kx::FindDeviceRecord(o.part, record))
    kx::FamilyCodeName(kx::TChipRecord(record).FamilyCode(), result.compilerCode);
  return true;
}

}  // namespace tools
