#pragma once
// The project navigator without windows: the files tree of a project (its
// units with their sources, its output files, its documentation entries),
// the numbering of the project's sources, the list of recent projects, the
// documentation entries of the project file and the information texts.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat {
class IniFile;
}

namespace shell {

class TesymFileData;
struct TlineData;

enum NavigatorKind {
  kNavDocInIde = 0,
  kNavDocDefault = 1,
  kNavDocProgram = 2,
  kNavProject = 4,
  kNavUnit = 5,
  kNavSource = 6,
  kNavSourceFolder = 7,
  kNavOutputFolder = 8,
  kNavDocFolder = 9,
  kNavOutput = 10
};

// A node of the trees and of the project list.
struct TfileObj {
  std::string file, title, program;
  int kind = kNavProject;
};
struct NavigatorNode {
  TfileObj obj;
  std::string text;
  std::vector<NavigatorNode> children;
};

struct ProjectTree {
  NavigatorNode root;
  std::vector<std::string> units;         // the unit pop-up's entries, in tree order
  std::vector<std::string> projectFiles;  // the sources of all units: their positions number them
};
// The files tree of a project base (folder + name; a ".pjt" is removed).
ProjectTree BuildProjectTree(std::string base);
// The position of a file among the project's sources, -1 when absent.
int FileNumber(const ProjectTree& tree, const std::string& file);
// The path of a node that a rebuild keeps collapsed: its text, then the
// separator and each parent's text up to the root.
std::string CollapsedPath(const std::vector<std::string>& textsToRoot);
extern const char* const kCollapsedPathSeparator;

// ---- the identifier tree
struct IdentifierCategory {
  const char* caption;
  std::vector<const TlineData*> entries;
};
// "Functions", "Variables", "Types", "Defines" (entries not built in, in
// list order) and "Built in Identifiers" (in file order).
std::vector<IdentifierCategory> BuildIdentifierTree(const TesymFileData& data);
// Where an identifier of the project `base` is declared: the file its file
// number names in the project's symbol files (the first file for a
// built-in one) and its line; an empty file when there is none.
std::pair<std::string, int> IdentifierLocation(const TlineData& entry, const std::string& base);

// [Documentation] of a project file: n, nT, nE, nW.
std::vector<TfileObj> ReadDocumentation(const std::string& projectFile);
void SaveDocumentation(const std::string& projectFile, const std::vector<TfileObj>& entries);
// The tree's text of a documentation entry: its title, and for an entry
// opened by a program of its own, that program.
std::string DocumentationText(const TfileObj& entry);

// A program that a project file names for a documentation entry runs only
// once the user has seen its path and agreed to it for that project. The
// agreements live in the user's settings ([Documentation Programs]: n the
// project file, nE the program), never in the project file.
// The file an entry's program stands for: a name with a '/' taken from the
// project's folder, one without looked up in the absolute folders of PATH;
// "" when no such program is found.
std::string DocumentationProgramPath(const std::string& program, const std::string& projectFolder);
bool DocumentationProgramAgreed(const plat::IniFile& settings, const std::string& projectFile,
                                const std::string& programPath);
void AgreeToDocumentationProgram(plat::IniFile& settings, const std::string& projectFile,
                                 const std::string& programPath);
// The question asked before the first run.
std::string DocumentationProgramQuestion(const std::string& projectFile, const TfileObj& entry,
                                         const std::string& programPath);

// The recent projects of the Projects page, kept in [ProjectList].
class ProjectList {
 public:
  void Load(const plat::IniFile& settings);
  void Save(plat::IniFile& settings) const;
  // Puts a project file at the top (once: compared ignoring case).
  void Note(const std::string& projectFile);
  void Remove(size_t index);
  // Exchanges an entry with its neighbour; the index it moved to.
  size_t Move(size_t index, bool up);
  const std::vector<std::string>& Files() const { return files_; }

 private:
  std::vector<std::string> files_;
};
// The text an entry of the list shows: the name without folder and extension.
std::string ProjectListText(const std::string& projectFile);

// ---- Properties
// "dd-MMM-yy hh:mm" of a file's time, "???" for a missing file.
std::string FileDateText(const std::string& file);
// Size in K: (bytes div 128) div 8, at least 1 from 128 bytes on.
int64_t SizeInK(int64_t bytes);
// "Intel HEX file" and the other descriptions of output files by extension.
std::string OutputDescription(const std::string& file);
// The information balloon of a node.
std::string PropertiesText(const TfileObj& node);
// Whether a files-tree pop-up item shows for a node kind; items by their
// command code (0 open ... 14 properties; 15, 16 always).
bool PopupItemVisible(int command, int kind);

}  // namespace shell
