/*
 * Turns user actions on a dialog model into an answer: Choose moves the selection, and Press finds
 * a button by its caption and leaves the result to PressIndex.
 */
#include "taskdialog.h"

namespace icd {

void TTaskDialog::Choose(int item) {
  if (item >= 0 && size_t(item) < items.size()) chosen_ = item;
}

bool TTaskDialog::ButtonEnabled(size_t index) const {
  // An empty list disables its button, because the preselected index 0 would have no item behind
  // it.
  return index < buttons.size() && (!buttons[index].takesChoice || !items.empty());
}

bool TTaskDialog::Press(const std::string& caption) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].caption != caption) continue;
    if (!ButtonEnabled(i)) return false;
    PressIndex(i);
    return true;
  }
  return false;
}

void TTaskDialog::PressIndex(size_t index) {
  if (!ButtonEnabled(index)) return;
  const TTaskButton& button = buttons[index];
  answer_ = button.answer;
  // Needs one entry per item: with answers 5 and 7, choosing item 1 gives 7.
  if (button.takesChoice && !itemAnswers.empty()) answer_ = itemAnswers[size_t(chosen_)];
  finished_ = true;
}

void TTaskDialog::Close() {
  answer_ = kTaskCancel;
  finished_ = true;
}

std::string TTaskDialog::Summary() const {
  std::string text = title + ": " + instruction;
  if (items.empty()) return text;
  text += " [";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
  return text + "]";
}

}  // namespace icd
