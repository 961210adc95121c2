// The debug and memory operations: reset into the debug executive, runs
// and steps with the executive's status byte, the stop of a run, program
// and data breakpoints, target RAM, the stacks, pending memory changes, the
// target's stream and the program-memory dump of the test aid.
#include "host_callbacks.h"
#include "icd_chip_bodies.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_exchange.h"
#include "icd_getpic.h"
#include "icd_slots.h"
#include "icd_target.h"
#include "icd_trace.h"
#include "platform/safe_file.h"

namespace icd {

// Carries out debug and memory requests on the current target chip and answers with a bool plus an
// error text. Runs, steps, breakpoint edits, memory and stack accesses hand a lambda to
// OnCurrentChip, which brings the unit in step, finds the chip and turns an exception into
// prefixed text. ResetTargetIntoDebug and DumpProgramMemory detect the chip themselves; the others
// need one already detected. Stopping a run and sending input go through CurrentDebugChip, which
// leaves the link alone. The chip object holds the shared state: its running flag, which decides
// whether the link may be resynchronised, and its breakpoint list.
const char kNoDebugSupportText[] =
    "There is no support for debugging the current target chip. Contact Vix to add this support";
const char kTargetRunningText[] = "The target is running";

namespace {

const char kNoChipText[] = "Could not detect target chip";
const char kNotDebuggingText[] = "The target chip does not support debugging";

// Dereferences without a check, so the chip must already be known as debug-capable: call it only
// in work passed to OnCurrentChip with needsDebug true.
TDebugCapable& Debugging(TFPIC& chip) { return *AsDebugCapable(&chip); }

// The register value of a run or step: the status byte, and on the 24-bit
// family a second read for the high byte.
uint16_t StatusValue(TDebugCapable& chip) {
  const memdata first = chip.ReadStatusByte();
  if (chip.Family() != kx::kFamilyPic24) return At(first.data, 0);
  const memdata second = chip.ReadStatusByte();
  // The low byte is byte 0 of the first read, the high byte is byte 1 of the second: 34 and 12 hex
  // give 1234 hex. The two reads must stay in this order.
  return uint16_t(At(first.data, 0) | At(second.data, 1) << 8);
}

// The end of program memory in the address units of breakpoints.
uint32_t ProgramUnits(const TFPIC& chip) {
  const uint32_t words = chip.ChipRecord().ProgramWords();
  const uint8_t family = chip.Family();
  // The result is one past the last valid address: 1000 hex words end at 2000 hex on the PIC18 and
  // PIC24 families, whose breakpoint addresses count two per word, and at 1000 hex on the rest.
  return family == kx::kFamilyPic18 || family == kx::kFamilyPic24 ? 2 * words : words;
}

std::string Hex8(int64_t address) { return Format("%.8x", unsigned(address)); }

// The current chip as a debug-capable one, without resynchronising the unit
// (a run may be waiting on the link); null with `noDebugText` or the
// no-chip text in `err`.
TDebugCapable* CurrentDebugChip(const ErrText& err, const char* noDebugText) {
  TFPIC* chip = CurrentTargetChip();
  if (!chip) {
    err.Set(kNoChipText);
    return nullptr;
  }
  TDebugCapable* d = AsDebugCapable(chip);
  if (!d) err.Set(noDebugText);
  return d;
}

}  // namespace

void PowerOffAtEnd::Now() {
  // Set before the switch-off, so that a failure thrown by it reaches the caller and the
  // destructor does not try a second time.
  done_ = true;
  if (TSlotLoader* loader = GetSlotLoader()) loader->PowerOffTarget();
  else CmdProgrammingVoltageOff();
}

PowerOffAtEnd::~PowerOffAtEnd() {
  if (done_) return;
  // A destructor that lets an exception out ends the program, so a failure here is swallowed; a
  // caller that needs to see it calls Now() first.
  try {
    Now();
  } catch (...) {
    // The operation's own outcome stands.
  }
}

bool TargetRunning() {
  const TDebugCapable* chip = AsDebugCapable(CurrentTargetChip());
  // Without a debug-capable current chip the answer is false, and OnCurrentChip then
  // resynchronises as for an idle target.
  return chip && chip->running;
}

void CheckBuffer(const void* buffer, int64_t count) {
  if (count < 0) Raise<EICDException>("Invalid count: " + std::to_string(count));
  // A null buffer with a count of zero passes, since nothing will be copied.
  if (count > 0 && !buffer) Raise<EICDException>("No buffer for the data");
}

// ---- reset, run, step, stop ----

bool ResetTargetIntoDebug(const ErrText& err) {
  TDebugCapable* chip = nullptr;
  try {
    ResyncUnit();
    TFPIC* detected = DetectTargetChip(true, err);
    if (!detected) {
      err.Set(kNoChipText);
      return false;
    }
    chip = AsDebugCapable(detected);
    if (!chip) {
      err.Set(kNoDebugSupportText);
      return false;
    }
    // Checked before StartDebug and inside the first try, so a failure here reads as not entering
    // debug mode and not as a target that failed to start.
    chip->RequireExecutive();
  } catch (const std::exception& e) {
    err.Set(std::string("Could not enter debug mode: ") + e.what());
    return false;
  }
  try {
    chip->StartDebug();
    return true;
  } catch (const std::exception& e) {
    // The fixed wording takes 199 of the 255 characters, so a message of up to 56 fits whole. A
    // longer one pushes the end of the advice out: 60 characters lose its last 4.
    err.Set((std::string("Could not start target: ") + e.what() + " Check the target oscillator and MCLR." +
             "Make sure the target clock match the clock fuse and that the target is oscillating." +
             "Use View | Valid fuses to find the correct clock fuse.")
                .substr(0, 255));
    return false;
  }
}

bool RunTargetToHalt(int32_t* address, uint16_t* reg, uint8_t* breakHit, uint8_t mode, const ErrText& err) {
  // The host may ask for a halt from its messages while the unit is still
  // being brought in step, before the run is under way.
  TDebugCapable* asked = AsDebugCapable(CurrentTargetChip());
  if (asked) asked->BeginRunRequest();
  const bool done = OnCurrentChip(true, "Could not run the target: ", err, [&](TFPIC& chip) {
    TDebugCapable& d = Debugging(chip);
    uint32_t stop = 0;
    const bool hit = d.Run(stop, mode);
    // The outputs are optional. Address and break flag are stored before the status read, so they
    // may already be filled when that read fails and the call returns false.
    if (address) *address = int32_t(stop);
    if (breakHit) *breakHit = hit ? 1 : 0;
    const uint16_t value = StatusValue(d);
    if (reg) *reg = value;
    return true;
  });
  // The chip object may have been replaced during the call, so the old pointer is compared with
  // the current one before it is used. This point is also reached when the run fails, because
  // OnCurrentChip turns the exception into false.
  if (asked && asked == AsDebugCapable(CurrentTargetChip())) asked->EndRunRequest();
  return done;
}

bool StepTarget(int32_t* address, uint16_t* reg, const ErrText& err) {
  return OnCurrentChip(true, "Could not single step the target: ", err, [&](TFPIC& chip) {
    TDebugCapable& d = Debugging(chip);
    const uint32_t pc = d.Step();
    if (address) *address = int32_t(pc);
    const uint16_t value = StatusValue(d);
    if (reg) *reg = value;
    return true;
  });
}

// No resynchronisation: a run may be waiting on the link.
bool StopTargetRun(const ErrText& err) {
  TDebugCapable* d = CurrentDebugChip(err, kNoDebugSupportText);
  if (!d) return false;
  try {
    // No stop address is returned here; the host gets it from the outputs of RunTargetToHalt.
    d->Halt();
    return true;
  } catch (const std::exception& e) {
    err.Set(std::string("Could not stop target: ") + e.what());
    return false;
  }
}

// ---- breakpoints ----

namespace {

// False with the capacity text when the chip's breakpoints are all used.
bool HasRoom(TDebugCapable& chip, const ErrText& err) {
  const int capacity = chip.MaxBreakpoints();
  // A capacity of -1 means no limit. With a capacity of 3, two set breakpoints leave room and
  // three do not; program and RAM breakpoints are both checked against this same count.
  if (capacity == -1 || int(chip.breakpoints.Count()) < capacity) return true;
  err.Set("The target chip does not support more than " + std::to_string(capacity) + " breakpoints");
  return false;
}

// The text of a breakpoint the chip refused to add.
std::string AddRefusal(int capacity, int64_t address) {
  const std::string text = "Could not add breakpoint address: " + Hex8(address);
  // The wording follows the capacity: a chip without a limit reports a failed memory change, a
  // chip with one breakpoint reports a duplicate, and others give the address alone.
  if (capacity == -1) return text + ", could not modify memory";
  if (capacity == 1) return text + " it is already set";
  return text;
}

// A breakpoint edit that writes program memory cannot cross a run.
bool RefusedWhileRunning(const TDebugCapable& chip, const ErrText& err) {
  // Chips that do not patch program memory pass, so their breakpoints can be edited while the
  // target runs.
  if (!TargetRunning() || !chip.PatchesBreakpoints()) return false;
  err.Set(kTargetRunningText);
  return true;
}

}  // namespace

bool AddBreakpointBody(int32_t address, uint8_t option1, uint8_t option2, const ErrText& err) {
  return OnCurrentChip(true, "Could not add breakpoint address: " + Hex8(address) + ", ", err, [&](TFPIC& chip) {
    TDebugCapable& d = Debugging(chip);
    if (!HasRoom(d, err) || RefusedWhileRunning(d, err)) return false;
    // The sign is tested before the cast, and the limit is exclusive: with 2000 hex units, 1FFF is
    // accepted and 2000 refused. A full chip is reported first, even for an address outside
    // memory.
    if (address < 0 || uint32_t(address) >= ProgramUnits(chip)) {
      err.Set("Could not add breakpoint address: " + Hex8(address) + ", it is outside program memory");
      return false;
    }
    if (d.AddBreakpoint(uint32_t(address), option1, option2)) return true;
    err.Set(AddRefusal(d.MaxBreakpoints(), address));
    return false;
  });
}

bool AddRamBreakpointBody(uint16_t address, const uint8_t (&options)[4], const ErrText& err) {
  return OnCurrentChip(true, "Could not add breakpoint address: " + Hex8(address) + ", ", err, [&](TFPIC& chip) {
    TDebugCapable& d = Debugging(chip);
    if (!HasRoom(d, err)) return false;
    if (d.AddRamBreakpoint(address, options)) return true;
    err.Set(AddRefusal(d.MaxBreakpoints(), address));
    return false;
  });
}

bool RemoveBreakpointBody(int32_t address, uint8_t option, const ErrText& err) {
  return OnCurrentChip(true, "Could not remove breakpoint address: " + Hex8(address) + ", ", err, [&](TFPIC& chip) {
    TDebugCapable& d = Debugging(chip);
    if (RefusedWhileRunning(d, err)) return false;
    // The address -1 stands for all breakpoints. The break mode is reset first, so if the chip
    // fails there the list is still intact.
    if (address == -1) {
      d.SetBreakMode(0);
      d.breakpoints.Clear();
      return true;
    }
    if (d.RemoveBreakpoint(uint32_t(address), option)) return true;
    if (d.MaxBreakpoints() == -1)
      err.Set("Could not remove breakpoint address: " + Hex8(address) + ", could not modify memory");
    else
      err.Set("Could not remove, breakpoint address: " + Hex8(address) + " was not set");
    return false;
  });
}

bool RemoveRamBreakpointBody(uint16_t address, uint8_t option, const ErrText& err) {
  return OnCurrentChip(true, "Could not remove ram breakpoint address: " + Hex8(address) + ", ", err,
                       [&](TFPIC& chip) {
                         if (Debugging(chip).RemoveRamBreakpoint(address, option)) return true;
                         err.Set("Could not remove ram breakpoint address: " + Hex8(address));
                         return false;
                       });
}

bool SetBreakModeBody(uint8_t mode, const ErrText& err) {
  // Stored before the chip is looked up, so the mode is kept even when there is no chip or the
  // chip refuses it.
  GetPicInstance().StoreBreakMode(mode);
  TFPIC* chip = CurrentTargetChip();
  if (!chip) {
    err.Set("Could not detect target");
    return false;
  }
  TDebugCapable* d = AsDebugCapable(chip);
  // A chip without debug support counts as success, as the mode has been stored.
  if (!d) return true;
  try {
    d->SetBreakMode(mode);
    // Recorded only after the chip took the mode, so after a failure the list keeps its former
    // value.
    d->breakpoints.breakMode = mode;
    return true;
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

// ---- memories ----

bool ReadTargetRam(uint16_t address, uint16_t count, uint8_t* buffer, const ErrText& err) {
  return OnCurrentChip(true, "Could not read from target's RAM: ", err, [&](TFPIC& chip) {
    CheckBuffer(buffer, count);
    Debugging(chip).ReadRam(address, count, buffer);
    return true;
  });
}

bool WriteTargetRam(uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err) {
  // Refused before OnCurrentChip, so nothing goes over a link on which a run waits. ReadTargetRam
  // has no such refusal.
  if (TargetRunning()) {
    err.Set(kTargetRunningText);
    return false;
  }
  return OnCurrentChip(true, "Could not write to target's RAM: ", err, [&](TFPIC& chip) {
    // Must come before the string is built, which would otherwise copy from a null pointer.
    CheckBuffer(data, count);
    Debugging(chip).WriteRam({address, std::string(reinterpret_cast<const char*>(data), count), 0});
    return true;
  });
}

bool GetValidRamMap(uint16_t address, uint16_t count, uint8_t* map, const ErrText& err) {
  return OnCurrentChip(true, "Could not get valid RAM: ", err, [&](TFPIC& chip) {
    CheckBuffer(map, count);
    // The sum is formed in 32 bits so that it cannot wrap. FFF0 hex with a count of 10 hex gives
    // 10000 and passes; a count of 11 hex is refused, naming FFF0 to 10000.
    if (uint32_t(address) + count > 0x10000)
      Raise<EICDException>(Format("the range %.4X to %.5X goes past the RAM's last address FFFF", unsigned(address),
                                  unsigned(address + count - 1)));
    Debugging(chip).ValidRam(address, count, map);
    return true;
  });
}

bool ModifyTargetRom(int32_t address, int32_t count, const uint8_t* data, const ErrText& err) {
  return OnCurrentChip(false, "Could not modify target's ROM: ", err, [&](TFPIC& chip) {
    // Refuses a negative count before the cast below, which would turn -1 into 4294967295. Debug
    // support is not required here.
    CheckBuffer(data, count);
    chip.ModifyRom(uint32_t(address), uint32_t(count), data);
    return true;
  });
}

bool ModifyTargetEeprom(uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err) {
  return OnCurrentChip(false, "Could not modify target's EEPROM: ", err, [&](TFPIC& chip) {
    CheckBuffer(data, count);
    chip.ModifyEeprom(address, count, data);
    return true;
  });
}

bool ReadHardwareStack(uint16_t start, uint16_t count, uint8_t* buffer, const ErrText& err) {
  return OnCurrentChip(false, "Could not read target stack: ", err, [&](TFPIC& chip) {
    CheckBuffer(buffer, count);
    chip.ReadStack(start, count, buffer);
    return true;
  });
}

bool WriteHardwareStack(uint16_t start, uint16_t count, const uint8_t* data, const ErrText& err) {
  // The prefix is empty, so the host sees the failure's own message alone.
  return OnCurrentChip(false, "", err, [&](TFPIC& chip) {
    CheckBuffer(data, count);
    chip.WriteStack(start, count, data);
    return true;
  });
}

bool ReadTargetStack(uint16_t* depth, uint8_t* buffer, const ErrText& err) {
  return OnCurrentChip(
      true, "Could not read target stack: ", err,
      [&](TFPIC& chip) {
        // The chip is given no size, so the caller's buffer must have room for as much of the
        // stack as it delivers; the returned count tells how much that was.
        const uint16_t count = Debugging(chip).ReadSoftwareStack(buffer);
        if (depth) *depth = count;
        return true;
      },
      kNotDebuggingText);
}

// ---- the target's stream ----

bool SetTargetOutputCallback(TTargetOutputCallback callback) {
  if (!IcdTypeUsesPackets()) return false;
  // Chips selected later take it too.
  Callbacks().targetOutput = callback;
  TFPIC* chip = CurrentTargetChip();
  // False here does not mean the callback was dropped: it is already stored for later chips. Only
  // a unit without packets returns before storing it.
  if (!chip) return false;
  if (TDebugCapable* d = AsDebugCapable(chip)) d->SetOutputMode(callback);
  return true;
}

bool SendTargetInput(uint8_t character, const ErrText& err) {
  // Skips the resynchronisation, so a character can be sent while a run waits on the link.
  TDebugCapable* d = CurrentDebugChip(err, kNotDebuggingText);
  if (!d) return false;
  d->SendTargetInput(character);
  return true;
}

// ---- the program-memory dump ----

namespace {

// A text file whose byte writes come out as two upper-case hex digits and
// a blank each.
// The dump's text, written whole once every row is read.
class ThexTextFile {
 public:
  void WriteText(const std::string& text) { text_ += text; }
  void WriteLineEnd() { text_ += "\r\n"; }
  void Write(const std::string& bytes) {
    // The cast keeps a byte above 7F from being sign-extended: 0A and FF come out as "0A FF " and
    // not with FFFFFFFF.
    for (char b : bytes) text_ += Format("%.2X ", uint8_t(b));
  }
  bool Save(const std::string& path, std::string& error) const { return plat::WriteFileAtomically(path, text_, error); }

 private:
  std::string text_;
};

constexpr uint32_t kDumpRow = 32;  // program-memory units a line
constexpr int kRowTries = 3;

void LogDumpFailure(const std::string& what) { LogLine("dbg_test_read_prog_data: " + what); }

}  // namespace

// Nothing is returned, so failures show only in the log or as marked rows. The file is not touched
// when resynchronising or detection fails.
void DumpProgramMemory(int32_t start, int32_t count, const std::string& fileName) {
  try {
    ResyncUnit();
  } catch (const std::exception& e) {
    return LogDumpFailure(e.what());
  }
  // Declared before the detection, so that each return from here on switches the power off; a
  // failed resynchronisation leaves before it and sends nothing more.
  PowerOffAtEnd powerOff;
  TFPIC* chip = nullptr;
  try {
    chip = DetectTargetChip(true, ErrText{});
  } catch (const std::exception& e) {
    return LogDumpFailure(e.what());
  }
  if (!chip) return;
  ThexTextFile file;
  // A negative count dumps nothing (as an unsigned end it would be ~4G units away).
  const uint32_t first = uint32_t(start), end = first + uint32_t(std::max(count, 0));
  const uint32_t rowBytes = chip->ToByteAddress(kDumpRow);
  // The second condition stops the loop when the address wraps: from FFFFFFE0 hex the next row
  // would be 0, which is below the start.
  for (uint32_t a = first; a < end && a >= first; a += kDumpRow) {
    file.WriteText(Format("%.8X:\t", a));
    std::string row;
    bool read = false;
    // A false result and an exception each use up one try, but only the exception is logged.
    for (int attempt = 0; attempt < kRowTries && !read; ++attempt) {
      try {
        read = ReadProgramRow(row, a, rowBytes, *chip);
      } catch (const std::exception& e) {
        LogDumpFailure(e.what());
      }
    }
    // An unreadable row is marked in the text and the dump goes on with the next one, so each
    // address keeps its own line.
    if (read) file.Write(row);
    else file.WriteText("******* Read Failed");
    file.WriteLineEnd();
  }
  std::string error;
  if (!file.Save(fileName, error)) LogDumpFailure(error);
}

}  // namespace icd
