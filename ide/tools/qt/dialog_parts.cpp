/*
 * Builds the file name field and the radio button box that the tool dialogs share. The field opens
 * the file dialog from its button and writes a chosen path back to its text; the box hands its
 * button group to the caller, who checks a first button if one is wanted.
 */
#include "dialog_parts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "utility.h"

namespace tools_qt {

FileNameEdit::FileNameEdit(QWidget* parent, bool save, std::string title, std::string filter)
    : QWidget(parent), save_(save), title_(std::move(title)), filter_(std::move(filter)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  edit_ = new QLineEdit(this);
  edit_->setMinimumWidth(300);
  button_ = new QToolButton(this);
  button_->setText("...");
  // The parameter has already been moved from, so the member is read.
  button_->setToolTip(QString::fromStdString(title_));
  row->addWidget(edit_);
  row->addWidget(button_);
  connect(button_, &QToolButton::clicked, this, [this] { Browse(); });
}

std::string FileNameEdit::FileName() const { return edit_->text().trimmed().toStdString(); }

void FileNameEdit::SetFileName(const std::string& name) { edit_->setText(QString::fromStdString(name)); }

void FileNameEdit::Browse() {
  std::string path = FileName();
  // path is both the starting name and the answer; without a chosen file the field keeps its text.
  if (kx::AskFileName(kx::FileDialogRequest{save_, title_, filter_, path}, path)) SetFileName(path);
}

QGroupBox* ChoiceBox(QWidget* parent, const char* title, std::initializer_list<const char*> captions,
                     QButtonGroup*& group) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* radio = new QRadioButton(caption, box);
    // Ids count from 0, so three captions get 0, 1 and 2.
    group->addButton(radio, id++);
    layout->addWidget(radio);
  }
  return box;
}

}  // namespace tools_qt
