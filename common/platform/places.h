#pragma once
// The places of the Open and Save dialogs (the places bar) on the desktop:
// GTK's bookmarks file, which the desktop's file dialogs and file manager
// show in their sidebar, and which the suite's own file dialogs show too.
// Each line is a URL, optionally followed by a blank and a label. The
// suite's places are the lines whose label begins with kSuitePlaceLabel;
// every other line is the user's and is kept exactly as it is.
#include <string>
#include <vector>

namespace plat {

inline constexpr char kSuitePlaceLabel[] = "VIX ";
// Where the suite keeps its places bar in the registry stand-in (current
// user): "Place0" to "Place4" and "Ignore"; the second key's existence
// marks the bar as disabled.
inline constexpr char kPlacesBarKey[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ComDlg32\\VIXPlacesBar";
inline constexpr char kPlacesIgnoreKey[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ComDlg32\\VIXIgnore";

// $XDG_CONFIG_HOME/gtk-3.0/bookmarks (XDG_CONFIG_HOME defaulting to ~/.config).
std::string PlacesFile();

struct Place {
  std::string folder, label;
  bool suite = false;  // one of the suite's own places
};

// The places of the file that name a local folder ("file://" URLs); other
// lines are skipped. A missing file has none; false with the reason when
// the file exists but cannot be read.
bool ReadPlaces(const std::string& file, std::vector<Place>& places, std::string& error);

// Makes `folders` the suite's places, in their order after the user's lines
// (none: the suite's places are removed). Each gets the label
// kSuitePlaceLabel + the folder's name. False with the reason when the file
// cannot be written; it is then left as it was.
bool WriteSuitePlaces(const std::string& file, const std::vector<std::string>& folders, std::string& error);

// A folder as a "file://" URL (bytes outside the unreserved set and '/'
// percent-encoded), and back (empty when the text is no local file URL).
std::string FileUrl(const std::string& folder);
std::string FolderOfFileUrl(const std::string& url);

}  // namespace plat
