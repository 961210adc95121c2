// Byte layouts of operations and operands as unit object files store them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "gen/kx_gen_code.h"
#include "gen_test_support.h"

namespace lusk {
namespace {

TEST(GenRecords, OperationIs44BytesLittleEndianAtFixedOffsets) {
  OP_RECORD op;
  op.source_reference = 0x11223344;
  op.label = 0xBEEF;
  op.op_code = OP_MACH_CODE;
  op.operand1 = {OK_VAR, 0, 0x800A, -2, -3, 255, 0};
  op.operand2 = {OK_CONST, 0, TC_BYTE, 41, 0, 0, 0};
  op.operand3 = {OK_REGISTER, 0, TC_DWORD, 0x01020304, 0x1234, 7, 0};
  const OP_BYTES expected = {
      0x44, 0x33, 0x22, 0x11, 0xEF, 0xBE, 35, 0,                                      // SCR, label, op, pad
      2, 0, 0x0A, 0x80, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 255, 0,                  // operand 1
      1, 0, 8, 0, 41, 0, 0, 0, 0, 0, 0, 0,                                           // operand 2
      15, 0, 12, 0, 0x04, 0x03, 0x02, 0x01, 0x34, 0x12, 7, 0};                       // operand 3
  EXPECT_EQ(OP_TO_BYTES(op), expected);
  OPERAND_BYTES operand3;
  std::copy(expected.begin() + 32, expected.end(), operand3.begin());
  EXPECT_EQ(OPERAND_TO_BYTES(op.operand3), operand3);
  const OP_RECORD back = OP_FROM_BYTES(expected.data());
  EXPECT_EQ(back.operand1.value, -2);
  EXPECT_EQ(back.operand1.offset, -3);
  EXPECT_EQ(back.source_reference, 0x11223344u);
}

TEST(GenRecords, BlankOperandIsKindNoneTypeByte) {
  const OPERAND_BYTES blank = {0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(OPERAND_TO_BYTES(OPERAND_RECORD{}), blank);
  OP_BYTES op_blank{};
  for (int at : {8, 20, 32}) op_blank[at + 2] = 8;
  EXPECT_EQ(OP_TO_BYTES(OP_RECORD{}), op_blank);
}

TEST(GenRecords, AnyOperationReadBackIsUnchangedInAll44BytesPaddingIncluded) {
  std::mt19937 random(4101);
  for (int round = 0; round < 5000; ++round) {
    OP_BYTES bytes;
    for (uint8_t& b : bytes) b = uint8_t(random());
    const OP_RECORD op = OP_FROM_BYTES(bytes.data());
    ASSERT_EQ(OP_TO_BYTES(op), bytes);
    // The record reads the fields where the layout puts them.
    ASSERT_EQ(op.op_code, bytes[6]);
    ASSERT_EQ(op.operand2.type, bytes[22] | bytes[23] << 8);
    ASSERT_EQ(op.operand3.bit, bytes[42]);
    // On this little-endian host the record in memory is the file layout.
    ASSERT_EQ(std::memcmp(&op, bytes.data(), bytes.size()), 0);
  }
}

TEST(GenRecords, BitAddressInTheOffsetField) {
  struct Case {
    int16_t offset;
    uint8_t bit;
    int16_t byte;
    uint8_t bit_number;
  };
  const Case cases[] = {
      {13, 255, 1, 5},  // bit address: byte 1, bit 5
      {7, 255, 0, 7},   {0, 255, 0, 0}, {-3, 255, -1, 5},
      {4, 2, 4, 2},  // plain bit number beside a byte offset
  };
  for (const Case& c : cases) {
    OPERAND_RECORD operand;
    operand.offset = c.offset;
    operand.bit = c.bit;
    EXPECT_EQ(OPERAND_BYTE_OFFSET(operand), c.byte) << c.offset;
    EXPECT_EQ(OPERAND_BIT_NUMBER(operand), c.bit_number) << c.offset;
  }
}

}  // namespace
}  // namespace lusk
