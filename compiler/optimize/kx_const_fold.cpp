// Folding while the parser builds an expression statement: operations,
// negations, casts and stored values whose operands are known become
// their constant, where that costs no more than the run-time operation.
#include "optimize/kx_const_prop.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_int.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "optimize/kx_const_prop_state.h"

namespace lusk {
namespace carry {

// A compound assignment that leaves a variable wider than a byte as it was
// (x32 |= b with b known 0): its folded store writes every byte again,
// where the operation reads b alone.
bool IsUnchangedWideUpdate(const VALUE_DESCRIPTOR& left, int64_t before, int64_t result, TYPE_CODE type) {
  return InPlaceUpdate() && left.kind == VD_PLAIN && TYPE_SIZE(left.operand.type) > 1 &&
         VALUE_AS_TYPE(result, type) == VALUE_AS_TYPE(before, type);
}

// A compound assignment the code generator writes as one instruction on
// the variable: a bit set or cleared. Its folded store (but a cleared
// one) takes more.
bool IsOneInstructionUpdate(OP_CODE op, const VALUE_DESCRIPTOR& left, const OPERAND_RECORD& right, int64_t result) {
  if (!InPlaceUpdate() || left.kind != VD_PLAIN || !IsPlainConstant(right) || result == 0) return false;
  const TYPE_CODE type = left.operand.type;
  const uint64_t mask = TYPE_SIZE(type) >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * TYPE_SIZE(type))) - 1;
  const uint64_t value = uint64_t(WIDEN_CONSTANT(right)) & mask;
  switch (op) {
    case OP_BIT_OR: return IsSingleBit(value);
    case OP_BIT_AND: return IsSingleBit(~value & mask);
    default: return false;
  }
}

// Words of a wide compound assignment of the constant c done in place,
// as the code generator writes it: per byte, nothing where the byte
// leaves it as it is, a bit set or cleared, or a literal and the
// operation; a sum or a difference from its lowest byte that is not 0
// up, carrying into each byte above.
uint32_t InPlaceWords(OP_CODE op, uint64_t c, uint32_t size) {
  uint32_t words = 0;
  bool carrying = false;
  for (uint32_t k = 0; k < size; ++k) {
    const uint8_t b = uint8_t(c >> (8 * k));
    switch (op) {
      case OP_BIT_OR: words += b == 0 ? 0 : IsSingleBit(b) ? 1 : 2; break;
      case OP_XOR: words += b == 0 ? 0 : 2; break;
      case OP_BIT_AND: words += b == 0xFF ? 0 : (b == 0 || IsSingleBit(uint8_t(~b))) ? 1 : 2; break;
      case OP_ADD: case OP_SUB:
        if (carrying) words += op == OP_ADD && b == 0 && k == size - 1 ? 2 : 4;
        else if (b != 0) words += 2, carrying = true;
        break;
      default: return UINT32_MAX;
    }
  }
  return words;
}

// Words of a store of the constant v, high byte first: a cleared byte,
// or a literal loaded once for the bytes that repeat it.
uint32_t StoreWords(uint64_t v, uint32_t size) {
  uint32_t words = 0;
  std::optional<uint8_t> w;
  for (uint32_t k = size; k-- > 0;) {
    const uint8_t b = uint8_t(v >> (8 * k));
    if (b == 0 || w == b) {
      words += 1;
    } else {
      words += 2;
      w = b;
    }
  }
  return words;
}

// A compound assignment of a constant of its own type to a variable wider
// than a byte that the code generator writes in fewer words on the
// variable than a store of the result (x16 += 0x100): left to it; the
// new value is still known after.
bool IsCheaperInPlace(OP_CODE op, const VALUE_DESCRIPTOR& left, const OPERAND_RECORD& right, int64_t result) {
  const TYPE_CODE type = left.operand.type;
  if (!InPlaceUpdate() || left.kind != VD_PLAIN || !IsPlainConstant(right) || right.type != type ||
      TYPE_SIZE(type) < 2)
    return false;
  const uint32_t size = TYPE_SIZE(type);
  return InPlaceWords(op, uint64_t(WIDEN_CONSTANT(right)), size) < StoreWords(uint64_t(result), size);
}

// The value of an operand the parser holds, when it is known: a constant,
// or a tracked variable known before the record and not written by the
// record's operations so far (or by its first `before` ones, where the
// operand is read there).
std::optional<int64_t> ValueOf(const EXPR_RECORD& r, const OPERAND_RECORD& o, uint16_t before = 0xFFFF) {
  if (IsPlainConstant(o)) return WIDEN_CONSTANT(o);
  const std::optional<int32_t> key = KeyOf(o);
  if (!key) return std::nullopt;
  KnownValues known = Known();
  FollowRecordOps(known, RecordOps(r), before);
  const auto found = known.values.find(*key);
  if (found == known.values.end()) return std::nullopt;
  if (IsGlobalOrStatic(o.value)) Globals().read = true;
  if (IsPlacedVariable(o.value)) Globals().placed_read.insert(o.value);
  if (known.kept_across_calls.count(o.value) != 0) {
    Calls().read = true;
    Calls().read_locals.insert(o.value);
  }
  return CUT_CONSTANT(found->second, o.type);
}

// The type a value takes part in an operation as: a one-bit value is read
// as a byte.
TYPE_CODE AsReadType(TYPE_CODE type) { return type == TC_BIT ? TYPE_CODE(TC_BYTE) : type; }

// Two integer operands (a bit read as a byte): no float, no pointer.
bool AreIntegers(const OPERAND_RECORD& left, const OPERAND_RECORD& right) {
  return IsPlainInteger(AsReadType(left.type)) && IsPlainInteger(AsReadType(right.type));
}

// x - x or x ^ x of an integer variable whose two reads see one value: 0.
bool IsSelfCancelling(OP_CODE op, const VALUE_DESCRIPTOR& left, const OPERAND_RECORD& right) {
  const OPERAND_RECORD& l = left.operand;
  return (op == OP_SUB || op == OP_XOR) && left.kind == VD_PLAIN && AreIntegers(l, right) && IS_PLAIN_RAM_READ(l) &&
         right.kind == l.kind && right.value == l.value && right.offset == l.offset && right.bit == l.bit &&
         right.type == l.type;
}

// x * 0 or x & 0 (either way round) where x is a variable whose read does
// nothing else: 0, whatever x holds. `a` and `b` are the operands' known
// values.
bool IsAnnihilated(OP_CODE op, const VALUE_DESCRIPTOR& left, const OPERAND_RECORD& right,
                   const std::optional<int64_t>& a, const std::optional<int64_t>& b, bool right_in_w) {
  if ((op != OP_MUL && op != OP_BIT_AND) || !AreIntegers(left.operand, right)) return false;
  if (b == 0 && left.kind == VD_PLAIN && IS_PLAIN_RAM_READ(left.operand)) return true;
  return a == 0 && !right_in_w && IS_PLAIN_RAM_READ(right);
}

// A known right operand read from a variable, beside an unknown left one:
// the operation with the constant is no longer and reads the variable no
// more (in a compound assignment too: `x ^= y` in place takes y or the
// constant into W alike).
bool IsKnownOperandCheaper(OP_CODE op, const VALUE_DESCRIPTOR& left, const OPERAND_RECORD& right) {
  if (op != OP_ADD && op != OP_SUB && op != OP_BIT_AND && op != OP_BIT_OR && op != OP_XOR) return false;
  return AreIntegers(left.operand, right);
}

bool IsFoldable(OP_CODE op) {
  switch (op) {
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_BIT_AND: case OP_XOR: case OP_BIT_OR:
    case OP_SHIFT_LEFT: case OP_SHIFT_RIGHT:
      return true;
    default: return false;
  }
}

// A literal right operand that leaves the left one as it is: the code
// generator writes nothing for it, where a folded value is a new store.
bool IsRightIdentity(OP_CODE op, const OPERAND_RECORD& right) {
  if (!IsPlainConstant(right)) return false;
  const int64_t value = WIDEN_CONSTANT(right);
  switch (op) {
    case OP_ADD: case OP_SUB: case OP_BIT_OR: case OP_XOR: case OP_SHIFT_LEFT: case OP_SHIFT_RIGHT:
      return value == 0;
    case OP_MUL: case OP_DIV: return value == 1;
    default: return false;
  }
}

// A move of a constant into W, typed as the constant: W holds that value.
bool IsConstantIntoW(const OP_RECORD& op, TYPE_CODE type) {
  return op.op_code == OP_MOVE && op.label == 0 && op.operand1.kind == OK_W && op.operand1.type == type &&
         IsPlainConstant(op.operand2) && op.operand2.type == type && op.operand3.kind == OK_NONE;
}

// The left operand kept in a temporary straight from a constant (a value
// folded before): stored from W just loaded with it, or stored as the
// constant itself. Where its moves start and how many there are.
struct LeftConstant {
  uint16_t first = 0, count = 0;
  int64_t value = 0;
};

// A move that copies a known variable, with the value it copies: a
// one-bit one read as a byte (0 or 1) into any integer, another into one
// of its size.
std::optional<int64_t> KnownVariableRead(const EXPR_RECORD& r, uint16_t at) {
  const OP_RECORD& move = r.operations[at];
  const TYPE_CODE to = move.operand1.type, from = move.operand2.type;
  if (move.op_code != OP_MOVE || move.label != 0 || move.operand3.kind != OK_NONE || !IsPlainInteger(to) ||
      (from != TC_BIT && !(IsPlainInteger(from) && TYPE_SIZE(from) == TYPE_SIZE(to))))
    return std::nullopt;
  const std::optional<int64_t> value = ValueOf(r, move.operand2, uint16_t(at - 1));
  if (!value) return std::nullopt;
  return CUT_CONSTANT(*value, to);
}

LeftConstant LeftConstantMoves(const EXPR_RECORD& r, const VALUE_DESCRIPTOR& left) {
  const uint16_t save = left.op_index;
  if (left.kind != VD_TEMP || left.operand.kind != OK_DYN || save < 1 || save > r.op_count) return {};
  const OP_RECORD& move = r.operations[save];
  const TYPE_CODE type = left.operand.type;
  const bool plain_save = move.op_code == OP_MOVE && move.label == 0 && move.operand1.kind == OK_DYN &&
                          move.operand1.value == left.operand.value && move.operand1.type == type &&
                          move.operand3.kind == OK_NONE;
  if (!plain_save) return {};
  if (IsPlainConstant(move.operand2) && move.operand2.type == type) return {save, 1, WIDEN_CONSTANT(move.operand2)};
  if (const std::optional<int64_t> bit = KnownVariableRead(r, save)) return {save, 1, *bit};
  if (save < 2 || move.operand2.kind != OK_W) return {};
  const OP_RECORD& load = r.operations[save - 1];
  if (move.operand2.type == type && IsConstantIntoW(load, type)) return {uint16_t(save - 1), 2, WIDEN_CONSTANT(load.operand2)};
  // A bit read into W as a byte, widened into the temporary.
  if (load.operand1.kind == OK_W && load.operand1.type == move.operand2.type && load.operand2.type == TC_BIT)
    if (const std::optional<int64_t> bit = KnownVariableRead(r, uint16_t(save - 1))) return {uint16_t(save - 1), 2, *bit};
  return {};
}

// The current value is W holding a constant.
bool RightIsConstantInW(const EXPR_RECORD& r) {
  const OP_RECORD& last = r.operations[r.op_count];
  return r.op_count >= 2 && last.op_code == OP_NOP && last.label == 0 && last.operand1.kind == OK_W &&
         IsConstantIntoW(r.operations[r.op_count - 1], last.operand1.type);
}

// The current value when it is known: a constant just moved into W (in_w
// set: that move goes when the value is folded), or a known variable.
std::optional<int64_t> KnownCurrentValue(const EXPR_RECORD& r, bool& in_w) {
  in_w = RightIsConstantInW(r);
  return in_w ? WIDEN_CONSTANT(r.operations[r.op_count - 1].operand2) : ValueOf(r, r.operations[r.op_count].operand1);
}

// The type the run-time operation gives its result: a signed operand
// narrower than the other is extended to the other's size first, then the
// common type of the two.
TYPE_CODE RunTimeResultType(TYPE_CODE left, TYPE_CODE right) {
  if (IS_SIGNED_TYPE(right) && TYPE_SIZE(right) < TYPE_SIZE(left)) right = SIGNED_TYPE(UNSIGNED_TYPE_OF_SIZE(TYPE_SIZE(left)));
  if (TYPE_SIZE(left) < TYPE_SIZE(right) && IS_SIGNED_TYPE(left))
    left = SIGNED_TYPE(UNSIGNED_TYPE_OF_SIZE(TYPE_SIZE(right)));
  return COMMON_TYPE(left, right) == left ? left : right;
}

// Words of a shift of `size` bytes by a constant count, as the code
// generator forms it (bank selects left out): worked in the value's own
// register, or with the bytes moved from the source on the first rotate.
int ConstantShiftWords(int size, int count, bool in_place) {
  const int bytes = count / 8, bits = count % 8, kept = size - bytes;
  if (count >= 8 * size) return size;
  const int moves = in_place && bytes == 0 ? 0 : 2 * kept + bytes;
  if (bits == 0) return moves;
  if (count == 8 * size - 1) return size + 3;
  if (bits >= 4 && kept == 1) return size + bits;
  return moves + (in_place ? bits : bits - 1) * kept + (bits > 1 ? 2 : 1);
}

// Words of the counted loop a count held in a register takes: the value
// moved into place, the count into the counter and tested, one rotate per
// byte and the loop's step.
int CountedShiftWords(int size, bool in_place) { return (in_place ? 0 : 2 * size) + size + 9; }

// A known count in a variable: the shift by the constant is no longer
// than the loop over the count (a compound assignment shifts in place,
// where the loop costs least). The bytes shifted are as many as the
// run-time operation works on; the count keeps its type, and only its low
// byte counts.
bool IsKnownCountCheaper(OP_CODE op, const VALUE_DESCRIPTOR& left, const OPERAND_RECORD& right, int64_t count) {
  if (!IsShift(op) || !AreIntegers(left.operand, right)) return false;
  const int size = int(TYPE_SIZE(RunTimeResultType(AsReadType(left.operand.type), AsReadType(right.type))));
  if (size < 1 || size > 4) return false;
  return ConstantShiftWords(size, int(count & 0xFF), InPlaceUpdate()) <= CountedShiftWords(size, InPlaceUpdate());
}

bool UsingKnownValues() { return InStatement() && !KnownValueHooks().parser_without_known_values(); }

// Whether the parser may fold known values into the record here: inside
// an expression statement, at a value of its own (not a condition).
bool FoldingHere(const EXPR_RECORD& r) {
  return UsingKnownValues() && r.op_count != 0 && r.operations[r.op_count].op_code == OP_NOP &&
         r.operations[r.op_count].label == 0;
}

// The current value becomes the constant in W, typed as a run-time result
// of that type is: what reads it next sees the shape it saw before.
void PutValueInW(EXPR_RECORD& r, int64_t value, TYPE_CODE type) {
  OP_RECORD& move = LAST_OP(r);
  RESET_OP(move);
  move.op_code = OP_MOVE;
  move.operand1 = OPERAND_W_TYPED(type);
  move.operand2 = OPERAND_CONST_TYPED(int32_t(value), type);
  if (TYPE_SIZE(type) > 1) NEED_SCRATCH_FOR_WIDE_VALUES();
  NEW_OP_ON_RESULT(r);
}

}  // namespace carry

using carry::AsReadType;
using carry::Compute;
using carry::FoldingHere;
using carry::InPlaceUpdate;
using carry::InStatement;
using carry::IsAnnihilated;
using carry::IsCheaperInPlace;
using carry::IsFoldable;
using carry::IsKnownCountCheaper;
using carry::IsKnownOperandCheaper;
using carry::IsOneInstructionUpdate;
using carry::IsPlainInteger;
using carry::IsRightIdentity;
using carry::IsSelfCancelling;
using carry::IsShift;
using carry::IsUnchangedWideUpdate;
using carry::KnownCurrentValue;
using carry::PutValueInW;
using carry::RecordOps;
using carry::RightIsConstantInW;
using carry::RunTimeResultType;
using carry::UsingKnownValues;
using carry::ValueOf;

KnownValuesScope::KnownValuesScope() : saved_(InStatement()) { InStatement() = true; }
KnownValuesScope::~KnownValuesScope() { InStatement() = saved_; }

InPlaceUpdateScope::InPlaceUpdateScope() : saved_(InPlaceUpdate()) { InPlaceUpdate() = true; }
InPlaceUpdateScope::~InPlaceUpdateScope() { InPlaceUpdate() = saved_; }

bool USING_KNOWN_VALUES() { return UsingKnownValues(); }

std::optional<int64_t> KNOWN_CURRENT_VALUE(const EXPR_RECORD& r, bool& in_w) {
  in_w = false;
  if (!UsingKnownValues() || r.op_count == 0) return std::nullopt;
  const OP_RECORD& last = r.operations[r.op_count];
  if (last.op_code != OP_NOP || last.label != 0) return std::nullopt;
  return KnownCurrentValue(r, in_w);
}

std::optional<int64_t> KNOWN_OPERAND_VALUE(const EXPR_RECORD& r, const OPERAND_RECORD& o) {
  if (!UsingKnownValues()) return std::nullopt;
  return ValueOf(r, o);
}

bool FOLD_KNOWN_OPERANDS(EXPR_RECORD& r, const VALUE_DESCRIPTOR& left, OP_CODE op) {
  if (!FoldingHere(r) || !IsFoldable(op)) return false;
  const OPERAND_RECORD right = LAST_OP(r).operand1;
  if (left.kind == VD_PLAIN && left.operand.kind == OK_CONST && right.kind == OK_CONST)
    return false;  // the parser's own folding
  if (IsRightIdentity(op, right)) return false;  // x ^= 0 costs nothing as it stands
  const carry::LeftConstant left_moves = carry::LeftConstantMoves(r, left);
  std::optional<int64_t> a;
  if (left_moves.count != 0) a = left_moves.value;
  else if (left.kind == VD_PLAIN) a = ValueOf(r, left.operand);
  bool right_in_w = false;
  std::optional<int64_t> b = KnownCurrentValue(r, right_in_w);
  if ((!a || !b) && (IsSelfCancelling(op, left, right) || IsAnnihilated(op, left, right, a, b, right_in_w))) a = b = 0;
  if (!a && b && !right_in_w && right.kind == OK_VAR &&
      (IsKnownOperandCheaper(op, left, right) || IsKnownCountCheaper(op, left, right, *b))) {
    LAST_OP(r).operand1 = OPERAND_CONST_TYPED(int32_t(CUT_CONSTANT(*b, right.type)), right.type);
    return false;
  }
  if (!a || !b) return false;
  // A one-bit operand takes part as the byte (0 or 1) it is read as; a
  // shift works on unsigned operands (the value's sign is not spread).
  TYPE_CODE left_type = AsReadType(left.operand.type), right_type = AsReadType(right.type);
  if (IsShift(op)) {
    left_type = UNSIGNED_TYPE(left_type);
    right_type = UNSIGNED_TYPE(right_type);
    if (TYPE_SIZE(right_type) > TYPE_SIZE(left_type)) return false;
  }
  const TYPE_CODE type = RunTimeResultType(left_type, right_type);
  const std::optional<int64_t> result = Compute(op, *a, *b, type, right_type);
  if (!result || IsOneInstructionUpdate(op, left, right, *result) || IsCheaperInPlace(op, left, right, *result) ||
      (!right_in_w && IsUnchangedWideUpdate(left, *a, *result, type)))
    return false;
  if (right_in_w) --r.op_count;
  if (left_moves.count != 0) {
    // The moves that put the left constant into the temporary go.
    for (uint16_t n = 0; n < left_moves.count; ++n) REMOVE_OP(r, left_moves.first);
    FREE_TEMP(r, left.operand.value, left.operand.type);
  }
  PutValueInW(r, *result, type);
  return true;
}

bool FOLD_KNOWN_UNARY(EXPR_RECORD& r, OP_CODE op) {
  if (!FoldingHere(r) || (op != OP_SUB && op != OP_NOT)) return false;
  const TYPE_CODE type = LAST_OP(r).operand1.type;
  bool in_w = false;
  const std::optional<int64_t> value = KnownCurrentValue(r, in_w);
  if (!value || !IsPlainInteger(type)) return false;
  const int64_t result = CUT_CONSTANT(op == OP_SUB ? int64_t(0 - uint64_t(*value)) : ~*value, type);
  if (in_w) --r.op_count;
  PutValueInW(r, result, type);
  return true;
}

bool FOLD_KNOWN_CAST(EXPR_RECORD& r, TYPE_CODE type) {
  if (!FoldingHere(r) || !IsPlainInteger(type)) return false;
  const TYPE_CODE from = AsReadType(LAST_OP(r).operand1.type);
  bool in_w = false;
  const std::optional<int64_t> value = KnownCurrentValue(r, in_w);
  if (!value || !IsPlainInteger(from)) return false;
  // A variable read as another type of its size costs nothing as it stands.
  if (!in_w && LAST_OP(r).operand1.type != TC_BIT && TYPE_SIZE(from) == TYPE_SIZE(type)) return false;
  // Widening extends by the sign of the value's own type; narrowing keeps
  // the low bytes.
  const int64_t result = CUT_CONSTANT(VALUE_AS_TYPE(*value, from), type);
  if (in_w) --r.op_count;
  PutValueInW(r, result, type);
  return true;
}

bool FOLD_KNOWN_STORED_VALUE(EXPR_RECORD& r, TYPE_CODE type) {
  if (!FoldingHere(r) || !IsPlainInteger(type)) return false;
  const OPERAND_RECORD value = LAST_OP(r).operand1;
  if (!IsPlainInteger(value.type)) return false;
  if (value.kind != OK_VAR) return value.type != type && RightIsConstantInW(r) && FOLD_KNOWN_CAST(r, type);
  const std::span<const OP_RECORD> ops = RecordOps(r);
  const bool written = std::any_of(ops.begin(), ops.end(), [&](const OP_RECORD& op) {
    return op.op_code != OP_NOP && op.operand1.kind == OK_VAR && op.operand1.value == value.value;
  });
  const std::optional<int64_t> known = written ? std::nullopt : ValueOf(r, value);
  if (!known) return false;
  PutValueInW(r, CUT_CONSTANT(VALUE_AS_TYPE(*known, value.type), type), type);
  return true;
}

}  // namespace lusk
