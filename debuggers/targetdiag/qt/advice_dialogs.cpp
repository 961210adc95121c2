#include "advice_dialogs.h"

#include "modal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace targetdiagqt {

namespace {

QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

QPlainTextEdit* Memo(const std::vector<std::string>& lines, QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  for (const std::string& line : lines) memo->appendPlainText(FromLatin1(line));
  memo->moveCursor(QTextCursor::Start);
  return memo;
}

QLabel* WrappedLabel(const std::string& text, QWidget* parent) {
  auto* label = new QLabel(FromLatin1(text), parent);
  label->setWordWrap(true);
  return label;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

QPushButton* DiagnosticButton(const RunDiagnostic& diagnostic, QWidget* parent) {
  auto* button = new QPushButton(targetdiag::kRunFullDiagnostic, parent);
  button->setObjectName("diagbutton");
  QObject::connect(button, &QPushButton::clicked, parent, [diagnostic] {
    if (diagnostic) diagnostic();
  });
  return button;
}

}  // namespace

Tspecialmessagedlg::Tspecialmessagedlg(const std::string& caption, const std::string& text, RunDiagnostic diagnostic,
                                       QWidget* parent)
    : QDialog(parent),
      label_(WrappedLabel(text, this)),
      ok_(new QPushButton("OK", this)),
      diag_(DiagnosticButton(diagnostic, this)) {
  setObjectName("Tspecialmessagedlg");
  setWindowTitle(FromLatin1(caption));
  label_->setObjectName("Label1");
  label_->setMinimumWidth(360);
  ok_->setObjectName("okbutton");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addLayout(ButtonRow({diag_, ok_}));
}

Twarningdlg::Twarningdlg(const targetdiag::TDriverWarning& warning, QWidget* parent)
    : QDialog(parent),
      memo_(new QPlainTextEdit(this)),
      show_(new QCheckBox("Show Warnings", this)),
      continue_(new QPushButton("Continue", this)),
      stop_(new QPushButton("Stop", this)) {
  setObjectName("Twarningdlg");
  setWindowTitle(FromLatin1(warning.Caption()));
  memo_->setReadOnly(true);
  memo_->setPlainText(FromLatin1(warning.Message()));
  show_->setChecked(true);
  continue_->setDefault(true);
  connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
  connect(stop_, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addWidget(show_);
  layout->addLayout(ButtonRow({continue_, stop_}));
  resize(520, 300);
}

Tveriform::Tveriform(RunDiagnostic diagnostic, QWidget* parent) : QDialog(parent) {
  setObjectName("Tveriform");
  setWindowTitle("Verification Errors");
  diag_ = DiagnosticButton(diagnostic, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WrappedLabel(targetdiag::kVerificationRequirementsLabel, this));
  layout->addWidget(Memo(targetdiag::kVerificationRequirements, this));
  layout->addWidget(new QLabel(targetdiag::kOtherSuggestionsLabel, this));
  layout->addWidget(Memo(targetdiag::kVerificationSuggestions1, this));
  layout->addWidget(Memo(targetdiag::kVerificationSuggestions2, this));
  layout->addLayout(ButtonRow({diag_}));
  resize(560, 520);
}

Tclockhelpfrm::Tclockhelpfrm(QWidget* parent) : QDialog(parent), fuses_(new QTreeWidget(this)) {
  setObjectName("Tclockhelpfrm");
  setWindowTitle("Clock and Connection Review");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  fuses_->setRootIsDecorated(false);
  fuses_->setHeaderHidden(true);
  fuses_->setColumnCount(2);
  fuses_->setColumnWidth(0, 80);
  for (const targetdiag::ClockFuse& fuse : targetdiag::kClockFuses)
    new QTreeWidgetItem(fuses_, {fuse.fuse, fuse.description});
  auto* also = new QTreeWidget(this);
  also->setRootIsDecorated(false);
  also->setHeaderHidden(true);
  for (const std::string& line : targetdiag::kAlsoCheck) new QTreeWidgetItem(also, {FromLatin1(line)});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WrappedLabel(targetdiag::kClockHelpLabel, this));
  layout->addWidget(fuses_);
  layout->addWidget(new QLabel(targetdiag::kAlsoCheckLabel, this));
  layout->addWidget(also);
  resize(520, 480);
}

void ShowSpecialMessage(const std::string& caption, const std::string& text, RunDiagnostic diagnostic) {
  Tspecialmessagedlg dialog(caption, text, std::move(diagnostic));
  ExecModal(dialog);
}

uint8_t ShowDriverWarning(const std::string& message, const std::string& caption) {
  const targetdiag::TDriverWarning warning(message, caption);
  if (!warning.ShouldShow()) return 0;
  Twarningdlg dialog(warning);
  const bool continued = ExecModal(dialog) == QDialog::Accepted;
  return warning.Finish(continued, dialog.showWarnings()->isChecked());
}

void ShowVerificationAdvice(RunDiagnostic diagnostic) {
  Tveriform dialog(std::move(diagnostic));
  ExecModal(dialog);
}

void ShowClockHelp() {
  Tclockhelpfrm dialog;
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  ExecModal(dialog);
}

}  // namespace targetdiagqt
