#pragma once
// "Project Options" without its window: the four pages' state loaded from
// the project file (or the settings file), the rules of their controls, the
// .def files of the global defines, and "Apply", which creates the first
// source when asked, copies an example, and writes the project file with
// its whole skeleton and, when asked, the defaults into the settings file.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "tesk_build.h"

namespace tools {

constexpr int kDefineRows = 9;
struct DefineRow {
  std::string name, value;
};
using DefineRows = std::array<DefineRow, kDefineRows>;

// What the dialog is opened on.
struct ProjectOptionsSetup {
  std::string projectDir, projectName;  // name without ".pjt"; empty: no project
  std::string sourceFile;               // offered when the project lists no source
  std::string includePath;              // the include path in force, ";"-separated
  std::string mainSourceName;           // the IDE's main source without ".c" (may be empty)
  std::string settingsFile;             // tesk.ini
  std::string installDir, examplesDir, devicesDir, driversDir;
  kx::DeviceSet families = 0;  // the installed compiler families
  bool sxCompiler = false;     // the SX compiler is the chosen one
  bool pic24 = false;          // the chosen family is PIC24/dsPIC: list features, no list style
  bool projectWizard = false;  // the 8-bit project wizard is there
  std::string ProjectFile() const { return projectName.empty() ? "" : projectDir + projectName + ".pjt"; }
};

// The four pages and the lines below them.
struct ProjectOptions {
  // "Files"
  std::vector<std::string> parts;
  std::string part;
  std::vector<std::string> sources;  // as listed: relative to the project folder, or full
  bool multipleUnits = false, linkSeparately = false;
  // "Include Files"
  std::vector<std::string> includes;
  // "Global Defines"
  bool definesEnabled = false;
  DefineRows defines;
  // "Output Files": list = style (bits 0-1) + Mach Code 4, SFR Names 8,
  // Symbols 16, Interpret 32.
  shell::FileFormats formats;
  bool pic24 = false;
  // "Project Filename" (shown only for a named project) and the default box.
  bool showProjectPath = false;
  std::string projectPath;
  bool makeDefault = false;
};

// Fills the pages; `problem` names a file that could not be read as
// settings (the pages then show the defaults).
ProjectOptions LoadProjectOptions(const ProjectOptionsSetup& setup, std::string& problem);

// The IDE's main source name + ".c", or "noname.c".
std::string DefaultSourceName(const std::string& mainSourceName);
// The first source created for a part: its header, an empty main().
std::string NewSourceText(const std::string& part);
// "Add" on the source page: empty when a file may be added, else the message.
std::string SourceAddRefusal(const ProjectOptions& options);
// "Multiple Compilation Units": "Link Separately" only with it.
void SetMultipleUnits(ProjectOptions& options, bool on);
// The include text split at every ";" (empty pieces kept; the last needs none).
std::vector<std::string> SplitIncludePath(const std::string& text);
// Every entry followed by ";".
std::string JoinIncludePath(const std::vector<std::string>& entries);
// The include page's "Default": the installation's "fe" and "fh" where
// "fe" exists, else the suite's device and driver folders.
std::vector<std::string> DefaultIncludeDirs(const std::string& installDir, const std::string& devicesDir,
                                            const std::string& driversDir);
// The "Error File" choice and its two boxes.
void SetErrorFormat(shell::FileFormats& formats, int format);
// The output page's "Default" (force COFF is kept).
void SetDefaultOutputFiles(shell::FileFormats& formats);

// .def files: "#define name value" lines. Load fills the rows from 1 with
// the first nine (a name without a value keeps its name, value empty) and
// empties the rest; both false with `error` naming the file.
bool SaveDefinesFile(const std::string& path, const DefineRows& rows, std::string& error);
bool LoadDefinesFile(const std::string& path, DefineRows& rows, std::string& error);

// Writes the pages into `file` (the project file, or the settings file
// without `full`); `projectFolder` is the folder the source entries are
// relative to. Nothing is written on failure (false, `error` names the file).
bool WriteProjectOptions(const std::string& file, bool full, const ProjectOptions& options,
                         const std::string& projectFolder, std::string& error);

// The questions "Apply" may ask; the dialog answers them with windows,
// tests with scripts.
struct ApplyQuestions {
  std::function<bool(const std::string& question)> confirm;  // true: Yes
  // A folder for the example copy, starting at `start`; false: cancelled.
  std::function<bool(const std::string& start, const std::string& source, std::string& folder)> browseFolder;
};
struct ApplyResult {
  std::string projectDir, projectName, includePath;
  std::string compilerCode;  // the chosen part's family ("LUSK", ...); empty when unknown
};
// "Apply": false with `error` when a file could not be written (the pages
// are kept and the dialog stays open).
bool ApplyProjectOptions(ProjectOptions& options, const ProjectOptionsSetup& setup, const ApplyQuestions& ask,
                         ApplyResult& result, std::string& error);

}  // namespace tools
