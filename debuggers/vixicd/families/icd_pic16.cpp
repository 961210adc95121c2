/*
 * Sorts the blocks of a loaded file into program, data and configuration images, edits the
 * configuration word around its write, and handles erase, calibration and breakpoints for the 12-
 * and 14-bit PIC cores. File addresses count bytes and target addresses count words, so many steps
 * convert by a factor of two. The configuration steps share configRecord and change it in place,
 * so their order matters. The breakpoint methods share breakMode and the breakpoints list, whose
 * savedCode is the one copy of a program word that a software breakpoint has replaced.
 */
#include "icd_pic16.h"

#include <algorithm>

#include "icd_bodies.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_getpic.h"
#include "icd_measure.h"
#include "icd_results.h"
#include "icd_slots.h"
#include "icd_target.h"

namespace icd {

namespace {

// Names ending in File are byte addresses in the file, two per word: 0x1FFE is word 0xFFF, and
// 0x400E is word 0x2007, the same place as kConfig14Word.
constexpr uint32_t kConfig12File = 0x1FFE;
constexpr uint32_t kConfig14File = 0x400E;
constexpr uint32_t kConfig14Word = 0x2007;
constexpr uint32_t kConfigAreaFile = 0x4000;  // user IDs, device id, configuration
constexpr uint32_t kDataFile = 0x4200;
constexpr uint32_t kProgram12FileEnd = 4096;

// Low byte first. A word that is not wholly inside the data reads as 0, which callers rely on for
// short reads.
uint16_t Word(const std::string& data, size_t at) {
  return at + 1 < data.size() ? uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8) : 0;
}

// Has no bounds check: the caller makes sure that at + 1 is inside the data.
void SetWord(std::string& data, size_t at, uint16_t value) {
  data[at] = char(value & 0xFF);
  data[at + 1] = char(value >> 8);
}

}  // namespace

TFPIC16::TFPIC16() { deviceIdAddress = 0x2006; }

uint32_t TFPIC16::ConfigWordAddress() const {
  return Is12Bit() ? chipRecord.U16(kx::chip::kEditorConfigLocation) : kConfig14Word;
}

// One unit of the record's size field is 16 EEPROM bytes, each taking two bytes in the file. A
// field of 8 gives 256 file bytes, so the end is 0x4300.
uint32_t TFPIC16::DataFileEnd() const { return kDataFile + 32u * (chipRecord.U16(kx::chip::kDataEeSize16)); }

// Also false while configRecord holds less than one word, which makes SaveCalibration and
// RestoreCalibration do nothing.
bool TFPIC16::HasBandGapBits() const {
  const std::string name = ChipName();
  return (name == "PIC12F675" || name == "PIC12F629" || name == "PIC16F630" || name == "PIC16F676") &&
         configRecord.data.size() >= 2;
}

// ---- filing a loaded block ----

// Whether the block lies wholly in [start, end).
bool TFPIC16::Within(const memdata& block, uint32_t start, uint32_t end) {
  // The end is exclusive, so a block whose last byte is at end - 1 still fits.
  return block.address >= start && block.address + block.data.size() <= end;
}

// False leaves a flagged block unhandled. Addresses no memory of the part covers end in
// RaiseOutsideMemories.
bool TFPIC16::AddMemoryRecord(const memdata& block) {
  if (block.flag != 0) return false;
  const uint32_t at = block.address;
  const uint8_t family = Family();
  const uint32_t programEnd = 2 * chipRecord.ProgramWords();
  if (family == kx::kFamily12Bit) {
    // Program memory, then the user IDs and the calibration backup.
    const uint32_t idEnd = 2 * std::max(chipRecord.ProgramWords(), chipRecord.U32(kx::chip::kIdLocation)) + 16;
    if (at == kConfig12File) {
      // Filed under twice the record's configuration location, not under the 0x1FFE at which the
      // file carries it.
      configBlocks.push_back({2u * chipRecord.U16(kx::chip::kEditorConfigLocation), block.data});
    } else if (Within(block, 0, idEnd)) {
      // The user IDs of the parts with 2K words lie above 4K and stay off.
      if (at < kProgram12FileEnd) programImage.push_back({at, block.data});
    } else {
      RaiseOutsideMemories(at);
    }
  } else if (family == kx::kFamily14Bit || family == kx::kFamilyMemory) {
    if (at == kConfig14File) {
      configBlocks.push_back({at, block.data});
    } else if (Within(block, 0, programEnd) || Within(block, kConfigAreaFile, kDataFile)) {
      programImage.push_back({at, block.data});
    } else if (Within(block, kDataFile, DataFileEnd())) {
      // One byte per word in the file: the first, third, ... byte.
      std::string bytes;
      for (size_t i = 0; i < block.data.size(); i += 2) bytes += block.data[i];
      // The file address becomes an EEPROM offset: 0x4210 is word 0x2108, and the low byte gives
      // 8.
      dataImage.push_back({(at / 2) & 0xFF, bytes});
    } else {
      RaiseOutsideMemories(at);
    }
  }
  return true;
}

// Moves the records of this part up by 16 words (32 file bytes). The configuration record stays
// put, because AddMemoryRecord recognises it by its exact address.
void TFPIC16::AdjustRecordAddress(uint32_t& address) {
  if (ChipName() == "MCP250XX" && address != kConfig14File) address += 32;
}

// ---- the configuration word ----

void TFPIC16::ReadConfigFromTarget() {
  memdata read;
  ReadProgramBlock(ConfigWordAddress(), 2 * ConfigWordCount(chipRecord), read);
  configRecord = {ConfigWordAddress(), read.data, 0};
  configTranslated = false;
}

void TFPIC16::LoadFinished() { OverlayConfigOnTarget(); }

// True when the high-byte bits of the NODEBUG fuse are clear. With a fuse value of 0x0800, a high
// byte of 0x37 passes and 0x3F does not. A part without that fuse gives false.
bool TFPIC16::CheckConfigBits() {
  uint16_t noDebug = 0;
  if (configRecord.data.size() < 2 || !FindNoDebugFuseValue(chipRecord, noDebug)) return false;
  return (uint8_t(configRecord.data[1]) & (noDebug >> 8)) == 0;
}

// Sets the bits that CheckConfigBits wants clear: with a fuse value of 0x0800 a high byte of 0x37
// becomes 0x3F. The low byte is not touched.
void TFPIC16::ApplyConfigBits() {
  uint16_t noDebug = 0;
  if (!SlotDeviceAllows() || configRecord.data.size() <= 1 || !ConfigSelected() ||
      !FindNoDebugFuseValue(chipRecord, noDebug))
    return;
  configRecord.data[1] = char(uint8_t(configRecord.data[1]) | (noDebug >> 8));
}

// The reserved bits that are fixed at 0 read back as 0 whatever the file
// says: the first word keeps only the bits that can verify.
void TFPIC16::MaskConfigBits() {
  uint16_t mask = 0, reserved = 0;
  if (configRecord.data.size() <= 1 || !FindReservedFuseBits(chipRecord, mask, reserved)) return;
  // The bits cleared are those in the mask but not in the reserved value. Mask 0x0600 with value
  // 0x0400 clears 0x0200, so 0x3FFF becomes 0x3DFF.
  SetWord(configRecord.data, 0, uint16_t(Word(configRecord.data, 0) & ~(mask & ~reserved)));
}

void TFPIC16::BeforeConfigWrite() {
  if (ConfigSelected() && HasChipRecord() && chipRecord.U8(kx::chip::kProgramming) == 2)
    CmdSetTargetRomAccess(Family(), 2, programMode);
}

// ---- programming mode, erasing ----

void TFPIC16::EnterProgramMode() {
  // Power-up is skipped only when the programmer's bootloader flag is set and there is no slot
  // loader; ROM access is set up either way.
  if (GetSlotLoader() || !Link().programmerBootloaderFlag) PowerUpTarget();
  SetRomAccess();
}

// A failed or short read that leaves fewer than two bytes gives 0, which EraseChip takes as
// protected on both cores.
uint16_t TFPIC16::ReadTargetConfigWord() {
  memdata read;
  ReadMemory(ConfigWordAddress(), 2, read);
  return Word(read.data, 0);
}

void TFPIC16::EraseChip(bool eraseFlag) {
  const uint16_t config = ReadTargetConfigWord();
  if (!HasChipRecord()) return;
  const bool asked = eraseMode == 0 && eraseFlag;
  // The 12-bit core counts as protected with bit 3 clear, the 14-bit core only with bits 12 and 13
  // both clear: 0x1FFF still has bit 12 and is not protected.
  const bool isProtected = Is12Bit() ? (config & 0x0008) == 0 : (config & 0x3000) == 0;
  // A protected part is erased whatever eraseMode and eraseFlag say; an unprotected one only on
  // request.
  if (isProtected || asked) EraseAreas(memorySelection, false, [this](uint8_t kind) { EraseTarget(kind); });
}

// ---- data EEPROM ----

void TFPIC16::DataRecordToFile(const memdata& block, memdata& out) {
  // Undoes the filing in AddMemoryRecord: offset 8 goes to 0x4210, and each byte is followed by a
  // zero to fill its word. The OR acts as an addition because a doubled offset below 0x100 stays
  // under bit 9.
  out = {(block.address * 2) | kDataFile, std::string(), 0};
  for (char c : block.data) {
    out.data += c;
    out.data += '\0';
  }
}

// ---- the band-gap calibration bits ----

void TFPIC16::SaveCalibration() {
  if (!HasBandGapBits()) return;
  uint8_t bytes[2] = {0, 0};
  ReadRom(kConfig14Word, 2, bytes);
  const uint16_t target = uint16_t(bytes[0] | bytes[1] << 8);
  const uint16_t own = Word(configRecord.data, 0);
  // Bits 12 and 13 survive only where both the file and the target have them set. With 0x31FF in
  // the file and 0x1FFF in the target the result is 0x11FF.
  const uint16_t word = uint16_t((own & 0x0FFF) | (own & target & 0x3000));
  configRecord.data = std::string{char(word & 0xFF), char(word >> 8)};
}

void TFPIC16::RestoreCalibration() {
  if (!HasBandGapBits()) return;
  uint8_t bytes[2] = {0, 0};
  ReadRom(kConfig14Word, 2, bytes);
  const uint16_t target = uint16_t(bytes[0] | bytes[1] << 8);
  // The reverse mix of SaveCalibration: the low 12 bits come from the target and bits 12 and 13
  // from configRecord, so the calibration has to be in configRecord before this runs. Target
  // 0x31FF and record 0x1184 give 0x11FF.
  const uint16_t word = uint16_t((target & 0x0FFF) | (Word(configRecord.data, 0) & 0x3000));
  const uint8_t out[2] = {uint8_t(word & 0xFF), uint8_t(word >> 8)};
  WriteRom(nullptr, "", out, 2, kConfig14Word);
}

// ---- verifying ----

bool TFPIC16::VerifyMaskedWord(const memdata& block, memdata& read, uint16_t mask) {
  // The whole block is read into the caller's buffer, but only its first word is compared. Fewer
  // than two bytes on either side counts as a mismatch.
  ReadProgramBlock(block.address, uint32_t(block.data.size()), read);
  return read.data.size() >= 2 && block.data.size() >= 2 &&
         (Word(read.data, 0) & mask) == (Word(block.data, 0) & mask);
}

void TFPIC16::ReportMismatch(const memdata& expected, const memdata& read, uint8_t kind) {
  if (kind == 2) return ReportPairs(expected, read);
  if (kind != 1) return ReportBytes(expected, read, 0);
  TVerificationResults& results = VerificationResultsInstance();
  results.SetChipRecord(chipRecord);
  const std::string& e = expected.data;
  const std::string& r = read.data;
  // Byte offsets become word addresses, so offset 4 is reported at address + 2. Words lacking in a
  // short read are compared as 0.
  for (size_t i = 0; i + 1 < e.size(); i += 2)
    if (Word(e, i) != Word(r, i)) results.AddProblem(expected.address + uint32_t(i / 2), Word(e, i), 2, Word(r, i));
}

// ---- blank images ----

void TFPIC16::PrepareBlank(const char* name, bool program, bool data) {
  // The erased word has all bits of the core set, stored low byte first: 0x0FFF or 0x3FFF. Other
  // families get an empty pattern.
  const uint8_t family = Family();
  const bool known = family == kx::kFamily12Bit || family == kx::kFamily14Bit || family == kx::kFamilyMemory;
  const std::string erased = !known                      ? std::string()
                             : family == kx::kFamily12Bit ? std::string("\xFF\x0F", 2)
                                                          : std::string("\xFF\x3F", 2);
  PrepareBlankImage(name, program, data, HasChipRecord() ? ToByteAddress(chipRecord.ProgramWords()) : 0, erased, true);
}

// ---- debugging ----

namespace {
// The word a software breakpoint puts in place of the program's.
const std::string kPic16BreakWord("\x61\x00", 2);
}  // namespace

void TFPIC16::StartDebug() {
  ResetIntoDebug();
  lastStopAddress = 0;  // the debug reset leaves the chip at its reset address
}

// Software mode has no limit, given as -1; hardware mode has one, and other modes have none.
int TFPIC16::MaxBreakpoints() { return breakMode == 1 ? -1 : breakMode == 0 ? 1 : 0; }

std::string TFPIC16::ReplaceBreakpointWord(uint32_t address, const std::string& word) {
  // The parts that write program memory four words at a time get their
  // whole group written.
  const uint8_t algorithm = chipRecord.U8(kx::chip::kProgramming);
  const uint32_t group = algorithm == 2 || algorithm == 11 || algorithm == 12 ? 4 : 1;
  // With a group of 4, address 0x106 starts at 0x104 and its word sits at byte 4 of the 8 read.
  // Reading the group first keeps the three neighbouring words as they were.
  const uint32_t start = address - address % group;
  std::string data(2 * group, '\0');
  ReadRomDebug(start, 2 * group, reinterpret_cast<uint8_t*>(data.data()));
  const size_t at = 2 * (address - start);
  const std::string old = data.substr(at, 2);
  data.replace(at, 2, word);
  WriteRomDebug({start, data, 0});
  return old;
}

bool TFPIC16::AddBreakpoint(uint32_t address, uint8_t, uint8_t) {
  if (!breakpoints.Add(address)) return false;
  // Outside software mode the list entry is all there is to do here; nothing is written to program
  // memory.
  if (breakMode != 1) return true;
  try {
    const std::string saved = ReplaceBreakpointWord(address, kPic16BreakWord);
    TBreakPoint& added = *breakpoints.Find(address);
    added.savedCode = saved;
    added.breakMode = 1;
  } catch (...) {
    breakpoints.Remove(address);  // not written: not set
    throw;
  }
  return true;
}

bool TFPIC16::RemoveBreakpoint(uint32_t address, uint8_t) {
  TBreakPoint* found = breakpoints.Find(address);
  if (!found) return false;
  // The entry's own mode decides, not the current one. If the write throws, the entry stays listed
  // with its savedCode, so the removal can be repeated.
  if (found->breakMode == 1) ReplaceBreakpointWord(address, found->savedCode);
  breakpoints.Remove(address);
  return true;
}

void TFPIC16::SetBreakMode(uint8_t mode) {
  // Without this, a repeated call for software mode would read the break word back and save it as
  // the program's code.
  if (mode == breakMode) return;
  breakMode = breakpoints.breakMode = mode;
  for (size_t i = 0; i < breakpoints.Count(); ++i) {
    TBreakPoint& b = breakpoints.Item(i);
    // Going to hardware mode puts back the program's word, but only for entries that were really
    // patched.
    if (mode == 0 && b.breakMode == 1) ReplaceBreakpointWord(b.Address, b.savedCode);
    if (mode == 1) b.savedCode = ReplaceBreakpointWord(b.Address, kPic16BreakWord);
    if (mode <= 1) b.breakMode = mode;
  }
  ResetIntoDebug();
}

ChipFactory Pic16Factory() {
  return [] { return std::make_unique<TFPIC16>(); };
}

// The value of the calibration register that gives 4.0 MHz, by binary
// search from the side of the current value the clock asks for.
void TFPIC16::MeasureCalibration(uint16_t& calibrationWord, double& frequency) {
  const uint8_t reg = chipRecord.U8(kx::chip::kOsccalLocation);
  // Register 0 in the part record means there is none to tune here, so the base class takes over.
  if (reg == 0) return TDebugCapable::MeasureCalibration(calibrationWord, frequency);
  constexpr double kTarget = 4.0;
  constexpr int kHighest = 252;
  frequency = MeasureClock();
  uint8_t current = 0;
  ReadRam(reg, 1, &current);
  // A higher register value is taken to mean a faster clock. At 3.9 MHz with a current value of
  // 128 the range is 128 to 252, and 190 is tried first.
  int low = frequency < kTarget ? current : 0, high = frequency < kTarget ? kHighest : current;
  // An empty range keeps the current value and its measurement.
  int middle = current;
  while (low <= high) {
    middle = (low + high) / 2;
    WriteRam({reg, std::string(1, char(middle)), 0});
    frequency = MeasureClock();
    if (frequency == kTarget) break;
    if (frequency > kTarget) {
      if (middle == 0) break;
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  // The low two bits are dropped and 0x3400, the RETLW opcode of the 14-bit core, is added: 190
  // (0xBE) gives 0x34BC.
  calibrationWord = uint16_t((middle & 0xFC) | 0x3400);
  savedCalibrationWord = calibrationWord;
}

}  // namespace icd
