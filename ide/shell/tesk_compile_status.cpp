/*
 * Works out how a compile status display ends and which texts it shows, from flag words and paths
 * alone.
 */
#include "tesk_compile_status.h"

#include "platform/paths.h"

namespace shell {

bool StatusStartsPinned(uint16_t stay) { return (stay & (kStayHold | kStayTimed)) == kStayHold; }

StatusEnding DecideStatusEnding(uint16_t stay, bool errors, bool pinned) {
  const uint8_t low = uint8_t(stay & 0xFF);
  StatusEnding ending;
  if (errors)
    ending.hold = (low & 0xE0) == (kStayHold | kStayErrorsAsSuccess) || pinned;
  else
    ending.hold = ((low & kStayHold) && !(low & kStayTimed)) || pinned;
  // Holding wins over the timer, so a pinned display gets no seconds. Otherwise the high byte is
  // the delay: 0x05 there means 5.
  if (ending.hold) stay &= uint16_t(~kStayTimed);
  const bool timed = (stay & kStayTimed) && !(errors && low == (kStayHold | kStayTimed));
  if (timed) ending.timedSeconds = stay >> 8;
  return ending;
}

// With one unit per character and a limit of 13, C:\work\main.c becomes C:\...\main.c at k = 8.
// The loop ends at a tail of one character, even if the text is still too wide.
std::string ElideStatusPath(const std::string& path, const std::function<int(const std::string&)>& width,
                            int maxWidth) {
  std::string shown = path;
  // k counts characters from 1: the tail starts at character k.
  for (size_t k = 6; width(shown) > maxWidth && k <= path.size(); ++k) shown = path.substr(0, 3) + "..." + path.substr(k - 1);
  return shown;
}

std::string FirstErrorStatusLine(const std::string& file, int line) {
  return plat::NameOf(plat::ToInternalPath(file)) + ",  Line " + std::to_string(line);
}

}  // namespace shell
