// A multiply whose upper product bytes nobody reads goes to the narrower
// routine: what the statement reads is followed backwards from its end.
#include <algorithm>
#include <string>

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_ids.h"
#include "gen/kx_gen_build.h"
#include "optimize/kx_narrow.h"
#include "optimize/kx_narrow_internal.h"

namespace lusk {
namespace narrow {
namespace {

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
}  // namespace narrow

void NARROW_MULTIPLY_CALLS(std::vector<OP_RECORD>& ops) {
  using narrow::FollowBackwards;
  using narrow::FollowCall;
  using narrow::IsBranchOnTest;
  using narrow::IsReturnOfValue;
  using narrow::LaterReads;
  using narrow::Live;
  using narrow::MarkRead;
  using narrow::NarrowIntoCall;
  using narrow::NarrowMultiply;
  using narrow::StartOfCall;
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
