#pragma once
// The compile status window without the window, shared by the IDE and the
// command-line compiler: what it shows as the progress callback reports, how
// long it stays after a compile (the stay word the project options give),
// how the source path is shortened to fit its line.
#include <cstdint>
#include <functional>
#include <string>

namespace kx {

// What the window shows, driven by the progress callback.
struct CompileStatus {
  std::string lines[4];  // the four status lines
  int romPercent = 0, ramPercent = 0;
  int lineCount = 0;
  std::string counterText;
  std::string outputList = "Output files: ERR";
  std::string outputDisplay;  // "hex", the kind of the main output

  explicit CompileStatus(const std::string& outputSpec = "hex");
  // One callback; true when pending messages are to be processed.
  bool Progress(int value, const char* text, int code);
};

// Stay word: bits 8-15 seconds; 0x20 stay those seconds; 0x40 take a
// compile with errors like one without; 0x80 stay after a compile without errors.
constexpr uint16_t kStayTimed = 0x20, kStayErrorsAsSuccess = 0x40, kStayHold = 0x80;

// The window starts pinned for the "Hold Up" choice only.
bool StatusStartsPinned(uint16_t stay);

// What the window does when the library has returned.
struct StatusEnding {
  bool hold = false;      // waits for a key, a click or the close button
  int timedSeconds = -1;  // then stays this long (-1: no timed stay)
};
StatusEnding DecideStatusEnding(uint16_t stay, bool errors, bool pinned);

// The source path as the file line shows it: while wider than `maxWidth`,
// its first three characters, "..." and its tail, one more character
// dropped per step.
std::string ElideStatusPath(const std::string& path, const std::function<int(const std::string&)>& width, int maxWidth);

// The second status line after a compile with errors: the first error's
// file name (without folder) + ",  Line " + its line.
std::string FirstErrorStatusLine(const std::string& file, int line);

}  // namespace kx
