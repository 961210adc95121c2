#pragma once
// The rows of the "Fuse Review" and "Valid #INT_ Keywords" windows: a
// part's configuration fuses and interrupts from the device database and
// the interrupt tables, each with its description from the installed
// fuses.txt or ints.txt ("KEY description" per line).
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace tools {

struct FuseRow {
  std::string position, name, description;  // "2.03", "HS", ...
};
struct InterruptRow {
  std::string name, description;
};

// The lines of a description file; false with `error` naming the file.
bool ReadDescriptionLines(const std::string& path, std::vector<std::string>& lines, std::string& error);
// The description of `key`: at most 100 characters after the line's first
// blank, leading blanks dropped. `lastMatch` takes the last line of the key
// instead of the first; keys compare exactly.
std::string DescriptionOf(const std::vector<std::string>& lines, const std::string& key, bool lastMatch);

// Every fuse entry with a mask, except those named RESERVED, sorted by name
// (entries of one name in table order); the description is the first match.
std::vector<FuseRow> FuseRows(const kx::TChipRecord& part, const std::vector<std::string>& fuseLines);
// Every interrupt of the part, sorted by description; the description is
// the last match.
std::vector<InterruptRow> InterruptRows(const kx::TChipRecord& part, const std::vector<std::string>& intLines);

}  // namespace tools
