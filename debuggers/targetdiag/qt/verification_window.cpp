#include "verification_window.h"

#include "modal.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace targetdiagqt {

namespace {

QString L1(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }

QTreeWidget* ProblemList(const char* name, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setColumnCount(4);
  list->setHeaderLabels({"Address", "Actual", "Expected", ""});
  for (int c = 0; c < 3; ++c) list->setColumnWidth(c, 60);
  list->setColumnWidth(3, 0);
  return list;
}

void FillProblems(QTreeWidget& list, const std::vector<targetdiag::ProblemRow>& rows) {
  list.clear();
  for (const targetdiag::ProblemRow& row : rows) {
    auto* item = new QTreeWidgetItem(&list, {L1(row.address), L1(row.actual), L1(row.expected), L1(row.note)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    if (!row.note.empty()) list.setColumnWidth(3, list.fontMetrics().horizontalAdvance(L1(row.note)) + 20);
  }
}

}  // namespace

TVerificationDisplay::TVerificationDisplay(QWidget* parent) : QDialog(parent), pages_(new QTabWidget(this)) {
  setObjectName("TVerificationDisplay");
  setWindowTitle("Verification Results");
  program_ = ProblemList("proglist", pages_);
  data_ = ProblemList("datalist", pages_);
  auto* fusePage = new QWidget(pages_);
  auto* grid = new QGridLayout(fusePage);
  grid->addWidget(new QLabel("Actual Data (Hex)", fusePage), 0, 0);
  grid->addWidget(new QLabel("Expected Data (Hex)", fusePage), 0, 1);
  actual_ = new QPlainTextEdit(fusePage);
  actual_->setObjectName("actualfuses");
  actual_->setReadOnly(true);
  expected_ = new QPlainTextEdit(fusePage);
  expected_->setObjectName("expectedfuses");
  for (QPlainTextEdit* memo : {actual_, expected_}) memo->setMaximumHeight(60);
  grid->addWidget(actual_, 1, 0);
  grid->addWidget(expected_, 1, 1);
  fuses_ = new QTreeWidget(fusePage);
  fuses_->setObjectName("fuselist");
  fuses_->setRootIsDecorated(false);
  fuses_->setHeaderLabels({"Actual", "Expected"});
  fuses_->setColumnWidth(0, 128);
  fuses_->setColumnWidth(1, 128);
  grid->addWidget(fuses_, 2, 0, 1, 2);
  pages_->addTab(program_, "Program Memory Results");
  pages_->addTab(data_, "Data Memory Results");
  pages_->addTab(fusePage, "Configuration Fuses");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  resize(420, 360);
}

void TVerificationDisplay::Fill(const std::string& text) {
  if (text.empty()) return;
  const targetdiag::VerificationReport report = targetdiag::ParseVerificationReport(text);
  FillProblems(*program_, report.program);
  FillProblems(*data_, report.data);
  actual_->setPlainText(L1(report.actualFuses));
  expected_->setPlainText(L1(report.expectedFuses));
  fuses_->clear();
  for (const targetdiag::FuseRow& row : report.fuses) {
    auto* item = new QTreeWidgetItem(fuses_, {L1(row.actual), L1(row.expected)});
    if (!row.hasExpected) continue;
    const QColor colour = row.Differs() ? Qt::red : Qt::black;
    item->setForeground(0, colour);
    item->setForeground(1, colour);
  }
  pages_->setTabVisible(targetdiag::VerificationReport::kProgramPage, !report.program.empty());
  pages_->setTabVisible(targetdiag::VerificationReport::kDataPage, !report.data.empty());
  pages_->setTabVisible(targetdiag::VerificationReport::kFusePage,
                        !report.fuses.empty() || !report.actualFuses.empty());
  pages_->setCurrentIndex(report.ActivePage());
}

void TVerificationDisplay::ShowResults(const std::string& report) {
  if (report.empty()) return;
  Fill(report);
  ExecModal(*this);
}

}  // namespace targetdiagqt
