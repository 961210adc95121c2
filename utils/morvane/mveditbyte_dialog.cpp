/*
 * Shows the two dialog models in combo boxes and writes a choice back to the model as soon as it
 * is made. Buttons that change a model call it first and then Show(), which refills the combos
 * from it. A refill sends the same index signals as a user's choice, so the register window
 * ignores them while filling_ is set and the bit window puts its selection back afterwards. The
 * views keep references, so the models and tables must outlive them.
 */
#include "mveditbyte_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "mvqt.h"

namespace mv {

namespace {

// Moves the current index several times: clear() sets -1, the first item added sets 0, then
// `current` is applied. Callers must keep these steps out of the model. A `current` of -1 leaves
// nothing chosen.
void FillCombo(QComboBox* combo, const std::vector<ComboItem>& items, int current) {
  combo->clear();
  for (const ComboItem& item : items) combo->addItem(Latin1(item.text));
  combo->setCurrentIndex(current);
}

}  // namespace

EditByteView::EditByteView(EditByteDialog& model, const RegisterTables& tables, QWidget* parent)
    : QDialog(parent), model_(model), tables_(tables) {
  setWindowTitle("Select Register Definition");
  setObjectName("fmveditbyte");
  auto* form = new QFormLayout(this);
  bytecombo_ = new QComboBox(this);
  bytecombo_->setObjectName("bytecombo");
  bytecombo_->setMaxVisibleItems(15);
  bitdefs_ = new QComboBox(this);
  bitdefs_->setObjectName("bitdefs");
  bitdefs_->setMaxVisibleItems(15);
  bitdefs_->setMinimumWidth(534);
  QFont mono("Monospace");
  // The hint lets Qt take another fixed-width font where no family has that name.
  mono.setStyleHint(QFont::TypeWriter);
  bitdefs_->setFont(mono);
  catcombo_ = new QComboBox(this);
  catcombo_->setObjectName("CatCombo");
  form->addRow("Register:", bytecombo_);
  form->addRow("Bits:", bitdefs_);
  form->addRow("Group:", catcombo_);
  auto* buttons = new QHBoxLayout;
  auto* addName = new QPushButton("Add New Byte Name", this);
  auto* addGroup = new QPushButton("Add New group Definition", this);
  auto* apply = new QPushButton("Apply", this);
  auto* cancel = new QPushButton("Cancel", this);
  for (QPushButton* b : {addName, addGroup, apply, cancel}) buttons->addWidget(b);
  form->addRow(buttons);
  connect(bytecombo_, &QComboBox::textActivated, this, [this](const QString& text) {
    if (filling_) return;
    model_.ByteComboChange(tables_, Bytes(text));
    Show();
  });
  // This signal also fires when code changes the index; without the guard a refill would overwrite
  // the model's choice with -1 and 0.
  connect(bitdefs_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) model_.bitdefsIndex = i;
  });
  connect(catcombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) model_.catIndex = i;
  });
  connect(addName, &QPushButton::clicked, this, [this] {
    model_.AddByteName();
    Show();
  });
  connect(addGroup, &QPushButton::clicked, this, [this] {
    model_.AddGroup();
    Show();
  });
  // Without a valid group chosen Apply() is false and the window stays open.
  connect(apply, &QPushButton::clicked, this, [this] {
    if (model_.Apply()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Show();
}

// Finds the shown name's position by its text, since the model keeps no index for it: no match
// gives -1, and of equal names the last wins.
void EditByteView::Show() {
  filling_ = true;
  int current = -1;
  for (size_t i = 0; i < model_.bytecombo.size(); ++i)
    if (model_.bytecombo[i].text == model_.byteText) current = int(i);
  FillCombo(bytecombo_, model_.bytecombo, current);
  FillCombo(bitdefs_, model_.bitdefs, model_.bitdefsIndex);
  FillCombo(catcombo_, model_.catcombo, model_.catIndex);
  filling_ = false;
}

EditBitView::EditBitView(EditBitDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle("Bit Identifier");
  setObjectName("Fmveditbit");
  auto* form = new QFormLayout(this);
  bitcombo_ = new QComboBox(this);
  bitcombo_->setObjectName("bitcombo");
  form->addRow("Bit name:", bitcombo_);
  auto* addNew = new QPushButton("Add New", this);
  addNew->setObjectName("BitBtn1");
  form->addRow(addNew);
  modifyall_ = new QCheckBox("Modify all chips with this reg definition", this);
  modifyall_->setObjectName("modifyall");
  modifyall_->setChecked(model_.modifyall);
  form->addRow(modifyall_);
  auto* accept = new QPushButton("Accept", this);
  form->addRow(accept);
  // There is no filling_ guard here, so refills write to model_.selected too; Show() relies on its
  // saved copy.
  connect(bitcombo_, &QComboBox::currentIndexChanged, this, [this](int i) { model_.selected = i; });
  connect(modifyall_, &QCheckBox::toggled, this, [this](bool on) { model_.modifyall = on; });
  connect(addNew, &QPushButton::clicked, this, [this] {
    model_.AddNew();
    Show();
  });
  connect(accept, &QPushButton::clicked, this, &QDialog::accept);
  Show();
}

// With 5 selected, the refill can set the model to -1, 0 and then 5. The copy also keeps the
// number when the combo has no such line and stays at -1.
void EditBitView::Show() {
  const int selected = model_.selected;
  FillCombo(bitcombo_, model_.bitcombo, selected);
  model_.selected = selected;
}

}  // namespace mv
