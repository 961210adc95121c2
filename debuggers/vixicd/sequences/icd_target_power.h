#pragma once
// The target's reset line, its supply and clock, and the calibration of
// the internal oscillator of the small parts that have one.
#include <cstdint>

#include "icd_frame.h"

namespace icd {

bool HoldTargetInReset(const ErrText& err);
// Releases the reset of a target that answers detection.
bool ReleaseTargetFromReset(const ErrText& err);
// Programming power on (unless the unit cannot give it) and the reset released.
bool PowerAndReleaseTarget(const ErrText& err);
// The target's supply in volts: the production programmer's on `channel`,
// every other unit's from its signal report.
bool ReadVdd(uint8_t channel, double* volts, const ErrText& err);
// The target clock in MHz; `measure` starts the debug executive first.
bool GetClockSpeed(uint8_t measure, double* clock, const ErrText& err);
// Finds and writes the oscillator calibration word; `skipDownload` 1 uses
// the debug executive, otherwise the part's calibration program.
bool CalibrateTarget(uint16_t* calibrationWord, uint8_t skipDownload, const ErrText& err);

}  // namespace icd
