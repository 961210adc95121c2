// Data moves and the byte-level operations every generator family uses.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "backend/kx_cg_internal.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

OPERAND_RECORD ScratchByte(int n) { return ADDR_OPERAND(SCRATCH(n)); }

// W of more than one byte lives partly (2 bytes) or wholly (3, 4) in scratch.
OPERAND_RECORD WHomeOf4(const OPERAND_RECORD& o) {
  if (IS_W(o) && OPERAND_SIZE(o) >= 3) return ADDR_OPERAND(SCRATCH(0), o.type);
  return o;
}

void CheckKind(const OPERAND_RECORD& o) {
  if (o.kind != OK_CONST && o.kind != OK_ADDR && o.kind != OK_W && o.kind != OK_LAB)
    RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(o.kind) + "  SCR=" + std::to_string(CG().sourceReference));
}

}  // namespace

void EMIT_FILE(INSTRUCTION_CODE code, const OPERAND_RECORD& byte) {
  if (!IS_ADDR(byte)) RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(byte.kind) + "  SCR=" + std::to_string(CG().sourceReference));
  EMIT_ON_OPERAND(code, byte);
}

void EMIT_ADDRESS(INSTRUCTION_CODE code, uint16_t address) { EMIT_CODE(code, address); }
void EMIT_BIT(INSTRUCTION_CODE code, uint16_t bitAddress) { EMIT_CODE(code, bitAddress); }
void EMIT_LITERAL(INSTRUCTION_CODE code, int value) { EMIT_CODE(code, static_cast<uint16_t>(value & 0xFF)); }
void EMIT_GOTO_LABEL(uint16_t label) { EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, label); }

void LOAD_W(const OPERAND_RECORD& byte) {
  if (IS_CONST(byte)) EMIT_LITERAL(IC_MOVLW, byte.value);
  else if (IS_ADDR(byte)) EMIT_FILE(IC_MOVF_W, byte);
}

OPERAND_RECORD BYTE_OF(const OPERAND_RECORD& o, int k, WALK_STATE& walk) {
  CheckKind(o);
  if (IS_BIT_FIELD_TYPE(o.type)) {
    if (k > 0) return CONST_OPERAND(0);
    if (IS_CONST(o)) return CONST_OPERAND(o.value & ((1 << o.type) - 1));
    LOAD_BIT_FIELD(o);
    return W_OPERAND();
  }
  const int size = OPERAND_SIZE(o);
  if (o.kind == OK_LAB) {
    if (k == 0) EMIT_ON_OPERAND(IC_MOVPLW, o);
    else if (k == 1) EMIT_ON_OPERAND(IC_MOVPHW, o);
    else EMIT_LITERAL(IC_MOVLW, 0);
    return W_OPERAND();
  }
  if (k >= size) return CONST_OPERAND(IS_CONST(o) && CG_IS_SIGNED(o.type) && o.value < 0 ? 255 : 0);
  if (IS_CONST(o)) return CONST_OPERAND((static_cast<uint32_t>(o.value) >> (8 * k)) & 0xFF);
  if (IS_W(o)) {
    if (size == 1) return W_OPERAND();
    if (size == 2) {
      if (k == 0) return walk.wMirror != 0xFFFF ? ADDR_OPERAND(walk.wMirror) : W_OPERAND();
      return ScratchByte(3);
    }
    return ADDR_OPERAND(static_cast<uint16_t>(SCRATCH(0) + k));
  }
  if (o.value != 0) {
    OPERAND_RECORD byte = o;
    byte.value += k;
    byte.type = TC_BYTE;
    return byte;
  }
  while (walk.fsrOffset < k) EMIT_ADDRESS(IC_INCF_F, REG_FSR), ++walk.fsrOffset;
  while (walk.fsrOffset > k) EMIT_ADDRESS(IC_DECF_F, REG_FSR), --walk.fsrOffset;
  OPERAND_RECORD indf = o;
  indf.type = TC_BYTE;
  return indf;
}

void MOVE_BYTE(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  if (IS_W(d) && IS_W(s)) return;
  if (SAME_REGISTER(d, s) && !IS_INDF(d)) return;
  if (IS_ADDR(d) && IS_CONST(s) && (s.value & 0xFF) == 0) {
    EMIT_FILE(IC_CLRF, d);
    return;
  }
  LOAD_W(s);
  if (IS_ADDR(d)) EMIT_FILE(IC_MOVWF, d);
}

void LOAD_BIT_FIELD(const OPERAND_RECORD& o) {
  const int w = o.type;
  const int m = (1 << w) - 1;
  if (IS_CONST(o)) {
    EMIT_LITERAL(IC_MOVLW, o.value & m);
    return;
  }
  if (!IS_W(o)) EMIT_ADDRESS(IC_MOVF_W, FIELD_REGISTER(o));
  const int p = IS_W(o) ? 0 : FIELD_POSITION(o);
  int n = p;
  if (p > 0) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
    if (p >= 4) {
      EMIT_ADDRESS(p == 4 ? IC_SWAPF_W : IC_SWAPF_F, SCRATCH(0));
      n = p - 4;
    }
    for (int i = 1; i <= n; ++i) EMIT_ADDRESS(i == n ? IC_RRF_W : IC_RRF_F, SCRATCH(0));
  }
  const bool justMasked = CODE_AT(0) == IC_ANDLW && OPERAND_AT(0) == m;
  if (m != 255 && !justMasked && !(CodegenHooks().enhanced16 && n + w >= 8)) EMIT_LITERAL(IC_ANDLW, m);
}

void STORE_BIT_FIELD(const OPERAND_RECORD& field, const OPERAND_RECORD& source, WALK_STATE& walk) {
  const int w = field.type;
  const int p = IS_W(field) ? 0 : FIELD_POSITION(field);
  const int m = (1 << w) - 1;
  const int clear = ~(m << p) & 0xFF;
  if (p == 0 && IS_W(field)) return;
  const uint16_t f = FIELD_REGISTER(field);
  OPERAND_RECORD src = BYTE_OF(source, 0, walk);
  if (IS_CONST(src)) {
    if (w == 1) {
      EMIT_BIT(src.value & 1 ? IC_BSF : IC_BCF, static_cast<uint16_t>(f * 8 + p));
      return;
    }
    EMIT_LITERAL(IC_MOVLW, clear);
    EMIT_ADDRESS(IC_ANDWF_W, f);
    EMIT_LITERAL(IC_IORLW, ((src.value & m) << p) & 0xFF);
    EMIT_ADDRESS(IC_MOVWF, f);
    return;
  }
  int n = p;
  if (p < 4) {
    LOAD_W(src);
    EMIT_LITERAL(IC_ANDLW, m);
  } else {
    if (IS_W(src)) {
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      src = ScratchByte(0);
    }
    EMIT_FILE(IC_SWAPF_W, src);
    EMIT_LITERAL(IC_ANDLW, (m * 16) & 0xFF);
    n = p - 4;
  }
  EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
  if (n > 0) {
    EMIT_BIT(IC_BCF, BIT_C);
    for (int i = 0; i < n; ++i) EMIT_ADDRESS(IC_RLF_F, SCRATCH(0));
  }
  if (IS_W(field)) {
    EMIT_ADDRESS(IC_MOVF_W, SCRATCH(0));
    return;
  }
  EMIT_LITERAL(IC_MOVLW, clear);
  EMIT_ADDRESS(IC_ANDWF_W, f);
  EMIT_ADDRESS(IC_IORWF_W, SCRATCH(0));
  EMIT_ADDRESS(IC_MOVWF, f);
}

void SIGN_EXTEND(const OPERAND_RECORD& d, const OPERAND_RECORD& s, WALK_STATE* walk) {
  if (IS_CONST(s)) return;
  const int ss = OPERAND_SIZE(s);
  const int ds = OPERAND_SIZE(d);
  if (ss >= ds) return;
  if (IS_INDF(d)) {
    // Through FSR both paths must step alike: the fill byte goes through W.
    WALK_STATE own;
    WALK_STATE& w = walk ? *walk : own;
    const OPERAND_RECORD top = BYTE_OF(d, ss - 1, w);
    EMIT_LITERAL(IC_MOVLW, 0);
    EMIT_BIT(IC_BTFSC, static_cast<uint16_t>(top.value * 8 + 7));
    EMIT_LITERAL(IC_MOVLW, 0xFF);
    for (int k = ss; k < ds; ++k) EMIT_FILE(IC_MOVWF, BYTE_OF(d, k, w));
    if (!walk) RESTORE_FSR(own, false);
    return;
  }
  uint16_t sign = 0;
  auto destByte = [&](int k) -> uint16_t {
    if (IS_W(d)) return ds == 2 ? (k == 1 ? SCRATCH(3) : SCRATCH(0)) : static_cast<uint16_t>(SCRATCH(0) + k);
    return static_cast<uint16_t>(d.value + k);
  };
  // A byte of a variable or temporary keeps its reference (and what it is).
  auto decrement = [&](int k) {
    if (IS_W(d)) EMIT_ADDRESS(IC_DECF_F, destByte(k));
    else EMIT_ON_OPERAND_OFFSET(IC_DECF_F, d, k);
  };
  if (IS_W(d)) {
    if (IS_W(s)) {
      if (ss == 1) {
        if (ds < 3) EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
        sign = static_cast<uint16_t>(SCRATCH(0) * 8 + 7);
      } else {
        sign = static_cast<uint16_t>((ds == 4 ? SCRATCH(1) : SCRATCH(3)) * 8 + 7);
      }
    } else if (ds > 2) {
      // The copy's top byte: the copy may have cleared the source (a
      // call's result in scratch 1) on its way.
      sign = static_cast<uint16_t>(destByte(ss - 1) * 8 + 7);
    } else {
      // The source's own top byte: W holds only part of the value.
      WALK_STATE own;
      const OPERAND_RECORD top = BYTE_OF(s, ss - 1, walk ? *walk : own);
      if (!IS_ADDR(top)) RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(top.kind) + "  SCR=" + std::to_string(CG().sourceReference));
      sign = static_cast<uint16_t>(top.value * 8 + 7);
    }
  } else {
    sign = static_cast<uint16_t>((d.value + ss - 1) * 8 + 7);
  }
  if (ds > 2) {
    const uint16_t skip = NEW_LABEL();
    EMIT_BIT(IC_BTFSS, sign);
    EMIT_GOTO_LABEL(skip);
    for (int k = ss; k < ds; ++k) decrement(k);
    PLACE_LABEL(skip);
  } else {
    EMIT_BIT(IC_BTFSC, sign);
    decrement(1);
  }
}

void RESTORE_FSR(WALK_STATE& walk, bool wBusy) {
  const int d = walk.fsrOffset;
  if (d == 0) return;
  if (std::abs(d) < 3 || wBusy) {
    for (int i = 0; i < std::abs(d); ++i) EMIT_CODE_FLAGS(d > 0 ? IC_DECF_F : IC_INCF_F, IF_FSR_STEP_BACK, REG_FSR);
  } else {
    EMIT_CODE_FLAGS(IC_MOVLW, IF_FSR_STEP_BACK, static_cast<uint16_t>(-d & 0xFF));
    EMIT_CODE_FLAGS(IC_ADDWF_F, IF_FSR_STEP_BACK, REG_FSR);
  }
  walk.fsrOffset = 0;
}

void RESTORE_FSR_IF_NEEDED(WALK_STATE& walk) {
  if (!CG().fsrStillNeeded) {
    walk.fsrOffset = 0;
    return;
  }
  RESTORE_FSR(walk, false);
}

namespace {

void BitToByte(const OPERAND_RECORD& d, OPERAND_RECORD s, bool inverted, WALK_STATE& walk) {
  const INSTRUCTION_CODE test = inverted ? IC_BTFSS : IC_BTFSC;
  if (IS_W(s)) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
    s = ADDR_OPERAND(SCRATCH(0), TC_BIT);
    s.value = SCRATCH(0) * 8;
    s.bit = MARK_BIT_ADDRESS;
  }
  const uint16_t bit = static_cast<uint16_t>(s.bit == MARK_BIT_ADDRESS ? s.value : s.value * 8);
  if (IS_W(d)) {
    EMIT_LITERAL(IC_MOVLW, 0);
    EMIT_BIT(test, bit);
    EMIT_LITERAL(IC_MOVLW, 1);
  } else {
    const OPERAND_RECORD low = BYTE_OF(d, 0, walk);
    // A bit of the destination's own byte (x = bit_test(x, 4)) is tested
    // before the byte is written.
    const bool ownByte = IS_ADDR(low) && !IS_INDF(low) && bit / 8 == low.value;
    if (bit == BIT_Z || ownByte) {
      EMIT_LITERAL(IC_MOVLW, 0);
      EMIT_BIT(test, bit);
      EMIT_LITERAL(bit == BIT_Z ? IC_XORLW : IC_MOVLW, 1);
      EMIT_FILE(IC_MOVWF, low);
    } else {
      // Cleared and stepped in place; where a bank select would come
      // between the test and the step, formed in W and stored is shorter.
      EMIT_SHORTEST({[&] {
                       EMIT_FILE(IC_CLRF, low);
                       EMIT_BIT(test, bit);
                       EMIT_FILE(IC_INCF_F, low);
                     },
                     [&] {
                       EMIT_LITERAL(IC_MOVLW, 0);
                       EMIT_BIT(test, bit);
                       EMIT_LITERAL(IC_MOVLW, 1);
                       EMIT_FILE(IC_MOVWF, low);
                     }});
    }
  }
  if (IS_W(d)) {
    // Two bytes in W keep the high one in scratch byte 3; three or four
    // are all in the scratch bytes from byte 0 on.
    if (OPERAND_SIZE(d) == 2) EMIT_ADDRESS(IC_CLRF, SCRATCH(3));
    if (OPERAND_SIZE(d) > 2) {
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      for (int k = 1; k < OPERAND_SIZE(d); ++k) EMIT_ADDRESS(IC_CLRF, SCRATCH(k));
    }
    return;
  }
  for (int k = 1; k < OPERAND_SIZE(d); ++k) MOVE_BYTE(BYTE_OF(d, k, walk), CONST_OPERAND(0));
}

bool MovesUpwards(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  if (IS_W(s) && OPERAND_SIZE(s) == 2) return true;
  if (IS_W(d) && OPERAND_SIZE(d) >= 3) return true;
  if (OPERAND_SIZE(s) == 4 && (IS_INDF(d) || IS_INDF(s))) return true;
  if (CodegenHooks().enhanced16 && (IS_INDF(d) || (IS_INDF(s) && !IS_W(d)))) return true;
  // Between two places on INDF only one walk exists: keep it in one
  // direction, except that a value for W ends with its byte 0.
  if (IS_W(d)) return false;
  return IS_INDF(d) || IS_INDF(s);
}

// A register source lying above its register destination and sharing bytes
// with it (a union's byte widened into the whole union): the bytes move
// upwards, so that none is overwritten before it is read.
bool SourceAboveOverlapping(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  return IS_DIRECT(d) && IS_DIRECT(s) && s.value > d.value && s.value < d.value + OPERAND_SIZE(d);
}

// Whether an operand reaches a RAM byte of low..high (a variable or
// temporary placed there, its address, the scratch named as such).
bool ReachesRange(const OPERAND_RECORD& o, uint16_t low, uint16_t high) {
  int32_t first = -1;
  switch (o.kind) {
    case OK_ADDR:
      if (o.value >= SCRATCH_ADDRESS_0 && o.value < SCRATCH_ADDRESS_0 + 4) return true;
      if (o.value >= SCRATCH_BIT_ADDRESS_0 && o.value < SCRATCH_BIT_ADDRESS_0 + 32) return true;
      first = o.bit == MARK_BIT_ADDRESS ? o.value / 8 : o.value;  // else the register (its bit aside)
      break;
    case OK_VAR:
    case OK_VAR_ADDRESS: {
      const SYMBOL_PLACE place = CG_SYMBOL_PLACE(o.value);
      first = place.bitVariable ? place.address / 8 : place.address;
      break;
    }
    case OK_DYN:
    case OK_DYN_ADDRESS: first = CG_TEMP_ADDRESS(CG().function, o.value); break;
    default: return false;
  }
  const int32_t end = first + std::max<int32_t>(0, o.offset) + std::max<int32_t>(1, CG_TYPE_SIZE(o.type));
  return first <= high && end > low;
}

// Whether an operand reaches RAM bytes low..high, a scratch byte named as
// such taken for the bytes it stands for (from its own on).
bool ScratchResolvedReach(const OPERAND_RECORD& o, uint16_t low, uint16_t high) {
  if (o.kind != OK_ADDR || o.value < SCRATCH_ADDRESS_0 || o.value >= SCRATCH_ADDRESS_0 + 4 || o.offset != 0)
    return ReachesRange(o, low, high);
  const int32_t first = SCRATCH(o.value - SCRATCH_ADDRESS_0);
  return first <= high && first + std::max<int32_t>(1, CG_TYPE_SIZE(o.type)) > low;
}

enum class Behind { Read, Dead, Neither };

// Whether the bytes low..high are dead behind op `from`: on every way on
// from it (fall-through, the labels a jump or a test names; labels may lie
// between) `look` finds an op that makes them dead, or the function
// returns, before an op reads them. An op reaching the bytes otherwise and
// whatever `look` calls a read (a switch, machine code, an op of a kind it
// does not follow) count as a read.
bool DeadBehind(int32_t from, uint16_t low, uint16_t high, const std::function<Behind(const OP_RECORD&)>& look) {
  const PR_TYPE& ops = *CG().ops;
  const int32_t end = std::min<int32_t>(CG().lastIndex + 1, static_cast<int32_t>(ops.size()));
  const auto labelAt = [&](const OPERAND_RECORD& o, int32_t next) -> int32_t {
    if (o.kind != OK_LAB || o.value == 0) return next;
    for (int32_t i = 1; i < end; ++i) {
      if (ops[i].label == o.value) return i;
    }
    return -1;
  };
  std::vector<bool> seen(static_cast<size_t>(std::max<int32_t>(end, 1)), false);
  std::vector<int32_t> ways{from + 1};
  while (!ways.empty()) {
    int32_t i = ways.back();
    ways.pop_back();
    for (;; ++i) {
      if (i < 1) return false;
      if (i >= end) break;
      if (seen[static_cast<size_t>(i)]) break;
      seen[static_cast<size_t>(i)] = true;
      const OP_RECORD& op = ops[i];
      if (op.op_code == OP_NOP || op.op_code == OP_CGEN) continue;
      if (ScratchResolvedReach(op.operand2, low, high) || ScratchResolvedReach(op.operand3, low, high)) return false;
      if (op.op_code == OP_RETURN) {
        if (ReachesRange(op.operand1, low, high) || op.operand1.kind == OK_W) return false;
        break;
      }
      const Behind verdict = look(op);
      if (verdict == Behind::Read) return false;
      if (verdict == Behind::Dead) break;
      if (ScratchResolvedReach(op.operand1, low, high)) return false;
      if (op.op_code == OP_GOTO) {
        const int32_t to = labelAt(op.operand1, -1);
        if (to < 0) return false;
        ways.push_back(to);
        break;
      }
      if (op.op_code == OP_BIT_TEST || op.op_code == OP_NOT_BIT_TEST) {
        const int32_t f = labelAt(op.operand2, i + 1), t = labelAt(op.operand3, i + 1);
        if (f < 0 || t < 0) return false;
        ways.push_back(f);
        ways.push_back(t);
        break;
      }
    }
  }
  return true;
}

bool IsComparison(OP_CODE c) {
  return c == OP_LESS || c == OP_LESS_EQUAL || c == OP_LESS_SIGNED || c == OP_LESS_EQUAL_SIGNED || c == OP_EQUAL ||
         c == OP_NOT_EQUAL;
}

bool IsPlainOp(OP_CODE c) {
  return c == OP_MOVE || c == OP_MOVE_SE || c == OP_ADD || c == OP_SUB || c == OP_BIT_AND || c == OP_XOR ||
         c == OP_BIT_OR || c == OP_SHIFT_LEFT || c == OP_SHIFT_RIGHT || c == OP_INC || c == OP_DEC;
}

// The ops whose reads and writes the walks behind an op follow: plain
// moves and arithmetic, comparisons, jumps and bit tests.
bool IsFollowedOp(OP_CODE c) {
  return IsPlainOp(c) || IsComparison(c) || c == OP_GOTO || c == OP_BIT_TEST || c == OP_NOT_BIT_TEST;
}

bool ReadsW(const OP_RECORD& op) {
  return op.operand2.kind == OK_W || op.operand3.kind == OK_W ||
         (op.operand1.kind == OK_W && (op.op_code == OP_INC || op.op_code == OP_DEC));
}

// The scratch bytes hold W's bytes from the op that forms W to the op that
// reads it: they are dead once W is written again.
Behind ScratchBehind(const OP_RECORD& op) {
  if (!IsFollowedOp(op.op_code) || ReadsW(op)) return Behind::Read;
  if ((op.op_code == OP_BIT_TEST || op.op_code == OP_NOT_BIT_TEST) && op.operand1.kind == OK_W) return Behind::Read;
  if (op.operand1.kind == OK_W && IsPlainOp(op.op_code)) return Behind::Dead;
  return Behind::Neither;
}

bool ScratchFreeBehind(uint16_t low, uint16_t high) { return DeadBehind(CG().index, low, high, ScratchBehind); }

// Whether the move or operation being formed is the op being generated,
// not a step of another op's code (an argument, a return value, a
// step), which may hold values of its own in the scratch bytes.
bool GeneratingOpItself() {
  const CG_STATE& cg = CG();
  if (cg.ops == nullptr || cg.index < 1 || cg.index >= static_cast<int32_t>(cg.ops->size())) return false;
  const OP_CODE c = (*cg.ops)[cg.index].op_code;
  return c == OP_MOVE || c == OP_MOVE_SE || c == OP_ADD || c == OP_SUB || c == OP_BIT_AND || c == OP_XOR ||
         c == OP_BIT_OR;
}

// The scratch bytes 0..n-1, when they are n distinct bytes every bank
// shares, none a save byte; else an empty list.
std::vector<OPERAND_RECORD> SharedScratchBytes(int n) {
  const CodegenLinks& t = CodegenHooks();
  std::vector<OPERAND_RECORD> bytes;
  for (int k = 0; k < n; ++k) {
    const uint16_t a = SCRATCH(k);
    if (a >= 16 || a == t.save_byte1 || a == t.save_byte2) return {};
    for (const OPERAND_RECORD& b : bytes) {
      if (b.value == a) return {};
    }
    bytes.push_back(ADDR_OPERAND(a));
  }
  return bytes;
}

bool SameMoveOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == b.kind && a.value == b.value && a.offset == b.offset && a.type == b.type && a.bit == b.bit;
}

// A temporary is dead where the same temporary is written whole again by
// an op that does not read it first.
Behind TemporaryBehind(const OP_RECORD& op, const OPERAND_RECORD& temporary) {
  if (op.op_code == OP_FUNCTION) return Behind::Neither;
  if (!IsFollowedOp(op.op_code)) return Behind::Read;
  const bool writes = IsPlainOp(op.op_code) && op.op_code != OP_INC && op.op_code != OP_DEC;
  const OPERAND_RECORD& to = op.operand1;
  const bool whole = to.kind == OK_DYN && to.value == temporary.value && to.offset == temporary.offset &&
                     to.bit == temporary.bit && !IS_BIT_FIELD_TYPE(to.type) && to.type != TC_BIT &&
                     CG_TYPE_SIZE(to.type) >= CG_TYPE_SIZE(temporary.type);
  if (writes && whole) return Behind::Dead;
  return Behind::Neither;
}

// `T := W; FSR := p; [FSR] := T` with W of three or four bytes (all in the
// scratch bytes, which loading FSR leaves alone) and T a temporary nothing
// reads afterwards: the store through FSR takes W and T is not written.
bool HandsWOnToStoreThroughFsr(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  CG_STATE& cg = CG();
  PR_TYPE& ops = *cg.ops;
  const int32_t i = cg.index;
  const int size = OPERAND_SIZE(s);
  if (!IS_W(s) || size < 3 || !IS_DIRECT(d) || OPERAND_SIZE(d) != size) return false;
  if (i + 2 > cg.lastIndex || i + 2 >= static_cast<int32_t>(ops.size())) return false;
  const OP_RECORD& keep = ops[i];
  const OP_RECORD& load = ops[i + 1];
  OP_RECORD& store = ops[i + 2];
  if (keep.op_code != OP_MOVE || keep.operand1.kind != OK_DYN || keep.operand3.kind != OK_NONE) return false;
  if (load.op_code != OP_MOVE || load.label != 0 || load.operand1.kind != OK_ADDR ||
      load.operand1.value != REG_FSR || load.operand1.bit == BIT_ADDRESS_MARK || load.operand3.kind != OK_NONE)
    return false;
  const OPERAND_RECORD& pointer = load.operand2;
  const bool plainPointer = pointer.kind == OK_DYN || pointer.kind == OK_VAR || pointer.kind == OK_CONST;
  if (!plainPointer || CG_TYPE_SIZE(pointer.type) != 1) return false;
  if (store.op_code != OP_MOVE || store.label != 0 || store.operand1.kind != OK_ADDR || store.operand1.value != 0 ||
      store.operand1.bit == BIT_ADDRESS_MARK || CG_TYPE_SIZE(store.operand1.type) != size ||
      !SameMoveOperand(store.operand2, keep.operand1) || store.operand3.kind != OK_NONE)
    return false;
  const std::vector<OPERAND_RECORD> scratch = SharedScratchBytes(size);
  if (scratch.empty()) return false;
  const uint16_t low = static_cast<uint16_t>(d.value);
  const uint16_t high = static_cast<uint16_t>(d.value + size - 1);
  if (ReachesRange(pointer, low, high) || ReachesRange(pointer, scratch.front().value, scratch.back().value))
    return false;
  const OPERAND_RECORD temporary = keep.operand1;
  if (!DeadBehind(i + 2, low, high, [&](const OP_RECORD& op) { return TemporaryBehind(op, temporary); }))
    return false;
  store.operand2 = keep.operand2;
  return true;
}

// A value of 2 to 4 bytes between the register FSR points at and a banked
// register: each access to the register would select its bank, which moves
// FSR, and FSR would be loaded again for the next byte. The bytes go
// through the scratch bytes instead (every bank shares them), so that the
// indirect accesses follow one another and the bank is selected once.
// Returns the scratch bytes to use, or an empty list.
std::vector<OPERAND_RECORD> ScratchBetweenIndfAndBank(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  const CodegenLinks& t = CodegenHooks();
  const int size = OPERAND_SIZE(d);
  if (!GeneratingOpItself()) return {};
  if (t.bank_count <= 1 || size < 2 || size > 4 || OPERAND_SIZE(s) != size) return {};
  const OPERAND_RECORD& other = IS_INDF(d) ? s : d;
  if (IS_INDF(d) == IS_INDF(s) || !IS_DIRECT(other) || other.value < 16) return {};
  std::vector<OPERAND_RECORD> bytes = SharedScratchBytes(size);
  if (bytes.empty()) return {};
  uint16_t low = 0xFFFF, high = 0;
  for (const OPERAND_RECORD& b : bytes) {
    low = std::min<uint16_t>(low, static_cast<uint16_t>(b.value));
    high = std::max<uint16_t>(high, static_cast<uint16_t>(b.value));
  }
  if (!ScratchFreeBehind(low, high)) return {};
  return bytes;
}

}  // namespace

std::vector<OPERAND_RECORD> FREE_SHARED_SCRATCH(int n) {
  if (CodegenHooks().bank_count <= 1 || !GeneratingOpItself()) return {};
  std::vector<OPERAND_RECORD> bytes = SharedScratchBytes(n);
  for (size_t k = 1; k < bytes.size(); ++k) {
    if (bytes[k].value != bytes[0].value + static_cast<int32_t>(k)) return {};
  }
  if (bytes.empty() ||
      !ScratchFreeBehind(static_cast<uint16_t>(bytes.front().value), static_cast<uint16_t>(bytes.back().value)))
    return {};
  return bytes;
}

namespace {

bool IsByteTemporary(const OPERAND_RECORD& o) {
  return o.kind == OK_DYN && CG_TYPE_SIZE(o.type) == 1 && !IS_BIT_FIELD_TYPE(o.type) && o.type != TC_BIT &&
         o.bit != BIT_ADDRESS_MARK && o.bit != MARK_BIT_ADDRESS && !(o.bit >= 128 && o.bit <= 159);
}

bool NamesW(const OP_RECORD& op) {
  return op.operand1.kind == OK_W || op.operand2.kind == OK_W || op.operand3.kind == OK_W;
}

}  // namespace

bool GEN_BIT_TIMES_POWER_OF_TWO(const OPERAND_RECORD& bit, int32_t& index) {
  const CG_STATE& cg = CG();
  const PR_TYPE& ops = *cg.ops;
  if (index + 1 > cg.lastIndex || index + 1 >= static_cast<int32_t>(ops.size())) return false;
  const OP_RECORD& made = ops[index];
  const OP_RECORD& shift = ops[index + 1];
  const OPERAND_RECORD& temporary = made.operand1;
  if (made.op_code != OP_MOVE || made.operand3.kind != OK_NONE || made.operand2.type != TC_BIT ||
      !IsByteTemporary(temporary) || bit.bit != MARK_BIT_ADDRESS)
    return false;
  if (shift.op_code != OP_SHIFT_LEFT || shift.label != 0 || !SameMoveOperand(shift.operand2, temporary) ||
      shift.operand3.kind != OK_CONST || shift.operand3.value < 1 || shift.operand3.value > 7)
    return false;
  const OPERAND_RECORD d = RESOLVE_OPERAND(cg.function, shift.operand1, shift.source_reference);
  if (OPERAND_SIZE(d) != 1 || (!IS_W(d) && !IS_DIRECT(d)) || IS_BIT_FIELD_TYPE(d.type) || d.type == TC_BIT)
    return false;
  const uint16_t at = CG_TEMP_ADDRESS(cg.function, temporary.value);
  // A temporary holds nothing past the function's end.
  const auto behind = [&](const OP_RECORD& op) {
    return op.op_code == OP_END_FUNC ? Behind::Dead : TemporaryBehind(op, temporary);
  };
  if (!DeadBehind(index + 1, at, at, behind)) return false;
  EMIT_LITERAL(IC_MOVLW, 0);
  EMIT_BIT(IC_BTFSC, static_cast<uint16_t>(bit.value));
  EMIT_LITERAL(IC_MOVLW, 1 << shift.operand3.value);
  if (!IS_W(d)) EMIT_FILE(IC_MOVWF, d);
  ++index;
  return true;
}

void KEEP_BYTE_TEMPORARIES_IN_W(PR_TYPE& ops, int32_t first, int32_t last) {
  for (int32_t i = first; i < last && i + 1 < static_cast<int32_t>(ops.size()); ++i) {
    OP_RECORD& made = ops[i];
    OP_RECORD& used = ops[i + 1];
    const OP_CODE m = made.op_code, u = used.op_code;
    const bool maker = m == OP_MOVE || m == OP_ADD || m == OP_BIT_AND || m == OP_XOR || m == OP_BIT_OR ||
                       m == OP_SHIFT_LEFT || m == OP_SHIFT_RIGHT;
    const bool user = u == OP_MOVE || u == OP_ADD || u == OP_BIT_AND || u == OP_XOR || u == OP_BIT_OR;
    // A byte of W only parked in the temporary (an address on its way into
    // FSR) is read from W itself; the store goes.
    const bool parksW = m == OP_MOVE && made.operand2.kind == OK_W && made.operand3.kind == OK_NONE &&
                        CG_TYPE_SIZE(made.operand2.type) == 1 && !IS_BIT_FIELD_TYPE(made.operand2.type) &&
                        made.operand2.type != TC_BIT;
    if (!maker || !user || used.label != 0 || !IsByteTemporary(made.operand1) || (NamesW(made) && !parksW)) continue;
    if (used.operand2.kind == OK_W || used.operand3.kind == OK_W) continue;
    if ((made.operand3.kind == OK_NONE) != (m == OP_MOVE)) continue;
    const OPERAND_RECORD temporary = made.operand1;
    if (SameMoveOperand(made.operand2, temporary) || SameMoveOperand(made.operand3, temporary)) continue;
    if (SameMoveOperand(used.operand1, temporary)) continue;
    OPERAND_RECORD* read = SameMoveOperand(used.operand2, temporary)   ? &used.operand2
                           : SameMoveOperand(used.operand3, temporary) ? &used.operand3
                                                                   : nullptr;
    if (read == nullptr || (read == &used.operand2 && SameMoveOperand(used.operand3, temporary))) continue;
    // W beside a byte in RAM: the operation takes it as it stands.
    const OPERAND_RECORD& other = read == &used.operand2 ? used.operand3 : used.operand2;
    const bool besideRam = (other.kind == OK_VAR || other.kind == OK_DYN) && CG_TYPE_SIZE(other.type) == 1 &&
                           !IS_BIT_FIELD_TYPE(other.type) && other.type != TC_BIT && other.bit != BIT_ADDRESS_MARK;
    if (u != OP_MOVE && !besideRam) continue;
    const uint16_t at = CG_TEMP_ADDRESS(CG().function, temporary.value);
    if (!DeadBehind(i + 1, at, at, [&](const OP_RECORD& op) { return TemporaryBehind(op, temporary); })) continue;
    // W of more than a byte waiting in the scratch bytes across the two
    // ops (an op forming W may use them), unless the second op forms W.
    const uint16_t scratchEnd = static_cast<uint16_t>(SCRATCH(0) + 3);
    if (used.operand1.kind != OK_W && !DeadBehind(i + 1, SCRATCH(0), scratchEnd, ScratchBehind)) continue;
    made.operand1 = OPERAND_RECORD{};
    made.operand1.kind = OK_W;
    made.operand1.type = temporary.type;
    *read = made.operand1;
    if (parksW) made.op_code = OP_NOP;
  }
}

namespace {

// The RAM bytes of a plain variable or temporary (first byte, count), or
// count 0 for an operand that is not one: a constant, W, a bit, a bit
// field, a register named by address or through FSR.
struct ByteRange {
  int32_t first = 0;
  int32_t count = 0;
};

ByteRange PlainBytes(const OPERAND_RECORD& o) {
  const bool plain = (o.kind == OK_VAR || o.kind == OK_DYN) && !IS_BIT_FIELD_TYPE(o.type) && o.type != TC_BIT &&
                     o.bit != BIT_ADDRESS_MARK && o.bit != MARK_BIT_ADDRESS && !(o.bit >= 128 && o.bit <= 159);
  if (!plain) return {};
  if (o.kind == OK_DYN) return {CG_TEMP_ADDRESS(CG().function, o.value) + o.offset, CG_TYPE_SIZE(o.type)};
  const SYMBOL_PLACE place = CG_SYMBOL_PLACE(o.value);
  if (place.bitVariable) return {};
  return {place.address + o.offset, CG_TYPE_SIZE(o.type)};
}

// A destination the byte loops of add, subtract and logic may write byte
// by byte, its bytes holding partial results on the way: RAM of the
// program's own, not volatile, no special register.
bool WritableByteByByte(const OPERAND_RECORD& d) {
  const ByteRange r = PlainBytes(d);
  if (r.count == 0 || (d.kind == OK_VAR && CG_IS_VOLATILE(d.value))) return false;
  for (int32_t k = 0; k < r.count; ++k)
    if (CG_SPECIAL_REGISTER(static_cast<uint16_t>(r.first + k))) return false;
  return true;
}

// A source the byte loops read beside destination d: a constant, an
// address, or plain RAM whose bytes are d's at the same rank or none of
// d's (a loop writes byte k of d before it reads byte k + 1 of a source).
bool ReadableBesideDestination(const OPERAND_RECORD& s, const ByteRange& d) {
  if (s.kind == OK_CONST || s.kind == OK_VAR_ADDRESS || s.kind == OK_DYN_ADDRESS) return true;
  const ByteRange r = PlainBytes(s);
  if (r.count == 0) return false;
  return r.first == d.first || r.first >= d.first + d.count || r.first + r.count <= d.first;
}

// A store of W of the type formed, or of its other signedness: the same
// bytes.
bool SameValueType(TYPE_CODE stored, TYPE_CODE formed) {
  return stored == formed || (CG_TYPE_SIZE(stored) == CG_TYPE_SIZE(formed) && !IS_BIT_FIELD_TYPE(stored) &&
                              stored != TC_BIT && UNSIGNED_TYPE(stored) == UNSIGNED_TYPE(formed));
}

// An operand in W as wide as the result (a value widened into W, its low
// byte in W and the others in the scratch bytes): the byte loops read it
// beside a destination in RAM as they read it beside W; of a subtraction
// only as the value taken away.
bool WholeWBeside(const OP_RECORD& made, const OPERAND_RECORD& s, bool right) {
  return s.kind == OK_W && CG_TYPE_SIZE(s.type) == CG_TYPE_SIZE(made.operand1.type) &&
         (right || made.op_code != OP_SUB);
}

// Whether W and the scratch bytes are dead behind op `from`. A call next
// (nothing but labelless no-ops between) leaves them dead unless an
// argument is W or lies in the scratch bytes: the callee's code and its
// return value write them.
// A write of W narrower than the value formed leaves its upper bytes in the
// scratch bytes, where a wider read of W behind it finds them.
bool WDeadBehind(const PR_TYPE& ops, int32_t from, int32_t last, int size) {
  const uint16_t low = SCRATCH(0), high = static_cast<uint16_t>(SCRATCH(0) + 3);
  int32_t i = from + 1;
  while (i <= last && ops[i].op_code == OP_NOP && ops[i].label == 0) ++i;
  if (i > last || ops[i].op_code != OP_FUNCTION || ops[i].label != 0) {
    return DeadBehind(from, low, high, [size](const OP_RECORD& op) {
      const Behind verdict = ScratchBehind(op);
      if (verdict == Behind::Dead && CG_TYPE_SIZE(op.operand1.type) < size) return Behind::Neither;
      return verdict;
    });
  }
  for (++i; i <= last && ops[i].op_code != OP_END_FUNC; ++i) {
    const OPERAND_RECORD& argument = ops[i].operand1;
    if (argument.kind == OK_W || ReachesRange(argument, low, high)) return false;
  }
  return i <= last;
}

// Whether reading the byte o needs no bank select, which would move FSR:
// a constant, or RAM every bank shares.
bool ReadWithoutBankSelect(const OPERAND_RECORD& o) {
  if (o.kind == OK_CONST) return true;
  if ((o.kind != OK_VAR && o.kind != OK_DYN) || CG_TYPE_SIZE(o.type) != 1 || IS_BIT_FIELD_TYPE(o.type) ||
      o.type == TC_BIT || o.bit == BIT_ADDRESS_MARK || o.bit == MARK_BIT_ADDRESS || (o.bit >= 128 && o.bit <= 159))
    return false;
  if (CodegenHooks().bank_count <= 1) return true;
  if (o.kind == OK_DYN) return CG_TEMP_ADDRESS(CG().function, o.value) + o.offset < 16;
  const SYMBOL_PLACE place = CG_SYMBOL_PLACE(o.value);
  return !place.bitVariable && place.address + o.offset < 16;
}

// Whether the call at ops[call] passes the byte at `at` in an argument.
bool CallReads(const PR_TYPE& ops, std::ptrdiff_t call, uint16_t at) {
  for (size_t i = static_cast<size_t>(call) + 1; i < ops.size() && ops[i].op_code != OP_END_FUNC; ++i) {
    if (ops[i].op_code != OP_NOP || ReachesRange(ops[i].operand1, at, at)) return true;
  }
  return false;
}

}  // namespace

void COMPARE_ELEMENTS_IN_PLACE(PR_TYPE& ops, int32_t first, int32_t last) {
  for (int32_t i = first; i < last && i + 1 < static_cast<int32_t>(ops.size()); ++i) {
    OP_RECORD& made = ops[i];
    OP_RECORD& used = ops[i + 1];
    const OPERAND_RECORD& element = made.operand2;
    if (made.op_code != OP_MOVE || made.label != 0 || used.label != 0 || made.operand3.kind != OK_NONE ||
        !IsByteTemporary(made.operand1) || !IS_INDF(element) || CG_TYPE_SIZE(element.type) != 1 ||
        IS_BIT_FIELD_TYPE(element.type) || element.type == TC_BIT)
      continue;
    if (!IsComparison(used.op_code) && used.op_code != OP_SUB) continue;
    const OPERAND_RECORD temporary = made.operand1;
    if (SameMoveOperand(used.operand1, temporary)) continue;
    const bool second = SameMoveOperand(used.operand2, temporary), third = SameMoveOperand(used.operand3, temporary);
    const OPERAND_RECORD& other = second ? used.operand3 : used.operand2;
    if (second == third || !ReadWithoutBankSelect(other)) continue;
    // Beside a byte in RAM the element is read first, as the right operand.
    const bool swap = second && other.kind != OK_CONST;
    if (swap && used.op_code != OP_EQUAL && used.op_code != OP_NOT_EQUAL) continue;
    const uint16_t at = CG_TEMP_ADDRESS(CG().function, temporary.value);
    // Dead where a wider temporary over its byte is written whole, and in
    // the start-up code behind the body; a multiply or divide reads its
    // operands alone, which the walk checks, a call its arguments.
    const auto behind = [&](const OP_RECORD& op) {
      if (op.op_code == OP_CINIT) return Behind::Dead;
      if (op.op_code == OP_MUL || op.op_code == OP_DIV || op.op_code == OP_MOD || op.op_code == OP_END_FUNC)
        return Behind::Neither;
      if (op.op_code == OP_FUNCTION) return CallReads(ops, &op - ops.data(), at) ? Behind::Read : Behind::Neither;
      const bool writes = IsPlainOp(op.op_code) && op.op_code != OP_INC && op.op_code != OP_DEC;
      const ByteRange r = op.operand1.kind == OK_DYN ? PlainBytes(op.operand1) : ByteRange{};
      if (writes && r.count > 0 && r.first <= at && at < r.first + r.count) return Behind::Dead;
      return TemporaryBehind(op, temporary);
    };
    if (!DeadBehind(i + 1, at, at, behind)) continue;
    OPERAND_RECORD read = element;
    read.type = temporary.type;
    if (swap) used.operand2 = used.operand3;
    (second && !swap ? used.operand2 : used.operand3) = read;
    const uint16_t label = made.label;
    made = OP_RECORD{};
    made.label = label;
    made.source_reference = used.source_reference;
  }
}

void FORM_RESULTS_IN_DESTINATION(PR_TYPE& ops, int32_t first, int32_t last) {
  const int32_t end = std::min<int32_t>(last, static_cast<int32_t>(ops.size()) - 1);
  for (int32_t i = first; i < end; ++i) {
    OP_RECORD& made = ops[i];
    const OP_CODE m = made.op_code;
    const bool former = m == OP_ADD || m == OP_SUB || m == OP_BIT_AND || m == OP_XOR || m == OP_BIT_OR;
    if (!former || made.operand1.kind != OK_W || made.operand3.kind == OK_NONE) continue;
    int32_t s = i + 1;
    while (s < end && ops[s].op_code == OP_NOP && ops[s].label == 0) ++s;
    OP_RECORD& store = ops[s];
    if (store.op_code != OP_MOVE || store.label != 0 || store.operand2.kind != OK_W ||
        store.operand3.kind != OK_NONE || store.source_reference != made.source_reference)
      continue;
    const OPERAND_RECORD& d = store.operand1;
    if (IS_BIT_FIELD_TYPE(made.operand1.type) || made.operand1.type == TC_BIT ||
        !SameValueType(store.operand2.type, made.operand1.type) ||
        CG_TYPE_SIZE(d.type) > CG_TYPE_SIZE(made.operand1.type) || !WritableByteByByte(d))
      continue;
    const ByteRange to = PlainBytes(d);
    if (made.operand2.kind == OK_W && made.operand3.kind == OK_W) continue;
    if (!ReadableBesideDestination(made.operand2, to) && !WholeWBeside(made, made.operand2, false)) continue;
    if (!ReadableBesideDestination(made.operand3, to) && !WholeWBeside(made, made.operand3, true)) continue;
    // A value parked only until FSR is loaded for a store through it goes
    // there from W (HandsWOnToStoreThroughFsr).
    const OP_RECORD& after = ops[std::min(s + 1, end)];
    if (after.op_code == OP_MOVE && after.operand1.kind == OK_ADDR && after.operand1.value == REG_FSR) continue;
    if (!WDeadBehind(ops, s, end, CG_TYPE_SIZE(made.operand1.type))) continue;
    made.operand1 = d;
    store.op_code = OP_NOP;
  }
}

namespace {

bool IsLabelled(const OP_RECORD& op) { return op.label != 0; }

// `W := W` of `size` bytes: the value stays in the scratch bytes.
bool KeepsW(const OP_RECORD& op, int size) {
  const OPERAND_RECORD& s = op.operand2;
  return op.op_code == OP_MOVE && op.operand1.kind == OK_W && CG_TYPE_SIZE(op.operand1.type) == size &&
         (s.kind == OK_W || (s.kind == OK_ADDR && s.value == SCRATCH_ADDRESS_0)) && CG_TYPE_SIZE(s.type) == size &&
         op.operand3.kind == OK_NONE;
}

// The op that forms the value of the ?: arm ending at op `e` in W, when it
// can form it in d instead: behind it only moves that keep W, all in the
// arm (an arm's first op carries its label). -1 when there is none.
int32_t ArmFormingInto(const PR_TYPE& ops, int32_t first, int32_t e, const OPERAND_RECORD& d) {
  const int size = CG_TYPE_SIZE(d.type);
  int32_t p = e;
  while (p > first && KeepsW(ops[p], size) && !IsLabelled(ops[p])) --p;
  const OP_RECORD& made = ops[p];
  if (made.operand1.kind != OK_W || CG_TYPE_SIZE(made.operand1.type) != size) return -1;
  const ByteRange to = PlainBytes(d);
  const OP_CODE m = made.op_code;
  if (m == OP_MOVE || m == OP_MOVE_SE) {
    const OPERAND_RECORD& s = made.operand2;
    const bool narrowerW = s.kind == OK_W && CG_TYPE_SIZE(s.type) < size;
    return made.operand3.kind == OK_NONE && (narrowerW || ReadableBesideDestination(s, to)) ? p : -1;
  }
  const bool former = m == OP_ADD || m == OP_SUB || m == OP_BIT_AND || m == OP_XOR || m == OP_BIT_OR;
  if (!former || made.operand3.kind == OK_NONE) return -1;
  return ReadableBesideDestination(made.operand2, to) && ReadableBesideDestination(made.operand3, to) ? p : -1;
}

// Whether no op behind `from` reads the bytes of W (the scratch bytes) that
// the op at `from` leaves there, `size` of them: byte by byte, each must be
// written again by an op forming W that wide before a read of W reaching it.
bool WBytesDeadBehind(int32_t from, int size) {
  const uint16_t low = SCRATCH(0), high = static_cast<uint16_t>(SCRATCH(0) + 3);
  for (int b = 0; b < size; ++b) {
    const auto look = [b](const OP_RECORD& op) {
      const auto reaches = [b](const OPERAND_RECORD& o) { return o.kind == OK_W && (b == 0 || CG_TYPE_SIZE(o.type) > b); };
      if (!IsFollowedOp(op.op_code) || reaches(op.operand2) || reaches(op.operand3)) return Behind::Read;
      if (op.operand1.kind == OK_W && !IsPlainOp(op.op_code) && !IsComparison(op.op_code)) return Behind::Read;
      if (op.operand1.kind == OK_W && (op.op_code == OP_INC || op.op_code == OP_DEC)) return Behind::Read;
      if (op.operand1.kind == OK_W && IsPlainOp(op.op_code) && CG_TYPE_SIZE(op.operand1.type) > b) return Behind::Dead;
      return Behind::Neither;
    };
    if (!DeadBehind(from, low, high, look)) return false;
  }
  return true;
}

// The one op in first..last that names `label`, or -1.
int32_t OnlyOpNaming(const PR_TYPE& ops, int32_t first, int32_t last, uint16_t label) {
  int32_t found = -1;
  for (int32_t i = first; i <= last; ++i)
    for (const OPERAND_RECORD* o : {&ops[i].operand1, &ops[i].operand2, &ops[i].operand3})
      if (o->kind == OK_LAB && o->value == label) {
        if (found >= 0) return -1;
        found = i;
      }
  return found;
}

void DropOp(OP_RECORD& op) {
  op.op_code = OP_NOP;
  op.operand1 = op.operand2 = op.operand3 = OPERAND_RECORD{};
}

// Points the arm's forming op `p` (ending at `e`) at d; the moves behind
// it that kept W go, and so does a move of d into itself.
void FormArmInto(PR_TYPE& ops, int32_t p, int32_t e, const OPERAND_RECORD& d) {
  for (int32_t k = p + 1; k <= e; ++k) DropOp(ops[k]);
  OP_RECORD& made = ops[p];
  const ByteRange to = PlainBytes(d), from = PlainBytes(made.operand2);
  made.operand1 = d;
  if (made.op_code == OP_MOVE && from.count == to.count && from.first == to.first) DropOp(made);
}

}  // namespace

void FORM_CONDITIONALS_IN_DESTINATION(PR_TYPE& ops, int32_t first, int32_t last) {
  const int32_t end = std::min<int32_t>(last, static_cast<int32_t>(ops.size()) - 1);
  for (int32_t s = first + 3; s <= end; ++s) {
    OP_RECORD& store = ops[s];
    const OP_RECORD& join = ops[s - 1];
    const OPERAND_RECORD d = store.operand1;
    const int size = CG_TYPE_SIZE(d.type);
    if (store.op_code != OP_MOVE || IsLabelled(store) || store.operand2.kind != OK_W || store.operand3.kind != OK_NONE ||
        size < 2 || size > 4 || CG_TYPE_SIZE(store.operand2.type) != size || !WritableByteByByte(d))
      continue;
    if (join.op_code != OP_NOP || !IsLabelled(join) || join.operand1.kind != OK_W ||
        CG_TYPE_SIZE(join.operand1.type) != size || join.source_reference != store.source_reference)
      continue;
    const int32_t jump = OnlyOpNaming(ops, first, end, join.label);
    if (jump <= first || jump >= s || ops[jump].op_code != OP_GOTO) continue;
    const int32_t second = ArmFormingInto(ops, first, s - 2, d), firstArm = ArmFormingInto(ops, first, jump - 1, d);
    if (second < 0 || firstArm < 0 || !(WDeadBehind(ops, s, end, size) || WBytesDeadBehind(s, size))) continue;
    FormArmInto(ops, second, s - 2, d);
    FormArmInto(ops, firstArm, jump - 1, d);
    DropOp(ops[s - 1]);  // its label stays
    DropOp(store);
  }
}

namespace {

// What emission and generation change, to go back to after a trial.
struct EmissionMark {
  EMISSION_STATE emission;
  CG_STATE generation;
  uint16_t nextLabel = 0;
};

EmissionMark MarkEmission() {
  const uint16_t nextLabel = NEW_LABEL();
  SET_NEXT_LABEL(nextLabel);
  return {EMISSION(), CG(), nextLabel};
}

void Rewind(const EmissionMark& mark) {
  EMISSION() = mark.emission;
  CG() = mark.generation;
  SET_NEXT_LABEL(mark.nextLabel);
}

bool PlainRegister(const OPERAND_RECORD& o) {
  return IS_DIRECT(o) && o.type != TC_BIT && !IS_BIT_FIELD_TYPE(o.type) && OPERAND_SIZE(o) <= 4;
}

// The bank of a register named directly, -1 for a register every bank shares.
int BankOf(const OPERAND_RECORD& o) { return o.value % 32 < 16 ? -1 : o.value / 32; }

// No operand, a constant, W (its bytes beyond the first are the scratch
// bytes, which the operation reads before it forms its own value there), or
// a register none of whose bytes is a scratch byte.
bool ApartFromScratch(const OPERAND_RECORD& o) {
  if (o.kind == OK_NONE || IS_CONST(o) || IS_W(o)) return true;
  const int first = SCRATCH(0), last = SCRATCH(0) + 3;
  return PlainRegister(o) && (o.value > last || o.value + OPERAND_SIZE(o) - 1 < first);
}

}  // namespace

void EMIT_SHORTEST(const std::vector<std::function<void()>>& forms) {
  size_t best = 0;
  if (forms.size() > 1) {
    int bestWords = INT32_MAX;
    for (size_t i = 0; i < forms.size(); ++i) {
      const EmissionMark mark = MarkEmission();
      forms[i]();
      const int words = static_cast<int>(EMISSION().count) - static_cast<int>(mark.emission.count);
      Rewind(mark);
      if (words < bestWords) best = i, bestWords = words;
    }
  }
  forms[best]();
}

bool IN_OTHER_BANK(const OPERAND_RECORD& o, const OPERAND_RECORD& d) {
  return PlainRegister(o) && BankOf(o) >= 0 && BankOf(o) != BankOf(d);
}

bool ACROSS_BANKS(const OPERAND_RECORD& d, const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return PlainRegister(d) && OPERAND_SIZE(d) >= 2 && BankOf(d) >= 0 && ApartFromScratch(d) && ApartFromScratch(a) &&
         ApartFromScratch(b) && (IN_OTHER_BANK(a, d) || IN_OTHER_BANK(b, d));
}

OPERAND_RECORD COPY_INTO_SCRATCH(const OPERAND_RECORD& o) {
  WALK_STATE walk;
  // A register's bytes go from the top down: the first byte, which the
  // operation reads first, is then still in W (the clean-up drops its
  // reload). Through FSR they go up, as the pointer steps.
  const int size = OPERAND_SIZE(o);
  const bool topDown = IS_ADDR(o) && o.value != 0 && !IS_BIT_FIELD_TYPE(o.type);
  for (int n = 0; n < size; ++n) {
    const int k = topDown ? size - 1 - n : n;
    MOVE_BYTE(ADDR_OPERAND(static_cast<uint16_t>(SCRATCH(0) + k)), BYTE_OF(o, k, walk));
  }
  RESTORE_FSR(walk, false);
  return ADDR_OPERAND(SCRATCH(0), o.type);
}

bool STAGE_INDIRECT_OPERAND(const OPERAND_RECORD& d, OPERAND_RECORD& a, OPERAND_RECORD& b) {
  if (!SAME_REGISTER(d, a) || !IS_INDF(b) || IS_BIT_FIELD_TYPE(d.type) || IS_BIT_FIELD_TYPE(b.type)) return false;
  if (d.type == TC_BIT || b.type == TC_BIT || OPERAND_SIZE(a) != OPERAND_SIZE(d)) return false;
  const std::vector<OPERAND_RECORD> scratch = ScratchBetweenIndfAndBank(d, b);
  if (scratch.empty()) return false;
  for (size_t k = 1; k < scratch.size(); ++k) {
    if (scratch[k].value != scratch[0].value + static_cast<int32_t>(k)) return false;
  }
  b = COPY_INTO_SCRATCH(b);
  return true;
}

namespace {

void MoveValue(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD s, OPERAND_RECORD extra) {
  WALK_STATE walk;
  CheckKind(d);
  if (d.kind == OK_LAB || d.kind == OK_CONST) RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(d.kind) + "  SCR=" + std::to_string(CG().sourceReference));
  if (IS_W(d) && d.type == TC_BIT) d.type = TC_BYTE;
  if (IS_CONST(s) && s.type == TC_BIT) {
    s.value &= 1;
    s.type = d.type;
  }
  bool spread = false;
  if (IS_CONST(extra) && extra.value == 257) {
    spread = true;
    extra = OPERAND_RECORD{};
  }
  if (IS_W(d) && IS_W(s) && d.type == s.type && !(IS_CONST(extra) && extra.value == 255)) return;
  if (op == OP_MOVE && extra.kind == OK_NONE && HandsWOnToStoreThroughFsr(d, s)) return;
  // The same bytes through the same pointer (x[i] += 0 folded to a copy of
  // the element onto itself): nothing to move.
  const bool plainCopy = extra.kind == OK_NONE || (IS_CONST(extra) && extra.value == 1);
  if (plainCopy && IS_INDF(d) && IS_INDF(s) && d.type == s.type && d.offset == s.offset) return;
  if (plainCopy) {
    if (d.type == TC_BIT && IS_CONST(s)) {
      EMIT_BIT(s.value ? IC_BSF : IC_BCF, static_cast<uint16_t>(d.value));
    } else if (d.type == TC_BIT && s.type == TC_BIT) {
      GEN_BIT_COPY(IS_CONST(extra) ? OP_BIT_NBIT : OP_BIT_BIT, d, s);
    } else if (s.type == TC_BIT && !IS_BIT_FIELD_TYPE(d.type)) {
      BitToByte(d, s, IS_CONST(extra), walk);
    } else if (!IS_BIT_FIELD_TYPE(d.type)) {
      const int size = OPERAND_SIZE(d);
      auto destByte = [&](int k) {
        OPERAND_RECORD b = BYTE_OF(d, k, walk);
        if (spread && k >= 1 && IS_ADDR(b) && b.value != 0) b.value += 1;
        return b;
      };
      // Two bytes read through FSR cost as many words either way.
      const bool throughScratch = !spread && !(IS_INDF(s) && size == 2);
      const std::vector<OPERAND_RECORD> scratch =
          throughScratch ? ScratchBetweenIndfAndBank(d, s) : std::vector<OPERAND_RECORD>{};
      if (!scratch.empty()) {
        for (int k = 0; k < size; ++k) MOVE_BYTE(scratch[k], BYTE_OF(s, k, walk));
        for (int k = 0; k < size; ++k) MOVE_BYTE(BYTE_OF(d, k, walk), scratch[k]);
      } else if (MovesUpwards(d, s) || SourceAboveOverlapping(d, s)) {
        for (int k = 0; k < size; ++k) {
          const OPERAND_RECORD src = BYTE_OF(s, k, walk);
          if (IS_INDF(s) && IS_INDF(d)) RAISE_INTERNAL("MOVEBAD TYPE=0  SCR=" + std::to_string(CG().sourceReference));
          MOVE_BYTE(destByte(k), src);
        }
      } else {
        for (int k = size - 1; k >= 0; --k) {
          const OPERAND_RECORD src = BYTE_OF(s, k, walk);
          MOVE_BYTE(destByte(k), src);
        }
      }
    } else if (s.type == TC_BIT && IS_CONST(extra)) {
      // The complement of a bit (field = !b) is formed in W first.
      BitToByte(W_OPERAND(), s, true, walk);
      STORE_BIT_FIELD(d, W_OPERAND(), walk);
    } else {
      STORE_BIT_FIELD(d, s, walk);
    }
  } else if (IS_CONST(extra)) {
    const OPERAND_RECORD dd = IS_W(d) ? ADDR_OPERAND(SCRATCH(0), d.type) : d;
    OPERAND_RECORD ss = IS_W(s) ? ADDR_OPERAND(SCRATCH(0), s.type) : s;
    if (extra.value == 255) {
      if (IS_CONST(ss)) {
        if ((ss.value & 0xFF) != 0) ss.value ^= 0x8000;
        ss.type = TC_DWORD;
        for (int k = 0; k < 4; ++k) MOVE_BYTE(BYTE_OF(dd, k, walk), BYTE_OF(ss, k, walk));
      } else if (SAME_REGISTER(dd, ss)) {
        EMIT_ADDRESS(IC_MOVF_W, static_cast<uint16_t>(dd.value + 1));
        EMIT_LITERAL(IC_XORLW, 0x80);
        EMIT_ADDRESS(IC_MOVWF, static_cast<uint16_t>(dd.value + 1));
      } else {
        for (int k = 0; k < 4; ++k) {
          const OPERAND_RECORD src = BYTE_OF(ss, k, walk);
          const OPERAND_RECORD dst = BYTE_OF(dd, k, walk);
          if (k != 1) {
            MOVE_BYTE(dst, src);
            continue;
          }
          LOAD_W(src);
          EMIT_LITERAL(IC_XORLW, 0x80);
          EMIT_FILE(IC_MOVWF, dst);
        }
      }
    } else {
      // A byte copy of n bytes; one side at most may go through INDF.
      if (IS_INDF(ss) && IS_INDF(dd)) RAISE_INTERNAL("MOVEBAD TYPE=0  SCR=" + std::to_string(CG().sourceReference));
      auto byteAt = [&](const OPERAND_RECORD& o, int k) {
        if (IS_CONST(o)) return BYTE_OF(o, k, walk);
        if (IS_INDF(o)) {
          while (walk.fsrOffset < k) EMIT_ADDRESS(IC_INCF_F, REG_FSR), ++walk.fsrOffset;
          return ADDR_OPERAND(REG_INDF);
        }
        return ADDR_OPERAND(static_cast<uint16_t>(o.value + k));
      };
      for (int k = 0; k < extra.value && k < 256; ++k) {
        const OPERAND_RECORD src = byteAt(ss, k);
        MOVE_BYTE(byteAt(dd, k), src);
      }
    }
  }
  if ((op == OP_MOVE_SE || (CG_IS_SIGNED(s.type) && CG_IS_SIGNED(d.type))) && !IS_BIT_FIELD_TYPE(d.type) &&
      OPERAND_SIZE(s) < OPERAND_SIZE(d) && plainCopy && s.type != TC_BIT) {
    SIGN_EXTEND(d, s, &walk);
  }
  RESTORE_FSR(walk, IS_W(d) && OPERAND_SIZE(d) < 4);
}

}  // namespace

// A copy between registers of different banks selects two banks for every
// byte; through the scratch bytes (every bank shares them) it selects each
// bank once, which is shorter where the banks differ in more than one bit.
void GEN_MOVE(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD s, OPERAND_RECORD extra) {
  const bool acrossBanks = op == OP_MOVE && extra.kind == OK_NONE && OPERAND_SIZE(s) == OPERAND_SIZE(d) &&
                           ACROSS_BANKS(d, s, OPERAND_RECORD{}) && !FREE_SHARED_SCRATCH(OPERAND_SIZE(s)).empty();
  if (!acrossBanks) {
    MoveValue(op, d, s, extra);
    return;
  }
  EMIT_SHORTEST({[&] { MoveValue(op, d, s, extra); }, [&] { MoveValue(op, d, COPY_INTO_SCRATCH(s), extra); }});
}

namespace {

bool SharesBytes(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (!IS_ADDR(a) || !IS_ADDR(b) || a.bit == MARK_BIT_ADDRESS || b.bit == MARK_BIT_ADDRESS) return false;
  if (a.value == 0 || b.value == 0) return a.value == b.value;
  return a.value < b.value + OPERAND_SIZE(b) && b.value < a.value + OPERAND_SIZE(a);
}

// A value assembled into W that the next op stores: its place, with the
// store consumed, when no more than W's bytes go there and no part is
// read from it; otherwise W.
OPERAND_RECORD StoredDirectly(const OPERAND_RECORD& w, std::initializer_list<OPERAND_RECORD> parts, int32_t& index) {
  const PR_TYPE& ops = *CG().ops;
  const int32_t next = index + 1;
  if (next > CG().lastIndex || next >= static_cast<int32_t>(ops.size())) return w;
  const OP_RECORD& move = ops[next];
  if (move.op_code != OP_MOVE || move.label != 0 || move.operand2.kind != OK_W) return w;
  const OPERAND_RECORD to = RESOLVE_OPERAND(CG().function, move.operand1, move.source_reference);
  if (!IS_ADDR(to) || to.bit == MARK_BIT_ADDRESS || IS_BIT_FIELD_TYPE(to.type) || OPERAND_SIZE(to) > OPERAND_SIZE(w))
    return w;
  for (const OPERAND_RECORD& part : parts) {
    if (SharesBytes(to, part)) return w;
  }
  index = next;
  return to;
}

}  // namespace

void GEN_MOVE_PART(OPERAND_RECORD d, const OPERAND_RECORD& s1, const OPERAND_RECORD& s2, int32_t& index) {
  WALK_STATE walk;
  const OPERAND_RECORD& extra = s2;
  if (IS_CONST(extra) && extra.value >= 1000 && extra.type == TC_BYTE) {
    const OPERAND_RECORD src = BYTE_OF(s1, (extra.value - 1000) & 3, walk);
    for (int k = OPERAND_SIZE(d) - 1; k >= 1; --k) MOVE_BYTE(BYTE_OF(d, k, walk), CONST_OPERAND(0));
    MOVE_BYTE(BYTE_OF(d, 0, walk), src);
    RESTORE_FSR(walk, IS_W(d) && OPERAND_SIZE(d) < 4);
    return;
  }
  PR_TYPE& ops = *CG().ops;
  const auto isMovePart = [&](int32_t i) {
    return i <= CG().lastIndex && i < static_cast<int32_t>(ops.size()) && ops[i].op_code == OP_MOVE_PART;
  };
  if (IS_W(d) && d.type == TC_DWORD && isMovePart(index + 1)) {
    // Two ops make one 32-bit value: their four parts from the most
    // significant byte down, a part of two or more bytes giving two.
    const OP_RECORD& next = ops[index + 1];
    const uint16_t function = CG().function;
    const uint32_t scr = next.source_reference;
    OPERAND_RECORD dest = RESOLVE_OPERAND(function, next.operand1, scr);
    const OPERAND_RECORD parts[] = {s1, s2, RESOLVE_OPERAND(function, next.operand2, scr),
                                    RESOLVE_OPERAND(function, next.operand3, scr)};
    ++index;
    if (IS_W(dest)) dest = StoredDirectly(dest, {parts[0], parts[1], parts[2], parts[3]}, index);
    std::vector<OPERAND_RECORD> bytes;
    for (const OPERAND_RECORD& part : parts) {
      if (OPERAND_SIZE(part) >= 2) bytes.push_back(BYTE_OF(part, 1, walk));
      bytes.push_back(BYTE_OF(part, 0, walk));
    }
    const int size = OPERAND_SIZE(dest);
    for (int k = size - 1, j = 0; k >= 0; --k, ++j) {
      MOVE_BYTE(BYTE_OF(dest, k, walk), j < static_cast<int>(bytes.size()) ? bytes[j] : CONST_OPERAND(0));
    }
    RESTORE_FSR(walk, IS_W(dest) && size < 4);
    return;
  }
  // Byte assembly: source 1's low byte above source 2's low byte.
  if (IS_W(d)) d = StoredDirectly(d, {s1, s2}, index);
  const int size = OPERAND_SIZE(d);
  for (int k = size - 1; k >= 2; --k) MOVE_BYTE(BYTE_OF(d, k, walk), CONST_OPERAND(0));
  const OPERAND_RECORD high = BYTE_OF(s1, 0, walk);
  if (IS_W(high)) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
  }
  const OPERAND_RECORD highPlace = IS_W(high) ? ADDR_OPERAND(SCRATCH(1)) : high;
  if (size >= 2) MOVE_BYTE(BYTE_OF(d, 1, walk), highPlace);
  MOVE_BYTE(BYTE_OF(d, 0, walk), BYTE_OF(s2, 0, walk));
  RESTORE_FSR(walk, IS_W(d) && OPERAND_SIZE(d) < 4);
}

void GEN_NOT(OPERAND_RECORD d, OPERAND_RECORD s, int32_t& index) {
  if (d.type == TC_BIT && s.type == TC_BIT) {
    GEN_BIT_COPY(OP_BIT_NBIT, d, s);
    return;
  }
  // A complement into W that the next op stores: written there directly.
  const PR_TYPE& ops = *CG().ops;
  const int32_t next = index + 1;
  if (IS_W(d) && next <= CG().lastIndex && next < static_cast<int32_t>(ops.size())) {
    const OP_RECORD& move = ops[next];
    const int size = OPERAND_SIZE(d);
    if (move.op_code == OP_MOVE && move.label == 0 && move.operand2.kind == OK_W && move.operand1.kind != OK_W &&
        (size == 1 || size == 2 || size == 4)) {
      const OPERAND_RECORD from = RESOLVE_OPERAND(CG().function, move.operand2, move.source_reference);
      const OPERAND_RECORD to = RESOLVE_OPERAND(CG().function, move.operand1, move.source_reference);
      const bool overlaps = IS_ADDR(s) && s.value != to.value && s.value < to.value + size &&
                            to.value < s.value + OPERAND_SIZE(s);
      if (from.type == d.type && to.type == d.type && IS_ADDR(to) && to.bit != MARK_BIT_ADDRESS && !overlaps) {
        index = next;
        d = to;
      }
    }
  }
  if (s.kind != OK_CONST && s.kind != OK_ADDR && s.kind != OK_W)
    RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(s.kind) + "  SCR=" + std::to_string(CG().sourceReference));
  if (IS_CONST(s)) {
    GEN_MOVE(OP_MOVE, d, CONST_OPERAND(~s.value, TC_SDWORD), OPERAND_RECORD{});
    return;
  }
  // A bit field of more than one bit is formed in W and stored into its bits.
  const OPERAND_RECORD field = d;
  const bool toField = IS_BIT_FIELD_TYPE(d.type) && d.type != TC_BIT && !IS_W(d);
  if (toField) d = W_OPERAND();
  // Complement byte by byte, through the same walk as a move.
  WALK_STATE walk;
  const int size = OPERAND_SIZE(d);
  const OPERAND_RECORD dd = WHomeOf4(d);
  const OPERAND_RECORD ss = WHomeOf4(s);
  auto srcByte = [&](int k) {
    if (k >= OPERAND_SIZE(ss)) return CONST_OPERAND(0);
    return BYTE_OF(ss, k, walk);
  };
  if (IS_W(dd) && size == 2) {
    // High byte into scratch 3 first, then W.
    if (IS_W(ss) && OPERAND_SIZE(ss) == 2) {
      EMIT_LITERAL(IC_XORLW, 0xFF);
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      EMIT_LITERAL(IC_MOVLW, 0xFF);
      EMIT_ADDRESS(IC_XORWF_F, SCRATCH(3));
      EMIT_ADDRESS(IC_MOVF_W, SCRATCH(0));
    } else {
      // Each byte is taken just before its use: taking one through FSR
      // moves FSR to it.
      if (IS_W(ss)) EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      MOVE_BYTE(ScratchByte(3), OPERAND_SIZE(ss) >= 2 ? BYTE_OF(ss, 1, walk) : CONST_OPERAND(0));
      EMIT_ADDRESS(IC_COMF_F, SCRATCH(3));
      LOAD_W(IS_W(ss) ? ADDR_OPERAND(SCRATCH(0)) : BYTE_OF(ss, 0, walk));
      EMIT_LITERAL(IC_XORLW, 0xFF);
    }
    RESTORE_FSR(walk, true);
    return;
  }
  if (IS_W(dd)) {
    LOAD_W(srcByte(0));
    EMIT_LITERAL(IC_XORLW, 0xFF);
    RESTORE_FSR(walk, true);
    if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
    return;
  }
  if (IS_W(ss) && OPERAND_SIZE(ss) <= 2) {
    // W (and scratch 3) into registers.
    EMIT_LITERAL(IC_XORLW, 0xFF);
    EMIT_FILE(IC_MOVWF, BYTE_OF(dd, 0, walk));
    if (size >= 2) {
      if (OPERAND_SIZE(ss) == 1) {
        EMIT_FILE(IC_CLRF, BYTE_OF(dd, 1, walk));
        EMIT_FILE(IC_DECF_F, BYTE_OF(dd, 1, walk));
      } else {
        EMIT_LITERAL(IC_MOVLW, 0xFF);
        EMIT_ADDRESS(IC_XORWF_W, SCRATCH(3));
        EMIT_FILE(IC_MOVWF, BYTE_OF(dd, 1, walk));
      }
    }
    for (int k = 2; k < size; ++k) {
      EMIT_LITERAL(IC_MOVLW, 0xFF);
      EMIT_FILE(IC_MOVWF, BYTE_OF(dd, k, walk));
    }
    RESTORE_FSR(walk, false);
    return;
  }
  for (int k = 0; k < size; ++k) {
    const OPERAND_RECORD db = BYTE_OF(dd, k, walk);
    if (SAME_REGISTER(dd, ss) && k < OPERAND_SIZE(ss)) {
      EMIT_FILE(IC_COMF_F, db);
      continue;
    }
    const OPERAND_RECORD sb = srcByte(k);
    if (IS_CONST(sb)) {
      EMIT_LITERAL(IC_MOVLW, ~sb.value & 0xFF);
      EMIT_FILE(IC_MOVWF, db);
    } else {
      EMIT_FILE(IC_COMF_W, sb);
      EMIT_FILE(IC_MOVWF, db);
    }
  }
  RESTORE_FSR(walk, false);
}

}  // namespace lusk
