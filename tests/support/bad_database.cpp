#include "bad_database.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace testsupport {

const std::vector<DatabaseCase>& DatabaseCases() {
  static const std::vector<DatabaseCase> cases = {
      {DatabaseState::Missing, "missing", "was not found."},
      {DatabaseState::CutShort, "cut short", "is cut short: 100000 bytes"},
      {DatabaseState::RandomBytes, "random bytes", "holds no part: it is not a device database."},
      {DatabaseState::ReadOnly, "read-only", ""},
  };
  return cases;
}

void PlaceDatabase(DatabaseState state, const std::string& path) {
  if (fs::exists(path)) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  fs::remove(path);
  switch (state) {
    case DatabaseState::Missing: return;
    case DatabaseState::CutShort:
      fs::copy_file(SUITE_ROOT_DIR "/devices4.dat", path);
      fs::resize_file(path, 100000);
      return;
    case DatabaseState::RandomBytes: {
      std::mt19937 rng(4);
      std::string bytes(24 * 4096, '\0');
      for (char& c : bytes) c = char(rng());
      std::ofstream(path, std::ios::binary) << bytes;
      return;
    }
    case DatabaseState::ReadOnly:
      fs::copy_file(SUITE_ROOT_DIR "/devices4.dat", path);
      fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      return;
  }
}

}  // namespace testsupport
