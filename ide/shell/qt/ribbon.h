#pragma once
// The ribbon: a row of page tabs over one tool bar per page. It collapses to
// its tab row and expands by the rules of the shell's ribbon state.
#include <QWidget>
#include <vector>

#include "tesk_ribbon.h"

class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;

namespace shell_qt {

class Ribbon : public QWidget {
 public:
  explicit Ribbon(QWidget* parent = nullptr);
  QTabBar& Tabs() { return *tabs_; }
  // The File button left of the page tabs: it opens the File pop-up.
  QToolButton& FileButton() { return *fileButton_; }
  QToolBar& Page(int index) { return *pages_[size_t(index)]; }
  int CurrentPage() const;
  void SetCurrentPage(int index);
  shell::RibbonState& State() { return state_; }
  // Shows or hides the tool bars after a change of the state.
  void ApplyState();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PageChanged(int index);

  QTabBar* tabs_;
  QToolButton* fileButton_;
  QStackedWidget* stack_;
  std::vector<QToolBar*> pages_;
  shell::RibbonState state_;
};

}  // namespace shell_qt
