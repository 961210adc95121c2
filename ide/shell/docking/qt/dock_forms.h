#pragma once
// The dockable tool windows of the main window: the Output window and the
// Debug window (the Output window is in output_form.h).
#include <QDockWidget>

namespace shell_qt {

// A dockable form; its object name is the section name of its placement.
class TDockForm : public QDockWidget {
 public:
  TDockForm(const QString& title, const QString& sectionName, QWidget* parent);
};

TDockForm* CreateDebugForm(QWidget* parent);

}  // namespace shell_qt
