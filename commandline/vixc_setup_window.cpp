/*
 * Shows the setup as a dialog that is both the log the steps write to and the parent of their
 * questions. The steps run inside one timer event, so each log line lets Qt handle pending events
 * to keep the window painted, and the button stays disabled until the run has finished.
 */
#include "vixc_setup_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vixc {

namespace {

QString FromBytes(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

}  // namespace

bool WindowQuestions::Confirm(const std::string& question) {
  // Any result other than Yes, including a closed box, counts as No.
  return QMessageBox::question(parent_, "Confirm", FromBytes(question), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void WindowQuestions::Inform(const std::string& message) {
  QMessageBox::information(parent_, "Information", FromBytes(message));
}

std::string WindowQuestions::LocateFile(const std::string& title, const std::string& filter) {
  // A cancelled dialog gives a null string, which turns into the empty path the interface
  // promises.
  return QFileDialog::getOpenFileName(parent_, FromBytes(title), QString(), FromBytes(filter)).toLatin1().toStdString();
}

Tfvixcsetup::Tfvixcsetup(std::vector<std::string> installed_families, SetupQuestions* questions)
    : list_(new QListWidget(this)),
      next_(new QPushButton("Next >", this)),
      own_questions_(this),
      setup_(*this, questions ? *questions : own_questions_, std::move(installed_families)) {
  setWindowTitle("VIX C Registry and INI file Installation");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  list_->setObjectName("ListBox");
  next_->setObjectName("BitBtn1");
  next_->setDefault(true);
  next_->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(next_, 0, Qt::AlignRight);
  resize(560, 360);
  connect(next_, &QPushButton::clicked, this, &QDialog::accept);
  // Deferred to the event loop, so the constructor returns before the first step logs or asks
  // anything.
  QTimer::singleShot(0, this, [this] { RunSetup(); });
}

Tfvixcsetup::~Tfvixcsetup() = default;

void Tfvixcsetup::RunSetup() {
  // False means the steps were started earlier, so a second call cannot enable the button while
  // they are still running.
  if (!setup_.RunSetup()) return;
  next_->setEnabled(true);
  next_->setFocus();
}

void Tfvixcsetup::Add(const std::string& line) {
  list_->addItem(FromBytes(line));
  list_->scrollToBottom();
  QApplication::processEvents();
}

}  // namespace vixc
