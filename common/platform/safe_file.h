#pragma once
// Writing files so that a failure half-way never loses what was there: the
// new content goes to a temporary file in the target's folder, is flushed
// to the disk and only then takes the target's name.
#include <string>

namespace plat {

// Reads a whole file byte for byte; false with `error` set when it cannot.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Replaces (or creates) `path` with `bytes`; the old file stays untouched
// when anything fails.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Copies `source` byte for byte to `target`, which must not exist yet: an
// existing target is never overwritten (false with `error` set).
bool CopyFileNoReplace(const std::string& source, const std::string& target, std::string& error);

}  // namespace plat
