// The status window's pause rules, from the pause word.
#include <gtest/gtest.h>

#include "vixc_compile.h"
#include "vixc_options.h"

namespace {

TEST(VixcPause, PinWaitAndTimedClose) {
  vixc::OptionState s;
  vixc::LoadOptions(s, {"+P"}, "", {});
  EXPECT_TRUE(vixc::StartsPinned(s.pause_word));
  EXPECT_TRUE(vixc::WaitsForUser(s.pause_word, true, false));
  vixc::LoadOptions(s, {"+PE"}, "", {});
  EXPECT_FALSE(vixc::StartsPinned(s.pause_word));
  EXPECT_FALSE(vixc::WaitsForUser(s.pause_word, true, false));
  vixc::LoadOptions(s, {"+PN"}, "", {});
  EXPECT_TRUE(vixc::WaitsForUser(s.pause_word, false, false));
  vixc::LoadOptions(s, {"+PN", "+P3"}, "", {});
  EXPECT_FALSE(vixc::StartsPinned(s.pause_word));
  EXPECT_FALSE(vixc::WaitsForUser(s.pause_word, false, false));
  EXPECT_EQ(vixc::TimedPauseSeconds(s.pause_word), 3);
  EXPECT_TRUE(vixc::WaitsForUser(0, false, true));  // a pinned window always waits
  EXPECT_EQ(vixc::TimedPauseSeconds(0), 0);
}

}  // namespace
