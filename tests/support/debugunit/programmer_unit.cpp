// The unit's signal lines and the production programmer's own commands.
//
// The signal-state commands reach the unit's ports A, B and C: 0x14 sets
// their directions and data (six bytes), both 0x14 and 0x15 report the
// three ports and the two analogue inputs. The unit's RS-232 line drivers
// invert: pin B4 reads the host's RTS inverted, and the host's CTS is pin
// B5 inverted. The production programmer drives its socket (pinout and
// supply, VPP selection), its lamps and its button, which it reports on
// its own.
#include "debugunit.h"

namespace debugunit {

namespace {

constexpr uint8_t kB4 = 0x10, kB5 = 0x20;
constexpr uint32_t kModemCts = 0x10, kModemDsr = 0x20;
constexpr uint16_t kDefaultSupply = 500;

uint8_t PortBData(const Record& record) { return ByteAt(record.signalStates, 4); }

}  // namespace

uint32_t Unit::ModemStatus() const {
  bool cts = settings_.stuckCts >= 0 ? settings_.stuckCts != 0 : !(PortBData(record_) & kB5);
  return (cts ? kModemCts : 0) | kModemDsr;
}

void Unit::ReplySignals() {
  bool b4 = settings_.stuckB4 >= 0 ? settings_.stuckB4 != 0 : !rts_;
  uint8_t portB = uint8_t((PortBData(record_) & ~kB4) | (b4 ? kB4 : 0));
  uint8_t vpp = record_.vppOn ? settings_.vppReading : 0;
  Reply(0x95, Bytes{char(ByteAt(record_.signalStates, 3)), char(portB), char(ByteAt(record_.signalStates, 5)),
                    char(settings_.vddReading), char(vpp)});
}

bool Unit::ExecuteProgrammer(uint8_t code, const Bytes& p) {
  if (code == 0x14 || code == 0x15) {
    if (code == 0x14) record_.signalStates = p.substr(0, 6);
    ReplySignals();
    return true;
  }
  Personality personality = settings_.personality;
  if (personality != Personality::ProgrammerFirmware && personality != Personality::ProgrammerBootloader) return false;
  Record::Programmer& state = record_.programmer;
  switch (code) {
    case 0x1C: ++state.clockDataToggles; break;
    case 0x20:
      state.pinout = ByteAt(p, 0);
      state.supply = uint16_t(ByteAt(p, 1) | ByteAt(p, 2) << 8);
      break;
    case 0x21: state.socket = ByteAt(p, 0); break;
    case 0x22: state.vppSelect = ByteAt(p, 0); break;
    case 0x23: state.leds = ByteAt(p, 0); break;
    case 0x24: {
      auto reading = settings_.programmerVdd.find(ByteAt(p, 0));
      uint16_t value = reading == settings_.programmerVdd.end() ? kDefaultSupply : reading->second;
      Reply(0xA2, Bytes{char(value & 0xFF), char(value >> 8)});
      return true;
    }
    case 0x25: state.buttonMode = ByteAt(p, 0); break;
    case 0x26: ++state.pinoutsConfigured; break;
    default: return false;
  }
  Reply(0x07, Bytes());
  return true;
}

uint64_t Unit::NextButtonPressUs() const {
  const auto& presses = settings_.buttonPresses;
  if (buttonPressesSent_ >= presses.size()) return UINT64_MAX;
  return createdUs_ + presses[buttonPressesSent_].atMs * 1000;
}

void Unit::SendButtonPresses() {
  for (; NextButtonPressUs() <= nowUs_; ++buttonPressesSent_)
    EmitFrame(0xA0, Bytes(1, char(settings_.buttonPresses[buttonPressesSent_].status)));
}

}  // namespace debugunit
