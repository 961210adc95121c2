// Toolbar layouts, "$name," lists and shortcuts without windows.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "toolbar_setup.h"

using namespace shell;

namespace {

// Returns a fresh list on each call, so a test may change its copy without touching the next
// one's. The names differ in the case of their first letter, and the last entry has an empty
// category, which keeps it off the Keyboard page.
std::vector<ToolAction> Actions() {
  return {{"actionFileOpen", "&Open", "&File", "", true, "Ctrl+O", {}},
          {"actionCompile", "&Compile", "&Compile", "", true, "F9", {}},
          {"ActionDbgRun", "&Run", "&Debug", "", true, "", {}},
          {"ActionViewList", "C/ASM &List", "&View", "", true, "", {}},
          {"NoCategory", "Hidden", "", "", false, "", {}}};
}

// Flattens a toolbar into one comparable string: the action or "|" for a separator, then a space
// when visible or "- " when hidden. An Other item with no action leaves just its space, which
// explains the leading blank in the first expectations below.
std::string Items(const ToolbarState& t) {
  std::string s;
  for (const ToolbarItem& i : t.items) s += (i.kind == ToolbarItem::Separator ? "|" : i.action) + (i.visible ? " " : "- ");
  return s;
}

TEST(ToolbarLists, NamesSeparatorsAndDuplicates) {
  // The "$" in front of a name is dropped, and the comma at the end adds no empty fourth entry.
  EXPECT_EQ(ParseNameList("$a,$--TOOLBAR_SEPARATOR--,$b,"), (std::vector<std::string>{"a", kToolbarSeparator, "b"}));
  ToolbarState t{"Standard", "Standard"};
  t.items.push_back({ToolbarItem::Other, "Label1", "", true});
  // Names match an action by its name or its caption, ignoring case: "$c/asm &list" finds
  // ActionViewList. The second mention of the open action is dropped, and so is the separator,
  // which a list cannot put on the bar.
  BuildToolbarFromList(t, "$ICD,$ACTIONFILEOPEN,$--TOOLBAR_SEPARATOR--,$c/asm &list,$actionfileopen,", Actions());
  EXPECT_EQ(Items(t), " actionFileOpen ActionViewList ");  // the Other stays; ICD names no action
  // Index 1, because the Other item keeps index 0. The button's name joins the action's own
  // spelling, not the list's capitals, with the toolbar's name.
  EXPECT_EQ(t.items[1].name, "actionFileOpen__TOOLBARBUTTON__Standard");
  // Building again replaces the earlier buttons instead of adding to them. The order is the
  // list's: ActionViewList comes before ActionDbgRun, the reverse of Actions().
  BuildToolbarFromList(t, kStandardToolbarList, Actions());
  EXPECT_EQ(Items(t), " actionFileOpen actionCompile ActionViewList ActionDbgRun ");
}

TEST(ToolbarLists, ShowButtonsFromAList) {
  ToolbarState t{"T", "T"};
  for (const char* a : {"actionFileOpen", "actionCompile", "ActionDbgRun"}) t.items.push_back({ToolbarItem::Button, a, a, true});
  t.items.push_back({ToolbarItem::GlowButton, "g", "ActionDbgRun", false});
  // Buttons keep their places and only their visibility changes: "$&run," finds ActionDbgRun by
  // caption, while actionCompile is not listed and gets hidden. The glow button has the same
  // action as a listed one and still stays hidden.
  ShowButtonsFromList(t, "$ACTIONFILEOPEN,$&run,", Actions());
  EXPECT_EQ(Items(t), "actionFileOpen actionCompile- ActionDbgRun ActionDbgRun- ");  // glow buttons untouched
}

TEST(ToolbarLayouts, RoundTripWithSeparatorsAndVisibility) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "desktops.ini");
  std::vector<ToolbarState> bars(2);
  bars[0] = {"Standard", "Standard"};
  BuildToolbarFromList(bars[0], "$actionFileOpen,$actionCompile,", Actions());
  // The bar now holds open, separator, compile, Combo, so index 2 below is the compile button.
  bars[0].items.insert(bars[0].items.begin() + 1, {ToolbarItem::Separator, "Sep1", "", true});
  bars[0].items.push_back({ToolbarItem::Other, "Combo", "", true});
  bars[0].items[2].visible = false;
  bars[1] = {"UserToolbar", "User Toolbar", false, false, true};
  bars[1].AddGlowButton("ActionDbgRun");
  SaveToolbarLayout(ini, "DESKTOP__NAME__Mine", bars, "My Tools");
  EXPECT_EQ(ini.ReadString("DESKTOP__NAME__Mine-Buttons", "Standard-BUTTON-1"), kToolbarSeparator);
  // Three of the four items count: the two buttons and the separator. Combo is of kind Other and
  // is not stored as a button.
  EXPECT_EQ(ini.ReadInteger("DESKTOP__NAME__Mine-Buttons", "Standard-COUNT", -1), 3);
  EXPECT_EQ(ini.ReadString("DESKTOP__NAME__Mine-TOOLBAR", "LARGE_ICONS"), "0");

  // The bars to load into must already exist with their names; the layout fills in their items and
  // visibility.
  std::vector<ToolbarState> loaded = {{"Standard", "Standard"}, {"UserToolbar", "User Toolbar"}};
  std::string user = "User Toolbar";
  LoadToolbarLayout(ini, "DESKTOP__NAME__Mine", loaded, Actions(), user);
  EXPECT_EQ(Items(loaded[0]), "actionFileOpen | actionCompile- ");
  // The separator's saved name, "Sep1", does not survive: loading makes a new one from the
  // toolbar's name.
  EXPECT_EQ(loaded[0].items[1].name, "SEP_Standard1");
  EXPECT_TRUE(loaded[0].visible);
  EXPECT_FALSE(loaded[1].visible);
  EXPECT_EQ(user, "My Tools");
  // A saved action that no longer exists is skipped.
  ini.WriteString("DESKTOP__NAME__Mine-Buttons", "Standard-BUTTON-0", "GoneAction");
  // Loading replaces the items of the previous load. The compile button moves up a place and is
  // still hidden, so its visibility stays with the right button when an earlier entry is skipped.
  LoadToolbarLayout(ini, "DESKTOP__NAME__Mine", loaded, Actions(), user);
  EXPECT_EQ(Items(loaded[0]), "| actionCompile- ");
}

TEST(ToolbarLayouts, RebuiltWithoutVisibleKeyStaysHiddenAndMissingSectionKeepsButtons) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "desktops.ini");
  ini.WriteInteger("LAST-Buttons", "Standard-COUNT", 1);
  ini.WriteString("LAST-Buttons", "Standard-BUTTON-0", "actionCompile");
  std::vector<ToolbarState> bars = {{"Standard", "Standard"}};
  std::string user = "kept";
  // An empty layout name reads the sections that start with "LAST".
  LoadToolbarLayout(ini, "", bars, Actions(), user);
  EXPECT_EQ(Items(bars[0]), "actionCompile ");
  // The file has buttons for the bar but no visibility entry, and a rebuilt bar without one is
  // hidden.
  EXPECT_FALSE(bars[0].visible);
  EXPECT_EQ(user, "kept");
  // Set by hand, so that a load which wrongly hid the bar would show up below.
  bars[0].visible = true;
  LoadToolbarLayout(ini, "Other", bars, Actions(), user);  // no such layout
  EXPECT_EQ(Items(bars[0]), "actionCompile ");
  EXPECT_TRUE(bars[0].visible);
}

TEST(ToolbarLayouts, ErasingADesktopsToolbarSectionsKeepsTheRest) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "desktops.ini");
  std::vector<ToolbarState> bars = {{"Standard", "Standard", true, true}};
  SaveToolbarLayout(ini, "D", bars, "U");
  EraseToolbarSections("D", ini);
  for (const char* s : {"D-VISIBLE-TOOLBARS", "D-LEFT-TOOLBARS", "D-TOP-TOOLBARS", "D-FLOATING-TOOLBARS",
                        "D-HOST-DOCK-SITE", "D-Buttons"})
    EXPECT_FALSE(ini.SectionExists(s)) << s;
  EXPECT_TRUE(ini.SectionExists("D-DIM"));
  EXPECT_TRUE(ini.SectionExists("D-VISIBLE_BUTTONS") || bars[0].items.empty());
  EXPECT_TRUE(ini.SectionExists("D-ToolBar"));
}

TEST(ToolbarCustomizer, ButtonCountsAndCaptions) {
  EXPECT_EQ(MaxCustomizedButtons(1280, true, 16), 16);  // 1254 div 72 - 1
  EXPECT_EQ(MaxCustomizedButtons(1280, false, 16), 61);  // 1254 div 20 - 1
  // The count is not clamped at zero: with no width the final "- 1" remains, so a caller has to
  // expect a negative result.
  EXPECT_EQ(MaxCustomizedButtons(0, false, 0), -1);
  // The ampersand and the dots go, and "/_" comes out as a single space.
  EXPECT_EQ(CustomizerCaption("&Save As.../_Copy"), "Save As Copy");
}

TEST(Shortcuts, ValuesAndKeys) {
  std::vector<ToolAction> actions = Actions();
  actions[0].secondaries = {"Shift+Ctrl+O"};
  actions[2].secondaries = {"F5"};
  // The key is made of the category and the caption without ampersands, not of the action's name:
  // ActionDbgRun is stored as "Debug Run" further down.
  EXPECT_EQ(ShortcutKey(actions[0]), "File Open");
  // The separator is a backslash followed by the letter t, two characters in the file, not a tab.
  EXPECT_EQ(ShortcutValue(actions[0]), "Ctrl+O\\tShift+Ctrl+O");
  // With no primary the value starts with the separator; without it F5 would read back as the
  // primary.
  EXPECT_EQ(ShortcutValue(actions[2]), "\\tF5");
  ToolAction a = Actions()[0];
  // An empty value leaves the action's shortcuts alone, whereas one that starts with the separator
  // clears the primary.
  ApplyShortcutValue(a, "");
  EXPECT_EQ(a.primary, "Ctrl+O");
  ApplyShortcutValue(a, "\\tF3");
  EXPECT_EQ(a.primary, "");
  EXPECT_EQ(a.secondaries, (std::vector<std::string>{"F3"}));

  testsupport::TempDir dir;
  plat::IniFile ini(dir / "desktops.ini");
  SaveShortcuts(ini, actions);
  EXPECT_EQ(ini.ReadString("Shortcuts", "Debug Run"), "\\tF5");
  std::vector<ToolAction> loaded = Actions();
  LoadShortcuts(ini, loaded);
  EXPECT_EQ(loaded[0].secondaries, actions[0].secondaries);
  EXPECT_EQ(loaded[2].primary, "");
  EXPECT_EQ(loaded[2].secondaries, (std::vector<std::string>{"F5"}));
}

TEST(KeyboardPage, AssignAndRemove) {
  std::vector<ToolAction> actions = Actions();
  // The page edits this vector in place, as the checks on actions[2] show, so the vector has to
  // outlive the page.
  KeyboardPage page(actions);
  // Categories appear in order of first use, in lower case and without ampersands; the action with
  // an empty category adds none.
  EXPECT_EQ(page.Categories(), (std::vector<std::string>{"file", "compile", "debug", "view"}));
  page.SelectCategory(2);
  EXPECT_EQ(page.CommandCaptions(), (std::vector<std::string>{"Run"}));
  page.SelectCommand(0);
  EXPECT_EQ(page.Keys(), (std::vector<std::string>{"(none)"}));
  EXPECT_FALSE(page.AssignEnabled());
  // The first key fills the empty primary, and the next two are appended as secondaries. Each
  // Assign disables the button again until another key is set.
  for (const char* key : {"F5", "Ctrl+R", "Alt+R"}) {
    page.SetHotKey(key);
    EXPECT_TRUE(page.AssignEnabled());
    page.Assign();
    EXPECT_FALSE(page.AssignEnabled());
  }
  EXPECT_EQ(actions[2].primary, "F5");
  EXPECT_EQ(page.Keys(), (std::vector<std::string>{"F5", "Ctrl+R", "Alt+R"}));
  // Row 0 is the primary and the secondaries follow. Removing row 1 moves Alt+R up into it, so the
  // same index is selected again below.
  page.SelectKey(1);  // the first secondary
  page.Remove();
  EXPECT_EQ(page.Keys(), (std::vector<std::string>{"F5", "Alt+R"}));
  page.SelectKey(1);  // then the second one
  page.Remove();
  EXPECT_EQ(actions[2].secondaries, std::vector<std::string>{});
  EXPECT_EQ(actions[2].primary, "F5");
  page.SelectKey(0);
  EXPECT_TRUE(page.RemoveEnabled());
  page.Remove();
  EXPECT_EQ(page.Keys(), (std::vector<std::string>{"(none)"}));
  // The "(none)" row can be selected, but it stands for no key and cannot be removed.
  page.SelectKey(0);
  EXPECT_FALSE(page.RemoveEnabled());
}

}  // namespace
