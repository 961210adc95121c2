/*
 * Holds the docking rules that need no widgets: which zone of a form a point falls in, how large a
 * panel opens, and how placements and panel sites are written to and read from an ini section.
 * Callers pass plain numbers and rectangles and apply the results to their windows. Values read
 * back are range-checked as long long before they are narrowed to int, and bad ones are replaced
 * by defaults. Saving and loading share key names and site names, so a change to one side needs
 * the other.
 */
#include "tesk_docking.h"

#include <algorithm>
#include <cmath>

#include "platform/ini_file.h"
#include "platform/text.h"
#include "tesk_hex.h"

namespace shell {

namespace {
// The upper bound is excluded, so adjoining zones never both claim a point.
bool In(int v, int low, int high) { return v >= low && v < high; }
constexpr int kLargestSide = 100000;
}  // namespace

// Right is tested first, then left, then bottom; overlapping places fall through to top. One pixel
// of overlap is tolerated: beside a first form ending at 200, a left edge of 199 still counts as
// right.
int SideOfPlace(const Rect& place, const Rect& first) {
  if (place.left >= first.right - 1) return kZoneRight;
  if (place.right - 1 <= first.left) return kZoneLeft;
  if (place.top >= first.bottom - 1) return kZoneBottom;
  return kZoneTop;
}

// The side strips run the full height, so corners belong to left or right. For 100 by 50 the
// strips are 20 and 10 wide: (10, 5) is left, (50, 45) bottom and (50, 25) centre. Rounding
// leftovers go to the right and bottom strips. The rectangle returned is the area for the drop,
// larger than the strip that was hit.
DockZoneResult DockZone(int x, int y, int w, int h) {
  const int f = w / 5, g = h / 5;
  if (In(x, 0, f) && In(y, 0, h)) return {kZoneLeft, {0, 0, w / 2, h}};
  if (In(x, f, f * 4) && In(y, 0, g)) return {kZoneTop, {0, 0, w, h / 2}};
  if (In(x, f * 4, w) && In(y, 0, h)) return {kZoneRight, {w / 2, 0, w, h}};
  if (In(x, f, f * 4) && In(y, g * 4, h)) return {kZoneBottom, {0, h / 2, w, h}};
  if (In(x, f, f * 4) && In(y, g, g * 4)) return {kZoneCentre, {f, g, f * 4, g * 4}};
  return {};
}

// Size 1 counts as closed: the tests here and in the layout code treat only sizes above 1 as open.
DockPanels::DockPanels() { panels_[kPanelLeft].size = panels_[kPanelRight].size = 1; }

void DockPanels::SetMainClientSize(int width, int height) {
  mainWidth_ = width;
  mainHeight_ = height;
}

void DockPanels::Show(int panel, bool show) {
  Panel& p = panels_[size_t(panel)];
  if (!show) {
    // Hiding is refused while more than one form shows, so the caller has to look at the size
    // afterwards instead of assuming the panel closed.
    if (p.visibleClients > 1) return;
    if (p.size > 1) p.remembered = p.size;
    p.size = 0;
    return;
  }
  // A panel that never had a usable size opens at a quarter of the main window: a side panel in a
  // 1200 wide window gets 300. The main client size must be set beforehand for this to give a
  // useful value.
  if (p.remembered <= 1) p.remembered = (panel == kPanelBottom ? mainHeight_ : mainWidth_) / 4;
  p.size = p.remembered;
}

void DockPanels::Resized(int panel, int size) {
  Panel& p = panels_[size_t(panel)];
  p.size = size;
  // A resize to 0 or 1 closes the panel but keeps the earlier size for the next Show.
  if (size > 1) p.remembered = size;
}

namespace {

// These strings are the stored format and must match SiteOf exactly; sites without a name of their
// own are written as "custom".
const char* SiteName(DockSiteKind site) {
  switch (site) {
    case DockSiteKind::Panel: return "TPanel";
    case DockSiteKind::TabHost: return "TPageControl";
    case DockSiteKind::ConjoinHost: return "TConjoinDockHost";
    default: return "custom";
  }
}

DockSiteKind SiteOf(const std::string& name) {
  if (name == "TPanel") return DockSiteKind::Panel;
  if (name == "TPageControl") return DockSiteKind::TabHost;
  if (name == "TConjoinDockHost") return DockSiteKind::ConjoinHost;
  if (name == "custom") return DockSiteKind::Custom;
  return DockSiteKind::None;
}

void WriteBounds(plat::IniFile& ini, const std::string& section, const std::string& prefix, const Rect& r) {
  ini.WriteInteger(section, prefix + "Height", r.bottom - r.top);
  ini.WriteInteger(section, prefix + "Width", r.right - r.left);
  ini.WriteInteger(section, prefix + "Top", r.top);
  ini.WriteInteger(section, prefix + "Left", r.left);
}

// A missing, negative or oversized side becomes 200. Positions use the same fallback but admit
// negative values, since a window can stand left of or above the primary screen.
int ReadSide(const plat::IniFile& ini, const std::string& section, const std::string& key) {
  const long long v = ini.ReadInteger(section, key, 200);
  return v < 0 || v > kLargestSide ? 200 : int(v);
}

int ReadPosition(const plat::IniFile& ini, const std::string& section, const std::string& key) {
  const long long v = ini.ReadInteger(section, key, 200);
  return v < -kLargestSide || v > kLargestSide ? 200 : int(v);
}

Rect ReadBounds(const plat::IniFile& ini, const std::string& section, const std::string& prefix) {
  const int left = ReadPosition(ini, section, prefix + "Left"), top = ReadPosition(ini, section, prefix + "Top");
  // Sizes are stored, not far edges, so the edges are rebuilt here: left 50 with width 200 gives
  // right 250.
  return {left, top, left + ReadSide(ini, section, prefix + "Width"), top + ReadSide(ini, section, prefix + "Height")};
}

}  // namespace

void SaveFormPlacement(plat::IniFile& ini, const std::string& section, const FormPlacement& p) {
  ini.WriteBool(section, "Docked", p.docked);
  if (!p.docked) {
    ini.WriteInteger(section, "Dock Host", 0);
  } else {
    ini.WriteString(section, "Dock Host", SiteName(p.site));
    ini.WriteInteger(section, "Dock Host Tag", p.hostTag);
    if (p.site == DockSiteKind::TabHost) ini.WriteInteger(section, "Dock Tab Host Tag", p.tabHostTag);
    if (p.site == DockSiteKind::TabHost || p.site == DockSiteKind::ConjoinHost) {
      WriteBounds(ini, section, "Dock Host ", p.hostBounds);
      ini.WriteBool(section, "Dock Host Visible", p.hostVisible);
    }
  }
  WriteBounds(ini, section, "", p.bounds);
  ini.WriteBool(section, "Visible", p.visible);
  if (p.docked && p.site == DockSiteKind::Panel && p.orientation >= 0)
    ini.WriteInteger(section, "Orientation", p.orientation);
}

// Overwrites p completely, even when it returns false. Docked defaults to true, so a missing
// section gets past the floating case and is caught by the section test. A floating placement
// returns before the host keys are read.
bool LoadFormPlacement(const plat::IniFile& ini, const std::string& section, FormPlacement& p) {
  p = FormPlacement();
  p.bounds = ReadBounds(ini, section, "");
  p.visible = ini.ReadBool(section, "Visible", true);
  p.docked = ini.ReadBool(section, "Docked", true);
  if (!p.docked) {
    p.site = DockSiteKind::Floating;
    return true;
  }
  if (!ini.SectionExists(section)) return false;
  p.site = SiteOf(ini.ReadString(section, "Dock Host"));
  const long long tag = ini.ReadInteger(section, "Dock Host Tag", 1);
  const long long tabTag = ini.ReadInteger(section, "Dock Tab Host Tag", -1);
  // A panel tag indexes the panels and so has a tighter range than a host number.
  const bool panelTag = tag >= 0 && tag < kPanelCount;
  const bool hostTag = tag >= 0 && tag <= kLargestHostNumber;
  if ((p.site == DockSiteKind::Panel && !panelTag) || (p.site != DockSiteKind::Panel && !hostTag))
    p.site = DockSiteKind::None;  // a number out of reason: no site
  p.hostTag = p.site == DockSiteKind::None ? 1 : int(tag);
  p.tabHostTag = tabTag >= -1 && tabTag <= kLargestHostNumber ? int(tabTag) : -1;
  p.hostBounds = ReadBounds(ini, section, "Dock Host ");
  p.hostVisible = ini.ReadBool(section, "Dock Host Visible", false);
  const long long orientation = ini.ReadInteger(section, "Orientation", -1);
  p.orientation = orientation >= 0 && orientation <= 2 ? int(orientation) : -1;
  return true;
}

void HostNumbers::Restored(HostKind kind, int number) {
  int& counter = counters_[size_t(kind)];
  // The counter only rises and is capped: from 3, restoring 7 gives 7, and restoring 2 afterwards
  // leaves it at 7.
  counter = std::max(counter, std::min(number, kLargestHostNumber));
}

const char* const kPanelKeyNames[kPanelCount] = {"Left", "Bottom", "Right"};

void SaveDockSites(plat::IniFile& ini, const std::string& section, const DockSites& sites) {
  for (int i = 0; i < kPanelCount; ++i) {
    const std::string name = kPanelKeyNames[i];
    ini.WriteInteger(section, name + " Width", sites[size_t(i)].width);
    ini.WriteInteger(section, name + " Height", sites[size_t(i)].height);
    // The data can hold arbitrary bytes, so it is stored as hex text to fit on an ini line.
    ini.WriteString(section, name + " Data", EncodeHexText(sites[size_t(i)].data));
  }
}

DockSites LoadDockSites(const plat::IniFile& ini, const std::string& section) {
  DockSites sites;
  for (int i = 0; i < kPanelCount; ++i) {
    const std::string name = kPanelKeyNames[i];
    DockSite& site = sites[size_t(i)];
    site.width = ReadSide(ini, section, name + " Width");
    site.height = ReadSide(ini, section, name + " Height");
    DecodeHexText(ini.ReadString(section, name + " Data"), site.data);
  }
  return sites;
}

std::string HostCaption(const std::vector<std::string>& captions) {
  std::string text;
  for (const std::string& c : captions) text += (text.empty() ? "" : ", ") + c;
  return text;
}

int EditorSitePreviewWidth(int windowWidth, int panelWidth) { return std::min(windowWidth, panelWidth / 2 + 1); }

// The counterpart of the preview: just over half the panel is a minimum here and a maximum there.
// In a panel 1000 wide, an 800 wide window previews at 501 and docks at 800, while a 300 wide one
// previews at 300 and docks at 503.
int EditorSiteDockedWidth(int windowWidth, int panelWidth) { return std::max(windowWidth, panelWidth / 2 + 3); }

// Only the size follows the main window: 1000 by 500 gives a site of 950 by 400, placed at the
// panel's corner.
Rect FloatingEditorSite(int panelLeft, int panelTop, int mainWidth, int mainHeight) {
  return {panelLeft, panelTop, panelLeft + int(std::lround(mainWidth * 0.95)),
          panelTop + int(std::lround(mainHeight * 0.8))};
}

}  // namespace shell
