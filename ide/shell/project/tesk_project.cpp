/*
 * Keeps the IDE's current project and reads what its project file and the compiler's symbol files
 * say about it. SetProject fixes the folder and name first; SetMainFile, the action states and the
 * status text build on them. Names are stored relative to the project folder, and InProjectFolder
 * and WithExtension turn them into usable paths. The list readers go to the symbol files, and some
 * fall back to the ".pjt" file. The free functions open their files anew on each call, so a change
 * on disk shows at the next call.
 */
#include "tesk_project.h"

#include <algorithm>
#include <fstream>

#include "kx_chipr.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfileu.h"
#include "utility.h"

namespace shell {

namespace {

// The size test comes first because the start position would wrap around for a text shorter than
// the tail.
bool EndsWithIgnoreCase(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         plat::EqualsIgnoreCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

void DropTail(std::string& text, std::string_view tail) {
  if (EndsWithIgnoreCase(text, tail)) text.resize(text.size() - tail.size());
}

// A name relative to the project's folder, made absolute.
std::string InProjectFolder(const std::string& folder, const std::string& name) {
  return plat::IsAbsolutePath(plat::ToInternalPath(name)) ? plat::ToInternalPath(name)
                                                          : plat::JoinPath(folder, plat::ToInternalPath(name));
}

// A name without annotation and extension, relative to the project folder.
std::string MainFileOf(const std::string& projectDir, const std::string& name) {
  // The name is made absolute before it is made relative, so relative and absolute input end in
  // the same form. Without a project folder the absolute name is kept.
  std::string n = InProjectFolder(projectDir, name);
  kx::StripKnownExtension(n);
  return projectDir.empty() ? n : plat::RelativePath(n, projectDir);
}

// The lines of a text file without their line ends; none when it is missing.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // Binary mode leaves the '\r' in place on every platform, and the loop takes it off. A last line
  // without a line end is read as well.
  std::ifstream file(path, std::ios::binary);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines after the line `head` (compared trimmed) up to the first empty one.
std::vector<std::string> SymbolBlock(const std::string& path, std::string_view head) {
  const std::vector<std::string> lines = ReadLines(path);
  std::vector<std::string> block;
  size_t i = 0;
  while (i < lines.size() && plat::Trim(lines[i]) != head) ++i;
  // If the heading is missing, i already equals the line count and the step past it ends the loop
  // at once, so the block is empty.
  for (++i; i < lines.size() && !plat::Trim(lines[i]).empty(); ++i) block.push_back(lines[i]);
  return block;
}

std::string WithExtension(const std::string& file, std::string_view ext) {
  std::string n = plat::ToInternalPath(file);
  kx::StripKnownExtension(n);
  return n + std::string(ext);
}

}  // namespace

// The result compares the base path before and after. Setting the same project again gives false,
// although its main file and link flag are read anew.
bool ProjectState::SetProject(std::string name) {
  const std::string previous = BasePath();
  // The ending goes before the test for an empty name, so ".pjt" alone closes the project too.
  DropTail(name, ".pjt");
  if (name.empty()) {
    MainFileName.clear();
    ProjectName.clear();
    ProjectDir.clear();
    ProjectLinked = false;
    kx::SetProjectDir("");
    return !previous.empty();
  }
  // A relative name counts from the folder of the project still open, so the current folder must
  // be set before FullPath resolves the name and ProjectDir is replaced.
  if (!ProjectDir.empty() && plat::DirectoryExists(ProjectDir)) plat::SetCurrentDirectory(ProjectDir);
  const std::string full = plat::FullPath(plat::ToInternalPath(name));
  ProjectName = plat::NameOf(full);
  ProjectDir = plat::FolderOf(full);
  kx::SetProjectDir(ProjectDir);
  // A source, or one of the files a compile writes beside the project (a
  // statistics or list file opened first, or the text dump the IDE shows of
  // a COD or COFF file): the project is its base name.
  for (std::string_view tail :
       {".c", ".sta", ".lst", ".sym", ".esym", ".err", ".tre", ".hex", ".cof", ".cod", ".cod.txt", ".cof.txt"})
    if (EndsWithIgnoreCase(ProjectName, tail)) {
      // One ending at most is taken off: "main.cod.txt" becomes "main", but "main.c.lst" becomes
      // "main.c".
      DropTail(ProjectName, tail);
      break;
    }
  // These are the values for a project without a ".pjt" file; a blank first unit in the file
  // leaves the main file name standing too.
  MainFileName = ProjectName;
  ProjectLinked = false;
  if (plat::FileExists(ProjectFile())) {
    kx::TprojectIni ini(ProjectFile());
    if (const std::string unit = ini.GetUnit(1); !plat::Trim(unit).empty()) MainFileName = MainFileOf(ProjectDir, unit);
    ProjectLinked = ini.GetLink();
  }
  return BasePath() != previous;
}

void ProjectState::SetMainFile(std::string name) {
  DropTail(name, ".?");
  // The annotation is taken off a copy before the endings are compared, since it would hide the
  // extension. A name with none of the kept endings gets ".c", so "motor.v2" goes on to MainFileOf
  // as "motor.v2.c".
  std::string bare = name;
  kx::StripAnnotation(bare);
  static const char* const kept[] = {".c", ".o", ".sym", ".pjt", ".esym"};
  bool known = false;
  for (const char* ext : kept) known = known || EndsWithIgnoreCase(bare, ext);
  if (!known) bare += ".c";
  MainFileName = MainFileOf(ProjectDir, bare);
}

// The first "+F" decides, and upper and lower case differ: "+FH +DF" gives "KESH". A "+F" at the
// very end has no letter to read and gives "".
std::string FamilyFromOptionString(const std::string& options) {
  const size_t at = options.find("+F");
  if (at == std::string::npos || at + 2 >= options.size()) return "";
  switch (options[at + 2]) {
    case 'A': return "DORRANC";
    case 'B': return "LUSK";
    case 'C':
    case 'S': return "QUIST";
    case 'G': return "GRESK";
    case 'H': return "KESH";
    case 'M': return "DURN";
    default: return "";
  }
}

std::string ProjectMainFile(const std::string& projectFile) {
  kx::TprojectIni ini(projectFile);
  std::string main = ini.ReadString("Target Data", "FileList");
  // The list's first name, unless the whole names a file (whose name holds a ';').
  if (!plat::FileExists(InProjectFolder(plat::FolderOf(projectFile), main)))
    main = plat::Trim(main.substr(0, main.find(';')));
  // Reached when FileList is missing, blank or begins with ';'. The first unit then stands in,
  // with its own extension replaced by ".c".
  if (main.empty()) {
    std::string unit = plat::Trim(ini.GetUnit(1));
    if (unit.empty()) return "";
    main = WithExtension(unit, ".c");
  }
  if (main.find('\\') == std::string::npos) main = InProjectFolder(plat::FolderOf(projectFile), main);
  return plat::ToInternalPath(main);
}

std::string ProjectFileProblem(const std::string& projectFile, std::vector<std::string>& ignored) {
  if (!plat::FileExists(projectFile)) return "Cannot open the project " + projectFile + ": there is no such file";
  const kx::TprojectIni ini(projectFile);
  if (!ini.LoadError().empty()) return ini.LoadError();
  // One of the three sections is enough, so a file that holds just [Units] still opens.
  if (!ini.SectionExists("PROJECT") && !ini.SectionExists("Target Data") && !ini.SectionExists("Units"))
    return "The project " + projectFile +
           " is damaged or no project file: it holds none of the sections [PROJECT], [Target Data] and [Units]";
  // The values read here are dropped; the calls are made for the notes they add to `ignored`,
  // which do not stop the project from opening.
  plat::ReadIntegerInRange(ini, "Units", "Count", 0, 0, kx::kMostProjectUnits, ignored);
  plat::ReadIntegerInRange(ini, "PROJECT", "Processor", 0, 0, 0xFFFF, ignored);
  return "";
}

std::string ProjectFamily(const std::string& projectFile) {
  return FamilyFromOptionString(plat::IniFile(projectFile).ReadString("Target Data", "OptionString"));
}

std::string SaveOpenedFiles(const std::string& projectFile, const std::vector<std::string>& fullNames) {
  // An empty list returns before anything is written, so the names remembered earlier stay in the
  // project file.
  if (!plat::FileExists(projectFile) || fullNames.empty()) return "";
  std::string left;
  try {
    plat::IniFile ini(projectFile);
    // The text before the change is kept for the comparison at the end. With automatic saving off,
    // the new keys gather in memory and UpdateFile writes them in one go.
    const std::string before = ini.Text();
    ini.SetAutoSave(false);
    const std::string folder = plat::FolderOf(projectFile);
    int key = 0;
    for (const std::string& name : fullNames) {
      const std::string entry = plat::RelativePath(name, folder);
      // The key advances just for names that are written. A gap in the numbers would end the list
      // early in ReadOpenedFiles.
      if (plat::IniCanHold(entry)) ini.WriteString("Opened Files", std::to_string(++key), entry);
      else left += "\n" + plat::PrintableText(name);
    }
    // The empty entry ends the list. If five names were stored and two are saved now, key 3
    // becomes empty and the old keys 4 and 5 are no longer reached.
    ini.WriteString("Opened Files", std::to_string(key + 1), "");
    // An unchanged list leaves the file alone (a read-only project included).
    if (ini.Text() != before) ini.UpdateFile();
  } catch (const plat::IniFileError& e) {
    return e.what();
  }
  return left.empty() ? "" : "These names hold a line break and are not remembered:" + left;
}

std::vector<std::string> ReadOpenedFiles(const std::string& projectFile) {
  const plat::IniFile ini(projectFile);
  const std::string folder = plat::FolderOf(projectFile);
  std::vector<std::string> names;
  for (int i = 1;; ++i) {
    const std::string name = ini.ReadString("Opened Files", std::to_string(i));
    if (name.empty()) break;
    const std::string full = InProjectFolder(folder, name);
    // The folder is tested, not the file, so a name whose file is gone still comes back if its
    // folder exists.
    if (plat::DirectoryExists(plat::FolderOf(full))) names.push_back(full);
  }
  return names;
}

std::vector<std::string> ReadOutputFileList(const std::string& file, bool fromSym) {
  std::string symbols = WithExtension(file, fromSym ? ".sym" : ".osym");
  if (!fromSym && !plat::FileExists(symbols)) symbols = WithExtension(file, ".sym");
  std::vector<std::string> list;
  for (const std::string& line : SymbolBlock(symbols, "Output Files:")) {
    // The path starts at offset 17 of the line. A line of 17 characters or fewer has no path and
    // ends the list.
    const std::string entry = plat::Trim(line.size() > 17 ? line.substr(17) : "");
    if (entry.empty()) break;
    list.push_back(entry);
  }
  return list;
}

// Without the mark, find gives npos and substr keeps the whole entry.
std::string StripLinkSuffix(const std::string& entry) { return plat::Trim(entry.substr(0, entry.find(" (link)"))); }

std::vector<std::string> ReadProjectFileList(const std::string& file, bool withLinkEntries) {
  const std::string name = plat::LowerCase(plat::NameOf(file));
  // The test looks for ".c" anywhere in the name, so "main.cof" chooses the ".sym" file as
  // "main.c" does.
  const bool sym = name.find(".sym") != std::string::npos || name.find(".c") != std::string::npos;
  const std::string symbols = WithExtension(file, sym ? ".sym" : ".osym");
  std::vector<std::string> list;
  if (!plat::FileExists(symbols)) {
    // This goes one level deep at most: the name passed on holds ".sym", so the next call takes
    // the branch below if that file is missing too.
    if (!sym) return ReadProjectFileList(WithExtension(file, ".sym"), withLinkEntries);
    return ProjectUnitEntries(WithExtension(file, ".pjt"));
  }
  for (const std::string& line : SymbolBlock(symbols, "Project Files:")) {
    const std::string entry = plat::Trim(line);
    const bool link = entry.find(" (link)") != std::string::npos;
    if (!link || withLinkEntries) list.push_back(StripLinkSuffix(entry));
  }
  return list;
}

std::string GetProjectPartName(const std::string& file) {
  const std::string symbols = WithExtension(file, ".sym");
  if (plat::FileExists(symbols)) {
    std::string part;
    // There is no break, so the last matching line wins. The prefix is 20 characters long, and up
    // to 99 characters behind it are taken. A ".sym" without such a line gives "" and the project
    // file is not asked.
    for (const std::string& line : ReadLines(symbols))
      if (line.starts_with("    Processor:      ")) part = line.substr(20, 99);
    return part;
  }
  const std::string project = WithExtension(file, ".pjt");
  if (!plat::FileExists(project)) return "";
  plat::IniFile ini(project);
  std::string part = ini.ReadString("PROJECT", "Processor_Text");
  if (part.empty()) {
    // The id is cut to 16 bits, and a missing key reads as 0.
    part = kx::DeviceNameFromId(uint16_t(ini.ReadInteger("PROJECT", "Processor", 0)));
    try {
      // Writing the name back lets the next call find it without the lookup. If the write fails,
      // the name is returned all the same.
      ini.WriteString("PROJECT", "Processor_Text", part);
    } catch (const plat::IniFileError&) {  // a read-only project keeps its file as it is
    }
  }
  return part;
}

ProjectActionStates UpdateProjectActions(const ProjectState& project) {
  ProjectActionStates s;
  s.includeDirs = true;
  if (!project.IsOpen()) return s;
  // A main file that bears the project's name has its symbols in the project's ".sym"; another
  // unit has them in its own ".osym".
  if (project.MainFileName == project.ProjectName) s.group3 = plat::FileExists(project.SymbolFile());
  else s.group3 = plat::FileExists(project.ProjectDir + project.MainFileName + ".osym");
  // The list file and call tree belong to the whole project, the statistics to the main file,
  // hence the different base names.
  s.listFile = plat::FileExists(project.BasePath() + ".lst");
  s.callTree = plat::FileExists(project.BasePath() + ".tre");
  s.statistics = plat::FileExists(project.ProjectDir + project.MainFileName + ".sta");
  return s;
}

std::string ProjectStatusText(const ProjectState& project) {
  if (!project.IsOpen()) return "";
  std::string text = "Pjt: " + project.ProjectName;
  if (project.MainFileName != project.ProjectName) text += "     Unit: " + project.MainFileName;
  return text;
}

}  // namespace shell
