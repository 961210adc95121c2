/*
 * Files loaded blocks into separate program, data and configuration images for 24-bit parts,
 * handles their configuration words, and sets breakpoints in debug registers or in program rows. A
 * loader passes blocks to AddMemoryRecord and then calls LoadFinished, which builds the
 * configuration record. The before-read and before-write hooks and EraseChip go through
 * EnterProgramMode. Software breakpoints share the row copies in dspicBreakpoints: a row is read
 * once, changed in the copy and written back whole. File addresses are twice the device addresses,
 * so the two must not be mixed.
 */
#include "icd_dspic.h"

#include <algorithm>

#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_frame.h"
#include "icd_results.h"
#include "icd_slots.h"
#include "icd_target.h"
#include "icd_trace.h"

namespace icd {

namespace {

// File addresses, twice the device's; the end is inclusive.
constexpr uint32_t kDataFileStart = 0xFFE000, kDataFileEnd = 0xFFFFFE;
// The executive's memory above program memory, as an upload reads it.
constexpr uint32_t kExecutiveFile = 0x1000000, kExecutiveFileUnits = 2944;
constexpr uint32_t kDataPiece = 32;
// A software breakpoint's row: 32 instructions, 64 address units.
constexpr uint32_t kRowUnits = 64, kRowBytes = kRowUnits / 2 * 3;
// The length is given because the second byte is zero and would end a plain literal.
const std::string kBreakWord("\xE0\x00", 2);

// Low byte first; bits above 24 are dropped.
std::string Le3(uint32_t value) { return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF)}; }

// The image bytes of the instruction at `address` within its row.
size_t RowOffset(uint32_t address) { return (address % kRowUnits) / 2 * 3; }

}  // namespace

// TGetPic::Select sets mode24 again from the part's name after construction.
Tfdspic::Tfdspic() {
  deviceIdAddress = 0xFF0000;
  bytesPerWord = 3;
  mode24 = true;
}

// Addresses from 0x1F0000 to 0xF7FFFF pass unchanged; others double, so 0x1000 becomes 0x2000.
uint32_t Tfdspic::ToByteAddress(uint32_t address) const {
  return address < 0x1F0000 || address > 0xF7FFFF ? address * 2 : address;
}

// ---- filing a loaded block ----

bool Tfdspic::AddMemoryRecord(const memdata& block) {
  if (block.flag != 0) return false;
  const uint32_t at = block.address;
  const uint32_t configFile = 2 * ConfigStart();
  // Configuration is tested before program memory: where its addresses also lie below the program
  // limit, the block would otherwise end up in the program image.
  if (at >= configFile && at < configFile + 4 * ConfigWordCount(chipRecord)) {
    configBlocks.push_back({at, block.data});
  } else if (at >= kDataFileStart && at <= kDataFileEnd) {
    // Two data bytes of every three: the third is the word's upper byte.
    if (block.data.size() % 3 != 0)
      Raise<EBadHexFile>("The data EEPROM record at " + Format("%.6X", unsigned(at)) + " does not hold whole words");
    std::string bytes;
    for (size_t i = 0; i < block.data.size(); ++i)
      if (i % 3 != 2) bytes += block.data[i];
    // Back to a 16-bit data address: file address 0xFFE000 halves to 0x7FF000 and is kept as
    // 0xF000. Six file bytes have become four data bytes by now.
    dataImage.push_back({(at / 2) & 0xFFFF, bytes});
  } else if (at < 4 * chipRecord.ProgramWords() ||
             (at >= kExecutiveFile && at < kExecutiveFile + kExecutiveFileUnits)) {
    programImage.push_back({at, block.data});
  } else {
    RaiseOutsideMemories(at);
  }
  return true;
}

// ---- configuration ----

void Tfdspic::ReadConfigFromTarget() {
  memdata read;
  ReadProgramBlock(ConfigStart(), 3 * ConfigWordCount(chipRecord), read);
  configRecord = {ConfigStart(), read.data, 0};
  configTranslated = false;
}

// The collected blocks are cleared after the build, so the next load does not inherit them.
void Tfdspic::LoadFinished() {
  BuildConfigRecord();
  configBlocks.clear();
}

// True when the part's flag bit is clear. A record that is too short counts as false. The bytes
// follow from three per word: byte 21 is the low byte of word 7, byte 19 the middle byte of word
// 6, byte 1 the middle byte of word 0.
bool Tfdspic::CheckConfigBits() {
  const std::string& c = configRecord.data;
  if (c.size() < 2 * ConfigWordCount(chipRecord)) return false;
  if (Has("HJ") || Has("DSPIC33F")) return (At(c, 21) & 0x80) == 0;
  if (Has("24FJ")) return (At(c, 1) & 0x08) == 0;
  return (At(c, 19) & 0x80) == 0;
}

void Tfdspic::ApplyConfigBits() {
  if (!SlotDeviceAllows()) return;
  std::string& c = configRecord.data;
  const bool algorithm41 = Algorithm() == 41;
  // A record of another size stays as it is, because the byte index fits only the expected layout:
  // 21, 6 or 24 bytes are 7, 2 or 8 words.
  auto set = [&](size_t byte, uint8_t bit, size_t size) {
    if (c.size() == size) c[byte] = char(At(c, byte) | bit);
  };
  const bool wide = Has("33F") || Has("HJ");
  if (Has("30F") && !algorithm41) set(19, 0x80, 21);
  else if (Has("FJ") && !wide && !algorithm41) set(1, 0x08, 6);
  else if (wide || algorithm41) set(21, 0x80, 24);
}

// Both sides under the part's verify mask: bits that read back fixed do
// not count. Each configuration word's three bytes take the mask of its
// low word and of its upper byte.
bool Tfdspic::VerifyConfigRecord(const memdata& block, memdata& read) {
  ReadProgramBlock(block.address, uint32_t(block.data.size()), read);
  const std::string mask = ConfigUsedBitsImage(chipRecord);
  auto masked = [&](const std::string& bytes) {
    std::string out = bytes;
    for (size_t j = 0; j < out.size(); ++j) {
      // The mask holds four bytes per word against three in the record: record byte 5 (word 1,
      // upper byte) takes mask byte 6. Bytes beyond the mask are compared in full.
      const size_t m = 4 * (j / 3) + j % 3;
      out[j] = char(At(out, j) & (m < mask.size() ? At(mask, m) : 0xFF));
    }
    return out;
  };
  // The caller gets the masked bytes back, not the raw ones.
  read.data = masked(read.data);
  return read.data == masked(block.data);
}

// ---- programming mode, erasing, verifying ----

void Tfdspic::EnterProgramMode() {
  if (GetSlotLoader() || !Link().programmerBootloaderFlag) PowerUpTarget();
  if (programMode == 0) SetRomAccess();
}

void Tfdspic::EraseChip(bool eraseFlag) {
  if (!HasChipRecord()) return;
  EnterProgramMode();
  // The bulk erase runs only with all three low bits of the memory selection set: 7 passes, 3 does
  // not. Program mode has been entered even when no erase follows.
  if (eraseMode == 0 && eraseFlag && (memorySelection & 7) == 7) EraseTarget(2);
}

void Tfdspic::Verify(TProgressCallback progress, bool canCancel, int start, int end, bool verifyConfig,
                     bool readFirst) {
  // The access command goes out before the base class starts its reads.
  CmdSetTargetRomAccess(Family(), Algorithm(), programMode);
  TFPIC::Verify(progress, canCancel, start, end, verifyConfig, readFirst);
}

void Tfdspic::WriteStackRecord(const memdata& block) { CmdDebugWriteStack(block); }

void Tfdspic::ReportMismatch(const memdata& expected, const memdata& read, uint8_t kind) {
  if (kind == 2) ReportPairs(expected, read);
  else ReportBytes(expected, read, kind == 1 ? 1 : 0);
}

void Tfdspic::PrepareBlank(const char* name, bool program, bool data) {
  // Four file addresses per program word for counts below 0x1F0000, the same limit AddMemoryRecord
  // applies: 0x1000 words give 0x4000.
  const uint32_t bytes = HasChipRecord() ? 2 * ToByteAddress(chipRecord.ProgramWords()) : 0;
  PrepareBlankImage(name, program, data, bytes, std::string(1, char(0xFF)), false);
}

// ---- debugging ----

memdata Tfdspic::DebugReadData(uint32_t address, uint32_t count) {
  memdata result{address, std::string(), 0};
  uint32_t at = address;
  for (uint32_t done = 0; done < count;) {
    // A count of 80 is read as 32, 32 and 16 bytes, at offsets 0, 16 and 32 from the start
    // address. The limit also keeps the count within its one-byte argument.
    const uint32_t piece = std::min(kDataPiece, count - done);
    result.data += CmdDebugReadData24(at, uint8_t(piece)).data;
    done += piece;
    // A full piece moves the address on by 16, the executive's step.
    at += piece == kDataPiece ? 16 : piece;
  }
  return result;
}

void Tfdspic::StartDebug() {
  ResetIntoDebug();
  lastStopAddress = 0;  // the debug reset leaves the chip at its reset address
}

bool Tfdspic::Run(uint32_t& address, uint8_t mode) {
  LogLine("<<<<<---- GO ENTER -----");
  return RunTarget(address, mode);
}

// There is one set of registers, so each call replaces the earlier address. Address 0x012345 is
// split into 0x000001 and 0x002345; clearing writes zero to the same four registers.
void Tfdspic::WriteDebugRegisters(uint32_t address, bool set) {
  const bool newer = Has("33F") || Has("PIC24");
  const uint32_t values[4] = {newer ? 0x000100u : 0x000800u, 0x000C00u, address >> 16, address & 0xFFFF};
  const uint32_t registers[4] = {0xFD0004, 0xFD0006, newer ? 0xFD000Eu : 0xFD000Cu, newer ? 0xFD0010u : 0xFD000Eu};
  for (int i = 0; i < 4; ++i) WriteRomDebug({registers[i], Le3(set ? values[i] : 0), 0});
}

// Later calls get the stored copy, not a fresh read, so changes to these rows have to go through
// WriteRowWith. Address 0x1234 belongs to the row at 0x1200, with its instruction at byte 78.
StoredMem& Tfdspic::ShadowRow(uint32_t address) {
  const uint32_t start = address - address % kRowUnits;
  for (StoredMem& row : dspicBreakpoints)
    if (row.address == start) return row;
  // The first copy of a row comes from the target.
  std::string bytes;
  // Two reads of 48 bytes, 32 address units apart, make up the 96-byte row.
  for (uint32_t units = 0; units < kRowUnits; units += kRowUnits / 2)
    bytes += CmdDebugReadRom(start + units, uint8_t(kRowBytes / 2)).data;
  if (bytes.size() != kRowBytes) Raise<EICDMemoryReadFailed>("The ICD did not return the request amount of data");
  dspicBreakpoints.push_back({start, bytes});
  return dspicBreakpoints.back();
}

// Only the instruction's low two bytes change; its upper byte and the row's other breakpoints are
// written back from the copy.
void Tfdspic::WriteRowWith(uint32_t address, const std::string& low) {
  StoredMem& row = ShadowRow(address);
  row.data.replace(RowOffset(address), 2, low.substr(0, 2));
  WriteRomDebug({row.address, row.data, 0});
}

bool Tfdspic::AddBreakpoint(uint32_t address, uint8_t, uint8_t) {
  WriteDebugRegisters(address, true);
  if (!breakpoints.Add(address)) return false;
  if (breakMode != 1) return true;
  try {
    // The original bytes must be taken first, since WriteRowWith changes the same copy.
    const std::string saved = ShadowRow(address).data.substr(RowOffset(address), 2);
    WriteRowWith(address, kBreakWord);
    TBreakPoint& added = *breakpoints.Find(address);
    added.breakMode = 1;
    added.savedCode = saved;
  } catch (...) {
    breakpoints.Remove(address);  // not written: not set
    throw;
  }
  return true;
}

bool Tfdspic::RemoveBreakpoint(uint32_t address, uint8_t) {
  WriteDebugRegisters(address, false);
  TBreakPoint* found = breakpoints.Find(address);
  if (!found) return false;
  // Only a software breakpoint has code to put back; its entry must still exist here, as it holds
  // the saved bytes.
  if (found->breakMode == 1) WriteRowWith(address, found->savedCode);
  breakpoints.Remove(address);
  return true;
}

void Tfdspic::SetBreakMode(uint8_t mode) {
  // Repeating mode 1 would save the break word as if it were the original code.
  if (mode == breakMode) return;
  breakMode = breakpoints.breakMode = mode;
  for (size_t i = 0; i < breakpoints.Count(); ++i) {
    TBreakPoint& b = breakpoints.Item(i);
    // Going to mode 0 restores the original instruction before the entry is marked as a hardware
    // breakpoint.
    if (mode == 0 && b.breakMode == 1) WriteRowWith(b.Address, b.savedCode);
    if (mode == 1) {
      b.savedCode = ShadowRow(b.Address).data.substr(RowOffset(b.Address), 2);
      WriteRowWith(b.Address, kBreakWord);
    }
    if (mode <= 1) b.breakMode = mode;
  }
  ResetIntoDebug();
}

ChipFactory DspicFactory() {
  return [] { return std::make_unique<Tfdspic>(); };
}

}  // namespace icd
