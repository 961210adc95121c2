// Bank selects the whole function makes needless. While the code is
// emitted the bank is followed one instruction after another, and every
// label is entered in the bank it was first reached in; across the whole
// function two kinds of select are then left over: one that sets a bank
// bit every way into it has already set so (ways that meet at a label in
// the same bank), and one whose bit is set again on every way on before
// any banked register is reached (the select made for a label whose code
// selects another bank straight away). Both go.
#include <algorithm>
#include <functional>
#include <vector>

#include "backend/kx_cg_links.h"
#include "backend/kx_opt.h"
#include "backend/kx_opt_internal.h"
#include "backend/kx_prc_emit.h"

namespace lusk {

namespace {

using peephole::At;
using peephole::FileField;
using peephole::IsControl;
using peephole::IsSkip;
using peephole::ReadsFile;

// The bank bits as a set: bit b stands for FSR bit 5 + b.
uint8_t BankMask() { return uint8_t((std::max(1, CodegenHooks().bank_count) - 1) & 7); }

// The bank bit a select sets or clears, -1 when the word selects none.
int SelectedBit(const INSTRUCTION_RECORD& r) {
  if ((r.code != IC_BSF && r.code != IC_BCF) || FileField(r) != REG_FSR) return -1;
  const int bit = int(r.operand & 7) - 5;
  return bit >= 0 && ((BankMask() >> bit) & 1) ? bit : -1;
}

// How control goes on from a word: to the next, to the next or the one
// after (a skip), to a label of the function, into a call that comes back
// to the next word in bank 0 (a call by jump included: its return arrives
// behind it), or out of the function's sight (a return, a jump elsewhere,
// a computed jump, a sleep, which wakes as a reset).
enum class Way { kOn, kSkip, kJump, kCall, kOut };

Way WayOf(int k, int& target) {
  const INSTRUCTION_RECORD& r = At(k);
  if (r.code == IC_CALL || r.code == IC_CALL_LABEL) return Way::kCall;
  if (r.code == IC_GOTO_LABEL && (r.flags & IF_CALL_BY_JUMP)) return Way::kCall;
  if (peephole::IsLocalJump(k)) {
    target = LABEL_POSITION(r.operand);
    return target <= EMISSION().count ? Way::kJump : Way::kOut;
  }
  if (IsControl(r.code) || r.code == IC_SLEEP) return Way::kOut;
  if (IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_PCL) return Way::kOut;
  return IS_SKIP_INSTRUCTION(r.code) ? Way::kSkip : Way::kOn;
}

// Whether a direct access to register field f depends on the bank.
bool Banked(uint16_t f) {
  return f >= 16 || (CodegenHooks().data_eeprom && (f == 1 || f == 5 || f == 6));
}

// The bank bits a word reads: those of its register (through INDF, FSR
// or a banked field), all of them where control leaves the function's
// sight (a return promises bank 0), and those the called code reads before
// setting them where a call enters a function whose code is known.
using Callees = std::function<BANK_USE(uint16_t)>;

// What the call at k does with the bank: a call of a C function's label
// as `callees` says, any other (an address, an assembler routine) the most
// it may.
BANK_USE UseOfCall(const INSTRUCTION_RECORD& r, const Callees& callees) {
  const bool named = (r.flags & IF_LABEL_OPERAND) && !(r.flags & IF_SEPARATE_CALL);
  return named ? callees(r.operand) : BANK_USE{};
}

// A call into code that leaves the bank alone goes on like any other word.
Way WayThrough(int k, int& target, const Callees& callees) {
  const Way way = WayOf(k, target);
  return way == Way::kCall && UseOfCall(At(k), callees).leavesBankAlone ? Way::kOn : way;
}

uint8_t BitsRead(int k, Way way, const Callees& callees) {
  const INSTRUCTION_RECORD& r = At(k);
  if (way == Way::kOut) return BankMask();
  if (way == Way::kCall) return uint8_t(UseOfCall(r, callees).readsOnEntry & BankMask());
  if (!IS_FILE_INSTRUCTION(r.code)) return 0;
  const uint16_t f = FileField(r);
  if (f == REG_INDF || Banked(f)) return BankMask();
  if (f != REG_FSR || SelectedBit(r) >= 0) return 0;
  if (IS_BIT_INSTRUCTION(r.code)) {
    const int bit = int(r.operand & 7) - 5;
    const bool tests = r.code == IC_BTFSC || r.code == IC_BTFSS;
    return tests && bit >= 0 ? uint8_t((1u << bit) & BankMask()) : 0;
  }
  return ReadsFile(r.code) ? BankMask() : 0;
}

// A write of FSR other than a bank select or a set or clear of a pointer
// bit: every bank bit takes a new value (CLRF: 0).
bool WritesWholeFsr(const INSTRUCTION_RECORD& r) {
  return IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_FSR &&
         !IS_BIT_INSTRUCTION(r.code);
}

// What is known of the bank bits where a word runs.
struct Known {
  bool reached = false;
  uint8_t bits = 0;   // which bits are known
  uint8_t value = 0;  // their values
};

Known Unknown() { return Known{true, 0, 0}; }
Known BankZero() { return Known{true, BankMask(), 0}; }

bool Meet(Known& into, const Known& from) {
  if (!from.reached) return false;
  if (!into.reached) {
    into = from;
    return true;
  }
  const uint8_t bits = uint8_t(into.bits & from.bits & ~(into.value ^ from.value));
  const bool changed = bits != into.bits;
  into.bits = bits;
  into.value &= bits;
  return changed;
}

Known After(int k, Known in) {
  const INSTRUCTION_RECORD& r = At(k);
  const int bit = SelectedBit(r);
  if (bit >= 0) {
    in.bits |= uint8_t(1u << bit);
    in.value = r.code == IC_BSF ? uint8_t(in.value | (1u << bit)) : uint8_t(in.value & ~(1u << bit));
  } else if (WritesWholeFsr(r)) {
    in.bits = r.code == IC_CLRF ? BankMask() : 0;
    in.value = 0;
  }
  return in;
}

// Whether a word may go: a select not behind a skip (which would then
// skip the word after it).
bool Removable(int k) { return k > 1 && SelectedBit(At(k)) >= 0 && !IsSkip(k - 1); }

void DeleteMarked(const std::vector<bool>& marked) {
  for (int k = int(marked.size()) - 1; k >= 1; --k)
    if (marked[size_t(k)]) DELETE_INSTRUCTIONS(uint16_t(k), uint16_t(k));
}

// Labels some word of the function reaches other than by a plain jump (an
// address taken for a computed jump) or none reaches at all (a place a
// return of another function may be pointed at): ways into them the walk
// does not see.
std::vector<bool> EnteredUnseen(int n) {
  std::vector<bool> unseen(size_t(n) + 2, false);
  for (const auto& [label, position] : EMISSION().localLabels) {
    if (position < 1 || position > n) continue;
    bool jumped = false, other = false;
    for (int k = 1; k <= n; ++k) {
      const INSTRUCTION_RECORD& r = At(k);
      const bool names = (r.flags & IF_LABEL_OPERAND) && r.operand == label;
      if (!names && !((r.code == IC_MOVPHW || r.code == IC_RETLW_LABEL_HIGH) && r.reference == label)) continue;
      (peephole::IsLocalJump(k) ? jumped : other) = true;
    }
    int target = 0;
    const bool behindCall = position > 1 && WayOf(position - 1, target) == Way::kCall;
    if (other || (!jumped && !behindCall && position > 1)) unseen[position] = true;
  }
  return unseen;
}

// Selects of a bit already set so on every way in.
std::vector<bool> SelectsAlreadyMade(int n, bool enteredInBankZero, const Callees& callees) {
  std::vector<Known> in(size_t(n) + 3);
  std::vector<bool> seen(size_t(n) + 3, false);
  in[1] = enteredInBankZero ? BankZero() : Unknown();
  const std::vector<bool> unseen = EnteredUnseen(n);
  for (int k = 1; k <= n; ++k) {
    int target = 0;
    const Way way = WayThrough(k, target, callees);
    if (way == Way::kOn || way == Way::kCall) seen[size_t(k) + 1] = true;
    if (way == Way::kSkip) seen[size_t(k) + 1] = seen[size_t(k) + 2] = true;
    if (way == Way::kJump) seen[size_t(target)] = true;
  }
  for (int k = 2; k <= n; ++k)
    if (!seen[size_t(k)] || unseen[size_t(k)]) Meet(in[size_t(k)], Unknown());
  for (bool changed = true; changed;) {
    changed = false;
    for (int k = 1; k <= n; ++k) {
      if (!in[size_t(k)].reached) continue;
      int target = 0;
      const Way way = WayThrough(k, target, callees);
      const Known out = After(k, in[size_t(k)]);
      if (way == Way::kOn || way == Way::kSkip) changed |= Meet(in[size_t(k) + 1], out);
      if (way == Way::kSkip) changed |= Meet(in[size_t(k) + 2], out);
      if (way == Way::kJump) changed |= Meet(in[size_t(target)], out);
      if (way == Way::kCall) changed |= Meet(in[size_t(k) + 1], BankZero());
    }
  }
  std::vector<bool> marked(size_t(n) + 1, false);
  for (int k = 2; k <= n; ++k) {
    const Known& known = in[size_t(k)];
    const int bit = SelectedBit(At(k));
    if (!Removable(k) || !known.reached || !((known.bits >> bit) & 1)) continue;
    marked[size_t(k)] = ((known.value >> bit) & 1) == (At(k).code == IC_BSF ? 1 : 0);
  }
  return marked;
}

// The bank bits read before they are set, from each word on: every way
// on sets them again before a banked register, INDF, a call or a way out
// reads them.
struct Liveness {
  std::vector<uint8_t> in, out;
};

Liveness BankBitsLive(int n, const Callees& callees) {
  const uint8_t all = BankMask();
  std::vector<uint8_t> liveIn(size_t(n) + 3, 0);
  liveIn[size_t(n) + 1] = liveIn[size_t(n) + 2] = all;  // falling off the end
  std::vector<uint8_t> liveOut(size_t(n) + 1, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int k = n; k >= 1; --k) {
      int target = 0;
      const Way way = WayThrough(k, target, callees);
      uint8_t out = 0;
      if (way == Way::kOn || way == Way::kSkip) out |= liveIn[size_t(k) + 1];
      if (way == Way::kSkip) out |= liveIn[size_t(k) + 2];
      if (way == Way::kJump) out |= liveIn[size_t(target)];
      const INSTRUCTION_RECORD& r = At(k);
      const int bit = SelectedBit(r);
      uint8_t kills = bit >= 0 ? uint8_t(1u << bit) : 0;
      if (WritesWholeFsr(r)) kills = all;
      const uint8_t live = uint8_t(BitsRead(k, way, callees) | (out & ~kills));
      liveOut[size_t(k)] = out;
      if (live != liveIn[size_t(k)]) liveIn[size_t(k)] = live, changed = true;
    }
  }
  return Liveness{liveIn, liveOut};
}

// Selects whose bit nothing reads before it is set again.
std::vector<bool> SelectsNothingReads(const Liveness& live) {
  std::vector<bool> marked(live.out.size(), false);
  for (int k = 2; k < int(live.out.size()); ++k)
    marked[size_t(k)] = Removable(k) && !((live.out[size_t(k)] >> SelectedBit(At(k))) & 1);
  return marked;
}

// Whether the function's code leaves the bank bits alone: it reaches no
// banked register, INDF or FSR, calls nothing and leaves only by RETLW
// (a computed jump into its own table of them included).
bool LeavesBankAlone(int n) {
  for (int k = 1; k <= n; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    int target = 0;
    const Way way = WayOf(k, target);
    const bool file = IS_FILE_INSTRUCTION(r.code);
    const bool computedJump = file && FileField(r) == REG_PCL;
    if (way == Way::kCall || (way == Way::kOut && r.code != IC_RETLW && !computedJump)) return false;
    if (file && (FileField(r) == REG_INDF || FileField(r) == REG_FSR || Banked(FileField(r)))) return false;
  }
  return true;
}

// Whether the function's words may be walked: all of them instructions
// made at the full level (inline assembly written as it stands and waits
// counted in cycles are not), none a data word or in a protected stretch.
bool WalkableFunction() {
  const EMISSION_STATE& e = EMISSION();
  if (e.wordsBelowFullLevel || e.count < 2 || BankMask() == 0) return false;
  for (int k = 1; k <= e.count; ++k) {
    const INSTRUCTION_RECORD& r = At(k);
    if ((r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD)) || r.code == IC_DATA || r.code == IC_EMPTY)
      return false;
  }
  return true;
}

}  // namespace

BANK_USE NEEDLESS_BANK_SELECTS_IN_FUNCTION(bool enteredInBankZero, const Callees& callees) {
  BANK_USE use;
  use.readsOnEntry = -1;
  if (!WalkableFunction()) return use;
  // A select that goes because its bit is set again before it is read may
  // leave the one that sets it again already made.
  for (bool deleted = true; deleted;) {
    const std::vector<bool> made = SelectsAlreadyMade(EMISSION().count, enteredInBankZero, callees);
    DeleteMarked(made);
    const std::vector<bool> unread = SelectsNothingReads(BankBitsLive(EMISSION().count, callees));
    DeleteMarked(unread);
    deleted = std::find(unread.begin(), unread.end(), true) != unread.end();
  }
  use.readsOnEntry = BankBitsLive(EMISSION().count, callees).in[1];
  use.leavesBankAlone = LeavesBankAlone(EMISSION().count);
  return use;
}

}  // namespace lusk
