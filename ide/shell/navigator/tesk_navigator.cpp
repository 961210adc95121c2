/*
 * Turns a project's files on disk into the plain data the navigator displays, and keeps
 * documentation entries, agreed programs and recent projects as numbered lists in ini files.
 * BuildProjectTree combines the build lists, the units' .osym files and the documentation entries
 * into one tree of nodes, and a node's kind later decides its properties text and its visible
 * commands. The numbered lists are read through NumberedKeys, which relies on the layout the
 * writing functions use: a Count and keys from 1 upwards. Apart from ProjectList, which holds its
 * names in memory, the functions keep no state and read the files again when called.
 */
#include "tesk_navigator.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "kx_dirs.h"
#include "platform/datetime.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tesk_project.h"
#include "tesk_project_build.h"
#include "tesk_symbols.h"

namespace shell {

// Stands between the item texts in CollapsedPath. A separator that could occur within a text would
// let two different paths give the same string.
const char* const kCollapsedPathSeparator = "--/`^`\\.\\_/--";

namespace {

std::string BareName(const std::string& path) {
  std::string n = plat::NameOf(plat::ToInternalPath(path));
  kx::StripKnownExtension(n);
  return n;
}

NavigatorNode Node(const std::string& file, const std::string& text, int kind) {
  NavigatorNode n;
  n.obj.file = file;
  n.obj.kind = kind;
  n.text = text;
  return n;
}

// Names in the project's lists may be relative to its folder; this makes them comparable by giving
// them full paths. A name that is already absolute keeps its place.
std::string Absolute(const std::string& folder, const std::string& name) {
  const std::string n = plat::ToInternalPath(name);
  return plat::IsAbsolutePath(n) ? n : plat::JoinPath(folder, n);
}

void AddOutputs(NavigatorNode& parent, const std::string& folder, const std::vector<std::string>& files) {
  for (const std::string& f : files) parent.children.push_back(Node(Absolute(folder, f), plat::NameOf(f), kNavOutput));
}

int64_t FileSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  return in ? int64_t(in.tellg()) : -1;
}

// A last line without a line break still counts: "a\nb" and "a\nb\n" both give 2, and an empty
// file gives 0.
std::string LineCount(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "???";
  int64_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return std::to_string(lines);
}

std::string SizeText(const std::string& file) {
  const int64_t size = FileSize(file);
  return size < 0 ? "???" : std::to_string(SizeInK(size)) + "K";
}

// The numbers n = 1 ... Count of a section's keys n that the file holds, in
// ascending order: a Count larger than the file costs nothing.
std::vector<long long> NumberedKeys(const plat::IniFile& ini, const char* section) {
  const long long count = ini.ReadInteger(section, "Count", 0);
  std::vector<long long> numbers;
  for (const std::string& key : ini.ReadSection(section)) {
    // Letting only digits through skips companion keys such as 3T, and at most 18 digits always
    // fit a long long, so stoll cannot throw for overflow.
    if (key.empty() || key.size() > 18 || key.find_first_not_of("0123456789") != std::string::npos) continue;
    const long long n = std::stoll(key);
    // Writing the number back rejects forms such as 01: callers look the key up as to_string(n)
    // and would not find it under that spelling.
    if (n >= 1 && n <= count && std::to_string(n) == key) numbers.push_back(n);
  }
  // Sorted as numbers, so 10 comes after 9 and not after 1; the sort also brings duplicates
  // together for unique.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace

ProjectTree BuildProjectTree(std::string base) {
  if (plat::LowerCase(kx::FileExtOf(base)) == "pjt") base.resize(base.size() - 4);
  const std::string folder = plat::FolderOf(base);
  ProjectTree tree;
  tree.root = Node(base, BareName(base), kNavProject);
  NavigatorNode source = Node("", "Source", kNavSourceFolder);
  const BuildFileLists lists = GetBuildFileLists(base, false);
  for (const std::string& unit : lists.units) {
    const std::string unitPath = Absolute(folder, unit);
    NavigatorNode node = Node(unitPath, BareName(unit), kNavUnit);
    std::vector<std::string> files = ReadProjectFileList(unitPath + ".osym", false);
    // A unit without a file list, such as one not compiled yet, still shows its own source file.
    if (files.empty()) files.push_back(unit + ".c");
    for (const std::string& f : files) {
      // FileNumber returns positions in this list, so its order matters. A header listed by two
      // units is entered twice, and the first position is the one found. The search compares
      // exactly, so it needs the same full path.
      tree.projectFiles.push_back(Absolute(folder, f));
      node.children.push_back(Node(Absolute(folder, f), plat::NameOf(f), kNavSource));
    }
    tree.units.push_back(unit);
    source.children.push_back(node);
  }
  NavigatorNode output = Node("", "Output", kNavOutputFolder);
  AddOutputs(output, folder, ReadOutputFileList(base, true));
  // Starts at 1: the first unit gets no node here, and the project's own outputs were added
  // directly under the folder above. Units without an .osym file or without outputs are left out.
  for (size_t i = 1; i < lists.units.size(); ++i) {
    const std::string unitPath = Absolute(folder, lists.units[i]);
    if (!plat::FileExists(unitPath + ".osym")) continue;
    const std::vector<std::string> files = ReadOutputFileList(unitPath, false);
    if (files.empty()) continue;
    NavigatorNode unit = Node(unitPath, BareName(lists.units[i]), kNavUnit);
    AddOutputs(unit, folder, files);
    output.children.push_back(unit);
  }
  NavigatorNode docs = Node("", "Documentation", kNavDocFolder);
  for (const TfileObj& entry : ReadDocumentation(base + ".pjt")) {
    NavigatorNode n = Node(entry.file, DocumentationText(entry), entry.kind);
    // Node fills in only the file and kind; copying the whole entry also brings the title and
    // program, which are needed to open it.
    n.obj = entry;
    docs.children.push_back(n);
  }
  // The order is relied on elsewhere: MarkMainUnit takes child 0 as "Source", and CollapseTree
  // closes the nodes in children 0 and 1.
  tree.root.children = {source, output, docs};
  return tree;
}

int FileNumber(const ProjectTree& tree, const std::string& file) {
  const auto it = std::find(tree.projectFiles.begin(), tree.projectFiles.end(), file);
  return it == tree.projectFiles.end() ? -1 : int(it - tree.projectFiles.begin());
}

// The first four categories stand in the same order as lists, so index i serves both, and 4 takes
// the built-in entries of whatever sort. The result points into data and is valid only until its
// entries are replaced or destroyed.
std::vector<IdentifierCategory> BuildIdentifierTree(const TesymFileData& data) {
  std::vector<IdentifierCategory> tree = {
      {"Functions", {}}, {"Variables", {}}, {"Types", {}}, {"Defines", {}}, {"Built in Identifiers", {}}};
  const TesymFileData::TdefList* lists[] = {&data.Functions(), &data.Variables(), &data.Types(), &data.Defines()};
  for (size_t i = 0; i < std::size(lists); ++i)
    for (const TlineData* e : *lists[i])
      if (e->Scope != kScopeBuiltIn) tree[i].entries.push_back(e);
  for (int i = 0; i < data.Count(); ++i)
    if (data.GetEntry(i).Scope == kScopeBuiltIn) tree[4].entries.push_back(&data.GetEntry(i));
  return tree;
}

std::pair<std::string, int> IdentifierLocation(const TlineData& entry, const std::string& base) {
  const std::vector<std::string> files = ReadProjectFileList(base + ".osym", true);
  const std::string folder = plat::FolderOf(base);
  // Tested before the file number, which is not looked at for a built-in entry: it leads to the
  // project's first file without a line.
  if (entry.Scope == kScopeBuiltIn) return {files.empty() ? "" : Absolute(folder, files[0]), 0};
  // A number outside the list, as when the symbol files do not match, gives an empty name, which
  // the caller takes as nothing to open.
  if (entry.FileNo < 0 || size_t(entry.FileNo) >= files.size()) return {"", 0};
  return {Absolute(folder, files[size_t(entry.FileNo)]), entry.LineNo};
}

std::string CollapsedPath(const std::vector<std::string>& textsToRoot) {
  std::string path;
  for (size_t i = 0; i < textsToRoot.size(); ++i) path += (i ? kCollapsedPathSeparator : "") + textsToRoot[i];
  return path;
}

std::vector<TfileObj> ReadDocumentation(const std::string& projectFile) {
  const plat::IniFile ini(projectFile);
  std::vector<TfileObj> entries;
  // Entry 3 is spread over four keys: 3 for the file, 3T for the title, 3E for the program and 3W
  // for the way it is opened. An entry without a file name is skipped.
  for (const long long n : NumberedKeys(ini, "Documentation")) {
    const std::string key = std::to_string(n);
    TfileObj e;
    e.file = ini.ReadString("Documentation", key);
    if (e.file.empty()) continue;
    e.title = ini.ReadString("Documentation", key + "T");
    e.program = ini.ReadString("Documentation", key + "E");
    const long long kind = ini.ReadInteger("Documentation", key + "W", 0);
    // A value outside 0 to 2 becomes 0, so a hand-edited file cannot give an entry the kind of
    // another sort of node.
    e.kind = kind >= 0 && kind <= 2 ? int(kind) : 0;
    entries.push_back(e);
  }
  return entries;
}

// Numbers the entries from 1 without gaps, whatever their numbers were when read. Keys above the
// new Count are not removed, but NumberedKeys does not read them back.
void SaveDocumentation(const std::string& projectFile, const std::vector<TfileObj>& entries) {
  plat::IniFile ini(projectFile);
  ini.WriteInteger("Documentation", "Count", static_cast<long long>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string key = std::to_string(i + 1);
    ini.WriteString("Documentation", key, entries[i].file);
    ini.WriteString("Documentation", key + "T", entries[i].title);
    ini.WriteString("Documentation", key + "E", entries[i].program);
    ini.WriteInteger("Documentation", key + "W", entries[i].kind);
  }
}

std::string DocumentationText(const TfileObj& entry) {
  return entry.kind == kNavDocProgram ? entry.title + "  (opened by " + entry.program + ")" : entry.title;
}

namespace {
constexpr const char* kAgreedPrograms = "Documentation Programs";
}  // namespace

std::string DocumentationProgramPath(const std::string& program, const std::string& projectFolder) {
  const std::string name = plat::ToInternalPath(program);
  if (name.empty()) return "";
  // A name with a slash is a path, counted from the project folder if relative, and is not looked
  // up in PATH.
  if (name.find('/') != std::string::npos) {
    const std::string path = plat::FullPath(plat::IsAbsolutePath(name) ? name : plat::JoinPath(projectFolder, name));
    return plat::FileExists(path) ? path : "";
  }
  const std::string folders = plat::GetEnv("PATH").value_or("");
  // Takes PATH apart at the colons. For "/bin:/usr/bin", 13 characters long, the parts start at 0
  // and 5, and from = 14 ends the loop. The <= lets the last part, which has no colon behind it,
  // take part.
  for (size_t from = 0; from <= folders.size();) {
    const size_t end = std::min(folders.find(':', from), folders.size());
    const std::string folder = folders.substr(from, end - from), path = plat::JoinPath(folder, name);
    // Empty and relative folders in PATH are passed over, so the result does not depend on the
    // current directory. The file must also be executable for this user.
    if (plat::IsAbsolutePath(folder) && plat::FileExists(path) && ::access(path.c_str(), X_OK) == 0) return path;
    from = end + 1;
  }
  return "";
}

bool DocumentationProgramAgreed(const plat::IniFile& settings, const std::string& projectFile,
                                const std::string& programPath) {
  for (const long long n : NumberedKeys(settings, kAgreedPrograms)) {
    const std::string key = std::to_string(n);
    // Both the project and the full program path have to match exactly. Looking through the whole
    // section allows several agreed programs per project.
    if (settings.ReadString(kAgreedPrograms, key) == projectFile &&
        settings.ReadString(kAgreedPrograms, key + "E") == programPath)
      return true;
  }
  return false;
}

void AgreeToDocumentationProgram(plat::IniFile& settings, const std::string& projectFile,
                                 const std::string& programPath) {
  if (DocumentationProgramAgreed(settings, projectFile, programPath)) return;
  // The new number is also the new Count: with a Count of 2, this writes Count=3, 3 for the
  // project and 3E for the program.
  const std::string key = std::to_string(settings.ReadInteger(kAgreedPrograms, "Count", 0) + 1);
  // Automatic saving is off during the three writes, so that UpdateFile stores them together and
  // not a Count whose entry is still incomplete.
  settings.SetAutoSave(false);
  settings.WriteString(kAgreedPrograms, "Count", key);
  settings.WriteString(kAgreedPrograms, key, projectFile);
  settings.WriteString(kAgreedPrograms, key + "E", programPath);
  settings.SetAutoSave(true);
  settings.UpdateFile();
}

std::string DocumentationProgramQuestion(const std::string& projectFile, const TfileObj& entry,
                                         const std::string& programPath) {
  return "The project " + projectFile + " opens its document \"" + entry.title + "\" (" + entry.file +
         ") with the program\n\n" + programPath + "\n\nRun this program? The answer is kept for this project.";
}

void ProjectList::Load(const plat::IniFile& settings) {
  files_.clear();
  for (const long long i : NumberedKeys(settings, "ProjectList"))
    if (std::string f = settings.ReadString("ProjectList", std::to_string(i)); !f.empty()) files_.push_back(f);
}

void ProjectList::Save(plat::IniFile& settings) const {
  std::vector<std::string> kept;  // a name with a line break cannot stand in the file
  std::copy_if(files_.begin(), files_.end(), std::back_inserter(kept),
               [](const std::string& f) { return plat::IniCanHold(f); });
  // Count and numbers come from the filtered list, so a name left out makes no gap.
  settings.WriteInteger("ProjectList", "Count", static_cast<long long>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) settings.WriteString("ProjectList", std::to_string(i + 1), kept[i]);
}

void ProjectList::Note(const std::string& projectFile) {
  // The comparison ignores case, so a project noted again in another spelling moves to the front
  // with the new spelling and is not listed twice.
  std::erase_if(files_, [&](const std::string& f) { return plat::EqualsIgnoreCase(f, projectFile); });
  files_.insert(files_.begin(), projectFile);
}

void ProjectList::Remove(size_t index) {
  if (index < files_.size()) files_.erase(files_.begin() + std::ptrdiff_t(index));
}

size_t ProjectList::Move(size_t index, bool up) {
  if (index >= files_.size()) return index;
  // Stops at both ends, where the entry is swapped with itself. Of three entries, moving 0 down
  // gives 1 and moving 2 down stays at 2. The size is at least 1 here because of the range test
  // above.
  const size_t to = up ? (index == 0 ? 0 : index - 1) : std::min(index + 1, files_.size() - 1);
  std::swap(files_[index], files_[to]);
  return to;
}

std::string ProjectListText(const std::string& projectFile) { return BareName(projectFile); }

std::string FileDateText(const std::string& file) {
  const auto time = plat::FileModificationTime(file);
  if (!time) return "???";
  const plat::CivilTime t = plat::DecodeDateTime(plat::DateTimeFromUnix(*time));
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%s-%02d %02d:%02d", t.day, plat::MonthShortName(t.month), t.year % 100, t.hour,
                t.minute);
  return text;
}

int64_t SizeInK(int64_t bytes) {
  // Whole kilobytes rounded down, except that 128 to 1023 bytes count as 1: 127 gives 0, 128 gives
  // 1, 1500 gives 1 and 2048 gives 2.
  const int64_t k = (bytes / 128) / 8;
  return k == 0 && bytes >= 128 ? 1 : k;
}

std::string OutputDescription(const std::string& file) {
  static const std::pair<const char*, const char*> table[] = {
      {"LST", "C/ASM List file"},        {"HEX", "Intel HEX file"},       {"COD", "Microchip Debug File"},
      {"COF", "COFF Debug file"},        {"STA", "Statistics text file"}, {"SYM", "Project Symbol text file"},
      {"OSYM", "Unit Symbol text file"}, {"TRE", "Call tree text file"},  {"O", "Relocatable Object file"},
      {"ERR", "Error message text file"}};
  // Compared in upper case, so the extension's spelling does not matter. An unknown one gives an
  // empty text, which leaves an empty line in PropertiesText.
  const std::string ext = plat::UpperCase(kx::FileExtOf(file));
  for (const auto& [e, text] : table)
    if (ext == e) return text;
  return "";
}

// Project and unit nodes hold a path without extension, so the symbol file whose date shows the
// last compilation is found by appending one. Other nodes name the file itself. Folder headings
// reach the default and have no text.
std::string PropertiesText(const TfileObj& node) {
  const std::string& f = node.file;
  switch (node.kind) {
    case kNavDocInIde:
    case kNavDocDefault:
    case kNavDocProgram: return f + "\nLast Changed: " + FileDateText(f) + "\nSize: " + SizeText(f);
    case kNavProject: return f + "\nLast Compiled: " + FileDateText(f + ".sym") + "\n";
    case kNavUnit: return f + "\nLast Compiled: " + FileDateText(f + ".osym") + "\n";
    case kNavSource: return f + "\nLast Changed: " + FileDateText(f) + "\nLines: " + LineCount(f);
    case kNavOutput:
      return f + "\n" + OutputDescription(f) + "\nLast Changed: " + FileDateText(f) + "\nSize: " + SizeText(f);
    default: return "";
  }
}

// The lists hold node kinds as plain numbers, so they have to be changed along with the kNav
// constants. Command 2, for instance, shows for kind 5 but not for kind 0. Codes without a case,
// such as 15 and 16, show for every kind. The answer also enables the files toolbar's buttons 0, 1
// and 2.
bool PopupItemVisible(int command, int kind) {
  auto in = [kind](std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  };
  switch (command) {
    case 0: return in({0, 1, 2, 5, 6, 10});
    case 1: return in({0, 1, 2, 4, 5, 7, 8});
    case 2: return in({4, 5, 7});
    case 5: return in({0, 1, 2, 4, 7, 9});
    case 6:
    case 10: return kind == kNavUnit;
    case 7:
    case 8: return in({4, 5, 7, 8});
    case 9: return in({4, 8, 10});
    case 11:
    case 12:
    case 13: return in({4, 5, 7});
    case 14: return in({0, 1, 2, 4, 5, 6, 10});
    default: return true;
  }
}

}  // namespace shell
