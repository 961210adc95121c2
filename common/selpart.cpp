/*
 * Turns a part's database record into the flags a dialog shows, and builds the list of parts to
 * choose from. Looking up by name ends in the same record conversion. Database exceptions are
 * caught here, so callers get an empty record's information or an empty list instead.
 */
#include "selpart.h"

#include <algorithm>

#include "utility.h"

namespace kx {

namespace {

// Byte offsets into the record; kHwMask is read as 16 bits, the others as single bytes.
constexpr size_t kHwMask = 132, kAlgorithm = 134, kDebugSupport = 135, kDebugLevel = 136, kIcdHeader = 137,
                 kThreeVolt = 139, kBeta = 1217;

// The programming algorithms both tools program.
bool Programmable(unsigned algorithm) {
  // The values 0, 13, 18, 19 and 21 to 23 fall in the gaps, as does everything above 45.
  return (algorithm >= 1 && algorithm <= 12) || (algorithm >= 14 && algorithm <= 17) || algorithm == 20 ||
         (algorithm >= 24 && algorithm <= 45);
}

}  // namespace

TargetChipInfo TargetChipInfoOf(const kx::TChipRecord& part) {
  TargetChipInfo info;
  kx::FamilyCodeName(part.FamilyCode(), info.compiler);
  info.betaSupport = part.U8(kBeta) != 0;
  info.programming = Programmable(part.U8(kAlgorithm));
  info.debugging = part.U8(kDebugSupport) != 0;
  info.threeVolt = part.U8(kThreeVolt) != 0;
  info.noDevice = part.U16(kHwMask) == 0;
  info.icdHeader = part.U8(kIcdHeader) != 0;
  info.icdBeta = part.U8(kDebugLevel) < 5;
  return info;
}

TargetChipInfo TargetChipInfoOf(const std::string& name) {
  kx::TChipRecord record;
  try {
    // A record of another kind than 'C' is treated like a name that was not found.
    if (!kx::FindDeviceRecord(name, record) || record.Kind() != 'C') record = kx::TChipRecord();
  } catch (const std::exception&) {
    record = kx::TChipRecord();
  }
  return TargetChipInfoOf(record);
}

PartChoice TargetChipList(kx::DeviceSet families) {
  PartChoice choice;
  if (!kx::DeviceDatabaseUsable()) return choice;
  try {
    kx::FillDeviceList(choice.parts, families, 0);
  } catch (const std::exception&) {
    // Drops whatever was filled in before the exception, so no partial list is offered.
    choice.parts.clear();
  }
  const auto at = std::find(choice.parts.begin(), choice.parts.end(), "PIC16F877A");
  if (at != choice.parts.end()) choice.selected = int(at - choice.parts.begin());
  return choice;
}

}  // namespace kx
