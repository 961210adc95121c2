#pragma once
// Where the symbol table's searches look: the entry numbers of the table
// listed by name, by name and scope, by scope (low 14 bits), by parent and
// by whether the entry is a label. A search reads only the lists of its key
// and tests each entry it reads as the plain scan would, so it finds the
// same entry as a scan of the whole table in time that does not grow with
// the table.
//
// Each list is sorted upward. It holds every entry whose fields give its key
// as last recorded; entries beyond the table's count (dropped, not yet made
// again) may stay in it, so the searches skip numbers above the count.
#include <array>
#include <cstdint>
#include <vector>

#include "frontend/kx_ids.h"

namespace lusk {

// The lists of one key by value: an open-addressed table whose slots hold
// a value and the number of its list, read from the value's place on until
// the value or an empty slot. A list found is valid until the next list
// is made (the searches make none).
class ListsByValue {
 public:
  // The list of `value`; null when none was made.
  const std::vector<uint16_t>* Find(uint32_t value) const;
  std::vector<uint16_t>* Find(uint32_t value);
  // The list of `value`, made empty when there is none.
  std::vector<uint16_t>& Make(uint32_t value);
  void Clear();

 private:
  static constexpr uint32_t kNoList = UINT32_MAX;
  static constexpr size_t kFirstRoom = 4;  // entries a new list has room for: most lists hold a few
  struct Slot {
    uint32_t value = 0;
    uint32_t list = kNoList;
  };
  uint32_t ListNumber(uint32_t value) const;  // kNoList when the value has none
  size_t Place(uint32_t value) const;
  void Grow();

  std::vector<Slot> slots_;  // a power of two of them, at most half taken
  unsigned bits_ = 0;        // log2 of the number of slots
  std::vector<std::vector<uint16_t>> lists_;
};

class SymbolIndex {
 public:
  enum Key : uint8_t { kByName, kByNameScope, kByScope, kByParent, kByLabel, kKeys };

  void Clear();
  // Records entry n under the keys its fields give now; called whenever an
  // entry is made or its name, scope, parent or kind changes.
  void Update(uint16_t n, const IDS_ENTRY& entry);
  // The sorted entries recorded under one key value (see KeyValue).
  const std::vector<uint16_t>& Entries(Key key, uint32_t value) const;

  static uint32_t KeyValue(Key key, const IDS_ENTRY& entry);
  static uint32_t NameScope(uint16_t name, uint16_t scope) { return uint32_t(name) << 16 | scope; }

 private:
  struct Recorded {
    bool listed = false;
    std::array<uint32_t, kKeys> values{};
  };
  void Insert(Key key, uint32_t value, uint16_t n);
  void Remove(Key key, uint32_t value, uint16_t n);

  std::vector<Recorded> recorded_;
  std::array<ListsByValue, kKeys> lists_;
};

}  // namespace lusk
