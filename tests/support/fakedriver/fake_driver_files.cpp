/*
 * Installs copies of the fake driver for a test and owns the script they answer from, writing it
 * and clearing its old log before SUITE_FAKE_DRIVER names it.
 */
#include "fake_driver_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

std::string FakeDriverLibrary(std::string_view variant) {
  std::string name = "fakedriver";
  if (!variant.empty()) name += "_" + std::string(variant);
  return std::string(SUITE_TEST_DIR) + "/" + name + ".so";
}

std::string InstallFakeDriver(const std::string& folder, const std::string& name, std::string_view variant) {
  std::filesystem::create_directories(folder);
  std::string target = folder + "/" + name + ".so";
  // copy_file throws when the variant wasn't built; an older copy at the target is replaced.
  std::filesystem::copy_file(FakeDriverLibrary(variant), target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

FakeDriverScript::FakeDriverScript(std::string path, std::string_view text) : path_(std::move(path)) {
  Set(text);
  ClearLog();
  setenv("SUITE_FAKE_DRIVER", path_.c_str(), 1);
}

// Unsets and doesn't restore an earlier value, so two scripts must not be alive at once.
FakeDriverScript::~FakeDriverScript() { unsetenv("SUITE_FAKE_DRIVER"); }

void FakeDriverScript::Set(std::string_view text) {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> FakeDriverScript::Calls(std::string_view prefix) const {
  std::vector<std::string> lines;
  // A log that doesn't exist yet yields no lines.
  std::ifstream in(LogPath(), std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

void FakeDriverScript::ClearLog() { std::remove(LogPath().c_str()); }

}  // namespace testsupport
