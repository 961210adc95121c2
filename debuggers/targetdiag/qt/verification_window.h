#pragma once
// "Verification Results": the driver's verification report on three pages
// (program memory, data memory, configuration fuses), shown modally after a
// download that did not verify.
#include <QDialog>
#include <string>

#include "verification_report.h"

class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

namespace targetdiagqt {

class TVerificationDisplay : public QDialog {
 public:
  explicit TVerificationDisplay(QWidget* parent = nullptr);
  // Fills the pages from a report text (an empty one changes nothing).
  void Fill(const std::string& report);
  // Fill, then the window modally.
  void ShowResults(const std::string& report);

  QTabWidget* pages() const { return pages_; }
  QTreeWidget* proglist() const { return program_; }
  QTreeWidget* datalist() const { return data_; }
  QTreeWidget* fuselist() const { return fuses_; }
  QPlainTextEdit* actualfuses() const { return actual_; }
  QPlainTextEdit* expectedfuses() const { return expected_; }

 private:
  QTabWidget* pages_;
  QTreeWidget *program_, *data_, *fuses_;
  QPlainTextEdit *actual_, *expected_;
};

}  // namespace targetdiagqt
