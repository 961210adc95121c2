#pragma once
// The Output window: the compiler's error list and the results of Find in
// Files on two pages; a double click opens the file a line names.
#include <QListWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dock_forms.h"
#include "tesk_errors.h"

class QTabBar;
class QStackedWidget;

namespace shell_qt {

class TOutputForm : public TDockForm {
 public:
  explicit TOutputForm(QWidget* parent);

  // Opens a file at a place; false when the file could not be opened.
  std::function<bool(const shell::ErrorLocation&)> OpenLocation;
  // Shows the help of a message number (+1000 already added).
  std::function<void(int)> ShowMessageHelp;

  // Page 0 the error list, page 1 the find results.
  void SelectPage(int page);
  int Page() const;

  // ---- TErrorList
  QListWidget& ErrorList() { return *errors_; }
  void ClearLines();
  void AddLine(const std::string& line);
  void SelectLine(int index);
  bool GotoSelectedError();
  std::optional<int> SelectedErrorNumber() const;
  void HelpOnSelectedMessage();
  // A note to the user (a user tool that did not start). A build's compiles
  // clear the list: a note said while notes are held (during a build)
  // waits, and follows the build's messages once they are let go.
  void AddNote(const std::string& line);
  void HoldNotes(bool hold);

  // ---- TFindResultsList
  QListWidget& FindList() { return *results_; }
  void AddResult(const std::string& text, const std::string& file);
  void ClearResults();
  int ResultCount() const { return results_->count(); }
  bool OpenSelectedResult();

 private:
  static void Append(QListWidget& list, const std::string& text, int& widest, const QString& measured);
  QTabBar* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QListWidget* errors_ = nullptr;
  QListWidget* results_ = nullptr;
  std::vector<std::string> resultFiles_;
  bool holdNotes_ = false;
  std::vector<std::string> heldNotes_;
  int errorsWidest_ = 0, resultsWidest_ = 0;
};

}  // namespace shell_qt
