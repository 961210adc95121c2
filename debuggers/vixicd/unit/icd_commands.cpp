/*
 * Turns each request to the unit into one packet exchange and unpacks the reply into plain values
 * or memory blocks. Most routines go through Exchange, which builds the packet, sends it, waits
 * for one expected reply code and returns the payload. Multi-byte numbers travel low byte first,
 * and missing reply bytes read as zero. The version query also stores the version bytes in the
 * shared unit state, where the session start looks when choosing a rate. Some routines change
 * their behaviour by the unit type and bootloader flags in the link state, so these must be set
 * beforehand.
 */
#include "icd_commands.h"

#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_link.h"
#include "link_session.h"
#include "unit_state.h"

namespace icd {

namespace {
constexpr uint64_t kStandardTimeout = 7500;
}  // namespace

// Low byte first, and higher bits are dropped: 0x1234 becomes 34 12.
std::string Address16(uint32_t a) { return {char(a & 0xFF), char((a >> 8) & 0xFF)}; }
std::string Address24(uint32_t a) { return {char(a & 0xFF), char((a >> 8) & 0xFF), char((a >> 16) & 0xFF)}; }
// Reading past the end gives 0, so a short reply yields zeros instead of an exception.
uint8_t At(const std::string& s, size_t i) { return i < s.size() ? uint8_t(s[i]) : 0; }

// Works from the last byte down to the first: 34 12 gives 0x12, then 0x12 << 8 | 0x34 = 0x1234.
// With more than four bytes the highest ones are shifted out.
uint32_t Le(const std::string& s, size_t at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = bytes; i-- > 0;) value = value << 8 | At(s, at + i);
  return value;
}

std::string Exchange(uint8_t code, const std::string& payload, uint8_t replyCode, uint64_t timeoutMs,
                     const char* prefix) {
  return WithPrefix(prefix, [&] {
    VixPacket command, reply;
    BuildPacket(command, code, payload);
    SendAndExpect(command, replyCode, timeoutMs, reply);
    return UnpackReply(reply).payload;
  });
}

std::string CmdReportFirmwareVersion(uint64_t timeoutMs) {
  return WithPrefix("Cannot get firmware version: ", [&] {
    VixPacket command, reply;
    BuildPacket(command, 0x10, "");
    SendPacket(command, 1000);
    CodeSet codes;
    // Any of three codes may answer, so Exchange, which waits for a single one, does not fit here.
    codes.set(0x90).set(0xA1).set(0xA3);
    ExpectReplyFromSet(codes, timeoutMs, reply);
    std::string payload = UnpackReply(reply).payload;
    Unit().firmwareMajor = At(payload, 0);
    Unit().firmwareMinor = At(payload, 1);
    // The bytes print as hex digits: 0x02 and 0x50 give "2.50". Comparisons against the stored
    // minor byte therefore need hex values too.
    return Format("%X.%.2X", At(payload, 0), At(payload, 1));
  });
}

void FirmwareVersionBytes(uint8_t& major, uint8_t& minor) {
  major = Unit().firmwareMajor;
  minor = Unit().firmwareMinor;
}

int FirmwareMajorNumber() { return Unit().firmwareMajor; }

// No slot programmer's loader exists in this build to refuse a change.
bool BaudChangeAllowed() { return true; }

void CmdChangeBaudRate(uint32_t rate, uint64_t timeoutMs) {
  if (!BaudChangeAllowed()) return;
  uint8_t code = BaudToCode(rate);
  // An unsupported rate is rejected before anything is sent, so both ends keep their current rate.
  if (code == 255) RaiseF<EICDInvalidBaudRate>("Invalid baud rate %d", int(rate));
  try {
    Exchange(0x11, std::string(1, char(code)), 0x91, timeoutMs, "Could not change baud rate: ");
  } catch (const EICDException&) {
    // For a slot programmer a failed exchange is no error: the routine returns with the host port
    // still at its old rate.
    if (Link().icdType == kSlotProgrammer) return;
    throw;
  }
  // The host port changes only after the reply has arrived, because that reply is awaited at the
  // old rate. The pauses keep traffic off the line around the switch.
  SleepPlain(100);
  DevicePort().SetBaud(int32_t(rate));
  SleepPlain(100);
}

std::string Rs232TestPattern() {
  std::string pattern;
  // The product wraps at a byte: i = 51 gives 255, i = 52 gives 4. All 64 values differ, so a
  // dropped or swapped byte shows in the comparison.
  for (int i = 0; i < 64; ++i) pattern += char(uint8_t(5 * i));
  return pattern;
}

void CmdTestRs232Link(uint64_t timeoutMs) {
  const std::string sent = Rs232TestPattern();
  std::string reply;
  try {
    reply = Exchange(0x12, sent, 0x92, timeoutMs);
  } catch (const EICDException& e) {
    Raise<EICDVixRS232LinkFailed>("RS232 link test failed: " + e.Message());
  }
  const char* failure = nullptr;
  // A good reply is a zero status byte followed by the 64 bytes echoed. The length is tested first
  // because the later tests index into the reply.
  if (reply.size() != 65) failure = "The data recieved did not have the correct length";
  else if (reply[0] != 0) failure = "The ICD reported that it recieved bad data";
  else if (reply.substr(1) != sent) failure = "The data recived did not match the data sent";
  if (failure) Raise<EICDVixRS232LinkFailed>(std::string("RS232 link failed: ") + failure);
}

namespace {
std::array<uint8_t, 5> FiveBytes(const std::string& payload) {
  std::array<uint8_t, 5> bytes{};
  for (size_t i = 0; i < 5; ++i) bytes[i] = At(payload, i);
  return bytes;
}
}  // namespace

std::array<uint8_t, 5> CmdSetSignalStates(const std::array<uint8_t, 6>& states) {
  std::string payload(states.begin(), states.end());
  return FiveBytes(Exchange(0x14, payload, 0x95, kStandardTimeout, "Cannot set signal states "));
}

std::array<uint8_t, 5> CmdReportSignalStates() {
  return FiveBytes(Exchange(0x15, "", 0x95, 15000, "Cannot report signal states: "));
}

memdata CmdReadIcdRom(uint32_t address, uint8_t count) {
  std::string reply = Exchange(0x34, Address24(address) + char(count), 0x38, 300);
  memdata block;
  // The address is the one the unit reports back, not the one requested. A reply of three bytes or
  // fewer gives empty data.
  block.address = At(reply, 0) | At(reply, 1) << 8 | At(reply, 2) << 16;
  block.data = reply.size() > 3 ? reply.substr(3) : std::string();
  return block;
}

bool UnitFirmwareRunning() { return !Link().programmerBootloaderFlag && !Link().icdBootloaderFlag; }

void CmdWriteIcdRom(const memdata& block) {
  std::string address = Address24(block.address);
  // Running firmware gets a two-byte address, a bootloader three: 0x012345 goes out as 45 23 or as
  // 45 23 01.
  if (UnitFirmwareRunning()) address.resize(2);
  Exchange(0x32, address + block.data, 0x07, 30000, "Cannot write to ICD ROM: ");
}

void CmdEraseIcdRom(uint32_t address, uint8_t count) { Exchange(0x3A, Address24(address) + char(count), 0x07, 4000); }

memdata CmdReadIcdEeprom(uint8_t address, uint8_t count) {
  std::string reply = Exchange(0x18, std::string{char(address), char(count)}, 0xE3, 300);
  memdata block;
  block.address = At(reply, 0);
  // The first reply byte is the address. Data may come back empty without an exception, so callers
  // must check before indexing.
  block.data = reply.size() > 1 ? reply.substr(1) : std::string();
  return block;
}

void CmdWriteIcdEeprom(const memdata& block) {
  // Only the low byte of the block's address is sent.
  Exchange(0x17, std::string(1, char(block.address)) + block.data, 0x07, 300);
}

void CmdStartFirmwareReload(uint64_t timeoutMs) {
  uint8_t type = Link().icdType;
  // Units already in one of these two states skip the rate change; others are brought to 19200
  // before the reload command goes out.
  if (type != kFirmwareMustReload && type != kBootloaderRunning)
    WithPrefix("Cannot start firmware reload: ", [] { CmdChangeBaudRate(19200, 1000); });
  Exchange(0x31, "", 0xB1, timeoutMs, "Cannot start firmware reload: ");
}

void CmdFinishFirmwareReload() {
  VixPacket command, reply;
  BuildPacket(command, 0x33, "");
  WithPrefix("Cannot finish firmware reload: ", [&] { SendPacket(command, 1000); });
  // A missing or wrong acknowledgement is ignored; only a failed send reaches the caller.
  try {
    ExpectReply(0x07, kStandardTimeout, reply);
  } catch (const EICDException&) {
  }
}

void CmdStartFirmwareIcd() { Exchange(0xB0, "", 0x90, 3000, "Cannot start firmware: "); }
void CmdStartFirmwareProgrammer() { Exchange(0xB0, "", 0xA1, 3000, "Cannot start firmware: "); }

uint8_t CmdGetSupportedFamilies() {
  return At(Exchange(0x1A, "", 0xE5, kStandardTimeout, "Cannot get the supported target family: "), 0);
}

// Returns 0 when the exchange fails or the reply is empty, so callers must treat 0 as no size
// known. A one-byte reply is taken as the whole value.
uint16_t CmdGetMaxPacketSize() {
  try {
    std::string reply = Exchange(0x1B, "", 0xE7, kStandardTimeout);
    if (reply.size() >= 2) return uint16_t(At(reply, 0) | At(reply, 1) << 8);
    return At(reply, 0);
  } catch (const EICDException&) {
    return 0;
  }
}

void CmdToggleClockData() { Exchange(0x1C, "", 0x07, 200, "Could not toggle clkdata: "); }
void CmdConfigurePinout() { Exchange(0x26, "", 0x07, 200, "Could not configure pinout: "); }

void CmdSetPinoutAndVdd(uint8_t pinout, uint8_t vddLow, uint8_t vddHigh) {
  Exchange(0x20, std::string{char(pinout), char(vddLow), char(vddHigh)}, 0x07, 20000, "Could not set pinout: ");
}

void CmdDeactivateSocket(uint8_t status) {
  Exchange(0x21, std::string(1, char(status)), 0x07, 2000, "Could not deactivate socket: ");
}

void CmdSelectVpp(uint8_t selector) {
  Exchange(0x22, std::string(1, char(selector)), 0x07, 2000, "Could not select VPP: ");
}

void CmdSetLedStatus(uint8_t status) {
  Exchange(0x23, std::string(1, char(status)), 0x07, 2000, "Could not set led status: ");
}

void CmdButtonControl(uint8_t mode) {
  Exchange(0x25, std::string(1, char(mode)), 0x07, 2000, "Could not set led status: ");
}

uint16_t CmdReadProgrammerVdd(uint8_t source) {
  std::string reply = Exchange(0x24, std::string(1, char(source)), 0xA2, 200, "Could read  target vdd: ");
  // Low byte first: a reply of 10 27 gives 0x2710, or 10000.
  return uint16_t(At(reply, 0) | At(reply, 1) << 8);
}

}  // namespace icd
