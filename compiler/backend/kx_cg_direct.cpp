// Elements whose address is known when the code is made: an index the
// constant pass has turned into a constant still arrives as an FSR load of
// `&array + constant` followed by accesses through INDF. Those accesses
// become direct accesses to the element (no FSR load, the bank tracked).
#include <algorithm>
#include <utility>
#include <vector>

#include "backend/kx_cg_internal.h"
#include "backend/kx_prc.h"
#include "frontend/kx_ids.h"

namespace lusk {

namespace {

bool IsRegister(const OPERAND_RECORD& o, int32_t address) {
  return o.kind == OK_ADDR && o.value == address && o.bit == 0;
}
bool IsFsrAddress(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == 4; }
bool IsIndfAddress(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == 0; }
bool IsIndirect(const OPERAND_RECORD& o) { return o.kind == OK_INDIRECT_W || o.kind == OK_INDIRECT_DYN; }

bool Mentions(const OP_RECORD& op, bool (*test)(const OPERAND_RECORD&)) {
  return test(op.operand1) || test(op.operand2) || test(op.operand3);
}

// A new value for FSR (not a step from the old one).
bool LoadsFsr(const OP_RECORD& op) {
  return IsFsrAddress(op.operand1) && (op.op_code == OP_MOVE || op.op_code == OP_ADD) && !IsFsrAddress(op.operand2) &&
         !IsFsrAddress(op.operand3);
}
bool ReadsFsr(const OP_RECORD& op) {
  return (IsFsrAddress(op.operand1) && !LoadsFsr(op)) || IsFsrAddress(op.operand2) || IsFsrAddress(op.operand3);
}

// Ends the stretch in which an FSR value may be relied on: a label, a call,
// inline assembly or a switch.
bool EndsStretch(const OP_RECORD& op) {
  return op.label != 0 || op.op_code == OP_FUNCTION || op.op_code == OP_MACH_CODE || op.op_code == OP_SWITCH ||
         op.op_code == OP_RETURN || op.op_code == OP_END_FUNC;
}

// Every access through INDF follows, in a stretch without labels or calls,
// a write of FSR: no access relies on an FSR value loaded before a jump.
bool EveryIndfFollowsItsLoad(const PR_TYPE& ops, int32_t first, int32_t last) {
  bool loaded = false;
  for (int32_t i = first; i <= last; ++i) {
    const OP_RECORD& op = ops[size_t(i)];
    if (op.op_code == OP_NOP) continue;
    if (EndsStretch(op)) loaded = false;
    if (op.op_code == OP_MACH_CODE && Mentions(op, IsIndfAddress)) return false;
    if (!loaded && (Mentions(op, IsIndfAddress) || ReadsFsr(op))) return false;
    if (LoadsFsr(op) || Mentions(op, IsIndirect)) loaded = true;
  }
  return true;
}

int32_t NextDirectOp(const PR_TYPE& ops, int32_t i, int32_t last) {
  for (++i; i <= last; ++i)
    if (ops[size_t(i)].op_code != OP_NOP) return i;
  return last + 1;
}

bool IsTemporaryRead(const OP_RECORD& op, int32_t temporary) {
  for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
    if ((o->kind == OK_DYN || o->kind == OK_INDIRECT_DYN || o->kind == OK_DYN_ADDRESS) && o->value == temporary)
      return true;
  return false;
}

// An FSR load of a known address: the ops that make it (made no-ops when
// the accesses behind it go direct), the variable and the byte offset.
struct KnownAddressLoad {
  std::vector<int32_t> ops;
  int32_t variable = 0;
  int32_t offset = 0;
  std::vector<int32_t> temporaries;  // those the index or the address passes through
  int32_t behind = 0;                // the first op behind the FSR write
};

bool MatchKnownAddressLoad(const PR_TYPE& ops, int32_t i, int32_t last, KnownAddressLoad& load) {
  const OP_RECORD* op = &ops[size_t(i)];
  int32_t constant = 0;
  bool constantInW = false;  // or in the temporary `holder`
  OPERAND_RECORD holder;
  const bool intoHolder = op->operand1.kind == OK_W || (op->operand1.kind == OK_DYN && op->operand1.offset == 0);
  if (op->op_code == OP_MOVE && intoHolder && op->operand2.kind == OK_CONST && op->operand3.kind == OK_NONE) {
    constant = op->operand2.value;
    constantInW = true;
    holder = op->operand1;
    if (holder.kind == OK_DYN) load.temporaries.push_back(holder.value);
    load.ops.push_back(i);
    i = NextDirectOp(ops, i, last);
    if (i > last) return false;
    op = &ops[size_t(i)];
    if (op->label) return false;
  }
  if (op->op_code != OP_ADD) return false;
  const OPERAND_RECORD* address = &op->operand2;
  const OPERAND_RECORD* index = &op->operand3;
  if (!IS_VARIABLE_ADDRESS(*address)) std::swap(address, index);
  if (!IS_VARIABLE_ADDRESS(*address)) return false;
  if (constantInW ? index->kind != holder.kind || index->value != holder.value || index->offset != 0
                  : index->kind != OK_CONST)
    return false;
  if (!constantInW) constant = index->value;
  load.variable = address->value;
  load.offset = address->offset + (constant & 0xFF);
  load.ops.push_back(i);
  const OPERAND_RECORD& sum = op->operand1;
  if (IsFsrAddress(sum) && sum.bit == 0) {
    load.behind = NextDirectOp(ops, i, last);
    return true;
  }
  if (sum.kind != OK_W) return false;
  i = NextDirectOp(ops, i, last);
  if (i > last || ops[size_t(i)].label || ops[size_t(i)].op_code != OP_MOVE) return false;
  op = &ops[size_t(i)];
  load.ops.push_back(i);
  if (op->operand1.kind == OK_DYN && op->operand1.offset == 0 && op->operand2.kind == OK_W) {
    const int32_t temporary = op->operand1.value;
    load.temporaries.push_back(temporary);
    i = NextDirectOp(ops, i, last);
    if (i > last || ops[size_t(i)].label || ops[size_t(i)].op_code != OP_MOVE) return false;
    op = &ops[size_t(i)];
    load.ops.push_back(i);
    if (op->operand2.kind != OK_DYN || op->operand2.value != temporary || op->operand2.offset != 0) return false;
  } else if (op->operand2.kind != OK_W) {
    return false;
  }
  if (!IsRegister(op->operand1, 4)) return false;
  load.behind = NextDirectOp(ops, i, last);
  return true;
}

bool IsLabel(const OPERAND_RECORD& o) { return o.kind == OK_LAB; }

bool ReadsAny(const OP_RECORD& op, const std::vector<int32_t>& temporaries) {
  for (int32_t t : temporaries)
    if (IsTemporaryRead(op, t)) return true;
  return false;
}

// The accesses through INDF behind the load, up to the next FSR write or
// the end of the stretch; false when one of them cannot go direct or the
// ops there use the FSR value or the W the load leaves. `flowsOn`: the
// stretch ends in a jump or a label rather than in a new FSR value.
bool AccessesBehind(const PR_TYPE& ops, const KnownAddressLoad& load, int32_t last, std::vector<int32_t>& accesses,
                    bool& flowsOn) {
  bool wWritten = false;
  flowsOn = true;
  for (int32_t i = load.behind; i <= last; i = NextDirectOp(ops, i, last)) {
    const OP_RECORD& op = ops[size_t(i)];
    const bool readsW = op.operand2.kind == OK_W || op.operand3.kind == OK_W || Mentions(op, IsIndirect);
    if (!wWritten && readsW && op.label == 0) return false;  // W held the address
    if (op.label == 0 && (LoadsFsr(op) || Mentions(op, IsIndirect))) {
      flowsOn = false;
      break;
    }
    if (EndsStretch(op) || Mentions(op, IsLabel)) break;
    if (ReadsFsr(op) || ReadsAny(op, load.temporaries)) return false;
    bool indf = false;
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      if (!IsIndfAddress(*o)) continue;
      if (o->bit != 0 || o->offset != 0 || o->type == TC_BIT || IS_BIT_FIELD_TYPE(o->type)) return false;
      indf = true;
    }
    if (indf) accesses.push_back(i);
    if (op.operand1.kind == OK_W) wWritten = true;
  }
  return !accesses.empty();
}

// The element's bytes lie in the variable and in RAM the part's banks
// reach directly.
bool ReachedDirectly(const KnownAddressLoad& load, const PR_TYPE& ops, const std::vector<int32_t>& accesses) {
  const CodegenLinks& t = CodegenHooks();
  const SYMBOL_PLACE place = CG_SYMBOL_PLACE(load.variable);
  if (place.bitVariable) return false;
  int size = 1;
  for (int32_t i : accesses)
    for (const OPERAND_RECORD* o : {&ops[size_t(i)].operand1, &ops[size_t(i)].operand2, &ops[size_t(i)].operand3})
      if (IsIndfAddress(*o)) size = std::max(size, OPERAND_SIZE(*o));
  // Inside the variable's own bytes: the direct access reaches the bytes
  // the FSR value would.
  if (load.offset < 0 || uint32_t(load.offset + size) > SYMBOL_BYTES(uint32_t(load.variable))) return false;
  const int32_t address = int32_t(place.address) + load.offset;
  return place.address >= 8 && address + size <= 32 * std::max(1, t.bank_count);
}

bool WritesTheTemporary(const OP_RECORD& op, int32_t temporary) {
  return op.operand1.kind == OK_DYN && op.operand1.value == temporary && op.operand1.offset == 0;
}

// Whether a temporary the address passed through is read for that value again.
bool TemporariesReadAgain(const PR_TYPE& ops, const KnownAddressLoad& load, int32_t first, int32_t last) {
  for (int32_t t : load.temporaries)
    if (TEMPORARY_READ_AGAIN(ops, t, load.ops.front(), load.ops.back(), first, last)) return true;
  return false;
}

bool SameElement(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == OK_VAR && b.kind == OK_VAR && a.value == b.value && a.offset == b.offset && a.type == b.type &&
         a.bit == b.bit;
}

// Updated in place, a word's upper byte is not left in the scratch bytes
// beside W: nothing behind the store may read W as more than a byte (the
// assignment's value read on) before W is written whole again.
bool WideWReadBehind(const PR_TYPE& ops, int32_t store, int32_t last) {
  for (int32_t i = NextDirectOp(ops, store, last); i <= last; i = NextDirectOp(ops, i, last)) {
    const OP_RECORD& op = ops[size_t(i)];
    for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
      if (o->kind == OK_W && CG_TYPE_SIZE(o->type) > 1) return true;
    if (op.operand1.kind == OK_W && CG_TYPE_SIZE(op.operand1.type) > 1) return false;
  }
  return false;
}

// `W = element op x; element = W` (the compound assignment's form through
// INDF) becomes `element = element op x`, its form for an element named
// directly, where nothing reads that W afterwards.
void JoinCompoundStore(PR_TYPE& ops, int32_t a, int32_t last,
                       bool (*same)(const OPERAND_RECORD&, const OPERAND_RECORD&) = SameElement) {
  OP_RECORD& op = ops[size_t(a)];
  const bool commutative =
      op.op_code == OP_ADD || op.op_code == OP_BIT_AND || op.op_code == OP_XOR || op.op_code == OP_BIT_OR;
  if ((!commutative && op.op_code != OP_SUB) || op.operand1.kind != OK_W) return;
  const int32_t b = NextDirectOp(ops, a, last);
  if (b > last) return;
  OP_RECORD& store = ops[size_t(b)];
  if (store.label || store.op_code != OP_MOVE || store.operand2.kind != OK_W || store.operand3.kind != OK_NONE ||
      store.operand2.type != op.operand1.type)
    return;
  if (commutative && same(op.operand3, store.operand1) && !same(op.operand2, store.operand1))
    std::swap(op.operand2, op.operand3);
  if (!same(op.operand2, store.operand1) || op.operand1.type != store.operand1.type) return;
  if (W_READ_BEHIND(ops, b, last) || (CG_TYPE_SIZE(op.operand1.type) > 1 && WideWReadBehind(ops, b, last))) return;
  op.operand1 = store.operand1;
  store.op_code = OP_NOP;
}

// The byte FSR points at, and beside it a value read with no bank select,
// which would move FSR: W, a constant or a scratch byte.
bool SameIndirectByte(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return IsIndfAddress(a) && IsIndfAddress(b) && a.bit == 0 && b.bit == 0 && a.type == TC_BYTE && b.type == TC_BYTE;
}
bool ReadBesideIndirectByte(const OPERAND_RECORD& o) {
  const bool scratch = o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0 && o.value <= SCRATCH_ADDRESS_0 + 3;
  return (o.kind == OK_W || o.kind == OK_CONST || scratch) && o.type == TC_BYTE && o.bit == 0;
}

// The two bytes FSR points at (and the one behind), and beside them a
// 16-bit value of the same type in W (the scratch bytes) or a constant:
// the add and logic walks step FSR over the bytes and read the other
// value's byte of a rank before they write that rank.
bool IsIndirectWord(const OPERAND_RECORD& o) {
  return IsIndfAddress(o) && o.bit == 0 && o.offset == 0 && (o.type == TC_WORD || o.type == TC_SWORD);
}
bool SameIndirectWord(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return IsIndirectWord(a) && IsIndirectWord(b) && a.type == b.type;
}
bool ReadBesideIndirectWord(const OPERAND_RECORD& o, TYPE_CODE type) {
  return (o.kind == OK_W || o.kind == OK_CONST) && o.type == type && o.bit == 0 && o.offset == 0;
}

void UpdateIndirectWordInPlace(PR_TYPE& ops, int32_t a, int32_t last) {
  const OP_RECORD& op = ops[size_t(a)];
  if (op.op_code == OP_SUB || op.operand1.type != op.operand2.type) return;
  const bool indfFirst = IsIndirectWord(op.operand2);
  const OPERAND_RECORD& indf = indfFirst ? op.operand2 : op.operand3;
  const OPERAND_RECORD& other = indfFirst ? op.operand3 : op.operand2;
  if (!IsIndirectWord(indf) || !ReadBesideIndirectWord(other, indf.type)) return;
  JoinCompoundStore(ops, a, last, SameIndirectWord);
}

}  // namespace

void UPDATE_INDIRECT_BYTES_IN_PLACE(PR_TYPE& ops, int32_t first, int32_t last) {
  if (last >= int32_t(ops.size())) last = int32_t(ops.size()) - 1;
  for (int32_t a = first; a <= last; ++a) {
    const OP_RECORD& op = ops[size_t(a)];
    const bool indfFirst = SameIndirectByte(op.operand2, op.operand2);
    const OPERAND_RECORD& other = indfFirst ? op.operand3 : op.operand2;
    if (op.op_code != OP_NOP && (indfFirst || SameIndirectByte(op.operand3, op.operand3)) &&
        ReadBesideIndirectByte(other))
      JoinCompoundStore(ops, a, last, SameIndirectByte);
    else if (op.op_code != OP_NOP)
      UpdateIndirectWordInPlace(ops, a, last);
  }
}

bool TEMPORARY_READ_AGAIN(const PR_TYPE& ops, int32_t temporary, int32_t front, int32_t back, int32_t first,
                          int32_t last) {
  for (int32_t i = back + 1; i <= last; ++i) {
    if (IsTemporaryRead(ops[size_t(i)], temporary)) return true;
    if (WritesTheTemporary(ops[size_t(i)], temporary)) break;
  }
  for (int32_t i = first; i < front; ++i) {
    if (!IsTemporaryRead(ops[size_t(i)], temporary)) continue;
    bool written = false;
    for (int32_t j = i - 1; j >= first && ops[size_t(j)].source_reference == ops[size_t(i)].source_reference; --j)
      written = written || WritesTheTemporary(ops[size_t(j)], temporary);
    if (!written) return true;
  }
  return false;
}

// A call of a C function by name that comes back by RETLW writes W before
// anything behind it reads W; only its arguments, moved ahead of the call,
// may read the W before it.
bool CallWritesWFirst(const PR_TYPE& ops, int32_t call, int32_t last) {
  const OP_RECORD& op = ops[size_t(call)];
  if (op.operand3.bit == 1) return false;  // through a pointer
  const uint16_t callee = FIND_FUNCTION_RECORD(static_cast<uint16_t>(op.operand3.value));
  if (callee == 0) return false;
  const CG_FUNCTION_FACTS facts = CG_FACTS_OF_FUNCTION(callee);
  if (facts.kind != CG_FUNCTION_KIND::Normal || facts.calledByJump || facts.rtosTask) return false;
  const auto readsW = [](const OPERAND_RECORD& o) {
    return o.kind == OK_W || o.kind == OK_INDIRECT_W || (o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0);
  };
  for (int32_t k = call + 1; k <= last; ++k) {
    const OP_RECORD& mark = ops[size_t(k)];
    if (mark.op_code == OP_END_FUNC) return !mark.label;
    if (mark.label || mark.op_code != OP_NOP || Mentions(mark, readsW)) return false;
  }
  return false;
}

bool W_READ_BEHIND(const PR_TYPE& ops, int32_t i, int32_t last) {
  for (i = NextDirectOp(ops, i, last); i <= last; i = NextDirectOp(ops, i, last)) {
    const OP_RECORD& op = ops[size_t(i)];
    if (op.label) return false;
    if (op.op_code == OP_FUNCTION && !Mentions(op, IsIndirect) && CallWritesWFirst(ops, i, last)) return false;
    if (op.operand2.kind == OK_W || op.operand3.kind == OK_W || Mentions(op, IsIndirect) || op.op_code == OP_RETURN ||
        op.op_code == OP_FUNCTION || op.op_code == OP_MACH_CODE)
      return true;
    if (op.operand1.kind == OK_W) return false;
  }
  return false;
}

void MAKE_KNOWN_ADDRESSES_DIRECT(PR_TYPE& ops, int32_t first, int32_t last) {
  if (last >= int32_t(ops.size())) last = int32_t(ops.size()) - 1;
  if (first > last) return;
  const bool loadsRelied = !EveryIndfFollowsItsLoad(ops, first, last);
  for (int32_t i = first; i <= last; ++i) {
    KnownAddressLoad load;
    std::vector<int32_t> accesses;
    bool flowsOn = true;
    if (ops[size_t(i)].op_code == OP_NOP || !MatchKnownAddressLoad(ops, i, last, load)) continue;
    if (!AccessesBehind(ops, load, last, accesses, flowsOn) || (flowsOn && loadsRelied) ||
        !ReachedDirectly(load, ops, accesses) || TemporariesReadAgain(ops, load, first, last))
      continue;
    for (int32_t a : accesses)
      for (OPERAND_RECORD* o : {&ops[size_t(a)].operand1, &ops[size_t(a)].operand2, &ops[size_t(a)].operand3}) {
        if (!IsIndfAddress(*o)) continue;
        const TYPE_CODE type = o->type;
        *o = OPERAND_RECORD{};
        o->kind = OK_VAR;
        o->type = type;
        o->value = load.variable;
        o->offset = int16_t(load.offset);
      }
    for (int32_t k : load.ops) ops[size_t(k)].op_code = OP_NOP;
    for (int32_t a : accesses) JoinCompoundStore(ops, a, last);
  }
}

}  // namespace lusk
