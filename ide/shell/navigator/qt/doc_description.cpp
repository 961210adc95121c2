/*
 * Asks for a document's title and how to open it, in a modal dialog built in code. The constructor
 * lays out the fields and ties the program row to the third choice; GetDocDescription fills the
 * dialog, runs it and copies the fields back into the caller's variables.
 */
#include "doc_description.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "caption_button.h"

namespace shell_qt {

namespace {
constexpr uint32_t kHelpContext = 21100;
}

Tfteskgetdocdesc::Tfteskgetdocdesc(QWidget* parent) : QDialog(parent) {
  setObjectName("fteskgetdocdesc");
  setWindowTitle("Documentation Description");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Title:", this));
  title_ = new QLineEdit(this);
  title_->setObjectName("Title");
  title_->setMinimumWidth(320);
  layout->addWidget(title_);

  auto* group = new QGroupBox("Open With", this);
  auto* groupLayout = new QVBoxLayout(group);
  openWith_ = new QButtonGroup(this);
  const char* const choices[] = {"IDE (TESK file)", "Windows default", "Specify Program"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(choices[i], group);
    // The loop index becomes the button's id, and that id is the openWith value the caller
    // receives, so the order of the choices matters.
    openWith_->addButton(radio, i);
    groupLayout->addWidget(radio);
  }
  programRow_ = new QWidget(group);
  auto* row = new QHBoxLayout(programRow_);
  row->setContentsMargins(0, 0, 0, 0);
  program_ = new QLineEdit(programRow_);
  program_->setObjectName("Program");
  auto* browse = new QToolButton(programRow_);
  browse->setText("...");
  row->addWidget(program_);
  row->addWidget(browse);
  groupLayout->addWidget(programRow_);
  // Starts hidden to match the first choice, which GetDocDescription checks.
  programRow_->hide();
  layout->addWidget(group);
  connect(browse, &QToolButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, "Program");
    if (!file.isEmpty()) program_->setText(file);
  });
  // The signal comes for the button switched off as well as for the one switched on, so id 2 alone
  // both shows and hides the row.
  connect(openWith_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (id == 2) programRow_->setVisible(on);
  });

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  AddHelpButton(*this, kHelpContext);
}

// Only title is read on entry; openWith and program are results.
void GetDocDescription(std::string& title, int& openWith, std::string& program, QWidget* parent) {
  Tfteskgetdocdesc dialog(parent);
  dialog.Title().setText(QString::fromLocal8Bit(title.c_str()));
  dialog.OpenWith().button(0)->setChecked(true);
  dialog.Program().clear();
  dialog.exec();
  title = dialog.Title().text().toLocal8Bit().toStdString();
  // checkedId() is -1 when no button is checked, which becomes 0 here.
  openWith = std::max(0, dialog.OpenWith().checkedId());
  // The program text is handed back for each choice, also while its row is hidden.
  program = dialog.Program().text().toLocal8Bit().toStdString();
}

}  // namespace shell_qt
