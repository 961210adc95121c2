#include "frontend/kx_const_prop.h"

#include <map>
#include <optional>

#include "frontend/kx_chips.h"
#include "frontend/kx_expr_parse.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"

namespace lusk {
namespace {

// What a plain local variable holds: its value cut to its type.
using KnownValues = std::map<int32_t, int32_t>;

KnownValues& Known() {
  static KnownValues known;
  return known;
}

bool& InStatement() {
  static bool in_statement = false;
  return in_statement;
}

bool IsPlainInteger(TYPE_CODE t) { return t >= TC_BYTE && t <= TC_SDWORD; }

// Attributes that make a variable more than a plain byte group of its own:
// shared with other code or hardware, an alias, a place in program memory.
constexpr uint32_t kNotPlain = Attr(kAttrExtern) | Attr(kAttrImport) | Attr(kAttrPtr) | Attr(kAttrConst) |
                               Attr(kAttrArray) | Attr(kAttrRefs) | Attr(kAttrRefi) | Attr(kAttrVol) |
                               Attr(kAttrGate) | Attr(kAttrUGate) | Attr(kAttrRegister) | Attr(kAttrReadOnly) |
                               Attr(kAttrTypeM) | Attr(kAttrSeparate);

// A variable of the function being compiled, not placed by the program
// (#locate, #byte), of a plain integer type.
bool IsTrackedVariable(int32_t symbol) {
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return false;
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  const uint16_t function = CURRENT_SCOPE() & 0x3FFF;
  return e.kind == kKindVar && IsPlainInteger(e.type) && (e.attributes & kNotPlain) == 0 && function != 0 &&
         (e.scope & 0x3FFF) == function && e.location == 0xFFFF && EXTRA(uint32_t(symbol)).location_high == 0xFFFF;
}

// The whole variable, as declared (not a member, a byte or a bit of it).
bool IsWholeVariable(const OPERAND_RECORD& o) {
  return o.kind == OK_VAR && o.offset == 0 && o.bit == 0 && IsTrackedVariable(o.value) &&
         o.type == ENTRY(uint32_t(o.value)).type;
}

// A constant whose stored value agrees with its type (a byte constant of
// -1 does not: read as a byte it is 255, its wider bytes say -1).
bool IsPlainConstant(const OPERAND_RECORD& o) {
  return o.kind == OK_CONST && IsPlainInteger(o.type) && CUT_CONSTANT(WIDEN_CONSTANT(o), o.type) == o.value;
}

bool IsScratch(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0; }

// Operations whose only effect is on their first operand.
bool IsPlainOperation(OP_CODE op) {
  switch (op) {
    case OP_NOP: case OP_MOVE: case OP_MOVE_SE: case OP_MOVE_PART: case OP_NOT: case OP_BIT_TEST:
    case OP_NOT_BIT_TEST: case OP_GOTO: case OP_ADD: case OP_SUB: case OP_SHIFT_RIGHT: case OP_SHIFT_LEFT:
    case OP_LESS: case OP_GREATER: case OP_LESS_EQUAL: case OP_LESS_SIGNED: case OP_LESS_EQUAL_SIGNED:
    case OP_GREATER_EQUAL: case OP_EQUAL: case OP_NOT_EQUAL: case OP_EQUAL_ZERO: case OP_BIT_AND: case OP_XOR:
    case OP_BIT_OR: case OP_LOG_OR: case OP_LOG_AND: case OP_BIT_BIT: case OP_BIT_NBIT: case OP_BIT_COMP:
      return true;
    default: return false;
  }
}

// Where an operation may write: W, a temporary, a scratch byte or a
// variable named by the operand. Anything else (through a pointer, a fixed
// register, a space) may reach any variable.
bool IsPlainDestination(const OPERAND_RECORD& o) {
  switch (o.kind) {
    case OK_NONE: case OK_CONST: case OK_W: case OK_DYN: case OK_LAB: case OK_VAR: return true;
    default: return IsScratch(o);
  }
}

// Follows operations over a set of known values. A store of a constant
// (also through W, as a folded operation leaves it) makes the variable
// known; every other write forgets what it may touch.
class Follower {
 public:
  explicit Follower(KnownValues& known) : known_(known) {}

  void Follow(const OP_RECORD& op) {
    if (op.label != 0 || !IsPlainOperation(op.op_code) || !IsPlainDestination(op.operand1)) return ForgetAll();
    // A NOP only holds a value; every other operation writes its first operand.
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
      if ((o->kind == OK_VAR && o == &op.operand1 && op.op_code != OP_NOP) || o->kind == OK_VAR_ADDRESS)
        known_.erase(o->value);
    const std::optional<int64_t> stored = StoredConstant(op);
    w_.reset();
    if (op.op_code == OP_MOVE && op.operand1.kind == OK_W && IsPlainConstant(op.operand2)) {
      w_ = WIDEN_CONSTANT(op.operand2);
      w_type_ = op.operand2.type;
    }
    if (stored && IsWholeVariable(op.operand1)) known_[op.operand1.value] = CUT_CONSTANT(*stored, op.operand1.type);
  }

 private:
  void ForgetAll() {
    known_.clear();
    w_.reset();
  }

  // The constant a MOVE stores, where its bytes are the constant's own:
  // the source is no narrower than the destination or no sign is spread.
  std::optional<int64_t> StoredConstant(const OP_RECORD& op) const {
    if (op.op_code != OP_MOVE || op.operand3.kind != OK_NONE) return std::nullopt;
    const OPERAND_RECORD& source = op.operand2;
    if (IsPlainConstant(source)) return WIDEN_CONSTANT(source);
    if (source.kind == OK_W && w_ && source.type == w_type_ && TYPE_SIZE(source.type) >= TYPE_SIZE(op.operand1.type))
      return w_;
    return std::nullopt;
  }

  KnownValues& known_;
  std::optional<int64_t> w_;
  TYPE_CODE w_type_ = 0;
};

// The value of an operand the parser holds, when it is known: a constant,
// or a tracked variable known before the record and not written by the
// record's operations so far.
std::optional<int64_t> ValueOf(const EXPR_RECORD& r, const OPERAND_RECORD& o) {
  if (IsPlainConstant(o)) return WIDEN_CONSTANT(o);
  if (!IsWholeVariable(o)) return std::nullopt;
  KnownValues known = Known();
  Follower follower(known);
  for (uint16_t i = 1; i <= r.op_count && i < r.operations.size(); ++i) follower.Follow(r.operations[i]);
  const auto found = known.find(o.value);
  if (found == known.end()) return std::nullopt;
  return found->second;
}

bool IsFoldable(OP_CODE op) {
  switch (op) {
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_BIT_AND: case OP_XOR: case OP_BIT_OR:
      return true;
    default: return false;
  }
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

// a op b in the result type; nothing for a division by zero.
std::optional<int64_t> Compute(OP_CODE op, int64_t a, int64_t b, TYPE_CODE type) {
  a = CUT_CONSTANT(a, type);
  b = CUT_CONSTANT(b, type);
  if (!IS_SIGNED_TYPE(type)) {
    a = int64_t(uint32_t(a)) & ((int64_t(1) << (8 * TYPE_SIZE(type))) - 1);
    b = int64_t(uint32_t(b)) & ((int64_t(1) << (8 * TYPE_SIZE(type))) - 1);
  }
  const uint64_t ua = uint64_t(a), ub = uint64_t(b);
  switch (op) {
    case OP_ADD: return CUT_CONSTANT(int64_t(ua + ub), type);
    case OP_SUB: return CUT_CONSTANT(int64_t(ua - ub), type);
    case OP_MUL: return CUT_CONSTANT(int64_t(ua * ub), type);
    case OP_BIT_AND: return CUT_CONSTANT(int64_t(ua & ub), type);
    case OP_XOR: return CUT_CONSTANT(int64_t(ua ^ ub), type);
    case OP_BIT_OR: return CUT_CONSTANT(int64_t(ua | ub), type);
    case OP_DIV:
      if (b == 0) return std::nullopt;
      return CUT_CONSTANT(a / b, type);
    case OP_MOD:
      if (b == 0) return std::nullopt;
      return CUT_CONSTANT(a % b, type);
    default: return std::nullopt;
  }
}

}  // namespace

KnownValuesScope::KnownValuesScope() : saved_(InStatement()) { InStatement() = true; }
KnownValuesScope::~KnownValuesScope() { InStatement() = saved_; }

void FORGET_KNOWN_VALUES() { Known().clear(); }

void FOLLOW_COMMITTED_OPS(const std::vector<OP_RECORD>& ops, bool function_start) {
  if (function_start) FORGET_KNOWN_VALUES();
  Follower follower(Known());
  for (const OP_RECORD& op : ops) follower.Follow(op);
}

bool FOLD_KNOWN_OPERANDS(EXPR_RECORD& r, const VALUE_DESCRIPTOR& left, OP_CODE op) {
  const expr::ParseState& state = expr::S();
  if (!InStatement() || state.constant_only || state.preprocessor_mode || state.skipping || !IsFoldable(op)) return false;
  if (left.kind != VD_PLAIN || r.op_count == 0 || LAST_OP(r).op_code != OP_NOP || LAST_OP(r).label != 0) return false;
  const OPERAND_RECORD& right = LAST_OP(r).operand1;
  if (left.operand.kind == OK_CONST && right.kind == OK_CONST) return false;  // the parser's own folding
  const std::optional<int64_t> a = ValueOf(r, left.operand), b = ValueOf(r, right);
  if (!a || !b) return false;
  const TYPE_CODE type = RunTimeResultType(left.operand.type, right.type);
  const std::optional<int64_t> result = Compute(op, *a, *b, type);
  if (!result) return false;
  OP_RECORD& move = LAST_OP(r);
  RESET_OP(move);
  move.op_code = OP_MOVE;
  move.operand1 = OPERAND_W_TYPED(type);
  move.operand2 = OPERAND_CONST_TYPED(int32_t(*result), type);
  if (TYPE_SIZE(type) > 1) NEED_EXTRA_SCRATCH();
  NEW_OP_ON_RESULT(r);
  return true;
}

}  // namespace lusk
