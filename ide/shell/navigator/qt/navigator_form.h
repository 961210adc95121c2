#pragma once
// The project navigator: the tool panel with the project's files tree, the
// list of recent projects and the identifiers; its commands reach the main
// window through the callbacks it is given.
#include <QDockWidget>
#include <QPoint>
#include <functional>
#include <string>

#include "tesk_navigator.h"
#include "tesk_navigator_view.h"
#include "tesk_symbols.h"

class QActionGroup;
class QListWidget;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;

namespace shell_qt {

class Tftesknavigate : public QDockWidget, public shell::NavigatorView {
 public:
  explicit Tftesknavigate(QWidget* parent);

  // What the main window does for the navigator.
  struct Callbacks {
    std::function<void(const std::string& file, int line)> openFile;  // set_editor_pos
    std::function<void(const std::string& projectFile)> openProject;
    std::function<void(const std::string& unit)> setMainFile;
    std::function<void(bool projectMode, bool incremental)> build;
    std::function<void()> deleteOutputFiles, findInFiles, openAllSource, printAllSource;
    std::function<void(const std::string& unitFile)> compileUnit;
  } callbacks;

  void RefreshProjectTree(const std::string& projectBase) override;
  void ClearTrees() override;
  void NoteRecentProject(const std::string& projectFile) override;
  void SetMainUnit(const std::string& mainUnit, const std::string& projectBase) override;
  // The symbol data the identifier tree shows (the main window's).
  void SetSymbolData(shell::TesymFileData* data) { symbols_ = data; }
  void RefreshIdentifierTree(const std::string& projectBase);
  void NavigatorCommand(int code, Page page);
  void LoadProjectList(const plat::IniFile& settings);
  void SaveProjectList(plat::IniFile& settings) const override { projects_.Save(settings); }
  void ShowPage(Page page);
  int ShownPage() const override;
  int FileNumber(const std::string& file) const override { return shell::FileNumber(tree_, file); }

  QTreeWidget& FilesTree() { return *files_; }
  QListWidget& ProjectsList() { return *projectList_; }
  QTreeWidget& Identifiers() { return *identifiers_; }
  // The Compile button's unit pop-up: one radio item per unit, the main unit checked.
  QMenu& UnitMenu() { return *unitMenu_; }
  // The files toolbar's command of a code.
  QAction* FilesToolbarAction(int code) const;
  // The text the last Properties command showed.
  const std::string& LastInformation() const { return information_; }
  // Where information balloons appear: by the last right-button press on a list.
  QPoint BalloonPoint() const { return balloonAt_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenIdentifier(QTreeWidgetItem* item);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const shell::NavigatorNode& node);
  shell::TfileObj Selected() const;
  void RefreshProjectList();
  void MarkMainUnit();
  void ShowFilesMenu(const QPoint& at);
  void ShowInformation(const std::string& text);
  void FilesCommand(int code);
  void ProjectsCommand(int code);
  void AddDocumentation();
  // Opens a documentation entry with the program it names, once the user
  // has agreed to that program for this project.
  void OpenWithProgram(const shell::TfileObj& entry);
  void CollapseTree();
  void RefreshUnitMenu();
  void ApplyPopupRulesToToolbar(int kind);

  QTabWidget* pages_ = nullptr;
  QTreeWidget* files_ = nullptr;
  QListWidget* projectList_ = nullptr;
  QTreeWidget* identifiers_ = nullptr;
  shell::ProjectTree tree_;
  shell::ProjectList projects_;
  std::string base_, mainUnit_, information_;
  shell::TesymFileData* symbols_ = nullptr;
  QMenu* unitMenu_ = nullptr;
  QActionGroup* unitGroup_ = nullptr;
  QToolBar* filesToolbar_ = nullptr;
  QPoint balloonAt_;
};

}  // namespace shell_qt
