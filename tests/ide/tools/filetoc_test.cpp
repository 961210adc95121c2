// Data to C: the text cases of the dialog, the float texts, the limits and
// refusals; and a binary file converted to a constant table, compiled by
// Vixc into a program that copies the table to RAM, run in gpsim.
#include <gtest/gtest.h>

#include "filetoc.h"
#include "kx_float.h"
#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "temp_dir.h"

namespace {

using testsupport::ReadFile;
using tools::InputFormat;
using tools::OutputFormat;
using tools::ValueSize;

// Returns the values so that a case fits in one expression. A failed read is reported through
// EXPECT and the values are still returned.
std::vector<uint32_t> Values(const std::string& bytes, InputFormat format, ValueSize size, double scale = 1) {
  std::vector<uint32_t> values;
  std::string error;
  EXPECT_TRUE(tools::ReadInputValues(bytes, format, size, scale, values, error)) << error;
  return values;
}

TEST(DataToC, TextOfSmallInputs) {
  EXPECT_EQ(tools::DataToCText(Values("\x01\x02\x03", InputFormat::Binary, ValueSize::Int8), OutputFormat::Rom,
                               ValueSize::Int8),
            "#ROM int8 0x1000={\r\n      0x01,0x02,0x03};\r\n");
  // The scale is applied on reading: 10, 20 and 30 become 20, 40 and 60, or 14, 28 and 3C in hex.
  // The output size sets the four digits, independently of the input size.
  EXPECT_EQ(tools::DataToCText(Values("10 20 30", InputFormat::Integers, ValueSize::Int8, 2), OutputFormat::Const,
                               ValueSize::Int16),
            "const int16 table[3] = {\r\n      0x0014,0x0028,0x003C};\r\n");
  // A separator before the first number yields a value of its own, 0.
  EXPECT_EQ(Values(" 10", InputFormat::Integers, ValueSize::Int8), (std::vector<uint32_t>{0, 10}));
  EXPECT_EQ(Values("10 20 3", InputFormat::Integers, ValueSize::Int8), (std::vector<uint32_t>{10, 20, 3}))
      << "a last number of one digit is kept";
  // Sixteen values end on a full row, so the line break is written before the closing brace. The
  // last 16 characters are the final value, CRLF, six blanks, the brace and semicolon, and CRLF.
  std::vector<uint32_t> sixteen(16, 7);
  const std::string text = tools::DataToCText(sixteen, OutputFormat::Const, ValueSize::Int8);
  EXPECT_EQ(text.substr(text.size() - 16), "0x07\r\n      };\r\n");
  EXPECT_EQ(Values(":02200000ABCD86\n", InputFormat::Hex, ValueSize::Int8), (std::vector<uint32_t>{0}));
  // The data bytes 01 02 03 04 pair up low byte first, giving 0x0201 and 0x0403.
  EXPECT_EQ(Values(":0400000001020304F2\n", InputFormat::Hex, ValueSize::Int16),
            (std::vector<uint32_t>{0x0201, 0x0403}));
  // 32-bit values in #ROM are two program words, low word first.
  EXPECT_EQ(tools::DataToCText({0x12345678}, OutputFormat::Rom, ValueSize::Int32),
            "#ROM 0x1000={\r\n      0x5678,0x1234};\r\n");
  // A constant table keeps the 32-bit value whole, where #ROM splits it into two words.
  EXPECT_EQ(tools::DataToCText({0x12345678}, OutputFormat::Const, ValueSize::Int32),
            "const int32 table[1] = {\r\n      0x12345678};\r\n");
}

TEST(DataToC, FloatTexts) {
  for (const auto& [value, text] : std::vector<std::pair<double, const char*>>{
           {1.5, "1.500000"}, {0, ".0000000"}, {12345.678, "12345.67"}, {1234567.5, "1234567.5"}})
    EXPECT_EQ(tools::MchpFloatText(*kx::REAL_TO_MCHP_FLOAT32(value)), text) << value;
  const std::vector<uint32_t> floats = Values("1.5 .25 2", InputFormat::Floats, ValueSize::Float);
  ASSERT_EQ(floats.size(), 3u);
  EXPECT_EQ(kx::MCHP_FLOAT32_TO_REAL(floats[1]), 25) << "a leading point is lost: the reader waits for a digit";
  EXPECT_EQ(tools::DataToCText(floats, OutputFormat::Const, ValueSize::Float),
            "const float table[3] = {\r\n      1.500000,25.00000,2.000000};\r\n");
}

TEST(DataToC, LimitsAndRefusals) {
  std::vector<uint32_t> values;
  std::string error;
  // Three bytes leave one over when read in pairs, and the whole input is refused rather than the
  // odd byte dropped.
  EXPECT_FALSE(tools::ReadInputValues("\x01\x02\x03", InputFormat::Binary, ValueSize::Int16, 1, values, error));
  EXPECT_EQ(error, "The file's 3 bytes are not a whole number of 2-byte values.");
  // One value above the limit of 4180; the loop below builds the same count as text, so the limit
  // is checked for both kinds of input.
  EXPECT_FALSE(tools::ReadInputValues(std::string(4181, 'x'), InputFormat::Binary, ValueSize::Int8, 1, values, error));
  EXPECT_EQ(error, "The file holds more than 4180 values.");
  std::string many;
  for (int i = 0; i < 4181; ++i) many += "1 ";
  EXPECT_FALSE(tools::ReadInputValues(many, InputFormat::Integers, ValueSize::Int8, 1, values, error));
  // The largest 32-bit value is 4294967295. The message shows the number with a 0 in front, and
  // the test fixes that spelling.
  EXPECT_FALSE(tools::ReadInputValues("99999999999", InputFormat::Integers, ValueSize::Int8, 1, values, error));
  EXPECT_EQ(error, "The number 099999999999 does not fit 32 bits.");
  testsupport::TempDir dir;
  tools::FileToCRequest request;
  request.inFile = dir / "missing.bin";
  request.outFile = dir / "out.c";
  // Output format and size are not chosen yet either, but the missing file is what gets reported,
  // so that check comes first.
  EXPECT_FALSE(tools::CreateDataToC(request, error));
  EXPECT_EQ(error, "File not found");
  request.inFile = dir.Write("data.bin", "\x01\x02");
  EXPECT_FALSE(tools::CreateDataToC(request, error));
  EXPECT_EQ(error, "Choose the output format and size.");
  request.outFormat = OutputFormat::Const;
  request.outSize = ValueSize::Int8;
  request.inSize = ValueSize::Int32;
  // Two bytes cannot make a 4-byte value. After the refusal no text may be left at the output
  // path.
  EXPECT_FALSE(tools::CreateDataToC(request, error));
  EXPECT_EQ(ReadFile(dir / "out.c"), "");
  request.inSize = ValueSize::Int8;
  ASSERT_TRUE(tools::CreateDataToC(request, error)) << error;
  EXPECT_EQ(ReadFile(dir / "out.c"), "const int8 table[2] = {\r\n      0x01,0x02};\r\n");
  // The folder "none" does not exist, so the output cannot be created, and the message has to name
  // the path.
  request.outFile = dir / "none/out.c";
  EXPECT_FALSE(tools::CreateDataToC(request, error));
  EXPECT_NE(error.find(request.outFile), std::string::npos) << error;
}

// The table in a program: its bytes copied to RAM are the file's bytes.
TEST(DataToC, TableCompiledAndRunInGpsim) {
  testsupport::TempDir dir;
  // The length is given because the data contains a zero byte: without it the string would end
  // after the first four bytes.
  const std::string bytes("\x11\x22\x80\xFF\x00\x7E\x35\xC3", 8);
  tools::FileToCRequest request;
  request.inFile = dir.Write("data.bin", bytes);
  request.outFile = dir / "table.c";
  request.outFormat = OutputFormat::Const;
  request.outSize = ValueSize::Int8;
  std::string error;
  ASSERT_TRUE(tools::CreateDataToC(request, error)) << error;
  // The / of the path binds tighter than +, so the file name is joined to the folder first and
  // then placed between the quotes of the #include. The #locate line fixes the array at 0x10,
  // where the test reads it back.
  const std::string source = "#device PIC16F505\n#include \"" + dir / "table.c" +
                             "\"\nint8 out[8];\n#locate out = 0x10\nvoid main() {\n  int8 i;\n"
                             "  for (i = 0; i < 8; i++) out[i] = table[i];\n}\n";
  const pic12::CompiledProgram built = pic12::CompileWithVixc(dir, source, {});
  ASSERT_TRUE(built.ok) << built.messages;
  const pic12::Part& part = *pic12::FindPart("16F505");
  pic12::RunOptions options;
  // Bounds the simulation in case the program does not reach the stop address.
  options.maxCycles = 20000;
  // The first address whose word is 0x003 becomes the stop address; later matches are passed over
  // because it is already set.
  for (const auto& [address, word] : built.words)
    if (word == 0x003 && !options.stopAddress) options.stopAddress = uint16_t(address);
  const pic12::RunResult run = pic12::RunInGpsim(part, built.words, options);
  ASSERT_TRUE(run.ok) << run.error;
  // Eight bytes from 0x10 end at 0x17, so at least 0x18 bytes are needed before indexing.
  ASSERT_GE(run.ram.size(), 0x18u);
  // The cast matters where char is signed: the byte 0x80 would otherwise compare as -128 against
  // 128.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(run.ram[0x10 + i], uint8_t(bytes[i])) << i;
}

}  // namespace
