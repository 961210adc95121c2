/*
 * Ties the suite's file extensions to its programs, keeps its installation entries in the registry
 * store, and manages the places bar of the file dialogs. An association is written twice: as a
 * program id in the registry, which also remembers the former one, and as a default application in
 * mimeapps.list, which is the one read back. LoadRows turns that state into choices for the grid
 * and ApplyRows writes back the rows whose choice changed. The places bar is likewise loaded as
 * captions, saved as registry values, and then passed on as folders to the desktop's own places
 * file.
 */
#include "teskfileass.h"

#include <sys/stat.h>

#include <cctype>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace shell {

namespace {

using plat::Registry;
using plat::RegistryRoot;

// Each extension follows a mark that sets its kind: '.' is a source file, ';' and '/' are outputs
// that the ICD program can also open, and ':' is an output without that choice. The string must
// begin with a mark.
constexpr const char* kTable = ".C.H.PJT:LST:SYM:STA:TRE;HEX/COF/COD.RTF.RVF.DGR";
constexpr const char* kTeskEntry = "tesk.desktop";
constexpr const char* kIcdEntry = "vix-icd.desktop";
constexpr const char* kDefaults = "Default Applications";
constexpr const char* kPad = "   ";

std::string Upper(const std::string& s) { return plat::UpperCase(s); }
// Only `s` is converted, so `head` must be given in upper case.
bool StartsWith(const std::string& s, const char* head) { return Upper(s).rfind(head, 0) == 0; }

// Gives the extension with its dot, from the first dot on: "C" becomes ".C" and "main.c" becomes
// ".c".
std::string Dotted(std::string e) {
  const size_t dot = e.find('.');
  return dot == std::string::npos ? "." + e : e.substr(dot);
}

// The program part of a command: inside leading quotes, else up to the
// first blank; then its file name.
std::string ProgramPart(const std::string& command) {
  std::string p = command;
  if (!p.empty() && p[0] == '"') {
    const size_t close = p.find('"', 1);
    // The count close - 1 drops both quotes: "/x/edit" "%1" gives /x/edit, and NameOf then leaves
    // edit. Without a closing quote the rest of the text is taken.
    p = p.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    p = p.substr(0, p.find(' '));
  }
  return plat::NameOf(p);
}

std::string DesktopEntryOf(const std::string& progId) {
  if (progId.empty()) return "";
  // Must come before the "VIX." test, which would match this id too and send object files to the
  // wrong entry. Foreign ids pass through unchanged, since CurrentAssociation reports other
  // programs by their desktop entry name.
  if (StartsWith(progId, "VIX.OFILE")) return kIcdEntry;
  if (StartsWith(progId, "VIX.")) return kTeskEntry;
  return progId;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  plat::CreateDirectories(plat::FolderOf(path));
  return plat::WriteFileAtomically(path, text, error);
}

// The program of an Exec key: quoted only when it holds a reserved character.
std::string ExecProgram(const std::string& program) {
  if (program.find_first_of(" \t\"'\\><~|&;$*?#()`") == std::string::npos) return program;
  std::string quoted = "\"";
  for (char c : program) {
    // A '$' gets two backslashes because a desktop file is decoded twice: reading the value turns
    // them into one, and the Exec quoting rules then use that one to escape the character.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

std::string DesktopEntry(const std::string& name, const std::string& program, const std::string& mimeTypes) {
  // %F lets the desktop pass several selected files to one start of the program.
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nComment=" + name +
         " of the VIX C compiler suite\nExec=" + ExecProgram(program) +
         " %F\nTerminal=false\nCategories=Development;IDE;\nMimeType=" + mimeTypes + "\n";
}

}  // namespace

XdgFolders XdgFolders::FromEnvironment() { return {plat::UserDataHome(), plat::UserConfigHome()}; }

std::vector<AssociationRow> ExtensionTable() {
  std::vector<AssociationRow> rows;
  const std::string table = kTable;
  for (size_t i = 0; i < table.size();) {
    // Takes one mark, then the letters and digits up to the next. ";HEX" gives extension HEX with
    // `source` false and `offersIcd` true.
    const char mark = table[i++];
    std::string ext;
    while (i < table.size() && std::isalnum(uint8_t(table[i]))) ext += table[i++];
    AssociationRow r;
    r.extension = ext;
    r.source = mark == '.';
    r.offersIcd = mark == ';' || mark == '/';
    rows.push_back(r);
  }
  return rows;
}

std::string MimeTypeOf(const std::string& extension) { return "application/x-vix-" + plat::LowerCase(extension); }

// Reads the desktop's default, not the registry, so a change made outside the IDE is seen. The
// suite's entries are translated back to program ids; another program is returned as its entry
// name, and no default as an empty string. Table extensions are in upper case, so `e` must be as
// well.
std::string FileAssociations::CurrentAssociation(const std::string& extension) const {
  const std::string e = plat::UpperCase(Dotted(extension).substr(1));
  const std::string entry = plat::IniFile(MimeAppsFile()).ReadString(kDefaults, MimeTypeOf(e));
  // The value is a list in order of preference, separated by semicolons; only its first entry
  // counts.
  const std::string first = entry.substr(0, entry.find(';'));
  if (first == kTeskEntry) {
    for (const AssociationRow& r : ExtensionTable())
      if (r.extension == e) return r.ProgId();
    return "Vix.CSource";
  }
  if (first == kIcdEntry) return "Vix.OFile";
  return first;
}

void FileAssociations::SetDefault(const std::string& extension, const std::string& progId) {
  plat::IniFile apps(MimeAppsFile());
  const std::string mime = MimeTypeOf(plat::UpperCase(Dotted(extension).substr(1)));
  try {
    plat::CreateDirectories(xdg_.configHome);
    // An empty id removes the key instead of storing an empty entry, which leaves the choice to
    // the desktop.
    if (progId.empty()) apps.DeleteKey(kDefaults, mime);
    else apps.WriteString(kDefaults, mime, DesktopEntryOf(progId) + ";");
  } catch (const plat::IniFileError&) {
    // an unwritable mimeapps.list changes nothing; the registry keeps the choice
  }
}

void FileAssociations::SetFileAssociation(std::string extension, const std::string& progId) {
  const std::string key = Dotted(extension);
  // Must be read before SetDefault below changes the answer. It is saved as OldAssociation only
  // when it differs from the new id, so setting the same id twice doesn't overwrite the remembered
  // program.
  const std::string current = CurrentAssociation(key);
  if (!current.empty() && current != progId)
    Registry::WriteString(RegistryRoot::ClassesRoot, key, "OldAssociation", current);
  Registry::WriteString(RegistryRoot::ClassesRoot, key, "", progId);
  const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + key;
  // The per-user choice is blanked only where its key already exists; no key is created for it.
  if (Registry::KeyExists(RegistryRoot::CurrentUser, explorer))
    Registry::WriteString(RegistryRoot::CurrentUser, explorer, "Application", "");
  SetDefault(key, progId);
}

// Swaps the remembered program back in. Does nothing for an extension without a registry key; with
// no remembered program the association becomes empty.
void FileAssociations::RestoreOldAssociation(std::string extension) {
  const std::string key = Dotted(extension);
  if (!Registry::KeyExists(RegistryRoot::ClassesRoot, key)) return;
  const std::string current = CurrentAssociation(key);
  // Read before the next write replaces this value. A current program from outside the suite is
  // remembered in its place, while one of the suite's own ids isn't.
  const std::string old = Registry::ReadString(RegistryRoot::ClassesRoot, key, "OldAssociation");
  if (!current.empty() && Upper(current).find("VIX.") == std::string::npos)
    Registry::WriteString(RegistryRoot::ClassesRoot, key, "OldAssociation", current);
  Registry::WriteString(RegistryRoot::ClassesRoot, key, "", old);
  SetDefault(key, old);
}

// The indexes in a row are positions in its `choices`, which depend on what is offered. HEX with a
// foreign program gets TESK 0, ICD 1, that program 2 and none 3; C without one gets TESK 0 and
// none 1.
std::vector<AssociationRow> FileAssociations::LoadRows() const {
  std::vector<AssociationRow> rows = ExtensionTable();
  for (AssociationRow& r : rows) {
    r.choices = {"TESK" + std::string(kPad)};
    if (r.offersIcd) {
      r.icd = int(r.choices.size());
      r.choices.push_back("ICD" + std::string(kPad));
    }
    std::string current = CurrentAssociation(r.extension);
    if (StartsWith(current, "VIX.TESK")) current.clear();
    std::string other;
    // A foreign program in use now takes the place of the remembered one; otherwise OldAssociation
    // supplies the choice, if there is one.
    if (!current.empty() && !StartsWith(current, "VIX.")) other = current;
    else other = ProgramPart(Registry::ReadString(RegistryRoot::ClassesRoot, "." + r.extension, "OldAssociation"));
    if (!other.empty()) {
      r.other = int(r.choices.size());
      r.choices.push_back(other + kPad);
    }
    r.none = int(r.choices.size());
    r.choices.push_back("none");
    // The order matters: Vix.OFile also begins with "VIX.", so it is tested first, and on a row
    // without the ICD choice it falls through to TESK.
    if (current.empty()) r.shown = r.none;
    else if (StartsWith(current, "VIX.OFILE") && r.offersIcd) r.shown = r.icd;
    else if (StartsWith(current, "VIX.")) r.shown = 0;
    else r.shown = r.other;
  }
  return rows;
}

// `rows` must be as LoadRows gave them, with `chosen` in the same order; surplus entries of either
// are ignored. `shown` isn't updated here, so load the rows again before applying once more.
void FileAssociations::ApplyRows(const std::vector<AssociationRow>& rows, const std::vector<int>& chosen) {
  for (size_t i = 0; i < rows.size() && i < chosen.size(); ++i) {
    const AssociationRow& r = rows[i];
    const int c = chosen[i];
    if (c == r.shown) continue;
    if (c == r.icd) SetFileAssociation(r.extension, "Vix.OFile");
    else if (c == r.other) RestoreOldAssociation(r.extension);
    else if (c == r.none) SetFileAssociation(r.extension, "");
    else if (c == 0) SetFileAssociation(r.extension, r.ProgId());
  }
}

// Registers the types twice, as program ids in the registry and as desktop entries with a MIME
// package. Returns false with `error` set at the first file that can't be written; what was
// written before it stays.
bool FileAssociations::RegisterFileTypes(std::string& error) {
  const std::string ide = kx::GetIdeDir() + "tesk", icd = kx::GetUtilDir() + "icd";
  struct ProgId {
    const char* id;
    const char* text;
    bool perceived;
    std::string icon, program;
  };
  const ProgId ids[] = {{"Vix.CSource", "C Source File", true, ide + ",0", ide},
                        {"Vix.COutput", "C Output File", true, kx::GetQuandelDir() + "outputico.dat,0", ide},
                        {"Vix.OFile", "C Object File", false, icd + ",0", icd}};
  for (const ProgId& p : ids) {
    Registry::WriteString(RegistryRoot::ClassesRoot, p.id, "", p.text);
    if (p.perceived) Registry::WriteString(RegistryRoot::ClassesRoot, p.id, "PerceivedType", "text");
    Registry::WriteString(RegistryRoot::ClassesRoot, std::string(p.id) + "\\DefaultIcon", "", p.icon);
    Registry::WriteString(RegistryRoot::ClassesRoot, std::string(p.id) + "\\Shell\\Open\\Command", "",
                          "\"" + p.program + "\" \"%1\"");
  }
  std::string types, icdTypes,
      xml =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const AssociationRow& r : ExtensionTable()) {
    const std::string mime = MimeTypeOf(r.extension);
    types += mime + ";";
    if (r.offersIcd) icdTypes += mime + ";";
    // Types without the ICD choice are declared as plain text, so text editors are offered for
    // them too. HEX, COF and COD are left out of that.
    xml += "  <mime-type type=\"" + mime + "\">\n    <comment>" + (r.source ? "C Source File" : "C Output File") +
           " (." + r.extension + ")</comment>\n" + (r.offersIcd ? "" : "    <sub-class-of type=\"text/plain\"/>\n") +
           "    <glob pattern=\"*." + plat::LowerCase(r.extension) + "\"/>\n  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  const std::string apps = xdg_.dataHome + "applications/";
  if (!WriteText(apps + kTeskEntry, DesktopEntry("TESK", ide, types), error) ||
      !WriteText(apps + kIcdEntry, DesktopEntry("ICD", icd, icdTypes), error) ||
      !WriteText(xdg_.dataHome + "mime/packages/vix-suite.xml", xml, error))
    return false;
  plat::Process update;  // the MIME cache; without the tool the globs still serve
  if (update.Start("update-mime-database", {xdg_.dataHome + "mime"})) update.Wait();
  return true;
}

bool CreateProjectsFolder(const std::string& folder, std::string& error) {
  const std::string f = plat::WithTrailingSlash(plat::ToInternalPath(folder));
  // mkdir makes one level only, so the parent must exist. A failure is accepted when the folder is
  // already there.
  if (::mkdir(plat::WithoutTrailingSlash(f).c_str(), 0755) != 0 && !plat::DirectoryExists(f)) {
    error = "The folder " + f + " could not be created";
    return false;
  }
  const std::string icon = kx::GetQuandelDir() + "projectsico.dat";
  std::string bytes;
  // A missing icon is skipped, but one that exists and can't be copied makes the whole call fail.
  if (plat::FileExists(icon) &&
      !(plat::ReadWholeFile(icon, bytes, error) && plat::WriteFileAtomically(f + "Projects.ico", bytes, error)))
    return false;
  return plat::WriteFileAtomically(
      f + "desktop.ini",
      "[.ShellClassInfo]\r\nIconFile=projects.ico\r\nIconIndex=0\r\nInfoTip=VIX C Compiler Projects\r\n", error);
}

void SynchronizeRegistry() {
  const std::string root = kx::GetInstallDir();
  Registry::WriteString(RegistryRoot::LocalMachine, "\\Software\\VIX, Inc.\\TESK", "InstallDir", root);
  const std::string paths = "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  Registry::WriteString(RegistryRoot::LocalMachine, paths + "VIXC.EXE", "", root + "vixc");
  Registry::WriteString(RegistryRoot::LocalMachine, paths + "TESK.EXE", "", root + "tesk");
}

std::vector<std::string> LocationValues() {
  const std::string paths = "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  // A missing key gives an empty string, while an existing one gives at least the padding, so the
  // two can be told apart.
  auto appPath = [&paths](const char* program) {
    const std::string key = paths + program;
    return Registry::KeyExists(RegistryRoot::LocalMachine, key)
               ? kPad + Registry::ReadString(RegistryRoot::LocalMachine, key, "")
               : std::string();
  };
  return {kx::GetInstallDir(),
          Registry::ReadString(RegistryRoot::LocalMachine, "\\Software\\VIX, Inc.\\TESK", "InstallDir"),
          appPath("VIXC.EXE"), appPath("TESK.EXE"), kx::GetSettingsFileName()};
}

// ---- the places bar

namespace {

using plat::kPlacesBarKey;
using plat::kPlacesIgnoreKey;

// The folders of the "(C" entries, in the form Apply writes them.
std::string SuiteFolder(int index, const std::string& projectDir) {
  switch (index) {
    case 0: return plat::WithTrailingSlash(projectDir);
    case 1: return kx::GetExamplesDir();
    case 2: return kx::GetDriversDir();
    default: return kx::GetDevicesDir();
  }
}

// The number after `mark` ("(C" or "(W") up to ")", -1 without one.
int EntryNumber(const std::string& text, const char* mark) {
  const size_t at = text.find(mark);
  if (at == std::string::npos) return -1;
  long long n = -1;
  const size_t end = text.find(')', at);
  // For "Fonts  (W20)" `at` is 7 and `end` 11, so the two characters from position 9 are read,
  // giving 20.
  return plat::ParseInteger(text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2), n)
             ? int(n)
             : -1;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// `entries` are positions in PlaceChoices, not the numbers in the captions: 11 is "Recent Files
// (W8)".
PlacesBar BarOf(const int (&entries)[kPlaceCount], bool enabled) {
  PlacesBar bar;
  for (int i = 0; i < kPlaceCount; ++i) bar.places[i] = PlaceChoices()[size_t(entries[i])];
  bar.enabled = enabled;
  return bar;
}

}  // namespace

// These captions are data as well as text. The "(C" and "(W" tags are parsed on saving and
// searched on loading, and the default bars and the first four entries are addressed by position,
// so reordering changes their meaning.
const std::vector<std::string>& PlaceChoices() {
  static const std::vector<std::string> choices = {"PIC C Projects  (C0)",
                                                   "PIC C Examples  (C1) ",
                                                   "PIC C Drivers  (C2) ",
                                                   "PIC C Devices  (C3) ",
                                                   "Desktop  (W0)",
                                                   "Programs folder on Start menu  (W2) ",
                                                   "Control Panel   (W3)",
                                                   "Printers  (W4)",
                                                   "My Documents  (W5)",
                                                   "Favorites  (W6)",
                                                   "Startup folder on Start menu  (W7) ",
                                                   "Recent Files  (W8)",
                                                   "Send To  (W9)",
                                                   "Recycle Bin  (W10)",
                                                   "Start menu  (W12)",
                                                   "My Computer  (W17)",
                                                   "My Network Places (W18) ",
                                                   "Fonts  (W20)"};
  return choices;
}

PlacesBar TeskDefaultPlaces() { return BarOf({0, 1, 11, 16, 15}, true); }
PlacesBar WindowsDefaultPlaces() { return BarOf({11, 4, 8, 16, 15}, false); }

PlacesBar LoadPlacesBar(const std::string& projectDir) {
  using plat::Registry;
  using plat::RegistryRoot;
  PlacesBar bar;
  // The bar counts as enabled only with its own key present and the ignore key absent.
  bar.enabled = !Registry::KeyExists(RegistryRoot::CurrentUser, kPlacesIgnoreKey) &&
                Registry::KeyExists(RegistryRoot::CurrentUser, kPlacesBarKey);
  for (int n = 0; n < kPlaceCount; ++n) {
    const std::string value =
        Registry::ReadString(RegistryRoot::CurrentUser, kPlacesBarKey, "Place" + std::to_string(n));
    // One empty slot discards the slots already read and gives the Windows defaults for the whole
    // bar; only the enabled state found above is kept.
    if (value.empty()) {
      const bool enabled = bar.enabled;
      bar = WindowsDefaultPlaces();
      bar.enabled = enabled;
      return bar;
    }
    if (IsNumber(value)) {
      for (const std::string& entry : PlaceChoices())
        if (entry.find("(W" + value + ")") != std::string::npos) {
          bar.places[n] = entry;
          break;
        }
      continue;
    }
    // A path is shown as it stands unless it equals a suite folder, ignoring case; then that
    // folder's caption replaces it, so saving follows the folder if it moves.
    bar.places[n] = value;
    for (int c = 0; c < 4; ++c)
      if (plat::UpperCase(value) == plat::UpperCase(SuiteFolder(c, projectDir)))
        bar.places[n] = PlaceChoices()[size_t(c)];
  }
  return bar;
}

// Of the numbered places only 0 and 5 have a folder here. The others give an empty string, and
// ApplyStoredPlaces leaves them out.
std::string FolderOfPlace(const std::string& value) {
  if (!IsNumber(value)) return value;
  const std::string home = plat::WithTrailingSlash(plat::UserHome());
  if (value == "0") return home + "Desktop";
  if (value == "5") return home + "Documents";
  return "";
}

bool ApplyStoredPlaces(bool remove, std::string& error) {
  using plat::Registry;
  using plat::RegistryRoot;
  std::vector<std::string> folders;
  const bool shown = Registry::KeyExists(RegistryRoot::CurrentUser, kPlacesBarKey) &&
                     !Registry::KeyExists(RegistryRoot::CurrentUser, kPlacesIgnoreKey);
  // With `remove`, or with the bar switched off, the loop doesn't run and an empty list is passed
  // on.
  for (int n = 0; shown && !remove && n < kPlaceCount; ++n) {
    const std::string folder =
        FolderOfPlace(Registry::ReadString(RegistryRoot::CurrentUser, kPlacesBarKey, "Place" + std::to_string(n)));
    if (!folder.empty()) folders.push_back(folder);
  }
  return plat::WriteSuitePlaces(plat::PlacesFile(), folders, error);
}

bool SavePlacesBar(const PlacesBar& bar, const std::string& projectDir, std::string& error) {
  using plat::Registry;
  using plat::RegistryRoot;
  for (int n = 0; n < kPlaceCount; ++n) {
    const std::string& box = bar.places[n];
    std::string value = box;
    // A caption with a "(W" tag is stored as its number, one with "(C0)" to "(C3)" as the folder's
    // path, and other text unchanged as a path typed by the user.
    if (const int w = EntryNumber(box, "(W"); w >= 0) value = std::to_string(w);
    else if (const int c = EntryNumber(box, "(C"); c >= 0 && c < 4) value = SuiteFolder(c, projectDir);
    Registry::WriteString(RegistryRoot::CurrentUser, kPlacesBarKey, "Place" + std::to_string(n), value);
  }
  Registry::WriteString(RegistryRoot::CurrentUser, kPlacesBarKey, "Ignore", bar.enabled ? "0" : "1");
  if (bar.enabled) Registry::DeleteKey(RegistryRoot::CurrentUser, kPlacesIgnoreKey);
  else Registry::WriteString(RegistryRoot::CurrentUser, kPlacesIgnoreKey, "", "");
  // Must come last, since it reads the slots and both keys back from the registry.
  return ApplyStoredPlaces(false, error);
}

}  // namespace shell
