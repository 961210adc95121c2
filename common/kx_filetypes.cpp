/*
 * Makes the suite's file types known to the system in two places: registry keys under the user's
 * classes, and the freedesktop files, which are desktop entries, a MIME package and mimeapps.list.
 * Two constant tables drive it, one of file types with their programs and one of extensions with
 * their MIME types. RegisterFileTypes writes the types and the package; SetFileAssociation then
 * ties one extension to one type and makes its program the default. The package comes from
 * RegisterFileTypes alone, so the suite's own MIME types need that call. Failures return false
 * with a text in `error`, and steps already done stay in place.
 */
#include "kx_filetypes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace kx {

using plat::CreateDirectories;
using plat::DirectoryExists;
using plat::EqualsIgnoreCase;
using plat::FileExists;
using plat::FolderOf;
using plat::IniFile;
using plat::IniFileError;
using plat::LowerCase;
using plat::NameOf;
using plat::Process;
using plat::Registry;
using plat::RegistryRoot;
using plat::Trim;
using plat::UserConfigHome;
using plat::UserDataHome;
using plat::WriteFileAtomically;


namespace {

// The program and icon are functions rather than strings, so the folders are looked up when a type
// is written and not while static data is being initialised.
struct FileType {
  const char* name;
  const char* description;
  std::string (*program)();
  std::string (*icon)();  // the registry's icon value
  const char* desktopIcon;
  const char* perceivedType;
};

std::string IdeProgram() { return GetIdeDir() + "tesk"; }
std::string DebuggerProgram() { return GetCaldraDir() + "icd"; }
std::string OutputIcon() { return GetQuandelDir() + "outputico.dat"; }
std::string IdeIcon() { return IdeProgram() + ",0"; }
std::string DebuggerIcon() { return DebuggerProgram() + ",0"; }

const std::array<FileType, 3> kFileTypes = {{
    {kSourceFileType, "C Source File", IdeProgram, IdeIcon, "text-x-csrc", "text"},
    {kOutputFileType, "C Output File", IdeProgram, OutputIcon, "text-x-generic", "text"},
    {kObjectFileType, "C Object File", DebuggerProgram, DebuggerIcon, "application-x-executable", "application"},
}};

struct Extension {
  const char* extension;
  const char* mimeType;
  const char* comment;  // null: the shared database's type
  const char* parent;   // the type ours is a kind of
};

// The rows with a null comment use MIME types that the shared database already defines, so
// MimePackageText leaves them out. The other rows each become a type in the package.
const std::array<Extension, 13> kExtensions = {{
    {"c", "text/x-csrc", nullptr, nullptr},
    {"h", "text/x-chdr", nullptr, nullptr},
    {"rtf", "application/rtf", nullptr, nullptr},
    {"pjt", "text/x-vix-project", "Project file", "text/plain"},
    {"lst", "text/x-vix-list", "Compiler list file", "text/plain"},
    {"sym", "text/x-vix-symbols", "Compiler symbol map", "text/plain"},
    {"sta", "text/x-vix-statistics", "Compiler statistics", "text/plain"},
    {"tre", "text/x-vix-calltree", "Compiler call tree", "text/plain"},
    {"hex", "text/x-vix-hex", "Intel HEX program file", "text/plain"},
    {"cof", "application/x-vix-coff", "COFF debug file", nullptr},
    {"cod", "application/x-vix-cod", "COD debug file", nullptr},
    {"rvf", "application/x-vix-richview", "Rich-text document", nullptr},
    {"dgr", "application/x-vix-flowchart", "Flowchart", nullptr},
}};

// Ignores case and returns null for an unknown name. The pointer refers to the constant table, so
// nobody has to free it.
const FileType* FindFileType(std::string_view name) {
  for (const FileType& t : kFileTypes)
    if (EqualsIgnoreCase(t.name, name)) return &t;
  return nullptr;
}

// Keys of the user's classes: what Windows shows as HKEY_CLASSES_ROOT for
// a user who may not write the machine's part.
std::string ClassesKey(std::string_view key) { return "Software\\Classes\\" + std::string(key); }

bool WriteUserValue(std::string_view key, std::string_view value, std::string_view data, std::string& error) {
  if (Registry::WriteString(RegistryRoot::CurrentUser, key, value, data)) return true;
  error = "Cannot write the registry file " + Registry::FileOf(RegistryRoot::CurrentUser);
  return false;
}

bool WriteRegistryFileType(const FileType& t, std::string& error) {
  // An empty value name addresses a key's default value. The chain stops at the first write that
  // fails, leaving `error` set by that write.
  const std::string key = ClassesKey(t.name);
  return WriteUserValue(key, "", t.description, error) && WriteUserValue(key, "PerceivedType", t.perceivedType, error) &&
         WriteUserValue(key + "\\DefaultIcon", "", t.icon(), error) &&
         WriteUserValue(key + "\\shell\\open\\command", "", "\"" + t.program() + "\" \"%1\"", error);
}

// Items are trimmed and empty ones dropped: "a; b;;" gives "a" and "b". The loop ends because the
// last item runs to the end of the text, which puts start one past its size.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string item = Trim(text.substr(start, end - start));
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string text;
  // Each item gets its own semicolon, the last one too, as desktop files write their lists.
  // SplitList drops the empty piece this leaves.
  for (const auto& item : items) text += item + ";";
  return text;
}

using Escapes = std::initializer_list<std::pair<char, const char*>>;

// Each character of the table replaced by its escape.
std::string Escaped(std::string_view text, Escapes escapes) {
  std::string out;
  // One pass over the input means the characters an escape adds are never escaped again, so the
  // order of the table does not matter.
  for (char c : text) {
    const auto* e = std::find_if(escapes.begin(), escapes.end(), [c](const auto& x) { return x.first == c; });
    if (e == escapes.end())
      out += c;
    else
      out += e->second;
  }
  return out;
}

// Values of a desktop entry, escaped as desktop-file readers expect.
std::string EscapeValue(std::string_view text) {
  return Escaped(text, {{'\\', "\\\\"}, {'\n', "\\n"}, {'\t', "\\t"}, {'\r', "\\r"}});
}

std::string DesktopEntryText(const FileType& t, const std::string& mimeTypes) {
  // The program function tells the two applications apart; source and output files share the IDE.
  const bool ide = t.program == IdeProgram;
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += std::string("Name=") + (ide ? "TESK" : "ICD") + "\n";
  text += "Comment=" + EscapeValue(std::string("Opens the ") + t.description + "s of the VIX C suite") + "\n";
  // DesktopExecLine has already escaped its result. Another EscapeValue here would double the
  // backslashes.
  text += "Exec=" + DesktopExecLine(t.program()) + "\n";
  text += std::string("Icon=") + t.desktopIcon + "\n";
  // NoDisplay keeps the entry out of the menus while it can still open files.
  text += "Terminal=false\nNoDisplay=true\n";
  if (!mimeTypes.empty()) text += "MimeType=" + mimeTypes + "\n";
  return text;
}

// The whole entry is written anew, so `mimeTypes` must hold everything the entry should keep;
// types left out are lost.
bool WriteDesktopEntry(const FileType& t, const std::string& mimeTypes, std::string& error) {
  const std::string path = DesktopEntryPath(t.name);
  if (!CreateDirectories(FolderOf(path))) {
    error = "Cannot create the folder " + FolderOf(path);
    return false;
  }
  return WriteFileAtomically(path, DesktopEntryText(t, mimeTypes), error);
}

std::string DesktopMimeTypes(const FileType& t) {
  IniFile entry(DesktopEntryPath(t.name));
  return entry.ReadString("Desktop Entry", "MimeType");
}

std::string XmlText(std::string_view text) { return Escaped(text, {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}}); }

// For "pjt" this writes the type text/x-vix-project with the pattern *.pjt as a kind of
// text/plain, which lets plain text editors offer to open it.
std::string MimePackageText() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const Extension& e : kExtensions) {
    if (!e.comment) continue;
    text += std::string("  <mime-type type=\"") + e.mimeType + "\">\n";
    text += "    <comment>" + XmlText(e.comment) + "</comment>\n";
    if (e.parent) text += std::string("    <sub-class-of type=\"") + e.parent + "\"/>\n";
    text += std::string("    <glob pattern=\"*.") + e.extension + "\"/>\n";
    text += "  </mime-type>\n";
  }
  return text + "</mime-info>\n";
}

bool WriteMimePackage(std::string& error) {
  const std::string path = MimePackagePath();
  if (!CreateDirectories(FolderOf(path))) {
    error = "Cannot create the folder " + FolderOf(path);
    return false;
  }
  return WriteFileAtomically(path, MimePackageText(), error);
}

// The desktop's caches follow the files written (the MIME database only
// changes with the package); the tools are optional.
void NotifyDesktop(bool packageChanged) {
  std::vector<std::pair<std::string, std::vector<std::string>>> tools = {
      {"update-desktop-database", {"-q", UserDataHome() + "applications"}}};
  if (packageChanged) tools.push_back({"update-mime-database", {UserDataHome() + "mime"}});
  for (const auto& [tool, arguments] : tools) {
    Process process;
    // A tool that does not start is passed over, and its outcome does not affect the caller's
    // result. Waiting for each one means the caches have been handled before the registration
    // returns.
    if (process.Start(tool, arguments)) process.Wait();
  }
}

bool AddMimeTypeToEntry(const FileType& t, const std::string& mimeType, std::string& error) {
  std::vector<std::string> types = SplitList(DesktopMimeTypes(t));
  // A type that is already listed needs no write, so repeating an association leaves the entry
  // untouched.
  for (const auto& existing : types)
    if (existing == mimeType) return true;
  types.push_back(mimeType);
  return WriteDesktopEntry(t, JoinList(types), error);
}

// Our entry first in the MIME type's default list; the entries that were
// there stay behind it. Returns the default that was replaced ("" when
// none) through `replaced`.
bool MakeDefaultApplication(const std::string& mimeType, const std::string& entry, std::string& replaced,
                            std::string& error) {
  const std::string path = MimeAppsListPath();
  try {
    CreateDirectories(FolderOf(path));
    IniFile list(path);
    // Both sections are changed in memory and then written in one atomic step, so other programs
    // never see a half-changed list.
    list.SetAutoSave(false);
    for (const char* section : {"Default Applications", "Added Associations"}) {
      std::vector<std::string> apps = SplitList(list.ReadString(section, mimeType));
      // With the entry "b.desktop", the list "a.desktop;b.desktop;" becomes "b.desktop;a.desktop;"
      // and `replaced` is "a.desktop". Leaving our entry out of the copy keeps it from being
      // listed twice.
      std::vector<std::string> ordered = {entry};
      for (const auto& app : apps)
        if (app != entry) ordered.push_back(app);
      // Only the default section has a default to replace. If our entry was already first,
      // `replaced` keeps its value.
      if (std::string(section) == "Default Applications" && !apps.empty() && apps.front() != entry)
        replaced = apps.front();
      list.WriteString(section, mimeType, JoinList(ordered));
    }
    // Checked before the write, because a list that failed to load would otherwise be overwritten
    // with little more than our own entries.
    if (!list.LoadError().empty()) {
      error = list.LoadError();
      return false;
    }
    std::string text = list.Text();
    return WriteFileAtomically(path, text, error);
  } catch (const IniFileError& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

// Accepts "hex", ".hex" and ".HEX" alike. An extension outside the table gives an empty string,
// which SetFileAssociation treats as an error.
std::string MimeTypeOfExtension(std::string_view extension) {
  std::string_view e = extension;
  if (!e.empty() && e[0] == '.') e.remove_prefix(1);
  for (const Extension& x : kExtensions)
    if (EqualsIgnoreCase(x.extension, e)) return x.mimeType;
  return "";
}

// Lower case with dashes for dots, so a type named "Ab.Cd" would give "ab-cd.desktop". An unknown
// type gives an empty name, and DesktopEntryPath then yields just the applications folder.
std::string DesktopEntryName(std::string_view fileType) {
  const FileType* t = FindFileType(fileType);
  if (!t) return "";
  return plat::ReplaceAll(LowerCase(t->name), ".", "-") + ".desktop";
}

std::string DesktopEntryPath(std::string_view fileType) {
  return UserDataHome() + "applications/" + DesktopEntryName(fileType);
}

std::string MimePackagePath() { return UserDataHome() + "mime/packages/vix-suite.xml"; }
std::string MimeAppsListPath() { return UserConfigHome() + "mimeapps.list"; }

std::string DesktopExecLine(const std::string& program) {
  static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // A single percent sign starts a field code in an Exec line, so those in the path are doubled.
  std::string argument = plat::ReplaceAll(program, "%", "%%");
  if (argument.find_first_of(kReserved) != std::string::npos) {
    std::string quoted = "\"";
    for (char c : argument) {
      // Inside double quotes these four characters need a backslash of their own; the other
      // reserved ones are covered by the quotes.
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    argument = quoted + "\"";
  }
  // Readers undo the value escapes first and the quoting second, so the quoting backslashes are
  // doubled here: "/opt/a $b/tesk" ends up as "/opt/a \\$b/tesk" with its quotes. The %f stands
  // outside the quotes because field codes are not allowed within them.
  return EscapeValue(argument) + " %f";
}

// Each entry is rewritten with the MIME types it already lists, so registering again does not undo
// earlier associations. The desktop tools run only after everything has been written.
bool RegisterFileTypes(std::string& error) {
  for (const FileType& t : kFileTypes)
    if (!WriteRegistryFileType(t, error) || !WriteDesktopEntry(t, DesktopMimeTypes(t), error)) return false;
  if (!WriteMimePackage(error)) return false;
  NotifyDesktop(true);
  return true;
}

bool SetFileAssociation(std::string_view extension, std::string_view fileType, std::string& error) {
  const FileType* t = FindFileType(fileType);
  const std::string mimeType = MimeTypeOfExtension(extension);
  // Both names are checked before anything is written, so an unknown type or extension changes
  // nothing.
  if (!t || mimeType.empty()) {
    error = "No file type for the extension " + std::string(extension);
    return false;
  }
  const std::string ext = "." + LowerCase(extension);
  std::string replaced;
  if (!WriteUserValue(ClassesKey(ext), "", t->name, error) ||
      !WriteUserValue("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + ext, "Application",
                      NameOf(t->program()), error) ||
      !AddMimeTypeToEntry(*t, mimeType, error) ||
      !MakeDefaultApplication(mimeType, DesktopEntryName(t->name), replaced, error))
    return false;
  // Keeps the desktop entry that was the default before, and only when there was a different one.
  // A repeated call finds ours in front and leaves the stored name alone.
  if (!replaced.empty() && !WriteUserValue(ClassesKey(ext), "OldAssociation", replaced, error)) return false;
  // The association does not touch the MIME package, so that database needs no update.
  NotifyDesktop(false);
  return true;
}

bool CreateProjectsFolder(const std::string& folder, std::string& error) {
  // The folder is looked for again after creation, so success means it is really there.
  if (CreateDirectories(folder) && DirectoryExists(folder)) return true;
  error = "Cannot create the folder " + folder;
  return false;
}

// The source type stands for the whole set: its key may be in the user's or the machine's classes,
// but its desktop entry must exist as well. The other types and the MIME package are not looked
// at.
bool HasFileTypes() {
  const bool registered = Registry::KeyExists(RegistryRoot::CurrentUser, ClassesKey(kSourceFileType)) ||
                          Registry::KeyExists(RegistryRoot::ClassesRoot, kSourceFileType);
  return registered && FileExists(DesktopEntryPath(kSourceFileType));
}

}  // namespace kx
