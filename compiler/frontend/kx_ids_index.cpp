/*
 * Keeps sorted lists of symbol entry numbers per search key, each found through an open-addressed
 * hash table. Update compares the values an entry was last recorded under with those its fields
 * give now, and moves its number between lists only where they differ. Entries then hands a search
 * the one list it has to read. Clear drops the recorded values together with the lists, as one is
 * meaningless without the other.
 */
#include "frontend/kx_ids_index.h"

#include <algorithm>

namespace lusk {

uint32_t ListsByValue::ListNumber(uint32_t value) const {
  if (slots_.empty()) return kNoList;
  // The probe ends because Make keeps at least half of the slots empty; the mask wraps the index,
  // which needs a power of two.
  for (size_t i = Place(value);; i = (i + 1) & (slots_.size() - 1))
    if (slots_[i].list == kNoList || slots_[i].value == value) return slots_[i].list;
}

const std::vector<uint16_t>* ListsByValue::Find(uint32_t value) const {
  const uint32_t n = ListNumber(value);
  return n == kNoList ? nullptr : &lists_[n];
}

std::vector<uint16_t>* ListsByValue::Find(uint32_t value) {
  const uint32_t n = ListNumber(value);
  return n == kNoList ? nullptr : &lists_[n];
}

std::vector<uint16_t>& ListsByValue::Make(uint32_t value) {
  // Growing comes before Place, since Grow changes bits_ and with it the places. 1024 slots take
  // 512 lists; the next Make doubles them.
  if (2 * (lists_.size() + 1) > slots_.size()) Grow();
  size_t i = Place(value);
  for (; slots_[i].list != kNoList; i = (i + 1) & (slots_.size() - 1))
    if (slots_[i].value == value) return lists_[slots_[i].list];
  slots_[i] = Slot{value, uint32_t(lists_.size())};
  std::vector<uint16_t>& list = lists_.emplace_back();
  list.reserve(kFirstRoom);
  return list;
}

void ListsByValue::Clear() {
  slots_.clear();
  bits_ = 0;
  lists_.clear();
}

size_t ListsByValue::Place(uint32_t value) const {
  // The top bits_ bits of the product. bits_ must not be 0 here, as a 64-bit value cannot be
  // shifted by 64.
  return size_t((uint64_t(value) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
}

void ListsByValue::Grow() {
  const std::vector<Slot> old = std::move(slots_);
  bits_ = std::max(bits_ + 1, 10u);
  slots_.assign(size_t(1) << bits_, Slot{});
  for (const Slot& slot : old) {
    if (slot.list == kNoList) continue;
    size_t i = Place(slot.value);
    while (slots_[i].list != kNoList) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
  }
}

void SymbolIndex::Clear() {
  recorded_.clear();
  for (auto& lists : lists_) lists.Clear();
}

uint32_t SymbolIndex::KeyValue(Key key, const IDS_ENTRY& entry) {
  switch (key) {
    case kByName: return entry.name;
    case kByNameScope: return NameScope(entry.name, entry.scope);
    case kByScope: return entry.scope & 0x3FFFu;
    case kByParent: return entry.parent;
    case kByLabel: return entry.kind == kKindLabe;
    case kKeys: break;
  }
  return 0;
}

void SymbolIndex::Update(uint16_t n, const IDS_ENTRY& entry) {
  if (recorded_.size() <= n) recorded_.resize(size_t(n) + 1);
  Recorded& r = recorded_[n];
  for (uint8_t k = 0; k < kKeys; ++k) {
    const Key key = Key(k);
    const uint32_t value = KeyValue(key, entry);
    if (r.listed && r.values[k] == value) continue;
    // values[k] still holds the old value here; overwriting it earlier would leave n in the old
    // list.
    if (r.listed) Remove(key, r.values[k], n);
    Insert(key, value, n);
    r.values[k] = value;
  }
  r.listed = true;
}

const std::vector<uint16_t>& SymbolIndex::Entries(Key key, uint32_t value) const {
  static const std::vector<uint16_t> kNone;
  const std::vector<uint16_t>* list = lists_[key].Find(value);
  return list ? *list : kNone;
}

void SymbolIndex::Insert(Key key, uint32_t value, uint16_t n) {
  std::vector<uint16_t>& list = lists_[key].Make(value);
  if (list.empty() || list.back() < n) {
    list.push_back(n);
    return;
  }
  const auto at = std::lower_bound(list.begin(), list.end(), n);
  if (at == list.end() || *at != n) list.insert(at, n);
}

// An emptied list keeps its slot, so probes for other values that pass over it still work.
void SymbolIndex::Remove(Key key, uint32_t value, uint16_t n) {
  std::vector<uint16_t>* found = lists_[key].Find(value);
  if (!found) return;
  std::vector<uint16_t>& list = *found;
  const auto at = std::lower_bound(list.begin(), list.end(), n);
  if (at != list.end() && *at == n) list.erase(at);
}

}  // namespace lusk
