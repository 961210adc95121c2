// Element addresses worked out at run time: the constant part of an offset
// (a member's place, an index's constant term) joins the array's address,
// and an FSR load of the address FSR already holds is left out.
#include <map>
#include <optional>
#include <vector>

#include "backend/kx_cg_internal.h"
#include "frontend/kx_ids.h"

namespace lusk {

namespace {

bool IsFsr(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == REG_FSR && o.bit == 0; }
bool IsByteConstant(const OPERAND_RECORD& o) {
  return o.kind == OK_CONST && o.value >= 0 && o.value <= 0xFF && OPERAND_SIZE(o) == 1;
}
bool IsTemporary(const OPERAND_RECORD& o) { return o.kind == OK_DYN && o.offset == 0 && o.bit == 0; }

// The next op that does something or carries a label.
int32_t NextOp(const PR_TYPE& ops, int32_t i, int32_t last) {
  for (++i; i <= last; ++i)
    if (ops[size_t(i)].op_code != OP_NOP || ops[size_t(i)].label) return i;
  return last + 1;
}


// `W = x + c; p = &v + W` with one-byte values becomes `p = &(v + c) + x`:
// the sum wraps at the pointer's byte either way.
void FoldOffset(PR_TYPE& ops, int32_t i, int32_t last) {
  OP_RECORD& offset = ops[size_t(i)];
  if (offset.op_code != OP_ADD || offset.operand1.kind != OK_W || OPERAND_SIZE(offset.operand1) != 1) return;
  const OPERAND_RECORD* constant = &offset.operand3;
  const OPERAND_RECORD* other = &offset.operand2;
  if (!IsByteConstant(*constant)) std::swap(constant, other);
  if (!IsByteConstant(*constant) || other->kind == OK_CONST || OPERAND_SIZE(*other) != 1) return;
  const int32_t j = NextOp(ops, i, last);
  if (j > last) return;
  OP_RECORD& sum = ops[size_t(j)];
  if (sum.label || sum.op_code != OP_ADD || OPERAND_SIZE(sum.operand1) != 1) return;
  OPERAND_RECORD* base = &sum.operand2;
  OPERAND_RECORD* index = &sum.operand3;
  if (!IS_VARIABLE_ADDRESS(*base)) std::swap(base, index);
  if (!IS_VARIABLE_ADDRESS(*base) || index->kind != OK_W) return;
  OPERAND_RECORD moved = *base;
  moved.offset = int16_t(moved.offset + constant->value);
  const OPERAND_RECORD x = *other;
  *base = moved;
  *index = x;
  offset.op_code = OP_NOP;
}

// The value an address computation leaves: its ops with the temporaries
// made inside it numbered by the op that made them, the destination of
// the last op left out.
using Computation = std::vector<OP_RECORD>;

bool SameOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == b.kind && a.type == b.type && a.value == b.value && a.offset == b.offset && a.bit == b.bit;
}

bool SameComputation(const Computation& a, const Computation& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].op_code != b[k].op_code || !SameOperand(a[k].operand1, b[k].operand1) ||
        !SameOperand(a[k].operand2, b[k].operand2) || !SameOperand(a[k].operand3, b[k].operand3))
      return false;
  }
  return true;
}

bool ArithmeticStep(OP_CODE c) {
  return c == OP_MOVE || c == OP_ADD || c == OP_SUB || c == OP_SHIFT_LEFT || c == OP_BIT_AND || c == OP_BIT_OR ||
         c == OP_XOR;
}

// A value the computation reads from outside: a constant, an address, a
// plain byte or word variable, or a temporary made before it.
bool PlainSource(const OPERAND_RECORD& o) {
  if (o.kind == OK_NONE || o.kind == OK_CONST || IS_VARIABLE_ADDRESS(o) || IsTemporary(o)) return true;
  return o.kind == OK_VAR && o.bit == 0 && o.type < 32 && !IS_BIT_FIELD_TYPE(o.type) && OPERAND_SIZE(o) <= 2 &&
         !CG_IS_VOLATILE(o.value);
}

// An address computation from op i on: steps on W and on temporaries made
// inside it, ending in a move of its one-byte result into FSR or into a
// temporary. `ops` gets the ops, `inner` the temporaries made inside.
struct AddressLoad {
  std::vector<int32_t> ops;
  std::vector<int32_t> inner;
  Computation value;
  OPERAND_RECORD destination;
};

std::optional<AddressLoad> MatchAddressLoad(const PR_TYPE& ops, int32_t i, int32_t last) {
  AddressLoad load;
  std::map<int32_t, int32_t> made;  // temporary -> step that made it
  bool wHeld = false;
  for (; i <= last; i = NextOp(ops, i, last)) {
    const OP_RECORD& op = ops[size_t(i)];
    if ((!load.ops.empty() && op.label) || !ArithmeticStep(op.op_code)) return std::nullopt;
    OP_RECORD step = op;
    for (OPERAND_RECORD* o : {&step.operand2, &step.operand3}) {
      if (o->kind == OK_W) {
        if (!wHeld) return std::nullopt;
        continue;
      }
      if (!PlainSource(*o)) return std::nullopt;
      if (IsTemporary(*o) && made.count(o->value)) o->value = -1 - made[o->value];
    }
    const OPERAND_RECORD& d = op.operand1;
    const bool ends = OPERAND_SIZE(d) == 1 && (IsFsr(d) || (IsTemporary(d) && (d.type & TC_POINTER_FLAG)));
    load.ops.push_back(i);
    if (ends) {
      step.operand1 = OPERAND_RECORD{};
      load.value.push_back(step);
      load.destination = d;
      return load;
    }
    if (d.kind == OK_W) {
      wHeld = true;
    } else if (IsTemporary(d) && OPERAND_SIZE(d) <= 2) {
      made[d.value] = int32_t(load.value.size());
      load.inner.push_back(d.value);
      step.operand1.value = -1 - made[d.value];
      wHeld = false;
    } else {
      return std::nullopt;
    }
    load.value.push_back(step);
  }
  return std::nullopt;
}

bool ReadsTemporary(const OP_RECORD& op, int32_t t) {
  for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
    if ((o->kind == OK_DYN || o->kind == OK_INDIRECT_DYN || o->kind == OK_DYN_ADDRESS) && o->value == t) return true;
  return op.operand1.kind == OK_INDIRECT_DYN && op.operand1.value == t;
}
bool WritesTemporary(const OP_RECORD& op, int32_t t) { return op.operand1.kind == OK_DYN && op.operand1.value == t; }

// Whether a temporary the load makes is read for that value behind it
// (up to its next write), or read anywhere before it (a loop around).
bool InnerTemporaryRead(const PR_TYPE& ops, const AddressLoad& load, int32_t first, int32_t last) {
  for (int32_t t : load.inner) {
    for (int32_t i = first; i < load.ops.front(); ++i)
      if (ReadsTemporary(ops[size_t(i)], t)) return true;
    for (int32_t i = load.ops.back() + 1; i <= last; ++i) {
      if (ReadsTemporary(ops[size_t(i)], t)) return true;
      if (WritesTemporary(ops[size_t(i)], t)) break;
    }
  }
  return false;
}

// Whether an op of the statement behind op i reads the temporary, on any
// way through the statement.
bool ReadOnInStatement(const PR_TYPE& ops, int32_t t, int32_t i, int32_t last) {
  for (int32_t k = i + 1; k <= last && ops[size_t(k)].source_reference == ops[size_t(i)].source_reference; ++k)
    if (ReadsTemporary(ops[size_t(k)], t)) return true;
  return false;
}

// The load that kept an address in a temporary goes when its reload into
// FSR (op `reload`, left out) was its one reader and nothing reads the W it
// leaves or the temporaries made inside it.
void DropUnreadAddress(PR_TYPE& ops, const AddressLoad& load, int32_t reload, int32_t first, int32_t last) {
  for (int32_t k : load.ops)
    if (ops[size_t(k)].op_code == OP_NOP) return;
  const int32_t front = load.ops.front(), back = load.ops.back();
  const OPERAND_RECORD kept = ops[size_t(reload)].operand2;
  ops[size_t(reload)].operand2 = OPERAND_RECORD{};
  if (W_READ_BEHIND(ops, back, last) || InnerTemporaryRead(ops, load, first, last) ||
      ReadOnInStatement(ops, kept.value, back, last) ||
      TEMPORARY_READ_AGAIN(ops, kept.value, front, back, first, last)) {
    ops[size_t(reload)].operand2 = kept;
    return;
  }
  for (int32_t k : load.ops) ops[size_t(k)].op_code = OP_NOP;
}

bool Overlap(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  const int32_t a0 = a.value + a.offset, b0 = b.value + b.offset;
  return a0 < b0 + OPERAND_SIZE(b) && b0 < a0 + OPERAND_SIZE(a);
}

// What FSR and the temporaries that keep an address hold, as far as it is
// known along the ops of one statement.
struct HeldAddresses {
  std::optional<Computation> fsr;
  std::map<int32_t, Computation> temporaries;

  void Clear() {
    fsr.reset();
    temporaries.clear();
  }
  template <typename Reads>
  void Forget(Reads reads) {
    const auto readBy = [&](const Computation& c) {
      for (const OP_RECORD& step : c)
        for (const OPERAND_RECORD* o : {&step.operand2, &step.operand3})
          if (reads(*o)) return true;
      return false;
    };
    if (fsr && readBy(*fsr)) fsr.reset();
    for (auto it = temporaries.begin(); it != temporaries.end();)
      it = readBy(it->second) ? temporaries.erase(it) : std::next(it);
  }
  // A temporary written: the values read from its bytes, and the address
  // it kept, are gone.
  void TemporaryWritten(const OPERAND_RECORD& d) {
    Forget([&](const OPERAND_RECORD& o) { return o.kind == OK_DYN && Overlap(o, d); });
    for (auto it = temporaries.begin(); it != temporaries.end();) {
      OPERAND_RECORD kept;
      kept.kind = OK_DYN;
      kept.value = it->first;
      it = Overlap(kept, d) ? temporaries.erase(it) : std::next(it);
    }
  }
  // A variable written, directly or through a pointer: it may share its
  // bytes with another (a located variable), so every value read from a
  // variable is gone.
  void VariableWritten() {
    Forget([](const OPERAND_RECORD& o) { return o.kind == OK_VAR; });
  }
};

bool IsIndf(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == REG_INDF; }

// Ops that leave FSR as it is and touch memory only through their named
// operands (INDF at most): moves, byte and word arithmetic without a
// library routine, comparisons and bit tests.
bool KeepsFsr(const OP_RECORD& op) {
  switch (op.op_code) {
    case OP_NOP: case OP_MOVE: case OP_MOVE_SE: case OP_NOT: case OP_ADD: case OP_SUB: case OP_BIT_AND:
    case OP_XOR: case OP_BIT_OR: case OP_LESS: case OP_LESS_EQUAL: case OP_LESS_SIGNED:
    case OP_LESS_EQUAL_SIGNED: case OP_EQUAL: case OP_NOT_EQUAL: case OP_INC: case OP_DEC: case OP_BIT_TEST:
    case OP_NOT_BIT_TEST: case OP_GOTO:
      break;
    case OP_SHIFT_LEFT: case OP_SHIFT_RIGHT:
      if (op.operand3.kind != OK_CONST) return false;
      break;
    default:
      return false;
  }
  for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
    if (o->kind == OK_INDIRECT_W || o->kind == OK_INDIRECT_DYN || o->kind == OK_BITA ||
        o->kind == OK_FUNCT || o->kind == OK_USA || o->kind == OK_STR || o->kind == OK_REGISTER)
      return false;
    if (o->kind == OK_LAB) continue;
    if (o->kind != OK_NONE && (o->type >= 32 && !(o->type & TC_POINTER_FLAG))) return false;
    if (o->kind != OK_NONE && OPERAND_SIZE(*o) > 4) return false;
    if (o->kind == OK_ADDR && o->value < 8 && !IsIndf(*o)) return false;
  }
  return true;
}

}  // namespace

void FOLD_OFFSETS_INTO_ADDRESSES(PR_TYPE& ops, int32_t first, int32_t last) {
  if (last >= int32_t(ops.size())) last = int32_t(ops.size()) - 1;
  for (int32_t i = first; i <= last; ++i)
    if (ops[size_t(i)].op_code != OP_NOP) FoldOffset(ops, i, last);
}

void DROP_REPEATED_FSR_LOADS(PR_TYPE& ops, int32_t first, int32_t last) {
  if (last >= int32_t(ops.size())) last = int32_t(ops.size()) - 1;
  // The address of a temporary taken: a write through a pointer may
  // reach the temporaries.
  for (int32_t i = first; i <= last; ++i)
    for (const OPERAND_RECORD* o : {&ops[size_t(i)].operand1, &ops[size_t(i)].operand2, &ops[size_t(i)].operand3})
      if (o->kind == OK_DYN_ADDRESS) return;
  // Behind a label FSR is loaded again anyway where the bank bits are
  // FSR's (a jump may arrive with other bits): what it held is forgotten.
  HeldAddresses held;
  std::map<int32_t, AddressLoad> makers;  // the load that made each kept address
  uint32_t statement = 0;
  for (int32_t i = first; i <= last; i = NextOp(ops, i, last)) {
    OP_RECORD& op = ops[size_t(i)];
    if (op.label || op.source_reference != statement) held.Clear();
    statement = op.source_reference;
    // FSR := a temporary that keeps an address.
    if (op.op_code == OP_MOVE && IsFsr(op.operand1) && IsTemporary(op.operand2) && OPERAND_SIZE(op.operand1) == 1 &&
        OPERAND_SIZE(op.operand2) == 1 && held.temporaries.count(op.operand2.value)) {
      const Computation& kept = held.temporaries[op.operand2.value];
      if (held.fsr && SameComputation(*held.fsr, kept) && !W_READ_BEHIND(ops, i, last)) {
        op.op_code = OP_NOP;
        DropUnreadAddress(ops, makers[op.operand2.value], i, first, last);
      } else {
        held.fsr = kept;
      }
      continue;
    }
    const std::optional<AddressLoad> load = MatchAddressLoad(ops, i, last);
    if (load && ops[size_t(load->ops.back())].source_reference == statement) {
      const int32_t end = load->ops.back();
      if (IsFsr(load->destination) && held.fsr && SameComputation(*held.fsr, load->value) &&
          !W_READ_BEHIND(ops, end, last) && !InnerTemporaryRead(ops, *load, first, last)) {
        for (int32_t k : load->ops) ops[size_t(k)].op_code = OP_NOP;
      } else {
        for (int32_t k : load->ops)
          if (IsTemporary(ops[size_t(k)].operand1)) held.TemporaryWritten(ops[size_t(k)].operand1);
        if (IsFsr(load->destination)) {
          held.fsr = load->value;
        } else {
          held.temporaries[load->destination.value] = load->value;
          makers[load->destination.value] = *load;
        }
      }
      i = end;
      continue;
    }
    if (!KeepsFsr(op)) {
      held.Clear();
      continue;
    }
    // A jump leaves everything as it was on the way on; where it arrives
    // there is a label.
    if (op.op_code == OP_BIT_TEST || op.op_code == OP_NOT_BIT_TEST || op.op_code == OP_GOTO) continue;
    const OPERAND_RECORD& d = op.operand1;
    if (d.kind == OK_ADDR && d.value == REG_FSR) held.fsr.reset();
    if (d.kind == OK_DYN) held.TemporaryWritten(d);
    if (d.kind == OK_VAR || (d.kind == OK_ADDR && d.value < SCRATCH_ADDRESS_0 && d.value != REG_FSR))
      held.VariableWritten();
  }
}

namespace {

// The variable op i itself loads an address of into its destination
// (`d = &v + x`, `d = &v`); 0 for any other op.
uint16_t AddressLoaded(const OP_RECORD& op) {
  if (op.op_code != OP_MOVE && op.op_code != OP_ADD) return 0;
  const bool addressFirst = IS_VARIABLE_ADDRESS(op.operand2);
  const OPERAND_RECORD& base = addressFirst ? op.operand2 : op.operand3;
  const OPERAND_RECORD& other = addressFirst ? op.operand3 : op.operand2;
  if (!IS_VARIABLE_ADDRESS(base) || IS_VARIABLE_ADDRESS(other) || base.value <= 0 || base.value > UINT16_MAX) return 0;
  return uint16_t(base.value);
}

// The variable whose address op i copies out of W, where the op before it
// (no label between) left an address of it there.
uint16_t AddressFromW(const PR_TYPE& ops, int32_t i, int32_t first) {
  const OP_RECORD& op = ops[size_t(i)];
  if (op.op_code != OP_MOVE || op.operand2.kind != OK_W || op.label) return 0;
  int32_t j = i - 1;
  while (j >= first && ops[size_t(j)].op_code == OP_NOP && !ops[size_t(j)].label) --j;
  if (j < first || ops[size_t(j)].operand1.kind != OK_W) return 0;
  return AddressLoaded(ops[size_t(j)]);
}

// The variable an address a one-byte temporary keeps points into: every op
// that names the temporary either loads it with an address of that one
// variable or copies it; 0 where any other op names it.
uint16_t AddressKept(const PR_TYPE& ops, int32_t temporary, int32_t first, int32_t last) {
  uint16_t kept = 0;
  for (int32_t i = first; i <= last; ++i) {
    const OP_RECORD& op = ops[size_t(i)];
    if (op.op_code == OP_NOP) continue;
    const auto names = [temporary](const OPERAND_RECORD& o) {
      return (o.kind == OK_DYN || o.kind == OK_INDIRECT_DYN || o.kind == OK_DYN_ADDRESS) && o.value == temporary;
    };
    if (!names(op.operand1) && !names(op.operand2) && !names(op.operand3)) continue;
    const bool copied = op.op_code == OP_MOVE && names(op.operand2) && IsTemporary(op.operand2);
    if (copied && !names(op.operand1) && !names(op.operand3)) continue;
    if (!IsTemporary(op.operand1) || OPERAND_SIZE(op.operand1) != 1 || names(op.operand2) || names(op.operand3))
      return 0;
    const uint16_t v = op.operand2.kind == OK_W ? AddressFromW(ops, i, first) : AddressLoaded(op);
    if (v == 0 || (kept != 0 && v != kept)) return 0;
    kept = v;
  }
  return kept;
}

}  // namespace

std::vector<uint16_t> FSR_LOADED_VARIABLES(const PR_TYPE& ops, int32_t first, int32_t last) {
  std::vector<uint16_t> loaded(size_t(std::max<int32_t>(0, last - first + 1)), 0);
  std::map<int32_t, uint16_t> kept;  // what each temporary FSR is loaded from keeps
  for (int32_t i = first; i <= last; ++i) {
    const OP_RECORD& op = ops[size_t(i)];
    if (!IsFsr(op.operand1)) continue;
    uint16_t& variable = loaded[size_t(i - first)];
    if (op.op_code == OP_MOVE && op.operand2.kind == OK_W) {
      variable = AddressFromW(ops, i, first);
    } else if (op.op_code == OP_MOVE && IsTemporary(op.operand2) && OPERAND_SIZE(op.operand2) == 1) {
      const int32_t t = int32_t(op.operand2.value);
      const auto found = kept.find(t);
      variable = found != kept.end() ? found->second : kept[t] = AddressKept(ops, t, first, last);
    } else {
      variable = AddressLoaded(op);
    }
  }
  return loaded;
}

namespace {

// The bank of a variable whose bytes all lie in one bank (8-bit pointers);
// -1 for any other.
int BankOfVariable(uint16_t variable) {
  const CodegenLinks& t = CodegenHooks();
  if (variable == 0 || t.pointer_bits != 8 || t.fsr_mirrored || t.bank_count <= 1) return -1;
  const SYMBOL_PLACE place = CG_SYMBOL_PLACE(variable);
  const uint32_t bytes = SYMBOL_BYTES(variable);
  if (place.bitVariable || place.address == 0 || bytes == 0) return -1;
  const unsigned low = place.address, high = place.address + bytes - 1;
  return low / 32 == high / 32 ? int((low / 32) & unsigned(t.bank_count - 1)) : -1;
}

}  // namespace

int FSR_LOAD_BANK(const OP_RECORD& op) { return IsFsr(op.operand1) ? BankOfVariable(AddressLoaded(op)) : -1; }

std::vector<int> FSR_LOAD_BANKS(const PR_TYPE& ops, int32_t first, int32_t last) {
  std::vector<int> banks(size_t(std::max<int32_t>(0, last - first + 1)), -1);
  const std::vector<uint16_t> loaded = FSR_LOADED_VARIABLES(ops, first, last);
  for (size_t k = 0; k < loaded.size(); ++k) banks[k] = BankOfVariable(loaded[k]);
  return banks;
}

}  // namespace lusk
