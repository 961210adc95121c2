#pragma once
// "Select": the user ticks which entries of a list to keep (the files to
// attach to a support mail, the project files to print).
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace tools_qt {

class Tfteskchecklist : public QDialog {
 public:
  // One box per entry, checked unless `unchecked` names it.
  Tfteskchecklist(const std::vector<std::string>& entries, const std::vector<bool>& unchecked, QWidget* parent);
  QListWidget& List() { return *list_; }
  QPushButton& ContinueButton() { return *continue_; }
  bool Checked(int row) const;

 private:
  QListWidget* list_;
  QPushButton* continue_;
};

// Shows `list` in "Select" and edits it in place: an entry that begins
// with "~" loses the "~" and is offered unchecked, every other entry
// checked. "Continue" keeps the checked entries in their order; closing
// the window any other way empties the list.
void SelectFromCheckList(std::vector<std::string>& list, QWidget* parent = nullptr);

}  // namespace tools_qt
