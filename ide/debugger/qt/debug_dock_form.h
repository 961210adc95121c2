#pragma once
// The base of the debug windows: a dockable tool window of the IDE that can
// also live as a page of the Debug window, driven through a session by one
// set of operations, and refreshed by a posted event whenever it comes into
// view while the target is stopped.
#include <QEvent>
#include <functional>

#include "dbg_session.h"
#include "debug_session.h"
#include "dock_forms.h"

class QTabWidget;

namespace plat {
class IniFile;
}

namespace dbgqt {

// The tag of the Debug window's page control in a saved place.
constexpr int kDebugPagesTag = 500;

// The refresh request a debug window posts to itself.
inline const QEvent::Type kDebugRefreshEvent = QEvent::Type(QEvent::User + 0xA00);

// What the debug windows ask of the Debug window: the session and the page
// control that hosts them.
class IDebugWindowHost {
 public:
  virtual ~IDebugWindowHost() = default;
  virtual dbg::IDebugSession& Session() = 0;
  // The page control (tag 500) and the Debug window that holds it.
  virtual QTabWidget& PageControl() = 0;
  virtual shell_qt::TDockForm& DebugForm() = 0;
  // Shows the Debug window through the docking code, with the dock panel
  // it sits in.
  virtual void ShowDebugForm() = 0;
};

// Runs an event handler that may meet the end of a session: the unload
// request ends it quietly, any other failure is shown.
void RunHandler(const std::function<void()>& handler);

class TDebugDockForm : public shell_qt::TDockForm, public dbg::IDebugWindow {
 public:
  // `className` names the window's saved place and visibility.
  TDebugDockForm(const QString& caption, const QString& className, IDebugWindowHost& host);

  bool ActivateDockPage() override;
  bool RestoreCustomDock(bool visible, int hostTag) override;
  void RefreshDebugView() override {}
  bool ActivateSession() override;
  bool DeactivateSession() override;
  bool LoadWindowSettings(plat::IniFile& ini) override;
  bool SaveWindowSettings(plat::IniFile& ini) override;

  // Posts the refresh request while the target is halted (one at a time).
  void PostRefreshIfHalted();
  bool IsWindowShowing() const override;
  // Every control of the window, innermost first, then the window.
  void SetControlsEnabled(bool enabled);

  // ---- dbg::IDebugWindow
  std::string ClassName() const override { return objectName().toStdString(); }
  bool IsActivePage() const override;
  bool IsWindowVisible() const override { return !isHidden(); }
  // A page's tab comes back without showing the Debug window; a window of
  // its own shows where it is.
  void ShowWindow() override;
  void CloseWindow() override { close(); }
  void EnableWindow() override { setEnabled(true); }

  // ---- the window as a page of the Debug window
  bool IsInPages() const override;
  // Docks the window as a page filling it; its own dock site goes off.
  void DockIntoPages();
  // Takes the window out of the pages (it is then a child of `parent`).
  void UndockFromPages(QWidget* parent);
  // The window's own dock site: on while it is not docked in the pages.
  bool DockSite() const { return dockSite_; }
  void SetDockSite(bool on) { dockSite_ = on; }

  void setVisible(bool visible) override;

 protected:
  IDebugWindowHost& Host() { return host_; }
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int PageIndex() const;

  IDebugWindowHost& host_;
  bool refreshPosted_ = false;
  bool dockSite_ = true;
};

}  // namespace dbgqt
