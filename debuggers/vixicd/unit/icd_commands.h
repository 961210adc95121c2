#pragma once
// The unit commands of the packet-protocol units: one routine per command,
// building its packet, running the exchange and unpacking the reply. A
// failure passes on with the routine's prefix in front of the link's text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace icd {

// A block of memory: start address, bytes and a flag byte.
struct memdata {
  uint32_t address = 0;
  std::string data;
  uint8_t flag = 0;
};

// A read of `count` bytes from `address`.
struct ReadRange {
  uint32_t address = 0;
  uint32_t count = 0;
};
// Takes in one block that was read; false: no more are wanted.
using BlockTaker = std::function<bool(const memdata& block)>;
// Told that block `index` is written; false: no more are wanted.
using WriteProgress = std::function<bool(size_t index)>;

// A block of an image: start address and bytes.
struct StoredMem {
  uint32_t address = 0;
  std::string data;
};
using MemoryList = std::vector<StoredMem>;

// How blocks are regrouped. `unitsPer3Bytes`: the 24-bit core, whose every
// three bytes take four address units. `evenStarts`: PIC18, whose blocks
// start at even addresses (an odd start moves down and gains a 0xFF).
struct SplitRules {
  bool unitsPer3Bytes = false;
  bool evenStarts = false;
};

// Regroups blocks into blocks of at most `maxSize` bytes: a block that
// starts where the one before ended continues it.
MemoryList SplitMemoryBlocks(const MemoryList& blocks, size_t maxSize, SplitRules rules = {});

std::string CmdReportFirmwareVersion(uint64_t timeoutMs = 20000);
// The last version reply's bytes and its major byte as a number.
void FirmwareVersionBytes(uint8_t& major, uint8_t& minor);
int FirmwareMajorNumber();
bool BaudChangeAllowed();
void CmdChangeBaudRate(uint32_t rate, uint64_t timeoutMs);
void CmdTestRs232Link(uint64_t timeoutMs);
std::array<uint8_t, 5> CmdSetSignalStates(const std::array<uint8_t, 6>& states);
std::array<uint8_t, 5> CmdReportSignalStates();
memdata CmdReadIcdRom(uint32_t address, uint8_t count);
void CmdWriteIcdRom(const memdata& block);
void CmdEraseIcdRom(uint32_t address, uint8_t count);
memdata CmdReadIcdEeprom(uint8_t address, uint8_t count);
void CmdWriteIcdEeprom(const memdata& block);
bool UnitFirmwareRunning();
void CmdStartFirmwareReload(uint64_t timeoutMs);
void CmdFinishFirmwareReload();
void CmdStartFirmwareIcd();
void CmdStartFirmwareProgrammer();
uint8_t CmdGetSupportedFamilies();
uint16_t CmdGetMaxPacketSize();
void CmdToggleClockData();
void CmdConfigurePinout();
void CmdSetPinoutAndVdd(uint8_t pinout, uint8_t vddLow, uint8_t vddHigh);
void CmdDeactivateSocket(uint8_t status);
void CmdSelectVpp(uint8_t selector);
void CmdSetLedStatus(uint8_t status);
void CmdButtonControl(uint8_t mode);
uint16_t CmdReadProgrammerVdd(uint8_t source);

// The 64 bytes of the link test: byte i is 5 * i modulo 256.
std::string Rs232TestPattern();

}  // namespace icd
