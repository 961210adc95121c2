#pragma once
// The state of the device table editor's main window: the six pages, the
// entry lists, the command line, the hand-over of the current part between
// pages and the check for unsaved edits. The window only shows this state
// and forwards clicks and page changes to it.
#include <cstdint>
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "mvedit.h"
#include "mveditdsp.h"
#include "mvlist.h"
#include "mveditbyte.h"
#include "mvemem.h"
#include "mverrata.h"
#include "mvicd.h"
#include "mvselect.h"
#include "mvsfr.h"

namespace mv {

enum Page : int { kPageParts, kPageInterfaces, kPageMemory, kPageSelection, kPageRegisters, kPageErrata, kPageCount };
enum ListId : int { kListParts, kListInterfaces, kListMemory, kListRegisters, kListErrata, kListCount };

const char* PageCaption(int page);

// The families whose parts the part lists show.
constexpr kx::DeviceSet kListedFamilies = kx::FamilyBit(kx::kFamily12Bit) | kx::FamilyBit(kx::kFamily14Bit) |
                                          kx::FamilyBit(kx::kFamilyPic18) | kx::FamilyBit(kx::kFamilySx) |
                                          kx::FamilyBit(kx::kFamilyPic24);

// "none", then "|" and the name of the interface of each id 1..99 (empty
// where none has it), without trailing "|".
std::string BuildIcdNameList(const std::vector<std::pair<uint8_t, std::string>>& interfaces);
// The first argument upper-cased when it is longer than one character and
// begins with "+"; otherwise " ".
std::string StartSwitchOf(const std::vector<std::string>& arguments);

class MainModel : public PartList {
 public:
  explicit MainModel(std::vector<std::string> arguments);

  // The window's creation: chooses the database, fills the lists, builds
  // IcdNameList and acts on the command line. A database that is missing or
  // cannot be read leaves the lists empty, with a message naming it.
  void Create(const std::string& deviceFile);
  const std::string& StartSwitch() const { return startSwitch_; }
  const std::string& IcdNameList() const { return icdNameList_; }
  const std::string& LoadMessage() const { return loadMessage_; }

  int ActivePage() const { return page_; }
  // The pager's change: checks unsaved edits (a failed save keeps the page
  // and the edit), then hands the current part over. False when refused.
  bool ChangePage(int page);
  // A click on item `index` of a list (-1: none). False when refused.
  bool ClickList(int list, int index);
  // Before the window closes; false keeps it open (a save failed).
  bool CloseQuery();
  // The "X" above the Registers list: the register frame lists every part.
  void ShowAllChips();

  EntryList& List(int list) { return lists_.at(size_t(list)); }
  const EntryList& List(int list) const { return lists_.at(size_t(list)); }
  uint8_t LastPartPage() const { return lastPartPage_; }
  EditDevice& Editor8() { return edit8_; }
  EditDsp& Editor16() { return edit16_; }
  RegisterFrame& Registers() { return registers_; }
  IcdFrame& Interfaces() { return icd_; }
  EditMemory& MemoryParts() { return memory_; }
  ErrataFrame& Errata() { return errata_; }
  SelectionTool& Selection() { return select_; }
  // The dialogs of the register frame's "Change Field", kept for the run;
  // `showByte` and `showBit` show them.
  EditByteDialog& ByteDialog() { return byteDialog_; }
  EditBitDialog& BitDialog() { return bitDialog_; }
  void SetFieldDialogs(EditByteRunner showByte, EditBitRunner showBit);

  // What the frames of the other pages were last asked to show: the
  // interface item, the memory part, the part whose registers and errata
  // are shown; whether the selection tool was shown.
  const std::string& InterfaceShown() const { return interfaceShown_; }
  const std::string& MemoryPartShown() const { return memoryShown_; }
  const std::string& RegistersShown() const { return registersShown_; }
  const std::string& ErrataShown() const { return errataShown_; }
  bool SelectionShown() const { return selectionShown_; }

  // Sets the item index; above 17 the list also scrolls so that the item
  // is in view (index - 17 at the top).
  static void SelectListItem(EntryList& list, int index);

  // PartList of the part editors: the "MCU Parts" list.
  const std::vector<std::string>& PartNames() const override { return lists_[kListParts].items; }
  int SelectedPart() const override { return lists_[kListParts].itemIndex; }
  void ReplacePart(int index, const std::string& name) override;
  void RemovePart(int index) override;
  void AddAndOpenPart(const std::string& name) override;

 private:
  void LoadIt();
  void BuildIcdNames();
  void ActOnStartSwitch();
  bool CheckUnsavedChanges();
  void RunClick(int list);
  void HandOver(int page);
  void OpenPart(const std::string& name);

  std::vector<std::string> arguments_;
  std::string startSwitch_ = " ";
  std::string icdNameList_ = "none";
  std::string loadMessage_;
  std::vector<EntryList> lists_ = std::vector<EntryList>(kListCount);
  int page_ = kPageParts;
  uint8_t lastPartPage_ = 0;
  EditDevice edit8_{*this};
  EditDsp edit16_{*this};
  EditByteDialog byteDialog_;
  EditBitDialog bitDialog_;
  EntryPartList memoryList_{[this]() -> EntryList& { return lists_[kListMemory]; }, [this] { RunClick(kListMemory); }};
  EditMemory memory_{memoryList_};
  IcdFrame icd_{[this]() -> EntryList& { return lists_[kListInterfaces]; }, [this] { RunClick(kListInterfaces); }};
  ErrataFrame errata_;
  SelectionTool select_;
  RegisterFrame registers_{[this]() -> EntryList& { return lists_[kListRegisters]; }};
  std::string interfaceShown_, memoryShown_, registersShown_, errataShown_;
  bool selectionShown_ = false;
};

}  // namespace mv
