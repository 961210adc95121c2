// Following the operations that join a function: the state kept between
// them, which variables are carried, what each operation does to what is
// known, and what the declarations tell about placements.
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

ValueMap Common(const ValueMap& a, const ValueMap& b) {
  ValueMap common;
  for (const auto& [symbol, value] : a) {
    const auto found = b.find(symbol);
    if (found != b.end() && found->second == value) common.emplace(symbol, value);
  }
  return common;
}

KnownValues& Known() {
  static KnownValues known;
  return known;
}

GlobalsState& Globals() {
  static GlobalsState globals;
  return globals;
}

CallsState& Calls() {
  static CallsState calls;
  return calls;
}

bool& InStatement() {
  static bool in_statement = false;
  return in_statement;
}

bool& InPlaceUpdate() {
  static bool in_place = false;
  return in_place;
}

bool IsPlainInteger(TYPE_CODE t) { return t >= TC_BYTE && t <= TC_SDWORD; }

// Attributes of a variable whose bytes other code, hardware or another
// name may reach, or that lies in program memory.
constexpr uint32_t kSharedBytes = Attr(kAttrExtern) | Attr(kAttrImport) | Attr(kAttrPtr) | Attr(kAttrConst) |
                                  Attr(kAttrRefs) | Attr(kAttrRefi) | Attr(kAttrVol) | Attr(kAttrGate) |
                                  Attr(kAttrUGate) | Attr(kAttrRegister) | Attr(kAttrReadOnly) | Attr(kAttrTypeM) |
                                  Attr(kAttrSeparate) | Attr(kAttrAl);

// Attributes that make a variable more than a plain byte group of its own:
// shared with other code or hardware, a place in program memory, an
// array, a static one (its function may be entered again from an
// interrupt).
constexpr uint32_t kNotPlain = (kSharedBytes & ~Attr(kAttrAl)) | Attr(kAttrStatic) | Attr(kAttrArray);

// A variable placed by the program (#locate, #byte, #bit, #word): at an
// address or on another variable's bytes, so a write to it may change any
// variable.
bool IsPlacedVariable(int32_t symbol) {
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return true;
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  return (e.attributes & (Attr(kAttrAl) | Attr(kAttrAll))) != 0 || e.location != 0xFFFF ||
         EXTRA(uint32_t(symbol)).location_high != 0xFFFF;
}

// RAM bytes [first, first + count).
struct ByteRange {
  uint32_t first = 0, count = 0;
};

bool Overlap(const ByteRange& a, const ByteRange& b) {
  return a.first < b.first + b.count && b.first < a.first + a.count;
}

// The bytes a variable covers: those of its type at least (a #word names
// two).
uint32_t BytesOf(uint32_t symbol) {
  const TYPE_CODE type = ENTRY(symbol).type;
  return std::max<uint32_t>({SYMBOL_BYTES(symbol), IsPlainInteger(type) ? TYPE_SIZE(type) : 0, 1});
}

// The bytes a variable placed at an address (#locate, #byte, #word, #bit
// at a number, a space's variable) covers.
ByteRange BytesAtAddress(uint32_t symbol) {
  bool single_bit = false;
  const uint32_t location = SYMBOL_LOCATION(symbol, single_bit);
  return single_bit ? ByteRange{location / 8, 1} : ByteRange{location, BytesOf(symbol)};
}

// The bytes a placement covers when they can be told now. An alias
// (#byte x = y, #bit f = y.3) lies where its variable lies; one inside a
// variable the allocator places at the end lies on bytes the allocator
// hands out (an empty range: never bytes kept from it); one reaching past
// such a variable cannot be told.
std::optional<ByteRange> PlacedBytes(uint32_t symbol, int depth = 0) {
  const IDS_ENTRY& e = ENTRY(symbol);
  if (!(e.attributes & Attr(kAttrAl))) return BytesAtAddress(symbol);
  const uint32_t target = e.location;
  // The register a function returns its value in is given a byte of the
  // scratch area at the end.
  if (target == 0xFFFF && SYMBOL_NAME_TEXT(uint16_t(symbol)) == "_RETURN_") return ByteRange{};
  if (depth > 8 || target < kFirstEntry || target > SYMBOL_COUNT()) return std::nullopt;
  const uint32_t offset = EXTRA(symbol).location_high;
  const ByteRange own = e.bits == 1 ? ByteRange{offset / 8, 1} : ByteRange{offset, BytesOf(symbol)};
  if (ENTRY(target).attributes & (Attr(kAttrAl) | Attr(kAttrAll))) {
    const std::optional<ByteRange> base = PlacedBytes(target, depth + 1);
    if (!base) return std::nullopt;
    return ByteRange{base->first + own.first, own.count};
  }
  if (own.first + own.count <= SYMBOL_BYTES(target)) return ByteRange{};
  return std::nullopt;
}

// Bytes that only the program's own placements reach: general-purpose RAM
// of the part (no special register, no mirror of another byte), kept from
// the allocator by a #locate, not the debugger's.
bool KeptFromTheAllocator(const ByteRange& bytes) {
  if (bytes.count == 0 || bytes.first + bytes.count > kx::chip::kRamMapSize) return false;
  RamMap now;
  COPY_RAM_MAP(now);
  for (uint32_t a = bytes.first; a < bytes.first + bytes.count; ++a)
    if (!GENERAL_PURPOSE_RAM(a) || ICD_RESERVED_RAM(a) || now[a] != 255) return false;
  return true;
}

// A variable #located on bytes kept from the allocator: a store to it
// reaches none of the variables the allocator places.
bool OnKeptBytes(uint32_t symbol) {
  const IDS_ENTRY& e = ENTRY(symbol);
  return (e.attributes & Attr(kAttrAll)) && !(e.attributes & Attr(kAttrAl)) && e.bits != 1 &&
         KeptFromTheAllocator(BytesAtAddress(symbol));
}

// A variable #located on kept bytes that no other placement of the
// program so far (variable, #byte, #bit, #word, #locate, special register)
// shares: only stores to it write them.
bool NothingElsePlacedOn(uint32_t symbol);

bool HasBytesOfItsOwn(uint32_t symbol) {
  return OnKeptBytes(symbol) && BytesOf(symbol) == TYPE_SIZE(ENTRY(symbol).type) && NothingElsePlacedOn(symbol);
}

bool NothingElsePlacedOn(uint32_t symbol) {
  const ByteRange bytes = BytesAtAddress(symbol);
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n) {
    if (n == symbol || !(ENTRY(n).attributes & (Attr(kAttrAl) | Attr(kAttrAll)))) continue;
    const std::optional<ByteRange> other = PlacedBytes(n);
    if (!other || Overlap(bytes, *other)) return false;
  }
  return true;
}

// A store to a placed variable may change an automatic local: one placed
// on another variable (#bit, #byte, #locate x = y), at a bit, or at
// registers the allocator may still hand out or that mirror others. One
// #located on kept bytes cannot.
bool MayWriteLocals(int32_t symbol) {
  if (!IsPlacedVariable(symbol)) return false;
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return true;
  return !OnKeptBytes(uint32_t(symbol));
}

// Globals and static locals keep what they were stored between two
// statements only where nothing else runs: on a part without interrupts.
// Calls and stores through pointers forget them like every value, so an
// address taken anywhere (also in a function compiled later) reaches
// them only through one of those.
bool GlobalsCarried() {
  if (!Globals().carried) return false;
  const kx::InterruptSet interrupts = DeviceInterruptSet();
  for (uint8_t byte : interrupts)
    if (byte != 0) return false;
  return true;
}

bool IsGlobalOrStatic(int32_t symbol) {
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  return (e.scope & 0x3FFF) == 0 || (e.attributes & Attr(kAttrStatic)) != 0;
}

// A variable of the function being compiled, of a plain integer type, not
// placed by the program (a global or static local may be, on bytes of its
// own).
bool IsTrackedVariable(int32_t symbol) {
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return false;
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  const uint16_t function = CURRENT_SCOPE() & 0x3FFF;
  if (e.kind != kKindVar || !(IsPlainInteger(e.type) || e.type == TC_BIT) || function == 0) return false;
  const bool placed = IsPlacedVariable(symbol);
  if (!placed && (e.attributes & kNotPlain) == 0 && (e.scope & 0x3FFF) == function) return true;
  const bool global_or_static = (e.scope & 0x3FFF) == 0 || ((e.scope & 0x3FFF) == function && (e.attributes & Attr(kAttrStatic)));
  if (!global_or_static || (e.attributes & (kNotPlain & ~Attr(kAttrStatic))) != 0 || !GlobalsCarried()) return false;
  return !placed || HasBytesOfItsOwn(uint32_t(symbol));
}

// An array or structure of the function being compiled, or a global or
// static one, whose elements and members are followed as variables are:
// bytes of its own (also #located on bytes no other placement shares).
bool IsTrackedAggregate(int32_t symbol) {
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return false;
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  const uint16_t function = CURRENT_SCOPE() & 0x3FFF, scope = e.scope & 0x3FFF;
  if (e.kind != kKindVar || function == 0 || (e.attributes & kSharedBytes) != 0 ||
      !((e.attributes & Attr(kAttrArray)) || IS_STRUCT_TYPE(e.type)))
    return false;
  // Not on a part with interrupts: a pointer kept from the function may
  // reach its own locals' elements too.
  if ((scope != function && scope != 0) || !GlobalsCarried()) return false;
  return !IsPlacedVariable(symbol) || (OnKeptBytes(uint32_t(symbol)) && NothingElsePlacedOn(uint32_t(symbol)));
}

// Known values of elements and members are kept beside the variables'
// under keys of their own (negative): the aggregate, the offset of the
// bytes and how many (1, 2 or 4).
struct Slot {
  int32_t symbol = 0, offset = 0;
  uint32_t size = 0;
};

constexpr uint32_t kSlotSizes[] = {1, 2, 4};

int32_t SlotKey(const Slot& slot) {
  const int32_t code = slot.size == 1 ? 0 : slot.size == 2 ? 1 : 2;
  return -((((slot.symbol << 12) | slot.offset) << 2 | code) + 1);
}

Slot SlotOfKey(int32_t key) {
  const int32_t k = -key - 1;
  return {(k >> 2) >> 12, (k >> 2) & 0xFFF, kSlotSizes[k & 3]};
}

// The variable a key follows.
int32_t SymbolOfKey(int32_t key) { return key < 0 ? SlotOfKey(key).symbol : key; }

// The element or member an operand names, when it is followed: integer
// bytes inside a tracked aggregate.
std::optional<Slot> SlotOf(const OPERAND_RECORD& o) {
  if (o.kind != OK_VAR || o.bit != 0 || !IsPlainInteger(o.type) || o.offset < 0 || o.offset >= 0x1000) return std::nullopt;
  const uint32_t size = TYPE_SIZE(o.type);
  if ((size != 1 && size != 2 && size != 4) || !IsTrackedAggregate(o.value) ||
      uint32_t(o.offset) + size > SYMBOL_BYTES(uint32_t(o.value)))
    return std::nullopt;
  return Slot{o.value, o.offset, size};
}

// The key under which what an operand holds is known: the variable's
// symbol, or its element's or member's.
std::optional<int32_t> KeyOf(const OPERAND_RECORD& o);

// Forgets what is known of the bytes [first, first + count) of an
// aggregate (all of them when count is 0).
void ForgetSlots(ValueMap& values, int32_t symbol, int32_t first = 0, uint32_t count = 0) {
  for (auto v = values.begin(); v != values.end() && v->first < 0;) {
    const Slot slot = SlotOfKey(v->first);
    const bool overlaps = count == 0 || (slot.offset < first + int32_t(count) && first < slot.offset + int32_t(slot.size));
    v = slot.symbol == symbol && overlaps ? values.erase(v) : std::next(v);
  }
}

// Forgets what a write to a variable operand may change of an aggregate's
// elements and members.
void ForgetWrittenSlots(ValueMap& values, const OPERAND_RECORD& o) {
  if (o.kind != OK_VAR || o.value < kFirstEntry) return;
  if (const std::optional<Slot> slot = SlotOf(o)) return ForgetSlots(values, slot->symbol, slot->offset, slot->size);
  ForgetSlots(values, o.value);
}

// An automatic local of the function being compiled (not static, not
// placed): only the function itself names its bytes, and the allocator
// lays the locals of every function it calls (library routines too) on
// bytes above them.
bool IsOwnAutomaticLocal(int32_t symbol) {
  if (!IsTrackedVariable(symbol)) return false;
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  return (e.scope & 0x3FFF) == (CURRENT_SCOPE() & 0x3FFF) && (e.attributes & Attr(kAttrStatic)) == 0 &&
         e.type != TC_BIT;  // a bit may share its byte with a callee's bits
}

// The parameters of the function a call names, each true when it takes a
// copy of its argument (not a pointer, reference, array or variable list).
// Nothing for a call through a pointer or of anything but a function, or
// when the compile keeps nothing across calls.
std::optional<std::vector<bool>> CopyingParameters(const OP_RECORD& call) {
  const OPERAND_RECORD& callee = call.operand3;
  if (!Globals().carried || Calls().placed_locals) return std::nullopt;
  if (callee.kind != OK_VAR || callee.bit == 1 || callee.value < kFirstEntry || callee.value > SYMBOL_COUNT() ||
      ENTRY(uint32_t(callee.value)).kind != kKindProc)
    return std::nullopt;
  constexpr uint32_t kNoCopy =
      Attr(kAttrPtr) | Attr(kAttrRefs) | Attr(kAttrRefi) | Attr(kAttrArray) | Attr(kAttrSeparate);
  std::vector<bool> copying;
  for (uint32_t e = uint32_t(callee.value) + 1; e <= SYMBOL_COUNT(); ++e) {
    if (ENTRY(e).kind == kKindSubs) continue;
    if (ENTRY(e).kind != kKindPara) break;
    copying.push_back((ENTRY(e).attributes & kNoCopy) == 0);
  }
  return copying;
}

// The whole variable, as declared (not a member, a byte or a bit of it).
bool IsWholeVariable(const OPERAND_RECORD& o) {
  if (o.kind != OK_VAR || o.offset != 0 || o.bit != 0 || !IsTrackedVariable(o.value)) return false;
  const TYPE_CODE type = ENTRY(uint32_t(o.value)).type;
  // Read as the other sign of its size ((signed int16)u16): the same bytes.
  return o.type == type || (IsPlainInteger(o.type) && IsPlainInteger(type) && TYPE_SIZE(o.type) == TYPE_SIZE(type));
}

std::optional<int32_t> KeyOf(const OPERAND_RECORD& o) {
  if (IsWholeVariable(o)) return o.value;
  if (const std::optional<Slot> slot = SlotOf(o)) return SlotKey(*slot);
  return std::nullopt;
}

// A constant whose stored value agrees with its type (a byte constant of
// -1 does not: read as a byte it is 255, its wider bytes say -1).
bool IsPlainConstant(const OPERAND_RECORD& o) {
  return o.kind == OK_CONST && IsPlainInteger(o.type) && CUT_CONSTANT(WIDEN_CONSTANT(o), o.type) == o.value;
}

bool IsScratch(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0; }

// A directive to the code generator about the bank selected (a switch's
// arms start with one): it writes no variable, and control goes on.
bool IsBankDirective(const OP_RECORD& op) {
  return op.op_code == OP_CGEN && op.label == 0 && op.operand2.kind == OK_CONST &&
         (op.operand2.value == 1 || op.operand2.value == 5);
}

// A directive naming the byte a wide shift counts in: it writes no code
// and no variable.
bool IsShiftCounterDirective(const OP_RECORD& op) {
  return op.op_code == OP_CGEN && op.label == 0 && op.operand2.kind == OK_CONST && op.operand2.value == 2;
}

// Operations whose only effect is on their first operand (a step's old
// value goes to W and the scratch bytes, which carry nothing known).
bool IsPlainOperation(OP_CODE op) {
  switch (op) {
    case OP_NOP: case OP_MOVE: case OP_MOVE_SE: case OP_MOVE_PART: case OP_NOT: case OP_BIT_TEST:
    case OP_NOT_BIT_TEST: case OP_GOTO: case OP_ADD: case OP_SUB: case OP_SHIFT_RIGHT: case OP_SHIFT_LEFT:
    case OP_LESS: case OP_GREATER: case OP_LESS_EQUAL: case OP_LESS_SIGNED: case OP_LESS_EQUAL_SIGNED:
    case OP_GREATER_EQUAL: case OP_EQUAL: case OP_NOT_EQUAL: case OP_EQUAL_ZERO: case OP_BIT_AND: case OP_XOR:
    case OP_BIT_OR: case OP_LOG_OR: case OP_LOG_AND: case OP_BIT_BIT: case OP_BIT_NBIT: case OP_BIT_COMP:
    case OP_INC: case OP_DEC: case OP_INC_POST: case OP_DEC_POST:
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

// A jump on a bit of a register or variable (the test of a condition).
bool IsBitTest(OP_CODE op) { return op == OP_BIT_TEST || op == OP_NOT_BIT_TEST; }

bool IsShift(OP_CODE op) { return op == OP_SHIFT_LEFT || op == OP_SHIFT_RIGHT; }

bool IsSingleBit(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// a op b in the result type; nothing for a division by zero. A shift
// count (of its own unsigned type) as wide as the value or wider clears it.
std::optional<int64_t> Compute(OP_CODE op, int64_t a, int64_t b, TYPE_CODE type, TYPE_CODE count_type) {
  a = VALUE_AS_TYPE(a, type);
  b = VALUE_AS_TYPE(b, IsShift(op) ? count_type : type);
  const uint64_t ua = uint64_t(a), ub = uint64_t(b);
  if (IsShift(op) && ub >= 8 * TYPE_SIZE(type)) return 0;
  switch (op) {
    case OP_SHIFT_LEFT: return CUT_CONSTANT(int64_t(ua << ub), type);
    case OP_SHIFT_RIGHT: return CUT_CONSTANT(int64_t(ua >> ub), type);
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

// A store to a variable's name that reaches bytes after its own (a copy of
// several bytes from its address): it writes whatever lies there.
bool WritesPastItsBytes(const OPERAND_RECORD& o) {
  if (o.value < kFirstEntry || o.value > SYMBOL_COUNT()) return true;
  const int32_t first = o.type == TC_BIT ? OPERAND_BYTE_OFFSET(o) : o.offset;
  const uint32_t written = o.type == TC_BIT ? 1 : std::max<uint32_t>(TYPE_SIZE(o.type), 1);
  return first < 0 || uint32_t(first) + written > std::max<uint32_t>(SYMBOL_BYTES(uint32_t(o.value)), 1);
}

// What the function a call names may write, when it was compiled before
// the caller; nothing otherwise.
const WrittenVariables* CompiledCallee(const OP_RECORD& call) {
  const OPERAND_RECORD& callee = call.operand3;
  if (callee.kind != OK_VAR || callee.bit == 1) return nullptr;
  const auto found = Calls().functions.find(callee.value);
  return found != Calls().functions.end() && found->second.complete ? &found->second : nullptr;
}

// Adds what one operation of the function being compiled may write.
void NoteWrites(WrittenVariables& writes, const OP_RECORD& op) {
  switch (op.op_code) {
    case OP_NOP: case OP_END_FUNC: case OP_RETURN: case OP_BIT_TEST: case OP_NOT_BIT_TEST: return;
    case OP_FUNCTION: {
      const WrittenVariables* callee = CompiledCallee(op);
      if (!callee || callee->anything) writes.anything = true;
      else writes.variables.insert(callee->variables.begin(), callee->variables.end());
      return;
    }
    case OP_INC: case OP_DEC: case OP_INC_POST: case OP_DEC_POST: break;
    default:
      if (!IsPlainOperation(op.op_code)) {
        writes.anything = true;
        return;
      }
  }
  const OPERAND_RECORD& destination = op.operand1;
  if (destination.kind == OK_VAR && !MayWriteLocals(destination.value) && !WritesPastItsBytes(destination))
    writes.variables.insert(destination.value);
  else if (destination.kind == OK_VAR || !IsPlainDestination(destination))
    writes.anything = true;
}

// A pointer to the variable may now exist (whatever the operation takes
// its address): never carried again in this function. If a value kept
// across a call was read, a pointer kept from an earlier round of a loop
// may have changed it inside the callee: the compile starts again.
void NoteAddressTaken(KnownValues& known, int32_t symbol) {
  known.values.erase(symbol);
  known.address_taken.insert(symbol);
  if (Calls().read_locals.count(symbol) != 0) throw RecompileWithoutGlobals();
}

// A named array whose bytes no tracked variable shares: the allocator's
// own (global, static or a local of the function), or #located on bytes
// kept from the allocator (a variable placed on them is never tracked, one
// placed later that a fold has read starts the compile again). Not an
// alias of another variable's bytes, nor shared with other code or
// hardware, nor in program memory.
bool IsSeparateArray(int32_t symbol) {
  if (symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return false;
  const IDS_ENTRY& e = ENTRY(uint32_t(symbol));
  if (e.kind != kKindVar || !(e.attributes & Attr(kAttrArray)) || (e.attributes & kSharedBytes) != 0 ||
      ELEMENT_BITS(uint32_t(symbol)) % 8 != 0 || ELEMENT_BITS(uint32_t(symbol)) == 0)
    return false;
  return !IsPlacedVariable(symbol) || OnKeptBytes(uint32_t(symbol));
}

// What W, a temporary byte or FSR holds, as far as indexed stores need
// it: a value of run-time input (with the largest constant or known value
// that went into it), a value the compiler can see (a constant or one
// made of known values only), or the address of a byte of a separate
// array (with the part of its offset from the array's start that is
// known: all of it when the index is).
struct HeldValue {
  enum Kind : uint8_t { kRunTime, kSeen, kKnown, kInArray } kind = kRunTime;
  int64_t value = 0;
  int32_t array = 0;
};

constexpr int32_t kIndfAddress = 0, kFsrAddress = 4;

// Follows operations over a set of known values. A store of a constant
// (also through W, as a folded operation leaves it) makes the variable
// known; every other write forgets what it may touch.
class Follower {
 public:
  explicit Follower(KnownValues& known) : known_(known) {}

  // What an operation does to the values, reached however control gets
  // to it (no label, no jump followed).
  void FollowEffects(const OP_RECORD& op) {
    if (IsBankDirective(op)) held_.clear();
    else FollowOperation(op);
  }

  void Follow(const OP_RECORD& op) {
    if (IsBankDirective(op)) {
      held_.clear();
      return w_.reset();
    }
    if (op.label != 0) ArriveAt(op.label);
    FollowOperation(op);
    LeaveBy(op);
  }

 private:
  // At a join, what held on every way in: each jump seen and the fall
  // from the operation before. Any other label may be reached from
  // anywhere: nothing is known there.
  void ArriveAt(uint16_t label) {
    w_.reset();
    held_.clear();
    const auto jumps = known_.at_jumps.find(label);
    if (known_.joins.count(label) == 0) known_.values.clear();
    else if (jumps != known_.at_jumps.end())
      known_.values = known_.falls_through ? Common(known_.values, jumps->second) : jumps->second;
    else if (!known_.falls_through) known_.values.clear();
    if (jumps != known_.at_jumps.end()) known_.at_jumps.erase(jumps);
    const auto after_loop = known_.after_loops.find(label);
    if (after_loop != known_.after_loops.end())
      for (const auto& [symbol, value] : after_loop->second) known_.values[symbol] = value;
  }

  // Jumps to joins take what holds after the operation with them.
  void LeaveBy(const OP_RECORD& op) {
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      if (o->kind != OK_LAB || known_.joins.count(uint16_t(o->value)) == 0) continue;
      const auto [jumps, first] = known_.at_jumps.emplace(uint16_t(o->value), known_.values);
      if (!first) jumps->second = Common(jumps->second, known_.values);
    }
    // What follows a jump is reached only by jumps to a label there, also
    // where the label is put later (the second arm of ?: while it is read).
    known_.falls_through = op.op_code != OP_GOTO;
    if (!known_.falls_through) ForgetAll();
  }

  void FollowOperation(const OP_RECORD& op) {
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
      if (o->kind == OK_VAR_ADDRESS) TakeAddress(o->value);
    if (IsShiftCounterDirective(op)) return;
    if (op.op_code == OP_FUNCTION || op.op_code == OP_END_FUNC) return FollowCall(op);
    if (call_ && op.op_code == OP_NOP) FollowArgument(op.operand1);
    if (IsBitTest(op.op_code)) return FollowHeld(op);  // reads its bit, writes nothing
    if (!IsPlainOperation(op.op_code)) return ForgetAll();
    if (!IsPlainDestination(op.operand1)) {
      if (!WritesOnlyAnArray(op)) return ForgetAll();
      w_.reset();
      return;
    }
    FollowHeld(op);
    if (op.op_code != OP_NOP && op.operand1.kind == OK_VAR &&
        (MayWriteLocals(op.operand1.value) || WritesPastItsBytes(op.operand1)))
      return ForgetAll();
    const std::optional<int64_t> updated = UpdatedInPlace(op), stored = StoredConstant(op);
    // A NOP only holds a value; every other operation writes its first operand.
    if (op.operand1.kind == OK_VAR && op.op_code != OP_NOP) {
      known_.values.erase(op.operand1.value);
      ForgetWrittenSlots(known_.values, op.operand1);
    }
    if (op.op_code != OP_NOP) w_.reset();  // a NOP writes no code: W keeps its bytes
    if (op.op_code == OP_MOVE && op.operand1.kind == OK_W && IsPlainConstant(op.operand2)) {
      w_ = WIDEN_CONSTANT(op.operand2);
      w_type_ = op.operand2.type;
    }
    if (stored && IsWholeVariable(op.operand1) && known_.address_taken.count(op.operand1.value) == 0)
      known_.values[op.operand1.value] = op.operand1.type == TC_BIT ? *stored : CUT_CONSTANT(*stored, op.operand1.type);
    if (updated) known_.values[op.operand1.value] = *updated;
    if (const std::optional<Slot> slot = SlotOf(op.operand1); stored && slot && op.op_code != OP_NOP)
      known_.values[SlotKey(*slot)] = int32_t(CUT_CONSTANT(*stored, op.operand1.type));
  }

  // What a one-bit variable is set to: a constant bit, a known bit or its
  // complement (b = c, b = !c), or its own complement (b++).
  std::optional<int64_t> StoredBit(const OP_RECORD& op) const {
    const OPERAND_RECORD& source = op.operand2;
    if (op.operand3.kind != OK_NONE || source.type != TC_BIT) return std::nullopt;
    if (op.op_code == OP_MOVE && source.kind == OK_CONST && (source.value == 0 || source.value == 1)) return source.value;
    if (op.op_code != OP_BIT_BIT && op.op_code != OP_BIT_NBIT && op.op_code != OP_NOT) return std::nullopt;
    if (op.op_code == OP_NOT && (source.kind != op.operand1.kind || source.value != op.operand1.value)) return std::nullopt;
    if (!IsWholeVariable(source) || known_.address_taken.count(source.value) != 0) return std::nullopt;
    const auto known = known_.values.find(source.value);
    if (known == known_.values.end()) return std::nullopt;
    return op.op_code == OP_BIT_BIT ? known->second : 1 - known->second;
  }

  // A known variable updated in place by a constant of its own type
  // (x |= 4, x += 1) or stepped (x++): its new value.
  std::optional<int64_t> UpdatedInPlace(const OP_RECORD& op) const {
    const OPERAND_RECORD &target = op.operand1, &source = op.operand2, &constant = op.operand3;
    // A step (x++, --x) adds or takes its amount, a constant of any size.
    const bool step = op.op_code >= OP_INC && op.op_code <= OP_DEC_POST;
    if (op.op_code != OP_BIT_OR && op.op_code != OP_BIT_AND && op.op_code != OP_XOR && op.op_code != OP_ADD &&
        op.op_code != OP_SUB && !step)
      return std::nullopt;
    if (!IsWholeVariable(target) || target.type == TC_BIT || source.kind != OK_VAR || source.value != target.value ||
        source.offset != 0 || source.bit != 0 || source.type != target.type || !IsPlainConstant(constant) ||
        (!step && constant.type != target.type))
      return std::nullopt;
    const auto known = known_.values.find(target.value);
    if (known == known_.values.end() || known_.address_taken.count(target.value) != 0) return std::nullopt;
    const bool up = op.op_code == OP_INC || op.op_code == OP_INC_POST;
    const OP_CODE computed = !step ? op.op_code : up ? OP_CODE(OP_ADD) : OP_CODE(OP_SUB);
    return Compute(computed, known->second, WIDEN_CONSTANT(constant), target.type, target.type);
  }

  void ForgetAll() {
    known_.values.clear();
    w_.reset();
    held_.clear();
  }

  // A call keeps what the caller's own locals hold (a callee reaches
  // none of them: see IsOwnAutomaticLocal), and the globals and statics
  // that a callee compiled before never writes; it forgets the rest. A
  // call through a pointer, or of something else, forgets all.
  void FollowCall(const OP_RECORD& op) {
    w_.reset();
    held_.clear();
    if (op.op_code == OP_END_FUNC) {
      const bool kept = call_.has_value();
      call_.reset();
      if (!kept) ForgetAll();
      return;
    }
    call_ = CopyingParameters(op);
    argument_ = 0;
    if (!call_) return ForgetAll();
    const WrittenVariables* callee = CompiledCallee(op);
    for (auto known = known_.values.begin(); known != known_.values.end();) {
      if (IsOwnAutomaticLocal(known->first)) {
        known_.kept_across_calls.insert(known->first);
        ++known;
      } else if (callee && !callee->anything && callee->variables.count(SymbolOfKey(known->first)) == 0) {
        ++known;
      } else {
        known = known_.values.erase(known);
      }
    }
  }

  // An argument the callee does not take a copy of may be written through
  // (a reference, or a routine given the variable's place).
  void FollowArgument(const OPERAND_RECORD& argument) {
    const bool copied = argument_ < call_->size() && (*call_)[argument_];
    ++argument_;
    if (argument.kind == OK_VAR && !copied) {
      known_.values.erase(argument.value);
      ForgetSlots(known_.values, argument.value);
    }
  }

  void TakeAddress(int32_t symbol) { NoteAddressTaken(known_, symbol); }

  // What a read of a known variable gives: the whole of it, or its low
  // bytes (a narrower type at its start).
  std::optional<int64_t> KnownRead(const OPERAND_RECORD& o) const {
    if (const std::optional<Slot> slot = SlotOf(o)) {
      const auto known = known_.values.find(SlotKey(*slot));
      if (known == known_.values.end()) return std::nullopt;
      return CUT_CONSTANT(known->second, o.type);
    }
    if (o.kind != OK_VAR || o.offset != 0 || o.bit != 0 || known_.address_taken.count(o.value) != 0) return std::nullopt;
    if (!IsWholeVariable(o)) {
      if (!IsTrackedVariable(o.value) || !IsPlainInteger(o.type)) return std::nullopt;
      const TYPE_CODE declared = ENTRY(uint32_t(o.value)).type;
      if (!IsPlainInteger(declared) || TYPE_SIZE(o.type) > TYPE_SIZE(declared)) return std::nullopt;
    }
    const auto known = known_.values.find(o.value);
    if (known == known_.values.end()) return std::nullopt;
    return o.type == TC_BIT ? known->second : CUT_CONSTANT(known->second, o.type);
  }

  // The constant a MOVE stores, where its bytes are the constant's own:
  // the source is no narrower than the destination or no sign is spread;
  // or the value of a known variable no narrower (x = y, x = x, a low
  // byte).
  std::optional<int64_t> StoredConstant(const OP_RECORD& op) const {
    if (op.operand1.type == TC_BIT) return StoredBit(op);
    if (op.op_code != OP_MOVE || op.operand3.kind != OK_NONE) return std::nullopt;
    const OPERAND_RECORD& source = op.operand2;
    if (IsPlainConstant(source)) return WIDEN_CONSTANT(source);
    if (TYPE_SIZE(source.type) >= TYPE_SIZE(op.operand1.type))
      if (const std::optional<int64_t> read = KnownRead(source)) return read;
    if (source.kind == OK_W && w_ && TYPE_SIZE(source.type) == TYPE_SIZE(w_type_) &&
        TYPE_SIZE(source.type) >= TYPE_SIZE(op.operand1.type))
      return w_;
    return std::nullopt;
  }

  // W, FSR and the temporaries' bytes: what each holds (run time when
  // not listed).
  static constexpr int32_t kHeldW = -1, kHeldFsr = -2;

  HeldValue Held(const OPERAND_RECORD& o) const {
    switch (o.kind) {
      case OK_CONST:
        if (IsPlainConstant(o)) return {HeldValue::kKnown, WIDEN_CONSTANT(o)};
        return {HeldValue::kSeen};
      case OK_VAR:
        if (const std::optional<int64_t> read = KnownRead(o)) return {HeldValue::kKnown, *read};
        return {};
      case OK_VAR_ADDRESS:
        if (!IsSeparateArray(o.value) || o.offset < 0 || uint32_t(o.offset) >= SYMBOL_BYTES(uint32_t(o.value)))
          return {HeldValue::kSeen};
        return {HeldValue::kInArray, o.offset, o.value};
      case OK_W: case OK_DYN: {
        const auto held = held_.find(o.kind == OK_W ? kHeldW : o.value);
        if (held != held_.end()) return held->second;
        if (o.kind == OK_W && w_) return {HeldValue::kKnown, *w_};
        return {};
      }
      default: return {};
    }
  }

  // The address of an array's byte plus an index: still in the array when
  // the index is a run-time value (C leaves a store outside it undefined)
  // whose known parts keep it there, or a known value that keeps it there.
  // An index the compiler sees taking it elsewhere, or one it cannot tell,
  // makes it no place of an array.
  static HeldValue Indexed(const HeldValue& place, const HeldValue& index) {
    if (index.kind != HeldValue::kKnown && index.kind != HeldValue::kRunTime) return {HeldValue::kSeen};
    const int64_t offset = place.value + index.value;
    if (index.value < 0 || offset >= int64_t(SYMBOL_BYTES(uint32_t(place.array)))) return {HeldValue::kSeen};
    return {HeldValue::kInArray, offset, place.array};
  }

  // What an operation writing W or a temporary leaves there.
  HeldValue Result(const OP_RECORD& op) const {
    const HeldValue a = Held(op.operand2);
    if (op.op_code == OP_MOVE && op.operand3.kind == OK_NONE) return a;
    const HeldValue b = op.operand3.kind == OK_NONE ? HeldValue{HeldValue::kKnown} : Held(op.operand3);
    if (op.op_code == OP_ADD && a.kind == HeldValue::kInArray && b.kind != HeldValue::kInArray) return Indexed(a, b);
    if (op.op_code == OP_ADD && b.kind == HeldValue::kInArray && a.kind != HeldValue::kInArray) return Indexed(b, a);
    if (a.kind == HeldValue::kInArray || b.kind == HeldValue::kInArray) return {HeldValue::kSeen};
    if (a.kind == HeldValue::kKnown && b.kind == HeldValue::kKnown && IsPlainInteger(op.operand1.type))
      if (const std::optional<int64_t> value = Compute(op.op_code, a.value, b.value, op.operand1.type, op.operand3.type))
        return {HeldValue::kKnown, *value};
    if (a.kind != HeldValue::kRunTime && b.kind != HeldValue::kRunTime) return {HeldValue::kSeen};
    // A negative part counts as one past every array.
    int64_t largest = 0;
    for (const HeldValue& part : {a, b})
      largest = std::max(largest, part.kind == HeldValue::kSeen || part.value < 0 ? INT64_MAX / 2 : part.value);
    return {HeldValue::kRunTime, largest};
  }

  // Keeps what W, FSR and the temporaries hold after the operation. An
  // operation reading through a pointer loads FSR itself; every one but a
  // NOP may pass through W.
  void FollowHeld(const OP_RECORD& op) {
    if (op.op_code == OP_NOP) return;
    const OPERAND_RECORD& to = op.operand1;
    const bool followed = to.kind == OK_W || to.kind == OK_DYN;
    const HeldValue result = followed ? Result(op) : HeldValue{};
    held_.erase(kHeldW);
    for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
      if (o->kind == OK_INDIRECT_W || o->kind == OK_INDIRECT_DYN || o->kind == OK_DYN_ADDRESS) held_.erase(kHeldFsr);
    if (!followed) return;
    const int32_t size = int32_t(std::max<uint32_t>(TYPE_SIZE(to.type), 1));
    if (to.kind == OK_DYN)
      for (auto held = held_.lower_bound(0); held != held_.end();)
        held = held->first >= to.value && held->first < to.value + size ? held_.erase(held) : std::next(held);
    // An address is a byte: a wider value holding one is not followed.
    if (result.kind == HeldValue::kRunTime && result.value == 0) return;
    held_[to.kind == OK_W ? kHeldW : to.value] =
        result.kind == HeldValue::kInArray && size != 1 ? HeldValue{HeldValue::kSeen} : result;
  }

  // An operation whose only write is FSR loaded with the address of a
  // separate array's byte, or a store through FSR so loaded that stays in
  // the element it points at: no tracked variable changes.
  bool WritesOnlyAnArray(const OP_RECORD& op) {
    const OPERAND_RECORD& to = op.operand1;
    if (to.kind != OK_ADDR || (to.value != kFsrAddress && to.value != kIndfAddress) || to.offset != 0) return false;
    for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
      if (o->kind == OK_INDIRECT_W || o->kind == OK_INDIRECT_DYN || o->kind == OK_DYN_ADDRESS) return false;
    if (to.value == kFsrAddress) {
      held_.erase(kHeldFsr);
      if (op.op_code != OP_MOVE || op.operand3.kind != OK_NONE) return false;
      const HeldValue loaded = Held(op.operand2);
      if (loaded.kind != HeldValue::kInArray) return false;
      held_[kHeldFsr] = loaded;
      held_.erase(kHeldW);
      return true;
    }
    const auto fsr = held_.find(kHeldFsr);
    if (fsr == held_.end()) return false;
    const HeldValue& place = fsr->second;
    const uint32_t written = to.type == TC_BIT ? 1 : std::max<uint32_t>(TYPE_SIZE(to.type), 1);
    const uint32_t element = ELEMENT_BITS(uint32_t(place.array)) / 8;
    if (written > element || place.value + written > SYMBOL_BYTES(uint32_t(place.array))) return false;
    held_.erase(kHeldW);
    ForgetSlots(known_.values, place.array);
    return true;
  }

  KnownValues& known_;
  std::map<int32_t, HeldValue> held_;
  std::optional<int64_t> w_;
  TYPE_CODE w_type_ = 0;
  // Inside a call kept: which of the callee's parameters take copies,
  // and the argument reached.
  std::optional<std::vector<bool>> call_;
  size_t argument_ = 0;
};

// Labels a record places after every jump to them that it holds, and
// never jumps to again: the joins of an expression (the ends of ?: and of
// && and || chains). Code after the record never jumps back into it.
void MarkExpressionJoins(std::span<const OP_RECORD> ops, KnownValues& known) {
  std::map<uint16_t, size_t> placed;
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i].label != 0) placed.emplace(ops[i].label, i);
  std::set<uint16_t> reached, backward;
  for (size_t i = 0; i < ops.size(); ++i)
    for (const OPERAND_RECORD* o : {&ops[i].operand1, &ops[i].operand2, &ops[i].operand3}) {
      if (o->kind != OK_LAB) continue;
      const auto place = placed.find(uint16_t(o->value));
      if (place == placed.end()) continue;
      (place->second > i ? reached : backward).insert(place->first);
    }
  for (const uint16_t label : reached)
    if (backward.count(label) == 0) known.joins.insert(label);
}

void FollowRecordOps(KnownValues& known, std::span<const OP_RECORD> ops, size_t count) {
  MarkExpressionJoins(ops, known);
  Follower follower(known);
  for (size_t i = 0; i < ops.size() && i < count; ++i) follower.Follow(ops[i]);
}

std::span<const OP_RECORD> RecordOps(const EXPR_RECORD& r) {
  const size_t count = r.operations.empty() ? 0 : std::min<size_t>(r.op_count, r.operations.size() - 1);
  return std::span<const OP_RECORD>(r.operations).subspan(count == 0 ? 0 : 1, count);
}

// The values among `candidates` that no operation of the loop changes (the
// operations [skip_first, skip_end) left aside), when they hold wherever
// control enters a stretch of straight code in it: followed again until
// none is dropped (a value dropped may have kept another).
ValueMap Unchanged(const OpenLoop& loop, ValueMap candidates, size_t skip_first, size_t skip_end) {
  KnownValues& known = Known();
  for (bool dropped = true; dropped && !candidates.empty();) {
    dropped = false;
    KnownValues shadow;
    shadow.address_taken = known.address_taken;
    std::optional<Follower> follower;
    bool entered = true;
    for (size_t i = 0; i < loop.ops.size(); ++i) {
      const OP_RECORD& op = loop.ops[i];
      if (i >= skip_first && i < skip_end) {
        entered = true;
        continue;
      }
      if (entered || op.label != 0) {
        shadow.values = candidates;
        follower.emplace(shadow);
      }
      follower->FollowEffects(op);
      entered = op.op_code == OP_GOTO;
      for (auto c = candidates.begin(); c != candidates.end();) {
        const auto now = shadow.values.find(c->first);
        if (now != shadow.values.end() && now->second == c->second) {
          ++c;
        } else {
          c = candidates.erase(c);
          dropped = true;
        }
      }
    }
    known.kept_across_calls.insert(shadow.kept_across_calls.begin(), shadow.kept_across_calls.end());
  }
  return candidates;
}

}  // namespace carry

using carry::AddToOpenLoops;
using carry::BytesAtAddress;
using carry::Calls;
using carry::CallsState;
using carry::Globals;
using carry::GlobalsState;
using carry::IsPlacedVariable;
using carry::Known;
using carry::KnownValues;
using carry::MarkExpressionJoins;
using carry::NoteAddressTaken;
using carry::NoteWrites;
using carry::OnKeptBytes;
using carry::Overlap;
using carry::PlacedBytes;
using carry::RecordOps;
using carry::WrittenVariables;
using carry::kNotPlain;

void FORGET_KNOWN_VALUES(const EXPR_RECORD& inserted) {
  KnownValues& known = Known();
  if (known.followed_selectors.count(&inserted) == 0) {
    known.values.clear();
    AddToOpenLoops(RecordOps(inserted), true);
  }
  WrittenVariables& writes = Calls().functions[Calls().current];
  for (uint16_t i = 1; i <= inserted.op_count && i < inserted.operations.size(); ++i) {
    const OP_RECORD& op = inserted.operations[i];
    NoteWrites(writes, op);
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3})
      if (o->kind == OK_VAR_ADDRESS) NoteAddressTaken(known, o->value);
  }
}

void MARK_JOIN(uint16_t label) { Known().joins.insert(label); }

void CARRY_GLOBALS(bool carried) {
  Globals() = GlobalsState{carried, false, {}};
  Calls() = CallsState{};
}

void NOTE_LATE_PLACEMENT() {
  if (Globals().read || Calls().read) throw RecompileWithoutGlobals();
}

void NOTE_PLACED_LOCALS() {
  Calls().placed_locals = true;
  if (Calls().read) throw RecompileWithoutGlobals();
}

void NOTE_PLACEMENT(uint16_t symbol) {
  const std::set<int32_t>& read = Globals().placed_read;
  if (read.empty() || symbol < kFirstEntry || symbol > SYMBOL_COUNT()) return;
  const std::optional<carry::ByteRange> bytes = PlacedBytes(symbol);
  if (!bytes || read.count(symbol) != 0) throw RecompileWithoutGlobals();
  for (const int32_t global : read)
    if (Overlap(*bytes, BytesAtAddress(uint32_t(global)))) throw RecompileWithoutGlobals();
}

void FOLLOW_COMMITTED_OPS(const std::vector<OP_RECORD>& ops, bool function_start) {
  CallsState& calls = Calls();
  if (function_start) {
    Known() = KnownValues{};
    calls.read_locals.clear();
    const int32_t function = CURRENT_SCOPE() & 0x3FFF;
    if (function != calls.current) {
      if (calls.current != 0) calls.functions[calls.current].complete = true;
      calls.current = function;
      // Operations joining a function its callers have read already: what
      // it writes can no longer be told.
      WrittenVariables& writes = calls.functions[function];
      if (writes.complete) writes.anything = true;
    }
  }
  WrittenVariables& writes = calls.functions[calls.current];
  AddToOpenLoops(ops, false);
  MarkExpressionJoins(ops, Known());
  carry::Follower follower(Known());
  for (const OP_RECORD& op : ops) {
    NoteWrites(writes, op);
    follower.Follow(op);
  }
}

bool IS_PLAIN_RAM_READ(const OPERAND_RECORD& o) {
  if (o.kind != OK_VAR || o.value < kFirstEntry || o.value > SYMBOL_COUNT()) return false;
  const IDS_ENTRY& e = ENTRY(uint32_t(o.value));
  constexpr uint32_t kNotRam = kNotPlain & ~(Attr(kAttrStatic) | Attr(kAttrArray) | Attr(kAttrPtr));
  if ((e.kind != kKindVar && e.kind != kKindPara) || (e.attributes & kNotRam) != 0) return false;
  return !IsPlacedVariable(o.value) || OnKeptBytes(uint32_t(o.value));
}

int64_t VALUE_AS_TYPE(int64_t value, TYPE_CODE type) {
  const int64_t cut = CUT_CONSTANT(value, type);
  return IS_SIGNED_TYPE(type) ? cut : cut & ((int64_t(1) << (8 * TYPE_SIZE(type))) - 1);
}

KnownValueLinks& KnownValueHooks() {
  static KnownValueLinks links;
  return links;
}

void ResetKnownValueLinks() { KnownValueHooks() = KnownValueLinks(); }

void InstallKnownValues() {
  DeclarationHooks().note_late_placement = NOTE_LATE_PLACEMENT;
  DeclarationHooks().note_placement = NOTE_PLACEMENT;
}

}  // namespace lusk
