#pragma once
// The "Debug" window: a toolbar on the main window's debug actions, a page
// control (tag 500) that hosts the fourteen debug windows as tabs, a status
// bar of three panes, and the session behind them. It owns the debug
// windows and the session; the main window reaches it through the debugger's
// shell hooks.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "dbg_session.h"
#include "adv_break_form.h"
#include "breakpoints.h"
#include "data_ee_image.h"
#include "registers_image.h"
#include "break_log.h"
#include "sfr_table.h"
#include "run_control.h"
#include "debug_configure_form.h"
#include "debug_dock_form.h"
#include "snapshot_dialog.h"
#include "target_steps.h"
#include "target_windows.h"
#include "watch_windows.h"

class QAction;
class QLabel;
class QMainWindow;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;

namespace plat {
class IniFile;
}

namespace dbgqt {

// What the Debug window asks of the main window.
class IMainWindowServices {
 public:
  virtual ~IMainWindowServices() = default;
  virtual QMainWindow& MainWindow() = 0;
  // The catalogue's action by name (the toolbar's buttons).
  virtual QAction* Action(const char* name) = 0;
  // Enables an action the debugger owns, through the main window's updates.
  virtual void SetActionEnabled(const char* name, bool on) = 0;
  // Runs an action when it is enabled.
  virtual void TriggerAction(const char* name) = 0;
  // Shows the dock panel a docked form sits in.
  virtual void ShowDockPanelOf(shell_qt::TDockForm& form) = 0;
  // A form's place in a desktop section, by the docking rules; loading is
  // false when the section holds none.
  virtual void SaveDockPlace(plat::IniFile& ini, shell_qt::TDockForm& form, const std::string& section) = 0;
  virtual bool LoadDockPlace(const plat::IniFile& ini, shell_qt::TDockForm& form, const std::string& section) = 0;
  virtual std::string ProjectFile() = 0;
  // The project's debug file format (3 the expanded COD, 4 COFF) and part.
  virtual int ProjectDebugFormat() = 0;
  virtual std::string ProjectPartName() = 0;
  // The main window is applying a desktop: its windows close and open on
  // the way, which is no request of the user's.
  virtual bool LayoutInProgress() = 0;
  // Execution-line marks in the open documents (-1: after a run, 0: at a stop).
  virtual void MarkExecutionLine(int line) = 0;
  virtual void HideBreakpointMenuEntries() = 0;
  virtual void SetMonitorFontSize(int points) = 0;
  // The editor documents run control marks and opens.
  virtual dbg::IEditorDocuments& EditorDocuments() = 0;
};

// The Debug Windows actions in the table's order of their windows, and the
// twelve that Show All runs, in its order.
extern const char* const kDebugWindowActions[dbg::kDebugWindowCount];
extern const int kShowAllOrder[12];

class TDbgForm : public shell_qt::TDockForm,
                 public IDebugWindowHost,
                 public dbg::ISessionView,
                 private dbg::ITargetSteps {
 public:
  // Creates the fourteen windows; `steps` reach the target (none: the
  // debugger's own steps through the driver).
  TDbgForm(IMainWindowServices& main, dbg::ITargetSteps* steps = nullptr);
  ~TDbgForm() override;

  dbg::TDbgSession& DebugSession() { return *session_; }
  dbg::TRunControl& RunControl() { return *run_; }
  dbg::TBreakpoints& Breakpoints() { return *breaks_; }
  dbg::TSfrTable& SfrTable() { return *sfr_; }
  // The Advanced Breakpoint dialog on a slot; the Breaks table repaints.
  void ShowAdvancedBreakpoint(int slot);
  TDebugDockForm& GetDebugWindow(int index) { return *table_[size_t(index)]; }
  TDebugFormConfigure& ConfigureWindow() { return *configure_; }
  QLabel& StatusPane(int index) { return *panes_[size_t(index)]; }
  QToolBar& ToolBar1() { return *toolbar_; }
  void SetTargetSteps(dbg::ITargetSteps* steps) { steps_ = steps; }

  // ---- snapshots
  // The Snapshot command: the dialog, and a snapshot when it says "Now".
  void TakeSnapshot();
  void WriteSnapshot() { snapshotWriter_->WriteSnapshot(); }
  Tfteskdbgsnap& SnapshotDialog() { return *snapshotDialog_; }
  dbg::TSnapshotSources& SnapshotSources() { return snapshotSources_; }
  // Prints a text file (the editor's printing; none: nothing printed).
  static std::function<void(const std::string& fileName)> PrintTextFile;
  // The Watches and Eval windows and the mouse-over hint.
  TWatchWindows& WatchWindows() { return *watchWindows_; }
  void EditorMouseMoved(int x, int y) { watchWindows_->EditorMouseMoved(x, y); }

  // ---- the Debug Windows commands and the desktops
  void EnableWindowActions(bool on) override;
  void CloseDebugWindows() { session_->CloseDebugWindows(); }
  void RedockDebugWindows();
  // Brings a window into view through the docking path.
  void ShowDebugWindowOf(int index);
  void ShowAllDebugWindows();
  void SaveDebugWindowLayout(plat::IniFile& ini, const std::string& desktopKey);
  void RestoreDebugWindowLayout(const plat::IniFile& ini, const std::string& desktopKey);
  // Every debug window back into the pages, all of them visible.
  void PutWindowsBack();

  // ---- IDebugWindowHost
  dbg::IDebugSession& Session() override { return *session_; }
  QTabWidget& PageControl() override { return *pages_; }
  shell_qt::TDockForm& DebugForm() override { return *this; }
  void ShowDebugForm() override;

  // ---- dbg::ISessionView
  void DisplayChanged() override;
  void ShowDebugWindow() override { ShowDebugForm(); }
  bool DebugWindowVisible() const override { return !isHidden(); }
  void CloseDebugWindow() override { close(); }
  void SetStopTimer(bool running) override;
  void SetBusyCursor(bool busy) override;
  void HideBreakpointMenuEntries() override { main_.HideBreakpointMenuEntries(); }
  void MarkExecutionLine(int line) override { main_.MarkExecutionLine(line); }
  std::string ProjectFile() const override { return main_.ProjectFile(); }
  int ProjectDebugFormat() const override { return main_.ProjectDebugFormat(); }
  std::string ProjectPartName() const override { return main_.ProjectPartName(); }
  void SetMonitorFontSize(int points) override;
  void ShowSpecialMessage(const std::string& caption, const std::string& text) override;
  void ShowEnableProgress(const std::string& step, int percent) override;
  void CloseEnableProgress() override;
  TargetWindows& GetTargetWindows() { return *targetWindows_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- dbg::ITargetSteps: forwarded to the installed steps
  void ConnectToTarget(bool reraise) override;
  void DownloadProgram(bool reraise) override;
  void ResetTarget(bool reraise) override;
  void LoadDebugSymbols() override;

  void CreateWindows();
  void SetUpSnapshots();
  void ShowPanes();
  void PageChanged(int index);
  bool TabBarEvent(QEvent* event);
  void UndockPage(int index, const QPoint& at);
  void FloatingWindowSettled(TDebugDockForm* window);

  IMainWindowServices& main_;
  dbg::ITargetSteps* steps_ = nullptr;
  std::unique_ptr<dbg::TDbgSession> session_;
  std::unique_ptr<TargetWindows> targetWindows_;
  std::unique_ptr<dbg::TTargetSteps> ownSteps_;
  std::unique_ptr<dbg::TRunControl> run_;
  std::unique_ptr<dbg::TBreakpoints> breaks_;
  std::unique_ptr<dbg::TAdvBreakForm> advanced_;
  std::unique_ptr<dbg::TDataEeImage> dataEe_;
  std::unique_ptr<dbg::TRegistersImage> registers_;
  std::unique_ptr<dbg::TSfrTable> sfr_;
  std::unique_ptr<TWatchWindows> watchWindows_;
  std::unique_ptr<dbg::TBreakLog> breakLog_;
  dbg::TSnapshotSources snapshotSources_;
  std::unique_ptr<dbg::TSnapshotWriter> snapshotWriter_;
  Tfteskdbgsnap* snapshotDialog_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QStatusBar* status_ = nullptr;
  std::vector<QLabel*> panes_;
  QTimer* stopTimer_ = nullptr;
  QTimer* settleTimer_ = nullptr;
  QPointer<TDebugDockForm> moving_;
  std::vector<TDebugDockForm*> table_;
  TDebugFormConfigure* configure_ = nullptr;
  int dragTab_ = -1;
  QPoint dragStart_;
  bool busyCursor_ = false;
};

}  // namespace dbgqt
