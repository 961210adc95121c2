/*
 * Lets the user choose what a debugger snapshot contains, where it goes and when it is taken, and
 * load or save these choices as profiles. The caller's settings_ is the shared state: ShowSettings
 * copies it to the controls and TakeControls copies the controls back. Check boxes and range
 * fields are generated from kSnapshotBoxes and kSnapshotRanges and found again by key, so both
 * copies run over the same tables. ShowModal puts one copy before the showing and the other after
 * it.
 */
#include "snapshot_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "caption_button.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "utility.h"

namespace dbgqt {

namespace {

constexpr uint32_t kSnapshotHelp = 20705;

// Each box's caption, by its key.
const std::map<std::string, const char*> kCaptions = {
    {"whenbreak", "After every break"},
    {"whenstep", "After each single step"},
    {"status", "Time, project, PC, W and status"},
    {"watches", "Watches"},
    {"breaks", "Breaks"},
    {"ram", "RAM -"},
    {"rompc", "ROM - PC location only"},
    {"rompcpm6", "ROM - PC +/-6 locations"},
    {"romrange", "ROM -"},
    {"perifs", "Peripherals"},
    {"eeprom", "Data EEPROM"},
    {"stack", "Stack"},
    {"eval", "Eval result"},
    {"monitorall", "Monitor - All"},
    {"monitornew", "Monitor - New lines only"},
    {"logall", "Log - All"},
    {"lognew", "Log - New lines only"},
    {"config", "Configuration"},
    {"errors", "Error messages"},
    {"lastc", "Last C line executed"},
    {"nextc", "Next C line to execute"},
};

// Returns the chosen path, or an empty string on cancel, which the caller takes as nothing to load
// or save.
QString ProfileDialog(QWidget* parent, bool save) {
  QFileDialog dialog(parent, save ? "Save Snapshot Profile" : "Load Snapshot Profile",
                     QString::fromStdString(kx::GetDebuggerProfilesDir()), "Snapshot Profiles (*.sna)");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save) dialog.setDefaultSuffix("sna");
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace

Tftesknotes::Tftesknotes(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Comments");
  setObjectName("ftesknotes");
  auto* layout = new QVBoxLayout(this);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memo");
  layout->addWidget(memo_, 1);
  auto* buttons = new QHBoxLayout();
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  clear_ = new QPushButton("Clear", this);
  clear_->setObjectName("BitBtn3");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(clear_);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(clear_, &QPushButton::clicked, memo_, &QPlainTextEdit::clear);
  resize(360, 240);
}

Tfteskdbgsnap::Tfteskdbgsnap(dbg::TSnapshotSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle("Snapshot of debugger state");
  setObjectName("fteskdbgsnap");
  for (const dbg::TSnapshotBox& box : dbg::kSnapshotBoxes) {
    // Each key in kSnapshotBoxes needs an entry in kCaptions: at() throws std::out_of_range for a
    // missing one.
    auto* check = new QCheckBox(kCaptions.at(box.key), this);
    check->setObjectName(box.key);
    boxes_[box.key] = check;
  }
  // At most four hexadecimal digits can be typed, so the largest value, FFFF, fits the uint16_t
  // that TakeControls stores.
  auto* hex = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,4}"), this);
  for (const dbg::TSnapshotRange& range : dbg::kSnapshotRanges) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(range.key);
    edit->setValidator(hex);
    edit->setMaximumWidth(60);
    ranges_[range.key] = edit;
  }
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  auto* whereBox = new QGroupBox("Where", this);
  auto* whereLayout = new QVBoxLayout(whereBox);
  where_ = new QButtonGroup(this);
  const char* places[] = {"Printer", "Append to file", "Unique file", "Overwrite file"};
  // The button id is the value kept in settings_.where, so the order of places must match the
  // setting's numbering.
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(places[i], whereBox);
    where_->addButton(radio, i);
    whereLayout->addWidget(radio);
  }
  fileName_ = new QLineEdit(whereBox);
  fileName_->setObjectName("snapfilename");
  whereLayout->addWidget(fileName_);
  comment_ = new QPushButton("Append comment", whereBox);
  comment_->setObjectName("combutton");
  whereLayout->addWidget(comment_);
  left->addWidget(whereBox);
  auto* whenBox = new QGroupBox("When", this);
  auto* whenLayout = new QVBoxLayout(whenBox);
  whenLayout->addWidget(Box("whenbreak"));
  whenLayout->addWidget(Box("whenstep"));
  now_ = new QPushButton("Now", whenBox);
  now_->setObjectName("BitBtn1");
  whenLayout->addWidget(now_);
  left->addWidget(whenBox);
  auto* profileBox = new QGroupBox("Snapshot Profiles", this);
  auto* profileLayout = new QGridLayout(profileBox);
  auto* load = new QPushButton("Load", profileBox);
  load->setObjectName("BitBtn2");
  auto* save = new QPushButton("Save", profileBox);
  save->setObjectName("BitBtn4");
  profiles_ = new QListWidget(profileBox);
  profiles_->setObjectName("profilelist");
  profileLayout->addWidget(load, 0, 0);
  profileLayout->addWidget(save, 0, 1);
  profileLayout->addWidget(profiles_, 1, 0, 1, 2);
  left->addWidget(profileBox, 1);
  layout->addLayout(left);

  auto* whatBox = new QGroupBox("What", this);
  auto* what = new QGridLayout(whatBox);
  int row = 0;
  // Puts a check box and its two limits on one line and moves row on; row is captured by reference
  // and shared with the loop below.
  auto rangeRow = [&](const char* box, const char* start, const char* end) {
    auto* line = new QHBoxLayout();
    line->addWidget(Box(box));
    line->addWidget(Range(start));
    line->addWidget(new QLabel("to", whatBox));
    line->addWidget(Range(end));
    line->addStretch();
    what->addLayout(line, row++, 0);
  };
  for (const dbg::TSnapshotBox& box : dbg::kSnapshotBoxes) {
    const std::string key = box.key;
    // These two already stand in "When"; a second addWidget() would pull them out of it.
    if (key == "whenbreak" || key == "whenstep") continue;
    if (key == "ram") rangeRow("ram", "ramstart", "ramend");
    else if (key == "romrange") rangeRow("romrange", "romstart", "romend");
    else what->addWidget(Box(key), row++, 0);
  }
  layout->addWidget(whatBox, 1);

  // The connections below call these members at click time, so a replacement assigned after
  // construction takes effect.
  AskProfileFile = [this](bool save) { return ProfileDialog(this, save); };
  AskComments = [this]() -> std::optional<std::vector<std::string>> {
    Tftesknotes notes(this);
    if (notes.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> lines;
    // Two typed lines give two entries; an empty memo confirmed with OK gives one empty line, and
    // only a dialog that was not accepted gives nullopt.
    for (const QString& line : notes.memo()->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
  };
  ShowError = [](const std::string& text) { kx::ShowErrorDialog(text); };

  // Ends exec() with 6, apart from QDialog's own 0 for rejected and 1 for accepted, so ShowModal's
  // caller can tell "Now" from a plain close.
  connect(now_, &QPushButton::clicked, this, [this] { done(kNow); });
  connect(Box("whenstep"), &QCheckBox::toggled, this, [this](bool on) { Box("lastc")->setEnabled(on); });
  connect(where_, &QButtonGroup::idToggled, this, [this](int, bool) { ShowWhereRules(); });
  connect(comment_, &QPushButton::clicked, this, [this] { AppendComment(); });
  // Taking the controls first makes a save write what is on screen. ShowSettings() runs after a
  // file error too, so the controls match whatever settings_ then holds. Listing again at the end
  // picks up a profile just saved in the folder.
  auto profile = [this](bool save) {
    const QString file = AskProfileFile(save);
    if (!file.isEmpty()) {
      TakeControls();
      plat::IniFile ini(file.toStdString());
      try {
        save ? settings_.Save(ini) : settings_.Load(ini);
      } catch (const plat::IniFileError& e) {
        ShowError(e.what());
      }
      ShowSettings();
    }
    ListSnapshotProfiles();
  };
  // The lambda is copied into both connections because the local is gone once the constructor
  // returns.
  connect(load, &QPushButton::clicked, this, [profile] { profile(false); });
  connect(save, &QPushButton::clicked, this, [profile] { profile(true); });
  connect(profiles_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    settings_.Load(plat::IniFile(kx::GetDebuggerProfilesDir() + "/" + item->text().toStdString()));
    ShowSettings();
  });
  ListSnapshotProfiles();
  ShowSettings();
  shell_qt::AddHelpButton(*this, kSnapshotHelp);
  layout->setContentsMargins(layout->contentsMargins() + QMargins(0, 14, 0, 0));  // room for the "?"
}

void Tfteskdbgsnap::ListSnapshotProfiles() {
  profiles_->clear();
  for (const std::string& name : dbg::ListSnapshotProfiles(kx::GetDebuggerProfilesDir()))
    profiles_->addItem(QString::fromStdString(name));
}

// The tables hold pointers to members, so one loop serves all boxes and another all ranges. A
// range value of 31 appears as "001F". settings_.where has to be an id from 0 to 3, as button()
// returns null for others.
void Tfteskdbgsnap::ShowSettings() {
  for (const dbg::TSnapshotBox& box : dbg::kSnapshotBoxes) Box(box.key)->setChecked(settings_.*box.member);
  for (const dbg::TSnapshotRange& range : dbg::kSnapshotRanges)
    Range(range.key)->setText(QString("%1").arg(settings_.*range.member, 4, 16, QChar('0')).toUpper());
  where_->button(settings_.where)->setChecked(true);
  fileName_->setText(QString::fromStdString(settings_.fileName));
  // Set directly because toggled fires only when the state of "whenstep" changes.
  Box("lastc")->setEnabled(settings_.whenStep);
  ShowWhereRules();
}

// The reverse of ShowSettings; an emptied range field converts to 0.
void Tfteskdbgsnap::TakeControls() {
  for (const dbg::TSnapshotBox& box : dbg::kSnapshotBoxes) settings_.*box.member = Box(box.key)->isChecked();
  for (const dbg::TSnapshotRange& range : dbg::kSnapshotRanges)
    settings_.*range.member = uint16_t(Range(range.key)->text().toUInt(nullptr, 16));
  settings_.where = where_->checkedId();
  settings_.fileName = fileName_->text().toStdString();
}

void Tfteskdbgsnap::ShowWhereRules() {
  const bool file = where_->checkedId() != dbg::TSnapshotSettings::kPrinter;
  fileName_->setVisible(file);
  comment_->setVisible(file);
}

// Works on the file name as it stands in the field, with a temporary settings object used only to
// build the path, so settings_ stays untouched.
void Tfteskdbgsnap::AppendComment() {
  const std::optional<std::vector<std::string>> lines = AskComments();
  if (!lines) return;
  dbg::TSnapshotSettings file;
  file.fileName = fileName_->text().toStdString();
  std::string error;
  // ProjectFolder may be unset, and calling an empty std::function would throw, hence the test.
  if (!dbg::AppendSnapshotComment(file.FilePath(ProjectFolder ? ProjectFolder() : ""), *lines, error)) ShowError(error);
}

// TakeControls runs whatever exec() returns, so the choices reach the caller's object even when
// the dialog is dismissed.
int Tfteskdbgsnap::ShowModal() {
  ShowSettings();
  const int answer = exec();
  TakeControls();
  return answer;
}

}  // namespace dbgqt
