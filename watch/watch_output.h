#pragma once
// The bounded output text through which every text answer of the watch
// library leaves it: at most Size - 1 characters, always zero-terminated,
// with optional line breaks between items and wrapping at a column.
#include <cstdint>
#include <string_view>

namespace watch {

class OutputText {
 public:
  // Size is taken as a 16-bit count; a Size of 0 stores nothing at all.
  void Begin(char* buffer, uint32_t size, bool lineBreaks, int wrapWidth);
  void Append(std::string_view text);
  void EndItem();  // CR LF when line breaks are on
  bool Overflowed() const { return overflow_; }
  int Stored() const { return stored_; }

 private:
  void Store(char c);

  char* buffer_ = nullptr;
  int capacity_ = -1;
  bool lineBreaks_ = false;
  int wrapWidth_ = 0;
  int stored_ = 0;
  int column_ = 0;
  bool overflow_ = false;
};

}  // namespace watch
