#pragma once
// "Project Options": the source files and part, the include directories,
// the global defines and the output files of a project, on four pages
// chosen by the buttons on the left edge.
#include <QDialog>

#include "project_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace tools_qt {

class FileNameEdit;

class Tfteskinc : public QDialog {
 public:
  enum Page { kFilesPage, kIncludePage, kDefinesPage, kOutputPage };
  Tfteskinc(tools::ProjectOptionsSetup setup, QWidget* parent = nullptr);
  void ShowPage(int page);
  int CurrentPage() const;
  // After "Apply": what it decided.
  const tools::ApplyResult& Result() const { return result_; }

  QToolButton* pageButtons[4];
  // "Files"
  QComboBox* target;
  QListWidget* sourceList;
  QCheckBox *mcus, *linksep;
  QPushButton *addSource, *removeSource;
  // "Include Files"
  QListWidget* includeList;
  QLineEdit* includeEdit;
  QPushButton *addInclude, *deleteInclude, *moveUp, *moveDown, *defaultIncludes;
  // "Global Defines"
  QCheckBox* enablegdefines;
  QTableWidget* defines;
  QPushButton *loadDefines, *saveDefines, *clearDefines;
  // "Output Files"
  QButtonGroup *debugFile, *errorFile, *objectFile, *listStyle;
  QCheckBox *allErrors, *allWarnings;
  QWidget *listStyleBox, *listFeatureBox;
  QCheckBox* listFeatures[4];  // Mach Code, SFR Names, Symbols, Interpret
  QCheckBox *scratch, *callTree, *statistics;
  QComboBox *stayNoErrors, *stayOnError;
  QPushButton* defaultOutput;
  // Below the pages.
  QWidget* projectFrame;
  FileNameEdit* projectPath;
  QCheckBox* cbox;
  QPushButton* apply;

 private:
  QWidget* FilesPage();
  QWidget* IncludePage();
  QWidget* DefinesPage();
  QWidget* OutputPage();
  void ShowOptions();
  void ShowFormats(const shell::FileFormats& f);
  void ShowDefines(const tools::DefineRows& rows);
  tools::DefineRows GridDefines() const;
  shell::FileFormats GridFormats() const;
  void GatherOptions();
  void AddSourceClicked();
  void MoveInclude(int step);
  void ErrorFormatChosen(int format);
  void SaveDefinesClicked();
  void LoadDefinesClicked();
  void ApplyClicked();

  tools::ProjectOptionsSetup setup_;
  tools::ProjectOptions options_;
  tools::ApplyResult result_;
  QStackedWidget* pages_;
  bool switchingPage_ = false;
};

// Shows the dialog on `page` (0 the files, 1 the include directories);
// true with `result` when the user pressed "Apply".
bool ShowProjectOptions(const tools::ProjectOptionsSetup& setup, int page, tools::ApplyResult& result,
                        QWidget* parent = nullptr);

}  // namespace tools_qt
