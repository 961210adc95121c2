#pragma once
// The IDE's session and options in tesk.ini: what the start reads (with the
// defaults of a first start) and what the close writes, in its order; the
// recent lists of the menus; the compiler box.
#include <functional>
#include <string>
#include <vector>

#include "tesk_desktops.h"

namespace plat {
class IniFile;
}

namespace shell {

// Window state codes of [teskform] size.
enum WindowStateCode { kWindowNormal = 0, kWindowMinimised = 1, kWindowMaximised = 2 };

struct WindowPlacement {
  int state = kWindowMaximised;
  int top = 0, left = 0, width = 0, height = 0;
};
// The first start's placement on a screen: three quarters of each side
// (rounded to nearest, ties to even), centred, never above or left of 0.
WindowPlacement DefaultPlacement(int screenWidth, int screenHeight);

constexpr int kDefaultRibbonPage = 4;  // "Compile "
constexpr int kDefaultToolbarStyle = 1;
constexpr const char* kDefaultCompiler = "DURN";

// One open document at close: its file and the bookmark writer, when it keeps
// bookmarks.
struct OpenFileEntry {
  std::string fileName;
  std::function<void(plat::IniFile&)> saveBookmarks;
};

// Everything of the shell's tesk.ini keys, as read at start and written at
// close.
struct SessionSettings {
  std::string compiler = kDefaultCompiler;
  int ribbonPage = kDefaultRibbonPage;
  WindowPlacement window;
  bool userIni = false;
  bool matchCase = true;
  bool collapseMenu = false;
  bool recallOpenFiles = true;
  bool orderOpenFiles = false;
  std::string lastProjectDir;
  int toolbarStyle = kDefaultToolbarStyle;
  bool classicMenus = false;  // the Editor Properties' menu style (written by that dialog)
  std::string debugDesktop = kDefaultDebugDesktop;
  std::vector<std::string> openFiles;  // f1..fN, as many as count says
  std::string projectFile, unitFile, currentFile;
  std::string includes, defaultDir;
  std::vector<std::string> reopenProjects;
  std::vector<std::string> findHistory;
  std::vector<std::string> searchHistory;
  int nagReadOnly = 0, nagOpenExample = 0, nagSaveDriver = 0;
  std::vector<std::string> ignored;  // the keys read out of range, each "[section] key=value (range)"
};

// Reads the settings; a missing key gives the default, and so does a value
// that is no number or a size out of reason, which `ignored` then names. `screen*` size the default window;
// `installRoot` ends with '/'.
SessionSettings ReadSession(const plat::IniFile& ini, int screenWidth, int screenHeight,
                            const std::string& installRoot);

// What the close writes besides the settings: the documents (their bookmark
// writers), the File pop-up's recent files, the steps that come between.
struct SaveEnvParts {
  std::vector<OpenFileEntry> documents;
  std::function<void(plat::IniFile&)> saveReopenFiles;  // the File pop-up's [reopen-mru]
  std::function<void()> saveLastDesktop;                // step 12
  std::function<void()> afterClose;                     // step 13: project list, exit tools
};
// Writes the keys in the close's order. The maximised window keeps the older
// top, left, height and width. Names that cannot stand in the file (a line
// break) are left out. Returns false with `error`, the message to show, when
// the file could not be written (what was written stays) or a name was left
// out.
bool SaveEnv(plat::IniFile& ini, const SessionSettings& settings, const SaveEnvParts& parts, std::string& error);

// ---- recent lists of the menus (the captions from `first` on)
constexpr int kRecentMenuItems = 10;
// Moves `text` (every '&' removed) to position `first`, matching an existing
// entry ignoring case; the list keeps at most `first` + 10 items. The text
// keeps its letter case (a file's path on Linux depends on it).
void AddRecentMenuItem(std::vector<std::string>& items, const std::string& text, size_t first = 0);
void SaveMenuItems(const std::vector<std::string>& items, const std::string& section, plat::IniFile& ini,
                   size_t first = 0);
void LoadMenuItems(std::vector<std::string>& items, const std::string& section, const plat::IniFile& ini,
                   size_t first = 0);

// ---- compiler box
struct CompilerChoice {
  int tableIndex = 0;
  std::string code;
  std::string caption;  // "LUSK 12-bit core"
};
// The entries whose library file exists, in table order.
std::vector<CompilerChoice> AvailableCompilers(const std::function<bool(const std::string& code)>& libraryExists);
// The item to select for a stored code: the matching entry, else the first
// available one (-1 when there is none).
int SelectCompilerItem(const std::vector<CompilerChoice>& choices, const std::string& code);

}  // namespace shell
