#pragma once
// "Generate Documentation": the RTF template and the output file of a
// documentation run, remembered in the project file's [documentation].
#include <QDialog>
#include <string>

class QCheckBox;
class QPushButton;

namespace tools_qt {

class FileNameEdit;

class Tfteskgendoc : public QDialog {
 public:
  explicit Tfteskgendoc(QWidget* parent = nullptr);
  FileNameEdit& Template() { return *template_; }
  FileNameEdit& Output() { return *output_; }
  QCheckBox& Nolist() { return *nolist_; }
  QPushButton& Generate() { return *generate_; }

 private:
  FileNameEdit *template_, *output_;
  QCheckBox* nolist_;
  QPushButton* generate_;
};

struct DocumentationChoice {
  std::string templateFile, outputFile;  // empty template: cancelled
  bool nolist = false;
};

// Offers the stored names (defaults: the product folder's template_sdd.rtf
// and the project's name + ".rtf"); "Generate" stores both in the project
// file and returns them, the output made absolute beside the project when
// it was given relative. Cancel returns an empty template and writes
// nothing.
DocumentationChoice ShowGenerateDocumentation(const std::string& projectFile, QWidget* parent);

}  // namespace tools_qt
