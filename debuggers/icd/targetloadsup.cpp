/*
 * Takes a download through its checks: erase and program modes, the part the file is for, the
 * serial number to burn and the target voltage. The target check reads the file's header, applies
 * its settings to the shared state and keeps header and detected part, which the ID step reuses
 * for the same file. That step patches the number into the driver's image, and Commit counts it on
 * once programming is done. Most checks answer false to stop the download after showing their own
 * message. Batch runs replace questions by fixed answers or refusals.
 */
#include "targetloadsup.h"

#include <algorithm>
#include <cstdio>

#include "burncode.h"
#include "coff_dump_base.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "hex_text.h"
#include "icdmessages.h"
#include "kx_chipr.h"
#include "platform/text.h"
#include "targetstate.h"
#include "utility.h"

namespace icd {

const char* const kMcp250xx = "MCP250XX";

namespace {

constexpr uint8_t kYesNo = 8 | 4;
constexpr int kYes = 3;

bool SetDriverEraseMode(TDriverLibraries& drivers, uint8_t erase, bool normal, PascalText& err) {
  return drivers.Dbg().DBG_SET_ERASE_MODE(erase, normal ? 1 : 0, err.out(), PascalText::kCapacity);
}

bool HasText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  // The break goes in front of every line but the first, so an empty entry in the middle becomes a
  // blank line.
  for (const char* line : lines) text += std::string(text.empty() ? "" : "\n") + line;
  return text;
}

// The warning that code protection needs a 5 V bulk erase (its two places
// word the first line apart).
std::string BulkEraseWarning(const std::string& how) {
  const std::string first = "Code protect fuses can only be erased " + how + " bulk erase command.";
  // The list holds bare pointers, so the first line has to live in a local until the text is
  // joined.
  return Lines({"**WARNING**", first.c_str(), "Bulk erase command can only operate on targets with 5v VDD  ",
                "There may be problems erasing fuses if target VDD is less than 4.5V", "",
                "Do you want to continue anyway?"});
}

}  // namespace

// Both modes are passed by reference and come back as the pair the driver accepted. After a false
// return they hold the refused second pair and must not be stored.
bool SendModesWithFallback(TDriverLibraries& drivers, uint8_t& erase, bool& normal) {
  PascalText err;
  if (SetDriverEraseMode(drivers, erase, normal, err)) return true;
  // A refused "no erase" is retried as bulk erase in fast mode; any other erase mode is kept and
  // just the speed is flipped. The first refusal stays silent, and only the second one is shown.
  if (erase == kNoErase) {
    erase = kBulkErase;
    normal = false;
  } else {
    normal = !normal;
  }
  PascalText second;
  if (SetDriverEraseMode(drivers, erase, normal, second)) return true;
  ShowSpecialMessage("ICD Error", second.str());
  return false;
}

void ApplyTargetModes(TDriverLibraries& drivers, TTargetState& state) {
  uint8_t erase = state.EraseMode();
  bool normal = state.ProgramModeNormal();
  if (!SendModesWithFallback(drivers, erase, normal)) return;
  // The state is written only when the fallback changed something.
  if (erase == state.EraseMode() && normal == state.ProgramModeNormal()) return;
  state.SetEraseMode(erase);
  state.SetProgramMode(normal);
}

void ApplyModesForTarget(TDriverLibraries& drivers, TTargetState& state, const std::string& target) {
  if (target != kMcp250xx) {
    ApplyTargetModes(drivers, state);
    return;
  }
  // For this target the modes are set in the state alone, and the driver is not asked.
  state.SetProgramMode(false);
  state.SetEraseMode(kNoErase);
}

// A setting that is absent or has an unlisted value leaves the state as it was. The values are
// compared exactly, including upper case.
void ApplyHexSettings(const kx::THexCommentInfo& header, TTargetState& state) {
  std::string v;
  if (header.Setting("ERASEMODE", v)) {
    if (v == "BULK") state.SetEraseMode(kBulkErase);
    if (v == "NO") state.SetEraseMode(kNoErase);
    if (v == "LIMITED") state.SetEraseMode(kEraseWhenNeeded);
  }
  if (header.Setting("PROGRAMMODE", v)) {
    if (v == "NORMAL") state.SetProgramMode(true);
    if (v == "FAST") state.SetProgramMode(false);
  }
  if (header.Setting("BURNMODE", v)) {
    // Settings lines lose their blanks: "NO EEPROM" arrives as "NOEEPROM".
    if (v == "PROGRAM,DATA,CONFIG") state.BurnMode = kBurnAll;
    if (v == "NOEEPROM") state.BurnMode = kBurnProgram | kBurnConfiguration;
    if (v == "EEPROM") state.BurnMode = kBurnEeprom;
  }
  // Pairs each header key with the setter it drives, so another TRUE/FALSE setting needs just one
  // more row.
  const std::pair<const char*, void (TTargetState::*)(bool)> flags[] = {
      {"CPUWARN", &TTargetState::SetDriverWarnings},
      {"LOWVOLTWARN", &TTargetState::SetLowVoltageWarning},
      {"SHOWCOMPLETEMESSAGE", &TTargetState::SetShowCompleteMessage}};
  for (const auto& [key, set] : flags) {
    if (!header.Setting(key, v)) continue;
    if (v == "TRUE") (state.*set)(true);
    if (v == "FALSE") (state.*set)(false);
  }
}

bool IsUndetectablePart(const std::string& part) {
  static const char* const kParts[] = {"PIC16F83",  "PIC16F84",  "PIC10F200", "PIC10F202", "PIC10F204", "PIC10F206",
                                       "PIC16F54",  "PIC16F57",  "PIC16F59",  "PIC12F508", "PIC12F509", "PIC12F510",
                                       "PIC16F505", "PIC16F506", "PIC10F220", "PIC10F222"};
  for (const char* listed : kParts)
    if (part == listed) return true;
  // "PIC" has a C of its own and is cut from a copy first. PIC16C54 leaves "16C54", whose C marks
  // it as undetectable; PIC18F452 leaves "18F452", which has none.
  const size_t pic = part.find("PIC");
  return pic != std::string::npos && HasText(std::string(part).erase(pic, 3), "C");
}

// The high byte that turns a data byte into a RETLW instruction: 0x08 for 12-bit cores, 0x34 for
// 14-bit ones. The found record must also match by name, and a part without such a record gets
// 0x34.
uint8_t RetlwHighByte(const std::string& part) {
  kx::TDeviceFileRecord record;
  const bool found = kx::FindDeviceRecord(part, record) && plat::EqualsIgnoreCase(record.Name(), part);
  return found && kx::TChipRecord(record).FamilyCode() == kx::kFamily12Bit ? 0x08 : 0x34;
}

// Lays the ID out in field units, then emits one byte per unit for byte-wide memory or a low and
// high byte pair per unit otherwise. A size of zero or less gives an empty result.
std::vector<uint8_t> BuildIdBytes(const std::string& value, bool numeric, bool unicode, long long size, bool byteWide,
                                  uint8_t retlw) {
  const size_t units = size > 0 ? size_t(size) : 0;
  // The field's unit values, and how many of them are RETLW words.
  std::string field;
  size_t retlwUnits = units;
  if (numeric) {
    long long number = 0;
    plat::ParseInteger(value, number);
    field.assign(units, '\0');
    // Lowest byte first, at most four units: 0x1234 in a field of three becomes 34 12 00.
    for (size_t i = 0; i < units && i < 4; ++i) field[i] = char(uint32_t(number) >> (8 * i));
    retlwUnits = std::min<size_t>(units, 4);
  } else {
    std::string text;
    for (char c : value) text += unicode ? std::string(1, c) + '\0' : std::string(1, c);
    // Text that is too long loses its start, so the running end of a serial number survives:
    // "12345" in three units becomes "345".
    if (text.size() > units) text.erase(0, text.size() - units);
    if (byteWide) {
      while (field.size() < units) field += unicode ? std::string("0\0", 2) : std::string("0");
      field.resize(units);
      // Byte-wide text is set to the right over "0" characters, so "42" in four units becomes
      // "0042". Word-wide text below starts at the left and is filled up with zero bytes.
      field.replace(units - text.size(), text.size(), text);
    } else {
      field = text;
      field.resize(units, '\0');
    }
  }
  if (byteWide) return std::vector<uint8_t>(field.begin(), field.end());
  std::vector<uint8_t> words;
  for (size_t i = 0; i < field.size(); ++i) {
    words.push_back(uint8_t(field[i]));
    // An "A" becomes 41 34 on a 14-bit part. In a numeric field the units past the fourth get a
    // zero high byte, as they carry no digit of the number.
    words.push_back(i < retlwUnits ? retlw : 0);
  }
  return words;
}

bool TIdBurn::Commit(const std::string& hexFile, std::string& error) {
  // No ID was patched in, so there is nothing to count or log.
  if (!active) return true;
  const bool counted = header.Advance(advanceWith, error);
  if (!counted) error = "The serial number " + value + " was programmed but could not be counted on: " + error;
  if (header.LogFile.empty()) return counted;
  // The log is written even when counting failed, because the unit already carries this number.
  // Both errors then end up in one text, and the result is false if either step failed.
  TBurnLog::Instance().SetFileName(header.LogFile);
  std::string logError;
  if (TBurnLog::Instance().Add(value, hexFile, logError)) return counted;
  error += std::string(counted ? "" : "\n") + "The serial number " + value + " is not in the burn log: " + logError;
  return false;
}

// ---- The checks ----

bool OfferDiagnostics(const std::string& driverText) {
  // Both branches end in false, so a caller can return this result directly as its refusal. When
  // errors go to a file the question is skipped and the text is reported instead.
  if (HasText(driverText, "Could not detect target") && !ErrorsToFile()) {
    if (kx::ShowXMessageBox("Target could not be detected. Would you like to run the hardware diagnostics",
                            "ICD Warning", kYesNo) == kYes)
      RunFullDiagnostic();
  } else {
    ShowSpecialMessage("ICD Error", driverText);
  }
  return false;
}

// Matches without regard to case but returns the database's spelling. Callers depend on that,
// since the undetectable list and the driver's target name are compared exactly. Empty means an
// unknown part.
std::string DatabasePartName(const std::string& typed) {
  std::string part;
  try {
    kx::ForEachDevice(
        [&](const kx::TChipRecord& record) {
          if (!plat::EqualsIgnoreCase(record.Name(), typed)) return true;
          part = record.Name();
          return false;
        },
        kx::kAllFamilies);
  } catch (const std::exception&) {
    part.clear();  // no readable device database: no part is known
  }
  return part;
}

namespace {

// DBG_FORCE_CHIP with a part the database knows; false with the driver's
// text shown.
bool ForcePart(TDriverLibraries& drivers, TTargetState& state, const std::string& part) {
  PascalText err;
  if (drivers.Dbg().DBG_FORCE_CHIP(PascalText(part).in(), err.out(), PascalText::kCapacity)) return true;
  ShowSpecialMessage("ICD Error", err.str());
  state.SetErrorText(err.str());
  return false;
}

}  // namespace

std::string CommandLinePart(const std::string& deviceArgument) {
  return deviceArgument.empty() ? std::string() : DatabasePartName(deviceArgument);
}

bool AssignNamedPart(TDriverLibraries& drivers, TTargetState& state, const std::string& part) {
  // Without a named part there is nothing to hold the target against.
  if (part.empty()) return true;
  // Such a part cannot be asked for its name, so it is forced on the driver instead of compared.
  if (IsUndetectablePart(part)) return ForcePart(drivers, state, part);
  PascalText name, err;
  if (!drivers.Dbg().DBG_GET_TARGET_NAME(name.out(), PascalText::kCapacity, 0, err.out(), PascalText::kCapacity))
    return OfferDiagnostics(err.str());
  if (name.str() == part) return true;
  ShowSpecialMessage("ICD Error", "The chip on the target is a " + name.str() + ", not the " + part +
                                      " the command line names: the target was not read");
  return false;
}

// The answer says whether the download may go on. With a user present it is true even after a
// "no", an unknown part or a refused assignment; in a batch run each failure stops the download.
bool TTargetLoader::AssignDevice(const std::string& codeTarget) {
  // A batch run assigns the file's part itself; the driver still refuses a
  // chip whose device id names another part.
  if (!unattended_ &&
      kx::ShowXMessageBox("The code's target cannot be automatically detected. Would you like to assign the device?",
                          "ICD", kYesNo) != kYes)
    return true;
  const std::string part = DatabasePartName(codeTarget);
  if (part.empty()) {
    if (unattended_) {
      ShowSpecialMessage("ICD Error", "Code's target not valid: " + codeTarget);
      return false;
    }
    kx::ShowXMessageBox("Code's target not valid", "ICD", 1);
    return true;
  }
  if (!ForcePart(drivers_, state_, part)) return !unattended_;
  if (unattended_)
    ShowStatusMessage("ICD", "The code's target " + part + " cannot be detected automatically: it is assigned");
  return true;
}

TTargetLoader::~TTargetLoader() {
  // Detection asks the driver with a flag that can leave the target powered, so the loader
  // switches the programming voltage off at the end of its life. A failure here has no one to go
  // to and is dropped.
  if (!powerKept_) return;
  PascalText err;
  drivers_.Dbg().DBG_SET_PROGRAMMING_VOLTAGE(0, err.out(), PascalText::kCapacity);
}

// Gives the part in `target`: the code's own name when it cannot be detected, the detected name
// after a detection, and empty when detection was not wanted. The file is read before the driver
// is asked, so a bad file is refused without touching the target.
bool TTargetLoader::CheckTargetBeforeDownload(const std::string& file, bool detect, std::string& target) {
  std::string codeTarget;
  const std::string lower = plat::LowerCase(file);
  // Whatever is neither .hex nor .obj is tried as COFF, and a failure there just leaves the code's
  // target unknown.
  if (!HasText(lower, ".hex") && !HasText(lower, ".obj")) {
    try {
      coff::TCoffBase coff;
      coff.LoadFile(file);
      codeTarget = coff.DeviceName();
    } catch (const std::exception&) {
      // Not readable as a COFF file: no code target.
    }
  } else {
    kx::THexCommentInfo header;
    // A file that cannot be read, or whose serial-number directive is
    // broken, has had its message: nothing is programmed.
    if (!header.LoadFromFile(file)) {
      // The directive's message was a notice; a batch run's error file
      // gets the outcome too (a file that cannot be read has said so there).
      kx::THexText readable;
      std::string unread;
      if (unattended_ && readable.Read(file, unread))
        ShowSpecialMessage("ICD Error", "The file " + file + " was not programmed: its ;BURNTIME line is not valid");
      return false;
    }
    ApplyHexSettings(header, state_);
    if (!header.GetComment().empty()) kx::ShowXMessageBox(header.GetComment(), "ICD", 1);
    codeTarget = header.GetTarget();
    // Kept for PrepareIdCode, which then needs no second read as long as it gets the same file
    // name.
    checkedFile_ = file;
    checkedHeader_ = header;
  }
  target.clear();
  if (!namedPart_.empty()) {
    // In a batch run the part named on the command line is the target's:
    // a file for another part is refused here, before anything is written.
    const std::string filePart = DatabasePartName(codeTarget);
    // A part the database does not know is compared by its raw text, so it still counts as a
    // mismatch. A file that names no part passes.
    if (!codeTarget.empty() && !plat::EqualsIgnoreCase(filePart.empty() ? codeTarget : filePart, namedPart_)) {
      ShowSpecialMessage("ICD Error", "The file " + file + " is for a " + codeTarget + ", but the command line names a " +
                                          namedPart_ + ": nothing was written");
      return false;
    }
    codeTarget = namedPart_;
  }
  // Stands before the detect test, so an undetectable part is assigned even when no detection was
  // asked for.
  if (IsUndetectablePart(codeTarget)) {
    target = codeTarget;
    return AssignDevice(codeTarget);
  }
  if (!detect) return true;
  PascalText name, err;
  powerKept_ = true;  // also after a failed detection, which leaves it as it was
  if (!drivers_.Dbg().DBG_GET_TARGET_NAME(name.out(), PascalText::kCapacity, 1, err.out(), PascalText::kCapacity))
    return OfferDiagnostics(err.str());
  target = detected_ = name.str();
  // The question needs two known names that differ; if either is empty there is nothing to
  // compare.
  if (codeTarget.empty() || target.empty() || codeTarget == target) return true;
  return kx::ShowXMessageBox("The detected target name: " + target + " does not match the code's target: " +
                                 codeTarget + ". Do you want to continue anyway?",
                             "ICD", kYesNo) == kYes;
}

// Returns true with an inactive burn when the file has no ID to write, and false when nothing may
// be programmed. It belongs after the target check, whose header and detected part it reuses.
bool TTargetLoader::PrepareIdCode(const std::string& file, TIdBurn& burn) {
  burn = TIdBurn();
  if (!HasText(plat::LowerCase(file), ".hex")) return true;
  kx::THexCommentInfo& header = burn.header;
  const bool checked = checkedHeader_ && checkedFile_ == file;
  if (checked) header = *checkedHeader_;
  else if (!header.LoadFromFile(file)) return false;
  if (!header.HasBurnInfo) return true;
  PascalText name, err;
  // The driver is asked for the name only when the target check did not already detect it for this
  // same file.
  if ((!checked || detected_.empty()) &&
      !drivers_.Dbg().DBG_GET_TARGET_NAME(name.out(), PascalText::kCapacity, 0, err.out(), PascalText::kCapacity))
    return OfferDiagnostics(err.str());
  const std::string part = checked && !detected_.empty() ? detected_ : name.str();
  // PIC18 program memory and EEPROM take the ID as plain bytes; other parts take it as RETLW
  // words.
  const bool byteWide = HasText(plat::UpperCase(part), "PIC18") || header.ToEeprom;

  header.LoadCurrentValue();
  const std::string current = header.CurrentValue;
  const bool usable = header.IsValidValue(current) && !current.empty();
  if (usable && (header.Prompt.empty() || unattended_)) {
    // Nobody is asked in a batch run: its prompt is a notice.
    if (!header.Prompt.empty())
      kx::ShowXMessageBox(header.Prompt + ": " + current + " (batch run: the stored value is burnt)", "ICD", 1);
    // advanceWith stays empty here: only a value typed by the user is handed on to Advance.
    burn.value = current;
  } else {
    std::string prompt = current.empty() ? "There is a missing or invalid ID code. Please provide one." : header.Prompt;
    if (!header.IsValidValue(current) && prompt.empty())
      prompt = "There is a problem with the ID please enter a new one";
    if (unattended_) {
      ShowSpecialMessage("ICD Error", "The file " + file + " was not programmed: " + prompt + " (batch run: nobody to ask)");
      return false;
    }
    // Free text is allowed only for a list file that is not marked numeric.
    const bool numbersOnly = header.NextKind != kx::THexCommentInfo::kListFile || header.Numeric;
    std::string entry = PromptBurnCode(prompt, current, numbersOnly);
    while (!header.IsValidValue(entry)) {
      kx::ShowXMessageBox("The ID code is too big for the memory location", "ICD Error", 1);
      // The rejected entry is offered again, so the user can shorten it instead of retyping it.
      entry = PromptBurnCode(prompt, entry, numbersOnly);
    }
    burn.value = burn.advanceWith = entry;
  }

  // A number that could not be counted on afterwards would go into the
  // next unit too: nothing is programmed unless its files can be written.
  std::string error;
  // Tested before the driver's image is changed, with the very log line that this number would
  // produce.
  if (!header.CanAdvance(error, TBurnLog::Line(burn.value, file))) {
    ShowSpecialMessage("ICD Error", "The serial number " + burn.value + " cannot be counted on: " + error);
    return false;
  }
  const std::vector<uint8_t> bytes =
      BuildIdBytes(burn.value, header.Numeric, header.Unicode, header.FieldSize(), byteWide, RetlwHighByte(part));
  // The two calls measure differently: EEPROM gets the field size, ROM the byte count, which is
  // double for RETLW words. Four units make 8 bytes there.
  const bool written =
      header.ToEeprom ? drivers_.Dbg().DBG_MODIFY_EEPROM(uint16_t(header.StartAddress), uint16_t(header.FieldSize()),
                                                         bytes.data(), err.out(), PascalText::kCapacity)
                      : drivers_.Dbg().DBG_MODIFY_ROM(int32_t(header.StartAddress), int32_t(bytes.size()), bytes.data(),
                                                      err.out(), PascalText::kCapacity);
  if (!written) {
    // Programming without the ID would burn a unit with a wrong serial number.
    ShowSpecialMessage("ICD Error", err.str());
    return false;
  }
  // Set only once the driver took the bytes, so Commit never counts on a number that was not
  // patched in.
  burn.active = true;
  return true;
}

bool TTargetLoader::CheckTargetVoltage(const std::string& icdType, const std::string& target) {
  const bool mirelo40 = HasText(plat::UpperCase(icdType), "MIRELO40");
  uint8_t revision = 0;
  PascalText err;
  // An unreadable revision counts as 0, so a MIRELO40 is then treated as an early board and the
  // warnings are shown.
  if (!drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity)) revision = 0;
  // Drops the kind bits: 0x43 becomes 3, which is no longer early, while 0x42 becomes 2 and is.
  revision &= 0x1F;
  if (!state_.LowVoltageWarning() || HasText(plat::UpperCase(target), "J")) return true;
  const bool early = mirelo40 && revision < 3;
  if (early && !ShowVoltageWarning(BulkEraseWarning("using"), "ICD Warning", state_)) return false;
  // Normal mode needs no look at the voltage; what follows concerns fast mode alone.
  if (state_.ProgramModeNormal()) return true;
  // An early board is warned about fast mode without a measurement, and its answer is final.
  if (early)
    return ShowVoltageWarning(
        Lines({"**WARNING**", "The current program mode is set to fast.", "Fast mode only works with 5V devices. ",
               "There may be problems programming target devices if target VDD is less than 4.5V",
               "Use the program modes option from the Advanced screen to change the mode to normal", "",
               "Do you want to continue anyway?"}),
        "ICD Warning", state_);
  double volts = 0;
  // A failed reading refuses the download rather than letting it go on at an unknown voltage.
  if (!drivers_.Dbg().DBG_READ_VDD(0, &volts, err.out(), PascalText::kCapacity)) {
    ShowSpecialMessage("ICD Error", err.str());
    return false;
  }
  if (volts >= 4.0) return true;
  if (!ShowVoltageWarning(BulkEraseWarning("at using"), "ICD Warning", state_)) return false;
  if (state_.ProgramModeNormal()) return true;
  char level[32];
  std::snprintf(level, sizeof level, "%.2f", volts);
  // Held in a local because the list below takes just its pointer; 3.3 volts ends the line with
  // "3.30".
  const std::string fastLine =
      std::string("Fast mode only works with 5V devices. The current voltage level is: ") + level;
  return ShowVoltageWarning(Lines({"**WARNING**", "The current program mode is set to fast.", fastLine.c_str(),
                                   "There may be problems programming target devices if you don't change it to normal "
                                   "mode.",
                                   "Use the program modes option from the Advanced screen to change the mode to normal",
                                   "", "Do you want to continue anyway?"}),
                            "ICD Warning", state_);
}

void TTargetLoader::ShowDownloadComplete() {
  if (state_.ShowCompleteMessage()) kx::ShowXMessageBox("Download completed. 100% success.", "ICD", 1);
}

}  // namespace icd
