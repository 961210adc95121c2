#pragma once
// The "Find in Files" dialog: Find (the active document, with a direction)
// and Find All (every line holding the text, over a chosen set of files,
// into the Output window's find results), and the "Searching . . ." window
// of folder searches.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "find_in_files.h"
#include "tesk_hooks.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tools_qt {

class TFrmSearchStatus : public QWidget, public tools::SearchStatus {
 public:
  TFrmSearchStatus();
  bool Visible() const override { return isVisible(); }
  QLabel& Text() { return *text_; }
  QLabel& Count() { return *count_; }

 protected:
  void ShowText(const std::string& text, const std::string& count) override;
  void ProcessEvents() override;

 private:
  QLabel *text_, *count_;
};

// The folders beyond the project the search sets reach.
struct FindSets {
  // The project's files from its symbol file, as paths.
  std::function<std::vector<std::string>(const std::string& projectBase)> projectFiles;
  std::string examplesDir, driversDir;
};

class Tfteskfif : public QDialog {
 public:
  enum SearchSet { ProjectFiles, GivenDirectory, IncludeDirectories, Examples, OpenFiles, ActiveFile };
  Tfteskfif(shell::FindHost host, FindSets sets, QWidget* parent = nullptr);

  void PrepareFindInFiles(const std::string& text);
  void PrepareFind(const std::string& text);
  // Find All over the project's files without showing the dialog.
  void FindInFilesNow(const std::string& text);

  QComboBox& TextToFind() { return *text_; }
  QCheckBox& IgnoreCase() { return *ignoreCase_; }
  QGroupBox& SearchBox() { return *searchBox_; }
  QButtonGroup& Search() { return *search_; }
  QGroupBox& DirectionBox() { return *directionBox_; }
  QButtonGroup& Direction() { return *direction_; }
  QGroupBox& DirectoryOptions() { return *directoryBox_; }
  QLineEdit& Mask() { return *mask_; }
  QCheckBox& Subdirectories() { return *subdirectories_; }
  QPushButton& Find() { return *find_; }
  QPushButton& FindAll() { return *findAll_; }
  QPushButton& FindInFiles() { return *findInFiles_; }
  // The status window of the folder search running now, or none.
  TFrmSearchStatus* Status() { return status_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Preset(const std::string& text);
  void RefreshDirectoryOptions();
  void UpdateHistory();
  std::string SearchText() const;
  void FindClicked();
  void FindAllClicked();
  // False when a file could not be read (the error was shown).
  bool SearchSet(tools::FileSearch& search, int set);
  bool SearchFolder(tools::FileSearch& search, const std::string& folder, bool subfolders);

  shell::FindHost host_;
  FindSets sets_;
  QComboBox* text_;
  QCheckBox *ignoreCase_, *subdirectories_;
  QGroupBox *searchBox_, *directionBox_, *directoryBox_;
  QButtonGroup *search_, *direction_;
  QLineEdit* mask_;
  QPushButton *find_, *findAll_, *findInFiles_;
  TFrmSearchStatus* status_ = nullptr;
};

// Makes the dialog once for the main window that lends `host`.
void CreateFindInFiles(const shell::FindHost& host, FindSets sets);
// The dialog made last, or none.
Tfteskfif* FindInFilesDialog();

}  // namespace tools_qt
