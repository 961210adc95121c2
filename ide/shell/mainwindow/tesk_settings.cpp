/*
 * Carries the IDE's session between runs: ReadSession turns the ini file into SessionSettings, and
 * SaveEnv writes them back at the close. Both have to agree on sections, keys and numbering,
 * because ReadNumberedKeys stops at the first missing number. The open files and the find history
 * therefore leave out entries the file cannot hold and number the rest without gaps. Recent lists
 * go through LoadMenuItems and SaveMenuItems, and the last two functions list the installed
 * compilers and pick one.
 */
#include "tesk_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/ini_file.h"
#include "platform/text.h"
#include "teskdll.h"

namespace shell {

namespace {

// Sizes beyond this are taken for a damaged file.
constexpr long long kLargestWindowSide = 100000;
// Recent-list counts beyond this are cut (the menus keep ten anyway).
constexpr long long kLargestListCount = 1000;

int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

// An integer within [low, high], else the default (and the key noted in `ignored`).
int ReadBounded(const plat::IniFile& ini, std::vector<std::string>& ignored, const char* section, const char* key,
                int def, long long low, long long high) {
  return int(plat::ReadIntegerInRange(ini, section, key, def, low, high, ignored));
}

std::vector<std::string> ReadNumberedKeys(const plat::IniFile& ini, const char* section, const std::string& prefix,
                                          long long count, int firstNumber) {
  std::vector<std::string> values;
  count = std::min(count, kLargestListCount);
  for (long long i = 0; i < count; ++i) {
    const std::string key = prefix + std::to_string(i + firstNumber);
    // The first gap ends the list, so too large a stored count adds no empty entries. The find
    // history, which has no count key, relies on this and passes the limit.
    if (!ini.ValueExists(section, key)) break;
    values.push_back(ini.ReadString(section, key));
  }
  return values;
}

}  // namespace

// The state is maximised, yet a rectangle is filled in too: three quarters of the screen, centred.
// A screen of 1920 x 1080 gives 1440 x 810 at left 240, top 135.
WindowPlacement DefaultPlacement(int screenWidth, int screenHeight) {
  WindowPlacement p;
  p.state = kWindowMaximised;
  p.height = RoundHalfEven(screenHeight * 0.75);
  p.width = RoundHalfEven(screenWidth * 0.75);
  p.top = std::max(0, (screenHeight - p.height) / 2);
  p.left = std::max(0, (screenWidth - p.width) / 2);
  return p;
}

SessionSettings ReadSession(const plat::IniFile& ini, int screenWidth, int screenHeight,
                            const std::string& installRoot) {
  SessionSettings s;
  s.compiler = ini.ReadString("compiler", "name", kDefaultCompiler);
  s.ribbonPage = ReadBounded(ini, s.ignored, "teskform", "menupage", kDefaultRibbonPage, 0, 9);
  s.debugDesktop = ini.ReadString("DESKTOP_LIST", "DEBUG_DESKTOP", kDefaultDebugDesktop);
  s.matchCase = ini.ReadBool("teskform-search", "matchcase", true);
  s.collapseMenu = ini.ReadBool("editOptions", "CollapsMenu", false);

  const WindowPlacement def = DefaultPlacement(screenWidth, screenHeight);
  s.window.height = ReadBounded(ini, s.ignored, "teskform", "height", def.height, 1, kLargestWindowSide);
  s.window.width = ReadBounded(ini, s.ignored, "teskform", "width", def.width, 1, kLargestWindowSide);
  // The fallback position is centred from the size just read, not from the default size: a stored
  // 800 x 600 without a position lands at left 560, top 240 on 1920 x 1080.
  const int defTop = std::max(0, (screenHeight - s.window.height) / 2);
  const int defLeft = std::max(0, (screenWidth - s.window.width) / 2);
  // Negative positions are accepted, since a screen left of or above the primary one has such
  // coordinates.
  s.window.top = ReadBounded(ini, s.ignored, "teskform", "top", defTop, -kLargestWindowSide, kLargestWindowSide);
  s.window.left = ReadBounded(ini, s.ignored, "teskform", "left", defLeft, -kLargestWindowSide, kLargestWindowSide);
  s.window.state = ReadBounded(ini, s.ignored, "teskform", "size", kWindowMaximised, 0, 2);

  s.lastProjectDir = ini.ReadString("lastproject", "dir");
  s.toolbarStyle = ReadBounded(ini, s.ignored, "LAST_STYLE", "TOOLBAR_STYLE", kDefaultToolbarStyle, 0, 10);
  s.classicMenus = ini.ReadInteger("EditOptions", "MenuStyle", 0) == 1;
  LoadMenuItems(s.reopenProjects, "reopen-prj-mru", ini);

  s.recallOpenFiles = ini.ReadBool("editoptions", "recall", true);
  s.userIni = ini.ReadBool("teskform", "userini", false);
  s.orderOpenFiles = ini.ReadBool("editoptions", "orderfiles", false);
  s.nagReadOnly = int(ini.ReadInteger("nags", "readonly", 0));
  s.nagOpenExample = int(ini.ReadInteger("nags", "openexample", 0));
  s.nagSaveDriver = int(ini.ReadInteger("nags", "savedriver", 0));

  s.openFiles = ReadNumberedKeys(ini, "openfiles", "f", ini.ReadInteger("openfiles", "count", 0), 1);
  s.projectFile = ini.ReadString("openfiles", "projectfile");
  s.unitFile = ini.ReadString("openfiles", "unitfile");
  s.currentFile = ini.ReadString("openfiles", "currentfile");

  // The folder names are appended directly, so installRoot has to end with a separator.
  s.includes = ini.ReadString("default", "includes", installRoot + "Devices/;" + installRoot + "Drivers/");
  s.defaultDir = ini.ReadString("default", "dir", installRoot + "Examples/");
  s.findHistory = ReadNumberedKeys(ini, "findhistory", "", kLargestListCount, 0);
  s.searchHistory = ReadNumberedKeys(ini, "SEARCH-MRU", "MRU_Item", ini.ReadInteger("SEARCH-MRU", "MRU_Count", 0), 0);
  return s;
}

namespace {
// Names a file or folder gave that cannot stand in the settings file (a line
// break) are left out of it, each listed once in `left`.
struct NameWriter {
  plat::IniFile& ini;
  std::vector<std::string> left;

  bool Fits(const std::string& name) {
    if (plat::IniCanHold(name)) return true;
    if (std::find(left.begin(), left.end(), name) == left.end()) left.push_back(name);
    return false;
  }
  // Deleting the key keeps a name from an earlier session from being read back in place of the one
  // that does not fit.
  void Write(const char* section, const std::string& key, const std::string& name) {
    if (Fits(name)) ini.WriteString(section, key, name);
    else ini.DeleteKey(section, key);
  }
};

void WriteSessionKeys(NameWriter& names, const SessionSettings& s, const SaveEnvParts& parts);
}  // namespace

// Runs in a fixed order: session keys, saveLastDesktop, afterClose, then the search history.
// Returns true only when both groups of writes reached the file and no name was left out, so false
// can also mean that everything but a name was saved.
bool SaveEnv(plat::IniFile& ini, const SessionSettings& s, const SaveEnvParts& parts, std::string& error) {
  ini.SetAutoSave(false);
  bool ok = true;
  // Runs a group of writes and lands them in the file; the first failure is
  // reported, and the close goes on with its other steps.
  auto write = [&](const std::function<void()>& writes) {
    try {
      writes();
      ini.UpdateFile();
    } catch (const plat::IniFileError& e) {
      if (ok) error = std::string("The settings were not saved: ") + e.what();
      ok = false;
    }
  };
  NameWriter names{ini, {}};
  write([&] { WriteSessionKeys(names, s, parts); });
  if (parts.saveLastDesktop) parts.saveLastDesktop();
  if (parts.afterClose) parts.afterClose();
  write([&] {
    const size_t count = std::min<size_t>(s.searchHistory.size(), 25);
    ini.WriteInteger("SEARCH-MRU", "MRU_Count", static_cast<long long>(count));
    for (size_t i = 0; i < count; ++i)
      ini.WriteString("SEARCH-MRU", "MRU_Item" + std::to_string(i), s.searchHistory[i]);
    // Clears the slots a shorter list no longer uses: with 3 texts, items 0 to 2 are written and 3
    // to 24 deleted.
    for (size_t i = count; i < 25; ++i) ini.DeleteKey("SEARCH-MRU", "MRU_Item" + std::to_string(i));
  });
  ini.SetAutoSave(true);
  if (!names.left.empty()) {
    error += std::string(ok ? "" : "\n") + "These names hold a line break and are not remembered:";
    for (const std::string& name : names.left) error += "\n" + plat::PrintableText(name);
  }
  return ok && names.left.empty();
}

namespace {
// Steps 1 to 11 of the close.
void WriteSessionKeys(NameWriter& names, const SessionSettings& s, const SaveEnvParts& parts) {
  plat::IniFile& ini = names.ini;
  ini.WriteBool("teskform-search", "matchcase", s.matchCase);
  ini.WriteString("DESKTOP_LIST", "DEBUG_DESKTOP", s.debugDesktop);
  ini.WriteInteger("teskform", "size", s.window.state);
  ini.WriteInteger("teskform", "menupage", s.ribbonPage);
  // A maximised window leaves the stored rectangle as it is, so the one last written remains for
  // ReadSession.
  if (s.window.state != kWindowMaximised) {
    ini.WriteInteger("teskform", "top", s.window.top);
    ini.WriteInteger("teskform", "left", s.window.left);
    ini.WriteInteger("teskform", "height", s.window.height);
    ini.WriteInteger("teskform", "width", s.window.width);
  }
  names.Write("lastproject", "dir", s.lastProjectDir);
  ini.WriteInteger("LAST_STYLE", "TOOLBAR_STYLE", s.toolbarStyle);
  if (parts.saveReopenFiles) parts.saveReopenFiles(ini);
  SaveMenuItems(s.reopenProjects, "reopen-prj-mru", ini);
  ini.WriteBool("editoptions", "recall", s.recallOpenFiles);
  ini.WriteBool("editoptions", "orderfiles", s.orderOpenFiles);
  ini.WriteBool("editOptions", "CollapsMenu", s.collapseMenu);
  ini.WriteBool("teskform", "userini", s.userIni);
  // Filtering comes before numbering, so count and keys agree: of three documents whose second
  // name does not fit, the count is 2 and the third becomes f2.
  std::vector<const OpenFileEntry*> kept;
  for (const OpenFileEntry& document : parts.documents)
    if (names.Fits(document.fileName)) kept.push_back(&document);
  ini.WriteInteger("openfiles", "count", static_cast<long long>(kept.size()));
  // Comes before the loop so that whatever the saveBookmarks calls put in this section survives,
  // while entries from earlier sessions go.
  ini.EraseSection("BOOKMARKS");
  for (size_t i = 0; i < kept.size(); ++i) {
    ini.WriteString("openfiles", "f" + std::to_string(i + 1), kept[i]->fileName);
    if (kept[i]->saveBookmarks) kept[i]->saveBookmarks(ini);
  }
  names.Write("openfiles", "projectfile", s.projectFile);
  names.Write("openfiles", "unitfile", s.unitFile);
  names.Write("openfiles", "currentfile", s.currentFile);
  names.Write("default", "includes", s.includes);
  names.Write("default", "dir", s.defaultDir);
  ini.WriteString("compiler", "name", s.compiler);
  // The number advances only for a text that is written, which avoids gaps. A text that does not
  // fit is not added to names.left, so SaveEnv does not report it.
  size_t found = 0;
  for (const std::string& text : s.findHistory)
    if (plat::IniCanHold(text)) ini.WriteString("findhistory", std::to_string(found++), text);
}

std::string WithoutAmpersands(const std::string& text) { return plat::ReplaceAll(text, "&", ""); }
}  // namespace

// Moves the entry to slot `first`, or inserts it there; earlier slots keep their contents. The
// comparison ignores case and ampersands, and the new spelling wins: adding "b" to A, B, C with
// `first` 0 gives b, A, C.
void AddRecentMenuItem(std::vector<std::string>& items, const std::string& text, size_t first) {
  const std::string entry = WithoutAmpersands(text);
  if (items.size() < first) items.resize(first);
  size_t found = items.size();
  for (size_t k = first; k < items.size(); ++k)
    if (plat::EqualsIgnoreCase(WithoutAmpersands(items[k]), entry)) {
      found = k;
      break;
    }
  // A new entry gets a fresh last slot while there is room; in a full list it reuses the last one,
  // so the oldest entry drops out.
  if (found == items.size()) {
    if (items.size() < first + kRecentMenuItems) items.emplace_back();
    found = items.size() - 1;
  }
  // Shifts from the back, so each entry is copied before its slot is overwritten.
  for (size_t k = found; k > first; --k) items[k] = items[k - 1];
  items[first] = entry;
}

void SaveMenuItems(const std::vector<std::string>& items, const std::string& section, plat::IniFile& ini,
                   size_t first) {
  // An entry that cannot stand in the file (a name with a line break) is left out.
  std::vector<std::string> kept;
  for (size_t i = first; i < items.size(); ++i)
    if (plat::IniCanHold(items[i])) kept.push_back(items[i]);
  ini.WriteInteger(section, "ITEM-COUNT", static_cast<long long>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) ini.WriteString(section, "ITEM-" + std::to_string(i), kept[i]);
}

void LoadMenuItems(std::vector<std::string>& items, const std::string& section, const plat::IniFile& ini,
                   size_t first) {
  const long long current = items.size() > first ? static_cast<long long>(items.size() - first) : 0;
  const long long count = std::clamp(ini.ReadInteger(section, "ITEM-COUNT", current), 0LL, kLargestListCount);
  // Reads from the last item down, because AddRecentMenuItem puts each one in front: C, B, A go in
  // and the list reads A, B, C.
  for (long long k = count - 1; k >= 0; --k) {
    const std::string text = ini.ReadString(section, "ITEM-" + std::to_string(k));
    if (!text.empty()) AddRecentMenuItem(items, text, first);
  }
}

// Each choice keeps its index in CompilerTable, which differs from its place in the list once a
// library is missing: with only entries 0 and 2 installed, place 1 holds index 2. kFamilies has to
// follow the table's order.
std::vector<CompilerChoice> AvailableCompilers(const std::function<bool(const std::string& code)>& libraryExists) {
  static const char* const kFamilies[kx::kCompilerLibraryCount] = {"12-bit core", "14-bit core", "PIC18",
                                                                   "YELM family", "SX",          "PIC24/dsPIC"};
  std::vector<CompilerChoice> choices;
  const auto& table = kx::CompilerTable();
  for (int i = 0; i < kx::kCompilerLibraryCount; ++i)
    if (libraryExists(table[size_t(i)].code))
      choices.push_back({i, table[size_t(i)].code, table[size_t(i)].code + " " + kFamilies[i]});
  return choices;
}

// Returns a place in `choices`, not a table index. An unknown code falls back to the first choice;
// -1 means an empty list and has to be checked before indexing.
int SelectCompilerItem(const std::vector<CompilerChoice>& choices, const std::string& code) {
  for (size_t i = 0; i < choices.size(); ++i)
    if (plat::EqualsIgnoreCase(choices[i].code, code)) return int(i);
  return choices.empty() ? -1 : 0;
}

}  // namespace shell
