/*
 * Checks the docking rules on plain numbers and ini files, without creating a window. The first
 * tests cover geometry: which zone of a form a point falls in, on which side a stored rectangle
 * lies and how large a panel opens. The others save placements and dock sites and load them back,
 * then feed in damaged values, which must turn into defaults or no site. Host numbers and captions
 * are checked last or between these, on values alone.
 */
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "temp_dir.h"
#include "tesk_docking.h"

using namespace shell;

TEST(DockZone, FifthsOfTheForm) {
  struct Case {
    int x, y, code;
    Rect preview;
  };
  // A form of 100 × 50: F = 20, G = 10.
  const Case cases[] = {
      {0, 0, kZoneLeft, {0, 0, 50, 50}},      {19, 49, kZoneLeft, {0, 0, 50, 50}},
      {20, 0, kZoneTop, {0, 0, 100, 25}},     {79, 9, kZoneTop, {0, 0, 100, 25}},
      {80, 0, kZoneRight, {50, 0, 100, 50}},  {99, 49, kZoneRight, {50, 0, 100, 50}},
      {20, 40, kZoneBottom, {0, 25, 100, 50}}, {79, 49, kZoneBottom, {0, 25, 100, 50}},
      {20, 10, kZoneCentre, {20, 10, 80, 40}}, {79, 39, kZoneCentre, {20, 10, 80, 40}},
      {100, 10, kZoneNone, {}},               {50, 50, kZoneNone, {}},
      {-1, 5, kZoneNone, {}},
  };
  // The side strips are tested before top and bottom, so the corner (0,0) is left, not top.
  // Between x = 20 and 79, y below 10 is top and y from 40 is bottom. The far edges lie outside: x
  // = 100 or y = 50 gives no zone and an empty preview.
  for (const Case& c : cases) {
    const DockZoneResult r = DockZone(c.x, c.y, 100, 50);
    EXPECT_EQ(r.code, c.code) << c.x << "," << c.y;
    EXPECT_EQ(r.preview, c.preview) << c.x << "," << c.y;
  }
}

TEST(DockZone, SideOfAStoredPlaceBesideTheFirstForm) {
  const Rect first{0, 0, 100, 100};
  const std::pair<Rect, int> cases[] = {
      {{100, 0, 200, 100}, kZoneRight}, {{99, 0, 199, 100}, kZoneRight},  {{-100, 0, 1, 100}, kZoneLeft},
      {{0, 100, 100, 200}, kZoneBottom}, {{0, -100, 100, 0}, kZoneTop},  {{10, 10, 50, 50}, kZoneTop},
      {{98, 99, 198, 199}, kZoneBottom},
  };
  // An overlap of one pixel still counts as beside: a left edge at 99 is right of a form ending at
  // 100. At (98,99) the overlap is two pixels across but one down, so the answer is bottom. A
  // place wholly inside falls back to top.
  for (const auto& [place, side] : cases)
    EXPECT_EQ(SideOfPlace(place, first), side) << place.left << "," << place.top;
}

TEST(DockPanels, QuarterAtFirstThenTheRememberedSize) {
  DockPanels panels;
  // A panel first opens at a quarter of the client area: 800 / 4 = 200 wide at the left, 600 / 4 =
  // 150 high at the bottom.
  panels.SetMainClientSize(800, 600);
  EXPECT_FALSE(panels.Shown(kPanelLeft));
  panels.Show(kPanelLeft, true);
  EXPECT_EQ(panels.Size(kPanelLeft), 200);
  panels.Resized(kPanelLeft, 260);
  panels.Show(kPanelLeft, false);
  // A hidden panel reports 0, but the size of 260 is kept for the next time it is shown.
  EXPECT_EQ(panels.Size(kPanelLeft), 0);
  panels.Show(kPanelLeft, true);
  EXPECT_EQ(panels.Size(kPanelLeft), 260);
  panels.Show(kPanelBottom, true);
  EXPECT_EQ(panels.Size(kPanelBottom), 150);

  panels.SetVisibleClients(kPanelRight, 2);
  panels.Show(kPanelRight, true);
  panels.Show(kPanelRight, false);  // two visible clients: stays
  EXPECT_EQ(panels.Size(kPanelRight), 200);
}

TEST(Placement, RoundTripsEveryKind) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "desktops.ini");
  FormPlacement tab;
  tab.site = DockSiteKind::TabHost;
  tab.hostTag = 7;
  tab.tabHostTag = kPanelBottom;
  tab.hostBounds = {1, 2, 301, 202};
  tab.hostVisible = true;
  tab.bounds = {5, 6, 105, 56};
  FormPlacement floating;
  floating.docked = false;
  // The negative left edge must survive saving, as a form may float partly off the screen.
  floating.bounds = {-40, 30, 160, 130};
  floating.visible = false;
  FormPlacement panel;
  panel.site = DockSiteKind::Panel;
  panel.hostTag = kPanelRight;
  panel.orientation = 2;
  const std::pair<const char*, FormPlacement> forms[] = {{"tab", tab}, {"float", floating}, {"panel", panel}};
  // All three are saved before the first is loaded, so a section that disturbed another would be
  // noticed.
  for (const auto& [section, p] : forms) SaveFormPlacement(ini, section, p);
  for (const auto& [section, p] : forms) {
    FormPlacement back;
    ASSERT_TRUE(LoadFormPlacement(ini, section, back)) << section;
    EXPECT_EQ(back.docked, p.docked) << section;
    EXPECT_EQ(back.bounds, p.bounds) << section;
    EXPECT_EQ(back.visible, p.visible) << section;
    // A floating form has no dock site to compare; its "Dock Host" is stored as "0".
    if (!p.docked) continue;
    EXPECT_EQ(back.site, p.site) << section;
    EXPECT_EQ(back.hostTag, p.hostTag) << section;
  }
  FormPlacement back;
  LoadFormPlacement(ini, "tab", back);
  EXPECT_EQ(back.tabHostTag, kPanelBottom);
  EXPECT_EQ(back.hostBounds, tab.hostBounds);
  EXPECT_TRUE(back.hostVisible);
  EXPECT_EQ(ini.ReadString("float", "Dock Host"), "0");
  EXPECT_FALSE(LoadFormPlacement(ini, "missing", back));
}

TEST(Placement, AbsurdNumbersGiveNoSiteOrDefaults) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir.Write("desktops.ini",
                              "[a]\nDock Host=TPageControl\nDock Host Tag=2147483648\nWidth=-7\n"
                              "[b]\nDock Host=TPanel\nDock Host Tag=9\n[c]\nDock Host=TPanel\nDock Host Tag=1\n"
                              "Height=abc\nDock Tab Host Tag=-99\n"));
  FormPlacement p;
  // Loading still succeeds with damaged values. The tag is too large for a signed 32-bit number,
  // so there is no site, and the width of -7 becomes 200.
  ASSERT_TRUE(LoadFormPlacement(ini, "a", p));
  EXPECT_EQ(p.site, DockSiteKind::None);
  EXPECT_EQ(p.bounds.right - p.bounds.left, 200);
  ASSERT_TRUE(LoadFormPlacement(ini, "b", p));
  // Tag 9 names none of the panels, so the form gets no site.
  EXPECT_EQ(p.site, DockSiteKind::None);
  ASSERT_TRUE(LoadFormPlacement(ini, "c", p));
  EXPECT_EQ(p.site, DockSiteKind::Panel);
  EXPECT_EQ(p.hostTag, kPanelBottom);
  EXPECT_EQ(p.bounds.bottom - p.bounds.top, 200);
  // A tab host tag of -99 is brought to -1, while the panel's valid tag beside it is kept.
  EXPECT_EQ(p.tabHostTag, -1);
}

TEST(HostNumbers, FirstIsTwoAndRestoresRaiseTheCount) {
  HostNumbers numbers;
  EXPECT_EQ(numbers.NewHost(HostKind::Tabbed), 2);
  // Restoring host 7 makes 8 the next new number. Restoring 3 afterwards must not lower the count,
  // or numbers already in use would be given out again.
  numbers.Restored(HostKind::Tabbed, 7);
  EXPECT_EQ(numbers.NewHost(HostKind::Tabbed), 8);
  numbers.Restored(HostKind::Tabbed, 3);
  EXPECT_EQ(numbers.NewHost(HostKind::Tabbed), 9);
  // Each kind of host has its own count, so this one starts at 2 again.
  EXPECT_EQ(numbers.NewHost(HostKind::SideBySide), 2);
}

TEST(DockSites, HexDataAndBadValues) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "desktops.ini");
  DockSites sites;
  sites[kPanelBottom] = {640, 120, std::string("\x01\x02\xfe", 3)};
  SaveDockSites(ini, "Dock Sites", sites);
  EXPECT_EQ(ini.ReadString("Dock Sites", "Bottom Data"), "0102FE");
  // All sites are written, beginning with the left one, though only the bottom one was filled in.
  EXPECT_EQ(ini.ReadSection("Dock Sites").front(), "Left Width");
  const DockSites back = LoadDockSites(ini, "Dock Sites");
  EXPECT_EQ(back[kPanelBottom].data, sites[kPanelBottom].data);
  EXPECT_EQ(back[kPanelBottom].height, 120);

  // Text that is not hexadecimal loads as no data, and a negative width as 200.
  ini.WriteString("Dock Sites", "Bottom Data", "not hex");
  ini.WriteInteger("Dock Sites", "Left Width", -300);
  const DockSites bad = LoadDockSites(ini, "Dock Sites");
  EXPECT_TRUE(bad[kPanelBottom].data.empty());
  EXPECT_EQ(bad[kPanelLeft].width, 200);
}

TEST(HostCaption, JoinsVisibleClients) {
  EXPECT_EQ(HostCaption({"Output", "RAM"}), "Output, RAM");
  EXPECT_EQ(HostCaption({}), "");
}
