#pragma once
// The parser of the peripheral descriptions (sfr.txt sections): register
// lines with their address and implemented bits, bit groups over those
// registers, and names for the groups' values, evaluated against the RAM
// window's image and the part's feature tags into the lines the
// Peripherals window shows.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dbg {

struct TRegister {
  explicit TRegister(std::string n) : name(std::move(n)) {}
  uint32_t MaskedValue() const { return value & mask; }
  // Two upper-case hexadecimal digits below 256, else at least three.
  std::string AddressText() const;

  uint32_t value = 0, address = 0, mask = 0;
  std::string name;
};

struct TBits {
  uint32_t lowBit = 0, bitCount = 1;
  const TRegister* reg = nullptr;  // one of the processor's, not owned
  uint32_t Value() const;
};

class TBitGroup {
 public:
  explicit TBitGroup(std::string n) : name(std::move(n)) {}
  void AddBits(const TBits& bits) { items.push_back(bits); }
  void ClearBits() { items.clear(); }
  // The items concatenated, the first in the lowest bits.
  uint32_t Value() const;
  void SetValueName(size_t value, const std::string& text);
  // The name of the current value; empty beyond the list.
  std::string ValueName() const;
  // "0B.7" for one bit, "0B.4-6" (low bit and low + count) for wider items.
  std::string BitsText() const;

  std::vector<TBits> items;
  std::vector<std::string> valueNames;
  std::string name;
};

class TFileProcessor {
 public:
  TRegister& FindOrAddRegister(const std::string& name);
  bool RegisterExists(const std::string& name) const;
  TBitGroup& FindOrAddGroup(const std::string& name);
  // Evaluates the description lines (their comments are cut in place) into
  // `output`; false with `error` when a value name's value is no decimal
  // integer.
  bool Process(const std::vector<uint8_t>& image, const std::vector<std::string>& tags,
               std::vector<std::string>& lines, std::vector<std::string>& output, std::string& error);

 private:
  void RegisterLine(const std::string& line, const std::vector<uint8_t>& image, const std::vector<std::string>& tags);
  // The group of the line when it applies, else nullptr.
  TBitGroup* BitGroupLine(const std::string& line, const std::vector<std::string>& tags);

  std::vector<std::unique_ptr<TRegister>> registers_;
  std::vector<std::unique_ptr<TBitGroup>> groups_;
};

// One evaluation with a processor of its own.
bool DescribePeripherals(const std::vector<uint8_t>& image, const std::vector<std::string>& tags,
                         std::vector<std::string>& lines, std::vector<std::string>& output, std::string& error);

// Trimmed, then without any blank, tab, line feed or carriage return.
std::string StripBlanks(const std::string& text);
// The value of upper-case hexadecimal digits; false for anything else.
bool HexTextToInt(const std::string& text, uint32_t& value);
// Each text padded with blanks to its width (never cut), joined by one blank.
std::string PadColumns(const std::vector<std::pair<size_t, std::string>>& columns);
// Bits 7 down to 0: "X" where the mask has 0, else the bit.
std::string BitPatternText(uint32_t value, uint32_t mask);

}  // namespace dbg
