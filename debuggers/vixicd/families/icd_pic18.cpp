/*
 * Files, configures, erases and debugs PIC18 parts. Program addresses here count bytes, while the
 * executive's breakpoint cells take word addresses. BeforeConfigWrite puts temporary values into
 * configRecord and RestoreConfig takes them out again, so the two must run in that order around
 * the first write. breakMode chooses between cell writes through WriteCells and row rewrites
 * through PatchRow; both report failure as false, and the breakpoint list is kept in step with
 * what was really written.
 */
#include "icd_pic18.h"

#include <algorithm>

#include "host_callbacks.h"
#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_frame.h"
#include "icd_measure.h"
#include "icd_results.h"
#include "icd_target.h"
#include "icd_trace.h"

namespace icd {

namespace {

constexpr uint32_t kPic18DataFile = 0xF00000;
// Configuration byte 4, counted from 0x300000; the same byte of the file's configuration is what
// WarnOfProcessorMode looks at as c[4].
constexpr uint32_t kProcessorModeByte = 0x300004;
constexpr uint32_t kProtectionWord = 0x300008;
constexpr uint32_t kIdFile = 0x200000, kIdBytes = 8;
constexpr size_t kBreakpointResources = 1226;  // part record: 1, or 2/3 for three
// Must stay a power of two, because PatchRow splits addresses with kRow - 1 as a mask.
constexpr uint32_t kRow = 64;
constexpr int kRowAttempts = 10;
// The explicit length is needed because the second byte is zero and would otherwise end the
// string.
const std::string kPic18BreakWord("\xE0\x00", 2);

// The executive's RAM cells of the three breakpoint sets.
struct BreakpointCells {
  // The cells of a set overlap: value is the same cell as address, and the three bytes of a
  // program address run on into control just above. A set therefore serves either a program
  // breakpoint or a data breakpoint at one time.
  uint16_t address, passCount, control, value;
};
constexpr BreakpointCells kSets[3] = {
    {0xFB7, 0xFB6, 0xFB8, 0xFB7}, {0xFB2, 0xFB1, 0xFB3, 0xFB2}, {0xFAE, 0xFAD, 0xFAF, 0xFAE}};

// The set a breakpoint kind programs: kinds 0, 1 and above 3 the first.
const BreakpointCells& SetOfKind(uint8_t kind) { return kSets[kind == 2 || kind == 3 ? kind - 1 : 0]; }

std::string ThreeBytesLe(uint32_t value) { return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF)}; }

}  // namespace

TFPIC18::TFPIC18() { deviceIdAddress = 0x3FFFFE; }

uint32_t TFPIC18::ConfigBytes() const { return 2 * ConfigWordCount(chipRecord); }

// ---- filing a loaded block ----

bool TFPIC18::AddMemoryRecord(const memdata& block) {
  if (block.flag != 0) return false;
  const uint32_t at = block.address;
  const uint32_t eepromEnd = kPic18DataFile + chipRecord.U16(kx::chip::kDataEeSize16) * 16u;
  // Tested before program memory because J parts keep their configuration inside it, and the later
  // test would take the block as program.
  if (at >= ConfigStart() && at < ConfigStart() + ConfigBytes()) {
    configBlocks.push_back({at, block.data});
  } else if (at >= kPic18DataFile && at <= eepromEnd) {
    // Stored relative to the start of the EEPROM, so 0xF00010 becomes 0x10; DataRecordToFile puts
    // the base back.
    dataImage.push_back({at - kPic18DataFile, block.data});
  } else if (at < 2 * chipRecord.ProgramWords() || (at >= kIdFile && at < kIdFile + kIdBytes)) {
    programImage.push_back({at, block.data});
  } else {
    RaiseOutsideMemories(at);
  }
  return true;
}

void TFPIC18::DataRecordToFile(const memdata& block, memdata& out) { out = {block.address | kPic18DataFile, block.data, 0}; }

// ---- the configuration bytes ----

void TFPIC18::ReadConfigFromTarget() {
  memdata read;
  ReadProgramBlock(ConfigStart(), ConfigBytes(), read);
  configRecord = {ConfigStart(), read.data, 0};
  configTranslated = false;
}

void TFPIC18::LoadFinished() {
  if (ConfigSelected()) OverlayConfigOnTarget();
  // Cleared even when the configuration is not selected, so that the blocks do not carry over into
  // the next load.
  configBlocks.clear();
}

bool TFPIC18::CheckConfigBits() {
  const std::string& c = configRecord.data;
  if (c.size() < ConfigBytes()) return false;
  // Bit 7 of byte 6 must be clear for debugging. A complete record that is too short to have a
  // byte 6 passes.
  return c.size() < 7 || (uint8_t(c[6]) & 0x80) == 0;
}

void TFPIC18::ApplyConfigBits() {
  std::string& c = configRecord.data;
  if (!SlotDeviceAllows() || !ConfigSelected()) return;
  // The bit that turns debugging off is bit 7 of byte 0 on J parts and bit 7 of byte 6 on the
  // others.
  if (IsJPart()) {
    if (!c.empty()) c[0] = char(uint8_t(c[0]) | 0x80);
  } else if (c.size() > 6) {
    c[6] = char(uint8_t(c[6]) | 0x80);
  }
}

// Guards both the saving and the restoring of byte 1, so that keptByte1_ is put back only under
// the condition it was taken, and c[1] is known to exist.
bool TFPIC18::KeepsByteOne() const {
  const uint8_t algorithm = Algorithm();
  return ConfigSelected() && HasChipRecord() && configRecord.data.size() > 1 && (algorithm == 14 || algorithm == 15);
}

// The parts of algorithms 14 and 15 take their configuration with byte 1's
// oscillator in a mode that programs; a file that write-protects the
// configuration (byte 11 bit 5 clear) gets it unprotected for the first
// write. RestoreConfig gives both back and the write is then repeated.
void TFPIC18::BeforeConfigWrite() {
  // Reset first, or RestoreConfig could put back a byte 11 kept from an earlier write.
  verifyConfigTwice = false;
  if (!SlotDeviceAllows()) return;
  std::string& c = configRecord.data;
  if (KeepsByteOne()) {
    keptByte1_ = uint8_t(c[1]);
    // Only the low nibble is tested but the whole byte is replaced: 0x26 and 0x0C both become
    // 0x2F, while 0x22 stays.
    if ((keptByte1_ & 0x0F) == 6 || (keptByte1_ & 0x0F) == 12) c[1] = char(0x2F);
  }
  if (c.size() >= 12 && (uint8_t(c[11]) & 0x20) == 0) {
    verifyConfigTwice = true;
    keptByte11_ = uint8_t(c[11]);
    // For example 0xC0 is kept and 0xE0 is written first.
    c[11] = char(keptByte11_ | 0x20);
  }
}

void TFPIC18::RestoreConfig() {
  if (!SlotDeviceAllows()) return;
  std::string& c = configRecord.data;
  if (KeepsByteOne()) c[1] = char(keptByte1_);
  if (verifyConfigTwice && c.size() > 11) c[11] = char(keptByte11_);
}

// ---- programming mode, erasing ----

void TFPIC18::EnterProgramMode() {
  // J parts are not powered up here, and neither is a target behind a programmer with its
  // bootloader flag set.
  if (!Link().programmerBootloaderFlag && !IsJPart()) PowerUpTarget();
  SetRomAccess();
}

void TFPIC18::WarnOfProcessorMode() {
  const std::string& c = configRecord.data;
  if (c.size() <= 4) return;
  const uint8_t mode = uint8_t(c[4]) & 0x03;
  // Modes 0 and 3 need no warning and leave program memory alone.
  if (mode != 1 && mode != 2) return;
  const std::string text = std::string("The file being downloaded is for Microprocessor ") +
                           (mode == 1 ? "Boot Block " : "") + "mode. If you continue it will be switched to " +
                           "Microcontroller mode.";
  // Without a callback nobody is asked and the switch goes ahead.
  if (TWarningCallback callback = Callbacks().warning) {
    uint8_t message[256], caption[256];
    WriteText(message, 255, text);
    WriteText(caption, 255, "ICD Warning");
    if (callback(message, caption) == 1) Raise<EICDException>("Canceled by the user");
  }
  if (mode == 2) ClearProgramMemory();
}

void TFPIC18::EraseChip(bool eraseFlag) {
  if (!HasChipRecord()) return;
  const bool j = IsJPart();
  if (!j && chipRecord.U8(kx::chip::kExternalMem) != 0) {
    // Comes before the write to the chip, because a cancel throws and must leave the target
    // unchanged.
    WarnOfProcessorMode();
    BeforeWrite();
    // The low two bits of 0x83 are 3, the mode WarnOfProcessorMode lets pass.
    WriteMemory({kProcessorModeByte, std::string(1, char(0x83)), 0}, programMode != 0 ? 5000 : 8000);
  }
  EnterProgramMode();
  // Unknown protection (a J part, a short read) counts as protected.
  uint16_t protection = 0;
  if (!j) {
    memdata read;
    ReadMemory(kProtectionWord, 2, read);
    if (read.data.size() == 2) protection = uint16_t(At(read.data, 0) | At(read.data, 1) << 8);
  }
  EnterProgramMode();
  // Mode 0 erases without looking at protection or flag; other modes need both a protected part
  // and the flag. Protected means bit 15 and the low byte all clear: 0x4000 is protected, 0xC00F
  // is not. TFPIC16::EraseChip combines the same conditions differently.
  if (eraseMode == 0 || ((protection & 0x80FF) == 0 && eraseFlag))
    EraseAreas(memorySelection, false, [this](uint8_t kind) { EraseTarget(kind); });
}

void TFPIC18::WriteStackRecord(const memdata& block) { CmdDebugWriteStack(block); }

// ---- verifying, blank images ----

void TFPIC18::ReportMismatch(const memdata& expected, const memdata& read, uint8_t kind) {
  if (kind == 2) ReportPairs(expected, read);
  else ReportBytes(expected, read, kind == 1 ? 1 : 0);
}

void TFPIC18::PrepareBlank(const char* name, bool program, bool data) {
  // Here the factor of two is written out; TFPIC16 has it inside its own ToByteAddress.
  const uint32_t bytes = HasChipRecord() ? 2 * ToByteAddress(chipRecord.ProgramWords()) : 0;
  PrepareBlankImage(name, program, data, bytes, std::string(1, char(0xFF)), true);
}

// ---- debugging ----

void TFPIC18::StartDebug() {
  ResetIntoDebug();
  lastStopAddress = 0;  // the debug reset leaves the chip at its reset address
  // The first set gets the word address of the first list entry: 0x1000 becomes 0x0800, sent as 00
  // 08 00. A failed write is ignored.
  if (breakpoints.Count() == 1 || (breakMode == 1 && breakpoints.Count() > 0))
    WriteCells(kSets[0].address, ThreeBytesLe((breakpoints.Item(0).Address / 2) & 0xFFFFF));
}

int TFPIC18::MaxBreakpoints() {
  if (breakMode == 1) return -1;
  if (breakMode != 0) return 1;
  // Only 2 and 3 open all three sets of kSets; any other value falls back to one.
  const uint8_t resources = chipRecord.U8(kBreakpointResources);
  return resources == 1 ? 1 : resources == 2 || resources == 3 ? 3 : 1;
}

// The executive's RAM through the chip's own write: the export would
// release the unit in the middle of the caller's operation.
bool TFPIC18::WriteCells(uint32_t address, const std::string& bytes) {
  try {
    WriteRam({address, bytes, 0});
    return true;
  } catch (const EICDException&) {
    return false;
  }
}

bool TFPIC18::PatchRow(uint32_t address, const std::string& word, std::string& old, const char* logWhat) {
  // Address 0x1234 splits into row 0x1200 and offset 0x34.
  const uint32_t start = address & ~(kRow - 1), offset = address & (kRow - 1);
  std::string row(kRow, '\0');
  ReadRomDebug(start, kRow, reinterpret_cast<uint8_t*>(row.data()));
  old = row.substr(offset, 2);
  // At offset 63 only one byte fits, so the word is cut there and the row keeps its 64 bytes.
  row.replace(offset, 2, word.substr(0, std::min<size_t>(2, kRow - offset)));
  row.resize(kRow);
  for (int attempt = 1; attempt <= kRowAttempts; ++attempt) {
    WriteRomDebug({start, row, 0});
    std::string back(kRow, '\0');
    ReadRomDebug(start, kRow, reinterpret_cast<uint8_t*>(back.data()));
    // The whole row is compared, so a neighbouring byte that came out wrong also causes another
    // attempt.
    if (back == row) {
      LogLine(std::string(logWhat) + " breakpoint at " + Format("%X", unsigned(address)) + " on " +
              Format("%.2X", unsigned(attempt)) + " attempt");
      return true;
    }
  }
  return false;
}

bool TFPIC18::AddBreakpoint(uint32_t address, uint8_t kind, uint8_t passCount) {
  if (!breakpoints.Add(address)) return false;
  if (breakMode == 1) {
    TBreakPoint& added = *breakpoints.Find(address);
    added.breakMode = 1;
    std::string old;
    if (PatchRow(address, kPic18BreakWord, old, "added")) {
      // The original word is stored only once the row has read back correctly.
      breakpoints.Find(address)->savedCode = old;
      return true;
    }
    breakpoints.Remove(address);  // not written: not set
    return false;
  }
  if (breakMode != 0) return true;
  if (kind > 3) kind = 1;
  const BreakpointCells& set = SetOfKind(kind);
  uint32_t value = (address / 2) & 0xFFFFF;
  // Bit 20 marks the second and third sets. Kind 2 at byte address 0x2000 gives 0x101000, sent as
  // 00 10 10.
  if (kind == 2 || kind == 3) value |= 0x100000;
  bool written = WriteCells(set.address, ThreeBytesLe(value));
  // A pass count of 0 leaves its cell alone; RemoveBreakpoint is what zeroes it.
  if (written && passCount != 0) written = WriteCells(set.passCount, std::string(1, char(passCount)));
  if (!written) breakpoints.Remove(address);
  return written;
}

bool TFPIC18::RemoveBreakpoint(uint32_t address, uint8_t kind) {
  TBreakPoint* found = breakpoints.Find(address);
  if (!found) return false;
  if (found->breakMode == 1) {
    std::string replaced;
    // On failure the entry stays in the list, so savedCode is not lost and the removal can be
    // tried again.
    if (!PatchRow(address, found->savedCode, replaced, "removed")) return false;
  } else if (found->breakMode == 0 && breakMode == 0) {
    // The list does not record the kind, so the caller must pass the one given to AddBreakpoint,
    // or another set is cleared.
    const BreakpointCells& set = SetOfKind(kind > 3 ? 1 : kind);
    if (!WriteCells(set.address, std::string(3, '\0')) || !WriteCells(set.passCount, std::string(1, '\0')))
      return false;
  }
  breakpoints.Remove(address);
  return true;
}

bool TFPIC18::AddRamBreakpoint(uint32_t address, const uint8_t (&options)[4]) {
  if (breakMode != 0) return true;
  const uint8_t kind = options[0], enable = options[1], value = options[3];
  const uint8_t setNumber = options[2] > 3 || options[2] == 0 ? 1 : options[2];
  const BreakpointCells& set = kSets[setNumber - 1];
  bool written = true;
  if (enable != 0) written = WriteCells(set.passCount, std::string(1, char(enable)));
  uint16_t control = 0;
  switch (kind) {
    case 1: control = uint16_t((address & 0xFFF) | 0x8000); break;
    case 2: control = uint16_t((address & 0xFFF) | 0xA000); break;
    case 3: control = uint16_t(address | 0xC000); break;
    case 4: control = uint16_t(address | 0xE000); break;
    default: return true;
  }
  // For kind 2 at 0x123 in set 2 the control word is 0xA123 with 0x1000 added: 0xB123, sent as 23
  // B1.
  if (setNumber > 1) control |= 0x1000;
  // The call stands before the && so that it is made even when an earlier write failed; the result
  // still reports that failure.
  written = WriteCells(set.control, {char(control & 0xFF), char(control >> 8)}) && written;
  if (kind == 2 || kind == 4) written = WriteCells(set.value, std::string(1, char(value))) && written;
  return written;
}

bool TFPIC18::RemoveRamBreakpoint(uint32_t, uint8_t setNumber) {
  if (breakMode != 0) return true;
  const BreakpointCells& set = kSets[setNumber > 3 || setNumber == 0 ? 0 : setNumber - 1];
  // Each result is held so that all three cells are attempted even if one write fails.
  const bool pass = WriteCells(set.passCount, std::string(1, '\0'));
  const bool control = WriteCells(set.control, std::string(2, '\0'));
  return WriteCells(set.value, std::string(1, '\0')) && pass && control;
}

void TFPIC18::SetBreakMode(uint8_t mode) {
  if (mode == breakMode) return;
  // Entries already listed keep their own breakMode, and RemoveBreakpoint goes by that when it
  // undoes them.
  breakMode = breakpoints.breakMode = mode;
  ResetIntoDebug();
}

ChipFactory Pic18Factory() {
  return [] { return std::make_unique<TFPIC18>(); };
}

}  // namespace icd
