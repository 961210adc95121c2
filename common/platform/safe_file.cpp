#include "safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// Temporary files are named ".<name>.<process id>.XXXXXX" beside their
// target, so that one whose writer has died can be told from one being
// written.
std::string TemporaryPrefix(const std::string& target) { return "." + NameOf(target) + "."; }

bool IsDeadWritersTemporary(const std::string& entry, const std::string& prefix) {
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = entry.substr(prefix.size());
  const size_t dot = rest.find('.');
  if (dot == 0 || dot > 9 || rest.size() != dot + 7) return false;
  for (size_t i = 0; i < dot; ++i)
    if (rest[i] < '0' || rest[i] > '9') return false;
  const pid_t pid = pid_t(std::stol(rest.substr(0, dot)));
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The mkstemp pattern of a temporary file of `target`.
std::string TemporaryName(const std::string& target) {
  return JoinPath(FolderOf(target), TemporaryPrefix(target) + std::to_string(::getpid()) + ".XXXXXX");
}

// Removes the temporary files of `target` that a killed writer left behind
// (only regular files of this user).
void RemoveLeftoverTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return;
  const std::string prefix = TemporaryPrefix(target);
  const int savedErrno = errno;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!IsDeadWritersTemporary(entry->d_name, prefix)) continue;
    const std::string path = JoinPath(folder, entry->d_name);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  errno = savedErrno;
}

// Access rights and owner that the new file takes over.
struct Keep {
  mode_t mode = 0644;
  uid_t owner = uid_t(-1);
  gid_t group = gid_t(-1);
};

// Writes `bytes` into a new temporary file beside `target` with the access
// of `keep`, flushed to the disk when `flushToDisk`; returns its name, ""
// with `error` (naming `target`) set on failure (nothing is left).
std::string WriteTemporaryBeside(const std::string& target, const std::string& bytes, const Keep& keep,
                                 std::string& error, bool flushToDisk = true) {
  RemoveLeftoverTemporaries(target);
  std::string name = TemporaryName(target);
  const int fd = Faulted(FileStep::CreateTemporary) ? -1 : ::mkstemp(name.data());
  if (fd < 0) {
    error = Reason("Cannot write", target);
    return "";
  }
  // The owner is kept where the user may give the file to it (root, or a
  // group of their own); elsewhere the file becomes the writer's.
  if (keep.owner != uid_t(-1) && ::fchown(fd, keep.owner, keep.group) != 0) {
    [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), keep.group);
  }
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, keep.mode) == 0 && (!flushToDisk || Sync(fd));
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

// False with `error` set when this user may not write the existing file
// `target` (asked for as `path`): renaming beside it needs only the folder's
// permission, so the file's own is checked first. A file without any write
// permission counts as read-only for root too.
bool MayReplace(const std::string& path, const std::string& target, const struct stat& st, const char* verb,
                std::string& error) {
  if ((st.st_mode & 0222) == 0) {
    error = std::string(verb) + " " + path + ": the file is read-only";
    return false;
  }
  if (::access(target.c_str(), W_OK) != 0) {
    error = Reason(verb, path);
    return false;
  }
  return true;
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

bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error) {
  target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || size_t(n) >= link.size()) return true;  // changed meanwhile: rename then meets it as it is
    link.resize(size_t(n));
    target = IsAbsolutePath(link) ? link : JoinPath(FolderOf(target), link);
  }
  errno = ELOOP;
  error = Reason("Cannot write", path);
  return false;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error,
                         const WriteOptions& options) {
  std::string target;
  if (!ResolveWriteTarget(path, target, error)) return false;
  struct stat st;
  Keep keep;
  keep.mode = mode_t(options.newFileMode);
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return WriteIntoDevice(target, bytes, error);
    if (S_ISREG(st.st_mode) && !options.ownerMayWrite && !MayReplace(path, target, st, "Cannot write", error))
      return false;
    keep = Keep{mode_t((st.st_mode & 07777) | (options.ownerMayWrite ? S_IWUSR : 0)), st.st_uid, st.st_gid};
  }
  const std::string temporary = WriteTemporaryBeside(target, bytes, keep, error, options.flushToDisk);
  if (temporary.empty()) return false;
  if (!RenameOver(temporary, target, error)) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string WriteFileBeside(const std::string& path, const std::string& bytes, std::string& error, unsigned mode,
                            bool flushToDisk) {
  std::string target;
  if (!ResolveWriteTarget(path, target, error)) return "";
  Keep keep;
  keep.mode = mode_t(mode);
  return WriteTemporaryBeside(target, bytes, keep, error, flushToDisk);
}

bool EditFileAtomically(const std::string& path, const FileEdit& edit, std::string& error) {
  struct stat st;
  std::string bytes, target;
  if (!ResolveWriteTarget(path, target, error)) return false;
  if (::stat(target.c_str(), &st) != 0) {
    error = Reason("Cannot read", path);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "Cannot save " + path + ": not a file";
    return false;
  }
  if (!MayReplace(path, target, st, "Cannot save", error)) return false;
  if (!ReadWholeFile(target, bytes, error)) return false;
  const std::string temporary =
      WriteTemporaryBeside(target, bytes, Keep{mode_t(st.st_mode & 07777), st.st_uid, st.st_gid}, error);
  if (temporary.empty()) return false;
  std::string editError;
  bool ok = edit(temporary, editError);
  if (!ok) error = "Cannot save " + path + ": " + editError;
  ok = ok && SyncFile(temporary, path, error) && RenameOver(temporary, target, error);
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

namespace {

// Opens the regular file `path` for adding at its end (created with `mode`
// when missing, `created` then set); -1 with `error` naming the file.
int OpenForAppend(const std::string& path, unsigned mode, struct stat& st, bool& created, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  created = fd < 0 && errno == ENOENT;
  if (created) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = Reason("Cannot write", path);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "Cannot write " + path + ": not a file";
    return -1;
  }
  return fd;
}

}  // namespace

bool AppendToFile(const std::string& path, const std::string& bytes, std::string& error, unsigned newFileMode,
                  bool flushToDisk) {
  struct stat st;
  bool created = false;
  const int fd = OpenForAppend(path, newFileMode, st, created, error);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && (!flushToDisk || Sync(fd));
  if (!ok) {
    error = Reason("Cannot write", path);
    [[maybe_unused]] const int ignored = ::ftruncate(fd, st.st_size);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = Reason("Cannot write", path);
  }
  return ok;
}

bool ProveAppendable(const std::string& path, size_t bytes, std::string& error, unsigned newFileMode) {
  struct stat st;
  bool created = false;
  const int fd = OpenForAppend(path, newFileMode, st, created, error);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, std::string(bytes, ' ')) && Sync(fd);
  if (!ok) error = Reason("Cannot write", path);
  const bool cut = ::ftruncate(fd, st.st_size) == 0;
  if (!cut && ok) error = Reason("Cannot write", path);
  ::close(fd);
  if (created) ::unlink(path.c_str());
  return ok && cut;
}

std::string WritePrivateTemporaryFile(const std::string& stem, const std::string& suffix, const std::string& bytes,
                                      std::string& error) {
  const char* folder = std::getenv("TMPDIR");
  std::string name = JoinPath(folder && *folder ? folder : "/tmp", stem + "-XXXXXX" + suffix);
  const int fd = Faulted(FileStep::CreateTemporary) ? -1 : ::mkstemps(name.data(), int(suffix.size()));
  if (fd < 0) {
    error = Reason("Cannot create a temporary file in", FolderOf(name));
    return "";
  }
  bool ok = WriteAll(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  if (ok) return name;
  error = Reason("Cannot write", name);
  ::unlink(name.c_str());
  return "";
}

std::string UnusedNameBeside(const std::string& target, std::string& error) {
  std::string name = TemporaryName(target);
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = Reason("Cannot write", target);
    return "";
  }
  ::close(fd);
  ::unlink(name.c_str());
  return name;
}

bool MoveFileOver(const std::string& source, const std::string& target, std::string& error) {
  std::string resolved;
  if (!ResolveWriteTarget(target, resolved, error)) return false;
  struct stat st;
  if (::stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::chmod(source.c_str(), st.st_mode & 07777) != 0) {
    error = Reason("Cannot write", target);
    ::unlink(source.c_str());
    return false;
  }
  if (RenameOver(source, resolved, error)) return true;
  ::unlink(source.c_str());
  return false;
}

bool CopyFileNoReplace(const std::string& source, const std::string& target, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(source, bytes, error)) return false;
  const std::string temporary = WriteTemporaryBeside(target, bytes, Keep{}, error);
  if (temporary.empty()) return false;
  // link() refuses an existing name, so a target that appeared meanwhile
  // keeps its content.
  const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
  if (!linked) error = Reason("Cannot create", target);
  ::unlink(temporary.c_str());
  return linked;
}

}  // namespace plat
