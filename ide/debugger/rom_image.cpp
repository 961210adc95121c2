/*
 * Turns an Intel HEX file into an array of program words and builds the ROM window's text from it.
 * LoadHexFile assembles the words from the data records, marks them as loaded and sets the row
 * count; GetRowText then formats one row and disassembles its word when that mark is set. The row
 * functions need the family the file was loaded for, since it decides how words and addresses are
 * read.
 */
#include "rom_image.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "kx_chipr.h"
#include "picdis.h"

namespace dbg {

namespace {

// Two hexadecimal digits, either case; -1 when they are none.
int HexByte(const std::string& line, size_t at) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (at + 2 > line.size()) return -1;
  const int high = digit(line[at]), low = digit(line[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

TRomImage::TRomImage() : loaded_(std::make_unique<std::bitset<kWords>>()), words_(kWords, 0) {}

void TRomImage::LoadHexFile(const std::string& fileName, uint8_t family, uint32_t programWords) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + fileName + ".");
  loaded_->reset();
  const bool pic24 = family == kx::kFamilyPic24;
  const bool loads = pic24 || family == kx::kFamily12Bit || family == kx::kFamily14Bit || family == kx::kFamilyPic18;
  // The limit is in file addresses, 4 to a PIC24 word and 2 to a word of the other families: 1024
  // words give 4096 or 2048.
  const uint64_t bound = uint64_t(programWords) * (pic24 ? 4 : 2);
  uint64_t upper = 0;
  int64_t highest = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != ':') continue;
    const int count = HexByte(line, 1), high = HexByte(line, 3), low = HexByte(line, 5), type = HexByte(line, 7);
    if (count < 0 || high < 0 || low < 0 || type < 0) continue;
    const uint64_t address = uint64_t(high) * 256 + uint64_t(low) + upper;
    const int data = 9;
    // Type 4 sets the upper address half for the records after it. Its second data byte alone is
    // used: data 0001 gives 65536.
    if (type == 4) {
      const int second = HexByte(line, data + 2);
      if (second >= 0) upper = uint64_t(second) * 65536;
      continue;
    }
    if (type != 0 || !loads || address >= bound) continue;
    if (pic24) {
      for (int j = 0; j < count / 4; ++j) {
        // A PIC24 word takes 8 digits, low byte first, and the fourth byte is skipped: 56341200
        // gives 0x123456.
        const int lo = HexByte(line, size_t(data + 8 * j)), mid = HexByte(line, size_t(data + 8 * j + 2)),
                  hi = HexByte(line, size_t(data + 8 * j + 4));
        if (lo < 0 || mid < 0 || hi < 0) break;
        const uint64_t index = address / 4 + uint64_t(j);
        if (index >= kWords) continue;
        words_[index] = uint32_t(lo + 256 * mid + 65536 * hi);
        loaded_->set(index);
        highest = std::max<int64_t>(highest, int64_t(index));
      }
      continue;
    }
    for (int k = 0; k < count; ++k) {
      const int byte = HexByte(line, size_t(data + 2 * k));
      if (byte < 0) break;
      const uint64_t at = address + uint64_t(k);
      if (at < 0x80000) highest = std::max<int64_t>(highest, int64_t(at));
      const uint64_t index = at / 2;
      if (index >= kWords) continue;
      // Bytes pair up by their place in the record, which relies on records beginning at an even
      // address. The first of a pair starts the word afresh and the second fills its high half: 12
      // then 30 give 0x3012.
      words_[index] = k % 2 == 0 ? uint32_t(byte) : (words_[index] & 0xFF) | uint32_t(byte) << 8;
      loaded_->set(index);
    }
  }
  // The highest value is a word index for PIC24 and a byte address otherwise, so byte 0x1F gives
  // 16 rows. With nothing loaded one row remains.
  rows_ = int(pic24 ? highest + 1 : highest / 2 + 1);
}

int32_t TRomImage::RowAddress(int row, uint8_t family) {
  return family == kx::kFamilyPic18 || family == kx::kFamilyPic24 ? 2 * row : row;
}

bool TRomImage::Coloured(uint8_t family) {
  return family == kx::kFamily12Bit || family == kx::kFamily14Bit || family == kx::kFamilyPic18;
}

namespace {

// A 12-bit word. The page of a CALL or GOTO is the status register's at
// run time: the target shows the word's own address bits only.
std::string BaselineText(uint32_t word) {
  // A GOTO carries 9 address bits, other words are cut to 8: 0xB05 gives target 0x105, 0x905 gives
  // 0x05.
  const uint16_t target = uint16_t(word & ((word & 0xE00) == 0xA00 ? 0x1FF : 0xFF));
  return picdis::DecodeBaseline(uint16_t(word), target, {});
}

}  // namespace

std::string TRomImage::GetRowText(int row, uint8_t family) const {
  char letter = 0;
  int addressDigits = 4, wordDigits = 4;
  switch (family) {
    case kx::kFamily12Bit: break;
    case kx::kFamily14Bit: letter = picdis::kFamilyMidRange; break;
    case kx::kFamilyPic18: letter = picdis::kFamilyPic18; break;
    case kx::kFamilyPic24: letter = picdis::kFamilyPic24, addressDigits = wordDigits = 6; break;
    default: return "";
  }
  char head[32];
  std::snprintf(head, sizeof head, "%0*X:  ", addressDigits, uint32_t(RowAddress(row, family)));
  std::string text = head;
  if (!Loaded(row)) return text;
  std::snprintf(head, sizeof head, "%0*X   ", wordDigits, Word(row));
  text += head;
  if (family == kx::kFamily12Bit) return (text + BaselineText(Word(row))).substr(0, 255);
  std::string code;
  picdis::DecoderState& state = picdis::SharedDecoderState();
  picdis::DisassembleOpcode(letter, row, int32_t(Word(row)), code, state);
  // The first word of a two-word instruction: the next word completes it
  // (a word past the image reads as 0).
  if (family != kx::kFamily14Bit) {
    if (code.empty()) picdis::DisassembleOpcode(letter, row + 1, int32_t(Word(row + 1)), code, state);
    // The row then shows its address and word alone.
    if (code == "???") code.clear();
  }
  text += code;
  return text.substr(0, 255);
}

int TRomImage::ScrollTop(int32_t pc, uint8_t family, int topRow, int visibleRows) {
  const int p = family == kx::kFamilyPic18 ? pc / 2 : pc;
  if (p >= topRow && p - topRow < visibleRows - 1) return topRow;
  // The last visible row counts as out of view. With 20 rows from row 0, row 50 moves the top to
  // 50 - 10 + 1 = 41, which puts it in the tenth row.
  return std::max(0, p - visibleRows / 2 + 1);
}

}  // namespace dbg
