// The walks over the ops behind the one being generated: which bytes are
// dead on every way on, and the scratch bytes a move may borrow.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "backend/kx_cg_move_internal.h"

namespace lusk {

namespace {

// Whether an operand reaches RAM bytes low..high, a scratch byte named as
// such taken for the bytes it stands for (from its own on).
bool ScratchResolvedReach(const OPERAND_RECORD& o, uint16_t low, uint16_t high) {
  if (o.kind != OK_ADDR || o.value < SCRATCH_ADDRESS_0 || o.value >= SCRATCH_ADDRESS_0 + 4 || o.offset != 0)
    return ReachesRange(o, low, high);
  const int32_t first = SCRATCH(o.value - SCRATCH_ADDRESS_0);
  return first <= high && first + std::max<int32_t>(1, CG_TYPE_SIZE(o.type)) > low;
}

bool ReadsW(const OP_RECORD& op) {
  return op.operand2.kind == OK_W || op.operand3.kind == OK_W ||
         (op.operand1.kind == OK_W && (op.op_code == OP_INC || op.op_code == OP_DEC));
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

}  // namespace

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

// The scratch bytes hold W's bytes from the op that forms W to the op that
// reads it: they are dead once W is written again.
Behind ScratchBehind(const OP_RECORD& op) {
  if (!IsFollowedOp(op.op_code) || ReadsW(op)) return Behind::Read;
  if ((op.op_code == OP_BIT_TEST || op.op_code == OP_NOT_BIT_TEST) && op.operand1.kind == OK_W) return Behind::Read;
  if (op.operand1.kind == OK_W && IsPlainOp(op.op_code)) return Behind::Dead;
  return Behind::Neither;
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

}  // namespace lusk
