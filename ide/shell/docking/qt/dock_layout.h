#pragma once
// The places of a main window's dock forms: the three dock panels, the
// numbered floating and tabbed hosts, a form dropped on another, and the
// places saved in a desktop and restored from it.
#include <QPoint>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dock_forms.h"
#include "tesk_docking.h"

class QMainWindow;
class QMouseEvent;
class QObject;

namespace plat {
class IniFile;
}

namespace shell_qt {

class DockLayout {
 public:
  // `forms` lists the dock forms the panels hold, as they are now.
  DockLayout(QMainWindow& window, std::function<std::vector<TDockForm*>()> forms);

  shell::DockPanels& Panels() { return panels_; }
  shell::HostNumbers& Hosts() { return hosts_; }

  // Shows or hides a dock panel by the docking rules.
  void ShowDockPanel(int panel, bool show);
  // Shows the dock panel a docked form sits in.
  void ShowPanelOf(TDockForm& form);
  void DockIntoPanel(TDockForm& form, int panel);
  // Counts the forms each panel shows.
  void RefreshPanelClients();

  // A form's place in a desktop section by the docking rules; loading is
  // false when the section holds none it can restore.
  void SaveFormDockState(plat::IniFile& desktops, TDockForm& form, const std::string& section);
  bool LoadFormDockState(const plat::IniFile& desktops, TDockForm& form, bool readVisibility,
                         const std::string& section);
  // Before a desktop's forms load: the desktop numbers its own tabbed hosts.
  void ForgetTabHosts() { tabHostOf_.clear(); }
  // The form is the first page of a new tabbed host.
  void StartTabHost(TDockForm& form);
  // The panels' sizes and the window's dock state in a desktop.
  void SavePanels(plat::IniFile& desktops, const std::string& prefix);
  void LoadPanels(const plat::IniFile& desktops, const std::string& prefix);

  // A dock form dropped on another at a point of it: on a floating target
  // the centre makes a tabbed host of the two and a side strip a side-by-side
  // host; on one in a host or a panel the dropped form goes there, beside it
  // or (the centre) as a page.
  void DropOnForm(TDockForm& target, TDockForm& dropped, const QPoint& at);
  // The floating host of a kind and number that holds forms, or none.
  TFloatingDockHost* FloatingHost(shell::HostKind kind, int number) const;
  // A mouse button on any widget: a dock form let go after a drag of its
  // title is dropped on the form under the mouse.
  void NoteMouse(QObject* watched, const QMouseEvent& mouse);
  // Hosts left with one form let it float.
  void DissolveLoneHosts();

 private:
  void RestoreInFloatingHost(TDockForm& form, const shell::FormPlacement& p, shell::HostKind kind, bool visible);
  void RestoreInTabHost(TDockForm& form, const shell::FormPlacement& p, bool visible);

  QMainWindow& window_;
  std::function<std::vector<TDockForm*>()> forms_;
  shell::DockPanels panels_;
  shell::HostNumbers hosts_;
  std::map<TDockForm*, int> tabHostOf_;
  // The dock form whose mouse button is down, and where it stood then.
  QPointer<TDockForm> pressedForm_;
  QPoint pressedFormPlace_;
};

}  // namespace shell_qt
