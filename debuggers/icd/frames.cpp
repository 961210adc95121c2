/*
 * Turns button numbers into calls through the owner's bound driver table and puts the outcome into
 * the status text or a dialog. Single actions run whole inside the owner's Operation, while a
 * signal test keeps an operation open from the press that starts it to the press that stops it.
 * Test workers never touch the window directly: their texts are posted to the owner, and stopping
 * a test drains those posts before the operation ends. Verification runs in two stages, the
 * driver's check first and then the fetch of its report.
 */
#include "frames.h"

#include <cstdio>

#include "advancedwindow.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "icdmessages.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "progressview.h"
#include "utility.h"

namespace icd {

const TInterfaceFamily kPic16I = {"Pic16", 2, "PIC16", 1, false, "Continuous"};
const TInterfaceFamily kPic18I = {"Pic18", 4, "PIC18", 2, true, "Continuous"};
const TInterfaceFamily kdsPicI = {"dsPic", 0x10, "DSPIC", 4, false, "Square Wave"};

namespace {

void DriverFailed(TAdvancedCtrl& owner, const std::string& text) {
  ShowSpecialMessage("ICD Error", text);
  owner.State().SetErrorText(text);
}

}  // namespace

// Only the low five bits of the revision count as the board number: 0x63 gives 3 and passes, 0x61
// gives 1 and is refused. A failed read counts as board 0, so a Mirelo40 is then refused as well.
// Other unit types pass whatever the revision is.
bool CanReadTargetVdd(const std::string& icdType, bool revisionRead, uint8_t revision) {
  const uint8_t board = revisionRead ? revision & 0x1F : 0;
  return plat::UpperCase(icdType).find("MIRELO40") == std::string::npos || board > 2;
}

// ---- Interface frames ----

TInterfaceFrame::~TInterfaceFrame() {
  // The window closes with a test running only when the program ends.
  mclrTest_.reset();
  // Unlike StopTest, this path neither drains posted calls nor ends the operation.
  icdTest_.reset();
}

// Read through group after group, the captions must keep the order of Button: "Single Shot" is the
// sixth caption and SingleShot is 5.
std::vector<std::pair<std::string, std::vector<std::string>>> TInterfaceFrame::Groups() const {
  return {{"MCLR", {"Vpp", "Vdd", "Vss", "Square Wave"}},
          {"B6,B7", {family_.continuousCaption, "Single Shot"}},
          {"Vdd", {"Read Vdd"}}};
}

void TInterfaceFrame::Click(int button) {
  switch (Button(button)) {
    case Vpp:
    case Vdd:
    case Vss: owner_.Operation([&] { Voltage(Button(button)); }); break;
    case SingleShot: owner_.Operation([&] { SingleShotClick(); }); break;
    case ReadVdd: owner_.Operation([&] { ReadVddClick(); }); break;
    // These two stay outside Operation because their operation must remain open after the click
    // returns.
    case SquareWave:
    case Continuous: ToggleTest(Button(button)); break;
  }
}

// A test counts as running for as long as its pointer is set, that is until StopTest resets it.
bool TInterfaceFrame::Down(int button) const {
  return (button == SquareWave && mclrTest_) || (button == Continuous && icdTest_);
}

// Vpp, Vdd and Vss index kOn directly, so they must stay the first three values of Button. The
// running flag becomes true for Vdd and false for the other two; when the driver call fails it
// keeps its old value.
void TInterfaceFrame::Voltage(Button button) {
  PascalText err;
  auto& dbg = owner_.Drivers().Dbg();
  const bool done = button == Vpp   ? dbg.DBG_SET_PROGRAMMING_VOLTAGE(1, err.out(), PascalText::kCapacity)
                    : button == Vdd ? dbg.DBG_MCLR_VDD(err.out(), PascalText::kCapacity)
                                    : dbg.DBG_HALT(err.out(), PascalText::kCapacity);
  if (!done) return DriverFailed(owner_, err.str());
  const char* const kOn[] = {"Vpp", "Vdd", "Vss"};
  owner_.State().SetErrorText(std::string("There should now be ") + kOn[button] + " on MCLR.");
  owner_.State().SetRunning(button == Vdd);
}

void TInterfaceFrame::SingleShotClick() {
  PascalText lines, err;
  if (!owner_.Drivers().Dbg().DBG_GET_DEVICE_ID(family_.idSet, lines.out(), PascalText::kCapacity, err.out(),
                                                PascalText::kCapacity))
    return DriverFailed(owner_, err.str());
  // The driver answers with text in which family_.key, such as "PIC16", marks the line that holds
  // this family's ID.
  std::string value;
  AnswerValue(lines.str(), family_.key, value);
  const std::string text = "Device ID: " + value;
  kx::ShowXMessageBox(text, "ICD", 1);
  owner_.State().SetErrorText(text);
}

void TInterfaceFrame::ReadVddClick() {
  PascalText err;
  auto& dbg = owner_.Drivers().Dbg();
  uint8_t revision = 0;
  const std::string icdType = owner_.MainWindow().PanelText(Panel::ICDType);
  if (plat::UpperCase(icdType).find("MIRELO40") != std::string::npos) {
    // A failed revision read is not reported as a driver error: it goes into CanReadTargetVdd,
    // which refuses the unit, and the text in err is dropped.
    const bool read = dbg.DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity);
    if (!CanReadTargetVdd(icdType, read, revision)) {
      kx::ShowXMessageBox("This revision of Mirelo40 cannot read target vdd", "ICD", 1);
      return owner_.State().SetErrorText("Mirelo40 cannot read target Vdd");
    }
  }
  double volts = 0;
  if (!dbg.DBG_READ_VDD(0, &volts, err.out(), PascalText::kCapacity)) {
    if (family_.vddFailureInBox) kx::ShowXMessageBox(err.str(), "ICD Error", 1);
    else ShowSpecialMessage("ICD Error", err.str());
    return owner_.State().SetErrorText(err.str());
  }
  char text[64];
  std::snprintf(text, sizeof text, "Target Vdd = %.2f", volts);
  kx::ShowXMessageBox(text, "ICD", 1);
  owner_.State().SetErrorText(text);
}

// The callbacks hold the owner's pointer and copies of the text, not this frame, so a posted call
// does not depend on the frame still existing. The owner must outlive the test. testWait is copied
// here, so setting it later does not affect a test already started.
TSignalSinks TInterfaceFrame::Sinks() {
  TAdvancedCtrl* owner = &owner_;
  TSignalSinks sinks;
  sinks.report = [owner](const std::string& text) {
    owner->PostFromWorker([owner, text] { owner->ShowOperationResult(text); });
  };
  sinks.failure = [owner](const std::string& text) {
    owner->PostFromWorker([text] { ShowSpecialMessage("ICD Error", text); });
  };
  sinks.wait = testWait;
  return sinks;
}

void TInterfaceFrame::ToggleTest(Button button) {
  // A reference to the slot itself, so starting or stopping through it changes what Down reports.
  std::unique_ptr<TSignalTest>& test = button == SquareWave ? mclrTest_ : icdTest_;
  if (test) return StopTest(test);
  owner_.BeginOperation();
  try {
    if (button == SquareWave) test = std::make_unique<TSqWaveMCLR>(owner_.Drivers(), Sinks());
    else test = std::make_unique<TSqWaveICD>(owner_.Drivers(), Sinks(), family_.testFamily);
  } catch (...) {
    // Without a test there is no second press to close the operation, so it must be closed here
    // before the exception goes on.
    owner_.EndOperation();
    throw;
  }
  owner_.KeepFrameButton(button);
}

// The order matters: after Join the worker can post nothing more, so the drain catches its last
// reports, and they are handled while the operation is still open.
void TInterfaceFrame::StopTest(std::unique_ptr<TSignalTest>& test) {
  test->RequestStop();
  plat::GetClock().SleepMs(1000);
  test->Join();
  test.reset();
  owner_.DrainWorkerCalls();
  owner_.EndOperation();
}

// ---- Erase and verify ----

std::vector<std::pair<std::string, std::vector<std::string>>> Tdelframe::Groups() const {
  return {{"Erase Options", {"Chip Erase", "Program Memory Erase", "Data EEPROM Erase"}},
          {"Verify Options", {"Chip Blank", "Program Memory Blank", "Data EEPROM Blank", "Verify Against File"}}};
}

// The erase modes do not follow the button order: the driver takes 0 for program memory, 1 for
// data EEPROM and 2 for the whole chip.
void Tdelframe::Click(int button) {
  switch (Button(button)) {
    case chiperasebut: return owner_.Operation([&] { Erase(2, "Chip erase complete"); });
    case progerasebut: return owner_.Operation([&] { Erase(0, "Program Memory Erased"); });
    case dateeerasebut: return owner_.Operation([&] { Erase(1, "Data EEPROM erased"); });
    default: return owner_.Operation([&] { Verify(button); });
  }
}

void Tdelframe::Erase(uint8_t mode, const char* status) {
  PascalText err;
  if (!owner_.Drivers().Dbg().DBG_ERASE_CHIP(mode, err.out(), PascalText::kCapacity))
    return DriverFailed(owner_, err.str());
  owner_.State().SetErrorText(status);
}

void Tdelframe::Verify(int button) {
  PascalText err;
  bool checked = false;
  if (button == SpeedButton1) {
    std::string file;
    // Cancelling the dialog leaves before any driver call, so the status text stays as it was.
    if (!owner_.AskOpenFile("Verify Hex file", file)) return;
    checked = owner_.Drivers().Dbg().DBG_VERIFY_HEX_FILE(PascalText(file).in(), &ReportProgress, err.out(),
                                                         PascalText::kCapacity);
  } else {
    // Maps the three blank buttons to areas 1 to 3: vprogmembut is 4 and vblankbutton is 3, which
    // gives area 2. The buttons must stay consecutive for this to hold.
    const uint8_t area = uint8_t(button - vblankbutton + 1);
    checked = owner_.Drivers().Dbg().DBG_VERIFY_BLANK(area, 1, &ReportProgress, err.out(), PascalText::kCapacity);
  }
  ProgressView().Finish();
  if (!checked) return DriverFailed(owner_, err.str());
  VerificationResults();
}

// The first call passes no buffer and only asks for the length, where 0 means nothing differed.
// The second call fetches the text itself.
void Tdelframe::VerificationResults() {
  uint32_t length = 0;
  uint8_t err[256] = {};
  auto& dbg = owner_.Drivers().Dbg();
  if (!dbg.DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &length, err)) return DriverFailed(owner_, FromPascal(err));
  if (length == 0) return owner_.State().SetErrorText("Verification 100% complete");
  owner_.State().SetErrorText("There were verification errors");
  // The extra zero byte keeps the report terminated even when the driver fills all `length` bytes.
  std::vector<char> report(length + 1, '\0');
  if (!dbg.DBG_GET_VERIFICATION_RESULTS(report.data(), int32_t(length), &length, err))
    return DriverFailed(owner_, FromPascal(err));
  ShowVerificationReport(report.data());
}

}  // namespace icd
