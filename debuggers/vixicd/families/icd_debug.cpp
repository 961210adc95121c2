/*
 * Puts the debug executive into the target, then reaches RAM, program memory, EEPROM and stack
 * through it and carries a run from start to stop. The executive goes out block by block through
 * the family's WriteProgramRecord and is read back from the same executiveImage list. A run moves
 * from the continue command to waiting for a status packet, then to polling, and ends in a
 * reported stop or a halt sent from here. The running flag ties these together: a host halt clears
 * it from a message handler, and the wait loops watch it. lastStopAddress outlives the run and
 * later supplies the low program counter byte to RAM reads.
 */
#include "icd_debug.h"

#include <algorithm>

#include "icd_bodies.h"
#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_frame.h"
#include "icd_host.h"
#include "icd_measure.h"
#include "icd_results.h"
#include "icd_slots.h"
#include "icd_target.h"

namespace icd {

namespace {

constexpr uint32_t kPiece = 16;  // bytes per executive read or write
// Stands where a 24-bit stop address would be, both in a status packet and in the answer of
// CmdCheckDebugger, so it can never be taken as a place where the target stopped.
constexpr uint32_t kStillRunning = 0xFFFFFF;
constexpr uint8_t kStatusCode = 0xD0;
constexpr uint8_t kUserStreamMarker = 0x08;
constexpr uint64_t kPacketRestMs = 1000;  // for the rest of a packet once it began

// The user-stream kinds of a message from the target.
enum StreamKind : uint8_t { kInputRequest = 1, kPush = 2, kPop = 3 };

// Runs `send` for each piece of at most 16 bytes of the block.
template <typename F>
void InPieces(const memdata& block, F&& send) {
  // A block of 40 bytes goes out as 16, 16 and 8 bytes at offsets 0, 16 and 32; an empty block
  // sends nothing.
  for (size_t done = 0; done < block.data.size(); done += kPiece)
    send(memdata{block.address + uint32_t(done), block.data.substr(done, kPiece), 0});
}

}  // namespace

TDebugCapable* AsDebugCapable(TFPIC* chip) { return dynamic_cast<TDebugCapable*>(chip); }

void TDebugCapable::SetDeviceInfo(const kx::TDeviceFileRecord& record) {
  // The base call comes first because the aliases are built from icdRecord as that call leaves it.
  TFPIC::SetDeviceInfo(record);
  aliases = BuildAliases(icdRecord);
}

void TDebugCapable::MeasureCalibration(uint16_t&, double&) {
  Raise<EICDException>("Cannot calibrate target, the device does not support this functionality.");
}

// ---- the executive ----

namespace {

// The executive's length in image bytes: its size counts bytes on PIC18,
// words on the 12- and 14-bit cores and address units on the 24-bit core.
uint32_t ExecutiveBytes(const kx::TIcdRecord& record, uint8_t family) {
  // A size of 0x400 gives 1024 bytes on PIC18, 768 on the 24-bit core and 2048 on the others.
  const uint32_t size = record.U16(kx::TIcdRecord::kExecSize);
  if (family == kx::kFamilyPic18) return size;
  if (family == kx::kFamilyPic24) return size / 4 * 3;
  return 2 * size;
}

}  // namespace

void TDebugCapable::RequireExecutive() const {
  if (!icdRecordLoaded || icdRecord.U16(kx::TIcdRecord::kExecSize) == 0)
    Raise<EICDException>("The device database holds no debug executive for " + ChipName());
  // ExecutiveBlocks copies this many bytes straight out of the record's image, so a larger size
  // would read past its end. DownloadExecutive therefore runs this check before it builds the
  // blocks.
  if (ExecutiveBytes(icdRecord, Family()) > kx::TIcdRecord::kImageSize)
    Raise<EICDException>("The debug executive of " + ChipName() + " is larger than the image of its interface record " +
                         icdRecord.Name());
}

MemoryList TDebugCapable::ExecutiveBlocks() const {
  const uint32_t start = ExecutiveStart() & 0xFFFFFF;
  const bool pic18 = Family() == kx::kFamilyPic18;
  const auto* image = reinterpret_cast<const char*>(icdRecord.Image());
  // Block addresses are byte addresses here: the PIC18 start already is one, the other cores'
  // start is doubled. DownloadExecutive turns them into device addresses after splitting.
  MemoryList blocks{{pic18 ? start : 2 * start, std::string(image, ExecutiveBytes(icdRecord, Family()))}};
  // The debug vector: a jump to the executive.
  if (Family() == kx::kFamily14Bit) {
    // A 14-bit GOTO stored low byte first. A start of 0x0700 gives the bytes 0x00 and 0x2F, the
    // word 0x2F00.
    blocks.push_back({0x4008, {char(start & 0xFF), char(((start >> 8) & 0x0F) | 0x28)}});
  } else if (pic18 && ChipName().find('J') == std::string::npos) {
    // The two-word PIC18 GOTO takes the word address, hence the shifts one bit larger than the
    // byte positions. A start of 0x7DC0 is word 0x3EE0 and gives E0 EF 3E F0. Parts with a J in
    // their name get no vector block.
    blocks.push_back(
        {0x200028,
         {char((start >> 1) & 0xFF), char(0xEF), char((start >> 9) & 0xFF), char(0xF0 | ((start >> 17) & 0x0F))}});
  }
  return blocks;
}

void TDebugCapable::DownloadExecutive(TProgressCallback progress, bool canCancel, bool verifyCanCancel,
                                      int programStart, int programEnd, int verifyStart, int verifyEnd) {
  RequireExecutive();
  imageName = "Debugger";
  executiveImage = icd::SplitMemoryBlocks(ExecutiveBlocks(), ExecutiveBlockSize(UsablePayload()),
                                          {mode24, Family() == kx::kFamilyPic18});
  // Translation comes after splitting, so the block limits are applied to byte addresses.
  for (StoredMem& block : executiveImage) block.address = ToDeviceAddress(block.address);
  // The configuration address may be translated only once; configTranslated records that it
  // already holds a device address, for instance after SetConfigWord.
  if (!configTranslated) configRecord.address = ToDeviceAddress(configRecord.address);
  configTranslated = true;
  BeforeWrite();
  uint64_t total = 0, done = 0;
  for (const StoredMem& block : executiveImage) total += block.data.size();
  for (const StoredMem& block : executiveImage) {
    // Progress is reported before each write, so a cancel takes effect between blocks and leaves
    // the executive partly written. Programming mode is left before the exception goes up.
    if (!Report(progress, ScaledPercent(programStart, programEnd, done, total), canCancel, "Downloading Debugger")) {
      ExitProgramMode();
      Raise<EICDMemoryWriteFailed>("Canceled by the user");
    }
    WriteProgramRecord(ToBlock(block));
    done += block.data.size();
  }
  VerifyExecutive(progress, verifyCanCancel, verifyStart, verifyEnd, false);
}

void TDebugCapable::VerifyExecutive(TProgressCallback progress, bool canCancel, int start, int end, bool readFirst) {
  // DownloadExecutive passes false because it verifies directly after writing. The blocks are
  // those it left in executiveImage; with none there, nothing is read or compared.
  if (readFirst && !executiveImage.empty()) BeforeRead(executiveImage.front().address);
  const std::string caption = "Verify Data: " + imageName;
  uint64_t total = 0, done = 0;
  for (const StoredMem& block : executiveImage) total += block.data.size();
  for (const StoredMem& block : executiveImage) {
    memdata expected = ToBlock(block), read;
    if (!VerifyProgramRecord(expected, read)) CheckVerifyRead(expected, read, 1);
    done += block.data.size();
    if (!Report(progress, ScaledPercent(start, end, done, total), canCancel, caption)) {
      ExitProgramMode();
      RaiseVerifyCanceled(done, total);
    }
  }
}

// ---- memories through the executive ----

void TDebugCapable::ReadRam(uint32_t address, uint32_t count, uint8_t* buffer) {
  // Zeros first, so an address without an alias, or one the reply is too short to cover, reads as
  // 0.
  std::fill_n(buffer, count, 0);
  TOptimizeAliases reads;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t target = 0;
    // Only the real addresses behind the requested ones are collected; they are then merged into
    // groups, so the target is read in fewer requests than one per byte.
    if (aliases.Lookup(address + i, target)) reads.Add(target, 1);
  }
  reads.Optimize(5, uint32_t(RamReadBlockSize(UsablePayload())));
  const bool words = Family() == kx::kFamilyPic24;
  for (size_t g = 0; g < reads.Count(); ++g) {
    const TMemoryGroup& group = reads.Group(g);
    const uint8_t length = uint8_t(group.length);
    const memdata got = words ? CmdDebugReadRam16(group.start, length) : CmdDebugReadRam8(group.start, length);
    for (size_t j = 0; j < std::min<size_t>(got.data.size(), group.length); ++j) {
      // Every address asked for that maps to this real one gets its byte.
      uint32_t asked = 0;
      // Several requested addresses may share one real address. NextRequester is called with its
      // own last result until it gives -1, and requesters outside the caller's range are passed
      // over.
      for (int next = 0; (next = aliases.NextRequester(group.start + uint32_t(j), asked, next)) != -1;)
        if (asked >= address && asked - address < count) buffer[asked - address] = uint8_t(got.data[j]);
    }
  }
  // This pass runs last because it overrides what was read: unimplemented addresses give 0, and
  // the low program counter byte comes from the last stop instead of from the target.
  for (uint32_t i = 0; i < count; ++i) {
    if (aliases.IsUnimplemented(address + i)) buffer[i] = 0;
    else if (aliases.IsPcLow(address + i)) buffer[i] = uint8_t(lastStopAddress & 0xFF);
  }
}

void TDebugCapable::WriteRam(const memdata& block) { InPieces(block, CmdDebugWriteRam); }

void TDebugCapable::WriteEepromDebug(const memdata& block) { InPieces(block, CmdDebugWriteEeprom); }

void TDebugCapable::WriteRomDebug(const memdata& block) { CmdDebugWriteRom(block); }

void TDebugCapable::ReadStackBlock(uint32_t address, uint32_t count, memdata& block) {
  // The command takes its count in one byte, so a longer request is cut to 255.
  block = CmdDebugReadStack(address, uint8_t(std::min<uint32_t>(count, 255)));
}

memdata TDebugCapable::DebugReadData(uint32_t address, uint32_t count) {
  memdata result{address, std::string(), 0};
  for (uint32_t done = 0; done < count; done += kPiece)
    result.data += CmdDebugReadEeprom(address + done, uint8_t(std::min(kPiece, count - done))).data;
  return result;
}

void TDebugCapable::ReadRomDebug(uint32_t address, uint32_t count, uint8_t* buffer) {
  for (uint32_t done = 0; done < count; done += kPiece) {
    const uint32_t piece = std::min(kPiece, count - done);
    // The address is already in device units while done counts bytes, so only the offset is
    // translated. Where a device unit is a two-byte word, the second piece starts 8 units on, not
    // 16.
    const memdata got = CmdDebugReadRom(address + ToDeviceAddress(done), uint8_t(piece));
    // A short reply fills only what arrived; the rest of that piece in the buffer keeps its old
    // content.
    std::copy_n(got.data.begin(), std::min<size_t>(piece, got.data.size()), buffer + done);
  }
}

memdata TDebugCapable::ReadStatusByte() {
  const uint16_t at = icdRecord.WAddress();
  return mode24 ? CmdDebugReadRam16(at, 2) : CmdDebugReadRam8(at, 1);
}

// Recording the new address keeps the program counter byte that ReadRam reports in line with the
// step.
uint32_t TDebugCapable::Step() { return lastStopAddress = CmdSingleStep(); }

void TDebugCapable::ValidRam(uint32_t start, uint32_t count, uint8_t* buffer) {
  for (uint32_t a = start; a - start < count; ++a) {
    uint32_t target = 0;
    // The buffer is indexed by the address itself, not by its offset from start, so it must reach
    // start + count entries. The low program counter byte counts as valid without an alias lookup.
    buffer[a] = !aliases.IsUnimplemented(a) && (aliases.IsPcLow(a) || aliases.Lookup(a, target)) ? 1 : 0;
  }
}

// ---- the target's stream ----

bool TDebugCapable::ServiceTargetPacket(VixPacket& packet) {
  // Returns at once when no byte is waiting, so the run loops can call it on each round. False
  // means either that nothing came or that a stream message was dealt with here; only true leaves
  // a packet to look at.
  if (!DevicePort().Available()) return false;
  uint8_t first = 0;
  if (!ReceiveReply(packet, first, kPacketRestMs)) return false;
  if (first != kUserStreamMarker) return true;
  const std::string& message = packet.data;
  const uint8_t kind = message.empty() ? 0 : uint8_t(message[0]);
  switch (kind) {
    case kInputRequest: ServeInputRequest(); break;
    case kPush:
      // The pushed value is the third byte of the message; a shorter message pushes nothing.
      if (message.size() >= 3) byteStack.Put(uint8_t(message[2]));
      break;
    case kPop:
      // A pop of nothing is the target program's own affair.
      if (byteStack.Count()) byteStack.Take();
      break;
    default: userStream.Put(kind); break;
  }
  return false;
}

// The target waits for a byte of input: the host's next one, which the
// host may queue from its message handlers while this waits.
void TDebugCapable::ServeInputRequest() {
  // A halt clears running from a message handler and so ends a wait for input that never comes.
  while (running && userStream.Count() == 0) {
    try {
      WaitWithMessages(1);
    } catch (const std::exception&) {
      // An exception out of a message handler must not end the run; it is dropped and the wait
      // goes on after a longer pause.
      WaitWithMessages(200);
    }
  }
  if (userStream.Count()) SendUserStreamByte(userStream.Take());
  else WaitWithMessages(200);
}

uint16_t TDebugCapable::ReadSoftwareStack(uint8_t* buffer) const {
  // The result is 16 bits wide, so the count is capped to fit. A null buffer asks for the count
  // alone, which lets a caller size its buffer first.
  const size_t count = std::min<size_t>(byteStack.Count(), UINT16_MAX);
  if (buffer)
    for (size_t i = 0; i < count; ++i) buffer[i] = byteStack.Item(i);
  return uint16_t(count);
}

// ---- running ----

bool TDebugCapable::Stopped(uint32_t pc, uint32_t& address) {
  address = lastStopAddress = pc;
  running = false;
  // In break mode 1 the breakpoints sit in program memory, so the next run first steps off the
  // instruction it stopped at.
  stepOver = breakMode == 1;
  return true;
}

bool TDebugCapable::RunTarget(uint32_t& address, uint8_t mode) {
  const uint32_t noBreakpoint = NoBreakpointAddress() & 0xFFFFFF;
  // Outside break mode 1 the first breakpoint's address travels with the continue command;
  // otherwise the family's own address does.
  const uint32_t go = breakpoints.Count() && breakMode != 1 ? breakpoints.Item(0).Address : noBreakpoint;
  // A halt asked for before the run starts it with running already false. WaitForStatus then makes
  // a single pass, and unless that finds a stop, HaltRunningTarget follows. The request is used up
  // here.
  running = !haltBeforeRun;
  haltBeforeRun = false;
  try {
    if (stepOver && breakMode == 1) Step();
    stepOver = false;
    CmdContinue(go, mode != 0);
    if (mode == 0 && go == noBreakpoint) {
      // The unit may announce the run; a stop it reports instead ends it.
      VixPacket packet;
      if (ReceivePacket(packet, 1000)) {
        const UnpackedReply reply = UnpackReply(packet);
        const uint32_t pc = Le(reply.payload, 1, 3);
        if (reply.code == kStatusCode && pc != kStillRunning) return Stopped(pc, address);
      }
    }
    bool stillRunning = false;
    if (WaitForStatus(address, stillRunning)) return true;
    if (stillRunning && PollUntilStopped(address)) return true;
    // Reached only when neither wait found a stop, which means running was cleared by the host.
    address = HaltRunningTarget(mode);
    return false;
  } catch (const EICDException&) {
    // With running cleared, a later Halt does not take the failed run for one still under way.
    running = false;
    throw;
  }
}

// Waits for the unit's status packet: true at a stop; `stillRunning` when
// the packet says the target runs (the unit is then polled).
bool TDebugCapable::WaitForStatus(uint32_t& address, bool& stillRunning) {
  // The test stands at the end so that one pass is made even when the halt came first; the
  // continue statements also go through that test.
  do {
    PumpHostMessages();
    VixPacket packet;
    if (!ServiceTargetPacket(packet)) {
      WaitWithMessages(1);
      continue;
    }
    const UnpackedReply reply = UnpackReply(packet);
    if (reply.code != kStatusCode) continue;
    const uint32_t pc = Le(reply.payload, 1, 3);
    if (pc != kStillRunning) return Stopped(pc, address);
    stillRunning = true;
    return false;
  } while (running);
  return false;
}

bool TDebugCapable::PollUntilStopped(uint32_t& address) {
  while (running) {
    VixPacket packet;
    // Serves the user stream between polls. Another kind of packet is dropped, since the stop
    // address comes from the command below.
    ServiceTargetPacket(packet);
    const uint32_t pc = CmdCheckDebugger();
    if (pc != kStillRunning) return Stopped(pc, address);
    WaitWithMessages(100);
  }
  return false;
}

// The host asked for a halt: the raw halt byte stops the target, a unit
// serving the user stream reports it, and the halt command tells where.
uint32_t TDebugCapable::HaltRunningTarget(uint8_t mode) {
  TDevicePort& port = DevicePort();
  // Both directions are emptied first so that bytes from before the halt are not read as the
  // answer to it.
  port.PurgeRx();
  port.PurgeTx();
  SendRawByte(0x02);
  WaitWithMessages(100);
  if (mode != 0) {
    VixPacket status;
    // Takes the stop report off the line before the halt command waits for its own reply. The
    // result is ignored, so a unit that sends none only costs the second.
    ReceivePacket(status, 1000);
  }
  lastStopAddress = CmdHaltTarget();
  running = false;
  stepOver = false;
  return lastStopAddress;
}

namespace {
constexpr uint32_t kCalibrationConfigAddress = 0x400E;
constexpr uint16_t kCalibrationConfig = 0x3184;
constexpr uint16_t kBandGapBits = 0x3000;
}  // namespace

void TDebugCapable::SetCalibrationConfig() { SetConfigWord(kCalibrationConfig); }

void TDebugCapable::PrepareCalibrationConfig() {
  // The band-gap bits that SaveCalibration put into the record stay.
  const uint16_t held = configRecord.data.size() >= 2
                            ? uint16_t(At(configRecord.data, 0) | At(configRecord.data, 1) << 8)
                            : kCalibrationConfig;
  BeforeProgram();
  EraseChip(true);
  // Bits 12 and 13 come from the held word, the rest from the constant: a held 0x1FFF gives 0x0184
  // | 0x1000 = 0x1184.
  SetConfigWord(uint16_t((kCalibrationConfig & ~kBandGapBits) | (held & kBandGapBits)));
}

void TDebugCapable::SetConfigWord(uint16_t word) {
  configRecord = {ToDeviceAddress(kCalibrationConfigAddress), std::string{char(word & 0xFF), char(word >> 8)}, 0};
  // The address above is already a device address; without this flag DownloadExecutive would
  // translate it again.
  configTranslated = true;
}

double TDebugCapable::MeasureClock() {
  if (Link().icdBootloaderFlag || Link().programmerBootloaderFlag)
    return ClockFrequencyFixedFactor(CmdReadTargetSpeed());
  const memdata range = CmdDebugReadRam8(0, 1);
  if (range.data.empty()) Raise<EICDException>("Internal Error");
  return ClockFrequencyFromCount(uint8_t(range.data[0]), CmdReadTargetSpeed());
}

}  // namespace icd

namespace icd {

// ---- what the families that debug share ----

void TDebugCapable::WriteDataRecord(const memdata& block) { CmdWriteTargetEeprom(block); }

void TDebugCapable::ReadDataBlock(uint32_t address, uint32_t count, memdata& block) {
  block = CmdReadTargetEeprom(address, uint8_t(std::min<uint32_t>(count, 255)));
}

void TDebugCapable::ExitProgramMode() {
  try {
    // Cancel paths call this just before raising, so an exception from here would replace the one
    // that tells of the cancel.
    CmdProgrammingVoltageOff();
  } catch (...) {
    // Leaving programming mode never fails an operation.
  }
}

void TDebugCapable::EraseProgramMemory(uint32_t, bool eraseFlag) {
  // Nothing is erased unless the image holds program blocks to write and program memory is
  // selected.
  if (eraseMode == 1 && eraseFlag && !programImage.empty() && ProgramSelected()) EraseTarget(0);
}

void TDebugCapable::EraseDataMemory(uint32_t, bool eraseFlag) {
  if (eraseMode == 1 && eraseFlag && !dataImage.empty() && DataSelected()) EraseTarget(1);
}

void TDebugCapable::PowerUpTarget() {
  if (TSlotLoader* loader = GetSlotLoader()) loader->PowerUpTarget();
  else SelectProgrammingSupply(ReadUnitRevisionByte(), false);
}

void TDebugCapable::SetRomAccess() {
  if (!HasChipRecord()) return;
  const uint8_t algorithm = chipRecord.U8(kx::chip::kProgramming);
  if (TSlotLoader* loader = GetSlotLoader()) loader->SetTargetAlgorithm(Family(), algorithm, programMode);
  else CmdSetTargetRomAccess(Family(), algorithm, programMode);
}

void TDebugCapable::OverlayConfigOnTarget() {
  if (!SlotDeviceAllows()) {
    BuildConfigRecord();
    configBlocks.clear();
    return;
  }
  ReadConfigFromTarget();
  // The file's blocks carry byte addresses, so the record read from the target is brought to the
  // same form before comparing.
  configRecord.address = ToByteAddress(configRecord.address);
  for (const StoredMem& block : configBlocks) {
    const uint32_t start = configRecord.address, end = start + uint32_t(configRecord.data.size());
    // With 14 bytes held at 0x300000, a block at 0x300006 replaces bytes from offset 6, while one
    // at 0x30000E raises. If the target's record is empty, any block raises.
    if (block.address < start || block.address >= end) Raise<EICDVixInvalidCheckSum>("Bad HEX file config bits");
    // Bytes past the part's configuration would be lost without a word.
    if (block.address + block.data.size() > end) RaiseOutsideMemories(end);
    const size_t offset = block.address - start;
    const size_t n = std::min(block.data.size(), configRecord.data.size() - offset);
    configRecord.data.replace(offset, n, block.data.substr(0, n));
  }
  configBlocks.clear();
}

void TDebugCapable::ReportBytes(const memdata& expected, const memdata& read, uint8_t rowKind) {
  TVerificationResults& results = VerificationResultsInstance();
  results.SetChipRecord(chipRecord);
  const std::string& e = expected.data;
  const std::string& r = read.data;
  // A byte the target did not return counts as different, even where 0 was expected, and is listed
  // as read 0.
  for (size_t i = 0; i < e.size(); ++i)
    if (i >= r.size() || e[i] != r[i])
      results.AddProblem(expected.address + uint32_t(i), uint8_t(e[i]), rowKind, i < r.size() ? uint8_t(r[i]) : 0);
}

void TDebugCapable::ReportPairs(const memdata& expected, const memdata& read) {
  TVerificationResults& results = VerificationResultsInstance();
  results.SetChipRecord(chipRecord);
  const std::string& e = expected.data;
  const std::string& r = read.data;
  // Both bytes of a pair get a row, equal or not, with their places exchanged: 84 31 expected at
  // 0x400E is listed as 31 there and 84 at 0x400F. A single byte left at the end gets no row.
  for (size_t i = 1; i < e.size(); i += 2) {
    results.AddProblem(expected.address + uint32_t(i) - 1, At(e, i), 3, At(r, i));
    results.AddProblem(expected.address + uint32_t(i), At(e, i - 1), 3, At(r, i - 1));
  }
}

void TDebugCapable::PrepareBlankImage(const char* name, bool program, bool data, uint32_t programBytes,
                                      const std::string& erased, bool bySelection) {
  // Blocks are appended below, so the old image has to go first.
  ClearAll();
  imageName = name;
  if (program && (ProgramSelected() || !bySelection)) {
    // 16 file addresses a block: 12 image bytes on the 24-bit core.
    for (uint32_t at = 0; at < programBytes; at += 16) {
      std::string bytes;
      // The pattern is laid down whole until 16 addresses are covered: two bytes repeat eight
      // times. For 40 program bytes the blocks start at 0, 16 and 32, and the last holds 8 bytes.
      // An empty pattern gives blocks without data.
      for (uint32_t i = at; !erased.empty() && i < std::min(programBytes, at + 16); i += uint32_t(erased.size()))
        bytes += erased;
      if (mode24) bytes.resize(bytes.size() / 4 * 3);
      AddMemoryRecord({at, bytes, 0});
    }
  }
  if (data && (DataSelected() || !bySelection)) {
    // The record gives the size in units of 16 bytes, so a value of 16 means 256 bytes in 16
    // blocks.
    const uint32_t size = chipRecord.U16(kx::chip::kDataEeSize16) * 16u;
    for (uint32_t at = 0; at < size; at += 16) dataImage.push_back({at, std::string(std::min(16u, size - at), '\xFF')});
  }
  if (ConfigSelected() || !bySelection) configRecord.data.clear();
}

}  // namespace icd
