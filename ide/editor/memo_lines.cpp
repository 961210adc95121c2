/*
 * Keeps the editor's text as a list of lines, each with a slot that moves with it, and splits,
 * loads and saves that text. Add, Insert and Put expand tabs, change the list through the raw
 * operations and then notify the owner through Changed; the raw operations themselves notify
 * nobody. Two caches follow each change of text: the greatest display length, recomputed on demand
 * when it may have shrunk, and the line below which colouring states hold. With an owner, a
 * deletion is routed through the control, which may call back into the list.
 */
#include "memo_lines.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "memo.h"
#include "platform/safe_file.h"

namespace editor {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one break, so its LF is skipped; otherwise it would add an empty line.
    // "a\r\n\nb" gives "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The result views a string literal and not `text`, so it stays valid after the text is gone.
std::string_view LineBreakOf(std::string_view text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\r\n";
  if (text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

TAdvMemoStrings::TAdvMemoStrings() = default;
TAdvMemoStrings::~TAdvMemoStrings() = default;

// Out of range, the reference is to a shared empty string, so it is valid for any index. A
// reference to a real line lasts only until the list changes.
const std::string& TAdvMemoStrings::Get(int index) const {
  static const std::string empty;
  return ValidIndex(index) ? lines_[size_t(index)].text : empty;
}

// Each tab becomes TabSize() blanks, whatever its column. Without an owner there is no tab size,
// and the text is returned as it is.
std::string TAdvMemoStrings::ExpandTabs(std::string text) const {
  if (!owner_ || owner_->KeepTabs() || text.find('\t') == std::string::npos) return text;
  std::string blanks(size_t(owner_->TabSize()), ' ');
  std::string out;
  out.reserve(text.size() + blanks.size() * 4);
  for (char c : text) {
    if (c == '\t')
      out += blanks;
    else
      out += c;
  }
  return out;
}

int TAdvMemoStrings::DisplayLength(int index) const {
  const std::string& text = Get(index);
  if (!owner_ || !owner_->KeepTabs()) return int(text.size());
  const int tab = owner_->TabSize();
  int column = 0;
  // A tab moves to the next stop. With a tab size of 4, "ab\tc" counts 1, 2, then (2 / 4 + 1) * 4
  // = 4, then 5.
  for (char c : text) column = c == '\t' ? (column / tab + 1) * tab : column + 1;
  return column;
}

// Updates the cached maximum without visiting the other lines; a length of -1 stands for a line
// that doesn't exist before or after the change. If the longest line shrinks, say from 10 to 7,
// another may still have 10, so the cache is only marked and LongestLength does the search.
void TAdvMemoStrings::NoteLengthChange(int oldLength, int newLength) {
  if (longestDirty_) return;
  if (newLength >= longest_)
    longest_ = newLength;
  else if (oldLength == longest_)
    longestDirty_ = true;
}

int TAdvMemoStrings::LongestLength() const {
  if (longestDirty_) {
    longest_ = 0;
    for (int i = 0; i < Count(); ++i) longest_ = std::max(longest_, DisplayLength(i));
    longestDirty_ = false;
  }
  return longest_;
}

// Silent while updates are held or notification is off. EndUpdate only counts down, so changes
// made in between are not reported afterwards.
void TAdvMemoStrings::Changed() {
  if (owner_ && notify_ && updateCount_ == 0) owner_->LinesChanged();
}

void TAdvMemoStrings::RawPut(int index, std::string text) {
  if (!ValidIndex(index)) return;
  // The old length must be measured before the text is overwritten, as NoteLengthChange compares
  // the two.
  int old = DisplayLength(index);
  lines_[size_t(index)].text = std::move(text);
  NoteLengthChange(old, DisplayLength(index));
  InvalidateStatesFrom(index);
}

// `at` must not exceed the line's length, or std::string::replace throws; a `count` reaching past
// the end is cut by it.
void TAdvMemoStrings::RawReplace(int index, int at, int count, std::string_view text) {
  if (!ValidIndex(index)) return;
  int old = DisplayLength(index);
  lines_[size_t(index)].text.replace(size_t(at), size_t(count), text);
  NoteLengthChange(old, DisplayLength(index));
  InvalidateStatesFrom(index);
}

void TAdvMemoStrings::RawInsert(int index, std::string text, LineSlot slot) {
  index = std::clamp(index, 0, Count());
  lines_.insert(lines_.begin() + index, Line{std::move(text), std::move(slot)});
  NoteLengthChange(-1, DisplayLength(index));
  InvalidateStatesFrom(index);
}

// Hands the slot to the caller, who can put it back with RawInsert; if the result is ignored, the
// property object is destroyed.
LineSlot TAdvMemoStrings::RawRemove(int index) {
  if (!ValidIndex(index)) return {};
  NoteLengthChange(DisplayLength(index), -1);
  LineSlot slot = std::move(lines_[size_t(index)].slot);
  lines_.erase(lines_.begin() + index);
  InvalidateStatesFrom(index);
  return slot;
}

std::vector<LineSlot> TAdvMemoStrings::RawRemoveRange(int index, int count) {
  std::vector<LineSlot> slots;
  if (!ValidIndex(index) || count <= 0) return slots;
  // A count past the end is cut: with 10 lines, index 8 and count 5, two lines go.
  count = std::min(count, Count() - index);
  slots.reserve(size_t(count));
  for (int i = index; i < index + count; ++i) {
    NoteLengthChange(DisplayLength(i), -1);
    slots.push_back(std::move(lines_[size_t(i)].slot));
  }
  lines_.erase(lines_.begin() + index, lines_.begin() + index + count);
  InvalidateStatesFrom(index);
  return slots;
}

void TAdvMemoStrings::RawInsertRange(int index, std::vector<std::string> texts, std::vector<LineSlot> slots) {
  if (texts.empty()) return;
  index = std::clamp(index, 0, Count());
  std::vector<Line> fresh(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    fresh[i].text = std::move(texts[i]);
    if (i < slots.size()) fresh[i].slot = std::move(slots[i]);
  }
  // Lines are moved in because a slot owns its property object through a unique_ptr and can't be
  // copied. The lengths are noted afterwards, since DisplayLength reads the lines by their index
  // in the list.
  lines_.insert(lines_.begin() + index, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  for (size_t i = 0; i < fresh.size(); ++i) NoteLengthChange(-1, DisplayLength(index + int(i)));
  InvalidateStatesFrom(index);
}

LineSlot TAdvMemoStrings::TakeSlot(int index) {
  if (!ValidIndex(index)) return {};
  return std::move(lines_[size_t(index)].slot);
}

void TAdvMemoStrings::GiveSlot(int index, LineSlot slot) {
  if (ValidIndex(index)) lines_[size_t(index)].slot = std::move(slot);
}

int TAdvMemoStrings::Add(std::string text) {
  RawInsert(Count(), ExpandTabs(std::move(text)));
  Changed();
  return Count() - 1;
}

void TAdvMemoStrings::Insert(int index, std::string text) {
  // Clamped here as well as in RawInsert, so that LineInsertedAt gets the index the line really
  // has.
  index = std::clamp(index, 0, Count());
  if (owner_) owner_->CollapseSelection();
  RawInsert(index, ExpandTabs(std::move(text)));
  if (owner_) owner_->LineInsertedAt(index);
  Changed();
}

void TAdvMemoStrings::Put(int index, std::string text) {
  // Writing just past the last line appends; an index further out is ignored.
  if (index == Count()) {
    Add(std::move(text));
    return;
  }
  if (!ValidIndex(index)) return;
  RawPut(index, ExpandTabs(std::move(text)));
  Changed();
}

void TAdvMemoStrings::Delete(int index) {
  if (!ValidIndex(index)) return;
  // While the owner handles a deletion, deleting_ is set, so a Delete it calls on this list
  // removes the line plainly and isn't routed to the owner again.
  if (!owner_ || deleting_) {
    RawRemove(index);
    Changed();
    return;
  }
  deleting_ = true;
  owner_->RouteDelete(index);
  deleting_ = false;
}

void TAdvMemoStrings::Clear() {
  if (owner_) owner_->ListCleared();
  ClearPlain();
  Changed();
}

void TAdvMemoStrings::ClearPlain() {
  lines_.clear();
  longest_ = 0;
  longestDirty_ = false;
  stateValidBelow_ = 0;
}

void TAdvMemoStrings::Assign(const std::vector<std::string>& lines) {
  // The owner is told while the old lines are still in the list.
  if (owner_) owner_->ListCleared();
  ClearPlain();
  lines_.reserve(lines.size());
  for (const auto& line : lines) lines_.push_back(Line{ExpandTabs(line), {}});
  // The lines were added without NoteLengthChange, so the greatest length has to be computed anew.
  longestDirty_ = true;
  Changed();
}

void TAdvMemoStrings::AddStrings(const std::vector<std::string>& lines) {
  for (const auto& line : lines) RawInsert(Count(), ExpandTabs(line));
  Changed();
}

void TAdvMemoStrings::ReplaceAllLines(const std::vector<std::string>& lines) {
  ClearPlain();
  for (const auto& line : lines) lines_.push_back(Line{ExpandTabs(line), {}});
  longestDirty_ = true;
  Changed();
}

void TAdvMemoStrings::ReplaceAllAsEdit(const std::vector<std::string>& lines) {
  // The control's edit works on its active lines, so it is used only when this list is the active
  // one.
  if (owner_ && &owner_->ActiveLines() == this)
    owner_->ReplaceAllAsEdit(lines);
  else
    ReplaceAllLines(lines);
}

void TAdvMemoStrings::SetText(std::string_view text) { Assign(SplitLines(text)); }

std::string TAdvMemoStrings::Text(std::string_view lineBreak) const {
  std::string out;
  for (const auto& line : lines_) {
    out += line.text;
    out += lineBreak;
  }
  return out;
}

void TAdvMemoStrings::LoadFromString(std::string_view data) {
  std::vector<std::string> lines = SplitLines(data);
  // Without an owner the lines are stored as split, tabs included, and nobody is notified.
  if (!owner_) {
    ClearPlain();
    for (auto& line : lines) lines_.push_back(Line{std::move(line), {}});
    longestDirty_ = true;
    return;
  }
  owner_->CollapseSelection();
  owner_->ActiveUndo().Clear();
  // Changed stays silent until the new lines are complete; ListLoaded then tells the owner once.
  notify_ = false;
  owner_->ListCleared();
  ClearPlain();
  // Tabs become blanks on loading, even when the control keeps tabs.
  std::string blanks(size_t(owner_->TabSize()), ' ');
  lines_.reserve(lines.size());
  for (auto& line : lines) {
    if (line.find('\t') != std::string::npos) {
      std::string out;
      for (char c : line) c == '\t' ? void(out += blanks) : void(out += c);
      line = std::move(out);
    }
    lines_.push_back(Line{std::move(line), {}});
  }
  longestDirty_ = true;
  notify_ = true;
  owner_->ListLoaded();
}

bool TAdvMemoStrings::LoadFromFile(const std::string& path, std::string* error) {
  // Binary mode leaves the line breaks untouched, so SplitLines sees them as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open file \"" + path + "\"";
    return false;
  }
  std::ostringstream data;
  data << in.rdbuf();
  LoadFromString(data.str());
  return true;
}

bool TAdvMemoStrings::SaveToFile(const std::string& path, std::string* error) const {
  std::string why;
  // Text() ends each line with CR LF, whatever breaks the loaded data had.
  const bool saved = plat::WriteFileAtomically(path, Text(), why);
  if (!saved && error) *error = why;
  return saved;
}

void* TAdvMemoStrings::Objects(int index) const {
  return ValidIndex(index) ? lines_[size_t(index)].slot.object : nullptr;
}

void TAdvMemoStrings::SetObject(int index, void* object) {
  if (ValidIndex(index)) lines_[size_t(index)].slot.object = object;
}

TLineProp* TAdvMemoStrings::Prop(int index) const {
  return ValidIndex(index) ? lines_[size_t(index)].slot.prop.get() : nullptr;
}

TLineProp& TAdvMemoStrings::CreateLineProp(int index) {
  // Gives callers something to write to for an index outside the list. It is shared by all lists
  // and reset at each such call, so what is written there doesn't last.
  static TLineProp scratch;
  if (!ValidIndex(index)) {
    scratch = TLineProp{};
    return scratch;
  }
  auto& prop = lines_[size_t(index)].slot.prop;
  if (prop) return *prop;
  prop = std::make_unique<TLineProp>();
  // A new property object takes its place among the fold regions from a neighbour. The line is
  // inside a region if the one before is inside and ends none, or starts an expanded one. The line
  // after is asked only when the one before has no property object.
  if (owner_ && owner_->CodeFolding().Enabled() && index > 0) {
    const TLineProp* before = Prop(index - 1);
    const TLineProp* after = Prop(index + 1);
    if (before)
      prop->insideRegion = (before->insideRegion && before->regionEndCount == 0) ||
                           (before->regionStart && before->expanded);
    else if (after)
      prop->insideRegion = after->insideRegion;
  }
  return *prop;
}

}  // namespace editor
