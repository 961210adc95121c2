// The checker's default hooks and its link to the control.
#include "memo_checker.h"

#include "memo_control.h"

namespace editor {

TAdvMemoChecker::~TAdvMemoChecker() {
  if (control_ && control_->MemoChecker() == this) control_->SetMemoChecker(nullptr);
}

void TAdvMemoChecker::CheckLine(int index) {
  if (control_) control_->ClearMarks(index);
}

void TAdvMemoChecker::CheckAll() {
  for (int i = 0; control_ && i < control_->ActiveLines().Count(); ++i) CheckLine(i);
}

void TAdvMemoChecker::CorrectAll() {
  for (int i = 0; control_ && i < control_->ActiveLines().Count(); ++i) CorrectLine(i);
}

MemoControl::~MemoControl() {
  if (checker_) checker_->control_ = nullptr;
}

void MemoControl::SetMemoChecker(TAdvMemoChecker* checker) {
  if (checker_ && checker_ != checker) checker_->control_ = nullptr;
  checker_ = checker;
  if (checker_) checker_->control_ = this;
}

// Enter hands the line (or the word before the cursor) to the checker; Tab
// and Space the word, which a correcting checker may replace.
void MemoControl::RunChecker(char ch) {
  if (!checker_) return;
  const TCheckerType type = checker_->CheckType;
  const int y = CurY();
  if (ch == vkReturn) {
    if (type == TCheckerType::ctLineCorrect) {
      checker_->CorrectLine(y);
      if (y < ActiveLines().Count()) SetCursorColumn(ActiveLines().Length(y));
    } else if (type == TCheckerType::ctLineCheck) {
      checker_->CheckLine(y);
    } else if (type == TCheckerType::ctWordCheck) {
      checker_->CheckWord(GetWordBeforeCursor());
    }
    return;
  }
  const std::string word = GetWordBeforeCursor();
  if (word.empty()) return;
  if (type == TCheckerType::ctWordCorrect) {
    const std::string corrected = checker_->CorrectWord(word);
    const int x = CurX();
    if (corrected != word && x >= int(word.size())) {
      SetSelection({x - int(word.size()), y}, {x, y});
      ReplaceSelection(corrected);
    }
  } else if (type == TCheckerType::ctWordCheck) {
    checker_->CheckWord(word);
  }
}

}  // namespace editor
