/*
 * Moves dock forms between a window's panels and floating hosts, reacts to title drags, and stores
 * and restores each form's place. Saving turns the live Qt state into a FormPlacement; loading
 * reads one back and branches on its site kind. Panel sizes live in panels_, which knows nothing
 * of the widgets, so its client counts are refreshed from the live forms before they are relied
 * on. tabHostOf_ and hosts_ carry the host numbers that tie pages together across sections, and
 * the map has to be emptied before another desktop's forms load.
 */
#include "dock_layout.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <algorithm>

#include "platform/ini_file.h"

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

// Rect has exclusive right and bottom edges, while QRect::right() is left + width - 1, so the
// edges are built from the size. A QRect at left 10 with width 100 gives right 110, and QRectOf
// turns that back into width 100.
shell::Rect RectOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect QRectOf(const shell::Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

DockLayout::DockLayout(QMainWindow& window, std::function<std::vector<TDockForm*>()> forms)
    : window_(window), forms_(std::move(forms)) {}

// The NoDockWidgetArea test matters because PanelOf maps whatever is neither left nor right to the
// bottom panel; a form inside a floating host would otherwise open that panel.
void DockLayout::ShowPanelOf(TDockForm& form) {
  if (!form.isFloating() && window_.dockWidgetArea(&form) != Qt::NoDockWidgetArea)
    ShowDockPanel(PanelOf(window_.dockWidgetArea(&form)), true);
}

void DockLayout::DockIntoPanel(TDockForm& form, int panel) {
  form.setFloating(false);
  window_.addDockWidget(AreaOf(panel), &form);
}

// The parent test leaves out forms inside floating hosts: they are not floating themselves, but
// their parent is the host and not the main window.
void DockLayout::RefreshPanelClients() {
  for (int p = 0; p < shell::kPanelCount; ++p) {
    int count = 0;
    for (TDockForm* f : forms_())
      if (f && f->parentWidget() == &window_ && !f->isHidden() && !f->isFloating() &&
          PanelOf(window_.dockWidgetArea(f)) == p)
        ++count;
    panels_.SetVisibleClients(p, count);
  }
}

// The refresh comes first because DockPanels::Show refuses to close a panel with more than one
// visible client and decides by these counts. The size afterwards tells what was decided: 0 or 1
// means closed, and the panel's forms are hidden. Showing only resizes forms that are already
// visible; it brings back no hidden one.
void DockLayout::ShowDockPanel(int panel, bool show) {
  RefreshPanelClients();
  panels_.Show(panel, show);
  std::vector<QDockWidget*> docks;
  for (TDockForm* f : forms_())
    if (f->parentWidget() == &window_ && !f->isHidden() && !f->isFloating() &&
        PanelOf(window_.dockWidgetArea(f)) == panel)
      docks.push_back(f);
  if (panels_.Size(panel) <= 1) {
    for (QDockWidget* d : docks) d->hide();
    return;
  }
  if (docks.empty()) return;
  // The bottom panel's size is a height and a side panel's size is a width, so the resize
  // direction follows the panel.
  const Qt::Orientation o = panel == shell::kPanelBottom ? Qt::Vertical : Qt::Horizontal;
  window_.resizeDocks({docks.front()}, {panels_.Size(panel)}, o);
}

// ---- placements

void DockLayout::SaveFormDockState(plat::IniFile& desktops, TDockForm& form, const std::string& section) {
  shell::FormPlacement p;
  p.bounds = RectOf(form.geometry());
  p.visible = !form.isHidden();
  p.docked = !form.isFloating();
  // Tested before p.docked, since a form in a floating host also counts as docked but has no area
  // in the main window. The tab host tag of -1 is what tells loading to rebuild a floating host
  // instead of a tab group in a panel.
  if (TFloatingDockHost* host = FloatingHostOf(form)) {
    const bool tabbed = host->Kind() == shell::HostKind::Tabbed;
    p.site = tabbed ? shell::DockSiteKind::TabHost : shell::DockSiteKind::ConjoinHost;
    p.hostTag = host->Number();
    p.tabHostTag = -1;
    p.hostBounds = RectOf(host->geometry());
    p.hostVisible = !host->isHidden();
  } else if (p.docked) {
    const int panel = PanelOf(window_.dockWidgetArea(&form));
    const QList<QDockWidget*> tabbed = window_.tabifiedDockWidgets(&form);
    if (tabbed.isEmpty()) {
      p.site = shell::DockSiteKind::Panel;
      p.hostTag = panel;
      p.orientation = panel == shell::kPanelBottom ? 1 : 2;
    } else {
      // The forms tabbed together are pages of one numbered host.
      int number = 0;
      // A number already held by a neighbour is reused, and the form's own number overrides it; 0
      // means none was found. If A and B are tabbed and unnumbered, saving A draws a new number,
      // and saving B then finds A's entry and writes the same one.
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

// Returns false when no placement could be read or a custom dock could not be restored. An
// unrecognised site returns true and leaves the form where and as it is.
bool DockLayout::LoadFormDockState(const plat::IniFile& desktops, TDockForm& form, bool readVisibility,
                                   const std::string& section) {
  shell::FormPlacement p;
  if (!shell::LoadFormPlacement(desktops, section, p)) return false;
  // Taken before the form is moved, so that without readVisibility the state kept is the one it
  // had on entry.
  const bool visible = readVisibility ? p.visible : !form.isHidden();
  switch (p.site) {
    case shell::DockSiteKind::Floating:
      form.setFloating(true);
      form.setGeometry(QRectOf(p.bounds));
      break;
    case shell::DockSiteKind::ConjoinHost:
      // Returns at once because the helper sets the visibility of both the form and its host.
      RestoreInFloatingHost(form, p, shell::HostKind::SideBySide, visible);
      return true;
    case shell::DockSiteKind::Panel: DockIntoPanel(form, p.hostTag); break;
    case shell::DockSiteKind::TabHost:
      // A tag that is a panel index means tabs inside that panel; -1 or a larger value means a
      // floating host. The map entry is dropped so that a later save does not number the form by
      // its former tab group.
      if (p.tabHostTag < 0 || p.tabHostTag >= shell::kPanelCount) {
        tabHostOf_.erase(&form);
        RestoreInFloatingHost(form, p, shell::HostKind::Tabbed, visible);
        return true;
      }
      RestoreInTabHost(form, p, visible);
      break;
    case shell::DockSiteKind::Custom: return form.RestoreCustomDock(visible, p.hostTag);
    default: return true;
  }
  form.setVisible(visible);
  return true;
}

// A page of a tabbed host in a panel: beside the host's first page when it
// has one, else into the panel.
void DockLayout::RestoreInTabHost(TDockForm& form, const shell::FormPlacement& p, bool visible) {
  // Keeps the counter of tabbed hosts from lagging behind a number that is now in use.
  hosts_.Restored(shell::HostKind::Tabbed, p.hostTag);
  TDockForm* first = nullptr;
  // The map is ordered by pointer, so this finds some page of the host, not necessarily the
  // leftmost. That is enough, since tabifying with one page joins the whole group.
  for (const auto& [other, number] : tabHostOf_)
    if (number == p.hostTag && other != &form) first = other;
  tabHostOf_[&form] = p.hostTag;
  if (first) window_.tabifyDockWidget(first, &form);
  else DockIntoPanel(form, p.tabHostTag);
  form.setVisible(visible);
}

void DockLayout::StartTabHost(TDockForm& form) { tabHostOf_[&form] = hosts_.NewHost(shell::HostKind::Tabbed); }

TFloatingDockHost* DockLayout::FloatingHost(shell::HostKind kind, int number) const {
  // Hosts without forms are skipped: CloseIfAlone empties a host and deletes it later, so until
  // the event loop runs it is still a child of the window and must not be given forms.
  for (TFloatingDockHost* host : window_.findChildren<TFloatingDockHost*>(Qt::FindDirectChildrenOnly))
    if (host->Kind() == kind && host->Number() == number && !host->Forms().empty()) return host;
  return nullptr;
}

// A form stored in a floating host: in the open host of its number or a new
// one at the stored bounds; a side-by-side form goes beside the host's first
// form on the side its stored place says.
void DockLayout::RestoreInFloatingHost(TDockForm& form, const shell::FormPlacement& p, shell::HostKind kind,
                                       bool visible) {
  hosts_.Restored(kind, p.hostTag);
  TFloatingDockHost* host = FloatingHost(kind, p.hostTag);
  if (!host) {
    host = new TFloatingDockHost(kind, p.hostTag, window_);
    host->setGeometry(QRectOf(p.hostBounds));
  }
  std::vector<TDockForm*> forms = host->Forms();
  // The form may already sit in this host, and its side has to be judged against another form.
  std::erase(forms, &form);
  const QRect place = QRectOf(p.bounds);
  // The stored bounds stay with the form because the host's layout changes the live geometry as
  // forms arrive. Later forms compare their stored place with this one to find their side.
  form.setProperty("storedPlace", place);
  int zone = shell::kZoneCentre;
  if (!forms.empty() && kind == shell::HostKind::SideBySide)
    zone = shell::SideOfPlace(p.bounds, RectOf(forms.front()->property("storedPlace").toRect()));
  // Without a target, Dock falls back to the host's first other form, the same one the zone was
  // worked out against.
  host->Dock(form, nullptr, zone);
  form.setVisible(visible);
  // Comes last because hiding the form can make the host hide itself, and the stored host state
  // has to win.
  host->setVisible(p.hostVisible);
}

// The point is in the target's own coordinates, and the zones scale with its size. A point outside
// it changes nothing, nor does the centre of a form in a side-by-side host, which has no pages.
void DockLayout::DropOnForm(TDockForm& target, TDockForm& dropped, const QPoint& at) {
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
    window_.addDockWidget(window_.dockWidgetArea(&target), &dropped);
    // The form is first given an area in this window, which also takes it out of a floating host,
    // and only then stops floating; the tab or split below refines that place.
    dropped.setFloating(false);
    const Qt::Orientation o = zone == shell::kZoneTop || zone == shell::kZoneBottom ? Qt::Vertical : Qt::Horizontal;
    if (zone == shell::kZoneCentre) {
      window_.tabifyDockWidget(&target, &dropped);
    } else {
      window_.splitDockWidget(&target, &dropped, o);
    }
    return;
  }
  // Two floating forms: the centre makes a tabbed host of them, a side
  // strip a side-by-side one.
  const shell::HostKind kind = zone == shell::kZoneCentre ? shell::HostKind::Tabbed : shell::HostKind::SideBySide;
  auto* host = new TFloatingDockHost(kind, hosts_.NewHost(kind), window_);
  // The host takes over the target's frame before docking, because the target's geometry belongs
  // to the host's layout afterwards. The target goes in first so that the second Dock call finds
  // it as the neighbour to split or tabify with.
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
void DockLayout::NoteMouse(QObject* watched, const QMouseEvent& mouse) {
  auto* form = dynamic_cast<TDockForm*>(watched);
  if (!form || mouse.button() != Qt::LeftButton) return;
  const QPoint place = form->mapToGlobal(QPoint(0, 0));
  if (mouse.type() == QEvent::MouseButtonPress) {
    pressedForm_ = form;
    pressedFormPlace_ = place;
    return;
  }
  if (mouse.type() != QEvent::MouseButtonRelease || pressedForm_ != form) return;
  // Cleared before the click test, so that a release ends the press whether or not the form moved.
  pressedForm_ = nullptr;
  if (place == pressedFormPlace_) return;  // a click, not a drag
  const QPoint at = mouse.globalPosition().toPoint();
  // A guarded pointer, since the drop runs later from the event loop and either form may be gone
  // by then. The first form under the mouse is taken, and a later one replaces it only if it
  // floats or sits in a host. With several of those, the last in the list wins.
  QPointer<TDockForm> target;
  for (TDockForm* other : forms_())
    if (other != form && other->isVisible() && other->rect().contains(other->mapFromGlobal(at)) &&
        (!target || other->isFloating() || FloatingHostOf(*other)))
      target = other;
  // After the form's own drag has ended.
  QMetaObject::invokeMethod(
      &window_,
      [this, target, dropped = QPointer<TDockForm>(form), at] {
        // The drop comes before the dissolving, so a host down to one form that receives the
        // dropped one counts two and stays. Dissolving runs even without a target, for the host
        // the form was dragged out of.
        if (target && dropped) DropOnForm(*target, *dropped, target->mapFromGlobal(at));
        DissolveLoneHosts();
      },
      Qt::QueuedConnection);
}

// Hosts left with one form (after a desktop was loaded or a form was
// dragged out) let it float.
void DockLayout::DissolveLoneHosts() {
  // The loop runs over a list of its own, and CloseIfAlone only schedules the deletion, so the
  // pointers stay valid throughout.
  for (TFloatingDockHost* host : window_.findChildren<TFloatingDockHost*>(Qt::FindDirectChildrenOnly))
    host->CloseIfAlone();
}

void DockLayout::SavePanels(plat::IniFile& desktops, const std::string& prefix) {
  shell::DockSites sites;
  RefreshPanelClients();
  for (int p = 0; p < shell::kPanelCount; ++p) {
    // A panel showing no forms is stored with size 0, whatever size it would reopen with.
    const int size = panels_.VisibleClients(p) ? panels_.Size(p) : 0;
    sites[size_t(p)].width = p == shell::kPanelBottom ? window_.width() : size;
    sites[size_t(p)].height = p == shell::kPanelBottom ? size : window_.height();
  }
  // saveState covers the whole window, so one copy is enough; it travels in the left panel's data
  // and the other two stay empty.
  const QByteArray state = window_.saveState();
  sites[shell::kPanelLeft].data.assign(state.constData(), size_t(state.size()));
  shell::SaveDockSites(desktops, prefix + "Dock Sites", sites);
}

void DockLayout::LoadPanels(const plat::IniFile& desktops, const std::string& prefix) {
  // Forms of lone hosts return to the main window first, because restoreState places only docks
  // that belong to the window, matched by object name.
  DissolveLoneHosts();
  const shell::DockSites sites = shell::LoadDockSites(desktops, prefix + "Dock Sites");
  if (!sites[shell::kPanelLeft].data.empty())
    window_.restoreState(
        QByteArray(sites[shell::kPanelLeft].data.data(), qsizetype(sites[shell::kPanelLeft].data.size())));
  panels_.Resized(shell::kPanelLeft, sites[shell::kPanelLeft].width);
  panels_.Resized(shell::kPanelBottom, sites[shell::kPanelBottom].height);
  panels_.Resized(shell::kPanelRight, sites[shell::kPanelRight].width);
  // restoreState may have shown, hidden or moved docks, so the counts are taken again before
  // choosing which panels to open at their stored sizes.
  RefreshPanelClients();
  for (int p : {shell::kPanelLeft, shell::kPanelRight, shell::kPanelBottom})
    if (panels_.VisibleClients(p) > 0) ShowDockPanel(p, true);
}

}  // namespace shell_qt
