#pragma once
// Writing files so that a failure half-way never loses what was there: the
// new content goes to a temporary file in the target's folder, is flushed
// to the disk and only then takes the target's name.
#include <functional>
#include <string>

namespace plat {

// Reads a whole file byte for byte; false with `error` set when it cannot.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Replaces (or creates) `path` with `bytes`, the new file with the access
// `mode`; the old file stays untouched when anything fails. Without
// `flushToDisk` the new file is not waited for on the disk before it takes
// the name (for files a program can write again, such as compile outputs).
// An existing `path` that is no regular file (a device, a pipe) is written
// into in place, never replaced.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error,
                         unsigned mode = 0644, bool flushToDisk = true);

// The two halves of WriteFileAtomically for writers that replace several
// files together: the new content of `path` goes into a temporary file
// beside it (its name returned, "" with `error` naming `path` when that
// failed, leaving nothing), and later takes the name (false with `error`
// set when it cannot, the temporary file removed).
std::string WriteFileBeside(const std::string& path, const std::string& bytes, std::string& error,
                            unsigned mode = 0644, bool flushToDisk = true);
bool MoveFileOver(const std::string& temporary, const std::string& path, std::string& error);

// Replaces the existing file `path` by an edited copy: the file is copied to
// a temporary file beside it (with the file's mode), `edit` changes the copy
// (false with its own `error` text when it fails), then the copy is flushed
// to the disk and renamed over `path`. A file without write permission is
// not replaced. On any failure the copy is removed, `path` is untouched and
// `error` names `path`.
using FileEdit = std::function<bool(const std::string& copy, std::string& error)>;
bool EditFileAtomically(const std::string& path, const FileEdit& edit, std::string& error);

// Copies `source` byte for byte to `target`, which must not exist yet: an
// existing target is never overwritten (false with `error` set).
bool CopyFileNoReplace(const std::string& source, const std::string& target, std::string& error);

// The steps of the writers above that tests can make fail: the hook is asked
// before each step and returns 0 to let it run, or an errno value that the
// step then fails with. An empty hook (the default) lets every step run.
enum class FileStep { CreateTemporary, Write, Flush, Rename };
using FileFaultHook = std::function<int(FileStep)>;
void SetFileFaultHook(FileFaultHook hook);

}  // namespace plat
