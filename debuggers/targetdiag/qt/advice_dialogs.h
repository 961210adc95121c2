#pragma once
// The small modal dialogs through which the debugger talks about a target
// connection: the error message with its "Run the full diagnostic" button,
// the driver's warning question, the "Verification Errors" advice and the
// "Clock and Connection Review".
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "advice.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace targetdiagqt {

// Opens the troubleshooting wizard; the dialog that calls it stays open.
using RunDiagnostic = std::function<void()>;

class Tspecialmessagedlg : public QDialog {
 public:
  Tspecialmessagedlg(const std::string& caption, const std::string& text, RunDiagnostic diagnostic,
                     QWidget* parent = nullptr);
  QLabel* label() const { return label_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* diagButton() const { return diag_; }

 private:
  QLabel* label_;
  QPushButton *ok_, *diag_;
};

class Twarningdlg : public QDialog {
 public:
  explicit Twarningdlg(const targetdiag::TDriverWarning& warning, QWidget* parent = nullptr);
  QPlainTextEdit* memo() const { return memo_; }
  QCheckBox* showWarnings() const { return show_; }
  QPushButton* continueButton() const { return continue_; }
  QPushButton* stopButton() const { return stop_; }

 private:
  QPlainTextEdit* memo_;
  QCheckBox* show_;
  QPushButton *continue_, *stop_;
};

class Tveriform : public QDialog {
 public:
  explicit Tveriform(RunDiagnostic diagnostic, QWidget* parent = nullptr);
  QPushButton* diagButton() const { return diag_; }

 private:
  QPushButton* diag_;
};

class Tclockhelpfrm : public QDialog {
 public:
  explicit Tclockhelpfrm(QWidget* parent = nullptr);
  QTreeWidget* fuses() const { return fuses_; }

 private:
  QTreeWidget* fuses_;
};

// ---- shown modally, freed when closed
void ShowSpecialMessage(const std::string& caption, const std::string& text, RunDiagnostic diagnostic);
// The driver's warning callback's dialog: 0 continue, 1 stop; 0 at once
// while the warnings are off.
uint8_t ShowDriverWarning(const std::string& message, const std::string& caption);
void ShowVerificationAdvice(RunDiagnostic diagnostic);
// Stays on top and comes to the front.
void ShowClockHelp();

}  // namespace targetdiagqt
