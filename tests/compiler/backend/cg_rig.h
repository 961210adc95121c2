#pragma once
// Runs intermediate code: the ops are generated for one function, placed in
// page images, their labels resolved, and the words run in gpsim and in the
// rig's own simulator.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/kx_prc.h"
#include "gen/kx_gen_code.h"
#include "ins/kx_ins.h"
#include "pic12_parts.h"
#include "pic12_sim.h"

namespace cgtest {

// RAM places of the test operands in bank 0 or in other banks.
struct Layout {
  uint16_t a, b, d;   // four bytes each
  uint16_t counter;   // a temporary for 32-bit variable shifts
};
Layout Bank0();
// Operands in the banks above 0 (the part must have them).
Layout OtherBanks(const pic12::Part& part);

// Makes the part the code generator's target (the device model's part of
// that name, which tells its special registers and pins): scratch bytes at
// 0x0A..0x0D and the save bytes 0x0E, 0x0F in the RAM every bank shares,
// temporaries from 0x1C.
void UseTarget(const pic12::Part& part, uint16_t optLevel = 5);

// A symbol table and a function table holding none of a program's
// entries; the rig's symbols and functions are then made through the
// tables' own calls.
void NewTables();
// A global variable of the type placed at `address` (a bit address for a
// bit variable); its entry.
int32_t PlacedVariable(const std::string& name, lusk::TYPE_CODE type, uint32_t address);
// A structure of `bytes` bytes; its type code.
lusk::TYPE_CODE StructureOfBytes(const std::string& name, uint32_t bytes);
// A parameter of a function the rig makes: its type and RAM place (a bit
// address for a bit), or an inline function's parameter passed by reference.
struct ParameterSpec {
  lusk::TYPE_CODE type = lusk::TC_BYTE;
  uint32_t place = 0;
  bool byReference = false;
};
// A function entry with its parameter entries right behind it (entry + k
// is the k-th); its entry number.
int32_t FunctionSymbol(const std::string& name, const std::vector<ParameterSpec>& parameters, uint32_t attributes = 0);
// Record `index` of the function table stands for the function symbol, of
// the kind, with the body's ops (index 0 unused, as OpsOf gives them less
// the op after the function); the table grows to it with records of
// functions of their own. Every record the rig makes has its temporaries
// from 0x1C (temporary n at 0x1C + n).
void FunctionRecordAt(uint16_t index, int32_t symbol, lusk::FUNCTION_KIND kind = lusk::FK_SEPARATE,
                      const lusk::PR_TYPE& body = {});
// The symbol of function `index` to call (the record made when missing).
int32_t Callee(uint16_t index);

struct Built {
  pic12::ProgramWords words;
  uint16_t stop = 0;
  std::vector<lusk::INSTRUCTION_RECORD> code;  // the function's instructions
  std::string listing;
};

// Ops 1..count of `ops` as one function placed at `page` (a stub in page 0
// jumps there); the program ends in a jump to itself at `stop`.
Built Build(const lusk::PR_TYPE& ops, int page = 0);

// A function of a program of several: the first is main. Every other one
// ends with its function end and is reached through a stub in page 0.
struct FunctionSpec {
  lusk::PR_TYPE ops;
  int page = 0;
  uint16_t entryLabel = 0;  // filled by BuildProgram
  uint16_t stubLabel = 0;
  bool calledByJump = false;
};
// Function indexes are 1 + the position in the list (records of the
// function table, made when missing, placed in their pages: the first is
// main, the others separate functions); the others are generated and placed
// before main.
Built BuildProgram(std::vector<FunctionSpec>& functions);

struct Outcome {
  pic12::RunResult ours, gpsim;
};
// Runs the program; gpsim only for parts it models.
pic12::RunResult RunOwn(const pic12::Part& part, const Built& built, const std::map<uint16_t, uint8_t>& ram);
pic12::RunResult RunGpsim(const pic12::Part& part, const Built& built, const std::map<uint16_t, uint8_t>& ram);

// Little-endian bytes of a value at an address.
void Put(std::map<uint16_t, uint8_t>& ram, uint16_t address, uint64_t value, int size);
uint64_t Get(const std::vector<uint8_t>& ram, uint16_t address, int size);
// The bits of a value of `size` bytes (all 64 from 8 bytes on), and the
// unsigned type of 1, 2 or 4 bytes.
uint64_t SizeMask(int size);
lusk::TYPE_CODE UnsignedOfWidth(int size);

// Ops list from a builder record (index 0 unused), each op its own statement
// when `statements` is true.
lusk::PR_TYPE OpsOf(const lusk::EXPR_RECORD& record, bool statements = false);

// Ends a condition: its bit test, then the byte at `flag` := 1 when the
// condition held and 0 when it did not.
void EmitConditionFlag(lusk::EXPR_RECORD& r, uint16_t flag);

}  // namespace cgtest

namespace cgtest {

// The instructions now in the emission buffer, with their labels, placed
// at page 0 after CLRF FSR and followed by the stop jump.
Built PlaceEmission();

}  // namespace cgtest
