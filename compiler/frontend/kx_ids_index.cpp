#include "frontend/kx_ids_index.h"

#include <algorithm>

namespace lusk {

void SymbolIndex::Clear() {
  recorded_.clear();
  for (auto& lists : lists_) lists.clear();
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
    if (r.listed) Remove(key, r.values[k], n);
    Insert(key, value, n);
    r.values[k] = value;
  }
  r.listed = true;
}

const std::vector<uint16_t>& SymbolIndex::Entries(Key key, uint32_t value) const {
  static const std::vector<uint16_t> kNone;
  const auto found = lists_[key].find(value);
  return found == lists_[key].end() ? kNone : found->second;
}

void SymbolIndex::Insert(Key key, uint32_t value, uint16_t n) {
  std::vector<uint16_t>& list = lists_[key][value];
  if (list.empty() || list.back() < n) {
    list.push_back(n);
    return;
  }
  const auto at = std::lower_bound(list.begin(), list.end(), n);
  if (at == list.end() || *at != n) list.insert(at, n);
}

void SymbolIndex::Remove(Key key, uint32_t value, uint16_t n) {
  const auto found = lists_[key].find(value);
  if (found == lists_[key].end()) return;
  std::vector<uint16_t>& list = found->second;
  const auto at = std::lower_bound(list.begin(), list.end(), n);
  if (at != list.end() && *at == n) list.erase(at);
}

}  // namespace lusk
