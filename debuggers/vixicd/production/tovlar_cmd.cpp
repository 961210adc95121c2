/*
 * Carries the dialogue with the slot and gang programmers. A typical operation sends one packet
 * through SendCommand, waits for a single acknowledgement byte and, where an outcome is reported,
 * reads a code-9 packet through ResultPacket. SetSlot records the mode that later calls branch on,
 * so it has to run before them. ParseStatus turns status frames into statusBlock, the shared
 * picture of the unit and its slaves. The gang class overrides the waiting calls, so the same base
 * commands end in SetResult, which files a slave mask under the running phase and shows it on the
 * lamps.
 */
#include "tovlar_cmd.h"

#include "icd_bodies.h"
#include "icd_chip.h"
#include "icd_detect.h"
#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_host.h"
#include "icd_link.h"
#include "icd_results.h"
#include "icd_target.h"
#include "sequence_bodies.h"
#include "session_state.h"

namespace icd {

namespace {

constexpr uint8_t kAckByte = 0x06, kDoneByte = 0x07, kResultCode = 0x09, kSubCommand = 0xAB;
constexpr uint64_t kByteWaitMs = 1500;
constexpr uint64_t kStandardTimeout = 7500;

std::string Sub(uint8_t subCode, const std::string& rest = "") { return std::string(1, char(subCode)) + rest; }

std::string Le32(uint32_t v) { return Address24(v) + char(v >> 24); }

}  // namespace

// ---- the byte level ----

void TicdCmdInterface::WaitForByte(uint8_t b) {
  // Cleared first, so a timeout leaves it false. Nothing is raised here; a caller that must fail
  // checks `found` or goes on to ResultPacket.
  found = false;
  plat::Clock& clock = DriverClock();
  const uint64_t start = clock.NowMs();
  for (int seen = 0;; ++seen) {
    // One deadline covers the whole loop: after 400 ms of stray bytes the next read gets at most
    // 1100 ms. The check also keeps the unsigned subtraction below from wrapping.
    uint64_t spent = clock.NowMs() - start;
    if (spent >= kByteWaitMs) return;
    std::string one = ReadCountWithTimeout(DevicePort(), 1, kByteWaitMs - spent);
    if (one.empty()) return;
    LogBytes(one, "Data In: ");
    if (uint8_t(one[0]) != b) continue;
    // One stray byte before the answer is tolerated. A match in third place or later ends the wait
    // but counts as not found.
    found = seen < 2;
    return;
  }
}

void TicdCmdInterface::SetCompatMode(bool on) {
  // Works as a latch: compatibility can be switched on but not off again.
  if (!on || compatible) return;
  Log("Set_Compat_Mode");
  compatible = 1;
}

void TicdCmdInterface::Log(const std::string& text) {
  if (logHook) logHook(text);
}

void TicdCmdInterface::LogBytes(const std::string& bytes, const std::string& prefix) {
  std::string text = prefix;
  // The cast through uint8_t stops sign extension, which would print 0xA3 as FFFFFFA3 where char
  // is signed.
  for (char c : bytes) text += Format("%.2X ", unsigned(uint8_t(c)));
  Log(text);
}

std::string TicdCmdInterface::ReadBytes(size_t count, uint64_t timeoutMs) {
  std::string bytes = ReadCountWithTimeout(DevicePort(), count, timeoutMs);
  LogBytes(bytes, "Data In: ");
  return bytes;
}

// ---- packets, acknowledgements and results ----

void TChipCmdInterfaceBase::SendCommand(uint8_t code, const std::string& payload) {
  VixPacket packet;
  BuildPacket(packet, code, payload);
  TDevicePort& port = DevicePort();
  // Leftovers of an earlier exchange would be taken for this command's answer. Whatever is still
  // wanted from the previous reply must therefore be read before the next send.
  port.PurgeRx();
  const std::string frame = FramePacket(packet);
  port.Write(frame);
  LogBytes(frame, "Sent: ");
}

void TChipCmdInterfaceBase::SendAck() {
  DevicePort().WriteByte(kAckByte);
  Log("Send ACK: 06");
}

// Raises on a timeout, on another code and on an empty payload, so callers may index byte 0
// unchecked.
std::string TChipCmdInterfaceBase::ResultPacket(uint64_t timeoutMs) {
  VixPacket packet;
  if (!ReceivePacket(packet, timeoutMs)) RaiseNoResponse("No result from the slot device");
  UnpackedReply reply = UnpackReply(packet);
  if (reply.code != kResultCode) RaiseF<EICDVixBadRsp>("Unexpected response: %.2X <> 09", unsigned(reply.code));
  if (reply.payload.empty()) Raise<EICDVixBadRsp>("The slot device's result carried no result byte");
  return reply.payload;
}

void TChipCmdInterfaceBase::WaitAck() { WaitForByte(kDoneByte); }

bool TChipCmdInterfaceBase::WaitResult() { return ResultPacket(5000)[0] != 0; }

bool TChipCmdInterfaceBase::HandleStreamByte(uint8_t, const std::string&) { return false; }

// ---- the status frame ----

std::string TChipCmdInterfaceBase::SlaveEntry(uint32_t index) const { return statusBlock.substr(8 + 5 * index, 5); }

// Given four bytes or more, takes them as a frame body starting at its code; given none, reads the
// frame from the port. When it returns false or raises, the previous statusBlock stays in place.
bool TChipCmdInterfaceBase::ParseStatus(std::string bytes) {
  if (bytes.size() < 4) {
    if (bytes.empty()) bytes = ReadBytes(2, 2000);
    if (bytes.size() < 2) return false;
    if (uint8_t(bytes[0]) != 0x04) return false;
    // The length counts code and payload but not the checksum: a length of 16 means 17 more bytes
    // to read.
    const size_t length = uint8_t(bytes[1]);
    std::string rest = ReadBytes(length + 1, 2000);  // code, payload, checksum
    if (rest.size() != length + 1) return false;
    VixPacket packet;
    packet.data = bytes.substr(1, 1) + rest.substr(0, length);
    packet.length = uint16_t(length);
    if (PacketChecksum(packet) != uint8_t(rest.back())) return false;
    bytes = rest.substr(0, length);
  }
  // A frame of length 0 leaves `bytes` empty; its [0] is then the string's terminating zero, which
  // matches neither code and ends in false.
  const uint8_t code = uint8_t(bytes[0]);
  uint8_t slaves = 0;
  if (code == 0xA3) {
    if (bytes.size() < 5) Raise<EICDVixBadRsp>("The status frame ended before its slave count");
    slaves = uint8_t(bytes[4]);
    if (slaves > kMaxGangSlaves)
      RaiseF<EICDVixBadRsp>("The unit reports %d slaves; a gang has at most %d", int(slaves), int(kMaxGangSlaves));
    // Five header bytes and five per slave: two slaves need 15 bytes. Only the missing tail is
    // read from the port.
    const size_t needed = 5 + 5 * size_t(slaves);
    if (bytes.size() < needed) bytes += ReadBytes(needed - bytes.size(), 2000);
    if (bytes.size() < needed)
      RaiseF<EICDVixBadRsp>("The status frame is shorter than its %d slaves need", int(slaves));
  } else if (code != 0xE8) {
    return false;
  }
  // Layout: bytes 0 to 3 the block size, 4 to 6 the three bytes after the code, 7 the slave count,
  // from 8 on five bytes per slave, 1288 the valid mark. With 32 slaves the entries end at byte
  // 167, clear of the mark.
  std::string block(kStatusBlockSize, '\0');
  block.replace(0, 4, Le32(kStatusBlockSize));
  block.replace(4, 3, bytes.substr(1, 3));
  // A 0xE8 frame may have fewer than three bytes after its code, and the replace above then
  // shortens the block. This restores the full size before fixed offsets are written.
  block.resize(kStatusBlockSize, '\0');
  block[7] = char(slaves);
  if (slaves) block.replace(8, 5 * size_t(slaves), bytes.substr(5, 5 * size_t(slaves)));
  block[kStatusValidAt] = 1;
  statusBlock = block;
  statusRead = true;
  return true;
}

std::string TChipCmdInterfaceBase::RequestInfo() {
  Log("Requesting firmware version information");
  SendCommand(0x10, "");
  // The acknowledgement must be taken off the port first, because ParseStatus expects 0x04 as its
  // first byte.
  WaitForByte(kAckByte);
  ParseStatus("");
  std::string copy = statusBlock;
  SendAck();
  return copy;
}

// ---- the unit ----

void TChipCmdInterfaceBase::Reset() {
  TDevicePort& port = DevicePort();
  // The status frame at the end is read at this rate. A caller that ran faster has to raise the
  // rate again, as Resynchronize does.
  port.SetBaud(19200);
  port.PurgeTx();
  port.PurgeRx();
  WaitWithMessages(100);
  port.SetDtr(false);
  WaitWithMessages(100);
  PulseUnitReset();
  port.SetDtr(true);
  ParseStatus("");
}

void TChipCmdInterfaceBase::StartFirmware() {
  WithPrefix("Cannot start firmware: ", [&] {
    SendCommand(0xB0, "");
    WaitForByte(kAckByte);
    VixPacket reply;
    ExpectReply(0xA3, 7000, reply);
    UnpackedReply status = UnpackReply(reply);
    // ExpectReply has already consumed the framing, so the code is put back in front to form the
    // body ParseStatus takes.
    ParseStatus(std::string(1, char(status.code)) + status.payload);
  });
  for (uint32_t i = 0; i < StatusSlaveCount(); ++i) {
    std::string entry = SlaveEntry(i);
    // The slave answers and its bytes 1 and 2 are set, yet both bytes 3 and 4 read 255: 01 02 03
    // FF FF raises, while FF in byte 0, 1 or 2 does not.
    bool invalid = uint8_t(entry[0]) != 255 && uint8_t(entry[3]) == 255 && uint8_t(entry[4]) == 255 &&
                   uint8_t(entry[1]) != 255 && uint8_t(entry[2]) != 255;
    if (invalid) Raise<ESlaveFirmFirmwareNeedsReloading>("Invalid firmware on slave");
  }
  if (compatible) EnableCompatMode(0);
}

void TChipCmdInterfaceBase::EnableCompatMode(uint8_t value) {
  Log("Enable Compatiability Mode ");
  SendCommand(kSubCommand, Sub(0x70, std::string(1, char(value))));
  WaitForByte(kAckByte);
}

void TChipCmdInterfaceBase::SetSlot(uint8_t mode, uint8_t slot) {
  Log(Format("Enter: SetSlot Mode = %.2X", unsigned(mode)));
  // Memory slots count from 1 here and from 0 on the wire: slot 3 goes out as 2. In mode 0 the
  // value is a slave mask and goes out unchanged.
  uint8_t sent = mode == 2 ? uint8_t(slot - 1) : slot;
  SendCommand(kSubCommand, Sub(0x10, std::string{char(mode), char(sent)}));
  WaitForByte(kDoneByte);
  // 255 stands for no memory slot; ReadRom's timeout and IsDefaultSlot test for it.
  selectedSlot = mode == 2 ? slot : 255;
  slotMode = mode;
  slaveSelection = mode == 0 ? slot : 0;
  Log("Exit: SetSlot Slot = " + std::to_string(slot));
}

void TChipCmdInterfaceBase::InitSlot() {
  Log("Start: InitSlot");
  if (slotMode == 2) {
    SetSlot(2, selectedSlot);
    SendCommand(kSubCommand, Sub(0x60));
    WaitAck();
  }
  Log("Exit: InitSlot");
}

// ---- the target ----

void TChipCmdInterfaceBase::SetTargetRomAccess(uint8_t family, uint8_t algorithm, uint8_t variant) {
  const uint8_t first = AccessModeForAlgorithm(algorithm, 0), second = AccessModeForAlgorithm(algorithm, 1);
  if (slotMode == 2) {
    TFPIC* chip = CurrentTargetChip();
    // Without a chip record the unit is sent a configuration start and size of zero.
    uint32_t configStart = 0;
    uint8_t configBytes = 0;
    if (chip && chip->HasChipRecord()) {
      configStart = chip->ChipRecord().U32(kx::chip::kConfigLocation);
      configBytes = uint8_t(2 * ConfigWordCount(chip->ChipRecord()));
    }
    SendCommand(kSubCommand, Sub(0x91, std::string{char(second), char(first)} + Le32(configStart) + char(configBytes) +
                                           char(Setup().jSeriesEntry ? 1 : 0)));
    WaitForByte(kDoneByte);
    return;
  }
  const std::string payload{char(variant ? second : first), char(second), char(first)};
  (void)family;
  // A first failure is swallowed and the command repeated once; the second failure reaches the
  // caller with the prefix.
  try {
    Exchange(0x41, payload, kDoneByte, kStandardTimeout);
  } catch (const EICDException&) {
    Exchange(0x41, payload, kDoneByte, kStandardTimeout, "Could not set target ROM access: ");
  }
}

bool TChipCmdInterfaceBase::SetTargetChip(const TTargetChipInfo& info, bool& ok) {
  if (slotMode != 0 && slotMode != 2) return false;
  // Tells the gang's SetResult to file the answer as the target chip mask. It must be cleared on
  // each way out, or later results would land there too.
  chipBusy = true;
  try {
    SendCommand(0x4A, Address24(info.address) + info.id + info.mask);
    WaitAck();
  } catch (...) {
    chipBusy = false;
    throw;
  }
  chipBusy = false;
  ok = found;
  return true;
}

// A reading of 82 gives 82 * 5 / 255 = 1.61, times 14.7 / 4.7 = about 5.03.
double TChipCmdInterfaceBase::ReadVdd() { return ReportSignalStates()[3] * 5.0 / 255.0 * 14.7 / 4.7; }

std::array<uint8_t, 5> TChipCmdInterfaceBase::ReportSignalStates() { return CmdReportSignalStates(); }

void TChipCmdInterfaceBase::PowerOn() {
  SendCommand(0x40, std::string(1, '\0'));
  WaitAck();
}

void TChipCmdInterfaceBase::PowerOff() {
  if (slotMode != 2) {
    CmdProgrammingVoltageOff();
    return;
  }
  SleepPlain(10);
  DevicePort().PurgeRx();
  SendCommand(0x47, "");
  WaitForByte(kAckByte);
  std::string result = ResultPacket(2000);
  SendAck();
  // The result has one bit per slot and must hold exactly the selected one: slot 3 expects 1 << 2
  // = 4.
  if (uint8_t(result[0]) != uint8_t(1u << ((selectedSlot - 1) & 7)))
    Raise<EICDException>("The Download carried into more than one slot");
}

bool TChipCmdInterfaceBase::InitAndDownload(const std::string& fileName, uint8_t* debug, TProgressCallback progress,
                                            uint8_t mode, const ErrText& err) {
  InitSlot();
  PowerOn();
  return DownloadProgramFile(fileName, debug, progress, mode, err);
}

memdata TChipCmdInterfaceBase::ReadRom(uint32_t address, uint32_t count) {
  return WithPrefix("Could not read target ROM: ", [&] {
    // The count travels in one byte, so 256 would go out as 0. A selected memory slot gets twice
    // the time.
    std::string reply = Exchange(0x44, Address24(address) + char(count), 0xC4, selectedSlot != 255 ? 16000 : 8000);
    if (Le(reply, 0, 3) != address) Raise<EICDException>("The returned address was not the one requested");
    memdata block;
    block.address = address;
    // The first three bytes echo the address; the min keeps substr from throwing on a shorter
    // reply.
    block.data = reply.substr(std::min<size_t>(3, reply.size()));
    return block;
  });
}

uint8_t TChipCmdInterfaceBase::SupportedFamily() {
  if (slotMode == 2) return 0xFF;
  return At(Exchange(0x1A, "", 0xE5, kStandardTimeout, "Cannot get the supported target family: "), 0);
}

// WaitResult is virtual: on the gang, true means that an answer came, and the comparison itself is
// in the verify mask.
bool TChipCmdInterfaceBase::CompareThroughSlaves(uint32_t address, const std::string& data) {
  SendCommand(0x48, Address24(address) + data);
  WaitForByte(kAckByte);
  return WaitResult();
}

// ---- boot loaders and serial numbers ----

void TChipCmdInterfaceBase::StartSlaveBootLoader(uint8_t slave) {
  SendCommand(kSubCommand, Sub(0x30, std::string(1, char(slave))));
  WaitForByte(kAckByte);
  // The result's value is not used; the call is there to raise when no result comes.
  ResultPacket(6000);
}

bool TChipCmdInterfaceBase::PrepareSlave(uint8_t slave) {
  SendCommand(kSubCommand, Sub(0x40, std::string(1, char(slave))));
  WaitForByte(kAckByte);
  SendAck();
  ResultPacket(10000);
  return true;
}

void TChipCmdInterfaceBase::SelectBootSlave(uint8_t slave) {
  SendCommand(kSubCommand, Sub(0x20, std::string(1, char(slave))));
  WaitAck();
}

void TChipCmdInterfaceBase::WriteBlock(const memdata& block) {
  SendCommand(kSubCommand, Sub(0x50, Address24(block.address) + block.data));
  WaitForByte(kAckByte);
  // The gang's WaitResult returns true whatever the mask says, so there a slave's failed write
  // shows up in WriteMask and not as this exception.
  if (!WaitResult()) Raise<EICDException>("Write Failed");
}

void TChipCmdInterfaceBase::SetAddressByte(uint32_t address, uint8_t value) {
  SendCommand(kSubCommand, Sub(0x52, Address24(address) + char(value)));
  WaitForByte(kAckByte);
  ResultPacket(7300);
}

// Compares the raw result byte with `expected`, bypassing WaitResult, so the gang's masks and
// lamps stay as they are.
bool TChipCmdInterfaceBase::VerifyBlock(const memdata& block, uint8_t expected) {
  SendCommand(kSubCommand, Sub(0x51, Address24(block.address) + block.data));
  WaitForByte(kAckByte);
  return uint8_t(ResultPacket(5000)[0]) == expected;
}

void TChipCmdInterfaceBase::BurnSerial(const TSerialBurn& burn) {
  Log("h/w burntime");
  SendCommand(kSubCommand, Sub(0x90, std::string{char(burn.kind), char(burn.inverted ? 1 : 0)} + Le32(burn.first) +
                                         Le32(burn.last) + Le32(burn.value)));
  WaitAck();
}

// ---- the gang ----

void TGangCmdInterface::SetResult(uint8_t mask) {
  last_ = mask;
  if (verifying_) verify_ = mask;
  else if (writing_) write_ = mask;
  else if (chipBusy) targetChip_ = mask;
  else program_ = mask;
  std::vector<uint8_t> leds(StatusSlaveCount(), 0);
  // Enabled slaves show 2 for a set bit and 1 for a clear one: enabled 07 with mask 05 gives 2, 1,
  // 2.
  for (size_t i = 0; i < leds.size() && i < 8; ++i)
    if (enabled_ & (1u << i)) leds[i] = (mask & (1u << i)) ? 2 : 1;
  SetLeds(leds);
  valid_ = true;
}

// In mode 0 the unit answers 0x06 and then a result packet with the slaves' mask, not the single
// 0x07 of the other modes.
void TGangCmdInterface::WaitAck() {
  if (slotMode != 0) {
    TChipCmdInterfaceBase::WaitAck();
    return;
  }
  std::string first = ReadBytes(1, kByteWaitMs);
  found = first.size() == 1 && uint8_t(first[0]) == kAckByte;
  SetResult(uint8_t(ResultPacket(5000)[0]));
}

bool TGangCmdInterface::HandleStreamByte(uint8_t code, const std::string& payload) {
  if (code != kResultCode || payload.empty()) return false;
  // A target command of the production run answered by every slave: the
  // written data's result.
  writing_ = true;
  SetResult(uint8_t(payload[0]));
  writing_ = false;
  return true;
}

void TGangCmdInterface::SetSlot(uint8_t mode, uint8_t slot) {
  TChipCmdInterfaceBase::SetSlot(mode, slot);
  // In mode 0 the slot argument is the mask of slaves that take part.
  if (mode == 0) enabled_ = slot;
}

void TGangCmdInterface::InitSlot() {
  TChipCmdInterfaceBase::InitSlot();
  ResetResults();
}

// Stricter than WaitAck: a missing acknowledgement raises.
uint8_t TGangCmdInterface::PowerResult() {
  std::string first = ReadBytes(1, kByteWaitMs);
  if (first.size() != 1 || uint8_t(first[0]) != kAckByte) Raise<EGangSlaveFailed>("Device did not ack");
  return uint8_t(ResultPacket(5000)[0]);
}

void TGangCmdInterface::PowerOn() {
  if (slotMode != 0) {
    TChipCmdInterfaceBase::PowerOn();
    return;
  }
  SendCommand(0x40, std::string(1, '\0'));
  SetResult(PowerResult());
}

void TGangCmdInterface::PowerOff() {
  if (slotMode != 0) {
    TChipCmdInterfaceBase::PowerOff();
    return;
  }
  SleepPlain(10);
  DevicePort().PurgeRx();
  SendCommand(0x47, "");
  WaitForByte(kAckByte);
  uint8_t mask = uint8_t(ResultPacket(2000)[0]);
  // Acknowledged before SetResult, whose lamp command would otherwise go out in the middle of this
  // exchange.
  SendAck();
  if (mask != enabled_) SetResult(mask);
}

memdata TGangCmdInterface::ReadRom(uint32_t address, uint32_t count) {
  if (slotMode != 0) return TChipCmdInterfaceBase::ReadRom(address, count);
  // Several slaves have no single content to return, so the block carries the address and no data.
  memdata empty;
  empty.address = address;
  return empty;
}

void TGangCmdInterface::WriteBlock(const memdata& block) {
  // Makes WaitResult file the mask under writing; reset on failure too, so that later masks are
  // not misfiled.
  writing_ = true;
  try {
    TChipCmdInterfaceBase::WriteBlock(block);
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
}

bool TGangCmdInterface::WaitResult() {
  // Allows 3 * 7500 = 22500 ms.
  SetResult(uint8_t(ResultPacket(3 * kStandardTimeout)[0]));
  return true;
}

bool TGangCmdInterface::CheckPresence() {
  SendCommand(kSubCommand, Sub(0x80));
  // One unrelated byte may come before the answer; 0x07 means present, 0x08 absent.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string answer = ReadBytes(1, kByteWaitMs);
    if (answer.empty()) return false;
    uint8_t b = uint8_t(answer[0]);
    if (b == 0x07 || b == 0x08) return b == 0x07;
  }
  return false;
}

void TGangCmdInterface::SetLeds(const std::vector<uint8_t>& values) {
  // The lamps travel as two masks: values 2, 1, 0, 2 become 09 and 02. Slaves from the ninth on
  // have no lamp bit.
  uint8_t twos = 0, ones = 0;
  for (size_t i = 0; i < values.size() && i < 8; ++i) {
    if (values[i] == 2) twos |= uint8_t(1u << i);
    if (values[i] == 1) ones |= uint8_t(1u << i);
  }
  SendCommand(kSubCommand, Sub(0x11, std::string{char(twos), char(ones)}));
  WaitForByte(kDoneByte);
}

uint8_t TGangCmdInterface::SlaveState(uint32_t index) const {
  if (index >= StatusSlaveCount()) return 0;
  std::string entry = SlaveEntry(index);
  // Tested first, because a slave that does not answer may have 255 in its version bytes as well.
  if (uint8_t(entry[0]) == 255) return 6;
  if (uint8_t(entry[3]) == 255 && uint8_t(entry[4]) == 255) return 5;
  return 1;
}

void TGangCmdInterface::ResetResults() {
  // Full masks mean no failure recorded yet; valid_ tells them from real results.
  last_ = write_ = verify_ = program_ = targetChip_ = 255;
  valid_ = false;
  std::vector<uint8_t> leds(StatusSlaveCount(), 0);
  for (size_t i = 0; i < leds.size() && i < 8; ++i) leds[i] = (enabled_ & (1u << i)) ? 1 : 0;
  SetLeds(leds);
}

void TGangCmdInterface::SetSlaveTiming(uint8_t kind, uint16_t value) {
  if (slotMode == 2) return;
  // The value goes low byte first: 0x1234 is sent as 34 12.
  SendCommand(0x20, std::string{char(kind == 7 ? 1 : 0), char(value & 0xFF), char(value >> 8)});
  WaitForByte(kDoneByte);
}

bool TGangCmdInterface::VerifyThroughSlaves(uint32_t address, const std::string& data, TFPIC* chip,
                                            memdata& block) {
  verifying_ = true;
  try {
    bool same = false;
    if (slotMode == 0) {
      same = CompareThroughSlaves(address, data);
      // No target data comes back from the slaves, so the caller gets a zero-filled block of the
      // right size with 255 as its address.
      block.address = 255;
      block.data.assign(data.size(), '\0');
    } else if (chip) {
      memdata expected;
      expected.address = address;
      expected.data = data;
      same = chip->VerifyProgramRecord(expected, block);
    }
    verifying_ = false;
    return same;
  } catch (...) {
    verifying_ = false;
    throw;
  }
}

}  // namespace icd
