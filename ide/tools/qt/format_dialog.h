#pragma once
// The "Format Source Code" window: the formatter's options over a
// document's lines, all of them or the selection.
#include <QDialog>

#include "formatsourcecode.h"

class QCheckBox;
class QPushButton;

namespace editor {
class TAdvMemoStrings;
}

namespace tools_qt {

class Tfsource : public QDialog {
 public:
  // `first` and `last`: the selection's lines, -1 and -1 without one.
  Tfsource(editor::TAdvMemoStrings& lines, int first, int last, QWidget* parent = nullptr);
  QCheckBox& Option(const char* caption);
  QCheckBox& FormatSelection() { return *selection_; }
  QPushButton& Format() { return *format_; }
  tools::FormatOptions Options() const;

 private:
  void FormatClicked();
  editor::TAdvMemoStrings& lines_;
  int first_, last_;
  std::vector<std::pair<const char*, QCheckBox*>> boxes_;
  QCheckBox *selection_, *braces_, *trail_;
  QPushButton* format_;
};

// Shows the window modally and formats the lines when "Format" is pressed.
void OpenFormatter(editor::TAdvMemoStrings& lines, int first, int last, QWidget* parent = nullptr);

}  // namespace tools_qt
