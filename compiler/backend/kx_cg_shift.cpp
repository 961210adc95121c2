// Shifts by constant and by variable counts. Right shifts are logical.
#include <algorithm>
#include <utility>
#include <vector>

#include "backend/kx_cg_internal.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

// Where a shift is worked on: the destination itself, or a home in the
// scratch bytes (for a W destination: W's own high byte, scratch 3, for
// one byte; scratch 2 and 3 for two; scratch 0 to 3 for four).
struct ShiftPlace {
  OPERAND_RECORD work;     // register operand of `size` bytes
  OPERAND_RECORD real;     // the op's destination
  bool viaHome = false;
};

// RAM bytes the op reads and must leave as they were: a source or a count
// in scratch bytes still holds its value after the op.
struct NamedBytes {
  std::vector<std::pair<int, int>> ranges;  // [first, end)
  void Add(const OPERAND_RECORD& o) {
    if (IS_ADDR(o) && o.value != 0 && o.bit != MARK_BIT_ADDRESS) ranges.emplace_back(o.value, o.value + OPERAND_SIZE(o));
  }
  bool Meets(int first, int size) const {
    for (const auto& [lo, hi] : ranges) {
      if (first < hi && lo < first + size) return true;
    }
    return false;
  }
};

bool IsScratch(int address) {
  for (int n = 0; n < 4; ++n) {
    if (SCRATCH(n) == address) return true;
  }
  return false;
}

bool Within(int address, int first, int size) { return address >= first && address < first + size; }

// A scratch byte for a loop counter apart from the work place: the
// preferred one or another that the operands do not name; else (no room)
// the first one apart from the work place and the source (the counter may
// be set before the source is read).
int CounterOutside(int preferred, int first, int size, const NamedBytes& named, const NamedBytes& source,
                   bool mustBeFree) {
  const int order[] = {preferred, 3, 2, 1, 0};
  for (const int n : order) {
    const int at = SCRATCH(n);
    if (!named.Meets(at, 1) && !Within(at, first, size)) return at;
  }
  if (mustBeFree) return -1;
  for (const int n : order) {
    if (!Within(SCRATCH(n), first, size) && !source.Meets(SCRATCH(n), 1)) return SCRATCH(n);
  }
  for (const int n : order) {
    if (!Within(SCRATCH(n), first, size)) return SCRATCH(n);
  }
  return -1;
}

// The first scratch place of `size` bytes that lies wholly in the scratch
// area, that the op's operands do not name and that leaves a free byte for
// a loop counter when one is needed. Without one, the work goes over the
// source (which it reads first) but not over the count, the counter still
// apart from both (from the source bytes the shift reads); the first of the
// list when even that fails.
uint16_t FreeScratch(int size, const NamedBytes& named, int counterPreferred = -1,
                     const NamedBytes* countBytes = nullptr, const NamedBytes* readBytes = nullptr) {
  std::vector<int> order = size == 1 ? std::vector<int>{3, 2, 1, 0} : size == 2 ? std::vector<int>{2, 1, 0}
                                                                               : std::vector<int>{0};
  for (const int n : order) {
    const int first = SCRATCH(n);
    if (!IsScratch(first + size - 1) || named.Meets(first, size)) continue;
    if (counterPreferred < 0 || CounterOutside(counterPreferred, first, size, named, named, true) >= 0) {
      return static_cast<uint16_t>(first);
    }
  }
  for (const int n : order) {
    const int first = SCRATCH(n);
    if (!countBytes || !IsScratch(first + size - 1) || countBytes->Meets(first, size)) continue;
    if (counterPreferred < 0 || CounterOutside(counterPreferred, first, size, *readBytes, *readBytes, true) >= 0) {
      return static_cast<uint16_t>(first);
    }
  }
  return SCRATCH(order.front());
}

OPERAND_RECORD HomeFor(int size, const NamedBytes& named, int counterPreferred, const NamedBytes& countBytes,
                       const NamedBytes& readBytes) {
  OPERAND_RECORD home = ADDR_OPERAND(FreeScratch(size, named, counterPreferred, &countBytes, &readBytes));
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

// The W value of a shift source is stored in its home first: one byte in
// a free scratch byte, the low byte of two under its high byte in scratch 3
// (or both bytes in a free pair when a count is there); four bytes are in
// scratch 0 to 3 already.
OPERAND_RECORD SourceOutOfW(OPERAND_RECORD s, const NamedBytes& named) {
  if (!IS_W(s)) return s;
  const int size = OPERAND_SIZE(s);
  if (size == 4) return ADDR_OPERAND(SCRATCH(0), s.type);
  const uint16_t home = size == 1 ? FreeScratch(1, named) : named.Meets(SCRATCH(2), 1) ? FreeScratch(2, named) : SCRATCH(2);
  EMIT_ADDRESS(IC_MOVWF, home);
  if (size == 2 && home != SCRATCH(2)) {
    EMIT_ADDRESS(IC_MOVF_W, SCRATCH(3));
    EMIT_ADDRESS(IC_MOVWF, static_cast<uint16_t>(home + 1));
  }
  return ADDR_OPERAND(home, s.type);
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

// One byte shifted by 1 to 6 into W: the last step writes W and an ANDLW
// clears the bits the carry let in; a nibble swap does four of the bits;
// the steps before work in a free scratch byte. False for other shapes.
bool ShiftByteIntoW(const OPERAND_RECORD& s, int count, bool left, const NamedBytes& named, WALK_STATE& walk) {
  if (count < 1 || count > 6 || !IS_DIRECT(s) || IS_BIT_FIELD_TYPE(s.type)) return false;
  const OPERAND_RECORD source = BYTE_OF(s, 0, walk);
  const INSTRUCTION_CODE toW = left ? IC_RLF_W : IC_RRF_W, inPlace = left ? IC_RLF_F : IC_RRF_F;
  const int mask = left ? (0xFF << count) & 0xFF : 0xFF >> count;
  if (count == 1) {
    EMIT_BIT(IC_BCF, BIT_C);
    EMIT_FILE(toW, source);
    return true;
  }
  int steps = count;
  if (count >= 4) {
    EMIT_FILE(IC_SWAPF_W, source);
    steps -= 4;
  }
  if (steps > 0) {
    const OPERAND_RECORD home = ADDR_OPERAND(FreeScratch(1, named));
    if (count < 4) {
      EMIT_FILE(toW, source);
      --steps;
    }
    EMIT_FILE(IC_MOVWF, home);
    for (; steps > 1; --steps) EMIT_FILE(inPlace, home);
    EMIT_FILE(toW, home);
  }
  EMIT_LITERAL(IC_ANDLW, mask);
  return true;
}

// The next op stores the W result through INDF. FSR is often loaded again
// there, which costs least with the result waiting in its scratch home.
bool StoredThroughIndfNext() {
  const CG_STATE& cg = CG();
  const int32_t next = cg.index + 1;
  if (cg.ops == nullptr || next > cg.lastIndex || next >= static_cast<int32_t>(cg.ops->size())) return false;
  const OP_RECORD& op = (*cg.ops)[next];
  return IS_INDF(op.operand1) && IS_W(op.operand2);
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
  NamedBytes named, countBytes;
  named.Add(count);
  countBytes.Add(count);
  // A W source is consumed; one in RAM keeps its value.
  const bool sourceInW = IS_W(s);
  s = SourceOutOfW(s, named);
  if (!sourceInW) named.Add(s);
  if (!IS_CONST(s) && !IS_ADDR(s)) RAISE_INTERNAL("SHIFT SCR=" + std::to_string(CG().sourceReference));
  const int ss = OPERAND_SIZE(s), ds = OPERAND_SIZE(d);
  // Right shifts need every source byte; left shifts only the result's.
  const int size = left ? ds : std::max(ss, ds);
  // The bytes the shift reads: a left shift only the result's low bytes.
  NamedBytes readBytes = countBytes, readSource;
  if (!sourceInW && IS_ADDR(s) && s.value != 0 && s.bit != MARK_BIT_ADDRESS) {
    readSource.ranges.emplace_back(s.value, s.value + std::min(ss, size));
    readBytes.ranges.push_back(readSource.ranges.back());
  }
  // A loop counter of a variable shift of one or two bytes also needs a byte.
  const int counterPreferred = !IS_CONST(count) && size <= 2 ? (size == 1 ? 1 : 0) : -1;
  if (IS_CONST(count) && IS_W(d) && ds == 1 && size == 1 && !StoredThroughIndfNext() &&
      ShiftByteIntoW(s, count.value & 0xFF, left, named, walk)) {
    RESTORE_FSR(walk, true);
    if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
    return;
  }
  ShiftPlace place;
  place.real = d;
  place.work = d;
  if (IS_W(d) || (!left && ds < ss) || (d.value == 0 && IS_ADDR(d)) || (IS_ADDR(s) && s.value == 0)) {
    place.work = HomeFor(size, named, counterPreferred, countBytes, readBytes);
    place.viaHome = true;
    if (size == 3) place.work.type = TC_DWORD;
  } else if (IS_ADDR(s) && IS_ADDR(d) && s.value != d.value && d.value < s.value + ss && s.value < d.value + ds) {
    place.work = HomeFor(size, named, counterPreferred, countBytes, readBytes);  // overlapping places: through scratch
    place.viaHome = true;
  }
  const int workSize = place.viaHome ? OPERAND_SIZE(place.work) : size;
  if (!IS_CONST(count)) {
    // Variable count: a counted loop over whole-value rotates.
    // The counter: a scratch byte apart from the work place and the operands.
    uint16_t counter = 0;
    if (workSize <= 2) {
      const int at = CounterOutside(workSize == 1 ? 1 : 0, place.work.value, workSize, named, readSource, false);
      counter = static_cast<uint16_t>(at >= 0 ? at : SCRATCH(workSize == 1 ? 1 : 0));
    }
    const bool countIsDest = IS_ADDR(count) && IS_ADDR(d) && count.value == d.value;
    if (workSize >= 3) {
      if (countIsDest && !place.viaHome) counter = SCRATCH(1);
      else if (EMISSION().shiftCounter) counter = EMISSION().shiftCounter;
      else RAISE_INTERNAL("SHIFT SCR=" + std::to_string(CG().sourceReference));
      EMISSION().shiftCounter = 0;
    }
    // A count in the work place is read before the value is moved there.
    const bool countInWork = IS_ADDR(count) && Within(count.value, place.work.value, workSize) &&
                             count.bit != MARK_BIT_ADDRESS;
    // The counter holds the count + 1 and the loop is entered at its
    // test, which a count of 0 leaves at once (a count of 255 wraps to 0,
    // which the test takes as 256, and rotates 255 times as it should).
    const uint16_t test = NEW_LABEL(), loop = NEW_LABEL();
    WALK_STATE countWalk;
    const OPERAND_RECORD countByte = BYTE_OF(count, 0, countWalk);
    if (IS_W(countByte)) {
      EMIT_ADDRESS(IC_MOVWF, counter);
      s = SourceApartFrom(place.work, workSize, s, walk);
      ShiftBytes(place.work, workSize, s, 0, left, walk);
      EMIT_ADDRESS(IC_INCF_F, counter);
    } else if (countIsDest || countInWork) {
      EMIT_FILE(IC_INCF_W, countByte);
      EMIT_ADDRESS(IC_MOVWF, counter);
      s = SourceApartFrom(place.work, workSize, s, walk);
      ShiftBytes(place.work, workSize, s, 0, left, walk);
    } else {
      s = SourceApartFrom(place.work, workSize, s, walk);
      ShiftBytes(place.work, workSize, s, 0, left, walk);
      EMIT_FILE(IC_INCF_W, countByte);
      EMIT_ADDRESS(IC_MOVWF, counter);
    }
    EMIT_GOTO_LABEL(test);
    PLACE_LABEL(loop);
    RotateAll(place.work, workSize, left, walk);
    PLACE_LABEL(test);
    EMIT_ADDRESS(IC_DECFSZ_F, counter);
    EMIT_GOTO_LABEL(loop);
  } else {
    ShiftConst(place.work, workSize, s, count.value & 0xFF, left, 8 * (left ? ds : ss), walk);
  }
  Finish(place, workSize, walk);
  RESTORE_FSR(walk, IS_W(d) && ds < 4);
  if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
}

}  // namespace lusk
