#pragma once
// What later parts of the IDE plug into the shell: the debugger front end,
// the tool dialogs (editor properties, user tools, project options, Find in
// Files) and the project-option helpers the build road
// reads. Until a part is installed its commands stay disabled, the debugger
// reports that it is not enabled, and the helpers give their defaults.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tesk_build.h"

class QWidget;
namespace editor {
class TeditorFileList;
}
namespace plat {
class IniFile;
}

namespace shell {

// What the project options dialog is shown on; it may change the project
// (folder and name) and its include path.
struct ProjectOptionsRequest {
  std::string projectDir, projectName, includePath;
  int page = 0;                // 0 the general page, 1 the include directories
  bool quistCompiler = false;  // the selected compiler is table entry 4
  // A new project around `mainFile` (Manual Create): the dialog writes the
  // project file; `sxCompiler` when the selected compiler is the SX family's.
  bool create = false, sxCompiler = false;
  std::string mainFile = {};
  // Set by the dialog: the compiler family of the project's part ("LUSK",
  // ...), which the main window then selects; empty: none.
  std::string compilerCode = {};
};

struct TBreakSyncItems;

// What the main window lends the Find in Files dialog, which it has made
// once at start-up: the open documents, the find history the settings keep,
// the Output window's find results and the searches of the active document.
struct FindHost {
  QWidget* window = nullptr;  // the main window, the dialog's owner
  editor::TeditorFileList* documents = nullptr;
  std::vector<std::string>* history = nullptr;
  std::function<void(const std::string& line, const std::string& file)> addResult;
  std::function<void()> clearResults;
  std::function<int()> resultCount;
  // Shows the Output window on its find results and opens the first one.
  std::function<void()> showResults;
  // The search commands on the active document (direction -1 backward, 0
  // the entire file, 1 forward).
  std::function<bool(const std::string& text, bool matchCase, int direction)> findTextInEditor;
  std::function<void(const std::string& text, bool matchCase, int direction)> findAllInEditor;
  // Sets the find dialog's direction box position (0 backward, 1 the
  // entire file, 2 forward) and "Ignore Case" the search commands use.
  std::function<void(int direction, bool ignoreCase)> setDialogSearch;
  std::function<std::string()> projectBase, includeDirs;  // empty without a project
  // Says a line in the Output window's message list and shows the window.
  std::function<void(const std::string& line)> sayInOutput;
};

struct ShellHooks {
  // Debugger front end.
  std::function<bool()> DebuggerEnabled;  // empty: never enabled
  std::function<bool()> TargetHalted;     // empty: never halted
  // Whether the session's target has a PIC24/dsPIC core (its W registers).
  std::function<bool()> RegistersPic24;  // empty: never
  // Moves the breakpoints of a file to the lines that carry the mark after an edit.
  std::function<void(const TBreakSyncItems&)> AdjustBreakpointLines;
  std::function<void()> EnableDebugger;  // empty: the Enable command stays disabled
  std::function<void()> DisableDebugger;
  // After a successful build: a debug session reloads the new program when
  // the debugger's options ask for it.
  std::function<void()> ReloadAfterCompile;
  // The mouse moved over a source editor (the main one or a floating
  // window's) showing `file` (empty without a document), in the editor's
  // pixels: the debugger's value hint follows it. Empty: no value hints.
  std::function<void(const std::string& file, int x, int y)> EditorMouseMoved;
  // Find in Files, made once when the main window is (empty: its commands
  // stay disabled and Find opens the document's own dialog). With the word
  // at the cursor (empty: the last text): the dialog in Find in Files mode,
  // or in Find mode.
  std::function<void(const FindHost&)> CreateFindInFiles;
  std::function<void(const std::string& text)> ShowFindInFiles, ShowFindDialog;
  // The part chooser of Look up Part, offering the parts of the families
  // whose compilers are installed (bit i: family i); empty when cancelled.
  std::function<std::string(uint8_t families)> SelectTargetChip;
  // Project options; true when the dialog changed the request.
  std::function<bool(ProjectOptionsRequest&)> ShowProjectOptions;
  // Project-option helpers of the tool dialogs; empty: the defaults of
  // tesk_build (ReadProjectFileFormats, ReadProjectDefines) and no processor
  // written.
  std::function<FileFormats(const std::string& projectFile, const std::string& settingsFile, bool quist)>
      ReadProjectFileFormats;
  std::function<std::string(const std::string& projectFile)> ReadProjectDefines;
  std::function<void(const std::string& projectFile)> WriteProjectProcessor;
};
ShellHooks& Hooks();

// What the documentation dialog returns; an empty template means Cancel.
struct DocumentationRequest {
  std::string templateFile, outputFile;
  bool nolist = false;  // "Include declarations inside #NOLIST"
};

// The tool dialogs these commands show (the tool-dialog subsystem installs
// them); a command whose dialog is missing stays disabled.
struct UserToolMenuEntry {
  std::string caption, hint, command;  // command: the tool's, for its program's icon
};

struct ToolDialogHooks {
  // The output file, or empty: the disassembler's listing, the data-to-C
  // text, the calibration include file (proposed beside the project whose
  // base path is given).
  std::function<std::string()> ShowDisassemblerDialog, ShowFileToC;
  std::function<std::string(const std::string& projectBase)> ShowCalibrationDialog;
  std::function<void(const std::string&projectFile)> ShowDataSheet, ShowValidFuses, ShowValidInterrupts;
  std::function<void(const std::string& cod, const std::string& dump, const std::string& list, bool option)>
      DumpCodFile;
  // "Compare Files": the comparison file written, empty when cancelled.
  std::function<std::string()> CompareFiles;
  std::function<void(const std::string& projectBase)> ShowSupportInfo;
  // The SX wizard inside the IDE: the main file made, empty when cancelled.
  std::function<std::string()> RunSxProjectWizard;
  std::function<DocumentationRequest(const std::string& projectFile)> ShowGenerateDocumentation;
  std::function<void(int slot)> RunUserToolForProject;
  std::function<bool(int slot)> IsUserToolAssigned;
  // The menu entry of a user-tool slot 1..20; an empty caption leaves the
  // slot's command hidden.
  std::function<UserToolMenuEntry(int slot)> UserToolMenuEntryOf;
};
ToolDialogHooks& ToolDialogs();
bool DebuggerEnabled();
// The helpers through their hooks, or the defaults.
FileFormats ProjectFileFormats(const std::string& projectFile, const std::string& settingsFile, bool quist);
std::string ProjectDefines(const std::string& projectFile);

}  // namespace shell
