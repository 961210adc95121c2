#pragma once
// Intel HEX files as the driver reads them: one record at a time handed out
// as a memory block, two settings from the leading ";" comment lines, and
// the family comment that ends a firmware file.
#include <cstdint>
#include <string>

#include "icd_commands.h"

namespace icd {

class THEXLoader {
 public:
  // False when the file cannot be read.
  bool Open(const std::string& fileName);
  // Reads the next record into `block` (`mode24`: the 24-bit core's files,
  // whose every fourth byte is dropped). Address records are consumed and
  // the record after them read into the same block. At the end of the file
  // the block's data is empty and the result false. A record whose checksum
  // does not match raises EBadHexFile.
  bool ReadRecord(bool mode24, memdata& block);

  uint32_t SwitchCodeStart() const { return switchCodeStart_; }
  uint32_t SwitchCodeLength() const { return switchCodeLength_; }

  // The text of the ";" line that ends a firmware file, without its ";"s;
  // empty when the file has none or cannot be read.
  static std::string ReadFamilyComment(const std::string& fileName);
  static bool HasFamilyComment(const std::string& fileName) { return !ReadFamilyComment(fileName).empty(); }

 private:
  // A character of the file; a blank at its end.
  char NextChar();
  int NextByte();
  bool FindRecord();
  void TakeComment(const std::string& comment);

  std::string text_;
  size_t position_ = 0;
  uint32_t switchCodeStart_ = 0;
  uint32_t switchCodeLength_ = 0;
  uint32_t base_ = 0;  // set by the address records
};

}  // namespace icd
