#pragma once
// The main window's recent lists and its File pop-up.
#include <QObject>
#include <string>
#include <vector>

class QColor;
class QMenu;

namespace plat {
class IniFile;
}

namespace shell_qt {

class Tfteskmain;
class TFrmVIXPopUp;

// The recent files and projects of one main window, living as long as it
// does: the File pop-up under the ribbon's File button with its New and Open
// menus, the File menu's Reopen list, the project Reopen menu, and the
// opening of a recent entry. The project installer makes it.
class RecentFiles : public QObject {
 public:
  explicit RecentFiles(Tfteskmain& main);

  TFrmVIXPopUp& FilePopUp() { return *filePopup_; }
  QMenu& NewMenu() { return *newMenu_; }
  QMenu& OpenMenu() { return *openMenu_; }
  // The project menu's Reopen list (the ribbon's Open Project button drops
  // it down) and the File menu's.
  QMenu& ReopenMenu() { return *reopenMenu_; }
  QMenu& FileReopenMenu() { return *fileReopenMenu_; }
  // Shows the File pop-up under the ribbon's File button.
  void FileMenuButtonClick();
  // Opens a recent entry of the File pop-up (a bare name from the project
  // folder) or of the Reopen menu; a missing file is reported.
  void OpenRecentEntry(const std::string& name);
  void MRUFileExecute(const std::string& caption);
  void MRUProjExecute(const std::string& caption);

 private:
  void BuildFilePopUp();
  void AddReopenMenus();
  void LoadRecentFiles(const plat::IniFile& settings);
  void AddRecentFile(const std::string& fileName);
  void AddRecentProject(const std::string& projectFile);
  void RefreshFileReopenMenu();
  void RefreshReopenMenu();
  void OpenExistingRecent(const std::string& path, bool asProject);

  Tfteskmain& main_;
  QMenu *newMenu_ = nullptr, *openMenu_ = nullptr, *reopenMenu_ = nullptr, *fileReopenMenu_ = nullptr;
  std::vector<std::string> reopenFiles_;  // the File menu's Reopen, newest first
  TFrmVIXPopUp* filePopup_ = nullptr;
};

}  // namespace shell_qt
