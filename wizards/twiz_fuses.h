#pragma once
// The "Fuses" box of the wizards' General page as data: the part's fuse
// options grouped into check boxes (a single fuse or a NO-pair) and
// drop-down lists, the erased-state defaults, the chosen fuse names and the
// configuration words they give. The dialog shows `Controls()` and
// forwards the user's clicks to SetChecked/SetSelected.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kx_chipr.h"
#include "twiz_descriptions.h"

namespace wiz {

// Fuses that other pages set; not offered unless ShowAll.
extern const char* const kExcludedFuses;

struct TFuseItem {
  std::string name;
  uint16_t mask = 0;
  uint16_t value = 0;
  uint8_t word = 0;
  uint16_t index = 0;  // entry number minus one
};

// Items with equal mask and word form a group, in order of first appearance.
class TFuseGroups {
 public:
  void Add(const std::string& name, uint16_t mask, uint16_t index, uint8_t word, uint16_t value);
  size_t GroupCount() const { return groups_.size(); }
  size_t ItemCount(size_t group) const { return groups_[group].size(); }
  const TFuseItem& Item(size_t group, size_t i) const { return groups_[group][i]; }

 private:
  std::vector<std::vector<TFuseItem>> groups_;
};

struct FuseControl {
  bool isList = false;
  std::string caption;             // check box
  std::vector<std::string> items;  // list: one description per item
  bool checked = false;
  int selected = 0;
  size_t firstName = 0;   // position of its first entry in FuseNames()
  std::string groupName;  // name of the group's first fuse (the settings key)
};

constexpr int kMaxConfigWords = 10;
using ConfigWordArray = std::array<uint16_t, kMaxConfigWords>;  // word 1 first

class TOtherFusesFrame {
 public:
  bool ShowAll = false;
  std::function<void(const ConfigWordArray&)> OnConfigChange;

  void BuildForPart(const kx::TChipRecord& chip, std::string_view pool, const DescriptionFile& descriptions);
  void SelectDefaults(const kx::TChipRecord& chip, std::string_view pool);
  void SelectFuse(std::string_view name);
  // Chosen names joined by ", "; unchecked boxes give their second name
  // only with `withOff`.
  std::string FuseListText(bool withOff) const;
  // The configuration words the chosen fuses give.
  ConfigWordArray ConfigWords() const;

  const std::vector<FuseControl>& Controls() const { return controls_; }
  const std::vector<std::string>& FuseNames() const { return fuseNames_; }
  void SetChecked(size_t control, bool on);
  void SetSelected(size_t control, int item);
  // Checks or unchecks every box whose caption equals `caption` (ignoring case).
  void SetFuseCheck(std::string_view caption, bool on);

 private:
  void FusesChanged();
  kx::TChipRecord chip_;
  std::string pool_;
  std::vector<FuseControl> controls_;
  std::vector<std::string> fuseNames_;
};

// The #FUSES statements of the General page for a fuse list ("NOWDT, HS,
// "): its trimmed pieces, each renamed by `renames`; all on one line, or
// one per line after an empty line, padded to 22 characters and followed
// by the descriptions of `descriptions`.
std::string FuseStatementLines(const std::string& list, bool onePerLine, const DescriptionFile& descriptions,
                               const std::vector<std::pair<std::string, std::string>>& renames);

// Module routines on a part record and its name pool.
uint8_t HighestConfigWord(const kx::TChipRecord& chip, std::string_view pool);
std::string FuseNamesForWord(const kx::TChipRecord& chip, std::string_view pool, uint8_t word, uint16_t bits);
bool FindFuse(const kx::TChipRecord& chip, std::string_view pool, std::string_view name, uint16_t& mask,
              uint16_t& value, uint8_t& word);
uint16_t DefaultConfigWord(const kx::TChipRecord& chip, std::string_view pool, uint8_t word);

}  // namespace wiz
