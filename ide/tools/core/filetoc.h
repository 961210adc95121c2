#pragma once
// "File to C" without its window: a binary, Intel HEX or decimal text file
// turned into C text that puts the data into program memory, as a "#ROM"
// directive at 0x1000 or as a constant table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

enum class InputFormat { Binary, Hex, Integers, Floats };
enum class OutputFormat { Rom, Const };
enum class ValueSize { Int8, Int16, Int32, Float };

constexpr size_t kMaxDataValues = 4180;

struct FileToCRequest {
  std::string inFile, outFile;
  InputFormat inFormat = InputFormat::Binary;
  ValueSize inSize = ValueSize::Int8;  // of binary and HEX input
  std::optional<OutputFormat> outFormat;
  std::optional<ValueSize> outSize;
  double scale = 1;  // of decimal input
};

// The values of an input file's bytes (at most kMaxDataValues); false with
// `error` for a binary file that ends inside a value, a HEX text that
// cannot be read, a number that does not fit, or too many values.
bool ReadInputValues(const std::string& bytes, InputFormat format, ValueSize size, double scale,
                     std::vector<uint32_t>& values, std::string& error);
// The C text of the values.
std::string DataToCText(const std::vector<uint32_t>& values, OutputFormat format, ValueSize size);
// A Microchip 32-bit float as the table writes it: 7 decimals, leading
// blanks and zeros dropped, cut to 8 characters unless a point would end
// it (1.5 -> 1.500000, 0 -> .0000000, 1234567.5 -> 1234567.5).
std::string MchpFloatText(uint32_t pattern);

// "Create": false with `error` when the input is missing ("File not
// found") or unreadable, the output format or size is not chosen, or the
// output cannot be written; nothing is written then.
bool CreateDataToC(const FileToCRequest& request, std::string& error);

}  // namespace tools
