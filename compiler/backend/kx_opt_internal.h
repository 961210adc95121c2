#pragma once
// Shared between the peephole passes: the emitted word at a position and
// what an instruction reads, writes and does to Z and W.
#include <cstdint>
#include <vector>

#include "backend/kx_prc_emit.h"
#include "ins/kx_ins.h"

namespace lusk::peephole {

inline INSTRUCTION_RECORD& At(int i) { return EMISSION().buffer[i]; }
inline bool Flag(int i, uint16_t f) { return (At(i).flags & f) != 0; }
inline bool IsSkip(int i) { return i >= 1 && IS_SKIP_INSTRUCTION(At(i).code); }

// The 5-bit register field the instruction encodes.
uint16_t FileField(const INSTRUCTION_RECORD& r);
bool SetsZ(INSTRUCTION_CODE c);
bool ReadsFile(INSTRUCTION_CODE c);
bool IsControl(INSTRUCTION_CODE c);
bool WStillWanted(INSTRUCTION_CODE c);
bool WNoLongerWanted(INSTRUCTION_CODE c);
// A register whose value only the program's writes change.
bool IsPlainRam(const INSTRUCTION_RECORD& r);
// The byte a file instruction names: the field of one of the first 16
// registers (every bank's), the full address of any other.
uint16_t RegisterKey(const INSTRUCTION_RECORD& r);
// A RAM byte whose reads and writes do nothing but hold its value.
bool IsOrdinaryRam(const INSTRUCTION_RECORD& r);
// A word the walks through straight code know nothing of.
bool UnknownWord(const INSTRUCTION_RECORD& r);
// Whether any label of the function sits at position k.
bool LabelAt(int k);
// A plain GOTO to a label of this function.
bool IsLocalJump(int k);
// Whether control goes back to the caller at r: a RETLW, or the jump back
// of a function called by jump.
bool Returns(const INSTRUCTION_RECORD& r);
// The function's own temporary bytes: named only as its temporaries, their
// address never loaded; no callee reads them, nor anything after a return.
std::vector<uint16_t> OwnTemporaries();

}  // namespace lusk::peephole
