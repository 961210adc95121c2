/*
 * Hosts the debugger: it builds the session, the models around it and the debug windows, and
 * connects them through callbacks, so that the models need not know each other. The session
 * reports its state back to this form, which shows it in the status panes and in the main window's
 * actions. Target steps asked of the form are forwarded to steps_, given by the caller or made
 * here. The debug windows live as tab pages and can be dragged out to float and dropped back, with
 * their places saved per desktop. The order of construction matters, since later parts take
 * references to earlier ones.
 */
#include "dbg_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "advice_dialogs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "adv_break_dialog.h"
#include "breaks_form.h"
#include "data_ee_form.h"
#include "eval_form.h"
#include "log_form.h"
#include "stack_form.h"
#include "tasks_form.h"
#include "monitor_form.h"
#include "peripherals_form.h"
#include "registers_form.h"
#include "sfr_form.h"
#include "ram_form.h"
#include "rom_form.h"
#include "tesk_docking.h"
#include "watches_form.h"

namespace dbgqt {

// Indexed by window number. The empty name marks a window without an action, which
// EnableWindowActions passes over.
const char* const kDebugWindowActions[dbg::kDebugWindowCount] = {
    "ActionDebugConfigure", "ActionDebugRAM",   "ActionDebugROM",  "ActionDebugDataEE", "ActionDebugBreaks",
    "ActionDebugStack",     "ActionDebugWatches", "ActionDebugPeripherals", "ActionDebugEval", "ActionDebugMonitor",
    "ActionDebugLog",       "ActionDebugTasks", "",                "RegAction"};

// The SFR and registers windows are not listed, so showing all windows leaves these two as they
// are.
const int kShowAllOrder[12] = {dbg::kBreaksWindow,      dbg::kStackWindow, dbg::kWatchesWindow, dbg::kRamWindow,
                               dbg::kRomWindow,         dbg::kDataEeWindow, dbg::kPeripheralsWindow,
                               dbg::kTasksWindow,       dbg::kEvalWindow,  dbg::kMonitorWindow, dbg::kLogWindow,
                               dbg::kConfigureWindow};

namespace {

// The order the windows are made in.
const int kCreationOrder[dbg::kDebugWindowCount] = {
    dbg::kStackWindow,  dbg::kWatchesWindow,   dbg::kBreaksWindow, dbg::kPeripheralsWindow, dbg::kRamWindow,
    dbg::kRomWindow,    dbg::kDataEeWindow,    dbg::kMonitorWindow, dbg::kEvalWindow,       dbg::kLogWindow,
    dbg::kConfigureWindow, dbg::kTasksWindow,  dbg::kSfrWindow,    dbg::kRegistersWindow};

const char* const kToolbarActions[] = {"ActionDbgReset", "ActionDbgRun",   "ActionDbgHalt",     "ActionDbgStep",
                                       "ActionDbgStepOver", "ActionDbgRunTo", "ActionDbgSnapshot", "ActionDbgHelp"};

QColor PaneColourOf(dbg::PaneColour colour, const QPalette& palette) {
  switch (colour) {
    case dbg::PaneColour::Red: return Qt::red;
    case dbg::PaneColour::Aqua: return Qt::cyan;
    case dbg::PaneColour::Yellow: return Qt::yellow;
    default: return palette.color(QPalette::Button);
  }
}

// A page is a container with the debug window as a direct child, next to other children such as a
// layout, hence the cast. A null page, as for tab index -1, gives nullptr.
TDebugDockForm* FormOfPage(QWidget* page) {
  if (page)
    for (QObject* child : page->children())
      if (auto* form = dynamic_cast<TDebugDockForm*>(child)) return form;
  return nullptr;
}

}  // namespace

TDbgForm::TDbgForm(IMainWindowServices& main, dbg::ITargetSteps* steps)
    : TDockForm("Debug", "fteskdebug", &main.MainWindow()), main_(main), steps_(steps) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolbar_ = new QToolBar(panel);
  toolbar_->setObjectName("ToolBar1");
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Names the main window has no action for are left out of the tool bar.
  for (const char* name : kToolbarActions)
    if (QAction* action = main_.Action(name)) toolbar_->addAction(action);
  layout->addWidget(toolbar_);
  pages_ = new QTabWidget(panel);
  pages_->setObjectName("PageControl1");
  // The same tag is written as the host of a docked window by SaveDebugWindowLayout.
  pages_->setProperty("tag", kDebugPagesTag);
  pages_->setUsesScrollButtons(true);
  // With this policy the actions added below form the context menu of the pages.
  pages_->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const char* name : {"ActionDebugShowAll", "ActionDebugHideAll", "ActionDebugResetWindows"})
    if (QAction* action = main_.Action(name)) pages_->addAction(action);
  layout->addWidget(pages_, 1);
  status_ = new QStatusBar(panel);
  status_->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    auto* pane = new QLabel(status_);
    pane->setObjectName(QString("StatusPane%1").arg(i + 1));
    // Without its own background fill the pane would not show the colour that ShowPanes sets.
    pane->setAutoFillBackground(true);
    pane->setMinimumWidth(i < 2 ? 70 : 150);
    status_->addWidget(pane, i == 2 ? 1 : 0);
    panes_.push_back(pane);
  }
  layout->addWidget(status_);
  setWidget(panel);

  stopTimer_ = new QTimer(this);
  stopTimer_->setInterval(200);
  connect(stopTimer_, &QTimer::timeout, this, [this] { RunHandler([this] { session_->StopDebuggerTimerTick(); }); });
  // Each move restarts this single-shot timer, so it fires 250 ms after the last one.
  settleTimer_ = new QTimer(this);
  settleTimer_->setSingleShot(true);
  settleTimer_->setInterval(250);
  connect(settleTimer_, &QTimer::timeout, this, [this] { FloatingWindowSettled(moving_); });
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
  // The filter sees presses and moves on the tabs, from which TabBarEvent makes the dragging out
  // of a page.
  pages_->tabBar()->installEventFilter(this);

  // The session gets this form as its target steps, not steps_: the default steps need a finished
  // session, so they can be made after it and are reached through the forwarding methods.
  session_ = std::make_unique<dbg::TDbgSession>(*this, static_cast<dbg::ITargetSteps&>(*this));
  targetWindows_ = std::make_unique<TargetWindows>(*session_);
  // Steps passed in by the caller stay the caller's; ownSteps_ holds the default ones.
  if (!steps_) {
    ownSteps_ = std::make_unique<dbg::TTargetSteps>(*session_, *targetWindows_);
    steps_ = ownSteps_.get();
  }
  run_ = std::make_unique<dbg::TRunControl>(*session_, static_cast<dbg::ITargetSteps&>(*this),
                                            main_.EditorDocuments());
  breaks_ = std::make_unique<dbg::TBreakpoints>(*session_, main_.EditorDocuments());
  advanced_ = std::make_unique<dbg::TAdvBreakForm>(*session_, *breaks_);
  dataEe_ = std::make_unique<dbg::TDataEeImage>(*session_);
  registers_ = std::make_unique<dbg::TRegistersImage>(*session_);
  sfr_ = std::make_unique<dbg::TSfrTable>(*session_);
  watchWindows_ = std::make_unique<TWatchWindows>(*session_, *this);
  watchWindows_->EditorPosition = [this](int& fileIndex, int& line) { return run_->GetEditorPosition(fileIndex, line); };
  breakLog_ = std::make_unique<dbg::TBreakLog>(*session_, *breaks_);
  breaks_->SetLogBreakpointCount = [this](int count) { breakLog_->SetBreakpointCount(count); };
  run_->IsLoggingBreak = [this](int32_t pc) { return breakLog_->IsLoggingBreak(pc); };
  run_->WriteLogEntry = [this] { breakLog_->WriteLogEntry(); };
  // Looks the window up when called, so the hook can be set before CreateWindows fills the table.
  breaks_->RefreshRom = [this] { table_[dbg::kRomWindow]->RefreshDebugView(); };
  // With no breakpoints there is no address to give; otherwise the first in the list counts.
  run_->FirstUserBreakpoint = [this]() -> std::optional<int32_t> {
    if (breaks_->BreakpointCount() == 0) return std::nullopt;
    return breaks_->GetBreakpoint(0).Address;
  };
  // A static member shared by all sessions, so the handler captures nothing of this form.
  dbg::TDbgSession::DriverWarning = [](const std::string& message, const std::string& caption) {
    return targetdiagqt::ShowDriverWarning(message, caption);
  };
  CreateWindows();
  SetUpSnapshots();
}

TDbgForm::~TDbgForm() {
  // Stopped first, because a tick calls into the session.
  stopTimer_->stop();
  // The override cursor belongs to the application and would outlast the form.
  if (busyCursor_) QApplication::restoreOverrideCursor();
  // The windows go before the models they show.
  std::vector<TDebugDockForm*> windows;
  // Emptying table_ before the deletions keeps pointers to deleted windows out of it.
  windows.swap(table_);
  for (TDebugDockForm* window : windows) delete window;
}

std::function<void(const std::string&)> TDbgForm::PrintTextFile;

namespace {

// Splitting an empty text would give one empty line, so that case is caught and gives no lines.
std::vector<std::string> PlainTextLines(const QPlainTextEdit* text) {
  std::vector<std::string> lines;
  if (text && !text->toPlainText().isEmpty())
    for (const QString& line : text->toPlainText().split('\n')) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace

// Gives the snapshot writer its sources as callbacks, which fetch the state at the time a snapshot
// is written, not now. They capture this form, so the writer must not be used after it.
void TDbgForm::SetUpSnapshots() {
  dbg::TSnapshotSources& s = snapshotSources_;
  s.StatusText = [this] { return session_->Display().pane[2]; };
  s.Watches = [this] {
    std::vector<std::pair<std::string, std::string>> watches;
    TWatchWindows& w = *watchWindows_;
    // Brings the values up to date when the window exists; otherwise the values last evaluated are
    // used.
    if (w.Watches()) w.Watches()->EvaluateWatches();
    // The last entry of the list is left out: a WatchCount of 3 yields entries 0 and 1.
    for (int i = 0; i + 1 < w.List().WatchCount(); ++i)
      watches.emplace_back(w.List().GetWatchElement(i).Expression, w.List().GetWatchElement(i).ValueText);
    return watches;
  };
  s.EvalResult = [this] {
    // Evaluates the expression again before its result is copied, if the window exists.
    if (watchWindows_->Eval()) watchWindows_->Eval()->Evaluate();
    return std::make_pair(watchWindows_->EvalModel().expression, watchWindows_->EvalModel().result);
  };
  s.BreakTexts = [this] {
    std::vector<std::string> lines;
    for (int i = 0; i < breaks_->BreakpointCount(); ++i) lines.push_back(breaks_->BreakItemText(i));
    return lines;
  };
  s.MonitorLines = [this] {
    return static_cast<TDebugFormMonitor*>(table_[dbg::kMonitorWindow])->Monitor().Lines();
  };
  s.LogLines = [this] { return breakLog_->results; };
  s.PeripheralLines = [this] {
    return PlainTextLines(static_cast<TDebugFormPeripherals*>(table_[dbg::kPeripheralsWindow])->periphtext());
  };
  s.StackLines = [this] {
    dbg::TStackView& stack = static_cast<TDebugFormStack*>(table_[dbg::kStackWindow])->Stack();
    // Refreshed first, so the entries match the present stack even if its window has not been
    // drawn lately.
    stack.Refresh();
    std::vector<std::string> lines;
    for (const std::string& entry : stack.Entries()) lines.push_back("   " + entry);
    return lines;
  };
  s.ReadEeprom = [this](std::vector<uint8_t>& bytes) {
    // On a failed read the caller's bytes are left untouched.
    if (!dataEe_->ReadEeprom(false)) return false;
    bytes = dataEe_->Bytes();
    return true;
  };
  s.RomLineText = [this](int32_t row) { return session_->Rom().GetRowText(row, session_->family); };
  s.PrintTextFile = [](const std::string& file) {
    // The static hook is looked up at each call and may be unset, in which case nothing is
    // printed.
    if (PrintTextFile) PrintTextFile(file);
  };
  s.EnableSnapshotAction = [this](bool on) { main_.SetActionEnabled("ActionDbgSnapshot", on); };
  snapshotWriter_ = std::make_unique<dbg::TSnapshotWriter>(*session_, session_->SnapshotSettings(), s);
  // The form is the dialog's parent, so Qt deletes it along with the form.
  snapshotDialog_ = new Tfteskdbgsnap(session_->SnapshotSettings(), this);
  snapshotDialog_->ProjectFolder = [this] { return plat::FolderOf(session_->ProjectBasePath()); };
  // The settings are asked for at each break or step, so a change made in the dialog counts from
  // the next one.
  run_->SnapshotAfterBreak = [this] { return session_->SnapshotSettings().whenBreak; };
  run_->SnapshotAfterStep = [this] { return session_->SnapshotSettings().whenStep; };
  run_->WriteSnapshot = [this] { WriteSnapshot(); };
}

void TDbgForm::TakeSnapshot() {
  // Closing the dialog with another result writes nothing.
  if (snapshotDialog_->ShowModal() == Tfteskdbgsnap::kNow) WriteSnapshot();
}

void TDbgForm::ShowAdvancedBreakpoint(int slot) {
  TUDbgFrmAdvBreak dialog(*advanced_, this);
  dialog.ShowForSlot(slot);
  // Refreshes the table after the dialog whether or not the edits were applied.
  table_[dbg::kBreaksWindow]->RefreshDebugView();
}

void TDbgForm::CreateWindows() {
  table_.assign(dbg::kDebugWindowCount, nullptr);
  // Windows are made in kCreationOrder but stored by window number. The order has to name each
  // number once, because a slot left null would be dereferenced by the loops over table_.
  for (int index : kCreationOrder) {
    TDebugDockForm* window = nullptr;
    if (index == dbg::kConfigureWindow) window = configure_ = new TDebugFormConfigure(*this);
    else if (index == dbg::kRamWindow) window = new TDebugFormRAM(session_->Ram(), *this);
    else if (index == dbg::kWatchesWindow) window = watchWindows_->MakeWatchesWindow();
    else if (index == dbg::kEvalWindow) window = watchWindows_->MakeEvalWindow();
    else if (index == dbg::kSfrWindow) window = new TDebugFormsfr(*sfr_, *this);
    else if (index == dbg::kRegistersWindow) window = new TDsQuandelRegForm(*registers_, *this);
    else if (index == dbg::kDataEeWindow) window = new TDebugFormDataEE(*dataEe_, *this);
    else if (index == dbg::kRomWindow) window = new TDebugFormROM(*session_, *breaks_, *run_, *this);
    else if (index == dbg::kPeripheralsWindow) window = new TDebugFormPeripherals(*session_, *this);
    else if (index == dbg::kMonitorWindow) window = new TDebugFormMonitor(*session_, *this);
    else if (index == dbg::kLogWindow) window = new TDebugFormLog(*breakLog_, *this);
    else if (index == dbg::kStackWindow) window = new TDebugFormStack(*session_, *run_, *this);
    else if (index == dbg::kTasksWindow) window = new TDebugFormTasks(*session_, *this);
    else  // the Breaks window
      window = new TDebugFormBreaks(*breaks_, main_.EditorDocuments(), *this,
                                    [this](int slot) { ShowAdvancedBreakpoint(slot); });
    window->DockIntoPages();
    // Lets eventFilter see the window's moves, from which dropping it back into the pages is
    // worked out.
    window->installEventFilter(this);
    table_[size_t(index)] = window;
  }
  // Passed in window-number order, and only now, as the configure window's model is needed too.
  session_->SetWindows(std::vector<dbg::IDebugWindow*>(table_.begin(), table_.end()), configure_->Model());
}

void TDbgForm::SetMonitorFontSize(int points) {
  if (auto* monitor = dynamic_cast<TDebugFormMonitor*>(table_[dbg::kMonitorWindow])) monitor->SetMonitorFontSize(points);
  main_.SetMonitorFontSize(points);
}

// ---- the session's display

void TDbgForm::ShowPanes() {
  const dbg::SessionDisplay& d = session_->Display();
  for (int i = 0; i < 3; ++i) panes_[size_t(i)]->setText(QString::fromLatin1(d.pane[i].c_str()));
  // Only the third pane is coloured. Its text is set to black because a theme's light text could
  // be unreadable on cyan or yellow.
  QPalette palette = panes_[2]->palette();
  palette.setColor(QPalette::Window, PaneColourOf(d.pane3Colour, status_->palette()));
  palette.setColor(QPalette::WindowText, Qt::black);
  panes_[2]->setPalette(palette);
}

void TDbgForm::DisplayChanged() {
  ShowPanes();
  // The session exists before watchWindows_ does, so a report during construction must not reach
  // for it.
  if (watchWindows_) watchWindows_->ValueHint().SessionStateChanged(session_->SessionState());
  const dbg::SessionDisplay& d = session_->Display();
  // ActionDbgEnable is skipped, so its state is not changed from here.
  for (const auto& [name, action] : d.actions)
    if (name != "ActionDbgEnable") main_.SetActionEnabled(name.c_str(), action.enabled);
}

void TDbgForm::EnableWindowActions(bool on) {
  for (const char* name : {"ActionDebugShowAll", "ActionDebugHideAll", "ActionDebugResetWindows"})
    main_.SetActionEnabled(name, on);
  // The registers window's action keeps its state; the second test drops the empty name.
  for (int i = 0; i < dbg::kDebugWindowCount; ++i)
    if (i != dbg::kRegistersWindow && *kDebugWindowActions[i]) main_.SetActionEnabled(kDebugWindowActions[i], on);
}

void TDbgForm::ShowSpecialMessage(const std::string& caption, const std::string& text) {
  targetWindows_->ShowSpecialMessage(caption, text);
}

void TDbgForm::ShowEnableProgress(const std::string& step, int percent) {
  targetWindows_->ShowEnableProgress(step, percent);
}

void TDbgForm::CloseEnableProgress() { targetWindows_->CloseEnableProgress(); }

void TDbgForm::SetStopTimer(bool running) { running ? stopTimer_->start() : stopTimer_->stop(); }

void TDbgForm::SetBusyCursor(bool busy) {
  // Qt stacks override cursors, so a repeated request is ignored; otherwise two busy calls and one
  // release would leave the wait cursor on.
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  busy ? QApplication::setOverrideCursor(Qt::WaitCursor) : QApplication::restoreOverrideCursor();
}

void TDbgForm::ShowDebugForm() {
  if (isHidden()) show();
  // A floating window has no dock panel to bring forward.
  if (!isFloating()) main_.ShowDockPanelOf(*this);
}

// ---- form events

void TDbgForm::closeEvent(QCloseEvent* event) {
  // While a layout is being applied the close is refused without asking the session.
  if (main_.LayoutInProgress()) {
    event->ignore();
    return;
  }
  bool close = true;
  RunHandler([&] { close = session_->CloseQuery(); });
  // A stop that completed at once closes the window now: its own close
  // request does nothing while this one runs.
  close || !session_->IsDebuggerEnabled() ? event->accept() : event->ignore();
}

void TDbgForm::hideEvent(QHideEvent* event) {
  TDockForm::hideEvent(event);
  // Not while the main window closes or goes away. Floating or docking the
  // window hides it for a moment and shows it again at once: only a window
  // still hidden once the event is over was put away by the user.
  if (event->spontaneous() || !main_.MainWindow().isVisible()) return;
  // Runs from the event loop after the current event, and is dropped if the form is destroyed
  // before then.
  QTimer::singleShot(0, this, [this] {
    if (isHidden() && main_.MainWindow().isVisible()) main_.TriggerAction("ActionDbgDisable");
  });
}

void TDbgForm::showEvent(QShowEvent* event) {
  TDockForm::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimized window, and
  // do not beep.
  if (!event->spontaneous()) QApplication::beep();
  ShowPanes();
}

// ---- the target steps

void TDbgForm::ConnectToTarget(bool reraise) {
  // Without steps from the caller, steps_ is null until the constructor has made the default ones;
  // a request before that does nothing.
  if (steps_) steps_->ConnectToTarget(reraise);
}
void TDbgForm::DownloadProgram(bool reraise) {
  if (steps_) steps_->DownloadProgram(reraise);
}
void TDbgForm::ResetTarget(bool reraise) {
  if (steps_) steps_->ResetTarget(reraise);
}
void TDbgForm::LoadDebugSymbols() {
  if (steps_) steps_->LoadDebugSymbols();
}

// ---- pages and docking

void TDbgForm::PageChanged(int index) {
  // The window on the page just opened is asked to refresh. Index -1, sent when no page is left,
  // finds no form.
  if (TDebugDockForm* form = FormOfPage(pages_->widget(index))) form->PostRefreshIfHalted();
}

// Returns false for the windows' events, so they still reach their window. moving_ holds the
// window that moved last, and that is the one FloatingWindowSettled looks at.
bool TDbgForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pages_->tabBar()) return TabBarEvent(event);
  if (event->type() == QEvent::Move)
    if (auto* form = dynamic_cast<TDebugDockForm*>(watched); form && form->isFloating() && form->isVisible()) {
      moving_ = form;
      settleTimer_->start();
    }
  return false;
}

bool TDbgForm::TabBarEvent(QEvent* event) {
  QTabBar* bar = pages_->tabBar();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // -1 means no drag is possible: another button was pressed, or the press missed the tabs.
      dragTab_ = mouse->button() == Qt::LeftButton ? bar->tabAt(mouse->position().toPoint()) : -1;
      dragStart_ = mouse->position().toPoint();
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (dragTab_ < 0 || !(mouse->buttons() & Qt::LeftButton)) break;
      // The distance is horizontal plus vertical: with a threshold of 10, a move by 6 and 3 is
      // still a click.
      if ((mouse->position().toPoint() - dragStart_).manhattanLength() < QApplication::startDragDistance()) break;
      const int tab = dragTab_;
      // Cleared before undocking, so that further moves with the button held do not undock a
      // second page.
      dragTab_ = -1;
      UndockPage(tab, mouse->globalPosition().toPoint());
      // Consumes the move, so the tab bar does not act on it for a page that has gone.
      return true;
    }
    case QEvent::MouseButtonRelease: dragTab_ = -1; break;
    default: break;
  }
  return false;
}

void TDbgForm::UndockPage(int index, const QPoint& at) {
  TDebugDockForm* form = FormOfPage(pages_->widget(index));
  if (!form) return;
  QMainWindow& main = main_.MainWindow();
  // The window leaves its page and becomes a dock widget of the main window before it is floated
  // and moved to the cursor.
  form->UndockFromPages(&main);
  main.addDockWidget(Qt::RightDockWidgetArea, form);
  form->setFloating(true);
  form->move(at);
  form->show();
  // Moving and showing the window can start the timer through eventFilter. Left running, it could
  // dock the window again while the cursor is still over the pages.
  settleTimer_->stop();
}

void TDbgForm::FloatingWindowSettled(TDebugDockForm* window) {
  if (!window || !window->isFloating() || isHidden()) return;
  // The user is still holding a button, so the window may move on; look again after another
  // interval.
  if (QGuiApplication::mouseButtons() != Qt::NoButton) {
    settleTimer_->start();
    return;
  }
  const QRect pagesOnScreen(pages_->mapToGlobal(QPoint(0, 0)), pages_->size());
  // The cursor decides, not the window's frame: a window merely overlapping the pages stays
  // floating.
  if (!pagesOnScreen.contains(QCursor::pos())) return;
  window->DockIntoPages();
  window->show();
  // Once docked, the window's parent is its page, which is brought to the front.
  pages_->setCurrentIndex(pages_->indexOf(window->parentWidget()));
}

void TDbgForm::RedockDebugWindows() {
  // Painting is held back during the loop, so the pages do not redraw for each window.
  setUpdatesEnabled(false);
  for (TDebugDockForm* window : table_) {
    // Windows already in the pages are shown if hidden, and those with a dock site elsewhere
    // return to the pages. The rest keep their place.
    if (window->IsInPages()) {
      if (window->isHidden()) shell_qt::ShowDockForm(*window);
    } else if (window->DockSite()) {
      window->DockIntoPages();
    }
  }
  setUpdatesEnabled(true);
}

// The index goes straight into table_, so it must be a valid window number.
void TDbgForm::ShowDebugWindowOf(int index) { shell_qt::ShowDockForm(*table_[size_t(index)]); }

void TDbgForm::ShowAllDebugWindows() {
  for (int index : kShowAllOrder) ShowDebugWindowOf(index);
}

// Unlike ShowAllDebugWindows this goes through the whole table, so the SFR and registers windows
// are shown too.
void TDbgForm::PutWindowsBack() {
  for (TDebugDockForm* window : table_) {
    window->DockIntoPages();
    window->show();
  }
}

void TDbgForm::SaveDebugWindowLayout(plat::IniFile& ini, const std::string& desktopKey) {
  for (TDebugDockForm* window : table_) {
    // Window class and desktop key together name the section, so each desktop keeps its own place
    // for a window.
    const std::string section = window->ClassName() + "-" + desktopKey;
    if (!window->IsInPages()) {
      main_.SaveDockPlace(ini, *window, section);
      continue;
    }
    shell::FormPlacement place;
    place.site = shell::DockSiteKind::Custom;
    place.hostTag = kDebugPagesTag;
    const QRect r = window->geometry();
    // QRect's right() and bottom() are the last pixel inside, so 1 is added: left 10 and width 100
    // give right() 109, stored as 110.
    place.bounds = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    place.visible = !window->isHidden();
    shell::SaveFormPlacement(ini, section, place);
  }
}

void TDbgForm::RestoreDebugWindowLayout(const plat::IniFile& ini, const std::string& desktopKey) {
  for (TDebugDockForm* window : table_) {
    const std::string section = window->ClassName() + "-" + desktopKey;
    shell::FormPlacement place;
    // A stored site of None counts as no stored place, and the window goes to the pages.
    const bool known = shell::LoadFormPlacement(ini, section, place) && place.site != shell::DockSiteKind::None;
    const bool pages = place.site == shell::DockSiteKind::Custom;
    // A window bound for a place outside has to leave its page before LoadDockPlace can put it
    // there.
    if (known && !pages && window->IsInPages()) window->UndockFromPages(&main_.MainWindow());
    // The pages are also the fallback when LoadDockPlace returns false.
    if (!known || !main_.LoadDockPlace(ini, *window, section)) window->DockIntoPages();
  }
  CloseDebugWindows();
}

}  // namespace dbgqt
