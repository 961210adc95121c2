// The pass over a whole function that drops writes of Z, W, the scratch
// bytes and the function's temporaries that nothing reads.
#include "backend/kx_opt.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "backend/kx_cg_links.h"
#include "backend/kx_opt_internal.h"
#include "backend/kx_prc_emit.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

using peephole::At;
using peephole::FileField;
using peephole::IsControl;
using peephole::IsLocalJump;
using peephole::IsPlainRam;
using peephole::IsSkip;
using peephole::LabelAt;
using peephole::ReadsFile;
using peephole::RegisterKey;
using peephole::SetsZ;
using peephole::WNoLongerWanted;
using peephole::WStillWanted;

// A write of a byte whose only other effect is Z (or none).
bool WritesOnlyTheByte(INSTRUCTION_CODE c) {
  switch (c) {
    case IC_MOVWF: case IC_SWAPF_F: case IC_CLRF: case IC_INCF_F: case IC_DECF_F: case IC_COMF_F:
    case IC_ANDWF_F: case IC_IORWF_F: case IC_XORWF_F: return true;
    default: return false;
  }
}

// What an instruction does to the values the walk that finds writes
// nobody reads follows: Z, W, the scratch bytes and the function's
// temporaries, each a bit of a set.
constexpr size_t kZeroBit = 0, kWBit = 1, kFirstScratchBit = 2, kFirstTemporaryBit = 32, kTracked = 128;
constexpr int kScratchBits = int(kFirstTemporaryBit - kFirstScratchBit);
using Tracked = std::bitset<kTracked>;

// How control leaves the function's straight code at an instruction: not
// at all; by a call, which comes back to the next word and reads none of
// the function's own temporaries; by a return (a RETLW, or the jump back of
// a function called by jump), after which they are read no more (a value
// wider than four bytes returns by its address, which the code loads: a
// temporary holding it is not its own); or in a way the walk cannot follow.
enum class Exit { kStays, kCall, kReturn, kOther };

struct TrackedUse {
  Tracked reads;
  Tracked writes;            // set without being read first
  Exit exit = Exit::kStays;  // anything else: control goes where this function cannot see
};

Exit ExitAt(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD)) return Exit::kOther;
  if (peephole::Returns(r)) return Exit::kReturn;
  if (r.flags & (IF_CALL_BY_JUMP | IF_JUMP_CALL)) return Exit::kOther;
  if (r.code == IC_CALL || r.code == IC_CALL_LABEL) return Exit::kCall;
  return Exit::kOther;
}

// Whether the instruction hands control (or the scratch bytes) to code of
// which this function knows nothing: calls, returns, jumps out, computed
// jumps, and words the compiler does not read as instructions.
bool LeavesFunction(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_CALL_BY_JUMP | IF_JUMP_CALL | IF_STUB_LABEL)) return true;
  if (r.code == IC_GOTO_LABEL) {
    const uint16_t target = LABEL_POSITION(r.operand);
    return target == 0 || target > EMISSION().count;
  }
  if (IS_FILE_INSTRUCTION(r.code) && WRITES_FILE(r.code) && FileField(r) == REG_PCL) return true;
  return IsControl(r.code) || r.code == IC_DATA || r.code == IC_EMPTY;
}

// The scratch byte (its number in the area) that a file instruction surely
// reaches, -1 for none. The first 16 registers are every bank's; above
// them the field names a byte of the bank in force, which the full address
// records (a byte the field may name in another bank is not sure).
int ScratchByteOf(const INSTRUCTION_RECORD& r) {
  const CodegenLinks& t = CodegenHooks();
  const uint16_t f = FileField(r);
  for (int b = 0; b < t.scratch_size && b < 31; ++b) {
    const uint16_t byte = uint16_t(t.scratch_start + b);
    if (byte % 32 == f && (t.bank_count <= 1 || byte < 16 || r.reg == byte)) return b;
  }
  return -1;
}

// Whether a literal the code loads may be the address of the byte `key`
// or of a wider value (up to 8 bytes) that holds it.
bool MayAddress(uint16_t literal, uint16_t key) {
  const uint16_t place = key < 16 ? uint16_t(literal & 0x1F) : literal;
  return key >= place && key < place + 8;
}

// `own` holds the temporary bytes that the code names only as temporaries
// and whose address it never loads: no call reads them, and nothing after
// a return. A byte it also names otherwise (a callee's parameter or local
// sharing it), or one a pointer may reach, may be read.
struct TemporaryBytes {
  std::vector<uint16_t> keys;
  Tracked own;

  TemporaryBytes() {
    std::vector<uint16_t> shared, literals;
    for (int k = 1; k <= EMISSION().count; ++k) {
      const INSTRUCTION_RECORD& r = At(k);
      if (r.code == IC_MOVLW) literals.push_back(uint16_t(r.operand & 0xFF));
      if (!IS_FILE_INSTRUCTION(r.code) || FileField(r) <= REG_FSR) continue;
      const uint16_t key = RegisterKey(r);
      std::vector<uint16_t>& list = (r.flags & (IF_TEMPORARY | IF_SCRATCH)) == IF_TEMPORARY ? keys : shared;
      if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
    }
    if (keys.size() > kTracked - kFirstTemporaryBit) keys.resize(kTracked - kFirstTemporaryBit);
    for (size_t b = 0; b < keys.size(); ++b) {
      const uint16_t key = keys[b];
      const bool addressed =
          std::any_of(literals.begin(), literals.end(), [key](uint16_t literal) { return MayAddress(literal, key); });
      if (!addressed && std::find(shared.begin(), shared.end(), key) == shared.end()) own.set(kFirstTemporaryBit + b);
    }
  }
  // The bit of the temporary byte r names, kTracked for none.
  size_t BitOf(const INSTRUCTION_RECORD& r) const {
    const auto found = std::find(keys.begin(), keys.end(), RegisterKey(r));
    return found == keys.end() ? kTracked : kFirstTemporaryBit + size_t(found - keys.begin());
  }
};

TrackedUse UseOf(int k, const TemporaryBytes& temporaries) {
  const INSTRUCTION_RECORD& r = At(k);
  const CodegenLinks& t = CodegenHooks();
  TrackedUse u;
  if (LeavesFunction(k)) {
    u.reads.set();
    u.exit = ExitAt(k);
    return u;
  }
  if (SetsZ(r.code)) u.writes.set(kZeroBit);
  if (WStillWanted(r.code)) u.reads.set(kWBit);
  else if (WNoLongerWanted(r.code)) u.writes.set(kWBit);
  if (!IS_FILE_INSTRUCTION(r.code)) return u;
  const uint16_t f = FileField(r);
  const bool reads = ReadsFile(r.code);
  if (f == REG_STATUS) {
    // A bit test of Z reads it; any other reach of STATUS but a bit's set
    // or clear may read it too.
    const bool otherBit = IS_BIT_INSTRUCTION(r.code) && (r.operand & 7) != (BIT_Z & 7);
    const bool setsBit = r.code == IC_BCF || r.code == IC_BSF;
    if (!otherBit && !setsBit) u.reads.set(kZeroBit);
    return u;
  }
  // Through FSR any temporary may be read.
  if (f == REG_INDF && reads)
    for (size_t b = 0; b < temporaries.keys.size(); ++b) u.reads.set(kFirstTemporaryBit + b);
  for (int b = 0; b < t.scratch_size && b < kScratchBits; ++b) {
    if ((t.scratch_start + b) % 32 == f && reads) u.reads.set(kFirstScratchBit + size_t(b));
  }
  const int written = ScratchByteOf(r);
  if (written >= 0 && written < kScratchBits && WRITES_FILE(r.code) && !reads) u.writes.set(kFirstScratchBit + size_t(written));
  const size_t temporary = temporaries.BitOf(r);
  if (temporary < kTracked) {
    if (reads) u.reads.set(temporary);
    else if (WRITES_FILE(r.code)) u.writes.set(temporary);
  }
  return u;
}

// The instructions control may go to after k (none, one, or two behind a
// skip); 0 stands for the end of the function's code, where whatever
// follows may read every scratch byte.
struct Successors {
  int next[2] = {0, 0};
  int count = 0;
};

Successors SuccessorsOf(int k) {
  const INSTRUCTION_RECORD& r = At(k);
  const int end = EMISSION().count;
  Successors s;
  if (r.code == IC_SLEEP) return s;  // waking resets the part
  if (r.code == IC_GOTO_LABEL) {
    s.next[s.count++] = LABEL_POSITION(r.operand);
    return s;
  }
  s.next[s.count++] = k + 1 <= end ? k + 1 : 0;
  if (IS_SKIP_INSTRUCTION(r.code)) s.next[s.count++] = k + 2 <= end ? k + 2 : 0;
  return s;
}

// The values some later instruction may read before they are written
// again, after each instruction of the function.
std::vector<Tracked> LiveAfter(const TemporaryBytes& temporaries) {
  const int end = EMISSION().count;
  std::vector<TrackedUse> uses(size_t(end) + 1);
  std::vector<Successors> successors(size_t(end) + 1);
  for (int k = 1; k <= end; ++k) {
    uses[size_t(k)] = UseOf(k, temporaries);
    if (uses[size_t(k)].exit == Exit::kStays) successors[size_t(k)] = SuccessorsOf(k);
  }
  Tracked everything;
  everything.set();
  std::vector<Tracked> before(size_t(end) + 1), after(size_t(end) + 1);
  for (bool changed = true; changed;) {
    changed = false;
    for (int k = end; k >= 1; --k) {
      const Successors& s = successors[size_t(k)];
      Tracked out;
      for (int n = 0; n < s.count; ++n) out |= s.next[n] == 0 ? everything : before[size_t(s.next[n])];
      const TrackedUse& u = uses[size_t(k)];
      Tracked in = u.exit != Exit::kStays ? everything : u.reads | (out & ~u.writes);
      if (u.exit == Exit::kReturn) in &= ~temporaries.own;
      if (u.exit == Exit::kCall) {
        in &= ~temporaries.own;
        if (k < end) in |= before[size_t(k + 1)] & temporaries.own;
      }
      if (in != before[size_t(k)] || out != after[size_t(k)]) changed = true;
      before[size_t(k)] = in;
      after[size_t(k)] = out;
    }
  }
  return after;
}

// What instruction k changes among the tracked values, when it changes
// nothing else (a write of a scratch or temporary byte, with Z; a load of
// W from RAM whose read does nothing, with Z); none otherwise.
Tracked OnlyChanges(int k, const TemporaryBytes& temporaries) {
  const INSTRUCTION_RECORD& r = At(k);
  Tracked changed;
  if (r.flags & (IF_PROTECTED | IF_RAW_WORD)) return changed;
  if (r.code == IC_MOVF_W && IsPlainRam(r) && FileField(r) > REG_FSR) {
    changed.set(kWBit);
  } else if (WritesOnlyTheByte(r.code)) {
    const int b = ScratchByteOf(r);
    const size_t temporary = temporaries.BitOf(r);
    if (b >= 0 && b < kScratchBits) changed.set(kFirstScratchBit + size_t(b));
    else if (temporary < kTracked && FileField(r) >= 16) changed.set(temporary);
    else return changed;
  } else {
    return changed;
  }
  if (SetsZ(r.code)) changed.set(kZeroBit);
  return changed;
}

// The words that go with instruction k when nothing reads what it changes:
// k alone, or k with the bit test in front that only decided whether it
// ran (no skip standing before that test); 0 when k stays.
int DeadFrom(int k, const std::vector<Tracked>& liveAfter, const TemporaryBytes& temporaries) {
  const Tracked changed = OnlyChanges(k, temporaries);
  if (changed.none() || (liveAfter[size_t(k)] & changed).any()) return 0;
  if (!IsSkip(k - 1)) return k;
  const bool bitTest = At(k - 1).code == IC_BTFSC || At(k - 1).code == IC_BTFSS;
  if (!bitTest || (At(k - 1).flags & IF_PROTECTED) || IsSkip(k - 2) || LabelAt(k)) return 0;
  return k - 1;
}

// Whether the word at k loads W without reading it and changes nothing
// else but Z: a MOVLW or a MOVF to W.
bool LoadsWUnread(int k) {
  if (k < 1 || k > EMISSION().count) return false;
  const INSTRUCTION_RECORD& r = At(k);
  return (r.code == IC_MOVLW || r.code == IC_MOVF_W) && !(r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD));
}

// A literal load whose W the next word replaces unread, also behind a plain
// jump to such a word. A MOVLW changes nothing else, so it may go unless a
// skip stands before it or the function holds words counted in cycles or
// given as machine instructions (inline assembly, waits).
bool LiteralOverwritten(int k) {
  if (EMISSION().wordsBelowFullLevel || EMISSION().machineWords) return false;
  const INSTRUCTION_RECORD& r = At(k);
  if (r.code != IC_MOVLW || (r.flags & (IF_PROTECTED | IF_RAW_WORD | IF_DATA_WORD)) || IsSkip(k - 1)) return false;
  if (k + 1 > EMISSION().count) return false;
  if (IsLocalJump(k + 1)) return LoadsWUnread(LABEL_POSITION(At(k + 1).operand));
  return LoadsWUnread(k + 1);
}

}  // namespace

namespace peephole {

bool Returns(const INSTRUCTION_RECORD& r) {
  // The jump back of a function called by jump returns as a RETLW does.
  if (r.code == IC_GOTO_LABEL_FAR && (r.flags & IF_JUMP_CALL)) return true;
  return r.code == IC_RETLW || r.code == IC_RETLW_LABEL_LOW || r.code == IC_RETLW_LABEL_HIGH;
}

std::vector<uint16_t> OwnTemporaries() {
  const TemporaryBytes temporaries;
  std::vector<uint16_t> own;
  for (size_t b = 0; b < temporaries.keys.size(); ++b)
    if (temporaries.own.test(kFirstTemporaryBit + b)) own.push_back(temporaries.keys[b]);
  return own;
}

}  // namespace peephole

void DEAD_SCRATCH_WRITES_IN_FUNCTION() {
  const TemporaryBytes temporaries;
  for (bool deleted = true; deleted;) {
    deleted = false;
    const std::vector<Tracked> liveAfter = LiveAfter(temporaries);
    for (int k = EMISSION().count; k >= 1; --k) {
      const int from = LiteralOverwritten(k) ? k : DeadFrom(k, liveAfter, temporaries);
      if (from == 0) continue;
      DELETE_INSTRUCTIONS(uint16_t(from), uint16_t(k));
      k = from;
      deleted = true;
    }
  }
}

}  // namespace lusk
