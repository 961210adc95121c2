/*
 * Saves, loads and lists named window layouts. A desktop's data goes into the desktops file under
 * a section prefix made from its name, while the list of names lives in the settings file and is
 * mirrored in names_, the box and the menu. Save and Load hand the toolbars and debug windows to
 * the callbacks in DesktopParts, skipping those not set, and leave the Output and Debug windows to
 * the dock layout. Commands that change the list finish with LoadList, so that names_ matches the
 * file again.
 */
#include "desktops.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "tesk_actions.h"
#include "tesk_desktops.h"
#include "utility.h"

namespace shell_qt {

namespace {

constexpr uint32_t kSelectDesktopHelp = 20405;

QSize ScreenSize() {
  // Without a primary screen the default panel sizes are still computed, from 1024 by 768.
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

// Writes the in-memory file, with a message when that fails.
void WriteOut(plat::IniFile& ini) {
  try {
    ini.UpdateFile();
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The desktop was not saved: ") + e.what());
  }
}

// Runs a change of tesk.ini; a write that fails gives a message naming the file.
void WriteSettings(const std::function<void(plat::IniFile&)>& change) {
  plat::IniFile settings(kx::GetSettingsFileName());
  try {
    change(settings);
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The desktop list was not saved: ") + e.what());
  }
}

// The desktop name question through the shared prompter: editable takes any
// name, pick-only one of the listed names.
bool SelectDesktopName(const std::vector<std::string>& names, bool editable, int index, const std::string& title,
                       std::string& name) {
  const int start = shell::SelectDesktopIndex(names, editable, index, name);
  std::string answer = start >= 0 ? names[size_t(start)] : name;
  if (!kx::InputTextBox("Desktop:", title, answer, kSelectDesktopHelp)) return false;
  answer = plat::Trim(answer);
  if (answer.empty()) return false;
  if (!editable) {
    // The answer is matched without regard to case, but the listed spelling is returned: "debug"
    // yields "Debug" if that is in the list. DeleteCommand depends on this, because it then
    // compares names exactly.
    const auto listed = std::find_if(names.begin(), names.end(),
                                     [&](const std::string& n) { return plat::EqualsIgnoreCase(n, answer); });
    if (listed == names.end()) return false;
    answer = *listed;
  }
  name = answer;
  return true;
}

}  // namespace

Desktops::Desktops(DockLayout& layout, DesktopParts parts, QComboBox& box, QMenu& menu)
    : layout_(layout), parts_(std::move(parts)), box_(box), menu_(menu) {}

// The Output window at the bottom; a first run saves the two default
// desktops, the second with the Debug window at the right.
void Desktops::Init(bool firstRun, std::string& debugDesktop) {
  const QSize screen = ScreenSize();
  layout_.DockIntoPanel(*parts_.output, shell::kPanelBottom);
  parts_.output->show();
  // A quarter of the screen height, for example 270 on a screen 1080 high.
  layout_.Panels().Resized(shell::kPanelBottom, screen.height() / 4);
  layout_.ShowDockPanel(shell::kPanelBottom, true);
  if (!firstRun) {
    LoadList();
    // The screen of the last session comes back whole: the Debug window too
    // when it showed (beside the Output window in a host, say).
    Load(shell::kLastDesktop, true);
    return;
  }
  if (parts_.putDebugWindowsBack) parts_.putDebugWindowsBack();
  // The plain desktop has to be saved before the Debug window is shown and docked below, or both
  // defaults would hold the same layout.
  SaveListed(shell::kDefaultDesktop);
  parts_.debug->show();
  if (parts_.putDebugWindowsBack) parts_.putDebugWindowsBack();
  layout_.DockIntoPanel(*parts_.debug, shell::kPanelRight);
  // On a screen 1920 wide this is 633.6, rounded to 634.
  layout_.Panels().Resized(shell::kPanelRight, int(std::lround(screen.width() * 0.33)));
  layout_.ShowDockPanel(shell::kPanelRight, true);
  // Comes before the save, which stores the toolbars too, so that the hidden toolbar becomes part
  // of the debugging desktop.
  if (parts_.hideStandardToolbar) parts_.hideStandardToolbar();
  SaveListed(shell::kDefaultDebugDesktop);
  debugDesktop = shell::kDefaultDebugDesktop;
  // The Debug window was shown only to be recorded in the second desktop; the first session starts
  // with it hidden.
  parts_.debug->hide();
  LoadList();
}

void Desktops::SaveListed(const std::string& name) {
  Save(name);
  WriteSettings([&name](plat::IniFile& s) { shell::AddDesktopName(s, name); });
}

// The section names "OutputForm" and "fteskdebug" must match those in LoadLayout; otherwise the
// windows would not find their stored places and would fall back to the default panels.
void Desktops::SaveLayout(plat::IniFile& desktops, const std::string& prefix) {
  layout_.SaveFormDockState(desktops, *parts_.output, prefix + "OutputForm");
  layout_.SaveFormDockState(desktops, *parts_.debug, prefix + "fteskdebug");
  if (parts_.saveDebugWindows) parts_.saveDebugWindows(desktops, prefix);
  layout_.SavePanels(desktops, prefix);
}

// A window without a stored place gets its default one: Output at the bottom, Debug at the right.
// The Output window follows its stored visibility, the Debug window only when
// storedDebugVisibility is set. The panels come last, once the windows have been assigned to them.
void Desktops::LoadLayout(const plat::IniFile& desktops, const std::string& prefix, bool storedDebugVisibility) {
  layout_.ForgetTabHosts();
  if (!layout_.LoadFormDockState(desktops, *parts_.output, true, prefix + "OutputForm")) {
    layout_.StartTabHost(*parts_.output);
    layout_.DockIntoPanel(*parts_.output, shell::kPanelBottom);
  }
  if (!layout_.LoadFormDockState(desktops, *parts_.debug, storedDebugVisibility, prefix + "fteskdebug"))
    layout_.DockIntoPanel(*parts_.debug, shell::kPanelRight);
  if (parts_.loadDebugWindows) parts_.loadDebugWindows(desktops, prefix);
  layout_.LoadPanels(desktops, prefix);
}

void Desktops::Save(const std::string& name) {
  plat::IniFile desktops(kx::GetDesktopsFileName());
  // Changes collect in memory, and WriteOut writes them together at the end, with one message if
  // that fails.
  desktops.SetAutoSave(false);
  // Stops before anything is written, since saving after a failed read could replace the other
  // desktops with this one alone.
  if (!desktops.LoadError().empty()) {
    kx::ShowErrorDialog(desktops.LoadError());
    return;
  }
  const std::string prefix = shell::DesktopPrefix(name);
  if (parts_.saveToolbars) parts_.saveToolbars(desktops, prefix);
  shell::WriteDesktopHeader(desktops, name, false);
  SaveLayout(desktops, prefix);
  WriteOut(desktops);
}

void Desktops::Load(const std::string& name, bool storedDebugVisibility) {
  // A refused load returns before any window is touched, and `loaded` is not called either.
  if (parts_.closing && parts_.closing()) return;
  // Hiding the Debug window on the way must not disable the debugger.
  const bool disableEnabled = parts_.disableDebugger && parts_.disableDebugger->isEnabled();
  if (parts_.disableDebugger) parts_.disableDebugger->setEnabled(false);
  loading_ = true;  // drawing goes on: a frozen top-level window is never drawn again under X
  parts_.output->hide();
  plat::IniFile desktops(kx::GetDesktopsFileName());
  const std::string prefix = shell::DesktopPrefix(name);
  if (parts_.loadToolbars) parts_.loadToolbars(desktops, prefix);
  LoadLayout(desktops, prefix, storedDebugVisibility);
  if (parts_.loadDebugVisibility) parts_.loadDebugVisibility(desktops, prefix);
  loading_ = false;
  // Puts back the remembered state instead of simply enabling, so a command that was already
  // disabled stays disabled.
  if (parts_.disableDebugger) parts_.disableDebugger->setEnabled(disableEnabled);
  if (parts_.loaded) parts_.loaded();
}

void Desktops::LoadList() {
  plat::IniFile settings(kx::GetSettingsFileName());
  names_ = shell::LoadDesktopList(settings);
  box_.clear();
  for (const std::string& n : names_) box_.addItem(QString::fromLatin1(n.c_str()));
  bool afterTop = false;
  // actions() returns a copy of the list, so removing entries inside the loop does not disturb it.
  // The flag is updated after the test, which keeps the "DesktopListTop" item itself and removes
  // what follows it. Without an item of that name, old entries would stay and each call would add
  // the list again.
  for (QAction* item : menu_.actions()) {
    if (afterTop) {
      menu_.removeAction(item);
      // Deletion waits for the event loop, so an action whose triggered signal is still being
      // handled is not destroyed under it.
      item->deleteLater();
    }
    afterTop |= item->objectName() == "DesktopListTop";
  }
  for (const std::string& n : shell::DesktopMenuOrder(names_)) {
    QAction* item = menu_.addAction(QString::fromLatin1(n.c_str()));
    // The handler captures this, so the object must outlive the menu's entries.
    QObject::connect(item, &QAction::triggered, &menu_,
                     [this, item] { Load(plat::ReplaceAll(item->text().toStdString(), "&", "")); });
  }
}

// Compares exactly, including case, unlike the name question.
bool Desktops::Listed(const std::string& name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

// The debugDesktop handler keeps a reference, so the caller's string, like this object, must live
// as long as the handlers can run.
void Desktops::InstallCommands(shell::ActionSet& actions, std::string& debugDesktop) {
  actions.SetHandler("SaveDeskTopAction", [this] { SaveCommand(); });
  actions.SetHandler("DeleteDesktop", [this] { DeleteCommand(); });
  actions.SetHandler("DebugDesktopAct", [this, &debugDesktop] { PickDebugDesktop(debugDesktop); });
}

void Desktops::SaveCommand() {
  std::string name = box_.currentText().toStdString();
  if (!SelectDesktopName(names_, true, -1, "Enter Desktop Name", name)) return;
  SaveListed(name);
  LoadList();
}

void Desktops::DeleteCommand() {
  std::string name = box_.currentText().toStdString();
  if (!SelectDesktopName(names_, false, -1, "Delete desktop", name)) return;
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) {
      // The position in names_ is passed on as the position in the settings list, so names_ must
      // still mirror the file as LoadList read it.
      WriteSettings([i](plat::IniFile& s) { shell::DeleteDesktopName(s, int(i)); });
      plat::IniFile desktops(kx::GetDesktopsFileName());
      desktops.SetAutoSave(false);
      if (parts_.eraseToolbars) parts_.eraseToolbars(desktops, shell::DesktopPrefix(name));
      WriteOut(desktops);
      break;
    }
  LoadList();
}

void Desktops::PickDebugDesktop(std::string& debugDesktop) {
  // Works on a copy, so cancelling the question leaves the session's choice as it was. When the
  // current name is not in the list, index stays -1.
  std::string name = debugDesktop;
  int index = -1;
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) index = int(i);
  if (SelectDesktopName(names_, false, index, "Select Debug Desktop", name)) debugDesktop = name;
}

}  // namespace shell_qt
