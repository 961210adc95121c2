#include "dock_forms.h"

#include <QLabel>

namespace shell_qt {

TDockForm::TDockForm(const QString& title, const QString& sectionName, QWidget* parent) : QDockWidget(title, parent) {
  setObjectName(sectionName);
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
}

void ShowDockForm(TDockForm& form) {
  if (form.ActivateDockPage()) return;
  form.show();
  form.raise();
}

TDockForm* CreateDebugForm(QWidget* parent) {
  auto* form = new TDockForm("Debug", "fteskdebug", parent);
  auto* label = new QLabel("The debugger is not enabled.", form);
  label->setAlignment(Qt::AlignCenter);
  form->setWidget(label);
  return form;
}

}  // namespace shell_qt
