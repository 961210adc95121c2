// The status window's pause rules, from the pause word.
#include <gtest/gtest.h>

#include "compile_status.h"
#include "vixc_options.h"

namespace {

// Turns +P arguments into a pause word and asks StatusStartsPinned and DecideStatusEnding what the
// status window does with it. +P pins the window and holds it, +PE does neither. +PN holds it with
// both flags false, but a following +P3 replaces the hold by a close after 3 seconds. Without a
// timed close the seconds are -1.
TEST(VixcPause, PinWaitAndTimedClose) {
  vixc::OptionState s;
  vixc::LoadOptions(s, {"+P"}, "", {});
  EXPECT_TRUE(kx::StatusStartsPinned(s.pause_word));
  EXPECT_TRUE(kx::DecideStatusEnding(s.pause_word, true, false).hold);
  vixc::LoadOptions(s, {"+PE"}, "", {});
  EXPECT_FALSE(kx::StatusStartsPinned(s.pause_word));
  EXPECT_FALSE(kx::DecideStatusEnding(s.pause_word, true, false).hold);
  vixc::LoadOptions(s, {"+PN"}, "", {});
  EXPECT_TRUE(kx::DecideStatusEnding(s.pause_word, false, false).hold);
  vixc::LoadOptions(s, {"+PN", "+P3"}, "", {});
  EXPECT_FALSE(kx::StatusStartsPinned(s.pause_word));
  EXPECT_FALSE(kx::DecideStatusEnding(s.pause_word, false, false).hold);
  EXPECT_EQ(kx::DecideStatusEnding(s.pause_word, false, false).timedSeconds, 3);
  EXPECT_TRUE(kx::DecideStatusEnding(0, false, true).hold);  // a pinned window always waits
  EXPECT_EQ(kx::DecideStatusEnding(0, false, false).timedSeconds, -1);
}

}  // namespace
