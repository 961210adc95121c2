/*
 * Keeps pointers in the order given by the virtual Compare. Find is a binary search and AddItem
 * builds on it for sorted insertion, so both need a list already in order. After unsorted
 * additions or an Insert at a free position, call SortItems first. The string list supplies
 * Compare over its own heap records.
 */
#include "priority_list.h"

#include <algorithm>

namespace coff {

void TPriorityList::IndexError(int index) {
  throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void* TPriorityList::Get(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[size_t(index)];
}

void TPriorityList::Insert(int index, void* item) {
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count()) IndexError(index);
  items_.insert(items_.begin() + index, item);
}

void TPriorityList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  items_.erase(items_.begin() + index);
}

bool TPriorityList::Find(const void* item, int& index) const {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int r = Compare(item, items_[size_t(mid)]);
    if (r == 0) {
      index = mid;
      return true;
    }
    if (r < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  // In b, d, f a search for e tries d, then f, and ends with lo = 2, so index is 1 and AddItem
  // inserts at 2. An empty list gives -1. Among equal items, a hit may be any of them.
  index = lo - 1;
  return false;
}

int TPriorityList::AddItem(void* item, bool sorted) {
  if (!sorted) {
    items_.push_back(item);
    return Count() - 1;
  }
  int p;
  Find(item, p);
  items_.insert(items_.begin() + (p + 1), item);
  return p + 1;
}

void TPriorityList::SortItems() {
  std::sort(items_.begin(), items_.end(), [this](const void* a, const void* b) { return Compare(a, b) < 0; });
}

TPriorityStringList::~TPriorityStringList() {
  // The base class sees only void pointers, so the records must be deleted here, where their type
  // is known.
  for (int i = 0; i < Count(); ++i) delete static_cast<Record*>(Get(i));
}

int TPriorityStringList::Compare(const void* a, const void* b) const {
  return static_cast<const Record*>(a)->text.compare(static_cast<const Record*>(b)->text);
}

int TPriorityStringList::AddString(const std::string& text, bool sorted) {
  return AddItem(new Record{text, nullptr}, sorted);
}

bool TPriorityStringList::FindString(const std::string& text, int& index) const {
  // Compare casts both sides to Record, so the text is wrapped in a temporary one.
  Record key{text, nullptr};
  return Find(&key, index);
}

TPriorityStringList::Record& TPriorityStringList::RecordAt(int index) const {
  return *static_cast<Record*>(Get(index));
}

const std::string& TPriorityStringList::String(int index) const { return RecordAt(index).text; }
void* TPriorityStringList::GetObject(int index) const { return RecordAt(index).object; }
void TPriorityStringList::SetObject(int index, void* object) { RecordAt(index).object = object; }

}  // namespace coff
