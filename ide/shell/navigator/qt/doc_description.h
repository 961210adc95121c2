#pragma once
// The "Documentation Description" dialog: how a documentation entry of the
// project navigator is titled and opened (in the IDE, with the desktop's
// default program, or with a named program).
#include <QDialog>
#include <string>

class QButtonGroup;
class QLineEdit;
class QWidget;

namespace shell_qt {

class Tfteskgetdocdesc : public QDialog {
 public:
  explicit Tfteskgetdocdesc(QWidget* parent = nullptr);
  QLineEdit& Title() { return *title_; }
  QLineEdit& Program() { return *program_; }
  QButtonGroup& OpenWith() { return *openWith_; }

 private:
  QLineEdit* title_;
  QLineEdit* program_;
  QWidget* programRow_;
  QButtonGroup* openWith_;
};

// Presets the title, "IDE (TESK file)" and an empty, hidden program; shows
// the dialog and gives back the title, the open-with index (0, 1, 2) and
// the program.
void GetDocDescription(std::string& title, int& openWith, std::string& program, QWidget* parent);

}  // namespace shell_qt
