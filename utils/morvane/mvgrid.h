#pragma once
// The property grid of the device table editor's frames: sections with
// typed rows (check, integer, hexadecimal, text, choice list). The routines
// fill and read it the way the frames do; the grid widget only shows it and
// hands the user's input to SetShownText, SetLogical and SetListIndex.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

enum class GridKind { Section, Logical, Integer, Hex, Text, List };

struct GridItem {
  GridKind kind = GridKind::Section;
  std::string caption;
  int parent = -1;  // the section item the row sits under; -1 at the top level
  int64_t value = 0;  // check 0/1, number, or the list entry
  int64_t minimum = 0, maximum = 0;  // numbers; text: the maximum length
  std::string text;                  // text rows
  std::vector<std::string> entries;  // list rows
  int binding = -1;                  // what the frame bound the row to; -1 none
};

class Grid {
 public:
  void Clear();
  // Routines of the frames. Each returns the new item's number.
  int AddGridSection(std::string_view caption);
  void EndGridSection();
  int AddGridInteger(std::string_view caption, int64_t value, bool hex, int64_t maximum, int64_t minimum);
  int AddGridString(std::string_view caption, std::string_view text, int maximumLength);
  // `items` is cut at each '|'; an index past the entries becomes 0.
  int AddGridList(std::string_view caption, int64_t index, std::string_view items);
  int AddGridLogical(std::string_view caption, bool value);

  // Look-ups by caption (the first item of that caption, in adding order).
  // A missing caption shows "Internal error"; the results are then 0, the
  // text unchanged, false.
  int64_t GetGridInteger(std::string_view caption) const;
  void GetGridText(std::string_view caption, std::string& text) const;
  bool GetGridLogical(std::string_view caption) const;

  const std::vector<GridItem>& Items() const { return items_; }
  const GridItem& Item(int n) const { return items_.at(size_t(n)); }
  void Bind(int item, int binding) { items_.at(size_t(item)).binding = binding; }
  int Find(std::string_view caption) const;  // -1 when none

  // The value column's text: "True"/"False", decimal, upper-case hex
  // digits, the text, or the chosen entry.
  std::string ShownText(int item) const;
  // The user's input. A number outside the row's range, a text past its
  // length or an unknown entry is refused: false with `error` set and the
  // row unchanged.
  bool SetShownText(int item, std::string_view text, std::string& error);
  bool SetLogical(int item, bool value);
  bool SetListIndex(int item, int index);
  uint64_t Revision() const { return revision_; }  // grows with every change

 private:
  int Add(GridItem item);
  std::vector<GridItem> items_;
  int parent_ = -1;
  bool sectionOpen_ = false;
  uint64_t revision_ = 0;
};

// Cuts a "|"-separated list: empty pieces between bars are entries, a
// trailing bar adds none.
std::vector<std::string> SplitList(std::string_view items);

}  // namespace mv
