/*
 * Turns each target operation into a command code with a payload, then checks the state, address
 * or length that the reply reports. Most commands go through Exchange; the Each variants prepare a
 * whole list of packets and hand it to SendAndExpectEach, which pairs replies with commands by
 * index. Single and listed ROM reads share ReadRomPayload and RomReplyBlock, so both frame and
 * judge a range alike. Reads return a memdata block that starts after the echoed header, and
 * failures travel as EICDException, often with a prefix naming the operation.
 */
#include "icd_target.h"

#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_link.h"
#include "link_session.h"

namespace icd {

namespace {

constexpr uint64_t kTargetTimeout = 7500;
const char kReadRomPrefix[] = "Could not read target ROM: ";
const char kWriteRomPrefix[] = "Could not write to target ROM: ";
const char kWrongAddressText[] = "The returned address was not the one requested";

// Entries 0 to 48: the access mode by program mode 0 and by any other.
const uint8_t kAlgorithmModes[49][2] = {
    {255, 255}, {17, 16}, {19, 18}, {40, 43},  {41, 44},  {42, 45}, {20, 255}, {23, 255}, {22, 21},  {27, 4},
    {45, 24},   {26, 25}, {28, 255}, {31, 255}, {32, 46},  {33, 47}, {29, 128}, {34, 48}, {0, 255},  {1, 255},
    {64, 255},  {2, 255}, {36, 255}, {35, 255}, {3, 255},  {7, 255}, {5, 255},  {6, 255}, {8, 15},   {9, 30},
    {37, 49},   {38, 50}, {10, 255}, {39, 255}, {11, 255}, {12, 255}, {52, 255}, {13, 255}, {14, 255}, {65, 255},
    {66, 255},  {67, 255}, {55, 54}, {9, 255},  {57, 56},  {59, 58}, {130, 131}, {129, 255}, {255, 255}};

// A memory block whose bytes follow `skip` echoed bytes of the reply.
memdata Block(uint32_t address, const std::string& reply, size_t skip) {
  // The block keeps the caller's full address, although the wire carries just its low 16 or 24
  // bits.
  memdata block;
  block.address = address;
  // A reply no longer than the header gives an empty block; substr would throw if skip lay past
  // the end.
  block.data = reply.size() > skip ? reply.substr(skip) : std::string();
  return block;
}

// A debug read: 16-bit address and a count byte, the address echoed.
memdata ReadWith16BitAddress(uint8_t code, uint32_t address, uint8_t count, uint8_t replyCode, uint64_t timeoutMs) {
  return Block(address, Exchange(code, Address16(address) + char(count), replyCode, timeoutMs), 2);
}

// The target's state reply (0xD0): state byte and 24-bit program counter.
struct TargetState {
  uint8_t state;
  uint32_t pc;
};

// Payload 00 34 12 00 reads as state 0 and program counter 0x001234.
TargetState StateFrom(const std::string& reply) { return {At(reply, 0), Le(reply, 1, 3)}; }

TargetState ExpectState(uint8_t code, uint64_t timeoutMs) {
  return StateFrom(Exchange(code, "", 0xD0, timeoutMs));
}

}  // namespace

uint8_t AccessModeForAlgorithm(uint8_t algorithm, uint8_t programMode) {
  // An algorithm of 49 or more has no table row and gets 255. Algorithm 1 gives 17 with program
  // mode 0 and 16 with any other.
  if (algorithm >= std::size(kAlgorithmModes)) return 255;
  return kAlgorithmModes[algorithm][programMode == 0 ? 0 : 1];
}

// Any kind other than 1 goes out as 0.
void CmdProgrammingVoltageOn(uint8_t kind) { Exchange(0x40, std::string(1, char(kind == 1 ? 1 : 0)), 0x07, 1000); }

void CmdProgrammingVoltageOff() { Exchange(0x47, "", 0x07, 1000); }

void CmdSetTargetRomAccess(uint8_t /*family*/, uint8_t algorithm, uint8_t programMode) {
  const std::string payload(1, char(AccessModeForAlgorithm(algorithm, programMode)));
  // One failure of the family is swallowed and the same payload sent again; a second failure
  // reaches the caller, with the prefix.
  try {
    Exchange(0x41, payload, 0x07, kTargetTimeout);
  } catch (const EICDException&) {
    Exchange(0x41, payload, 0x07, kTargetTimeout, "Could not set target ROM access: ");
  }
}

void CmdWriteTargetRom(const memdata& block, uint64_t timeoutMs) {
  Exchange(0x42, Address24(block.address) + block.data, 0x07, timeoutMs, kWriteRomPrefix);
}

namespace {

std::string ReadRomPayload(const ReadRange& range) {
  // From 255 bytes on the count takes two bytes and the reply the long form.
  const uint16_t count = uint16_t(range.count);
  // A count of 254 goes out as FE, 255 as FF 00 and 256 as 00 01, which makes the payload five
  // bytes instead of four.
  return Address24(range.address) + (count < 255 ? std::string(1, char(count)) : Address16(count));
}

// The same address and length test as RomReplyBlock, but answered with true or false, so that a
// reply can be matched to its range without raising.
bool RomReplyFits(const ReadRange& range, const std::string& reply) {
  return Le(reply, 0, 3) == (range.address & 0xFFFFFF) && reply.size() == size_t(uint16_t(range.count)) + 3;
}

memdata RomReplyBlock(const ReadRange& range, const std::string& reply) {
  const uint32_t address = range.address, count = uint16_t(range.count);
  uint32_t echoed = Le(reply, 0, 3);
  // Just the low 24 bits are compared, since the request carried no more: 0x1000010 is echoed as
  // 000010.
  if (echoed != (address & 0xFFFFFF))
    RaiseF<EICDException>("The returned address (%.6X) was not the one requested (%.6X)", echoed,
                          address & 0xFFFFFF);
  // The three echoed address bytes count towards the size, so 16 data bytes need a reply of 19. In
  // the message a reply under three bytes is reported as length 0, because the unsigned
  // subtraction would wrap.
  if (reply.size() != size_t(count) + 3)
    RaiseF<EICDException>("The returned length (%.3X) was not the one requested (%.3X)",
                          unsigned(reply.size() < 3 ? 0 : reply.size() - 3), unsigned(count));
  return Block(address, reply, 3);
}

}  // namespace

memdata CmdReadTargetRom(uint32_t address, uint16_t count) {
  return WithPrefix(kReadRomPrefix, [&] {
    const ReadRange range{address, count};
    // Exchange gets no prefix here: WithPrefix adds it once, for a failed exchange and for a
    // failed reply check alike.
    return RomReplyBlock(range, Exchange(0x44, ReadRomPayload(range), 0xC4, 1000));
  });
}

bool CmdWriteTargetRomEach(const std::vector<memdata>& blocks, uint64_t timeoutMs, const WriteProgress& written) {
  return WithPrefix(kWriteRomPrefix, [&] {
    std::vector<VixPacket> commands(blocks.size());
    // Every packet is built before the first is sent, and commands[i] belongs to blocks[i], so the
    // index passed to `written` also names the block.
    for (size_t i = 0; i < blocks.size(); ++i)
      BuildPacket(commands[i], 0x42, Address24(blocks[i].address) + blocks[i].data);
    // The done byte carries no address: only the order of the bytes tells
    // which write it answers.
    return SendAndExpectEach(
        commands, 0x07, timeoutMs, [](size_t, const VixPacket&) { return true; },
        [&](size_t i, const VixPacket&) { return written(i); });
  });
}

bool CmdReadTargetRomEach(const std::vector<ReadRange>& ranges, const BlockTaker& take) {
  return WithPrefix(kReadRomPrefix, [&] {
    std::vector<VixPacket> commands(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) BuildPacket(commands[i], 0x44, ReadRomPayload(ranges[i]));
    // The first callback decides whether a reply belongs to range i; the second turns it into a
    // block and passes on the caller's wish to go on or stop.
    return SendAndExpectEach(
        commands, 0xC4, 1000,
        [&](size_t i, const VixPacket& reply) { return RomReplyFits(ranges[i], UnpackReply(reply).payload); },
        [&](size_t i, const VixPacket& reply) { return take(RomReplyBlock(ranges[i], UnpackReply(reply).payload)); });
  });
}

void CmdEraseTarget(uint8_t kind) {
  // Kinds 0 to 2 travel as one byte; a higher kind sends the command with an empty payload.
  Exchange(0x43, kind <= 2 ? std::string(1, char(kind)) : std::string(), 0x07, 2000, "Could not erase the target: ");
}

void CmdWriteTargetEeprom(const memdata& block) {
  Exchange(0x45, Address16(block.address) + block.data, 0x07, 2000, "Could not write to target data EEPROM: ");
}

memdata CmdReadTargetEeprom(uint32_t address, uint8_t count) {
  return WithPrefix("Could not read target data EEPROM: ", [&] {
    std::string reply = Exchange(0x46, Address16(address) + char(count), 0xE2, 2000);
    // substr from position 0 accepts a reply shorter than two bytes, which then compares unequal
    // and raises as well.
    if (reply.substr(0, 2) != Address16(address)) Raise<EICDException>(kWrongAddressText);
    return Block(address, reply, 2);
  });
}

void CmdHoldTargetInReset() {
  // State 0 means the target is held or halted; CmdReleaseTargetFromReset expects 1.
  if (ExpectState(0x50, kTargetTimeout).state != 0) Raise<EICDException>("The ICD did not hold the reset");
}

void CmdReleaseTargetFromReset() {
  if (ExpectState(0x51, kTargetTimeout).state != 1) Raise<EICDException>("The ICD did not release the reset");
}

void CmdResetIntoDebugger(bool haltPeripherals, bool externalOscillator) {
  VixPacket command, reply;
  // Bit 0 asks for halted peripherals and bit 1 is set when the oscillator is not external: (true,
  // false) gives 3, (false, true) gives 0.
  uint8_t mode = uint8_t((haltPeripherals ? 1 : 0) | (externalOscillator ? 0 : 2));
  BuildPacket(command, 0x52, std::string(1, char(mode)));
  SendPacket(command, 1000);
  // Sending and receiving are separate here, unlike in Exchange, to fit this 500 ms wait before
  // the reply is expected.
  WaitWithMessages(500);
  ExpectReply(0xD0, 15000, reply);
  TargetState s = StateFrom(UnpackReply(reply).payload);
  if (s.state != 0) Raise<EICDDebugNotHalted>("The target was not halted after reset");
  // A program counter of 0, 1 or 2 passes as reset. The state is tested first, so a target still
  // running is reported as not halted.
  if (s.pc > 2) Raise<EICDDebugNotReset>("The target was not reset");
}

uint32_t CmdHaltTarget() {
  TargetState s = ExpectState(0x53, kTargetTimeout);
  if (s.state != 0) Raise<EICDDebugNotHalted>("The target was not halted");
  return s.pc;
}

// Returns once the packet is sent and expects no reply; the byte after the address is 1 for a user
// stream, otherwise 0.
void CmdContinue(uint32_t address, bool userStream) {
  VixPacket command;
  BuildPacket(command, 0x54, Address24(address) + char(userStream ? 1 : 0));
  SendPacket(command, 1000);
}

// Returns the program counter without testing the state byte, as CmdCheckDebugger does too.
uint32_t CmdSingleStep() { return ExpectState(0x55, kTargetTimeout).pc; }

uint32_t CmdCheckDebugger() { return ExpectState(0x56, kTargetTimeout).pc; }

memdata CmdDebugReadRam8(uint32_t address, uint8_t count) {
  return ReadWith16BitAddress(0x60, address, count, 0xE0, 50000);
}

memdata CmdDebugReadRam16(uint32_t address, uint8_t count) {
  // Whole words: an odd count is rounded up, and 255 would make 256.
  if (count == 255) Raise<EICDException>("Cannot read more than 254 bytes of RAM in words");
  // A count of 5 asks for 6 bytes, so the block can hold one byte more than the caller wanted; 254
  // is the largest count that fits the byte.
  return ReadWith16BitAddress(0x69, address, uint8_t((count + 1) & ~1), 0xE0, 50000);
}

void CmdDebugWriteRam(const memdata& block) {
  Exchange(0x61, Address16(block.address) + block.data, 0x07, kTargetTimeout);
}

memdata CmdDebugReadEeprom(uint32_t address, uint8_t count) {
  return ReadWith16BitAddress(0x62, address, count, 0xE2, 22500);
}

// Framed like CmdDebugReadEeprom, 16-bit address included; just the command code differs.
memdata CmdDebugReadData24(uint32_t address, uint8_t count) {
  return ReadWith16BitAddress(0x6A, address, count, 0xE2, 22500);
}

void CmdDebugWriteEeprom(const memdata& block) {
  std::string payload = Address16(block.address) + block.data;
  // The timeout grows by 10 ms for each payload byte, the two address bytes included: 64 data
  // bytes allow 5660 ms.
  Exchange(0x63, payload, 0x07, 10 * payload.size() + 5000);
}

void CmdDebugWriteRom(const memdata& block) {
  Exchange(0x64, Address24(block.address) + block.data, 0x07, 5000, kWriteRomPrefix);
}

memdata CmdDebugReadRom(uint32_t address, uint8_t count) {
  return WithPrefix(kReadRomPrefix, [&] {
    std::string reply = Exchange(0x65, Address24(address) + char(count), 0xC4, 5000);
    // Both the echoed address and the exact length must match, so a truncated block is refused
    // instead of returned short.
    if (Le(reply, 0, 3) != (address & 0xFFFFFF) || reply.size() != size_t(count) + 3)
      Raise<EICDException>(kWrongAddressText);
    return Block(address, reply, 3);
  });
}

uint16_t CmdReadTargetSpeed() {
  // The speed is the first two reply bytes, low byte first: 10 27 gives 10000.
  return uint16_t(Le(Exchange(0x66, "", 0x97, kTargetTimeout, "Cannot determine the target speed: "), 0, 2));
}

memdata CmdDebugReadStack(uint32_t address, uint8_t count) {
  return WithPrefix(kReadRomPrefix, [&] {
    std::string request = Address16(address) + char(count);
    std::string reply = Exchange(0x67, request, 0xE6, 2000);
    // The unit echoes the whole request, address and count, so its three bytes are compared as
    // they were sent; 4 stack bytes make a reply of 7.
    if (reply.substr(0, 3) != request || reply.size() != size_t(count) + 3) Raise<EICDException>(kWrongAddressText);
    return Block(address, reply, 3);
  });
}

void CmdDebugWriteStack(const memdata& block) {
  Exchange(0x68, Address16(block.address) + block.data, 0x07, kTargetTimeout, kWriteRomPrefix);
}

}  // namespace icd
