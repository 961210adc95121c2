/*
 * Builds a dialog with four pages behind a column of buttons and stores its settings on "Apply".
 * The constructor fills the widgets from the settings file and the association rows, and the
 * widgets hold the user's edits until Apply reads them back. Grid rows and rows_ share their
 * index, which is how a chosen entry finds its extension again. The places bar is saved only when
 * placesChanged_ is set, while "Synchronize Registry" acts at once, without Apply.
 */
#include "teskfileass_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "caption_button.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "utility.h"

namespace shell_qt {

namespace {

// Apply converts back with toLatin1, so both directions must keep the same encoding for a stored
// text to return unchanged.
QString Latin1(const std::string& s) { return QString::fromLatin1(s.c_str()); }
constexpr const char* kNotHere = "The %1 is a Windows feature that is not available here.";

// The page is made without a parent; the stacked widget it is added to takes ownership. The
// stretch at the end keeps the note at the top.
QWidget* NotAvailablePage(const char* what, QWidget* extra = nullptr) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* note = new QLabel(QString(kNotHere).arg(what));
  note->setWordWrap(true);
  layout->addWidget(note);
  if (extra) layout->addWidget(extra);
  layout->addStretch();
  return page;
}

}  // namespace

TFteskfileass::TFteskfileass(QWidget* parent) : QDialog(parent), associations_(shell::XdgFolders::FromEnvironment()) {
  setObjectName("Fteskfileass");
  setWindowTitle("Registry Entries");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 24, 8, 8);
  auto* row = new QHBoxLayout;
  auto* column = new QVBoxLayout;
  auto* group = new QButtonGroup(this);
  const char* captions[] = {"File Associations", "Open/Save Places", "TESK Location", "MPLAB Plug-In"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(captions[i]);
    b->setCheckable(true);
    // The button's id is the index of its page, so the pages must be added to pages_ in the order
    // of the captions: associations 0, places 1, location 2, plug-in 3.
    group->addButton(b, i);
    column->addWidget(b);
  }
  column->addStretch();
  pages_ = new QStackedWidget;
  row->addLayout(column);
  row->addWidget(pages_, 1);
  outer->addLayout(row);

  // File associations.
  grid_ = new QTableWidget(0, 2);
  grid_->setHorizontalHeaderLabels({"Extension", "Windows File Association"});
  grid_->verticalHeader()->hide();
  rows_ = associations_.LoadRows();
  grid_->setRowCount(int(rows_.size()));
  for (size_t i = 0; i < rows_.size(); ++i) {
    auto* ext = new QTableWidgetItem("." + Latin1(rows_[i].extension));
    // Enabled alone, without the editable flag, keeps the extension from being changed in the
    // grid.
    ext->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(int(i), 0, ext);
    auto* box = new QComboBox;
    for (const std::string& c : rows_[i].choices) box->addItem(Latin1(c));
    box->setCurrentIndex(rows_[i].shown);
    grid_->setCellWidget(int(i), 1, box);
  }
  grid_->horizontalHeader()->setStretchLastSection(true);
  pages_->addWidget(grid_);

  // This call creates projectDir_ and projectDefault_, so it has to come before the lines that
  // fill them.
  pages_->addWidget(PlacesPage());
  const plat::IniFile settings(kx::GetSettingsFileName());
  projectDir_->setText(Latin1(settings.ReadString("teskform", "project_dir", kx::GetUserDataDir() + "Projects/")));
  projectDefault_->setChecked(settings.ReadBool("teskform", "project_default", true));
  // Filling the boxes has fired their change signals and set the flag; clearing it here leaves it
  // to count later edits alone.
  placesChanged_ = false;

  // Location.
  auto* location = new QWidget;
  auto* lform = new QFormLayout(location);
  // The captions must stand in the order of shell::LocationValues, because FillLocations pairs
  // labels and values by position.
  for (const char* caption : {"Actual VIX Directory:", "Registry Install Directory:", "Registry Command Line Location:",
                              "Registry IDE Location:", "User INI file location:"}) {
    locations_.push_back(new QLabel);
    lform->addRow(caption, locations_.back());
  }
  auto* sync = new QPushButton("Synchronize Registry");
  lform->addRow(sync);
  connect(sync, &QPushButton::clicked, this, [this] {
    shell::SynchronizeRegistry();
    // The labels are read again so that they show the state after the synchronization.
    FillLocations();
  });
  FillLocations();
  pages_->addWidget(location);
  pages_->addWidget(NotAvailablePage("MPLAB IDE plug-in registration"));

  auto* apply = new QPushButton("Apply");
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(apply);
  outer->addLayout(bottom);
  connect(apply, &QPushButton::clicked, this, [this] {
    // The dialog closes only when Apply succeeds; after an error it stays open with the user's
    // entries.
    if (Apply()) accept();
  });
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { ShowPage(id); });
  // Checking a button from code does not emit idClicked, so ShowPage does not run; page 0 already
  // shows because it was added first.
  group->button(0)->setChecked(true);
  AddHelpButton(*this, 20404);
  resize(560, 420);
}

// The page "Open/Save Places": five place boxes with their browse buttons,
// the two default bars, "Enable", and the project folder.
QWidget* TFteskfileass::PlacesPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow(new QLabel("Places Bar (icons to the left) for Open/Save"));
  const auto changed = [this] { placesChanged_ = true; };
  for (int i = 0; i < shell::kPlaceCount; ++i) {
    auto* box = new QComboBox;
    box->setObjectName(QString("Place%1").arg(i));
    box->setEditable(true);
    for (const std::string& entry : shell::PlaceChoices()) box->addItem(Latin1(entry));
    auto* browse = new QPushButton("...");
    auto* row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addWidget(browse);
    form->addRow(row);
    placeBoxes_[i] = box;
    // This signal also fires when code sets the text, so ShowPlaces marks the places as changed
    // too.
    connect(box, &QComboBox::editTextChanged, this, changed);
    connect(browse, &QPushButton::clicked, this, [this, box] {
      const QString chosen = QFileDialog::getExistingDirectory(this, "Select Directory", box->currentText());
      // A cancelled folder dialog returns an empty string, and the box then keeps its text.
      if (chosen.isEmpty()) return;
      box->setEditText(chosen);
      placesChanged_ = true;
    });
  }
  auto* defaults = new QHBoxLayout;
  auto* tesk = new QPushButton("TESK Default");
  auto* windows = new QPushButton("Windows Default");
  placesEnabled_ = new QCheckBox("Enable");
  defaults->addWidget(tesk);
  defaults->addWidget(windows);
  defaults->addWidget(placesEnabled_);
  form->addRow(defaults);
  connect(placesEnabled_, &QCheckBox::toggled, this, changed);
  projectDir_ = new QLineEdit;
  auto* browse = new QPushButton("...");
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(projectDir_);
  folderRow->addWidget(browse);
  form->addRow("Project file directory:", folderRow);
  projectDefault_ = new QCheckBox("Default Open/Save project to here");
  form->addRow(projectDefault_);
  // textEdited fires for typing but not for setText, which is why defaultBar sets the flag itself.
  connect(projectDir_, &QLineEdit::textEdited, this, changed);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, "Select Directory", projectDir_->text());
    // The slash gives the field the same form as the default folder, which ends in one.
    if (!chosen.isEmpty()) projectDir_->setText(chosen + "/");
  });
  // Both default buttons change only the widgets, the project folder included; nothing is stored
  // until Apply.
  const auto defaultBar = [this](const shell::PlacesBar& bar) {
    ShowPlaces(bar);
    projectDir_->setText(Latin1(kx::GetUserDataDir() + "Projects/"));
    projectDefault_->setChecked(true);
    placesChanged_ = true;
  };
  connect(tesk, &QPushButton::clicked, this, [defaultBar] { defaultBar(shell::TeskDefaultPlaces()); });
  connect(windows, &QPushButton::clicked, this, [defaultBar] { defaultBar(shell::WindowsDefaultPlaces()); });
  // The bar is loaded with the stored project folder, read here from the settings because the
  // constructor fills projectDir_ only after this page is built.
  const plat::IniFile settings(kx::GetSettingsFileName());
  ShowPlaces(shell::LoadPlacesBar(settings.ReadString("teskform", "project_dir", kx::GetUserDataDir() + "Projects/")));
  return page;
}

void TFteskfileass::ShowPlaces(const shell::PlacesBar& bar) {
  for (int i = 0; i < shell::kPlaceCount; ++i) placeBoxes_[i]->setEditText(Latin1(bar.places[i]));
  placesEnabled_->setChecked(bar.enabled);
}

// The cast gives null for a cell without a combo box; the constructor puts one into each row.
QComboBox* TFteskfileass::ChoiceBox(int row) const { return qobject_cast<QComboBox*>(grid_->cellWidget(row, 1)); }

void TFteskfileass::ShowPage(int index) {
  // The flag makes a call that arrives while the page is being switched return at once.
  if (switching_) return;
  switching_ = true;
  pages_->setCurrentIndex(index);
  switching_ = false;
}

void TFteskfileass::FillLocations() {
  const std::vector<std::string> values = shell::LocationValues();
  // The loop stops at the shorter of the two lists, so a missing value leaves its label as it was.
  for (size_t i = 0; i < locations_.size() && i < values.size(); ++i) locations_[i]->setText(Latin1(values[i]));
}

// Stores in a fixed order: settings, project folder, file types, places bar, association rows. A
// failure in one of the first three shows an error and returns false, and what was stored before
// it stays stored.
bool TFteskfileass::Apply() {
  std::string folder = projectDir_->text().toLatin1().toStdString();
  // The folder is stored with a separator at its end: "/home/work" becomes "/home/work/", while an
  // empty text stays empty and one ending in a backslash is kept.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  try {
    plat::IniFile settings(kx::GetSettingsFileName());
    settings.WriteString("teskform", "project_dir", folder);
    settings.WriteBool("teskform", "project_default", projectDefault_->isChecked());
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(e.what());
    return false;
  }
  std::string error;
  // An empty folder is accepted and skips this step; a folder is created only when it does not
  // exist yet.
  if (!folder.empty() && !plat::DirectoryExists(plat::ToInternalPath(folder)) &&
      !shell::CreateProjectsFolder(folder, error)) {
    kx::ShowErrorDialog(error);
    return false;
  }
  if (!associations_.RegisterFileTypes(error)) {
    kx::ShowErrorDialog(error);
    return false;
  }
  std::vector<int> chosen;
  // chosen[i] belongs to rows_[i], since the constructor made one grid row for each entry in the
  // same order.
  for (int i = 0; i < grid_->rowCount(); ++i) chosen.push_back(ChoiceBox(i)->currentIndex());
  if (placesChanged_) {
    shell::PlacesBar bar;
    for (int i = 0; i < shell::kPlaceCount; ++i) bar.places[i] = placeBoxes_[i]->currentText().toLatin1().toStdString();
    bar.enabled = placesEnabled_->isChecked();
    // A failed save is reported but does not stop Apply; the association rows below are still
    // applied.
    if (!shell::SavePlacesBar(bar, folder, error)) kx::ShowErrorDialog(error);
    placesChanged_ = false;
  }
  associations_.ApplyRows(rows_, chosen);
  return true;
}

// The call returns once the modal dialog is closed. The result of exec is not needed, because
// Apply has stored everything by then, and closing the dialog another way drops the edits in its
// widgets.
void ShowFileAssociations(QWidget* parent) {
  TFteskfileass dialog(parent);
  dialog.exec();
}

}  // namespace shell_qt
