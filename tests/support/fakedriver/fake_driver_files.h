#pragma once
// What a test needs around the fake driver library: its file, copies of it
// installed under a driver's name, the script it answers from and the log
// of the calls it received.
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// build/tests/fakedriver.so, or a variant: "without_DBG_SET18FJCHIP" gives
// build/tests/fakedriver_without_DBG_SET18FJCHIP.so.
std::string FakeDriverLibrary(std::string_view variant = "");

// Copies the fake (or a variant) to <folder>/<name>.so and returns the path.
// Each copy is a library of its own when loaded, named <name> in the log.
std::string InstallFakeDriver(const std::string& folder, const std::string& name, std::string_view variant = "");

// The script file: writing it points SUITE_FAKE_DRIVER at it for this
// process and the programs it starts; the destructor unsets it again.
class FakeDriverScript {
 public:
  explicit FakeDriverScript(std::string path, std::string_view text = "");
  ~FakeDriverScript();
  FakeDriverScript(const FakeDriverScript&) = delete;
  FakeDriverScript& operator=(const FakeDriverScript&) = delete;

  // Replaces the script; it applies from the next call on.
  void Set(std::string_view text);
  // The call log's lines ("<library> <export> <arguments>"), and with a
  // prefix only the lines that start with it.
  std::vector<std::string> Calls(std::string_view prefix = "") const;
  void ClearLog();
  const std::string& path() const { return path_; }
  std::string LogPath() const { return path_ + ".log"; }

 private:
  std::string path_;
};

}  // namespace testsupport
