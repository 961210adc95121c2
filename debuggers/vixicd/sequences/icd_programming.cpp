// The programming operations: download, erase, verify and its report,
// blank check, configuration read, upload, checksum, the erase, program and
// burn modes, programming power and the target memory in programming mode.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "fmcicd.h"
#include "hex_text.h"
#include "hexfile.h"
#include "icd_bodies.h"
#include "icd_chip_bodies.h"
#include "icd_commands.h"
#include "icd_detect.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_getpic.h"
#include "icd_link.h"
#include "icd_loaders.h"
#include "icd_loading_utils.h"
#include "icd_results.h"
#include "icd_slots.h"
#include "icd_target.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sequence_bodies.h"
#include "session_state.h"

namespace icd {

namespace {

const char kNoTargetChipText[] = "Could not detect the target chip";

// Byte 137: zero when a debug request follows the loaded configuration;
// byte 139: non-zero when program mode 1 is available.
constexpr size_t kDebugFollowsConfig = 137;
constexpr size_t kProgramModeOne = 139;

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The part a program file names: the COFF header's processor, else the
// family line of a HEX file.
std::string PartNamedByFile(const std::string& fileName, bool& unreadableCoff) {
  unreadableCoff = false;
  const std::string extension = plat::UpperCase(std::filesystem::path(fileName).extension().string());
  if (extension == ".COF" || extension == ".O" || extension == ".OUT") {
    TCoff2 coff;
    try {
      coff.LoadFile(fileName);
    } catch (const std::exception&) {
    }
    if (!coff.Loaded()) {
      unreadableCoff = true;
      return std::string();
    }
    return coff.DeviceName();
  }
  return THEXLoader::ReadFamilyComment(fileName);
}

// Why a download found no chip: the unit's firmware may lack the family
// the file is for.
std::string NoChipReason(const std::string& fileName) {
  bool unreadableCoff = false;
  const std::string name = plat::UpperCase(PartNamedByFile(fileName, unreadableCoff));
  if (unreadableCoff) return "Error loading the COF file: " + fileName;
  int bit = Has(name, "PIC16") ? 0 : Has(name, "PIC18") ? 1 : Has(name, "DSPIC") ? 2 : -1;
  if (bit < 0) return kNoTargetChipText;
  try {
    if (CmdGetSupportedFamilies() & (1 << bit)) return kNoTargetChipText;
  } catch (const std::exception&) {
    return kNoTargetChipText;
  }
  return "The ICD cannot detect the target.\n\rIt may be that the firmware of the connected ICD does not support "
         "the \n\rtarget you are trying to program. Make sure you update to firmware that supports \n\r" +
         name.substr(0, 5) + " target chips.";
}

// The database record of a part a file names, by its exact name.
bool FindNamedPart(const std::string& name, kx::TDeviceFileRecord& record) {
  return !name.empty() && name[0] != '@' && name[0] != '#' && kx::FindDeviceRecord(name, record) &&
         plat::UpperCase(record.Name()) == name;
}

// A file whose closing lines do not name one part the database knows, or
// that names a part of another family than the target's (its words would
// be written in the wrong width): "" or the refusal, naming file and chip.
std::string WrongPartRefusal(const TFPIC& chip, const IFileLoader& loader) {
  const std::string fits = " and does not fit the " + chip.ChipName() + " on the target: nothing was written";
  const std::string file = plat::NameOf(loader.GetFileName());
  const std::vector<std::string>& closing = loader.ClosingComments();
  std::string named = plat::UpperCase(plat::Trim(loader.NamedPart()));
  kx::TDeviceFileRecord record;
  std::vector<std::string> parts;
  for (const std::string& line : closing)
    if (FindNamedPart(plat::UpperCase(line), record)) parts.push_back(plat::UpperCase(line));
  std::sort(parts.begin(), parts.end());
  parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
  if (parts.size() > 1)
    return "The file " + file + " names two parts, " + parts[0] + " and " + parts[1] + fits;
  // A comment line added after the part line is no part: the one closing
  // line that names a part is the file's.
  if (parts.size() == 1 && !FindNamedPart(named, record)) named = parts[0];
  // The compiler closes its files with the part line and a checksum line:
  // there the part line must name a part. Other writers' closing lines
  // need not name one.
  const bool compilerTrailer =
      std::any_of(closing.begin(), closing.end(), [](const std::string& line) { return kx::THexText::IsChecksumLine(line); });
  if (named.empty() && compilerTrailer)
    return "The file " + file + " has lost the part line before its checksum line" + fits;
  if (!FindNamedPart(named, record)) {
    if (!compilerTrailer) return std::string();
    return "The file " + file + " is for a " + named + ", a part unknown to the device database," + fits;
  }
  if (kx::TChipRecord(record).FamilyCode() == chip.Family()) return std::string();
  return "The file " + file + " is for a " + named + fits;
}

// Loads the file into the chip, from one read of it: "" or the reason it
// could not. A file for another part is refused whatever else it holds.
std::string LoadProgramFile(TFPIC& chip, const std::string& fileName) {
  IFileLoader* loader = TGetFileLoader::Instance().GetLoader(fileName);
  if (!loader) return "Unrecognized file format for file: " + fileName;
  const std::string loaded = chip.LoadFile(loader);
  const std::string refusal = WrongPartRefusal(chip, *loader);
  return refusal.empty() ? loaded : refusal;
}

// Programming mode on the current chip, taken without a detection: a
// forced part whose chip answers with another part's id is refused.
void RequireForcedPartAgrees() {
  const std::string mismatch = ForcedPartMismatch();
  if (!mismatch.empty()) Raise<EICDException>("nothing was done on the target: " + mismatch);
}

// Runs `work` on the detected chip; false with the failure's text.
template <typename F>
bool WithDetectedChip(const ErrText& err, F&& work) {
  try {
    ResyncUnit();
    TFPIC* chip = DetectTargetChip(true, err);
    if (!chip) return false;
    return work(*chip);
  } catch (const std::exception& e) {
    err.Set(e.what());
    return false;
  }
}

}  // namespace

namespace {

// The commands that leave the target's memories as they are: the unit's
// own questions, programming power and access, reads.
CodeSet ReadingCodes() {
  CodeSet codes;
  for (uint8_t code : {0x10, 0x15, 0x18, 0x1A, 0x1B, 0x34, 0x40, 0x41, 0x44, 0x46, 0x47}) codes.set(code);
  return codes;
}

// A failure's text and what it left on the target ("" when nothing); the
// note replaces the chip's own word on it.
std::string WithNote(std::string text, const char* note) {
  if (!*note) return text;
  const std::string chipsWord = "; the target does not hold the file";
  if (const size_t at = text.find(chipsWord); at != std::string::npos) text.erase(at, chipsWord.size());
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + "; " + note;
}

// Download steps 2 to 14: the file written (with the executive for a debug
// session) and programming power off; the chip, or none with the text.
TFPIC* WriteDownload(const std::string& fileName, uint8_t& debugRequest, TProgressCallback progress, uint8_t mode,
                     const ErrText& err) {
  PowerOffAtEnd powerOff;
  // What a failure leaves on the target, for its text.
  const char* written = "";
  try {
    ResyncUnit();
    if (TSlotLoader* loader = GetSlotLoader()) loader->InitMemSlot();
    const std::string mismatch = ForcedPartMismatch();
    if (!mismatch.empty()) {
      err.Set("The file " + plat::NameOf(fileName) + " was refused, nothing was written: " + mismatch);
      return nullptr;
    }
    TFPIC* chip = DetectTargetChip(true, err);
    if (!chip) {
      err.Set(NoChipReason(fileName));
      return nullptr;
    }
    std::string loadText = LoadProgramFile(*chip, fileName);
    if (!loadText.empty()) {
      err.Set(loadText);
      return nullptr;
    }
    const kx::TChipRecord& record = chip->ChipRecord();
    chip->MaskConfigBits();
    if (record.U8(kx::chip::kIcdId) != 0 && debugRequest != 1) chip->ApplyConfigBits();
    if (debugRequest == 1 && record.U8(kDebugFollowsConfig) == 0) debugRequest = chip->CheckConfigBits() ? 1 : 0;
    chip->SaveCalibration();
    chip->SaveCalibrationWord();
    TDebugCapable* debugChip = AsDebugCapable(chip);
    // Nothing is written for a debug session the part cannot have.
    if (debugRequest != 0 && debugChip) debugChip->RequireExecutive();
    written = "the target was erased and only partly written: download the file again";
    MarkSent();
    if (debugRequest != 0 && debugChip) {
      chip->Program(progress, true, true, 0, 50, 51, 98, true);
      debugChip->DownloadExecutive(progress, true, true, 99, 100, 99, 100);
      debugRequest = 1;
    } else {
      chip->ProgramChip(progress, true, mode != 0, true);
      debugRequest = 0;
    }
    written = "the memories were written, the configuration words not all: download the file again";
    chip->RestoreCalibrationWord();
    if (Setup().burnSerialPending)
      if (TSlotLoader* loader = GetSlotLoader()) loader->BurnSerialNumbers();
    chip->WriteConfiguration();
    written = "";
    // A write that did not stick is a failed download, not a success
    // with a report on the side.
    if (!VerificationResultsInstance().ReportText().empty())
      Raise<EICDMemoryVerifyFailed>(
          "The target does not hold the file: the verification results list the differences");
    powerOff.Now();
    return chip;
  } catch (const EICDVerifyCanceled& e) {
    err.Set(e.Message() + "; the memories were written but not verified, the configuration words were not written");
    return nullptr;
  } catch (const std::exception& e) {
    // Lost before the erase went out: the target is as it was.
    const bool untouched = *written && OnlySentSinceMark(ReadingCodes());
    err.Set(WithNote(e.what(), untouched ? "nothing was written" : written));
    return nullptr;
  }
}

// PIC18 parts debugged through firmware before 2.0 get the peripherals'
// halt bit (RAM 0xFD4 bit 6) as the settings ask; a failure leaves its
// text and the download stands.
void HaltPeripheralsOnOlderFirmware(TFPIC& chip, const ErrText& err) {
  if (!Has(chip.ChipName(), "PIC18") || Unit().firmwareMajor >= 2 ||
      (Link().icdType != kIcd && Link().icdType != kProductionProgrammer))
    return;
  uint8_t value = 0;
  if (!ReadTargetRam(0xFD4, 1, &value, err)) return;
  value = uint8_t(Setup().haltPeripherals ? value | 0x40 : value & ~0x40);
  WriteTargetRam(0xFD4, 1, &value, err);
}

}  // namespace

bool DownloadProgramFile(const std::string& fileName, uint8_t* debug, TProgressCallback progress, uint8_t mode,
                         const ErrText& err) {
  // The older ICD downloads through its text link.
  if (Link().icdType == kNoResponse) return McDownloadToTarget(fileName, debug, progress, err);
  uint8_t debugRequest = debug ? *debug : 0;
  VerificationResultsInstance().ClearProblems();
  TFPIC* chip = WriteDownload(fileName, debugRequest, progress, mode, err);
  if (!chip) return false;
  if (debug) *debug = debugRequest;
  if (debugRequest != 0) HaltPeripheralsOnOlderFirmware(*chip, err);
  return true;
}

bool EraseTarget(uint8_t mode, const ErrText& err) {
  PowerOffAtEnd powerOff;
  try {
    TFPIC* chip = DetectTargetChip(true, err);
    if (!chip) return false;
    const std::string name = chip->ChipName();
    const bool bandGap = name == "PIC12F675" || name == "PIC12F629" || name == "PIC16F676" || name == "PIC16F630";
    chip->SaveCalibrationWord();
    if (bandGap) chip->ReadConfigFromTarget();
    chip->BeforeRead(0);
    const bool wide = chip->Family() == kx::kFamilyPic24;
    if (mode == 2) CmdEraseTarget(2);
    if ((mode == 2 || mode == 0) && !wide) CmdEraseTarget(0);
    if ((mode == 2 || mode == 1) && !wide) CmdEraseTarget(1);
    chip->RestoreCalibrationWord();
    if (bandGap) chip->RestoreCalibration();
    return true;
  } catch (const EICDException& e) {
    err.Set("Could not erase the target: " + e.Message());
    return false;
  }
}

bool VerifyProgramFile(const std::string& fileName, TProgressCallback progress, const ErrText& err) {
  PowerOffAtEnd powerOff;
  return WithDetectedChip(err, [&](TFPIC& chip) {
    std::string loadText = LoadProgramFile(chip, fileName);
    if (!loadText.empty()) Raise<EICDException>(loadText);
    chip.ApplyConfigBits();
    chip.MaskConfigBits();
    chip.SaveCalibration();
    chip.VerifyChip(progress, true, true, true);
    return true;
  });
}

bool CopyVerificationReport(char* buffer, int32_t size, uint32_t* length, const ErrText& err) {
  TVerificationResults& results = VerificationResultsInstance();
  const std::string report = results.ReportText();
  const uint32_t needed = report.empty() ? 0 : uint32_t(report.size() + 1);
  if (length) *length = needed;
  if (!buffer) return true;
  if (size < 0 || uint32_t(size) < needed) {
    err.Set("Internal memory error in function: GetVerificationResultsVIX");
    return false;
  }
  std::memcpy(buffer, report.c_str(), needed);
  results.ClearProblems();
  return true;
}

bool VerifyBlank(uint8_t area, uint8_t option, TProgressCallback progress, const ErrText& err) {
  PowerOffAtEnd powerOff;
  return WithDetectedChip(err, [&](TFPIC& chip) {
    if (area == 1) chip.PrepareBlankAll();
    if (area == 2) chip.PrepareBlankProgram();
    if (area == 3) chip.PrepareBlankData();
    chip.VerifyChip(progress, option != 0, true, true);
    return true;
  });
}

bool ReadConfiguration(uint8_t* hex, int32_t hexCapacity, uint8_t* description, int32_t descriptionCapacity,
                       const ErrText& err) {
  PowerOffAtEnd powerOff;
  return WithDetectedChip(err, [&](TFPIC& chip) {
    chip.ReadConfigFromTarget();
    const std::string& bytes = chip.configRecord.data;
    std::string hexText, words;
    for (size_t i = 0; i < bytes.size(); ++i) hexText += (i ? "\t" : "") + Format("%.2X", uint8_t(bytes[i]));
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const uint16_t word = uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
      words += DescribeConfigWord(chip.ChipRecord(), unsigned(i / 2 + 1), word);
    }
    std::replace(words.begin(), words.end(), ' ', '\t');
    WriteText(hex, hexCapacity, hexText.substr(0, 255));
    WriteText(description, descriptionCapacity, plat::Trim(words).substr(0, 255));
    return true;
  });
}

bool UploadTargetToFile(const std::string& fileName, TProgressCallback progress, const ErrText& err) {
  PowerOffAtEnd powerOff;
  return WithDetectedChip(err, [&](TFPIC& chip) {
    chip.imageName = plat::NameOf(fileName);
    chip.UploadChip(progress, true, true);
    chip.SaveUploadAsHex(fileName);
    return true;
  });
}

bool CalculateChecksum(uint16_t* checksum, TProgressCallback progress, const ErrText& err) {
  PowerOffAtEnd powerOff;
  return WithDetectedChip(err, [&](TFPIC& chip) {
    chip.imageName = "Checksum";
    chip.UploadChip(progress, true, false);
    if (checksum) *checksum = chip.Checksum();
    return true;
  });
}

std::string EraseModeRefusal(const kx::TChipRecord& record, uint8_t eraseMode, uint8_t programMode) {
  const char* kProgramModeText = "This program mode is not supported for this chip";
  const char* kEraseModeText = "This erase mode cannot be used with the programming mode selected";
  const uint8_t algorithm = record.U8(kx::chip::kProgramming);
  if (programMode == 1) {
    if ((record.U8(kProgramModeOne) == 0 && algorithm != 10) || Setup().jSeriesEntry || algorithm == 43)
      return kProgramModeText;
    if ((algorithm == 9 || algorithm == 28 || algorithm == 29) && eraseMode == 2) return kEraseModeText;
  } else if (programMode == 0) {
    if (eraseMode == 2) return kEraseModeText;
    if (algorithm == 10) return kProgramModeText;
  }
  return std::string();
}

bool SetEraseMode(uint8_t eraseMode, uint8_t programMode, const ErrText& err) {
  TFPIC* chip = CurrentTargetChip();
  if (!chip) return true;
  const std::string refusal = EraseModeRefusal(chip->ChipRecord(), eraseMode, programMode);
  if (!refusal.empty()) {
    err.Set(refusal);
    return false;
  }
  if (programMode > 1) return true;
  GetPicInstance().StoreProgramMode(programMode);
  GetPicInstance().StoreEraseMode(eraseMode);
  return true;
}

bool SetBurnMode(uint8_t mode) {
  GetPicInstance().StoreBurnMode(mode);
  return true;
}

bool SetProgrammingPower(bool on, const ErrText& err) {
  try {
    ResyncUnit();
    if (!on) {
      CmdProgrammingVoltageOff();
    } else if (Setup().jSeriesEntry) {
      CmdSetTargetRomAccess(3, 36, 0);
    } else {
      if (!Link().programmerBootloaderFlag) SelectProgrammingSupply(ReadUnitRevisionByte(), false);
      WaitWithMessages(500);
      CmdSetTargetRomAccess(1, 2, 0);
    }
    return true;
  } catch (const std::exception& e) {
    err.Set(e.what());
    return false;
  }
}

bool ReadTargetRom(uint8_t debug, int32_t address, int32_t count, uint8_t* buffer, const ErrText& err) {
  return OnCurrentChip(debug != 0, "Could not read target's ROM: ", err, [&](TFPIC& chip) {
    CheckBuffer(buffer, count);
    if (debug != 0) {
      // Through the running executive, as the host asks.
      AsDebugCapable(&chip)->ReadRomDebug(uint32_t(address), 2 * uint32_t(count), buffer);
      return true;
    }
    RequireForcedPartAgrees();
    chip.ReadRom(uint32_t(address), 2 * uint32_t(count), buffer);
    chip.ExitProgramMode();
    return true;
  });
}

bool WriteTargetRom(uint8_t debug, int32_t address, int32_t count, const uint8_t* data, const ErrText& err) {
  return OnCurrentChip(debug != 0, "Could not write to target's ROM: ", err, [&](TFPIC& chip) {
    CheckBuffer(data, count);
    if (debug != 0) {
      AsDebugCapable(&chip)->WriteRomDebug({uint32_t(address), std::string(reinterpret_cast<const char*>(data), size_t(count)), 0});
      return true;
    }
    RequireForcedPartAgrees();
    chip.WriteRom(nullptr, "", data, 2 * uint32_t(count), uint32_t(address));
    chip.ExitProgramMode();
    return true;
  });
}

bool ReadTargetEeprom(uint8_t debug, uint16_t address, uint16_t count, uint8_t* buffer, const ErrText& err) {
  return OnCurrentChip(debug != 0, "Could not read target's EEPROM: ", err, [&](TFPIC& chip) {
    CheckBuffer(buffer, count);
    if (debug == 0) {
      RequireForcedPartAgrees();
      chip.ReadEeprom(address, count, buffer);
      return true;
    }
    const memdata read = AsDebugCapable(&chip)->DebugReadData(address, count);
    std::copy_n(read.data.begin(), std::min<size_t>(count, read.data.size()), buffer);
    return true;
  });
}

bool WriteTargetEeprom(uint8_t debug, uint16_t address, uint16_t count, const uint8_t* data, const ErrText& err) {
  return OnCurrentChip(debug != 0, "Could not write to target's EEPROM: ", err, [&](TFPIC& chip) {
    CheckBuffer(data, count);
    if (debug != 0) {
      AsDebugCapable(&chip)->WriteEepromDebug({address, std::string(reinterpret_cast<const char*>(data), count), 0});
      return true;
    }
    RequireForcedPartAgrees();
    chip.WriteEeprom(nullptr, "", data, count, address);
    chip.ExitProgramMode();
    return true;
  });
}

bool ReadProgramRow(std::string& row, uint32_t address, uint32_t count, TFPIC& chip) {
  row.assign(count, '\0');
  uint32_t read = chip.ReadRom(address, count, reinterpret_cast<uint8_t*>(row.data()));
  row.resize(read);
  return read > 0;
}

}  // namespace icd
