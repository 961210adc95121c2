#pragma once
// The bodies of the programming and debugging exports, which work on the
// current target chip.
#include <cstdint>
#include <string>

#include "dbg_api.h"
#include "icd_frame.h"
#include "kx_chipr.h"

namespace icd {

// Programming (icd_programming.cpp). Every body that detected the target
// switches programming power off on its way out.
bool DownloadProgramFile(const std::string& fileName, uint8_t* debug, TProgressCallback progress, uint8_t mode,
                         const ErrText& err);
bool EraseTarget(uint8_t mode, const ErrText& err);
bool VerifyProgramFile(const std::string& fileName, TProgressCallback progress, const ErrText& err);
bool CopyVerificationReport(char* buffer, int32_t size, uint32_t* length, const ErrText& err);
bool VerifyBlank(uint8_t area, uint8_t option, TProgressCallback progress, const ErrText& err);
bool ReadConfiguration(uint8_t* hex, int32_t hexCapacity, uint8_t* description, int32_t descriptionCapacity,
                       const ErrText& err);
bool UploadTargetToFile(const std::string& fileName, TProgressCallback progress, const ErrText& err);
bool CalculateChecksum(uint16_t* checksum, TProgressCallback progress, const ErrText& err);
bool SetEraseMode(uint8_t eraseMode, uint8_t programMode, const ErrText& err);
// Why a part refuses an erase and program mode pair; empty when it takes it.
std::string EraseModeRefusal(const kx::TChipRecord& record, uint8_t eraseMode, uint8_t programMode);
bool SetBurnMode(uint8_t mode);
bool SetProgrammingPower(bool on, const ErrText& err);
bool ReadTargetRom(uint8_t debug, int32_t address, int32_t count, uint8_t* buffer, const ErrText& err);
bool WriteTargetRom(uint8_t debug, int32_t address, int32_t count, const uint8_t* data, const ErrText& err);
bool ReadTargetEeprom(uint8_t debug, uint16_t address, uint16_t count, uint8_t* buffer, const ErrText& err);
bool WriteTargetEeprom(uint8_t debug, uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err);
class TFPIC;
// `count` bytes of program memory from `address` in programming mode.
bool ReadProgramRow(std::string& row, uint32_t address, uint32_t count, TFPIC& chip);

// Debugging (icd_debugging.cpp): reset into the executive, runs, steps,
// breakpoints, RAM, the stacks, pending memory changes and the target's
// stream. A register value is the executive's status byte (16 bits on
// 24-bit parts).
bool ResetTargetIntoDebug(const ErrText& err);
bool RunTargetToHalt(int32_t* address, uint16_t* reg, uint8_t* breakHit, uint8_t mode, const ErrText& err);
bool StepTarget(int32_t* address, uint16_t* reg, const ErrText& err);
bool StopTargetRun(const ErrText& err);
bool AddBreakpointBody(int32_t address, uint8_t option1, uint8_t option2, const ErrText& err);
bool AddRamBreakpointBody(uint16_t address, const uint8_t (&options)[4], const ErrText& err);
bool RemoveBreakpointBody(int32_t address, uint8_t option, const ErrText& err);
bool RemoveRamBreakpointBody(uint16_t address, uint8_t option, const ErrText& err);
bool SetBreakModeBody(uint8_t mode, const ErrText& err);
bool ReadTargetRam(uint16_t address, uint16_t count, uint8_t* buffer, const ErrText& err);
bool WriteTargetRam(uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err);
bool GetValidRamMap(uint16_t address, uint16_t count, uint8_t* map, const ErrText& err);
bool ModifyTargetRom(int32_t address, int32_t count, const uint8_t* data, const ErrText& err);
bool ModifyTargetEeprom(uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err);
bool ReadHardwareStack(uint16_t start, uint16_t count, uint8_t* buffer, const ErrText& err);
bool WriteHardwareStack(uint16_t start, uint16_t count, const uint8_t* data, const ErrText& err);
bool ReadTargetStack(uint16_t* depth, uint8_t* buffer, const ErrText& err);
bool SetTargetOutputCallback(TTargetOutputCallback callback);
bool SendTargetInput(uint8_t character, const ErrText& err);
// The program-memory dump of dbg_test_read_prog_data: rows of 32 units
// from `start`, "%08X:" TAB and the bytes; its failures go to the log.
void DumpProgramMemory(int32_t start, int32_t count, const std::string& fileName);

}  // namespace icd
