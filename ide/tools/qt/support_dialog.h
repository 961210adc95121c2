#pragma once
// "Technical Support Information": the support guidance in sections, and a
// support mail composed in the user's mail program with the chosen project
// files attached as one zip archive.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolBox;

namespace tools_qt {

// What the dialog needs of the IDE.
struct SupportContext {
  std::string compiler;  // the compiler chosen in the main window
  // The project's files and output files (paths); empty without a project.
  std::function<std::vector<std::string>()> projectFiles, outputFiles;
};

class Tftesksupport : public QDialog {
 public:
  Tftesksupport(SupportContext context, QWidget* parent = nullptr);
  QToolBox& Sections() { return *sections_; }
  QLineEdit& Title() { return *ptitle_; }
  QCheckBox& Attach() { return *zipup_; }
  QCheckBox& Tracking() { return *respond_; }
  QPushButton& Next() { return *next_; }
  // The link "here" of the sixth section.
  void RequestStatusReport();

 private:
  void NextClicked();
  SupportContext context_;
  QToolBox* sections_;
  QLineEdit* ptitle_;
  QCheckBox *zipup_, *respond_;
  QPushButton* next_;
};

void ShowSupportInfo(SupportContext context, QWidget* parent);

}  // namespace tools_qt
