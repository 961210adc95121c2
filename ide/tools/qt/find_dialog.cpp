/*
 * Runs text searches from one dialog that switches between two modes. PrepareFind shows the
 * direction box for a search in the editor, PrepareFindInFiles shows the set of files to search,
 * and FindAllClicked tells the modes apart by whether searchBox_ is hidden. A search over files
 * goes through SearchSet and, for folders, SearchFolder with its status window, while results and
 * editor access pass through the callbacks in host_. Most callbacks are tested before use because
 * the host may leave them unset. CreateFindInFiles has to run before FindInFilesDialog can return
 * a dialog.
 */
#include "find_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "caption_button.h"
#include "dialog_parts.h"
#include "editor_file.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kFindHelpContext = 20322;
// The pointer clears itself when the dialog is destroyed, for instance along with its parent
// window, so FindInFilesDialog returns null then and not a dangling address.
QPointer<Tfteskfif> dialog;

// A path too long for the window keeps its start and end.
std::string Shortened(const std::string& text, size_t width = 70) {
  if (text.size() <= width) return text;
  // Three characters go to the dots: for a width of 70 each half is (70 - 3) / 2 = 33, giving 33 +
  // 3 + 33 = 69 characters. The subtraction is unsigned, so `width` must be at least 3.
  const size_t half = (width - 3) / 2;
  return text.substr(0, half) + "..." + text.substr(text.size() - half);
}

}  // namespace

TFrmSearchStatus::TFrmSearchStatus() {
  setObjectName("FrmSearchStatus");
  setWindowTitle("Searching . . .");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  count_ = new QLabel(this);
  text_->setMinimumWidth(420);
  layout->addWidget(text_);
  layout->addWidget(count_);
}

void TFrmSearchStatus::ShowText(const std::string& text, const std::string& count) {
  text_->setText(Local(Shortened(text)));
  count_->setText(Local(count));
}

// Handles waiting events during a search, so that the labels repaint and a click on the close
// button takes effect; Visible() returns false after that.
void TFrmSearchStatus::ProcessEvents() { QApplication::processEvents(); }

Tfteskfif::Tfteskfif(shell::FindHost host, FindSets sets, QWidget* parent)
    : QDialog(parent), host_(std::move(host)), sets_(std::move(sets)) {
  setObjectName("fteskfif");
  setWindowTitle("Find in Files");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* layout = new QGridLayout(this);
  auto* textRow = new QHBoxLayout;
  textRow->addWidget(new QLabel("Text to find:", this));
  text_ = new QComboBox(this);
  text_->setEditable(true);
  text_->setMinimumWidth(260);
  textRow->addWidget(text_, 1);
  layout->addLayout(textRow, 0, 0);
  ignoreCase_ = new QCheckBox("Ignore Case", this);
  ignoreCase_->setChecked(true);
  layout->addWidget(ignoreCase_, 1, 0);

  // The button ids are used as SearchSet values, so these captions must stay in the order of that
  // enum.
  searchBox_ = ChoiceBox(this, "Search",
                         {"Files in project", "Files in given directory", "Files in include directories",
                          "Files in VIX examples", "Open files", "Active file"},
                         search_);
  search_->button(ProjectFiles)->setChecked(true);
  directionBox_ = ChoiceBox(this, "Direction from cursor", {"Backward", "Entire File", "Forward"}, direction_);
  // The ids 0, 1 and 2 become -1, 0 and 1 for the editor when 1 is subtracted; Forward, id 2, is
  // passed as 1.
  direction_->button(2)->setChecked(true);
  layout->addWidget(searchBox_, 2, 0);
  // Both boxes share one grid cell. The Prepare methods show one and hide the other, so they never
  // need room side by side.
  layout->addWidget(directionBox_, 2, 0);
  connect(search_, &QButtonGroup::idClicked, this, [this] { RefreshDirectoryOptions(); });
  connect(direction_, &QButtonGroup::idClicked, this, [this] { RefreshDirectoryOptions(); });

  directoryBox_ = new QGroupBox("Given Directory Options", this);
  auto* dirLayout = new QGridLayout(directoryBox_);
  dirLayout->addWidget(new QLabel("Mask:", directoryBox_), 0, 0);
  mask_ = new QLineEdit("/", directoryBox_);
  dirLayout->addWidget(mask_, 0, 1);
  auto* browse = new QToolButton(directoryBox_);
  browse->setText("...");
  dirLayout->addWidget(browse, 0, 2);
  connect(browse, &QToolButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, "Select a Folder", mask_->text());
    if (!folder.isEmpty()) mask_->setText(folder);
  });
  subdirectories_ = new QCheckBox("Include subdirectories", directoryBox_);
  dirLayout->addWidget(subdirectories_, 1, 0, 1, 3);
  layout->addWidget(directoryBox_, 3, 0);

  auto* buttons = new QVBoxLayout;
  find_ = new QPushButton("Find", this);
  findAll_ = new QPushButton("Find All", this);
  findInFiles_ = new QPushButton("Find in files...", this);
  for (QPushButton* b : {find_, findAll_, findInFiles_}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons, 0, 1, 4, 1);
  connect(find_, &QPushButton::clicked, this, [this] { FindClicked(); });
  connect(findAll_, &QPushButton::clicked, this, [this] { FindAllClicked(); });
  // The empty text makes Preset leave what the user has typed in place while the mode changes.
  connect(findInFiles_, &QPushButton::clicked, this, [this] { PrepareFindInFiles(""); });
  shell_qt::AddHelpButton(*this, kFindHelpContext);
  if (host_.history)
    for (const std::string& item : *host_.history)
      if (!item.empty()) text_->addItem(Local(item));
  // Adding the first item to an empty combo box selects it; clearing the index keeps an old search
  // from appearing as the current text.
  text_->setCurrentIndex(-1);
  PrepareFindInFiles("");
}

// Empty text keeps the current entry, so switching modes does not lose it.
void Tfteskfif::Preset(const std::string& text) {
  if (!text.empty()) text_->setEditText(Local(text));
  text_->setFocus();
}

void Tfteskfif::PrepareFindInFiles(const std::string& text) {
  setWindowTitle("Find in files");
  Preset(text);
  searchBox_->show();
  searchBox_->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{directionBox_, find_, findInFiles_}) w->hide();
  const std::string base = host_.projectBase ? host_.projectBase() : "";
  // The error_code overload reports a failed check as false instead of throwing.
  std::error_code ec;
  if (!base.empty() && std::filesystem::exists(base + ".sym", ec)) {
    search_->button(ProjectFiles)->setChecked(true);
  } else {
    search_->button(GivenDirectory)->setChecked(true);
    // Without a symbol file the project's own folder is offered: a base of /work/demo/main gives
    // /work/demo.
    if (!base.empty()) mask_->setText(Local(std::filesystem::path(base).parent_path().string()));
  }
  // Checking a button from code does not emit idClicked, so the directory options have to be
  // refreshed by hand here and in PrepareFind.
  RefreshDirectoryOptions();
}

void Tfteskfif::PrepareFind(const std::string& text) {
  setWindowTitle("Find");
  Preset(text);
  search_->button(ProjectFiles)->setChecked(true);
  find_->show();
  findInFiles_->show();
  searchBox_->hide();
  directionBox_->show();
  RefreshDirectoryOptions();
}

void Tfteskfif::FindInFilesNow(const std::string& text) {
  text_->setEditText(Local(text));
  ignoreCase_->setChecked(true);
  search_->button(ProjectFiles)->setChecked(true);
  // FindAllClicked takes a shown search box to mean a search over files. After PrepareFind the box
  // would still be hidden, and the search would go to the editor instead.
  searchBox_->show();
  FindAllClicked();
}

void Tfteskfif::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  text_->setFocus();
  text_->lineEdit()->selectAll();
  // The old default is cleared first because the set of shown buttons depends on the mode. The
  // first button not hidden then takes Enter: Find in the editor mode, Find All for files.
  for (QPushButton* b : {find_, findAll_, findInFiles_}) b->setDefault(false);
  for (QPushButton* b : {find_, findAll_, findInFiles_})
    if (!b->isHidden()) {
      b->setDefault(true);
      break;
    }
}

void Tfteskfif::RefreshDirectoryOptions() {
  // The folder fields count only while the set of files can be chosen and is the given directory;
  // in the editor mode the hidden search box disables them.
  directoryBox_->setEnabled(!searchBox_->isHidden() && search_->checkedId() == GivenDirectory);
}

std::string Tfteskfif::SearchText() const { return text_->currentText().toLocal8Bit().toStdString(); }

void Tfteskfif::UpdateHistory() {
  const std::string text = SearchText();
  // The comparison is case-sensitive, so "Abc" and "abc" are separate entries. A new text goes to
  // the top and the oldest entries drop off the end; setEditText then restores the text, which
  // these list changes may have replaced.
  if (text_->findText(Local(text), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
    text_->insertItem(0, Local(text));
    while (text_->count() > int(tools::kFindHistorySize)) text_->removeItem(text_->count() - 1);
    text_->setEditText(Local(text));
  }
  if (host_.history) tools::UpdateFindHistory(*host_.history, text);
}

void Tfteskfif::FindClicked() {
  UpdateHistory();
  const int position = direction_->checkedId();
  // The host gets the raw id and the ignore-case flag here, but the editor call below takes the id
  // minus 1 and the opposite flag, match case.
  if (host_.setDialogSearch) host_.setDialogSearch(position, ignoreCase_->isChecked());
  if (host_.findTextInEditor && host_.findTextInEditor(SearchText(), !ignoreCase_->isChecked(), position - 1)) {
    accept();
    return;
  }
  kx::ShowXMessageBox("String not found.", "Warning", 0);
}

bool Tfteskfif::SearchFolder(tools::FileSearch& search, const std::string& folder, bool subfolders) {
  TFrmSearchStatus status;
  // Status() exposes this local window while the search runs, so the pointer must be reset before
  // the function returns and the window is gone.
  status_ = &status;
  status.show();
  std::string error;
  const bool ok = search.SearchDirectory(folder, subfolders, &status, error);
  status_ = nullptr;
  if (!ok) kx::ShowErrorDialog(error);
  return ok;
}

// Searches one set and stops at the first file or folder that fails, after showing its error. An
// uncompiled project is reported too but returns true, since no file failed to be read.
bool Tfteskfif::SearchSet(tools::FileSearch& search, int set) {
  std::string error;
  const auto searchFile = [&](const std::string& file) {
    if (search.SearchFile(file, error)) return true;
    kx::ShowErrorDialog(error);
    return false;
  };
  const std::string base = host_.projectBase ? host_.projectBase() : "";
  switch (set) {
    case ProjectFiles: {
      std::error_code ec;
      if (base.empty() || !std::filesystem::exists(base + ".sym", ec)) {
        kx::ShowErrorDialog("Project must be compiled first.");
        return true;
      }
      for (const std::string& file : sets_.projectFiles ? sets_.projectFiles(base) : std::vector<std::string>{})
        if (!searchFile(file)) return false;
      return true;
    }
    case GivenDirectory:
      return SearchFolder(search, mask_->text().toLocal8Bit().toStdString(), subdirectories_->isChecked());
    case IncludeDirectories: {
      const std::string dirs = host_.includeDirs ? host_.includeDirs() : "";
      size_t start = 0;
      for (size_t end; start <= dirs.size(); start = end + 1) {
        // Takes one folder per semicolon. For "a;b" the first pass has start 0 and end 1, the
        // second start 2 and end 3, the string's size; start then becomes 4 and the loop ends.
        end = std::min(dirs.find(';', start), dirs.size());
        if (!SearchFolder(search, dirs.substr(start, end - start), true)) return false;
      }
      return true;
    }
    case Examples:
      if (!SearchFolder(search, sets_.examplesDir, true)) return false;
      // When both settings name the same folder, it is searched once so that its matches are not
      // listed twice.
      return sets_.driversDir == sets_.examplesDir || SearchFolder(search, sets_.driversDir, true);
    case OpenFiles:
    case ActiveFile: {
      if (host_.clearResults) host_.clearResults();
      if (!host_.documents) return true;
      std::vector<editor::TeditorfileBase*> documents;
      if (set == ActiveFile)
        documents.push_back(host_.documents->GetActiveEditor());
      else
        for (int i = 0; i < host_.documents->Count(); ++i) documents.push_back(host_.documents->GetItem(i));
      // The cast gives null for a missing active editor as well as for a document without search
      // support, and both are skipped.
      for (editor::TeditorfileBase* d : documents)
        if (dynamic_cast<editor::IEditorSearch*>(d) && !searchFile(d->FullName)) return false;
      return true;
    }
  }
  return true;
}

void Tfteskfif::FindAllClicked() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (host_.clearResults) host_.clearResults();
  UpdateHistory();
  const bool ignoreCase = ignoreCase_->isChecked();
  // isHidden() reports only an explicit hide, so this works even when FindInFilesNow runs with the
  // dialog itself not on screen.
  if (!searchBox_->isHidden()) {
    tools::FileSearch::Hooks hooks;
    hooks.addResult = host_.addResult;
    hooks.showError = [](const std::string& message) { kx::ShowErrorDialog(message); };
    // Searches the open document in its editor and returns true. It returns false when the file is
    // not open or its editor has no FindAll.
    hooks.searchOpenDocument = [this](const std::string& file, const std::string& text, bool matchCase) {
      const int index = host_.documents ? host_.documents->IndexOfFile(file) : -1;
      auto* search = index < 0 ? nullptr : dynamic_cast<editor::IEditorFindAll*>(host_.documents->GetItem(index));
      if (!search) return false;
      search->FindAll(text, editor::frDown | (matchCase ? editor::frMatchCase : 0u), false, host_.addResult);
      return true;
    };
    tools::FileSearch search(SearchText(), ignoreCase, std::move(hooks));
    SearchSet(search, search_->checkedId());
  } else if (host_.findAllInEditor) {
    host_.findAllInEditor(SearchText(), !ignoreCase, direction_->checkedId() - 1);
  }
  const int count = host_.resultCount ? host_.resultCount() : 0;
  // The normal cursor comes back before a message box can wait for the user.
  QApplication::restoreOverrideCursor();
  if (count == 0) {
    kx::ShowXMessageBox("String not found.", "Warning", 0);
    return;
  }
  if (host_.showResults) host_.showResults();
  // FindInFilesNow can get here with the dialog hidden, and then there is nothing to close.
  if (isVisible()) accept();
}

void CreateFindInFiles(const shell::FindHost& host, FindSets sets) {
  // Deleting a null pointer does nothing, so the first call needs no test. The new dialog keeps
  // its own copy of the host and belongs to the host's window.
  delete dialog.data();
  dialog = new Tfteskfif(host, std::move(sets), host.window);
}

Tfteskfif* FindInFilesDialog() { return dialog.data(); }

}  // namespace tools_qt
