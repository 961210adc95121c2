/*
 * Builds the table that tells where a RAM address asked for is really read, and plans the reads.
 * BuildAliases sorts the rows of a record into four lists; Resolve then turns the ranges that
 * behave like another range into ordinary entries, so the lookups search the three remaining
 * lists. Resolve has to run after the rows are added and before a lookup, or dependent ranges are
 * not found. TOptimizeAliases stands apart: it collects address ranges and replaces them with
 * joined ranges of limited size.
 */
#include "icd_aliases.h"

#include <algorithm>

namespace icd {

namespace {

// The read algorithm methods of a row.
enum Method : uint8_t { kNone = 0, kReal = 1, kBelow128 = 2, kBelow256 = 3, kBlackout = 4, kPcl = 5, kAlias = 6 };

bool InList(const std::vector<TAliasEntry>& list, uint32_t address) {
  return std::any_of(list.begin(), list.end(), [&](const TAliasEntry& e) { return e.Holds(address); });
}

// Adds to `list` what the dependent range becomes through the entries the
// list held before: every address of the source range that an entry holds
// maps to that entry's real address, as far as the entry reaches.
void ResolveInto(std::vector<TAliasEntry>& list, const TDependancyEntry& d) {
  // Searching only the entries held at the start keeps the range from mapping through pieces this
  // same call adds. The end is computed from begin() in each pass because push_back may move the
  // vector.
  const size_t existing = list.size();
  for (uint32_t i = 0; i < d.length;) {
    const uint32_t source = d.source + i;
    auto holder = std::find_if(list.begin(), list.begin() + long(existing),
                               [&](const TAliasEntry& e) { return e.Holds(source); });
    if (holder == list.begin() + long(existing)) {
      ++i;
      continue;
    }
    // With an entry of 0x60 addresses at 0x20 and a dependent range at 0xA0 with source 0x20 and
    // length 0x60, reach is 0x60 and one new entry covers the whole range. A longer range
    // continues its search behind the entry's end.
    const uint32_t reach = holder->first + holder->length - source;
    const uint32_t length = std::min(reach, d.length - i);
    list.push_back({d.dependent + i, holder->target + (source - holder->first), length});
    i += length;
  }
}

}  // namespace

void TAliasList::AddAlias(uint32_t address, uint32_t target, uint32_t length) {
  if (length) aliases_.push_back({address, target, length});
}

void TAliasList::AddDependency(uint32_t address, uint32_t source, uint32_t length) {
  if (length) dependencies_.push_back({source, address, length});
}

void TAliasList::AddUnimplemented(uint32_t address, uint32_t length) {
  if (length) unimplemented_.push_back({address, address, length});
}

void TAliasList::AddPcLow(uint32_t address, uint32_t length) {
  if (length) pcLow_.push_back({address, address, length});
}

// Dependencies are taken in the order they were added, so one can build on a range that an earlier
// one produced, but not on a later one. Its source may lie partly in each list, hence the three
// calls.
void TAliasList::Resolve() {
  for (const TDependancyEntry& d : dependencies_) {
    ResolveInto(aliases_, d);
    ResolveInto(unimplemented_, d);
    ResolveInto(pcLow_, d);
  }
  dependencies_.clear();
}

bool TAliasList::Lookup(uint32_t address, uint32_t& target) const {
  // Where entries overlap, the one added first wins. On failure target stays as it was.
  for (const TAliasEntry& e : aliases_) {
    if (!e.Holds(address)) continue;
    target = address - e.first + e.target;
    return true;
  }
  return false;
}

// Start with index 0 and pass the result back in until it is -1. With one-address entries 0x03 and
// 0x83 that both have target 0x03, the calls give 0x03 and 1, then 0x83 and 2, then -1.
int TAliasList::NextRequester(uint32_t target, uint32_t& address, int index) const {
  if (index < 0) return -1;
  for (size_t i = size_t(index); i < aliases_.size(); ++i) {
    const TAliasEntry& e = aliases_[i];
    if (target < e.target || target - e.target >= e.length) continue;
    address = target - e.target + e.first;
    return int(i + 1);
  }
  return -1;
}

bool TAliasList::IsUnimplemented(uint32_t address) const { return InList(unimplemented_, address); }

bool TAliasList::IsPcLow(uint32_t address) const { return InList(pcLow_, address); }

TAliasList BuildAliases(const kx::TIcdRecord& record) {
  TAliasList list;
  constexpr unsigned kLastRow = 47;
  for (unsigned j = 1; j <= kLastRow; ++j) {
    const kx::TReadRow row = record.ReadRow(j);
    if (row.address == 0xFFFF || row.method == kNone) continue;
    const uint32_t a = row.address, length = row.length;
    switch (row.method) {
      case kReal: list.AddAlias(a, a, length); break;
      case kBelow128: list.AddDependency(a, a - 128, length); break;
      case kBelow256: list.AddDependency(a, a - 256, length); break;
      case kBlackout: list.AddUnimplemented(a, length); break;
      case kPcl: list.AddPcLow(a, length); break;
      case kAlias: {
        // The next row is the alias address, not a row of its own; an
        // empty one leaves the alias out.
        const kx::TReadRow next = record.ReadRow(++j);
        if (next.address != 0xFFFF) list.AddAlias(a, next.address, length);
        break;
      }
      default: break;  // a method this driver does not know
    }
  }
  list.Resolve();
  return list;
}

void TOptimizeAliases::Add(uint32_t start, uint32_t length) {
  if (length) groups_.push_back({start, length});
}

void TOptimizeAliases::Optimize(uint32_t gap, uint32_t maxSize) {
  if (groups_.empty()) return;
  uint32_t lowest = UINT32_MAX, highest = 0;
  for (const TMemoryGroup& g : groups_) {
    lowest = std::min(lowest, g.start);
    highest = std::max(highest, g.start + g.length);
  }
  // One flag for each address of the whole span, so overlapping and duplicate groups merge by
  // themselves.
  std::vector<bool> covered(highest - lowest, false);
  for (const TMemoryGroup& g : groups_) std::fill_n(covered.begin() + long(g.start - lowest), g.length, true);
  // Runs of covered addresses that bridge gaps of at most `gap`.
  std::vector<TMemoryGroup> runs;
  bool open = false;
  uint32_t runStart = 0, lastCovered = 0;
  // Groups 0x20 (2 addresses) and 0x25 (1 address) leave a gap of three. With gap 3 they become
  // one run of 6 from 0x20; with gap 2 the run is closed at 0x24 and a second one starts at 0x25.
  for (uint32_t i = 0; i < covered.size(); ++i) {
    if (covered[i]) {
      if (!open) runStart = i;
      open = true;
      lastCovered = i;
    } else if (open && i - lastCovered > gap) {
      runs.push_back({lowest + runStart, lastCovered - runStart + 1});
      open = false;
    }
  }
  if (open) runs.push_back({lowest + runStart, lastCovered - runStart + 1});
  groups_.clear();
  // A piece of 0 would never advance the cutting loop. A run of 6 from 0x20 with maxSize 4 gives 4
  // addresses at 0x20 and 2 at 0x24.
  const uint32_t piece = std::max<uint32_t>(maxSize, 1);
  for (const TMemoryGroup& run : runs)
    for (uint32_t done = 0; done < run.length; done += piece)
      groups_.push_back({run.start + done, std::min(piece, run.length - done)});
}

}  // namespace icd
