#include "icd_detect.h"

#include <functional>
#include <vector>

#include "host_callbacks.h"
#include "icd_bodies.h"
#include "icd_chip.h"
#include "icd_chip_bodies.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_getpic.h"
#include "icd_link.h"
#include "icd_slots.h"
#include "icd_target.h"
#include "sequence_bodies.h"
#include "session_state.h"

namespace icd {

namespace {

// Families of the device-id lookup: bit n stands for family code n.
constexpr uint8_t kSet14Bit = 2, kSetEnhanced14 = 128, kSetPic18 = 8, kSet24Bit = 64;
// Supported-family bits of the unit.
constexpr uint8_t kUnit14Bit = 1, kUnitPic18 = 2, kUnit24Bit = 4;
const char kNoSupportText[] =
    "The currently selected chip does not support ICD programming/debugging. Contact Vix to add this support.";

struct IdRead {
  uint16_t id = 0;
  uint8_t second = 0;  // the second byte read (the 24-bit family's revision)
};

// Selects the access pair and reads a family's id location.
IdRead ReadId(uint8_t family, uint8_t algorithm, uint32_t address, uint16_t bytes) {
  CmdSetTargetRomAccess(family, algorithm, 0);
  std::string data = CmdReadTargetRom(address, bytes).data;
  IdRead r;
  r.id = uint16_t(At(data, 0) | At(data, 1) << 8);
  r.second = At(data, 1);
  return r;
}

uint8_t SupportedFamilies() {
  try {
    return CmdGetSupportedFamilies();
  } catch (const EICDException&) {
    return 3;
  }
}

void PowerOn() {
  if (Link().programmerBootloaderFlag) return;
  SelectProgrammingSupply(ReadUnitRevisionByte(), false);
  WaitWithMessages(1000);
}

// A chip found by its id with programming power kept on: as long as only
// questions to the unit went out since (firmware version, supported
// families, packet size, signal states, the unit's own memories) and no
// part was taken by name, the target is that chip, powered as detection
// left it, and the next detection takes it without powering up and
// reading the ids again.
bool detectionHeld = false;

// The forced part's chip, unless the chip on the target answers with the
// device id of another part: then none, with the refusal in `err`.
TFPIC* ByName(bool keepPower, const ErrText& err) {
  detectionHeld = false;
  const std::string mismatch = ForcedPartMismatch();
  if (!mismatch.empty()) {
    err.Set("Nothing was done on the target: " + mismatch);
    return nullptr;
  }
  TFPIC* chip = GetPicInstance().SelectByName(Setup().forcedChipName);
  if (!chip) {
    err.Set(kNoSupportText);
    return nullptr;
  }
  if (keepPower) chip->BeforeDataRead(0);
  return chip;
}

// The ids read by one detection; 0 where nothing was read.
struct ReadIds {
  uint16_t pic16 = 0, pic18 = 0, dspic = 0;
};

// Offered each id read with its lookup family set, in the order detection
// reads them; true when the id names the part and reading ends.
using IdHit = std::function<bool(uint16_t id, uint8_t familySet)>;

void JSeriesEntry(uint8_t supported, ReadIds& ids, const IdHit& hit) {
  if (supported & kUnitPic18) {
    ids.pic18 = ReadId(3, 36, 0x3FFFFE, 2).id;
    if (hit(ids.pic18, kSetPic18)) return;
  }
  if (supported & kUnit24Bit) {
    for (uint8_t algorithm : {40, 39}) {
      ids.dspic = ReadId(6, algorithm, 0xFF0000, 3).id;
      if (hit(ids.dspic, kSet24Bit)) return;
    }
  }
}

void NormalEntry(uint8_t supported, bool keepPower, ReadIds& ids, const IdHit& hit) {
  PowerOn();
  if (supported & kUnit14Bit) {
    ids.pic16 = ReadId(1, 2, 0x2006, 2).id;
    if (hit(ids.pic16, kSet14Bit) || hit(ids.pic16, kSetEnhanced14)) return;
  }
  if (supported & kUnitPic18) {
    ids.pic18 = ReadId(3, 3, 0x3FFFFE, 2).id;
    if (hit(ids.pic18, kSetPic18)) return;
  }
  if (supported & kUnit24Bit) {
    ids.dspic = ReadId(6, 20, 0xFF0000, 3).id;
    if (!keepPower) CmdProgrammingVoltageOff();
    hit(ids.dspic, kSet24Bit);
  }
}

// Reads the ids as the setting of the J-series entry asks.
void ReadTargetIds(bool keepPower, ReadIds& ids, const IdHit& hit) {
  const uint8_t supported = SupportedFamilies();
  if (Setup().jSeriesEntry) JSeriesEntry(supported, ids, hit);
  else NormalEntry(supported, keepPower, ids, hit);
}

std::string Cut(const std::string& text) { return text.substr(0, 255); }

std::string NotFoundText(const ReadIds& ids) {
  const char* base = "Could not detect target chip";
  std::string text = base;
  auto unknown = [&](const char* kind, uint16_t id) {
    return std::string(base) + ",Unknown " + kind + " device, ID: " + Format("%.4X", id) +
           " if this is a valid id, then make sure the algorithm inside Morvane is set correctly.";
  };
  if (ids.pic16 != 0 && ids.pic16 != 0x3FFF) text = unknown("PIC12/16", ids.pic16);
  else if (ids.pic18 != 0 && ids.pic18 != 0xFFFF) text = unknown("PIC18", ids.pic18);
  else if (ids.dspic != 0 && ids.dspic != 0xFFFF) text = unknown("DSPIC", ids.dspic);
  text = Cut(Cut(text) + "\r\nMake sure you select the correct target type(Normal or Jseries)\n\r");
  try {
    if (CmdGetSupportedFamilies() != 7)
      text = Cut(text + "\r\nMake sure you update the ICD to firmware that supports the target\n\rchip's device family.");
  } catch (const EICDException&) {
  }
  return text;
}

// Programming power off, unless the caller keeps it; a failure to switch
// it off must not hide the reason detection ended.
void PowerOffUnlessKept(bool keepPower) {
  if (keepPower) return;
  try {
    CmdProgrammingVoltageOff();
  } catch (const EICDException&) {
  }
}

CodeSet UnitQueries() {
  CodeSet queries;
  for (uint8_t code : {0x10, 0x15, 0x18, 0x1A, 0x1B, 0x34}) queries.set(code);
  return queries;
}

TFPIC* HeldChip() {
  detectionHeld = detectionHeld && Setup().forcedChipName.empty() && !Setup().jSeriesEntry &&
                  OnlySentSinceMark(UnitQueries());
  return detectionHeld ? CurrentTargetChip() : nullptr;
}

void HoldDetection(TFPIC* chip, bool keepPower) {
  detectionHeld = chip && keepPower && !Setup().jSeriesEntry && !Link().programmerBootloaderFlag;
  if (detectionHeld) MarkSent();
}

}  // namespace

TFPIC* DetectTargetChip(bool keepPower, const ErrText& err) {
  if (GetSlotLoader() && !Setup().forcedChipName.empty()) return ByName(keepPower, err);
  ReadIds ids;
  TFPIC* chip = nullptr;
  try {
    ResyncUnit();
    if (!Setup().forcedChipName.empty()) return ByName(keepPower, err);
    if (TFPIC* held = HeldChip()) {
      PowerOffUnlessKept(keepPower);
      return held;
    }
    ReadTargetIds(keepPower, ids, [&chip](uint16_t id, uint8_t familySet) {
      chip = GetPicInstance().SelectById(id, familySet);
      return chip != nullptr;
    });
  } catch (const EICDException& e) {
    err.Set(e.Message());
    PowerOffUnlessKept(keepPower);
    return nullptr;
  }
  if (!Setup().jSeriesEntry) PowerOffUnlessKept(keepPower);
  HoldDetection(chip, keepPower);
  if (chip) return chip;
  if (Callbacks().targetError) {
    err.Set("Could not detect target chip");
    Callbacks().targetError(255);
    return nullptr;
  }
  err.Set(NotFoundText(ids));
  return nullptr;
}

TFPIC* CurrentTargetChip() { return GetPicInstance().CurrentChip(); }

namespace {
// `forced` has the id of `found`, the part whose id matched under its mask.
bool SameDeviceId(const kx::TChipRecord& forced, const kx::TChipRecord& found) {
  const uint16_t mask = found.U16(kx::chip::kHwMask);
  const uint16_t id = forced.U16(kx::chip::kHwDeviceId) & mask;
  return id != 0 && id == (found.U16(kx::chip::kHwDeviceId) & mask);
}
}  // namespace

std::string ForcedPartMismatch() {
  const std::string forced = Setup().forcedChipName;
  kx::TDeviceFileRecord forcedRecord;
  if (forced.empty() || GetSlotLoader() || !kx::FindDeviceRecord(forced, forcedRecord)) return std::string();
  // Read for this part a moment ago, and only questions to the unit since.
  if (Setup().forcedIdAgrees == forced && OnlySentSinceMark(UnitQueries())) return std::string();
  Setup().forcedIdAgrees.clear();
  ReadIds ids;
  kx::TChipRecord answering;
  uint16_t idRead = 0;
  bool answered = false;
  try {
    ReadTargetIds(false, ids, [&](uint16_t id, uint8_t familySet) {
      answered = TGetPic::FindById(id, familySet, answering);
      idRead = id;
      return answered;
    });
  } catch (const EICDException&) {
    PowerOffUnlessKept(false);
    throw;
  }
  PowerOffUnlessKept(false);
  if (!answered || answering.Name() == forced || SameDeviceId(kx::TChipRecord(forcedRecord), answering)) {
    Setup().forcedIdAgrees = forced;
    MarkSent();
    return std::string();
  }
  return "the part chosen for the target is a " + forced + ", but the chip on the target answers with the device id " +
         Format("%.4X", idRead) + " of a " + answering.Name();
}

std::string DetectedTargetName() {
  uint8_t ignored[256];
  TFPIC* chip = DetectTargetChip(false, ErrText{ignored, 255});
  return chip ? chip->ChipName() : std::string();
}

bool TestTargetBody(uint8_t* name, int32_t nameCapacity, const ErrText& err) {
  try {
    ResyncUnit();
    TFPIC* chip = DetectTargetChip(false, err);
    if (!chip) return false;
    std::string part = chip->ChipName();
    WriteText(name, nameCapacity, part);
    if (!Setup().forcedChipName.empty() && Setup().forcedChipName != part) {
      err.Set("The ICD's advanced options has selected a different chip thanthe one detected. A " + part +
              " was detected");
      return false;
    }
    return true;
  } catch (const EICDException& e) {
    err.Set("Could not test target: " + e.Message());
    return false;
  }
}

bool GetTargetNameBody(uint8_t* name, int32_t nameCapacity, bool keepPower, const ErrText& err) {
  WriteText(name, nameCapacity, "");
  try {
    ResyncUnit();
    TFPIC* chip = DetectTargetChip(keepPower, err);
    if (!chip) {
      // A forced part keeps the reason it was refused.
      if (Setup().forcedChipName.empty()) err.Set("Could not detect target chip");
      return false;
    }
    WriteText(name, nameCapacity, chip->ChipName());
    return true;
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

// Forcing a part is a choice of the host: the chip on the target is asked
// for its id by each operation that then works on it.
bool ForceTargetChipBody(const std::string& partName, const ErrText& err) {
  if (partName.empty()) {
    Setup().forcedChipName.clear();
    return true;
  }
  try {
    if (!GetSlotLoader()) ResyncUnit();
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
  if (!GetPicInstance().SelectByName(partName)) {
    err.Set(kNoSupportText);
    return false;
  }
  Setup().forcedChipName = partName;
  detectionHeld = false;
  return true;
}

bool SetJSeriesEntryBody(bool enable) {
  Setup().jSeriesEntry = enable;
  return true;
}

namespace {
uint8_t ExportFamilies(uint8_t raw) {
  return uint8_t((raw & kUnit14Bit ? 2 : 0) | (raw & kUnitPic18 ? 4 : 0) | (raw & kUnit24Bit ? 0x10 : 0));
}
}  // namespace

bool GetSupportedTargetsBody(uint8_t* families, uint8_t* raw, const ErrText& err) {
  try {
    ResyncUnit();
    uint8_t bits = CmdGetSupportedFamilies();
    if (raw) *raw = bits;
    if (families) *families = ExportFamilies(bits);
    return true;
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

bool ReadDeviceIdsBody(uint8_t families, uint8_t* text, int32_t textCapacity, const ErrText& err) {
  // The ids cannot be read while a run waits for the target.
  if (TargetRunning()) {
    err.Set(kTargetRunningText);
    return false;
  }
  try {
    ResyncUnit();
    if (!Link().programmerBootloaderFlag && !Setup().jSeriesEntry)
      SelectProgrammingSupply(ReadUnitRevisionByte(), false);
    WaitWithMessages(1000);
    std::vector<std::string> lines;
    try {
      if (families & 0x02) lines.push_back("PIC16=" + Format("%.4X", ReadId(1, 2, 0x2006, 2).id));
      if (families & 0x04)
        lines.push_back("PIC18=" + Format("%.4X", ReadId(3, Setup().jSeriesEntry ? 36 : 3, 0x3FFFFE, 2).id));
      if (families & 0x10) {
        IdRead r = ReadId(6, 20, 0xFF0000, 3);
        lines.push_back("DSPIC=" + Format("%.4X/%.2X", r.id, r.second));
        lines.push_back("Revision=" + Format("%.2X", r.second));
      }
    } catch (...) {
      PowerOffUnlessKept(false);
      throw;
    }
    CmdProgrammingVoltageOff();
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\r\n") + line;
    WriteText(text, textCapacity, Cut(joined));
    return true;
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

}  // namespace icd
