// Comparisons and conditional branches.
#include <algorithm>

#include "backend/kx_cg_internal.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

constexpr int32_t kNone = -1;
enum Rel { REL_EQ, REL_NE, REL_LT, REL_LE };

void Goto(int32_t label) {
  if (label > 0) EMIT_GOTO_LABEL(static_cast<uint16_t>(label));
}

void GotoUnlessNext(int32_t label, int32_t here, int32_t next) {
  if (label != kNone && label != 0 && !LABEL_IS_NEXT(here, next, label)) Goto(label);
}

void BranchOnBit(uint16_t bit, int32_t ls, int32_t lc, int32_t next, int32_t here, int sense) {
  if (lc == kNone || LABEL_IS_NEXT(here, next, lc)) {
    std::swap(ls, lc);
    sense ^= 1;
  }
  if (lc == kNone) return;
  EMIT_BIT(sense == 0 ? IC_BTFSS : IC_BTFSC, bit);
  Goto(lc);
  if (ls != kNone && here != kNone && !LABEL_IS_NEXT(here, next, ls)) Goto(ls);
}

bool IsRegisterOperand(const OPERAND_RECORD& o) { return IS_ADDR(o); }

struct Targets {
  int32_t t = kNone, f = kNone, strict = kNone, equal = kNone, next = 0, here = 0;
  bool ThreeWay() const { return t == 0; }
};

void EqByte(Rel rel, OPERAND_RECORD l, OPERAND_RECORD r, const Targets& g) {
  if (IS_CONST(l)) std::swap(l, r);
  if (IS_CONST(r) && IS_CONST(l)) {
    const bool eq = (l.value & 0xFF) == (r.value & 0xFF);
    GotoUnlessNext((eq == (rel == REL_EQ)) ? g.t : g.f, g.here, g.next);
    return;
  }
  if (IS_CONST(r) && (r.value & 0xFF) == 0) {
    if (IsRegisterOperand(l)) EMIT_FILE(IC_MOVF_F, l);
    else if (!(CODE_AT(0) == IC_MOVF_W && !LABEL_PENDING_AT_NEXT())) EMIT_LITERAL(IC_XORLW, 0);
  } else if (IS_CONST(r) && IsRegisterOperand(l) && ((r.value & 0xFF) == 1 || (r.value & 0xFF) == 255) && g.t > 0 &&
             g.f > 0) {
    int32_t t = g.t, f = g.f;
    if (rel == REL_NE) std::swap(t, f);
    EMIT_FILE((r.value & 0xFF) == 1 ? IC_DECFSZ_W : IC_INCFSZ_W, l);
    Goto(f);
    GotoUnlessNext(t, g.here, g.next);
    return;
  } else if (IS_CONST(r) && IsRegisterOperand(l)) {
    EMIT_LITERAL(IC_MOVLW, r.value);
    EMIT_FILE(IC_SUBWF_W, l);
  } else if (IS_CONST(r)) {
    EMIT_LITERAL(IC_XORLW, r.value);
  } else {
    if (IS_W(l)) std::swap(l, r);
    LOAD_W(r);
    EMIT_FILE(IC_SUBWF_W, l);
  }
  BranchOnBit(BIT_Z, g.t, g.f, g.next, g.here, rel == REL_EQ ? 0 : 1);
}

// The byte x against `bound` (1 to 255): to `below` when x < bound, else
// to `atLeast`. MOVLW bound; SUBWF x,W leaves C as x >= bound; x >= 1 is
// x != 0 and x >= 128 is x's top bit, a word shorter each.
void BranchAtLeast(const OPERAND_RECORD& x, int bound, int32_t atLeast, int32_t below, const Targets& g) {
  if (bound == 1) {
    EMIT_FILE(IC_MOVF_F, x);
    BranchOnBit(BIT_Z, atLeast, below, g.next, g.here, 1);
  } else if (bound == 128) {
    BranchOnBit(static_cast<uint16_t>(x.value * 8 + 7), atLeast, below, g.next, g.here, 0);
  } else {
    EMIT_LITERAL(IC_MOVLW, bound);
    EMIT_FILE(IC_SUBWF_W, x);
    BranchOnBit(BIT_C, atLeast, below, g.next, g.here, 0);
  }
}

void RelVar(Rel rel, OPERAND_RECORD l, OPERAND_RECORD r, const Targets& g) {
  // Which side is subtracted from the register: W holds the other one.
  bool leftMinusRight;
  if (IsRegisterOperand(l) && IsRegisterOperand(r)) {
    leftMinusRight = rel == REL_LT && !g.ThreeWay();
    LOAD_W(leftMinusRight ? r : l);
    EMIT_FILE(IC_SUBWF_W, leftMinusRight ? l : r);
  } else if (IS_W(l)) {
    leftMinusRight = false;
    EMIT_FILE(IC_SUBWF_W, r);
  } else {
    leftMinusRight = true;
    EMIT_FILE(IC_SUBWF_W, l);
  }
  if (g.ThreeWay()) {
    if (leftMinusRight) {
      // left - right: C clear = strict, Z = equal, otherwise false.
      EMIT_BIT(IC_BTFSC, BIT_Z);
      Goto(g.equal);
      BranchOnBit(BIT_C, g.strict, g.f, g.next, g.here, 0);
      if (LABEL_IS_NEXT(g.here, g.next, g.f)) Goto(g.strict);
      return;
    }
    BranchOnBit(BIT_C, kNone, g.f, 0, kNone, 0);
    EMIT_BIT(IC_BTFSS, BIT_Z);
    Goto(g.strict);
    GotoUnlessNext(g.equal, g.here, g.next);
    return;
  }
  if (rel == REL_LT) {
    if (!leftMinusRight) {
      EMIT_BIT(IC_BTFSC, BIT_Z);
      Goto(g.f == kNone ? g.next : g.f);
    }
    BranchOnBit(BIT_C, g.t, g.f, g.next, g.here, leftMinusRight ? 1 : 0);
  } else {
    if (leftMinusRight) {
      EMIT_BIT(IC_BTFSC, BIT_Z);
      Goto(g.t);
    }
    BranchOnBit(BIT_C, g.t, g.f, g.next, g.here, leftMinusRight ? 1 : 0);
  }
}

void CompareWithConstant(Rel rel, const OPERAND_RECORD& l, const OPERAND_RECORD& r, int n, const Targets& g,
                         WALK_STATE& walk);

void MakeRel(Rel rel, OPERAND_RECORD l, OPERAND_RECORD r, const Targets& g) {
  // An ordered comparison with a constant loads the constant through W
  // (x <= 0 included), so a W operand is parked first.
  if ((IS_CONST(l) && IS_W(r)) || (IS_CONST(r) && IS_W(l) && rel != REL_EQ && rel != REL_NE)) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
    (IS_W(l) ? l : r) = ADDR_OPERAND(SCRATCH(1));
  }
  if (rel == REL_EQ || rel == REL_NE) {
    EqByte(rel, l, r, g);
  } else if (IS_CONST(l) && IS_CONST(r)) {
    const int a = l.value & 0xFF, b = r.value & 0xFF;
    if (g.ThreeWay()) {
      Goto(a < b ? g.strict : a == b ? g.equal : g.f);
      return;
    }
    const bool holds = rel == REL_LT ? a < b : a <= b;
    GotoUnlessNext(holds ? g.t : g.f, g.here, g.next);
  } else if (IS_CONST(l) || IS_CONST(r)) {
    // A wide comparison takes its constant whole, never byte by byte.
    if (g.ThreeWay()) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
    WALK_STATE walk;
    CompareWithConstant(rel, l, r, 1, g, walk);
  } else {
    RelVar(rel, l, r, g);
  }
}

Rel RelOf(OP_CODE op) {
  switch (op) {
    case OP_EQUAL: return REL_EQ;
    case OP_NOT_EQUAL: return REL_NE;
    case OP_LESS: case OP_LESS_SIGNED: return REL_LT;
    default: return REL_LE;
  }
}

// The value a constant stands for: a 4-byte unsigned one is kept in the
// record's signed 32 bits.
int64_t SignedValue(const OPERAND_RECORD& c) {
  if (!CG_IS_SIGNED(c.type) && OPERAND_SIZE(c) >= 4) return static_cast<int64_t>(static_cast<uint32_t>(c.value));
  return c.value;
}

// Ordered comparison of two operands of which at least one is signed.
// Leaves the relation as an unsigned one; returns false when the outcome
// is already decided (and jumped to).
bool SignsFirst(Rel& rel, OPERAND_RECORD& l, OPERAND_RECORD& r, int& n, const Targets& g, WALK_STATE& walk) {
  const bool ls = CG_IS_SIGNED(l.type) && !IS_CONST(l);
  const bool rs = CG_IS_SIGNED(r.type) && !IS_CONST(r);
  // Both sign bits are found before the first branch: reaching the top
  // byte of an operand read through FSR may step FSR, and a step taken on
  // one path only would leave the paths on different bytes.
  auto signBitOf = [&](const OPERAND_RECORD& o) {
    const OPERAND_RECORD top = BYTE_OF(o, OPERAND_SIZE(o) - 1, walk);
    return static_cast<uint16_t>(top.value * 8 + 7);
  };
  const uint16_t lSign = ls ? signBitOf(l) : 0, rSign = rs ? signBitOf(r) : 0;
  auto signBit = [&](const OPERAND_RECORD& o) { return &o == &l ? lSign : rSign; };
  // A constant against a signed register: decided when out of its range,
  // else taken at the register's size (same signs compare as unsigned).
  auto fitConstant = [&](OPERAND_RECORD& c, const OPERAND_RECORD& reg, bool constLeft) -> int {
    const int size = OPERAND_SIZE(reg);
    const int64_t lo = -(int64_t(1) << (8 * size - 1)), hi = (int64_t(1) << (8 * size - 1)) - 1;
    const int64_t v = SignedValue(c);
    if (v < lo) return constLeft ? 1 : 0;   // 1: the relation holds, 0: it fails
    if (v > hi) return constLeft ? 0 : 1;
    c.value = static_cast<int32_t>(v & (size == 4 ? 0xFFFFFFFFll : ((int64_t(1) << (8 * size)) - 1)));
    c.type = size == 1 ? TC_BYTE : size == 2 ? TC_WORD : TC_DWORD;
    n = size;
    return v < 0 ? -2 : -1;  // -2: a negative constant
  };
  if (IS_CONST(l) && rs) {
    const int fixed = fitConstant(l, r, true);
    if (fixed >= 0) {
      GotoUnlessNext(fixed ? g.t : g.f, g.here, g.next);
      return false;
    }
    EMIT_BIT(fixed == -2 ? IC_BTFSS : IC_BTFSC, signBit(r));
    Goto(fixed == -2 ? g.t : g.f);
  } else if (ls && IS_CONST(r)) {
    const int fixed = fitConstant(r, l, false);
    if (fixed >= 0) {
      GotoUnlessNext(fixed ? g.t : g.f, g.here, g.next);
      return false;
    }
    EMIT_BIT(fixed == -2 ? IC_BTFSS : IC_BTFSC, signBit(l));
    Goto(fixed == -2 ? g.f : g.t);
  } else if (ls && rs) {
    const uint16_t a = NEW_LABEL(), b = NEW_LABEL();
    EMIT_BIT(IC_BTFSS, signBit(l));
    EMIT_GOTO_LABEL(a);
    EMIT_BIT(IC_BTFSS, signBit(r));
    Goto(g.t);
    EMIT_GOTO_LABEL(b);
    PLACE_LABEL(a);
    EMIT_BIT(IC_BTFSC, signBit(r));
    Goto(g.f);
    PLACE_LABEL(b);
  } else if (rs) {
    EMIT_BIT(IC_BTFSC, signBit(r));
    Goto(g.f);
  } else if (ls) {
    EMIT_BIT(IC_BTFSC, signBit(l));
    Goto(g.t);
  } else if (IS_CONST(l) && CG_IS_SIGNED(l.type) && SignedValue(l) < 0) {
    GotoUnlessNext(g.t, g.here, g.next);
    return false;
  } else if (IS_CONST(r) && CG_IS_SIGNED(r.type) && SignedValue(r) < 0) {
    GotoUnlessNext(g.f, g.here, g.next);
    return false;
  }
  (void)rel;
  return true;
}

// A W operand in a comparison of several bytes: its low byte is parked in
// scratch 1 (the byte comparisons need W), a word's high byte stays in
// scratch 3.
void ParkWInOperand(OPERAND_RECORD& o, WALK_STATE& walk) {
  if (!IS_W(o) || OPERAND_SIZE(o) > 2) return;
  EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
  if (OPERAND_SIZE(o) == 2) walk.wMirror = SCRATCH(1);
  else o = ADDR_OPERAND(SCRATCH(1), o.type);
}

// Byte k of an operand of a comparison over n bytes: a signed register
// shorter than n compares as its value, so its missing bytes are its sign
// (made once in scratch 2), not zero.
struct WideBytes {
  OPERAND_RECORD operand;
  bool signFill = false;
  OPERAND_RECORD At(int k, WALK_STATE& walk) const {
    if (k < OPERAND_SIZE(operand)) return BYTE_OF(operand, k, walk);
    return signFill ? ADDR_OPERAND(SCRATCH(2)) : CONST_OPERAND(0);
  }
};

WideBytes Widened(const OPERAND_RECORD& o, const OPERAND_RECORD& other, int n, WALK_STATE& walk) {
  WideBytes w{o, false};
  const int size = OPERAND_SIZE(o);
  if (IS_CONST(o) || !CG_IS_SIGNED(o.type) || size >= n) return w;
  const bool otherUsesScratch2 = (IS_W(other) && OPERAND_SIZE(other) > 2) ||
                                 (IS_ADDR(other) && other.value <= SCRATCH(2) &&
                                  other.value + OPERAND_SIZE(other) > SCRATCH(2));
  if (otherUsesScratch2) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  const OPERAND_RECORD top = BYTE_OF(o, size - 1, walk);
  if (!IS_ADDR(top)) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  EMIT_ADDRESS(IC_CLRF, SCRATCH(2));
  EMIT_BIT(IC_BTFSC, static_cast<uint16_t>(top.value * 8 + 7));
  EMIT_ADDRESS(IC_DECF_F, SCRATCH(2));
  w.signFill = true;
  return w;
}

// x against a constant over n bytes, decided by x >= k: k is the constant,
// or the constant + 1 for x <= c and c < x. Bytes of k that are 0 from
// the bottom up change nothing. From the top down a byte of k that is 0
// or 255 decides unless x's byte equals it; the bytes below are then
// subtracted from the lowest up, each borrow passed on in the constant
// (C ends as x >= k), with no copy of either side.
void CompareWithConstant(Rel rel, const OPERAND_RECORD& l, const OPERAND_RECORD& r, int n, const Targets& g,
                         WALK_STATE& walk) {
  const bool constRight = IS_CONST(r);
  const OPERAND_RECORD& x = constRight ? l : r;
  const int size = std::min(n, OPERAND_SIZE(x));
  const uint64_t k = (static_cast<uint32_t>((constRight ? r : l).value) & ((uint64_t(1) << (8 * n)) - 1)) +
                     ((rel == REL_LE) == constRight ? 1 : 0);
  const int32_t atLeast = constRight ? g.f : g.t, below = constRight ? g.t : g.f;
  if (k == 0 || k >> (8 * size) != 0) {
    GotoUnlessNext(k == 0 ? atLeast : below, g.here, g.next);
    return;
  }
  auto byteOfK = [&](int b) { return static_cast<int>((k >> (8 * b)) & 0xFF); };
  int low = 0;
  while (byteOfK(low) == 0) ++low;
  int top = size - 1;
  while (top > low) {
    if (byteOfK(top) == 255) {
      EMIT_FILE(IC_INCFSZ_W, BYTE_OF(x, top, walk));
      Goto(below);
      --top;
      continue;
    }
    if (byteOfK(top) != 0) break;
    // A run of zero bytes: x's bytes there ORed. When all that is left
    // below is k's byte 1, x >= k is x's bytes down to it not all 0.
    int end = top;
    while (end > low && byteOfK(end) == 0) --end;
    const bool notZero = end == low && byteOfK(low) == 1;
    for (int b = top; b >= (notZero ? low : end + 1); --b) EMIT_FILE(b == top ? IC_MOVF_W : IC_IORWF_W, BYTE_OF(x, b, walk));
    if (notZero) {
      BranchOnBit(BIT_Z, atLeast, below, g.next, g.here, 1);
      return;
    }
    EMIT_BIT(IC_BTFSS, BIT_Z);
    Goto(atLeast);
    top = end;
  }
  if (top == low) {
    BranchAtLeast(BYTE_OF(x, low, walk), byteOfK(low), atLeast, below, g);
    return;
  }
  const OPERAND_RECORD first = BYTE_OF(x, low, walk);
  EMIT_LITERAL(IC_MOVLW, byteOfK(low));
  EMIT_FILE(IC_SUBWF_W, first);
  for (int b = low + 1; b <= top; ++b) {
    const OPERAND_RECORD xb = BYTE_OF(x, b, walk);
    const int kb = byteOfK(b);
    // A borrow from below subtracts kb + 1: x's byte less 1 for kb 0, never
    // enough for kb 255.
    EMIT_LITERAL(IC_MOVLW, kb == 0 ? 1 : kb);
    if (kb == 0 || kb == 255) {
      EMIT_BIT(kb == 0 ? IC_BTFSS : IC_BTFSC, BIT_C);
    } else {
      EMIT_BIT(IC_BTFSS, BIT_C);
      EMIT_LITERAL(IC_MOVLW, kb + 1);
    }
    EMIT_FILE(IC_SUBWF_W, xb);
  }
  BranchOnBit(BIT_C, atLeast, below, g.next, g.here, 0);
}

// Two 16-bit registers of one signedness: a - b, the high bytes (with
// their sign bits flipped when signed, a's in scratch 0) and, where they
// are equal, the low bytes, so that C clear leaves a < b; a is the left
// operand of <, the right one of <= (l <= r is not r < l). One test of C
// decides, the form a value of the comparison takes in a skip.
bool CompareWords(Rel rel, const OPERAND_RECORD& l, const OPERAND_RECORD& r, const Targets& g) {
  const bool sign = CG_IS_SIGNED(l.type);
  const auto plain = [sign](const OPERAND_RECORD& o) {
    return IS_ADDR(o) && o.value != 0 && CG_IS_SIGNED(o.type) == sign && OPERAND_SIZE(o) == 2 &&
           !IS_BIT_FIELD_TYPE(o.type) && !ReachesRange(o, SCRATCH(0), SCRATCH(0));
  };
  if (!plain(l) || !plain(r) || g.ThreeWay()) return false;
  const OPERAND_RECORD& a = rel == REL_LT ? l : r;
  const OPERAND_RECORD& b = rel == REL_LT ? r : l;
  WALK_STATE walk;
  const uint16_t decided = NEW_LABEL();
  if (sign) {
    EMIT_FILE(IC_MOVF_W, BYTE_OF(a, 1, walk));
    EMIT_LITERAL(IC_XORLW, 0x80);
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
    EMIT_FILE(IC_MOVF_W, BYTE_OF(b, 1, walk));
    EMIT_LITERAL(IC_XORLW, 0x80);
    EMIT_ADDRESS(IC_SUBWF_W, SCRATCH(0));
  } else {
    EMIT_FILE(IC_MOVF_W, BYTE_OF(b, 1, walk));
    EMIT_FILE(IC_SUBWF_W, BYTE_OF(a, 1, walk));
  }
  EMIT_BIT(IC_BTFSS, BIT_Z);
  EMIT_GOTO_LABEL(decided);
  EMIT_FILE(IC_MOVF_W, BYTE_OF(b, 0, walk));
  EMIT_FILE(IC_SUBWF_W, BYTE_OF(a, 0, walk));
  PLACE_LABEL(decided);
  if (rel == REL_LT) BranchOnBit(BIT_C, g.t, g.f, g.next, g.here, 1);
  else BranchOnBit(BIT_C, g.f, g.t, g.next, g.here, 1);
  return true;
}

void CompareOrdered(Rel rel, OPERAND_RECORD l, OPERAND_RECORD r, Targets g) {
  WALK_STATE walk;
  if ((rel == REL_LT || rel == REL_LE) && CompareWords(rel, l, r, g)) return;
  for (OPERAND_RECORD* o : {&l, &r}) {
    if (IS_CONST(*o) && o->value >= 0 && o->value <= 255 && OPERAND_SIZE(*o) > 1) o->type = TC_BYTE;
    ParkWInOperand(*o, walk);
  }
  int n = std::max(OPERAND_SIZE(l), OPERAND_SIZE(r));
  if (CG_IS_SIGNED(l.type) || CG_IS_SIGNED(r.type)) {
    if (!SignsFirst(rel, l, r, n, g, walk)) return;
  }
  if (IS_CONST(l)) l.type = n == 1 ? TC_BYTE : n == 2 ? TC_WORD : TC_DWORD;
  if (IS_CONST(r)) r.type = n == 1 ? TC_BYTE : n == 2 ? TC_WORD : TC_DWORD;
  if (IS_CONST(l) != IS_CONST(r)) {
    CompareWithConstant(rel, l, r, n, g, walk);
    RESTORE_FSR(walk, false);
    return;
  }
  const WideBytes wl = Widened(l, r, n, walk), wr = Widened(r, l, n, walk);
  for (int k = n - 1; k >= 1; --k) {
    const uint16_t goOn = NEW_LABEL();
    const OPERAND_RECORD lk = wl.At(k, walk);
    const OPERAND_RECORD rk = wr.At(k, walk);
    Targets inner;
    inner.here = goOn;
    inner.next = 0;
    if (IS_CONST(lk) && (lk.value & 0xFF) == 0) {
      inner.t = g.t, inner.f = goOn;
      MakeRel(REL_NE, lk, rk, inner);
    } else if (IS_CONST(rk) && (rk.value & 0xFF) == 0) {
      inner.t = goOn, inner.f = g.f;
      MakeRel(REL_EQ, rk, lk, inner);
    } else {
      inner.t = 0, inner.f = g.f, inner.strict = g.t, inner.equal = goOn;
      MakeRel(REL_LE, lk, rk, inner);
    }
    PLACE_LABEL(goOn);
  }
  MakeRel(rel, wl.At(0, walk), wr.At(0, walk), g);
  RESTORE_FSR(walk, false);
}

// Equality of a signed and an unsigned operand compares their values: a
// negative one equals no unsigned value, whatever its bytes, so its sign
// is tested first when the unsigned operand is at least as wide (a wider
// signed one differs in its sign-extended bytes anyway).
bool SignDecidesEquality(Rel rel, const OPERAND_RECORD& l, const OPERAND_RECORD& r) {
  if ((rel != REL_EQ && rel != REL_NE) || IS_CONST(l) || IS_CONST(r)) return false;
  if (CG_IS_SIGNED(l.type) == CG_IS_SIGNED(r.type)) return false;
  const OPERAND_RECORD& s = CG_IS_SIGNED(l.type) ? l : r;
  const OPERAND_RECORD& u = CG_IS_SIGNED(l.type) ? r : l;
  return OPERAND_SIZE(s) <= OPERAND_SIZE(u);
}

bool IsZero(const OPERAND_RECORD& o) { return IS_CONST(o) && o.value == 0; }

int32_t UnequalTarget(Rel rel, const Targets& g) { return rel == REL_EQ ? g.f : g.t; }

// A bit compared with a wider value (a bit-array element a library
// routine left in a scratch bit) compares as the byte 0 or 1 it is, and a
// bit field (one reached through FSR arrives as INDF with its field type)
// as the value of its bits: either is formed in W; a value already in W
// waits in scratch 1.
void BitsBesideBytesAsBytes(OPERAND_RECORD& l, OPERAND_RECORD& r) {
  for (OPERAND_RECORD* o : {&l, &r}) {
    OPERAND_RECORD& other = o == &l ? r : l;
    if (!IS_BIT_FIELD_TYPE(o->type) || IS_CONST(*o) || IS_W(*o)) continue;
    if (o->type == TC_BIT && other.type == TC_BIT) continue;
    WALK_STATE walk;
    ParkWInOperand(other, walk);
    GEN_MOVE(OP_MOVE, W_OPERAND(TC_BYTE), *o, OPERAND_RECORD{});
    *o = W_OPERAND(TC_BYTE);
  }
}

void CompareByte(Rel rel, OPERAND_RECORD l, OPERAND_RECORD r, const Targets& g) {
  for (OPERAND_RECORD* o : {&l, &r}) {
    if (IS_CONST(*o) && CG_IS_SIGNED(o->type) && o->value >= 0) o->type = TC_BYTE;
  }
  const bool ordered = rel == REL_LT || rel == REL_LE;
  const bool ls = ordered && CG_IS_SIGNED(l.type), rs = ordered && CG_IS_SIGNED(r.type);
  if (ls && rs && IS_CONST(l) != IS_CONST(r)) {
    // A negative constant: a register of the same sign compares as its
    // byte, one at 0 or above is the greater.
    OPERAND_RECORD& c = IS_CONST(l) ? l : r;
    OPERAND_RECORD& s = IS_CONST(l) ? r : l;
    if (IS_W(s)) {
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
      s = ADDR_OPERAND(SCRATCH(1));
    }
    EMIT_BIT(IC_BTFSS, static_cast<uint16_t>(s.value * 8 + 7));
    Goto(&s == &l ? g.f : g.t);
    s.type = TC_BYTE;
    c = CONST_OPERAND(c.value & 0xFF);
  } else if (ls && rs) {
    // Both flip their sign bits in W: an operand already in W goes first,
    // the other is loaded once W's value is kept in scratch 0.
    bool wTaken = false;
    OPERAND_RECORD* const order[] = {IS_W(r) ? &r : &l, IS_W(r) ? &l : &r};
    for (OPERAND_RECORD* o : order) {
      if (IS_CONST(*o)) {
        o->value = (o->value ^ 0x80) & 0xFF;
      } else {
        if (IS_ADDR(*o) && wTaken) {
          EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
          (o == &r ? l : r) = ADDR_OPERAND(SCRATCH(0));
        }
        LOAD_W(*o);
        EMIT_LITERAL(IC_XORLW, 0x80);
        *o = W_OPERAND();
        wTaken = true;
      }
      o->type = TC_BYTE;
    }
  } else if (ls || rs || SignDecidesEquality(rel, l, r)) {
    OPERAND_RECORD& s = (ordered ? ls : CG_IS_SIGNED(l.type)) ? l : r;
    if (IS_CONST(s)) {
      // A negative constant against an unsigned byte: decided.
      GotoUnlessNext(ls ? g.t : g.f, g.here, g.next);
      return;
    }
    if (IS_W(s)) {
      // Parked in scratch 1: a comparison with a constant needs scratch 0.
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
      s = ADDR_OPERAND(SCRATCH(1));
    }
    EMIT_BIT(IC_BTFSC, static_cast<uint16_t>(s.value * 8 + 7));
    Goto(ordered ? (ls ? g.t : g.f) : UnequalTarget(rel, g));
    s.type = TC_BYTE;
  }
  MakeRel(rel, l, r, g);
}

// To g.t when the value is 0, else to g.f.
void ZeroTest(const OPERAND_RECORD& value, const Targets& g) {
  WALK_STATE walk;
  const int size = OPERAND_SIZE(value);
  if (size == 1 || IS_CONST(value) || IS_BIT_FIELD_TYPE(value.type)) {
    MakeRel(REL_EQ, BYTE_OF(value, 0, walk), CONST_OPERAND(0), g);
    return;
  }
  // A wider value is zero when all its bytes ORed are: from the top byte
  // down, so that a walk through FSR ends where it started.
  if (IS_W(value) && size == 2) {
    EMIT_ADDRESS(IC_IORWF_W, SCRATCH(3));
  } else {
    // A pointer just loaded goes into FSR before it steps to the top byte.
    if (IS_INDF(value)) SYNC_FSR_FOR_INDIRECT();
    for (int k = size - 1; k >= 0; --k) EMIT_FILE(k == size - 1 ? IC_MOVF_W : IC_IORWF_W, BYTE_OF(value, k, walk));
  }
  MakeRel(REL_EQ, W_OPERAND(), CONST_OPERAND(0), g);
}

int32_t LabelOf(const OPERAND_RECORD& o) { return o.value == 0 ? kNone : o.value; }

uint16_t BitAddressOf(const OPERAND_RECORD& o) {
  if (o.bit == MARK_BIT_ADDRESS) return static_cast<uint16_t>(o.value);
  if (!IS_ADDR(o)) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  return static_cast<uint16_t>(o.value * 8 + (o.bit & 7));
}

}  // namespace

bool LABEL_IS_NEXT(int32_t here, int32_t next, int32_t label) {
  if (label == kNone || label == 0) return false;
  if (here != 0 && here != kNone && label == here) return true;
  if (next == kNone) return true;
  if (next == 0) return false;
  const PR_TYPE& ops = *CG().ops;
  for (int32_t i = next; i < next + 3 && i < static_cast<int32_t>(ops.size()); ++i) {
    if (ops[i].label == label) return true;
    if (ops[i].op_code != OP_NOP) return false;
  }
  return false;
}

void GEN_BIT_TEST(OP_CODE op, const OPERAND_RECORD& bit, const OPERAND_RECORD& falseLabel,
                  const OPERAND_RECORD& trueLabel, int32_t index) {
  BranchOnBit(BitAddressOf(bit), LabelOf(falseLabel), LabelOf(trueLabel), index + 1, 0, op == OP_BIT_TEST ? 1 : 0);
}

void GEN_COMPARE(OP_CODE op, const OPERAND_RECORD& left_operand, const OPERAND_RECORD& right_operand,
                 int32_t& index) {
  OPERAND_RECORD left = left_operand, right = right_operand;
  BitsBesideBytesAsBytes(left, right);
  const PR_TYPE& ops = *CG().ops;
  if (index + 1 >= static_cast<int32_t>(ops.size())) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  const OP_RECORD& test = ops[index + 1];
  if (test.op_code != OP_BIT_TEST && test.op_code != OP_NOT_BIT_TEST)
    RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  Targets g;
  g.t = LabelOf(test.operand3);
  g.f = LabelOf(test.operand2);
  if (test.op_code == OP_NOT_BIT_TEST) std::swap(g.t, g.f);
  ++index;
  g.next = index + 1;
  const Rel rel = RelOf(op);
  if (OPERAND_SIZE(left) == 1 && OPERAND_SIZE(right) == 1 && !(IS_CONST(left) && (left.value < -128 || left.value > 255)) &&
      !(IS_CONST(right) && (right.value < -128 || right.value > 255))) {
    CompareByte(rel, left, right, g);
  } else if ((rel == REL_EQ || rel == REL_NE) && IsZero(left) != IsZero(right) &&
             (IsRegisterOperand(left) || IS_W(left) || IsRegisterOperand(right) || IS_W(right))) {
    Targets zero = g;
    if (rel == REL_NE) std::swap(zero.t, zero.f);
    ZeroTest(IsZero(left) ? right : left, zero);
  } else if (rel == REL_EQ || rel == REL_NE) {
    WALK_STATE walk;
    OPERAND_RECORD l = left, r = right;
    const int n = std::max(OPERAND_SIZE(l), OPERAND_SIZE(r));
    for (OPERAND_RECORD* o : {&l, &r}) ParkWInOperand(*o, walk);
    if (SignDecidesEquality(rel, l, r)) {
      const OPERAND_RECORD& s = CG_IS_SIGNED(l.type) ? l : r;
      const OPERAND_RECORD top = BYTE_OF(s, OPERAND_SIZE(s) - 1, walk);
      if (!IS_ADDR(top)) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
      EMIT_BIT(IC_BTFSC, static_cast<uint16_t>(top.value * 8 + 7));
      Goto(UnequalTarget(rel, g));
    }
    const WideBytes wl = Widened(l, r, n, walk), wr = Widened(r, l, n, walk);
    for (int k = 0; k < n - 1; ++k) {
      const uint16_t c = NEW_LABEL();
      Targets inner;
      inner.here = c;
      inner.t = rel == REL_EQ ? c : g.t;
      inner.f = rel == REL_EQ ? g.f : c;
      const OPERAND_RECORD lk = wl.At(k, walk);
      const OPERAND_RECORD rk = wr.At(k, walk);
      MakeRel(rel, lk, rk, inner);
      PLACE_LABEL(c);
    }
    const OPERAND_RECORD lk = wl.At(n - 1, walk);
    const OPERAND_RECORD rk = wr.At(n - 1, walk);
    MakeRel(rel, lk, rk, g);
    RESTORE_FSR(walk, false);
  } else {
    CompareOrdered(rel, left, right, g);
  }
}

void GEN_EQ_ZERO(const OPERAND_RECORD& value, const OPERAND_RECORD& falseLabel, const OPERAND_RECORD& trueLabel,
                 int32_t index) {
  Targets g;
  g.t = LabelOf(trueLabel);
  g.f = LabelOf(falseLabel);
  g.next = index + 1;
  ZeroTest(value, g);
}

void GEN_BIT_COPY(OP_CODE op, const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  const uint16_t db = BitAddressOf(d), sb = BitAddressOf(s);
  const bool invert = op == OP_BIT_NBIT;
  if (db == sb) {
    if (invert) {
      EMIT_LITERAL(IC_MOVLW, 1 << (db % 8));
      EMIT_ADDRESS(IC_XORWF_F, static_cast<uint16_t>(db / 8));
    }
    return;
  }
  const bool glitchFree = CG_PIN_EXISTS(db) || (d.offset > 0 && CG_IS_VOLATILE(VARIABLE_REFERENCE_SYMBOL(d.offset)));
  if (glitchFree) {
    EMIT_BIT(invert ? IC_BTFSC : IC_BTFSS, sb);
    EMIT_BIT(IC_BCF, db);
    EMIT_BIT(invert ? IC_BTFSS : IC_BTFSC, sb);
    EMIT_BIT(IC_BSF, db);
    return;
  }
  EMIT_BIT(IC_BCF, db);
  EMIT_BIT(invert ? IC_BTFSS : IC_BTFSC, sb);
  EMIT_BIT(IC_BSF, db);
}

void GEN_BIT_COMPARE(const OPERAND_RECORD& a, const OPERAND_RECORD& b, int32_t& index) {
  const uint16_t ab = BitAddressOf(a), bb = BitAddressOf(b);
  if (ab % 8 == bb % 8) {
    EMIT_ADDRESS(IC_MOVF_W, static_cast<uint16_t>(ab / 8));
    EMIT_ADDRESS(IC_XORWF_W, static_cast<uint16_t>(bb / 8));
  } else {
    EMIT_ADDRESS(IC_CLRF, SCRATCH(0));
    EMIT_BIT(IC_BTFSC, bb);
    EMIT_BIT(IC_BSF, static_cast<uint16_t>(SCRATCH(0) * 8 + ab % 8));
    EMIT_ADDRESS(IC_MOVF_W, static_cast<uint16_t>(ab / 8));
    EMIT_ADDRESS(IC_XORWF_W, SCRATCH(0));
  }
  EMIT_LITERAL(IC_ANDLW, 1 << (ab % 8));
  PR_TYPE& ops = *CG().ops;
  if (index + 1 >= static_cast<int32_t>(ops.size())) return;
  OP_RECORD& test = ops[index + 1];
  if (test.op_code != OP_BIT_TEST && test.op_code != OP_NOT_BIT_TEST) return;
  ++index;
  if (test.label) PLACE_LABEL(test.label);
  OPERAND_RECORD z = CONST_OPERAND(BIT_Z, TC_BIT);
  z.kind = OK_ADDR;
  z.bit = MARK_BIT_ADDRESS;
  GEN_BIT_TEST(test.op_code, z, RESOLVE_OPERAND(CG().function, test.operand2, test.source_reference),
               RESOLVE_OPERAND(CG().function, test.operand3, test.source_reference), index);
}

}  // namespace lusk
