#include "modal_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace kxui {

namespace {

class ModalStacking : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow() || !widget->isModal()) return false;
    if (event->type() == QEvent::Show) Lower(*widget);
    else Restore(*widget);
    return false;
  }

 private:
  struct Lowered {
    QPointer<QWidget> dialog;
    std::vector<QPointer<QWindow>> windows;
  };

  // The Show event comes before the dialog's window is mapped: the others
  // leave the top layer first, so the window manager puts the dialog above.
  void Lower(QWidget& dialog) {
    Lowered entry{&dialog, {}};
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      const Qt::WindowType type = window->type();
      if (window == dialog.windowHandle() || !window->isVisible() || type == Qt::Popup || type == Qt::ToolTip ||
          !(window->flags() & Qt::WindowStaysOnTopHint))
        continue;
      window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
      entry.windows.emplace_back(window);
    }
    lowered_.push_back(std::move(entry));
  }

  // Those of this dialog (and of any dialog deleted without hiding) go
  // back on top.
  void Restore(QWidget& dialog) {
    const auto done = std::stable_partition(lowered_.begin(), lowered_.end(),
                                            [&](const Lowered& e) { return e.dialog && e.dialog != &dialog; });
    for (auto it = done; it != lowered_.end(); ++it)
      for (const QPointer<QWindow>& window : it->windows)
        if (window) window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    lowered_.erase(done, lowered_.end());
  }

  std::vector<Lowered> lowered_;
};

}  // namespace

void KeepModalDialogsInFront(QApplication& app) {
  static QPointer<QApplication> installed;
  if (installed == &app) return;
  installed = &app;
  app.installEventFilter(new ModalStacking(&app));
}

}  // namespace kxui
