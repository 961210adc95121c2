#include "help_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "qt_services.h"
#include "teskhelp.h"

namespace kxui {

namespace {

// A help button of `form` itself (not of a window or panel inside it): the
// "?" in its corner, or the Help of its button box.
QAbstractButton* OwnHelpButton(const QWidget& form) {
  for (QObject* child : form.children()) {
    if (auto* button = qobject_cast<QAbstractButton*>(child);
        button && button->objectName() == kHelpButtonName && button->isVisible() && button->isEnabled())
      return button;
    if (auto* box = qobject_cast<QDialogButtonBox*>(child))
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::HelpRole && button->isVisible() && button->isEnabled())
          return button;
  }
  return nullptr;
}

class HelpWindow : public QObject, public kx::HelpBackend {
 public:
  using QObject::QObject;
  ~HelpWindow() override { kx::SetHelpBackend(nullptr); }

  bool Show(const kx::HelpRequest& request) override {
    const std::string file = kx::HelpPageFile(request);
    if (file.empty()) return false;
    QWidget* asker = Asker();
    if (!browser_) Create(asker);
    else if (browser_->parentWidget() != asker) MoveTo(asker);
    helpName_ = QFileInfo(TextFromBytes(request.helpFile)).completeBaseName() + " Help";
    browser_->setSource(QUrl::fromLocalFile(TextFromBytes(file)));
    ShowTitle();
    Present();
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // F1 in a window with a help button is that window's: taken before a
    // shortcut of the window it belongs to (a tool window's owner) sees it.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
      QAbstractButton* button = HelpButtonFor(watched, *static_cast<QKeyEvent*>(event));
      if (!button) return false;
      if (event->type() == QEvent::ShortcutOverride) event->accept();
      else button->click();
      return true;
    }
    // The dialog it belonged to closes: the window stays, with the dialog's owner.
    if (event->type() == QEvent::Hide && !event->spontaneous() && browser_ && watched == browser_->parentWidget()) {
      const QWidget* dialog = browser_->parentWidget();
      QWidget* next = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
      MoveTo(next && next->isVisible() ? next : nullptr);
    }
    return false;
  }

 private:
  // The window the help is for: the modal dialog that is open, else the
  // active window; the owner it has when it asks itself.
  QWidget* Asker() const {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    if (browser_ && window == browser_) return browser_->parentWidget();
    return window;
  }

  void Create(QWidget* owner) {
    browser_ = new QTextBrowser;
    MoveTo(owner);
    browser_->setObjectName("HelpWindow");
    browser_->resize(800, 600);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { ShowTitle(); });
  }

  // A window belonging to another stays above it (in the top layer too,
  // when that one stays on top) and takes input while that one is modal;
  // one belonging to none stands alone.
  void MoveTo(QWidget* owner) {
    const bool shown = browser_->isVisible();
    const QRect frame = browser_->geometry();
    const bool onTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    browser_->setParent(owner, onTop ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);
    if (!shown) return;
    browser_->setGeometry(frame);
    browser_->show();
  }

  void ShowTitle() {
    const QString title = browser_->documentTitle();
    browser_->setWindowTitle(title.isEmpty() ? helpName_ : title);
  }

  void Present() {
    browser_->setWindowState(browser_->windowState() & ~Qt::WindowMinimized);
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
  }

  // The help button F1 presses in a window (or a panel): the nearest one.
  static QAbstractButton* HelpButtonFor(QObject* watched, const QKeyEvent& key) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || key.key() != Qt::Key_F1 || key.modifiers() != Qt::NoModifier) return nullptr;
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
      if (QAbstractButton* button = OwnHelpButton(*w)) return button;
    return nullptr;
  }

  QPointer<QTextBrowser> browser_;  // gone with an owner deleted while it showed
  QString helpName_;
};

}  // namespace

void InstallHelpWindow(QApplication& app) {
  static QPointer<QApplication> installed;
  if (installed == &app) return;
  installed = &app;
  auto* help = new HelpWindow(&app);
  app.installEventFilter(help);
  kx::SetHelpBackend(help);
}

}  // namespace kxui
