/*
 * Places small tool buttons in the top right corner of a form and runs their callbacks. A static
 * map holds each form's buttons in order; constructing, reordering, showing or hiding a button, or
 * resizing the form, leads to Layout, which walks that list from the right edge inwards.
 */
#include "caption_button.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <map>
#include <vector>

#include "help_window.h"
#include "teskhelp.h"

namespace shell_qt {

namespace {

// The buttons of each form, in BtnOrder.
std::map<QWidget*, std::vector<TCaptionButton*>>& Lists() {
  static std::map<QWidget*, std::vector<TCaptionButton*>> lists;
  return lists;
}

// Lays out again whenever the form is resized.
class Placer : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
      TCaptionButton::Layout(static_cast<QWidget*>(watched));
    return false;
  }
};

}  // namespace

TCaptionButton::TCaptionButton(QWidget* form) : QToolButton(form) {
  setText("A");
  setFixedSize(20, 18);
  setAutoRaise(true);
  std::vector<TCaptionButton*>& list = Lists()[form];
  // The first button installs the filter for the whole form, as Layout places all its buttons at
  // once. The form owns the Placer.
  if (list.empty()) form->installEventFilter(new Placer(form));
  list.push_back(this);
  connect(this, &QToolButton::clicked, this, [this] { Clicked(); });
  Layout(form);
}

TCaptionButton::~TCaptionButton() {
  auto it = Lists().find(parentWidget());
  if (it == Lists().end()) return;
  std::erase(it->second, this);
  if (it->second.empty()) Lists().erase(it);
}

int TCaptionButton::BtnOrder() const {
  const std::vector<TCaptionButton*>& list = Lists()[parentWidget()];
  return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TCaptionButton::SetBtnOrder(int order) {
  std::vector<TCaptionButton*>& list = Lists()[parentWidget()];
  std::erase(list, this);
  // The button has already left the list, so the bound is the count of the others: with three
  // buttons, order 9 becomes 2, the last place.
  order = std::clamp(order, 0, int(list.size()));
  list.insert(list.begin() + order, this);
  Layout(parentWidget());
}

void TCaptionButton::SetHint(const QString& hint) {
  // ShowHint is read only here, so changing it later has no effect until the hint is set again.
  setToolTip(ShowHint ? hint : QString());
  setStatusTip(hint);
}

void TCaptionButton::Layout(QWidget* form) {
  int offset = 2;
  for (TCaptionButton* b : Lists()[form]) {
    if (b->isHidden()) continue;
    // On a form 400 wide with two 20-wide buttons and no separators, offset becomes 20 and then
    // 38, giving x = 378 and 360; neighbours overlap by 2 pixels.
    offset += b->SeparatorWidth + b->width() - 2;
    b->move(form->width() - offset - 2, 2);
    b->raise();
  }
}

bool TCaptionButton::event(QEvent* e) {
  // These events report the button's own show or hide, and the others must close the gap or make
  // room.
  if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) Layout(parentWidget());
  return QToolButton::event(e);
}

void TCaptionButton::Clicked() {
  if (AllowPress) {
    // Qt has released the button by the time it reports a click, so a toggled button must be set
    // down again explicitly.
    down_ = !down_;
    setDown(down_);
    const auto& step = down_ ? OnPressed : OnReleased;
    if (step) step();
  }
  if (OnClick) OnClick();
  if (PopupMenu) PopupMenu->popup(mapToGlobal(QPoint(2, height())));
}

TCaptionButton* AddHelpButton(QWidget& form, uint32_t context) {
  auto* button = new TCaptionButton(&form);
  button->setObjectName(kxui::kHelpButtonName);  // F1 in the form presses it
  button->SetSign('?');
  button->SetHint("Help for this dialog");
  button->OnClick = [context] { kx::ShowMessageHelp(context); };
  return button;
}

}  // namespace shell_qt
