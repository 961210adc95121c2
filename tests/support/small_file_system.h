#pragma once
// A file system of a few KB (a tmpfs) mounted on a folder, for tests of a
// full disk through real programs. Mounting needs root; where the machine
// does not allow it, Mounted() is false and the test skips.
#include <cstddef>
#include <string>

namespace testsupport {

class SmallFileSystem {
 public:
  // Mounts `bytes` of space on `folder` (created when missing).
  SmallFileSystem(std::string folder, size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& path() const { return folder_; }
  // Takes up every free byte with a file of its own, so that the next new
  // file cannot get any space.
  void Fill() const;

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace testsupport
