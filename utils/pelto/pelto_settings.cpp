/*
 * Finds the settings file from the program's place on disk and moves view and font settings
 * between it and plain structs. The path lookup falls back step by step. The reading functions
 * replace missing or out-of-range values with usable ones, so a pinning value can serve as an
 * index. The two geometry functions are plain arithmetic and touch no window.
 */
#include "pelto_settings.h"

#include <algorithm>

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace pelto {

namespace {

const char* const kView = "Pelto-View";
const char* const kFont = "font";

// The slash goes first, so that FolderOf drops the last folder name.
std::string Parent(const std::string& folder) { return plat::FolderOf(plat::WithoutTrailingSlash(folder)); }

bool HasDll(const std::string& folder) { return plat::DirectoryExists(plat::JoinPath(folder, "dll")); }

}  // namespace

// Looks for a "dll" folder beside the program, then one level up; two levels up is the answer
// without a test.
std::string GetConverterRoot(const std::string& programPath) {
  const std::string folder = plat::FolderOf(programPath);
  if (HasDll(folder)) return folder;
  const std::string parent = Parent(folder);
  if (HasDll(parent)) return parent;
  return Parent(parent);
}

std::string GetConverterQuandelDir(const std::string& programPath) {
  const std::string root = GetConverterRoot(programPath);
  const std::string quandel = plat::JoinPath(root, "quandel/");
  return plat::DirectoryExists(quandel) ? quandel : root;
}

std::string GetConverterSettingsFile(const std::string& programPath, const std::string& userDataDir) {
  const std::string candidate = plat::JoinPath(userDataDir, "tesk.ini");
  // A missing userini key counts as true, so an existing user file is used until the key turns it
  // off.
  if (plat::FileExists(candidate) && plat::IniFile(candidate).ReadBool("teskform", "userini", true)) return candidate;
  return plat::JoinPath(GetConverterQuandelDir(programPath), "tesk.ini");
}

ViewSettings::ViewSettings() {
  for (int row = 1; row <= kRowCount; ++row) visible[row - 1] = RowOf(row).shownAtFirst;
}

ViewSettings ReadViewSettings(const std::string& file) {
  const plat::IniFile ini(file);
  ViewSettings view;
  const long long pin = ini.ReadInteger(kView, "Pinning", 0);
  // Range-checked before the cast, because the window uses the result as an index into five
  // actions: a stored 7 becomes None.
  view.pinning = pin >= 0 && pin <= 4 ? Pinning(pin) : Pinning::None;
  view.alwaysOnTop = ini.ReadBool(kView, "AlwaysOnTop", false);
  for (int row = 1; row <= kRowCount; ++row)
    view.visible[row - 1] = ini.ReadBool(kView, "Item" + std::to_string(row), view.visible[row - 1]);
  return view;
}

FontSettings ReadFontSettings(const std::string& file) {
  const plat::IniFile ini(file);
  FontSettings font;
  font.name = ini.ReadString(kFont, "name", "");
  // Clamped while still long long, so a huge number cannot wrap in the cast; a negative one
  // becomes 0.
  font.size = int(std::clamp<long long>(ini.ReadInteger(kFont, "size", 0), 0, 200));
  font.bold = ini.ReadBool(kFont, "bold", false);
  font.italic = ini.ReadBool(kFont, "italic", false);
  font.underline = ini.ReadBool(kFont, "underline", false);
  return font;
}

bool WriteViewSettings(const std::string& file, const ViewSettings& view, std::string& error) {
  try {
    plat::IniFile ini(file);
    ini.SetAutoSave(false);
    ini.WriteInteger(kView, "Pinning", int(view.pinning));
    ini.WriteBool(kView, "AlwaysOnTop", view.alwaysOnTop);
    for (int row = 1; row <= kRowCount; ++row) ini.WriteBool(kView, "Item" + std::to_string(row), view.visible[row - 1]);
    ini.UpdateFile();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

Rect SnapToCorner(const Rect& frame, const Rect& workArea, Pinning pinning) {
  if (pinning == Pinning::None) return frame;
  Rect placed = frame;
  const bool left = pinning == Pinning::UpperLeft || pinning == Pinning::LowerLeft;
  const bool top = pinning == Pinning::UpperLeft || pinning == Pinning::UpperRight;
  // With a work area from 0 to 1920 and a frame 320 wide, the right corners give x = 1600.
  placed.x = left ? workArea.x : workArea.x + workArea.width - frame.width;
  placed.y = top ? workArea.y : workArea.y + workArea.height - frame.height;
  return placed;
}

int ClientHeight(int statusBarHeight, int visibleRowsHeight, int workAreaHeight) {
  return std::min(statusBarHeight + visibleRowsHeight, workAreaHeight);
}

}  // namespace pelto
