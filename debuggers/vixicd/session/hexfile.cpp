/*
 * Reads and writes Intel HEX text. The loader takes the whole file into memory in Open, then each
 * ReadRecord call scans forward from a shared position, applies address records to a running base
 * and hands back one checked record; comments passed on the way may set the switch code values.
 * The writer turns its collected blocks into records, splitting them where the format requires,
 * and replaces the target file in one step.
 */
#include "hexfile.h"

#include <vector>

#include "hex_text.h"
#include "icd_errors.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace icd {

namespace {

int HexDigit(char c) {
  const std::string digits = "0123456789ABCDEF";
  size_t i = digits.find(plat::ToUpperAscii(c));
  return i == std::string::npos ? -1 : int(i);
}

// The value of a comment setting: hex digits, the last the lowest; any
// other character counts 255 in its place.
uint32_t SettingValue(const std::string& text) {
  uint32_t value = 0;
  for (char c : plat::Trim(plat::UpperCase(text))) {
    // "1F" gives 1 * 16 + 15 = 31, while "1G" gives 1 * 16 + 255 = 271. Empty text gives 0.
    int digit = HexDigit(c);
    value = value * 16 + uint32_t(digit < 0 ? 255 : digit);
  }
  return value;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  for (char c : bytes) text += Format("%.2X", uint8_t(c));
  return text;
}

}  // namespace

bool THEXLoader::Open(const std::string& fileName) {
  fileName_ = fileName;
  position_ = 0;
  overrun_ = false;
  kx::THexText hex;
  openError_.clear();
  const bool read = hex.Read(fileName, openError_);
  text_ = hex.Text();
  familyComment_ = hex.FamilyComment();
  closingComments_ = hex.ClosingComments();
  return read;
}

// An empty reason or one starting with "Cannot read" becomes the general text with the file name;
// other reasons pass through unchanged.
std::string THEXLoader::OpenFailure() const {
  if (openError_.empty() || openError_.rfind("Cannot read", 0) == 0) return "Could not open file: " + fileName_;
  return openError_;
}

// Past the end it returns a blank and sets overrun_ instead of raising, so ReadRecord can read a
// whole record and test for truncation once.
char THEXLoader::NextChar() {
  if (position_ < text_.size()) return text_[position_++];
  overrun_ = true;
  return ' ';
}

int THEXLoader::NextByte() {
  int high = HexDigit(NextChar());
  int low = HexDigit(NextChar());
  return (16 * high + low) & 0xFF;
}

void THEXLoader::TakeComment(const std::string& comment) {
  size_t eq = comment.find('=');
  if (eq == std::string::npos) return;
  // The value starts four characters after the '=' sign, so the three between are skipped; a
  // shorter comment gives an empty value, which counts as 0.
  std::string value = eq + 4 <= comment.size() ? comment.substr(eq + 4) : std::string();
  if (comment.find("SWITCH_CODE_START") != std::string::npos) switchCodeStart_ = SettingValue(value);
  else if (comment.find("SWITCH_CODE_LENGTH") != std::string::npos) switchCodeLength_ = SettingValue(value);
}

bool THEXLoader::FindRecord() {
  while (position_ < text_.size()) {
    char c = NextChar();
    if (c == ':') return true;
    // Comments are consumed up to the line break, so a ':' inside one is not mistaken for the
    // start of a record.
    if (c != ';') continue;
    std::string comment;
    while (position_ < text_.size() && text_[position_] != '\r' && text_[position_] != '\n') comment += NextChar();
    TakeComment(comment);
  }
  return false;
}

bool THEXLoader::ReadRecord(bool mode24, memdata& block) {
  for (;;) {
    if (!FindRecord()) Raise<EBadHexFile>("The file ends before its end record: " + fileName_);
    uint8_t length = uint8_t(NextByte());
    uint8_t high = uint8_t(NextByte()), low = uint8_t(NextByte());
    uint8_t type = uint8_t(NextByte());
    std::string data;
    // In 24-bit mode, data records whose length is a multiple of 4 lose every fourth byte: 12 34
    // 56 00 becomes 12 34 56. Address records and data of other lengths keep all their bytes.
    if (!mode24 || type == 4 || type == 2 || (type == 0 && length % 4 != 0)) {
      for (int i = 0; i < length; ++i) data += char(NextByte());
    } else if (type == 0) {
      for (int i = 0; i < length; ++i) {
        char b = char(NextByte());
        if (i % 4 != 3) data += b;
      }
    }
    uint8_t checksum = uint8_t(NextByte());
    // Tested before the checksum, so that a cut-off record is reported as a truncated file and not
    // as a bad checksum.
    if (overrun_) Raise<EBadHexFile>("The file ends before its end record: " + fileName_);
    uint8_t sum = uint8_t(length + high + low + type);
    for (char c : data) sum = uint8_t(sum + uint8_t(c));
    // The checksum is the two's complement of the byte sum: the end record 00 0000 01 sums to 1,
    // so FF is expected. Bytes dropped above are not in the sum.
    uint8_t expected = uint8_t(-sum);
    if (expected != checksum) {
      const std::string lines = "    \n\r";
      Raise<EBadHexFile>("Bad checksum: Offset:   " + Format("%.4X", high << 8 | low) + lines + "Rec Type: " +
                         Format("%.2X", type) + lines + "Data:     " + Hex(data) + lines + "CheckSum: " +
                         Format("%.2X", checksum) + "\r\nChecksum should be: " + Format("%.2X", expected));
    }
    block.address = base_ + (uint32_t(high) << 8 | low);
    block.data = data;
    block.flag = type;
    if (type == 1) {
      block.data.clear();
      return false;
    }
    // An extended linear address gives the upper 16 bits; an extended
    // segment address a base of segment * 16.
    uint32_t value = data.size() >= 2 ? uint32_t(uint8_t(data[0])) << 8 | uint8_t(data[1]) : 0;
    // Address records only move the base and the loop reads on: type 4 with 0001 gives 0x10000,
    // and type 2 with 1000 gives the same. Other types return to the caller, with the type in the
    // block's flag.
    if (type == 4) base_ = value << 16;
    else if (type == 2) base_ = value << 4;
    else return true;
  }
}

std::string THEXLoader::ReadFamilyComment(const std::string& fileName) {
  THEXLoader reader;
  reader.Open(fileName);
  return reader.FamilyComment();
}

namespace {

std::string Record(uint8_t type, uint16_t address, const std::string& data) {
  uint8_t sum = uint8_t(data.size() + (address >> 8) + (address & 0xFF) + type);
  for (char c : data) sum = uint8_t(sum + uint8_t(c));
  return ":" + Format("%.2X%.4X%.2X", unsigned(data.size()), unsigned(address), unsigned(type)) + Hex(data) +
         Format("%.2X", uint8_t(-sum)) + "\r\n";
}

std::string UpperAddressRecord(uint16_t upper) { return Record(4, 0, std::string{char(upper >> 8), char(upper & 0xFF)}); }

}  // namespace

int THEXWriter::WriteFile(const std::string& fileName, const std::string& trailer, bool startWithUpperAddress) {
  std::vector<memdata> blocks;
  // Taking the blocks out leaves the writer empty for the next file, even when this write raises.
  blocks.swap(blocks_);
  std::string text = startWithUpperAddress ? UpperAddressRecord(0) : std::string();
  // Starts at 0, so blocks in the first 64 KB need no upper address record unless the caller asked
  // for one.
  uint32_t upper = 0;
  for (const memdata& block : blocks) {
    // A record holds at most 255 bytes within one 64 KB segment: longer
    // blocks go as several records rather than as a damaged one.
    for (size_t done = 0; done < block.data.size();) {
      uint32_t address = block.address + uint32_t(done);
      // A 32-byte block at 0x1FFF0 is cut to 0x10000 - 0xFFF0 = 16 bytes; the other 16 follow at
      // 0x20000, after an upper address record of 0002.
      size_t piece = std::min<size_t>({block.data.size() - done, 255, 0x10000 - (address & 0xFFFF)});
      if (address >> 16 != upper) {
        upper = address >> 16;
        text += UpperAddressRecord(uint16_t(upper));
      }
      text += Record(0, uint16_t(address & 0xFFFF), block.data.substr(done, piece));
      done += piece;
    }
  }
  text += ":00000001FF";
  if (!trailer.empty()) text += "\r\n" + trailer;
  // Written beside and renamed, so a full disk never leaves a fragment that
  // looks like a whole HEX file, nor loses the file that was there.
  std::string error;
  if (!plat::WriteFileAtomically(fileName, text, error)) Raise<EICDException>("Could not write the file " + fileName + " (" + error + ")");
  return 1;
}

}  // namespace icd
