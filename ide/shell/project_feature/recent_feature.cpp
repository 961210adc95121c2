/*
 * Keeps the lists of recently used files and projects on screen and opens what is picked from
 * them. The constructor builds the menus first and then gives the window a set of hooks, through
 * which the lists are loaded, extended, saved and coloured. File names live in reopenFiles_ and
 * project names in the session, and a change made here to either is followed by a rebuild of its
 * menu. A pick from a menu, the pop-up or a placeholder action is turned into a path and ends in
 * OpenExistingRecent, which checks that the file exists before the window opens it.
 */
#include "recent_feature.h"

// The main window's recent files: the File pop-up under the ribbon's File
// button with its New and Open menus, the File menu's Reopen list, the
// project Reopen menu, and the opening of a recent entry.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "ani_icon.h"
#include "file_popup.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ribbon.h"
#include "tesk_recent.h"
#include "teskmain.h"
#include "utility.h"

namespace shell_qt {

namespace {

// Every item of the New and Open menus is drawn bold and larger, with a
// wide icon bar.
void MarkBoldMenuItems(QMenu& menu) {
  QFont font = menu.font();
  font.setBold(true);
  // Added to the size the menu has now, so 9 points become 12, and a second call on the same menu
  // would make 15.
  font.setPointSizeF(font.pointSizeF() + 3);
  menu.setFont(font);
  menu.setStyleSheet("QMenu { color: #404040; } QMenu::item { padding: 6px 16px 6px 40px; }");
}

}  // namespace

RecentFiles::RecentFiles(Tfteskmain& main) : QObject(&main), main_(main) {
  setObjectName("RecentFiles");
  // The hooks below work on filePopup_ and the menus, so both are built before a hook can be
  // called.
  BuildFilePopUp();
  AddReopenMenus();
  FeatureHooks& f = main_.Features();
  f.AddRecentFile = [this](const std::string& file) { AddRecentFile(file); };
  f.AddRecentProject = [this](const std::string& file) { AddRecentProject(file); };
  f.LoadRecentLists = [this](const plat::IniFile& settings) { LoadRecentFiles(settings); };
  f.SaveRecentLists = [this](plat::IniFile& ini) { filePopup_->SaveRecentLists(ini, shell::kRecentSection); };
  f.ColourFilePopUp = [this](const QColor& light, const QColor& dark) {
    // The caller picks the light and the dark colour; the third one is fixed.
    filePopup_->ApplyColours(light, dark, QColor(255, 232, 166));
  };
}

void RecentFiles::AddReopenMenus() {
  fileReopenMenu_ = main_.MenuPlace("&File")->addMenu("Reopen");
  fileReopenMenu_->setObjectName("Reopen");
  reopenMenu_ = main_.MenuPlace("&Project")->addMenu("Reopen");
  reopenMenu_->setObjectName("ProjectReopenMenu");
  // widgetForAction gives null when the action is not on page 0, and the cast keeps that null. The
  // list is then reached through the Project menu.
  auto* open = qobject_cast<QToolButton*>(main_.RibbonBar().Page(0).widgetForAction(main_.Action("ActionProjectOpen")));
  if (open) {
    open->setMenu(reopenMenu_);
    // The arrow part drops the list down, while a click on the button itself still runs
    // ActionProjectOpen.
    open->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

void RecentFiles::BuildFilePopUp() {
  newMenu_ = new QMenu("New", &main_);
  newMenu_->setObjectName("NewMenu");
  for (const char* name :
       {"NewSourceFileAction", "ProjectWizardAction", "ProjectManualAction", "NewRTFAction", "newFlowChartAction"})
    newMenu_->addAction(main_.Action(name));
  openMenu_ = new QMenu("Open", &main_);
  openMenu_->setObjectName("OpenMenu");
  openMenu_->addAction(main_.Action("OpenFileAct"));
  // Hidden, yet still an entry of the menu's action list: OpenFileAct is at 0, this at 1 and
  // OpenSourcefileAction at 2.
  openMenu_->addSeparator()->setVisible(false);
  for (const char* name : {"OpenSourcefileAction", "OpenProjectAction", "OpenOutputFileAct", "OpenRtfAction",
                           "OpenFlowChart", "OpenhexFileAction", "OpenTxtfileAction"})
    openMenu_->addAction(main_.Action(name));
  // Both titles change when their menu is about to show; until then they read "New" and "Open".
  connect(newMenu_, &QMenu::aboutToShow, this, [this] { newMenu_->setTitle("New file"); });
  connect(openMenu_, &QMenu::aboutToShow, this, [this] { openMenu_->setTitle("Open File"); });

  filePopup_ = new TFrmVIXPopUp(&main_, main_.Action("ActionFileExit"), "File");
  filePopup_->AddActionButton(main_.Action("ActionFileNew"), newMenu_);
  filePopup_->AddActionButton(main_.Action("ActionFileOpen"), openMenu_);
  filePopup_->AddActionButton(main_.Action("ActionProjectOpenAll"));
  filePopup_->AddSeparator();
  for (const char* name : {"ActionFileClose", "ActionFileCloseAll", "ActionFileSave", "ActionFileSaveAs",
                           "ActionFileSaveAll", "encryptaction"})
    filePopup_->AddActionButton(main_.Action(name));
  filePopup_->AddSeparator();
  filePopup_->AddActionButton(main_.Action("ActionFilePrint"));
  main_.RibbonBar().FileButton().OnClick = [this] { FileMenuButtonClick(); };
  shell::ActionSet& actions = main_.Actions();
  // The action and the button share one handler, so its check for a visible pop-up covers both.
  actions.SetHandler("ShowFileAct", [this] { FileMenuButtonClick(); });
  // The recent-list placeholders sit in no menu; they reopen what their
  // caption names, as the menu items do.
  for (int i = 0; i < actions.Count(); ++i) {
    const shell::ActionListId list = actions.Def(i).list;
    if (list != shell::ActionListId::MRUFiles && list != shell::ActionListId::MRUProj) continue;
    actions.SetHandler(actions.Def(i).name, [this, i, list] {
      // The caption is read when the action runs, not when the handler is set, so a placeholder
      // follows later changes of its caption.
      const std::string& caption = main_.Actions().State(i).caption;
      list == shell::ActionListId::MRUFiles ? MRUFileExecute(caption) : MRUProjExecute(caption);
    });
  }
}

void RecentFiles::FileMenuButtonClick() {
  QWidget& button = main_.RibbonBar().FileButton();
  if (filePopup_->isVisible()) return;
  // The pop-up overlaps the button by 5 pixels: under a button 30 high it starts 25 below the top.
  // The point is taken before the ribbon may collapse further down, so that step cannot shift it.
  const QPoint at = button.mapToGlobal(QPoint(0, button.height() - 5));
  // A widget outside the main window, such as one in a dialog, keeps its focus.
  if (QWidget* focus = QApplication::focusWidget(); focus && main_.isAncestorOf(focus)) focus->clearFocus();
  if (main_.Actions().State(shell::FindAction("MenuHide")).checked) {
    // SetExpanded changes the state and ApplyState then shows it, so both are needed, in this
    // order.
    main_.RibbonBar().State().SetExpanded(false);
    main_.RibbonBar().ApplyState();
  }
  filePopup_->ShowAt(at);
}

// At restore: the pop-up's lists and the Reopen menus (the File menu's from
// [reopen-mru]); the New and Open menus in bold.
void RecentFiles::LoadRecentFiles(const plat::IniFile& settings) {
  // Shows the project list the session holds at this moment, so the session has to be restored
  // first for its projects to appear.
  RefreshReopenMenu();
  filePopup_->LoadRecentLists(settings, shell::kRecentSection,
                              [this](const std::string& name) { OpenRecentEntry(name); });
  // Filled from the same section as the pop-up. The menu is a snapshot of reopenFiles_, so it is
  // rebuilt after this and not before.
  shell::LoadMenuItems(reopenFiles_, shell::kRecentSection, settings);
  RefreshFileReopenMenu();
  MarkBoldMenuItems(*newMenu_);
  MarkBoldMenuItems(*openMenu_);
}

void RecentFiles::AddRecentFile(const std::string& fileName) {
  filePopup_->AddFile(fileName, [this](const std::string& name) { OpenRecentEntry(name); });
  // The pop-up and the Reopen menu keep separate lists, so a new file has to go into both.
  shell::AddRecentMenuItem(reopenFiles_, fileName);
  RefreshFileReopenMenu();
}

// The session's project list has the project already.
void RecentFiles::AddRecentProject(const std::string& projectFile) {
  // The list belongs to the session: the entry goes in there first, and the menu is then rebuilt
  // from it. The pop-up is told separately.
  shell::AddRecentMenuItem(main_.Session().reopenProjects, projectFile);
  RefreshReopenMenu();
  filePopup_->AddProject(projectFile, [this](const std::string& name) { OpenRecentEntry(name); });
}

void RecentFiles::RefreshFileReopenMenu() {
  QMenu* menu = fileReopenMenu_;
  // Clearing deletes the actions the menu owns, and their connections with them, so no old entry
  // can still fire.
  menu->clear();
  for (const std::string& file : reopenFiles_) {
    const QString caption = QString::fromLocal8Bit(file.c_str());
    // The click passes on the stored string and not the caption, so neither the text conversion
    // nor an "&" taken as a shortcut mark can alter the path. It is a copy, since reopenFiles_ may
    // change while the menu stands.
    connect(menu->addAction(caption), &QAction::triggered, this, [this, file] { MRUFileExecute(file); });
  }
  menu->setEnabled(!reopenFiles_.empty());
}

void RecentFiles::RefreshReopenMenu() {
  QMenu* menu = reopenMenu_;
  menu->clear();
  const std::vector<std::string>& projects = main_.Session().reopenProjects;
  for (const std::string& file : projects) {
    QAction* item = menu->addAction(QString::fromLocal8Bit(file.c_str()));
    connect(item, &QAction::triggered, this, [this, file] { MRUProjExecute(file); });
  }
  // An empty list greys the submenu out instead of letting it open with nothing in it.
  menu->setEnabled(!projects.empty());
}

void RecentFiles::OpenRecentEntry(const std::string& name) {
  // The project folder is read at the click, so a bare name can lead to another file once a
  // different project is open.
  OpenExistingRecent(shell::RecentEntryPath(name, main_.Project().ProjectDir), false);
}

void RecentFiles::MRUFileExecute(const std::string& caption) {
  OpenExistingRecent(shell::MenuItemPath(caption), false);
}
// The flag sets this apart from MRUFileExecute: the path goes to OpenProject and is not opened by
// its type.
void RecentFiles::MRUProjExecute(const std::string& caption) { OpenExistingRecent(shell::MenuItemPath(caption), true); }

// A recent entry opens by its kind (a project file as the project); a
// missing one is reported and stays listed.
void RecentFiles::OpenExistingRecent(const std::string& path, bool asProject) {
  if (!plat::FileExists(path)) {
    QApplication::beep();
    kx::ShowXMessageBox(path + " not found.", "", 0);
    return;
  }
  if (asProject) main_.OpenProject(path);
  else main_.OpenFileByType(path);
}

}  // namespace shell_qt
