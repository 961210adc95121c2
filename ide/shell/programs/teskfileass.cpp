#include "teskfileass.h"

#include <sys/stat.h>

#include <cctype>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace shell {

namespace {

using plat::Registry;
using plat::RegistryRoot;

constexpr const char* kTable = ".C.H.PJT:LST:SYM:STA:TRE;HEX/COF/COD.RTF.RVF.DGR";
constexpr const char* kTeskEntry = "tesk.desktop";
constexpr const char* kIcdEntry = "vix-icd.desktop";
constexpr const char* kDefaults = "Default Applications";
constexpr const char* kPad = "   ";

std::string Upper(const std::string& s) { return plat::UpperCase(s); }
bool StartsWith(const std::string& s, const char* head) { return Upper(s).rfind(head, 0) == 0; }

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
    p = p.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    p = p.substr(0, p.find(' '));
  }
  return plat::NameOf(p);
}

std::string DesktopEntryOf(const std::string& progId) {
  if (progId.empty()) return "";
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
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

std::string DesktopEntry(const std::string& name, const std::string& program, const std::string& mimeTypes) {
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

std::string FileAssociations::CurrentAssociation(const std::string& extension) const {
  const std::string e = plat::UpperCase(Dotted(extension).substr(1));
  const std::string entry = plat::IniFile(MimeAppsFile()).ReadString(kDefaults, MimeTypeOf(e));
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
    if (progId.empty()) apps.DeleteKey(kDefaults, mime);
    else apps.WriteString(kDefaults, mime, DesktopEntryOf(progId) + ";");
  } catch (const plat::IniFileError&) {
    // an unwritable mimeapps.list changes nothing; the registry keeps the choice
  }
}

void FileAssociations::SetFileAssociation(std::string extension, const std::string& progId) {
  const std::string key = Dotted(extension);
  const std::string current = CurrentAssociation(key);
  if (!current.empty() && current != progId)
    Registry::WriteString(RegistryRoot::ClassesRoot, key, "OldAssociation", current);
  Registry::WriteString(RegistryRoot::ClassesRoot, key, "", progId);
  const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + key;
  if (Registry::KeyExists(RegistryRoot::CurrentUser, explorer))
    Registry::WriteString(RegistryRoot::CurrentUser, explorer, "Application", "");
  SetDefault(key, progId);
}

void FileAssociations::RestoreOldAssociation(std::string extension) {
  const std::string key = Dotted(extension);
  if (!Registry::KeyExists(RegistryRoot::ClassesRoot, key)) return;
  const std::string current = CurrentAssociation(key);
  const std::string old = Registry::ReadString(RegistryRoot::ClassesRoot, key, "OldAssociation");
  if (!current.empty() && Upper(current).find("VIX.") == std::string::npos)
    Registry::WriteString(RegistryRoot::ClassesRoot, key, "OldAssociation", current);
  Registry::WriteString(RegistryRoot::ClassesRoot, key, "", old);
  SetDefault(key, old);
}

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
    if (!current.empty() && !StartsWith(current, "VIX.")) other = current;
    else other = ProgramPart(Registry::ReadString(RegistryRoot::ClassesRoot, "." + r.extension, "OldAssociation"));
    if (!other.empty()) {
      r.other = int(r.choices.size());
      r.choices.push_back(other + kPad);
    }
    r.none = int(r.choices.size());
    r.choices.push_back("none");
    if (current.empty()) r.shown = r.none;
    else if (StartsWith(current, "VIX.OFILE") && r.offersIcd) r.shown = r.icd;
    else if (StartsWith(current, "VIX.")) r.shown = 0;
    else r.shown = r.other;
  }
  return rows;
}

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
  if (::mkdir(plat::WithoutTrailingSlash(f).c_str(), 0755) != 0 && !plat::DirectoryExists(f)) {
    error = "The folder " + f + " could not be created";
    return false;
  }
  const std::string icon = kx::GetQuandelDir() + "projectsico.dat";
  std::string bytes;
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

}  // namespace shell
