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

FileFaultHook& FaultHook() {
  static FileFaultHook hook;
  return hook;
}

// True (with errno set) when a test made this step fail.
bool Faulted(FileStep step) {
  if (!FaultHook()) return false;
  const int code = FaultHook()(step);
  if (code != 0) errno = code;
  return code != 0;
}

std::string Reason(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& bytes) {
  if (Faulted(FileStep::Write)) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool Sync(int fd) { return !Faulted(FileStep::Flush) && ::fsync(fd) == 0; }

// Writes `bytes` into a new temporary file beside `target` with the given
// mode, flushed to the disk when `flushToDisk`; returns its name, "" with
// `error` (naming `target`) set on failure (nothing is left).
std::string WriteTemporaryBeside(const std::string& target, const std::string& bytes, mode_t mode,
                                 std::string& error, bool flushToDisk = true) {
  std::string name = JoinPath(FolderOf(target), "." + NameOf(target) + ".XXXXXX");
  const int fd = Faulted(FileStep::CreateTemporary) ? -1 : ::mkstemp(name.data());
  if (fd < 0) {
    error = Reason("Cannot write", target);
    return "";
  }
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && (!flushToDisk || Sync(fd));
  if (!ok) error = Reason("Cannot write", target);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = Reason("Cannot write", target);
  }
  if (!ok) {
    ::unlink(name.c_str());
    return "";
  }
  return name;
}

bool SyncFile(const std::string& path, const std::string& target, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR);
  bool ok = fd >= 0 && Sync(fd);
  if (!ok) error = Reason("Cannot write", target);
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    error = Reason("Cannot write", target);
  }
  return ok;
}

bool RenameOver(const std::string& temporary, const std::string& target, std::string& error) {
  if (Faulted(FileStep::Rename) || ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = Reason("Cannot replace", target);
    return false;
  }
  return true;
}

// Writes `bytes` straight into an existing file that is no regular file (a
// device such as /dev/full, a pipe), which renaming would replace.
bool WriteIntoDevice(const std::string& path, const std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  bool ok = fd >= 0 && WriteAll(fd, bytes);
  if (!ok) error = Reason("Cannot write", path);
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    error = Reason("Cannot write", path);
  }
  return ok;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) { FaultHook() = std::move(hook); }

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

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error, unsigned mode,
                         bool flushToDisk) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return WriteIntoDevice(path, bytes, error);
  const std::string temporary = WriteFileBeside(path, bytes, error, mode, flushToDisk);
  return !temporary.empty() && MoveFileOver(temporary, path, error);
}

std::string WriteFileBeside(const std::string& path, const std::string& bytes, std::string& error, unsigned mode,
                            bool flushToDisk) {
  return WriteTemporaryBeside(path, bytes, mode_t(mode), error, flushToDisk);
}

bool MoveFileOver(const std::string& temporary, const std::string& path, std::string& error) {
  if (RenameOver(temporary, path, error)) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool EditFileAtomically(const std::string& path, const FileEdit& edit, std::string& error) {
  struct stat st;
  std::string bytes;
  if (::stat(path.c_str(), &st) != 0) {
    error = Reason("Cannot read", path);
    return false;
  }
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
    error = "Cannot save " + path + (S_ISREG(st.st_mode) ? ": the file is read-only" : ": not a file");
    return false;
  }
  if (!ReadWholeFile(path, bytes, error)) return false;
  const std::string temporary = WriteTemporaryBeside(path, bytes, st.st_mode & 07777, error);
  if (temporary.empty()) return false;
  std::string editError;
  bool ok = edit(temporary, editError);
  if (!ok) error = "Cannot save " + path + ": " + editError;
  ok = ok && SyncFile(temporary, path, error) && RenameOver(temporary, path, error);
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool CopyFileNoReplace(const std::string& source, const std::string& target, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(source, bytes, error)) return false;
  const std::string temporary = WriteTemporaryBeside(target, bytes, 0644, error);
  if (temporary.empty()) return false;
  // link() refuses an existing name, so a target that appeared meanwhile
  // keeps its content.
  const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
  if (!linked) error = Reason("Cannot create", target);
  ::unlink(temporary.c_str());
  return linked;
}

}  // namespace plat
