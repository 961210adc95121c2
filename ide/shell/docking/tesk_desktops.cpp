/*
 * Keeps the list of desktop names in the settings file and writes the header keys of a desktop in
 * the desktops file. Names are stored under keys numbered from 1 with a separate COUNT, while
 * callers use 0-based indexes. Adding and deleting both read the list through the same checked
 * count, so an unreasonable COUNT behaves like an empty list.
 */
#include "tesk_desktops.h"

#include "platform/ini_file.h"
#include "platform/text.h"

namespace shell {

namespace {
constexpr const char* kList = "DESKTOP_LIST";
// More listed desktops than this is a damaged file.
constexpr long long kMostDesktops = 1000;

long long ListCount(const plat::IniFile& settings) {
  const long long count = settings.ReadInteger(kList, "COUNT", 0);
  return count < 0 || count > kMostDesktops ? 0 : count;  // out of reason: a damaged list
}
std::string Key(long long n) { return "DESKTOP" + std::to_string(n); }
}  // namespace

const char* const kNavigatorPanels[3] = {"ID", "ProjectTab", "FilesToolPanel"};

std::string DesktopPrefix(const std::string& name) { return "DESKTOP__NAME__" + name; }

bool IsFirstDesktopRun(const plat::IniFile& settings, const plat::IniFile& desktops, bool desktopsFileExists) {
  return !settings.SectionExists(kList) || !desktopsFileExists || desktops.ReadString("version", "version").empty();
}

std::vector<std::string> LoadDesktopList(const plat::IniFile& settings) {
  std::vector<std::string> names;
  const long long count = ListCount(settings);
  for (long long n = 1; n <= count; ++n) names.push_back(settings.ReadString(kList, Key(n)));
  return names;
}

bool AddDesktopName(plat::IniFile& settings, const std::string& name) {
  for (const std::string& listed : LoadDesktopList(settings))
    if (plat::EqualsIgnoreCase(listed, name)) return false;
  const long long count = ListCount(settings);
  settings.WriteInteger(kList, "COUNT", count + 1);
  settings.WriteString(kList, Key(count + 1), name);
  return true;
}

void DeleteDesktopName(plat::IniFile& settings, int index) {
  const std::vector<std::string> names = LoadDesktopList(settings);
  if (index < 0 || size_t(index) >= names.size()) return;
  settings.WriteInteger(kList, "COUNT", static_cast<long long>(names.size()) - 1);
  // Index k counts from 0 and keys from 1, so writing names[k] under Key(k) moves it down by one.
  // Deleting index 0 of A, B, C writes B to DESKTOP1 and C to DESKTOP2.
  for (size_t k = size_t(index) + 1; k < names.size(); ++k)
    settings.WriteString(kList, Key(static_cast<long long>(k)), names[k]);
}

std::vector<std::string> DesktopMenuOrder(const std::vector<std::string>& names) {
  return {names.rbegin(), names.rend()};
}

void WriteDesktopHeader(plat::IniFile& desktops, const std::string& name, bool autoHide) {
  const std::string prefix = DesktopPrefix(name);
  for (const char* panel : kNavigatorPanels)
    desktops.WriteString(prefix, std::string(panel) + "_DockHost", "-FLOATING");
  desktops.WriteBool(prefix, "AUTO-HIDE", autoHide);
  desktops.WriteString("version", "version", kDesktopsVersion);
}

// A valid index wins over the name. Otherwise a listed name is matched ignoring case, even in an
// editable box; only unlisted, non-empty text there gives -1. What remains selects the first item,
// or -1 for an empty list.
int SelectDesktopIndex(const std::vector<std::string>& names, bool editable, int index, const std::string& name) {
  if (index >= 0 && size_t(index) < names.size()) return index;
  for (size_t i = 0; i < names.size(); ++i)
    if (plat::EqualsIgnoreCase(names[i], name)) return int(i);
  if (editable && !name.empty()) return -1;
  return names.empty() ? -1 : 0;
}

}  // namespace shell
