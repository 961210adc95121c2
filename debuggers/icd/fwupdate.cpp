/*
 * Carries a firmware update from the identification of the unit to the reconnection after the
 * transfer. Run saves the state, reconnects a unit with the maker's firmware and wraps Steps so
 * that controls and temporary files are restored even after an exception. Steps works out the kind
 * code, lets FirmwareSelection choose an image, checks that image against the unit and asks for
 * confirmation, and SendFirmware then hands it to the driver and reads the verification report.
 * The kind code links these stages: it filters the images offered and later decides whether the
 * chosen one fits.
 */
#include "fwupdate.h"

#include <exception>
#include <vector>

#include "connection.h"
#include "controlwnd.h"
#include "driverbinding.h"
#include "drivertext.h"
#include "firmwarefinder.h"
#include "fwarchiveaccess.h"
#include "fwselection.h"
#include "hexcommentinfo.h"
#include "icdmessages.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "progressview.h"
#include "targetstate.h"
#include "utility.h"
#include "versioncompare.h"

namespace icd {

namespace {

const char* const kWrongFile = "The hex file chosen is wrong for the ICD revision.";

// The image's own file name (an archive member's name for a member).
std::string ImageName(const std::string& reference) {
  // For "pack.fw|unit.hex" the name that counts is "unit.hex", not the archive's.
  return plat::NameOf(fw::IsArchiveReference(reference) ? fw::LastPart(reference) : reference);
}

bool Ask(const std::string& question, const std::string& caption) {
  return kx::ShowXMessageBox(question, caption, 8 | 4) == 3;  // Yes/No; Yes
}

}  // namespace

// An empty Message means the file is accepted. With AskInstead set, the message is a question the
// user may confirm; otherwise it is a refusal.
TFirmwareCheck CheckFirmwareFile(int kind, const std::string& fileName, bool newGeneration,
                                 bool unitHasMplabFirmware) {
  TFirmwareCheck check;
  // Units of the older generation are matched without their revision bits, so 0x63 is compared as
  // 0x60.
  if (!newGeneration) kind &= 0xE0;
  const fw::TFirmwareInfo info = fw::FirmwareFinder().ReadFirmwareInfo(fileName);
  if (unitHasMplabFirmware && !info.IsMakerImage) {
    check.Message = "The connected ICD has Microchip firmware. Please update to VIX firmware";
    return check;
  }
  // Legacy images are judged by file name, the others by the type list read from the image.
  if (info.IsLegacy) {
    if (!fw::LegacyNameFits(kind, ImageName(fileName), newGeneration)) {
      const std::string legacy = fw::LegacyFirmwareName(kind, newGeneration);
      check.Message = legacy.empty() ? kWrongFile : "The hex file chosen is wrong for the ICD revision, use: " + legacy;
    }
    // This replaces any message set just above. The image becomes a question for kinds whose top
    // three bits are zero, such as 0x00, and a refusal for the rest, such as 0x20.
    if (!newGeneration && plat::LowerCase(ImageName(fileName)) == "mpl876.hex") {
      check.AskInstead = (kind & 0xE0) == 0;
      check.Message = check.AskInstead
                          ? "You are about to download MPLAB firmware. This firmware is for use with MPLAB and will "
                            "not work with the VIX Debugger. *****NOTE: The MPLAB firmware can only connect at 19200 "
                            "or 57600 baud rates.***** Are you sure you want to continue?"
                          : "MPLAB firmware is not supported on this ICD.";
    }
    return check;
  }
  if (!fw::ListsKind(info.TypeList, kind)) check.Message = kWrongFile;
  return check;
}

// A failed read is not reported: it comes back as kUnknownKind and the driver's text is dropped.
int TFirmwareUpdate::ReadKind() {
  uint8_t revision = 0;
  PascalText err;
  return drivers_.Dbg().DBG_READ_REVISION(&revision, err.out(), PascalText::kCapacity) ? revision : fw::kUnknownKind;
}

bool TFirmwareUpdate::Run(bool unattended) {
  try {
    window_.SaveTargetState();
  } catch (const plat::IniFileError&) {
    // The connection reports an unwritable tesk.ini.
  }
  if (ConnectionInfo().FirmwareState == kMakerFirmware) {
    window_.DisableControls();
    if (!window_.ConnectOrClose(true)) return false;
  }
  window_.SetPanel(Panel::Status, "Updating firmware");
  bool updated = false;
  try {
    updated = Steps(unattended);
  } catch (const std::exception& e) {
    // An exception can leave the progress display open, so it is closed before the message
    // appears.
    ProgressView().Finish();
    kx::ShowXMessageBox(e.what(), "ICD Error", 1);
  }
  window_.EnableControls(false);
  // Has to wait until Steps is over, because the driver reads the image from the path that GetFile
  // returned.
  fw::ArchiveAccess().DeleteTempFiles();
  return updated;
}

bool TFirmwareUpdate::Steps(bool unattended) {
  const Tconnectioninfo& info = ConnectionInfo();
  // State and generation are copied, so the later steps keep using the values from before the
  // second reconnection.
  const uint8_t firmwareState = info.FirmwareState;
  const bool newGeneration = info.NewGeneration;
  // A unit with Microchip firmware is not asked for its revision at this point and starts as
  // unknown.
  int kind = firmwareState == kMicrochipFirmware ? fw::kUnknownKind : ReadKind();
  bool userChoseKind = false;
  if (!fw::RevisionKnown(kind) && !unattended) {
    if (firmwareState == kMicrochipFirmware) {
      kind = fw::kUnknownKind;
    } else {
      TIcdSelection selection;
      if (!Windows().ShowIcdSelection(selection)) return false;
      // Set for "Other" as well. The kind then stays as it was read, and the second read further
      // down is skipped.
      userChoseKind = true;
      if (selection.SelectedKind() != fw::kUnknownKind) kind = selection.SelectedKind();
    }
  }
  int options = unattended ? kOfferMaker | kOfferOther : kOfferMaker | kOfferMplab | kOfferOther;
  if (!fw::MplabCapable(kind) || !fw::FirmwareFinder().MplabFirmwareInstalled()) options &= ~kOfferMplab;
  // Placed after the MPLAB test, so that test still sees the unknown kind, while the image search
  // below works with 0.
  if (!unattended && firmwareState == kMicrochipFirmware && kind == fw::kUnknownKind) kind = 0;
  if (!newGeneration) kind &= 0xE0;

  std::vector<std::string> references, descriptions, latest;
  fw::FirmwareFinder().FirmwareForKind(kind, fw::kAllFamilies, references);
  fw::FirmwareFinder().DescribeList(references, descriptions);
  fw::FirmwareFinder().LatestPerFamily(kind, latest);
  std::vector<int> latestIndexes;
  // Turns the latest references into positions in `references`, the form UpdateVIXList expects.
  // One that is not in the list adds no position.
  for (const std::string& reference : latest)
    for (size_t i = 0; i < references.size(); ++i)
      if (references[i] == reference) latestIndexes.push_back(int(i));
  TFirmwareSelection& selection = FirmwareSelection();
  selection.UpdateVIXList(references, descriptions, latestIndexes);
  const int choice = selection.Choose(options, kind, unattended, newGeneration, state_.FirmwareChoice());
  std::string fileName;
  if (choice == kChoseMaker || choice == kChoseOther) fileName = selection.SelectedFile();
  if (choice == kChoseMplab) fileName = fw::FirmwareFinder().MplabFirmwarePath(kind);
  if (choice == kChoseNothing || fileName.empty()) {
    // Unattended, nobody saw the empty list: say why nothing was sent.
    if (unattended && references.empty()) {
      const std::string folder = fw::TFirmwareFinder::FirmwareFolder();
      kx::ShowXMessageBox("No firmware image for the connected unit was found in " + folder, "ICD Error", 1);
    }
    return false;
  }

  if (firmwareState == kMakerFirmware && !window_.ConnectOrClose(true)) return false;
  // The kind is read afresh after the reconnection unless the user named it. This drops the
  // masking done above, which CheckFirmwareFile repeats for itself.
  if (!userChoseKind) kind = ReadKind();
  const TFirmwareCheck check =
      CheckFirmwareFile(kind, fileName, newGeneration, !unattended && firmwareState == kMicrochipFirmware);
  if (!check.Message.empty()) {
    if (!check.AskInstead) {
      kx::ShowXMessageBox(check.Message, "ICD Error", 1);
      return false;
    }
    if (!Ask(check.Message, "ICD Error")) return false;
  }
  // From here on a real file path is needed, since the driver and the header reader do not take
  // "archive|member" references.
  const std::string path = fw::ArchiveAccess().GetFile(fileName);
  kx::THexCommentInfo header;
  header.LoadFromFile(path);
  if (!header.GetComment().empty() && !Ask(header.GetComment() + "\r\rAre you sure you want to continue?", "ICD"))
    return false;
  window_.SetPanel(Panel::Status, "Updating firmware");
  if (firmwareState != kMicrochipFirmware) window_.SetPanel(Panel::COMM, "19200");
  if (!unattended &&
      !Ask("Are you sure you want to update your firmware to: " + fw::ArchiveAccess().ArchiveOfFile(path) + "?",
           "ICD"))
    return false;
  return SendFirmware(path, unattended);
}

// The verification results are read whether or not the transfer succeeded. Success needs three
// things: the driver's result, an empty report and a working reconnection.
bool TFirmwareUpdate::SendFirmware(const std::string& path, bool unattended) {
  window_.DisableControls();
  PascalText err;
  const bool ok = drivers_.Dbg().DBG_UPDATE_FIRMWARE(PascalText(path).in(), &ReportProgress, err.out(),
                                                     PascalText::kCapacity);
  // Asked first without a buffer to learn the size; a length of 0 means there were no differences.
  uint32_t length = 0;
  uint8_t reportErr[256] = {};
  bool verified = true;
  if (!drivers_.Dbg().DBG_GET_VERIFICATION_RESULTS(nullptr, 0, &length, reportErr)) {
    ProgressView().Finish();
    ShowSpecialMessage("ICD Error", FromPascal(reportErr));
    window_.EnableControls(true);
    return false;
  }
  if (length > 0) {
    std::vector<char> report(length + 1, '\0');
    if (!drivers_.Dbg().DBG_GET_VERIFICATION_RESULTS(report.data(), int32_t(length), &length, reportErr)) {
      ProgressView().Finish();
      ShowSpecialMessage("ICD Error", FromPascal(reportErr));
      window_.EnableControls(true);
      return false;
    }
    verified = false;
    ProgressView().Finish();
    // Here the report goes into plain message boxes and the method ends without reconnecting. In
    // the other case the report window is shown and the reconnection still follows, but `verified`
    // keeps the result false.
    if (ErrorsToFile() || unattended) {
      kx::ShowXMessageBox("Verification errors", "ICD Error", 1);
      kx::ShowXMessageBox(report.data(), "ICD Error", 1);
      window_.EnableControls(true);
      return false;
    }
    ShowVerificationReport(report.data());
  }
  // Released only now that the driver has finished with the file. The early returns above leave
  // this to DeleteTempFiles in Run.
  fw::ArchiveAccess().ReleaseEntry(fw::ArchiveAccess().EntryOfFile(path));
  ProgressView().Finish();
  if (!ok) {
    kx::ShowXMessageBox(err.str(), "ICD Error", 1);
    window_.DisableControls();
  }
  // ConnectOrClose stands first in the condition so that the reconnection is tried even when the
  // transfer or the verification failed.
  return window_.ConnectOrClose(true) && ok && verified;
}

}  // namespace icd
