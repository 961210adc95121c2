/*
 * Holds the description of the selected microcontroller and answers the compiler's questions about
 * its RAM, program memory, fuses, ports, registers and peripherals. SELECT_DEVICE loads a part
 * record into one static state and derives the settings, the RAM map and the name lists from it;
 * the query functions read that state. DEVICE_OPTIONS changes settings afterwards and rebuilds the
 * RAM map, so it belongs before RAM is reserved. The size of the scratch area is worked out on
 * each request from pointer width, port E, wide values and far data, so the answer can change
 * during a compile.
 */
#include "frontend/kx_chips.h"

#include <cstdio>
#include <unordered_map>

#include "frontend/kx_read_links.h"
#include "platform/text.h"

namespace lusk {

namespace {

struct DeviceState {
  kx::TChipRecord device;
  kx::TIcdRecord icd;
  bool selected = false;
  bool code_started = false;
  bool extra_scratch = false;
  bool wide_values = false;  // values of 16 bits and more, which want the extra bytes too
  bool far_ram_reserved = false;  // a byte placed by the program beyond bank 0
  // In both maps 0 marks a free byte and 255 a taken one. ram_map changes with each reservation,
  // while initial_map keeps the state INIT_RAM_MAP left.
  RamMap ram_map{};
  RamMap initial_map{};
  uint16_t reserved_count = 0;
  uint32_t config_address = 0;
  uint16_t stack_levels = 0;
  kx::RegisterNameList names;
  std::vector<kx::ByteRegister> byte_registers;
  kx::AddressList register_map;
  // Registers of ports A..K named PORTx in the part's register list (0 = none).
  std::array<uint16_t, 11> named_ports{};
  uint32_t external_low = 0;
  uint32_t external_high = 0;
  DeviceSettings settings;
};

DeviceState& DeviceStore() {
  static DeviceState state;
  return state;
}

// Kept across the compiles of one source, which the device state is not.
ScratchTrial scratch_trial = ScratchTrial::Allowed;

// Looks a label up once and remembers the outcome, null included, so an unknown label goes on
// reading as 0. Only the field's place and width are cached; the value comes from the current
// record each time, so changing the device needs no cache reset.
uint32_t Field(const char* label) {
  static std::unordered_map<std::string, const kx::ChipField*> cache;
  auto it = cache.find(label);
  if (it == cache.end()) it = cache.emplace(label, kx::FindChipField(label)).first;
  const kx::ChipField* f = it->second;
  if (!f) return 0;
  const kx::TChipRecord& d = DeviceStore().device;
  switch (f->width) {
    case 1: return d.U8(f->offset);
    case 2: return d.U16(f->offset);
    case 4: return d.U32(f->offset);
    default: return 0;
  }
}

bool Enhanced() { return DeviceStore().device.U8(kx::chip::kEnhanced16) != 0; }
bool Part946() { return DEVICE_ID() == 946; }

std::string HexText(uint32_t v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

// The register definition of a register-map pair; null when out of range.
const kx::ByteRegister* DefinitionOf(const kx::AddressPair& pair) {
  // Numbers count from 1, so number 1 is list[0]; a number of 0 would otherwise index before the
  // start.
  const auto& list = DeviceStore().byte_registers;
  return pair.number >= 1 && pair.number <= list.size() ? &list[pair.number - 1] : nullptr;
}

// The register-map entry of the register of that (upper-case) name; null
// when the part has none.
const kx::AddressPair* FindNamedRegister(const std::string& upper) {
  for (const kx::AddressPair& pair : DeviceStore().register_map) {
    const kx::ByteRegister* def = DefinitionOf(pair);
    if (def && def->name == upper) return &pair;
  }
  return nullptr;
}

void FindNamedPorts() {
  DeviceState& s = DeviceStore();
  s.named_ports.fill(0);
  for (const kx::AddressPair& pair : s.register_map) {
    const kx::ByteRegister* def = DefinitionOf(pair);
    if (!def || def->name.size() != 5 || def->name.compare(0, 4, "PORT") != 0) continue;
    const char letter = def->name[4];
    // The first register with a given port name wins, because a slot that is already filled is not
    // overwritten.
    if (letter >= 'A' && letter <= 'K' && s.named_ports[letter - 'A'] == 0) s.named_ports[letter - 'A'] = pair.address;
  }
}

uint16_t FixedPortRegister(char letter) {
  if (Part946() && letter == 'F') return 392;
  if (Part946() && letter == 'G') return 393;
  if (letter >= 'A' && letter <= 'H') return uint16_t(5 + (letter - 'A'));
  if (letter == 'J') return 13;
  if (letter == 'K') return 3965;
  return 0;
}

char FixedPortLetter(uint16_t reg) {
  if (Part946() && reg == 392) return 'F';
  if (Part946() && reg == 393) return 'G';
  if (reg >= 5 && reg <= 12) return char('A' + (reg - 5));
  if (reg == 13) return 'J';
  if (reg == 3965) return 'K';
  return '@';
}

// Writes the start of the debug executive into the device record as the new program size. It only
// ever lowers the size: a start of 0, or one at or above the present size, changes nothing, so a
// repeated call does no harm.
void ApplyIcdProgramLimit() {
  DeviceState& s = DeviceStore();
  if (DEVICE_ONLY_3V()) return;
  const uint32_t exec = s.icd.U32(kx::TIcdRecord::kRomStart);
  if (exec != 0 && exec < s.device.ProgramWords()) s.device.SetU32(kx::chip::kProgramWords, exec);
}

void ReserveIcdRam() {
  DeviceState& s = DeviceStore();
  for (unsigned k = 0; k < 32; ++k) {
    const uint16_t a = s.icd.RamSlot(k);
    // The second test keeps the write inside the map when a slot names a higher address.
    if (a != 0xFFFF && a < kRamMapBytes) s.ram_map[a] = 255;
  }
}

void UpdatePointerBytes() {
  DeviceSettings& st = DeviceStore().settings;
  st.pointer_bytes = st.pointer_bits > 8 ? 2 : 1;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

DeviceSettings& DEVICE_SETTINGS() { return DeviceStore().settings; }

// Clears the flags that gather during a compile. SELECT_DEVICE does not clear extra_scratch,
// wide_values or far_ram_reserved, so without this call they would carry over and enlarge the
// scratch area of the next compile. scratch_trial is left alone on purpose of its longer life.
void RESET_DEVICE_STATE() {
  DeviceState& s = DeviceStore();
  s.code_started = s.selected = s.extra_scratch = s.wide_values = s.far_ram_reserved = false;
  s.settings.high_interrupts = false;
  s.settings.pointer_bytes = 1;
  s.external_low = s.external_high = 0;
}

void RESET_COMPILER_SETTINGS() {
  DeviceSettings& st = DeviceStore().settings;
  st.overload_mode = 1;
  st.strings_in_ram = false;
  st.const_mode = 0;
  st.test_mode = 0;
}

bool SELECT_DEVICE(const std::string& name) {
  DeviceState& s = DeviceStore();
  s.settings.clock = 4000000;
  s.settings.adc_resolution = 8;
  s.settings.async_eeprom_write = false;
  // A record found under the name is still refused when its kind is not 'C'; it is then wiped
  // below like a missing one.
  const bool found = kx::FindDeviceRecord(name, s.device) && s.device.Kind() == 'C';
  if (found) {
    s.stack_levels = s.device.U8(kx::chip::kStack);
    s.code_started = false;
    s.selected = true;
    s.settings.icd_mode = false;
    s.settings.emulator = false;
    s.settings.percent_f = true;
    // Reads the pointer_bytes set before the selection, so it must come before UpdatePointerBytes.
    // A 12-bit part with 2 pointer bytes gets 8-bit pointers, after which pointer_bytes becomes 1.
    const bool wide = s.device.FamilyCode() == kx::kFamily12Bit && s.settings.pointer_bytes == 2;
    s.settings.pointer_bits = wide ? 8 : 5;
  } else {
    // Nothing of a record that was not found may leak into the model.
    s.device = kx::TChipRecord();
  }
  UpdatePointerBytes();
  s.settings.enhanced_core = Enhanced();
  if (s.settings.enhanced_core) s.settings.test_mode = 255;
  // Must follow the settings above: the map depends on pointer_bits, on stack_levels through
  // SELECTS_BANK_WITH_MOVLB, and on icd_mode.
  INIT_RAM_MAP();
  s.reserved_count = 0;
  LOAD_NAME_LISTS();
  const uint32_t config = s.device.U32(kx::chip::kConfigLocation);
  s.config_address = s.device.FamilyCode() == kx::kFamilyPic18 ? config : config * 2;
  return found;
}

void MARK_CODE_STARTED() { DeviceStore().code_started = true; }

void LOAD_NAME_LISTS() {
  DeviceState& s = DeviceStore();
  s.names = kx::RegisterNameList();
  s.byte_registers.clear();
  s.register_map.clear();
  if (s.selected) {
    kx::ReadRegisterNames(s.names, s.device.FamilyCode() == kx::kFamilyPic24);
    kx::ReadByteRegisters(s.byte_registers);
    kx::UnpackAddressTable(s.device, s.register_map);
  }
  // Runs last because it walks the lists filled above. With empty lists it just clears the ports,
  // and PORT_REGISTER falls back on the fixed numbers.
  FindNamedPorts();
}

const kx::TChipRecord& CURRENT_DEVICE() { return DeviceStore().device; }
const kx::TIcdRecord& CURRENT_ICD_RECORD() { return DeviceStore().icd; }
uint32_t DEVICE_FIELD(const char* label) { return Field(label); }

// ---- RAM ----

void INIT_RAM_MAP() {
  DeviceState& s = DeviceStore();
  // Every byte starts as taken, and the code below opens only what the part offers.
  s.ram_map.fill(255);
  // Without a part (none selected, or the name was not found) no byte is free.
  if (s.device.Name().empty()) {
    s.initial_map = s.ram_map;
    return;
  }
  if (Enhanced()) {
    for (unsigned a = 0x70; a <= 0x7E; ++a) s.ram_map[a] = 0;
    const unsigned last = std::min<unsigned>(Field("Last user RAM"), kRamMapBytes - 1);
    // Opens offsets 0x20 to 0x6F of each 128-byte bank up to the last user address. With a last
    // address of 0xEF that is 0x20 to 0x6F and 0xA0 to 0xEF.
    for (unsigned a = 0; a <= last; ++a)
      if ((a & 0x7F) >= 0x20 && (a & 0x7F) <= 0x6F) s.ram_map[a] = 0;
  } else {
    for (size_t a = 0; a < kx::chip::kRamMapSize; ++a) s.ram_map[a] = s.device.U8(kx::chip::kRamMap + a);
  }
  // Bytes beyond bank 0: out of reach of 5-bit pointers, and of direct
  // access on the parts that select banks with MOVLB.
  if (s.settings.pointer_bits == 5 || SELECTS_BANK_WITH_MOVLB())
    for (unsigned a = 32; a < kRamMapBytes; ++a) s.ram_map[a] = 255;
  // The debugger's bytes are taken after the part's free bytes are opened, since the opposite
  // order would free them again.
  if (s.settings.icd_mode) {
    kx::TDeviceFileRecord record;
    if (kx::FindIcdRecord(DEVICE_ICD_ID(), record)) s.icd = kx::TIcdRecord(record);
    ReserveIcdRam();
  }
  // Copied last, so the initial map already shows the unreachable bytes and the debugger's bytes
  // as taken, but none of the program's reservations.
  s.initial_map = s.ram_map;
}

bool RAM_BYTE_FREE(uint32_t address) { return address < kRamMapBytes && DeviceStore().ram_map[address] == 0; }

// Asks the part record and not the live map, so a byte still counts here after it was reserved or
// closed off by the pointer width.
bool GENERAL_PURPOSE_RAM(uint32_t address) {
  return address < kx::chip::kRamMapSize && DeviceStore().device.U8(kx::chip::kRamMap + address) == 0;
}

// Returns 0 when the byte is taken for the caller, 2 when it lies outside the map or in the
// scratch area, and 10 instead of either when the debugger holds it. Reserving the same byte twice
// also returns 0, but reserved_count grows only the first time.
uint8_t RESERVE_RAM_BYTE(uint32_t address) {
  DeviceState& s = DeviceStore();
  s.code_started = true;
  const uint32_t start = SCRATCH_START();
  // The byte that mirrors FSR joins the area once data lies beyond bank 0
  // (never on the parts that keep all data in bank 0).
  const bool mirror_may_come = s.settings.pointer_bits != 8 && DEVICE_RAM_BANKS() > 1 && !s.far_ram_reserved;
  // Take a part without port E, with 5-bit pointers, several banks and a scratch start of 7: the
  // size is 2, and the possible mirror extends the refused range to 7 to 9. Once far data exists
  // SCRATCH_SIZE counts the mirror itself, and the range stays the same.
  const bool in_scratch = address >= start && address < start + SCRATCH_SIZE() + (mirror_may_come ? 1 : 0);
  if (address >= 32 && address < kRamMapBytes && s.device.U8(kx::chip::kRamMap + address) == 0 &&
      !SELECTS_BANK_WITH_MOVLB())
    s.far_ram_reserved = true;
  if (address >= kRamMapBytes || in_scratch) return ICD_RESERVED_RAM(address) ? 10 : 2;
  if (s.ram_map[address] == 0) ++s.reserved_count;
  s.ram_map[address] = 255;
  return ICD_RESERVED_RAM(address) ? 10 : 0;
}

uint16_t RAM_BYTES_RESERVED() { return DeviceStore().reserved_count; }
void COPY_RAM_MAP(RamMap& out) { out = DeviceStore().ram_map; }
void COPY_INITIAL_RAM_MAP(RamMap& out) { out = DeviceStore().initial_map; }
uint8_t SCRATCH_START() { return uint8_t(Field("C Scratch RAM")); }

// Rounds up to 1, 2, 4 or 8 banks from the highest general-purpose byte. If that is 95, the tests
// 32 <= 95 and 64 <= 95 pass and 128 <= 95 fails, which gives 4. It scans the record, so
// reservations and pointer width do not affect it.
int DEVICE_RAM_BANKS() {
  constexpr uint32_t kRamBankBytes = 32;
  uint32_t highest = 0;
  for (uint32_t a = 0; a < kx::chip::kRamMapSize; ++a)
    if (DeviceStore().device.U8(kx::chip::kRamMap + a) == 0) highest = a;
  int banks = 1;
  while (banks < 8 && uint32_t(banks) * kRamBankBytes <= highest) banks *= 2;
  return banks;
}

// Can turn from false to true within a compile, when RESERVE_RAM_BYTE first meets a byte beyond
// bank 0; SCRATCH_SIZE then grows by one on the 5-bit parts without port E.
bool FSR_MIRRORED() {
  return DeviceStore().settings.pointer_bits != 8 && DEVICE_RAM_BANKS() > 1 && DeviceStore().far_ram_reserved;
}

uint8_t SCRATCH_SIZE() {
  // Gives 4 or 6 bytes in the first case below and 2 to 5 in the second. A value read before
  // NEED_EXTRA_SCRATCH or NEED_SCRATCH_FOR_WIDE_VALUES may be too small afterwards, so ask again
  // instead of storing it.
  const unsigned x = EXTRA_SCRATCH_NEEDED() ? 1 : 0;
  // Parts with 8-bit pointers keep W in a second save byte while FSR is
  // reloaded, so their area has the same two save bytes as port-E parts.
  if (DEVICE_HAS_PORT_E() || DeviceStore().settings.pointer_bits == 8) return uint8_t(4 + 2 * x);
  // With 5-bit pointers the one save byte is FSR's mirror: it takes a byte
  // of its own only when FSR is mirrored, else the area is the scratch bytes.
  return uint8_t(2 + 2 * x + (FSR_MIRRORED() ? 1 : 0));
}

uint8_t SAVE_BYTE_COUNT() { return DEVICE_HAS_PORT_E() || DeviceStore().settings.pointer_bits == 8 ? 2 : 1; }

// The save bytes normally end the area, but move to its front when the tail would reach banked
// RAM. With start 12, size 6 and 2 save bytes the first would sit at 16; if BANKED_RAM_START() is
// 16 they lead instead, and FIRST_SCRATCH_BYTE returns 14.
bool SAVE_BYTES_LEAD_SCRATCH() {
  const unsigned firstSave = SCRATCH_START() + SCRATCH_SIZE() - SAVE_BYTE_COUNT();
  const bool used = DeviceStore().settings.pointer_bits == 8 || FSR_MIRRORED();
  return used && DEVICE_RAM_BANKS() > 1 && firstSave >= BANKED_RAM_START();
}

uint8_t FIRST_SCRATCH_BYTE() { return uint8_t(SCRATCH_START() + (SAVE_BYTES_LEAD_SCRATCH() ? SAVE_BYTE_COUNT() : 0)); }

void NEED_EXTRA_SCRATCH() { DeviceStore().extra_scratch = true; }
void NEED_SCRATCH_FOR_WIDE_VALUES() { DeviceStore().wide_values = true; }
// A Narrow trial overrides only the request made for wide values; a request through
// NEED_EXTRA_SCRATCH holds in every trial.
bool EXTRA_SCRATCH_NEEDED() { return DeviceStore().extra_scratch || (DeviceStore().wide_values && scratch_trial != ScratchTrial::Narrow); }

void SET_SCRATCH_TRIAL(ScratchTrial trial) { scratch_trial = trial; }
ScratchTrial SCRATCH_TRIAL() { return scratch_trial; }

bool NARROW_SCRATCH_MAY_SERVE() {
  const DeviceState& s = DeviceStore();
  const bool saves_share_scratch = DEVICE_HAS_PORT_E() || s.settings.pointer_bits == 8;
  // The narrow area's save bytes are its last two, bytes 2 and 3 of the
  // scratch bytes, where every bank reaches them.
  const bool saves_end_area = DEVICE_RAM_BANKS() <= 1 || SCRATCH_START() + 2 < BANKED_RAM_START();
  // A narrow area is worth trying only when wide values alone caused the larger one, because
  // extra_scratch would keep it large anyway. Any trial state but Allowed rules the attempt out.
  return scratch_trial == ScratchTrial::Allowed && s.wide_values && !s.extra_scratch && saves_share_scratch &&
         saves_end_area;
}

bool ICD_RESERVED_RAM(uint32_t address) {
  // The ICD record stays in the state after a new part is selected, so its slots count only while
  // ICD mode is on.
  if (!DeviceStore().settings.icd_mode) return false;
  for (unsigned k = 0; k < 32; ++k)
    if (DeviceStore().icd.RamSlot(k) == address) return true;
  return false;
}

// ---- program memory ----

void SET_EXTERNAL_MEMORY_RANGE(uint32_t low, uint32_t high) {
  DeviceStore().external_low = low;
  DeviceStore().external_high = high;
}

// The external upper bound replaces the part's own size only when the part supports external
// memory and a nonzero bound was set.
uint32_t ROM_SIZE() {
  if (Field("Supports external mem") && DeviceStore().external_high != 0) return DeviceStore().external_high;
  return DeviceStore().device.ProgramWords();
}

uint32_t ROM_START() {
  // The external start counts only for parts with no program memory of their own; with internal
  // memory the program starts at 0.
  if (Field("Supports external mem") && DeviceStore().external_low != 0 && DeviceStore().device.ProgramWords() == 0)
    return DeviceStore().external_low;
  return 0;
}

uint8_t ROM_ADDRESS_TYPE() { return ROM_SIZE() <= 32768 ? 10 : 12; }

uint8_t ROM_PAGE_COUNT() {
  const uint32_t size = ROM_SIZE();
  // Keeps a size of 0 at one page, where the rounding below would give 0. That rounding goes up to
  // whole pages of 512, so 1024 gives 2 and 1025 gives 3, with a ceiling of 8.
  if (size <= 510) return 1;
  return uint8_t(std::min<uint32_t>((size + 511) / 512, 8));
}

bool IS_14BIT_MULTI_PAGE() { return DEVICE_FAMILY() == kx::kFamily14Bit && ROM_PAGE_COUNT() > 2; }

uint32_t RESET_VECTOR_ADDRESS() {
  return DeviceStore().device.U8(kx::chip::kResetVector) ? DeviceStore().device.ProgramWords() - 1 : 0;
}

uint32_t CONFIG_ADDRESS() { return DeviceStore().config_address; }
uint16_t HARDWARE_STACK_LEVELS() { return DeviceStore().stack_levels; }

// ---- fuses ----

namespace {

// Calls `visit` for the fuse entries before the first one without a name
// (at most `limit` of them).
template <typename Visit>
void ForNamedFuses(unsigned limit, Visit visit) {
  // Fuse entries are numbered from 1. An entry without a name ends the walk, and so does a visitor
  // that returns false.
  for (unsigned i = 1; i <= limit; ++i) {
    const kx::TFuseEntry e = DeviceStore().device.Fuse(i);
    const std::string name = kx::GetPoolName(e.nameIndex);
    if (name.empty()) return;
    if (!visit(e, name)) return;
  }
}

}  // namespace

// Stops at the first entry with that name. On a miss it returns false and leaves mask, value and
// word as the caller had them.
bool FIND_FUSE(const std::string& name, uint16_t& mask, uint16_t& value, uint8_t& word) {
  bool found = false;
  ForNamedFuses(130, [&](const kx::TFuseEntry& e, const std::string& entry_name) {
    if (entry_name != name) return true;
    mask = e.mask;
    value = e.value;
    word = e.word;
    found = true;
    return false;
  });
  return found;
}

uint8_t CONFIG_WORD_COUNT() {
  uint8_t count = 1;
  ForNamedFuses(kx::chip::kFuseEntries, [&](const kx::TFuseEntry& e, const std::string&) {
    // The highest word number found is the count, and it is 1 when no fuse is named.
    count = std::max(count, e.word);
    return true;
  });
  return count;
}

std::string FUSE_NAMES_FOR_WORD(uint8_t word, uint16_t value) {
  std::string text;
  ForNamedFuses(kx::chip::kFuseEntries, [&](const kx::TFuseEntry& e, const std::string& name) {
    // An entry matches when the bits under its mask equal its value: mask 0x0C with value 0x08
    // matches 0x0B. The test for an empty mask keeps out entries that would match every word when
    // their value is 0.
    if (e.word == word && e.mask != 0 && (value & e.mask) == e.value) text += " " + name;
    return true;
  });
  return text;
}

uint16_t DEFAULT_CONFIG_WORD(uint8_t word) {
  uint16_t v = 0x0FFF;
  ForNamedFuses(kx::chip::kFuseEntries, [&](const kx::TFuseEntry& e, const std::string&) {
    if (e.word == word) v |= e.mask;
    return true;
  });
  // Needs its own pass after the masks are merged, or a later fuse sharing the bits would set them
  // again. From 0x3FFF, a RESERVED entry with mask 0x3000 and value 0x1000 gives 0x1FFF.
  ForNamedFuses(kx::chip::kFuseEntries, [&](const kx::TFuseEntry& e, const std::string& name) {
    if (e.word == word && name == "RESERVED") v = uint16_t((v & ~e.mask) | e.value);
    return true;
  });
  return v;
}

std::string ICD_FUSE_LIST() {
  std::string text;
  for (unsigned k = 0; k < kx::TIcdRecord::kForcedFuseCount; ++k) {
    const uint16_t n = DeviceStore().icd.ForcedFuse(k);
    if (n == 0) continue;
    const std::string name = kx::GetPoolName(n);
    uint16_t mask, value;
    uint8_t word = 0;
    // FIND_FUSE must succeed before word means anything, hence the order of the tests. Forced
    // fuses the current part lacks are dropped, and each name kept brings its own leading comma.
    if (!name.empty() && FIND_FUSE(name, mask, value, word) && word != 0) text += "," + name;
  }
  return text;
}

// ---- ports and pins ----

uint16_t PORT_REGISTER(char letter) {
  letter = plat::ToUpperAscii(letter);
  // On enhanced parts the register follows from the character code: 'A' is 65 and gives 12, 'C'
  // gives 14. TRIS_REGISTER does the same with its own offset, so 'A' gives 140 there.
  if (Enhanced()) return uint16_t(uint8_t(letter) - 53);
  if (letter >= 'A' && letter <= 'K' && DeviceStore().named_ports[letter - 'A']) return DeviceStore().named_ports[letter - 'A'];
  return FixedPortRegister(letter);
}

char PORT_LETTER(uint16_t reg) {
  if (Enhanced()) return char(reg + 53);
  // Names from the part's register list are tried before the fixed numbers, as in PORT_REGISTER,
  // so that the two directions agree. Register 0 is excluded because 0 marks an unnamed port.
  for (size_t i = 0; i < DeviceStore().named_ports.size(); ++i)
    if (DeviceStore().named_ports[i] == reg && reg != 0) return char('A' + i);
  const char letter = FixedPortLetter(reg);
  // A letter whose port the part names at another register is not this one.
  if (letter >= 'A' && letter <= 'K' && DeviceStore().named_ports[letter - 'A'] != 0) return '@';
  return letter;
}

uint16_t TRIS_REGISTER(char letter) {
  letter = plat::ToUpperAscii(letter);
  if (Enhanced()) return uint16_t(uint8_t(letter) + 75);
  if (Part946() && letter == 'F') return 389;
  if (Part946() && letter == 'G') return 391;
  if (letter == 'Z') return 144;
  // Parts whose direction registers are addressable name them TRISx.
  const kx::AddressPair* pair = FindNamedRegister(std::string("TRIS") + letter);
  // A result of 0 means the part lists no direction register for that port.
  return pair ? uint16_t(pair->address) : 0;
}

uint16_t PIN_BIT_ADDRESS(const std::string& pin) {
  if (pin.size() < 2) return 0;
  // Eight bit addresses per register: B3 with port B at register 6 gives 6 * 8 + 3 = 51. PIN_NAME
  // divides by 8 to go back, 51 giving register 6 and bit 3.
  return uint16_t(PORT_REGISTER(pin[0]) * 8 + (pin[1] - '0'));
}

std::string PIN_NAME(uint16_t bit_address) {
  return std::string(1, PORT_LETTER(bit_address / 8)) + char('0' + bit_address % 8);
}

uint16_t PIN_CODE_ADDRESS(uint8_t code) {
  if (code == 0) return 0;
  // Code 1 is A0 and each port takes eight codes, so 12 gives 11 / 8 = 1 and 11 % 8 = 3, which is
  // B3. Code 0 stands for no pin.
  const std::string pin{char('A' + (code - 1) / 8), char('0' + (code - 1) % 8)};
  return PIN_BIT_ADDRESS(pin);
}

bool PIN_EXISTS(uint16_t reg, uint8_t bit) {
  const char letter = PORT_LETTER(reg);
  // '@' is PORT_LETTER's answer for a register that is no port, so it must be caught before the
  // port mask is asked for.
  if (letter == '@' || bit > 7) return false;
  return (DeviceStore().device.PortMask(letter) >> bit) & 1;
}

bool PORT_EXISTS(uint16_t reg) {
  const char letter = PORT_LETTER(reg);
  return letter != '@' && DeviceStore().device.PortMask(letter) != 0;
}

bool DEVICE_HAS_PORT_E() { return DeviceStore().device.PortMask('E') != 0; }

// ---- register names ----

std::string SFR_ADDRESS_TEXT(const std::string& name) {
  const std::string upper = plat::UpperCase(name);
  const kx::AddressPair* pair = FindNamedRegister(upper);
  // A known register becomes three-digit hex, such as 0x005 for address 5; an unknown one becomes
  // a symbolic name with the prefix sfr_ instead of an error.
  return pair ? "0x" + HexText(pair->address, 3) : "sfr_" + upper;
}

std::string SFR_BIT_TEXT(const std::string& name) {
  const std::string upper = plat::UpperCase(name);
  const auto& names = DeviceStore().names.names;
  uint16_t number = 0;
  for (size_t i = 0; i < names.size() && number == 0; ++i)
    if (names[i] == upper) number = uint16_t(i + 1);
  // Bit names are found in two steps: name to its number, counted from 1, then number to the
  // register bit that carries it. Going on with 0 would match any bit slot that holds 0.
  if (number == 0) return std::string();
  for (const kx::AddressPair& pair : DeviceStore().register_map) {
    const kx::ByteRegister* def = DefinitionOf(pair);
    for (unsigned b = 0; def && b < 8; ++b)
      if (def->bitNames[b] == number) return "0x" + HexText(pair.address, 3) + "." + char('0' + b);
  }
  return std::string();
}

// ---- families ----

uint8_t DEVICE_FAMILY() { return DeviceStore().device.FamilyCode(); }
bool IS_14BIT_OR_PIC18() { return DEVICE_FAMILY() == 1 || DEVICE_FAMILY() == 3; }
bool SELECTS_BANK_WITH_MOVLB() { return DEVICE_FAMILY() == kx::kFamily12Bit && HARDWARE_STACK_LEVELS() >= 4; }

std::string MOVLB_BANK_LIMIT_TEXT(const std::string& what) {
  return "The " + DEVICE_NAME() + " selects RAM banks with MOVLB, which this compiler does not emit: " + what;
}

void FAMILY_NAME(uint8_t code, std::string& text) {
  static const char* const kNames[] = {"LUSK", "DURN", "YELM", "KESH", "QUIST", "DORRANC", "JASK"};
  // The top bit is dropped, so 0x83 names the same family as 3. For codes of 7 and above the
  // caller's text stays unchanged.
  const unsigned c = code & 0x7F;
  if (c < 7) text = kNames[c];
}

// ---- one-field accessors ----

std::string DEVICE_NAME() { return DeviceStore().device.Name(); }
uint16_t DEVICE_ID() { return uint16_t(Field("C Device ID")); }
uint16_t DEVICE_MPLAB_ID() { return uint16_t(Field("MPLAB ID")); }
uint16_t DEVICE_PAR_CODE() { return DeviceStore().device.U16(kx::chip::kParCode); }
uint8_t DEVICE_LAST_ACCESS_LOC() { return uint8_t(Field("Last access loc")); }
uint16_t DEVICE_DATA_EE_SIZE16() { return uint16_t(Field("Data EE (bytes)")); }
uint8_t DEVICE_DATA_EE_TYPE() { return uint8_t(Field("Data EE type")); }
bool DEVICE_SHARED_70_7F() { return Field("70-7F in all RAM banks") != 0; }
bool DEVICE_HAS_ICD() { return Field("ICD") != 0; }
uint8_t DEVICE_ICD_ID() { return uint8_t(Field("ICD")); }
bool DEVICE_ICD_NEEDS_NOSTVREN() { return Field("ICD needs NOSTVREN") != 0; }
bool DEVICE_HAS_ERRATUM(unsigned n) { return n < 128 && DeviceStore().device.Bit(kx::chip::kErrata, n); }
bool DEVICE_ONLY_3V() { return Field("Only 3V") != 0; }
bool DEVICE_UART_9BIT() { return Field("9 Bit") != 0; }
bool DEVICE_HAS_SPI() { return Field("Has SPI") != 0; }
uint8_t DEVICE_USB() { return uint8_t(Field("USB Bus")); }
bool DEVICE_CAN() { return Field("CAN Bus") != 0; }
uint8_t DEVICE_LOW_POWER_REG() { return uint8_t(Field("Low Pwr Reg")); }
uint8_t DEVICE_I2C_SLAVE() { return uint8_t(Field("I2C Slave")); }
uint8_t DEVICE_I2C_MASTER() { return uint8_t(Field("I2C Master")); }
uint8_t DEVICE_ADV_SSP() { return uint8_t(Field("Has Adv SPI")); }
uint8_t DEVICE_PSP() { return uint8_t(Field("Par Port")); }
uint8_t DEVICE_DIRECT_LCD() { return uint8_t(Field("Direct LCD")); }
uint8_t DEVICE_ULP_WAKEUP() { return uint8_t(Field("ULP Wakeup")); }
// The field is a number of units, so a part with 2 has units 1 and 2 but not 3.
bool DEVICE_HAS_CCP(unsigned n) { return Field("CCP units") >= n; }
uint8_t DEVICE_ADC_CONTINUOUS() { return uint8_t(Field("Continuous Loop")); }
uint8_t DEVICE_OSCCAL_LOCATION() { return uint8_t(Field("OSCCAL location")); }
uint8_t DEVICE_POWER_ON_RESET() { return uint8_t(Field("Power On Reset")); }
uint8_t DEVICE_COMPARATOR() { return uint8_t(Field("Comparator")); }
uint8_t DEVICE_OSCCON_FORMAT() { return uint8_t(Field("OSCCON format")); }
// Only a field value of 1 means there is no TRIS; 0 and other values give true.
bool DEVICE_HAS_TRIS() { return (Field("TRIS") ^ 1) != 0; }
uint8_t DEVICE_SLEW_CONTROL() { return uint8_t(Field("Slew Control")); }
uint8_t DEVICE_ADC_CHANNELS() { return uint8_t(Field("ADC Channels")); }
uint8_t DEVICE_ADC_BITS() { return uint8_t(Field("ADC Bits")); }
uint8_t DEVICE_FLASH_ACCESS() { return uint8_t(Field("Flash access")); }
uint32_t DEVICE_ID_LOCATION() { return Field("ID Location"); }

void DEVICE_INTERRUPT_SET(std::array<uint8_t, 32>& out) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = DeviceStore().device.U8(kx::chip::kInterruptSet + i);
}

// Two-digit numbers ask for a pair of timers under one label, such as 23 for "Timer 2/3"; a number
// not listed gives false.
bool DEVICE_HAS_TIMER(unsigned n) {
  switch (n) {
    case 1: return Field("Timer 1") != 0;
    case 2: case 3: case 4: case 5: {
      const std::string label = "Timer " + std::to_string(n);
      return Field(label.c_str()) != 0;
    }
    case 6: return Field("Timer 6") != 0;
    case 23: return Field("Timer 2/3") != 0;
    case 45: return Field("Timer 4/5") != 0;
    case 67: return Field("Timer 6/7") != 0;
    case 89: return Field("Timer 8/9") != 0;
    default: return false;
  }
}

uint16_t WDT_CONTROL_REG() {
  switch (Field("WDT Control")) {
    case 2: return 261;
    case 3: return 151;
    case 4: return 4032;
    default: return 0;
  }
}

bool ICD_MODE() { return DeviceStore().settings.icd_mode; }
bool DEVICE_SELECTED() { return DeviceStore().selected; }
bool CODE_STARTED() { return DeviceStore().code_started; }

// ---- device options ----

bool DEVICE_OPTIONS(const std::string& text) {
  DeviceState& s = DeviceStore();
  DeviceSettings& st = s.settings;
  bool recognised = false;
  // Reading the record afresh undoes changes made to it, such as the lowered program size, which
  // is why the limit is applied again below.
  if (text.starts_with("*=")) {
    kx::TDeviceFileRecord again;
    if (kx::FindDeviceRecord(DEVICE_NAME(), again) && again.Kind() == 'C') s.device = kx::TChipRecord(again);
    // Reading the part again must not let code reach the debug executive.
    if (st.icd_mode) ApplyIcdProgramLimit();
  }
  if (Contains(text, "WRITE_EEPROM=ASYNC")) st.async_eeprom_write = recognised = true;
  if (Contains(text, "OVERLOAD=KEYWORD")) st.overload_mode = 0, recognised = true;
  if (Contains(text, "OVERLOAD=AUTO")) st.overload_mode = 1, recognised = true;
  if (Contains(text, "*=8")) st.pointer_bits = 8, recognised = true;
  if (Contains(text, "*=5")) st.pointer_bits = 5, recognised = true;
  const uint8_t family = s.device.FamilyCode();
  // Must come before UpdatePointerBytes, which overwrites the pointer_bytes tested here. It also
  // overrides a "*=5" accepted just above.
  if ((family == 0 || family == 5) && st.pointer_bytes == 2) st.pointer_bits = 8;
  UpdatePointerBytes();
  if (Contains(text, "TESTX") || Contains(text, "TEST100") || st.enhanced_core) st.test_mode = 255, recognised = true;
  if (Contains(text, "PASS_STRINGS=IN_RAM")) st.strings_in_ram = recognised = true;
  if (Contains(text, "CONST=READ_ONLY")) st.const_mode = 1, recognised = true;
  if (Contains(text, "CONST=ROM")) st.const_mode = 2, recognised = true;
  // "CONST=ROMI" also contains "CONST=ROM", so this test has to come after that one to replace
  // mode 2 with 0.
  if (Contains(text, "CONST=ROMI")) st.const_mode = 0, recognised = true;
  if (Contains(text, "ADC=16")) st.adc_resolution = 16, recognised = true;
  // These three requests all yield the resolution the part itself reports, whichever number was
  // written.
  if (Contains(text, "ADC=10") || Contains(text, "ADC=11") || Contains(text, "ADC=12"))
    st.adc_resolution = DEVICE_ADC_BITS(), recognised = true;
  if (Contains(text, "ADC=8")) st.adc_resolution = 8, recognised = true;
  // Only this option is matched without regard to case; the others must arrive in upper case to be
  // recognised.
  if (Contains(plat::UpperCase(text), "%F=.")) st.percent_f = false, recognised = true;
  if ((Contains(text, "ICD=TRUE") || Contains(text, "ICD=1")) && DEVICE_ICD_ID() != 0) {
    // Debugging takes one hardware stack level. Testing icd_mode before it is set makes a repeated
    // ICD option take that level only once.
    if (!st.icd_mode && s.stack_levels > 0) --s.stack_levels;
    st.icd_mode = true;
    kx::TDeviceFileRecord record;
    if (kx::FindIcdRecord(DEVICE_ICD_ID(), record)) s.icd = kx::TIcdRecord(record);
    ApplyIcdProgramLimit();
    ReserveIcdRam();
    recognised = true;
  }
  if (Contains(text, "EMULATOR=TRUE") || Contains(text, "EMULATOR=1")) st.emulator = recognised = true;
  // Pointer width and ICD mode may have changed, so the map is rebuilt from the part record. This
  // drops the reservations already in it.
  INIT_RAM_MAP();
  return recognised;
}

uint8_t ADC_RESOLUTION() { return DeviceStore().settings.adc_resolution; }

void InstallDeviceModel() {
  FrontEndLinks& links = FrontEndHooks();
  links.reset_compiler_settings = RESET_COMPILER_SETTINGS;
}

}  // namespace lusk
