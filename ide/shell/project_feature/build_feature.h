#pragma once
// The build road in the main window: Compile, Build, Build All and Clean
// through the selected compiler library, the error list filled from the
// error file, the jump to the first error, the reload of the outputs and the
// check that a project was built for the debugger.
#include <QObject>
#include <string>
#include <vector>

#include "tesk_build.h"
#include "tesk_errors.h"
#include "tesk_project.h"

namespace editor {
class TeditorFileList;
class TeditorfileBase;
}  // namespace editor

class QAction;
class QToolButton;

namespace kxui {
class Tfteskcomp;
}

namespace shell {
class ActionSet;
}

namespace shell_qt {

class Tfteskmain;
class TOutputForm;

// The build installer: every main window made afterwards gets the build
// road's commands, its Output window's jumps and the debugger's build check.
void InstallBuild();

// The build road of one main window, living as long as it does.
class BuildRoad : public QObject {
 public:
  explicit BuildRoad(Tfteskmain& main);

  void Compile1Click();
  // Build (incremental) and Build All of a project's units, then the link.
  void BuildProject(bool projectMode, bool incremental);
  void CleanProject();
  // Called by Enable Debugger: true when the project's symbol file shows a
  // build the debugger can use and is no older than the sources, or the
  // recompile it offered or made succeeded.
  bool CheckDebugBuild(bool showError);
  bool Compiling() const { return compiling_; }
  bool BuildingAll() const { return buildingAll_; }
  bool LastCompileFailed() const { return lastCompileFailed_; }
  int LastRaiseCode() const { return lastRaiseCode_; }
  // The Compile menu's items of the compilers, checked as the box selects.
  const std::vector<QAction*>& CompilerMenuItems() const { return compilerItems_; }
  // The compile status window, whose Cancel stops the compiler.
  kxui::Tfteskcomp& StatusWindow() { return *compStatus_; }
  // Opens a file and puts the cursor on a 1-based line, selecting the
  // 1-based columns when given.
  bool GotoFileLineRange(const shell::ErrorLocation& place);

 private:
  void InstallBuildHandlers();
  bool PrepareCompile(bool lockAndSpec, bool append, bool projectSymbols, const std::string& base);
  void LockCompileOutput(const std::string& file);
  bool CompileUnit(char mode, const std::string& base);
  bool RunCompiler(const shell::CompilePlan& request, const shell::FileFormats& formats);
  void FinishCompile(bool failed);
  bool BuildIsStale();
  void RefreshNavigator();
  void UpdateBuildActions();
  editor::TeditorfileBase* FileToCompileAlone();
  void AddDebugFileButton();
  void AddCompilerMenuItems();
  void BindDebugFileButton();

  Tfteskmain& main_;
  const shell::ProjectState& project_;
  shell::ActionSet& actions_;
  editor::TeditorFileList& documents_;
  TOutputForm* output_;
  kxui::Tfteskcomp* compStatus_;
  QToolButton* debugFileButton_ = nullptr;
  std::vector<QAction*> compilerItems_;
  std::vector<editor::TeditorfileBase*> lockedOutputs_;
  std::string compileReturnFile_, errorFileSpec_;
  bool compiling_ = false, buildingAll_ = false, forceIcd_ = false, lastCompileFailed_ = false;
  int lastRaiseCode_ = -1;
};

// The build road of a main window made after InstallBuild.
BuildRoad& BuildRoadOf(Tfteskmain& main);

}  // namespace shell_qt
