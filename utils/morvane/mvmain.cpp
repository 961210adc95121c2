/*
 * Runs the main window without widgets: it keeps the entry lists, the current page and the frames
 * that show a selected entry. Create fills the lists from the device database and then obeys the
 * start switch. Clicks and page changes first pass CheckUnsavedChanges, which can stop them, and
 * then RunClick loads the selected entry into its frame. Parts stand in three lists in the same
 * order, so one index means the same part in each, and HandOver carries the selected part from
 * page to page.
 */
#include "mvmain.h"

#include <cstdio>

#include "platform/paths.h"
#include "platform/text.h"
#include "teskhelp.h"

namespace mv {

namespace {

// Indexed by page number, so the order must follow the page constants.
constexpr const char* kPageCaptions[kPageCount] = {"MCU Parts",      "ICD Interfaces", "Memory Parts",
                                                   "Selection Tool", "Registers",      "Errata"};

int ListOfPartPage(int page) {
  switch (page) {
    case kPageRegisters: return kListRegisters;
    case kPageErrata: return kListErrata;
    default: return kListParts;
  }
}

bool IsPartPage(int page) { return page == kPageParts || page == kPageRegisters || page == kPageErrata; }

// The part lists: the same items in the same order.
constexpr int kPartLists[] = {kListParts, kListRegisters, kListErrata};

}  // namespace

const char* PageCaption(int page) { return page >= 0 && page < kPageCount ? kPageCaptions[page] : ""; }

int EntryList::FindExact(const std::string& name) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (plat::EqualsIgnoreCase(items[i], name)) return int(i);
  return -1;
}

std::string EntryList::Selected() const {
  return itemIndex >= 0 && size_t(itemIndex) < items.size() ? items[size_t(itemIndex)] : "";
}

// The id takes two digits and a space, so 7 and "Main" give "07 Main". The limit of 35 includes
// this prefix and leaves 32 characters for the name. HandOver reads the number back from the first
// two characters.
std::string InterfaceItem(uint8_t id, const std::string& name) {
  std::string item = {char('0' + id / 10), char('0' + id % 10), ' '};
  return (item + name).substr(0, 35);
}

// The position in the list is the interface id, with "none" at 0. Gaps stay as empty entries: ids
// 1 "A" and 3 "C" give "none|A||C". Only the bars at the end are trimmed. When an id occurs twice
// the later name wins.
std::string BuildIcdNameList(const std::vector<std::pair<uint8_t, std::string>>& interfaces) {
  std::vector<std::string> names(101);
  for (const auto& [id, name] : interfaces)
    if (id <= 100) names[id] = name;
  std::string list = "none";
  for (int id = 1; id <= 99; ++id) list += "|" + names[size_t(id)];
  while (!list.empty() && list.back() == '|') list.pop_back();
  return list;
}

// Only the first argument counts. Without a switch the result is a single space, which
// ActOnStartSwitch rejects as too short.
std::string StartSwitchOf(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].size() < 2 || arguments[0][0] != '+') return " ";
  return plat::UpperCase(arguments[0]);
}

MainModel::MainModel(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
  startSwitch_ = StartSwitchOf(arguments_);
}

// Order matters: the database is set before LoadIt reads it, and the start switch comes last
// because it searches the filled lists and may open a part. Selecting item 0 only marks it; no
// part is loaded by that.
void MainModel::Create(const std::string& deviceFile) {
  kx::SetHelpFile("tesk");
  kx::SetDeviceFile(deviceFile);
  select_.SetDatabase(deviceFile);
  select_.SetEditor([this](const std::string& name) { OpenPart(name); });
  LoadIt();
  ErrataTables errata;
  std::string error;
  // An errata failure does not stop the start; its message is added below one that LoadIt may have
  // left.
  if (!LoadErrataFile(ErrataFilePath(), errata, error))
    loadMessage_ += (loadMessage_.empty() ? "" : "\n") + error;
  errata_.SetTables(std::move(errata));
  BuildIcdNames();
  edit8_.SetIcdNames(icdNameList_);
  edit16_.SetIcdNames(icdNameList_);
  SelectListItem(lists_[kListParts], 0);
  ActOnStartSwitch();
}

// The lists are emptied first and filled through a local copy, so a missing or damaged database
// leaves them empty with loadMessage_ set, never half filled.
void MainModel::LoadIt() {
  if (!arguments_.empty() && plat::UpperCase(arguments_[0]) == "+ICD") page_ = kPageInterfaces;
  for (EntryList& list : lists_) list = EntryList{};
  loadMessage_ = kx::DeviceDatabaseProblem(kx::DEVICE_DATABASE_PATH());
  if (!loadMessage_.empty()) return;
  std::vector<EntryList> filled(kListCount);
  try {
    kx::ForEachDevice(
        [&filled](const kx::TChipRecord& r) {
          if (r.FamilyCode() == kx::kFamilyMemory) {
            filled[kListMemory].items.push_back(r.Name());
          } else {
            for (int list : kPartLists) filled[size_t(list)].items.push_back(r.Name());
          }
          return true;
        },
        kListedFamilies | kx::FamilyBit(kx::kFamilyMemory));
    kx::ForEachIcdRecord([&filled](const kx::TIcdRecord& r) {
      filled[kListInterfaces].items.push_back(InterfaceItem(r.Id(), r.Name()));
      return true;
    });
  } catch (const std::exception& e) {
    loadMessage_ = e.what();
    return;
  }
  lists_ = std::move(filled);
}

void MainModel::BuildIcdNames() {
  std::vector<std::pair<uint8_t, std::string>> interfaces;
  try {
    kx::ForEachIcdRecord([&interfaces](const kx::TIcdRecord& r) {
      interfaces.push_back({r.Id(), r.Name()});
      return true;
    });
  } catch (const std::exception&) {
    // With nothing collected the name list becomes just "none".
    interfaces.clear();  // LoadIt has reported the damaged file
  }
  icdNameList_ = BuildIcdNameList(interfaces);
}

// The letter after the plus picks the page and up to 20 characters after it name the part:
// "+cABC12" was upper-cased to "+CABC12" and opens "ABC12" on the parts page. An unknown name
// clears the selection. The page is set without asking about unsaved changes, as Create calls this
// before the user can edit.
void MainModel::ActOnStartSwitch() {
  if (startSwitch_.size() < 2) return;
  const std::string name = startSwitch_.substr(2, 20);
  auto open = [&](int page, int list) {
    page_ = page;
    lastPartPage_ = uint8_t(page);
    SelectListItem(lists_[size_t(list)], lists_[size_t(list)].FindExact(name));
    RunClick(list);
  };
  switch (startSwitch_[1]) {
    case 'C': open(kPageParts, kListParts); break;
    case 'R': open(kPageRegisters, kListRegisters); break;
    case 'E': open(kPageErrata, kListErrata); break;
    case 'S':
      page_ = kPageSelection;
      HandOver(kPageSelection);
      break;
    default: break;  // "+ICD" was handled while the lists were filled
  }
}

// An index out of range clears the selection. Index 20 sets topIndex to 3, which makes the item
// the 18th row in view.
void MainModel::SelectListItem(EntryList& list, int index) {
  if (index < 0 || size_t(index) >= list.items.size()) index = -1;
  list.itemIndex = index;
  if (index > 17) list.topIndex = index - 17;
}

// False means that the caller must drop its action. Only frames of the current page are asked, so
// this has to run before page_ changes.
bool MainModel::CheckUnsavedChanges() {
  switch (page_) {
    case kPageParts:
      if (edit8_.Visible() && !edit8_.CheckSave()) return false;
      return !edit16_.Visible() || edit16_.CheckSave();
    case kPageInterfaces: return icd_.CheckSave();
    case kPageMemory: return memory_.CheckSave();
    default: return true;
  }
}

// Does not ask about unsaved changes; that is up to the caller. Frames are hidden before loading,
// so a failed load leaves no earlier entry in view, and the names of shown entries change only on
// success.
void MainModel::RunClick(int list) {
  const std::string name = lists_[size_t(list)].Selected();
  switch (list) {
    case kListParts: {
      edit8_.Hide();
      edit16_.Hide();
      if (name.empty()) return;
      const std::string upper = plat::UpperCase(name);
      // The editor is chosen by name alone: "DSP" or "PIC24" anywhere in it, in any case, selects
      // the 16-bit one.
      if (upper.find("DSP") != std::string::npos || upper.find("PIC24") != std::string::npos)
        edit16_.LoadPart(name);
      else
        edit8_.LoadPart(name);
      break;
    }
    case kListInterfaces:
      icd_.Hide();
      if (!name.empty() && icd_.LoadInterface(name)) interfaceShown_ = name;
      break;
    case kListMemory:
      memory_.Hide();
      if (!name.empty() && memory_.LoadPart(name)) memoryShown_ = name;
      break;
    case kListRegisters:
      registers_.Hide();
      if (!name.empty() && registers_.LoadRegisters(name)) registersShown_ = name;
      break;
    case kListErrata:
      errata_.ShowErrata(name);
      if (!name.empty()) errataShown_ = name;
      break;
    default: break;
  }
}

// The selection moves before the check and is put back when the check refuses. An invalid index
// counts as a click on nothing and clears the selection.
bool MainModel::ClickList(int list, int index) {
  if (list < 0 || list >= kListCount) return false;
  EntryList& l = lists_[size_t(list)];
  const int previous = l.itemIndex;
  l.itemIndex = (index >= 0 && size_t(index) < l.items.size()) ? index : -1;
  if (!CheckUnsavedChanges()) {
    l.itemIndex = previous;
    return false;
  }
  RunClick(list);
  return true;
}

bool MainModel::ChangePage(int page) {
  if (page < 0 || page >= kPageCount) return false;
  if (page == page_) return true;
  if (!CheckUnsavedChanges()) return false;
  if (page_ == kPageParts) {
    // Saved or dropped just now: the frame is loaded again on return.
    edit8_.Hide();
    edit16_.Hide();
  }
  page_ = page;
  HandOver(page);
  return true;
}

// The name comes from the part page used last, so it must be read before lastPartPage_ is updated.
// Another part page selects the same name in its own list. The interface page opens the item whose
// number equals the part's interface id, "07 Main" for id 7; if the record cannot be read, nothing
// is opened and no message is shown.
void MainModel::HandOver(int page) {
  if (page == kPageSelection) {
    select_.ShowFirstTime();
    selectionShown_ = true;
  }
  const std::string name = lists_[size_t(ListOfPartPage(lastPartPage_))].Selected();
  if (IsPartPage(page)) {
    EntryList& list = lists_[size_t(ListOfPartPage(page))];
    SelectListItem(list, list.FindExact(name));
    RunClick(ListOfPartPage(page));
    lastPartPage_ = uint8_t(page);
    return;
  }
  if (page != kPageInterfaces || name.empty()) return;
  kx::TDeviceFileRecord record;
  try {
    if (!kx::FindDeviceRecord(name, record)) return;
  } catch (const std::exception&) {
    return;
  }
  const int id = record.U8(kx::chip::kIcdId);
  EntryList& interfaces = lists_[kListInterfaces];
  for (size_t i = 0; i < interfaces.items.size(); ++i) {
    const std::string& item = interfaces.items[i];
    long long number = -1;
    if (item.size() >= 2 && plat::ParseInteger(item.substr(0, 2), number) && number == id) {
      SelectListItem(interfaces, int(i));
      RunClick(kListInterfaces);
    }
  }
}

// ChangePage may already load the part used last; the selection below then replaces it with the
// wanted one.
void MainModel::OpenPart(const std::string& name) {
  if (!ChangePage(kPageParts)) return;
  SelectListItem(lists_[kListParts], lists_[kListParts].FindExact(name));
  RunClick(kListParts);
}

bool MainModel::CloseQuery() { return CheckUnsavedChanges(); }

// The handlers keep copies of the runners and a pointer to this model, so the model must stay at
// its address while they are in use.
void MainModel::SetFieldDialogs(EditByteRunner showByte, EditBitRunner showBit) {
  registers_.SetFieldEditors(
      [this, showByte](RegisterTables& tables, kx::AddressPair& entry, int) {
        EditRegisterDefinition(byteDialog_, tables, entry, showByte);
      },
      [this, showBit](RegisterTables& tables, kx::AddressPair& entry, int bit) {
        EditBitName(bitDialog_, tables, entry, bit, showBit);
      });
}

void MainModel::ShowAllChips() { registers_.ShowAllChips(); }

void MainModel::ReplacePart(int index, const std::string& name) {
  for (int list : kPartLists) {
    auto& items = lists_[size_t(list)].items;
    if (index >= 0 && size_t(index) < items.size()) items[size_t(index)] = name;
  }
}

// A selection behind the removed part moves up with its item: with 5 selected, removing 3 leaves
// 4. Removing the selected part clears the selection, but no frame is hidden or reloaded here.
void MainModel::RemovePart(int index) {
  for (int list : kPartLists) {
    EntryList& l = lists_[size_t(list)];
    if (index < 0 || size_t(index) >= l.items.size()) continue;
    l.items.erase(l.items.begin() + index);
    if (l.itemIndex == index) l.itemIndex = -1;
    else if (l.itemIndex > index) --l.itemIndex;
  }
}

// The name goes to the end of all three lists to keep their indexes equal, but only the parts list
// selects it.
void MainModel::AddAndOpenPart(const std::string& name) {
  for (int list : kPartLists) lists_[size_t(list)].items.push_back(name);
  EntryList& parts = lists_[kListParts];
  SelectListItem(parts, int(parts.items.size()) - 1);
  RunClick(kListParts);
}

}  // namespace mv
