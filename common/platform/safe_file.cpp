#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "paths.h"

namespace plat {

namespace {

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Writes `bytes` into a new temporary file beside `target`, flushed to the
// disk; returns its name, "" with `error` set on failure (nothing is left).
std::string WriteTemporaryBeside(const std::string& target, const std::string& bytes, std::string& error) {
  std::string name = JoinPath(FolderOf(target), "." + NameOf(target) + ".XXXXXX");
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = Reason("Cannot create a file in", FolderOf(target).empty() ? "." : FolderOf(target));
    return "";
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == bytes.size() && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  if (!ok) error = Reason("Cannot write", name);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = Reason("Cannot write", name);
  }
  if (!ok) {
    ::unlink(name.c_str());
    return "";
  }
  return name;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = Reason("Cannot read", path);
    return false;
  }
  bytes.clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool ok = !std::ferror(f);
  if (!ok) error = Reason("Cannot read", path);
  std::fclose(f);
  return ok;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = WriteTemporaryBeside(path, bytes, error);
  if (temporary.empty()) return false;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = Reason("Cannot replace", path);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool CopyFileNoReplace(const std::string& source, const std::string& target, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(source, bytes, error)) return false;
  const std::string temporary = WriteTemporaryBeside(target, bytes, error);
  if (temporary.empty()) return false;
  // link() refuses an existing name, so a target that appeared meanwhile
  // keeps its content.
  const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
  if (!linked) error = Reason("Cannot create", target);
  ::unlink(temporary.c_str());
  return linked;
}

}  // namespace plat
