#include "backend/kx_dead_locals.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_type_helpers.h"

namespace lusk {

namespace {

constexpr int32_t kStatusRegister = 3;

// Attributes that let something other than the function's own operations
// reach a variable's bytes, or make a read of it more than a read of RAM.
constexpr uint32_t kSharedOrSpecial =
    Attr(kAttrStatic) | Attr(kAttrExtern) | Attr(kAttrImport) | Attr(kAttrPtr) | Attr(kAttrConst) |
    Attr(kAttrArray) | Attr(kAttrRefs) | Attr(kAttrRefi) | Attr(kAttrVol) | Attr(kAttrGate) | Attr(kAttrUGate) |
    Attr(kAttrRegister) | Attr(kAttrReadOnly) | Attr(kAttrTypeM) | Attr(kAttrSeparate) | Attr(kAttrAl) |
    Attr(kAttrAll);

bool IsPlainIntegerOrBit(TYPE_CODE t) { return (t >= TC_BYTE && t <= TC_SDWORD) || t == TC_BIT; }

bool IsSymbol(int32_t n) { return n >= kFirstEntry && n <= SYMBOL_COUNT(); }

bool NotPlacedByTheProgram(uint32_t symbol) {
  return ENTRY(symbol).location == 0xFFFF && EXTRA(symbol).location_high == 0xFFFF;
}

// A variable #byte, #bit, #word or #locate puts on this one's bytes.
bool HasAliases(uint32_t symbol) {
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n)
    if ((ENTRY(n).attributes & Attr(kAttrAl)) && ENTRY(n).location == symbol) return true;
  return false;
}

// An automatic local or a parameter of the function (not static, placed,
// volatile, an array, pointer or reference, nor under another name): only
// the function's own operations name its bytes (a caller copies its
// arguments into the parameters before the call).
bool IsPrivateLocal(uint32_t symbol, uint16_t function) {
  const IDS_ENTRY& e = ENTRY(symbol);
  return (e.kind == kKindVar || e.kind == kKindPara) && (e.scope & 0x3FFF) == function && IsPlainIntegerOrBit(e.type) &&
         (e.attributes & kSharedOrSpecial) == 0 && NotPlacedByTheProgram(symbol) && !HasAliases(symbol);
}

// A variable whose read is a read of general-purpose RAM and nothing more:
// not volatile, and either placed by the allocator or #located on plain
// RAM of the part (no special register or mirror).
bool ReadHasNoEffect(int32_t symbol) {
  if (!IsSymbol(symbol)) return false;
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  if (e.attributes & (Attr(kAttrVol) | Attr(kAttrAl) | Attr(kAttrExtern) | Attr(kAttrImport))) return false;
  if (!(e.attributes & Attr(kAttrAll))) return NotPlacedByTheProgram(uint32_t(symbol));
  if (e.bits == 1) return false;
  bool single_bit = false;
  const uint32_t first = SYMBOL_LOCATION(uint32_t(symbol), single_bit);
  const uint32_t count = SYMBOL_BYTES(uint32_t(symbol));
  if (single_bit || count == 0) return false;
  for (uint32_t a = first; a < first + count; ++a)
    if (!GENERAL_PURPOSE_RAM(a)) return false;
  return true;
}

// Operand kinds whose value may be a symbol.
bool MayNameSymbol(OPERAND_KIND kind) {
  switch (kind) {
    case OK_NONE: case OK_CONST: case OK_ADDR: case OK_DYN: case OK_W: case OK_STR: case OK_LAB:
    case OK_INDIRECT_W: case OK_INDIRECT_DYN: case OK_DYN_ADDRESS: case OK_REGISTER:
      return false;
    default: return true;
  }
}

// Operations that compute their first operand from the others and do
// nothing else.
bool IsComputation(OP_CODE op) {
  switch (op) {
    case OP_MOVE: case OP_MOVE_SE: case OP_MOVE_PART: case OP_NOT: case OP_MUL: case OP_ADD: case OP_DIV:
    case OP_MOD: case OP_SUB: case OP_SHIFT_RIGHT: case OP_SHIFT_LEFT: case OP_LESS: case OP_GREATER:
    case OP_LESS_EQUAL: case OP_LESS_SIGNED: case OP_LESS_EQUAL_SIGNED: case OP_GREATER_EQUAL: case OP_EQUAL:
    case OP_NOT_EQUAL: case OP_EQUAL_ZERO: case OP_BIT_AND: case OP_XOR: case OP_BIT_OR: case OP_LOG_OR:
    case OP_LOG_AND: case OP_BIT_BIT: case OP_BIT_NBIT: case OP_BIT_COMP:
      return true;
    default: return false;
  }
}

// x++ or x-- of a variable, as a statement of its own.
bool IsStepInPlace(const OP_RECORD& op) {
  return (op.op_code == OP_INC || op.op_code == OP_DEC) && op.operand1.kind == OK_VAR && op.operand2.kind == OK_VAR &&
         op.operand1.value == op.operand2.value && op.operand1.offset == op.operand2.offset &&
         op.operand1.type == op.operand2.type && op.operand3.kind == OK_CONST;
}

// An operation that stores into the variable its first operand names and
// does nothing else.
bool IsStore(const OP_RECORD& op) {
  return op.operand1.kind == OK_VAR && (IsComputation(op.op_code) || IsStepInPlace(op));
}

bool IsStep(OP_CODE op) { return op == OP_INC || op == OP_DEC || op == OP_INC_POST || op == OP_DEC_POST; }

bool IsScratchOrStatus(const OPERAND_RECORD& o) {
  return o.kind == OK_ADDR && (o.value >= SCRATCH_ADDRESS_0 || o.value == kStatusRegister);
}

// A source whose read changes nothing: a constant, W and the scratch
// bytes, the status flags, a temporary, a variable on plain RAM.
bool IsQuietSource(const OPERAND_RECORD& o) {
  switch (o.kind) {
    case OK_NONE: case OK_CONST: case OK_W: case OK_DYN: return true;
    case OK_ADDR: return IsScratchOrStatus(o);
    case OK_VAR: return ReadHasNoEffect(o.value);
    default: return false;
  }
}

// Where a value lives between operations: W (with the scratch bytes that
// hold a wide W and the flags the last operation left) or temporary bytes.
struct Place {
  bool in_w = false;
  int32_t first = 0, count = 0;  // temporary bytes when not in W
};

int32_t SizeOf(const OPERAND_RECORD& o) { return o.type < TC_BYTE ? 1 : int32_t(TYPE_SIZE(o.type)); }

bool Touches(const OPERAND_RECORD& o, const Place& p) {
  if (p.in_w) return o.kind == OK_W || IsScratchOrStatus(o);
  switch (o.kind) {
    case OK_DYN: return o.value < p.first + p.count && p.first < o.value + SizeOf(o);
    case OK_INDIRECT_DYN: return o.value < p.first + p.count && p.first < o.value + 2;
    case OK_DYN_ADDRESS: return true;
    default: return false;
  }
}

bool ReadsTheFlags(const OP_RECORD& op) {
  if (op.op_code == OP_BIT_TEST || op.op_code == OP_NOT_BIT_TEST) return true;
  for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
    if (o->kind == OK_ADDR && o->value == kStatusRegister) return true;
  return false;
}

class DeadStores {
 public:
  DeadStores(PR_TYPE& ops, uint32_t count, uint16_t function)
      : ops_(ops), count_(count), function_(function), dropped_(count + 1, false) {}

  uint32_t Run() {
    const bool flow_known = FlowIsKnown();
    for (bool changed = true; changed;) {
      changed = false;
      FindLocals();
      if (locals_.empty()) break;
      if (flow_known) FollowLiveness();
      for (uint32_t i = 1; i <= count_; ++i) {
        if (dropped_[i] || !IsStore(ops_[i])) continue;
        const int n = LocalIndex(ops_[i].operand1.value);
        if (n < 0 || !IsDroppableStore(i)) continue;
        if (!never_read_[size_t(n)] && (!flow_known || IsLive(live_out_, i, n))) continue;
        Drop(i);
        if (flow_known) DropExpressionBefore(i);
        changed = true;
      }
    }
    uint32_t total = 0;
    for (uint32_t i = 1; i <= count_; ++i) {
      if (!dropped_[i]) continue;
      const uint16_t label = ops_[i].label;
      const uint32_t line = ops_[i].source_reference;
      ops_[i] = OP_RECORD{};
      ops_[i].label = label;
      ops_[i].source_reference = line;
      ++total;
    }
    return total;
  }

 private:
  // Every way on from each operation can be told: no inline assembly (it
  // may jump anywhere) and every label jumped to lies in the function.
  bool FlowIsKnown() {
    for (uint32_t i = 1; i <= count_; ++i)
      if (ops_[i].label != 0) at_label_[ops_[i].label] = i;
    for (uint32_t i = 1; i <= count_; ++i) {
      const OP_RECORD& op = ops_[i];
      if (op.op_code == OP_MACH_CODE) return false;
      for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
        if (o->kind == OK_LAB && !at_label_.count(uint16_t(o->value))) return false;
    }
    return true;
  }

  // The operations control may reach straight after operation `i`: the
  // next one, unless it is a plain GOTO, and every label it names.
  std::vector<uint32_t> Successors(uint32_t i) const {
    const OP_RECORD& op = ops_[i];
    std::vector<uint32_t> next;
    const bool only_jumps = op.op_code == OP_GOTO && op.operand1.kind == OK_LAB && op.operand2.kind == OK_NONE &&
                            op.operand3.kind == OK_NONE;
    if (!only_jumps && i < count_) next.push_back(i + 1);
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
      if (o->kind == OK_LAB) next.push_back(at_label_.at(uint16_t(o->value)));
    return next;
  }

  int LocalIndex(int32_t symbol) const {
    for (size_t n = 0; n < locals_.size(); ++n)
      if (int32_t(locals_[n]) == symbol) return int(n);
    return -1;
  }

  // The function's private locals its operations name only as variables
  // (whose address no operation takes, so no pointer reaches them), and
  // which of them no operation reads other than one that stores into the
  // local itself.
  void FindLocals() {
    std::set<uint32_t> named, read, reached;
    for (uint32_t i = 1; i <= count_; ++i) {
      if (dropped_[i]) continue;
      const OP_RECORD& op = ops_[i];
      const bool store = IsStore(op);
      for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
        if (!MayNameSymbol(o->kind) || !IsSymbol(o->value)) continue;
        named.insert(uint32_t(o->value));
        if (o->kind != OK_VAR) reached.insert(uint32_t(o->value));
        const bool into_itself = store && o->kind == OK_VAR && o->value == op.operand1.value;
        if (!into_itself) read.insert(uint32_t(o->value));
      }
    }
    locals_.clear();
    never_read_.clear();
    for (uint32_t symbol : named)
      if (!reached.count(symbol) && IsPrivateLocal(symbol, function_)) {
        locals_.push_back(symbol);
        never_read_.push_back(!read.count(symbol));
      }
  }

  // Whether the store writes every byte of the local (a part, a bit of a
  // byte, a MOVE PART leave the rest as it was).
  bool WritesAllOf(const OP_RECORD& op, uint32_t symbol) const {
    if (op.op_code == OP_MOVE_PART || op.operand1.offset != 0) return false;
    if (ENTRY(symbol).type == TC_BIT) return op.operand1.type == TC_BIT;
    return op.operand1.type >= TC_BYTE && op.operand1.bit == 0 &&
           uint32_t(SizeOf(op.operand1)) >= std::max<uint32_t>(SYMBOL_BYTES(symbol), TYPE_SIZE(ENTRY(symbol).type));
  }

  size_t Words() const { return (locals_.size() + 63) / 64; }

  bool IsLive(const std::vector<uint64_t>& sets, uint32_t i, int n) const {
    return (sets[i * Words() + size_t(n) / 64] & Bit(n)) != 0;
  }

  // Which locals may be read before they are written again, after each
  // operation: over every way control can go, loops included.
  void FollowLiveness() {
    const size_t words = Words();
    std::vector<uint64_t> use((count_ + 2) * words, 0), kill((count_ + 2) * words, 0);
    for (uint32_t i = 1; i <= count_; ++i) {
      if (dropped_[i]) continue;
      const OP_RECORD& op = ops_[i];
      const bool store = IsStore(op);
      for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
        if (!MayNameSymbol(o->kind)) continue;
        const int n = LocalIndex(o->value);
        if (n < 0) continue;
        if (o == &op.operand1 && store) {
          if (WritesAllOf(op, uint32_t(o->value))) kill[i * words + size_t(n) / 64] |= Bit(n);
        } else {
          use[i * words + size_t(n) / 64] |= Bit(n);
        }
      }
    }
    std::vector<std::vector<uint32_t>> successors(count_ + 1);
    for (uint32_t i = 1; i <= count_; ++i) successors[i] = Successors(i);
    live_in_.assign((count_ + 2) * words, 0);
    live_out_.assign((count_ + 2) * words, 0);
    for (bool changed = true; changed;) {
      changed = false;
      for (uint32_t i = count_; i >= 1; --i) {
        for (size_t w = 0; w < words; ++w) {
          uint64_t out = 0;
          for (uint32_t k : successors[i]) out |= live_in_[k * words + w];
          const uint64_t in = use[i * words + w] | (out & ~kill[i * words + w]);
          live_out_[i * words + w] = out;
          if (in != live_in_[i * words + w]) {
            live_in_[i * words + w] = in;
            changed = true;
          }
        }
      }
    }
  }

  static uint64_t Bit(int n) { return uint64_t(1) << (n % 64); }

  bool IsDroppableStore(uint32_t i) const {
    const OP_RECORD& op = ops_[i];
    if (!IsQuietSource(op.operand2) || !IsQuietSource(op.operand3)) return false;
    // A test of what the store left in the flags needs the store. W and
    // the temporaries change only by operations that name them first, so
    // what follows reads them as before.
    const uint32_t next = NextKept(i);
    return next > count_ || !ReadsTheFlags(ops_[next]);
  }

  uint32_t NextKept(uint32_t i) const {
    uint32_t k = i + 1;
    while (k <= count_ && dropped_[k]) ++k;
    return k;
  }

  // Whether the value a `size`-byte write left in `place` after operation
  // `from` may be read: following the operations that fall through, until
  // one writes the whole place again or the function ends. Any jump, call,
  // test or operation of another kind counts as a read.
  bool ReadLater(uint32_t from, const Place& place, int32_t size) const {
    // W written again since, as a value of this many bytes: a read of W
    // no wider reads that value. The temporary's bytes written again since.
    int32_t rewritten = 0;
    uint64_t rewritten_bytes = 0;
    const uint64_t all_bytes = place.count >= 64 ? ~uint64_t(0) : (uint64_t(1) << place.count) - 1;
    const auto bytes_of = [&](const OPERAND_RECORD& o) {
      uint64_t mask = 0;
      for (int32_t b = o.value; b < o.value + SizeOf(o); ++b)
        if (b >= place.first && b < place.first + place.count && b - place.first < 64) mask |= uint64_t(1) << (b - place.first);
      return mask;
    };
    const auto reads = [&](const OPERAND_RECORD& o) {
      if (!Touches(o, place)) return false;
      if (o.kind == OK_W) return SizeOf(o) > rewritten;
      if (o.kind == OK_DYN) return (bytes_of(o) & ~rewritten_bytes) != 0;
      return true;
    };
    for (uint32_t k = NextKept(from); k <= count_; k = NextKept(k)) {
      const OP_RECORD& op = ops_[k];
      if (op.op_code == OP_NOP) {
        if (op.operand1.kind != OK_NONE || op.operand2.kind != OK_NONE || op.operand3.kind != OK_NONE) return true;
        continue;
      }
      if (op.op_code == OP_FUNCTION) {
        k = AfterTheCall(k, place);
        if (k == 0) return true;
        if (place.in_w && ops_[k].operand1.kind == OK_W) rewritten = std::max(rewritten, SizeOf(ops_[k].operand1));
        if (place.in_w && rewritten >= size) return false;
        continue;
      }
      // The function ends: nothing but the value returned is read.
      if (op.op_code == OP_RETURN) return reads(op.operand1) || reads(op.operand2) || reads(op.operand3);
      // A step in place names what it reads and writes; a post step leaves
      // the old value in W.
      const bool post_step = op.op_code == OP_INC_POST || op.op_code == OP_DEC_POST;
      if (IsStep(op.op_code) && !(post_step && place.in_w)) {
        if (Touches(op.operand1, place) || Touches(op.operand2, place) || Touches(op.operand3, place)) return true;
        continue;
      }
      if (!IsComputation(op.op_code)) return true;
      if (reads(op.operand2) || reads(op.operand3)) return true;
      if (place.in_w && op.operand1.kind == OK_W) rewritten = std::max(rewritten, SizeOf(op.operand1));
      if (!place.in_w && op.operand1.kind == OK_DYN) rewritten_bytes |= bytes_of(op.operand1);
      if (place.in_w ? rewritten >= size : rewritten_bytes == all_bytes) {
        const uint32_t after = NextKept(k);
        return place.in_w && after <= count_ && ReadsTheFlags(ops_[after]);
      }
      if (op.operand1.kind != OK_W && op.operand1.kind != OK_DYN && Touches(op.operand1, place)) return true;
    }
    return false;
  }

  // The END FUNC of the call at `call` when the marks of its arguments
  // between them do not name `place`; 0 when they do or the call has
  // another form. The callee leaves its result in W; the temporaries are
  // the caller's own.
  uint32_t AfterTheCall(uint32_t call, const Place& place) const {
    for (uint32_t k = NextKept(call); k <= count_; k = NextKept(k)) {
      const OP_RECORD& op = ops_[k];
      if (op.label != 0) return 0;
      if (op.op_code == OP_END_FUNC) return k;
      if (op.op_code != OP_NOP) return 0;
      for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
        if (Touches(*o, place)) return 0;
    }
    return 0;
  }

  // The operation before `i` in straight-line code that last wrote a place
  // `i` reads; 0 when a label, a jump or another kind of operation comes
  // first.
  uint32_t Producer(uint32_t i, const Place& place) const {
    for (uint32_t j = i; j-- > 1;) {
      if (ops_[j + 1].label != 0) return 0;
      if (dropped_[j]) continue;
      const OP_RECORD& op = ops_[j];
      if (op.op_code == OP_NOP && op.operand1.kind == OK_NONE && op.operand2.kind == OK_NONE &&
          op.operand3.kind == OK_NONE)
        continue;
      if (!IsComputation(op.op_code)) return 0;
      if (Touches(op.operand1, place)) return j;
    }
    return 0;
  }

  // A computation into W or a temporary that nothing but dropped
  // operations read.
  bool IsDeadComputation(uint32_t j) const {
    const OP_RECORD& op = ops_[j];
    if (!IsComputation(op.op_code) || !IsQuietSource(op.operand2) || !IsQuietSource(op.operand3)) return false;
    Place place;
    if (op.operand1.kind == OK_W) {
      place.in_w = true;
    } else if (op.operand1.kind == OK_DYN) {
      place.first = op.operand1.value;
      place.count = SizeOf(op.operand1);
    } else {
      return false;
    }
    return !ReadLater(j, place, SizeOf(op.operand1));
  }

  // An operation that can be part of an expression: it computes W or a
  // temporary from quiet sources, tests, jumps or marks where the arms of a
  // ?: join.
  static bool IsPartOfAnExpression(const OP_RECORD& op) {
    switch (op.op_code) {
      case OP_NOP:
        return op.operand2.kind == OK_NONE && op.operand3.kind == OK_NONE &&
               (op.operand1.kind == OK_NONE || op.operand1.kind == OK_W);
      case OP_GOTO:
        return op.operand1.kind == OK_LAB && op.operand2.kind == OK_NONE && op.operand3.kind == OK_NONE;
      case OP_BIT_TEST: case OP_NOT_BIT_TEST:
        return IsQuietSource(op.operand1) && op.operand2.kind == OK_LAB && op.operand3.kind == OK_LAB;
      default:
        return IsComputation(op.op_code) && (op.operand1.kind == OK_W || op.operand1.kind == OK_DYN) &&
               IsQuietSource(op.operand2) && IsQuietSource(op.operand3);
    }
  }

  // Operations first..i-1 form an expression whose result only store `i`
  // took: they do not start with the test of a comparison left before
  // them, every jump in them goes forward to a label among them or at `i`,
  // so control leaves them only into `i`, and nothing after `i` reads what
  // they leave in W or the temporaries.
  bool IsClosedExpression(uint32_t first, uint32_t i) const {
    // A test belongs to the comparison before it.
    while (first < i && dropped_[first]) ++first;
    if (first < i && (ops_[first].op_code == OP_BIT_TEST || ops_[first].op_code == OP_NOT_BIT_TEST)) return false;
    int32_t w_size = 0;
    bool in_call = false;
    for (uint32_t k = first; k < i; ++k) {
      if (dropped_[k]) continue;
      const OP_RECORD& op = ops_[k];
      // A call goes whole or not at all: FUNCTION, the marks, END FUNC.
      if (op.op_code == OP_FUNCTION) in_call = true;
      if (op.op_code == OP_END_FUNC && !in_call) return false;
      if (op.op_code == OP_END_FUNC) in_call = false;
      if (op.op_code == OP_NOP && !in_call && !IsPartOfAnExpression(op)) return false;
      for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
        if (o->kind != OK_LAB) continue;
        const uint32_t target = at_label_.at(uint16_t(o->value));
        if (target <= k || target > i) return false;
      }
      if (op.operand1.kind == OK_W) w_size = std::max(w_size, SizeOf(op.operand1));
      if (op.operand1.kind == OK_DYN && ReadLater(i, Place{false, op.operand1.value, SizeOf(op.operand1)}, 0))
        return false;
    }
    return !in_call && (w_size == 0 || !ReadLater(i, Place{true, 0, 0}, w_size));
  }

  // The FUNCTION operation of a call that ends at END FUNC `end` when it
  // calls a multiply or divide routine of the library (which only computes
  // its result) and the marks of its arguments read quietly; 0 otherwise.
  uint32_t ArithmeticCallEndingAt(uint32_t end) const {
    if (ops_[end].op_code != OP_END_FUNC || ops_[end].label != 0 || dropped_[end]) return 0;
    for (uint32_t k = end; k-- > 1;) {
      const OP_RECORD& op = ops_[k];
      if (op.op_code == OP_FUNCTION) return CallsArithmeticRoutine(op) ? k : 0;
      if (dropped_[k] || op.op_code != OP_NOP || op.label != 0 || !IsQuietSource(op.operand1) ||
          op.operand2.kind != OK_NONE || op.operand3.kind != OK_NONE)
        return 0;
    }
    return 0;
  }

  static bool CallsArithmeticRoutine(const OP_RECORD& call) {
    const OPERAND_RECORD& callee = call.operand3;
    if (callee.kind != OK_VAR || callee.bit == 1 || !IsSymbol(callee.value) ||
        ENTRY(uint32_t(callee.value)).kind != kKindProc)
      return false;
    const std::string name = SYMBOL_NAME_TEXT(uint16_t(callee.value));
    return name.rfind("@MUL", 0) == 0 || name.rfind("@DIV", 0) == 0;
  }

  // Drops the expression that fed dropped store `i`, as much of it as
  // forms a closed expression.
  void DropExpressionBefore(uint32_t i) {
    constexpr uint32_t kLongestExpression = 128;
    uint32_t first = i;
    while (first > 1 && i - first < kLongestExpression) {
      if (dropped_[first - 1] || IsPartOfAnExpression(ops_[first - 1])) {
        --first;
        continue;
      }
      const uint32_t call = ArithmeticCallEndingAt(first - 1);
      if (call == 0) break;
      first = call;
    }
    while (first < i && !IsClosedExpression(first, i)) ++first;
    for (uint32_t k = first; k < i; ++k)
      if (!dropped_[k]) Drop(k);
  }

  void Drop(uint32_t i) {
    dropped_[i] = true;
    const OP_RECORD op = ops_[i];
    for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3}) {
      Place place;
      if (o->kind == OK_W || IsScratchOrStatus(*o)) {
        place.in_w = true;
      } else if (o->kind == OK_DYN) {
        place.first = o->value;
        place.count = SizeOf(*o);
      } else {
        continue;
      }
      const uint32_t j = Producer(i, place);
      if (j != 0 && !dropped_[j] && IsDeadComputation(j)) Drop(j);
    }
  }

  PR_TYPE& ops_;
  uint32_t count_;
  uint16_t function_;
  std::vector<bool> dropped_;
  std::map<uint16_t, uint32_t> at_label_;
  std::vector<uint32_t> locals_;
  std::vector<bool> never_read_;
  std::vector<uint64_t> live_in_, live_out_;
};

}  // namespace

uint32_t DROP_STORES_NOBODY_READS(PR_TYPE& ops, uint32_t count, uint16_t function) {
  if (function == 0 || count + 1 > ops.size()) return 0;
  return DeadStores(ops, count, function).Run();
}

}  // namespace lusk
