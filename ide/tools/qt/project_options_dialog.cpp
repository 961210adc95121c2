/*
 * Edits a project's options on four stacked pages and applies them on request. The constructor
 * builds the pages, loads options_ from setup_ and lets ShowOptions copy it into the controls.
 * From then on the controls hold the current values, and GatherOptions copies them back into
 * options_ before a check or an apply. The output page works on a FileFormats value in a round
 * trip: GridFormats reads the controls, a helper adjusts the value, ShowFormats displays it.
 * ApplyClicked closes the dialog only on success, and ShowProjectOptions then hands out the
 * result.
 */
#include "project_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "caption_button.h"
#include "dialog_parts.h"
#include "platform/paths.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kProjectOptionsHelpContext = 20202;
// In the order of the page stack: the same index picks the caption, the button and the page.
constexpr const char* kPageCaptions[] = {"Files", "Include Files", "Global Defines", "Output Files"};
// The position in this list is the value kept in stayUp, so reordering or inserting entries
// changes the meaning of stored settings. Index 6, for example, is "10 Secs".
constexpr const char* kStayCaptions[] = {"No", "1 Sec", "2 Secs", "3 Secs", "4 Secs", "5 Secs", "10 Secs", "15 Secs",
                                         "Hold Up"};
enum DefineColumn { kIdentifier, kValue };

std::vector<std::string> ListTexts(const QListWidget& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.count(); ++i) texts.push_back(Local(list.item(i)->text()));
  return texts;
}

void SetListTexts(QListWidget& list, const std::vector<std::string>& texts) {
  list.clear();
  for (const std::string& t : texts) list.addItem(Local(t));
}

QPushButton* Button(const char* caption, QWidget* parent, QBoxLayout* layout) {
  auto* b = new QPushButton(caption, parent);
  layout->addWidget(b);
  return b;
}

// The folder browser of the include page and the example copy.
bool BrowseFolder(QWidget* parent, const std::string& title, const std::string& start, std::string& folder) {
  // An empty string means the user cancelled; folder then keeps its old value.
  const QString chosen = QFileDialog::getExistingDirectory(parent, Local(title), Local(start));
  if (chosen.isEmpty()) return false;
  folder = Local(chosen);
  return true;
}

}  // namespace

Tfteskinc::Tfteskinc(tools::ProjectOptionsSetup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup)) {
  setObjectName("fteskinc");
  setWindowTitle("Project Options");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* buttons = new QVBoxLayout;
  for (int i = 0; i < 4; ++i) {
    pageButtons[i] = new QToolButton(this);
    pageButtons[i]->setText(kPageCaptions[i]);
    pageButtons[i]->setCheckable(true);
    pageButtons[i]->setMinimumSize(100, 48);
    buttons->addWidget(pageButtons[i]);
    // A click on the checked button of the current page unchecks it; ShowPage checks it again, so
    // one button stays down.
    connect(pageButtons[i], &QToolButton::clicked, this, [this, i] { ShowPage(i); });
  }
  buttons->addStretch();
  top->addLayout(buttons);
  pages_ = new QStackedWidget(this);
  // A braced list is evaluated from left to right, so the pages are built and stacked in the order
  // of kPageCaptions.
  for (QWidget* page : {FilesPage(), IncludePage(), DefinesPage(), OutputPage()}) pages_->addWidget(page);
  top->addWidget(pages_, 1);
  layout->addLayout(top, 1);

  projectFrame = new QGroupBox("Project Filename", this);
  auto* frameLayout = new QHBoxLayout(projectFrame);
  projectPath = new FileNameEdit(projectFrame, true, "Select Project File Name", "Project files (*.pjt)|*.pjt");
  frameLayout->addWidget(projectPath);
  layout->addWidget(projectFrame);
  auto* bottom = new QHBoxLayout;
  cbox = new QCheckBox("Make these settings the default for new projects", this);
  bottom->addWidget(cbox);
  bottom->addStretch();
  apply = Button("Apply", this, bottom);
  connect(Button("Cancel", this, bottom), &QPushButton::clicked, this, &QDialog::reject);
  connect(apply, &QPushButton::clicked, this, [this] { ApplyClicked(); });
  layout->addLayout(bottom);
  shell_qt::AddHelpButton(*this, kProjectOptionsHelpContext);

  std::string problem;
  // The pages must exist by now, since ShowOptions writes to their controls. A load problem is
  // reported, but the dialog still opens with whatever options_ holds.
  options_ = tools::LoadProjectOptions(setup_, problem);
  if (!problem.empty()) kx::ShowErrorDialog(problem);
  ShowOptions();
  ShowPage(kFilesPage);
  resize(720, 520);
}

QWidget* Tfteskinc::FilesPage() {
  auto* page = new QGroupBox("Source Files", this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Target:", page));
  target = new QComboBox(page);
  layout->addWidget(target);
  layout->addWidget(new QLabel("Source Files:", page));
  sourceList = new QListWidget(page);
  layout->addWidget(sourceList, 1);
  auto* row = new QHBoxLayout;
  mcus = new QCheckBox("Multiple Compilation Units", page);
  linksep = new QCheckBox("Link Separately", page);
  row->addWidget(mcus);
  row->addWidget(linksep);
  row->addStretch();
  addSource = Button("Add", page, row);
  removeSource = Button("Remove", page, row);
  layout->addLayout(row);
  // Separate linking is offered only with multiple units; turning those off also clears the tick,
  // so a disabled box cannot pass on a stale true.
  connect(mcus, &QCheckBox::toggled, this, [this](bool on) {
    linksep->setEnabled(on);
    if (!on) linksep->setChecked(false);
  });
  connect(addSource, &QPushButton::clicked, this, [this] { AddSourceClicked(); });
  // Deleting a list item also takes it out of the list. With no current item the pointer is null
  // and nothing happens.
  connect(removeSource, &QPushButton::clicked, this, [this] { delete sourceList->currentItem(); });
  return page;
}

QWidget* Tfteskinc::IncludePage() {
  auto* page = new QGroupBox("Include Dirs", this);
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  includeList = new QListWidget(page);
  left->addWidget(includeList, 1);
  auto* editRow = new QHBoxLayout;
  includeEdit = new QLineEdit(page);
  auto* browse = new QToolButton(page);
  browse->setText("...");
  editRow->addWidget(includeEdit);
  editRow->addWidget(browse);
  left->addLayout(editRow);
  layout->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  addInclude = Button("Add", page, right);
  deleteInclude = Button("Delete", page, right);
  moveUp = Button("Move Up", page, right);
  moveDown = Button("Move Dn", page, right);
  right->addStretch();
  defaultIncludes = Button("Default", page, right);
  layout->addLayout(right);
  // Clicking an entry copies it to the edit line. Changing it there does not alter the entry: Add
  // appends the text as a new one, even when it is already listed.
  connect(includeList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { includeEdit->setText(item->text()); });
  connect(browse, &QToolButton::clicked, this, [this] {
    std::string folder;
    if (BrowseFolder(this, "Include Directory", Local(includeEdit->text()), folder)) includeEdit->setText(Local(folder));
  });
  connect(addInclude, &QPushButton::clicked, this, [this] {
    if (!includeEdit->text().isEmpty()) includeList->addItem(includeEdit->text());
  });
  connect(deleteInclude, &QPushButton::clicked, this, [this] { delete includeList->currentItem(); });
  connect(moveUp, &QPushButton::clicked, this, [this] { MoveInclude(-1); });
  connect(moveDown, &QPushButton::clicked, this, [this] { MoveInclude(1); });
  // Replaces the whole list, including folders the user added, with the defaults derived from the
  // three setup folders.
  connect(defaultIncludes, &QPushButton::clicked, this,
          [this] { SetListTexts(*includeList, tools::DefaultIncludeDirs(setup_.installDir, setup_.devicesDir, setup_.driversDir)); });
  return page;
}

QWidget* Tfteskinc::DefinesPage() {
  auto* page = new QGroupBox("Global Defines", this);
  auto* layout = new QVBoxLayout(page);
  enablegdefines = new QCheckBox("Enabled", page);
  layout->addWidget(enablegdefines);
  defines = new QTableWidget(tools::kDefineRows, 2, page);
  defines->setHorizontalHeaderLabels({"Identifier", "Value"});
  defines->horizontalHeader()->setStretchLastSection(true);
  defines->setColumnWidth(kIdentifier, 180);
  layout->addWidget(defines, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  loadDefines = Button("Load", page, row);
  saveDefines = Button("Save", page, row);
  clearDefines = Button("Clear", page, row);
  layout->addLayout(row);
  connect(loadDefines, &QPushButton::clicked, this, [this] { LoadDefinesClicked(); });
  connect(saveDefines, &QPushButton::clicked, this, [this] { SaveDefinesClicked(); });
  // An empty set of rows blanks both columns of every row; options_ still holds the old defines
  // until the next GatherOptions.
  connect(clearDefines, &QPushButton::clicked, this, [this] { ShowDefines({}); });
  return page;
}

QWidget* Tfteskinc::OutputPage() {
  auto* page = new QGroupBox("Output Files", this);
  auto* layout = new QGridLayout(page);
  // The checked id of each of these groups is stored directly in FileFormats, so the order of the
  // captions matters to saved settings.
  layout->addWidget(
      ChoiceBox(page, "Debug File", {"None", "Standard .COD", "ATD .MAP", "Expanded .COD", "COFF"}, debugFile), 0, 0);
  QGroupBox* errorBox = ChoiceBox(page, "Error File", {"Original", "Standard", "Multi-Lines"}, errorFile);
  allErrors = new QCheckBox("Show All errors", errorBox);
  allWarnings = new QCheckBox("Show Warnings", errorBox);
  errorBox->layout()->addWidget(allErrors);
  errorBox->layout()->addWidget(allWarnings);
  layout->addWidget(errorBox, 0, 1);
  layout->addWidget(ChoiceBox(page, "Object File", {"8 Bit HEX", "16 Bit HEX", "Binary"}, objectFile), 0, 2);
  auto* listBox = new QGroupBox("List File", page);
  auto* listLayout = new QVBoxLayout(listBox);
  // Both list controls are built here; ShowOptions later shows either the styles or the feature
  // boxes, depending on the part's family.
  listStyleBox = ChoiceBox(listBox, "", {"VIX Basic", "With opcodes", "Old Standard", "Symbolic"}, listStyle);
  listLayout->addWidget(listStyleBox);
  listFeatureBox = new QWidget(listBox);
  auto* featureLayout = new QVBoxLayout(listFeatureBox);
  const char* features[] = {"Mach Code", "SFR Names", "Symbols", "Interpret"};
  for (int i = 0; i < 4; ++i) featureLayout->addWidget(listFeatures[i] = new QCheckBox(features[i], listFeatureBox));
  listLayout->addWidget(listFeatureBox);
  layout->addWidget(listBox, 1, 0);
  auto* other = new QGroupBox("Other Files", page);
  auto* otherLayout = new QVBoxLayout(other);
  // The loop goes over the addresses of the members, so each new check box is stored in its own
  // field.
  for (QCheckBox** box : {&scratch, &callTree, &statistics}) otherLayout->addWidget(*box = new QCheckBox(other));
  scratch->setText("Scratch files");
  callTree->setText("Call tree file");
  statistics->setText("Statistics file");
  layout->addWidget(other, 1, 1);
  auto* stay = new QGroupBox("Compile Window Up", page);
  auto* stayLayout = new QGridLayout(stay);
  stayNoErrors = new QComboBox(stay);
  for (const char* c : kStayCaptions) stayNoErrors->addItem(c);
  stayOnError = new QComboBox(stay);
  stayOnError->addItems({"No", "As above"});
  stayLayout->addWidget(new QLabel("No Errors:", stay), 0, 0);
  stayLayout->addWidget(stayNoErrors, 0, 1);
  stayLayout->addWidget(new QLabel("On Error:", stay), 1, 0);
  stayLayout->addWidget(stayOnError, 1, 1);
  layout->addWidget(stay, 1, 2);
  defaultOutput = new QPushButton("Default", page);
  layout->addWidget(defaultOutput, 2, 2, Qt::AlignRight);
  // idClicked comes from user clicks and not from setChecked, so ShowFormats can set these buttons
  // without calling ErrorFormatChosen again.
  connect(errorFile, &QButtonGroup::idClicked, this, [this](int id) { ErrorFormatChosen(id); });
  connect(defaultOutput, &QPushButton::clicked, this, [this] {
    // Starts from the present controls, so settings the defaults do not touch keep what the user
    // chose.
    shell::FileFormats f = GridFormats();
    tools::SetDefaultOutputFiles(f);
    ShowFormats(f);
  });
  return page;
}

void Tfteskinc::ShowPage(int page) {
  // Ignores a nested call that arrives while the buttons and the stack are being changed.
  if (switchingPage_) return;
  switchingPage_ = true;
  for (int i = 0; i < 4; ++i) pageButtons[i]->setChecked(i == page);
  pages_->setCurrentIndex(page);
  switchingPage_ = false;
}

int Tfteskinc::CurrentPage() const { return pages_->currentIndex(); }

void Tfteskinc::ShowOptions() {
  target->clear();
  for (const std::string& part : options_.parts) target->addItem(Local(part));
  // findText gives -1 for a part that is not listed. The box then shows no selection, and
  // GatherOptions would read an empty part name.
  target->setCurrentIndex(target->findText(Local(options_.part)));
  SetListTexts(*sourceList, options_.sources);
  mcus->setChecked(options_.multipleUnits);
  // Set explicitly because the toggled handler does not run when the tick of mcus stays the same,
  // as on the first display with multiple units off. The tick of linksep comes after mcus, whose
  // handler may clear it.
  linksep->setEnabled(options_.multipleUnits);
  linksep->setChecked(options_.linkSeparately);
  SetListTexts(*includeList, options_.includes);
  enablegdefines->setChecked(options_.definesEnabled);
  ShowDefines(options_.defines);
  ShowFormats(options_.formats);
  // Just one of the two is visible, but GridFormats reads both, so the bits of the hidden one are
  // kept.
  listStyleBox->setVisible(!options_.pic24);
  listFeatureBox->setVisible(options_.pic24);
  projectFrame->setVisible(options_.showProjectPath);
  projectPath->SetFileName(options_.projectPath);
}

void Tfteskinc::ShowFormats(const shell::FileFormats& f) {
  // The value must be an id of the group, since the button found is used at once; the same goes
  // for the next three groups.
  debugFile->button(f.debug)->setChecked(true);
  errorFile->button(f.error)->setChecked(true);
  objectFile->button(f.object)->setChecked(true);
  // The list value packs two things: the low two bits are the style and the four bits above them
  // the features. 22 is 2 + 4 + 16, so style 2 with the first and third feature ticked.
  listStyle->button(f.list & 3)->setChecked(true);
  for (int i = 0; i < 4; ++i) listFeatures[i]->setChecked(f.list & (4 << i));
  allErrors->setChecked(f.allErrors);
  allWarnings->setChecked(f.allWarnings);
  // Only error format 2 allows these two boxes to be changed; in other formats they still show
  // their values.
  allErrors->setEnabled(f.error == 2);
  allWarnings->setEnabled(f.error == 2);
  scratch->setChecked(f.scratch);
  callTree->setChecked(f.tre);
  statistics->setChecked(f.sta);
  stayNoErrors->setCurrentIndex(f.stayUp);
  stayOnError->setCurrentIndex(f.stayOnError);
}

shell::FileFormats Tfteskinc::GridFormats() const {
  // Starts from the loaded formats, so fields without a control on the page survive the round
  // trip.
  shell::FileFormats f = options_.formats;
  f.debug = debugFile->checkedId();
  f.error = errorFile->checkedId();
  f.object = objectFile->checkedId();
  // The reverse of the split in ShowFormats: style 2 with features 0 and 2 gives 2 + 4 + 16 = 22.
  f.list = listStyle->checkedId();
  for (int i = 0; i < 4; ++i) f.list += listFeatures[i]->isChecked() ? 4 << i : 0;
  f.allErrors = allErrors->isChecked();
  f.allWarnings = allWarnings->isChecked();
  f.scratch = scratch->isChecked();
  f.tre = callTree->isChecked();
  f.sta = statistics->isChecked();
  f.stayUp = stayNoErrors->currentIndex();
  f.stayOnError = stayOnError->currentIndex();
  return f;
}

void Tfteskinc::ShowDefines(const tools::DefineRows& rows) {
  for (int r = 0; r < tools::kDefineRows; ++r) {
    // The table owns its items and deletes the one being replaced. Filling blank rows too
    // guarantees that each cell has an item.
    defines->setItem(r, kIdentifier, new QTableWidgetItem(Local(rows[r].name)));
    defines->setItem(r, kValue, new QTableWidgetItem(Local(rows[r].value)));
  }
}

// Reads each cell's item without a null test, so ShowDefines must have run once before; the
// constructor sees to that through ShowOptions.
tools::DefineRows Tfteskinc::GridDefines() const {
  tools::DefineRows rows;
  for (int r = 0; r < tools::kDefineRows; ++r)
    rows[r] = {Local(defines->item(r, kIdentifier)->text()), Local(defines->item(r, kValue)->text())};
  return rows;
}

// Overwrites the fields that have a control and leaves the others, such as the part list and the
// family flag, as loaded. Call it before passing options_ to a helper, or the helper sees outdated
// values.
void Tfteskinc::GatherOptions() {
  options_.part = Local(target->currentText());
  options_.sources = ListTexts(*sourceList);
  options_.multipleUnits = mcus->isChecked();
  options_.linkSeparately = linksep->isChecked();
  options_.includes = ListTexts(*includeList);
  options_.definesEnabled = enablegdefines->isChecked();
  options_.defines = GridDefines();
  options_.formats = GridFormats();
  options_.projectPath = projectPath->FileName();
  options_.makeDefault = cbox->isChecked();
}

void Tfteskinc::AddSourceClicked() {
  // The refusal has to be judged by what is on screen, not by the last loaded state. Changing
  // options_ here commits nothing, because Apply gathers again and Cancel drops it.
  GatherOptions();
  if (const std::string refusal = tools::SourceAddRefusal(options_); !refusal.empty()) {
    kx::ShowErrorDialog(refusal);
    return;
  }
  std::string path = setup_.projectDir;
  if (!kx::AskFileName({false, "Add", "Source Files|*.c;*.h", path}, path)) return;
  // Entries are kept relative to the project folder when there is one; without it the chosen path
  // stays as it is.
  if (!setup_.projectDir.empty()) path = plat::RelativePath(path, setup_.projectDir);
  sourceList->addItem(Local(path));
}

void Tfteskinc::MoveInclude(int step) {
  const int row = includeList->currentRow(), to = row + step;
  // Covers no selection (row is -1) and moves past either end: in a list of three, row 2 moving
  // down gives 3, which equals the count.
  if (row < 0 || to < 0 || to >= includeList->count()) return;
  // The item is taken out before the insertion, so "to" is its final position: in A, B, C, moving
  // row 0 down leaves B, C and inserts A at 1, giving B, A, C.
  includeList->insertItem(to, includeList->takeItem(row));
  // Keeps the moved entry current, so repeated clicks carry it further.
  includeList->setCurrentRow(to);
}

void Tfteskinc::ErrorFormatChosen(int format) {
  // The clicked button is already checked here, so f holds the new id; SetErrorFormat then adjusts
  // f for it and ShowFormats also updates which boxes are enabled.
  shell::FileFormats f = GridFormats();
  tools::SetErrorFormat(f, format);
  ShowFormats(f);
}

void Tfteskinc::SaveDefinesClicked() {
  std::string path = setup_.projectDir;
  if (!kx::AskFileName({true, "Save", "Global defines|*.def", path}, path)) return;
  std::string error;
  // Writes the rows on screen, including edits not yet applied to the project.
  if (!tools::SaveDefinesFile(path, GridDefines(), error)) kx::ShowErrorDialog(error);
}

void Tfteskinc::LoadDefinesClicked() {
  std::string path = setup_.projectDir;
  if (!kx::AskFileName({false, "Load", "Global Defines|*.def", path}, path)) return;
  // The loader works on a copy of the present rows. On failure that copy is dropped and the table
  // stays unchanged.
  tools::DefineRows rows = GridDefines();
  std::string error;
  if (tools::LoadDefinesFile(path, rows, error)) ShowDefines(rows);
  else kx::ShowErrorDialog(error);
}

void Tfteskinc::ApplyClicked() {
  GatherOptions();
  tools::ApplyQuestions ask;
  // Counts as agreed only when the box returns 3; every other answer is a no.
  ask.confirm = [](const std::string& question) { return kx::ShowXMessageBox(question, "Confirm", 4 | 8) == 3; };
  ask.browseFolder = [this](const std::string& start, const std::string& source, std::string& folder) {
    return BrowseFolder(this, "Copy example file: " + source, start, folder);
  };
  std::string error;
  if (!tools::ApplyProjectOptions(options_, setup_, ask, result_, error)) {
    kx::ShowErrorDialog(error);
    // Brings the controls in line with options_ as the failed call left it, and the dialog stays
    // open for another try.
    ShowOptions();
    return;
  }
  accept();
}

// Page 1 opens the include page and any other number the files page. When the dialog is cancelled,
// result is left untouched and false is returned.
bool ShowProjectOptions(const tools::ProjectOptionsSetup& setup, int page, tools::ApplyResult& result,
                        QWidget* parent) {
  Tfteskinc dialog(setup, parent);
  dialog.ShowPage(page == 1 ? Tfteskinc::kIncludePage : Tfteskinc::kFilesPage);
  if (dialog.exec() != QDialog::Accepted) return false;
  result = dialog.Result();
  return true;
}

}  // namespace tools_qt
