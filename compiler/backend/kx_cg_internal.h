#pragma once
// Shared between the code generator's families: the generator state,
// resolved operands and the byte-level moves every family uses.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/kx_cg_links.h"
#include "backend/kx_prc_emit.h"
#include "gen/kx_gen_code.h"
#include "ins/kx_ins.h"

namespace lusk {

constexpr uint8_t MARK_BIT_ADDRESS = 254;

struct WALK_STATE {
  int32_t fsrOffset = 0;
  uint16_t wMirror = 0xFFFF;
};

struct CG_STATE {
  uint16_t function = 0;
  uint32_t sourceReference = 0;
  bool fsrStillNeeded = false;
  PR_TYPE* ops = nullptr;  // the list being generated (a working copy)
  int32_t lastIndex = 0;
  int32_t index = 0;  // the op being generated
  uint16_t scratch[4] = {0x18, 0x19, 0x1A, 0x1B};
  bool optimisationSuspended = false;
  bool restorePending = false;
};

CG_STATE& CG();

[[noreturn]] void RAISE_INTERNAL(const std::string& text);

// Resolved operands.
OPERAND_RECORD CONST_OPERAND(int32_t value, TYPE_CODE type = TC_BYTE);
OPERAND_RECORD ADDR_OPERAND(uint16_t address, TYPE_CODE type = TC_BYTE);
OPERAND_RECORD W_OPERAND(TYPE_CODE type = TC_BYTE);
inline bool IS_CONST(const OPERAND_RECORD& o) { return o.kind == OK_CONST; }
inline bool IS_ADDR(const OPERAND_RECORD& o) { return o.kind == OK_ADDR; }
inline bool IS_W(const OPERAND_RECORD& o) { return o.kind == OK_W; }
// The register FSR points at, and a register named directly (neither a
// bit's address).
inline bool IS_INDF(const OPERAND_RECORD& o) { return IS_ADDR(o) && o.value == 0 && o.bit != MARK_BIT_ADDRESS; }
inline bool IS_DIRECT(const OPERAND_RECORD& o) { return IS_ADDR(o) && o.value != 0 && o.bit != MARK_BIT_ADDRESS; }
inline bool IS_BIT_FIELD_TYPE(TYPE_CODE t) { return t >= 1 && t <= 7; }
inline uint16_t SCRATCH(int n) { return CG().scratch[n]; }
int OPERAND_SIZE(const OPERAND_RECORD& o);
bool SAME_REGISTER(const OPERAND_RECORD& a, const OPERAND_RECORD& b);
// Register and bit position of a one-bit or bit-field operand.
uint16_t FIELD_REGISTER(const OPERAND_RECORD& o);
int FIELD_POSITION(const OPERAND_RECORD& o);

OPERAND_RECORD RESOLVE_OPERAND(uint16_t function, const OPERAND_RECORD& operand, uint32_t sourceReference);

// Accesses through INDF behind an FSR load of `&variable + constant` become
// direct accesses to the element (ops first..last of the working list).
void MAKE_KNOWN_ADDRESSES_DIRECT(PR_TYPE& ops, int32_t first, int32_t last);
// The address of a variable (not a bit address) as an operand.
inline bool IS_VARIABLE_ADDRESS(const OPERAND_RECORD& o) { return o.kind == OK_VAR_ADDRESS && o.bit == 0; }
// Whether W is read behind op i before it is written again (up to a label).
bool W_READ_BEHIND(const PR_TYPE& ops, int32_t i, int32_t last);
// Whether the temporary that ops front..back write is read for that value
// again: behind them before its next write, or before them by a statement
// that did not write it first.
bool TEMPORARY_READ_AGAIN(const PR_TYPE& ops, int32_t temporary, int32_t front, int32_t back, int32_t first,
                          int32_t last);
// `W = x + c; p = &v + W` becomes `p = &(v + c) + x` (one-byte pointers).
void FOLD_OFFSETS_INTO_ADDRESSES(PR_TYPE& ops, int32_t first, int32_t last);
// An FSR load of the address FSR already holds (the same computation
// again in the statement, or a temporary that kept it) is left out.
void DROP_REPEATED_FSR_LOADS(PR_TYPE& ops, int32_t first, int32_t last);
// `W = INDF op x; INDF = W` of a byte (add, subtract, logic), x read with no
// bank select and nothing reading W behind, becomes `INDF = INDF op x`.
void UPDATE_INDIRECT_BYTES_IN_PLACE(PR_TYPE& ops, int32_t first, int32_t last);
// For each op of a function's ops first..last, the variable it loads FSR
// with an address inside: named by the op, left in W by the op before, or
// kept in a temporary that holds nothing but addresses of that variable; 0
// for an op that loads no FSR or an address not known so.
std::vector<uint16_t> FSR_LOADED_VARIABLES(const PR_TYPE& ops, int32_t first, int32_t last);
// The bank an op loading FSR with an address inside a variable selects
// (8-bit pointers): the variable's, where all its bytes lie in one bank; -1
// for any other op or address. FSR_LOAD_BANK reads the op alone (as it
// stands when its code is made); FSR_LOAD_BANKS reads each op of
// first..last before any code is made, with W and the temporaries.
int FSR_LOAD_BANK(const OP_RECORD& op);
std::vector<int> FSR_LOAD_BANKS(const PR_TYPE& ops, int32_t first, int32_t last);
// A byte temporary one op forms and the next op alone reads is handed on in W.
// A bit made a byte and shifted left by a constant (b * 4): the power of
// two or 0 in W, stored where the shift would store it; the shift is taken
// along (index moves to it). False when the ops are not of that form.
bool GEN_BIT_TIMES_POWER_OF_TWO(const OPERAND_RECORD& bit, int32_t& index);
void KEEP_BYTE_TEMPORARIES_IN_W(PR_TYPE& ops, int32_t first, int32_t last);
// A byte read through FSR into a temporary that a comparison or a
// subtraction next alone reads, beside a constant or a byte every bank
// shares, is read by that op from the register FSR points at; so is a word
// that an equality test with 0 next alone reads.
void COMPARE_ELEMENTS_IN_PLACE(PR_TYPE& ops, int32_t first, int32_t last);
// `W := a op b; d := W` (add, subtract, logic) with nothing reading W
// behind becomes `d := a op b`, formed in d's own bytes (one of a and b may
// be a value widened into W, as wide as the result).
void FORM_RESULTS_IN_DESTINATION(PR_TYPE& ops, int32_t first, int32_t last);
// `d := c ? x : y` of two to four bytes, each arm forming its value in W
// (the scratch bytes) and the end storing W into d: each arm forms its
// value in d instead, and the store goes.
void FORM_CONDITIONALS_IN_DESTINATION(PR_TYPE& ops, int32_t first, int32_t last);

// Emission on byte operands.
void EMIT_FILE(INSTRUCTION_CODE code, const OPERAND_RECORD& byte);
void EMIT_ADDRESS(INSTRUCTION_CODE code, uint16_t address);
void EMIT_BIT(INSTRUCTION_CODE code, uint16_t bitAddress);
void EMIT_LITERAL(INSTRUCTION_CODE code, int value);
void EMIT_GOTO_LABEL(uint16_t label);
void LOAD_W(const OPERAND_RECORD& byte);  // MOVLW / MOVF ,W / nothing for W

// Moves.
OPERAND_RECORD BYTE_OF(const OPERAND_RECORD& operand, int k, WALK_STATE& walk);
void MOVE_BYTE(const OPERAND_RECORD& d, const OPERAND_RECORD& s);
void LOAD_BIT_FIELD(const OPERAND_RECORD& operand);
void STORE_BIT_FIELD(const OPERAND_RECORD& field, const OPERAND_RECORD& source, WALK_STATE& walk);
// Fills the destination's bytes above the source's with its sign (the
// caller decides that the value is signed). With an INDF destination the
// walk of the move that copied the bytes.
void SIGN_EXTEND(const OPERAND_RECORD& d, const OPERAND_RECORD& s, WALK_STATE* walk = nullptr);
// The scratch bytes 0..n-1 when the op being generated may take them for
// its own: consecutive bytes every bank shares and nothing behind the op
// reads as they stand; else an empty list.
std::vector<OPERAND_RECORD> FREE_SHARED_SCRATCH(int n);
// Forms of one operation: each is emitted on trial, and the one of fewest
// words (the first of equals) is emitted for good.
void EMIT_SHORTEST(const std::vector<std::function<void()>>& forms);
// Whether o is a register in a bank, and not in d's.
bool IN_OTHER_BANK(const OPERAND_RECORD& o, const OPERAND_RECORD& d);
// Whether d is a register of two or more bytes in a bank, a and b
// constants, W, registers or no operand (no register among them in the
// scratch bytes), and one of them a register in another bank.
bool ACROSS_BANKS(const OPERAND_RECORD& d, const OPERAND_RECORD& a, const OPERAND_RECORD& b);
// Copies an operand's bytes into the scratch bytes from 0 on and names them.
OPERAND_RECORD COPY_INTO_SCRATCH(const OPERAND_RECORD& o);
// d = a op b with d the same register as a, banked, and b of as many
// bytes through FSR: b's bytes are first copied into the scratch bytes
// (one run of indirect accesses, no bank select between) and b names
// them. False, and nothing emitted, where that does not apply.
bool STAGE_INDIRECT_OPERAND(const OPERAND_RECORD& d, OPERAND_RECORD& a, OPERAND_RECORD& b);
void RESTORE_FSR(WALK_STATE& walk, bool wBusy);
void RESTORE_FSR_IF_NEEDED(WALK_STATE& walk);
void GEN_MOVE(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD s, OPERAND_RECORD extra);
void GEN_MOVE_PART(OPERAND_RECORD d, const OPERAND_RECORD& s1, const OPERAND_RECORD& s2, int32_t& index);
void GEN_NOT(OPERAND_RECORD d, OPERAND_RECORD s, int32_t& index);

// Comparisons.
void GEN_BIT_TEST(OP_CODE op, const OPERAND_RECORD& bit, const OPERAND_RECORD& falseLabel,
                  const OPERAND_RECORD& trueLabel, int32_t index);
void GEN_COMPARE(OP_CODE op, const OPERAND_RECORD& left, const OPERAND_RECORD& right, int32_t& index);
void GEN_EQ_ZERO(const OPERAND_RECORD& value, const OPERAND_RECORD& falseLabel, const OPERAND_RECORD& trueLabel,
                 int32_t index);
void GEN_BIT_COPY(OP_CODE op, const OPERAND_RECORD& d, const OPERAND_RECORD& s);
void GEN_BIT_COMPARE(const OPERAND_RECORD& a, const OPERAND_RECORD& b, int32_t& index);
bool LABEL_IS_NEXT(int32_t labelHere, int32_t next, int32_t label);

// Arithmetic and logic.
void GEN_ADD(OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b);
void GEN_SUB(OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b);
void GEN_LOGIC(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD a, OPERAND_RECORD b);
void GEN_INC_DEC(OP_CODE op, const OPERAND_RECORD& target, const OPERAND_RECORD& amount);

// Shifts.
void GEN_SHIFT(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD s, OPERAND_RECORD count);

// Calls, jumps, switch and machine code.
void GEN_CALL(uint16_t function, int32_t& index);
void GEN_RETURN(const OPERAND_RECORD& value, const OPERAND_RECORD& endLabel, int32_t index);
void GEN_GOTO(const OPERAND_RECORD& target);
void GEN_SWITCH(const OPERAND_RECORD& value, int32_t& index);
void GEN_MACH_CODE(const OPERAND_RECORD& code, const OPERAND_RECORD& operand, int32_t index);
void GEN_FILL(const OPERAND_RECORD& start, const OPERAND_RECORD& end);
void GEN_CINIT(const OPERAND_RECORD& which);

}  // namespace lusk
