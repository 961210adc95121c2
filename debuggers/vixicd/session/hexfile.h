#pragma once
// Intel HEX files as the driver reads and writes them: one record at a time
// handed out as a memory block, two settings from the leading ";" comment
// lines, the family comment that ends a firmware file; and blocks read back
// from a target written out as a file.
#include <cstdint>
#include <string>
#include <vector>

#include "icd_commands.h"

namespace icd {

class THEXLoader {
 public:
  // False when the file cannot be read.
  bool Open(const std::string& fileName);
  // Reads the next record into `block` (`mode24`: the 24-bit core's files,
  // whose every fourth byte is dropped). Address records are consumed and
  // the record after them read into the same block. At the end record the
  // block's data is empty and the result false. A record whose checksum
  // does not match, and a file that ends before its end record (cut short,
  // or no HEX file at all), raise EBadHexFile.
  bool ReadRecord(bool mode24, memdata& block);

  uint32_t SwitchCodeStart() const { return switchCodeStart_; }
  uint32_t SwitchCodeLength() const { return switchCodeLength_; }

  // The text of the ";" line that ends the opened file (the part of a
  // program, the family of a firmware file), without its ";"s; empty when
  // the file has none or could not be read.
  const std::string& FamilyComment() const { return familyComment_; }
  // The ";" lines after the opened file's last record, without their ";"s.
  const std::vector<std::string>& ClosingComments() const { return closingComments_; }
  // Why the file could not be opened: "Could not open file: " + its name
  // for a missing or unreadable one, else what it is (a folder, binary
  // data, too large).
  std::string OpenFailure() const;
  // The same of a file not opened.
  static std::string ReadFamilyComment(const std::string& fileName);
  static bool HasFamilyComment(const std::string& fileName) { return !ReadFamilyComment(fileName).empty(); }

 private:
  // A character of the file; a blank at its end.
  char NextChar();
  int NextByte();
  bool FindRecord();
  void TakeComment(const std::string& comment);

  std::string fileName_;
  std::string text_;
  std::string familyComment_;
  std::vector<std::string> closingComments_;
  std::string openError_;
  size_t position_ = 0;
  bool overrun_ = false;  // a record reached past the end of the text
  uint32_t switchCodeStart_ = 0;
  uint32_t switchCodeLength_ = 0;
  uint32_t base_ = 0;  // set by the address records
};

class THEXWriter {
 public:
  void AddRecord(const memdata& block) { blocks_.push_back(block); }
  // Writes the listed blocks (each as records of at most 255 bytes that do
  // not cross a 64 KB boundary), the end record and, when given, a line
  // break and the trailer; empties the list also when writing fails. An
  // extended address record for 0 goes first with `startWithUpperAddress`.
  // Raises EICDException when the file cannot be written.
  int WriteFile(const std::string& fileName, const std::string& trailer, bool startWithUpperAddress);
  void Clear() { blocks_.clear(); }

 private:
  std::vector<memdata> blocks_;
};

}  // namespace icd
