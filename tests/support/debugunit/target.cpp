#include "target.h"

#include <algorithm>
#include <iterator>

#include "kx_chipr.h"
#include "pic12_parts.h"
#include "pic12_sim.h"

namespace debugunit {

namespace {

constexpr uint32_t kFactoryCalibration12 = 0xC70;   // MOVLW 0x70
constexpr uint32_t kFactoryCalibration14 = 0x3480;  // RETLW 0x80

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
      programUnits_(record.ProgramWords()),
      deviceId_(record.U16(kx::chip::kHwDeviceId)),
      eeprom_(256, 0xFF) {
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
  if (record.U8(kx::chip::kOsccalLocation) != 0 && (family_ == 0 || family_ == 1)) {
    const uint32_t calibration = family_ == 0 ? kFactoryCalibration12 : kFactoryCalibration14;
    memory_[programUnits_ - 1] = calibration;
    const uint32_t ids = record.U32(kx::chip::kIdLocation);
    const bool flash = shortName.find('F') != std::string::npos;
    if (family_ == 0 && flash && ids != 0) memory_[ids + 4] = calibration;
  }
}

Target::~Target() = default;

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

uint32_t Target::ConfigAddress() const { return family_ == 0 ? 0xFFF : 0x2007; }

bool Target::CodeProtected() const {
  auto config = memory_.find(ConfigAddress());
  if (config == memory_.end()) return false;
  if (protectMask_) return (config->second & protectMask_) == protectValue_;
  if (family_ == 0) return !(config->second & 0x008);
  if (family_ == 1) return (config->second & 0x3000) != 0x3000;
  return false;
}

void Target::Protect() {
  if (protectMask_) memory_[ConfigAddress()] = (ReadConfig() & ~uint32_t(protectMask_)) | protectValue_;
  else if (family_ == 0) memory_[ConfigAddress()] = ReadConfig() & ~0x008u;
  else if (family_ == 1) memory_[ConfigAddress()] = ReadConfig() & ~0x3000u;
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

bool Target::ErasesBeforeWriting(uint8_t accessMode) {
  // The access modes whose algorithm is "program erase".
  static const uint8_t kEraseModes[] = {4, 15, 16, 18, 21, 24, 25, 30, 43, 44, 45, 46, 47, 48, 49, 50, 53};
  return std::find(std::begin(kEraseModes), std::end(kEraseModes), accessMode) != std::end(kEraseModes);
}

void Target::WriteUnit(uint32_t address, uint32_t value, uint8_t accessMode) {
  if (address < programUnits_ && CodeProtected()) return;  // a protected part keeps its code
  value &= ErasedValue();
  auto it = memory_.find(address);
  if (accessMode != 255 && !ErasesBeforeWriting(accessMode) && it != memory_.end()) value &= it->second;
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
  if (!sim_) return;
  pic12::ProgramWords words;
  for (const auto& [address, value] : ProgramImage()) words[address] = uint16_t(value);
  sim_->Load(pic12::WithResetWord(*part_, words));
  sim_->Step();  // the reset word: the core goes on at 0
}

uint32_t Target::Pc() const { return sim_ ? sim_->pc : walkPc_; }

uint32_t Target::OpcodeAt(uint32_t pc) const {
  auto unit = [&](uint32_t address) {
    auto it = memory_.find(address);
    return it == memory_.end() ? ErasedValue() : it->second;
  };
  return family_ == 3 ? unit(pc) | unit(pc + 1) << 8 : unit(pc);
}

void Target::Step() {
  if (sim_) sim_->Step();
  else walkPc_ = (walkPc_ + InstructionUnits()) % std::max<uint32_t>(1, programUnits_ * InstructionUnits());
}

void Target::Continue(uint32_t goAddress, uint64_t nowUs) {
  running_ = true;
  goAddress_ = goAddress;
  lastUs_ = nowUs;
  Step();  // leave the current address first
}

bool Target::RunUntil(uint64_t nowUs) {
  if (!running_) return false;
  // One instruction a microsecond (a 4 MHz clock).
  for (; lastUs_ < nowUs; ++lastUs_) {
    uint32_t pc = Pc();
    if (pc == goAddress_ || OpcodeAt(pc) == trapOpcode || (sim_ && !sim_->Step())) {
      running_ = false;
      return true;
    }
    if (!sim_) Step();
  }
  return false;
}

uint8_t Target::ReadRam(uint32_t address) const { return sim_ ? sim_->ReadRegister(int(address)) : 0; }

void Target::WriteRam(uint32_t address, uint8_t value) {
  if (sim_) sim_->WriteRegister(int(address), value);
}

}  // namespace debugunit
