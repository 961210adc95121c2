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

// Bit `bit` of a byte operand.
void EmitBitOf(INSTRUCTION_CODE code, const OPERAND_RECORD& byte, int bit) {
  OPERAND_RECORD at = byte;
  at.value = byte.value * 8 + bit;
  at.bit = MARK_BIT_ADDRESS;
  EMIT_FILE(code, at);
}

// A source that shares bytes with the work place without starting at it
// is first copied there (in an order that reads each byte before it is
// overwritten); the shift then works in place.
OPERAND_RECORD SourceApartFrom(const OPERAND_RECORD& work, int size, const OPERAND_RECORD& s, WALK_STATE& walk) {
  const int ss = OPERAND_SIZE(s);
  if (!IS_ADDR(s) || s.value == 0 || s.bit == MARK_BIT_ADDRESS || s.value == work.value) return s;
  if (!(s.value < work.value + size && work.value < s.value + ss)) return s;
  const int common = std::min(size, ss);
  if (work.value < s.value) {
    for (int j = 0; j < common; ++j) MOVE_BYTE(BYTE_OF(work, j, walk), BYTE_OF(s, j, walk));
  } else {
    for (int j = common - 1; j >= 0; --j) MOVE_BYTE(BYTE_OF(work, j, walk), BYTE_OF(s, j, walk));
  }
  for (int j = common; j < size; ++j) MOVE_BYTE(BYTE_OF(work, j, walk), CONST_OPERAND(0));
  return work;
}

// work (n bytes) := s shifted by a constant count: whole bytes move, a
// nibble swap does four bits where one byte stays significant, rotates
// through carry do the rest and one mask clears the bits the carry let in.
// A result with a single possible bit is a bit test.
void ShiftConst(const OPERAND_RECORD& work, int n, OPERAND_RECORD s, int count, bool left, int limit,
                WALK_STATE& walk) {
  auto dst = [&](int j) { return BYTE_OF(work, j, walk); };
  if (count >= limit) {
    for (int k = n - 1; k >= 0; --k) MOVE_BYTE(dst(k), CONST_OPERAND(0));
    return;
  }
  s = SourceApartFrom(work, n, s, walk);
  const bool inPlace = SAME_REGISTER(work, s);
  if (inPlace && OPERAND_SIZE(s) < n) {
    // The register's bytes above the source take part as zeros.
    for (int j = OPERAND_SIZE(s); j < n; ++j) MOVE_BYTE(dst(j), CONST_OPERAND(0));
    s = work;
  }
  const int ss = OPERAND_SIZE(s);
  auto src = [&](int j) { return BYTE_OF(s, j, walk); };
  int bytes = count / 8, bits = count % 8;
  if (bits == 0) {
    ShiftBytes(work, n, s, bytes, left, walk);
    return;
  }
  if (count == 8 * n - 1) {
    // Only the lowest source bit ("<<") or the highest (">>") survives.
    if (inPlace) EMIT_FILE(left ? IC_RRF_W : IC_RLF_W, left ? src(0) : src(ss - 1));
    for (int k = n - 1; k >= 0; --k) MOVE_BYTE(dst(k), CONST_OPERAND(0));
    if (inPlace) EMIT_BIT(IC_BTFSC, BIT_C);
    else EmitBitOf(IC_BTFSC, left ? src(0) : src(ss - 1), left ? 0 : 7);
    EmitBitOf(IC_BSF, left ? dst(n - 1) : dst(0), left ? 7 : 0);
    return;
  }
  // The result's significant bytes: bytes .. n-1 ("<<"), 0 .. top (">>").
  const int top = std::min(ss, n) - 1 - bytes;
  const int low = left ? bytes : 0, high = left ? n - 1 : top;
  const int mask = left ? (0xFF << bits) & 0xFF : 0xFF >> bits;
  const OPERAND_RECORD masked = left ? dst(low) : dst(high);
  if (bits >= 4 && low == high) {
    // One significant byte: a nibble swap does four of the bits.
    if (inPlace && n == 1) {
      EMIT_FILE(IC_SWAPF_F, dst(0));
    } else {
      EMIT_FILE(IC_SWAPF_W, left ? src(0) : src(bytes));
      EMIT_FILE(IC_MOVWF, masked);
      for (int k = n - 1; k >= 0; --k) {
        if (k != low) MOVE_BYTE(dst(k), CONST_OPERAND(0));
      }
    }
    for (int i = 4; i < bits; ++i) EMIT_FILE(left ? IC_RLF_F : IC_RRF_F, masked);
    EMIT_LITERAL(IC_MOVLW, mask);
    EMIT_FILE(IC_ANDWF_F, masked);
    return;
  }
  if (inPlace && bytes > 0) {
    // The whole bytes move first, within the register.
    if (left) {
      ShiftBytes(work, n, work, bytes, true, walk);
    } else {
      for (int k = 0; k < n; ++k) MOVE_BYTE(dst(k), k + bytes < n ? dst(k + bytes) : CONST_OPERAND(0));
    }
  }
  // A single rotate needs a clear carry; more rotates end with the mask.
  if (bits == 1) EMIT_BIT(IC_BCF, BIT_C);
  int rotates = bits;
  if (!inPlace) {
    // The first rotate also moves the bytes from the source.
    if (left) {
      for (int k = 0; k < n; ++k) {
        if (k < bytes) {
          MOVE_BYTE(dst(k), CONST_OPERAND(0));
        } else if (k - bytes >= ss) {
          MOVE_BYTE(dst(k), CONST_OPERAND(0));
          EMIT_FILE(IC_RLF_F, dst(k));
        } else {
          EMIT_FILE(IC_RLF_W, src(k - bytes));
          EMIT_FILE(IC_MOVWF, dst(k));
        }
      }
    } else {
      for (int k = n - 1; k >= 0; --k) {
        if (k > top) {
          MOVE_BYTE(dst(k), CONST_OPERAND(0));
        } else {
          EMIT_FILE(IC_RRF_W, src(k + bytes));
          EMIT_FILE(IC_MOVWF, dst(k));
        }
      }
    }
    --rotates;
  }
  for (int r = 0; r < rotates; ++r) {
    if (left) {
      for (int k = low; k <= high; ++k) EMIT_FILE(IC_RLF_F, dst(k));
    } else {
      for (int k = high; k >= low; --k) EMIT_FILE(IC_RRF_F, dst(k));
    }
  }
  if (bits > 1) {
    EMIT_LITERAL(IC_MOVLW, mask);
    EMIT_FILE(IC_ANDWF_F, masked);
  }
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
    s = SourceApartFrom(place.work, workSize, s, walk);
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
    ShiftConst(place.work, workSize, s, count.value & 0xFF, left, 8 * (left ? ds : ss), walk);
  }
  Finish(place, workSize, walk);
  RESTORE_FSR(walk, IS_W(d) && ds < 4);
  if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
}

}  // namespace lusk
