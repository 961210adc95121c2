#pragma once
// The numeric converter's fifteen rows: one value shown as integers of
// several widths, hex and binary text and four float formats. Typing into
// a row converts it and rewrites the others.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pelto {

constexpr int kRowCount = 15;
enum Row {
  kUnsigned8 = 1, kUnsigned16, kUnsigned32, kUnsigned48,
  kSigned8, kSigned16, kSigned32, kSigned48, kSigned64,
  kHex, kBinary, kMchpFloat32, kIeeeFloat32, kIeeeFloat48, kIeeeFloat64
};

struct RowInfo {
  const char* caption;
  int width;
  bool shownAtFirst;
};
// Rows 1 to 15.
const RowInfo& RowOf(int row);

// Hex text (at most 16 hex digits) to its value; nullopt for anything else.
std::optional<uint64_t> HexTextToValue(const std::string& text);
// Binary text (at most 64 characters; '1' counts, others add nothing) to
// its value; nullopt when longer.
std::optional<uint64_t> BinaryTextToValue(const std::string& text);
// The low `n` bits of `value`, most significant first.
std::string BinaryText(uint64_t value, int n);
double IeeeSingleToDouble(uint32_t bits);
// nullopt when the value is too large for a single.
std::optional<uint32_t> DoubleToIeeeSingle(double value);

// The rows' texts and the conversions between them.
class Converter {
 public:
  const std::string& Text(int row) const { return texts_[row - 1]; }
  int64_t LastValue() const { return last_; }
  // The user changed row `row` to `text`.
  void ValueChanged(int row, const std::string& text);

 private:
  void Set(int row, const std::string& text);
  void ClearOtherRows();
  void IntegerChanged(const std::string& text);
  void PatternChanged(std::optional<uint64_t> value, int width, int bytes);
  void FloatChanged(const std::string& text);
  void ShowIntegerRows(int64_t value);
  void ShowHexAndBinary(int width, uint64_t value);
  void ShowFloatRows(int bytes, uint64_t pattern);

  std::array<std::string, kRowCount> texts_;
  int edited_ = 0;
  std::string previous_;  // the edited row's text before the change
  bool changing_ = false;
  int64_t last_ = 0;
  bool negative_ = false;
};

}  // namespace pelto
