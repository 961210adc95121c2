#pragma once
// The dockable tool windows of the main window: the Output window and the
// Debug window (the Output window is in output_form.h).
#include <QDockWidget>

namespace shell_qt {

// A dockable form; its object name is the section name of its placement.
class TDockForm : public QDockWidget {
 public:
  TDockForm(const QString& title, const QString& sectionName, QWidget* parent);
  // Shows the form in a host of its own (a page of another form); false
  // when it has none and the docking code shows it its own way.
  virtual bool ActivateDockPage() { return false; }
  // Restores a saved place whose host the shell does not know, named by its
  // tag; false when the form cannot.
  virtual bool RestoreCustomDock(bool visible, int hostTag) {
    (void)visible;
    (void)hostTag;
    return false;
  }
};

// Shows a dock form: in its own host when it has one, else where it is.
void ShowDockForm(TDockForm& form);

TDockForm* CreateDebugForm(QWidget* parent);

}  // namespace shell_qt
