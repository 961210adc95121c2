/*
 * Builds display rows by joining device data with description lines read from a text file. The
 * caller reads the lines first and passes them in; the name taken from the device tables is the
 * key that finds each description. Sorting is stable, so rows that compare equal keep table order.
 */
#include "fuse_lists.h"

#include <algorithm>
#include <bit>
#include <fstream>

#include "kx_int_tables.h"
#include "platform/text.h"

namespace tools {

namespace {

// A pool or table name up to a trailing NUL.
std::string Cleaned(std::string name) {
  if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  return name;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) { return plat::UpperCase(a) < plat::UpperCase(b); }

}  // namespace

bool ReadDescriptionLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot read " + path;
    return false;
  }
  lines.clear();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // The loop ends both at the end of the file and on a read error; only the latter sets the bad
  // state.
  if (in.bad()) {
    error = "Cannot read " + path;
    return false;
  }
  return true;
}

std::string DescriptionOf(const std::vector<std::string>& lines, const std::string& key, bool lastMatch) {
  std::string found;
  for (const std::string& line : lines) {
    // A line without a blank has an empty key.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || line.compare(0, blank, key) != 0) continue;
    // The limit of 100 applies before leading blanks are dropped, so three extra blanks leave at
    // most 97 characters.
    found = line.substr(blank + 1, 100);
    found.erase(0, found.find_first_not_of(' '));
    if (!lastMatch) break;
  }
  return found;
}

std::vector<FuseRow> FuseRows(const kx::TChipRecord& part, const std::vector<std::string>& fuseLines) {
  std::vector<FuseRow> rows;
  for (unsigned i = 1; i <= 130; ++i) {
    const uint16_t mask = kx::GetFuseMask(part, i);
    if (mask == 0) continue;
    const std::string name = Cleaned(kx::GetPoolName(kx::GetFuseNameIndex(part, i)));
    if (plat::EqualsIgnoreCase(name, "RESERVED")) continue;
    // The lowest set bit gives the position: mask 0x0008 in word 2 reads "2.03".
    const int bit = std::countr_zero(mask);
    const std::string position =
        std::to_string(kx::GetFuseWordNumber(part, i)) + "." + (bit < 10 ? "0" : "") + std::to_string(bit);
    rows.push_back({position, name, DescriptionOf(fuseLines, name, false)});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const FuseRow& a, const FuseRow& b) { return LessIgnoringCase(a.name, b.name); });
  return rows;
}

std::vector<InterruptRow> InterruptRows(const kx::TChipRecord& part, const std::vector<std::string>& intLines) {
  kx::InterruptTables tables;
  // The tables are set up for the part's family before any name is asked of them.
  tables.INIT_INTERRUPT_TABLES(part.U8(kx::chip::kEnhanced16) ? 'E' : kx::FamilyLetter(part.FamilyCode()));
  std::vector<InterruptRow> rows;
  for (unsigned n = 1; n <= 255; ++n) {
    if (!part.HasInterrupt(n)) continue;
    std::string name = Cleaned(tables.INTERRUPT_NAME(n));
    // Only the name's first word is shown and used as the key.
    name = name.substr(0, name.find(' '));
    rows.push_back({name, DescriptionOf(intLines, name, true)});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const InterruptRow& a, const InterruptRow& b) {
    return LessIgnoringCase(a.description, b.description);
  });
  return rows;
}

}  // namespace tools
