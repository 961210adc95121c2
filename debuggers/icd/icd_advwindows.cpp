/*
 * These dialogs put Qt widgets over models that hold the state and do the work. A click calls a
 * model method, and Refresh then copies the model's captions, enabled flags and checks back into
 * the widgets, so the model has the last word on what is shown. The model calls back through hooks
 * that the window's constructor sets, and the advanced window's destructor clears them again. Its
 * buttons sit in a table indexed by AdvControl, and its side panel is rebuilt when the model's
 * shown frame differs from the one last built.
 */
#include "icd_advwindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "advancedctrl.h"
#include "frames.h"
#include "icd_windows.h"
#include "prdtst.h"
#include "utility.h"

namespace icdui {

using icd::AdvControl;

// ---- Write One Word ----

WriteOneWindow::WriteOneWindow(icd::TAdvancedCtrl& advanced, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint),
      advanced_(advanced),
      address_(new QLineEdit(this)),
      value_(new QLineEdit(this)),
      write_(new QPushButton("Write", this)) {
  setObjectName("writeone");
  setWindowTitle("Write One Word");
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Address (Hex)", this), 0, 0);
  layout->addWidget(new QLabel("Value (Hex)", this), 0, 1);
  layout->addWidget(address_, 1, 0);
  layout->addWidget(value_, 1, 1);
  layout->addWidget(write_, 1, 2);
  // The default button lets Enter in either field start the write.
  write_->setDefault(true);
  setTabOrder(address_, value_);
  address_->setFocus();
  connect(write_, &QPushButton::clicked, this, &WriteOneWindow::Write);
}

// Both texts are checked before the device is touched, so a bad value cannot follow an address
// that was already used. The operation gets the typed text itself, not the converted numbers.
void WriteOneWindow::Write() {
  const std::string address = Bytes(address_->text()), value = Bytes(value_->text());
  try {
    // The results are dropped: the conversions run only for the ConvertError they throw on text
    // that is not hexadecimal.
    icd::StrictHexToInt(address);
    icd::StrictHexToInt(value);
  } catch (const icd::ConvertError& e) {
    kx::ShowErrorDialog(e.what());
    return;
  }
  // A disabled button takes no clicks, so no second write can start from here if events are
  // handled while the operation runs.
  write_->setEnabled(false);
  // The lambda borrows both strings by reference, so it is valid only until Write returns.
  advanced_.Operation([&] { icd::WriteOneWord(advanced_.Drivers(), advanced_.State(), address, value); });
  write_->setEnabled(true);
}

// ---- Configuration Fuses ----

ConfigFusesWindow::ConfigFusesWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint),
      raw_(new QPlainTextEdit(this)),
      fuses_(new QPlainTextEdit(this)) {
  setObjectName("configfuses");
  setWindowTitle("Configuration Fuses");
  raw_->setReadOnly(true);
  fuses_->setReadOnly(true);
  // Without wrapping each fuse setting stays on one line; long ones scroll sideways.
  fuses_->setLineWrapMode(QPlainTextEdit::NoWrap);
  fuses_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Raw Data (Hex)", this), 0, 0);
  layout->addWidget(new QLabel("Fuses", this), 0, 1);
  layout->addWidget(raw_, 1, 0);
  layout->addWidget(fuses_, 1, 1);
  layout->addWidget(ok, 2, 1, Qt::AlignRight);
  // Column 0 keeps stretch 0, so extra width goes to the fuse list.
  layout->setColumnStretch(1, 2);
  resize(520, 320);
}

// Replaces both texts, so nothing of an earlier device remains, and an empty list of lines clears
// its memo. The dsPic flag affects only how the raw words are split, not the decoded settings.
void ConfigFusesWindow::Fill(const std::string& rawHex, const std::string& decoded, bool dsPic) {
  QStringList words, settings;
  for (const std::string& line : icd::FuseWordLines(rawHex, dsPic)) words << Latin1(line);
  for (const std::string& line : icd::FuseSettingLines(decoded)) settings << Latin1(line);
  raw_->setPlainText(words.join('\n'));
  fuses_->setPlainText(settings.join('\n'));
}

// ---- ICD Advanced ----

namespace {

// Ties a caption to the table slot where the finished button is stored.
struct ControlEntry {
  AdvControl control;
  const char* caption;
};

// Creates one button per entry through make, stores it in the shared table and returns the titled
// box. The box belongs to parent and the buttons to the box, so the table only borrows them. The
// columns argument must be at least 1, since it is a divisor.
QGroupBox* ButtonGroup(QWidget* parent, const char* title, std::initializer_list<ControlEntry> entries, int columns,
                       std::array<QAbstractButton*, size_t(AdvControl::Count)>& buttons,
                       QAbstractButton* (*make)(const char*, QWidget*)) {
  auto* group = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(group);
  int i = 0;
  for (const ControlEntry& entry : entries) {
    QAbstractButton* button = make(entry.caption, group);
    buttons[size_t(entry.control)] = button;
    // Fills row by row: with 2 columns the third entry has i = 2 and lands in row 1, column 0.
    grid->addWidget(button, i / columns, i % columns);
    ++i;
  }
  return group;
}

// The buttons that show a frame.
const std::pair<AdvControl, icd::FrameKind> kFrameButtons[] = {
    {AdvControl::pic16frame, icd::FrameKind::Pic16},
    {AdvControl::pic18frame, icd::FrameKind::Pic18},
    {AdvControl::dspicframe, icd::FrameKind::DsPic},
    {AdvControl::eraseverifyframe, icd::FrameKind::EraseVerify}};

// The three makers share one signature so that ButtonGroup can take any of them as a plain
// function pointer.
QAbstractButton* Push(const char* caption, QWidget* parent) { return new QPushButton(caption, parent); }
QAbstractButton* Radio(const char* caption, QWidget* parent) {
  auto* radio = new QRadioButton(caption, parent);
  // Left exclusive, Qt would uncheck sibling radios itself and refuse to uncheck the selected one,
  // so Refresh could not show a group with nothing chosen. Which radio is on is decided by the
  // model alone.
  radio->setAutoExclusive(false);
  return radio;
}
QAbstractButton* Check(const char* caption, QWidget* parent) { return new QCheckBox(caption, parent); }

}  // namespace

// The order of the steps matters. The widgets must exist before the handlers are connected to
// them, and the closing Refresh uses the button table, the device box and the menu actions. The
// two child dialogs have this window as parent and are destroyed with it.
AdvancedWindow::AdvancedWindow(icd::TAdvancedCtrl& model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      devices_(new QComboBox(this)),
      result_(new QPlainTextEdit(this)),
      framePanel_(new QWidget(this)),
      writeOne_(new WriteOneWindow(model, this)),
      fuses_(new ConfigFusesWindow(this)) {
  setObjectName("advanced");
  setWindowTitle("ICD Advanced");
  auto& b = buttons_;
  auto* left = new QVBoxLayout;
  left->addWidget(ButtonGroup(this, "Read Device",
                              {{AdvControl::rhexbutton, "To Hexfile"},
                               {AdvControl::rdeviceidbutton, "Device ID"},
                               {AdvControl::rconfigurationbutton, "Configuration"},
                               {AdvControl::rchecksumbutton, "Checksum"}},
                              2, b, Push));
  left->addWidget(ButtonGroup(this, "Write Device",
                              {{AdvControl::whexbutton, "From Hex/Coff file"},
                               {AdvControl::cal1button, "Calibrate icd chip"},
                               {AdvControl::wonewordbutton, "One Word"},
                               {AdvControl::cal2button, "Calibrate nonicd chip"}},
                              2, b, Push));
  left->addWidget(ButtonGroup(this, "Other Options",
                              {{AdvControl::pic16frame, "Pic16 Interface"},
                               {AdvControl::pic16oscframe, "Pic16 Osc"},
                               {AdvControl::pic18frame, "Pic18 Interface"},
                               {AdvControl::pic18oscframe, "Pic18 Osc"},
                               {AdvControl::dspicframe, "dsPic Interface"},
                               {AdvControl::dspicoscframe, "dsPic Osc"},
                               {AdvControl::eraseverifyframe, "Erase/Verify Options"}},
                              2, b, Push));
  auto* right = new QVBoxLayout;
  auto* device = new QGroupBox("Device", this);
  auto* deviceRow = new QHBoxLayout(device);
  devices_->setEditable(true);
  // Names may be typed freely, but typed text is not added to the list.
  devices_->setInsertPolicy(QComboBox::NoInsert);
  devices_->setMinimumWidth(140);
  deviceRow->addWidget(devices_);
  b[size_t(AdvControl::assignbutton)] = new QPushButton("Assign", device);
  b[size_t(AdvControl::redetectbutton)] = new QPushButton("Redetect", device);
  deviceRow->addWidget(b[size_t(AdvControl::assignbutton)]);
  deviceRow->addWidget(b[size_t(AdvControl::redetectbutton)]);
  right->addWidget(device);
  auto* modes = new QHBoxLayout;
  modes->addWidget(ButtonGroup(this, "Erase Modes",
                               {{AdvControl::emBulkErase, "Bulk erase"}, {AdvControl::emnoerase, "No Erase"}}, 1, b,
                               Radio));
  modes->addWidget(ButtonGroup(this, "Program Modes", {{AdvControl::pmFast, "Fast"}, {AdvControl::pmNormal, "Normal"}},
                               1, b, Radio));
  modes->addWidget(ButtonGroup(this, "Target State", {{AdvControl::runbutton, "Run"}, {AdvControl::haltbutton, "Halt"}},
                               1, b, Radio));
  right->addLayout(modes);
  right->addWidget(ButtonGroup(this, "Erase and Burn",
                               {{AdvControl::burn_program, "Program Memory"},
                                {AdvControl::burn_data, "Data EEPROM"},
                                {AdvControl::burn_config, "Config Memory"}},
                               3, b, Check));
  result_->setReadOnly(true);
  result_->setMinimumHeight(90);
  right->addWidget(result_);
  b[size_t(AdvControl::okbutton)] = new QPushButton("Ok", this);
  right->addWidget(b[size_t(AdvControl::okbutton)], 0, Qt::AlignRight);

  auto* columns = new QHBoxLayout(this);
  columns->addLayout(left);
  columns->addLayout(right);
  columns->addWidget(framePanel_);
  // The panel takes no room until BuildFrame has a frame to put in it.
  framePanel_->hide();

  auto* menuBar = new QMenuBar(this);
  columns->setMenuBar(menuBar);
  QMenu* options = menuBar->addMenu("Options");
  cpuWarning_ = options->addAction("Warn about CPU mode fuses", [this] { model_.WarnaboutCPUmodefuses1Click(); });
  lowVoltage_ =
      options->addAction("Warn about potential problems with 3.3V programming", [this] { model_.warnlowvoltClick(); });
  completeMessage_ =
      options->addAction("Show download complete message", [this] { model_.Showdownloadcompletemessage1Click(); });
  QMenu* firmware = options->addMenu("Update Firmware Settings");
  // The position in this list is the number given to the model: "User Select" sends 0 and "Other"
  // sends 3. Refresh compares the same positions with FirmwareItem, so reordering the captions
  // changes their meaning.
  int choice = 0;
  for (const char* item : {"User Select", "VIX Firmware", "Microchip Firmware", "Other"}) {
    firmwareItems_.push_back(
        firmware->addAction(item, [this, choice] { model_.FirmwareChoiceClick(uint8_t(choice)); }));
    ++choice;
  }
  // Qt flips a checkable action on each click by itself; the tick that counts is the one Refresh
  // sets from the model.
  for (QAction* action : {cpuWarning_, lowVoltage_, completeMessage_}) action->setCheckable(true);
  for (QAction* action : firmwareItems_) action->setCheckable(true);

  // Connects a button to a model method without arguments and refreshes afterwards, which also
  // corrects a radio that the click has toggled. The button must already be in the table when this
  // is called.
  auto handler = [this](AdvControl control, auto method) {
    connect(buttons_[size_t(control)], &QAbstractButton::clicked, this, [this, method] {
      (model_.*method)();
      Refresh();
    });
  };
  handler(AdvControl::rhexbutton, &icd::TAdvancedCtrl::rhexbuttonClick);
  handler(AdvControl::rdeviceidbutton, &icd::TAdvancedCtrl::rdeviceidbuttonClick);
  handler(AdvControl::rconfigurationbutton, &icd::TAdvancedCtrl::rconfigurationbuttonClick);
  handler(AdvControl::rchecksumbutton, &icd::TAdvancedCtrl::rchecksumbuttonClick);
  handler(AdvControl::whexbutton, &icd::TAdvancedCtrl::whexbuttonClick);
  handler(AdvControl::wonewordbutton, &icd::TAdvancedCtrl::wonewordbuttonClick);
  handler(AdvControl::redetectbutton, &icd::TAdvancedCtrl::redetectbuttonClick);
  handler(AdvControl::emBulkErase, &icd::TAdvancedCtrl::emBulkEraseClick);
  handler(AdvControl::emnoerase, &icd::TAdvancedCtrl::emnoeraseClick);
  handler(AdvControl::pmFast, &icd::TAdvancedCtrl::pmFastClick);
  handler(AdvControl::pmNormal, &icd::TAdvancedCtrl::pmNormalClick);
  handler(AdvControl::runbutton, &icd::TAdvancedCtrl::runbuttonClick);
  handler(AdvControl::haltbutton, &icd::TAdvancedCtrl::haltbuttonClick);
  connect(b[size_t(AdvControl::assignbutton)], &QAbstractButton::clicked, this, [this] {
    // The typed name has to reach the model before the assignment, and before Refresh, which
    // overwrites the edit field with the model's text.
    model_.SetDeviceText(Bytes(devices_->currentText()));
    model_.assignbuttonClick();
    Refresh();
  });
  connect(b[size_t(AdvControl::cal1button)], &QAbstractButton::clicked, this, [this] { model_.CalibrateClick(true); });
  connect(b[size_t(AdvControl::cal2button)], &QAbstractButton::clicked, this, [this] { model_.CalibrateClick(false); });
  // The capture kind = kind makes a real copy, because a structured binding cannot be captured by
  // its plain name before C++20. The burn boxes below do the same with bit.
  for (const auto& [control, kind] : kFrameButtons)
    connect(b[size_t(control)], &QAbstractButton::clicked, this, [this, kind = kind] { model_.ShowFrame(kind); });
  const std::pair<AdvControl, uint8_t> burns[] = {{AdvControl::burn_program, icd::kBurnProgram},
                                                  {AdvControl::burn_data, icd::kBurnEeprom},
                                                  {AdvControl::burn_config, icd::kBurnConfiguration}};
  for (const auto& [control, bit] : burns)
    connect(b[size_t(control)], &QAbstractButton::clicked, this, [this, bit = bit] { model_.BurnClick(bit); });
  connect(b[size_t(AdvControl::okbutton)], &QAbstractButton::clicked, this, &QDialog::accept);

  // The hooks capture this window, so they may be called only while it lives; the destructor
  // removes them.
  model_.hooks.changed = [this] { Refresh(); };
  // The call blocks the model until the dialog is closed or the hide hook ends it.
  model_.hooks.showWriteOne = [this] { writeOne_->exec(); };
  model_.hooks.hideWriteOne = [this] { writeOne_->hide(); };
  model_.hooks.showFuses = [this](const std::string& raw, const std::string& decoded, bool dsPic) {
    // Filling comes first because exec does not return until the user closes the dialog.
    fuses_->Fill(raw, decoded, dsPic);
    fuses_->exec();
  };
  // Called on a signal test's thread: only posts to this window's thread.
  model_.hooks.wake = [this] {
    // With this window as context Qt discards a call still queued when the window is destroyed.
    // The queued calls are then worked off on the window's own thread, where widgets may be
    // touched.
    QMetaObject::invokeMethod(
        this, [this] { model_.DrainWorkerCalls(); }, Qt::QueuedConnection);
  };
  // The list is read once, here. Adding items to an empty combo box selects the first one, and the
  // Refresh below puts the model's device text back in the edit field.
  QStringList names;
  for (const std::string& name : model_.DeviceList()) names << Latin1(name);
  devices_->addItems(names);
  Refresh();
}

// The model is still used here, so it must outlive the window. Empty hooks replace those that
// captured this window, so later model calls cannot reach a destroyed object.
AdvancedWindow::~AdvancedWindow() {
  model_.RemoveFrame();
  model_.hooks = icd::TAdvancedHooks();
}

// Rebuilds the side panel for the model's current frame, or empties and hides it when there is
// none. Refresh calls it when the shown kind has changed and sets the state of the new buttons
// afterwards.
void AdvancedWindow::BuildFrame() {
  // Only direct children are deleted; the buttons inside a group box go with it. Searching deeper
  // would list widgets that are already gone by the time the loop reaches them.
  for (QWidget* child : framePanel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  // A widget that still has a layout does not accept another, so the old one goes before the new
  // one is made.
  delete framePanel_->layout();
  // The stored pointers refer to buttons just deleted and must not survive into Refresh.
  frameButtons_.clear();
  // Recorded before the test for no frame, so that the next Refresh does not rebuild an empty
  // panel again.
  builtFrame_ = model_.ShownFrame();
  const int panelWidth = 200;
  icd::TFrame* frame = model_.Frame();
  if (!frame) {
    if (framePanel_->isVisible()) {
      framePanel_->hide();
      // The layout has to take in the hidden panel first, or its old minimum width could keep the
      // window from shrinking.
      layout()->activate();
      resize(widthWithoutFrame_, height());
    }
    return;
  }
  auto* layout = new QVBoxLayout(framePanel_);
  if (!frame->Label().empty()) layout->addWidget(new QLabel(Latin1(frame->Label()), framePanel_));
  for (const auto& [title, captions] : frame->Groups()) {
    auto* group = new QGroupBox(Latin1(title), framePanel_);
    auto* column = new QVBoxLayout(group);
    for (const std::string& caption : captions) {
      auto* button = new QPushButton(Latin1(caption), group);
      // Numbers run on across groups: after a first group of three buttons (0 to 2) the second
      // group starts at 3. The frame's Click and Down use the same numbers.
      const int index = int(frameButtons_.size());
      button->setCheckable(index == icd::TInterfaceFrame::SquareWave || index == icd::TInterfaceFrame::Continuous);
      // The two latching positions apply to the interface frames; in the erase/verify frame the
      // same numbers are ordinary push buttons.
      if (builtFrame_ == icd::FrameKind::EraseVerify) button->setCheckable(false);
      connect(button, &QPushButton::clicked, this, [this, index] {
        // The frame is fetched at the time of the click rather than captured, so the handler holds
        // no pointer to a frame the model has since removed.
        if (icd::TFrame* shown = model_.Frame()) shown->Click(index);
        Refresh();
      });
      column->addWidget(button);
      frameButtons_.push_back(button);
    }
    layout->addWidget(group);
  }
  layout->addStretch();
  framePanel_->setFixedWidth(panelWidth);
  // The window grows only when the panel first appears. A window 600 wide becomes 800, stays there
  // while one frame replaces another, and returns to 600 when the frame goes.
  if (!framePanel_->isVisible()) {
    widthWithoutFrame_ = width();
    framePanel_->show();
    resize(width() + panelWidth, height());
  }
}

// Copies the model's state into the widgets and never the other way round. The panel is brought up
// to date first, because the loop over its buttons needs them to match the current frame.
void AdvancedWindow::Refresh() {
  if (builtFrame_ != model_.ShownFrame()) BuildFrame();
  for (size_t c = 0; c < buttons_.size(); ++c) {
    QAbstractButton* button = buttons_[c];
    // Some controls, such as devicecombo, have no entry in the button table; the device box is set
    // separately below.
    if (!button) continue;
    // Setting a check from code emits toggled, though not clicked; the blocker keeps the update
    // silent for that button.
    const QSignalBlocker block(button);
    button->setEnabled(model_.Enabled(AdvControl(c)));
    if (button->isCheckable()) button->setChecked(model_.Checked(AdvControl(c)));
  }
  devices_->setEnabled(model_.Enabled(AdvControl::devicecombo));
  // Text that was typed but not yet handed to the model is replaced here.
  devices_->setEditText(Latin1(model_.DeviceText()));
  devices_->lineEdit()->setStyleSheet(model_.DeviceForced() ? "color: red;" : "color: black;");
  const QString text = Latin1(model_.OpResult());
  // Setting the text resets the scroll position and selection, so unchanged text is left alone.
  if (result_->toPlainText() != text) result_->setPlainText(text);
  for (size_t i = 0; i < frameButtons_.size(); ++i) {
    frameButtons_[i]->setEnabled(model_.FrameButtonEnabled(int(i)));
    // The frame exists whenever this loop runs, since BuildFrame leaves the button list empty
    // without one.
    if (frameButtons_[i]->isCheckable()) frameButtons_[i]->setChecked(model_.Frame()->Down(int(i)));
    QFont font = buttons_[size_t(AdvControl::pic16frame)]->font();
    // The font is borrowed from a button that may itself be bold, so the weight is reset.
    font.setBold(false);
    frameButtons_[i]->setFont(font);
  }
  for (const auto& [control, kind] : kFrameButtons) {
    QFont font = buttons_[size_t(control)]->font();
    // Bold marks the button whose frame is open; the others return to normal weight.
    font.setBold(model_.ShownFrame() == kind);
    buttons_[size_t(control)]->setFont(font);
  }
  cpuWarning_->setChecked(model_.CpuFuseWarningChecked());
  lowVoltage_->setChecked(model_.LowVoltageChecked());
  completeMessage_->setChecked(model_.CompleteMessageChecked());
  for (int i = 0; i < int(firmwareItems_.size()); ++i)
    firmwareItems_[size_t(i)]->setChecked(i == model_.FirmwareItem());
}

// Show events also arrive when a minimized window is restored. The check keeps FormShow from
// running again while the model already counts as visible.
void AdvancedWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!model_.Visible()) model_.FormShow();
  Refresh();
}

// The counterpart of showEvent: the model is told only if it still counts as visible.
void AdvancedWindow::hideEvent(QHideEvent* event) {
  if (model_.Visible()) model_.FormHide();
  QDialog::hideEvent(event);
}

// Ignoring the event keeps the window open when the model refuses to close.
void AdvancedWindow::closeEvent(QCloseEvent* event) {
  if (model_.CanClose()) QDialog::closeEvent(event);
  else event->ignore();
}

// Escape arrives here without a close event, so the model is asked here too. QDialog's own
// closeEvent calls reject, so closing from the title bar can ask CanClose twice.
void AdvancedWindow::reject() {
  if (model_.CanClose()) QDialog::reject();
}

// ---- Production Test ----

ProductionTestWindow::ProductionTestWindow(icd::TprdTst& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      model_(model),
      spin_(new QSpinBox(this)),
      kind_(new QLabel(this)),
      get_(new QPushButton("Get", this)),
      set_(new QPushButton("Set", this)),
      test_(new QPushButton("Test", this)),
      done_(new QPushButton("Done", this)),
      memo_(new QPlainTextEdit(this)) {
  setObjectName("prdtst");
  setWindowTitle("Production Test");
  // The box also limits what Refresh puts in: a model value of 40 would show as 31.
  spin_->setRange(0, 31);
  memo_->setReadOnly(true);
  test_->setDefault(true);
  auto* layout = new QGridLayout(this);
  auto* panel = new QLabel("Make sure the ICD is connected to the PC and a test fixture", this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(panel, 0, 0, 1, 4);
  layout->addWidget(new QLabel("Revision Number", this), 1, 0);
  layout->addWidget(spin_, 1, 1);
  layout->addWidget(get_, 1, 2);
  layout->addWidget(set_, 1, 3);
  layout->addWidget(new QLabel("Current ICD Type:", this), 2, 0);
  layout->addWidget(kind_, 2, 1, 1, 3);
  auto* results = new QGroupBox("Test Results", this);
  (new QVBoxLayout(results))->addWidget(memo_);
  layout->addWidget(results, 3, 0, 1, 4);
  layout->addWidget(test_, 4, 2);
  layout->addWidget(done_, 4, 3);
  connect(get_, &QPushButton::clicked, this, [this] { model_.GetClick(); });
  connect(set_, &QPushButton::clicked, this, [this] {
    // SetClick takes no argument, so the number must be stored in the model first.
    model_.SetRevision(spin_->value());
    model_.SetClick();
  });
  connect(test_, &QPushButton::clicked, this, [this] { model_.TestClick(); });
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);
  // The callback holds this window, so the model may use it only while the window exists.
  model_.changed = [this] { Refresh(); };
  resize(420, 320);
}

// Copies the model's state into the widgets. The blocker keeps the spin box from reporting the new
// value as if the user had changed it.
void ProductionTestWindow::Refresh() {
  const QSignalBlocker block(spin_);
  spin_->setValue(model_.Revision());
  kind_->setText(Latin1(model_.KindText()));
  memo_->setPlainText(Latin1(model_.Memo()));
  for (QWidget* control : std::initializer_list<QWidget*>{spin_, get_, set_, test_, done_, memo_})
    control->setEnabled(model_.ControlsEnabled());
  // Lets the window repaint while the model keeps the controls locked. It has to follow the loop
  // above, so that clicks handled here meet disabled buttons.
  if (!model_.ControlsEnabled()) QCoreApplication::processEvents();
}

void ProductionTestWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  model_.FormShow();
}

}  // namespace icdui
