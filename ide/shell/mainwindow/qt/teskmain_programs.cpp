// The main window's side of the programs it starts: the project, the
// documents and the cursor the handlers of shell::TeskPrograms use.
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "tesk_programs.h"
#include "tesk_project.h"
#include "teskfileass_form.h"
#include "teskmain.h"
#include "utility.h"

namespace shell_qt {

// Connects the programs the window starts with its project and documents. It fills a ProgramHost
// with callbacks, moves it into a new TeskPrograms and lets that object install its handlers in
// actions_. Callbacks must therefore be set before the move. Documents pass through them as
// indexes into documents_, with -1 when a file did not open.
void Tfteskmain::InstallProgramHandlers() {
  shell::ProgramHost host;
  host.ProjectBase = [this] { return project_.BasePath(); };
  host.PartName = [this] { return project_.IsOpen() ? shell::GetProjectPartName(project_.BasePath()) : std::string(); };
  host.CloseAll = [this] { return CloseAll1Click(); };
  host.OpenFile = [this](const std::string& file) {
    editor::TeditorfileBase* d = doopenfile(file);
    // Looked up by the document's own name, because doopenfile may have opened a copy of the file
    // asked for.
    return d ? documents_.IndexOfFile(d->FullName) : -1;
  };
  host.ShowPlain = [this](int index) {
    editor::TeditorfileBase& d = *documents_.GetItem(index);
    editor::ActivateEditorFile(d);
    d.SetHighlighting(false);
  };
  host.OpenReadOnly = [this](const std::string& file, const std::string& caption) {
    editor::TeditorfileBase* d = doopenreadonly(file, 'R');
    if (!d) return -1;
    if (d->TabIndex() >= 0) d->Tabs->SetCaption(d->TabIndex(), " " + caption);
    return documents_.IndexOfFile(d->FullName);
  };
  host.BusyCursor = [](bool on) {
    // Qt keeps override cursors on a stack, so each call with true needs one with false.
    on ? QApplication::setOverrideCursor(Qt::WaitCursor) : QApplication::restoreOverrideCursor();
  };
  host.ShowMessage = [](const std::string& message) { kx::ShowXMessageBox(message, "TESK", 1); };
  programs_ = std::make_unique<shell::TeskPrograms>(std::move(host));
  programs_->launcher().UrlOpener = [](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  programs_->Install(actions_);
  actions_.SetHandler("FileAssoAct", [this] { ShowFileAssociations(this); });
  // "Compiler news" is a menu item of its own, outside the action catalogue.
  for (QAction* menu : menus_->actions())
    if (menu->menu() && menu->text() == "In&ternet") {
      // The menu is found by its title, ampersand included; under another title the item would not
      // be added.
      QAction* news = menu->menu()->addAction("Compiler news");
      news->setObjectName("Compilernews1");
      connect(news, &QAction::triggered, this, [this] { programs_->CompilerNews(); });
    }
  // OpenDebugView reads this state to choose between the COFF dump and the hex dump.
  actions_.SetEnabled(shell::FindAction("ActionViewCOFF"),
                      plat::FindPathIgnoringCase(plat::JoinPath(kx::GetInstallDir(), "vixcoff")).has_value());
}

}  // namespace shell_qt
