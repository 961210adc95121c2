// A watcher preloaded (LD_PRELOAD) into a real program by its process
// tests, so that they can see what the program's own main wired up: it
// reaches the program only through Qt's object tree, as a user's clicks do.
//
// PROGRAM_PROBE_LOG names the file it writes, one line per event:
//   window NAME "TITLE" [TEXT]   a window, dialog or dock panel shown (the
//                                 text of a message box)
//   rows NAME COUNT              with it: each named list, tree or table in
//                                 it, with its number of top-level rows
//   text NAME "TEXT"             with it: each named edit box's text
//   pressed NAME                 a step's button or command pressed
//   closed "TITLE"               a dialog nobody pressed on, closed
//   action NAME on|off           at the end: the commands of the windows
//   open NAME "TITLE"            at the end: the windows shown
//   tabs NAME COUNT              at the end: the tab rows shown, with their
//                                 number of tabs
//   stacked NAME NAME ...        the program's windows as the window manager
//                                 stacks them, bottom first (a "^" step)
//   active NAME                  the window that has the keyboard (a "^" step)
//   application "NAME"           at the end: the program's display name
// PROGRAM_PROBE_SCREEN, when set, names the PNG file that gets a picture of
// the screen at the end.
// PROGRAM_PROBE_STEPS lists, separated by ';', the object names (or button
// captions, or a command's text) to press in turn, each once it shows and
// is enabled; a step "=NAME" only waits for a window of that object name or
// title, a step "^NAME" waits until that window has shown for a moment and
// notes the stacking and the active window (under X). A modal
// dialog holding no pending step is closed after a moment, and once the
// steps are done the commands are listed and every window is closed.
#include <stdlib.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

class Probe : public QObject {
 public:
  Probe(const char* log, const char* steps)
      : QObject(qApp),
        log_(std::fopen(log, "w")),
        steps_(QString::fromLocal8Bit(steps ? steps : "").split(';', Qt::SkipEmptyParts)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Tick(); });
    timer->start(100);
    quiet_.start();
  }

 private:
  void Write(const QString& line) {
    if (!log_) return;
    std::fprintf(log_, "%s\n", line.toLocal8Bit().constData());
    std::fflush(log_);
  }

  static QString Title(QWidget& w) { return w.windowTitle().isEmpty() ? w.window()->windowTitle() : w.windowTitle(); }

  // The windows and dock panels shown since the last look (one hidden and
  // shown again counts again).
  void NoteShown() {
    for (auto it = seen_.begin(); it != seen_.end();) it = (*it)->isVisible() ? std::next(it) : seen_.erase(it);
    for (QWidget* w : QApplication::allWidgets()) {
      if (!w->isVisible() || !(w->isWindow() || qobject_cast<QDockWidget*>(w)) || seen_.count(w)) continue;
      seen_.insert(w);
      connect(w, &QObject::destroyed, this, [this, w] {
        seen_.erase(w);
        shownAt_.erase(w);
      });
      QString line = "window " + w->objectName() + " \"" + Title(*w) + "\"";
      if (auto* box = qobject_cast<QMessageBox*>(w)) line += " " + box->text().simplified();
      Write(line);
      WriteContents(*w);
      shownAt_[w].start();
    }
  }

  // What a window shows as it opens: its named lists and edit boxes.
  void WriteContents(QWidget& window) {
    for (auto* view : window.findChildren<QAbstractItemView*>())
      if (!view->objectName().isEmpty() && view->model())
        Write("rows " + view->objectName() + " " + QString::number(view->model()->rowCount(view->rootIndex())));
    for (auto* edit : window.findChildren<QLineEdit*>())
      if (!edit->objectName().isEmpty()) Write("text " + edit->objectName() + " \"" + edit->text() + "\"");
  }

  // The enabled button or command named `name` (its object name, or a
  // button's caption without its '&') in a shown window, or null. While a
  // modal dialog is open only its own are within reach, as for a user.
  QObject* Target(const QString& name) {
    QWidget* modal = QApplication::activeModalWidget();
    if (name.startsWith('=') || name.startsWith('^')) {
      for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && (w->isWindow() || qobject_cast<QDockWidget*>(w)) &&
            (w->objectName() == name.mid(1) || w->windowTitle() == name.mid(1)))
          return w;
      return nullptr;
    }
    for (QWidget* w : QApplication::allWidgets()) {
      if (!w->isVisible() || (modal && w->window() != modal)) continue;
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (button && button->isEnabled() && (w->objectName() == name || button->text().remove('&') == name))
        return button;
      if (!w->isWindow()) continue;
      for (QAction* action : w->findChildren<QAction*>(name))
        if (action->isEnabled()) return action;
    }
    // A command without a name by its text.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || (modal && w != modal)) continue;
      for (QAction* action : w->findChildren<QAction*>())
        if (action->isEnabled() && action->text().remove('&') == name) return action;
    }
    return nullptr;
  }

  // Pressed from a timer of its own: a modal dialog it opens runs its loop
  // there, and this watcher's timer goes on ticking.
  void Press(QObject* target) {
    const QString name = steps_.takeFirst();
    quiet_.start();
    if (name.startsWith('=')) return Write("saw " + name.mid(1));
    Write("pressed " + name);
    QTimer::singleShot(0, target, [target] {
      if (auto* button = qobject_cast<QAbstractButton*>(target)) button->click();
      else static_cast<QAction*>(target)->trigger();
    });
  }

  // Once the window has shown for a moment (the window manager has stacked
  // and focused it): the stacking and the active window.
  void NoteFront(QWidget& window) {
    const auto shown = shownAt_.find(&window);
    if (shown == shownAt_.end() || shown->second.elapsed() < 1500) return;
    steps_.takeFirst();
    quiet_.start();
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    xprop.waitForFinished(5000);
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x..., 0x..."
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
    QString line = "stacked";
    for (const QString& id : text.mid(text.indexOf('#') + 1).split(',', Qt::SkipEmptyParts))
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() && w->internalWinId() == id.trimmed().toULongLong(nullptr, 16))
          line += " " + (w->objectName().isEmpty() ? "\"" + w->windowTitle() + "\"" : w->objectName());
    Write(line);
    const QWidget* active = QApplication::activeWindow();
    Write("active " + (active ? active->objectName() : QString()));
  }

  // A modal dialog that waits on nobody is closed.
  bool CloseIdleModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    const auto shown = shownAt_.find(modal);
    if (shown == shownAt_.end() || shown->second.elapsed() < 800) return true;
    Write("closed \"" + Title(*modal) + "\"");
    shown->second.start();  // a dialog that refuses is asked again
    QTimer::singleShot(0, modal, [modal] {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
    });
    quiet_.start();
    return true;
  }

  void Finish() {
    finished_ = true;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) Write("open " + w->objectName() + " \"" + w->windowTitle() + "\"");
    for (QWidget* w : QApplication::allWidgets())
      if (auto* bar = qobject_cast<QTabBar*>(w); bar && bar->isVisible() && bar->height() > 0 && !bar->objectName().isEmpty())
        Write("tabs " + bar->objectName() + " " + QString::number(bar->count()));
    Write("application \"" + QGuiApplication::applicationDisplayName() + "\"");
    if (!screen_.isEmpty()) {
      QApplication::processEvents();  // what is still to be painted
      QGuiApplication::primaryScreen()->grabWindow(0).save(screen_);
    }
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QAction* action : w->findChildren<QAction*>())
        if (!action->objectName().isEmpty())
          Write("action " + action->objectName() + (action->isEnabled() ? " on" : " off"));
    Write("end");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) QTimer::singleShot(0, w, [w] { w->close(); });
  }

  void Tick() {
    NoteShown();
    if (!steps_.isEmpty()) {
      if (QObject* target = Target(steps_.front())) {
        if (steps_.front().startsWith('^')) return NoteFront(*static_cast<QWidget*>(target));
        return Press(target);
      }
    }
    if (CloseIdleModal() || finished_) return;
    if (steps_.isEmpty() && quiet_.elapsed() > 800) Finish();
  }

  std::FILE* log_;
  QString screen_ = QString::fromLocal8Bit(std::getenv("PROGRAM_PROBE_SCREEN"));
  QStringList steps_;
  std::set<QWidget*> seen_;
  std::map<QWidget*, QElapsedTimer> shownAt_;
  QElapsedTimer quiet_;
  bool finished_ = false;
};

// The programs this one starts run without the watcher.
void StartProbe() {
  const char* log = std::getenv("PROGRAM_PROBE_LOG");
  const char* steps = std::getenv("PROGRAM_PROBE_STEPS");
  if (!log || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  new Probe(log, steps);
  for (const char* name : {"LD_PRELOAD", "PROGRAM_PROBE_LOG", "PROGRAM_PROBE_STEPS", "PROGRAM_PROBE_SCREEN"})
    unsetenv(name);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
