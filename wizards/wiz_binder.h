#pragma once
// Widgets bound to the fields of a wizard's control state (wiz_controls.h):
// a user's edit writes the field and runs the control's action (the page
// updater where the control has one), and Show() brings every widget back
// in line with the state, captions and enabled and shown states included.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "wiz_controls.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QVBoxLayout;

namespace wiz {

using Action = std::function<void()>;

class PageBinder {
 public:
  QCheckBox* Check(QBoxLayout* layout, const char* name, const char* caption, CheckControl& c, Action action = {});
  QComboBox* Combo(QFormLayout* form, const char* name, const char* label, ComboControl& c, Action action = {});
  // A radio group: one button per item, in `columns` columns.
  QGroupBox* Radio(QBoxLayout* layout, const char* name, const char* title, ComboControl& c, int columns = 1,
                   Action action = {});
  // A list of check boxes, one per item.
  QListWidget* CheckList(QBoxLayout* layout, const char* name, CheckListControl& c);
  QLineEdit* Edit(QFormLayout* form, const char* name, const char* label, std::string& text,
                  const bool* enabled = nullptr);
  QSpinBox* Number(QFormLayout* form, const char* name, const char* label, long long& value, int min, int max,
                   const bool* enabled = nullptr, Action action = {});
  QSpinBox* Number(QFormLayout* form, const char* name, const char* label, int& value, int min, int max,
                   const bool* enabled = nullptr, Action action = {});
  QLabel* Text(QBoxLayout* layout, const char* name, const std::string& text);
  QLabel* Text(QFormLayout* form, const char* name, const char* label, const std::string& text);
  void Enabled(QWidget* w, const bool& flag);
  void Visible(QWidget* w, const bool& flag);
  // Runs `show` at every Show().
  void OnShow(std::function<void()> show) { shows_.push_back(std::move(show)); }
  void Show();
  // Writes a user's edit and runs its action, then shows the result;
  // nothing while the widgets are being refreshed.
  void Edited(const std::function<void()>& write, const Action& action);

 private:
  std::vector<std::function<void()>> shows_;
  bool showing_ = false;
};

// Brings a combo box's items, choice and enabled and shown states in line with `c`.
void SetItems(QComboBox* box, const ComboControl& c);

// Layout helpers of the pages: a titled group with a vertical layout, two
// columns side by side, a form.
QVBoxLayout* Group(QBoxLayout* parent, const char* title, QGroupBox** box = nullptr);
std::pair<QVBoxLayout*, QVBoxLayout*> Columns(QBoxLayout* parent);
QFormLayout* Form(QBoxLayout* parent);

}  // namespace wiz
