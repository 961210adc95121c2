/*
 * Keeps the number as text and edits that text in place, so that it holds its fixed decimals after
 * each key. KeyPress removes a selection, filters the key and hands it to the sign, separator,
 * delete or digit rule; Paste runs through the same path character by character. SetValue and
 * SetDecimals rewrite the whole text instead and put the caret at the start. GetValue reads the
 * number back from the text, which is the only place it is stored.
 */
#include "fnp_numeric_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace shell {

TFnpNumericEdit::TFnpNumericEdit() { SetValue(0); }

void TFnpNumericEdit::SetSelection(int start, int length) {
  const int size = int(text_.size());
  // The start is clamped first because the room left for the length depends on it.
  selStart_ = std::clamp(start, 0, size);
  selLength_ = std::clamp(length, 0, size - selStart_);
}

void TFnpNumericEdit::SetDecimals(int decimals) {
  // Read before the format changes; the new text is rounded from it, so 1.26 at one decimal
  // becomes "1.3".
  const double value = GetValue();
  decimals_ = std::clamp(decimals, 0, 9);
  SetValue(value);
}

std::string TFnpNumericEdit::DisplayFormat() const {
  return decimals_ == 0 ? "0" : "0." + std::string(size_t(decimals_), '0');
}

double TFnpNumericEdit::GetValue() const { return std::strtod(text_.c_str(), nullptr); }

void TFnpNumericEdit::SetValue(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals_, value);
  text_ = buffer;
  // A value such as -0.004 prints as "-0.00" at two decimals, so the sign is taken off.
  if (std::strtod(buffer, nullptr) == 0 && text_[0] == '-') text_.erase(0, 1);  // no "-0.00"
  SetSelection(0, 0);
}

int TFnpNumericEdit::SeparatorAt() const {
  const size_t at = text_.find(kSeparator);
  return at == std::string::npos ? int(text_.size()) : int(at);
}

bool TFnpNumericEdit::InvalidOnLeave() const {
  const double v = GetValue();
  // Equal limits, as at the start, mean that there is no range.
  return MinValue != MaxValue && (v < MinValue || v > MaxValue);
}

void TFnpNumericEdit::KeepCaretAfterSign() {
  // A digit typed at position 0 would otherwise land in front of the minus sign.
  if (!text_.empty() && text_[0] == '-' && selStart_ == 0 && selLength_ == 0) SetSelection(1, 0);
}

// One character deleted: a decimal closes up and "0" comes in at the end,
// the separator is only stepped over, the only integer digit leaves "0".
void TFnpNumericEdit::DeleteAt(int index, bool backSpace) {
  const int sep = SeparatorAt();
  const bool hasSeparator = sep < int(text_.size());
  int caret = index;
  if (hasSeparator && index == sep) {
    caret = backSpace ? index : index + 1;
  } else if (hasSeparator && index > sep) {
    // "1.25" with index 2 deleted becomes "1.50", so the count of decimals holds.
    text_.erase(size_t(index), 1);
    text_ += '0';
  } else if (text_[size_t(index)] >= '0' && text_[size_t(index)] <= '9' && sep - (text_[0] == '-' ? 1 : 0) == 1) {
    // "-5.00" becomes "-0.00": the sign is not counted as a digit.
    text_[size_t(index)] = '0';
  } else {
    text_.erase(size_t(index), 1);
  }
  SetSelection(caret, 0);
}

// As repeated back-spaces from the selection's end.
void TFnpNumericEdit::DeleteSelection() {
  const int start = selStart_;
  // Going from right to left keeps the remaining indexes valid while integer digits vanish.
  // "12.34" fully selected passes through "12.30", "12.00" and "1.00" to "0.00".
  for (int end = selStart_ + selLength_; end > start; --end) DeleteAt(end - 1, true);
  SetSelection(start, 0);
}

void TFnpNumericEdit::ToggleSign() {
  if (!text_.empty() && text_[0] == '-') {
    text_.erase(0, 1);
    SetSelection(selStart_ - 1, 0);
  } else {
    text_.insert(0, 1, '-');
    SetSelection(selStart_ + 1, 0);
  }
}

void TFnpNumericEdit::TypeDigit(char digit) {
  const int caret = selStart_;
  const bool negative = !text_.empty() && text_[0] == '-';
  const int first = negative ? 1 : 0;
  const int sep = SeparatorAt();
  // A leading 0 is a placeholder: 5 typed before or just after it turns "0.00" into "5.00".
  const bool leadingZero = int(text_.size()) > first && text_[size_t(first)] == '0' && caret <= first + 1;
  bool replace = leadingZero;
  int at = leadingZero ? first : caret;
  // With decimals, a digit is inserted only at the separator or one place before it. In "53.00", 7
  // typed at 0 gives "73.00", but at 2 it gives "537.00".
  if (!leadingZero && decimals_ > 0) replace = caret < sep - 1 || caret > sep;
  if (replace && at < int(text_.size())) {
    text_[size_t(at)] = digit;
  } else {
    text_.insert(size_t(at), 1, digit);
  }
  SetSelection(at + 1, 0);
}

void TFnpNumericEdit::KeyPress(char key) {
  if (ReadOnly) return;
  KeepCaretAfterSign();
  const bool separator = key == kSeparator;
  // The separator only moves the caret, so the selected text survives.
  if (separator) SetSelection(selStart_, 0);
  else if (selLength_ > 0) DeleteSelection();
  const bool digit = key >= '0' && key <= '9';
  if (!digit && key != '-' && key != '\b' && !(separator && decimals_ > 0)) return;
  const bool atEnd = selStart_ == int(text_.size());
  // After the last decimal there is no place to fill; only back-space and the separator act there.
  if (decimals_ > 0 && atEnd && key != '\b' && !separator) return;
  if (key == '-') {
    ToggleSign();
  } else if (separator) {
    // The first decimal: in "12.34" the caret goes to 5 - 2 = 3.
    SetSelection(int(text_.size()) - decimals_, 0);
  } else if (key == '\b') {
    if (selStart_ > 0) DeleteAt(selStart_ - 1, true);
  } else {
    TypeDigit(key);
  }
  KeepCaretAfterSign();
}

void TFnpNumericEdit::DeleteKey() {
  if (ReadOnly) return;
  KeepCaretAfterSign();
  if (selLength_ > 0) DeleteSelection();
  else if (selStart_ < int(text_.size())) DeleteAt(selStart_, false);
  KeepCaretAfterSign();
}

std::string TFnpNumericEdit::Cut() {
  // A read-only field still hands out the text but keeps it.
  const std::string cut = text_.substr(size_t(selStart_), size_t(selLength_));
  if (!ReadOnly) DeleteSelection();
  return cut;
}

void TFnpNumericEdit::Paste(const std::string& text) {
  if (ReadOnly) return;
  DeleteSelection();
  // "-3.5" pasted over all of "12.34" goes through "0.00", "-0.00" and "-3.00" to "-3.50".
  for (char c : text) KeyPress(c);
}

}  // namespace shell
