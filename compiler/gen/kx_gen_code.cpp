/*
 * Converts operands and operations to and from their fixed little-endian byte images, and splits a
 * one-bit operand's address into byte and bit. Values are taken apart with shifts, so the host's
 * byte order does not matter. An operation is an 8-byte head followed by operands at 8, 20 and 32;
 * writer and reader must agree on these offsets, or stored code no longer reads back.
 */
#include "gen/kx_gen_code.h"

namespace lusk {

namespace {

void StoreU16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

void StoreU32(uint8_t* at, uint32_t v) {
  StoreU16(at, uint16_t(v));
  StoreU16(at + 2, uint16_t(v >> 16));
}

uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

uint32_t Get32(const uint8_t* at) { return Get16(at) | (uint32_t(Get16(at + 2)) << 16); }

void PutOperand(uint8_t* at, const OPERAND_RECORD& operand) {
  at[0] = operand.kind;
  at[1] = operand.pad1;
  StoreU16(at + 2, operand.type);
  StoreU32(at + 4, uint32_t(operand.value));
  StoreU16(at + 8, uint16_t(operand.offset));
  at[10] = operand.bit;
  at[11] = operand.pad11;
}

}  // namespace

OPERAND_BYTES OPERAND_TO_BYTES(const OPERAND_RECORD& operand) {
  OPERAND_BYTES bytes{};
  PutOperand(bytes.data(), operand);
  return bytes;
}

// Reads exactly 12 bytes, so the caller must supply that many.
OPERAND_RECORD OPERAND_FROM_BYTES(const uint8_t* bytes) {
  OPERAND_RECORD operand;
  operand.kind = bytes[0];
  operand.pad1 = bytes[1];
  operand.type = Get16(bytes + 2);
  operand.value = int32_t(Get32(bytes + 4));
  operand.offset = int16_t(Get16(bytes + 8));
  operand.bit = bytes[10];
  operand.pad11 = bytes[11];
  return operand;
}

OP_BYTES OP_TO_BYTES(const OP_RECORD& op) {
  OP_BYTES bytes{};
  StoreU32(bytes.data(), op.source_reference);
  StoreU16(bytes.data() + 4, op.label);
  bytes[6] = op.op_code;
  bytes[7] = op.pad7;
  PutOperand(bytes.data() + 8, op.operand1);
  PutOperand(bytes.data() + 20, op.operand2);
  PutOperand(bytes.data() + 32, op.operand3);
  return bytes;
}

OP_RECORD OP_FROM_BYTES(const uint8_t* bytes) {
  OP_RECORD op;
  op.source_reference = Get32(bytes);
  op.label = Get16(bytes + 4);
  op.op_code = bytes[6];
  op.pad7 = bytes[7];
  op.operand1 = OPERAND_FROM_BYTES(bytes + 8);
  op.operand2 = OPERAND_FROM_BYTES(bytes + 20);
  op.operand3 = OPERAND_FROM_BYTES(bytes + 32);
  return op;
}

// With the mark, offset 35 gives byte 4 here and bit 3 from OPERAND_BIT_NUMBER. Offset -1 gives
// byte -1 and bit 7, so byte × 8 + bit still restores it.
int16_t OPERAND_BYTE_OFFSET(const OPERAND_RECORD& operand) {
  if (operand.bit != BIT_ADDRESS_MARK) return operand.offset;
  return int16_t(operand.offset >> 3);  // arithmetic: floor for negative offsets
}

uint8_t OPERAND_BIT_NUMBER(const OPERAND_RECORD& operand) {
  if (operand.bit != BIT_ADDRESS_MARK) return operand.bit;
  return uint8_t(operand.offset & 7);
}

}  // namespace lusk
