/*
 * Reads and writes a unit's revision byte through the driver and runs its production tests,
 * leaving the results in text members that the window reads back. The byte has two parts: the top
 * three bits are the unit kind, the low five the board revision. Results are stored first and then
 * announced through the changed callback, so a listener finds them in place.
 */
#include "prdtst.h"

#include "driverbinding.h"
#include "drivertext.h"
#include "platform/text.h"
#include "utility.h"

namespace icd {

std::string UnitKindName(uint8_t revision) {
  const char* const kNames[] = {"CALDRA",   "CALDRA-20", "MIRELO",    "MIRELO-40",
                                "CALDRA-A", "CALDRA-40", "MIRELO-64", "Unknown ICD type"};
  // The shift leaves 0 to 7, which matches the eight names: 0x45 gives 2, "MIRELO".
  return kNames[revision >> 5];
}

TprdTst::TprdTst(TDriverLibraries& drivers, std::string icdType, std::string portName)
    : drivers_(drivers), icdType_(std::move(icdType)), portName_(std::move(portName)) {}

void TprdTst::Changed() {
  if (changed) changed();
}

void TprdTst::ShowKind() {
  PascalText err;
  uint8_t revision = 0;
  if (drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity)) kind_ = UnitKindName(revision);
  else memo_ = err.str();
}

void TprdTst::GetClick() {
  PascalText err;
  uint8_t revision = 0;
  if (drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity)) {
    spin_ = revision & 0x1F;
    // Set before ShowKind, which reads the byte again and replaces this text if that second read
    // fails.
    memo_ = "Revision number read";
    ShowKind();
  } else {
    memo_ = err.str();
  }
  Changed();
}

void TprdTst::SetClick() {
  PascalText err;
  uint8_t revision = 0;
  if (!drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity)) return;
  // The kind bits come from the byte just read, so only the board revision changes: 5 written over
  // 0x43 gives 0x45.
  if (drivers_.Dbg().DBG_WRITE_REVISION(uint8_t((spin_ & 0x1F) | (revision & 0xE0)), err.out(),
                                        PascalText::kCapacity)) {
    memo_ = "Revision number set";
    ShowKind();
  } else {
    memo_ = err.str();
  }
  Changed();
}

void TprdTst::TestClick() {
  const std::string type = plat::UpperCase(icdType_);
  auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
  // Must come before the plain "VIX" test, which such a text would pass as well.
  if (has("VIX BREVAN")) {
    kx::ShowXMessageBox("unit wrongly enumerated", "ICD", 1);
  } else if (!has("VIX") && !has("COM")) {
    kx::ShowXMessageBox("unit not enumerated", "ICD", 1);
  } else if (plat::UpperCase(portName_).rfind("COM", 0) == 0) {
    TestSequence(false);
  } else if (!drivers_.Dbg().DBG_MIRELO_CHECK()) {
    kx::ShowXMessageBox("wrong unit ", "ICD", 1);
  } else if (has("MIRELO")) {
    TestSequence(true);
  }
}

void TprdTst::TestSequence(bool wholeRevision) {
  PascalText err;
  uint8_t revision = 0;
  if (!drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity)) {
    memo_ = err.str();
    return Changed();
  }
  // With the kind bits alone, 0x45 is passed to the tests as 0x40.
  if (!wholeRevision) revision &= 0xE0;
  enabled_ = false;
  memo_.clear();
  // Announced before the driver calls, so the window can show its controls disabled and the old
  // text gone while they run.
  Changed();
  PascalText version;
  uint8_t current = 0, vdd = 0, vpp = 0;
  for (int test = 1; test <= 8; ++test) {
    if (!drivers_.Dbg().DBG_TEST_PRODUCTION(uint8_t(test), revision, version.out(), PascalText::kCapacity, &current,
                                            &vdd, &vpp, err.out(), PascalText::kCapacity)) {
      memo_ = "(Test #" + std::to_string(test) + ") " + err.str();
      break;
    }
  }
  // The text was cleared before the loop and a failed test fills it, so empty means that all eight
  // passed.
  if (memo_.empty())
    memo_ = "All tests passed\nFirmware Version: " + version.str() + "\nCurrent: " + std::to_string(current) +
            "mA\nVdd: " + std::to_string(vdd) + "\nVpp: " + std::to_string(vpp);
  enabled_ = true;
  Changed();
}

}  // namespace icd
