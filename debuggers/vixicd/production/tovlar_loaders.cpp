/*
 * Builds the slot and gang devices on top of the command interfaces: selecting memory slots,
 * updating firmware, serial numbers, self-tests and slave status. TmemSlotsDev owns the command
 * interface and supplies the common steps; TLoaderBase adds the kept memory-slot and serial
 * records and the recovery of a silent unit. TGangLoader overrides the parts that must treat
 * several slaves at once. SetMemSlot sets the mode on which the later steps depend, and
 * Resynchronize replays the kept record after a reset. MakeSlotLoader picks the class by device
 * type, once RegisterSlotLoaders has installed it.
 */
#include "tovlar_loaders.h"
#include "session_state.h"

#include <cstring>

#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_chip.h"
#include "icd_commands.h"
#include "icd_detect.h"
#include "icd_errors.h"
#include "icd_host.h"
#include "icd_loading_utils.h"
#include "icd_target.h"
#include "icd_trace.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace icd {

namespace {
// The zero fill leaves `valid` at 0, so until a host supplies its record a new device starts in
// compatibility mode.
TSwSupportInfo DefaultSoftwareSupport() {
  TSwSupportInfo record;
  std::memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.hostVersion = 0x04000000;
  return record;
}

void ForgetSoftwareSupport() { SoftwareSupport() = DefaultSoftwareSupport(); }
}  // namespace

TSwSupportInfo& SoftwareSupport() {
  // Never destroyed: the library's stop runs after static destructors.
  static auto* info = new TSwSupportInfo(DefaultSoftwareSupport());
  AtDriverShutdown(ForgetSoftwareSupport);
  return *info;
}

namespace {

// Copies the bytes, since the offset need not be aligned. There is no bounds check: the caller
// guarantees four bytes from `at`.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The serial-number request: 33 entries of 28 bytes. Entry 0 holds the
// target address (byte 4) and the byte-memory flag (byte 8); entry i the
// length (byte 16) and the address (byte 20) of slot i's stored value;
// entry 32 the write length (byte 12), the stored kind (16), the output
// form (17) and the widen flag (18).
TSerialSettings ReadSerialRequest(const std::string& request) {
  constexpr size_t kEntry = 28, kMaxValue = 4096;
  TSerialSettings settings;
  settings.address = U32At(request, 4);
  settings.byteMemory = request[8] != 0;
  for (size_t i = 0; i < settings.slotValues.size(); ++i) {
    // For slot 2 the length is at 2 * 28 + 16 = 72 and the value's address at 76.
    uint32_t length = U32At(request, i * kEntry + 16);
    const char* value = nullptr;
    // The request holds a pointer into the caller's memory, and copying the request does not copy
    // the value. The value must still exist when the request is applied, which may be as late as
    // BurnSerialNumbers.
    std::memcpy(&value, request.data() + i * kEntry + 20, sizeof value);
    // A null pointer or a length above 4096 leaves the slot's value empty; nothing is cut to fit.
    if (value && length <= kMaxValue) settings.slotValues[i].assign(value, length);
  }
  const size_t last = 32 * kEntry;
  settings.writeLength = U32At(request, last + 12);
  settings.storedKind = uint8_t(request[last + 16]);
  settings.outputForm = uint8_t(request[last + 17]);
  settings.widen = request[last + 18] != 0;
  return settings;
}

// The converter's bytes for `slot` as the chip's pending change.
void PendSerialNumber(TFPIC& chip, const TSerialSettings& settings, uint8_t slot) {
  std::string bytes = TSerialNumConverter::MakeSerialData(settings, settings.outputForm, chip.ChipName(), slot);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (settings.byteMemory) chip.ModifyEeprom(settings.address, uint32_t(bytes.size()), data);
  else chip.ModifyRom(settings.address, uint32_t(bytes.size()), data);
}

// The mask covers eight slaves while a gang may report 32; higher indexes count as not enabled
// instead of shifting past the mask.
bool EnabledIn(uint8_t mask, uint32_t slave) { return slave < 8 && (mask >> slave) & 1; }

}  // namespace

// ---- TmemSlotsDev ----

TmemSlotsDev::TmemSlotsDev(std::unique_ptr<TChipCmdInterfaceBase> cmd) : cmd_(std::move(cmd)) {
  cmd_->logHook = [this](const std::string& text) { Log(text); };
  const TSwSupportInfo& info = SoftwareSupport();
  // Decided once, at construction: a support record that arrives later does not change this
  // device. Compatibility mode also rules out the master's boot loader, and with it
  // DownloadFirmware.
  if (!info.valid || !HasFeatureFlag(info)) {
    cmd_->SetCompatMode(true);
    Log("Maximum Compatability needed: " + plat::NameOf(plat::ExecutablePath()));
  }
}

void TmemSlotsDev::Log(const std::string& text) { LogLine(text); }

std::string TmemSlotsDev::GetDeviceInfo() {
  // Resets the unit just when no status frame has been read yet; otherwise the kept block is
  // returned without any traffic.
  if (!cmd_->statusRead) cmd_->Reset();
  return cmd_->statusBlock;
}

bool TmemSlotsDev::SelectSlot(intptr_t slot, std::string& text) {
  // The integer is the address of a memory-slot record. Driver exceptions raised while selecting
  // become `text` and false.
  const auto* record = reinterpret_cast<const uint8_t*>(slot);
  if (!record) {
    text = "No memory-slot record was given";
    return false;
  }
  try {
    return SetMemSlot(record);
  } catch (const EICDException& e) {
    text = e.Message();
    return false;
  }
}

void TmemSlotsDev::SetTargetAlgorithm(uint8_t family, uint8_t algorithm, uint8_t variant) {
  cmd_->SetTargetRomAccess(family, algorithm, variant);
  // The slots check their targets against the part the debugger supports.
  TFPIC* chip = CurrentTargetChip();
  // Without a chip record or with an ICD id of 0 there is nothing to check against, and the access
  // mode alone is set.
  if (!chip || !chip->HasChipRecord() || chip->ChipRecord().U8(kx::chip::kIcdId) == 0) return;
  const kx::TChipRecord& record = chip->ChipRecord();
  // One instruction word is three bytes on the PIC24 family and two elsewhere. Device id 0x1234
  // becomes 34 12, or 34 12 00 on PIC24, where the mask's third byte is 0 as well.
  const size_t width = record.FamilyCode() == kx::kFamilyPic24 ? 3 : 2;
  std::string id(256, '\0'), mask(256, '\0');
  const uint16_t deviceId = record.U16(kx::chip::kHwDeviceId), idMask = record.U16(kx::chip::kHwMask);
  id[0] = char(deviceId & 0xFF);
  id[1] = char(deviceId >> 8);
  mask[0] = char(idMask & 0xFF);
  mask[1] = char(idMask >> 8);
  TTargetChipInfo info{chip->deviceIdAddress, id.substr(0, width), mask.substr(0, width)};
  bool acknowledged = false;
  // The flag is not used further; on a gang in mode 0 the answer is kept in TargetChipMask, which
  // GetSlaveStatus reads.
  cmd_->SetTargetChip(info, acknowledged);
}

void TmemSlotsDev::TakeStatusFrame(const std::string& frame) {
  // Parsing comes first because it may still have to read the rest of the frame; the
  // acknowledgement closes the exchange.
  cmd_->ParseStatus(frame);
  cmd_->SendAck();
}

void TmemSlotsDev::PowerUp() {
  if (!Setup().jSeriesEntry) cmd_->PowerOn();
}

bool TmemSlotsDev::InfoValid() { return cmd_->RequestInfo()[kStatusValidAt] != 0; }

void TmemSlotsDev::UpdateFirmware(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) {
  DownloadFirmware(chip, progress, bootloaderImage);
}

void TmemSlotsDev::UpdateSlaveFirmware(uint8_t slaves, TFPIC& chip, TProgressCallback progress) {
  DownloadSlaveFirmware(slaves, chip, progress);
}

std::unique_ptr<TFPIC> TmemSlotsDev::SlaveChip() {
  auto chip = std::make_unique<TpicSlaveBootLoaderChip>();
  // The chip borrows the interface that this device owns, so it must not outlive the device.
  chip->SetCommandInterface(cmd_.get());
  return chip;
}

bool TmemSlotsDev::VerifiesTargets() { return false; }

bool TmemSlotsDev::VerifyTargetRecord(const memdata& expected, memdata& read, TFPIC& chip) {
  // Looks for the verify interface on the object itself: a device class that does not implement it
  // reports false.
  auto* verify = dynamic_cast<TSlotVerify*>(this);
  return verify && verify->VerifyRecord(expected.address, expected.data, &chip, read);
}

std::unique_ptr<TpicbootLoader> TmemSlotsDev::CreateMasterBootLoader() {
  if (cmd_->compatible) return nullptr;
  return std::make_unique<TPicMasterBootLoader>(*cmd_);
}

std::unique_ptr<TpicbootLoader> TmemSlotsDev::CreateSlaveBootLoader() {
  return std::make_unique<TpicSlaveBootLoader>(*cmd_);
}

void TmemSlotsDev::DownloadFirmware(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) {
  Log("Download Firmware...TSlotDevice");
  std::unique_ptr<TpicbootLoader> boot = CreateMasterBootLoader();
  // Without the master's boot loader nothing would be written: an update
  // that did not happen must not pass as done.
  if (!boot) Raise<EICDException>("The slot device's firmware cannot be reloaded for a host in compatibility mode");
  boot->Program(chip, progress, bootloaderImage);
}

void TmemSlotsDev::DownloadSlaveFirmware(uint8_t slaves, TFPIC& chip, TProgressCallback progress) {
  Log("Download Firmware Slave ... TSlotDevice");
  uint32_t present = cmd_->StatusSlaveCount();
  for (uint32_t i = 0; i < cmd_->StatusSlaveCount(); ++i) {
    std::string entry = cmd_->SlaveEntry(i);
    // Entries with 255 in both bytes 1 and 2 are not counted as present.
    if (uint8_t(entry[1]) == 255 && uint8_t(entry[2]) == 255) --present;
  }
  // Keeps the lowest `present` bits of the mask: three present give 255 >> 5 = 7, so a request for
  // 0A becomes 02. None present shifts all bits out, and more than eight yields 0 before the shift
  // count could wrap; both end in the exception.
  const uint8_t selected = present > 8 ? 0 : uint8_t(slaves & (255u >> (8 - present)));
  if (!selected) RaiseF<EICDException>("No slave of the mask %.2X is present", unsigned(slaves));
  std::unique_ptr<TpicbootLoader> boot = CreateSlaveBootLoader();
  boot->SetSlaveByte(selected);
  boot->Program(chip, progress, false);
}

void TmemSlotsDev::BaseProductionTest(const SelfTestArgs& args) {
  // The slot programmer's interface has no such hook, so the cast gives null there and nothing
  // happens.
  if (args.test != 255) return;
  if (auto* hook = dynamic_cast<TGangProductionHook*>(cmd_.get())) hook->ProductionTestHook();
}

// ---- TLoaderBase ----

std::string TLoaderBase::GetDeviceInfo() {
  std::string block = TmemSlotsDev::GetDeviceInfo();
  // A block can be kept without its valid mark, for instance when the reset brought no status
  // frame; the unit is then asked once more.
  if (block[kStatusValidAt] == 0) block = cmd_->RequestInfo();
  return block;
}

// Tries a plain status request first and goes through a full reset when that brings no frame.
// Exceptions from the restart reach the caller.
void TLoaderBase::Resynchronize() {
  const std::string kept = cmd_->statusBlock;
  // Cleared so that it tells afterwards whether this very request was answered.
  cmd_->statusRead = false;
  cmd_->RequestInfo();
  if (cmd_->statusRead) return;
  cmd_->statusBlock = kept;
  // Read before the reset, which sets the port to 19200. The old rate is negotiated again once the
  // firmware runs.
  const int32_t baud = DevicePort().Baud();
  ResetUnit(true);
  WaitWithMessages(100);
  StartUnitFirmware();
  WaitWithMessages(100);
  cmd_->RequestInfo();
  if (baud != 19200) CmdChangeBaudRate(uint32_t(baud), 1000);
  // Selects the slot again from the kept record. The call is virtual, so a gang restores its own
  // state along with the selection.
  SetMemSlot(reinterpret_cast<const uint8_t*>(memSlot_.data()));
}

// Kind 5 addresses slaves by the mask in `argument`, kind 0 the default slot, and kinds 1 to 4 are
// themselves memory-slot numbers: kind 3 becomes SetSlot(2, 3).
void TLoaderBase::SelectByRecord(uint8_t kind, uint8_t argument) {
  if (kind == 5) cmd_->SetSlot(0, argument);
  else if (kind == 0) cmd_->SetSlot(1, 0);
  else cmd_->SetSlot(2, kind);
}

bool TLoaderBase::SetMemSlot(const uint8_t* record) {
  Log("Set_mem_slot");
  // Checked before the record is stored, so a refused record leaves the previous selection in
  // force.
  if (record[4] > 5) RaiseF<EICDException>("The memory-slot record names slot kind %d; the kinds are 0 to 5", record[4]);
  memSlot_.assign(reinterpret_cast<const char*>(record), kMemorySlotRecordSize);
  SelectByRecord(SlotKind(), SlotArgument());
  Log("exit: set_mem_slot");
  return true;
}

void TLoaderBase::ResetUnit(bool sendAck) {
  lastStart_ = 0;
  Log("Reseting Tovlar ICD . . .");
  cmd_->Reset();
  if (!sendAck) return;
  Log("Sending Ack . . .");
  cmd_->SendAck();
  WaitWithMessages(200);
}

uint32_t TLoaderBase::StartUnitFirmware() {
  cmd_->StartFirmware();
  // Reached when StartFirmware did not raise; after a failed start lastStart_ keeps its old value.
  return lastStart_ = 1;
}

bool TLoaderBase::SetSerialRecord(const uint8_t* request, int32_t mode) {
  if (!request) return false;
  // The request is kept for BurnSerialNumbers. With mode 0 it is applied at once as a pending
  // change to the chip; other modes wait for that call.
  serialRequest_.assign(reinterpret_cast<const char*>(request), kSerialRequestSize);
  serialMode_ = mode;
  if (mode != 0) return true;
  Log("burntime to h/w");
  uint8_t mask = 0;
  return ApplySerialNumbers(serialRequest_, mask);
}

void TLoaderBase::BurnSerialNumbers() {
  Log("burntime to h/w");
  uint8_t mask = 0;
  if (!serialRequest_.empty()) ApplySerialNumbers(serialRequest_, mask);
}

bool TLoaderBase::ApplySerialNumbers(const std::string& request, uint8_t&) {
  TSerialSettings settings = ReadSerialRequest(request);
  // Mode 0 changes the chip's pending data on the host. In the other modes the unit burns the
  // number itself, and the mode's value goes along as `value`.
  if (serialMode_ == 0) {
    TFPIC* chip = CurrentTargetChip();
    if (!chip) return false;
    PendSerialNumber(*chip, settings, 0);
    return true;
  }
  long long number = 0;
  // Slot 0's value must read as a non-negative number, whatever its kind; otherwise nothing is
  // sent.
  if (!plat::ParseInteger(TSerialNumConverter::SerialToText(settings, 0), number) || number < 0) return false;
  TSerialBurn burn;
  burn.kind = settings.storedKind >= 2 ? 1 : 0;
  // First and last are equal, so the range holds a single number: a value of 1234 with mode 7
  // sends 1234, 1234 and 7.
  burn.first = burn.last = uint32_t(number);
  burn.value = uint32_t(serialMode_);
  cmd_->BurnSerial(burn);
  return true;
}

// ---- the slot programmer ----

TTovlar::TTovlar() : TLoaderBase(std::make_unique<TChipCmdInterface>()) {}

// ---- the gang programmer ----

TGangLoader::TGangLoader() : TLoaderBase(std::make_unique<TGangCmdInterface>()) {}

bool TGangLoader::SetMemSlot(const uint8_t* record) {
  Log("Set_mem_slot");
  const uint8_t kind = record[4], argument = record[5];
  if (kind > 5) RaiseF<EICDException>("The memory-slot record names slot kind %d; the kinds are 0 to 5", kind);
  memSlot_.assign(reinterpret_cast<const char*>(record), kMemorySlotRecordSize);
  gangState_ = kind;
  slaveByte_ = argument;
  // Unlike the base class, kind 0 passes the argument on, so the record can name one slave.
  // ProductionTest uses the same byte as its slave index.
  if (kind == 0) cmd_->SetSlot(1, argument);
  else SelectByRecord(kind, argument);
  Log("exit: set_mem_slot");
  return true;
}

void TGangLoader::InitMemSlot() {
  // Selecting comes first because InitSlot resets the results and lights the lamps from the
  // enabled mask that SetMemSlot has just set.
  SetMemSlot(reinterpret_cast<const uint8_t*>(memSlot_.data()));
  cmd_->InitSlot();
}

bool TGangLoader::VerifiesTargets() { return cmd_->slotMode == 0; }

// The return value says that the device handled the request; the outcome is in `passed`.
bool TGangLoader::RunProductionTest(SelfTestArgs& args, std::string& errorText, bool& passed) {
  passed = ProductionTest(args, errorText);
  return true;
}

bool TGangLoader::ProductionTest(SelfTestArgs& args, std::string& errorText) {
  // Limited to 31, so that the entry stays inside the status block's slave area whatever the
  // record's argument was.
  const uint32_t slave = std::min<uint32_t>(slaveByte_, kMaxGangSlaves - 1);
  const std::string entry = cmd_->SlaveEntry(slave);
  args.revision = uint8_t(entry[0]);
  // Bytes 3 and 4 of the entry are the version: 2 and 14 read as "2.14".
  args.firmwareVersion = std::to_string(uint8_t(entry[3])) + "." + std::to_string(uint8_t(entry[4]));
  bool passed = true;
  try {
    switch (args.test) {
      case 1:
        try {
          Resynchronize();
        } catch (const EICDException&) {
          errorText = "The device did not reset correctly";
          passed = false;
        }
        break;
      case 2: break;
      case 5: passed = TestVectors(args, errorText); break;
      case 6:
        // Nothing is measured here: args.vdd comes from the caller, and TestVectors is what fills
        // it, with the raw signal byte. On ReadVdd's scale 64 is about 3.92 and 95 about 5.83.
        if (args.vdd < 64 || args.vdd > 95) {
          errorText = "Analog input 0 (" + std::to_string(args.vdd) + ") was not in range";
          passed = false;
        }
        break;
      case 8: passed = MeasureSupplyCurrent(args, Build().SelfTest(), errorText); break;
      default: errorText.clear(); break;
    }
  } catch (const std::exception& e) {
    errorText = e.what();
    return false;
  }
  if (passed || args.test == 8) BaseProductionTest(args);
  return passed;
}

bool TGangLoader::TestVectors(SelfTestArgs& args, std::string& errorText) {
  const Ttestvalues vectors = InitProductionTestVectors();
  try {
    PowerUp();
    SetTargetAlgorithm(1, 2, 0);
    SleepPlain(1000);
    std::array<uint8_t, 5> signals = cmd_->ReportSignalStates();
    // Stored before the fixture is used, so the readings reach the caller even if a later step
    // fails.
    args.vdd = signals[3];
    args.vpp = signals[4];
  } catch (const EICDException& e) {
    errorText = "Could not set the programming voltage: " + e.Message();
    return false;
  }
  std::unique_ptr<TComPort> fixture = OpenFixturePort(kProductionTestsSection, 1);
  uint8_t revision = args.revision;
  // With no steps for this revision the loop is skipped and the test goes straight to switching
  // off.
  if (const std::vector<Ttestrec>* steps = vectors.Choose(revision)) {
    for (size_t i = 0; i < steps->size(); ++i) {
      const Ttestrec& step = (*steps)[i];
      CmdSetSignalStates(step.states);
      SleepPlain(500);
      fixture->WriteByte(revision);
      SleepPlain(500);
      // The answer in pieces, from its "*" on, every byte in the log.
      std::string held, log = std::to_string(i) + ":";
      const uint64_t start = DriverClock().NowMs();
      // A reply is five characters from its "*" on, gathered for at most about ten seconds. The
      // inner loop takes waiting bytes up to the number still missing.
      while (held.size() < 5 && DriverClock().NowMs() - start < 10000) {
        std::string piece = ReadFixtureReply(*fixture, 1, 2000, true);
        while (!piece.empty() && piece.size() < 5 - held.size() && fixture->HasData())
          piece += char(fixture->ReadByte());
        log += piece;
        held += piece;
        size_t star = held.find('*');
        // Drops everything before the "*", or all of it when there is none. After "x*A1" three
        // characters are held and two are still wanted; the dropped "x" remains in the log.
        held = star == std::string::npos ? std::string() : held.substr(star);
      }
      log += "\r\n   ";
      // Surplus bytes of this step must not be read as the next step's reply.
      fixture->PurgeInput();
      if (held == step.reply) continue;
      errorText = (held.empty() ? std::string("The test fixture did not provide enough data ")
                                : "The test fixture provided an incorrect response: " + held) +
                  " for test #" + std::to_string(i) + " the response should have been " + step.reply + " rev" +
                  std::to_string(revision) + " Data RCV = " + log;
      try {
        Log("Turn off programming voltage");
        CmdProgrammingVoltageOff();
      } catch (const std::exception&) {
        // The fixture's failure is the test's outcome.
      }
      return false;
    }
  }
  try {
    PowerOff();
  } catch (const EICDException& e) {
    errorText = "Could not turn off the programming voltage: " + e.Message();
    return false;
  }
  return true;
}

// Shows each colour on all slaves, then on one slave at a time, and ends with the lamps off. With
// four slaves the pauses add up to 3 * 250 + 8 * 500 + 250 = 5000 ms. True means that no step
// raised; the lamps are not read back.
bool TGangLoader::TestLeds(std::string& errorText) {
  try {
    Resynchronize();
    const uint32_t count = Gang().SlaveCount();
    auto show = [&](const std::vector<uint8_t>& values, uint64_t ms) {
      Gang().SetLeds(values);
      WaitWithMessages(ms);
    };
    for (uint8_t value : {2, 1, 0}) show(std::vector<uint8_t>(count, value), 250);
    for (uint8_t value : {2, 1}) {
      for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> values(count, 0);
        values[i] = value;
        show(values, 500);
      }
    }
    show(std::vector<uint8_t>(count, 0), 250);
    return true;
  } catch (const std::exception& e) {
    errorText = e.what();
    return false;
  }
}

// False stands for an absent answer as well as for an exception; errorText is set just for the
// latter.
bool TGangLoader::TestPresence(std::string& errorText) {
  try {
    Resynchronize();
    return Gang().CheckPresence();
  } catch (const std::exception& e) {
    errorText = e.what();
    return false;
  }
}

// Fills in the slave count and one code per possible slave. Mode 1 reports presence and enabling;
// other modes report the last run's results.
bool TGangLoader::GetSlaveStatus(TSlaveStatusRecord& record, int32_t mode) {
  std::memset(&record, 0, sizeof record);
  record.size = sizeof record;
  const TGangResults& gang = Gang();
  const uint32_t count = gang.SlaveCount();
  std::memcpy(record.status, &count, 4);
  uint8_t* codes = record.status + 4;
  const uint8_t enabled = gang.EnabledMask();
  if (mode == 1) {
    for (uint32_t i = 0; i < kMaxGangSlaves; ++i) {
      uint8_t state = gang.SlaveState(i);
      // A working slave that is not in the enabled mask is reported as 4.
      if (state == 1 && i < count) state = EnabledIn(enabled, i) ? 1 : 4;
      codes[i] = state;
    }
    return DownloadsRun();
  }
  // False here leaves the codes at zero, with the count already filled in.
  if (!DownloadsRun()) return false;
  for (uint32_t i = 0; i < kMaxGangSlaves; ++i) {
    uint8_t state = gang.SlaveState(i);
    if (state == 1 || EnabledIn(enabled, i)) {
      const uint8_t bit = uint8_t(i < 8 ? 1u << i : 0);
      // The first matching test wins: 7 no results yet, 4 not enabled, 9 chip check failed, then 1
      // or 3 by the verify bit if written, else 2 or 8 by the program bit. With four working
      // slaves, enabled and chip masks 0F, write 07, verify 05 and program FF, slaves 0 to 3 get
      // 1, 3, 1, 2.
      if (!gang.ResultsValid()) state = 7;
      else if (i >= count) {
      } else if (!EnabledIn(enabled, i)) state = 4;
      else if (!(gang.TargetChipMask() & bit)) state = 9;
      else if (gang.WriteMask() & bit) state = (gang.VerifyMask() & bit) ? 1 : 3;
      else state = (gang.ProgramMask() & bit) ? 2 : 8;
    }
    codes[i] = state;
  }
  return true;
}

void TGangLoader::DownloadFirmware(TFPIC& chip, TProgressCallback progress, bool bootloaderImage) {
  // Held false for the duration of the update and set again on both ways out, so a failed update
  // does not leave downloads blocked.
  downloadAllowed_ = false;
  try {
    TmemSlotsDev::DownloadFirmware(chip, progress, bootloaderImage);
  } catch (...) {
    downloadAllowed_ = true;
    throw;
  }
  downloadAllowed_ = true;
}

void TGangLoader::DownloadSlaveFirmware(uint8_t slaves, TFPIC& chip, TProgressCallback progress) {
  TGangCmdInterface& gang = Gang();
  const uint8_t enabled = gang.EnabledMask(), state = gangState_;
  auto restore = [&] {
    gang.SetEnabledMask(enabled);
    gangState_ = state;
  };
  gang.ResetResults();
  // During the update all eight mask bits count as enabled and the state is that of slave kind 5.
  // Both old values come back through restore(), after an exception too.
  gang.SetEnabledMask(255);
  gangState_ = 5;
  try {
    TmemSlotsDev::DownloadSlaveFirmware(slaves, chip, progress);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool TGangLoader::ApplySerialNumbers(const std::string& request, uint8_t& mask) {
  // Handling slave by slave applies to kind 5, the selection by mask; other kinds use the
  // single-number path.
  if (gangState_ != 5) return TLoaderBase::ApplySerialNumbers(request, mask);
  TFPIC* chip = CurrentTargetChip();
  if (!chip) return false;
  const TSerialSettings settings = ReadSerialRequest(request);
  TSlaveStatusRecord status;
  // The codes in mode 1 are filled in whatever the call returns, so its result is not needed.
  GetSlaveStatus(status, 1);
  mask = 0;
  for (uint32_t i = 0; i < Gang().SlaveCount() && i < settings.slotValues.size(); ++i) {
    const uint8_t state = status.status[4 + i];
    // Slaves that are not usable or have no value of their own are passed over without an error.
    if ((state != 1 && state != 7) || settings.slotValues[i].empty()) continue;
    // Addresses this one slave through the default mode, so after the loop the unit is no longer
    // in mask mode; SetMemSlot with the kept record selects it again.
    cmd_->SetSlot(1, uint8_t(i));
    PendSerialNumber(*chip, settings, uint8_t(i));
    // The returned mask has room for eight slaves; later ones get their number but no bit.
    if (i < 8) mask |= uint8_t(1u << i);
  }
  return true;
}

// ---- the factory ----

std::unique_ptr<TSlotLoader> MakeSlotLoader(uint8_t icdType) {
  if (icdType == kSlotProgrammer) return std::make_unique<TTovlar>();
  if (icdType == kGangProgrammer) return std::make_unique<TGangLoader>();
  // Other device types have no slot loader, and the caller has to expect null.
  return nullptr;
}

void RegisterSlotLoaders() { SetSlotLoaderFactory(MakeSlotLoader); }

}  // namespace icd
