#pragma once
// The target commands: programming voltage, the target's ROM access mode,
// program memory and data EEPROM, the reset line and the debug commands
// (reset into the debugger, halt, continue, step, status, RAM, data, ROM
// and stack access, clock speed). Each checks its reply and passes a
// failure on with its prefix.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "icd_commands.h"

namespace icd {

// The access mode of command 0x41 for a programming algorithm: first
// column with program mode 0, second otherwise; 255 for none.
uint8_t AccessModeForAlgorithm(uint8_t algorithm, uint8_t programMode);

void CmdProgrammingVoltageOn(uint8_t kind);  // kind 1: a 3-volt unit
void CmdProgrammingVoltageOff();
void CmdSetTargetRomAccess(uint8_t family, uint8_t algorithm, uint8_t programMode);
void CmdWriteTargetRom(const memdata& block, uint64_t timeoutMs);
// The blocks written in order, the next on the wire while the target writes
// the one before; `written` is told of each and returns false to stop (the
// result is then false).
bool CmdWriteTargetRomEach(const std::vector<memdata>& blocks, uint64_t timeoutMs, const WriteProgress& written);
memdata CmdReadTargetRom(uint32_t address, uint16_t count);
// The ranges read in order, the next request on the wire while the unit
// answers the one before; `take` gets each block and returns false to stop
// (the result is then false).
bool CmdReadTargetRomEach(const std::vector<ReadRange>& ranges, const BlockTaker& take);
void CmdEraseTarget(uint8_t kind);  // 0 program memory, 1 data EEPROM, 2 bulk
void CmdWriteTargetEeprom(const memdata& block);
memdata CmdReadTargetEeprom(uint32_t address, uint8_t count);
void CmdHoldTargetInReset();
void CmdReleaseTargetFromReset();
void CmdResetIntoDebugger(bool haltPeripherals, bool externalOscillator);
uint32_t CmdHaltTarget();
void CmdContinue(uint32_t address, bool userStream);
uint32_t CmdSingleStep();
uint32_t CmdCheckDebugger();  // the program counter, 0xFFFFFF while running
memdata CmdDebugReadRam8(uint32_t address, uint8_t count);
memdata CmdDebugReadRam16(uint32_t address, uint8_t count);
void CmdDebugWriteRam(const memdata& block);
memdata CmdDebugReadEeprom(uint32_t address, uint8_t count);
memdata CmdDebugReadData24(uint32_t address, uint8_t count);
void CmdDebugWriteEeprom(const memdata& block);
void CmdDebugWriteRom(const memdata& block);
memdata CmdDebugReadRom(uint32_t address, uint8_t count);
uint16_t CmdReadTargetSpeed();
memdata CmdDebugReadStack(uint32_t address, uint8_t count);
void CmdDebugWriteStack(const memdata& block);

}  // namespace icd
