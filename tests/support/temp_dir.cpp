/*
 * Gives a test a uniquely named folder that lives as long as its TempDir object, with helpers that
 * build paths in it, write and read whole files byte for byte, and set file times.
 */
#include "temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "suite-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload does not throw on a file system error, which would end the program
  // from a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  std::string p = *this / relative;
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

std::string TempDir::MakeDir(std::string_view relative) const {
  std::string p = *this / relative;
  std::filesystem::create_directories(p);
  return p;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  ss << in.rdbuf();
  return ss.str();
}

void SetFileTime(const std::string& path, double secondsSinceEpoch) {
  struct utimbuf t;
  // The cast drops the fraction: 1.9 becomes 1.
  t.actime = t.modtime = static_cast<time_t>(secondsSinceEpoch);
  ::utime(path.c_str(), &t);
}

}  // namespace testsupport
