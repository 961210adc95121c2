/*
 * Holds the state and rules of the firmware choice, with the real windows reached only through
 * Windows(). UpdateVIXList must supply the images before Choose runs; Choose then tries the
 * preset, sets the default marks, shows the window if allowed and reduces the marks to a result
 * code. SelectedFile reads the same marks afterwards to name the image, so it belongs after
 * Choose. An archive picked by hand leads to a second selection among its fitting members, whose
 * reference then stands in for the file.
 */
#include "fwselection.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "firmwarefinder.h"
#include "fwarchiveaccess.h"
#include "icdmessages.h"
#include "kx_dirs.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "utility.h"
#include "versioncompare.h"

namespace icd {

namespace {

// A file chosen by hand is an archive when its name holds ".FW".
bool IsArchiveFile(const std::string& file) {
  // Only the name is searched, so a folder called "old.fw" does not count, while a file
  // "unit.fw.bak" does.
  return plat::UpperCase(plat::NameOf(file)).find(".FW") != std::string::npos;
}

}  // namespace

// In these codes the top three bits give the unit type and the low five its revision: 0x63 is 0x60
// with revision 3. The first two items share 0x00, so a code cannot be turned back into an item.
const std::vector<std::pair<std::string, int>>& TIcdSelection::Items() {
  static const std::vector<std::pair<std::string, int>> kItems = {
      {"Microchip MPLAB ICD1", 0x00},
      {"Caldra", 0x00},
      {"Caldra20", 0x20},
      {"Mirelo", 0x40},
      {"Mirelo40(Old 1.xx firmware)", 0x60},
      {"Caldra40(Old 1.xx firmware)", 0xA0},
      {"Mirelo40 Rev 1(New 2.xx firmware)", 0x61},
      {"Mirelo40 Rev 3(New 2.xx firmware)", 0x63},
      {"Mirelo40 Rev 4(New 2.xx firmware)", 0x64},
      {"Mirelo40 Rev 5(New 2.xx firmware)", 0x65},
      {"Caldra40 Rev 3(New 2.xx firmware) ", 0xA3},
      {"Mirelo64 Rev 1", 0xC1},
      {"Other", fw::kUnknownKind}};
  return kItems;
}

// With nothing checked the result equals the code of the first two items, so callers need Continue
// to tell the cases apart.
int TIcdSelection::SelectedKind() const {
  return ItemIndex >= 0 && ItemIndex < int(Items().size()) ? Items()[ItemIndex].second : 0;
}

bool TIcdSelection::Continue() {
  if (ItemIndex >= 0) return true;
  kx::ShowXMessageBox("Either select an ICD type or click Cancel", "ICD", 1);
  return false;
}

// References and Descriptions are filled in pairs and share one index; members that do not fit are
// left out of both. The first fitting member is preselected. When none fits, the window still
// opens with ItemIndex at -1, and CanAccept turns any answer into an empty result.
std::string TArchiveSel::ChooseMember(const std::string& archive, int kind, bool newGeneration, uint16_t familyMask) {
  References.clear();
  Descriptions.clear();
  std::vector<std::string> members;
  fw::ArchiveAccess().ListMembers(archive, members, true);
  for (const std::string& member : members) {
    const std::string reference = archive + "|" + member;
    if (!fw::FirmwareFinder().FirmwareFits(reference, kind, newGeneration, familyMask)) continue;
    References.push_back(reference);
    Descriptions.push_back(fw::FirmwareFinder().DescribeFirmware(reference));
  }
  ItemIndex = References.empty() ? -1 : 0;
  if (!Windows().ShowArchiveSelection(*this) || !CanAccept()) return "";
  return References[ItemIndex];
}

void TFirmwareSelection::UpdateVIXList(const std::vector<std::string>& references,
                                       const std::vector<std::string>& descriptions,
                                       const std::vector<int>& latestIndexes) {
  // Both lists are read with the same index, so unequal lengths are refused before anything stored
  // is changed. The latest indexes are not checked here; their readers check the range.
  if (references.size() != descriptions.size()) throw std::runtime_error("Internal error: In UpdateVIXList");
  references_ = references;
  descriptions_ = descriptions;
  latestIndexes_ = latestIndexes;
}

std::vector<std::string> TFirmwareSelection::LatestDescriptions() const {
  std::vector<std::string> items;
  // A bad index yields an empty text instead of being skipped, so each row keeps its position in
  // latestIndexes_.
  for (int index : latestIndexes_)
    items.push_back(index >= 0 && index < int(descriptions_.size()) ? descriptions_[index] : "");
  return items;
}

int TFirmwareSelection::ChooseArchiveMember(const std::string& file) {
  TArchiveSel selection;
  memberReference_ = selection.ChooseMember(file, kind_, newGeneration_, fw::kAllFamilies);
  return memberReference_.empty() ? kChoseNothing : kChoseOther;
}

int TFirmwareSelection::Choose(int options, int kind, bool unattended, bool newGeneration, uint8_t firmwareChoice) {
  options_ = options;
  kind_ = kind;
  newGeneration_ = newGeneration;
  // SelectedFile prefers this path to all marks, so one left from an earlier run would override
  // the new choice.
  directPath_.clear();
  if (options & kOfferMaker) {
    // Preset 1 takes the first latest image. If there is none, the code falls through to the
    // ordinary defaults and the window.
    if (firmwareChoice == 1 && !references_.empty() && !latestIndexes_.empty() && latestIndexes_[0] >= 0 &&
        latestIndexes_[0] < int(references_.size()) && !references_[latestIndexes_[0]].empty()) {
      directPath_ = references_[latestIndexes_[0]];
      return kChoseMaker;
    }
    if (firmwareChoice == 2 && (options & kOfferMplab)) return kChoseMplab;
    if (firmwareChoice == 3) {
      std::string file;
      if (!AskFirmwareFile(file)) return kChoseNothing;
      directPath_ = file;
      if (!IsArchiveFile(file)) return kChoseOther;
      // The path must be empty again for an archive, or SelectedFile would return the archive
      // itself. With only otherChecked_ set, it returns the chosen member.
      directPath_.clear();
      if (ChooseArchiveMember(file) == kChoseNothing) return kChoseNothing;
      Uncheck();
      otherChecked_ = true;
      return kChoseOther;
    }
  }
  CheckVix();
  // Must follow CheckVix, which resets this to -1. An unattended run thus takes the first latest
  // image, or the first list entry when there are no latest ones.
  if (LatestVisible()) latestSelected_ = 0;
  listIndex_ = references_.empty() ? -1 : 0;
  if (!unattended && !Windows().ShowFirmwareSelection(*this)) return kChoseNothing;
  return Result();
}

// A latest image counts as the maker's choice even when vixChecked_ is off, as it is after
// ClickLatest.
int TFirmwareSelection::Result() {
  if ((Offered(kChoseMaker) && vixChecked_) || latestSelected_ >= 0) return kChoseMaker;
  if (Offered(kChoseMplab) && mplabChecked_) return kChoseMplab;
  if (!Offered(kChoseOther) || !otherChecked_) return kChoseNothing;
  if (!IsArchiveFile(fileField_)) {
    // A member from an earlier archive would otherwise win over the plain file in SelectedFile.
    memberReference_.clear();
    return kChoseOther;
  }
  return ChooseArchiveMember(fileField_);
}

// The first source that applies decides: the preset's path, a latest image, the list entry, then
// the hand-chosen file or its member. An index out of range gives an empty name, not the next
// source.
std::string TFirmwareSelection::SelectedFile() const {
  if (!directPath_.empty()) return directPath_;
  if (latestSelected_ >= 0 && latestSelected_ < int(latestIndexes_.size())) {
    const int index = latestIndexes_[latestSelected_];
    return index >= 0 && index < int(references_.size()) ? references_[index] : "";
  }
  if (vixChecked_) return listIndex_ >= 0 && listIndex_ < int(references_.size()) ? references_[listIndex_] : "";
  if (otherChecked_) return memberReference_.empty() ? fileField_ : memberReference_;
  return "";
}

void TFirmwareSelection::Uncheck() {
  vixChecked_ = mplabChecked_ = otherChecked_ = false;
  latestSelected_ = -1;
}

void TFirmwareSelection::CheckVix() {
  Uncheck();
  vixChecked_ = listEnabled_ = true;
  otherPanelEnabled_ = false;
}

void TFirmwareSelection::CheckMplab() {
  Uncheck();
  mplabChecked_ = true;
  listEnabled_ = otherPanelEnabled_ = false;
}

void TFirmwareSelection::CheckOther() {
  Uncheck();
  otherChecked_ = otherPanelEnabled_ = true;
  listEnabled_ = false;
}

void TFirmwareSelection::ClickLatest(int index) {
  Uncheck();
  listEnabled_ = otherPanelEnabled_ = false;
  latestSelected_ = index;
}

void TFirmwareSelection::SetFileField(const std::string& text) {
  fileField_ = text;
  refresh_ = true;
}

// `file` is overwritten with the install folder before the dialog opens, so callers may use it
// only when the result is true. A name that does not exist on disk also gives false.
bool TFirmwareSelection::AskFirmwareFile(std::string& file) {
  kx::FileDialogRequest request;
  request.title = "Update ICD Firmware";
  request.filter = "Firmware Files|*.fw|Intel HEX files|*.hex";
  file = plat::WithTrailingSlash(kx::GetInstallDir());
  return kx::AskFileName(request, file) && plat::FileExists(file);
}

void TFirmwareSelection::Browse() {
  std::string file;
  if (AskFirmwareFile(file)) SetFileField(file);
}

bool TFirmwareSelection::Ok() {
  if (!otherChecked_ || plat::FileExists(fileField_)) return true;
  kx::ShowXMessageBox("Please select a valid firmware file.", "ICD Error", 1);
  return false;
}

void TFirmwareSelection::RefreshDescription() {
  if (!refresh_) return;
  // Cleared before the file is read, so a file that cannot be described is not tried again until
  // SetFileField is called.
  refresh_ = false;
  ++refreshes_;
  fileDescription_.clear();
  const std::string lower = plat::LowerCase(fileField_);
  if (!plat::FileExists(fileField_)) return;
  try {
    if (lower.ends_with(".hex")) {
      fileDescription_ = fw::FirmwareFinder().DescribeFirmware(fileField_);
    } else if (lower.ends_with(".fw")) {
      const std::string reference = fileField_ + "|ver.txt";
      try {
        std::ifstream in(fw::ArchiveAccess().GetFile(reference));
        std::ostringstream text;
        text << in.rdbuf();
        fileDescription_ = "VIX Firmware " + plat::Trim(text.str());
      } catch (const fw::ArchiveError&) {
        fileDescription_.clear();
      }
      // Runs after a failed extraction too, because the inner handler absorbs ArchiveError. The
      // stream is already closed here, since its scope ended with the try block.
      fw::ArchiveAccess().ReleaseEntry(reference);
    }
  } catch (const std::exception&) {
    fileDescription_.clear();
  }
}

void TFirmwareSelection::LoadSettings(plat::IniFile& settings, const std::string& section) {
  fileField_ = settings.ReadString(section, "other firmware file", "");
}

void TFirmwareSelection::SaveSettings(plat::IniFile& settings, const std::string& section) {
  settings.WriteString(section, "other firmware file", fileField_);
}

// One object for the whole program, so the hand-chosen file persists from one update to the next.
TFirmwareSelection& FirmwareSelection() {
  static TFirmwareSelection selection;
  return selection;
}

}  // namespace icd
