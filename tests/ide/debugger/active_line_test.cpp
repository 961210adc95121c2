// The editors' active line as Enable and Disable leave it.
#include <gtest/gtest.h>

#include "active_line.h"

namespace {

// Runs dbg::ActiveLineAfterSwitch on one row per situation and compares the view it returns. The
// first four flags of a row are the arguments in call order, the last three the expected result.
// Rows are filled by position, so the field order must stay as it is.
struct Case {
  const char* what;
  bool option, indicator, enabled, disabling;
  bool atCursor, showLine, indicatorAfter;
};

// In the refused row the indicator flag stays set, yet with enabled false the line still follows
// the cursor.
TEST(ActiveLineAfterSwitch, TheIndicatorTakesTheCursorLinesPlaceOnlyWhileDebugging) {
  const Case cases[] = {
      {"enabled with the indicator", true, true, true, false, false, true, true},
      {"enabled without the indicator", true, false, true, false, true, true, false},
      {"enable refused", true, true, false, false, true, true, true},
      {"the option off, the indicator still needs the line", false, true, true, false, false, true, true},
      {"disabled: the indicator goes, the cursor line comes back", true, true, true, true, true, true, false},
      {"disabled with the option off: no active line", false, true, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    const dbg::ActiveLineView v = dbg::ActiveLineAfterSwitch(c.option, c.indicator, c.enabled, c.disabling);
    EXPECT_EQ(v.atCursor, c.atCursor) << c.what;
    EXPECT_EQ(v.showLine, c.showLine) << c.what;
    EXPECT_EQ(v.indicator, c.indicatorAfter) << c.what;
  }
}

}  // namespace
