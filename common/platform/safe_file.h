#pragma once
// Writing files so that a failure half-way never loses what was there: the
// new content goes to a temporary file in the target's folder, is flushed
// to the disk and only then takes the target's name. Every program writes a
// user's file or one of the suite's own files through these routines.
#include <functional>
#include <string>

namespace plat {

// Reads a whole file byte for byte; false with `error` set when it cannot.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// The file a write to `path` lands in: `path` with its symbolic links
// followed to the file they name (which need not exist yet). False with
// `error` set for a loop of links.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error);

struct WriteOptions {
  unsigned newFileMode = 0644;  // access of a file that did not exist
  bool ownerMayWrite = false;   // an existing read-only file becomes writable for its owner
  bool flushToDisk = true;      // wait for the disk before the new file takes the name
};

// Replaces (or creates) `path` with `bytes`; the old file stays untouched
// when anything fails, and `error` names the file and the cause. A symbolic
// link is written through (the link stays, the file it names is replaced);
// an existing file keeps its access rights and, where allowed, its owner.
// An existing file that this user may not write (or that has no write
// permission at all) is not replaced, unless `ownerMayWrite` says the
// caller was told to.
// Without flushing, the new file is not waited for on the disk (for files a
// program can write again, such as compile outputs). An existing `path` that
// is no regular file (a device, a pipe) is written into in place, never
// replaced. Temporary files that an earlier, killed writer of the same file
// left behind are removed.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error,
                         const WriteOptions& options);
inline bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error,
                                unsigned newFileMode = 0644, bool flushToDisk = true) {
  return WriteFileAtomically(path, bytes, error, WriteOptions{newFileMode, false, flushToDisk});
}

// The first half of WriteFileAtomically for writers that replace several
// files together: the new content of `path` goes into a temporary file
// beside it (its name returned, "" with `error` naming `path` when that
// failed, leaving nothing); MoveFileOver below later gives it the name.
std::string WriteFileBeside(const std::string& path, const std::string& bytes, std::string& error,
                            unsigned mode = 0644, bool flushToDisk = true);

// Replaces the existing file `path` by an edited copy: the file is copied to
// a temporary file beside it (with the file's mode), `edit` changes the copy
// (false with its own `error` text when it fails), then the copy is flushed
// to the disk and renamed over `path` (through a symbolic link, as above).
// A file without write permission is not replaced. On any failure the copy
// is removed, `path` is untouched and `error` names `path`.
using FileEdit = std::function<bool(const std::string& copy, std::string& error)>;
bool EditFileAtomically(const std::string& path, const FileEdit& edit, std::string& error);

// Adds `bytes` at the end of the regular file `path` (created with
// `newFileMode` when missing), for logs that grow a line at a time: a write
// that fails half-way is cut off again, so the file keeps its old text and
// ends in no fragment. False with `error` naming the file and the cause.
bool AppendToFile(const std::string& path, const std::string& bytes, std::string& error, unsigned newFileMode = 0644,
                  bool flushToDisk = true);

// Whether `bytes` more bytes fit at the end of the regular file `path`
// (a full disk, a quota, a read-only file or folder say no): they are
// written and flushed to the disk, then cut off again; a file this call
// created is removed again. False with `error` naming the file and the
// cause.
bool ProveAppendable(const std::string& path, size_t bytes, std::string& error, unsigned newFileMode = 0644);

// Writes `bytes` into a new file that only this user may read, created
// exclusively in the temporary folder ($TMPDIR, else /tmp) under a name of
// `stem`, a unique part and `suffix`; returns its name, "" with `error` set
// when it cannot (nothing is left). The caller removes it.
std::string WritePrivateTemporaryFile(const std::string& stem, const std::string& suffix, const std::string& bytes,
                                      std::string& error);

// A name beside `target` that no file has, for a program that writes a new
// file whole and refuses to replace one; "" (with `error`) when the folder
// cannot be written. A file left under it by a killed run is removed by the
// next write of `target`.
std::string UnusedNameBeside(const std::string& target, std::string& error);
// Gives the finished file `source` the name `target` in one step, as the
// writers above do at their end: `source` must be in `target`'s folder; a
// symbolic link `target` is written through and an existing file keeps its
// access rights. On failure `target` is untouched and `source` removed.
bool MoveFileOver(const std::string& source, const std::string& target, std::string& error);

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
