#pragma once
// The docking rules of the IDE's tool windows without the windows: drop
// zones, the three dock panels' sizes, the placement keys of a form, the
// dock-site keys and the numbering of the tabbed and side-by-side hosts.
#include <array>
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace shell {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

// Zone codes: the alignment values top 1, bottom 2, left 3, right 4, client 5.
enum DockZoneCode { kZoneNone = 0, kZoneTop = 1, kZoneBottom = 2, kZoneLeft = 3, kZoneRight = 4, kZoneCentre = 5 };
struct DockZoneResult {
  int code = kZoneNone;
  Rect preview;
};
// The zone of a drop at (x, y) on a form of client size width × height.
DockZoneResult DockZone(int x, int y, int width, int height);
// A form restored into a side-by-side host goes beside the host's first form
// on the side its stored place lies (the edges are the last pixels inside):
// right, else left, else below, else above.
int SideOfPlace(const Rect& place, const Rect& first);

// The panels by their stored number (Tag).
enum DockPanel { kPanelLeft = 0, kPanelBottom = 1, kPanelRight = 2 };
constexpr int kPanelCount = 3;

// The three dock panels' sizes: the width of the left and right panel, the
// height of the bottom one; 0 while hidden.
class DockPanels {
 public:
  DockPanels();
  void SetMainClientSize(int width, int height);
  // Shows or hides a panel by the docking rules: a panel with more than one
  // visible client is not hidden; a shown panel takes its remembered size,
  // or a quarter of the main client's side when that is 1 or less.
  void Show(int panel, bool show);
  int Size(int panel) const { return panels_[size_t(panel)].size; }
  bool Shown(int panel) const { return Size(panel) > 1; }
  int Remembered(int panel) const { return panels_[size_t(panel)].remembered; }
  // A panel was resized (by its splitter or a restore).
  void Resized(int panel, int size);
  void SetVisibleClients(int panel, int count) { panels_[size_t(panel)].visibleClients = count; }
  int VisibleClients(int panel) const { return panels_[size_t(panel)].visibleClients; }

 private:
  struct Panel {
    int size = 0, remembered = 0, visibleClients = 0;
  };
  std::array<Panel, kPanelCount> panels_;
  int mainWidth_ = 0, mainHeight_ = 0;
};

// Where a form sits, as its placement section stores it.
enum class DockSiteKind { Floating, Panel, TabHost, ConjoinHost, Custom, None };
struct FormPlacement {
  bool docked = true;
  DockSiteKind site = DockSiteKind::None;
  int hostTag = 1;      // panel number or host number
  int tabHostTag = -1;  // where a tabbed host is docked: a panel, or -1 floating
  Rect hostBounds{200, 200, 400, 400};
  bool hostVisible = false;
  Rect bounds{200, 200, 400, 400};
  bool visible = true;
  int orientation = -1;  // written only when docked in a panel
};
void SaveFormPlacement(plat::IniFile& ini, const std::string& section, const FormPlacement& placement);
// False when the form is stored docked and its section is missing. Absurd
// values (negative sizes, numbers out of range, an unknown panel) read as
// the defaults, or as no site at all.
bool LoadFormPlacement(const plat::IniFile& ini, const std::string& section, FormPlacement& placement);

// Numbering of the hosts: each class counts from 1, a new host takes the
// next number (so the first is 2), a restored host raises the count.
enum class HostKind { Tabbed = 0, SideBySide = 1 };
class HostNumbers {
 public:
  int NewHost(HostKind kind) { return ++counters_[size_t(kind)]; }
  void Restored(HostKind kind, int number);
  int Counter(HostKind kind) const { return counters_[size_t(kind)]; }

 private:
  std::array<int, 2> counters_{1, 1};
};
// Host numbers above this are taken for a damaged file.
constexpr int kLargestHostNumber = 100000;

// The three panels' keys in a "Dock Sites" section.
struct DockSite {
  int width = 200, height = 200;
  std::string data;  // the panel's dock tree bytes
};
using DockSites = std::array<DockSite, kPanelCount>;
extern const char* const kPanelKeyNames[kPanelCount];  // "Left", "Bottom", "Right"
void SaveDockSites(plat::IniFile& ini, const std::string& section, const DockSites& sites);
// Missing or absurd sizes read 200; a " Data" value that is not hexadecimal
// reads as no bytes.
DockSites LoadDockSites(const plat::IniFile& ini, const std::string& section);

// A host's caption: the captions of its visible clients joined by ", ".
std::string HostCaption(const std::vector<std::string>& visibleClientCaptions);

// ---- the editor panel's dock site for floating editor windows
// The part of the editor panel, from its right edge, where a floating editor
// window docks, and the site's width once it holds the window.
int EditorSitePreviewWidth(int windowWidth, int panelWidth);
int EditorSiteDockedWidth(int windowWidth, int panelWidth);
// The floating site of the editor panel ("Dock Editor Window" when docked):
// 95 % of the main window's width and 80 % of its height, rounded, at the
// panel's screen position.
Rect FloatingEditorSite(int panelLeft, int panelTop, int mainWidth, int mainHeight);

}  // namespace shell
