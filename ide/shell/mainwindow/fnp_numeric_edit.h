#pragma once
// The numeric edit's text rules without a window: a decimal number with a
// fixed count of decimals, typed digit by digit (digits overwrite, the sign
// toggles, the separator jumps), deleted character by character (a deleted
// decimal closes up and a "0" comes in at the end), pasted through the
// typing rules, and checked against its range when the field is left.
#include <string>

namespace shell {

class TFnpNumericEdit {
 public:
  static constexpr char kSeparator = '.';
  static constexpr const char* kVersion = "1.00.01";
  TFnpNumericEdit();

  const std::string& Text() const { return text_; }
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSelection(int start, int length);
  void SelectAll() { SetSelection(0, int(text_.size())); }

  int Decimals() const { return decimals_; }
  // Clamped to 0 ... 9; the current value is shown in the new format.
  void SetDecimals(int decimals);
  // "0", or "0." and Decimals zeros.
  std::string DisplayFormat() const;
  double GetValue() const;
  void SetValue(double value);

  // One typed key: a digit, '-', '\b' (back-space) or the separator;
  // others are dropped (after the selection has gone).
  void KeyPress(char key);
  // The Delete key: the selection, else the character after the caret.
  void DeleteKey();
  // Cut returns the selection's text and deletes it; Paste types every
  // character of `text` in place of the selection.
  std::string Cut();
  void Paste(const std::string& text);
  // Leaving the field: true when the value lies outside a range given by
  // MinValue and MaxValue (OnInvalidEntry fires); the text stays.
  bool InvalidOnLeave() const;

  bool ReadOnly = false;
  double MinValue = 0, MaxValue = 0;

 private:
  int SeparatorAt() const;  // index of the separator, the text's length without one
  void DeleteSelection();
  void DeleteAt(int index, bool backSpace);
  void TypeDigit(char digit);
  void ToggleSign();
  void KeepCaretAfterSign();

  std::string text_;
  int selStart_ = 0, selLength_ = 0;
  int decimals_ = 2;
};

}  // namespace shell
