// Updating the firmware of the attached unit or of one slave of a slot or
// gang programmer, in any state a session opening can leave the unit in.
#include <optional>

#include "dbg_api.h"
#include "export_bodies.h"
#include "export_frame.h"
#include "fmcicd.h"
#include "fvixicd.h"
#include "hexfile.h"
#include "icd_bodies.h"
#include "icd_build.h"
#include "icd_commands.h"
#include "icd_errors.h"
#include "icd_getpic.h"
#include "icd_host.h"
#include "icd_link.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "session_state.h"
#include "tovlar_boot.h"
#include "tovlar_loaders.h"

namespace icd {

namespace {

const char kNotSupported[] = "The current device does not support this operation";
const char kBootloaderImage[] = "booload.hex";

bool IsBootloaderImage(const std::string& fileName) {
  return plat::LowerCase(plat::NameOf(fileName)) == kBootloaderImage;
}

// Whether the file's last line names a PIC18 part; none when the file
// cannot be read.
std::optional<bool> Pic18Image(const std::string& fileName) {
  std::string text, error;
  if (!plat::ReadWholeFile(fileName, text, error)) return std::nullopt;
  std::string trimmed = plat::Trim(text);
  size_t lastBreak = trimmed.find_last_of("\r\n");
  std::string last = lastBreak == std::string::npos ? trimmed : trimmed.substr(lastBreak + 1);
  return !trimmed.empty() && plat::UpperCase(last).find("PIC18") != std::string::npos;
}

// Resets the unit into its bootloader: the probe must see the bootloader's
// hello; one more try, then `failure`.
void ResetIntoBootloader(uint8_t (*probe)(), const char* failure) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    PulseUnitReset();
    WaitWithMessages(1000);
    try {
      probe();
      return;
    } catch (const EICDException&) {
    }
  }
  Raise<EICDVixBadRsp>(failure);
}

// A unit whose bootloader announced itself at identification is written
// through the bootloader; one that stays in its bootloader needs no reset.
void EnterUnitBootloader() {
  if (IcdTypeIsProgrammer() && Link().programmerBootloaderFlag)
    ResetIntoBootloader(ProbeProgrammerBootloader, "Cannot reset Brevan.");
  else if (Link().icdType == kIcd && Link().icdBootloaderFlag)
    ResetIntoBootloader(ProbeIcdBootloader, "Cannot reset ICD.");
}

void StartNewFirmware() {
  bool programmerOrBoot = IcdTypeIsProgrammer() || Link().icdType == kBootloaderRunning;
  if (programmerOrBoot && Link().programmerBootloaderFlag) {
    CmdStartFirmwareProgrammer();
    ResyncUnit();
  } else if ((Link().icdType == kIcd || Link().icdType == kBootloaderRunning) && Link().icdBootloaderFlag) {
    CmdStartFirmwareIcd();
    ResyncUnit();
  }
}

std::string BootloaderImagePath() { return plat::JoinPath(HostFolder(), kBootloaderImage); }

// A silent unit first gets the bootloader image, then a new session, then
// the file it was given. The nested exports take the busy flag themselves.
// A unit that stays silent through all that is not recovered a second time.
bool recovering = false;

bool RecoverWithBootloaderImage(const std::string& fileName, TProgressCallback progress, const ErrText& err) {
  recovering = true;
  uint8_t path[256];
  auto nested = [&](auto&& call) {
    ReleaseBusyFlag();
    bool result = call();
    TryTakeBusyFlag("DBG_UPDATE_FIRMWARE");
    return result;
  };
  WriteText(path, 255, BootloaderImagePath());
  bool result = nested([&] { return DBG_UPDATE_FIRMWARE(path, progress, err.buffer, err.capacity); });
  if (result) {
    WriteText(path, 255, Settings().settingsFilePath);
    bool session = nested([&] { return DBG_ESTABLISH_COMMUNICATION(path, err.buffer, err.capacity); });
    // The serial build gives up here with the opening's text; the USB
    // build tries the file all the same.
    result = session || !Build().RecoveryNeedsNewSession();
  }
  if (result) {
    WriteText(path, 255, fileName);
    result = nested([&] { return DBG_UPDATE_FIRMWARE(path, progress, err.buffer, err.capacity); });
  }
  recovering = false;
  return result;
}

// Loads the file into a firmware image object; "" or why it could not.
std::string LoadFirmware(TFPIC* chip, const std::string& fileName) {
  if (!chip) return kNotSupported;
  auto* packetUnit = dynamic_cast<TFVixICD*>(chip);
  auto* slave = dynamic_cast<TicdCmdChip*>(chip);
  if (packetUnit || slave) {
    std::optional<bool> pic18 = Pic18Image(fileName);
    if (!pic18) return "Could not open file: " + fileName;
    if (packetUnit) packetUnit->SetPic18Image(*pic18);
    if (slave) slave->SetPic18(*pic18);
  }
  std::string caption, error;
  chip->LoadHexFile(fileName, caption, error);
  // A file without a byte of firmware would "update" nothing.
  if (error.empty() && (packetUnit || slave) && chip->programImage.empty())
    error = "The file holds no firmware: " + fileName;
  return error;
}

// Step 2 of both updates: a unit that may have lost step is
// re-synchronised; false with the text when that fails.
bool ResyncBeforeUpdate(const ErrText& err) {
  uint8_t type = Link().icdType;
  if (type == kNoResponse || type == kBootloaderRunning) return true;
  try {
    ResyncUnit();
    return true;
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

}  // namespace

bool UpdateFirmwareBody(const std::string& fileName, TProgressCallback progress, const ErrText& err) {
  TSlotLoader* loader = GetSlotLoader();
  bool bootloaderImage = IsBootloaderImage(fileName);
  if (Link().icdType == kNoResponse) {
    McPrepareIcd();
    if (THEXLoader::HasFamilyComment(fileName) && !bootloaderImage && !recovering)
      return RecoverWithBootloaderImage(fileName, progress, err);
  }
  if (!ResyncBeforeUpdate(err)) return false;
  try {
    // The file is read before the unit leaves its firmware, so that a bad
    // file leaves the session as it was.
    TFPIC* chip = GetPicInstance().GetIcdChip(Link().icdType);
    std::string loadError = LoadFirmware(chip, fileName);
    // A file that could not be read must not pass as an update, also not
    // for a slot device.
    if (!chip || !loadError.empty()) {
      err.Set(loadError);
      return false;
    }
    if (loader) {
      loader->UpdateFirmware(*chip, progress, bootloaderImage);
      return true;
    }
    EnterUnitBootloader();
    chip->SplitMemoryBlocks(64);
    chip->TranslateAddresses();
    // The bootloader image is written and verified without a cancel.
    chip->ProgramChip(progress, !bootloaderImage, !bootloaderImage, true);
    StartNewFirmware();
    return true;
  } catch (const ESlaveFirmFirmwareNeedsReloading&) {
    err.Set("");
    return true;
  } catch (const EICDVerifyCanceled& e) {
    err.Set(e.Message() + "; the new firmware was written but not verified: update it again");
    return false;
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
}

bool UpdateSlaveFirmwareBody(const TSlaveFirmwareRecord& request, const ErrText& err) {
  TSlotLoader* loader = GetSlotLoader();
  std::string fileName = PascalText(&request.fileName.length);
  if (!loader) {
    err.Set(kNotSupported);
    return false;
  }
  if (!ResyncBeforeUpdate(err)) return false;
  auto* images = dynamic_cast<TSlaveImages*>(loader);
  std::unique_ptr<TFPIC> chip = images ? images->SlaveChip() : nullptr;
  std::string loadError = LoadFirmware(chip.get(), fileName);
  if (!loadError.empty()) {
    err.Set(loadError);
    return false;
  }
  try {
    loader->UpdateSlaveFirmware(request.slot, *chip, request.progress);
  } catch (const ESlaveFirmFirmwareNeedsReloading&) {
    err.Set("");
  } catch (const EICDException& e) {
    err.Set(e.Message());
    return false;
  }
  return true;
}

}  // namespace icd
