#include "icd_target_power.h"

#include "d2comm.h"
#include "icd_bodies.h"
#include "icd_chip_bodies.h"
#include "icd_commands.h"
#include "icd_debug.h"
#include "icd_detect.h"
#include "icd_errors.h"
#include "icd_loaders.h"
#include "icd_results.h"
#include "icd_slots.h"
#include "icd_target.h"
#include "kx_dirs.h"
#include "platform/paths.h"
#include "session_state.h"

namespace icd {

namespace {

const char kReleasePrefix[] = "Could not release the target from reset: ";
const char kNoTargetText[] = "Could not detect target";
const char kNoClockText[] = "Cannot calculate the clock speed for a target that does not support debugging";
constexpr uint16_t kHighVoltageProductId = 0xF9D4;  // units that read the supply through a 6.2:1 divider
constexpr uint32_t kCalibrationWordAddress = 0x3FF;

// `work` under `prefix`: any failure becomes the prefix and its message.
template <typename F>
bool Prefixed(const std::string& prefix, const ErrText& err, F&& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    err.Set(prefix + e.what());
    return false;
  }
}

// The calibration program of the part in the installation folder; empty
// for a part that has none.
std::string CalibrationProgram(const std::string& part) {
  const char* file = nullptr;
  if (part == "PIC12F675" || part == "PIC12F629") file = "vixdbgpic12f629_675-calib.hex";
  if (part == "PIC16F630" || part == "PIC16F676") file = "vixdbgpic16f630_676-calib.hex";
  return file ? plat::JoinPath(kx::GetInstallDir(), file) : std::string();
}

// Writes and starts the debug executive (a clock measurement needs it),
// with the chip's configuration written before the start when asked.
void StartExecutive(TDebugCapable& chip, bool writeConfiguration) {
  chip.RequireExecutive();
  chip.DownloadExecutive(nullptr, false, false, 0, 0, 0, 0);
  if (writeConfiguration) chip.WriteConfiguration();
  chip.StartDebug();
}

// The calibration program written and verified and left running; false
// with the text when it could not be.
bool RunCalibrationProgram(TDebugCapable& chip, const std::string& file, const ErrText& err) {
  IFileLoader* loader = file.empty() ? nullptr : TGetFileLoader::Instance().GetLoader(file);
  if (!loader) {
    err.Set("Invalid file format. This format is not supported.");
    return false;
  }
  const std::string loadText = chip.LoadFile(loader);
  if (!loadText.empty()) {
    err.Set(loadText);
    return false;
  }
  chip.MaskConfigBits();
  chip.SaveCalibration();
  chip.ProgramChip(nullptr, false, false, true);
  chip.WriteConfiguration();
  const TVerificationResults& results = VerificationResultsInstance();
  if (results.HasDataProblems() || results.HasProgramProblems()) {
    err.Set("There were verification errors when downloading the calibration program.");
    return false;
  }
  chip.EnterProgramMode();
  CmdProgrammingVoltageOff();
  CmdReleaseTargetFromReset();
  return true;
}

}  // namespace

bool HoldTargetInReset(const ErrText& err) {
  return Prefixed("Could not hold the target in reset : ", err, [] {
    ResyncUnit();
    CmdHoldTargetInReset();
    return true;
  });
}

bool ReleaseTargetFromReset(const ErrText& err) {
  return Prefixed(kReleasePrefix, err, [] {
    ResyncUnit();
    // Only the detection's outcome matters here, not why it failed.
    if (!DetectTargetChip(false, ErrText{})) Raise<EICDException>("Could not detect target chip");
    if (Setup().jSeriesEntry) CmdHoldTargetInReset();
    CmdReleaseTargetFromReset();
    return true;
  });
}

bool PowerAndReleaseTarget(const ErrText& err) {
  return Prefixed(kReleasePrefix, err, [] {
    ResyncUnit();
    if (Setup().jSeriesEntry) CmdSetTargetRomAccess(3, 36, 0);
    else CmdSetTargetRomAccess(1, 2, 0);
    if (!Link().programmerBootloaderFlag && !Setup().jSeriesEntry)
      SelectProgrammingSupply(ReadUnitRevisionByte(), false);
    CmdReleaseTargetFromReset();
    return true;
  });
}

bool ReadVdd(uint8_t channel, double* volts, const ErrText& err) {
  // The supply read needs the link, which a waiting run holds.
  if (TargetRunning()) {
    err.Set(kTargetRunningText);
    return false;
  }
  return Prefixed("", err, [&] {
    CheckBuffer(volts, 1);
    // A slot device measures the supply of its own target.
    if (auto* slot = dynamic_cast<TSlotDevice*>(GetSlotLoader())) {
      *volts = slot->ReadVdd();
      return true;
    }
    ResyncUnit();
    if (IcdTypeIsProductionProgrammer()) {
      *volts = CmdReadProgrammerVdd(channel) / 100.0;
      return true;
    }
    const auto* usb = dynamic_cast<const TD2Comm*>(Link().port.get());
    const uint8_t reading = CmdReportSignalStates()[3];
    *volts = usb && usb->ProductId() == kHighVoltageProductId ? reading / 255.0 * 5 * 6.2 : reading * 0.026195;
    return true;
  });
}

bool GetClockSpeed(uint8_t measure, double* clock, const ErrText& err) {
  return Prefixed("", err, [&] {
    CheckBuffer(clock, 1);
    ResyncUnit();
    TDebugCapable* chip = nullptr;
    if (measure != 0) {
      TFPIC* found = DetectTargetChip(true, err);
      if (!found) {
        err.Set(kNoTargetText);
        return false;
      }
      chip = AsDebugCapable(found);
      if (chip) StartExecutive(*chip, false);
    } else {
      chip = AsDebugCapable(CurrentTargetChip());
    }
    if (!chip) {
      err.Set(kNoClockText);
      return false;
    }
    *clock = chip->MeasureClock();
    return true;
  });
}

bool CalibrateTarget(uint16_t* calibrationWord, uint8_t skipDownload, const ErrText& err) {
  CheckBuffer(calibrationWord, 1);
  // The target is unpowered on every way out, as after a download.
  PowerOffAtEnd powerOff;
  ResyncUnit();
  TFPIC* found = DetectTargetChip(true, err);
  if (!found) {
    err.Set(kNoTargetText);
    return false;
  }
  const std::string program = skipDownload == 0 ? CalibrationProgram(found->ChipName()) : std::string();
  TDebugCapable* chip = AsDebugCapable(found);
  if (!chip) Raise<EICDException>("Cannot calibrate target that does not support debugging");
  if (skipDownload == 1) {
    chip->SetCalibrationConfig();
    chip->SaveCalibration();
    chip->PrepareCalibrationConfig();
    StartExecutive(*chip, true);
  } else if (!RunCalibrationProgram(*chip, program, err)) {
    return false;
  }
  uint16_t word = 0;
  double frequency = 0;
  chip->MeasureCalibration(word, frequency);
  chip->PrepareCalibrationConfig();
  const uint8_t bytes[2] = {uint8_t(word & 0xFF), uint8_t(word >> 8)};
  chip->WriteRom(nullptr, "", bytes, 2, kCalibrationWordAddress);
  uint8_t back[2] = {0, 0};
  chip->ReadRom(kCalibrationWordAddress, 2, back);
  chip->RestoreCalibration();
  *calibrationWord = word;
  if (back[0] != bytes[0] || back[1] != bytes[1]) {
    err.Set("Calibration value was not written correctly");
    return false;
  }
  return true;
}

}  // namespace icd
