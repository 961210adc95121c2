/*
 * Turns the text typed into one row into the matching texts of the others. ValueChanged stores the
 * text and picks one of three routes by row number: integer, bit pattern or float. Each route
 * reduces the text to a 64-bit value and a width, and the Show methods write the rows from these,
 * not from each other's text. The last accepted integer or pattern is kept between calls, as the
 * fallback for integer text that is refused.
 */
#include "pelto_convert.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kx_float.h"
#include "platform/text.h"

namespace pelto {

namespace {

// The order must follow the Row enum, because RowOf indexes with row - 1 and checks no bounds. For
// integer rows the width also sets the accepted range.
const RowInfo kRows[kRowCount] = {
    {"Unsigned Int8", 8, false},      {"Unsigned Int16", 16, false}, {"Unsigned Int32", 32, false},
    {"Unsigned Int48", 48, true},     {"Signed Int8", 8, false},     {"Signed Int16", 16, false},
    {"Signed Int32", 32, false},      {"Signed Int48", 48, true},    {"Signed Int64", 64, false},
    {"Hex", 64, true},                {"Binary", 64, false},         {"Microchip Float32", 32, true},
    {"IEEE Float32", 32, false},      {"IEEE Float48", 48, false},   {"IEEE Float64", 64, false},
};

std::string General(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

// A decimal real number, blanks around it allowed; no "nan" or "inf".
std::optional<double> ParseReal(const std::string& text) {
  const std::string t = plat::Trim(text);
  if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(t.c_str(), &end);
  // A half-typed "1e" is refused here, since strtod stops after the 1; "1e400" is refused for its
  // range.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseDecimal(const std::string& digits) {
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || ptr != end || digits[0] == '-') return std::nullopt;
  return value;
}

// Needs bits below 63; the callers test width 64 on its own before they get here.
int64_t Pow2(int bits) { return int64_t(1) << bits; }

}  // namespace

const RowInfo& RowOf(int row) { return kRows[row - 1]; }

std::optional<uint64_t> HexTextToValue(const std::string& text) {
  if (text.size() > 16 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  uint64_t value = 0;
  for (char c : text) value = value * 16 + uint64_t(c <= '9' ? c - '0' : (plat::ToUpperAscii(c) - 'A' + 10));
  return value;
}

std::optional<uint64_t> BinaryTextToValue(const std::string& text) {
  if (text.size() > 64) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) value = (value << 1) | (c == '1' ? 1 : 0);
  return value;
}

std::string BinaryText(uint64_t value, int n) {
  std::string text;
  for (int bit = n - 1; bit >= 0; --bit) text += (bit < 64 && (value >> bit) & 1) ? '1' : '0';
  return text;
}

double IeeeSingleToDouble(uint32_t bits) { return double(std::bit_cast<float>(bits)); }

std::optional<uint32_t> DoubleToIeeeSingle(double value) {
  const float single = float(value);
  // A finite value such as 1e39 becomes infinite as a single and is refused; a value too small for
  // one rounds to zero and passes.
  if (!std::isfinite(single) && std::isfinite(value)) return std::nullopt;
  return std::bit_cast<uint32_t>(single);
}

void Converter::Set(int row, const std::string& text) { texts_[row - 1] = text; }

void Converter::ClearOtherRows() {
  for (int row = 1; row <= kRowCount; ++row)
    if (row != edited_) Set(row, "");
}

void Converter::ValueChanged(int row, const std::string& text) {
  if (changing_ || row < 1 || row > kRowCount) return;
  changing_ = true;
  edited_ = row;
  // Saved before Set overwrites it, because PatternChanged puts it back when the text is refused.
  previous_ = Text(row);
  Set(row, text);
  if (text.empty())
    ClearOtherRows();
  else if (row <= kSigned64)
    IntegerChanged(text);
  else if (row == kHex)
    PatternChanged(HexTextToValue(text), 4 * int(text.size()), text.size() % 2 ? 0 : int(text.size()) / 2);
  else if (row == kBinary)
    PatternChanged(BinaryTextToValue(text), int(text.size()), text.size() % 2 ? 0 : int(text.size()) / 8);
  else
    FloatChanged(text);
  changing_ = false;
}

// Text that does not parse or does not fit the row is replaced by the last value, so 256 typed
// after 25 in Unsigned Int8 goes back to 25.
void Converter::IntegerChanged(const std::string& text) {
  negative_ = text[0] == '-';
  // A lone minus counts as 0, and ShowIntegerRows then keeps "-" in the signed rows so the number
  // can be finished.
  const std::string rest = negative_ ? (text.size() > 1 ? text.substr(1) : "0") : text;
  int64_t value = last_;
  if (auto parsed = ParseDecimal(rest)) value = negative_ ? -*parsed : *parsed;
  const int width = RowOf(edited_).width;
  const bool inRange = edited_ <= kUnsigned48
                           ? value < Pow2(width)
                           : width == 64 || (value >= -Pow2(width - 1) && value <= Pow2(width - 1) - 1);
  if (!inRange) value = last_;
  last_ = value;
  ShowIntegerRows(value);
  ShowHexAndBinary(width, uint64_t(value));
  for (int row = kMchpFloat32; row <= kIeeeFloat64; ++row) Set(row, "");
}

void Converter::PatternChanged(std::optional<uint64_t> value, int width, int bytes) {
  if (!value) {  // refused: the text goes back, the last value stays
    Set(edited_, previous_);
    return;
  }
  // Cleared so that a zero pattern shows as 0 and not as the "-" of an unfinished negative number.
  negative_ = false;
  ShowHexAndBinary(width, *value);
  last_ = int64_t(*value);
  ShowIntegerRows(last_);
  ShowFloatRows(bytes, *value);
}

void Converter::FloatChanged(const std::string& text) {
  const std::optional<double> value = ParseReal(text);
  std::optional<uint64_t> pattern;
  int width = 64, bytes = 8;
  if (value) {
    switch (edited_) {
      case kMchpFloat32:
        // Sign extension fills the upper half when bit 31 is set; the width of 32 trims it away
        // again in hex and binary.
        if (auto p = kx::REAL_TO_MCHP_FLOAT32(*value)) pattern = uint64_t(int64_t(int32_t(*p)));
        width = 32, bytes = 4;
        break;
      case kIeeeFloat32:
        if (auto p = DoubleToIeeeSingle(*value)) pattern = uint64_t(int64_t(int32_t(*p)));
        width = 32, bytes = 4;
        break;
      case kIeeeFloat48:
        if (auto p = kx::REAL_TO_MCHP_FLOAT48(*value)) pattern = (uint64_t(p->high) << 32) | p->low;
        width = 48, bytes = 6;
        break;
      default:
        pattern = std::bit_cast<uint64_t>(*value);
    }
  }
  // The typed text and last_ stay, so "1e" can grow to "1e5" while the other rows are blank.
  if (!pattern) {
    ClearOtherRows();
    return;
  }
  ShowHexAndBinary(width, *pattern);
  for (int row = kUnsigned8; row <= kIeeeFloat64; ++row)
    if (row != edited_ && row != kHex && row != kBinary) Set(row, "");
  ShowFloatRows(bytes, *pattern);
}

void Converter::ShowIntegerRows(int64_t value) {
  for (int row = kUnsigned8; row <= kUnsigned48; ++row) {
    const int width = RowOf(row).width;
    // A negative value passes the range test and is masked to its two's complement: -2 gives 254
    // in 8 bits.
    Set(row, value < Pow2(width) ? std::to_string(uint64_t(value) & uint64_t(Pow2(width) - 1)) : "");
  }
  for (int row = kSigned8; row <= kSigned64; ++row) {
    const int width = RowOf(row).width;
    const bool inRange = width == 64 || (value >= -Pow2(width - 1) && value <= Pow2(width - 1) - 1);
    if (negative_ && value == 0)
      Set(row, "-");
    else
      Set(row, inRange ? std::to_string(value) : "");
  }
}

void Converter::ShowHexAndBinary(int width, uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*llX", (width + 3) / 4, static_cast<unsigned long long>(value));
  std::string hex = buffer;
  // The printed width pads but does not cut, and a negative value prints 16 digits. The leading
  // ones are cut to whole bytes: -1 at width 8 keeps FF.
  const size_t keep = size_t((width + 7) / 8 * 2);
  if (hex.size() > keep) hex.erase(0, hex.size() - keep);
  if (edited_ != kHex) Set(kHex, hex);
  if (edited_ != kBinary) Set(kBinary, BinaryText(value, width));
}

// A pattern is shown just in the formats of its own size: 3F800000 has 4 bytes, so IEEE Float32
// shows 1 and the 48 and 64-bit rows go blank.
void Converter::ShowFloatRows(int bytes, uint64_t pattern) {
  const uint32_t low = uint32_t(pattern);
  auto show = [&](int row, int rowBytes, const std::string& text) {
    if (row != edited_) Set(row, bytes == rowBytes ? text : "");
  };
  show(kMchpFloat32, 4, General(kx::MCHP_FLOAT32_TO_REAL(low), 8));
  show(kIeeeFloat32, 4, General(IeeeSingleToDouble(low), 8));
  show(kIeeeFloat48, 6, General(kx::MCHP_FLOAT48_TO_REAL(low, uint16_t(pattern >> 32)), 16));
  show(kIeeeFloat64, 8, General(std::bit_cast<double>(pattern), 16));
}

}  // namespace pelto
