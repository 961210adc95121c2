// The fuse frame's model.
#include "twiz_fuses.h"

#include <sstream>

#include "platform/text.h"

namespace wiz {

const char* const kExcludedFuses =
    "WDT,NOWDT,WDT1,WDT2,WDT4,WDT8,WDT16,WDT32,WDT64,WDT128,WDT256,WDT512,WDT1024,WDT2048,WDT4096,WDT8192,"
    "WDT16384,WDT32768,WDTLD,CCPB0,CCPB2,CCPB3,CCP2B3,CCP2C1";

namespace {

bool Excluded(std::string_view name) {
  std::string_view list = kExcludedFuses;
  while (!list.empty()) {
    size_t comma = list.find(',');
    if (plat::EqualsIgnoreCase(list.substr(0, comma), name)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

std::string EntryName(const kx::TChipRecord& chip, std::string_view pool, unsigned i) {
  return kx::PoolNameAt(pool, chip.Fuse(i).nameIndex);
}

// Calls f(entry, name) for entries 1.. up to the first one without a name.
template <typename F>
void ForNamedEntries(const kx::TChipRecord& chip, std::string_view pool, unsigned last, F f) {
  for (unsigned i = 1; i <= last; ++i) {
    std::string name = EntryName(chip, pool, i);
    if (name.empty()) return;
    f(chip.Fuse(i), name);
  }
}

bool StartsWithNo(const std::string& name) { return name.starts_with("NO"); }

}  // namespace

// A group is created with its first item, so front() is valid here and its mask and word stand for
// the whole group. Mask 0x0003 in word 1 and mask 0x0003 in word 2 give two groups.
void TFuseGroups::Add(const std::string& name, uint16_t mask, uint16_t index, uint8_t word, uint16_t value) {
  TFuseItem item{name, mask, value, word, index};
  for (auto& group : groups_)
    if (group.front().mask == mask && group.front().word == word) {
      group.push_back(std::move(item));
      return;
    }
  groups_.push_back({std::move(item)});
}

uint8_t HighestConfigWord(const kx::TChipRecord& chip, std::string_view pool) {
  uint8_t highest = 1;
  ForNamedEntries(chip, pool, kx::chip::kFuseEntries, [&](const kx::TFuseEntry& e, const std::string&) {
    if (e.word > highest) highest = e.word;
  });
  return highest;
}

std::string FuseNamesForWord(const kx::TChipRecord& chip, std::string_view pool, uint8_t word, uint16_t bits) {
  std::string out;
  ForNamedEntries(chip, pool, kx::chip::kFuseEntries, [&](const kx::TFuseEntry& e, const std::string& name) {
    // A fuse is listed when its field of `bits` holds exactly its value: with mask 0x0003 and bits
    // 0xFFFF, value 0x0003 matches and 0x0002 does not. A mask of 0 would match any bits if the
    // value is 0, hence the test. The leading blank lets the results for several words be joined.
    if (e.word == word && e.mask != 0 && e.value == (bits & e.mask)) out += " " + name;
  });
  return out;
}

bool FindFuse(const kx::TChipRecord& chip, std::string_view pool, std::string_view name, uint16_t& mask,
              uint16_t& value, uint8_t& word) {
  bool found = false;
  ForNamedEntries(chip, pool, kx::chip::kFuseEntries - 1, [&](const kx::TFuseEntry& e, const std::string& n) {
    // The walk cannot be stopped from here, so `found` keeps the first match from being
    // overwritten; without a match the three outputs stay as they were.
    if (found || n != name) return;
    found = true;
    mask = e.mask;
    value = e.value;
    word = e.word;
  });
  return found;
}

// Sets the bits of the word's named fuses, fills up the word width for the 14-bit and 12-bit
// families, then forces the RESERVED fields, which the fill would otherwise overwrite: 0x3FFF with
// a RESERVED mask of 0x0030 and value 0x0010 gives 0x3FDF. Nameless entries are skipped here and
// do not end the loop.
uint16_t DefaultConfigWord(const kx::TChipRecord& chip, std::string_view pool, uint8_t word) {
  uint16_t bits = 0;
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    kx::TFuseEntry e = chip.Fuse(i);
    if (e.word == word && !EntryName(chip, pool, i).empty()) bits |= e.mask;
  }
  if (chip.FamilyCode() == kx::kFamily14Bit) bits |= 0x3FFF;
  if (chip.FamilyCode() == kx::kFamily12Bit) bits |= 0xFFF;
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    kx::TFuseEntry e = chip.Fuse(i);
    if (e.word == word && EntryName(chip, pool, i) == "RESERVED") bits = uint16_t((bits & ~e.mask) | e.value);
  }
  return bits;
}

// Rebuilds the controls with every box unchecked and every list on its first item, without calling
// OnConfigChange. The copies of pool and record are what ConfigWords() reads later.
void TOtherFusesFrame::BuildForPart(const kx::TChipRecord& chip, std::string_view pool,
                                    const DescriptionFile& descriptions) {
  pool_ = pool;
  chip_ = chip;
  fuseNames_.clear();
  controls_.clear();
  TFuseGroups groups;
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    kx::TFuseEntry e = chip.Fuse(i);
    if (e.mask == 0) continue;
    std::string name = EntryName(chip, pool, i);
    if (!ShowAll && Excluded(name)) continue;
    groups.Add(name, e.mask, uint16_t(i - 1), e.word, e.value);
  }
  for (size_t g = 0; g < groups.GroupCount(); ++g) {
    FuseControl c;
    // firstName ties a control to its slots in fuseNames_: a box takes two, the on name and then
    // the off name, a list takes one per item.
    c.firstName = fuseNames_.size();
    c.groupName = groups.Item(g, 0).name;
    const size_t n = groups.ItemCount(g);
    if (n == 2 && (StartsWithNo(groups.Item(g, 0).name) || StartsWithNo(groups.Item(g, 1).name))) {
      // The name with NO has to land in the off slot: the group NOLVP, LVP is swapped to LVP,
      // NOLVP. A pair without a NO name becomes a list.
      const bool swap = StartsWithNo(groups.Item(g, 0).name);
      const std::string& on = groups.Item(g, swap ? 1 : 0).name;
      fuseNames_.push_back(on);
      fuseNames_.push_back(groups.Item(g, swap ? 0 : 1).name);
      c.caption = descriptions.DescribeOrName(on);
    } else if (n == 1) {
      fuseNames_.push_back(groups.Item(g, 0).name);
      // The empty off name keeps the two-slot layout, and FuseListText() drops it.
      fuseNames_.push_back("");
      c.caption = descriptions.DescribeOrName(groups.Item(g, 0).name);
    } else {
      c.isList = true;
      for (size_t i = 0; i < n; ++i) {
        c.items.push_back(descriptions.DescribeOrName(groups.Item(g, i).name));
        fuseNames_.push_back(groups.Item(g, i).name);
      }
    }
    controls_.push_back(std::move(c));
  }
}

// Takes the fuses whose bits are all ones in each word, then moves some away from that state.
// Needs BuildForPart() first, since SelectFuse() works on the built controls.
void TOtherFusesFrame::SelectDefaults(const kx::TChipRecord& chip, std::string_view pool) {
  pool_ = pool;
  chip_ = chip;
  std::string names;
  for (uint8_t w = 1; w <= HighestConfigWord(chip, pool); ++w) names += FuseNamesForWord(chip, pool, w, 0xFFFF);
  std::istringstream words(names);
  bool xinstSeen = false;
  for (std::string name; words >> name;) {
    if (name == "XINST" && !xinstSeen) {
      name = "NOXINST";
      xinstSeen = true;
    }
    // The plain name is selected first so that it stays chosen when the part does not offer the
    // replacement, as SelectFuse() ignores unknown names.
    SelectFuse(name);
    if (name == "RC") SelectFuse("HS");
    if (name == "WDT") SelectFuse("NOWDT");
    if (name == "BROWNOUT") SelectFuse("NOBROWNOUT");
    if (name == "LVP") SelectFuse("NOLVP");
    if (name == "JTAG") SelectFuse("NOJTAG");
  }
}

void TOtherFusesFrame::SelectFuse(std::string_view name) {
  for (FuseControl& c : controls_) {
    size_t k = c.firstName;
    if (!c.isList) {
      if (fuseNames_[k] == name || fuseNames_[k + 1] == name) {
        // Naming the off fuse unchecks the box: "NOLVP" is found in the second slot, so checked
        // becomes false.
        c.checked = fuseNames_[k] == name;
        FusesChanged();
        return;
      }
      continue;
    }
    for (size_t i = 0; i < c.items.size(); ++i)
      if (fuseNames_[k + i] == name) {
        c.selected = int(i);
        if (i != 0) FusesChanged();
        return;
      }
  }
}

std::string TOtherFusesFrame::FuseListText(bool withOff) const {
  std::string out;
  for (const FuseControl& c : controls_) {
    std::string name;
    if (c.isList)
      name = fuseNames_[c.firstName + size_t(c.selected)];
    else if (c.checked)
      name = fuseNames_[c.firstName];
    else if (withOff)
      name = fuseNames_[c.firstName + 1];
    if (name.empty()) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// Starts each word from its default and replaces only the fields of the chosen fuses: 0x3FFF with
// mask 0x0004 and value 0 becomes 0x3FFB. Words above the part's highest stay 0.
ConfigWordArray TOtherFusesFrame::ConfigWords() const {
  ConfigWordArray words{};
  const int highest = std::min<int>(HighestConfigWord(chip_, pool_), kMaxConfigWords);
  for (int w = 1; w <= highest; ++w) words[size_t(w - 1)] = DefaultConfigWord(chip_, pool_, uint8_t(w));
  // Off names are needed here, or an unchecked box would leave its field at the default; a box
  // without an off name does leave it so.
  std::istringstream list(FuseListText(true) + ",");
  for (std::string name; std::getline(list, name, ',');) {
    uint16_t mask = 0, value = 0;
    uint8_t word = 0;
    if (!FindFuse(chip_, pool_, plat::Trim(name), mask, value, word) || word < 1 || word > kMaxConfigWords) continue;
    uint16_t& w = words[word - 1];
    w = uint16_t((w & ~mask) | (value & mask));
  }
  return words;
}

void TOtherFusesFrame::SetChecked(size_t control, bool on) {
  if (control >= controls_.size() || controls_[control].isList) return;
  controls_[control].checked = on;
  FusesChanged();
}

void TOtherFusesFrame::SetSelected(size_t control, int item) {
  if (control >= controls_.size() || !controls_[control].isList) return;
  if (item < 0 || size_t(item) >= controls_[control].items.size()) return;
  controls_[control].selected = item;
  FusesChanged();
}

// The caption is the fuse's description, or its name when it has none. One notification follows
// all the changes, even when no box matched.
void TOtherFusesFrame::SetFuseCheck(std::string_view caption, bool on) {
  for (FuseControl& c : controls_)
    if (!c.isList && plat::EqualsIgnoreCase(c.caption, caption)) c.checked = on;
  FusesChanged();
}

void TOtherFusesFrame::FusesChanged() {
  if (OnConfigChange) OnConfigChange(ConfigWords());
}

namespace {

std::vector<std::string> FuseEntries(const std::string& list,
                                     const std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<std::string> entries;
  std::istringstream in(list);
  for (std::string entry; std::getline(in, entry, ',');) {
    entry = plat::Trim(entry);
    if (entry.empty()) continue;
    // Renames run in order on the same entry, so a later one sees the result of an earlier one: A
    // to B, then B to C, gives C.
    for (const auto& [from, to] : renames)
      if (entry == from) entry = to;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

std::string FuseStatementLines(const std::string& list, bool onePerLine, const DescriptionFile& descriptions,
                               const std::vector<std::pair<std::string, std::string>>& renames) {
  const std::vector<std::string> entries = FuseEntries(list, renames);
  if (!onePerLine) {
    std::string joined;
    for (const std::string& e : entries) joined += (joined.empty() ? "" : ", ") + e;
    return "#FUSES " + joined + "\r\n";
  }
  std::string out = "\r\n";
  for (const std::string& e : entries) {
    out += "#FUSES " + e;
    // "HS" gets 20 blanks and a name of 21 characters gets one; longer names get none.
    if (e.size() <= 21) out += std::string(22 - e.size(), ' ');
    std::vector<std::string> comments = descriptions.All(e);
    for (const std::string& c : comments) out += "\t//" + c + "\r\n";
    if (comments.empty()) out += "\r\n";
  }
  return out;
}

}  // namespace wiz
