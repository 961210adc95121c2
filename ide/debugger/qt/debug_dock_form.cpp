#include "debug_dock_form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "dbg_proxy.h"
#include "utility.h"

namespace dbgqt {

namespace {
constexpr int kRefreshRetryMs = 20;
constexpr const char* kParkedTab = "parkedTab";

bool AnyTabShown(const QTabWidget& pages) {
  for (int i = 0; i < pages.count(); ++i)
    if (pages.isTabVisible(i)) return true;
  return false;
}

// The tab bar takes the room its tabs need, and whether its scroll arrows
// work, from its last tab's place: a hidden last tab has none, so the bar
// would scroll back to its start and grey both arrows whenever a tab is
// chosen, leaving the tabs past the room out of reach. A hidden tab at the
// end therefore waits at the start, out of sight, until its window shows.
void ParkHiddenLastTabs(QTabWidget& pages) {
  while (pages.count() > 1 && !pages.isTabVisible(pages.count() - 1) && AnyTabShown(pages)) {
    pages.widget(pages.count() - 1)->setProperty(kParkedTab, true);
    pages.tabBar()->moveTab(pages.count() - 1, 0);
  }
}
}  // namespace

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const dbg::TRequestUnloadException&) {
  } catch (const std::exception& e) {
    kx::ShowErrorDialog(e.what());
  } catch (...) {
    kx::ShowErrorDialog("Unexpected failure");
  }
}

TDebugDockForm::TDebugDockForm(const QString& caption, const QString& className, IDebugWindowHost& host)
    : TDockForm(caption, className, &host.DebugForm()), host_(host) {
  hide();
}

// ---- refresh by event

void TDebugDockForm::PostRefreshIfHalted() {
  if (refreshPosted_ || !host_.Session().IsTargetHalted()) return;
  refreshPosted_ = true;
  QCoreApplication::postEvent(this, new QEvent(kDebugRefreshEvent));
}

bool TDebugDockForm::event(QEvent* event) {
  if (event->type() != kDebugRefreshEvent) return TDockForm::event(event);
  refreshPosted_ = false;
  dbg::IDebugSession& session = host_.Session();
  if (!session.IsDebuggerEnabled() || !session.IsTargetHalted()) return true;
  // Inside a driver call's wait the link is taken: the refresh comes later.
  if (const dbg::TDbgProxy* proxy = session.GetDbgProxy(); proxy && proxy->CallInProgress()) {
    QTimer::singleShot(kRefreshRetryMs, this, [this] { PostRefreshIfHalted(); });
    return true;
  }
  RunHandler([this] { RefreshDebugView(); });
  return true;
}

void TDebugDockForm::showEvent(QShowEvent* event) {
  TDockForm::showEvent(event);
  PostRefreshIfHalted();
}

// ---- the session

bool TDebugDockForm::ActivateSession() {
  SetControlsEnabled(true);
  return true;
}

bool TDebugDockForm::DeactivateSession() {
  SetControlsEnabled(false);
  return true;
}

bool TDebugDockForm::LoadWindowSettings(plat::IniFile&) { return true; }
bool TDebugDockForm::SaveWindowSettings(plat::IniFile&) { return true; }

namespace {
void SetTreeEnabled(QWidget& widget, bool enabled) {
  for (QObject* child : widget.children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) SetTreeEnabled(*w, enabled);
  widget.setEnabled(enabled);
}
}  // namespace

void TDebugDockForm::SetControlsEnabled(bool enabled) {
  if (QWidget* content = widget()) SetTreeEnabled(*content, enabled);
  setEnabled(enabled);
}

// ---- pages

int TDebugDockForm::PageIndex() const {
  QWidget* page = parentWidget();
  return page ? host_.PageControl().indexOf(page) : -1;
}

bool TDebugDockForm::IsInPages() const { return PageIndex() >= 0; }

bool TDebugDockForm::IsActivePage() const {
  const int index = PageIndex();
  return index >= 0 && index == host_.PageControl().currentIndex();
}

void TDebugDockForm::ShowWindow() {
  if (IsInPages()) show();
  else shell_qt::ShowDockForm(*this);
}

void TDebugDockForm::DockIntoPages() {
  dockSite_ = false;
  if (IsInPages()) return;
  QTabWidget& pages = host_.PageControl();
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  const bool wasHidden = isHidden();
  setFloating(false);
  setParent(page);
  if (auto* main = qobject_cast<QMainWindow*>(host_.DebugForm().parentWidget())) main->removeDockWidget(this);
  setTitleBarWidget(new QWidget(this));
  layout->addWidget(this);
  pages.addTab(page, windowTitle());
  setVisible(!wasHidden);
}

void TDebugDockForm::UndockFromPages(QWidget* parent) {
  const int index = PageIndex();
  dockSite_ = true;
  if (index < 0) return;
  QWidget* page = parentWidget();
  const bool wasHidden = isHidden();
  host_.PageControl().removeTab(index);
  QWidget* bar = titleBarWidget();
  setTitleBarWidget(nullptr);
  delete bar;
  setParent(parent);
  page->deleteLater();
  setVisible(!wasHidden);
}

void TDebugDockForm::setVisible(bool visible) {
  TDockForm::setVisible(visible);
  int index = PageIndex();
  if (index < 0) return;
  QTabWidget& pages = host_.PageControl();
  // A tab parked at the start goes back to the end, where it was.
  if (QWidget* page = pages.widget(index); visible && page->property(kParkedTab).toBool()) {
    page->setProperty(kParkedTab, false);
    pages.tabBar()->moveTab(index, pages.count() - 1);
    index = pages.count() - 1;
  }
  pages.setTabVisible(index, visible);
  ParkHiddenLastTabs(pages);
}

bool TDebugDockForm::ActivateDockPage() {
  if (!IsInPages()) return false;
  host_.ShowDebugForm();
  show();
  host_.PageControl().setCurrentIndex(PageIndex());  // where the show put the tab
  return true;
}

bool TDebugDockForm::RestoreCustomDock(bool visible, int hostTag) {
  if (hostTag != kDebugPagesTag) return false;
  DockIntoPages();
  setVisible(visible);
  return true;
}

bool TDebugDockForm::IsWindowShowing() const {
  if (IsInPages()) return !host_.DebugForm().isHidden() && !isHidden();
  return !isHidden();
}

}  // namespace dbgqt
