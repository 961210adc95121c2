/*
 * Builds the ribbon and turns tab changes, clicks and focus moves into calls on its state object,
 * which decides whether the tool bars show. Each of these paths has two steps: tell state_ what
 * happened, then let ApplyState copy the verdict to the page stack. Tab and page share one index,
 * so the tab bar is the record of the current page.
 */
#include "ribbon.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ani_icon.h"

namespace shell_qt {

namespace {

// An animated icon at rest on its first frame, animating under the mouse.
TAniIcon* AnimatedButton(QWidget* parent, const char* name, const std::string& animation, int side) {
  auto* icon = new TAniIcon(parent);
  icon->setObjectName(name);
  icon->setFixedSize(side, side);
  icon->SetAniData(animation);
  icon->Transparent = true;
  icon->AnimateOnEnter = true;
  icon->SetCenter(true);
  icon->SetFrame(0);
  return icon;
}

}  // namespace

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  fileButton_ = AnimatedButton(this, "FileMenuButton", FileMenuAnimation(), 48);
  fileButton_->setToolTip("File");
  helpPanel_ = new QWidget(this);
  helpPanel_->setObjectName("HelpPanel");
  helpIcon_ = AnimatedButton(helpPanel_, "HelpIcon", HelpIconAnimation(), 32);
  helpIcon_->setToolTip("Help");
  helpPanel_->setFixedSize(helpIcon_->size());
  // The File button 5 pixels from the left; the help panel's left at the
  // width less 1.25 times its own width, whatever the width.
  const int help = helpPanel_->width();
  // With a help icon 32 wide the right margin is lround(40) - 32 = 8, so the panel's left edge
  // sits 40 pixels from the ribbon's right edge.
  row->setContentsMargins(5, 0, int(std::lround(help * 1.25)) - help, 0);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("MainToolBarPager");
  tabs_->setDrawBase(true);
  tabs_->setExpanding(false);
  stack_ = new QStackedWidget(this);
  for (int i = 0; i < shell::kRibbonPageCount; ++i) {
    tabs_->addTab(QString::fromLatin1(shell::kRibbonPages[i]));
    auto* page = new QToolBar(QString::fromLatin1(shell::kRibbonPages[i]).trimmed(), stack_);
    page->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    page->setIconSize(QSize(24, 24));
    stack_->addWidget(page);
    pages_.push_back(page);
  }
  row->addWidget(fileButton_);
  row->addWidget(tabs_, 1);
  row->addWidget(helpPanel_);
  layout->addLayout(row);
  layout->addWidget(stack_);
  tabs_->installEventFilter(this);
  stack_->installEventFilter(this);
  // Connected after the loop, since adding the first tab already makes it current and would count
  // as a page change.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { PageChanged(index); });
  connect(tabs_, &QTabBar::tabBarDoubleClicked, this, [this] {
    state_.DoubleClicked();
    ApplyState();
  });
}

int Ribbon::CurrentPage() const { return tabs_->currentIndex(); }

void Ribbon::SetCurrentPage(int index) {
  // An index outside the pages is dropped, and the page already current gives no signal, so the
  // state hears nothing.
  if (index >= 0 && index < shell::kRibbonPageCount) tabs_->setCurrentIndex(index);
}

void Ribbon::PageChanged(int index) {
  stack_->setCurrentIndex(index);
  state_.PageChanged();
  ApplyState();
}

void Ribbon::ApplyState() { stack_->setVisible(state_.Expanded()); }

bool Ribbon::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: state_.MousePressed(); break;
    case QEvent::FocusIn: state_.FocusEntered(); break;
    case QEvent::FocusOut:
      // Focus that moves to another child of the ribbon has not left it; no focus widget at all
      // counts as leaving.
      if (!isAncestorOf(QApplication::focusWidget())) state_.FocusLeft();
      break;
    default: return QWidget::eventFilter(watched, event);
  }
  ApplyState();
  return QWidget::eventFilter(watched, event);
}

}  // namespace shell_qt
