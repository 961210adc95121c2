#pragma once
// The project's commands in the main window.
#include <QObject>

#include "tesk_project.h"

namespace editor {
class TeditorFileList;
}

namespace shell_qt {

class Tfteskmain;

// The project installer: every main window made afterwards gets its project
// (project_session.h), the project's commands (Open and Close Project, Open
// and Print All Files, Project Options, Include Dirs, Manual Create, Look up
// Part), also for the navigator's menus, and the recent lists with the File
// pop-up (recent_feature.h).
void InstallProject();

// The project's commands of one main window, living as long as it does.
class ProjectCommands : public QObject {
 public:
  explicit ProjectCommands(Tfteskmain& main);

 private:
  void InstallHandlers();
  void OpenProjectCommand();
  void CloseProjectFiles();
  void OpenProjectFiles();
  // Prints the project's sources with one print dialog.
  void PrintProjectFiles();
  void ShowProjectOptions(int page);
  void Manual1Click();
  void SelectCompilerFromPart();

  Tfteskmain& main_;
  const shell::ProjectState& project_;
  editor::TeditorFileList& documents_;
};

}  // namespace shell_qt
