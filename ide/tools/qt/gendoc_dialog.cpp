/*
 * Runs a modal form for the two file names of a documentation run. The dialog class holds widgets
 * and closes with accept or reject; it neither reads nor writes settings.
 * ShowGenerateDocumentation fills the fields from the project's ini section before exec, and reads
 * them back and stores them only after acceptance.
 */
#include "gendoc_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "caption_button.h"
#include "dialog_parts.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "utility.h"

namespace tools_qt {

namespace {

constexpr uint32_t kGendocHelpContext = 33000;
constexpr const char* kSection = "documentation";

}  // namespace

Tfteskgendoc::Tfteskgendoc(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Generate Documentation");
  setObjectName("fteskgendoc");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  template_ = new FileNameEdit(this, false, "Template Filename", "RTF files|*.rtf");
  output_ = new FileNameEdit(this, true, "Output Filename", "RTF files|*.rtf");
  form->addRow("Template Filename:", template_);
  form->addRow("Output Filename:", output_);
  layout->addLayout(form);
  nolist_ = new QCheckBox("Include declarations inside #NOLIST", this);
  layout->addWidget(nolist_);
  generate_ = new QPushButton("Generate", this);
  generate_->setDefault(true);
  connect(generate_, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton("Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(generate_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  shell_qt::AddHelpButton(*this, kGendocHelpContext);
  resize(520, height());
}

DocumentationChoice ShowGenerateDocumentation(const std::string& projectFile, QWidget* parent) {
  const std::filesystem::path project(projectFile);
  plat::IniFile ini(projectFile);
  Tfteskgendoc dialog(parent);
  dialog.Template().SetFileName(ini.ReadString(kSection, "template", kx::GetQuandelDir() + "template_sdd.rtf"));
  // The fallback is a bare file name: "/work/demo.pjt" offers "demo.rtf", which is resolved beside
  // the project further down.
  dialog.Output().SetFileName(
      ini.ReadString(kSection, "output", project.filename().replace_extension(".rtf").string()));
  if (dialog.exec() != QDialog::Accepted) return {};
  DocumentationChoice choice{dialog.Template().FileName(), dialog.Output().FileName(), dialog.Nolist().isChecked()};
  // A failed write is reported but does not stop the run: the choice is still returned.
  try {
    ini.WriteString(kSection, "template", choice.templateFile);
    ini.WriteString(kSection, "output", choice.outputFile);
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(e.what());
  }
  // Done after storing, so the project file keeps the relative name as typed. With
  // "/work/demo.pjt", "out/demo.rtf" becomes "/work/out/demo.rtf". An empty name is left empty,
  // since joining it would give the folder itself.
  if (!choice.outputFile.empty() && std::filesystem::path(choice.outputFile).is_relative())
    choice.outputFile = (project.parent_path() / choice.outputFile).string();
  return choice;
}

}  // namespace tools_qt
