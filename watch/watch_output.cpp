/*
 * Collects answer text in a caller's buffer of fixed size, cutting what does not fit and noting
 * the loss; Begin must run before a new answer.
 */
#include "watch_output.h"

namespace watch {

void OutputText::Begin(char* buffer, uint32_t size, bool lineBreaks, int wrapWidth) {
  buffer_ = buffer;
  capacity_ = buffer ? int(size & 0xFFFF) - 1 : -1;
  lineBreaks_ = lineBreaks;
  wrapWidth_ = wrapWidth;
  stored_ = 0;
  column_ = 0;
  overflow_ = false;
  if (capacity_ >= 0) buffer_[0] = 0;
}

void OutputText::Store(char c) {
  if (stored_ < capacity_) {
    buffer_[stored_++] = c;
    ++column_;
  } else {
    overflow_ = true;
  }
}

void OutputText::Append(std::string_view text) {
  bool lineBreak = text == "\r\n";
  // With a width of 80, ten characters at column 75 start a new line first.
  if (!lineBreak && wrapWidth_ != 0 && int(text.size()) + column_ > wrapWidth_) Append("\r\n");
  if (lineBreak) column_ = 0;
  for (char c : text) Store(c);
  if (capacity_ >= 0) buffer_[stored_] = 0;
}

void OutputText::EndItem() {
  if (lineBreaks_) Append("\r\n");
}

}  // namespace watch
