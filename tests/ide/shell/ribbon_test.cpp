/*
 * Checks the rules behind the status bar, the styles and the ribbon by calling them directly,
 * without a window. The status bar and style tests compare returned numbers with fixed ones. The
 * ribbon test leads a single state object through a chain of calls, so each check depends on the
 * calls before it.
 */
#include <gtest/gtest.h>

#include "tesk_ribbon.h"

using namespace shell;

TEST(StatusBar, SevenHundredPixels) {
  StatusWidths w = kStatusPanelFormWidths;
  const StatusWidths single = LayoutStatusBar(700, w, false);
  EXPECT_EQ(single[7], 279);
  EXPECT_EQ(single[6], 2);
  EXPECT_EQ(single[5], 166);
  EXPECT_EQ(single[4], 50);
  const StatusWidths multi = LayoutStatusBar(700, w, true);
  // (700 - 220 - 15) / 5 = 93, the same formula as the narrow case below.
  EXPECT_EQ(multi[6], 93);
  EXPECT_EQ(multi[5], 93);
  // Narrower than the fixed panels: the unit goes negative like the division does.
  EXPECT_EQ(LayoutStatusBar(100, w, true)[6], (100 - 220 - 15) / 5);
}

TEST(StatusBar, ToolPanelButtonsAndGap) {
  const StatusToolPanel p = LayoutStatusToolPanel();
  ASSERT_EQ(p.buttons.size(), 6u);
  EXPECT_EQ(p.buttons[1].x, 20);
  EXPECT_EQ(p.buttons[3].x, 48);
  EXPECT_EQ(p.width, 108);
}

TEST(Styles, TablesByCode) {
  const StyleSet six = StylesFor(6);
  EXPECT_EQ(six.toolbar, 6);
  EXPECT_EQ(six.menu, 3);
  EXPECT_EQ(six.toolPanels, 8);
  EXPECT_EQ(six.statusBar, 6);
  EXPECT_EQ(StylesFor(10).statusBar, 6);
  EXPECT_EQ(StylesFor(4).toolPanels, 7);
  // A code outside the table falls back to 0.
  EXPECT_EQ(StylesFor(42).toolbar, 0);
}

TEST(Ribbon, CollapseOptionRules) {
  RibbonState r;
  EXPECT_TRUE(r.Expanded());
  r.FocusLeft();
  EXPECT_TRUE(r.Expanded());  // option off: leaving keeps it
  r.SetCollapseOption(true);
  r.FocusLeft();
  EXPECT_FALSE(r.Expanded());
  r.MousePressed();
  EXPECT_TRUE(r.Expanded());
  r.FocusLeft();
  // Setting the option alone does not move the ribbon; CollapseOptionExecuted applies it.
  r.SetCollapseOption(false);
  r.CollapseOptionExecuted();  // unchecked while collapsed: expands at once
  EXPECT_TRUE(r.Expanded());
  r.SetExpanded(false);
  r.SetCollapseOption(true);
  r.CollapseOptionExecuted();  // checked: waits for the focus to leave
  EXPECT_FALSE(r.Expanded());
  EXPECT_STREQ(kRibbonPages[kCompilePage], "Compile ");
}
