/*
 * Drives the main window's behaviour without widgets: it connects to the unit, shows the outcome
 * in the panels and carries out the user's actions through the bound driver. Connect fills the
 * shared ConnectionInfo record; its FirmwareState then decides which controls are enabled, and its
 * PortName picks the settings section for the target state. Handlers that talk to the unit mostly
 * run inside Operation, which disables the controls and afterwards sets them again from that
 * record. Visible changes end in Changed, so the hook can redraw from the window's fields. The
 * listener methods at the end carry target state and saved settings into those fields and back.
 */
#include "controlwnd.h"

#include "connection.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "firmwarefinder.h"
#include "fwarchiveaccess.h"
#include "icdmessages.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "progressview.h"
#include "targetloadsup.h"
#include "teskhelp.h"
#include "utility.h"

namespace icd {

namespace {

const char* const kPathsSection = "ICD Paths";
const char* const kRecentSection = "ICDMRU";
const char* const kTargetSection = "TargetSettings";
const char* const kReloadHint =
    "Current VIX firmware needs reloading. Use Update ICD F/W button to reload the latest firmware";

// Searches in upper-cased copies but cuts from the original, so the text around a match keeps its
// case. The search goes on behind each match in the source, so an inserted value is never searched
// itself. The key must not be empty, because the loop advances by its length.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& key, const std::string& value) {
  std::string result;
  const std::string upper = plat::UpperCase(text), upperKey = plat::UpperCase(key);
  size_t from = 0;
  for (size_t at; (at = upper.find(upperKey, from)) != std::string::npos; from = at + key.size())
    result += text.substr(from, at - from) + value;
  return result + text.substr(from);
}

std::string DefaultPicture() { return kx::GetCaldraDir() + "spbu.bmp"; }

}  // namespace

std::string IcdTypeText(const std::string& firmwareText, bool revisionRead, uint8_t revision, bool production,
                        uint8_t families) {
  static const char* const kModels[] = {"Caldra",  "Caldra20", "Mirelo",   "Mirelo40",
                                        "CaldraA", "Caldra40", "Mirelo64", "???"};
  std::string text = firmwareText + (revisionRead ? " Rev #" + std::to_string(revision) : "");
  if (plat::StartsWithIgnoreCase(text, "VIX")) {
    text.erase(0, 3);
    // A byte shifted right by 5 gives 0 to 7, which matches the eight table entries. A revision
    // that could not be read counts as 0 and so shows the first model.
    if (!production) text = kModels[(revisionRead ? revision : 0) >> 5] + text;
    text = "VIX " + text;
  }
  return text + fw::SupportedTargetsText(families);
}

// Only a leading "COM" in capitals counts. An empty name falls into the second section.
std::string PortKindSection(const std::string& portName) {
  return portName.rfind("COM", 0) == 0 ? "RAZ-AZERID" : "VOZ-UZA";
}

TControlWindow::TControlWindow(TDriverLibraries& drivers, TTargetState& state, TConnectionSearch& search)
    : drivers_(drivers), state_(state), search_(search) {}

void TControlWindow::Changed() {
  if (hooks.changed) hooks.changed();
}

void TControlWindow::SetPanel(Panel panel, const std::string& text) {
  panels_[int(panel)] = text;
  Changed();
}

// The label is built anew from the message text each time, so the "%t" in state_ survives and a
// later value can be filled in again.
void TControlWindow::SetTargetsSupported(const std::string& value) {
  fwlabel_ = ReplaceIgnoringCase(state_.MessageText(), "%t", value);
  targetsSupported_ = value;
  Changed();
}

void TControlWindow::FormCreate() {
  caption_ = "ICD Control Program   V" + kx::GetExeVersionText();
  state_.SetRunning(false);
  const plat::IniFile settings(kx::GetSettingsFileName());
  dialogFolder_ = settings.ReadString(kPathsSection, "Last Path", kx::GetInstallDir());
  recent_.LoadFromIni(settings, kRecentSection);
  busy_ = false;
  idle_ = true;
  lastFile_.clear();
  // Without the default picture on disk picture_ stays as it is, so the window never names a file
  // that was missing when it was checked here.
  if (plat::FileExists(DefaultPicture())) picture_ = DefaultPicture();
  ModeOptionsChanged();
}

// Returns false without touching the panels when the search found nothing. Otherwise the firmware
// state picks one of three displays: full target details for kMakerFirmware, the firmware text
// alone for kMicrochipFirmware, and a request to reload for anything else. The port panel and the
// recent files are handled the same way for all three.
bool TControlWindow::Connect(bool useCommandLinePort) {
  Tconnectioninfo& info = ConnectionInfo();
  search_.RunConnection(useCommandLinePort ? portSpec : "?", info);
  if (!info.Connected) return false;
  if (info.FirmwareState == kMakerFirmware) {
    plat::IniFile settings(kx::GetSettingsFileName());
    // The section depends on the kind of port, so the settings can be loaded only after the search
    // has filled in PortName.
    state_.LoadSettings(settings, PortKindSection(info.PortName));
    SetPanel(Panel::Status, info.TargetName.empty() ? "Click Test Target" : info.TargetName);
    uint8_t revision = 0;
    PascalText err;
    // A failed read is not reported here; the ICDType text then just leaves out the revision
    // number.
    const bool read = drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity);
    SetPanel(Panel::ICDType, IcdTypeText(info.FirmwareText, read, revision, info.ProductionProgrammer, info.Families));
    const uint8_t f = info.Families;
    // Tested from the widest set down, since a narrower test would also match a wider set: 0x16
    // gives "All Targets", 0x06 gives "PIC16 and PIC18", 0x02 alone gives "PIC16".
    if ((f & 0x02) && (f & 0x04) && (f & 0x10)) SetTargetsSupported("All Targets");
    else if ((f & 0x02) && (f & 0x04)) SetTargetsSupported("PIC16 and PIC18");
    else if (f & 0x02) SetTargetsSupported("PIC16");
    else if (f & 0x04) SetTargetsSupported("PIC18");
    ApplyModesForTarget(drivers_, state_, info.TargetName);
  } else if (info.FirmwareState == kMicrochipFirmware) {
    SetPanel(Panel::ICDType, info.FirmwareText);
    SetPanel(Panel::Status, "");
  } else {
    fwlabel_.clear();
    SetPanel(Panel::ICDType, "VIX");
    SetPanel(Panel::Status, "Reload firmware");
  }
  const bool com = info.PortName.find("COM") != std::string::npos;
  // A serial unit shows its port, as in "COM3 - 115200"; a USB unit shows "USB - " and the speed,
  // without its name.
  SetPanel(Panel::COMM, (com ? info.PortName + " - " : "USB - ") + std::to_string(info.Speed));
  try {
    plat::IniFile settings(kx::GetSettingsFileName());
    recent_.SaveToIni(settings, kRecentSection);
  } catch (const plat::IniFileError&) {
    // The connection search has said that tesk.ini cannot be written.
  }
  return true;
}

bool TControlWindow::ConnectOrClose(bool useCommandLinePort) {
  if (Connect(useCommandLinePort)) return true;
  // ConfigureSerialPortClick comes here with busy_ set, and both CanClose and FormClose refuse
  // while it is.
  busy_ = false;
  if (hooks.closeWindow) hooks.closeWindow();
  return false;
}

// The hook replaces the whole operation, including the disabling of the controls. Otherwise the
// result leaves the lambda through a captured variable, because Operation returns nothing.
bool TControlWindow::DownloadFile(const std::string& file) {
  if (hooks.downloadFile) return hooks.downloadFile(file);
  bool programmed = false;
  Operation([&] { programmed = Download(file); });
  return programmed;
}

namespace {
// The columns of the driver's verification report lines.
const char kReportColumns[] = "Address\tRead\tExpected";
}  // namespace

// Runs the checks first (target, burn mode, ID code, voltage), each of which can end the download
// before the unit is written. Then it programs, reads the verification outcome, commits the ID
// code and reports. True means programmed with no differences found.
bool TControlWindow::Download(const std::string& file) {
  Tconnectioninfo& info = ConnectionInfo();
  TTargetLoader loader(drivers_, state_, search_.Unattended(), CommandLinePart(batchDeviceArgument));
  std::string target;
  if (!loader.CheckTargetBeforeDownload(file, info.FirmwareState == kMakerFirmware, target)) return false;
  PascalText err;
  if (!drivers_.Dbg().DBG_SET_BURN_MODE(state_.BurnMode, err.out(), PascalText::kCapacity)) {
    ShowSpecialMessage("ICD Error", err.str());
    state_.SetErrorText(err.str());
    return false;
  }
  // Recorded before the remaining checks, so EnableControls sees the new target even when one of
  // them stops the download.
  info.TargetName = target;
  ApplyModesForTarget(drivers_, state_, target);
  // Added before programming, so a file whose download fails is still offered among the recent
  // files.
  recent_.Add(file);
  TIdBurn burn;
  if (!loader.PrepareIdCode(file, burn)) return false;
  SetPanel(Panel::Status, target);
  if (!loader.CheckTargetVoltage(PanelText(Panel::ICDType), target)) return false;

  uint8_t debug = 0;
  loader.HandPowerToDownload();
  const bool downloaded = drivers_.Dbg().DBG_DOWNLOAD_TO_TARGET(PascalText(file).in(), &debug, &ReportProgress,
                                                                err.out(), PascalText::kCapacity);
  // Ends the progress display for success and failure alike, before a message box can appear.
  ProgressView().Finish();
  // The driver reports a download whose verification found differences as
  // a failure too; with a report the unit was programmed all the same.
  uint32_t length = 0;
  uint8_t reportErr[256] = {};
  // With no buffer this call only asks for the length of the report; the text itself is fetched by
  // the second call below.
  const bool reportRead = drivers_.Dbg().DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &length, reportErr);
  if (!downloaded && !(reportRead && length > 0)) {
    kx::ShowXMessageBox(err.str(), "ICD Error", 1);
    return false;
  }
  // The unit holds the serial number now, whatever the verification says.
  std::string burnError;
  // Comes before the reportRead check: returning earlier would leave a number that is already in
  // the unit uncommitted.
  const bool committed = burn.Commit(file, burnError);
  state_.SetRunning(false);
  if (!committed) {
    ShowSpecialMessage("ICD Error", burnError);
    return false;
  }
  if (!reportRead) {
    ShowSpecialMessage("ICD Error", FromPascal(reportErr));
    return false;
  }
  if (length == 0) {
    ApplyModesForTarget(drivers_, state_, target);
    // Also without the completion message the window says the outcome.
    SetPanel(Panel::Status, target.empty() ? "Download completed" : target + ": download completed");
    loader.ShowDownloadComplete();
    return true;
  }
  // The extra zero byte ends the text, because the string below is built up to the first zero.
  std::vector<char> report(length + 1, '\0');
  if (!drivers_.Dbg().DBG_GET_VERIFICATION_RESULTS(report.data(), int32_t(length), &length, reportErr)) {
    ShowSpecialMessage("ICD Error", FromPascal(reportErr));
    return false;
  }
  const std::string text(report.data());
  if (ErrorsToFile()) {
    kx::ShowXMessageBox("Verification errors", "ICD Error", 1);
    kx::ShowXMessageBox(std::string(kReportColumns) + "\r\n" + text, "ICD Error", 1);
  } else {
    ShowVerificationReport(text);
  }
  // Differences make the download count as failed, although the unit was programmed and the ID
  // code committed.
  return false;
}

// Leaves only BitBtn1 usable. busy_ keeps the window from closing and idle_ makes RunKeyAction
// swallow the keys, so both entrances are shut while the unit is in use.
void TControlWindow::DisableControls() {
  busy_ = true;
  idle_ = false;
  for (int i = 0; i < int(Control::Count); ++i) enabled_[i] = Control(i) == Control::BitBtn1;
  Changed();
}

void TControlWindow::EnableControls(bool showReloadHint) {
  // Starts from everything disabled, so each case below only has to name what it allows.
  DisableControls();
  const Tconnectioninfo& info = ConnectionInfo();
  auto enable = [this](std::initializer_list<Control> controls) {
    for (Control c : controls) enabled_[int(c)] = true;
  };
  switch (info.FirmwareState) {
    case kMakerFirmware:
      for (bool& e : enabled_) e = true;
      if (info.TargetName == kMcp250xx) enabled_[int(Control::runprogram)] = false;
      break;
    case kMicrochipFirmware:
      enable({Control::configureserialport, Control::SpeedButton1, Control::downloadnewfirmware,
              Control::downloadtotarget});
      break;
    default:
      enable({Control::downloadnewfirmware, Control::configureserialport});
      // Shows the new controls before the message box. busy_ and idle_ are released only after the
      // box returns.
      Changed();
      if (showReloadHint) kx::ShowXMessageBox(kReloadHint, "ICD Error", 1);
      break;
  }
  busy_ = false;
  idle_ = true;
  Changed();
}

// Restores the controls even when the work throws, and then passes the exception on; otherwise the
// window would stay busy and could not be closed. The controls follow the firmware state as it is
// after the work, not before it.
template <typename F>
void TControlWindow::Operation(F&& work) {
  DisableControls();
  try {
    work();
  } catch (...) {
    EnableControls(true);
    throw;
  }
  EnableControls(true);
}

void TControlWindow::SaveTargetState() {
  plat::IniFile settings(kx::GetSettingsFileName());
  state_.SaveSettings(settings, PortKindSection(ConnectionInfo().PortName));
}

// busy_ is set and stays set, so a second call returns at once. A settings file that cannot be
// written is reported but does not keep the temporary files from being deleted or the driver from
// being disconnected.
void TControlWindow::FormClose() {
  if (busy_) return;
  busy_ = true;
  try {
    plat::IniFile settings(kx::GetSettingsFileName());
    recent_.SaveToIni(settings, kRecentSection);
    const std::string folder = plat::FolderOf(dialogFile_);
    // When no file was chosen in the dialog, the folder read at the start is written back
    // unchanged.
    settings.WriteString(kPathsSection, "Last Path", folder.empty() ? dialogFolder_ : folder);
    // The same condition under which Connect loads the target state, so defaults never loaded from
    // the section do not overwrite it.
    if (ConnectionInfo().FirmwareState == kMakerFirmware) SaveTargetState();
  } catch (const plat::IniFileError&) {
    kx::ShowXMessageBox(
        "Could not write to the ini file. Make sure " + kx::GetSettingsFileName() + " is not read-only.", "ICD Error",
        1);
  }
  fw::ArchiveAccess().DeleteTempFiles();
  if (drivers_.Bound()) {
    PascalText err;
    drivers_.Dbg().DBG_DISCONNECT(err.out(), PascalText::kCapacity);
  }
}

// ---- Handlers ----

void TControlWindow::DownloadToTargetClick() {
  kx::FileDialogRequest request;
  request.title = "Download To Target";
  request.filter =
      "COFF or HEX files (*.hex, *.cof, *.o, *.out, *.obj)|*.hex;*.cof;*.o;*.out;*.obj|COFF files (*.cof, *.o, "
      "*.out)|*.cof;*.o;*.out|Intel HEX files (*.hex, *.obj)|*.hex;*.obj|All Files|*";
  // The dialog starts from the file chosen last, or from the saved folder while none has been
  // chosen.
  std::string chosen = dialogFile_.empty() ? plat::WithTrailingSlash(dialogFolder_) : dialogFile_;
  if (kx::AskFileName(request, chosen)) {
    dialogFile_ = chosen;
    DownloadFile(chosen);
  }
  lastFile_ = dialogFile_;
}

void TControlWindow::DownloadLast() {
  if (lastFile_.empty()) DownloadToTargetClick();
  else DownloadFile(lastFile_);
}

void TControlWindow::DownloadRecent(const std::string& file) {
  DownloadFile(file);
  lastFile_ = file;
}

void TControlWindow::DownloadNewFirmwareClick() {
  if (hooks.updateFirmware) hooks.updateFirmware();
  else kx::ShowXMessageBox("The firmware update is not available in this build.", "ICD Error", 1);
}

void TControlWindow::ConfigureSerialPortClick() {
  try {
    // Saved first, while PortName still holds the old port. After Connect the name may lead to the
    // other section.
    SaveTargetState();
  } catch (const plat::IniFileError&) {
    // Connect reports an unwritable tesk.ini.
  }
  // Both outcomes clear this again: EnableControls after a connection, ConnectOrClose without one.
  busy_ = true;
  if (ConnectOrClose(false)) EnableControls(true);
}

// Success updates the record, the Status panel and the modes in either case. With reportResult
// false a failure changes nothing and shows nothing.
void TControlWindow::TestTarget(bool reportResult) {
  PascalText name, err;
  if (drivers_.Dbg().DBG_TEST_TARGET(name.out(), PascalText::kCapacity, err.out(), PascalText::kCapacity)) {
    ConnectionInfo().TargetName = name.str();
    SetPanel(Panel::Status, name.str());
    ApplyModesForTarget(drivers_, state_, name.str());
    if (reportResult) ShowPlainMessage("Target test passed");
    return;
  }
  if (!reportResult) return;
  OfferDiagnostics(err.str());
  SetPanel(Panel::Status, "Not Detected");
}

void TControlWindow::TestTargetClick() {
  Operation([this] { TestTarget(true); });
}

void TControlWindow::TestIcdClick() {
  Operation([this] {
    PascalText err;
    if (drivers_.Dbg().DBG_TEST_ICD(err.out(), PascalText::kCapacity)) ShowPlainMessage("ICD test passed");
    else ShowSpecialMessage("ICD Error", err.str());
  });
}

void TControlWindow::RunProgramClick() {
  Operation([this] {
    PascalText err;
    // Read once before the driver call, so the command and the new state agree: a running target
    // gets DBG_HALT and then SetRunning(false). When the driver fails, the state stays as it was.
    const bool halt = state_.Running();
    const bool done = halt ? drivers_.Dbg().DBG_HALT(err.out(), PascalText::kCapacity)
                           : drivers_.Dbg().DBG_RUN(err.out(), PascalText::kCapacity);
    if (done) state_.SetRunning(!halt);
    else ShowSpecialMessage("ICD Error", err.str());
  });
}

bool TControlWindow::SetJSeries(bool on) {
  PascalText err;
  if (drivers_.Dbg().DBG_SET18FJCHIP(on ? 1 : 0, err.out(), PascalText::kCapacity)) return true;
  ShowSpecialMessage("ICD Error", err.str());
  return false;
}

// The state changes only after the driver has accepted the type. The final Changed runs after a
// refusal too, so the window can go back to showing the type still in force.
void TControlWindow::TargetTypeClick(int item) {
  if (SetJSeries(item == 1)) {
    state_.SetTargetType(item == 1 ? 1 : 0);
    if (item == 1) {
      state_.SetProgramMode(false);
      state_.SetEraseMode(kBulkErase);
    }
  }
  Changed();
}

void TControlWindow::HelpClick() { kx::ShowHelpTopic("index", false); }

void TControlWindow::AdvancedClick() {
  Operation([this] {
    if (hooks.showAdvanced) hooks.showAdvanced();
    else kx::ShowXMessageBox("The advanced window is not available in this build.", "ICD Error", 1);
    DisableControls();
    // Tests quietly after the advanced window: a target that answers refreshes the name and modes,
    // while a failure leaves the Status panel alone.
    TestTarget(false);
  });
  busy_ = false;
}

void TControlWindow::ProductionTestExecute() {
  if (hooks.showProductionTest) hooks.showProductionTest();
  else kx::ShowXMessageBox("The production test is not available in this build.", "ICD Error", 1);
}

void TControlWindow::ConfigureClick() {
  if (hooks.editPictureSettings) hooks.editPictureSettings();
}

// True says that the handler was started, not that its work succeeded.
bool TControlWindow::RunKeyAction(KeyAction action) {
  if (!idle_) return false;
  switch (action) {
    case KeyAction::Download: DownloadToTargetClick(); break;
    case KeyAction::Run: RunProgramClick(); break;
    case KeyAction::Help: HelpClick(); break;
    case KeyAction::TargetTest: TestTargetClick(); break;
    case KeyAction::DownloadLast: DownloadLast(); break;
    case KeyAction::ProductionTest: ProductionTestExecute(); break;
  }
  return true;
}

void TControlWindow::Moved(int left, int top) {
  left_ = left;
  top_ = top;
}

// ---- Target state listener ----

void TControlWindow::RunningChanged(bool running) {
  running_ = running;
  Changed();
}

void TControlWindow::LoadSettings(plat::IniFile& settings, const std::string& section) {
  std::string picture = settings.ReadString(section, "BMP", DefaultPicture());
  // Covers a saved picture that has since been moved or deleted.
  if (!plat::FileExists(picture)) picture = DefaultPicture();
  state_.SetPictureFile(picture);
  state_.SetMessageVisible(settings.ReadBool(section, "Target Message Visible", true));
  state_.SetMessageText(settings.ReadString(section, "Target Message Text", kDefaultMessage));
  state_.SetMessagePosition(kMessageX, kMessageY);
  left_ = int(settings.ReadInteger(section, "Left", 208));
  top_ = int(settings.ReadInteger(section, "Top", 114));
  // This value lies in a section shared by both kinds of port, unlike the others here. The type is
  // taken over only when the driver accepts it, and an unknown word changes nothing.
  const std::string type = settings.ReadString(kTargetSection, "TargetType", "ttNormal");
  if (type == "ttNormal" && SetJSeries(false)) state_.SetTargetType(0);
  if (type == "ttJseries" && SetJSeries(true)) state_.SetTargetType(1);
  Changed();
}

void TControlWindow::SaveSettings(plat::IniFile& settings, const std::string& section) {
  settings.WriteString(section, "BMP", state_.PictureFile());
  settings.WriteInteger(section, "Target Message X", state_.MessageX());
  settings.WriteInteger(section, "Target Message Y", state_.MessageY());
  settings.WriteBool(section, "Target Message Visible", state_.MessageVisible());
  settings.WriteString(section, "Target Message Text", state_.MessageText());
  settings.WriteInteger(section, "Left", left_);
  settings.WriteInteger(section, "Top", top_);
  settings.WriteString(kTargetSection, "TargetType", state_.TargetType() == 1 ? "ttJseries" : "ttNormal");
}

// Writes the two panels directly instead of through SetPanel, so one Changed serves both.
void TControlWindow::ModeOptionsChanged() {
  const uint8_t erase = state_.EraseMode();
  panels_[int(Panel::EraseMode)] = erase == kBulkErase         ? "Bulk"
                                   : erase == kEraseWhenNeeded ? "When needed"
                                                               : "No Erase";
  panels_[int(Panel::ProgramMode)] = state_.ProgramModeNormal() ? "Normal" : "Fast";
  Changed();
}

// A missing file leaves the previous picture in place. Setting the same targets again rebuilds the
// label, in case the message text has changed.
void TControlWindow::PictureOptionsChanged() {
  if (plat::FileExists(state_.PictureFile())) picture_ = state_.PictureFile();
  SetTargetsSupported(targetsSupported_);
}

void TControlWindow::TargetTypeChanged() { Changed(); }

}  // namespace icd
