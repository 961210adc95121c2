// Rewrites of a function's op list before its code is generated: byte
// temporaries kept in W, comparisons of elements in place, results and
// conditional values formed in their destination.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "backend/kx_cg_move_internal.h"
#include "frontend/kx_type_helpers.h"

namespace lusk {

namespace {

bool IsByteTemporary(const OPERAND_RECORD& o) {
  return o.kind == OK_DYN && CG_TYPE_SIZE(o.type) == 1 && !IS_BIT_FIELD_TYPE(o.type) && o.type != TC_BIT &&
         o.bit != BIT_ADDRESS_MARK && o.bit != MARK_BIT_ADDRESS && !(o.bit >= 128 && o.bit <= 159);
}

bool NamesW(const OP_RECORD& op) {
  return op.operand1.kind == OK_W || op.operand2.kind == OK_W || op.operand3.kind == OK_W;
}

// Whether comparison `used` takes the byte `read` handed over in W beside
// the byte `other` in no more words than it reads a temporary: equality,
// or an unsigned order whose subtraction leaves the outcome in C alone (W
// the right side of <, the left side of <=).
bool ComparesWAsItStands(const OP_RECORD& used, const OPERAND_RECORD* read, const OPERAND_RECORD& other) {
  if (used.op_code == OP_EQUAL || used.op_code == OP_NOT_EQUAL) return true;
  if (CG_IS_SIGNED(read->type) || CG_IS_SIGNED(other.type)) return false;
  const bool right = read == &used.operand3;
  return (used.op_code == OP_LESS && right) || (used.op_code == OP_LESS_EQUAL && !right);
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
    const bool user =
        u == OP_MOVE || u == OP_ADD || u == OP_BIT_AND || u == OP_XOR || u == OP_BIT_OR || IsComparison(u);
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
    if ((u != OP_MOVE && !besideRam) || (IsComparison(u) && !ComparesWAsItStands(used, read, other))) continue;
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

// A two-byte temporary of the element's size, named whole.
bool IsWordTemporaryOf(const OPERAND_RECORD& o, const OPERAND_RECORD& element) {
  return o.kind == OK_DYN && o.offset == 0 && o.bit == 0 && CG_TYPE_SIZE(element.type) == 2 &&
         CG_TYPE_SIZE(o.type) == 2 && !IS_BIT_FIELD_TYPE(o.type);
}

bool IsZeroConstant(const OPERAND_RECORD& o) { return o.kind == OK_CONST && o.value == 0; }

// An instruction written out in line that reads a temporary into W and
// goes straight on (INCF t,W of a table's index): the walk has checked
// the byte it reads, and it writes none.
bool ReadsTemporaryIntoW(const OP_RECORD& op) {
  if (op.op_code != OP_MACH_CODE || op.label != 0 || op.operand2.kind != OK_CONST || op.operand3.kind != OK_DYN)
    return false;
  const int32_t code = op.operand2.value;
  return code < IC_BCF && code % 2 == 1 && code != IC_DECFSZ_W && code != IC_INCFSZ_W && code != IC_CLRW;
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
        !IS_INDF(element) || IS_BIT_FIELD_TYPE(element.type) || element.type == TC_BIT)
      continue;
    const int size = CG_TYPE_SIZE(element.type);
    if (size == 1 ? !IsByteTemporary(made.operand1) : !IsWordTemporaryOf(made.operand1, element)) continue;
    if (!IsComparison(used.op_code) && (used.op_code != OP_SUB || size != 1)) continue;
    const OPERAND_RECORD temporary = made.operand1;
    if (SameMoveOperand(used.operand1, temporary)) continue;
    const bool second = SameMoveOperand(used.operand2, temporary), third = SameMoveOperand(used.operand3, temporary);
    const OPERAND_RECORD& other = second ? used.operand3 : used.operand2;
    if (second == third || !ReadWithoutBankSelect(other)) continue;
    // A word is tested for zero from its top byte down, through FSR where
    // it lies, instead of being copied first.
    if (size == 2 && !(IsZeroConstant(other) && (used.op_code == OP_EQUAL || used.op_code == OP_NOT_EQUAL))) continue;
    // Beside a byte in RAM the element is read first, as the right operand.
    const bool swap = second && other.kind != OK_CONST;
    if (swap && used.op_code != OP_EQUAL && used.op_code != OP_NOT_EQUAL) continue;
    const uint16_t at = CG_TEMP_ADDRESS(CG().function, temporary.value);
    const uint16_t top = static_cast<uint16_t>(at + size - 1);
    // Each byte dead where a temporary over it is written whole, and in
    // the start-up code behind the body; a multiply or divide reads its
    // operands alone, which the walk checks, a call its arguments.
    const auto deadByte = [&](uint16_t b) {
      return DeadBehind(i + 1, b, b, [&](const OP_RECORD& op) {
        if (op.op_code == OP_CINIT) return Behind::Dead;
        if (op.op_code == OP_MUL || op.op_code == OP_DIV || op.op_code == OP_MOD || op.op_code == OP_END_FUNC)
          return Behind::Neither;
        if (op.op_code == OP_FUNCTION) return CallReads(ops, &op - ops.data(), b) ? Behind::Read : Behind::Neither;
        if (ReadsTemporaryIntoW(op)) return Behind::Neither;
        const bool writes = IsPlainOp(op.op_code) && op.op_code != OP_INC && op.op_code != OP_DEC;
        const ByteRange r = op.operand1.kind == OK_DYN ? PlainBytes(op.operand1) : ByteRange{};
        if (writes && r.count > 0 && r.first <= b && b < r.first + r.count) return Behind::Dead;
        return TemporaryBehind(op, temporary);
      });
    };
    bool dead = true;
    for (uint16_t b = at; b <= top && dead; ++b) dead = deadByte(b);
    if (!dead) continue;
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

}  // namespace lusk
