#include "optimize/kx_narrow.h"

#include <algorithm>
#include <bitset>
#include <string>

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_ids.h"
#include "gen/kx_gen_build.h"
#include "shape/kx_gen_shape.h"

namespace lusk {
namespace {

int Width(TYPE_CODE t) {
  switch (t) {
    case TC_BYTE: case TC_SBYTE: return 1;
    case TC_WORD: case TC_SWORD: return 2;
    case TC_DWORD: case TC_SDWORD: return 4;
    default: return 0;
  }
}

bool IsSigned(TYPE_CODE t) { return t == TC_SBYTE || t == TC_SWORD || t == TC_SDWORD; }

TYPE_CODE OfWidth(TYPE_CODE t, int n) {
  const bool s = IsSigned(t);
  if (n == 1) return s ? TC_SBYTE : TC_BYTE;
  if (n == 2) return s ? TC_SWORD : TC_WORD;
  return s ? TC_SDWORD : TC_DWORD;
}

int RoundedWidth(int bytes) { return bytes <= 1 ? 1 : bytes <= 2 ? 2 : 4; }

constexpr int kScratchBytes = 8;
constexpr int kTempBytes = TEMP_BYTE_COUNT + 8;

// Where an operand's bytes live within the statement: one byte of W is the
// W register; three or four bytes of W are the scratch bytes; two bytes of
// W share the register and the scratch bytes as the code generator sees
// fit, and so does W or a scratch byte this rule does not know the width of
// (read: all of them; written: none is known to be overwritten); the same
// for a temporary of unknown width.
enum class OperandPlace { kOther, kRegister, kScratch, kTemp, kSomeW, kSomeTemp };

struct Span {
  OperandPlace place = OperandPlace::kOther;
  int first = 0;
  int width = 0;
};

bool IsScratchAddress(const OPERAND_RECORD& o) {
  return o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0 && o.value < SCRATCH_ADDRESS_0 + kScratchBytes;
}

// An integer operand of 1, 2 or 4 bytes whose bytes this rule can follow:
// a constant, a variable, W, a scratch byte, a temporary or a register
// (INDF, a port) by its address.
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

// A register read by its address (not a scratch byte).
bool IsRegister(const OPERAND_RECORD& o) { return o.kind == OK_ADDR && !IsScratchAddress(o); }

Span SpanOf(const OPERAND_RECORD& o) {
  const int w = Width(o.type);
  const bool plain = PlainOperand(o);
  if (o.kind == OK_W && (!plain || w == 2)) return {OperandPlace::kSomeW, 0, 0};
  if (o.kind == OK_W) return w == 1 ? Span{OperandPlace::kRegister, 0, 1} : Span{OperandPlace::kScratch, 0, w};
  if (IsScratchAddress(o)) return plain ? Span{OperandPlace::kScratch, int(o.value - SCRATCH_ADDRESS_0), w} : Span{OperandPlace::kSomeW, 0, 0};
  if (o.kind == OK_DYN) return plain ? Span{OperandPlace::kTemp, int(o.value), w} : Span{OperandPlace::kSomeTemp, 0, 0};
  return {OperandPlace::kOther, 0, w};
}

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

bool InScratch(const OPERAND_RECORD& o) {
  const OperandPlace p = SpanOf(o).place;
  return p == OperandPlace::kScratch || p == OperandPlace::kRegister || p == OperandPlace::kSomeW;
}

struct Live {
  bool reg = true;
  std::bitset<kScratchBytes> scratch;
  std::bitset<kTempBytes> temp;

  Live() {
    scratch.set();
    temp.set();
  }
  static Live None() {
    Live l;
    l.reg = false;
    l.scratch.reset();
    l.temp.reset();
    return l;
  }
  // How many low bytes of the span are read later (0: none).
  int Used(const Span& s) const {
    int used = 0;
    for (int k = 0; k < s.width; ++k)
      if (Test(s, k)) used = k + 1;
    return used;
  }
  bool Test(const Span& s, int k) const {
    if (s.place == OperandPlace::kRegister) return reg;
    if (s.place == OperandPlace::kScratch) return scratch.test(size_t(s.first + k));
    if (s.place == OperandPlace::kTemp) return temp.test(size_t(s.first + k));
    return false;
  }
  void Set(const Span& s, bool on) {
    if (s.place == OperandPlace::kSomeW && on) {
      reg = true;
      scratch.set();
    }
    if (s.place == OperandPlace::kSomeTemp && on) temp.set();
    for (int k = 0; k < s.width; ++k) {
      if (s.place == OperandPlace::kRegister) reg = on;
      if (s.place == OperandPlace::kScratch) scratch.set(size_t(s.first + k), on);
      if (s.place == OperandPlace::kTemp) temp.set(size_t(s.first + k), on);
    }
  }
};

// Operands the statement may hold for this rule to look at it at all.
bool KnownOperand(const OPERAND_RECORD& o) {
  switch (o.kind) {
    case OK_NONE: case OK_CONST: case OK_VAR: case OK_W: case OK_ADDR: case OK_DYN: case OK_VAR_ADDRESS: return true;
    default: return false;
  }
}

bool IsComparison(OP_CODE code) { return code >= OP_LESS && code <= OP_NOT_EQUAL; }

// Operations that run straight on (no label, no jump, no call but the arithmetic routines); a
// statement may end in the test of a comparison.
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

// Operations whose low result bytes depend only on the low bytes of their
// operands.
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

void NarrowSource(OPERAND_RECORD& s, int n) {
  if (s.kind == OK_NONE || Width(s.type) <= n) return;
  s.type = OfWidth(s.type, n);
  if (s.kind == OK_CONST) s.value = CUT_CONSTANT(s.value, s.type);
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

// A place holder naming W as the current value (a cast that needs no code).
bool MarksW(const OP_RECORD& op) {
  return op.op_code == OP_NOP && op.operand1.kind == OK_W && op.operand2.kind == OK_NONE &&
         op.operand3.kind == OK_NONE && op.label == 0;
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

// Narrows a run of operations that goes straight on to its end (past a
// final test or return of a value). With `writeStraight`, an operation
// whose bytes are only copied into a variable writes the variable itself;
// `readAfter`, when given, is what is read after the run.
void NarrowStraightRun(std::vector<OP_RECORD>& ops, bool writeStraight, const Live* readAfter = nullptr) {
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

// A variable the allocator places (not one the program placed on a
// register or on another variable's bytes) and not volatile: a read of it
// does nothing but read its RAM bytes, later or sooner alike.
bool IsQuietVariable(const OPERAND_RECORD& o) {
  if (o.kind != OK_VAR || o.bit != 0 || !PlainOperand(o)) return false;
  if (o.value < int32_t(kFirstEntry) || o.value > int32_t(SYMBOL_COUNT())) return false;
  const uint32_t e = uint32_t(o.value);
  return !IS_VOLATILE_SYMBOL(e) && !(ENTRY(e).attributes & (Attr(kAttrAl) | Attr(kAttrAll))) &&
         ENTRY(e).location == 0xFFFF && EXTRA(e).location_high == 0xFFFF;
}

// Whether the operand names a byte of the temporary span.
bool OperandTouchesTemp(const OPERAND_RECORD& o, const Span& temp) {
  const Span s = SpanOf(o);
  if (s.place == OperandPlace::kSomeTemp) return true;
  return s.place == OperandPlace::kTemp && s.first < temp.first + temp.width && temp.first < s.first + s.width;
}

// Whether the operation reads or writes a byte of the temporary span.
bool TouchesTemp(const OP_RECORD& op, const Span& temp) {
  return OperandTouchesTemp(op.operand1, temp) || OperandTouchesTemp(op.operand2, temp) ||
         OperandTouchesTemp(op.operand3, temp);
}

// Whether the operation may write a byte of variable x: a store into x, or
// into any register (through INDF, a port, a placed variable).
bool MayWriteVariable(const OP_RECORD& op, const OPERAND_RECORD& x) {
  const OPERAND_RECORD& d = op.operand1;
  if (op.op_code == OP_NOP || op.op_code == OP_CGEN) return false;
  if (d.kind == OK_VAR) return d.value == x.value;
  return d.kind == OK_ADDR && !IsScratchAddress(d);
}

// The operand of `op` (an & | ^) that is the whole temporary t, when it is
// the only one that touches it; none otherwise.
OPERAND_RECORD* OnlyReadOfTemp(OP_RECORD& op, const OPERAND_RECORD& t) {
  if (op.op_code != OP_BIT_AND && op.op_code != OP_BIT_OR && op.op_code != OP_XOR) return nullptr;
  const Span temp = SpanOf(t);
  auto whole = [&](const OPERAND_RECORD& o) { return o.kind == OK_DYN && o.value == t.value && o.type == t.type; };
  if (whole(op.operand2) && !OperandTouchesTemp(op.operand3, temp)) return &op.operand2;
  if (whole(op.operand3) && !OperandTouchesTemp(op.operand2, temp)) return &op.operand3;
  return nullptr;
}

// `t = x >> 8k` of a quiet variable x into a temporary that one & | ^
// later in the statement reads and nothing else touches: that operation
// reads x's own bytes from k up, as an unsigned value of 1 or 2 bytes
// (above them the shift leaves zeros, which a narrower unsigned operand
// gives too), and the shift goes. x must not be written in between.
void ForwardByteSlices(std::vector<OP_RECORD>& ops) {
  for (size_t i = 0; i < ops.size(); ++i) {
    const OP_RECORD& shift = ops[i];
    if (shift.op_code != OP_SHIFT_RIGHT || shift.label != 0 || !PlainOp(shift) || shift.operand3.kind != OK_CONST)
      continue;
    const OPERAND_RECORD t = shift.operand1, x = shift.operand2;
    const int width = Width(t.type), count = shift.operand3.value, kept = width - count / 8;
    if (t.kind != OK_DYN || !IsQuietVariable(x) || Width(x.type) != width || count <= 0 || count % 8 != 0 ||
        (kept != 1 && kept != 2))
      continue;
    const Span temp = SpanOf(t);
    size_t j = i + 1;
    while (j < ops.size() && !TouchesTemp(ops[j], temp) && !MayWriteVariable(ops[j], x)) ++j;
    if (j == ops.size() || MayWriteVariable(ops[j], x)) continue;
    OPERAND_RECORD* read = OnlyReadOfTemp(ops[j], t);
    if (read == nullptr) continue;
    const bool rewritten = ops[j].operand1.kind == OK_DYN && ops[j].operand1.value == t.value &&
                           Width(ops[j].operand1.type) >= width;
    if (!rewritten && std::any_of(ops.begin() + long(j) + 1, ops.end(),
                                  [&](const OP_RECORD& op) { return TouchesTemp(op, temp); }))
      continue;
    *read = x;
    read->offset = int16_t(x.offset + count / 8);
    read->type = kept == 1 ? TC_BYTE : TC_WORD;
    ops.erase(ops.begin() + long(i));
    --i;
  }
}

// `MOVE t, v` copying a quiet variable v into a temporary of its width, or
// into W when it is one byte (signed or not), or widening an unsigned one
// with zeros; the copy's source is returned, or an operand of kind none. (A
// wider copy into W is kept: W's bytes are the scratch bytes every bank
// shares, and a variable read where it lies in another bank than the
// operation's other bytes costs bank selects at every byte; measured.)
OPERAND_RECORD ZeroExtendedVariable(const OP_RECORD& op) {
  const OPERAND_RECORD& t = op.operand1;
  const OPERAND_RECORD& v = op.operand2;
  if (op.op_code != OP_MOVE || op.label != 0 || !PlainOp(op) || op.operand3.kind != OK_NONE ||
      (t.kind != OK_DYN && t.kind != OK_W) || !IsQuietVariable(v))
    return OPERAND_RECORD{};
  const bool copied = Width(v.type) == Width(t.type) && (Width(v.type) == 1 || t.kind == OK_DYN);
  const bool widened = Width(v.type) < Width(t.type) && !IsSigned(v.type);
  return copied || widened ? v : OPERAND_RECORD{};
}

// A move of W of x's type into W of the same type: no code.
bool IsMoveOfWIntoItself(const OP_RECORD& op, const OPERAND_RECORD& x) {
  return (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE) && op.label == 0 && op.operand1.kind == OK_W &&
         op.operand2.kind == OK_W && op.operand3.kind == OK_NONE && op.operand1.type == x.type &&
         op.operand2.type == x.type;
}

// Whether an operation after ops[k] reads W or a scratch byte.
bool WOrScratchReadAfter(const std::vector<OP_RECORD>& ops, size_t k) {
  for (size_t j = k + 1; j < ops.size(); ++j)
    for (const OPERAND_RECORD* o : {&ops[j].operand2, &ops[j].operand3})
      if (InScratch(*o)) return true;
  return false;
}

// The zero-extending copy (ops.size() when there is none) that the operand
// of ops[j] is wholly, with no other reader and v unchanged until ops[j].
size_t ZeroExtensionFeeding(const std::vector<OP_RECORD>& ops, size_t j, const OPERAND_RECORD& x) {
  for (size_t i = j; i-- > 0;) {
    const OP_RECORD& copy = ops[i];
    const OPERAND_RECORD v = ZeroExtendedVariable(copy);
    const OPERAND_RECORD& t = copy.operand1;
    if (x.kind == OK_W) {
      // W is handed straight on (past moves of W into itself, which cost no
      // code), and nothing reads W or the scratch bytes after.
      if (IsMoveOfWIntoItself(copy, x)) continue;
      if (v.kind == OK_NONE || t.kind != OK_W || t.type != x.type || WOrScratchReadAfter(ops, j)) return ops.size();
      return i;
    }
    if (!OperandTouchesTemp(copy.operand1, SpanOf(x)) && !OperandTouchesTemp(copy.operand2, SpanOf(x)) &&
        !OperandTouchesTemp(copy.operand3, SpanOf(x)))
      continue;
    if (v.kind == OK_NONE || t.kind != OK_DYN || t.value != x.value || t.type != x.type) return ops.size();
    for (size_t k = i + 1; k < j; ++k)
      if (MayWriteVariable(ops[k], v)) return ops.size();
    const Span temp = SpanOf(t);
    const OP_RECORD& user = ops[j];
    const int reads = int(OperandTouchesTemp(user.operand2, temp)) + int(OperandTouchesTemp(user.operand3, temp));
    const bool rewritten = user.operand1.kind == OK_DYN && user.operand1.value == t.value &&
                           Width(user.operand1.type) >= Width(t.type);
    if (reads != 1 || (!rewritten && std::any_of(ops.begin() + long(j) + 1, ops.end(), [&](const OP_RECORD& op) {
                         return TouchesTemp(op, temp);
                       })))
      return ops.size();
    return i;
  }
  return ops.size();
}

// An operand of + - & | ^ widened with zeros from a quiet variable is read
// as the variable itself, whose missing upper bytes the code generator
// reads as 0, when the other operand keeps the operation as wide: the copy
// goes. Of two bytes widened for an add, one is read as its variable and
// the other is widened into two bytes, as wide as their sum (the result's
// upper bytes are cleared then).
void ReadZeroExtendedVariables(std::vector<OP_RECORD>& ops) {
  for (size_t j = 0; j < ops.size(); ++j) {
    OP_RECORD& op = ops[j];
    const OP_CODE code = op.op_code;
    const OPERAND_RECORD& d = op.operand1;
    if ((code != OP_ADD && code != OP_SUB && code != OP_BIT_AND && code != OP_BIT_OR && code != OP_XOR) ||
        op.label != 0 || !PlainOp(op) || (d.kind != OK_VAR && d.kind != OK_DYN))
      continue;
    const int wd = Width(d.type);
    OPERAND_RECORD* sides[2] = {&op.operand2, &op.operand3};
    size_t copies[2] = {ops.size(), ops.size()};
    for (int s = 0; s < 2; ++s)
      if (sides[s]->kind == OK_DYN || sides[s]->kind == OK_W) copies[s] = ZeroExtensionFeeding(ops, j, *sides[s]);
    const auto source = [&](int s) { return ops[copies[s]].operand2; };
    // The variable read in place of the copy leaves the result's bytes and
    // the filling of its upper bytes (sign or zeros) as they were.
    const auto usable = [&](int s) {
      if (copies[s] == ops.size()) return false;
      const OPERAND_RECORD v = source(s), &t = *sides[s], &other = *sides[1 - s];
      const bool fillKept = IsSigned(t.type) == IsSigned(v.type) || IsSigned(other.type) ||
                            std::max(Width(t.type), Width(other.type)) >= wd;
      return fillKept && (d.kind != OK_VAR || d.value != v.value || d.offset == v.offset);
    };
    // Two bytes added as two bytes or more (the sum's ninth bit is kept).
    const auto twoWidenedBytes = [&]() {
      if (code != OP_ADD || !usable(0) || !usable(1) || Width(source(0).type) != 1 || Width(source(1).type) != 1)
        return false;
      return std::min(wd, std::max(Width(sides[0]->type), Width(sides[1]->type))) >= 2;
    };
    int replaced = -1;
    if (twoWidenedBytes()) {
      replaced = sides[0]->kind == OK_DYN ? 0 : 1;
      const size_t other = copies[1 - replaced];
      // W is made two bytes wide only right before its reader.
      if (sides[1 - replaced]->kind == OK_W && other + 1 != j) continue;
      ops[other].operand1.type = OfWidth(ops[other].operand1.type, 2);
      sides[1 - replaced]->type = ops[other].operand1.type;
    } else {
      for (int s = 0; s < 2 && replaced < 0; ++s)
        if (usable(s) && Width(sides[1 - s]->type) >= std::min(wd, Width(sides[s]->type))) replaced = s;
    }
    if (replaced < 0) continue;
    const size_t copy = copies[replaced];
    *sides[replaced] = source(replaced);
    ops.erase(ops.begin() + long(copy));
    j = copy - 1;  // the loop's step looks again from the copy's place on (wrapping round from 0)
  }
}

// `MOVE t, W` widening W's byte with zeros into a temporary that the next
// operation alone reads, as `t & c`, `t | c` or `t ^ c` of a constant c:
// the low byte is worked out in W, and the upper bytes are c's own (or 0
// for `&`). The temporary goes: its bytes would be zeros written only to
// be combined with the constant.
void CombineWidenedByteWithConstant(std::vector<OP_RECORD>& ops) {
  for (size_t i = 0; i + 1 < ops.size(); ++i) {
    const OP_RECORD copy = ops[i];
    const OP_RECORD user = ops[i + 1];
    const OPERAND_RECORD t = copy.operand1;
    const OP_CODE code = user.op_code;
    if (copy.op_code != OP_MOVE || copy.label != 0 || !PlainOp(copy) || t.kind != OK_DYN || Width(t.type) < 2 ||
        copy.operand2.kind != OK_W || copy.operand2.type != TC_BYTE || copy.operand3.kind != OK_NONE)
      continue;
    if ((code != OP_BIT_AND && code != OP_BIT_OR && code != OP_XOR) || user.label != 0 || !PlainOp(user)) continue;
    const bool tFirst = user.operand2.kind == OK_DYN && user.operand2.value == t.value && user.operand2.type == t.type;
    const bool tSecond = user.operand3.kind == OK_DYN && user.operand3.value == t.value && user.operand3.type == t.type;
    const OPERAND_RECORD c = tFirst ? user.operand3 : user.operand2;
    const OPERAND_RECORD d = user.operand1;
    if (tFirst == tSecond || c.kind != OK_CONST || Width(d.type) != Width(t.type) || Width(c.type) != Width(t.type))
      continue;
    // A variable's upper bytes hold 0 for a moment: plain RAM only.
    if (d.kind != OK_W && d.kind != OK_DYN && !IsQuietVariable(d)) continue;
    const Span temp = SpanOf(t);
    if (OperandTouchesTemp(d, temp) && !(d.kind == OK_DYN && d.value == t.value)) continue;
    if (std::any_of(ops.begin() + long(i) + 2, ops.end(), [&](const OP_RECORD& op) { return TouchesTemp(op, temp); }))
      continue;
    const uint32_t k = uint32_t(c.value);
    OP_RECORD low = user;
    low.operand1 = copy.operand2;
    low.operand2 = copy.operand2;
    low.operand3 = c;
    low.operand3.type = TC_BYTE;
    low.operand3.value = int32_t(k & 0xFF);
    OP_RECORD widen = copy;
    widen.operand1 = d;
    const uint32_t high = code == OP_BIT_AND ? 0 : k & ~0xFFu & (Width(d.type) == 2 ? 0xFFFFu : 0xFFFFFFFFu);
    ops[i] = low;
    ops[i + 1] = widen;
    // The widening copy (and the upper bytes' OR) are not looked at again:
    // they are the shape this rewrite makes, and would make it once more.
    ++i;
    if (high == 0) continue;
    // Over the zeros, `^` and `|` give the same bytes: `|` of a constant
    // sets the bits in place.
    OP_RECORD upper = user;
    upper.op_code = OP_BIT_OR;
    upper.operand1 = d;
    upper.operand2 = d;
    upper.operand3 = c;
    upper.operand3.type = OfWidth(TC_BYTE, Width(d.type));
    upper.operand3.value = int32_t(high);
    ops.insert(ops.begin() + long(i) + 1, upper);
    ++i;
  }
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

// The bytes of the multiply routine's product a call of width `bytes`
// leaves in the scratch bytes, lowest first (the 16-bit routine keeps the
// upper half of its product in scratch bytes 0 and 3).
int ProductPlace(int bytes, int k) { return bytes == 4 ? k : k + 1; }

// The digits of the name of the library routine a call goes to after
// `prefix` ("88", "1616", "3232"; "8" for the multiply that leaves the low
// byte alone); empty for any other call.
std::string RoutineDigits(const OP_RECORD& call, const char* prefix) {
  if (!CALLS_MULDIV_ROUTINE(call)) return "";
  const std::string name = SYMBOL_NAME_TEXT(uint16_t(call.operand3.value));
  return name.rfind(prefix, 0) == 0 ? name.substr(std::string(prefix).size()) : "";
}

// The width of the multiply routine a call goes to: 1, 2 or 4 bytes; 0
// for any other call.
int MultiplyWidth(const OP_RECORD& call) {
  const std::string digits = RoutineDigits(call, "@MUL");
  return digits == "88" ? 1 : digits == "1616" ? 2 : digits == "3232" ? 4 : 0;
}

// The FUNCTION op whose arguments end at ops[end] (an End Func);
// ops.size() when the arguments are not plain NOPs.
size_t StartOfCall(const std::vector<OP_RECORD>& ops, size_t end) {
  for (size_t k = end; k-- > 0;) {
    if (ops[k].label != 0) return ops.size();
    if (ops[k].op_code == OP_FUNCTION) return k;
    if (ops[k].op_code != OP_NOP) return ops.size();
  }
  return ops.size();
}

// What later operations read, followed backwards over a statement: `live`
// as the narrowing sees it, and how many low bytes of a word in W are read,
// wherever the code generator keeps it, before the operation that forms it.
struct LaterReads {
  Live live;
  int word_in_w = 2;
};

bool IsWordInW(const OPERAND_RECORD& o) { return o.kind == OK_W && PlainOperand(o) && Width(o.type) == 2; }

// Marks the first n bytes of the operand as read (all of them when n < 0).
void MarkRead(LaterReads& reads, const OPERAND_RECORD& o, int n) {
  if (IsWordInW(o)) {
    reads.word_in_w = std::max(reads.word_in_w, n < 0 ? 2 : std::min(n, 2));
    return;
  }
  Span s = SpanOf(o);
  if (n >= 0) s.width = std::min(s.width, n);
  reads.live.Set(s, true);
}

// Follows a call backwards: it reads its arguments; a multiply or divide
// routine writes the scratch bytes of its results, and what W and the
// scratch bytes hold before a call of any other function is not read after
// it (the function may use them all).
void FollowCall(const std::vector<OP_RECORD>& ops, size_t call, size_t end, LaterReads& reads) {
  const std::string digits = RoutineDigits(ops[call], "@MUL") + RoutineDigits(ops[call], "@DIV");
  if (!CALLS_MULDIV_ROUTINE(ops[call])) {
    reads.live.reg = false;
    reads.live.scratch.reset();
    reads.word_in_w = 0;
  } else if (digits == "8") {
    reads.live.scratch.reset(1);
  } else {
    reads.live.Set(Span{OperandPlace::kScratch, 0, digits == "88" ? 2 : 4}, false);
  }
  for (size_t k = call + 1; k < end; ++k) MarkRead(reads, ops[k].operand1, -1);
}

// Follows one operation backwards: the bytes it writes are read no more
// before it, and the bytes of its operands that the read bytes of its
// result depend on are. False for an operation this rule does not know.
bool FollowBackwards(const OP_RECORD& op, LaterReads& reads) {
  if (op.op_code == OP_NOP || op.op_code == OP_CGEN)
    return KnownOp(op) && (op.op_code == OP_CGEN || MarksW(op) || op.operand1.kind == OK_NONE);
  if (!KnownOp(op) || !PlainOp(op)) return false;
  Live& live = reads.live;
  const Span dest = SpanOf(op.operand1);
  int used = Width(op.operand1.type);
  if (dest.place == OperandPlace::kTemp || dest.place == OperandPlace::kScratch ||
      dest.place == OperandPlace::kRegister) {
    used = live.Used(dest);
    live.Set(dest, false);
  } else if (IsWordInW(op.operand1)) {
    used = std::max(reads.word_in_w, live.reg ? 1 : 0);
    reads.word_in_w = 0;
  }
  const int read = Narrowable(op) ? used : -1;
  MarkRead(reads, op.operand2, read);
  MarkRead(reads, op.operand3, read);
  return true;
}

// An argument the narrower routine can read as its low bytes.
bool CutsToLowBytes(const OPERAND_RECORD& o) {
  return PlainOperand(o) && (o.kind == OK_CONST || o.kind == OK_VAR || o.kind == OK_DYN);
}

// The multiply called at ops[call] (arguments up to ops[end]) goes to the
// narrower routine when what is read after the call reads fewer low bytes
// of its product than it has; a byte product whose high byte nobody reads
// goes to the routine that forms the low byte alone. The 32-bit routine's
// product lies lowest byte first from scratch byte 0, the narrower ones'
// from byte 1: the bytes read are moved down.
bool NarrowMultiply(std::vector<OP_RECORD>& ops, size_t call, size_t end, const LaterReads& reads) {
  const int bytes = MultiplyWidth(ops[call]);
  const Live& live = reads.live;
  if (bytes == 0 || end != call + 3 || reads.word_in_w != 0) return false;
  if (bytes <= 2 && (live.scratch.test(0) || live.scratch.test(3))) return false;
  int used = 0;
  for (int k = 0; k < bytes; ++k)
    if (live.scratch.test(size_t(ProductPlace(bytes, k)))) used = k + 1;
  const int narrow = RoundedWidth(used);
  if (used == 0 || narrow > bytes || (narrow == bytes && bytes > 1)) return false;
  if (!CutsToLowBytes(ops[call + 1].operand1) || !CutsToLowBytes(ops[call + 2].operand1)) return false;
  const uint16_t routine = Builtins().MULTIPLY_ROUTINE_SYMBOL(narrow);
  if (routine == 0) return false;
  ops[call].operand1.value = ENTRY(routine).name;
  ops[call].operand3 = OPERAND_VAR(routine, ENTRY(routine).type);
  NarrowSource(ops[call + 1].operand1, narrow);
  NarrowSource(ops[call + 2].operand1, narrow);
  if (bytes != 4) return true;
  std::vector<OP_RECORD> moves(static_cast<size_t>(used));
  for (int k = 0; k < used; ++k) {
    moves[size_t(k)].op_code = OP_MOVE;
    moves[size_t(k)].operand1 = OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0 + k), TC_BYTE);
    moves[size_t(k)].operand2 = OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0 + ProductPlace(narrow, k)), TC_BYTE);
  }
  ops.insert(ops.begin() + long(end) + 1, moves.begin(), moves.end());
  return true;
}

// The operations that run straight on into the call at ops[call] (behind
// the last label, jump or operation this rule does not know) are narrowed
// to what the call and the operations after it read (`live`); the call's
// new index is returned.
size_t NarrowIntoCall(std::vector<OP_RECORD>& ops, size_t call, const Live& live) {
  size_t first = call;
  while (first > 0 && KnownOp(ops[first - 1])) --first;
  if (first == call) return call;
  std::vector<OP_RECORD> run(ops.begin() + long(first), ops.begin() + long(call));
  NarrowStraightRun(run, false, &live);
  ops.erase(ops.begin() + long(first), ops.begin() + long(call));
  ops.insert(ops.begin() + long(first), run.begin(), run.end());
  return first + run.size();
}

}  // namespace

void NARROW_TO_USED_BYTES(std::vector<OP_RECORD>& ops) {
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

void NARROW_MULTIPLY_CALLS(std::vector<OP_RECORD>& ops) {
  if (ops.empty()) return;
  // What the statement leaves read after its end, as the narrowing sees it.
  LaterReads reads;
  size_t k = ops.size();
  const OPERAND_RECORD& stored = ops.back().operand1;
  const bool tested = IsBranchOnTest(ops.back()), returned = IsReturnOfValue(ops.back());
  if (tested || returned || stored.kind == OK_VAR || (stored.kind == OK_ADDR && stored.value == 0)) {
    reads.live = Live::None();
    reads.word_in_w = 0;
  }
  if (tested) reads.live.reg = true;
  if (returned) MarkRead(reads, stored, -1);
  if (tested || returned) --k;
  while (k-- > 0) {
    if (ops[k].op_code != OP_END_FUNC) {
      if (!FollowBackwards(ops[k], reads)) return;
      continue;
    }
    const size_t call = StartOfCall(ops, k);
    if (call == ops.size()) return;
    const bool narrowed = NarrowMultiply(ops, call, k, reads);
    FollowCall(ops, call, k, reads);
    k = narrowed ? NarrowIntoCall(ops, call, reads.live) : call;
  }
}

}  // namespace lusk
