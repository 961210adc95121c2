#pragma once
// The windows of a firmware update as models: the unit selection ("ICD
// Selection"), the firmware selection ("Update Firmware") and the archive
// member selection ("Firmware Selection"). The Qt windows show them and
// hand the user's clicks to them; tests drive them directly.
#include <string>
#include <vector>

#include "targetstate.h"

namespace icd {

// The unit selection: the "ICD Types" items and the kind code each yields
// (FF for "Other": keep the revision read).
class TIcdSelection {
 public:
  static const std::vector<std::pair<std::string, int>>& Items();
  int ItemIndex = -1;
  // The code of the checked item; 00 when none is.
  int SelectedKind() const;
  // "Continue": false (with a message) while nothing is checked.
  bool Continue();
};

// The choices of the firmware selection window and its results.
enum : int { kOfferMaker = 1, kOfferMplab = 2, kOfferOther = 4 };
enum : int { kChoseMaker = 0, kChoseMplab = 1, kChoseOther = 2, kChoseNothing = 3 };

// The archive member selection: the fitting ".hex" members of an archive
// with their descriptions. OK without a member is not possible.
class TArchiveSel {
 public:
  std::vector<std::string> References, Descriptions;
  int ItemIndex = -1;
  bool CanAccept() const { return ItemIndex >= 0 && ItemIndex < int(References.size()); }
  // The member reference chosen ("archive|member"), or empty when cancelled.
  std::string ChooseMember(const std::string& archive, int kind, bool newGeneration, uint16_t familyMask);
};

class TFirmwareSelection : public ITargetStateListener {
 public:
  // Fills the lists; the latest indexes point into `references`.
  void UpdateVIXList(const std::vector<std::string>& references, const std::vector<std::string>& descriptions,
                     const std::vector<int>& latestIndexes);
  // Runs the choice (the preset of the firmware choice first, then the
  // window unless unattended); one of the kChose... results.
  int Choose(int options, int kind, bool unattended, bool newGeneration, uint8_t firmwareChoice);
  std::string SelectedFile() const;

  // The window's controls.
  void CheckVix();
  void CheckMplab();
  void CheckOther();
  void ClickLatest(int index);
  void SelectListItem(int index) { listIndex_ = index; }
  void SetFileField(const std::string& text);
  void Browse();
  // "Ok": false (with a message) while "Other (Advanced)" has no file.
  bool Ok();
  // The periodic refresh of the hand-chosen file's description (every
  // 3000 ms while the window shows); does nothing unless the file changed.
  void RefreshDescription();

  // What the window shows.
  const std::vector<std::string>& Descriptions() const { return descriptions_; }
  std::vector<std::string> LatestDescriptions() const;
  bool LatestVisible() const { return !latestIndexes_.empty(); }
  int LatestIndex() const { return latestSelected_; }
  int ListIndex() const { return listIndex_; }
  bool Offered(int choice) const { return options_ & (1 << choice); }
  bool VixChecked() const { return vixChecked_; }
  bool MplabChecked() const { return mplabChecked_; }
  bool OtherChecked() const { return otherChecked_; }
  bool ListEnabled() const { return listEnabled_; }
  bool OtherPanelEnabled() const { return otherPanelEnabled_; }
  const std::string& FileField() const { return fileField_; }
  const std::string& FileDescription() const { return fileDescription_; }
  int Refreshes() const { return refreshes_; }

  // Target state listener: the hand-chosen file.
  void LoadSettings(plat::IniFile& settings, const std::string& section) override;
  void SaveSettings(plat::IniFile& settings, const std::string& section) override;

 private:
  int Result();
  int ChooseArchiveMember(const std::string& file);
  // The open dialog "Update ICD Firmware"; false when cancelled.
  static bool AskFirmwareFile(std::string& file);
  void Uncheck();

  std::vector<std::string> references_, descriptions_;
  std::vector<int> latestIndexes_;
  std::string directPath_, memberReference_, fileField_, fileDescription_;
  bool refresh_ = false;
  int options_ = 0, kind_ = 0;
  bool newGeneration_ = false;
  bool vixChecked_ = false, mplabChecked_ = false, otherChecked_ = false;
  bool listEnabled_ = false, otherPanelEnabled_ = false;
  int latestSelected_ = -1, listIndex_ = -1;
  int refreshes_ = 0;
};

TFirmwareSelection& FirmwareSelection();

}  // namespace icd
