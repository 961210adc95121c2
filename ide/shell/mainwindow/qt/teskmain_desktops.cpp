// Desktops of the main window: the default desktops of the first start,
// saving and loading a desktop's dock layout, the desktop list and its
// commands, and the dock panels.
#include <algorithm>
#include <cmath>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>

#include "dock_forms.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tesk_desktops.h"
#include "teskmain.h"
#include "toolbar_setup.h"
#include "toolbar_setup_form.h"
#include "utility.h"

namespace shell_qt {

namespace {

Qt::DockWidgetArea AreaOf(int panel) {
  switch (panel) {
    case shell::kPanelLeft: return Qt::LeftDockWidgetArea;
    case shell::kPanelRight: return Qt::RightDockWidgetArea;
    default: return Qt::BottomDockWidgetArea;
  }
}

int PanelOf(Qt::DockWidgetArea area) {
  switch (area) {
    case Qt::LeftDockWidgetArea: return shell::kPanelLeft;
    case Qt::RightDockWidgetArea: return shell::kPanelRight;
    default: return shell::kPanelBottom;
  }
}

shell::Rect RectOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect QRectOf(const shell::Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QSize ScreenSize() {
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

}  // namespace

DebugWindowHooks& DebugHooks() {
  static DebugWindowHooks hooks;
  return hooks;
}

std::vector<TDockForm*> Tfteskmain::DockForms() const {
  std::vector<TDockForm*> forms{output_, debug_};
  if (DebugHooks().DebugWindows)
    for (TDockForm* f : DebugHooks().DebugWindows()) forms.push_back(f);
  return forms;
}

void Tfteskmain::ShowPanelOf(TDockForm& form) {
  if (!form.isFloating() && dockWidgetArea(&form) != Qt::NoDockWidgetArea)
    ShowDockPanel(PanelOf(dockWidgetArea(&form)), true);
}

void Tfteskmain::DockIntoPanel(TDockForm& form, int panel) {
  form.setFloating(false);
  addDockWidget(AreaOf(panel), &form);
}

void Tfteskmain::ShowOutputWindow() {
  ShowDockForm(*output_);
  ShowPanelOf(*output_);
}

// The Output command is checked while the window shows.
void Tfteskmain::SyncOutputAction() {
  const int i = shell::FindAction("erroraction");
  actions_.SetChecked(i, IsDockFormShowing(*output_));
  qactions_[size_t(i)]->setChecked(actions_.State(i).checked);
}

void Tfteskmain::RefreshPanelClients() {
  for (int p = 0; p < shell::kPanelCount; ++p) {
    int count = 0;
    for (TDockForm* f : DockForms())
      if (f && f->parentWidget() == this && !f->isHidden() && !f->isFloating() && PanelOf(dockWidgetArea(f)) == p)
        ++count;
    panels_.SetVisibleClients(p, count);
  }
}

void Tfteskmain::ShowDockPanel(int panel, bool show) {
  RefreshPanelClients();
  panels_.Show(panel, show);
  std::vector<QDockWidget*> docks;
  for (TDockForm* f : DockForms())
    if (f->parentWidget() == this && !f->isHidden() && !f->isFloating() && PanelOf(dockWidgetArea(f)) == panel)
      docks.push_back(f);
  if (panels_.Size(panel) <= 1) {
    for (QDockWidget* d : docks) d->hide();
    return;
  }
  if (docks.empty()) return;
  const Qt::Orientation o = panel == shell::kPanelBottom ? Qt::Vertical : Qt::Horizontal;
  resizeDocks({docks.front()}, {panels_.Size(panel)}, o);
}

// ---- placements

void Tfteskmain::SaveFormDockState(plat::IniFile& desktops, TDockForm& form, const std::string& section) {
  shell::FormPlacement p;
  p.bounds = RectOf(form.geometry());
  p.visible = !form.isHidden();
  p.docked = !form.isFloating();
  if (TFloatingDockHost* host = FloatingHostOf(form)) {
    const bool tabbed = host->Kind() == shell::HostKind::Tabbed;
    p.site = tabbed ? shell::DockSiteKind::TabHost : shell::DockSiteKind::ConjoinHost;
    p.hostTag = host->Number();
    p.tabHostTag = -1;
    p.hostBounds = RectOf(host->geometry());
    p.hostVisible = !host->isHidden();
  } else if (p.docked) {
    const int panel = PanelOf(dockWidgetArea(&form));
    const QList<QDockWidget*> tabbed = tabifiedDockWidgets(&form);
    if (tabbed.isEmpty()) {
      p.site = shell::DockSiteKind::Panel;
      p.hostTag = panel;
      p.orientation = panel == shell::kPanelBottom ? 1 : 2;
    } else {
      // The forms tabbed together are pages of one numbered host.
      int number = 0;
      for (QDockWidget* other : tabbed)
        if (auto it = tabHostOf_.find(static_cast<TDockForm*>(other)); it != tabHostOf_.end()) number = it->second;
      if (auto it = tabHostOf_.find(&form); it != tabHostOf_.end()) number = it->second;
      if (!number) number = hosts_.NewHost(shell::HostKind::Tabbed);
      tabHostOf_[&form] = number;
      p.site = shell::DockSiteKind::TabHost;
      p.hostTag = number;
      p.tabHostTag = panel;
      p.hostBounds = p.bounds;
      p.hostVisible = p.visible;
    }
  }
  shell::SaveFormPlacement(desktops, section, p);
}

bool Tfteskmain::LoadFormDockState(const plat::IniFile& desktops, TDockForm& form, bool readVisibility,
                                   const std::string& section) {
  shell::FormPlacement p;
  if (!shell::LoadFormPlacement(desktops, section, p)) return false;
  const bool visible = readVisibility ? p.visible : !form.isHidden();
  switch (p.site) {
    case shell::DockSiteKind::Floating:
      form.setFloating(true);
      form.setGeometry(QRectOf(p.bounds));
      break;
    case shell::DockSiteKind::ConjoinHost:
      RestoreInFloatingHost(form, p, shell::HostKind::SideBySide, visible);
      return true;
    case shell::DockSiteKind::Panel: DockIntoPanel(form, p.hostTag); break;
    case shell::DockSiteKind::TabHost: {
      if (p.tabHostTag < 0 || p.tabHostTag >= shell::kPanelCount) {
        tabHostOf_.erase(&form);
        RestoreInFloatingHost(form, p, shell::HostKind::Tabbed, visible);
        return true;
      }
      hosts_.Restored(shell::HostKind::Tabbed, p.hostTag);
      TDockForm* first = nullptr;
      for (const auto& [other, number] : tabHostOf_)
        if (number == p.hostTag && other != &form) first = other;
      tabHostOf_[&form] = p.hostTag;
      if (first) {
        tabifyDockWidget(first, &form);
      } else if (p.tabHostTag >= 0 && p.tabHostTag < shell::kPanelCount) {
        DockIntoPanel(form, p.tabHostTag);
      } else {
        form.setFloating(true);
        form.setGeometry(QRectOf(p.hostBounds));
      }
      break;
    }
    case shell::DockSiteKind::Custom: return form.RestoreCustomDock(visible, p.hostTag);
    default: return true;
  }
  form.setVisible(visible);
  return true;
}

TFloatingDockHost* Tfteskmain::FloatingHost(shell::HostKind kind, int number) const {
  for (TFloatingDockHost* host : findChildren<TFloatingDockHost*>(Qt::FindDirectChildrenOnly))
    if (host->Kind() == kind && host->Number() == number && !host->Forms().empty()) return host;
  return nullptr;
}

// A form stored in a floating host: in the open host of its number or a new
// one at the stored bounds; a side-by-side form goes beside the host's first
// form on the side its stored place says.
void Tfteskmain::RestoreInFloatingHost(TDockForm& form, const shell::FormPlacement& p, shell::HostKind kind,
                                       bool visible) {
  hosts_.Restored(kind, p.hostTag);
  TFloatingDockHost* host = FloatingHost(kind, p.hostTag);
  if (!host) {
    host = new TFloatingDockHost(kind, p.hostTag, *this);
    host->setGeometry(QRectOf(p.hostBounds));
  }
  std::vector<TDockForm*> forms = host->Forms();
  std::erase(forms, &form);
  const QRect place = QRectOf(p.bounds);
  form.setProperty("storedPlace", place);
  int zone = shell::kZoneCentre;
  if (!forms.empty() && kind == shell::HostKind::SideBySide) {
    const QRect first = forms.front()->property("storedPlace").toRect();
    zone = place.left() >= first.right()   ? shell::kZoneRight
           : place.right() <= first.left() ? shell::kZoneLeft
           : place.top() >= first.bottom() ? shell::kZoneBottom
                                           : shell::kZoneTop;
  }
  host->Dock(form, nullptr, zone);
  form.setVisible(visible);
  host->setVisible(p.hostVisible);
}

void Tfteskmain::DropOnForm(TDockForm& target, TDockForm& dropped, const QPoint& at) {
  const int zone = shell::DockZone(at.x(), at.y(), target.width(), target.height()).code;
  if (zone == shell::kZoneNone) return;
  if (TFloatingDockHost* host = FloatingHostOf(target)) {
    // A tabbed host takes the form as a page, a side-by-side one beside the
    // target.
    if (host->Kind() == shell::HostKind::SideBySide && zone == shell::kZoneCentre) return;
    host->Dock(dropped, &target, zone);
    dropped.show();
    return;
  }
  if (!target.isFloating()) {
    // In a panel the dropped form goes beside the target there, or onto it
    // as a page.
    addDockWidget(dockWidgetArea(&target), &dropped);
    dropped.setFloating(false);
    const Qt::Orientation o = zone == shell::kZoneTop || zone == shell::kZoneBottom ? Qt::Vertical : Qt::Horizontal;
    if (zone == shell::kZoneCentre) {
      tabifyDockWidget(&target, &dropped);
    } else {
      splitDockWidget(&target, &dropped, o);
    }
    return;
  }
  // Two floating forms: the centre makes a tabbed host of them, a side
  // strip a side-by-side one.
  const shell::HostKind kind = zone == shell::kZoneCentre ? shell::HostKind::Tabbed : shell::HostKind::SideBySide;
  auto* host = new TFloatingDockHost(kind, hosts_.NewHost(kind), *this);
  host->setGeometry(target.geometry());
  host->Dock(target, nullptr, shell::kZoneNone);
  host->Dock(dropped, &target, zone);
  target.show();
  dropped.show();
  host->show();
}

// A dock form let go after a drag of its title moved it: dropped on the
// form under the mouse (a floating one or one in a host before one in a
// panel), if any; hosts that a form left with one are dissolved.
void Tfteskmain::NoteDockFormMouse(QObject* watched, const QMouseEvent& mouse) {
  auto* form = dynamic_cast<TDockForm*>(watched);
  if (!form || mouse.button() != Qt::LeftButton) return;
  const QPoint place = form->mapToGlobal(QPoint(0, 0));
  if (mouse.type() == QEvent::MouseButtonPress) {
    pressedForm_ = form;
    pressedFormPlace_ = place;
    return;
  }
  if (mouse.type() != QEvent::MouseButtonRelease || pressedForm_ != form) return;
  pressedForm_ = nullptr;
  if (place == pressedFormPlace_) return;  // a click, not a drag
  const QPoint at = mouse.globalPosition().toPoint();
  QPointer<TDockForm> target;
  for (TDockForm* other : DockForms())
    if (other != form && other->isVisible() && other->rect().contains(other->mapFromGlobal(at)) &&
        (!target || other->isFloating() || FloatingHostOf(*other)))
      target = other;
  // After the form's own drag has ended.
  QMetaObject::invokeMethod(
      this,
      [this, target, dropped = QPointer<TDockForm>(form), at] {
        if (target && dropped) DropOnForm(*target, *dropped, target->mapFromGlobal(at));
        DissolveLoneHosts();
      },
      Qt::QueuedConnection);
}

// Hosts left with one form (after a desktop was loaded or a form was
// dragged out) let it float.
void Tfteskmain::DissolveLoneHosts() {
  for (TFloatingDockHost* host : findChildren<TFloatingDockHost*>(Qt::FindDirectChildrenOnly)) host->CloseIfAlone();
}

void Tfteskmain::SaveDockLayout(plat::IniFile& desktops, const std::string& prefix) {
  SaveFormDockState(desktops, *output_, prefix + "OutputForm");
  SaveFormDockState(desktops, *debug_, prefix + "fteskdebug");
  if (DebugHooks().SaveLayout) DebugHooks().SaveLayout(desktops, prefix);
  shell::DockSites sites;
  RefreshPanelClients();
  for (int p = 0; p < shell::kPanelCount; ++p) {
    const int size = panels_.VisibleClients(p) ? panels_.Size(p) : 0;
    sites[size_t(p)].width = p == shell::kPanelBottom ? width() : size;
    sites[size_t(p)].height = p == shell::kPanelBottom ? size : height();
  }
  const QByteArray state = saveState();
  sites[shell::kPanelLeft].data.assign(state.constData(), size_t(state.size()));
  shell::SaveDockSites(desktops, prefix + "Dock Sites", sites);
}

void Tfteskmain::LoadDockLayout(const plat::IniFile& desktops, const std::string& prefix) {
  tabHostOf_.clear();  // the desktop numbers its own tabbed hosts
  if (!LoadFormDockState(desktops, *output_, true, prefix + "OutputForm")) {
    tabHostOf_[output_] = hosts_.NewHost(shell::HostKind::Tabbed);
    DockIntoPanel(*output_, shell::kPanelBottom);
  }
  if (!LoadFormDockState(desktops, *debug_, false, prefix + "fteskdebug")) DockIntoPanel(*debug_, shell::kPanelRight);
  if (DebugHooks().LoadLayout) DebugHooks().LoadLayout(desktops, prefix);
  DissolveLoneHosts();
  const shell::DockSites sites = shell::LoadDockSites(desktops, prefix + "Dock Sites");
  if (!sites[shell::kPanelLeft].data.empty())
    restoreState(QByteArray(sites[shell::kPanelLeft].data.data(), qsizetype(sites[shell::kPanelLeft].data.size())));
  panels_.Resized(shell::kPanelLeft, sites[shell::kPanelLeft].width);
  panels_.Resized(shell::kPanelBottom, sites[shell::kPanelBottom].height);
  panels_.Resized(shell::kPanelRight, sites[shell::kPanelRight].width);
  RefreshPanelClients();
  for (int p : {shell::kPanelLeft, shell::kPanelRight, shell::kPanelBottom})
    if (panels_.VisibleClients(p) > 0) ShowDockPanel(p, true);
}

// ---- desktops

void Tfteskmain::InitDesktops(bool firstRun) {
  const QSize screen = ScreenSize();
  InitToolbars();
  DockIntoPanel(*output_, shell::kPanelBottom);
  output_->show();
  panels_.Resized(shell::kPanelBottom, screen.height() / 4);
  ShowDockPanel(shell::kPanelBottom, true);
  if (firstRun) {
    if (DebugHooks().PutWindowsBack) DebugHooks().PutWindowsBack();
    SaveDesktop(shell::kDefaultDesktop);
    WriteSettings([](plat::IniFile& s) { shell::AddDesktopName(s, shell::kDefaultDesktop); });
    debug_->show();
    if (DebugHooks().PutWindowsBack) DebugHooks().PutWindowsBack();
    DockIntoPanel(*debug_, shell::kPanelRight);
    panels_.Resized(shell::kPanelRight, int(std::lround(screen.width() * 0.33)));
    ShowDockPanel(shell::kPanelRight, true);
    standard_->hide();
    SaveDesktop(shell::kDefaultDebugDesktop);
    WriteSettings([](plat::IniFile& s) { shell::AddDesktopName(s, shell::kDefaultDebugDesktop); });
    session_.debugDesktop = shell::kDefaultDebugDesktop;
    debug_->hide();
    LoadDesktopList();
  } else {
    LoadDesktopList();
    LoadDesktop(shell::kLastDesktop);
  }
  ApplyAppearance(session_.toolbarStyle, menuScheme_);
}

void Tfteskmain::WMRestoreDesktop(bool firstRun, int code) {
  if (code == kLastSessionDesktop) LoadDesktop(shell::kLastDesktop);
  else InitDesktops(firstRun);
}

void Tfteskmain::SaveDesktop(const std::string& name) {
  plat::IniFile desktops(kx::GetDesktopsFileName());
  desktops.SetAutoSave(false);
  if (!desktops.LoadError().empty()) {
    kx::ShowErrorDialog(desktops.LoadError());
    return;
  }
  toolbarForm_->SaveDesktopToolbars(desktops, shell::DesktopPrefix(name));
  shell::WriteDesktopHeader(desktops, name, ribbonAutoHide_);
  SaveDockLayout(desktops, shell::DesktopPrefix(name));
  WriteOut(desktops);
}

void Tfteskmain::LoadDesktop(const std::string& name) {
  if (closing_ || closed_) return;
  // Hiding the Debug window on the way must not disable the debugger.
  QAction* disable = Action("ActionDbgDisable");
  const bool disableEnabled = disable->isEnabled();
  disable->setEnabled(false);
  loadingDesktop_ = true;  // drawing goes on: a frozen top-level window is never drawn again under X
  output_->hide();
  plat::IniFile desktops(kx::GetDesktopsFileName());
  toolbarForm_->LoadDesktopToolbars(desktops, shell::DesktopPrefix(name));
  LoadDockLayout(desktops, shell::DesktopPrefix(name));
  if (DebugHooks().LoadVisibility) DebugHooks().LoadVisibility(desktops, shell::DesktopPrefix(name));
  ribbonAutoHide_ = false;
  NameUserToolbar();
  loadingDesktop_ = false;
  disable->setEnabled(disableEnabled);
  UpdateActions();
}

void Tfteskmain::LoadDesktopList() {
  plat::IniFile settings(kx::GetSettingsFileName());
  desktopNames_ = shell::LoadDesktopList(settings);
  desktopBox_->clear();
  for (const std::string& n : desktopNames_) desktopBox_->addItem(QString::fromLatin1(n.c_str()));
  const QList<QAction*> items = desktopMenu_->actions();
  bool afterTop = false;
  for (QAction* item : items) {
    if (afterTop) {
      desktopMenu_->removeAction(item);
      item->deleteLater();
    }
    afterTop |= item->objectName() == "DesktopListTop";
  }
  for (const std::string& n : shell::DesktopMenuOrder(desktopNames_)) {
    QAction* item = desktopMenu_->addAction(QString::fromLatin1(n.c_str()));
    connect(item, &QAction::triggered, this,
            [this, item] { LoadDesktop(plat::ReplaceAll(item->text().toStdString(), "&", "")); });
  }
}

namespace {
// The desktop name question through the shared prompter: editable takes any
// name, pick-only one of the listed names.
bool SelectDesktopName(const std::vector<std::string>& names, bool editable, int index, const std::string& title,
                       std::string& name) {
  const int start = shell::SelectDesktopIndex(names, editable, index, name);
  std::string answer = start >= 0 ? names[size_t(start)] : name;
  if (!kx::InputTextBox("Desktop:", title, answer)) return false;
  answer = plat::Trim(answer);
  if (answer.empty()) return false;
  if (!editable) {
    const auto listed = std::find_if(names.begin(), names.end(),
                                     [&](const std::string& n) { return plat::EqualsIgnoreCase(n, answer); });
    if (listed == names.end()) return false;
    answer = *listed;
  }
  name = answer;
  return true;
}
}  // namespace

void Tfteskmain::SaveDesktopCommand() {
  std::string name = desktopBox_->currentText().toStdString();
  if (!SelectDesktopName(desktopNames_, true, -1, "Enter Desktop Name", name)) return;
  SaveDesktop(name);
  WriteSettings([&](plat::IniFile& s) { shell::AddDesktopName(s, name); });
  LoadDesktopList();
}

void Tfteskmain::DeleteDesktopCommand() {
  std::string name = desktopBox_->currentText().toStdString();
  if (!SelectDesktopName(desktopNames_, false, -1, "Delete desktop", name)) return;
  for (size_t i = 0; i < desktopNames_.size(); ++i)
    if (desktopNames_[i] == name) {
      WriteSettings([i](plat::IniFile& s) { shell::DeleteDesktopName(s, int(i)); });
      plat::IniFile desktops(kx::GetDesktopsFileName());
      desktops.SetAutoSave(false);
      shell::EraseToolbarSections(shell::DesktopPrefix(name), desktops);
      WriteOut(desktops);
      break;
    }
  LoadDesktopList();
}

void Tfteskmain::DebugDesktopCommand() {
  std::string name = session_.debugDesktop;
  int index = -1;
  for (size_t i = 0; i < desktopNames_.size(); ++i)
    if (desktopNames_[i] == name) index = int(i);
  if (SelectDesktopName(desktopNames_, false, index, "Select Debug Desktop", name)) session_.debugDesktop = name;
}

}  // namespace shell_qt
