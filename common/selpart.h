#pragma once
// The "Select Target Chip" dialog without its window: the part list of a
// family set, the part chosen at the start, and what the dialog shows of a
// part's record. The IDE and the control program both show the dialog.
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace kx {

struct TargetChipInfo {
  std::string compiler;      // the family code ("LUSK", ...)
  bool betaSupport = false;  // the compiler's support is a beta
  bool programming = false;  // both "Programming" marks (ICD, BREVAN)
  bool debugging = false;    // both "Debugging" marks
  bool threeVolt = false;    // "3V Programming"
  bool noDevice = false;     // "No Device ID (Can Not Auto Detect)"
  bool icdHeader = false;    // "ICD Header for debugging"
  bool icdBeta = false;      // the debugger's "Beta Support"
};

// What the dialog shows of a record (an empty record shows all cleared
// but for "No Device ID" and the debugger's "Beta Support").
TargetChipInfo TargetChipInfoOf(const kx::TChipRecord& part);
// The information of the part named `name` in the database; that of an
// empty record when the name matches none.
TargetChipInfo TargetChipInfoOf(const std::string& name);

struct PartChoice {
  std::vector<std::string> parts;  // in file order
  int selected = -1;               // PIC16F877A when listed
};
PartChoice TargetChipList(kx::DeviceSet families);

}  // namespace kx
