// Variable access: a name or an earlier value followed by any chain of
// subscripts and members becomes one operand (a variable with a byte
// offset, a constant, an address, or a byte read through a pointer).
#include "expr/kx_expr_links.h"
#include "expr/kx_expr_parse.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_type_helpers.h"
#include "shape/kx_gen_indirect.h"

namespace lusk::expr {

namespace {

struct ACCESS_STATE {
  uint16_t entry = 0;            // the symbol of a named base, 0 for a value
  OPERAND_RECORD base;           // Var of the entry or the earlier value
  bool through_pointer = false;  // the base is a pointer value (pointer mode 2)
  TYPE_CODE type = 0;            // the current type (an entry number for arrays and structures)
  TYPE_DESCRIPTOR layout;
  unsigned subscripts = 0;       // subscripts read at the current array level
  uint8_t bit = 0;               // bit number of a bit field
  bool bit_field = false;
  bool array_done = false;       // every declared dimension was subscripted
  bool bit_array = false;        // the offset counts bits of an array of bits
  uint16_t offset_op = 0;        // op count before the running offset
  uint8_t storage = 0;           // kStorage*
  bool chained = false;          // a subscript or member was read
  bool last_subscript = false;   // the chain ended with a subscript
  bool reference = false;        // a reference parameter of a #SEPARATE function
  uint32_t space_pointer = 0;    // the space a pointer points into (space number << 24)
  uint16_t signature = 0;        // the element is a function pointer of this signature
};

enum : uint8_t { kStorageRam = 0, kStorageRom = 1, kStorageSpace = 3 };

bool ArrayOpen(const ACCESS_STATE& a) { return a.layout.dimension_count > a.subscripts; }

void SET_ACCESS_TYPE(ACCESS_STATE& a, TYPE_CODE type) {
  a.type = type;
  a.subscripts = 0;
  a.signature = 0;
  DESCRIBE_TYPE(type, a.layout);
}

// The type of an element once every declared dimension is subscripted.
TYPE_CODE ElementTypeOf(const ACCESS_STATE& a) {
  if (a.layout.dimension_count == 0) return a.type;
  const TYPE_CODE element = ELEMENT_TYPE(a.type);
  return element != 0 ? RESOLVE_TYPEDEF(element) : a.type;
}

TYPE_CODE ValueTypeOfEntry(uint16_t e) {
  const IDS_ENTRY& entry = ENTRY(e);
  if (entry.attributes & Attr(kAttrArray)) return e;
  return DECLARED_TYPE_OF(e);
}

// The value through W: [W ← value] then *W of the type.
void MakeIndirect(EXPR_RECORD& r, TYPE_CODE type, uint8_t bit) {
  const OP_RECORD& last = LAST_OP(r);
  if (last.op_code != OP_NOP) NEW_OP(r);
  else if (last.operand1.kind != OK_W) LOAD_INTO_W(r), NEW_OP(r);
  OPERAND_RECORD target = OPERAND_W_TYPED(type);
  target.kind = OK_INDIRECT_W;
  target.bit = bit;
  LAST_OP(r).operand1 = target;
}

// Adds `bytes` × the current value (the index) to the running offset kept
// in `offset`.
void AddScaled(EXPR_RECORD& r, VALUE_DESCRIPTOR& offset, uint32_t bytes, bool large, uint8_t& status) {
  VALUE_DESCRIPTOR index;
  SAVE_LEFT_OPERAND(r, index, status);
  if (status != STATUS_NO_ERROR) return;
  PUSH_CONST(r, int32_t(bytes), large ? TC_WORD : TC_BYTE);
  GEN_BINARY_OP(r, index, OP_MUL, status);
  GEN_BINARY_OP(r, offset, OP_ADD, status);
}

void FINISH_ACCESS(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status);
void FinishRamAccess(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status);
void EmitSpaceAccess(EXPR_RECORD& r, uint32_t place, const OPERAND_RECORD& offset, TYPE_CODE type, uint8_t bit);

// The access so far becomes a pointer value that is the new base.
void RestartFromPointer(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  FINISH_ACCESS(r, a, status);
  if (status != STATUS_NO_ERROR) return;
  const TYPE_CODE t = CURRENT_VALUE(r).type;
  if (!IS_POINTER_TYPE(t) && ELEMENT_TYPE(t) == 0) return SET_FIRST_ERROR(status, kExpectingPointer);
  VALUE_DESCRIPTOR base;
  SAVE_LEFT_OPERAND(r, base, status);
  a.base = base.operand;
  a.entry = 0;
  a.through_pointer = true;
  SET_ACCESS_TYPE(a, RESOLVE_TYPEDEF(ELEMENT_TYPE(t)));
  a.offset_op = r.op_count;
  PUSH_CONST(r, 0, TC_BYTE);
}

void PARSE_SUBSCRIPT(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  const bool large = TYPE_BITS(a.type) > 2048;
  if (a.layout.dimension_count == 0 || !ArrayOpen(a)) {
    // No declared dimension left: the current value must be a pointer.
    const bool pointer_value = IS_POINTER_TYPE(a.type) || ELEMENT_TYPE(a.type) != 0;
    if ((a.layout.dimension_count != 0 || a.array_done) && !pointer_value)
      return SET_FIRST_ERROR(status, kTooManySubscripts);
    if (!pointer_value) return SET_FIRST_ERROR(status, kExpectingPointer);
    if (!IS_CONST_EXPR(r) || CURRENT_VALUE(r).value != 0 || a.through_pointer || a.entry == 0) {
      RestartFromPointer(r, a, status);
    } else {
      a.through_pointer = true;
      SET_ACCESS_TYPE(a, RESOLVE_TYPEDEF(ELEMENT_TYPE(a.type)));
    }
    if (status != STATUS_NO_ERROR) return;
    VALUE_DESCRIPTOR offset;
    SAVE_LEFT_OPERAND(r, offset, status);
    PARSE_ASSIGNMENT(r, status);
    if (status != STATUS_NO_ERROR) return;
    AddScaled(r, offset, std::max<uint32_t>(1, (TYPE_BITS(a.type) + 7) / 8), large, status);
  } else {
    VALUE_DESCRIPTOR offset;
    SAVE_LEFT_OPERAND(r, offset, status);
    PARSE_ASSIGNMENT(r, status);
    if (status != STATUS_NO_ERROR) return;
    const uint16_t dimension = a.layout.dimensions[std::min<size_t>(a.subscripts, a.layout.dimensions.size() - 1)];
    if (IS_CONST_EXPR(r) && dimension != 0xFFFF) {
      const int64_t index = WIDEN_CONSTANT(CURRENT_VALUE(r));
      if (index < 0 || index >= dimension) return SET_FIRST_ERROR(status, kSubscriptOutOfRange);
    }
    ++a.subscripts;
    const uint32_t bits = ELEMENT_BITS_AT_LEVEL(a.layout, a.subscripts);
    a.bit_array = bits % 8 != 0 && RESOLVE_TYPEDEF(ELEMENT_TYPE(a.type)) == TC_BIT;
    AddScaled(r, offset, a.bit_array ? bits : std::max<uint32_t>(1, bits / 8), large, status);
    if (!ArrayOpen(a)) {
      const TYPE_CODE element = ElementTypeOf(a);
      const unsigned subscripts = a.subscripts;
      const uint16_t signature = FUNCTION_POINTER_TYPE(ELEMENT_TYPE(a.type));
      SET_ACCESS_TYPE(a, element);
      a.signature = signature;
      a.array_done = true;
      a.subscripts = a.layout.dimension_count == 0 ? subscripts : 0;
    }
  }
  if (status != STATUS_NO_ERROR) return;
  if (Tok() != kOpRBracket) return SET_FIRST_ERROR(status, kExpectingCloseBracket);
  Advance(status);
}

void PARSE_MEMBER(EXPR_RECORD& r, ACCESS_STATE& a, bool arrow, uint8_t& status) {
  if (Tok() != kTokIdentifier) return SET_FIRST_ERROR(status, kExpectingIdentifier);
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  Advance(status);
  if (!arrow && ArrayOpen(a)) return SET_FIRST_ERROR(status, kNotAMember);
  if (!arrow && a.reference && !a.through_pointer && a.entry != 0) {
    // The members of a structure passed by reference are reached through
    // the address the parameter holds.
    a.through_pointer = true;
    a.base.type = POINTER_TYPE_TO(a.type);
  } else if (arrow) {
    const bool pointer_value = IS_POINTER_TYPE(a.type) || (ELEMENT_TYPE(a.type) != 0 && !ArrayOpen(a));
    if (!pointer_value) return SET_FIRST_ERROR(status, kExpectingPointer);
    if (a.through_pointer || !IS_CONST_EXPR(r) || CURRENT_VALUE(r).value != 0 || a.entry == 0) {
      RestartFromPointer(r, a, status);
    } else {
      a.through_pointer = true;
      SET_ACCESS_TYPE(a, RESOLVE_TYPEDEF(ELEMENT_TYPE(a.type)));
    }
    if (status != STATUS_NO_ERROR) return;
  }
  if (!IS_STRUCT_TYPE(a.type)) return SET_FIRST_ERROR(status, kExpectingStructOrUnion);
  uint8_t member_status = STATUS_NO_ERROR;
  const uint16_t member = FIND_MEMBER(a.type, name, false, member_status, 0, false);
  if (member_status != STATUS_NO_ERROR) return SET_FIRST_ERROR(status, member_status);
  if (member == 0) return SET_FIRST_ERROR(status, kNotAMember);
  const uint32_t bit_offset = ENTRY(member).location;
  VALUE_DESCRIPTOR offset;
  SAVE_LEFT_OPERAND(r, offset, status);
  PUSH_CONST(r, int32_t(bit_offset / 8), TYPE_BITS(a.type) > 2048 ? TC_WORD : TC_BYTE);
  GEN_BINARY_OP(r, offset, OP_ADD, status);
  SET_ACCESS_TYPE(a, ValueTypeOfEntry(member));
  a.array_done = false;
  a.bit_field = bit_offset % 8 != 0 || IS_BIT_SIZED_TYPE(a.type);
  a.bit = uint8_t(bit_offset % 8);
}

// An element of an array of bits: a Bit operand for a constant index, a
// BITA operand carrying the index otherwise.
void ACCESS_BIT_ARRAY_ELEMENT(EXPR_RECORD& r, const ACCESS_STATE& a, uint8_t& status) {
  if (IS_CONST_EXPR(r)) {
    const int64_t index = WIDEN_CONSTANT(CURRENT_VALUE(r));
    OPERAND_RECORD element = a.base;
    element.offset = int16_t(element.offset + index / 8);
    element.bit = uint8_t(index % 8);
    element.type = TC_BIT;
    LAST_OP(r).operand1 = element;
    return;
  }
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  OPERAND_RECORD index = CURRENT_VALUE(r);
  if (index.kind == OK_W) {
    const uint8_t temp = ALLOC_TEMP(r, index.type, status);
    if (status != STATUS_NO_ERROR) return;
    OP_RECORD& last = LAST_OP(r);
    last.op_code = OP_MOVE;
    last.operand1 = OPERAND_TEMP_TYPED(temp, index.type);
    last.operand2 = index;
    index = last.operand1;
    NEW_OP(r);
  }
  OP_RECORD& element = LAST_OP(r);
  RESET_OP(element);
  SET_OPERAND(element.operand1, OK_BITA, a.base.value, TC_BIT, 0, 0);
  element.operand3 = index;
}

// Element n of a constant table: a string literal's from its text, any
// other from the table routine.
uint16_t TableElement(uint32_t table, uint32_t n) {
  if (const STRING_CONST_TABLE* text = FIND_STRING_CONST_TABLE(uint16_t(table)))
    return n < text->bytes.size() ? uint8_t(text->bytes[n]) : 0;
  return ExpressionHooks().const_table_element(table, n);
}

uint8_t TableElementKind(uint32_t table, uint32_t n) {
  if (FIND_STRING_CONST_TABLE(uint16_t(table))) return OK_CONST;
  return ExpressionHooks().const_table_element_kind(table, n);
}

// Bytes [offset, offset + size) of a constant table as a little-endian
// value, sign-extended for a signed type.
int64_t TableValue(uint32_t table, uint32_t offset, uint32_t size, TYPE_CODE type) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < size; ++i) value |= uint64_t(TableElement(table, offset + i) & 0xFF) << (8 * i);
  if (IS_SIGNED_TYPE(type) && size < 8 && size != 0 && ((value >> (8 * size - 1)) & 1)) value |= ~uint64_t(0) << (8 * size);
  return int64_t(value);
}

// The program address of label `label` in W (high byte in scratch 3; the
// bytes above zero for an element of more than two bytes).
void LoadLabelAddress(EXPR_RECORD& r, uint16_t label, TYPE_CODE type) {
  const bool wide = TYPE_SIZE(type) > 2;
  EMIT_MACH_CODE(r, IC_MOVPHW, OK_LAB, label, 0);
  EMIT_MOVE(r, OPERAND_ADDR(uint16_t(SCRATCH_ADDRESS_0 + (wide ? 1 : 3))), OPERAND_W());
  EMIT_MACH_CODE(r, IC_MOVPLW, OK_LAB, label, 0);
  if (wide) {
    EMIT_MOVE(r, OPERAND_ADDR(SCRATCH_ADDRESS_0), OPERAND_W());
    EMIT_MOVE(r, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 2), OPERAND_CONST(0));
    EMIT_MOVE(r, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 3), OPERAND_CONST(0));
  }
  EMIT_RESULT_IN_W(r, type);
}

// A Str operand for the part of the table from `offset` on.
OPERAND_RECORD TableString(const ACCESS_STATE& a, int32_t offset, TYPE_CODE element) {
  OPERAND_RECORD part;
  SET_OPERAND(part, OK_STR, a.entry, POINTER_TO(element == 0 ? TYPE_CODE(TC_BYTE) : element), int16_t(offset), 0);
  return part;
}

// An element of a constant table in program memory: read at compile time
// for a constant offset, through the table routine otherwise; a part of
// the table (an open array or an element over four bytes) is a Str operand.
void ACCESS_CONST_ELEMENT(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  const bool open = ArrayOpen(a);
  const TYPE_CODE element = open ? TYPE_CODE(0) : a.type;
  const uint32_t size = open ? 0 : std::max<uint32_t>(1, TYPE_SIZE(element));
  if (a.base.offset != 0) {
    // A part of a table read further: its start counts in.
    VALUE_DESCRIPTOR start;
    start.operand = OPERAND_CONST(a.base.offset);
    start.op_index = uint16_t(r.op_count - 1);
    GEN_BINARY_OP(r, start, OP_ADD, status);
    if (status != STATUS_NO_ERROR) return;
  }
  if (IS_CONST_EXPR(r)) {
    const int32_t offset = CURRENT_VALUE(r).value;
    if (open || size > 4) {
      LAST_OP(r).operand1 = TableString(a, offset, open ? RESOLVE_TYPEDEF(ELEMENT_TYPE(a.type)) : element);
      return;
    }
    if (TableElementKind(a.entry, uint32_t(offset)) == OK_LAB) {
      --r.op_count;
      return LoadLabelAddress(r, TableElement(a.entry, uint32_t(offset)), element);
    }
    int64_t value = TableValue(a.entry, uint32_t(offset), size, element);
    TYPE_CODE type = element;
    if (a.bit_field) {
      value = (value >> a.bit) & BIT_FIELD_MASK(element);
      type = TC_BYTE;
    }
    LAST_OP(r).operand1 = OPERAND_CONST_TYPED(CUT_CONSTANT(value, type), type);
    return;
  }
  if (open || size > 4) {
    // A part of a table chosen at run time is no operand this core reads.
    return SET_FIRST_ERROR(status, kBadExpressionSyntax);
  }
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  if (LAST_OP(r).op_code == OP_NOP && CURRENT_VALUE(r).kind == OK_W) --r.op_count;
  else LOAD_INTO_W(r);
  EMIT_CONST_ELEMENT_READ(r, a.entry, status, size);
  if (status != STATUS_NO_ERROR) return;
  if (size == 3) {
    EMIT_MOVE(r, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 3), OPERAND_CONST(0));
    return EMIT_RESULT_IN_W(r, element);
  }
  if (size == 1) {
    EMIT_MOVE(r, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1), OPERAND_W());
    OPERAND_RECORD byte = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0 + 1, a.bit_field && element == TC_BIT ? TYPE_CODE(TC_BIT) : element);
    byte.bit = a.bit_field ? a.bit : 0;
    r.operations[NEW_OP(r)].operand1 = byte;
    return;
  }
  LAST_OP(r).operand1.type = element;
}

// An element of an array of bits in program memory: a Bit constant for a
// constant index; otherwise the byte (index / 8) is read into scratch 1 and
// shifted right by index mod 8, leaving the element in its bit 0.
void ACCESS_ROM_BIT(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  if (IS_CONST_EXPR(r)) {
    const int64_t index = WIDEN_CONSTANT(CURRENT_VALUE(r));
    const uint16_t byte = TableElement(a.entry, uint32_t(index / 8));
    LAST_OP(r).operand1 = OPERAND_CONST_BIT(uint16_t((byte >> (index % 8)) & 1));
    return;
  }
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD index = OPERAND_ADDR(SCRATCH_ADDRESS_0);
  const OPERAND_RECORD byte = OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1);
  LOAD_INTO_W(r);
  EMIT_MOVE(r, index, OPERAND_W());
  // The byte number (index / 8) is rotated out of a copy with the bits
  // the carry brought in masked off; the index itself stays for the bit
  // number.
  EMIT_MOVE(r, byte, OPERAND_W());
  EMIT_MACH_CODE(r, IC_RRF_F, OK_ADDR, SCRATCH_ADDRESS_0 + 1, 0);
  EMIT_MACH_CODE(r, IC_RRF_F, OK_ADDR, SCRATCH_ADDRESS_0 + 1, 0);
  EMIT_MACH_CODE(r, IC_RRF_W, OK_ADDR, SCRATCH_ADDRESS_0 + 1, 0);
  EMIT_MACH_CODE(r, IC_ANDLW, OK_CONST, 0x1F, 0);
  EMIT_CONST_TABLE_READ(r, a.entry);
  EMIT_MOVE(r, byte, OPERAND_W());
  const uint16_t loop = NEW_LABEL(), done = NEW_LABEL();
  constexpr uint16_t kZeroFlag = 128 + 2;  // bit address of STATUS bit 2
  EMIT_MACH_CODE(r, IC_MOVLW, OK_CONST, 7, 0);
  EMIT_MACH_CODE(r, IC_ANDWF_F, OK_ADDR, SCRATCH_ADDRESS_0, 0);
  EMIT_LABEL(r, loop);
  EMIT_MACH_CODE(r, IC_MOVF_F, OK_ADDR, SCRATCH_ADDRESS_0, 0);
  EMIT_MACH_CODE(r, IC_BTFSC, OK_ADDR, ADDR_STATUS, kZeroFlag);
  EMIT_GOTO(r, done);
  EMIT_MACH_CODE(r, IC_RRF_F, OK_ADDR, SCRATCH_ADDRESS_0 + 1, 0);
  EMIT_MACH_CODE(r, IC_DECF_F, OK_ADDR, SCRATCH_ADDRESS_0, 0);
  EMIT_GOTO(r, loop);
  EMIT_LABEL(r, done);
  r.operations[NEW_OP(r)].operand1 = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0 + 1, TC_BIT);
}

// The USA operation of an access at `place` (space number in bits 24-30,
// address below) with the offset operand, and the same operand as the
// plain value after it.
void EmitSpaceAccess(EXPR_RECORD& r, uint32_t place, const OPERAND_RECORD& offset, TYPE_CODE type, uint8_t bit) {
  const uint16_t u = NEW_OP(r);
  OP_RECORD& usa = r.operations[u];
  usa.op_code = OP_USA;
  SET_OPERAND(usa.operand1, OK_USA, u, type, 0, bit);
  usa.operand2 = OPERAND_CONST_DWORD(int32_t(place));
  usa.operand3 = offset;
  r.operations[NEW_OP(r)].operand1 = usa.operand1;
}

// A variable of a user address space: a USA operation naming the space and
// the address (the constant offset folded in, a run-time offset as its
// address operand), followed by the same operand as the plain value, which
// the value shaping reads or stores through the space's functions.
void ACCESS_ADDRESS_SPACE(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  const uint32_t location = ADDRESS_SPACE_LOCATION(a.entry);
  OPERAND_RECORD address = OPERAND_CONST_WORD(0);
  uint32_t place = location;
  if (IS_CONST_EXPR(r)) {
    place = (location & 0xFF000000u) | ((location + uint32_t(CURRENT_VALUE(r).value)) & 0xFFFFFF);
    --r.op_count;
  } else {
    EXPR_TO_VALUE(r, status);
    if (status != STATUS_NO_ERROR) return;
    const uint8_t temp = ALLOC_TEMP(r, TC_WORD, status);
    if (status != STATUS_NO_ERROR) return;
    address = OPERAND_TEMP_TYPED(temp, TC_WORD);
    OP_RECORD& last = LAST_OP(r);
    const OPERAND_RECORD offset = last.operand1;
    if (last.op_code != OP_NOP) NEW_OP(r);
    OP_RECORD& move = LAST_OP(r);
    move.op_code = OP_MOVE;
    move.operand1 = address;
    move.operand2 = offset;
  }
  const bool open = ArrayOpen(a);
  const TYPE_CODE type = open ? POINTER_TO(RESOLVE_TYPEDEF(ELEMENT_TYPE(a.type))) : a.type;
  EmitSpaceAccess(r, place, open ? OPERAND_NONE() : address, type, a.bit_field ? a.bit : 0);
}

// An access through a pointer into a space: the pointer's value plus the
// running offset is the address handed to the space's functions.
void ACCESS_SPACE_THROUGH_POINTER(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  VALUE_DESCRIPTOR base;
  base.op_index = a.offset_op;
  base.operand = a.base;
  base.operand.type = TC_WORD;
  GEN_BINARY_OP(r, base, OP_ADD, status);
  if (status != STATUS_NO_ERROR) return;
  const bool open = ArrayOpen(a);
  const TYPE_CODE type = open ? POINTER_TO(RESOLVE_TYPEDEF(ELEMENT_TYPE(a.type))) : a.type;
  SPACE_ACCESS_AT(r, a.space_pointer, type, a.bit_field ? a.bit : 0, status);
}

// An access that ends on a whole array or on a row of one is a pointer
// value; sizeof takes the row's bytes from here. An array parameter of
// open size stays a pointer.
void RememberOpenArray(const EXPR_RECORD& r, const ACCESS_STATE& a, uint8_t status) {
  if (status != STATUS_NO_ERROR || !ArrayOpen(a) || a.layout.dimensions[0] == 0xFFFF || r.op_count == 0) return;
  S().open_array = {CURRENT_VALUE(r), r.op_count, (ELEMENT_BITS_AT_LEVEL(a.layout, a.subscripts) + 7) / 8};
}

void FINISH_ACCESS(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (a.storage == kStorageSpace && !a.through_pointer) return ACCESS_ADDRESS_SPACE(r, a, status);
  if (a.space_pointer != 0 && a.through_pointer) return ACCESS_SPACE_THROUGH_POINTER(r, a, status);
  if (a.bit_array && !ArrayOpen(a) && !a.through_pointer && a.base.kind == OK_VAR) {
    if (a.storage == kStorageRom) return ACCESS_ROM_BIT(r, a, status);
    return ACCESS_BIT_ARRAY_ELEMENT(r, a, status);
  }
  if (a.storage == kStorageRom && !a.through_pointer) return ACCESS_CONST_ELEMENT(r, a, status);
  FinishRamAccess(r, a, status);
  if (status != STATUS_NO_ERROR || !a.reference || a.through_pointer) return;
  // A reference parameter holds the address of the argument.
  OPERAND_RECORD& value = LAST_OP(r).operand1;
  const TYPE_CODE type = value.type;
  const uint8_t bit = value.bit;
  value.type = POINTER_TYPE_TO(type);
  LOAD_INTO_W(r);
  MakeIndirect(r, type, bit);
}

void FinishRamAccess(EXPR_RECORD& r, ACCESS_STATE& a, uint8_t& status) {
  const bool open = ArrayOpen(a);
  const TYPE_CODE element = open ? TYPE_CODE(0) : a.type;
  const TYPE_CODE element_of_open =
      open ? (a.layout.dimension_count > a.subscripts + 1 ? a.type : RESOLVE_TYPEDEF(ELEMENT_TYPE(a.type))) : 0;
  const uint8_t bit = a.bit_field ? a.bit : 0;
  if (!a.through_pointer && IS_CONST_EXPR(r)) {
    const int32_t offset = CURRENT_VALUE(r).value;
    OPERAND_RECORD value = a.base;
    value.offset = int16_t(value.offset + offset);
    if (open && value.kind == OK_VAR) {
      value.kind = OK_VAR_ADDRESS;
      value.type = POINTER_TYPE_TO(element_of_open);
    } else {
      value.type = open ? POINTER_TYPE_TO(element_of_open) : element;
      value.bit = bit;
    }
    LAST_OP(r).operand1 = value;
    return;
  }
  // A run-time offset or a pointer base: W := base + offset, read through W.
  VALUE_DESCRIPTOR base;
  base.op_index = a.offset_op;
  base.operand = a.base;
  if (!a.through_pointer && base.operand.kind == OK_VAR) {
    base.operand.kind = OK_VAR_ADDRESS;
    base.operand.type = POINTER_TYPE_TO(element != 0 ? element : element_of_open);
  }
  if (a.through_pointer) base.operand.type = POINTER_TYPE_TO(element != 0 ? element : element_of_open);
  GEN_BINARY_OP(r, base, OP_ADD, status);
  if (status != STATUS_NO_ERROR) return;
  if (open) {
    if (LAST_OP(r).op_code == OP_NOP && LAST_OP(r).operand1.kind != OK_W) LOAD_INTO_W(r), NEW_OP_ON_RESULT(r);
    LAST_OP(r).operand1.type = POINTER_TYPE_TO(element_of_open);
    return;
  }
  MakeIndirect(r, element, bit);
  if (a.signature != 0) KEEP_FUNCTION_POINTER(r, element, a.signature, status);
}

// A name that is not a variable: a function name, or in #if an undefined
// name (the constant 0).
bool NonVariable(EXPR_RECORD& r, uint16_t entry, uint8_t& name_status, uint8_t& status) {
  if (name_status == kUndefinedIdentifier && S().preprocessor_mode) {
    if (!S().skipping) Warn(kUndefinedIdentifierWarning, kPosToken);
    CLEAR_ERROR_TEXTS();
    PUSH_CONST(r, 0, TC_BYTE);
    return true;
  }
  if (name_status == kExpectingVariable && IS_FUNCTION_SYMBOL(entry)) {
    OPERAND_RECORD function;
    SET_OPERAND(function, OK_FUNCT, entry, TC_NONE, 0, 0);
    r.operations[NEW_OP(r)].operand1 = function;
    return true;
  }
  SET_FIRST_ERROR(status, name_status);
  return true;
}

bool IsStringTable(uint16_t e) {
  const uint32_t marks = Attr(kAttrPtr) | Attr(kAttrArray) | Attr(kAttrChar);
  return IS_CONST_SYMBOL(e) && (ENTRY(e).attributes & marks) == marks;
}

// "[" index "]" appended to the record; false on an error.
bool ParseIndex(EXPR_RECORD& r, uint8_t& status) {
  if (Tok() != kOpLBracket) {
    SET_FIRST_ERROR(status, kBadExpressionSyntax);
    return false;
  }
  Advance(status);
  PARSE_ASSIGNMENT(r, status);
  if (status == STATUS_NO_ERROR && Tok() != kOpRBracket) SET_FIRST_ERROR(status, kExpectingCloseBracket);
  if (status != STATUS_NO_ERROR) return false;
  Advance(status);
  return status == STATUS_NO_ERROR;
}

// The table byte at the index that is the current value, in scratch byte 1.
void ReadTableByte(EXPR_RECORD& r, uint16_t table, uint8_t& status) {
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  if (LAST_OP(r).op_code == OP_NOP && CURRENT_VALUE(r).kind == OK_W) --r.op_count;
  else LOAD_INTO_W(r);
  EMIT_CONST_ELEMENT_READ(r, table, status, 1);
  if (status != STATUS_NO_ERROR) return;
  EMIT_MOVE(r, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1), OPERAND_W());
  r.operations[NEW_OP(r)].operand1 = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0 + 1, TC_BYTE);
}

// names[k][i] of a table of strings. The table opens with one offset word
// per string, counted from the end of that word; its high byte is 0, as a
// table stays within 256 words. So string k starts at table[2k] + 2k + 2.
void ACCESS_STRING_TABLE(EXPR_RECORD& r, uint16_t table, uint8_t& status) {
  if (!ParseIndex(r, status)) return;
  uint8_t start_temp = 0;
  if (IS_CONST_EXPR(r)) {
    const int64_t k = WIDEN_CONSTANT(CURRENT_VALUE(r));
    if (k < 0 || k >= int64_t(ENTRY(table).entries)) return SET_FIRST_ERROR(status, kSubscriptOutOfRange);
    LAST_OP(r).operand1 = OPERAND_CONST(TableElement(table, uint32_t(2 * k)) + int32_t(2 * k) + 2);
  } else {
    EXPR_TO_VALUE(r, status);
    if (status != STATUS_NO_ERROR) return;
    LOAD_INTO_W(r);
    start_temp = ALLOC_TEMP(r, TC_BYTE, status);
    if (status != STATUS_NO_ERROR) return;
    const OPERAND_RECORD start = OPERAND_TEMP_TYPED(start_temp, TC_BYTE);
    EMIT_MACH_CODE_OPERAND(r, IC_MOVWF, start);
    EMIT_MACH_CODE_OPERAND(r, IC_ADDWF_F, start);
    EMIT_MOVE(r, OPERAND_W(), start);
    EMIT_CONST_ELEMENT_READ(r, table, status, 1);
    if (status != STATUS_NO_ERROR) return;
    EMIT_MACH_CODE_OPERAND(r, IC_ADDWF_F, start);
    EMIT_MACH_CODE_OPERAND(r, IC_INCF_F, start);
    EMIT_MACH_CODE_OPERAND(r, IC_INCF_F, start);
    r.operations[NEW_OP(r)].operand1 = start;
  }
  VALUE_DESCRIPTOR start;
  SAVE_LEFT_OPERAND(r, start, status);
  if (!ParseIndex(r, status)) return;
  GEN_BINARY_OP(r, start, OP_ADD, status);
  if (status != STATUS_NO_ERROR) return;
  if (IS_CONST_EXPR(r)) {
    LAST_OP(r).operand1 = OPERAND_CONST_TYPED(int32_t(TableElement(table, uint32_t(CURRENT_VALUE(r).value)) & 0xFF), TC_BYTE);
  } else {
    ReadTableByte(r, table, status);
  }
  if (start_temp) FREE_TEMP(r, start_temp, TC_BYTE);
}

}  // namespace

void PARSE_VARIABLE_ACCESS(EXPR_RECORD& r, uint8_t start_token, uint16_t name_id, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  ACCESS_STATE a;
  if (start_token == kTokIdentifier) {
    uint8_t name_status = STATUS_NO_ERROR;
    const uint16_t e = FIND_VARIABLE(name_id, name_status);
    if (name_status != STATUS_NO_ERROR) {
      NonVariable(r, e, name_status, status);
      return;
    }
    a.entry = e;
    SET_ACCESS_TYPE(a, ValueTypeOfEntry(e));
    if (ENTRY(e).kind == kKindCons) {
      bool single_bit = false;
      const uint32_t value = SYMBOL_LOCATION(e, single_bit);
      const TYPE_CODE t = a.type == 0 || IS_SYMBOL_INDEX(a.type) ? TYPE_CODE(CONST_TYPE(value)) : a.type;
      PUSH_CONST(r, int32_t(value), t);
      return;
    }
    if (IsStringTable(e)) return ACCESS_STRING_TABLE(r, e, status);
    a.base = OPERAND_VAR(e, a.type);
    if (IS_CONST_SYMBOL(e)) a.storage = kStorageRom;
    else if (ADDRESS_SPACE_LOCATION(e) != 0) a.storage = kStorageSpace;
    a.reference = (ENTRY(e).attributes & Attr(kAttrRefs)) != 0;
    a.space_pointer = SPACE_POINTER_LOCATION(e);
    if (!(ENTRY(e).attributes & Attr(kAttrArray)) && (ENTRY(e).type == TC_BIT || ENTRY(e).bits == 1)) {
      a.base.type = TC_BIT;
      a.type = TC_BIT;
    }
  } else {
    if (r.op_count == 0) return SET_FIRST_ERROR(status, kExpectingIdentifier);
    // A value read through W ((*p).m, (*pp)[i]): the address in W is kept
    // as a pointer and the chain goes on through it. A pointer saved to a
    // temporary keeps its pointed type for the chain ((p + 1)->m).
    OPERAND_RECORD& value = LAST_OP(r).operand1;
    const bool indirect = LAST_OP(r).op_code == OP_NOP && value.kind == OK_INDIRECT_W;
    const TYPE_CODE value_type = indirect ? value.type : DECAYED_TYPE(value);
    if (indirect) value = OPERAND_W_TYPED(POINTER_TYPE_TO(value_type));
    VALUE_DESCRIPTOR earlier;
    SAVE_LEFT_OPERAND_AS_IS(r, earlier, status);
    if (status != STATUS_NO_ERROR) return;
    a.base = earlier.operand;
    a.through_pointer = indirect;
    SET_ACCESS_TYPE(a, value_type);
    if (a.base.kind == OK_STR && start_token == kOpLBracket) {
      // A string literal or a part of a constant table: the table's bytes
      // from the operand's offset on.
      a.storage = kStorageRom;
      a.entry = uint16_t(a.base.value);
      const STRING_CONST_TABLE* text = FIND_STRING_CONST_TABLE(a.entry);
      SET_ACCESS_TYPE(a, RESOLVE_TYPEDEF(POINTED_TYPE(a.base.type)));
      a.layout.dimension_count = 1;
      a.layout.dimensions[0] = text ? uint16_t(text->bytes.size() - size_t(a.base.offset)) : 0xFFFF;
      a.layout.bits = text ? 8u * a.layout.dimensions[0] : TYPE_BITS(a.type);
    } else if (a.base.kind == OK_STR) {
      SET_ACCESS_TYPE(a, TC_BYTE_POINTER);
    }
    if (start_token == kOpDot && !IS_STRUCT_TYPE(a.type)) return SET_FIRST_ERROR(status, kExpectingStructOrUnion);
  }
  a.offset_op = r.op_count;
  PUSH_CONST(r, 0, TC_BYTE);
  for (bool first = true; status == STATUS_NO_ERROR; first = false) {
    uint8_t t = Tok();
    if (first && start_token != kTokIdentifier) t = start_token;
    else if (t != kOpLBracket && t != kOpDot && t != kOpArrow) break;
    else if (t == kOpDot && AsmMode() && !IS_STRUCT_TYPE(a.type)) break;  // BSF PORTB.3
    if (a.type == TC_BIT && a.base.kind == OK_VAR)
      return SET_FIRST_ERROR(status, t == kOpLBracket ? kExpectingPointer : kExpectingStructOrUnion);
    Advance(status);
    a.chained = true;
    a.last_subscript = t == kOpLBracket;
    if (t == kOpLBracket) PARSE_SUBSCRIPT(r, a, status);
    else PARSE_MEMBER(r, a, t == kOpArrow, status);
  }
  FINISH_ACCESS(r, a, status);
  RememberOpenArray(r, a, status);
}

}  // namespace lusk::expr

namespace lusk::expr {

void MAKE_INDIRECT(EXPR_RECORD& r, TYPE_CODE type, uint8_t bit) { MakeIndirect(r, type, bit); }

void KEEP_FUNCTION_POINTER(EXPR_RECORD& r, TYPE_CODE type, uint16_t signature, uint8_t& status) {
  EXPR_TO_VALUE(r, status);
  if (status == STATUS_NO_ERROR) MOVE_RESULT_TO_TEMP(r, type, status);
  if (status != STATUS_NO_ERROR) return;
  S().callee_temp = uint8_t(CURRENT_VALUE(r).value);
  S().callee_signature = signature;
}

uint32_t SPACE_POINTER_LOCATION(uint16_t entry) {
  if (entry == 0 || !(ENTRY(entry).attributes & Attr(kAttrPtr))) return 0;
  const uint32_t at = POINTER_ADDRESS_SPACE_LOCATION(entry);
  return at != 0 ? at : ADDRESS_SPACE_LOCATION(ENTRY(entry).type & 0x3FFF);
}

void SPACE_ACCESS_AT(EXPR_RECORD& r, uint32_t location, TYPE_CODE type, uint8_t bit, uint8_t& status) {
  EXPR_TO_VALUE(r, status);
  if (status != STATUS_NO_ERROR) return;
  const uint8_t temp = ALLOC_TEMP(r, TC_WORD, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD address = OPERAND_TEMP_TYPED(temp, TC_WORD);
  OP_RECORD& last = LAST_OP(r);
  OPERAND_RECORD value = last.operand1;
  if (last.op_code != OP_NOP) NEW_OP(r);
  OP_RECORD& move = LAST_OP(r);
  RESET_OP(move);
  move.op_code = OP_MOVE;
  move.operand1 = address;
  move.operand2 = value;
  EmitSpaceAccess(r, location & 0xFF000000u, address, type, bit);
}

}  // namespace lusk::expr
