#pragma once
// Instruction emission: the code generator's instructions go one by one
// into the instruction buffer of the function being generated. On the way
// the RAM bank selected through FSR bits 5..7 is tracked and switched,
// labels remember the bank they are entered with, loads of W that change
// nothing are dropped and DECF/INCF + zero test become one skip.
#include <cstdint>
#include <vector>

#include "gen/kx_gen_code.h"
#include "ins/kx_ins.h"

namespace lusk {

struct VARIABLE_REFERENCE {
  uint16_t address = 0;
  uint8_t size = 1;
  uint16_t symbol = 0;
  uint8_t kind = 0;  // becomes the low flag byte of the instructions
  uint32_t sourceLine = 0;
};

struct PENDING_SKIP_RECORD {
  uint16_t index = 0xFFFF;
  uint16_t count = 0;
  uint16_t label = 0;
};

struct EMISSION_STATE {
  std::vector<INSTRUCTION_RECORD> buffer = std::vector<INSTRUCTION_RECORD>(5000);  // from 1
  uint16_t count = 0;                                       // INSTRUCTION_COUNT
  std::vector<std::pair<uint16_t, uint16_t>> localLabels;   // (label, position)
  std::vector<std::pair<uint16_t, uint8_t>> labelBanks;     // (label, bank)
  std::vector<uint16_t> returnLabels;  // labels a callee's return jump lands on
  uint8_t bank = 0;
  bool bankUnknown = false;
  uint16_t wContent = 0;
  uint16_t lastPattern = 0;
  bool afterSkip = false;
  bool skippedNext = false;  // the next instruction is the one a skip skips
  uint16_t pendingLabelPosition = 0;
  PENDING_SKIP_RECORD pendingSkip;
  std::vector<std::pair<uint8_t, uint16_t>> bankEntries;    // (bank, position)
  uint16_t bankEntriesCount = 0;                            // count when they were made
  uint32_t sourceLine = 0x0FFFFFFF;
  uint8_t protectedStretch = 0;
  uint16_t optLevel = 5;
  uint16_t savedOptLevel = 0;
  bool levelSavedBy6 = false;
  bool rawAddresses = false;
  std::vector<VARIABLE_REFERENCE> references;
  uint16_t shiftCounter = 0;  // RAM address reserved by directive 2, 0 none
  bool fsrReloadNeeded = false;  // 8-bit pointers: the save byte changed since FSR was loaded
  // 8-bit pointers: FSR was loaded from the save byte and nothing that may
  // move it (a bank select, a label, a call, a write other than a step)
  // came since; the save byte's steps since then are still owed to FSR.
  bool fsrSynced = false;
  int fsrSteps = 0;
  // FSR mirrored in the save byte (CodegenLinks::fsr_mirrored): bank
  // selects (or a jump or call arriving) may have moved FSR since the
  // program last loaded it.
  bool fsrMoved = true;
  // 8-bit pointers: the bank the pointer in the save byte selects, where
  // the code generator named it (the address of a variable lying in one
  // bank; -1 unknown), the one the op being generated loads, and the one
  // FSR selects while it still holds the pointer last loaded from the save
  // byte (no bank select, label, call or jump since).
  int saveByteBank = -1;
  int fsrLoadBank = -1;
  int fsrBank = -1;
  // A word of the function was emitted below the full optimisation level
  // (a wait counted in cycles, inline assembly): its words stay in place.
  bool wordsBelowFullLevel = false;
  // A word of the function was given as a machine instruction (inline
  // assembly, a built-in's own words): such words are left as written.
  bool machineWords = false;
};

EMISSION_STATE& EMISSION();

void RESET_EMISSION();
// Whether the code placed since RESET_SAVE_BYTE_USE addressed the bytes
// of FSR's save bytes directly and also kept FSR in them: where the save
// bytes are scratch bytes 2 and 3 (a scratch area without its extra
// bytes), such code is wrong.
void RESET_SAVE_BYTE_USE();
bool SAVE_BYTES_SERVED_TWO_USES();
void EMIT_INSTRUCTION(INSTRUCTION_CODE code, uint16_t operand, uint32_t line, uint16_t flags,
                      uint16_t reference, uint16_t reg);
void EMIT_CODE(INSTRUCTION_CODE code, uint16_t operand);
// Takes the pointer just stored into FSR's save byte (still in W), and the
// steps of the pointer FSR still holds, into FSR now, so that the next
// access through INDF loads nothing and a skip may stand right before it;
// false where that access would still have to load FSR again.
bool SYNC_FSR_FOR_INDIRECT();
void EMIT_CODE_FLAGS(INSTRUCTION_CODE code, uint16_t flags, uint16_t operand);
// Resolved operands (Const, Addr, W, Lab; the offset field is the number
// of the variable reference).
void EMIT_ON_OPERAND(INSTRUCTION_CODE code, const OPERAND_RECORD& operand);
void EMIT_ON_OPERAND_FLAGS(INSTRUCTION_CODE code, uint16_t flags, const OPERAND_RECORD& operand);
void EMIT_ON_OPERAND_OFFSET(INSTRUCTION_CODE code, const OPERAND_RECORD& operand, int offset);
void PLACE_LABEL(uint16_t label);
void SET_EMIT_SOURCE_LINE(uint32_t line);
int ADD_VARIABLE_REFERENCE(uint16_t address, uint8_t size, uint16_t symbol, uint8_t kind);
void RESET_VARIABLE_REFERENCES();
uint16_t VARIABLE_REFERENCE_SYMBOL(int n);
void EMIT_CONTROL(uint16_t function, int directive, int value);
void SET_PROTECTED(uint8_t flag);
INSTRUCTION_RECORD POP_INSTRUCTION();
void DELETE_INSTRUCTIONS(uint16_t first, uint16_t last);
// Entry INSTRUCTION_COUNT + k (k <= 0); code 55 / operand 0 outside the buffer.
INSTRUCTION_CODE CODE_AT(int k);
uint16_t OPERAND_AT(int k);
uint16_t LABEL_POSITION(uint16_t label);
uint16_t LABEL_AT_POSITION(uint16_t position);
bool LABEL_PENDING_AT_NEXT();
bool HAS_LOCAL_LABEL(uint16_t position, uint16_t label);
// The RAM bank recorded for a label, -1 when none; and recording one.
int LABEL_BANK(uint16_t label);
void RECORD_LABEL_BANK(uint16_t label, uint8_t bank);

// Instruction classes shared with the peephole pass.
bool IS_SKIP_INSTRUCTION(INSTRUCTION_CODE code);
bool IS_FILE_INSTRUCTION(INSTRUCTION_CODE code);
// A file instruction that writes its register (the ",F" forms, BCF, BSF).
bool WRITES_FILE(INSTRUCTION_CODE code);
bool IS_BIT_INSTRUCTION(INSTRUCTION_CODE code);

// STATUS bit addresses.
constexpr uint16_t BIT_C = 24, BIT_Z = 26;
constexpr uint16_t REG_INDF = 0, REG_PCL = 2, REG_STATUS = 3, REG_FSR = 4;

}  // namespace lusk
