// The main window's recent files: the File pop-up under the ribbon's File
// button with its New and Open menus, the File menu's Reopen list, and the
// opening of a recent entry.
#include <QAction>
#include <QApplication>
#include <QMenu>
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
  font.setPointSizeF(font.pointSizeF() + 3);
  menu.setFont(font);
  menu.setStyleSheet("QMenu { color: #404040; } QMenu::item { padding: 6px 16px 6px 40px; }");
}

}  // namespace

void Tfteskmain::BuildFilePopUp() {
  newMenu_ = new QMenu("New", this);
  newMenu_->setObjectName("NewMenu");
  for (const char* name :
       {"NewSourceFileAction", "ProjectWizardAction", "ProjectManualAction", "NewRTFAction", "newFlowChartAction"})
    newMenu_->addAction(Action(name));
  openMenu_ = new QMenu("Open", this);
  openMenu_->setObjectName("OpenMenu");
  openMenu_->addAction(Action("OpenFileAct"));
  openMenu_->addSeparator()->setVisible(false);
  for (const char* name : {"OpenSourcefileAction", "OpenProjectAction", "OpenOutputFileAct", "OpenRtfAction",
                           "OpenFlowChart", "OpenhexFileAction", "OpenTxtfileAction"})
    openMenu_->addAction(Action(name));
  connect(newMenu_, &QMenu::aboutToShow, this, [this] { newMenu_->setTitle("New file"); });
  connect(openMenu_, &QMenu::aboutToShow, this, [this] { openMenu_->setTitle("Open File"); });

  filePopup_ = new TFrmVIXPopUp(this, Action("ActionFileExit"), "File");
  filePopup_->AddActionButton(Action("ActionFileNew"), newMenu_);
  filePopup_->AddActionButton(Action("ActionFileOpen"), openMenu_);
  filePopup_->AddActionButton(Action("ActionProjectOpenAll"));
  filePopup_->AddSeparator();
  for (const char* name : {"ActionFileClose", "ActionFileCloseAll", "ActionFileSave", "ActionFileSaveAs",
                           "ActionFileSaveAll", "encryptaction"})
    filePopup_->AddActionButton(Action(name));
  filePopup_->AddSeparator();
  filePopup_->AddActionButton(Action("ActionFilePrint"));
  ribbon_->FileButton().OnClick = [this] { FileMenuButtonClick(); };
  actions_.SetHandler("ShowFileAct", [this] { FileMenuButtonClick(); });
  // The recent-list placeholders sit in no menu; they reopen what their
  // caption names, as the menu items do.
  for (int i = 0; i < actions_.Count(); ++i) {
    const shell::ActionListId list = actions_.Def(i).list;
    if (list != shell::ActionListId::MRUFiles && list != shell::ActionListId::MRUProj) continue;
    actions_.SetHandler(actions_.Def(i).name, [this, i, list] {
      const std::string& caption = actions_.State(i).caption;
      list == shell::ActionListId::MRUFiles ? MRUFileExecute(caption) : MRUProjExecute(caption);
    });
  }
}

void Tfteskmain::FileMenuButtonClick() {
  QWidget& button = ribbon_->FileButton();
  if (filePopup_->isVisible()) return;
  const QPoint at = button.mapToGlobal(QPoint(0, button.height() - 5));
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
  if (actions_.State(shell::FindAction("MenuHide")).checked) {
    ribbon_->State().SetExpanded(false);
    ribbon_->ApplyState();
  }
  filePopup_->ShowAt(at);
}

// At restore: the pop-up's lists and the Reopen menu from [reopen-mru]; the
// New and Open menus in bold.
void Tfteskmain::LoadRecentFiles(const plat::IniFile& settings) {
  filePopup_->LoadRecentLists(settings, shell::kRecentSection,
                              [this](const std::string& name) { OpenRecentEntry(name); });
  shell::LoadMenuItems(reopenFiles_, shell::kRecentSection, settings);
  RefreshFileReopenMenu();
  MarkBoldMenuItems(*newMenu_);
  MarkBoldMenuItems(*openMenu_);
}

void Tfteskmain::AddRecentFile(const std::string& fileName) {
  filePopup_->AddFile(fileName, [this](const std::string& name) { OpenRecentEntry(name); });
  shell::AddRecentMenuItem(reopenFiles_, fileName);
  RefreshFileReopenMenu();
}

void Tfteskmain::RefreshFileReopenMenu() {
  fileReopenMenu_->clear();
  for (const std::string& file : reopenFiles_) {
    const QString caption = QString::fromLocal8Bit(file.c_str());
    connect(fileReopenMenu_->addAction(caption), &QAction::triggered, this, [this, file] { MRUFileExecute(file); });
  }
  fileReopenMenu_->setEnabled(!reopenFiles_.empty());
}

void Tfteskmain::OpenRecentEntry(const std::string& name) {
  OpenExistingRecent(shell::RecentEntryPath(name, project_.ProjectDir), false);
}

void Tfteskmain::MRUFileExecute(const std::string& caption) { OpenExistingRecent(shell::MenuItemPath(caption), false); }
void Tfteskmain::MRUProjExecute(const std::string& caption) { OpenExistingRecent(shell::MenuItemPath(caption), true); }

// A recent entry opens by its kind (a project file as the project); a
// missing one is reported and stays listed.
void Tfteskmain::OpenExistingRecent(const std::string& path, bool asProject) {
  if (!plat::FileExists(path)) {
    QApplication::beep();
    kx::ShowXMessageBox(path + " not found.", "", 0);
    return;
  }
  if (asProject) OpenProject(path);
  else OpenFileByType(path);
}

}  // namespace shell_qt
