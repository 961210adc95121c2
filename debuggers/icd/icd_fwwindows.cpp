/*
 * Builds the firmware update's dialogs as thin views over models that the caller owns. A click or
 * an edit is handed to the model, and the model's state is what the widgets show. In the first two
 * dialogs the model's Continue or Ok decides whether the dialog closes as accepted; the third
 * accepts directly and leaves its choice in the model. The middle dialog is the one that changes
 * while open: its handlers and a timer end in Refresh, which copies the whole model state back
 * into the widgets.
 */
#include "icd_fwwindows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "fwselection.h"
#include "icd_windows.h"

namespace icdui {

namespace {

// OK and Cancel (or another pair) at the bottom right.
QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second) {
  // The stretch comes first and takes up the spare width, which pushes both buttons to the right.
  // The row has no parent yet; the layout it is added to takes ownership.
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(first);
  row->addWidget(second);
  return row;
}

}  // namespace

IcdSelectionWindow::IcdSelectionWindow(icd::TIcdSelection& model, QWidget* parent)
    : QDialog(parent), model_(model), types_(new QButtonGroup(this)), continue_(new QPushButton("Continue", this)) {
  setObjectName("icdselection");
  setWindowTitle("ICD Selection");
  auto* group = new QGroupBox("ICD Types", this);
  auto* items = new QVBoxLayout(group);
  const auto& kinds = icd::TIcdSelection::Items();
  for (int i = 0; i < int(kinds.size()); ++i) {
    auto* button = new QRadioButton(Latin1(kinds[i].first), group);
    // The button's id is its index in Items(), so the id that idClicked delivers can be stored as
    // ItemIndex without a lookup. A change in the order of Items() needs no change here.
    types_->addButton(button, i);
    items->addWidget(button);
  }
  // No button is checked at the start; until the user clicks one, ItemIndex keeps the value the
  // model came with.
  connect(types_, &QButtonGroup::idClicked, this, [this](int id) { model_.ItemIndex = id; });
  auto* memo = new QPlainTextEdit(this);
  memo->setReadOnly(true);
  memo->setPlainText(
      "WARNING: updating the ICD with the wrong firmware stops it working, and it must then be returned for "
      "service.\n\nThis program cannot determine the revision of your ICD. Please select your ICD from the list.\n\n"
      "The 20 MHz and 40 MHz models carry the serial or USB model label, and a 20 MHz or 40 MHz sticker on the "
      "back.\n\nIf you are not sure which ICD you have, please contact us (see the help file).");
  auto* cancel = new QPushButton("Cancel", this);
  // Cancel is the default button, so that Enter pressed by habit does not go on with an update
  // that may disable the device.
  cancel->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(continue_, &QPushButton::clicked, this, [this] {
    // When Continue() returns false the dialog stays open and the user can choose again.
    if (model_.Continue()) accept();
  });
  auto* columns = new QHBoxLayout;
  columns->addWidget(group);
  columns->addWidget(memo, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(ButtonRow(continue_, cancel));
  resize(620, 420);
}

FirmwareSelectionWindow::FirmwareSelectionWindow(icd::TFirmwareSelection& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      vix_(new QRadioButton("VIX Firmware", this)),
      mplab_(new QRadioButton("Microchip Firmware", this)),
      other_(new QRadioButton("Other (Advanced)", this)),
      list_(new QComboBox(this)),
      latestGroup_(new QGroupBox("Latest Compatible Versions", this)),
      latest_(new QListWidget(latestGroup_)),
      otherPanel_(new QWidget(this)),
      file_(new QLineEdit(otherPanel_)),
      description_(new QLabel(otherPanel_)),
      timer_(new QTimer(this)) {
  setObjectName("firmwareselectionwnd");
  setWindowTitle("Update Firmware");
  auto* latestLayout = new QVBoxLayout(latestGroup_);
  latestLayout->addWidget(latest_);
  auto* browse = new QPushButton("Browse...", otherPanel_);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);
  auto* otherLayout = new QVBoxLayout(otherPanel_);
  otherLayout->setContentsMargins(20, 0, 0, 0);
  otherLayout->addLayout(fileRow);
  otherLayout->addWidget(description_);
  auto* ok = new QPushButton("Ok", this);
  auto* cancel = new QPushButton("Cancel", this);
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(latestGroup_);
  layout->addWidget(vix_);
  layout->addWidget(list_);
  layout->addWidget(mplab_);
  layout->addWidget(other_);
  layout->addWidget(otherPanel_);
  layout->addStretch();
  layout->addLayout(ButtonRow(ok, cancel));
  resize(560, 420);

  // Rows are added in the model's order, since the bare row number is what SelectListItem and
  // ClickLatest get back.
  for (const std::string& text : model_.Descriptions()) list_->addItem(Latin1(text));
  for (const std::string& text : model_.LatestDescriptions()) latest_->addItem(Latin1(text));
  // Wraps a change to the model so that Refresh follows it: one click may alter the checks,
  // enabled states, file and description together.
  auto then = [this](auto change) {
    return [this, change] {
      change();
      Refresh();
    };
  };
  // The handlers hang on clicked, which setChecked does not emit, so Refresh can set the buttons
  // without calling back into the model.
  connect(vix_, &QRadioButton::clicked, this, then([this] { model_.CheckVix(); }));
  connect(mplab_, &QRadioButton::clicked, this, then([this] { model_.CheckMplab(); }));
  connect(other_, &QRadioButton::clicked, this, then([this] { model_.CheckOther(); }));
  connect(latest_, &QListWidget::itemClicked, this, then([this] { model_.ClickLatest(latest_->currentRow()); }));
  connect(list_, &QComboBox::activated, this, [this](int index) { model_.SelectListItem(index); });
  // textEdited comes from the user's typing and not from setText. There is no Refresh per
  // keystroke; the description catches up at the next tick.
  connect(file_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.SetFileField(Bytes(text)); });
  connect(browse, &QPushButton::clicked, this, then([this] { model_.Browse(); }));
  connect(ok, &QPushButton::clicked, this, [this] {
    if (model_.Ok()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(timer_, &QTimer::timeout, this, &FirmwareSelectionWindow::Tick);
  // The timer is a child of the dialog and ends with it. Its ticks pick up changes that come
  // without a click, such as a newly typed file name.
  timer_->start(3000);
  Refresh();
  // Comes after Refresh, which is what makes the group with this list visible or hides it.
  if (model_.LatestVisible()) latest_->setFocus();
}

// The model must renew its description first, or Refresh would show the one from the tick before.
void FirmwareSelectionWindow::Tick() {
  model_.RefreshDescription();
  Refresh();
}

void FirmwareSelectionWindow::Refresh() {
  // Keeps the setters below from signalling a change as if the user had made it. The combo box and
  // the file field need no blocker, because their connected signals, activated and textEdited, are
  // not sent by setters.
  const QSignalBlocker blockVix(vix_), blockMplab(mplab_), blockOther(other_), blockLatest(latest_);
  vix_->setEnabled(model_.Offered(icd::kChoseMaker));
  mplab_->setEnabled(model_.Offered(icd::kChoseMplab));
  other_->setEnabled(model_.Offered(icd::kChoseOther));
  // Radio buttons of one parent exclude each other; the model may uncheck all three.
  for (QRadioButton* b : {vix_, mplab_, other_}) b->setAutoExclusive(false);
  vix_->setChecked(model_.VixChecked());
  mplab_->setChecked(model_.MplabChecked());
  other_->setChecked(model_.OtherChecked());
  // Exclusion is switched on again so that the user's next click unchecks the other two.
  for (QRadioButton* b : {vix_, mplab_, other_}) b->setAutoExclusive(true);
  list_->setEnabled(model_.ListEnabled());
  // A negative index means that the model has no choice in the list; the combo box then keeps the
  // item it shows.
  if (model_.ListIndex() >= 0) list_->setCurrentIndex(model_.ListIndex());
  latestGroup_->setVisible(model_.LatestVisible());
  latest_->setCurrentRow(model_.LatestIndex());
  // With an index of -1 no row is current, and this also removes the highlight of the row that was
  // selected before.
  if (model_.LatestIndex() < 0) latest_->clearSelection();
  otherPanel_->setEnabled(model_.OtherPanelEnabled());
  // Written only when it differs, because setText moves the cursor to the end. Without the test, a
  // user correcting the middle of a path would lose the place at the next tick.
  if (file_->text() != Latin1(model_.FileField())) file_->setText(Latin1(model_.FileField()));
  description_->setText(Latin1(model_.FileDescription()));
}

ArchiveSelWindow::ArchiveSelWindow(icd::TArchiveSel& model, QWidget* parent)
    : QDialog(parent), model_(model), members_(new QComboBox(this)) {
  setObjectName("archivesel");
  setWindowTitle("Firmware Selection");
  auto* label = new QLabel("Firmware Type", this);
  for (const std::string& text : model_.Descriptions) members_->addItem(Latin1(text));
  // Must come before the connect below. Filling an empty combo box makes its first item current,
  // so an earlier connection would overwrite the model's ItemIndex with 0.
  members_->setCurrentIndex(model_.ItemIndex);
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  ok->setDefault(true);
  ok->setEnabled(model_.CanAccept());
  // The choice goes into the model at once and Cancel does not put it back, so the caller has to
  // go by the dialog's result before using ItemIndex.
  connect(members_, &QComboBox::currentIndexChanged, this, [this](int index) { model_.ItemIndex = index; });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(members_);
  layout->addLayout(ButtonRow(ok, cancel));
  resize(460, 120);
}

}  // namespace icdui
