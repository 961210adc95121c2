// The simulated unit's firmware: its hello after a reset and the unit
// commands of the ICD, its bootloader and the production programmer.
#include "debugunit.h"

#include <algorithm>
#include <iterator>

namespace debugunit {

namespace {

// The rate of a baud code of the rate-change command; 0 for no rate.
uint32_t RateOfCode(uint8_t code) {
  switch (code) {
    case 0: return 9600;
    case 1: return 19200;
    case 2: return 38400;
    case 3: return 57600;
    case 6: return 115200;
    case 7: return 250000;
    case 8: return 230400;
    case 9: return 460800;
    case 10: return 921600;
    default: return 0;
  }
}

Bytes Three(uint8_t a, uint8_t b, uint8_t c) { return Bytes{char(a), char(b), char(c)}; }

uint32_t Address(const Bytes& p, size_t bytes) {
  uint32_t a = 0;
  for (size_t i = 0; i < bytes && i < p.size(); ++i) a |= uint32_t(uint8_t(p[i])) << (8 * i);
  return a;
}

bool IsProgrammer(Personality p) {
  return p == Personality::ProgrammerFirmware || p == Personality::ProgrammerBootloader;
}

}  // namespace

void Unit::Hello() {
  const UnitSettings& s = settings_;
  switch (s.personality) {
    case Personality::IcdFirmware:
      EmitFrame(0x90, Three(s.major, s.minor, s.extra));
      break;
    case Personality::ProgrammerFirmware:
      EmitFrame(0xA1, Three(s.major, s.minor, s.extra));
      break;
    case Personality::IcdBootloader:
      EmitFrame(0xE4, Three(s.bootMajor, s.bootMinor, s.hardwareRevision));
      break;
    case Personality::ProgrammerBootloader:
      EmitFrame(0xE1, Three(s.bootMajor, s.bootMinor, s.hardwareRevision));
      break;
    case Personality::BadHello:
      EmitFrame(0x77, Bytes());
      break;
    case Personality::SlotProgrammer:
    case Personality::GangProgrammer:
      // The third byte tells the gang programmer ('0') from the slot one.
      EmitFrame(0xE8, Three(s.bootMajor, s.bootMinor, s.personality == Personality::GangProgrammer ? '0' : '1'));
      break;
    case Personality::Silent:
    case Personality::OlderIcd:
      break;
  }
}

void Unit::Execute(uint8_t code, const Bytes& p) {
  const UnitSettings& s = settings_;
  bool programmer = IsProgrammer(s.personality);
  uint8_t versionCode = programmer ? 0xA1 : 0x90;
  if (ExecuteSlotDevice(code, p)) return;
  if (code == 0xB0) {  // start the firmware
    if (firmwareRunning_ || !s.bootloaderHasFirmware) return;
    firmwareRunning_ = true;
    Reply(versionCode, Three(s.major, s.minor, s.extra));
    return;
  }
  for (uint8_t refused : s.refusedCommands) {
    if (refused != code) continue;
    Reply(0xFF, Bytes());
    return;
  }
  if (ExecuteRom(code, p)) return;
  if (!firmwareRunning_) {
    Reply(0xFF, Bytes());
    return;
  }
  switch (code) {
    case 0x10:
      Reply(s.versionReplyCode ? s.versionReplyCode : versionCode, Three(s.major, s.minor, s.extra));
      return;
    case 0x11: {
      uint32_t rate = p.empty() ? 0 : RateOfCode(uint8_t(p[0]));
      if (!rate) {
        Reply(0xFF, Bytes());
        return;
      }
      Reply(0x91, p.substr(0, 1));
      // The new rate applies once the reply went out and was acknowledged.
      baudAfterReply_ = rate;
      baudAtUs_ = unitLineFreeUs_ + 50000;
      return;
    }
    case 0x12: {
      bool bad = p.size() != 64 || (s.failsAbove && unitBaud_ > s.failsAbove);
      Reply(0x92, Bytes(1, char(bad ? 1 : 0)) + p);
      return;
    }
    case 0x17: {
      uint32_t a = Address(p, 1);
      for (size_t i = 1; i < p.size() && a < eeprom_.size(); ++i) eeprom_[a++] = uint8_t(p[i]);
      Reply(0x07, Bytes());
      return;
    }
    case 0x18: {
      uint32_t a = Address(p, 1);
      size_t count = p.size() > 1 ? uint8_t(p[1]) : 0;
      Bytes data = p.substr(0, 1);
      for (size_t i = 0; i < count; ++i) data += char(a + i < eeprom_.size() ? eeprom_[a + i] : 0xFF);
      Reply(0xE3, data);
      return;
    }
    case 0x1A:
      Reply(0xE5, Bytes(1, char(s.supportedFamilies)));
      return;
    case 0x1B:
      if (s.maxPacketSize == 0) Reply(0xFF, Bytes());
      else if (s.maxPacketSize < 256) Reply(0xE7, Bytes(1, char(s.maxPacketSize)));
      else Reply(0xE7, Bytes{char(s.maxPacketSize & 0xFF), char(s.maxPacketSize >> 8)});
      return;
    case 0x40:
      record_.vppOn = true;
      Reply(0x07, Bytes());
      return;
    case 0x47:
      record_.vppOn = false;
      Reply(0x07, Bytes());
      return;
  }
  if (ExecuteTarget(code, p) || ExecuteProgrammer(code, p)) return;
  Reply(0xFF, Bytes());
}

// The unit's own ROM (its firmware image), reached in the bootloader and
// through the reload commands of the running firmware: 3-byte addresses in
// the bootloader, 2-byte ones while the firmware reloads itself.
bool Unit::ExecuteRom(uint8_t code, const Bytes& p) {
  // The slot and gang programmers' boot loader takes the firmware as a
  // running unit's reload does.
  size_t addressBytes = firmwareRunning_ || reloading_ || IsSlotDevice() ? 2 : 3;
  size_t unit = settings_.pic18Rom ? 1 : 2;
  auto at = [&](size_t bytes) { return size_t(Address(p, bytes)) * unit; };
  switch (code) {
    case 0x31:  // start a firmware reload
      if (!firmwareRunning_) break;
      firmwareRunning_ = false;
      reloading_ = true;
      Reply(0xB1, Bytes());
      return true;
    case 0x32: {  // write
      size_t a = at(addressBytes);
      if (!TakeFault(Fault::WriteNotStick))
        for (size_t i = addressBytes; i < p.size() && a < rom_.size(); ++i) rom_[a++] = uint8_t(p[i]);
      if (!reloading_) settings_.bootloaderHasFirmware = true;
      Reply(0x07, Bytes());
      return true;
    }
    case 0x33:  // reload finished: the new firmware runs
      reloading_ = false;
      firmwareRunning_ = true;
      Reply(0x07, Bytes());
      return true;
    case 0x34: {  // read
      size_t a = at(3);
      size_t count = p.size() > 3 ? uint8_t(p[3]) : 0;
      if (count && TakeFault(Fault::ShortRomRead)) --count;
      Bytes data = p.substr(0, 3);
      for (size_t i = 0; i < count; ++i) data += char(a + i < rom_.size() ? rom_[a + i] : 0xFF);
      Reply(0x38, data);
      return true;
    }
    case 0x3A: {  // erase 64-byte chunks
      size_t a = at(3);
      size_t count = p.size() > 3 ? uint8_t(p[3]) : 0;
      for (size_t i = 0; i < count * 64 && a + i < rom_.size(); ++i) rom_[a + i] = 0xFF;
      Reply(0x07, Bytes());
      return true;
    }
  }
  return false;
}

void Unit::ReplyStatus() {
  bool running = target_ && target_->Running();
  uint32_t pc = running ? 0xFFFFFF : (target_ ? target_->Pc() : 0);
  EmitFrame(0xD0, Bytes{char(running ? 1 : 0), char(pc & 0xFF), char((pc >> 8) & 0xFF), char(pc >> 16)});
}

// The target commands: memories, resets and the debug commands.
bool Unit::ExecuteTarget(uint8_t code, const Bytes& p) {
  if (code == 0x41) {  // the access mode, also with an empty socket
    accessMode_ = p.empty() ? 255 : uint8_t(p[0]);
    Reply(0x07, Bytes());
    return true;
  }
  if (!target_) return false;
  Target& t = *target_;
  bool powered = record_.vppOn;
  uint32_t unit = t.UnitBytes();
  switch (code) {
    case 0x42: {
      const uint32_t start = Address(p, 3);
      const Bytes data = p.substr(std::min<size_t>(p.size(), 3));
      const uint32_t units = t.Family() == 6 ? uint32_t(data.size() / 3 * 2) : uint32_t(data.size() / unit);
      if (!TakeFault(Fault::TargetWriteLost)) t.WriteBytes(start, data, accessMode_);
      // The reply comes when the chip has written its rows.
      Busy(t.WriteTimeUs(start, units, accessMode_));
      Reply(0x07, Bytes());
      return true;
    }
    case 0x43:
      t.Erase(p.empty() ? 3 : uint8_t(p[0]));
      Busy(t.EraseTimeUs());
      Reply(0x07, Bytes());
      return true;
    case 0x44: {
      uint32_t a = Address(p, 3);
      size_t count = p.size() >= 5 ? Address(p.substr(3), 2) : (p.size() > 3 ? uint8_t(p[3]) : 0);
      Bytes data = p.substr(0, 3);
      if (data.size() == 3 && TakeFault(Fault::WrongEcho)) data[1] = char(data[1] + 1);
      Reply(0xC4, data + t.ReadBytes(a, count, powered, accessMode_));
      return true;
    }
    case 0x45: {
      uint32_t a = Address(p, 2);
      for (size_t i = 2; i < p.size(); ++i, ++a) t.EepromAt(a) = uint8_t(p[i]);
      Busy(4000ull * (p.size() - std::min<size_t>(p.size(), 2)));  // a data EEPROM byte takes 4 ms
      Reply(0x07, Bytes());
      return true;
    }
    case 0x46: {
      uint32_t a = Address(p, 2);
      size_t count = p.size() > 2 ? uint8_t(p[2]) : 0;
      Bytes data = p.substr(0, 2);
      for (size_t i = 0; i < count; ++i) data += char(powered ? t.EepromAt(a + uint32_t(i)) : 0);
      Reply(0xE2, data);
      return true;
    }
    case 0x50:
    case 0x51:
      record_.resetHeld = code == 0x50;
      EmitFrame(0xD0, Bytes{char(code == 0x51 ? 1 : 0), 0, 0, 0});
      return true;
  }
  return ExecuteDebug(code, p);
}

// The clock count the executive measures: on the parts whose internal
// oscillator is trimmed by OSCCAL (bits 7:2 at 0x90, from their
// datasheets) it follows the register.
uint16_t Unit::SpeedCount() const {
  static const char* const kTrimmed[] = {"PIC12F629", "PIC12F675", "PIC16F630", "PIC16F676"};
  const uint16_t base = settings_.speedCount;
  if (base == 0 || !target_ || std::find(std::begin(kTrimmed), std::end(kTrimmed), target_->Name()) == std::end(kTrimmed))
    return base;
  const int steps = (target_->ReadRam(0x90) >> 2) - (settings_.oscCenter >> 2);
  return uint16_t(std::clamp(int(base) - steps, 1, 0xFFFF));
}

// The debug executive's commands: reset into it, halt, continue, step,
// status, RAM, data EEPROM, program memory, clock count and stack.
bool Unit::ExecuteDebug(uint8_t code, const Bytes& p) {
  Target& t = *target_;
  switch (code) {
    case 0x52:
      t.ResetForDebug();
      streamOn_ = false;
      if (settings_.resetPc >= 0) {
        uint32_t pc = uint32_t(settings_.resetPc);
        EmitFrame(0xD0, Bytes{0, char(pc & 0xFF), char((pc >> 8) & 0xFF), char(pc >> 16)});
        return true;
      }
      ReplyStatus();
      return true;
    case 0x53:
    case 0x55:
    case 0x56:
      if (code == 0x53) t.Halt();
      if (code == 0x55 && !t.Running()) t.Step();
      if (!t.Running()) t.SaveW();
      ReplyStatus();
      return true;
    case 0x54:
      streamOn_ = p.size() > 3 && p[3] != 0;
      runStartUs_ = nowUs_;
      t.Continue(Address(p, 3), nowUs_);
      if (settings_.announceRun) {
        EmitFrame(0xD0, Bytes{1, char(0xFF), char(0xFF), char(0xFF)});
        stopUnacked_ = true;
      }
      return true;
    case 0x60:
    case 0x69: {  // RAM by bytes or by 16-bit words
      uint32_t a = Address(p, 2);
      size_t count = p.size() > 2 ? uint8_t(p[2]) : 0;
      Bytes data = p.substr(0, 2);
      // The executive never reads INDF: at its address it reports the
      // clock range of its speed measurement, the unit's revision.
      for (size_t i = 0; i < count; ++i)
        data += char(code == 0x60 && a + i == 0 && t.Family() <= 1 ? settings_.hardwareRevision : t.ReadRam(a + uint32_t(i)));
      Reply(0xE0, data);
      return true;
    }
    case 0x61: {
      uint32_t a = Address(p, 2);
      for (size_t i = 2; i < p.size(); ++i, ++a) t.WriteRam(a, uint8_t(p[i]));
      Reply(0x07, Bytes());
      return true;
    }
    case 0x62:    // data EEPROM through the debug executive
    case 0x6A: {  // the 24-bit core's data reads
      uint32_t a = Address(p, 2);
      size_t count = p.size() > 2 ? uint8_t(p[2]) : 0;
      Bytes data = p.substr(0, 2);
      for (size_t i = 0; i < count; ++i) data += char(t.EepromAt(a + uint32_t(i)));
      Reply(0xE2, data);
      return true;
    }
    case 0x63: {
      uint32_t a = Address(p, 2);
      for (size_t i = 2; i < p.size(); ++i, ++a) t.EepromAt(a) = uint8_t(p[i]);
      Reply(0x07, Bytes());
      return true;
    }
    case 0x64: {  // program memory, as it is given
      Bytes data = p.substr(std::min<size_t>(p.size(), 3));
      if (!data.empty() && TakeFault(Fault::DebugRomCorrupt)) data[0] = char(~data[0]);
      t.WriteBytesDebug(Address(p, 3), data);
      Reply(0x07, Bytes());
      return true;
    }
    case 0x65: {
      const size_t count = p.size() > 3 ? uint8_t(p[3]) : 0;
      Reply(0xC4, p.substr(0, 3) + t.ReadBytes(Address(p, 3), count, true, 255, true));
      return true;
    }
    case 0x66: {
      const uint16_t count = SpeedCount();
      Reply(0x97, Bytes{char(count & 0xFF), char(count >> 8)});
      return true;
    }
    case 0x67: {
      uint32_t a = Address(p, 2);
      size_t count = p.size() > 2 ? uint8_t(p[2]) : 0;
      Bytes data = p.substr(0, 3);
      const std::vector<uint8_t> stack = t.StackForRead();
      for (size_t i = 0; i < count; ++i) data += char(a + i < stack.size() ? stack[a + i] : 0);
      Reply(0xE6, data);
      return true;
    }
    case 0x68: {
      uint32_t a = Address(p, 2);
      for (size_t i = 2; i < p.size() && a < t.Stack().size(); ++i, ++a) t.Stack()[a] = uint8_t(p[i]);
      Reply(0x07, Bytes());
      return true;
    }
  }
  return false;
}

}  // namespace debugunit
