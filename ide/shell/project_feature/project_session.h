#pragma once
// The project a main window shows: made current, its main unit, opened with
// the documents it remembers, and the commands that follow its state.
#include <QObject>
#include <string>

namespace shell {
class ActionSet;
struct ProjectState;
}  // namespace shell

namespace shell_qt {

class Tfteskmain;

// The project of one main window, living as long as it does; it lends the
// window its SetProject, SetMainFile, OpenProject and SaveOpenedFiles
// (FeatureHooks). Made by the project installer (project_feature.h).
class ProjectSession : public QObject {
 public:
  explicit ProjectSession(Tfteskmain& main);

  // A file or a project file made the project (empty: none).
  void SetProject(const std::string& name);
  void SetMainFile(const std::string& name);
  // Opens a project file: its compiler, its main file (and the documents it
  // remembers when Recall Open Files is on); the index of the main file's
  // document, or -1 (a save question cancelled, or no main file).
  int OpenProject(const std::string& projectFile);
  // Remembers the open documents in the project file (saving them first
  // when `ask`).
  void SaveOpenedFiles(bool ask);

 private:
  void InstallHandlers();
  void ReopenProjectFiles();

  Tfteskmain& main_;
  shell::ProjectState& project_;
  shell::ActionSet& actions_;
};

// The commands that follow the project's files (Include Dirs, Open and Print
// All, the list, map, call tree and statistics views).
void UpdateProjectActions(Tfteskmain& main);
// The recent lists after a project opened, was made or was built.
void AddRecentProject(Tfteskmain& main, const std::string& projectFile);
// Project Options' include path, for the project and the session.
void SetIncludePath(Tfteskmain& main, const std::string& path);

}  // namespace shell_qt
