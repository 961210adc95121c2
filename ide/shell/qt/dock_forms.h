#pragma once
// The dockable tool windows of the main window: the Output window and the
// Debug window (their contents come with the error list and the debugger).
#include <QDockWidget>

namespace shell_qt {

// A dockable form; its object name is the section name of its placement.
class TDockForm : public QDockWidget {
 public:
  TDockForm(const QString& title, const QString& sectionName, QWidget* parent);
};

TDockForm* CreateOutputForm(QWidget* parent);
TDockForm* CreateDebugForm(QWidget* parent);

}  // namespace shell_qt
