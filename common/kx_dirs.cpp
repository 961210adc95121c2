/*
 * Works out where the installation lives, which folder or file each feature uses, and how source
 * names turn into related names. All results rest on one shared State. GetInstallDir fills it
 * first: it finds the root, loads the folder overrides from directories.ini and points the
 * registry at its two files. The folder getters then derive paths from that root and remember
 * them, and the settings and device file choices build on those getters. ResetDirs drops the whole
 * state, while ClearUserDataDirCache drops just the user folder and the settings file chosen from
 * it.
 */
#include "kx_dirs.h"

#include <array>
#include <map>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace kx {

using plat::CreateDirectories;
using plat::DirectoryExists;
using plat::ExecutablePath;
using plat::FileExists;
using plat::FileModificationTime;
using plat::FindPathIgnoringCase;
using plat::FolderOf;
using plat::FullPath;
using plat::IniFile;
using plat::JoinPath;
using plat::ListFilesWithSuffix;
using plat::Registry;
using plat::RelativePath;
using plat::SetCurrentDirectory;
using plat::StartsWithIgnoreCase;
using plat::ToInternalPath;
using plat::Trim;
using plat::UpperCase;
using plat::UserConfigHome;
using plat::WithTrailingSlash;
using plat::WithoutTrailingSlash;


namespace {

enum Dir {
  kAppData, kExamples, kDrivers, kDevice, kDll, kDebug, kUtil, kQuandel, kVixc, kVoxbar,
  kWatch, kCaldra, kIde, kWizard, kBrevan, kDownload, kTemplate, kDirCount
};

// Indexed by Dir, so the order must match the enum entry for entry; a name out of place would send
// an override to another folder.
constexpr std::array<const char*, kDirCount> kKeys = {
    "appdata", "examples", "drivers", "device", "dll", "debug", "util", "quandel", "vixc",
    "voxbar", "watch", "caldra", "ide", "wizard", "brevan", "download", "template"};

struct State {
  std::string programPath;  // empty: the running program
  std::string root;
  std::array<std::string, kDirCount> dirs;
  bool iniFound = false;
  std::string settingsFile;
  std::string projectDir;
};

State& DirsState() {
  static State state;
  return state;
}

// An entry that is already filled is returned without calling compute. An empty result is not
// remembered, so it is computed again on the next call. The plain function pointer means the
// lambdas passed in cannot capture anything.
std::string Cached(Dir d, std::string (*compute)()) {
  std::string& v = DirsState().dirs[d];
  if (v.empty()) v = compute();
  return v;
}

// "/opt/vix/" gives "/opt" and "/vix" gives "/". A name without a slash comes back as it is.
std::string ParentFolder(const std::string& folder) {
  std::string f = WithoutTrailingSlash(folder);
  size_t p = f.find_last_of('/');
  if (p == std::string::npos) return f;
  return p == 0 ? "/" : f.substr(0, p);
}

void ReadDirectoriesIni(const std::string& root) {
  std::string file = JoinPath(root, "directories.ini");
  auto found = FindPathIgnoringCase(file);
  if (!found || !FileExists(*found)) return;
  DirsState().iniFound = true;
  IniFile ini(*found);
  // Keys missing from the section leave their entry empty, which lets Cached fill in the default
  // later.
  for (size_t i = 0; i < kDirCount; ++i)
    if (ini.ValueExists("dir", kKeys[i])) DirsState().dirs[i] = ToInternalPath(ini.ReadString("dir", kKeys[i]));
}

// Returns the path as spelled on disk, or an empty string when there is no such file. Callers use
// the empty result as their existence test.
std::string FileIn(const std::string& folder, const std::string& name) {
  auto found = FindPathIgnoringCase(JoinPath(folder, name));
  return found && FileExists(*found) ? *found : std::string();
}

}  // namespace

std::string GetInstallDir() {
  State& s = DirsState();
  if (!s.root.empty()) return s.root;
  std::string program = s.programPath.empty() ? ExecutablePath() : s.programPath;
  std::string root = LongPathName(FolderOf(program));
  // A program may sit in the root or one level below it. With /opt/vix/bin/tesk and no
  // /opt/vix/bin/dll, the root becomes /opt/vix/.
  if (!DirectoryExists(JoinPath(root, "dll"))) root = ParentFolder(root);
  // The root must be stored before the next two steps: DefaultUserDataDir calls GetInstallDir
  // again, and the filled root is what ends that recursion.
  s.root = WithTrailingSlash(root);
  ReadDirectoriesIni(s.root);
  Registry::SetFiles(DefaultUserDataDir() + "registry.ini", s.root + "registry.ini");
  return s.root;
}

std::string DefaultUserDataDir() {
  std::string root = GetInstallDir();
  // Program files are the folder that holds the installation.
  std::string pf = WithTrailingSlash(ParentFolder(root));
  // The root's last folder name is reused below the user's configuration folder: "/opt/vix/" has
  // the parent "/opt/", which leaves "vix/". If the parent is no prefix, the whole root without
  // its first character is used.
  std::string rel = (!pf.empty() && StartsWithIgnoreCase(root, pf)) ? root.substr(pf.size())
                                                                    : root.substr(root.empty() ? 0 : 1);
  if (rel.size() > 999) rel.resize(999);
  return WithTrailingSlash(UserConfigHome() + rel);
}

std::string GetUserDataDir() {
  // The root has to be known before Cached looks at the entry, because finding it loads a possible
  // "appdata" override. Otherwise the default computed here would replace the override.
  GetInstallDir();
  return Cached(kAppData, [] {
    std::string d = DefaultUserDataDir();
    if (!DirectoryExists(d)) CreateDirectories(d);
    // When the folder cannot be created, the installation folder serves as the user folder.
    return DirectoryExists(d) ? d : GetInstallDir();
  });
}

std::string GetExamplesDir() { return Cached(kExamples, [] { return GetInstallDir() + "Examples/"; }); }
std::string GetDriversDir() { return Cached(kDrivers, [] { return GetInstallDir() + "Drivers/"; }); }
std::string GetDevicesDir() { return Cached(kDevice, [] { return GetInstallDir() + "Devices/"; }); }
std::string GetDllDir() { return Cached(kDll, [] { return GetInstallDir() + "dll/"; }); }
std::string GetUtilDir() { return Cached(kUtil, [] { return GetInstallDir(); }); }
std::string GetQuandelDir() { return Cached(kQuandel, [] { return GetInstallDir(); }); }
std::string GetVixcDir() { return Cached(kVixc, [] { return GetInstallDir(); }); }
std::string GetVoxbarDir() { return Cached(kVoxbar, [] { return GetInstallDir(); }); }
std::string GetWatchDir() { return Cached(kWatch, [] { return GetDllDir(); }); }
std::string GetCaldraDir() { return Cached(kCaldra, [] { return GetInstallDir(); }); }
std::string GetIdeDir() { return Cached(kIde, [] { return GetInstallDir(); }); }
std::string GetWizardDir() { return Cached(kWizard, [] { return GetInstallDir(); }); }
std::string GetBrevanDir() { return Cached(kBrevan, [] { return GetInstallDir(); }); }
std::string GetTemplateDir() { return Cached(kTemplate, [] { return GetInstallDir() + "templates/"; }); }

std::string GetDownloadDir() {
  return Cached(kDownload, [] {
    std::string d = GetInstallDir() + "download/";
    // The download subfolder counts only if it holds the vixdownload program; otherwise the root
    // is used.
    return FileIn(d, "vixdownload").empty() ? GetInstallDir() : d;
  });
}

std::string GetDebuggerProfilesDir() { return GetUserDataDir() + "Debugger Profiles/"; }

std::string GetDebugDir() {
  // Loads directories.ini first, since this folder has no default and comes from there alone. An
  // empty value stays empty rather than becoming "/".
  GetInstallDir();
  const std::string& debug = DirsState().dirs[kDebug];
  return debug.empty() ? debug : WithTrailingSlash(debug);
}

bool DirectoriesIniFound() {
  GetInstallDir();
  return DirsState().iniFound;
}

// The user's file wins over the one in the Quandel folder. If neither exists, the user path is
// returned, though no file is there yet. The choice is remembered, so a file that appears later
// does not change it until the cache is cleared.
std::string GetSettingsFileName() {
  State& s = DirsState();
  if (!s.settingsFile.empty()) return s.settingsFile;
  std::string user = GetUserDataDir() + "tesk.ini";
  if (FileExists(user)) return s.settingsFile = user;
  std::string quandel = GetQuandelDir() + "tesk.ini";
  if (FileExists(quandel)) return s.settingsFile = quandel;
  return s.settingsFile = user;
}

std::string GetComPortPath(int number) { return plat::ComPortDevicePath(number, GetSettingsFileName()); }

std::vector<plat::ComPortEntry> ListComPorts() { return plat::ListComPorts(GetSettingsFileName()); }

std::string GetDesktopsFileName() { return FolderOf(GetSettingsFileName()) + "desktops.ini"; }

void ListDebuggerDrivers(std::vector<std::string>& list) {
  list.clear();
  const std::string debug = GetDebugDir();
  std::vector<std::string> folders;
  // Without a debug override the drivers are taken from the dll folder; with one, from its three
  // build subfolders.
  if (debug.empty())
    folders.push_back(GetDllDir());
  else
    for (const char* sub : {"VIXICD", "VIXMIRELO", "SIMDLL"}) folders.push_back(WithTrailingSlash(JoinPath(debug, sub)));
  for (const auto& folder : folders) {
    std::string actual = FindPathIgnoringCase(folder).value_or(folder);
    for (const auto& name : ListFilesWithSuffix(actual, ".so")) list.push_back(WithTrailingSlash(actual) + name);
  }
}

// Each of the two files is looked for in the user folder first and then in the util folder,
// independently of the other. The suffix goes into the common name: "x" gives devices4x.dat, and
// an empty suffix gives devices4.dat.
std::string BuildDeviceFileName(bool allowUpdate, std::string_view suffix) {
  const std::string update = "devices4p.dat";
  const std::string common = "devices4" + std::string(suffix) + ".dat";
  std::string user = GetUserDataDir();
  std::string p = FileIn(user, update).empty() ? GetUtilDir() : user;
  std::string d = FileIn(user, common).empty() ? GetUtilDir() : user;
  std::string updatePath = FileIn(p, update);
  std::string commonPath = FileIn(d, common);
  if (allowUpdate && !updatePath.empty()) {
    auto ut = FileModificationTime(updatePath);
    auto ct = commonPath.empty() ? std::nullopt : FileModificationTime(commonPath);
    // The update file wins when the common file is missing or strictly older; with equal times the
    // common file is kept.
    if (!ct || *ct < *ut) return updatePath;
  }
  // The path may name a file that does not exist, so callers have to check it, as
  // GetFamilyDeviceFileName does.
  return commonPath.empty() ? d + common : commonPath;
}

std::string GetDeviceFileName(bool allowUpdate) { return BuildDeviceFileName(allowUpdate, ""); }

std::string GetFamilyDeviceFileName(bool allowUpdate, char familyLetter) {
  std::string name = BuildDeviceFileName(allowUpdate, std::string(1, familyLetter));
  return FileExists(name) ? name : GetDeviceFileName(allowUpdate);
}

void SetProjectDir(std::string_view folder) {
  std::string f = ToInternalPath(folder);
  if (!f.empty() && f.back() != '/') f += '/';
  DirsState().projectDir = f;
  // A folder that does not exist is still remembered as the project, but the process stays in its
  // current folder. An empty name clears the project.
  if (!f.empty() && DirectoryExists(f)) SetCurrentDirectory(f);
}

const std::string& GetProjectDir() { return DirsState().projectDir; }

void StripAnnotation(std::string& name) {
  name = Trim(name);
  if (name.empty() || name.back() != ')') return;
  size_t open = name.rfind('(');
  if (open == std::string::npos) return;
  // Steps back one character to take the space before the parenthesis as well: in "main.c (3)" the
  // parenthesis is at 7, so erasing starts at 6 and leaves "main.c".
  size_t start = open == 0 ? 0 : open - 1;
  name.erase(start, 20);
}

void StripKnownExtension(std::string& name) {
  StripAnnotation(name);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  size_t len = name.size() - dot - 1;
  if (len < 1 || len > 4) return;
  // The dots on both sides force a whole match: "main.c" is probed as ".C.", while "x.co" gives
  // ".CO.", which is not in the list although COF and COD are.
  std::string probe = "." + UpperCase(name.substr(dot + 1)) + ".";
  static const std::string kKnown = ".C.H.O.INC.HEX.SYM.OSYM.PJT.COF.COD.LST.ESYM.RTF.TXT.";
  if (kKnown.find(probe) != std::string::npos) name.erase(dot);
}

std::string RelativeFileName(std::string_view name) {
  std::string n = ToInternalPath(name);
  StripAnnotation(n);
  const std::string& project = DirsState().projectDir;
  if (project.empty()) return n;
  return RelativePath(n, project);
}

// An extension outside the known list is kept and the new one added behind it: with "hex",
// "main.c" becomes "main.hex" but "notes.md" becomes "notes.md.hex". The extension may be given
// with or without its dot.
static std::string WithExtension(std::string_view name, std::string_view ext) {
  std::string n = ToInternalPath(name);
  StripKnownExtension(n);
  if (!ext.empty()) n += (ext[0] == '.' ? "" : ".") + std::string(ext);
  return n;
}

std::string RelativeFileWithExt(std::string_view name, std::string_view ext) {
  return RelativeFileName(WithExtension(name, ext));
}

std::string FileNameWithExt(std::string_view name, std::string_view ext) {
  return StripFolder(WithExtension(name, ext));
}

std::string StripFolder(std::string_view path) {
  size_t p = path.find_last_of("/\\:");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string FileExtOf(std::string_view path) {
  // Scans from the end, so a dot in a folder name is not taken for an extension: "a.b/c" gives an
  // empty result. The dot is left out and the extension is cut at 10 characters.
  for (size_t i = path.size(); i-- > 0;) {
    char c = path[i];
    if (c == '/' || c == '\\' || c == ':') return "";
    if (c == '.') return std::string(path.substr(i + 1, 10));
  }
  return "";
}

std::string LongPathName(std::string_view path) {
  std::string full = FullPath(ToInternalPath(path));
  if (full.size() <= 1) return full;
  std::string trimmed = WithoutTrailingSlash(full);
  // Takes the spelling found on disk; a path that does not exist is returned as typed, made
  // absolute and without its trailing slash.
  return FindPathIgnoringCase(trimmed).value_or(trimmed);
}

void ClearUserDataDirCache() {
  DirsState().dirs[kAppData].clear();
  // The settings file was chosen by way of the user folder, so it has to be chosen again too.
  DirsState().settingsFile.clear();
}

void ResetDirs(std::string programPath) {
  State& s = DirsState();
  s = State();
  // Set after the reset, which would otherwise wipe it.
  s.programPath = std::move(programPath);
}

}  // namespace kx
