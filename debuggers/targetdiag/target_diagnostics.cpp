#include "target_diagnostics.h"

#include <charconv>
#include <cstdio>

#include "hexcommentinfo.h"
#include "kx_dirs.h"
#include "utility.h"

namespace targetdiag {

const char* const TTargetDiagnostics::kPageCaptions[kPageCount] = {
    "Recommendations", "VDD Check", "Support Check", "VPP Check", "Device ID Check", "Signal Check"};

namespace {

const std::vector<std::vector<std::string>> kHeadings = {
    {"Test 1: Double check all connections. To insure proper operation,make sure",
     "your target is connected to the ICD with the following guidelines:"},
    {"Test 2: Check the target Vdd. This step will read the Vdd on the target and",
     "see if it is within valid range. Press the button labeled 'Read Vdd' to perform", "this test."},
    {"Test 3: Check target support. Double check that your version of ",
     "ICD/Compiler supports the requested target processor. Pressing",
     "the button below will bring-up a window that shows the level of",
     "support for each PIC. Make sure your device is listed in this",
     "window and it is supported by your programming/debugging tool."},
    {"Test 4: Check VPP generation. On most PICs a high voltage must be",
     "generated on the VPP to instigate programming and debugging. Press",
     "the button labeled 'Click to generate VPP on the MCLR pin' to start this", "test."},
    {"Test 5: Check target ID. Most PICs have a target ID that can be read by the",
     "ICD, and reading this ID is the simplest way to check ICD<->Target",
     "communication. Press the 'Read' button to perform the test by reading the", "target ID."},
    {"Test 6: Check clock and data signals. On this test the ICD will generate a",
     "pattern of signals on the clock and data lines, the quality of these signals ",
     "will be inspected with an oscilliscope and compared to a screenshot of ",
     "valid signals. Pressing the button below will start generating this ",
     "sequence, compare these signals to the screenshot ICDSignals.BMP"},
};

const std::vector<std::string> kRecommendations = {
    "1. MCLR,VDD,GRND,ICSPCLK and ICSPDATA pins are connected to ICD jack.",
    "2. MCLR has a 47K resistor to VDD.",
    "3. There is no capacitor connected to the MCLR pin.",
    "4. ICSP CLK and ISCP DATA are not connected to anything else.",
    "5. If using ICSP DATA and CLK in code take care when using nomclr and intrc ",
    "     fuses as certain conditions might prevent ICSP entry.",
    "6. No more than 12 inches cable from ICD jack to target.",
};

void ShowIcdError(const std::string& text) { kx::ShowXMessageBox(text, "ICD Error", 1); }

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

std::string Fixed2(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

bool HasJ(const std::string& part) { return part.find('J') != std::string::npos; }

uint16_t DeviceId(const kx::TChipRecord& r) { return r.U16(kx::chip::kHwDeviceId); }
uint16_t IdMask(const kx::TChipRecord& r) { return r.U16(kx::chip::kHwMask); }

}  // namespace

TDiagnosticsMemory& DiagnosticsMemory() {
  static TDiagnosticsMemory memory;
  return memory;
}

const std::vector<std::string>& TTargetDiagnostics::Heading(int page) {
  static const std::vector<std::string> none;
  return page >= 0 && page < kPageCount ? kHeadings[size_t(page)] : none;
}

const std::vector<std::string>& TTargetDiagnostics::Recommendations() { return kRecommendations; }

std::string SignalPictureFile() { return kx::GetUtilDir() + "ICDSignals.bmp"; }

TTargetDiagnostics::TTargetDiagnostics(ITargetDriver& driver, ChipChooser chooser, PictureOpener openPicture)
    : driver_(driver),
      chooser_(std::move(chooser)),
      openPicture_(std::move(openPicture)),
      contacts_(ReadSupportContacts()) {}

void TTargetDiagnostics::Open() {
  page_ = 0;
  voltageLabel.clear();
  readResult.clear();
  expectedIdLabel.clear();
  vddMemo = {"Click on the button to read target VDD"};
  ShowPart();
  Notify();
}

void TTargetDiagnostics::Next() {
  if (page_ < kPageCount - 1) ShowPage(page_ + 1);
}

void TTargetDiagnostics::Back() {
  if (page_ > 0) ShowPage(page_ - 1);
}

void TTargetDiagnostics::ShowPage(int page) {
  if (page < 0 || page >= kPageCount || page == page_) return;
  if (page == 5)
    signalMemo = {"Generating signal on clk and data. Click the same button to stop.",
                  "Check the generated clk and data signals with a oscilloscope.",
                  "Compare the signals to the image provided."};
  page_ = page;
  Notify();
}

// ---- page 1

void TTargetDiagnostics::ReadVdd() {
  double volts = 0;
  std::string err;
  if (!driver_.ReadVdd(0, volts, err)) {
    ShowIcdError(err);
    return;
  }
  voltageLabel = "Target Vdd = " + Fixed2(volts);
  if (volts >= 2.0) vddMemo = {"Target vdd is good.", "Move to the next test by clicking the Next button."};
  else
    vddMemo = {
        "Target Vdd is too low, please verify with a DMM/oscilliscope that this is the power voltage supplied "
        "to the target PIC.  ",
        "Make sure it is within the supply range the chip's data sheet gives for programming. ",
        "Target must be powered at correct voltage for detection, programming and debugging. "};
  Notify();
}

// ---- page 2

void TTargetDiagnostics::CheckSupport() {
  supportMemo = {
      "Check " + contacts_.webPage + "/devices.php?page=icddevices" + "  for an updated list.",
      "* If the chip is supported by your version of software, press the Next button to move on to the next test.",
      "* If the chip is not supported by your version of software, but is supported in the latest version of the "
      "compiler, update your software.",
      "* If the chip is not supported in the latest version call " + contacts_.phone + " or Email " + contacts_.email +
          " and request to add support for the chip.",
  };
  Notify();
  TDiagnosticsMemory& memory = DiagnosticsMemory();
  memory.partName.clear();
  if (chooser_) memory.partName = chooser_(kx::FamilyBit(0) | kx::FamilyBit(1) | kx::FamilyBit(3) | kx::FamilyBit(6));
  else kx::InputTextBox("Part name:", "Select Target Chip", memory.partName);
  memory.record = kx::TChipRecord();
  if (!memory.partName.empty() && kx::DeviceDatabaseUsable()) {
    kx::TDeviceFileRecord record;
    try {
      if (kx::FindDeviceRecord(memory.partName, record)) memory.record = kx::TChipRecord(record);
    } catch (const kx::DeviceFileError& e) {
      ShowIcdError(e.what());
    }
  }
  readResult.clear();
  ShowPart();
  Notify();
}

void TTargetDiagnostics::ShowPart() {
  const TDiagnosticsMemory& memory = DiagnosticsMemory();
  const uint16_t mask = IdMask(memory.record);
  readEnabled = mask != 0;
  if (readEnabled) {
    expectedIdLabel = "Expected value: Device ID = 0x" + Hex4(DeviceId(memory.record)) + " Mask = 0x" + Hex4(mask);
    idMemo = {"Click on the read button to read the device id."};
  } else {
    expectedIdLabel.clear();
    idMemo.clear();
    // A name the database lacks has no record at all.
    if (!memory.partName.empty())
      idMemo = {memory.record.Name().empty() ? memory.partName + ": unknown part" : "This chip has no device id."};
  }
  vppEnabled = !HasJ(memory.partName);
  if (!vppEnabled) vppMemo = {"The J series chips use a different program entry method."};
}

// ---- page 3

void TTargetDiagnostics::ToggleVpp() {
  std::string err;
  const bool on = vppCaption != kStopCaption;
  if (!driver_.SetProgrammingVoltage(on, err)) {
    ShowIcdError(err);
    return;
  }
  vppCaption = on ? kStopCaption : kVppCaption;
  if (on)
    vppMemo = {"Now generating VPP(>10V) on MCLR pin on the target.Click on the same button to stop.",
               "Use a DMM/oscilloscope to measure the voltage on this pin."};
  else
    vppMemo = {
        "If you measure >10V then the VPP Generator has passed.Move to the next test by clicking the Next button.",
        "If not then VPP Generator has failed(the ICD unit is bad),call " + contacts_.phone + " or Email " +
            contacts_.email + " to repair/replace the unit."};
  Notify();
}

void TTargetDiagnostics::Close() {
  DiagnosticsMemory().stopSignals = true;
  if (vppCaption != kStopCaption) return;
  std::string err;
  if (!driver_.SetProgrammingVoltage(false, err))
    ShowIcdError("The programming voltage could not be turned off: " + err +
                 "\nDisconnect the target from the ICD before you touch it.");
  vppCaption = kVppCaption;
}

// ---- page 4

bool TTargetDiagnostics::ReadTargetDeviceId(std::string& text) {
  static const uint8_t kFamilyBits[5] = {0, 2, 4, 0, 16};
  const int mode = DiagnosticsMemory().readMode;
  std::string err;
  const bool read = driver_.GetDeviceId(mode >= 0 && mode <= 4 ? kFamilyBits[mode] : 0, text, err);
  // A read ends with the programming voltage off, also one page 3 started;
  // after a failed one it may still be on, and closing tries again.
  if (read && vppCaption == kStopCaption) {
    vppCaption = kVppCaption;
    vppMemo = {"VPP is off: reading the device ID switched it off. Click the button to generate it again."};
  }
  if (read) return true;
  ShowIcdError(err);
  return false;
}

void TTargetDiagnostics::ReadDeviceId() {
  TDiagnosticsMemory& memory = DiagnosticsMemory();
  switch (memory.record.FamilyCode()) {
    case kx::kFamily12Bit:
    case kx::kFamily14Bit: memory.readMode = 1; break;
    case kx::kFamilyPic18: memory.readMode = 2; break;
    case kx::kFamilyPic24: memory.readMode = 4; break;
    default: break;
  }
  std::string err;
  if (HasJ(memory.partName) && !driver_.Set18FJChip(true, err)) {
    ShowIcdError(err);
    return;
  }
  std::string reply;
  if (!ReadTargetDeviceId(reply)) {
    readResult.clear();
    idMemo = {"The device ID could not be read."};
    Notify();
    return;
  }
  readResult = reply;
  const size_t equals = reply.find('=');
  const std::string id = equals == std::string::npos ? "" : reply.substr(equals + 1, 4);
  const bool blank =
      (memory.readMode == 1 && id == "3FFF") || ((memory.readMode == 2 || memory.readMode == 4) && id == "FFFF");
  const uint16_t mask = IdMask(memory.record);
  if (blank) {
    idMemo = {
        "The device ID read is not a valid device id for the selected target chip.Make sure the target is "
        "present and is properly connected to the icd jack.",
        "Try switching the modular cable and also check for good connection between modular cable and icd "
        "jacks at both ends.Also check for noise on the VDD and MCLR lines.",
        "Go to the next step of this diagnostic, which will check for noise on the clock on the data lines."};
  } else if (const long long value = kx::HexStrToInt(id);
             value < 0 || (value & mask) != (DeviceId(memory.record) & mask)) {
    idMemo = {
        "The device ID read does not match the device ID for the selected target chip.Make sure the target chip "
        "matches the chip selected",
        "Try switching the modular cable and also check for good connection between modular cable and icd "
        "jacks at both ends. Also check for noise on the VDD and MCLR lines.",
        "Go to the next step of this diagnostic, which will check for noise on the clock on the data lines."};
  } else {
    idMemo = {"The device ID read match the device ID for the selected target chip."};
  }
  Notify();
}

// ---- page 5

void TTargetDiagnostics::ToggleSignals() {
  TDiagnosticsMemory& memory = DiagnosticsMemory();
  if (signalCaption == kStopCaption) {
    memory.stopSignals = true;
    signalCaption = kSignalCaption;
    Notify();
    return;
  }
  if (openPicture_) openPicture_(SignalPictureFile());
  memory.stopSignals = false;
  signalCaption = kStopCaption;
  Notify();
  std::string reply;
  // Each read drives the clock and data lines; a refused read ends the loop.
  while (!memory.stopSignals && ReadTargetDeviceId(reply)) {}
  signalCaption = kSignalCaption;
  signalMemo = {"If there are no signals on either of the lines the ICD unit is bad.Call " + contacts_.phone +
                    " or Email " + contacts_.email + " to repair/replace the unit.",
                "If the signals look noisy/distorted check the cable/connection from icd to the target.",
                "If the signals look good check MLCR and vdd lines for noise."};
  Notify();
}

}  // namespace targetdiag
