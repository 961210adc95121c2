#pragma once
// The desktops of a main window: named layouts of its dock forms and
// toolbars in desktops.ini, their list in tesk.ini shown in a box and a
// menu, the default desktops of the first start, and the commands that
// save, delete and pick them.
#include <functional>
#include <string>
#include <vector>

#include "dock_layout.h"

class QAction;
class QComboBox;
class QMenu;

namespace shell {
class ActionSet;
}

namespace shell_qt {

// What a desktop holds besides the Output and Debug windows' places, and
// what loading one touches; lent by the main window.
struct DesktopParts {
  TDockForm* output = nullptr;
  TDockForm* debug = nullptr;
  // The toolbars' sections of a desktop.
  std::function<void(plat::IniFile& desktops, const std::string& prefix)> saveToolbars;
  std::function<void(const plat::IniFile& desktops, const std::string& prefix)> loadToolbars;
  std::function<void(plat::IniFile& desktops, const std::string& prefix)> eraseToolbars;
  // The debug windows' places (with their visibility), read back with the
  // places and then the visibility; empty without a debugger.
  std::function<void(plat::IniFile& desktops, const std::string& prefix)> saveDebugWindows;
  std::function<void(const plat::IniFile& desktops, const std::string& prefix)> loadDebugWindows,
      loadDebugVisibility;
  // Every debug window back into the Debug window, all of them shown.
  std::function<void()> putDebugWindowsBack;
  // The first start's debugging desktop hides the "Standard" toolbar.
  std::function<void()> hideStandardToolbar;
  // The command a Debug window hidden on the way would run: held off while
  // a desktop loads.
  QAction* disableDebugger = nullptr;
  // No desktop loads while the window closes; `loaded` follows each load.
  std::function<bool()> closing;
  std::function<void()> loaded;
};

class Desktops {
 public:
  // The box and the menu show the list (the menu below its item named
  // "DesktopListTop").
  Desktops(DockLayout& layout, DesktopParts parts, QComboBox& box, QMenu& menu);

  // The start: the default desktops on a first run, else the last session's.
  // `debugDesktop` is the session's debugging desktop.
  void Init(bool firstRun, std::string& debugDesktop);
  void Save(const std::string& name);
  // `storedDebugVisibility`: the Debug window shows as the desktop stored it
  // (the start's last-session desktop), else it keeps its visibility.
  void Load(const std::string& name, bool storedDebugVisibility = false);
  // A desktop is being applied (its windows hide, float and dock again).
  bool Loading() const { return loading_; }
  // The forms' places and the panels under a section prefix.
  void SaveLayout(plat::IniFile& desktops, const std::string& prefix);
  void LoadLayout(const plat::IniFile& desktops, const std::string& prefix, bool storedDebugVisibility = false);

  // The list of tesk.ini, read again into the box and the menu.
  void LoadList();
  const std::vector<std::string>& Names() const { return names_; }
  bool Listed(const std::string& name) const;

  // Save Desktop, Delete Desktop and Set Debug Desktop (which names the
  // session's `debugDesktop`).
  void InstallCommands(shell::ActionSet& actions, std::string& debugDesktop);

 private:
  void SaveCommand();
  void DeleteCommand();
  void PickDebugDesktop(std::string& debugDesktop);
  void SaveListed(const std::string& name);

  DockLayout& layout_;
  DesktopParts parts_;
  QComboBox& box_;
  QMenu& menu_;
  std::vector<std::string> names_;
  bool loading_ = false;
};

}  // namespace shell_qt
