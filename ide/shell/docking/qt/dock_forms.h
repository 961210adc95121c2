#pragma once
// The dockable tool windows of the main window: the Output window and the
// Debug window (the Output window is in output_form.h).
#include <QDockWidget>
#include <QMainWindow>
#include <vector>

#include "tesk_docking.h"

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

// A floating frame (a tool window that stays on top) that holds dock forms
// side by side or as tabbed pages; its number is its Tag in the stored
// places. Its caption names its visible forms; it hides when its last
// visible form closes. A form that leaves it floats on its own; when one
// form is left the host lets it float where it stands and goes.
class TFloatingDockHost : public QMainWindow {
 public:
  // The host belongs to `owner`, which takes its forms back when it goes.
  TFloatingDockHost(shell::HostKind kind, int number, QMainWindow& owner);
  shell::HostKind Kind() const { return kind_; }
  int Number() const { return number_; }
  // Docks `form` into the host: as a page beside `target` (or the first
  // page), or side by side on the side of a zone code of `target` (top 1,
  // bottom 2, left 3, right 4; without a target beside the first form).
  void Dock(TDockForm& form, TDockForm* target, int zone);
  std::vector<TDockForm*> Forms() const;
  void UpdateCaption();
  // With one form or none left: the form floats at its place on screen and
  // the host is deleted later.
  void CloseIfAlone();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  shell::HostKind kind_;
  int number_;
  QMainWindow& owner_;
};

// The floating host holding `form`, or none.
TFloatingDockHost* FloatingHostOf(const QDockWidget& form);

// Shows a dock form: in its own host when it has one, else where it is.
void ShowDockForm(TDockForm& form);
// Whether a dock form is on screen: not closed, in a window that shows.
bool IsDockFormShowing(const TDockForm& form);

TDockForm* CreateDebugForm(QWidget* parent);

}  // namespace shell_qt
