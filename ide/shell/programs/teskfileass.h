#pragma once
// File associations: the suite's file types tied to the IDE. The choices
// and the swaps of the replaced association work on the registry stand-in
// (ProgIDs under the classes root, "OldAssociation"); the current default
// of each type lives where the desktop keeps it, the XDG way: a desktop
// entry for tesk (and one for icd), our own MIME type per extension and the
// defaults in mimeapps.list.
#include <string>
#include <vector>

namespace shell {

// Where the XDG files go; the defaults follow $XDG_DATA_HOME and
// $XDG_CONFIG_HOME.
struct XdgFolders {
  std::string dataHome, configHome;  // with a trailing '/'
  static XdgFolders FromEnvironment();
};

// One row of the extension table (".C.H.PJT:LST:SYM:STA:TRE;HEX/COF/COD.RTF.RVF.DGR").
struct AssociationRow {
  std::string extension;  // without the dot
  bool source = false;    // the IDE's choice writes "Vix.CSource", else "Vix.COutput"
  bool offersIcd = false;
  std::vector<std::string> choices;
  int shown = 0;  // the choice shown when the dialog opened
  int icd = -1, other = -1, none = -1;
  std::string ProgId() const { return source ? "Vix.CSource" : "Vix.COutput"; }
};
std::vector<AssociationRow> ExtensionTable();
// Our MIME type of an extension ("application/x-vix-cof").
std::string MimeTypeOf(const std::string& extension);

class FileAssociations {
 public:
  explicit FileAssociations(XdgFolders folders) : xdg_(std::move(folders)) {}
  // The rows with their choices and the choice now current.
  std::vector<AssociationRow> LoadRows() const;
  // Applies each row whose choice differs from the one it opened with.
  void ApplyRows(const std::vector<AssociationRow>& rows, const std::vector<int>& chosen);

  // The current association of an extension as a ProgID (our desktop
  // entries map back to our ProgIDs, another program's to its desktop id);
  // empty for none.
  std::string CurrentAssociation(const std::string& extension) const;
  void SetFileAssociation(std::string extension, const std::string& progId);
  void RestoreOldAssociation(std::string extension);
  // The ProgIDs, the desktop entries and the MIME types; false with
  // `error` when a file could not be written.
  bool RegisterFileTypes(std::string& error);
  const XdgFolders& Folders() const { return xdg_; }
  std::string MimeAppsFile() const { return xdg_.configHome + "mimeapps.list"; }

 private:
  void SetDefault(const std::string& extension, const std::string& progId);
  XdgFolders xdg_;
};

// The places bar of the Open and Save dialogs: five place boxes, each one of
// PlaceChoices() or a folder, kept in the registry stand-in's
// "VIXPlacesBar" and shown on the desktop as the suite's places in GTK's
// bookmarks file (plat::WriteSuitePlaces), which the suite's own file
// dialogs show too.
constexpr int kPlaceCount = 5;
const std::vector<std::string>& PlaceChoices();
struct PlacesBar {
  std::string places[kPlaceCount];  // as the place boxes show them
  bool enabled = false;
};
// The stored bar as the boxes show it: the suite's folders as their
// "(C" entries, numbers as their "(W" entries; with Place0 missing, the
// "Windows Default" bar.
PlacesBar LoadPlacesBar(const std::string& projectDir);
PlacesBar TeskDefaultPlaces();
PlacesBar WindowsDefaultPlaces();
// Stores the bar (the boxes' entries as folders and numbers, "Ignore" and
// "VIXIgnore") and applies it to the desktop; false with `error` when the
// bookmarks file could not be written.
bool SavePlacesBar(const PlacesBar& bar, const std::string& projectDir, std::string& error);
// The desktop's places of the stored bar (the IDE's start), or none
// (`remove`: the IDE's end, the user's own places alone again).
bool ApplyStoredPlaces(bool remove, std::string& error);
// The folder of a stored place value: a folder as it stands, a Windows
// special folder's number as the desktop's folder for it (Desktop,
// Documents); "" for the special folders the desktop lists by itself.
std::string FolderOfPlace(const std::string& value);

// Creates the project folder with its desktop.ini (and the icon when the
// installation has one); the folder stays writable. False with `error`.
bool CreateProjectsFolder(const std::string& folder, std::string& error);
// "Synchronize Registry": the installation root and the programs' paths.
void SynchronizeRegistry();
// The location page's values: installation root, registry install folder,
// the two App Paths (after three blanks), the settings file.
std::vector<std::string> LocationValues();

}  // namespace shell
