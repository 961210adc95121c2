#pragma once
// Target detection: the chip object of the part on the target board, taken
// from the part name the host forced or from the device ids of the
// families the unit's firmware supports; and the bodies of the detection
// exports.
#include <cstdint>
#include <string>

#include "icd_frame.h"
#include "icd_measure.h"

namespace icd {

class TFPIC;

// The chip found, or none with the reason in `err`. Programming power is
// off afterwards unless `keepPower`.
TFPIC* DetectTargetChip(bool keepPower, const ErrText& err);
TFPIC* CurrentTargetChip();
// With a part forced by name, the chip on the target is asked for its
// device id all the same: "" when it answers with none the database knows
// or with the forced part's own, else the mismatch (the part forced, the id
// read and the part it names). The ids are read again unless they agreed
// for this part and only questions went to the unit since. Raises the
// link's failures; programming power is off afterwards.
std::string ForcedPartMismatch();
// The detected part's name, empty when none is found (programming power
// off afterwards).
std::string DetectedTargetName();

bool TestTargetBody(uint8_t* name, int32_t nameCapacity, const ErrText& err);
bool GetTargetNameBody(uint8_t* name, int32_t nameCapacity, bool keepPower, const ErrText& err);
bool ForceTargetChipBody(const std::string& partName, const ErrText& err);
bool SetJSeriesEntryBody(bool enable);
bool GetSupportedTargetsBody(uint8_t* families, uint8_t* raw, const ErrText& err);
bool ReadDeviceIdsBody(uint8_t families, uint8_t* text, int32_t textCapacity, const ErrText& err);

}  // namespace icd
