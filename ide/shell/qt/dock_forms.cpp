/*
 * Builds the Output and Debug dock windows, each a TDockForm with a fixed object name and one
 * content widget. The given parent owns the form, and the form owns its contents.
 */
#include "dock_forms.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace shell_qt {

TDockForm::TDockForm(const QString& title, const QString& sectionName, QWidget* parent) : QDockWidget(title, parent) {
  setObjectName(sectionName);
  // The top area is left out, so a form cannot be docked there.
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
}

TDockForm* CreateOutputForm(QWidget* parent) {
  auto* form = new TDockForm("Output", "OutputForm", parent);
  auto* pages = new QTabWidget(form);
  pages->setTabPosition(QTabWidget::South);
  // The order fixes the tab indexes: "Errors" is 0 and "Find" is 1.
  for (const char* page : {"Errors", "Find"}) {
    auto* list = new QPlainTextEdit(pages);
    list->setReadOnly(true);
    pages->addTab(list, page);
  }
  form->setWidget(pages);
  return form;
}

TDockForm* CreateDebugForm(QWidget* parent) {
  auto* form = new TDockForm("Debug", "fteskdebug", parent);
  auto* label = new QLabel("The debugger is not enabled.", form);
  label->setAlignment(Qt::AlignCenter);
  form->setWidget(label);
  return form;
}

}  // namespace shell_qt
