// Shifts by constant and by variable counts. Right shifts are logical.
#include <algorithm>

#include "kx_cg_internal.h"
#include "kx_gen_build.h"

namespace lusk {

namespace {

// Where a shift is worked on: the destination itself, or the W home in
// scratch (scratch 2 and 3 for a 16-bit W value, scratch 0.. otherwise).
struct ShiftPlace {
  OPERAND_RECORD work;     // register operand of `size` bytes
  OPERAND_RECORD real;     // the op's destination
  bool viaHome = false;
};

OPERAND_RECORD HomeFor(int size) {
  OPERAND_RECORD home = ADDR_OPERAND(size == 2 ? SCRATCH(2) : SCRATCH(0));
  home.type = size == 1 ? TC_BYTE : size == 2 ? TC_WORD : TC_DWORD;
  return home;
}

void RotateAll(const OPERAND_RECORD& work, int size, bool left, WALK_STATE& walk) {
  EMIT_BIT(IC_BCF, BIT_C);
  if (left) {
    for (int k = 0; k < size; ++k) EMIT_FILE(IC_RLF_F, BYTE_OF(work, k, walk));
  } else {
    for (int k = size - 1; k >= 0; --k) EMIT_FILE(IC_RRF_F, BYTE_OF(work, k, walk));
  }
}

// work := source moved by whole bytes (right: down by `bytes`).
void ShiftBytes(const OPERAND_RECORD& work, int size, const OPERAND_RECORD& s, int bytes, bool left,
                WALK_STATE& walk) {
  const int ss = OPERAND_SIZE(s);
  auto source = [&](int j) { return j >= 0 && j < ss ? BYTE_OF(s, j, walk) : CONST_OPERAND(0); };
  if (left) {
    for (int j = size - 1; j >= 0; --j) MOVE_BYTE(BYTE_OF(work, j, walk), source(j - bytes));
  } else {
    for (int j = 0; j < size; ++j) MOVE_BYTE(BYTE_OF(work, j, walk), source(j + bytes));
  }
}

// The W value of a shift source is stored in its home first.
OPERAND_RECORD SourceOutOfW(OPERAND_RECORD s) {
  if (!IS_W(s)) return s;
  const int size = OPERAND_SIZE(s);
  if (size == 1) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
    return ADDR_OPERAND(SCRATCH(0), s.type);
  }
  if (size == 2) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(2));
    OPERAND_RECORD home = ADDR_OPERAND(SCRATCH(2), s.type);
    return home;
  }
  OPERAND_RECORD home = ADDR_OPERAND(SCRATCH(0), s.type);
  return home;
}

void Finish(const ShiftPlace& place, int size, WALK_STATE& walk) {
  if (!place.viaHome) return;
  if (IS_W(place.real)) {
    if (OPERAND_SIZE(place.real) == 2) {
      MOVE_BYTE(ADDR_OPERAND(SCRATCH(3)), BYTE_OF(place.work, 1, walk));
      EMIT_FILE(IC_MOVF_W, BYTE_OF(place.work, 0, walk));
    } else if (OPERAND_SIZE(place.real) == 1) {
      EMIT_FILE(IC_MOVF_W, BYTE_OF(place.work, 0, walk));
    } else if (place.work.value != SCRATCH(0)) {
      for (int k = 0; k < 4; ++k) MOVE_BYTE(ADDR_OPERAND(static_cast<uint16_t>(SCRATCH(0) + k)), BYTE_OF(place.work, k, walk));
    }
    return;
  }
  const int ds = OPERAND_SIZE(place.real);
  for (int k = ds - 1; k >= 0; --k) MOVE_BYTE(BYTE_OF(place.real, k, walk), k < size ? BYTE_OF(place.work, k, walk) : CONST_OPERAND(0));
}

}  // namespace

void GEN_SHIFT(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD s, OPERAND_RECORD count) {
  WALK_STATE walk;
  const bool left = op == OP_SHIFT_LEFT;
  OPERAND_RECORD field;
  const bool toField = IS_BIT_FIELD_TYPE(d.type);
  if (IS_BIT_FIELD_TYPE(s.type)) {
    BYTE_OF(s, 0, walk);
    s = W_OPERAND();
  }
  if (toField) field = d, d = W_OPERAND();
  s = SourceOutOfW(s);
  if (!IS_CONST(s) && !IS_ADDR(s)) RAISE_INTERNAL("SHIFT SCR=" + std::to_string(CG().sourceReference));
  const int ss = OPERAND_SIZE(s), ds = OPERAND_SIZE(d);
  // Right shifts need every source byte; left shifts only the result's.
  const int size = left ? ds : std::max(ss, ds);
  ShiftPlace place;
  place.real = d;
  place.work = d;
  if (IS_W(d) || (!left && ds < ss) || (d.value == 0 && IS_ADDR(d)) || (IS_ADDR(s) && s.value == 0)) {
    place.work = HomeFor(size);
    place.viaHome = true;
    if (size == 3) place.work.type = TC_DWORD;
  } else if (IS_ADDR(s) && IS_ADDR(d) && s.value != d.value && d.value < s.value + ss && s.value < d.value + ds) {
    place.work = HomeFor(size);  // overlapping places: through scratch
    place.viaHome = true;
  }
  const int workSize = place.viaHome ? OPERAND_SIZE(place.work) : size;
  if (!IS_CONST(count)) {
    // Variable count: a counted loop over whole-value rotates.
    uint16_t counter = workSize == 1 ? SCRATCH(1) : workSize == 2 ? SCRATCH(0) : 0;
    const bool countIsDest = IS_ADDR(count) && IS_ADDR(d) && count.value == d.value;
    if (workSize >= 3) {
      if (countIsDest && !place.viaHome) counter = SCRATCH(1);
      else if (EMISSION().shiftCounter) counter = EMISSION().shiftCounter;
      else RAISE_INTERNAL("SHIFT SCR=" + std::to_string(CG().sourceReference));
      EMISSION().shiftCounter = 0;
    }
    const uint16_t end = NEW_LABEL(), loop = NEW_LABEL();
    WALK_STATE countWalk;
    const OPERAND_RECORD countByte = BYTE_OF(count, 0, countWalk);
    if (IS_W(countByte)) {
      EMIT_ADDRESS(IC_MOVWF, counter);
      ShiftBytes(place.work, workSize, s, 0, left, walk);
      EMIT_ADDRESS(IC_MOVF_F, counter);
    } else if (countIsDest) {
      EMIT_FILE(IC_MOVF_W, countByte);
      EMIT_ADDRESS(IC_MOVWF, counter);
      ShiftBytes(place.work, workSize, s, 0, left, walk);
      EMIT_ADDRESS(IC_MOVF_F, counter);
    } else {
      ShiftBytes(place.work, workSize, s, 0, left, walk);
      LOAD_W(countByte);
      EMIT_ADDRESS(IC_MOVWF, counter);
      EMIT_ADDRESS(IC_MOVF_F, counter);
    }
    EMIT_BIT(IC_BTFSC, BIT_Z);
    EMIT_GOTO_LABEL(end);
    PLACE_LABEL(loop);
    RotateAll(place.work, workSize, left, walk);
    EMIT_ADDRESS(IC_DECFSZ_F, counter);
    EMIT_GOTO_LABEL(loop);
    PLACE_LABEL(end);
  } else {
    const int c = count.value & 0xFF;
    const int limit = 8 * (left ? ds : ss);
    if (c >= limit) {
      for (int k = workSize - 1; k >= 0; --k) MOVE_BYTE(BYTE_OF(place.work, k, walk), CONST_OPERAND(0));
    } else {
      const int bytes = c / 8;
      int bits = c % 8;
      ShiftBytes(place.work, workSize, s, bytes, left, walk);
      if (bits >= 4 && workSize == 1) {
        // One byte: a nibble swap and a mask do four of the bits.
        EMIT_FILE(IC_SWAPF_F, place.work);
        EMIT_LITERAL(IC_MOVLW, left ? 0xF0 : 0x0F);
        EMIT_FILE(IC_ANDWF_F, place.work);
        bits -= 4;
      }
      for (int i = 0; i < bits; ++i) RotateAll(place.work, workSize, left, walk);
    }
  }
  Finish(place, workSize, walk);
  RESTORE_FSR(walk, IS_W(d) && ds < 4);
  if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
}

}  // namespace lusk
