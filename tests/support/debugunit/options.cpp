/*
 * Turns option words into a UnitOptions record, builds a simulated unit from that record, and
 * writes a target's memories as Intel HEX. ParseUnitOptions walks the words once, storing values
 * as it meets them, and settles the unit's personality and USB identity at the end from a table of
 * unit kinds. MakeUnit takes the finished record, looks up the part, adjusts the target, hands it
 * to the unit and arms the faults. Bad input in either step ends in std::invalid_argument with the
 * option in its text. SaveTargetHex stands apart: it gathers the memories into a map sorted by
 * byte address and cuts that into records.
 */
#include "options.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kx_chipr.h"
#include "platform/paths.h"

namespace debugunit {

namespace {

// The defaults quoted here are plain text, not read from UnitSettings or UnitOptions, so a changed
// default has to be changed here as well.
const char kHelp[] =
    "The simulated debugger unit.\n"
    "\n"
    "The unit:\n"
    "  --unit KIND          icd (default), programmer (production programmer),\n"
    "                       slot (slot programmer), gang (gang programmer),\n"
    "                       older (the older ICD and its text protocol)\n"
    "  --bootloader         the unit waits in its boot loader after a reset\n"
    "  --no-firmware        ... and has no firmware to start (implies --bootloader)\n"
    "  --firmware M.NN      firmware version, as the unit reports it (default 2.50)\n"
    "  --revision N         hardware revision byte (default 0xC3)\n"
    "  --max-packet N       the unit's largest packet payload, 0: unknown (default 256)\n"
    "  --families N         the target families the firmware supports, a bit each (default 7)\n"
    "  --serial TEXT        the USB serial number the bridge lists (default MI000001)\n"
    "  --button MS:STATUS   the production programmer reports its button (0xA0 with\n"
    "                       STATUS) MS milliseconds after it started; repeatable\n"
    "  --stuck-b4 LEVEL     pin B4 reads LEVEL (0 or 1) whatever RTS does\n"
    "  --stuck-cts STATE    the host's CTS stays STATE (0 or 1) whatever B5 does\n"
    "\n"
    "The target on its socket:\n"
    "  --part NAME          the part, as the device database names it (PIC16F877A)\n"
    "  --device-id HEX      the part answers with this device id instead of its own\n"
    "  --protect            the part's code protection is on\n"
    "  --devices FILE       the device database (default: the build's devices4.dat)\n"
    "  --save-target FILE   writes the target's memories as Intel HEX when the\n"
    "                       port closes (bridge) or vixsim ends\n"
    "\n"
    "Faults (each may be given more than once; counts add up):\n"
    "  --drop N             the next N commands are acknowledged but never answered\n"
    "  --corrupt N          the next N reply frames arrive with one bit flipped\n"
    "  --delay MS           every reply comes MS milliseconds late\n"
    "  --unplug-after N     the unit is unplugged once the host wrote N bytes\n"
    "  --silent             the unit never says anything\n"
    "  --fault NAME[:N]     any other fault by name: lose-host-bytes, lose-unit-bytes,\n"
    "                       wrong-code, bad-command, garbage, unsolicited, nak,\n"
    "                       withhold-ack, short-rom-read, rom-write-lost, wrong-echo,\n"
    "                       target-write-lost, short-reply (the older unit), silence,\n"
    "                       short-status (slot and gang programmers)\n"
    "\n"
    "vixsim only:\n"
    "  --link PATH          a symbolic link to the pseudo-terminal (for a COM table)\n"
    "  --fixture PATH       the production line's test fixture of this unit on a\n"
    "                       second pseudo-terminal, linked at PATH\n"
    "  --help               this text\n";

struct UnitKind {
  const char* name;
  Personality firmware, bootloader;
  uint16_t productId;
  const char* description;
};

// The first entry is the default, because ParseUnitOptions starts from it. Kinds with the same
// personality in both columns come up the same with or without --bootloader.
const UnitKind kKinds[] = {
    {"icd", Personality::IcdFirmware, Personality::IcdBootloader, 0xF9D0, "Vix Mirelo"},
    {"programmer", Personality::ProgrammerFirmware, Personality::ProgrammerBootloader, 0xF9D2, "Vix BREVAN"},
    {"slot", Personality::SlotProgrammer, Personality::SlotProgrammer, 0xF9D4, "Vix TOVLAR"},
    {"gang", Personality::GangProgrammer, Personality::GangProgrammer, 0xF9D4, "Vix TOVLAR"},
    {"older", Personality::OlderIcd, Personality::OlderIcd, 0xF9D0, "Vix Mirelo"},
};

// Base 0 lets the text choose its base: "16" is 16, "0x10" is 16 and "010" is 8. Empty text, a
// negative number and one too large for a long end in the same exception.
long Number(const std::string& option, const std::string& text, int base = 0) {
  try {
    size_t used = 0;
    long value = std::stol(text, &used, base);
    // std::stol stops at the first character it cannot use, so "12ms" would pass as 12 without the
    // length check.
    if (used == text.size() && value >= 0) return value;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument(option + ": not a number: " + text);
}

// Tries the enumerators by value, so they must stay contiguous from None to DebugRomCorrupt; one
// added after DebugRomCorrupt would not be found by name.
Fault FaultByName(const std::string& name) {
  for (int f = int(Fault::None) + 1; f <= int(Fault::DebugRomCorrupt); ++f)
    if (name == FaultName(Fault(f))) return Fault(f);
  throw std::invalid_argument("--fault: unknown fault: " + name);
}

// "2.50" -> major 2, minor 0x50 (the digits as the unit's version text shows them).
void ParseFirmware(const std::string& text, UnitSettings& s) {
  size_t dot = text.find('.');
  if (dot == std::string::npos) throw std::invalid_argument("--firmware: expected M.NN: " + text);
  s.major = uint8_t(Number("--firmware", text.substr(0, dot), 16));
  // Base 16 keeps the digits as written, where decimal would turn "50" into 0x32. The digits are
  // not padded: "2.5" gives minor 0x05, not 0x50.
  s.minor = uint8_t(Number("--firmware", text.substr(dot + 1), 16));
}

}  // namespace

const char* UnitOptionsHelp() { return kHelp; }

// A run of blanks counts as one separator, so no word is empty. Quotes have no special meaning, so
// a value cannot contain a blank.
std::vector<std::string> SplitOptionText(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

UnitOptions ParseUnitOptions(const std::vector<std::string>& args) {
  UnitOptions o;
  const UnitKind* kind = &kKinds[0];
  bool bootloader = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Takes the next word whatever it looks like and moves i past it, so a branch may call this
    // just once for each value. `option` was bound before the move and still names the option in
    // error texts.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(option + ": a value is missing");
      return args[++i];
    };
    if (option == "--help") {
      o.help = true;
    } else if (option == "--unit") {
      const std::string& name = value();
      // Cleared first so that an unknown name is noticed instead of leaving the earlier kind in
      // place.
      kind = nullptr;
      for (const UnitKind& k : kKinds)
        if (name == k.name) kind = &k;
      if (!kind) throw std::invalid_argument("--unit: unknown unit kind: " + name);
    } else if (option == "--bootloader") {
      bootloader = true;
    } else if (option == "--no-firmware") {
      bootloader = true;
      o.settings.bootloaderHasFirmware = false;
    } else if (option == "--firmware") {
      ParseFirmware(value(), o.settings);
    } else if (option == "--revision") {
      o.settings.hardwareRevision = uint8_t(Number(option, value()));
    } else if (option == "--max-packet") {
      o.settings.maxPacketSize = uint16_t(Number(option, value()));
    } else if (option == "--families") {
      o.settings.supportedFamilies = uint8_t(Number(option, value()));
    } else if (option == "--button") {
      const std::string& text = value();
      size_t colon = text.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("--button: expected MS:STATUS: " + text);
      // "1500:1" becomes status 1 at 1500 ms. The unit sends presses in list order, so one listed
      // after a later press waits for it.
      o.settings.buttonPresses.push_back(
          {uint64_t(Number(option, text.substr(0, colon))), uint8_t(Number(option, text.substr(colon + 1)))});
    } else if (option == "--stuck-b4") {
      // The unit takes a setting of 0 or more as the fixed level, so 0 is a real choice here and
      // any other number counts as 1.
      o.settings.stuckB4 = Number(option, value()) ? 1 : 0;
    } else if (option == "--stuck-cts") {
      o.settings.stuckCts = Number(option, value()) ? 1 : 0;
    } else if (option == "--serial") {
      o.device.serial = value();
    } else if (option == "--part") {
      o.part = value();
    } else if (option == "--device-id") {
      // Device ids are read as hexadecimal with or without the 0x prefix; base 0 would stop at the
      // E of "0E20".
      o.deviceId = Number(option, value(), 16);
    } else if (option == "--protect") {
      o.codeProtected = true;
    } else if (option == "--devices") {
      o.deviceDatabase = value();
    } else if (option == "--save-target") {
      o.saveTarget = value();
    } else if (option == "--drop") {
      o.faults.push_back({Fault::NoReply, int(Number(option, value()))});
    } else if (option == "--corrupt") {
      o.faults.push_back({Fault::FlipBit, int(Number(option, value()))});
    } else if (option == "--delay") {
      o.settings.replyDelayMs = uint32_t(Number(option, value()));
    } else if (option == "--unplug-after") {
      o.settings.unplugAfterBytes = uint64_t(Number(option, value()));
    } else if (option == "--silent") {
      // Also serves as a mark for the check after the loop, which then leaves the personality
      // alone; --unit still decides the USB identity.
      o.settings.personality = Personality::Silent;
    } else if (option == "--fault") {
      const std::string& text = value();
      size_t colon = text.find(':');
      // Without a colon the fault is armed once; "nak:3" asks for three.
      int count = colon == std::string::npos ? 1 : int(Number(option, text.substr(colon + 1)));
      o.faults.push_back({FaultByName(text.substr(0, colon)), count});
    } else if (option == "--link") {
      o.link = value();
    } else if (option == "--fixture") {
      o.fixtureLink = value();
    } else {
      throw std::invalid_argument("unknown option: " + option);
    }
  }
  // Done after the loop so that the order of options does not matter: "--bootloader --unit
  // programmer" and the reverse both give ProgrammerBootloader.
  if (o.settings.personality != Personality::Silent)
    o.settings.personality = bootloader ? kind->bootloader : kind->firmware;
  o.device.productId = kind->productId;
  o.device.description = kind->description;
  return o;
}

// Without a part the socket stays empty, and the device id, protection and database options have
// no effect.
std::shared_ptr<Unit> MakeUnit(const UnitOptions& options) {
  auto unit = std::make_shared<Unit>(options.settings);
  if (!options.part.empty()) {
    std::string database = options.deviceDatabase;
#ifdef DEBUGUNIT_DEVICES
    // The build's own database is the last resort: --devices wins, then the default file if it
    // exists.
    if (database.empty() && !plat::FileExists(kx::DEVICE_DATABASE_PATH())) database = DEBUGUNIT_DEVICES;
#endif
    // Must come before FromDatabase, which looks the part up.
    if (!database.empty()) kx::SetDeviceFile(database);
    auto target = Target::FromDatabase(options.part);
    if (!target) throw std::invalid_argument("--part: the device database has no part " + options.part);
    // Negative means no override, so 0 can be given as an id. Changes to the target belong before
    // AttachTarget, which takes it over.
    if (options.deviceId >= 0) target->SetDeviceId(uint16_t(options.deviceId));
    if (options.codeProtected) target->Protect();
    unit->AttachTarget(std::move(target));
  }
  for (const auto& [fault, count] : options.faults) unit->Arm(fault, count);
  return unit;
}

namespace {

// One Intel HEX data record.
std::string HexRecord(uint16_t address, uint8_t type, const std::string& data) {
  // The checksum makes the bytes of a record add up to 0 modulo 256. For an upper address of
  // 0x00F0 the sum is 02+00+00+04+00+F0 = F6, so the record ends in 0A.
  uint8_t sum = uint8_t(data.size() + (address >> 8) + (address & 0xFF) + type);
  char head[16];
  std::snprintf(head, sizeof head, ":%02X%04X%02X", unsigned(data.size()), address, type);
  std::string line = head;
  for (char c : data) {
    char hex[3];
    // Without the cast a negative char would widen to FFFFFFxx and the buffer would keep just
    // "FF".
    std::snprintf(hex, sizeof hex, "%02X", uint8_t(c));
    line += hex;
    sum = uint8_t(sum + uint8_t(c));
  }
  char tail[4];
  std::snprintf(tail, sizeof tail, "%02X\n", uint8_t(-sum));
  return line + tail;
}

}  // namespace

bool SaveTargetHex(const Target& target, const std::string& path) {
  // Bytes by byte address: words low byte first.
  std::map<uint32_t, uint8_t> bytes;
  const uint32_t width = target.UnitBytes();
  // With two bytes a unit, value 0x3FFF at address 0x10 becomes 0xFF at 0x20 and 0x3F at 0x21.
  for (const auto& [address, value] : target.Memory())
    for (uint32_t i = 0; i < width; ++i) bytes[address * width + i] = uint8_t(value >> (8 * i));
  // EEPROM byte 5 lands at 0xF00005 for family 3; with a step of 2 it lands at 0x420A, followed by
  // a 0 at 0x420B. Family 6 has its own layout below, and family 0 gets no EEPROM data.
  const uint32_t eepromAt = target.Family() == 3 ? 0xF00000 : 0x4200;
  const uint32_t eepromStep = target.Family() == 3 ? 1 : 2;
  const std::vector<uint8_t>& eeprom = target.Eeprom();
  if (target.Family() == 6) {
    // Data words from data address 0xF000 at file 0xFFE000, four file
    // bytes a word, the upper two 0.
    for (size_t i = 0; i + 1 < eeprom.size(); i += 2) {
      // A word is left out when both its bytes are 0xFF; a half-erased one is written whole.
      if (eeprom[i] == 0xFF && eeprom[i + 1] == 0xFF) continue;
      const uint32_t at = 0xFFE000 + 2 * uint32_t(i);
      bytes[at] = eeprom[i];
      bytes[at + 1] = eeprom[i + 1];
      bytes[at + 2] = bytes[at + 3] = 0;
    }
  } else if (target.Family() != 0) {
    for (size_t i = 0; i < eeprom.size(); ++i) {
      if (eeprom[i] == 0xFF) continue;
      bytes[eepromAt + uint32_t(i) * eepromStep] = eeprom[i];
      if (eepromStep == 2) bytes[eepromAt + uint32_t(i) * 2 + 1] = 0;
    }
  }
  std::string text;
  // Intel HEX readers start with an upper address of 0, so data below 0x10000 needs no type 4
  // record.
  uint32_t upper = 0;
  for (auto it = bytes.begin(); it != bytes.end();) {
    uint32_t start = it->first;
    if (start >> 16 != upper) {
      upper = start >> 16;
      text += HexRecord(0, 4, std::string{char(upper >> 8), char(upper & 0xFF)});
    }
    std::string data;
    // A record ends at a gap, at 16 bytes or at a 64 KB boundary, where its 16-bit address would
    // wrap: bytes at 0xFFFF and 0x10000 go into separate records. The first byte passes each test,
    // so the outer loop always advances.
    while (it != bytes.end() && it->first == start + data.size() && data.size() < 16 &&
           (it->first >> 16) == upper) {
      data += char(it->second);
      ++it;
    }
    text += HexRecord(uint16_t(start & 0xFFFF), 0, data);
  }
  text += ":00000001FF\n";
  // Binary mode keeps the line ends as written on every platform.
  std::ofstream out(path, std::ios::binary);
  out << text;
  // A failed open leaves the stream in a failed state, so this one test covers opening, writing
  // and flushing.
  return bool(out.flush());
}

}  // namespace debugunit
