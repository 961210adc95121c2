#include "target.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "kx_chipr.h"
#include "pic12_parts.h"
#include "pic12_sim.h"

namespace debugunit {

namespace {

constexpr uint32_t kConfig18 = 0x300000, kPic18Protection = 0x300008;
constexpr uint32_t kConfig24 = 0xF80000;
constexpr uint32_t kFactoryCalibration12 = 0xC70;   // MOVLW 0x70
constexpr uint32_t kFactoryCalibration14 = 0x3480;  // RETLW 0x80

// Where the unit's debug executive keeps a stopped target's W register on
// the parts it debugs: a RAM cell it reserves for itself.
struct ExecutiveCell {
  const char* part;
  uint16_t wCell;
};
constexpr ExecutiveCell kExecutiveCells[] = {
    {"PIC12F508", 0x1F}, {"PIC16F505", 0x1F}, {"PIC16F877A", 0x7F}, {"PIC16F628A", 0x7F}, {"PIC12F675", 0x5F},
    {"PIC18F452", 0x5FF}, {"PIC18F4520", 0x5FF}, {"DSPIC30F2010", 0xBFE}};

// The 14-bit core's registers that every bank reaches: INDF, PCL, STATUS,
// FSR, PCLATH and INTCON.
bool InEveryBank(uint32_t offset) {
  return offset == 0x00 || offset == 0x02 || offset == 0x03 || offset == 0x04 || offset == 0x0A || offset == 0x0B;
}
constexpr int kIndf = 0x00, kPcl = 0x02, kStatus = 0x03, kFsr = 0x04;

// Where each family keeps its device id.
uint32_t DeviceIdAddress(uint8_t family) {
  switch (family) {
    case 1: return 0x2006;
    case 3: return 0x3FFFFE;
    case 6: return 0xFF0000;
    default: return 0xFFFFFFFF;  // the 12-bit core has none
  }
}

}  // namespace

std::unique_ptr<Target> Target::FromDatabase(const std::string& partName) {
  kx::TDeviceFileRecord record;
  if (!kx::FindDeviceRecord(partName, record) || record.Name() != partName) return nullptr;
  return std::make_unique<Target>(kx::TChipRecord(record));
}

Target::Target(const kx::TChipRecord& record)
    : name_(record.Name()),
      family_(record.FamilyCode()),
      // PIC18 bytes and the 24-bit core's 16-bit units: two to a word.
      programUnits_(record.FamilyCode() == 3 || record.FamilyCode() == 6 ? 2 * record.ProgramWords()
                                                                          : record.ProgramWords()),
      deviceId_(record.U16(kx::chip::kHwDeviceId)),
      eeprom_(record.FamilyCode() == 6 ? 0x1000 : 256, 0xFF),
      stack_(96, 0) {
  std::string shortName = name_.rfind("PIC", 0) == 0 ? name_.substr(3) : name_;
  if (family_ == 3 || family_ == 6) trapOpcode = 0xE000;
  if (family_ == 0) part_ = pic12::FindPart(shortName);
  if (part_) sim_ = std::make_unique<pic12::Simulator>(*part_);
  // The factory calibration value: an instruction that loads it, in the
  // last program word, on the parts with an OSCCAL register. The 12-bit
  // flash parts keep a backup copy in the word after their four user IDs.
  // The part's own code-protection setting of its first configuration
  // word, from its fuse table.
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    kx::TFuseEntry e = record.Fuse(i);
    std::string fuse = e.nameIndex ? kx::GetPoolName(e.nameIndex) : std::string();
    if (fuse.empty()) break;
    if (fuse == "PROTECT" && e.word <= 1) {
      protectMask_ = e.mask;
      protectValue_ = e.value & e.mask;
    }
  }
  for (const ExecutiveCell& cell : kExecutiveCells)
    if (name_ == cell.part) wCell_ = cell.wCell;
  if (family_ == 1) BuildDataMap(record);
  if (record.U8(kx::chip::kOsccalLocation) != 0 && (family_ == 0 || family_ == 1)) {
    const uint32_t calibration = family_ == 0 ? kFactoryCalibration12 : kFactoryCalibration14;
    memory_[programUnits_ - 1] = calibration;
    const uint32_t ids = record.U32(kx::chip::kIdLocation);
    const bool flash = shortName.find('F') != std::string::npos;
    if (family_ == 0 && flash && ids != 0) memory_[ids + 4] = calibration;
  }
}

Target::~Target() = default;

// The banks of 128 addresses as the mid-range data sheets draw them: the
// core registers in every bank, each other register at its own address, the
// four-bank parts' TMR0, PORTB, OPTION_REG and TRISB again two banks up,
// general-purpose RAM where the RAM map gives it, 0x70-0x7F shared by every
// bank where the part says so, and on parts without RAM of their own in
// bank 1 (12F629/675) bank 1's RAM area reaching bank 0's.
void Target::BuildDataMap(const kx::TChipRecord& record) {
  kx::AddressList registers;
  kx::UnpackAddressTable(record, registers);
  std::set<uint32_t> sfrs;
  for (const kx::AddressPair& pair : registers) sfrs.insert(pair.address);
  auto usable = [&](uint32_t a) { return a < kx::chip::kRamMapSize && record.U8(kx::chip::kRamMap + a) == 0; };
  uint32_t highest = sfrs.empty() ? 0 : *sfrs.rbegin();
  bool bank1Ram = false;
  for (uint32_t a = 0; a < kx::chip::kRamMapSize; ++a) {
    if (!usable(a)) continue;
    highest = std::max(highest, a);
    bank1Ram |= a >= 0x80 && a < 0x100;
  }
  const uint32_t size = highest < 0x100 ? 0x100 : 0x200;
  const bool shared = record.U8(kx::chip::kShared70To7F) != 0;
  dataMap_.assign(size, -1);
  for (uint32_t a = 0; a < size; ++a) {
    const uint32_t offset = a & 0x7F;
    int cell = -1;
    if (InEveryBank(offset) && sfrs.count(offset)) cell = int(offset);
    else if (sfrs.count(a) || usable(a)) cell = int(a);
    else if (a >= 0x100 && (offset == 0x01 || offset == 0x06) && sfrs.count(a - 0x100)) cell = int(a - 0x100);
    else if (shared && offset >= 0x70) cell = int(offset);
    else if (!bank1Ram && a >= 0x80 && a < 0x100 && usable(offset)) cell = int(offset);
    dataMap_[a] = cell;
  }
}

int Target::DataCell(uint32_t address) const { return address < dataMap_.size() ? dataMap_[address] : -1; }

// Every access mode of the part's core reaches its configuration space:
// modes 0-31 the 12- and 14-bit cores, 32-53 PIC18, 64-66 the 24-bit core.
bool Target::AccessModeOfCore(uint8_t mode) const {
  switch (family_) {
    case 3: return mode >= 32 && mode <= 53;
    case 6: return mode >= 64 && mode <= 66;
    default: return mode <= 31;
  }
}

uint32_t Target::ErasedValue() const {
  switch (family_) {
    case 0: return 0xFFF;
    case 3: return 0xFF;
    case 6: return 0xFFFF;
    default: return 0x3FFF;
  }
}

uint32_t Target::ConfigAddress() const {
  switch (family_) {
    case 0: return 0xFFF;
    case 3: return kPic18Protection;
    case 6: return kConfig24;
    default: return 0x2007;
  }
}

bool Target::InConfiguration(uint32_t address) const {
  return (family_ == 3 && address >= kConfig18 && address < kConfig18 + 16) || (family_ == 6 && address >= kConfig24);
}

bool Target::CodeProtected() const {
  auto config = memory_.find(ConfigAddress());
  if (config == memory_.end()) return false;
  if (protectMask_) return (config->second & protectMask_) == protectValue_;
  if (family_ == 3) return (config->second & 0x0F) != 0x0F;  // CP0-CP3 of CONFIG5L
  if (family_ == 0) return !(config->second & 0x008);
  if (family_ == 1) return (config->second & 0x3000) != 0x3000;
  return false;
}

void Target::Protect() {
  if (protectMask_) memory_[ConfigAddress()] = (ReadConfig() & ~uint32_t(protectMask_)) | protectValue_;
  else if (family_ == 0) memory_[ConfigAddress()] = ReadConfig() & ~0x008u;
  else if (family_ == 1) memory_[ConfigAddress()] = ReadConfig() & ~0x3000u;
  else if (family_ == 3) {  // CP0-CP3 and CPD
    memory_[ConfigAddress()] = ReadConfig() & ~0x0Fu;
    memory_[ConfigAddress() + 1] = ProgramUnit(ConfigAddress() + 1) & ~0x80u;
  }
}

uint32_t Target::ReadConfig() const {
  auto config = memory_.find(ConfigAddress());
  return config == memory_.end() ? ErasedValue() : config->second;
}

uint32_t Target::ReadUnit(uint32_t address, bool powered, uint8_t accessMode) const {
  const uint32_t idAddress = DeviceIdAddress(family_);
  // PIC18 bytes: the id's low byte first, its high byte at the next address.
  const bool idHigh = family_ == 3 && address == idAddress + 1;
  if (address == idAddress || idHigh) {
    // Only a powered target in an access mode of its core shows its id.
    if (!powered || !AccessModeOfCore(accessMode)) return family_ == 1 ? 0x3FFF : family_ == 3 ? 0xFF : 0;
    if (family_ == 3) return idHigh ? deviceId_ >> 8 : deviceId_ & 0xFF;
    return deviceId_;
  }
  // A part does not answer the entry of another core.
  if (!powered || (accessMode != 255 && !AccessModeOfCore(accessMode))) return 0;
  if (address < programUnits_ && CodeProtected()) return 0;
  auto it = memory_.find(address);
  return it == memory_.end() ? ErasedValue() : it->second;
}

std::string Target::ReadBytes(uint32_t address, size_t count, bool powered, uint8_t accessMode, bool raw) const {
  auto unit = [&](uint32_t a) { return raw ? ProgramUnit(a) : ReadUnit(a, powered, accessMode); };
  std::string bytes;
  uint32_t a = address;
  if (family_ == 6) {
    for (size_t n = 0; n < count; n += 3, a += 2) {
      const uint32_t low = unit(a), upper = unit(a + 1);
      bytes += {char(low & 0xFF), char(low >> 8), char(upper & 0xFF)};
    }
  } else {
    for (size_t n = 0; n < count; n += UnitBytes(), ++a) {
      const uint32_t v = unit(a);
      bytes += char(v & 0xFF);
      if (UnitBytes() == 2) bytes += char(v >> 8);
    }
  }
  bytes.resize(count);
  return bytes;
}

uint32_t Target::WriteBytes(uint32_t address, const std::string& bytes, uint8_t accessMode) {
  auto at = [&](size_t i) { return uint32_t(uint8_t(bytes[i])); };
  uint32_t a = address;
  if (family_ == 6) {
    for (size_t i = 0; i + 3 <= bytes.size(); i += 3, a += 2) {
      WriteUnit(a, at(i) | at(i + 1) << 8, accessMode);
      WriteUnit(a + 1, at(i + 2), accessMode);
    }
  } else {
    for (size_t i = 0; i < bytes.size(); i += UnitBytes(), ++a)
      WriteUnit(a, at(i) | (UnitBytes() == 2 && i + 1 < bytes.size() ? at(i + 1) << 8 : 0), accessMode);
  }
  return a - address;
}

void Target::WriteBytesDebug(uint32_t address, const std::string& bytes) {
  const uint32_t units = WriteBytes(address, bytes);
  for (uint32_t a = address; a < address + units; ++a)
    if (ProgramUnit(a) == trapOpcode) debugTraps_.insert(a);
}

bool Target::AtTrap(uint32_t pc) const {
  return OpcodeAt(pc) == trapOpcode && (family_ != 0 || debugTraps_.count(pc) != 0);
}

bool Target::ErasesBeforeWriting(uint8_t accessMode) {
  // The access modes whose algorithm is "program erase".
  static const uint8_t kEraseModes[] = {4, 15, 16, 18, 21, 24, 25, 30, 43, 44, 45, 46, 47, 48, 49, 50, 53};
  return std::find(std::begin(kEraseModes), std::end(kEraseModes), accessMode) != std::end(kEraseModes);
}

void Target::WriteUnit(uint32_t address, uint32_t value, uint8_t accessMode) {
  if (address < programUnits_ && CodeProtected()) return;  // a protected part keeps its code
  debugTraps_.erase(address);
  value &= ErasedValue();
  auto it = memory_.find(address);
  // Configuration cells take each value as it is written.
  if (accessMode != 255 && !ErasesBeforeWriting(accessMode) && it != memory_.end() && !InConfiguration(address))
    value &= it->second;
  memory_[address] = value;
}

uint32_t Target::RowUnits() const {
  switch (family_) {
    case 1: return 8;   // the 14-bit flash parts' eight write latches
    case 3: return 32;  // PIC18: 32-byte rows
    case 6: return 64;  // the 24-bit core: 32 instructions
    default: return 1;  // the 12-bit core writes word by word
  }
}

uint64_t Target::WriteTimeUs(uint32_t address, uint32_t units, uint8_t accessMode) const {
  if (units == 0) return 0;
  const uint32_t row = RowUnits();
  const uint64_t rows = (address + units - 1) / row - address / row + 1;
  const uint64_t programUs = family_ == 0 ? 2000 : 1000;
  return rows * (ErasesBeforeWriting(accessMode) ? 2 * programUs : programUs);
}

void Target::Erase(uint8_t kind) {
  if (kind == 1 || kind == 2) std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
  if (kind == 2) memory_.clear();
  if (kind == 0 && !CodeProtected()) {
    for (auto it = memory_.begin(); it != memory_.end();) it = it->first < programUnits_ ? memory_.erase(it) : ++it;
  }
}

std::map<uint32_t, uint32_t> Target::ProgramImage() const {
  std::map<uint32_t, uint32_t> image;
  for (const auto& [address, value] : memory_)
    if (address < programUnits_) image[address] = value;
  return image;
}

void Target::ResetForDebug() {
  running_ = false;
  walkPc_ = 0;
  walkStack_.clear();
  if (!sim_) return;
  pic12::ProgramWords words;
  for (const auto& [address, value] : ProgramImage()) words[address] = uint16_t(value);
  sim_->Load(pic12::WithResetWord(*part_, words));
  sim_->Step();  // the reset word: the core goes on at 0
}

std::vector<uint8_t> Target::StackForRead() const {
  if (!sim_) return stack_;
  std::vector<uint8_t> bytes(sim_->stack.size() * 2, 0xFF);
  for (size_t level = 0; level < size_t(sim_->CallDepth()); ++level) {
    bytes[2 * level] = uint8_t(sim_->stack[level] & 0xFF);
    bytes[2 * level + 1] = uint8_t(sim_->stack[level] >> 8);
  }
  return bytes;
}

uint32_t Target::Pc() const { return sim_ ? sim_->pc : walkPc_; }

uint32_t Target::ProgramUnit(uint32_t address) const {
  auto it = memory_.find(address);
  return it == memory_.end() ? ErasedValue() : it->second;
}

uint32_t Target::OpcodeAt(uint32_t pc) const {
  auto unit = [&](uint32_t address) {
    auto it = memory_.find(address);
    return it == memory_.end() ? ErasedValue() : it->second;
  };
  return family_ == 3 ? unit(pc) | unit(pc + 1) << 8 : unit(pc);
}

// The 14-bit core follows its jumps, calls and returns (within the page),
// the 24-bit core its BRA; every other instruction goes on to the next.
uint32_t Target::WalkNext(uint32_t pc, uint32_t word) {
  const uint32_t next = pc + InstructionUnits();
  if (family_ == 6 && (ProgramUnit(pc + 1) & 0xFF) == 0x37)  // BRA: a signed offset in instructions
    return next + 2 * uint32_t(int32_t(int16_t(word & 0xFFFF)));
  if (family_ != 1) return next;
  const bool call = (word & 0x3800) == 0x2000, jump = (word & 0x3800) == 0x2800;
  if (call) {
    walkStack_.push_back(next);
    if (walkStack_.size() > 8) walkStack_.erase(walkStack_.begin());
  }
  if (call || jump) return (pc & 0x1800) | (word & 0x7FF);
  const bool ret = word == 0x0008 || word == 0x0009 || (word & 0x3C00) == 0x3400;
  if (ret && !walkStack_.empty()) {
    const uint32_t back = walkStack_.back();
    walkStack_.pop_back();
    return back;
  }
  return next;
}

// One instruction; a skip takes the skipped instruction's cycle with it.
void Target::Step() {
  if (sim_) {
    sim_->Step();
    if (sim_->SkipPending()) sim_->Step();
  } else walkPc_ = WalkNext(walkPc_, OpcodeAt(walkPc_)) % std::max<uint32_t>(1, programUnits_);
}

// The software breakpoint the driver patches in on PIC18 and the 24-bit
// core: the bytes E0 00 where the instruction starts.
bool Target::AtBreakPatch(uint32_t pc) const { return (family_ == 3 || family_ == 6) && OpcodeAt(pc) == 0x00E0; }

// The breakpoint addresses the debug executive arms: PIC18 keeps three
// in its RAM cells (instruction address / 2, 20 bits), the 24-bit core one
// in its debug registers (armed by a non-zero control register 0xFD0004).
bool Target::AtHardwareBreakpoint(uint32_t pc) const {
  if (family_ == 3) {
    for (uint32_t cell : {0xFB7u, 0xFB2u, 0xFAEu}) {
      const uint32_t value = ReadRam(cell) | ReadRam(cell + 1) << 8 | uint32_t(ReadRam(cell + 2)) << 16;
      if (value & 0x800000) continue;  // the set holds a data breakpoint's control word
      if ((value & 0xFFFFF) != 0 && (value & 0xFFFFF) * 2 == pc) return true;
    }
    return false;
  }
  if (family_ != 6 || ProgramUnit(0xFD0004) == 0 || ProgramUnit(0xFD0004) == ErasedValue()) return false;
  const bool newer = name_.find("33F") != std::string::npos || name_.find("PIC24") != std::string::npos;
  const uint32_t high = newer ? 0xFD000E : 0xFD000C;
  return (ProgramUnit(high) << 16 | ProgramUnit(high + 2)) == pc;
}

// A PIC18 set holds a data breakpoint when its control word (the cells
// after the value cell) has bit 15: its low 12 bits are the RAM address;
// kinds 2 and 4 (0xA000, 0xE000) also compare the value written.
bool Target::DataBreakpointHit(uint32_t pc) {
  auto access = dataAccesses.find(pc);
  if (access == dataAccesses.end()) return false;
  WriteRam(access->second.address, access->second.value);
  if (family_ != 3) return false;
  for (uint32_t value : {0xFB7u, 0xFB2u, 0xFAEu}) {
    const uint16_t control = uint16_t(ReadRam(value + 1) | ReadRam(value + 2) << 8);
    if (!(control & 0x8000) || (control & 0xFFF) != (access->second.address & 0xFFF)) continue;
    const bool comparesValue = (control & 0x2000) != 0;
    if (!comparesValue || ReadRam(value) == access->second.value) return true;
  }
  return false;
}

void Target::Continue(uint32_t goAddress, uint64_t nowUs) {
  running_ = true;
  goAddress_ = goAddress;
  lastUs_ = nowUs;
  if (Pc() == goAddress || AtHardwareBreakpoint(Pc())) Step();  // leave the breakpoint it stands on
}

bool Target::RunUntil(uint64_t nowUs) {
  if (!running_) return false;
  // One instruction a microsecond (a 4 MHz clock).
  for (; lastUs_ < nowUs; ++lastUs_) {
    uint32_t pc = Pc();
    if (pc == goAddress_ || AtTrap(pc) || AtBreakPatch(pc) || AtHardwareBreakpoint(pc)) {
      running_ = false;
      return true;
    }
    Step();
    if (!sim_ && DataBreakpointHit(pc)) {
      running_ = false;
      return true;
    }
    if (sim_ && sim_->sleeping) {
      running_ = false;
      return true;
    }
  }
  return false;
}

bool Target::RamImplemented(uint32_t address) const { return sim_ || dataMap_.empty() || DataCell(address) >= 0; }

uint8_t Target::ReadRam(uint32_t address) const {
  if (sim_) return sim_->ReadRegister(int(address));
  if (dataMap_.empty()) {
    auto it = ram_.find(address);
    return it == ram_.end() ? 0 : it->second;
  }
  const int cell = DataCell(address);
  if (cell == kPcl) return uint8_t(Pc());
  if (cell == kIndf) {
    // Indirect: IRP and FSR give the address; INDF through itself reads 0.
    const uint32_t indirect = (ReadRam(kStatus) & 0x80 ? 0x100u : 0u) | ReadRam(kFsr);
    return DataCell(indirect) == kIndf ? 0 : ReadRam(indirect);
  }
  auto it = ram_.find(uint32_t(cell));
  return cell < 0 || it == ram_.end() ? 0 : it->second;
}

void Target::WriteRam(uint32_t address, uint8_t value) {
  if (sim_) return sim_->WriteRegister(int(address), value);
  if (dataMap_.empty()) {
    ram_[address] = value;
    return;
  }
  const int cell = DataCell(address);
  if (cell == kIndf) {
    const uint32_t indirect = (ReadRam(kStatus) & 0x80 ? 0x100u : 0u) | ReadRam(kFsr);
    if (DataCell(indirect) != kIndf) WriteRam(indirect, value);
  } else if (cell >= 0 && cell != kPcl) {
    ram_[uint32_t(cell)] = value;
  }
}

uint8_t Target::W() const { return sim_ ? sim_->w : w_; }

void Target::SaveW() {
  if (wCell_ >= 0) WriteRam(uint32_t(wCell_), W());
}

}  // namespace debugunit
