#pragma once
// Chip-family selection: the target chip object of the part found by
// device id or by name, kept between operations while the part stays the
// same, with the programming modes the host set copied into it, and the
// image object that reprograms the unit itself. The family classes
// register how their objects are made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fvixicd.h"
#include "icd_chip.h"

namespace icd {

enum class ChipClass { Pic16, Pic18, Dspic };
using ChipFactory = std::function<std::unique_ptr<TFPIC>()>;
// Registers the maker of a family's chip objects (an empty one removes it).
void RegisterChipFamily(ChipClass chipClass, ChipFactory factory);

class TGetPic {
 public:
  TFPIC* SelectById(uint16_t deviceId, uint8_t familySet);
  // The first part of `familySet` whose device id, under its mask, is
  // `deviceId`; nothing is selected.
  static bool FindById(uint16_t deviceId, uint8_t familySet, kx::TChipRecord& found);
  TFPIC* SelectByName(const std::string& partName);
  TFPIC* CurrentChip() const { return hasTarget_ ? current_.get() : nullptr; }
  // The firmware image object for a unit of `icdType`, kept while the kind
  // of unit stays: a TFVixICD for the packet-protocol units, a TFMCICD for
  // the older ICD (type 0); none (and the kept one freed) for any other.
  TFPIC* GetIcdChip(uint8_t icdType);
  void StoreEraseMode(uint8_t mode);
  void StoreProgramMode(uint8_t mode);
  void StoreBurnMode(uint8_t mode);
  void StoreBreakMode(uint8_t mode) { breakMode_ = mode; }
  // Frees the current chip (library stop, tests).
  void Reset();

 private:
  TFPIC* Select(const kx::TChipRecord& record, bool byId);
  void CopyModes(TFPIC& chip) const;

  std::unique_ptr<TFPIC> current_;
  std::unique_ptr<TFPIC> unitChip_;
  bool hasTarget_ = false;
  uint8_t programMode_ = 1;
  uint8_t eraseMode_ = 0;
  uint8_t breakMode_ = 0;
  uint8_t burnMode_ = 7;
};

TGetPic& GetPicInstance();

// The chip object for a part record: none when its programming algorithm
// is 0 or no class is registered for its family.
std::unique_ptr<TFPIC> CreateChipForFamily(const kx::TChipRecord& record);

// Forgets the session at once, its chip and its port, without a word to the
// unit: the next opening starts from nothing.
void ForgetSession();

}  // namespace icd
