#pragma once
// The editor control's checker hooks: typing Enter, Tab or Space hands the
// cursor line or the word before the cursor to an attached checker, which
// may correct it or mark ranges in it. The base checker only clears marks;
// a real checker overrides the hooks.
#include <string>

namespace editor {

class MemoControl;

// When the typing code calls the checker.
enum class TCheckerType {
  ctLineCorrect,  // Enter: correct the cursor line
  ctLineCheck,    // Enter: check the cursor line
  ctWordCheck,    // Enter, Tab, Space: check the word before the cursor
  ctWordCorrect   // Tab, Space: correct the word before the cursor
};

class TAdvMemoChecker {
 public:
  virtual ~TAdvMemoChecker();
  TCheckerType CheckType = TCheckerType::ctLineCheck;
  MemoControl* Control() const { return control_; }

  // Clears the line's marked ranges.
  virtual void CheckLine(int index);
  virtual void CheckWord(const std::string&) {}
  virtual void CorrectLine(int) {}
  // The corrected word (the word itself when nothing changes).
  virtual std::string CorrectWord(const std::string& word) { return word; }
  void CheckAll();
  void CorrectAll();

 private:
  friend class MemoControl;
  MemoControl* control_ = nullptr;
};

}  // namespace editor
