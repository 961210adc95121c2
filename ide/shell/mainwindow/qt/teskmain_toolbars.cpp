// The main window's toolbars: the "Standard" toolbar, the user toolbar on
// the "User " ribbon page, the toolbar form that customises them and their
// context menu; and the enabling of a command another part owns.
#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>

#include "kx_dirs.h"
#include "ribbon.h"
#include "teskmain.h"
#include "toolbar_setup.h"
#include "toolbar_setup_form.h"

namespace shell_qt {

namespace {
constexpr int kUserPage = shell::kRibbonPageCount - 1;
}

void Tfteskmain::InstallToolbarForm() {
  toolbarForm_ = new TFrmToolBar(
      actions_, [this](int i) { return qactions_[size_t(i)]; }, this);
  toolbarForm_->ShortcutsChanged = [this] {
    RebuildShortcuts();
    UpdateActions();
  };
  standard_ = new QToolBar("Standard", this);
  standard_->setObjectName("Standard");
  addToolBar(Qt::TopToolBarArea, standard_);
  QToolBar& user = ribbon_->Page(kUserPage);
  user.setObjectName("UserToolbar");
  user.setWindowTitle("User Toolbar");
  toolbarMenu_ = new QMenu(this);
  toolbarMenu_->setObjectName("ToolbarOptionsMenu");
  toolbarMenu_->addSeparator();
  toolbarMenu_->addAction("Customize Toolbar", this, [this] { toolbarForm_->CustomizeToolbar(*standard_); });
  for (QToolBar* bar : {standard_, &user}) {
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [this, bar](const QPoint& at) { toolbarMenu_->popup(bar->mapToGlobal(at)); });
  }
  actions_.SetHandler("toolbarsaction", [this] {
    toolbarForm_->exec();
    NameUserToolbar();
  });
  actions_.SetHandler("ResetToolBar", [this] { toolbarForm_->ResetToolbars(); });
}

// The desktop initialisation's first steps: the "Standard" toolbar from its
// list (hidden, small icons), the registration with the defaults saved,
// the context menu entries, then the shortcuts.
void Tfteskmain::InitToolbars() {
  toolbarForm_->BuildToolbarFromList(*standard_, shell::kStandardToolbarList);
  toolbarForm_->ShowButtonsFromList(*standard_, shell::kStandardToolbarList);
  standard_->setIconSize(QSize(16, 16));
  standard_->hide();
  toolbarForm_->RegisterToolbars({{standard_, false}, {&ribbon_->Page(kUserPage), true}}, kx::GetDesktopsFileName());
  toolbarForm_->AddToolbarMenuItems(*toolbarMenu_);
  toolbarForm_->LoadShortcutsAndCategories();
}

// The user toolbar and its ribbon page take the name typed in the form.
void Tfteskmain::NameUserToolbar() {
  const QString name = QString::fromLatin1(toolbarForm_->UserToolbarName().c_str());
  ribbon_->Page(kUserPage).setWindowTitle(name);
  ribbon_->Tabs().setTabText(kUserPage, name + " ");
}

void Tfteskmain::SetActionEnabled(const char* name, bool on) {
  const int index = shell::FindAction(name);
  if (index < 0) return;
  actions_.SetEnabled(index, on);
  if (actions_.Def(index).update == shell::Update::DebugVisible)
    actions_.SetVisible(index, actions_.State(index).enabled);
  const shell::ActionState& s = actions_.State(index);
  qactions_[size_t(index)]->setEnabled(s.enabled);
  qactions_[size_t(index)]->setVisible(s.visible);
}

}  // namespace shell_qt
