#pragma once
// The IDE's open project without windows: the project folder, name and main
// compile file, how a project file names its main file and compiler, the
// documents remembered in it, the actions and status text that follow it,
// and the readers of the file lists the compiler writes into its symbol
// files.
#include <string>
#include <vector>

#include "project_build.h"

namespace shell {

// The main window's project.
struct ProjectState {
  std::string ProjectDir;    // folder with a trailing '/', empty without a project
  std::string ProjectName;   // name without folder and extension
  std::string MainFileName;  // main compile file without extension, relative to ProjectDir
  std::string IncludePath;
  bool ProjectLinked = false;  // [Units] Link

  bool IsOpen() const { return !ProjectDir.empty() || !ProjectName.empty(); }
  std::string BasePath() const { return ProjectDir + ProjectName; }
  std::string ProjectFile() const { return BasePath() + ".pjt"; }
  std::string SymbolFile() const { return BasePath() + ".sym"; }

  // Makes a project (or a file as a one-file project) current; an empty
  // name closes it. The project folder becomes the base of relative names
  // and the current folder. True when the project base changed.
  bool SetProject(std::string name);
  // Makes a file the main compile file.
  void SetMainFile(std::string name);
};

// The compiler family code that "+F" and its letter in a project's option
// text select, empty when there is none or the letter is unknown.
std::string FamilyFromOptionString(const std::string& options);
// The main file a project file names: [Target Data] FileList up to its
// first ';', else [Units] 1 with ".c"; relative to the project's folder.
// Empty when it names none.
std::string ProjectMainFile(const std::string& projectFile);
// Why the project file cannot be opened, "" when it can: it cannot be read,
// or it is damaged (it holds none of a project's sections). Values out of
// their range, which read as their defaults, are added to `ignored`.
std::string ProjectFileProblem(const std::string& projectFile, std::vector<std::string>& ignored);
// The [Units] entries 1..Count of a project file as written (empty ones
// left out); a Count beyond the section's keys reads only those.
using kx::ProjectUnitEntries;
// The compiler family code of a project file's [Target Data] OptionString.
std::string ProjectFamily(const std::string& projectFile);

// [Opened Files] of a project file: keys 1..n and an empty n+1 (names
// relative to the project's folder); the reader stops at the first empty or
// missing key and skips names whose folder does not exist.
// Names that cannot stand in the file (a line break) are left out. Returns
// "" when all is written (or nothing changed), else what was not and why.
std::string SaveOpenedFiles(const std::string& projectFile, const std::vector<std::string>& fullNames);
std::vector<std::string> ReadOpenedFiles(const std::string& projectFile);

// ---- the compiler's symbol files
// The "Output Files:" list of `file`'s ".sym" (fromSym) or ".osym" (else,
// falling back to ".sym"): paths relative to the project folder.
std::vector<std::string> ReadOutputFileList(const std::string& file, bool fromSym);
// The "Project Files:" list of `file`'s symbol file; " (link)" entries only
// when asked for, without their mark. Without a ".sym", the project file's
// units; without an ".osym", the ".sym".
std::vector<std::string> ReadProjectFileList(const std::string& file, bool withLinkEntries);
std::string StripLinkSuffix(const std::string& entry);
// The part of a project: the last "    Processor:      " line of its ".sym",
// else [PROJECT] Processor_Text of its ".pjt" (derived from Processor and
// written back when empty).
std::string GetProjectPartName(const std::string& file);

// ---- actions and status bar
struct ProjectActionStates {
  bool includeDirs = false;
  bool group3 = false;  // Print All, Open All, Close Project, Symbol Map
  bool listFile = false, callTree = false, statistics = false;
};
ProjectActionStates UpdateProjectActions(const ProjectState& project);
// Status panel 5: "Pjt: name", with the unit when it differs.
std::string ProjectStatusText(const ProjectState& project);

}  // namespace shell
