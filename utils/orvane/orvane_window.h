#pragma once
// TMainForm: the documentation generator's window, pages "Template" and
// "Merged", the File menu and a status bar. The pages show the RTF
// documents as formatted text.
#include <QMainWindow>

#include "orvane_session.h"

class QAction;
class QTabWidget;
class QTextEdit;

namespace orvane {

class TMainForm : public QMainWindow {
 public:
  TMainForm();
  QTabWidget* pgcMain() const { return pgcMain_; }
  QTextEdit* rheTemplate() const { return rheTemplate_; }
  QTextEdit* rheMerged() const { return rheMerged_; }
  QAction* mniFileLoadTemplateFile() const { return loadTemplate_; }
  QAction* mniFileLoadSymbolFile() const { return loadSymbols_; }
  QAction* mniFileSave() const { return save_; }
  QAction* mniFileExit() const { return exit_; }

 private:
  // Runs a command of the session and shows its state.
  void Run(void (DocumentSession::*command)());

  DocumentSession session_;
  QTabWidget* pgcMain_;
  QTextEdit* rheTemplate_;
  QTextEdit* rheMerged_;
  QAction* loadTemplate_;
  QAction* loadSymbols_;
  QAction* save_;
  QAction* exit_;
};

}  // namespace orvane
