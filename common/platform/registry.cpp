/*
 * Maps registry calls onto ini files: the root picks the file, the key becomes a section and the
 * value name an entry in it. Each operation makes its own IniFile, so the only state kept here is
 * the two file names. WriteString and DeleteKey turn an IniFileError into false, while the reading
 * methods let it pass to the caller.
 */
#include "registry.h"

#include <cstdint>

#include "ini_file.h"
#include "paths.h"

namespace plat {

namespace {

std::string& UserFile() {
  // Worked out on the first call and then kept; SetFiles replaces it through the returned
  // reference.
  static std::string file = UserConfigHome() + "registry.ini";
  return file;
}

std::string& MachineFile() {
  static std::string file = FolderOf(ExecutablePath()) + "registry.ini";
  return file;
}

std::string ValueName(std::string_view value) { return value.empty() ? "@" : std::string(value); }

std::string IniSection(RegistryRoot root, std::string_view key) {
  std::string k = ToInternalPath(key);
  for (char& c : k)
    if (c == '/') c = '\\';
  // ClassesRoot and LocalMachine share a file, so the prefix keeps equal key paths under the two
  // roots in separate sections.
  return root == RegistryRoot::ClassesRoot ? "Classes\\" + k : k;
}

// The ini file trims values and removes a pair of enclosing quotes when it
// reads them; a value that would lose either is stored inside quotes.
std::string StoredForm(std::string_view data) {
  // The size check keeps a lone quote character from counting as a pair with itself.
  const bool quoted = data.size() >= 2 && data.front() == '"' && data.back() == '"';
  // The casts keep bytes above 127 from comparing as negative and passing for blanks. Tabs and
  // other control characters do count as padding.
  const bool padded = !data.empty() && (uint8_t(data.front()) <= ' ' || uint8_t(data.back()) <= ' ');
  return quoted || padded ? "\"" + std::string(data) + "\"" : std::string(data);
}

}  // namespace

void Registry::SetFiles(std::string currentUserFile, std::string machineFile) {
  UserFile() = std::move(currentUserFile);
  MachineFile() = std::move(machineFile);
}

std::string Registry::FileOf(RegistryRoot root) {
  return root == RegistryRoot::CurrentUser ? UserFile() : MachineFile();
}

std::string Registry::ReadString(RegistryRoot root, std::string_view key, std::string_view value,
                                 std::string_view def) {
  IniFile ini(FileOf(root));
  return ini.ReadString(IniSection(root, key), ValueName(value), def);
}

long long Registry::ReadInteger(RegistryRoot root, std::string_view key, std::string_view value, long long def) {
  IniFile ini(FileOf(root));
  return ini.ReadInteger(IniSection(root, key), ValueName(value), def);
}

bool Registry::WriteString(RegistryRoot root, std::string_view key, std::string_view value, std::string_view data) {
  try {
    std::string file = FileOf(root);
    CreateDirectories(FolderOf(file));
    IniFile ini(file);
    ini.WriteString(IniSection(root, key), ValueName(value), StoredForm(data));
    return true;
  } catch (const IniFileError&) {
    return false;
  }
}

bool Registry::DeleteKey(RegistryRoot root, std::string_view key) {
  try {
    IniFile ini(FileOf(root));
    // A key that does not exist counts as deleted, and nothing is erased.
    if (ini.SectionExists(IniSection(root, key))) ini.EraseSection(IniSection(root, key));
    return true;
  } catch (const IniFileError&) {
    return false;
  }
}

bool Registry::KeyExists(RegistryRoot root, std::string_view key) {
  IniFile ini(FileOf(root));
  return ini.SectionExists(IniSection(root, key));
}

}  // namespace plat
