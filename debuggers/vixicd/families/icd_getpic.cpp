/*
 * Chooses and keeps the chip object for the connected part. A device id or a name leads to a part
 * record, CreateChipForFamily turns the record into an object through the factory map, and Select
 * keeps that object while the part's name stays the same. The modes the host stores live in
 * TGetPic and outlast the chip, so they are copied into it at each selection. The object for the
 * unit itself is held apart from the target's.
 */
#include "icd_getpic.h"

#include <map>

#include "fmcicd.h"
#include "host_callbacks.h"
#include "icd_debug.h"
#include "icd_dspic.h"
#include "icd_frame.h"
#include "icd_pic16.h"
#include "icd_pic18.h"

namespace icd {

namespace {

std::map<ChipClass, ChipFactory>& Factories() {
  // The families' classes are there from the start; never destroyed (see
  // ShutdownDriver).
  static auto* factories = new std::map<ChipClass, ChipFactory>{{ChipClass::Pic16, Pic16Factory()},
                                                                {ChipClass::Pic18, Pic18Factory()},
                                                                {ChipClass::Dspic, DspicFactory()}};
  return *factories;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// Registering a class again replaces its maker; objects already made are not affected.
void RegisterChipFamily(ChipClass chipClass, ChipFactory factory) {
  if (factory) Factories()[chipClass] = std::move(factory);
  else Factories().erase(chipClass);
}

// An unlisted family still gets the Pic16 class when its algorithm is 13; otherwise the result is
// null.
std::unique_ptr<TFPIC> CreateChipForFamily(const kx::TChipRecord& record) {
  uint8_t algorithm = record.U8(kx::chip::kProgramming);
  if (algorithm == 0) return nullptr;
  ChipClass chipClass;
  switch (record.FamilyCode()) {
    case kx::kFamily12Bit:
    case kx::kFamily14Bit: chipClass = ChipClass::Pic16; break;
    case kx::kFamilyPic18: chipClass = ChipClass::Pic18; break;
    case kx::kFamilyPic24: chipClass = ChipClass::Dspic; break;
    default:
      if (algorithm != 13) return nullptr;
      chipClass = ChipClass::Pic16;
  }
  auto it = Factories().find(chipClass);
  return it == Factories().end() ? nullptr : it->second();
}

bool TGetPic::FindById(uint16_t deviceId, uint8_t familySet, kx::TChipRecord& found) {
  bool matched = false;
  kx::ForEachDevice(
      [&](const kx::TChipRecord& r) {
        uint16_t mask = r.U16(kx::chip::kHwMask);
        uint16_t id = uint16_t(r.U16(kx::chip::kHwDeviceId) & mask);
        // Under mask 0xFFE0, device id 0x1045 matches a part with id 0x1040. Parts whose masked id
        // is 0 are skipped, because a zero mask would match every device.
        if (id == 0 || id != (deviceId & mask)) return true;
        found = r;
        matched = true;
        return false;
      },
      familySet);
  return matched;
}

TFPIC* TGetPic::SelectById(uint16_t deviceId, uint8_t familySet) {
  kx::TChipRecord found;
  return FindById(deviceId, familySet, found) ? Select(found, true) : nullptr;
}

TFPIC* TGetPic::SelectByName(const std::string& partName) {
  kx::TDeviceFileRecord record;
  // The found record must bear exactly the requested name, so a near match selects nothing.
  if (!kx::FindDeviceRecord(partName, record) || record.Name() != partName) return nullptr;
  return Select(kx::TChipRecord(record), false);
}

TFPIC* TGetPic::Select(const kx::TChipRecord& record, bool byId) {
  std::unique_ptr<TFPIC> made = CreateChipForFamily(record);
  if (!made) {
    // After a failed selection by id, CurrentChip gives null, though the old object stays owned
    // until it is replaced. A failed selection by name leaves the earlier chip current.
    if (byId) hasTarget_ = false;
    return nullptr;
  }
  // For the same part the new object is discarded and the old one stays, with its loaded image and
  // breakpoints. Testing hasTarget_ first keeps an empty current_ from being dereferenced.
  bool setUp = !hasTarget_ || current_->ChipName() != record.Name();
  if (setUp) {
    current_ = std::move(made);
    hasTarget_ = true;
    current_->SetChipRecord(record);
    kx::TDeviceFileRecord icd;
    if (kx::FindIcdRecord(record.U8(kx::chip::kIcdId), icd)) current_->SetDeviceInfo(icd);
    // A new chip debugs in the break mode the host chose and passes the
    // target's output to the host's callback.
    if (TDebugCapable* debug = AsDebugCapable(current_.get())) {
      debug->breakMode = debug->breakpoints.breakMode = breakMode_;
      debug->SetOutputMode(Callbacks().targetOutput);
    }
  }
  CopyModes(*current_);
  const std::string name = current_->ChipName();
  // Set on reused chips too; the HEX loader hands this flag to its reader.
  current_->mode24 = Contains(name, "DSPIC") || Contains(name, "HJ") || Contains(name, "FJ");
  return current_.get();
}

// The break mode is left out: Select gives it only to a new chip, and in Tfdspic a later change
// goes through SetBreakMode, which also rewrites the target's rows.
void TGetPic::CopyModes(TFPIC& chip) const {
  chip.eraseMode = eraseMode_;
  chip.programMode = programMode_;
  chip.memorySelection = burnMode_;
}

TFPIC* TGetPic::GetIcdChip(uint8_t icdType) {
  switch (icdType) {
    case kNoResponse:
      // A cast of a null pointer gives null, so one test covers both no object yet and one of the
      // other kind. Replacing the object invalidates pointers returned earlier.
      if (!dynamic_cast<TFMCICD*>(unitChip_.get())) unitChip_ = std::make_unique<TFMCICD>();
      return unitChip_.get();
    case kIcd:
    case kFirmwareMustReload:
    case kProductionProgrammer:
    case kBootloaderRunning:
    case kSlotProgrammer:
    case kGangProgrammer:
      if (!dynamic_cast<TFVixICD*>(unitChip_.get())) unitChip_ = std::make_unique<TFVixICD>();
      return unitChip_.get();
    default:
      unitChip_.reset();
      return nullptr;
  }
}

// Kept for later selections and applied at once to the current chip, if there is one.
void TGetPic::StoreEraseMode(uint8_t mode) {
  eraseMode_ = mode;
  if (auto* chip = CurrentChip()) chip->eraseMode = mode;
}

void TGetPic::StoreProgramMode(uint8_t mode) {
  programMode_ = mode;
  if (auto* chip = CurrentChip()) chip->programMode = mode;
}

void TGetPic::StoreBurnMode(uint8_t mode) {
  burnMode_ = mode;
  if (auto* chip = CurrentChip()) chip->memorySelection = mode;
}

// Invalidates pointers to the current chip; the stored modes and the unit's object stay.
void TGetPic::Reset() {
  current_.reset();
  hasTarget_ = false;
}

namespace {
// The selection lives as long as the driver's state: ShutdownDriver frees it.
std::unique_ptr<TGetPic>& Selection() {
  static auto* selection = new std::unique_ptr<TGetPic>;  // never destroyed (see ShutdownDriver)
  return *selection;
}
void FreeSelection() { Selection().reset(); }
}  // namespace

// Made on first use, and again after FreeSelection has run, with the modes back at their defaults.
TGetPic& GetPicInstance() {
  if (!Selection()) {
    Selection() = std::make_unique<TGetPic>();
    AtDriverShutdown(FreeSelection);
  }
  return *Selection();
}

void ForgetSession() {
  GetPicInstance().Reset();
  Link().port.reset();
}

}  // namespace icd
