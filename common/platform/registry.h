#pragma once
// Stand-in for the registry values the suite reads and writes: each root is
// an ini file whose sections are key paths and whose keys are value names
// ("@" is a key's default value).
#include <string>
#include <string_view>

namespace plat {

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

class Registry {
 public:
  // Files behind the roots; the machine and classes roots share one file.
  static void SetFiles(std::string currentUserFile, std::string machineFile);
  static std::string ReadString(RegistryRoot root, std::string_view key, std::string_view value,
                                std::string_view def = "");
  static long long ReadInteger(RegistryRoot root, std::string_view key, std::string_view value, long long def);
  // False when the value could not be written (a read-only machine file).
  static bool WriteString(RegistryRoot root, std::string_view key, std::string_view value, std::string_view data);
  static bool KeyExists(RegistryRoot root, std::string_view key);
  // Removes a key with its values; false when the file could not be written.
  static bool DeleteKey(RegistryRoot root, std::string_view key);
  static std::string FileOf(RegistryRoot root);
};

}  // namespace plat
