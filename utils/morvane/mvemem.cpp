/*
 * Lets a part editor work on an entry list of the main window and adapts that editor to memory
 * parts. The list is fetched anew through list_() on each call, so no reference to it is kept
 * between calls. The rows are a fixed table built on first use.
 */
#include "mvemem.h"

namespace mv {

void EntryPartList::ReplacePart(int index, const std::string& name) {
  EntryList& list = list_();
  if (index >= 0 && size_t(index) < list.items.size()) list.items[size_t(index)] = name;
}

void EntryPartList::RemovePart(int index) {
  EntryList& list = list_();
  if (index < 0 || size_t(index) >= list.items.size()) return;
  list.items.erase(list.items.begin() + index);
  // The items behind the removed one have moved down, so the old selection could point at another
  // part.
  list.itemIndex = -1;
}

void EntryPartList::AddAndOpenPart(const std::string& name) {
  EntryList& list = list_();
  list.items.push_back(name);
  // The new part must be selected before open_ runs, so that the callback finds it through
  // itemIndex.
  list.itemIndex = int(list.items.size()) - 1;
  if (open_) open_();
}

const std::vector<PartRow>& RowsMemoryPart() {
  using K = RowKind;
  constexpr RowWhen A = RowWhen::Always;
  static const std::vector<PartRow> rows = {
      {"Identification", "HW Device ID", "HW Device ID", K::Hex, 0xFFFF, nullptr, A},
      {"Identification", "HW Mask", "HW Mask", K::Hex, 0xFFFF, nullptr, A},
      {"", "Data Sheet PDF", "Data Sheet PDF", K::DataSheet, 31, nullptr, A},
      {"Package", "DIP Pins", "DIP Pins", K::Integer, 99, nullptr, A},
      {"Package", "Pinout", "Pinout", K::Pinout, 1, nullptr, A},
      {"", "Memory", "Program (words)", K::Integer, 0xFFFFFF, nullptr, A},
      {"", "Algorithm", "Programming", K::List, 0, nullptr, A},
      {"", "Obsolete", "Obsolete", K::Logical, 1, nullptr, A},
  };
  return rows;
}

void EditMemory::LoadSpecific() {
  // Cleared in the loaded copy too, so that loading alone changes nothing.
  working_.SetU8(kx::chip::kOsccalLocation, 0);
  loaded_.SetU8(kx::chip::kOsccalLocation, 0);
}

std::string EditMemory::CollectSpecific() {
  // The "Obsolete" row is the memory part's own: the common field follows it.
  obsolete_ = grid_.GetGridLogical("Obsolete");
  return {};
}

}  // namespace mv
