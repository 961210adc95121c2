#pragma once
// The ribbon: a row of page tabs over one tool bar per page. It collapses to
// its tab row and expands by the rules of the shell's ribbon state.
#include <QWidget>
#include <vector>

#include "tesk_ribbon.h"

class QStackedWidget;
class QTabBar;
class QToolBar;

namespace shell_qt {

class TAniIcon;

class Ribbon : public QWidget {
 public:
  explicit Ribbon(QWidget* parent = nullptr);
  QTabBar& Tabs() { return *tabs_; }
  // The animated File button left of the page tabs (it opens the File
  // pop-up) and the animated help icon at the right (the Help menu).
  TAniIcon& FileButton() { return *fileButton_; }
  TAniIcon& HelpIcon() { return *helpIcon_; }
  QWidget& HelpPanel() { return *helpPanel_; }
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
  TAniIcon* fileButton_;
  QWidget* helpPanel_;
  TAniIcon* helpIcon_;
  QStackedWidget* stack_;
  std::vector<QToolBar*> pages_;
  shell::RibbonState state_;
};

}  // namespace shell_qt
