#pragma once
// How each RAM address a debugger asks for maps to a real address that the
// debug executive can read: bank mirrors, addresses that behave like one
// 128 or 256 below, unimplemented cells (they read 0) and the
// program-counter-low register (it reads the low byte of the last stop).
// Built from the read algorithm rows of the part's debugger-interface
// record. TOptimizeAliases turns scattered real addresses into few reads.
#include <cstdint>
#include <vector>

#include "kx_chipr.h"

namespace icd {

// In the alias list `first` is the address asked for and `target` the real
// one; the other lists use `first` and `length` only.
struct TAliasEntry {
  uint32_t first = 0;
  uint32_t target = 0;
  uint32_t length = 0;
  bool Holds(uint32_t address) const { return address >= first && address - first < length; }
};

// The dependent range behaves like the source range.
struct TDependancyEntry {
  uint32_t source = 0;
  uint32_t dependent = 0;
  uint32_t length = 0;
};

class TAliasList {
 public:
  void AddAlias(uint32_t address, uint32_t target, uint32_t length);
  void AddDependency(uint32_t address, uint32_t source, uint32_t length);
  void AddUnimplemented(uint32_t address, uint32_t length);
  void AddPcLow(uint32_t address, uint32_t length);
  // Turns the dependencies into entries of the three lists.
  void Resolve();
  bool Lookup(uint32_t address, uint32_t& target) const;
  // From alias `index` on, the next one whose real range holds `target`:
  // the address asked for through it and the index after it; -1 when none.
  int NextRequester(uint32_t target, uint32_t& address, int index) const;
  bool IsUnimplemented(uint32_t address) const;
  bool IsPcLow(uint32_t address) const;
  bool Empty() const { return aliases_.empty() && unimplemented_.empty() && pcLow_.empty(); }

 private:
  std::vector<TAliasEntry> aliases_;
  std::vector<TDependancyEntry> dependencies_;
  std::vector<TAliasEntry> unimplemented_;
  std::vector<TAliasEntry> pcLow_;
};

// The list of a debugger-interface record: its read algorithm rows 1 to 47
// (a row whose method is "Use Alias" takes the next row as its alias
// address; that row is no row of its own), resolved.
TAliasList BuildAliases(const kx::TIcdRecord& record);

struct TMemoryGroup {
  uint32_t start = 0;
  uint32_t length = 0;
};

class TOptimizeAliases {
 public:
  void Add(uint32_t start, uint32_t length);
  // Joins groups whose gaps are at most `gap` addresses, then cuts them
  // into pieces of at most `maxSize`.
  void Optimize(uint32_t gap, uint32_t maxSize);
  size_t Count() const { return groups_.size(); }
  const TMemoryGroup& Group(size_t index) const { return groups_.at(index); }

 private:
  std::vector<TMemoryGroup> groups_;
};

}  // namespace icd
