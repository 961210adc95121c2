/*
 * Prepares an installation for its user in a single pass of ordered steps, logging progress and
 * recording the failures it handles instead of stopping at them. The user data folder is settled
 * first, because the paths of tesk.ini and vixc.ini are built from it, and older settings are
 * brought in before new files are created. The installed families then decide the last part: a
 * lone QUIST gets its programmer linked, while other sets go through the old debugger check. The
 * console variant answers the questions without waiting for input, so the same steps can run
 * unattended.
 */
#include "vixc_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "kx_dirs.h"
#include "kx_filetypes.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/registry.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace vixc {

using plat::CopyFileNoReplace;
using plat::CreateDirectories;
using plat::DirectoryExists;
using plat::EqualsIgnoreCase;
using plat::FileExists;
using plat::FindPathIgnoringCase;
using plat::FolderOf;
using plat::FullPath;
using plat::GetEnv;
using plat::IniFile;
using plat::IniFileError;
using plat::JoinPath;
using plat::PathExists;
using plat::ToInternalPath;
using plat::UpperCase;
using plat::UserHome;
using plat::WithTrailingSlash;
using plat::WithoutTrailingSlash;
using plat::WriteFileAtomically;

namespace {

// Which file type each extension opens as: the character before an
// extension selects it ("." source, ":" output, ";" or "/" object file).
constexpr char kExtensionTable[] = ".C.H.PJT:LST:SYM:STA:TRE;HEX/COF/COD.RTF.RVF.DGR";

// Callers pass a character that IsMark accepts, so the default case stands for ";" and "/". In
// kExtensionTable, LST follows ":" and opens as an output file, while COF follows "/" and opens as
// an object file.
const char* FileTypeOfMark(char mark) {
  switch (mark) {
    case '.': return kx::kSourceFileType;
    case ':': return kx::kOutputFileType;
    default: return kx::kObjectFileType;
  }
}

bool IsMark(char c) { return c == '.' || c == ':' || c == ';' || c == '/'; }

// The file as it is named in a folder, matched ignoring case; "" when the
// folder holds no such file.
std::string ExistingFile(const std::string& folder, const std::string& name) {
  // A match counts only when FileExists confirms it, so callers can take a non-empty result as a
  // file to move or delete.
  auto found = FindPathIgnoringCase(JoinPath(folder, name));
  return found && FileExists(*found) ? *found : "";
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Replaces the first occurrence of `from`, when there is one.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// Opening and closing quotes become the same character: "/p" "%c" is stored as {/p{ {%c{.
std::string EncodeToolCommand(const std::string& command) { return plat::ReplaceAll(command, "\"", "{"); }

void ConsoleSetup::Add(const std::string& line) { std::printf("%s\n", line.c_str()); }

// Reads no input. With this answer SetupFileTypes makes no associations and the old debugger files
// stay.
bool ConsoleSetup::Confirm(const std::string& question) {
  std::printf("%s No\n", question.c_str());
  return false;
}

void ConsoleSetup::Inform(const std::string& message) { std::printf("%s\n", message.c_str()); }

// The empty result equals a cancelled dialog, so FindSxKeyFolder ends up with an empty folder.
std::string ConsoleSetup::LocateFile(const std::string& title, const std::string&) {
  std::printf("%s: no file chosen\n", title.c_str());
  return "";
}

// The log and the questions are held by reference and must outlive this object. The user folder
// stays empty until EnsureUserDataDir fills it, so SettingsFile gives no usable path before that
// step.
InstallationSetup::InstallationSetup(SetupLog& log, SetupQuestions& questions,
                                     std::vector<std::string> installed_families)
    : log_(log), questions_(questions), families_(std::move(installed_families)), root_(kx::GetInstallDir()) {}

bool InstallationSetup::RunSetup() {
  if (ran_) return false;
  // Set before the steps rather than after them, so a call that arrives while a step is still
  // logging returns false instead of starting the steps again.
  ran_ = true;
  log_.Add("Install DIR: " + root_);
  EnsureUserDataDir();
  // Has to come before EnsureSettingsFile: MoveSettingsFile leaves an existing target alone, so a
  // newly created tesk.ini would keep the older one from being taken over.
  MoveOlderSettings();
  EnsureSettingsFile();
  SetupProjectsFolder();
  SetupFileTypes();
  // Both branches create vixc.ini, since SetupSxKey calls CreateOptionsFile itself.
  if (OnlyFamilyInstalled("QUIST")) {
    SetupSxKey();
  } else {
    CreateOptionsFile();
    OfferOldDebuggerRemoval();
    LookForMplab();
  }
  log_.Add("Setup utility complete");
  return true;
}

void InstallationSetup::EnsureUserDataDir() {
  if (!GetEnv("HOME")) log_.Add("HOME is not set, home folder: " + UserHome());
  // The cache is cleared first so that the folder is worked out anew for this run.
  kx::ClearUserDataDirCache();
  user_dir_ = kx::DefaultUserDataDir();
  if (!DirectoryExists(user_dir_)) {
    log_.Add("Creating user data dir");
    // The folder is looked up again after the creation reported success. A failure is only logged,
    // and the later steps still use this path.
    if (!CreateDirectories(user_dir_) || !DirectoryExists(user_dir_))
      log_.Add("Could not create the folder " + user_dir_);
  }
  log_.Add("User DIR: " + user_dir_);
}

void InstallationSetup::MoveOlderSettings() {
  // These sources are tried before those in the home folder. As a target that exists is not
  // replaced, a tesk.ini found here wins and the one in the home folder stays where it is.
  for (const char* name : {"vixc.ini", "tesk.ini", "desktops.ini"}) {
    const std::string source = ExistingFile(kx::GetQuandelDir(), name);
    if (!source.empty()) MoveSettingsFile(source, user_dir_ + name);
  }
  for (const char* name : {"tesk.ini", "desktops.ini"}) {
    const std::string source = ExpandUserProfilePath(std::string("%userprofile%\\") + name);
    if (!source.empty() && FileExists(source)) MoveSettingsFile(source, user_dir_ + name);
  }
}

bool InstallationSetup::MoveSettingsFile(const std::string& source, const std::string& target) {
  // Nothing to move counts as success: either both names lead to the same file, which must not be
  // copied and then deleted, or the target is already there and the source is left untouched.
  if (EqualsIgnoreCase(FullPath(source), FullPath(target)) || PathExists(target)) return true;
  log_.Add("Moving " + Quoted(source) + " to " + Quoted(target));
  const std::string folder = FolderOf(target);
  // mkdir creates one level only, so a target whose parent folder is missing too ends here with
  // the source kept.
  if (!folder.empty() && !DirectoryExists(folder) && ::mkdir(folder.c_str(), 0755) != 0) {
    log_.Add("Could not create the folder " + folder + " (" + std::strerror(errno) + "), " + source + " kept");
    return false;
  }
  std::string error;
  if (!CopyFileNoReplace(source, target, error)) {
    log_.Add("Could not move " + source + ": " + error + ", " + source + " kept");
    return false;
  }
  // The source is deleted only after the copy succeeded. If the deletion fails, the result is
  // still true, because the settings have reached the target.
  if (::unlink(source.c_str()) != 0)
    log_.Add("Could not delete " + source + " after copying it: " + std::strerror(errno));
  return true;
}

// Replaces each %name% pair from left to right. With the home folder /home/u,
// "%userprofile%\tesk.ini" has its closing percent sign at index 12, the name between is looked
// up, and the copying resumes at index 13 with the backslash, which is why the home folder is
// inserted without its trailing slash.
std::string InstallationSetup::ExpandUserProfilePath(const std::string& path) {
  std::string expanded;
  size_t i = 0;
  while (i < path.size()) {
    const size_t close = path[i] == '%' ? path.find('%', i + 1) : std::string::npos;
    // Ordinary characters and a percent sign without a partner are copied as they are.
    if (close == std::string::npos) {
      expanded += path[i++];
      continue;
    }
    const std::string name = path.substr(i + 1, close - i - 1);
    const auto value = EqualsIgnoreCase(name, "userprofile") ? std::optional(WithoutTrailingSlash(UserHome()))
                                                             : GetEnv(UpperCase(name).c_str());
    // A variable that is not set keeps its text, percent signs included.
    expanded += value ? *value : path.substr(i, close - i + 1);
    i = close + 1;
  }
  expanded = ToInternalPath(expanded);
  return DirectoryExists(FolderOf(expanded)) ? expanded : "";
}

void InstallationSetup::WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
  // The exception ends here, so a settings file that cannot be written costs one value and a log
  // line, not the rest of the setup.
  try {
    IniFile(SettingsFile()).WriteString(section, key, value);
  } catch (const IniFileError& e) {
    log_.Add(std::string("Could not write the settings: ") + e.what());
  }
}

void InstallationSetup::EnsureSettingsFile() {
  const std::string path = SettingsFile();
  if (FileExists(path)) {
    log_.Add("Using previous: " + path);
    return;
  }
  log_.Add("Creating: " + path);
  // Writing this first value is what brings the file into being.
  WriteSetting("teskform", "userini", "1");
}

void InstallationSetup::SetupProjectsFolder() {
  // The default lies in the installation folder when that already has a projects folder, and
  // otherwise in the user's data folder. A project_dir stored earlier takes precedence over both.
  const auto in_root = FindPathIgnoringCase(root_ + "Projects");
  const std::string base = in_root && DirectoryExists(*in_root) ? root_ : user_dir_;
  const IniFile settings(SettingsFile());
  const std::string folder =
      WithTrailingSlash(ToInternalPath(settings.ReadString("teskform", "project_dir", base + "Projects/")));
  WriteSetting("teskform", "project_default", "1");
  // Stored back in internal form with a trailing slash, even when the value was read from the same
  // key.
  WriteSetting("teskform", "project_dir", folder);
  if (!DirectoryExists(folder)) {
    std::string error;
    if (kx::CreateProjectsFolder(folder, error)) log_.Add("Created Project Directory");
    else log_.Add("Could not create the project directory: " + error);
  }
  log_.Add("Pjt Dir: " + folder);
  // The places bar's project place follows the folder.
  if (plat::Registry::ReadString(plat::RegistryRoot::CurrentUser, plat::kPlacesBarKey, "Place0").find("Projects") !=
      std::string::npos)
    plat::Registry::WriteString(plat::RegistryRoot::CurrentUser, plat::kPlacesBarKey, "Place0", folder);
}

void InstallationSetup::SetupFileTypes() {
  // Without the IDE program there is nothing for the extensions to open, so the step ends without
  // a question or a log line.
  if (ExistingFile(kx::GetIdeDir(), "tesk").empty()) return;
  if (kx::HasFileTypes()) {
    log_.Add("File associations found and not changed");
    return;
  }
  if (!questions_.Confirm("Do you want to associate TESK file extensions with TESK?")) {
    log_.Add("File associations not changed");
    return;
  }
  std::string error;
  if (AssociateAllExtensions(error)) {
    log_.Add("File associations made");
  } else {
    log_.Add("Registry access denied");
    log_.Add("  " + error);
  }
}

// Stops at the first failure and leaves its reason in the error text; associations made before it
// are not undone.
bool InstallationSetup::AssociateAllExtensions(std::string& error) {
  if (!kx::RegisterFileTypes(error)) return false;
  const std::string table = kExtensionTable;
  // The index rests on a mark at the start of each round. At 0 the mark is "." and the next one is
  // at 2, giving the extension C; the round then continues from 2 with H.
  for (size_t i = 0; i < table.size();) {
    size_t end = i + 1;
    while (end < table.size() && !IsMark(table[end])) ++end;
    if (!kx::SetFileAssociation(table.substr(i + 1, end - i - 1), FileTypeOfMark(table[i]), error)) return false;
    i = end;
  }
  return true;
}

void InstallationSetup::CreateOptionsFile() {
  const std::string path = user_dir_ + "vixc.ini";
  // An options file that is already there, including one just moved in, keeps its contents.
  if (PathExists(path)) return;
  std::string error;
  const std::string line = "I=\"" + kx::GetDevicesDir() + ";" + kx::GetDriversDir() + "\"\n";
  if (WriteFileAtomically(path, line, error)) log_.Add("Created VIXC.INI");
  else log_.Add("Could not create VIXC.INI: " + error);
}

void InstallationSetup::OfferOldDebuggerRemoval() {
  // Both programs must be present: the old one is offered for deletion only when its replacement
  // is there to take over.
  if (ExistingFile(root_, "caldra").empty() || ExistingFile(root_, "icd").empty()) return;
  if (questions_.Confirm("The file CALDRA has been replaced with ICD.  Caldra.HLP and Caldra.CNT has been replaced "
                         "with ICD.CHM.  Confirm deletion of the old files."))
    RemoveOldDebuggerFiles();
}

void InstallationSetup::RemoveOldDebuggerFiles() {
  for (const char* name : {"caldra", "caldra.hlp", "caldra.cnt", "caldra.gid"}) {
    const std::string file = ExistingFile(root_, name);
    if (!file.empty() && ::unlink(file.c_str()) != 0)
      log_.Add("Could not delete " + file + ": " + std::strerror(errno));
  }
  const IniFile settings(SettingsFile());
  // When no command is stored, the default already names icd, and the write below then makes it a
  // stored value.
  std::string command = settings.ReadString("prgmer2", "command", Quoted(root_ + "icd") + " \\T%H");
  // Two spellings are handled, each at its first occurrence, so CALDRA.EXE becomes ICD.EXE; the
  // rest of the command, such as its switches, is kept.
  command = ReplaceFirst(ReplaceFirst(command, "CALDRA", "ICD"), "Caldra", "ICD");
  WriteSetting("prgmer2", "command", command);
}

void InstallationSetup::LookForMplab() {
  log_.Add("Looking for MPLAB");
  log_.Add("MPLAB is not available on this system");
}

void InstallationSetup::SetupSxKey() {
  CreateOptionsFile();
  if (IniFile(SettingsFile()).ReadString("debugger1", "quist", "0") == "2") return;
  const std::string program = Quoted(FindSxKeyFolder() + "sxkey.exe");
  // The quotes are encoded only once the command is complete, so those around the program path are
  // covered too. The result serves both command1 and command3.
  const std::string download = EncodeToolCommand(program + " \"/d\" \"/h\" \"%c\"");
  const std::vector<std::pair<std::string, std::string>> values = {
      {"title1", "Download and Debug"},
      {"type1", "1"},
      {"quist", "2"},
      {"command1", download},
      {"title2", "Debug"},
      {"type2", "3"},
      {"command2", EncodeToolCommand(program + " \"/da\" \"/h\" \"%c\"")},
      {"title3", "Download and Debug"},
      {"type3", "3"},
      {"command3", download},
      {"title4", "Program"},
      {"type4", "2"},
      {"command4", EncodeToolCommand(program + " \"/p\" \"%c\"")}};
  try {
    IniFile settings(SettingsFile());
    // Saving is held back until UpdateFile, so the values are written together. An exception on
    // the way skips the success line and is logged below.
    settings.SetAutoSave(false);
    for (const auto& [key, value] : values) settings.WriteString("usertools", key, value);
    settings.WriteString("fileformats", "debug", "1");
    settings.UpdateFile();
    log_.Add("Linked to SXKEY");
  } catch (const IniFileError& e) {
    log_.Add(std::string("Could not write the settings: ") + e.what());
  }
}

std::string InstallationSetup::FindSxKeyFolder() {
  if (sx_key_searched_) return sx_key_folder_;
  // Marked before the search, so a cancelled file dialog is remembered as well and the question is
  // not put twice.
  sx_key_searched_ = true;
  // Programs are installed beside each other: the installation root's
  // parent stands for the program files folder.
  const std::string program_files = FolderOf(WithoutTrailingSlash(root_));
  // With the root /opt/tesk/, the folder tried is /opt/Parallax Inc/SX-Key v3.2.3/.
  const std::string fixed = program_files + "Parallax Inc/SX-Key v3.2.3/";
  if (!ExistingFile(fixed, "SXKey.exe").empty()) sx_key_folder_ = fixed;
  else if (const std::string chosen = questions_.LocateFile("Please locate SXKEY.EXE", "EXE Files (*.exe)");
           !chosen.empty())
    sx_key_folder_ = FolderOf(chosen);
  // May be empty, in which case SetupSxKey stores the bare program name sxkey.exe.
  return sx_key_folder_;
}

// False for an empty list and also when the family is installed next to others.
bool InstallationSetup::OnlyFamilyInstalled(const std::string& code) const {
  return families_.size() == 1 && EqualsIgnoreCase(families_.front(), code);
}

}  // namespace vixc
