#include "dock_forms.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>

namespace shell_qt {

TDockForm::TDockForm(const QString& title, const QString& sectionName, QWidget* parent) : QDockWidget(title, parent) {
  setObjectName(sectionName);
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
}

TFloatingDockHost::TFloatingDockHost(shell::HostKind kind, int number, QMainWindow& owner)
    : QMainWindow(&owner, Qt::Tool | Qt::WindowStaysOnTopHint), kind_(kind), number_(number), owner_(owner) {
  setObjectName(QString(kind == shell::HostKind::Tabbed ? "TabDockHost%1" : "ConjoinDockHost%1").arg(number));
  setDockNestingEnabled(true);
}

void TFloatingDockHost::Dock(TDockForm& form, TDockForm* target, int zone) {
  form.setFloating(false);
  // The other forms of the host: a form docked again (a desktop naming the
  // host it is in) goes beside them, never beside itself.
  std::vector<TDockForm*> forms = Forms();
  std::erase(forms, &form);
  if (std::find(forms.begin(), forms.end(), target) == forms.end()) target = forms.empty() ? nullptr : forms.front();
  if (!target) {
    addDockWidget(Qt::LeftDockWidgetArea, &form);
  } else if (kind_ == shell::HostKind::Tabbed) {
    tabifyDockWidget(target, &form);
  } else {
    const Qt::Orientation o = zone == shell::kZoneTop || zone == shell::kZoneBottom ? Qt::Vertical : Qt::Horizontal;
    addDockWidget(dockWidgetArea(target), &form);
    if (zone == shell::kZoneLeft || zone == shell::kZoneTop) {
      // The new form goes first: the target moves after it.
      splitDockWidget(&form, target, o);
    } else {
      splitDockWidget(target, &form, o);
    }
  }
  // After the form's own change of state has finished; a form dragged out
  // is still moving while the button is down (the drop decides then).
  disconnect(&form, nullptr, this, nullptr);
  connect(
      &form, &QDockWidget::topLevelChanged, this,
      [this](bool floating) {
        if (floating && QGuiApplication::mouseButtons() == Qt::NoButton) CloseIfAlone();
      },
      Qt::QueuedConnection);
  // A form closed in the host: the host goes out of sight with its last one.
  connect(&form, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    UpdateCaption();
    const std::vector<TDockForm*> forms = Forms();
    if (!visible && std::all_of(forms.begin(), forms.end(), [](TDockForm* f) { return f->isHidden(); })) hide();
  });
  UpdateCaption();
}

std::vector<TDockForm*> TFloatingDockHost::Forms() const {
  std::vector<TDockForm*> forms;
  for (QObject* child : children())
    if (auto* form = dynamic_cast<TDockForm*>(child); form && !form->isFloating()) forms.push_back(form);
  return forms;
}

void TFloatingDockHost::UpdateCaption() {
  std::vector<std::string> captions;
  for (TDockForm* form : Forms())
    if (!form->isHidden()) captions.push_back(form->windowTitle().toStdString());
  setWindowTitle(QString::fromStdString(shell::HostCaption(captions)));
}

void TFloatingDockHost::CloseIfAlone() {
  const std::vector<TDockForm*> forms = Forms();
  if (forms.size() > 1) return;
  // Every form, also one that floated out of the host, goes back to the
  // main window before the host goes.
  for (QObject* child : children())
    if (auto* form = dynamic_cast<TDockForm*>(child)) {
      const QRect place(form->mapToGlobal(QPoint(0, 0)), form->size());
      disconnect(form, nullptr, this, nullptr);
      owner_.addDockWidget(Qt::BottomDockWidgetArea, form);
      form->setFloating(true);
      form->setGeometry(place);
    }
  hide();
  deleteLater();
}

void TFloatingDockHost::closeEvent(QCloseEvent* event) {
  CloseIfAlone();
  QMainWindow::closeEvent(event);
}

TFloatingDockHost* FloatingHostOf(const QDockWidget& form) {
  return form.isFloating() ? nullptr : dynamic_cast<TFloatingDockHost*>(form.parentWidget());
}

void ShowDockForm(TDockForm& form) {
  if (TFloatingDockHost* host = FloatingHostOf(form)) {
    host->show();
    host->UpdateCaption();
  }
  if (form.ActivateDockPage()) return;
  form.show();
  form.raise();
}

bool IsDockFormShowing(const TDockForm& form) { return !form.isHidden() && form.window()->isVisible(); }

TDockForm* CreateDebugForm(QWidget* parent) {
  auto* form = new TDockForm("Debug", "fteskdebug", parent);
  auto* label = new QLabel("The debugger is not enabled.", form);
  label->setAlignment(Qt::AlignCenter);
  form->setWidget(label);
  return form;
}

}  // namespace shell_qt
