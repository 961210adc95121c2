#pragma once
// The chip list: every part of the device database that a compiler family
// knows, as list entries "name TAB family" (QUIST parts with one more TAB,
// so their family stands in the third column), and the register header
// file an entry opens.
#include <string>
#include <vector>

#include "vixc_view.h"

namespace vixc {

struct ChipList {
  std::vector<std::string> entries;
  std::string error;  // why the list is empty, naming the file
};

// The family text of a chip record's family code byte ("" when none).
std::string ChipFamilyText(unsigned family);
// The entries of the database file, in the order of its records.
ChipList LoadChipList(const std::string& device_file);
// The header file of an entry: the part name (up to the first TAB) without
// a leading "PIC", then without a leading "DSPIC", with ".h", in `devices_dir`.
std::string ChipHeaderPath(const std::string& entry, const std::string& devices_dir);

// Opens an entry's header; a missing header fails with a message naming it.
bool OpenChipHeader(const std::string& entry, const std::string& devices_dir, const FileOpener& opener,
                    std::string& error);

}  // namespace vixc
