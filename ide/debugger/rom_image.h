#pragma once
// The program memory the ROM window lists, taken from the program's Intel
// HEX file alone: one word per index, with a bit per word that says it came
// from the file. Families 0 (12-bit), 1 (14-bit) and 3 (PIC18) load their
// records below twice the part's program words, family 6 (PIC24/dsPIC)
// below four times; other families load nothing.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbg {

class TRomImage {
 public:
  static constexpr int kWords = 131072;

  TRomImage();
  // Reads the file for a part of `family` with `programWords`; the words of
  // an earlier file stay but are no longer marked loaded. Throws
  // std::runtime_error naming the file when it cannot be read.
  void LoadHexFile(const std::string& fileName, uint8_t family, uint32_t programWords);
  bool Loaded(int index) const { return index >= 0 && index < kWords && (*loaded_)[size_t(index)]; }
  uint32_t Word(int index) const { return index >= 0 && index < kWords ? words_[size_t(index)] : 0; }
  // The rows the window shows after the last load.
  int RowCount() const { return rows_; }

  // ---- the ROM window's rows for a part of `family`
  // The address a row stands for: the word index, twice it on PIC18 and
  // PIC24/dsPIC parts.
  static int32_t RowAddress(int row, uint8_t family);
  // "0010:  3012   MOVLW  12": address, word and disassembly, built anew
  // at every call; families other than 12-bit, 14-bit, PIC18 and PIC24 show
  // nothing.
  std::string GetRowText(int row, uint8_t family) const;
  // Families whose rows are coloured for breakpoints and the stop.
  static bool Coloured(uint8_t family);
  // The top row that brings `pc` into a view of `visibleRows` rows starting
  // at `topRow` (unchanged when it is in view already).
  static int ScrollTop(int32_t pc, uint8_t family, int topRow, int visibleRows);

 private:
  std::unique_ptr<std::bitset<kWords>> loaded_;
  std::vector<uint32_t> words_;
  int rows_ = 1;
};

}  // namespace dbg
