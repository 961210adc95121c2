#pragma once
// Where the numeric converter keeps its settings, what it keeps (section
// "Pelto-View", read at start and written at close; section "font", only
// read) and where the window stands when pinned to a corner.
#include <array>
#include <string>

#include "pelto_convert.h"

namespace pelto {

// The installation root as the converter finds it from its program folder.
std::string GetConverterRoot(const std::string& programPath);
std::string GetConverterQuandelDir(const std::string& programPath);
// The settings file: the user's tesk.ini (the one the installation setup
// makes in `userDataDir`) when it exists and allows it ([teskform]
// userini), else the quandel folder's.
std::string GetConverterSettingsFile(const std::string& programPath, const std::string& userDataDir);

enum class Pinning { None = 0, UpperLeft, LowerLeft, UpperRight, LowerRight };

struct ViewSettings {
  Pinning pinning = Pinning::None;
  bool alwaysOnTop = false;
  std::array<bool, kRowCount> visible{};
  ViewSettings();
};

struct FontSettings {
  std::string name;  // empty: the window's own
  int size = 0;      // 0: the window's own
  bool bold = false, italic = false, underline = false;
};

ViewSettings ReadViewSettings(const std::string& file);
FontSettings ReadFontSettings(const std::string& file);
// False with `error` (naming the file) when it cannot be written.
bool WriteViewSettings(const std::string& file, const ViewSettings& view, std::string& error);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Top-left corner that puts `frame` into the pinned corner of `workArea`;
// the frame's own when not pinned.
Rect SnapToCorner(const Rect& frame, const Rect& workArea, Pinning pinning);
// The client height: the status bar and the visible rows, at most the
// work area's height.
int ClientHeight(int statusBarHeight, int visibleRowsHeight, int workAreaHeight);

}  // namespace pelto
