/*
 * Turns a data file into C source text. CreateDataToC checks the request, has ReadInputValues
 * decode the bytes into 32-bit patterns, and passes those to DataToCText. The input size steers
 * only the decoding and the output size only the printing, with no conversion of the patterns
 * between them. Writing comes last, so an earlier failure leaves the output file alone.
 */
#include "filetoc.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "hex_records.h"
#include "kx_float.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace tools {

namespace {

size_t ElementSize(ValueSize size) { return size == ValueSize::Int8 ? 1 : size == ValueSize::Int16 ? 2 : 4; }

bool TooMany(std::string& error) {
  error = "The file holds more than " + std::to_string(kMaxDataValues) + " values.";
  return false;
}

// Decimal numbers of a text: the digits (and with `reals` the points) of a
// number; a first digit found after a number waits for the next one, and
// the first number starts with "0" (so a text that begins with a blank
// gives 0 first). Signs separate like blanks.
bool ReadDecimals(const std::string& text, bool reals, double scale, std::vector<uint32_t>& values,
                  std::string& error) {
  char pending = '0';
  size_t at = 0;
  // A digit taken as the pending one at the end of the text still makes a
  // number (the loop of "until the end of the file" would drop it).
  bool digitPending = false;
  // For "12 7" the first pass reads "012" and keeps the 7 as pending; the second pass then makes a
  // number of the 7 alone. An empty text gives no values.
  while (at < text.size() || digitPending) {
    digitPending = false;
    std::string number(1, pending);
    while (at < text.size()) {
      const char c = text[at++];
      if (std::isdigit(static_cast<unsigned char>(c)) || (reals && c == '.')) number += c;
      else break;
    }
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size()) pending = text[at++], digitPending = true;
    const double value = std::strtod(number.c_str(), nullptr) * scale;
    // Tested before each push, so exactly kMaxDataValues numbers pass and the next one fails.
    if (values.size() == kMaxDataValues) return TooMany(error);
    if (reals) {
      const std::optional<uint32_t> pattern = kx::REAL_TO_MCHP_FLOAT32(value);
      if (!pattern) {
        error = "The number " + number + " does not fit a float.";
        return false;
      }
      values.push_back(*pattern);
    } else {
      const double rounded = std::round(value);
      // The range spans signed and unsigned 32-bit values. Written as a negation, the test also
      // rejects NaN, for which both comparisons are false.
      if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<uint32_t>::max())) {
        error = "The number " + number + " does not fit 32 bits.";
        return false;
      }
      // Signs in the text only separate, so a negative value comes from a negative scale. It goes
      // through int32_t because converting a negative double straight to unsigned is undefined: -5
      // becomes 0xFFFFFFFB.
      values.push_back(rounded < 0 ? uint32_t(int32_t(rounded)) : uint32_t(rounded));
    }
  }
  return true;
}

}  // namespace

bool ReadInputValues(const std::string& bytes, InputFormat format, ValueSize size, double scale,
                     std::vector<uint32_t>& values, std::string& error) {
  values.clear();
  const size_t element = ElementSize(size);
  switch (format) {
    case InputFormat::Binary: {
      if (bytes.size() % element != 0) {
        error = "The file's " + std::to_string(bytes.size()) + " bytes are not a whole number of " +
                std::to_string(element) + "-byte values.";
        return false;
      }
      if (bytes.size() / element > kMaxDataValues) return TooMany(error);
      for (size_t at = 0; at < bytes.size(); at += element) {
        uint32_t v = 0;
        // The lowest byte comes first: 34 12 gives 0x1234.
        for (size_t k = 0; k < element; ++k) v |= uint32_t(uint8_t(bytes[at + k])) << (8 * k);
        values.push_back(v);
      }
      return true;
    }
    case InputFormat::Hex:
      // Starts with one zero value, so HEX text without data still yields an element.
      values.assign(1, 0);
      return ReadHexRecords(
          bytes,
          [&](uint32_t address, uint8_t byte) {
            // Bytes above 4095 are skipped without an error, which also keeps the table at 4096
            // values or fewer, below kMaxDataValues.
            if (address > 4095) return;
            const size_t index = address / element;
            if (index >= values.size()) values.resize(index + 1, 0);
            const unsigned shift = 8 * unsigned(address % element);
            // Clearing the byte first lets a repeated address take its last value. With 2-byte
            // elements address 5 is index 2, shift 8; gaps stay 0.
            values[index] = (values[index] & ~(0xFFu << shift)) | uint32_t(byte) << shift;
          },
          error);
    case InputFormat::Integers: return ReadDecimals(bytes, false, scale, values, error);
    case InputFormat::Floats: return ReadDecimals(bytes, true, scale, values, error);
  }
  return false;
}

std::string MchpFloatText(uint32_t pattern) {
  char field[64];
  std::snprintf(field, sizeof field, "%15.7f", kx::MCHP_FLOAT32_TO_REAL(pattern));
  std::string text = field;
  // Erasing stops at the point at the latest, so 0 keeps ".0000000". A minus sign stops it too,
  // and -0.5 keeps its zero.
  text.erase(0, text.find_first_not_of(" 0"));
  while (text.size() > 8 && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

std::string DataToCText(const std::vector<uint32_t>& values, OutputFormat format, ValueSize size) {
  // Indexed by ValueSize, so the order must follow that enum.
  static const char* const kTypes[4] = {"int8", "int16", "int32", "float"};
  std::string out = format == OutputFormat::Rom ? (size == ValueSize::Int8 ? "#ROM int8 0x1000={" : "#ROM 0x1000={")
                                                : "const " + std::string(kTypes[int(size)]) + " table[" +
                                                      std::to_string(values.size()) + "] = {";
  out += "\r\n      ";
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t v = values[i];
    // A #ROM list gets 32-bit values as two words, low word first: 0x12345678 becomes
    // 0x5678,0x1234.
    const bool twoWords = format == OutputFormat::Rom && (size == ValueSize::Int32 || size == ValueSize::Float);
    if (size == ValueSize::Int8) out += "0x" + HexText(v, 2);
    else if (size == ValueSize::Int16) out += "0x" + HexText(v, 4);
    else if (twoWords) out += "0x" + HexText(v & 0xFFFF, 4) + ",0x" + HexText(v >> 16, 4);
    else if (size == ValueSize::Int32) out += "0x" + HexText(v, 8);
    else out += MchpFloatText(v);
    if (i + 1 < values.size()) out += ",";
    // Counts values, not words, so a row of two-word values holds 32 words.
    if ((i + 1) % 16 == 0) out += "\r\n      ";
  }
  return out + "};\r\n";
}

bool CreateDataToC(const FileToCRequest& request, std::string& error) {
  if (!plat::FileExists(request.inFile)) {
    error = "File not found";
    return false;
  }
  // Neither choice has a default, so both must be set before they are dereferenced below.
  if (!request.outFormat || !request.outSize) {
    error = "Choose the output format and size.";
    return false;
  }
  std::string bytes;
  if (!plat::ReadWholeFile(request.inFile, bytes, error)) return false;
  std::vector<uint32_t> values;
  if (!ReadInputValues(bytes, request.inFormat, request.inSize, request.scale, values, error)) {
    error = "Cannot convert " + request.inFile + ": " + error;
    return false;
  }
  return plat::WriteFileAtomically(request.outFile, DataToCText(values, *request.outFormat, *request.outSize), error);
}

}  // namespace tools
