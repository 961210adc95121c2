#pragma once
// Task dialogs as data: icon, main instruction, content, a list of choices,
// buttons and detail lines. The numbered dialogs of the connection search
// and the device property view are such models; one window renders them
// all, and tests answer them without a window.
#include <string>
#include <vector>

namespace icd {

enum class TaskIcon { None, Question, Error, Information };

// The answers of the connection dialogs.
enum : int { kTaskCancel = 0, kTaskRetry = 1, kTaskOther = 2, kTaskChosen = 3 };

struct TTaskButton {
  std::string caption;
  int answer = kTaskCancel;
  // OK of a list: it needs a chosen item and answers that item's code.
  bool takesChoice = false;
};

class TTaskDialog {
 public:
  std::string title;
  TaskIcon icon = TaskIcon::None;
  std::string instruction;
  std::string content;
  // Radio items, the first preselected; with `itemAnswers` each item has
  // its own answer for the OK button, else OK answers kTaskChosen.
  std::vector<std::string> items;
  std::vector<int> itemAnswers;
  std::vector<TTaskButton> buttons;  // in the window's order
  std::vector<std::string> details;
  std::string footer;  // a link shown at the bottom

  // What the user does.
  void Choose(int item);
  // Presses the button with this caption; false when there is none or it
  // is disabled.
  bool Press(const std::string& caption);
  void PressIndex(size_t index);
  // The window's close: the dialog's cancel.
  void Close();
  void ToggleDetails() { detailsShown_ = !detailsShown_; }

  int Chosen() const { return chosen_; }
  bool ButtonEnabled(size_t index) const;
  bool DetailsShown() const { return detailsShown_; }
  const char* DetailsCaption() const { return detailsShown_ ? "Less Detail" : "More Detail"; }
  bool Finished() const { return finished_; }
  // The pressed button's answer (kTaskCancel until one is pressed).
  int Answer() const { return answer_; }
  // "Title: instruction [items]" for logs and stand-ins.
  std::string Summary() const;

 private:
  int chosen_ = 0;
  bool detailsShown_ = false;
  bool finished_ = false;
  int answer_ = kTaskCancel;
};

}  // namespace icd
