// The slot programmer and the gang programmer.
//
// Both come up in their boot loader (hello 0xE8; the gang's third byte is
// '0') and start their firmware on 0xB0, which answers with the status
// frame 0xA3: firmware version (three bytes), the number of slaves and
// five bytes per slave (status, boot loader version, firmware version).
// The boot loader takes the unit's own firmware through the ROM commands.
//
// Command 0xAB carries sub-commands in its first payload byte. A result
// travels in a code-9 packet whose first payload byte is a slave mask (bit
// n for slave n). A slot selection (sub-code 0x10) sets the slot mode:
// 0 addresses the slaves of a mask (the gang's production run: target
// commands go to every slave addressed and each answers in the mask),
// 1 the unit's own socket (the gang: one slave), 2 one of the slot
// programmer's four memory slots, each with its own target.
#include "debugunit.h"

namespace debugunit {

namespace {

constexpr uint8_t kSlotDone = 0x07, kResult = 0x09;
constexpr size_t kMaxMaskSlaves = 8;

uint32_t Address24(const Bytes& p, size_t at) { return ByteAt(p, at) | ByteAt(p, at + 1) << 8 | ByteAt(p, at + 2) << 16; }

bool IsTargetCommand(uint8_t code) { return code >= 0x41 && code <= 0x46; }

}  // namespace

bool Unit::IsSlotDevice() const {
  return settings_.personality == Personality::SlotProgrammer || settings_.personality == Personality::GangProgrammer;
}

bool Unit::StartsInBootloader() const {
  Personality p = settings_.personality;
  return p == Personality::IcdBootloader || p == Personality::ProgrammerBootloader || IsSlotDevice();
}

void Unit::AttachSlotTarget(int slot, std::unique_ptr<Target> target) { slotTargets_[slot] = std::move(target); }

Target* Unit::SlotTarget(int slot) {
  auto it = slotTargets_.find(slot);
  return it == slotTargets_.end() ? nullptr : it->second.get();
}

std::vector<uint8_t>& Unit::SlaveRom(int slave) {
  std::vector<uint8_t>& rom = slaveRoms_[slave];
  if (rom.empty()) rom.assign(0x10000, 0xFF);
  return rom;
}

uint8_t Unit::SelectedSlaves() const {
  uint8_t present = 0;
  for (size_t i = 0; i < std::min(settings_.slaves.size(), kMaxMaskSlaves); ++i) present |= SlaveBit(i);
  return record_.slotArgument & present;
}

// A gang slave that does not acknowledge programming power spoils the
// master's acknowledgement of the production run's power-on.
uint8_t Unit::AckFor(uint8_t code, const Bytes&) const {
  if (settings_.personality != Personality::GangProgrammer || code != 0x40 || record_.slotMode != 0) return 0x06;
  for (size_t i = 0; i < settings_.slaves.size() && i < kMaxMaskSlaves; ++i)
    if ((SelectedSlaves() & SlaveBit(i)) && settings_.slaves[i].noAck) return 0x15;
  return 0x06;
}

Bytes Unit::StatusPayload() {
  const UnitSettings& s = settings_;
  size_t count = s.claimedSlaves >= 0 ? size_t(s.claimedSlaves) : s.slaves.size();
  Bytes status{char(s.major), char(s.minor), char(s.extra), char(count)};
  for (size_t i = 0; i < count; ++i) {
    const UnitSettings::Slave slave = i < s.slaves.size() ? s.slaves[i] : UnitSettings::Slave{false};
    char firmware = slave.firmwareValid ? 1 : char(0xFF);
    status += slave.answers ? Bytes{char(slave.revision), char(s.bootMajor), char(s.bootMinor), firmware, firmware}
                            : Bytes(5, char(0xFF));
  }
  if (TakeFault(Fault::ShortStatus)) status.pop_back();
  return status;
}

// Runs a target command on each slave the production run addresses and
// answers with the mask of those that took it.
bool Unit::ExecuteOnSlaves(uint8_t code, const Bytes& p) {
  uint8_t mask = 0;
  bool first = true;
  for (size_t i = 0; i < settings_.slaves.size() && i < kMaxMaskSlaves; ++i) {
    auto slot = slotTargets_.find(int(i));
    if (!(SelectedSlaves() & SlaveBit(i)) || slot == slotTargets_.end()) continue;
    bool reads = code == 0x44 || code == 0x46;
    if (!reads || !first) ++muted_;
    std::swap(target_, slot->second);
    ExecuteTarget(code, p);
    std::swap(target_, slot->second);
    if (!reads || !first) --muted_;
    first = false;
    if (!settings_.slaves[i].writeFails) mask |= SlaveBit(i);
  }
  if (code == 0x41) Reply(kSlotDone, Bytes());
  else if (code != 0x44 && code != 0x46) Reply(kResult, Bytes(1, char(mask)));
  return true;
}

bool Unit::ExecuteSlotDevice(uint8_t code, const Bytes& p) {
  if (!IsSlotDevice()) return false;
  const UnitSettings& s = settings_;
  const bool gang = s.personality == Personality::GangProgrammer;
  const bool run = gang && record_.slotMode == 0;
  // The mask of the addressed slaves for which `fails` does not hold.
  auto working = [&](bool UnitSettings::Slave::*fails) {
    uint8_t mask = 0;
    for (size_t i = 0; i < s.slaves.size() && i < kMaxMaskSlaves; ++i)
      if ((SelectedSlaves() & SlaveBit(i)) && !(s.slaves[i].*fails)) mask |= SlaveBit(i);
    return mask;
  };
  switch (code) {
    case 0xB0:
      firmwareRunning_ = true;
      Reply(0xA3, StatusPayload());
      return true;
    case 0x10:
      if (firmwareRunning_) Reply(0xA3, StatusPayload());
      else Reply(0xE8, Bytes{char(s.bootMajor), char(s.bootMinor), gang ? '0' : '1'});
      return true;
    case 0xAB:
      if (!firmwareRunning_) return false;
      ExecuteSubCommand(p);
      return true;
    case 0x20:  // slave timing
      Reply(kSlotDone, Bytes());
      return true;
    case 0x40:
      record_.vppOn = true;
      if (!run) Reply(kSlotDone, Bytes());
      else Reply(kResult, Bytes(1, char(s.powerOnMask >= 0 ? s.powerOnMask : working(&UnitSettings::Slave::powerFails))));
      return true;
    case 0x47:
      record_.vppOn = false;
      if (record_.slotMode == 2) {
        int bits = s.slotBitsAfterPowerOff >= 0 ? s.slotBitsAfterPowerOff : 1 << (record_.slotArgument & 7);
        Reply(kResult, Bytes(1, char(bits)));
      } else if (run) {
        Reply(kResult, Bytes(1, char(working(&UnitSettings::Slave::powerFails))));
      } else {
        Reply(kSlotDone, Bytes());
      }
      return true;
    case 0x48: {  // compare through the slaves
      uint8_t mask = 0;
      uint32_t address = Address24(p, 0);
      for (size_t i = 0; i < s.slaves.size() && i < kMaxMaskSlaves; ++i) {
        Target* t = SlotTarget(int(i));
        if (!(SelectedSlaves() & SlaveBit(i)) || !t || s.slaves[i].verifyFails) continue;
        bool same = true;
        const uint32_t unit = t->UnitBytes();
        for (size_t at = 3, a = address; at < p.size(); at += unit, ++a) {
          uint32_t value = ByteAt(p, at) | (unit == 2 ? ByteAt(p, at + 1) << 8 : 0);
          same = same && t->ReadUnit(uint32_t(a), true, accessMode_) == value;
        }
        if (same) mask |= SlaveBit(i);
      }
      Reply(kResult, Bytes(1, char(mask)));
      return true;
    }
    case 0x4A:  // the target chip's description
      if (run) Reply(kResult, Bytes(1, char(working(&UnitSettings::Slave::chipFails))));
      else Reply(kSlotDone, Bytes());
      return true;
  }
  if (!IsTargetCommand(code) || !firmwareRunning_) return false;
  if (run) return ExecuteOnSlaves(code, p);
  // One slot's (or one slave's) target takes the command.
  int slot = record_.slotMode == 2 ? record_.slotArgument + 1 : gang ? record_.slotArgument : -1;
  auto other = slotTargets_.find(slot);
  if (slot < 0 || other == slotTargets_.end()) return false;
  std::swap(target_, other->second);
  bool done = ExecuteTarget(code, p);
  std::swap(target_, other->second);
  return done;
}

void Unit::ExecuteSubCommand(const Bytes& p) {
  const UnitSettings& s = settings_;
  const bool run = s.personality == Personality::GangProgrammer && record_.slotMode == 0;
  const uint8_t selected = SelectedSlaves();
  // The acknowledgement of a production run carries each slave's answer.
  auto ack = [&](uint8_t mask) {
    if (run) Reply(kResult, Bytes(1, char(mask)));
    else Reply(kSlotDone, Bytes());
  };
  const uint32_t unit = 2;  // the slaves' boot loader takes word addresses
  switch (ByteAt(p, 0)) {
    case 0x10:
      record_.slotMode = ByteAt(p, 1);
      record_.slotArgument = ByteAt(p, 2);
      Reply(kSlotDone, Bytes());
      return;
    case 0x11:
      record_.slaveLeds.assign(s.slaves.size(), 0);
      for (size_t i = 0; i < s.slaves.size() && i < kMaxMaskSlaves; ++i)
        record_.slaveLeds[i] = (ByteAt(p, 1) & SlaveBit(i)) ? 2 : (ByteAt(p, 2) & SlaveBit(i)) ? 1 : 0;
      Reply(kSlotDone, Bytes());
      return;
    case 0x20:  // the slave the boot loader reaches
    case 0x60:  // initialise the selected memory slot
      ack(selected);
      return;
    case 0x30:  // start a slave's boot loader
    case 0x40:  // around a slave's firmware reload
    case 0x52:  // the fixed address and value pairs
      Reply(kResult, Bytes(1, char(ByteAt(p, 1))));
      return;
    case 0x50:
    case 0x51: {  // write or verify a block of each addressed slave's firmware
      uint8_t mask = 0;
      const size_t address = size_t(Address24(p, 1)) * unit;
      for (size_t i = 0; i < s.slaves.size() && i < kMaxMaskSlaves; ++i) {
        if (!(selected & SlaveBit(i))) continue;
        std::vector<uint8_t>& rom = SlaveRom(int(i));
        bool fails = ByteAt(p, 0) == 0x50 ? s.slaves[i].writeFails : s.slaves[i].verifyFails;
        bool same = true;
        for (size_t at = 4; at < p.size() && address + at - 4 < rom.size(); ++at) {
          if (ByteAt(p, 0) == 0x50 && !fails) rom[address + at - 4] = ByteAt(p, at);
          same = same && rom[address + at - 4] == ByteAt(p, at);
        }
        if (!fails && same) mask |= SlaveBit(i);
      }
      Reply(kResult, Bytes(1, char(mask)));
      return;
    }
    case 0x70:  // compatibility mode: the acknowledgement is the answer
      return;
    case 0x80: {  // presence
      bool present = !s.slaves.empty();
      for (const UnitSettings::Slave& slave : s.slaves) present = present && slave.answers;
      if (present) Reply(kSlotDone, Bytes());
      else Emit(Bytes(1, char(0x08)));
      return;
    }
    case 0x90:
      record_.serialBurns.push_back(p.substr(1));
      ack(selected);
      return;
    case 0x91:  // the target algorithm of a memory slot
      Reply(kSlotDone, Bytes());
      return;
  }
  Reply(0xFF, Bytes());
}

}  // namespace debugunit
