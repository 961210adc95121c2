/*
 * Holds the state and the decisions of the compile status display, without drawing anything.
 * Progress sorts each callback by its code into status lines, memory percentages, the list of
 * output files or the line count. DecideStatusEnding then turns the stay word, the result and the
 * pin into a hold or a timed stay.
 */
#include "compile_status.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace kx {

CompileStatus::CompileStatus(const std::string& outputSpec) {
  // Both "hex" and "out.hex=x" end up as "hex": the part from "=" on goes first, then everything
  // through the last dot.
  std::string shown = outputSpec.substr(0, outputSpec.find('='));
  if (const size_t dot = shown.rfind('.'); dot != std::string::npos) shown.erase(0, dot + 1);
  outputDisplay = shown;
}

bool CompileStatus::Progress(int value, const char* text, int code) {
  const std::string t = text ? text : "";
  code &= 0xFF;
  static const char* const extra[] = {"  SYM", "  TRE", "  STA", "  LST", "  O",
                                      "  $$$", "  PJT", "  MAP", "  COD", "  COF"};
  if (code == 20) lines[2] = t;
  else if (code == 70 || code == 75) lines[1] = t;
  else if (code == 100) lines[0] = t;
  else if (code == 101) romPercent = value;
  else if (code == 102) ramPercent = value;
  else if (code >= 80 && code <= 99) {
    if (code == 80) outputList += "  " + plat::UpperCase(outputDisplay);
    // Codes 90 to 99 match the ten entries, so 97 adds "  MAP"; 81 to 89 add no name.
    if (code >= 90) outputList += extra[code - 90];
    lines[2] = plat::Trim(t).empty() ? std::string() : t.substr(t.find_first_not_of(' '));
    lines[3] = outputList;
    return true;
  } else if (code >= 151) {
    // The code itself carries the count: 151 adds one line, 255 adds 105.
    lineCount += code - 150;
    counterText = "Lines: " + std::to_string(lineCount);
    return true;
  }
  return false;
}

bool StatusStartsPinned(uint16_t stay) { return (stay & (kStayHold | kStayTimed)) == kStayHold; }

StatusEnding DecideStatusEnding(uint16_t stay, bool errors, bool pinned) {
  const uint8_t low = uint8_t(stay & 0xFF);
  StatusEnding ending;
  if (errors) ending.hold = (low & 0xE0) == (kStayHold | kStayErrorsAsSuccess) || pinned;
  else ending.hold = ((low & kStayHold) && !(low & kStayTimed)) || pinned;
  // A hold wins over the timer, so timedSeconds stays -1. Without a pin, 0x05A0 gives 5 seconds
  // after success but no stay after errors.
  if (ending.hold) stay &= uint16_t(~kStayTimed);
  const bool timed = (stay & kStayTimed) && !(errors && low == (kStayHold | kStayTimed));
  if (timed) ending.timedSeconds = stay >> 8;
  return ending;
}

std::string ElideStatusPath(const std::string& path, const std::function<int(const std::string&)>& width,
                            int maxWidth) {
  // A path under six characters comes back whole. If nothing fits, the result ends with the path's
  // last character, even if still too wide.
  std::string shown = path;
  // k counts characters from 1: the tail starts at character k.
  for (size_t k = 6; width(shown) > maxWidth && k <= path.size(); ++k)
    shown = path.substr(0, 3) + "..." + path.substr(k - 1);
  return shown;
}

std::string FirstErrorStatusLine(const std::string& file, int line) {
  return plat::NameOf(plat::ToInternalPath(file)) + ",  Line " + std::to_string(line);
}

}  // namespace kx
