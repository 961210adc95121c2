#pragma once
// The SX project wizard's window "New project": the pages of the notebook
// with the tab set below them, OK, Cancel, Help and "View Code", over the
// state and routines of tools::SxWizard; the "Code" pop-up that shows what
// one page contributes.
#include <QDialog>
#include <string>

#include "sxwiz.h"
#include "wiz_binder.h"

class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;

namespace tools_qt {

class Tftesksxwiz : public QDialog {
 public:
  // Makes the dialog's lists (FormCreate) with the driver list `driversFile`.
  explicit Tftesksxwiz(const std::string& driversFile, QWidget* parent = nullptr);
  tools::SxWizard& Wizard() { return wizard_; }
  // Shows the page with this caption, as a click on its tab does.
  void ShowPage(const char* caption);
  QTabBar& Tabs() { return *tabs_; }
  QTableWidget& PinTable() { return *pintable_; }
  QPushButton& ViewCodeButton() { return *viewCode_; }
  // Brings every control in line with the wizard's state.
  void Refresh();

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildCommunicationsPage();
  QWidget* BuildTimersPage();
  QWidget* BuildOtherPage();
  QWidget* BuildTimerGroup(tools::SxTimerGroup& t, int number);
  QWidget* BuildInterruptsPage();
  QWidget* BuildDriversPage();
  QWidget* BuildIoPinsPage();
  void ShowPinTable();
  void PinCellEdited(int row, int column);
  void TabSetClick(int index);
  void RzButton1Click();

  tools::SxWizard wizard_;
  wiz::PageBinder binder_;
  QStackedWidget* notebook_;
  QTabBar* tabs_;
  QTableWidget* pintable_ = nullptr;
  QPushButton* viewCode_;
  bool showingPins_ = false;
};

// The window "Code" with `text`, shown modally.
class Tfteskpopup : public QDialog {
 public:
  explicit Tfteskpopup(const std::string& text, QWidget* parent = nullptr);
  QPlainTextEdit& Memo() { return *memo_; }

 private:
  QPlainTextEdit* memo_;
};
void ShowCodePopup(const std::string& text, QWidget* parent = nullptr);

// The whole wizard: asks for the main file, shows "New project" and writes
// the project's .c and .h files. The main file, or empty when cancelled or
// when the files could not be written (after the message).
std::string RunSxProjectWizard(QWidget* parent = nullptr);

}  // namespace tools_qt
