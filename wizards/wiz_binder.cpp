// Widgets bound to a wizard's control state.
#include "wiz_binder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wiz {

namespace {

// Latin-1 maps each byte to one character, so the program's strings pass through Q and S
// unchanged. Typed characters outside Latin-1 do not survive S.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }
std::string S(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace

void SetItems(QComboBox* box, const ComboControl& c) {
  QStringList items;
  for (const std::string& item : c.items) items << Q(item);
  QStringList present;
  for (int i = 0; i < box->count(); ++i) present << box->itemText(i);
  // The list is refilled only when the items differ. Refilling moves the current index and emits
  // its change signal, which a bound combo box ignores only while Show() is running.
  if (present != items) {
    box->clear();
    box->addItems(items);
  }
  // An index past the last item shows as no selection; the field in `c` keeps its value.
  box->setCurrentIndex(c.index < box->count() ? c.index : -1);
  box->setEnabled(c.enabled);
  box->setVisible(c.visible);
}

// A group with a vertical layout inside `parent`.
QVBoxLayout* Group(QBoxLayout* parent, const char* title, QGroupBox** box) {
  // Created without a parent: the layout hands the group to the widget it is installed on, which
  // then owns and deletes it.
  auto* group = new QGroupBox(title);
  auto* layout = new QVBoxLayout(group);
  parent->addWidget(group);
  if (box) *box = group;
  return layout;
}

// Two columns side by side inside `parent`.
std::pair<QVBoxLayout*, QVBoxLayout*> Columns(QBoxLayout* parent) {
  auto* row = new QHBoxLayout;
  parent->addLayout(row);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  row->addLayout(left);
  row->addLayout(right);
  return {left, right};
}

QFormLayout* Form(QBoxLayout* parent) {
  auto* form = new QFormLayout;
  parent->addLayout(form);
  return form;
}

void PageBinder::Edited(const std::function<void()>& write, const Action& action) {
  // Setting a widget from Show() emits the same signals as a user's edit. Without this check a
  // refresh would write half-updated values back and start the action again.
  if (showing_) return;
  write();
  // An edit without an action changes only its own field, so the other widgets are not refreshed.
  // With an action the order matters: the action must see the new value, and Show() must see what
  // the action changed.
  if (!action) return;
  action();
  Show();
}

void PageBinder::Show() {
  showing_ = true;
  // Runs in the order of registration, so a later entry for the same widget has the last word.
  for (const auto& show : shows_) show();
  showing_ = false;
}

QCheckBox* PageBinder::Check(QBoxLayout* layout, const char* name, const char* caption, CheckControl& c,
                             Action action) {
  auto* box = new QCheckBox(caption);
  box->setObjectName(name);
  layout->addWidget(box);
  // The handlers hold references to the binder and to `c`, so both must stay at their address for
  // as long as the widget can emit signals. The same goes for the other controls bound here.
  QObject::connect(box, &QCheckBox::toggled, [this, &c, action](bool on) { Edited([&c, on] { c.checked = on; }, action); });
  OnShow([box, &c] {
    box->setChecked(c.checked);
    box->setEnabled(c.enabled);
    box->setVisible(c.visible);
    // An empty caption keeps the text given at creation.
    if (!c.caption.empty()) box->setText(Q(c.caption));
  });
  return box;
}

QComboBox* PageBinder::Combo(QFormLayout* form, const char* name, const char* label, ComboControl& c,
                             Action action) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  form->addRow(label, box);
  // This signal also comes when the program changes the index, for example while SetItems refills
  // the list; Edited drops it then.
  QObject::connect(box, &QComboBox::currentIndexChanged,
                   [this, &c, action](int index) { Edited([&c, index] { c.index = index; }, action); });
  OnShow([box, form, &c] {
    SetItems(box, c);
    // The row's label is a widget of its own and has to be disabled and hidden along with the box.
    if (QWidget* l = form->labelForField(box)) {
      l->setEnabled(c.enabled);
      l->setVisible(c.visible);
    }
  });
  return box;
}

namespace {

// One button per item, column by column; the buttons follow the item count.
void SetButtons(QButtonGroup* buttons, QGridLayout* grid, const ComboControl& c, int columns) {
  // Buttons are rebuilt only when their number changes; otherwise just captions and states are
  // renewed. The button id equals the item index, which lets a click be written straight into
  // c.index.
  if (buttons->buttons().size() != int(c.items.size())) {
    for (QAbstractButton* button : buttons->buttons()) delete button;
    // Rounds up, so five items in two columns need (5 + 1) / 2 = 3 rows: items 0 to 2 fill the
    // first column, 3 and 4 the second. `columns` must be at least 1.
    const int rows = std::max((int(c.items.size()) + columns - 1) / columns, 1);
    for (int i = 0; i < int(c.items.size()); ++i) {
      auto* radio = new QRadioButton;
      buttons->addButton(radio, i);
      grid->addWidget(radio, i % rows, i / rows);
    }
  }
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while the states are set. Otherwise index -1 could not clear the old choice.
  buttons->setExclusive(false);
  for (QAbstractButton* button : buttons->buttons()) {
    const int id = buttons->id(button);
    button->setText(Q(c.items[size_t(id)]));
    button->setChecked(id == c.index);
    button->setEnabled(c.ItemEnabled(size_t(id)));
  }
  buttons->setExclusive(true);
}

}  // namespace

QGroupBox* PageBinder::Radio(QBoxLayout* layout, const char* name, const char* title, ComboControl& c, int columns,
                             Action action) {
  auto* group = new QGroupBox(title);
  group->setObjectName(name);
  auto* grid = new QGridLayout(group);
  auto* buttons = new QButtonGroup(group);
  SetButtons(buttons, grid, c, columns);
  layout->addWidget(group);
  // Sent for clicks only, not for the setChecked calls in SetButtons.
  QObject::connect(buttons, &QButtonGroup::idClicked,
                   [this, &c, action](int id) { Edited([&c, id] { c.index = id; }, action); });
  OnShow([group, buttons, grid, &c, columns] {
    SetButtons(buttons, grid, c, columns);
    group->setEnabled(c.enabled);
    group->setVisible(c.visible);
  });
  return group;
}

QListWidget* PageBinder::CheckList(QBoxLayout* layout, const char* name, CheckListControl& c) {
  auto* list = new QListWidget;
  list->setObjectName(name);
  layout->addWidget(list);
  QObject::connect(list, &QListWidget::itemChanged, [this, list, &c](QListWidgetItem* item) {
    const size_t row = size_t(list->row(item));
    const int state = item->checkState() == Qt::Checked ? 1 : 0;
    Edited(
        [&c, row, state] {
          // The states may be shorter than the items, with missing ones counting as unchecked, so
          // the list is filled up with zeros before the row is written.
          c.states.resize(c.items.size(), 0);
          if (row < c.states.size()) c.states[row] = state;
        },
        {});
  });
  OnShow([list, &c] {
    if (list->count() != int(c.items.size())) {
      list->clear();
      for (const std::string& text : c.items) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(Q(text), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      }
    }
    for (int i = 0; i < list->count(); ++i) {
      // Changing the text already emits itemChanged while the old check mark is still set. Only
      // the refresh guard in Edited keeps that old mark from overwriting the state about to be
      // shown.
      list->item(i)->setText(Q(c.items[size_t(i)]));
      list->item(i)->setCheckState(c.Checked(size_t(i)) ? Qt::Checked : Qt::Unchecked);
    }
  });
  return list;
}

QLineEdit* PageBinder::Edit(QFormLayout* form, const char* name, const char* label, std::string& text,
                            const bool* enabled) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  form->addRow(label, edit);
  // Sent for the user's typing only, not for setText.
  QObject::connect(edit, &QLineEdit::textEdited,
                   [this, &text](const QString& t) { Edited([&text, t] { text = S(t); }, {}); });
  OnShow([edit, form, &text, enabled] {
    // Setting the text moves the caret to the end, so an unchanged text is left alone.
    if (edit->text() != Q(text)) edit->setText(Q(text));
    // The flag is read at every refresh and must outlive the widget; a null pointer leaves the
    // enabled state untouched.
    if (enabled) {
      edit->setEnabled(*enabled);
      form->labelForField(edit)->setEnabled(*enabled);
    }
  });
  return edit;
}

namespace {

template <typename T>
QSpinBox* BindNumber(PageBinder& b, QFormLayout* form, const char* name, const char* label, T& value, int min,
                     int max, const bool* enabled, const Action& action) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  // The range is set before the signal is connected: with a minimum of 1 the box jumps from 0 to 1
  // at once, and that change must not reach the field.
  spin->setRange(min, max);
  spin->setGroupSeparatorShown(max > 9999);
  form->addRow(label, spin);
  QObject::connect(spin, &QSpinBox::valueChanged, [&b, &value, action](int v) { b.Edited([&value, v] { value = T(v); }, action); });
  // Only a value that differs is set: setting it rewrites the text with its
  // group separators and would move the caret while the user types.
  b.OnShow([spin, &value, enabled] {
    // The box clamps a value outside its range, while the field keeps its own until the user edits
    // the number. The field has to fit an int.
    if (spin->value() != int(value)) spin->setValue(int(value));
    if (enabled) spin->setEnabled(*enabled);
  });
  return spin;
}

}  // namespace

QSpinBox* PageBinder::Number(QFormLayout* form, const char* name, const char* label, long long& value, int min,
                             int max, const bool* enabled, Action action) {
  return BindNumber(*this, form, name, label, value, min, max, enabled, action);
}

QSpinBox* PageBinder::Number(QFormLayout* form, const char* name, const char* label, int& value, int min, int max,
                             const bool* enabled, Action action) {
  return BindNumber(*this, form, name, label, value, min, max, enabled, action);
}

QLabel* PageBinder::Text(QBoxLayout* layout, const char* name, const std::string& text) {
  auto* label = new QLabel;
  label->setObjectName(name);
  layout->addWidget(label);
  // The string is held by reference and read again at each Show(), so it must be a lasting field;
  // a temporary or a literal would be gone by then.
  OnShow([label, &text] { label->setText(Q(text)); });
  return label;
}

QLabel* PageBinder::Text(QFormLayout* form, const char* name, const char* caption, const std::string& text) {
  auto* label = new QLabel;
  label->setObjectName(name);
  form->addRow(caption, label);
  OnShow([label, &text] { label->setText(Q(text)); });
  return label;
}

// Register this after the widget's own binding when both set the enabled state, since the later
// entry wins. `flag` is read anew at each refresh and must stay alive.
void PageBinder::Enabled(QWidget* w, const bool& flag) {
  OnShow([w, &flag] { w->setEnabled(flag); });
}

void PageBinder::Visible(QWidget* w, const bool& flag) {
  OnShow([w, &flag] { w->setVisible(flag); });
}

}  // namespace wiz
