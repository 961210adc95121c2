/*
 * Collects the options of a print job and, for a file on disk, carries the job out. The dialog
 * moves its data between three places: the settings file, a PrintDialogState and the controls,
 * with ToControls and FromControls as the bridge. One group of keys is read at construction and
 * written at destruction; another is read when the dialog is shown and written when Ok or Preview
 * is pressed. ExecutePrintDialog wraps one run of the dialog, and PrintTextFile builds on it to
 * load the file and print or preview it.
 */
#include "print_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>

#include "kx_dirs.h"
#include "memo_printer.h"
#include "platform/ini_file.h"
#include "preview_printer.h"
#include "teskhelp.h"
#include "utility.h"

namespace editor_qt {

namespace {
constexpr uint32_t kPrintHelp = 20102;
int printLinesOverride = 0;

// The box keeps two decimals, so a stored margin of 0.254 becomes 0.25 and is read back and saved
// like that. Negative values are accepted.
QDoubleSpinBox* MarginEdit(const char* name, QWidget* parent) {
  auto* e = new QDoubleSpinBox(parent);
  e->setObjectName(name);
  e->setDecimals(2);
  e->setRange(-1000, 1000);
  e->setSingleStep(0.1);
  return e;
}

// Writes keys; a file that cannot be written is reported.
template <typename F>
void WriteKeys(const std::string& file, F write) {
  // The dialog's destructor calls this as well, and an exception leaving a destructor would end
  // the program. Opening and writing are therefore both inside the try block.
  try {
    plat::IniFile ini(file);
    write(ini);
  } catch (const std::exception& e) {
    kx::ShowXMessageBox(std::string("The print settings could not be saved: ") + e.what(), "Error", 1);
  }
}
}  // namespace

PrintFileDialog::PrintFileDialog(std::string settingsFile, bool allowSelected, bool allowPreview,
                                 std::function<void()> setup, QWidget* parent)
    : QDialog(parent), settingsFile_(std::move(settingsFile)), setup_(std::move(setup)) {
  setObjectName("FPrintFile");
  setWindowTitle("Print File");
  auto* layout = new QVBoxLayout(this);
  selected_ = new QCheckBox("Print S&elected Lines", this);
  selected_->setObjectName("chkPrintSelected");
  layout->addWidget(selected_);
  auto* options = new QGroupBox("Options", this);
  auto* ol = new QVBoxLayout(options);
  syntax_ = new QCheckBox("&Syntax print", options);
  syntax_->setObjectName("chkSyntaxPrint");
  lineNumbers_ = new QCheckBox("Print &line numbers", options);
  lineNumbers_->setObjectName("chkPrintLineNumber");
  fitToPage_ = new QCheckBox("&Fit to page", options);
  fitToPage_->setObjectName("chkFitToPage");
  colours_ = new QCheckBox("Print &colors", options);
  colours_->setObjectName("chkPrintColors");
  colours_->setEnabled(false);
  for (QCheckBox* c : {syntax_, lineNumbers_, fitToPage_, colours_}) ol->addWidget(c);
  layout->addWidget(options);
  auto* margins = new QGroupBox("Margins (Inches)", this);
  auto* ml = new QFormLayout(margins);
  left_ = MarginEdit("editLeftMargin", margins);
  top_ = MarginEdit("editTopMargin", margins);
  right_ = MarginEdit("editRightMargin", margins);
  bottom_ = MarginEdit("editBottomMargin", margins);
  ml->addRow("Left", left_);
  ml->addRow("Top", top_);
  ml->addRow("Right", right_);
  ml->addRow("Bottom", bottom_);
  layout->addWidget(margins);
  auto* box = new QDialogButtonBox(this);
  auto* ok = box->addButton("&Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* preview = box->addButton("&Preview", QDialogButtonBox::ActionRole);
  preview->setObjectName("btnPreview");
  preview->setEnabled(allowPreview);
  box->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  auto* setupButton = box->addButton("Se&tup", QDialogButtonBox::ActionRole);
  setupButton->setObjectName("btnSetup");
  auto* help = box->addButton("Help", QDialogButtonBox::HelpRole);
  help->setToolTip("Help for this dialog");
  layout->addWidget(box);
  // Ok and Preview are connected one by one and not through the box's accepted signal, because
  // Finish has to know which was pressed. Cancel and closing the dialog skip Finish, so action_
  // keeps its initial pdCancel.
  connect(ok, &QPushButton::clicked, this, [this] { Finish(editor::pdPrint); });
  connect(preview, &QPushButton::clicked, this, [this] { Finish(editor::pdPreview); });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(setupButton, &QPushButton::clicked, this, [this] {
    // The callback is optional and an empty std::function throws when called, hence the test.
    if (setup_) setup_();
  });
  connect(box, &QDialogButtonBox::helpRequested, this, [] { kx::ShowMessageHelp(kPrintHelp); });
  connect(syntax_, &QCheckBox::clicked, this, [this](bool checked) { colours_->setEnabled(checked); });

  plat::IniFile ini(settingsFile_);
  state_.ReadCreated(ini);
  // Overrides whatever was read: when a selection may be printed the box starts enabled and
  // checked, otherwise disabled and unchecked.
  state_.printSelectedEnabled = state_.printSelected = allowSelected;
  // The controls must hold the state before the dialog appears, because showEvent starts by
  // reading it back from them.
  ToControls();
}

// Runs however the dialog ended, so these keys are written after Cancel too, unlike those in
// Finish. The controls can still be read here, since the base class deletes the child widgets only
// after this body.
PrintFileDialog::~PrintFileDialog() {
  const editor::PrintDialogState state = FromControls();
  WriteKeys(settingsFile_, [&](plat::IniFile& ini) { state.WriteCreatedKeys(ini); });
}

void PrintFileDialog::showEvent(QShowEvent* event) {
  // Starting from the controls keeps the values loaded at construction and any set since;
  // ReadShown then works on top of them. The file is opened again, so it is read as it stands at
  // the time of showing.
  state_ = FromControls();
  plat::IniFile ini(settingsFile_);
  state_.ReadShown(ini);
  ToControls();
  QDialog::showEvent(event);
}

void PrintFileDialog::ToControls() {
  selected_->setEnabled(state_.printSelectedEnabled);
  selected_->setChecked(state_.printSelected);
  syntax_->setChecked(state_.syntaxPrint);
  lineNumbers_->setChecked(state_.printLineNumbers);
  left_->setValue(state_.marginLeft);
  top_->setValue(state_.marginTop);
  right_->setValue(state_.marginRight);
  bottom_->setValue(state_.marginBottom);
}

// Starts from a fresh state, so a field that is not copied here goes into the options and the
// saved keys with its default value.
editor::PrintDialogState PrintFileDialog::FromControls() const {
  editor::PrintDialogState s;
  s.printSelected = selected_->isChecked();
  s.printSelectedEnabled = selected_->isEnabled();
  s.syntaxPrint = syntax_->isChecked();
  s.printLineNumbers = lineNumbers_->isChecked();
  s.fitToPage = fitToPage_->isChecked();
  s.printColors = colours_->isChecked();
  s.printColorsEnabled = colours_->isEnabled();
  s.marginLeft = left_->value();
  s.marginTop = top_->value();
  s.marginRight = right_->value();
  s.marginBottom = bottom_->value();
  return s;
}

// Reads the controls directly, so it also works after the dialog has closed, as long as the object
// exists.
editor::TPrintFileOptions PrintFileDialog::Options() const { return FromControls().Options(); }

// A failed write is reported by WriteKeys and does not stop the job: the dialog is still accepted.
// action_ is set before accept, so it is in place when exec returns.
void PrintFileDialog::Finish(editor::PrintDialogResult action) {
  const editor::PrintDialogState state = FromControls();
  WriteKeys(settingsFile_, [&](plat::IniFile& ini) { state.WriteShownKeys(ini); });
  action_ = action;
  accept();
}

editor::PrintDialogResult ExecutePrintDialog(editor::TPrintFileOptions& options, bool allowSelected, bool allowPreview,
                                             const std::function<void()>& setup, QWidget* parent) {
  // An empty `setup` is replaced by the printer set-up, so the Setup button does something in
  // either case.
  PrintFileDialog dialog(
      kx::GetSettingsFileName(), allowSelected, allowPreview, setup ? setup : [parent] { ShowPrinterSetup(parent); },
      parent);
  // On Cancel `options` keeps the caller's values.
  if (dialog.exec() != QDialog::Accepted) return editor::pdCancel;
  options = dialog.Options();
  return dialog.Action();
}

// Returns false on Cancel, without a registered printer class and for an unreadable file;
// otherwise the result comes from Print. The second and third parameters are not used.
bool PrintTextFile(const std::string& fileName, const std::string&, int) {
  editor::TPrintFileOptions options;
  // There is no selection to print from a file on disk, so that choice is disabled while Preview
  // is allowed.
  const editor::PrintDialogResult action = ExecutePrintDialog(options, false, true);
  if (action == editor::pdCancel) return false;
  const editor::StreamPrinterClass& create = editor::GetStreamPrinterClass();
  if (!create) {
    kx::ShowXMessageBox("Printing is not available.", "Print", 1);
    return false;
  }
  std::unique_ptr<editor::TStreamPrinter> printer = create();
  // Binary mode passes the bytes on without translating line ends.
  std::ifstream in(fileName, std::ios::binary);
  // If the file did not open, the test stops there and the printer is not asked to load anything.
  if (!in || !printer->LoadFromStream(in)) {
    kx::ShowXMessageBox("Cannot read " + fileName, "Print", 1);
    return false;
  }
  return printer->GetPrinter()->Print(options, action == editor::pdPreview);
}

void SetPrintLinesOverride(int lines) { printLinesOverride = lines; }

}  // namespace editor_qt
