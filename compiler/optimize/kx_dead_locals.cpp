#include "optimize/kx_dead_locals.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_type_helpers.h"
#include "ins/kx_ins.h"

namespace lusk {

namespace {

constexpr int32_t kIndfRegister = 0;
constexpr int32_t kStatusRegister = 3;
constexpr int32_t kFsrRegister = 4;
// Code-generation directives (OP_CGEN's second operand).
constexpr int32_t kBankDirective = 1;
constexpr int32_t kShiftCounter = 2;
constexpr int32_t kBankForgotten = 5;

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

// A variable #located on some of this one's bytes.
bool SharesBytesWithAnother(uint32_t symbol) {
  bool single_bit = false;
  const uint32_t first = SYMBOL_LOCATION(symbol, single_bit);
  const uint32_t count = SYMBOL_BYTES(symbol);
  if (NotPlacedByTheProgram(symbol)) return false;
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n) {
    if (n == symbol || ENTRY(n).kind != kKindVar || NotPlacedByTheProgram(n)) continue;
    bool bit = false;
    const uint32_t at = SYMBOL_LOCATION(n, bit);
    const uint32_t bytes = std::max<uint32_t>(SYMBOL_BYTES(n), 1);
    if (at < first + count && first < at + bytes) return true;
  }
  return false;
}

// An automatic local or a parameter of the function (not static, placed,
// volatile, an array, pointer or reference; whether it is under another
// name the caller asks apart): only the function's own operations name its
// bytes (a caller copies its arguments into the parameters before the call).
bool IsOwnAutomatic(uint32_t symbol, uint16_t function) {
  const IDS_ENTRY& e = ENTRY(symbol);
  return (e.kind == kKindVar || e.kind == kKindPara) && (e.scope & 0x3FFF) == function && IsPlainIntegerOrBit(e.type) &&
         (e.attributes & kSharedOrSpecial) == 0 && NotPlacedByTheProgram(symbol);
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

bool IsStatus(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == kStatusRegister; }

// The indirect address register and the register it reaches.
bool IsFsr(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == kFsrRegister; }
bool IsIndf(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == kIndfRegister; }

// Computations whose code may leave the flags as they were (a move of a
// constant, a bit copy).
bool SetsNoFlags(OP_CODE op) {
  return op == OP_MOVE || op == OP_MOVE_SE || op == OP_MOVE_PART || op == OP_BIT_BIT || op == OP_BIT_NBIT ||
         op == OP_BIT_COMP;
}

bool IsTest(const OP_RECORD& op) { return op.op_code == OP_BIT_TEST || op.op_code == OP_NOT_BIT_TEST; }

bool IsPlainGoto(const OP_RECORD& op) {
  return op.op_code == OP_GOTO && op.operand1.kind == OK_LAB && op.operand2.kind == OK_NONE &&
         op.operand3.kind == OK_NONE;
}

// A bank select, or the temporary byte the next shift counts in (the shift
// writes it before it reads it): code-generation directives that read no
// value.
bool IsDirective(const OP_RECORD& op) {
  return op.op_code == OP_CGEN && op.label == 0 && op.operand2.kind == OK_CONST &&
         (op.operand2.value == kBankDirective || op.operand2.value == kShiftCounter ||
          op.operand2.value == kBankForgotten);
}

// The operations of a switch: the selector, then its cases and default.
bool IsDispatch(OP_CODE op) { return op == OP_SWITCH || op == OP_CASE || op == OP_DEFAULT; }

bool IsStep(OP_CODE op) { return op == OP_INC || op == OP_DEC || op == OP_INC_POST || op == OP_DEC_POST; }

bool IsScratchOrStatus(const OPERAND_RECORD& o) {
  return o.kind == OK_ADDR && (o.value >= SCRATCH_ADDRESS_0 || o.value == kStatusRegister);
}

// An instruction written out in line that works on W, the scratch bytes
// and the flags alone and goes straight on (a byte multiplied by a
// constant): part of an expression like a computation into W.
bool IsScratchInstruction(const OP_RECORD& op) {
  if (op.op_code != OP_MACH_CODE || op.label != 0 || op.operand2.kind != OK_CONST) return false;
  const int32_t code = op.operand2.value;
  return (code == IC_MOVWF || code == IC_ADDWF_F || code == IC_ADDWF_W || code == IC_RLF_F || code == IC_RLF_W ||
          code == IC_BCF) &&
         IsScratchOrStatus(op.operand3);
}

// A source whose read changes nothing: a constant, W and the scratch
// bytes, the status flags, a temporary, a variable on plain RAM.
bool IsQuietSource(const OPERAND_RECORD& o) {
  switch (o.kind) {
    case OK_NONE: case OK_CONST: case OK_W: case OK_DYN: case OK_VAR_ADDRESS: return true;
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
  bool fsr = false;              // the indirect address register
};

int32_t SizeOf(const OPERAND_RECORD& o) { return o.type < TC_BYTE ? 1 : int32_t(TYPE_SIZE(o.type)); }

bool Touches(const OPERAND_RECORD& o, const Place& p) {
  if (p.fsr) return IsFsr(o) || IsIndf(o) || o.kind == OK_INDIRECT_W || o.kind == OK_INDIRECT_DYN;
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
  DeadStores(PR_TYPE& ops, uint32_t count, uint16_t function, bool widened)
      : ops_(ops), count_(count), function_(function), widened_(widened), dropped_(count + 1, false) {}

  uint32_t Run() {
    flow_known_ = FlowIsKnown();
    const bool flow_known = flow_known_;
    if (flow_known && widened_) DropWhatNothingReaches();
    for (bool changed = true; changed;) {
      changed = widened_ && DropGlobalsWrittenAgain();
      FindLocals();
      if (locals_.empty()) {
        if (changed) continue;
        break;
      }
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
      if (op.op_code == OP_MACH_CODE && !IsScratchInstruction(op)) return false;
      for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
        if (o->kind == OK_LAB && !at_label_.count(uint16_t(o->value))) return false;
    }
    return true;
  }

  // Stores into a plain global that straight code writes whole again
  // before anything can read it: between them no label, jump, call,
  // access through FSR or read of the global.
  bool DropGlobalsWrittenAgain() {
    bool dropped = false;
    for (uint32_t i = 1; i <= count_; ++i) {
      const OP_RECORD& op = ops_[i];
      if (dropped_[i] || !IsStore(op) || op.operand1.offset != 0 || !IsPlainGlobal(op.operand1.value) ||
          !IsDroppableStore(i) || !WrittenAgainFirst(i, uint32_t(op.operand1.value)))
        continue;
      Drop(i);
      if (flow_known_) DropExpressionBefore(i);
      dropped = true;
    }
    return dropped;
  }

  // A global or static variable whose bytes only its own name reaches and
  // whose read is a read of plain RAM (#located there or placed by the
  // allocator).
  bool IsPlainGlobal(int32_t symbol) const {
    if (!IsSymbol(symbol) || !ReadHasNoEffect(symbol)) return false;
    const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
    const bool global = (e.scope & 0x3FFF) == 0 || (e.attributes & Attr(kAttrStatic));
    return e.kind == kKindVar && global && IsPlainIntegerOrBit(e.type) &&
           (e.attributes & kSharedOrSpecial & ~(Attr(kAttrStatic) | Attr(kAttrAll))) == 0 &&
           !HasAliases(uint32_t(symbol)) &&
           !SharesBytesWithAnother(uint32_t(symbol));
  }

  // A variable #byte, #bit, #word or #locate puts on this one's bytes. The
  // pass changes no symbol, so one look over the table serves all of it.
  bool HasAliases(uint32_t symbol) const {
    if (!aliased_) {
      aliased_.emplace();
      for (uint16_t n : ALIAS_ENTRIES()) aliased_->push_back(ENTRY(n).location);
      std::sort(aliased_->begin(), aliased_->end());
    }
    return std::binary_search(aliased_->begin(), aliased_->end(), symbol);
  }

  // Operation `i`'s store into `symbol` is written whole again by a later
  // operation of the same straight stretch before anything reads it.
  bool WrittenAgainFirst(uint32_t i, uint32_t symbol) const {
    const auto names = [&](const OPERAND_RECORD& o) { return MayNameSymbol(o.kind) && o.value == int32_t(symbol); };
    const auto indirect = [](const OPERAND_RECORD& o) {
      return IsIndf(o) || IsFsr(o) || o.kind == OK_INDIRECT_W || o.kind == OK_INDIRECT_DYN;
    };
    for (uint32_t k = i + 1; k <= count_; ++k) {
      if (dropped_[k]) continue;
      const OP_RECORD& op = ops_[k];
      if (op.label != 0) return false;
      if (IsDirective(op)) continue;
      if (op.op_code == OP_NOP && op.operand1.kind == OK_NONE && op.operand2.kind == OK_NONE &&
          op.operand3.kind == OK_NONE)
        continue;
      const bool step = IsStep(op.op_code) && !(op.op_code == OP_INC_POST || op.op_code == OP_DEC_POST);
      if (!IsComputation(op.op_code) && !step) return false;
      if (indirect(op.operand1) || indirect(op.operand2) || indirect(op.operand3)) return false;
      if (names(op.operand2) || names(op.operand3)) return false;
      if (names(op.operand1)) return !step && IsComputation(op.op_code) && WritesAllOf(op, symbol);
    }
    return false;
  }

  // Operations no way from the function's start reaches (after a jump,
  // before a label only they jump to): a stretch of them goes when it
  // holds only computations, tests, jumps, steps, whole calls and bank
  // directives. Their labels and the directives stay (a bank forgotten
  // before a case label tells the code generator what the dispatch
  // leaves there).
  void DropWhatNothingReaches() {
    std::vector<bool> reached(count_ + 2, false);
    std::vector<uint32_t> to_visit{1};
    while (!to_visit.empty()) {
      const uint32_t k = to_visit.back();
      to_visit.pop_back();
      if (k > count_ || reached[k]) continue;
      reached[k] = true;
      for (uint32_t next : Successors(k)) to_visit.push_back(next);
    }
    for (uint32_t first = 1; first <= count_;) {
      if (reached[first]) {
        ++first;
        continue;
      }
      uint32_t end = first;
      int open_calls = 0;
      bool droppable = true;
      for (; end <= count_ && !reached[end]; ++end) {
        const OP_RECORD& op = ops_[end];
        if (op.op_code == OP_FUNCTION) ++open_calls;
        if (op.op_code == OP_END_FUNC && --open_calls < 0) droppable = false;
        if (!IsComputation(op.op_code) && !IsStep(op.op_code) && !IsTest(op) && op.op_code != OP_GOTO &&
            op.op_code != OP_NOP && op.op_code != OP_FUNCTION && op.op_code != OP_END_FUNC && !IsDirective(op))
          droppable = false;
      }
      if (droppable && open_calls == 0)
        for (uint32_t k = first; k < end; ++k) dropped_[k] = !IsDirective(ops_[k]);
      first = end;
    }
  }

  // The operations control may reach straight after one operation: at most
  // the next one and a label for each operand.
  struct NextOps {
    std::array<uint32_t, 4> at{};
    uint8_t count = 0;
    const uint32_t* begin() const { return at.data(); }
    const uint32_t* end() const { return at.data() + count; }
  };

  // The operations control may reach straight after operation `i`: the
  // next one, unless it is a plain GOTO, and every label it names.
  NextOps Successors(uint32_t i) const {
    const OP_RECORD& op = ops_[i];
    NextOps next;
    if (!IsPlainGoto(op) && i < count_) next.at[next.count++] = i + 1;
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
      if (o->kind == OK_LAB) next.at[next.count++] = at_label_.at(uint16_t(o->value));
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
    std::vector<uint32_t>& named = named_;
    std::vector<uint32_t>& read = read_;
    std::vector<uint32_t>& reached = reached_;
    for (std::vector<uint32_t>* symbols : {&named, &read, &reached}) {
      symbols->clear();
      symbols->reserve(3 * size_t(count_));
    }
    for (uint32_t i = 1; i <= count_; ++i) {
      if (dropped_[i]) continue;
      const OP_RECORD& op = ops_[i];
      const bool store = IsStore(op);
      for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
        if (!MayNameSymbol(o->kind) || !IsSymbol(o->value)) continue;
        named.push_back(uint32_t(o->value));
        if (o->kind != OK_VAR) reached.push_back(uint32_t(o->value));
        const bool into_itself = store && o->kind == OK_VAR && o->value == op.operand1.value;
        if (!into_itself) read.push_back(uint32_t(o->value));
      }
    }
    for (std::vector<uint32_t>* symbols : {&named, &read, &reached}) std::sort(symbols->begin(), symbols->end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    locals_.clear();
    never_read_.clear();
    for (uint32_t symbol : named)
      if (!std::binary_search(reached.begin(), reached.end(), symbol) && IsOwnAutomatic(symbol, function_) &&
          !HasAliases(symbol)) {
        locals_.push_back(symbol);
        never_read_.push_back(!std::binary_search(read.begin(), read.end(), symbol));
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
    std::vector<NextOps> successors(count_ + 1);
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
    if (!IsQuiet(op.operand2) || !IsQuiet(op.operand3)) return false;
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
  // `from` may be read: following every way control can go on, each way
  // until an operation writes the whole place again or the function ends.
  // A call, an operation of another kind, and any jump when the function's
  // flow is not known count as a read.
  bool ReadLater(uint32_t from, const Place& place, int32_t size) const {
    struct Way {
      uint32_t at;
      int32_t rewritten;        // W written again since, as a value of this many bytes
      uint64_t rewritten_bytes;  // the temporary's bytes written again since
      bool flags_ours;           // the flags may still be the ones `from` left
      bool operator<(const Way& o) const {
        return std::tie(at, rewritten, rewritten_bytes, flags_ours) <
               std::tie(o.at, o.rewritten, o.rewritten_bytes, o.flags_ours);
      }
    };
    constexpr size_t kMostSteps = 20000;
    const uint64_t all_bytes = place.count >= 64 ? ~uint64_t(0) : (uint64_t(1) << place.count) - 1;
    const auto bytes_of = [&](const OPERAND_RECORD& o) {
      uint64_t mask = 0;
      for (int32_t b = o.value; b < o.value + SizeOf(o); ++b)
        if (b >= place.first && b < place.first + place.count && b - place.first < 64)
          mask |= uint64_t(1) << (b - place.first);
      return mask;
    };
    const bool follow_jumps = flow_known_ && widened_;
    std::set<Way> seen;
    std::vector<Way> ways;
    const auto go_on = [&](const Way& way, uint32_t k) {
      if (k > count_) return;  // the function ends
      Way next = way;
      next.at = k;
      if (seen.insert(next).second) ways.push_back(next);
    };
    go_on(Way{0, 0, 0, true}, from + 1);
    while (!ways.empty()) {
      if (seen.size() > kMostSteps) return true;
      Way way = ways.back();
      ways.pop_back();
      const auto reads = [&](const OPERAND_RECORD& o) {
        if (!Touches(o, place)) return false;
        if (o.kind == OK_W) return SizeOf(o) > way.rewritten;
        if (o.kind == OK_DYN) return (bytes_of(o) & ~way.rewritten_bytes) != 0;
        return true;
      };
      const uint32_t k = way.at;
      if (dropped_[k]) {
        go_on(way, k + 1);
        continue;
      }
      const OP_RECORD& op = ops_[k];
      if (op.op_code == OP_NOP) {
        // A place holder of a value (a join of ?: arms, a cast) names it.
        const bool names_a_value =
            op.operand1.kind != OK_NONE || op.operand2.kind != OK_NONE || op.operand3.kind != OK_NONE;
        if (names_a_value && (!widened_ || reads(op.operand1) || reads(op.operand2) || reads(op.operand3)))
          return true;
        go_on(way, k + 1);
        continue;
      }
      if (op.op_code == OP_FUNCTION) {
        // The library's multiply and divide routines never read FSR (a
        // 32-bit divide leaves an address there).
        if (place.fsr && !CALLS_MULDIV_ROUTINE(op)) return true;
        const uint32_t end = AfterTheCall(k, place);
        if (end == 0) return true;
        if (place.in_w && ops_[end].operand1.kind == OK_W)
          way.rewritten = std::max(way.rewritten, SizeOf(ops_[end].operand1));
        way.flags_ours = false;
        if (place.in_w && way.rewritten >= size) continue;
        go_on(way, end + 1);
        continue;
      }
      // The function ends: nothing but the value returned is read.
      if (op.op_code == OP_RETURN) {
        if (reads(op.operand1) || reads(op.operand2) || reads(op.operand3)) return true;
        continue;
      }
      if (IsDirective(op) && widened_) {
        go_on(way, k + 1);
        continue;
      }
      if (IsTest(op)) {
        if (!follow_jumps || (ReadsTheFlags(op) && place.in_w && way.flags_ours)) return true;
        if (!IsStatus(op.operand1) && reads(op.operand1)) return true;
        for (uint32_t next : Successors(k)) go_on(way, next);
        continue;
      }
      // A switch reads its selector alone (the dispatch works in W and the
      // scratch bytes) and goes on to its case labels.
      if (follow_jumps && !place.in_w && !place.fsr && IsDispatch(op.op_code)) {
        if (reads(op.operand1) || reads(op.operand2) || reads(op.operand3)) return true;
        for (uint32_t next : Successors(k)) go_on(way, next);
        continue;
      }
      if (IsPlainGoto(op)) {
        if (!follow_jumps) return true;
        go_on(way, at_label_.at(uint16_t(op.operand1.value)));
        continue;
      }
      // A step in place names what it reads and writes; a post step leaves
      // the old value in W.
      const bool post_step = op.op_code == OP_INC_POST || op.op_code == OP_DEC_POST;
      if (IsStep(op.op_code) && !(post_step && place.in_w)) {
        if (Touches(op.operand1, place) || Touches(op.operand2, place) || Touches(op.operand3, place)) return true;
        way.flags_ours = false;
        go_on(way, k + 1);
        continue;
      }
      if (!IsComputation(op.op_code)) return true;
      if (reads(op.operand2) || reads(op.operand3)) return true;
      if (!SetsNoFlags(op.op_code)) way.flags_ours = false;
      if (place.fsr) {
        if (IsFsr(op.operand1) && op.operand1.offset == 0 && (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE))
          continue;  // loaded again
        if (Touches(op.operand1, place)) return true;
        go_on(way, k + 1);
        continue;
      }
      if (place.in_w && op.operand1.kind == OK_W) way.rewritten = std::max(way.rewritten, SizeOf(op.operand1));
      if (!place.in_w && op.operand1.kind == OK_DYN) way.rewritten_bytes |= bytes_of(op.operand1);
      if (place.in_w ? way.rewritten >= size : way.rewritten_bytes == all_bytes) {
        const uint32_t after = NextKept(k);
        if (place.in_w && (way.flags_ours || !widened_) && after <= count_ && ReadsTheFlags(ops_[after])) return true;
        continue;
      }
      if (op.operand1.kind != OK_W && op.operand1.kind != OK_DYN && Touches(op.operand1, place)) return true;
      go_on(way, k + 1);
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
    if (!IsComputation(op.op_code) || !IsQuiet(op.operand2) || !IsQuiet(op.operand3)) return false;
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
  bool IsPartOfAnExpression(const OP_RECORD& op) const {
    switch (op.op_code) {
      case OP_NOP:
        return op.operand2.kind == OK_NONE && op.operand3.kind == OK_NONE &&
               (op.operand1.kind == OK_NONE || op.operand1.kind == OK_W);
      case OP_GOTO:
        return op.operand1.kind == OK_LAB && op.operand2.kind == OK_NONE && op.operand3.kind == OK_NONE;
      case OP_BIT_TEST: case OP_NOT_BIT_TEST:
        return IsQuiet(op.operand1) && op.operand2.kind == OK_LAB && op.operand3.kind == OK_LAB;
      case OP_MACH_CODE: return IsScratchInstruction(op);
      case OP_CGEN: return IsShiftCounterReservation(op);
      default:
        if (IsFsrLoad(op)) return widened_;
        return IsComputation(op.op_code) && (op.operand1.kind == OK_W || op.operand1.kind == OK_DYN) &&
               (IsQuiet(op.operand2) || (widened_ && IsIndf(op.operand2))) &&
               (IsQuiet(op.operand3) || (widened_ && IsIndf(op.operand3)));
    }
  }

  // The reservation of a scratch byte as the counter of a 32-bit shift by
  // a variable count: it emits nothing, the next such shift takes it.
  static bool IsShiftCounterReservation(const OP_RECORD& op) {
    return op.op_code == OP_CGEN && op.operand2.kind == OK_CONST && op.operand2.value == 2;
  }

  // A shift by a variable count after operation `i`, before the next
  // reservation of a counter, would take the counter reserved before `i`
  // (the code generator keeps it in emission order).
  bool CounterTakenAfter(uint32_t i) const {
    for (uint32_t k = i + 1; k <= count_; ++k) {
      const OP_RECORD& op = ops_[k];
      if (dropped_[k]) continue;
      if (IsShiftCounterReservation(op)) return false;
      if ((op.op_code == OP_SHIFT_LEFT || op.op_code == OP_SHIFT_RIGHT) && op.operand3.kind != OK_CONST) return true;
    }
    return false;
  }

  // A quiet source; an address of a variable only beside index reads.
  bool IsQuiet(const OPERAND_RECORD& o) const { return IsQuietSource(o) && (widened_ || o.kind != OK_VAR_ADDRESS); }

  // FSR loaded whole from W.
  static bool IsFsrLoad(const OP_RECORD& op) {
    return op.op_code == OP_MOVE && IsFsr(op.operand1) && op.operand1.offset == 0 && op.operand2.kind == OK_W;
  }

  // W set to the address of a variable on plain RAM plus a quiet index: an
  // element of a named array or structure, never a special register (an
  // index past the variable's end is undefined in C).
  bool IsAddressInVariable(const OP_RECORD& op) const {
    if (op.op_code != OP_ADD || op.operand1.kind != OK_W) return false;
    for (const auto& [base, index] : {std::pair{&op.operand2, &op.operand3}, std::pair{&op.operand3, &op.operand2}})
      if (base->kind == OK_VAR_ADDRESS && ReadHasNoEffect(base->value) && index->kind != OK_VAR_ADDRESS &&
          IsQuietSource(*index))
        return true;
    return false;
  }

  // Operation `k` of the expression from `first` reads INDF where an
  // earlier one of the same straight stretch loaded FSR with the address
  // of an element of a variable on plain RAM.
  bool ReadsAnElement(uint32_t first, uint32_t k) const {
    for (uint32_t j = k; j-- > first;) {
      if (ops_[j + 1].label != 0) return false;
      if (dropped_[j]) continue;
      const OP_RECORD& op = ops_[j];
      if (IsFsrLoad(op)) return j > first && !dropped_[j - 1] && IsAddressInVariable(ops_[j - 1]);
      if (!IsComputation(op.op_code) || IsFsr(op.operand1) || IsIndf(op.operand1) || IsFsr(op.operand2) ||
          IsFsr(op.operand3))
        return false;
    }
    return false;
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
    bool in_call = false, loads_fsr = false;
    for (uint32_t k = first; k < i; ++k) {
      if (dropped_[k]) continue;
      const OP_RECORD& op = ops_[k];
      if ((IsIndf(op.operand2) || IsIndf(op.operand3)) && !ReadsAnElement(first, k)) return false;
      loads_fsr = loads_fsr || IsFsrLoad(op);
      if (IsShiftCounterReservation(op) && CounterTakenAfter(i)) return false;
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
    return !in_call && (w_size == 0 || !ReadLater(i, Place{true, 0, 0}, w_size)) &&
           (!loads_fsr || !ReadLater(i, Place{false, 0, 0, true}, 0));
  }

  // The FUNCTION operation of a call that ends at END FUNC `end` when it
  // calls a multiply or divide routine of the library (which only computes
  // its result) and the marks of its arguments read quietly; 0 otherwise.
  uint32_t ArithmeticCallEndingAt(uint32_t end) const {
    if (ops_[end].op_code != OP_END_FUNC || ops_[end].label != 0 || dropped_[end]) return 0;
    for (uint32_t k = end; k-- > 1;) {
      const OP_RECORD& op = ops_[k];
      if (op.op_code == OP_FUNCTION) return CALLS_MULDIV_ROUTINE(op) ? k : 0;
      if (dropped_[k] || op.op_code != OP_NOP || op.label != 0 || !IsQuiet(op.operand1) ||
          op.operand2.kind != OK_NONE || op.operand3.kind != OK_NONE)
        return 0;
    }
    return 0;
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
    // A counter's reservation stays: it emits nothing, and the byte keeps
    // its place among the temporaries.
    for (uint32_t k = first; k < i; ++k)
      if (!dropped_[k] && !IsShiftCounterReservation(ops_[k])) Drop(k);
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
  bool widened_;  // jumps followed, elements read by index, unreachable code
  std::vector<bool> dropped_;
  bool flow_known_ = false;
  std::map<uint16_t, uint32_t> at_label_;
  std::vector<uint32_t> locals_;
  std::vector<uint32_t> named_, read_, reached_;  // FindLocals' lists, kept for their room
  std::vector<bool> never_read_;
  std::vector<uint64_t> live_in_, live_out_;
  mutable std::optional<std::vector<uint32_t>> aliased_;  // locations of the entries that carry Al, sorted
};


// Operations that only compute a value, compare or jump.
bool ComputesOnly(OP_CODE op) {
  return op == OP_NOP || op == OP_MOVE || op == OP_MOVE_SE || op == OP_MOVE_PART || op == OP_NOT ||
         op == OP_BIT_TEST || op == OP_NOT_BIT_TEST || op == OP_GOTO || (op >= OP_MUL && op <= OP_LOG_AND);
}

// An operand whose read or write touches only W, the scratch bytes, the
// flags, temporaries or a label; a source may be a plain variable too.
bool QuietOperand(const OPERAND_RECORD& o, bool destination) {
  switch (o.kind) {
    case OK_NONE: case OK_CONST: case OK_W: case OK_DYN: case OK_LAB: return true;
    case OK_VAR_ADDRESS: return !destination;
    case OK_ADDR: return IsScratchOrStatus(o);
    case OK_VAR: return !destination && ReadHasNoEffect(o.value);
    default: return false;
  }
}

bool HasEffect(const OP_RECORD& op) {
  return !ComputesOnly(op.op_code) || !QuietOperand(op.operand1, true) || !QuietOperand(op.operand2, false) ||
         !QuietOperand(op.operand3, false);
}

}  // namespace

uint32_t DROP_STORES_NOBODY_READS(PR_TYPE& ops, uint32_t count, uint16_t function, bool for_debugger) {
  if (function == 0 || count + 1 > ops.size()) return 0;
  return DeadStores(ops, count, function, !for_debugger).Run();
}

bool READ_HAS_NO_EFFECT(int32_t symbol) { return ReadHasNoEffect(symbol); }

int32_t LAST_OP_WITH_EFFECT(const EXPR_RECORD& record) {
  for (uint16_t i = record.op_count; i >= 1; --i) {
    const OP_RECORD& op = record.operations[i];
    if (!HasEffect(op)) continue;
    return ComputesOnly(op.op_code) && QuietOperand(op.operand1, true) ? -1 : i;
  }
  return 0;
}

}  // namespace lusk
