#include "optimize/kx_narrow.h"

#include <algorithm>

#include "gen/kx_gen_build.h"
#include "optimize/kx_narrow_internal.h"
#include "shape/kx_gen_shape.h"

namespace lusk {
namespace narrow {
namespace {

// A register read by its address (not a scratch byte).
bool IsRegister(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && !IsScratchAddress(o); }

bool IsRegisterByte(const OPERAND_RECORD& o) { return SpanOf(o).place == OperandPlace::kRegister; }

// W of three or four bytes: its bytes are the scratch bytes from the first.
bool IsWideWInScratch(const OPERAND_RECORD& o) {
  return o.kind == OK_W && PlainOperand(o) && Width(o.type) >= 3;
}

// An operand whose first byte an operation cut to one byte reads where it
// lies: a scratch byte by its address, or the first scratch byte of a W of
// three or four bytes.
bool ByteStaysInScratch(const OPERAND_RECORD& o, int bytes) {
  return bytes == 1 && (IsWideWInScratch(o) || (IsScratchAddress(o) && PlainOperand(o)));
}

// The first n bytes of a W of three or four bytes, named by their place.
OPERAND_RECORD ScratchBytesOf(const OPERAND_RECORD& w, int n) {
  return OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0), OfWidth(w.type, n));
}

// Operands the statement may hold for this rule to look at it at all.
bool KnownOperand(const OPERAND_RECORD& o) {
  switch (o.kind) {
    case OK_NONE: case OK_CONST: case OK_VAR: case OK_W: case OK_ADDR: case OK_DYN: case OK_VAR_ADDRESS: return true;
    default: return false;
  }
}

bool IsComparison(OP_CODE code) { return code >= OP_LESS && code <= OP_NOT_EQUAL; }

// `x >> 8k` of a variable or temporary whose used bytes all come from x
// itself: a move of the bytes k up.
bool IsByteSlice(const OP_RECORD& op, int n) {
  if (op.op_code != OP_SHIFT_RIGHT || op.operand3.kind != OK_CONST || !PlainOp(op)) return false;
  if (op.operand2.kind != OK_VAR && op.operand2.kind != OK_DYN) return false;
  const int count = op.operand3.value;
  const int width = Width(op.operand2.type);
  return Width(op.operand1.type) >= n && count > 0 && count % 8 == 0 && n <= width - count / 8;
}

// The copy into a temporary (or widening of a variable) right before
// ops[k], past place holders, when bytes [first, first + n) of the
// temporary are the variable's own bytes; ops.size() when there is none.
size_t CopyOfVariable(const std::vector<OP_RECORD>& ops, size_t k, const OPERAND_RECORD& temp, int first, int n) {
  size_t p = k;
  while (p > 0 && (ops[p - 1].op_code == OP_NOP || ops[p - 1].op_code == OP_CGEN) && ops[p - 1].label == 0) --p;
  if (p == 0) return ops.size();
  const OP_RECORD& copy = ops[p - 1];
  if ((copy.op_code != OP_MOVE && copy.op_code != OP_MOVE_SE) || copy.label != 0 || !PlainOp(copy)) return ops.size();
  const OPERAND_RECORD& to = copy.operand1;
  const OPERAND_RECORD& from = copy.operand2;
  if (to.kind != OK_DYN || to.value != temp.value || from.kind != OK_VAR || copy.operand3.kind != OK_NONE)
    return ops.size();
  return first + n <= Width(from.type) && first + n <= Width(to.type) ? p - 1 : ops.size();
}

// ops[k] becomes a move of the n bytes it keeps. A slice of a temporary
// copied from a variable right before reads the variable's bytes itself;
// the copy's index is returned then (ops.size() otherwise).
size_t MakeByteSlice(std::vector<OP_RECORD>& ops, size_t k, int n) {
  OP_RECORD& op = ops[k];
  const int first = op.operand3.value / 8;
  const size_t copy = op.operand2.kind == OK_DYN ? CopyOfVariable(ops, k, op.operand2, first, n) : ops.size();
  if (copy < ops.size()) op.operand2 = ops[copy].operand2;
  if (op.operand2.kind == OK_DYN) op.operand2.value += first;
  else op.operand2.offset = int16_t(op.operand2.offset + first);
  op.operand2.type = OfWidth(op.operand2.type, n);
  op.operand1.type = OfWidth(op.operand1.type, n);
  op.operand3 = OPERAND_RECORD{};
  op.op_code = OP_MOVE;
  return copy;
}

// The operation done n bytes wide (the destination as it stands).
void NarrowOp(OP_RECORD& op, int n) {
  if (op.op_code == OP_SHIFT_LEFT) {
    NarrowSource(op.operand2, n);
    // A constant count (below 32) keeps its value; one in RAM or W is read
    // by its first byte alone.
    op.operand3.type = OfWidth(op.operand3.type, op.operand3.kind == OK_CONST ? n : 1);
    return;
  }
  NarrowSource(op.operand2, n);
  NarrowSource(op.operand3, n);
  if (op.op_code == OP_MOVE_SE && Width(op.operand2.type) >= n) op.op_code = OP_MOVE;
}

bool AnyScratchLive(const Live& live) { return live.scratch.any(); }

int RegisterSlot(const OP_RECORD& op);

// Narrowed to n bytes, the operation reads every register it reads as
// before (a register read through INDF steps FSR byte by byte).
bool KeepsRegisterReads(const OP_RECORD& op, int n) {
  for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
    if (IsRegister(*o) && Width(o->type) > n) return false;
  return true;
}

// A move of W's one byte into W's wider form.
bool WidensTheRegister(const OP_RECORD& op) {
  return (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE) && PlainOp(op) && op.operand1.kind == OK_W &&
         op.operand2.kind == OK_W && Width(op.operand2.type) == 1 && op.operand3.kind == OK_NONE;
}

// The operation before ops[k] that writes what ops[k] reads of W, past
// place holders of W; k itself when there is none.
size_t ProducerBefore(const std::vector<OP_RECORD>& ops, size_t k) {
  size_t p = k;
  while (p > 0) {
    --p;
    if (!MarksW(ops[p])) return p;
  }
  return k;
}

// A move of a wide W into a variable of `bytes` bytes, fewer than W's.
bool IsCutIntoVariable(const OP_RECORD& op, int bytes) {
  return (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE) && PlainOp(op) && op.operand1.kind == OK_VAR &&
         op.operand2.kind == OK_W && op.operand3.kind == OK_NONE && Width(op.operand1.type) == bytes &&
         bytes < Width(op.operand2.type);
}

// Can the producer before ops[k] (past place holders of W), writing W of
// two or more bytes, leave only the `bytes` (1 or 2) that are used in W for
// ops[k], which reads them as operand `slot` (as wide W, or as the first
// scratch bytes behind W of four bytes)? One byte is then the register, two
// bytes W's own form of a word.
bool CanHandOverInRegister(const std::vector<OP_RECORD>& ops, size_t k, int slot, int bytes, const Live& after) {
  const size_t p = ProducerBefore(ops, k);
  if (p == k || bytes > 2 || AnyScratchLive(after)) return false;
  const OP_RECORD& op = ops[k];
  const OPERAND_RECORD& x = slot == 1 ? op.operand1 : slot == 2 ? op.operand2 : op.operand3;
  if (slot != 1 && InScratch(slot == 2 ? op.operand3 : op.operand2)) return false;
  const OP_RECORD& producer = ops[p];
  const int width = Width(producer.operand1.type);
  if (producer.operand1.kind != OK_W || width < 2 || width < bytes) return false;
  // A word in W cut to its low byte on the way (the register is that byte),
  // or a wide W stored cut into a variable of those bytes; only such a cut
  // looks past place holders of W.
  const bool cut = (x.kind == OK_W && Width(x.type) == 1 && bytes == 1 && width == 2) || IsCutIntoVariable(op, bytes);
  if (p + 1 != k && !cut) return false;
  if (x.kind == OK_W) {
    if (!cut && (Width(x.type) < 2 || Width(x.type) < bytes)) return false;
  } else if (x.kind != OK_ADDR || x.value != SCRATCH_ADDRESS_0 || Width(x.type) < bytes || width < 3) {
    return false;
  }
  if (WidensTheRegister(producer) || IsByteSlice(producer, bytes)) return true;
  if (!Narrowable(producer) || !KeepsRegisterReads(producer, bytes)) return false;
  // A cast of a wide W (widened, signed or not, from a narrower value) keeps
  // the low bytes, which its own producer can leave in W in turn.
  if (RegisterSlot(producer) == 2 && producer.operand2.kind == OK_W && producer.operand3.kind == OK_NONE)
    return CanHandOverInRegister(ops, p, 2, bytes, after) || ByteStaysInScratch(producer.operand2, bytes);
  if (InScratch(producer.operand2) && !ByteStaysInScratch(producer.operand2, bytes)) return false;
  if (!InScratch(producer.operand3) || ByteStaysInScratch(producer.operand3, bytes)) return true;
  // W's one byte (the register) as the last operand is read the same way
  // by the narrower operation.
  if (IsRegisterByte(producer.operand3)) return true;
  // The producer's own wide W operand can come the same way in turn.
  return RegisterSlot(producer) == 3 && producer.operand3.kind == OK_W &&
         CanHandOverInRegister(ops, p, 3, bytes, after);
}

// ops[k] reads the bytes in W that its producer now leaves there.
void HandOverInRegister(std::vector<OP_RECORD>& ops, std::vector<int>& forced, size_t k, int slot, int bytes) {
  OPERAND_RECORD& x = slot == 1 ? ops[k].operand1 : slot == 2 ? ops[k].operand2 : ops[k].operand3;
  x.type = OfWidth(x.type, bytes);
  x.kind = OK_W;
  x.value = 0;
  const size_t p = ProducerBefore(ops, k);
  if (bytes == 1 && WidensTheRegister(ops[p])) {
    ops[p] = OP_RECORD{};  // the byte is in the register already
  } else {
    forced[p] = bytes;
  }
}

// Where an operation takes the register form of W: the last operand of a
// calculation, the first of a move or comparison.
int RegisterSlot(const OP_RECORD& op) {
  if (!PlainOp(op)) return 0;
  if (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE || IsComparison(op.op_code)) return 2;
  if (op.op_code == OP_SHIFT_LEFT || op.op_code == OP_SHIFT_RIGHT || op.op_code == OP_NOT) return 0;
  return Narrowable(op) ? 3 : 0;
}

int WidestW(const OP_RECORD& op) {
  int widest = 0;
  for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
    if (o->kind == OK_W) widest = std::max(widest, Width(o->type));
  return widest;
}

bool ReadsWideW(const OP_RECORD& op) {
  return (op.operand2.kind == OK_W && Width(op.operand2.type) > 1) ||
         (op.operand3.kind == OK_W && Width(op.operand3.type) > 1);
}

// Writing `dest` (m bytes) in place of the scratch bytes is safe when the
// operation reads no other part of that variable: its bytes would be
// written before they are read.
bool WritesAfterReading(const OP_RECORD& op, const OPERAND_RECORD& dest, int m) {
  for (const OPERAND_RECORD* s : {&op.operand2, &op.operand3}) {
    if (s->kind != OK_VAR || s->value != dest.value) continue;
    if (s->offset != dest.offset || Width(s->type) < m) return false;
  }
  return true;
}

// `MOVE var, scratch` right behind the operation that filled the scratch
// bytes: the operation can write the variable itself.
bool CanWriteStraight(const std::vector<OP_RECORD>& ops, size_t i, const Live& after) {
  const OP_RECORD& move = ops[i];
  if (i == 0 || move.op_code != OP_MOVE || move.operand1.kind != OK_VAR || !PlainOp(move) || AnyScratchLive(after))
    return false;
  const Span source = SpanOf(move.operand2);
  const int m = Width(move.operand1.type);
  const OP_RECORD& producer = ops[i - 1];
  if (source.place != OperandPlace::kScratch || source.first != 0 || source.width != m) return false;
  if (producer.operand1.kind != OK_W || Width(producer.operand1.type) < m) return false;
  if (!Narrowable(producer) && !IsByteSlice(producer, m)) return false;
  if (!WritesAfterReading(producer, move.operand1, m) || !KeepsRegisterReads(producer, m)) return false;
  // Narrower, a wide W operand can only come from the register, one byte.
  if (m == Width(producer.operand1.type) || !ReadsWideW(producer)) return true;
  return RegisterSlot(producer) == 3 && CanHandOverInRegister(ops, i - 1, 3, m, after);
}

// Cut to one byte, the operation can read the low byte of each wide W it
// reads where it lies: W of three or four bytes is the scratch bytes, the
// first one its low byte (W of two bytes lies where the code generator
// puts it).
bool ReadsWideWInPlace(const OP_RECORD& op, int n) {
  if (n != 1) return false;
  for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
    if (o->kind == OK_W && Width(o->type) > 1 && !IsWideWInScratch(*o)) return false;
  return true;
}

// A calculation into W of three or four bytes of which only the first is
// read on: it can form that byte alone where it lies, the first scratch
// byte (not a move of W, which costs no code, nor a shift).
bool FirstScratchByteOnly(const OP_RECORD& op, const Live& live) {
  if (!IsWideWInScratch(op.operand1) || !Narrowable(op) || op.op_code == OP_SHIFT_LEFT) return false;
  if ((op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE) && op.operand2.kind == OK_W) return false;
  return live.Used(SpanOf(op.operand1)) == 1 && KeepsRegisterReads(op, 1);
}

// Where a call by name that ends the statement begins (its arguments
// stored into its parameters before, its result stored into a variable
// from W or from the scratch bytes it is returned in, or left in W after):
// the call reads nothing the operations before it leave in W, the scratch
// bytes or the temporaries. ops.size() when the statement does not end so.
size_t CallAtTheEnd(const std::vector<OP_RECORD>& ops) {
  size_t call = ops.size();
  while (call > 0 && ops[call - 1].op_code != OP_FUNCTION) --call;
  if (call == 0) return ops.size();
  --call;
  const auto named = [](const OPERAND_RECORD& o) {
    return o.kind == OK_NONE || o.kind == OK_CONST || o.kind == OK_VAR || o.kind == OK_RID;
  };
  for (size_t k = call; k < ops.size(); ++k) {
    const OP_RECORD& op = ops[k];
    if (op.label != 0) return ops.size();
    const bool callOrMark = (op.op_code == OP_FUNCTION || op.op_code == OP_NOP) && named(op.operand1) &&
                            named(op.operand2) && named(op.operand3);
    const bool returned = op.operand2.kind == OK_W || IsScratchAddress(op.operand2);
    const bool result = op.op_code == OP_END_FUNC || (op.op_code == OP_MOVE && op.operand1.kind == OK_VAR &&
                                                      returned && op.operand3.kind == OK_NONE);
    if (!callOrMark && !result) return ops.size();
  }
  return call;
}

}  // namespace

bool IsScratchAddress(const OPERAND_RECORD& o) {
  return o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0 && o.value < SCRATCH_ADDRESS_0 + kScratchBytes;
}

bool PlainOperand(const OPERAND_RECORD& o) {
  const int w = Width(o.type);
  switch (o.kind) {
    case OK_NONE: return true;
    case OK_CONST: return w > 0;
    case OK_VAR: return w > 0 && o.bit == 0;
    case OK_W: return w > 0;
    case OK_ADDR:
      if (!IsScratchAddress(o)) return w > 0 && o.bit == 0;
      return w > 0 && o.offset == 0 && o.bit == 0 && o.value - SCRATCH_ADDRESS_0 + w <= kScratchBytes;
    case OK_DYN: return w > 0 && o.offset == 0 && o.bit == 0 && o.value >= 0 && o.value + w <= kTempBytes;
    default: return false;
  }
}

bool PlainOp(const OP_RECORD& op) {
  return PlainOperand(op.operand1) && PlainOperand(op.operand2) && PlainOperand(op.operand3);
}

Span SpanOf(const OPERAND_RECORD& o) {
  const int w = Width(o.type);
  const bool plain = PlainOperand(o);
  if (o.kind == OK_W && (!plain || w == 2)) return {OperandPlace::kSomeW, 0, 0};
  if (o.kind == OK_W) return w == 1 ? Span{OperandPlace::kRegister, 0, 1} : Span{OperandPlace::kScratch, 0, w};
  if (IsScratchAddress(o)) return plain ? Span{OperandPlace::kScratch, int(o.value - SCRATCH_ADDRESS_0), w} : Span{OperandPlace::kSomeW, 0, 0};
  if (o.kind == OK_DYN) return plain ? Span{OperandPlace::kTemp, int(o.value), w} : Span{OperandPlace::kSomeTemp, 0, 0};
  return {OperandPlace::kOther, 0, w};
}

bool InScratch(const OPERAND_RECORD& o) {
  const OperandPlace p = SpanOf(o).place;
  return p == OperandPlace::kScratch || p == OperandPlace::kRegister || p == OperandPlace::kSomeW;
}

bool KnownOp(const OP_RECORD& op) {
  if (op.label != 0) return false;
  switch (op.op_code) {
    case OP_NOP: return true;  // a place holder of a value: no code
    case OP_CGEN: return op.operand2.kind == OK_CONST && op.operand2.value == 2;  // a byte for 32-bit work
    case OP_MOVE: case OP_MOVE_SE: case OP_ADD: case OP_SUB: case OP_BIT_AND: case OP_BIT_OR: case OP_XOR:
    case OP_NOT: case OP_SHIFT_LEFT: case OP_SHIFT_RIGHT: case OP_MUL: case OP_DIV: case OP_MOD:
    case OP_LESS: case OP_GREATER: case OP_LESS_EQUAL: case OP_LESS_SIGNED: case OP_LESS_EQUAL_SIGNED:
    case OP_GREATER_EQUAL: case OP_EQUAL: case OP_NOT_EQUAL:
      return op.operand1.kind != OK_NONE && op.operand2.kind != OK_NONE && KnownOperand(op.operand1) &&
             KnownOperand(op.operand2) && KnownOperand(op.operand3);
    default: return false;
  }
}

bool IsBranchOnTest(const OP_RECORD& op) {
  return op.op_code == OP_BIT_TEST && op.label == 0 && op.operand2.kind == OK_LAB && op.operand3.kind == OK_LAB;
}

bool IsReturnOfValue(const OP_RECORD& op) {
  return op.op_code == OP_RETURN && op.label == 0 && op.operand2.kind == OK_LAB && PlainOperand(op.operand1) &&
         op.operand1.kind != OK_NONE;
}

bool Narrowable(const OP_RECORD& op) {
  if (!PlainOp(op)) return false;
  switch (op.op_code) {
    case OP_MOVE: case OP_MOVE_SE: case OP_ADD: case OP_SUB: case OP_BIT_AND: case OP_BIT_OR: case OP_XOR:
    case OP_NOT: return true;
    case OP_SHIFT_LEFT:
      // A count in RAM or W's one byte: the low bytes of the result are the
      // low bytes of the operand shifted by the same loop, which reads the
      // count's first byte alone.
      if (op.operand3.kind == OK_VAR || op.operand3.kind == OK_DYN || IsRegisterByte(op.operand3)) return true;
      return op.operand3.kind == OK_CONST && op.operand3.value >= 0 && op.operand3.value < 32;
    default: return false;
  }
}

void NarrowSource(OPERAND_RECORD& s, int n) {
  if (s.kind == OK_NONE || Width(s.type) <= n) return;
  s.type = OfWidth(s.type, n);
  if (s.kind == OK_CONST) s.value = CUT_CONSTANT(s.value, s.type);
}

bool MarksW(const OP_RECORD& op) {
  return op.op_code == OP_NOP && op.operand1.kind == OK_W && op.operand2.kind == OK_NONE &&
         op.operand3.kind == OK_NONE && op.label == 0;
}

void NarrowStraightRun(std::vector<OP_RECORD>& ops, bool writeStraight, const Live* readAfter) {
  const bool tested = IsBranchOnTest(ops.back());
  const bool returned = IsReturnOfValue(ops.back());
  // A statement that ends by storing into a variable (or through INDF), by
  // branching on a test or by returning a value leaves nothing in W, the scratch bytes or its temporaries;
  // otherwise all of them may be read on.
  Live live;
  const OPERAND_RECORD& stored = ops.back().operand1;
  if (tested || returned || stored.kind == OK_VAR || (stored.kind == OK_ADDR && stored.value == 0)) live = Live::None();
  if (readAfter != nullptr) live = *readAfter;
  const std::vector<OP_RECORD> original = ops;
  std::vector<int> forced(ops.size(), 0);
  std::vector<bool> bypassed(ops.size(), false);
  for (size_t i = ops.size(); i-- > 0;) {
    if (tested && i + 1 == ops.size()) {
      live.reg = true;  // the result of the comparison
      continue;
    }
    if (returned && i + 1 == ops.size()) {
      // The value returned from the first scratch bytes can be left in W,
      // and so can the low byte of a wider W returned as a byte.
      const OPERAND_RECORD& value = ops[i].operand1;
      const int bytes = Width(value.type);
      const bool byteOfW = value.kind == OK_W && bytes == 1;
      if ((IsScratchAddress(value) || byteOfW) && CanHandOverInRegister(ops, i, 1, bytes, live))
        HandOverInRegister(ops, forced, i, 1, bytes);
      else
        live.Set(SpanOf(value), true);
      continue;
    }
    if (ops[i].op_code == OP_NOP || ops[i].op_code == OP_CGEN) continue;
    if (writeStraight && CanWriteStraight(ops, i, live)) {
      ops[i - 1].operand1 = ops[i].operand1;
      forced[i - 1] = Width(ops[i].operand1.type);
      ops.erase(ops.begin() + long(i));
      forced.erase(forced.begin() + long(i));
      bypassed.erase(bypassed.begin() + long(i));
      continue;
    }
    OP_RECORD& op = ops[i];
    const Span dest = SpanOf(op.operand1);
    if (bypassed[i] && live.Used(dest) == 0) {
      op = OP_RECORD{};  // a copy a slice now reads around, read by nothing else
      continue;
    }
    const int full = Width(op.operand1.type);
    int n = full;
    const bool inPlace = forced[i] == 0 && FirstScratchByteOnly(op, live);
    if (forced[i] != 0) {
      n = forced[i];
    } else if (inPlace) {
      n = 1;
    } else if (dest.place == OperandPlace::kTemp && (Narrowable(op) || op.op_code == OP_SHIFT_RIGHT)) {
      const int used = live.Used(dest);
      if (used > 0) n = std::min(full, RoundedWidth(used));
      if (!KeepsRegisterReads(op, n)) n = full;
    }
    if (op.op_code == OP_SHIFT_RIGHT) {
      if (!IsByteSlice(op, n)) n = full;
      else if (const size_t copy = MakeByteSlice(ops, i, n); copy < ops.size()) bypassed[copy] = true;
    }
    const bool forcedHere = forced[i] != 0;
    // The scratch bytes the operation writes are no longer the producer's
    // once it has run: a value parked there may come from W's register.
    Live after = live;
    if (dest.place == OperandPlace::kScratch) after.Set(dest, false);
    const int slot = RegisterSlot(op);
    const OPERAND_RECORD* x = slot == 2 ? &op.operand2 : slot == 3 ? &op.operand3 : nullptr;
    int handed = 0;  // bytes the producer right before leaves in W for this operation
    if ((forcedHere || n < full) && ReadsWideW(op)) {
      // W of two or more bytes is read as it is, or handed over narrower.
      if (x != nullptr && x->kind == OK_W && CanHandOverInRegister(ops, i, slot, n, after)) {
        handed = n;
      } else if (ReadsWideWInPlace(op, n)) {
        for (OPERAND_RECORD* o : {&op.operand2, &op.operand3})
          if (IsWideWInScratch(*o)) *o = ScratchBytesOf(*o, n);
      } else if (forcedHere && n < WidestW(op)) {
        ops = original;  // cannot happen: the one who forced the width checked this
        return;
      } else {
        n = inPlace ? full : std::max(n, std::min(full, WidestW(op)));
      }
    } else if (x != nullptr && x->kind == OK_ADDR) {
      // The bytes of x the operation reads: a comparison all of them, the
      // others no more than they keep.
      const int read = IsComparison(op.op_code) ? Width(x->type) : std::min(n, Width(x->type));
      if ((n == read || IsComparison(op.op_code)) && CanHandOverInRegister(ops, i, slot, read, after)) handed = read;
    } else if (x != nullptr && x->kind == OK_W && Width(x->type) == 1 &&
               CanHandOverInRegister(ops, i, slot, 1, after)) {
      handed = 1;
    } else if (IsCutIntoVariable(op, n) && CanHandOverInRegister(ops, i, slot, n, after)) {
      handed = n;
    }
    if (handed != 0) HandOverInRegister(ops, forced, i, slot, handed);
    if (handed != 0 && op.op_code == OP_MOVE_SE && Width(op.operand2.type) >= n) op.op_code = OP_MOVE;
    live.Set(dest, false);
    if (n < full && inPlace) {
      op.operand1 = ScratchBytesOf(op.operand1, n);
      NarrowOp(op, n);
    } else if (n < full || forcedHere) {
      if (op.operand1.kind == OK_W || op.operand1.kind == OK_DYN) op.operand1.type = OfWidth(op.operand1.type, n);
      NarrowOp(op, n);
    }
    // What is handed over is the producer's alone: it reads nothing else of W.
    if (handed == 0 || slot != 2) live.Set(SpanOf(op.operand2), true);
    if (handed == 0 || slot != 3) live.Set(SpanOf(op.operand3), true);
  }
}

}  // namespace narrow

void NARROW_TO_USED_BYTES(std::vector<OP_RECORD>& ops) {
  using narrow::CallAtTheEnd;
  using narrow::CombineWidenedByteWithConstant;
  using narrow::ForwardByteSlices;
  using narrow::IsBranchOnTest;
  using narrow::IsReturnOfValue;
  using narrow::KnownOp;
  using narrow::NarrowStraightRun;
  using narrow::ReadZeroExtendedVariables;
  if (ops.empty()) return;
  // The arguments of a call at the statement's end are narrowed as a
  // statement of their own.
  if (const size_t call = CallAtTheEnd(ops); call < ops.size() && call > 0) {
    std::vector<OP_RECORD> tail(ops.begin() + long(call), ops.end());
    ops.erase(ops.begin() + long(call), ops.end());
    if (ops.back().operand1.kind == OK_VAR) NARROW_TO_USED_BYTES(ops);
    ops.insert(ops.end(), tail.begin(), tail.end());
    return;
  }
  // Only the operations behind the last label, jump or unknown operation
  // are narrowed: no jump arrives among them, and what they read of the
  // operations before is read as before or narrower (a wide W stays wide,
  // as its producer is not among them). Behind a join the result is still
  // copied into its variable: written straight, a variable in another bank
  // than the temporaries costs bank selects at each byte (measured: more
  // words than the copy saves).
  const bool ends = IsBranchOnTest(ops.back()) || IsReturnOfValue(ops.back());
  const auto last = ops.end() - (ends ? 1 : 0);
  const auto first = std::find_if_not(std::make_reverse_iterator(last), ops.rend(), KnownOp).base();
  if (first == last) return;
  std::vector<OP_RECORD> run(first, ops.end());
  const OPERAND_RECORD& stored = run.back().operand1;
  const bool leavesNothing = ends || stored.kind == OK_VAR || (stored.kind == OK_ADDR && stored.value == 0);
  if (leavesNothing) {
    ForwardByteSlices(run);
    CombineWidenedByteWithConstant(run);
    ReadZeroExtendedVariables(run);
  }
  NarrowStraightRun(run, first == ops.begin());
  // Narrowed, a copy of a variable may now be as wide as its reader needs.
  if (leavesNothing) ReadZeroExtendedVariables(run);
  ops.erase(first, ops.end());
  ops.insert(ops.end(), run.begin(), run.end());
}

void PACK_BYTES_INTO_PLACE(std::vector<OP_RECORD>& ops) { narrow::PackBytesIntoPlace(ops); }

int TEMPORARY_BYTES_NAMED(const std::vector<OP_RECORD>& ops) {
  using narrow::OperandPlace;
  int named = 0;
  for (const OP_RECORD& op : ops) {
    if (op.op_code == OP_CGEN && narrow::KnownOp(op)) named = std::max(named, int(op.operand3.value));
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      const narrow::Span s = narrow::SpanOf(*o);
      if (s.place == OperandPlace::kSomeTemp) return -1;
      if (s.place == OperandPlace::kTemp) named = std::max(named, s.first + s.width - 1);
    }
  }
  return named;
}

}  // namespace lusk
