#pragma once
// Desktops: named layouts of the main window kept in desktops.ini, listed
// in tesk.ini [DESKTOP_LIST].
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace shell {

constexpr const char* kLastDesktop = "LAST_DESKTOP_F4380F3D-2D3E-4DD7-9CBB-58BEBB589415-";
constexpr const char* kActiveDesktop = "ACTIVE_DESKTOP_1D76A8FE-A919-4800-89B0-29DF062679FF";
constexpr const char* kDefaultDesktop = "Default";
constexpr const char* kDefaultDebugDesktop = "Default Debugging";
constexpr const char* kDesktopsVersion = "1.1";

// The section prefix of a desktop: "DESKTOP__NAME__" + name.
std::string DesktopPrefix(const std::string& name);

// The navigator's panels whose tab the desktop records.
extern const char* const kNavigatorPanels[3];

// A first run: no [DESKTOP_LIST] in tesk.ini, no desktops.ini, or no
// version in it.
bool IsFirstDesktopRun(const plat::IniFile& settings, const plat::IniFile& desktops, bool desktopsFileExists);

// The listed names, DESKTOP1..COUNT in order (a missing key reads empty).
std::vector<std::string> LoadDesktopList(const plat::IniFile& settings);
// Appends the name unless one of DESKTOP1..COUNT already holds it
// (ignoring case); true when it was added.
bool AddDesktopName(plat::IniFile& settings, const std::string& name);
// Removes the listed name at `index` (0-based): COUNT drops by one and the
// later names move one key down; the last key stays in the file.
void DeleteDesktopName(plat::IniFile& settings, int index);
// The Desktops menu shows the list in reverse order.
std::vector<std::string> DesktopMenuOrder(const std::vector<std::string>& names);

// The shell's own keys of a saved desktop: the navigator panels' tab (all
// "-FLOATING" until the navigator exists), AUTO-HIDE and the version.
void WriteDesktopHeader(plat::IniFile& desktops, const std::string& name, bool autoHide);

// The choice dialog's start: the item at `index`, else (editable) the
// given text or (pick-only) the item equal to it, else the first item.
// Returns the index to select, or -1 with the text to show.
int SelectDesktopIndex(const std::vector<std::string>& names, bool editable, int index, const std::string& name);

}  // namespace shell
