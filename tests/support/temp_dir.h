#pragma once
// A temporary folder for one test, removed with everything in it.
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing '/'.
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string operator/(std::string_view relative) const;
  // Writes a file (creating its folders) and returns its path.
  std::string Write(std::string_view relative, std::string_view content) const;
  std::string MakeDir(std::string_view relative) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
// Sets a file's modification time to `secondsSinceEpoch`.
void SetFileTime(const std::string& path, double secondsSinceEpoch);

}  // namespace testsupport
