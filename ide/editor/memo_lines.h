#pragma once
// The editor's line list: lines of 8-bit text, each with an optional
// property object and a caller's object. Linked to the control that shows
// it, it keeps that control consistent (tab expansion, bookmarks, fold
// regions, undoable deletion, colouring cache).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_prop.h"

namespace editor {

class TAdvCustomMemo;

// The property object and caller's object of one line, moved as a unit.
struct LineSlot {
  std::unique_ptr<TLineProp> prop;
  void* object = nullptr;
};

// Splits a text at CR LF, LF and lone CR; a final line break adds no line.
std::vector<std::string> SplitLines(std::string_view text);
// The line break a text uses: its first one (LF, CR LF or CR), CR LF when
// it has none.
std::string_view LineBreakOf(std::string_view text);

class TAdvMemoStrings {
 public:
  TAdvMemoStrings();
  ~TAdvMemoStrings();
  TAdvMemoStrings(const TAdvMemoStrings&) = delete;
  TAdvMemoStrings& operator=(const TAdvMemoStrings&) = delete;

  int Count() const { return int(lines_.size()); }
  // The text of a line; empty for an index outside the list.
  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }
  int Length(int index) const { return int(Get(index).size()); }

  int Add(std::string text);
  void Insert(int index, std::string text);
  void Put(int index, std::string text);
  void Delete(int index);
  void Clear();
  // Empties strings without touching the owner control.
  void ClearPlain();
  void Assign(const std::vector<std::string>& lines);
  void AddStrings(const std::vector<std::string>& lines);
  // Replaces every line (used by the word-wrap layer).
  void ReplaceAllLines(const std::vector<std::string>& lines);
  // Replaces every line as an edit in the control that shows the list, one
  // that marks the text modified and that Undo takes back; a list no
  // control shows is replaced as it is.
  void ReplaceAllAsEdit(const std::vector<std::string>& lines);
  void SetText(std::string_view text);
  // Every line followed by `lineBreak`.
  std::string Text(std::string_view lineBreak = "\r\n") const;
  // Loads a whole file's bytes; with an owner resets cursor, selection and
  // history and expands tabs.
  void LoadFromString(std::string_view data);
  bool LoadFromFile(const std::string& path, std::string* error);
  // Writes Text() through a temporary file renamed over the target, so a
  // failed write never leaves a truncated file.
  bool SaveToFile(const std::string& path, std::string* error) const;

  void* Objects(int index) const;
  void SetObject(int index, void* object);
  TLineProp* Prop(int index) const;
  // Creates the line's property object when missing; returns it.
  TLineProp& CreateLineProp(int index);

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() { if (updateCount_ > 0) --updateCount_; }
  int UpdateCount() const { return updateCount_; }

  TAdvCustomMemo* Owner() const { return owner_; }
  void SetOwner(TAdvCustomMemo* owner) { owner_ = owner; }
  // The change notification towards the owner (detached while marks are written).
  void SetNotify(bool on) { notify_ = on; }
  bool Notify() const { return notify_; }

  // Greatest display length of the lines (tabs at their stops when kept).
  int LongestLength() const;
  int DisplayLength(int index) const;
  // Tab size or tab keeping changed: display lengths are computed anew.
  void MarkLongestDirty() { longestDirty_ = true; }

  // Colouring cache: cached line states below this index are trusted.
  int StateValidBelow() const { return stateValidBelow_; }
  void RaiseStateValid(int line) { if (line > stateValidBelow_) stateValidBelow_ = line; }
  void InvalidateStatesFrom(int line) { if (line < stateValidBelow_) stateValidBelow_ = line < 0 ? 0 : line; }

  // Raw operations for the control's editing core: no routing, no
  // notification; they keep the length cache and the colouring cache.
  void RawPut(int index, std::string text);
  // Replaces `count` bytes at `at` of a line in place.
  void RawReplace(int index, int at, int count, std::string_view text);
  void RawInsert(int index, std::string text, LineSlot slot = {});
  LineSlot RawRemove(int index);
  // Removes `count` lines from `index` in one move; returns their slots.
  std::vector<LineSlot> RawRemoveRange(int index, int count);
  // Inserts lines at `index` in one move; slots missing in `slots` are empty.
  void RawInsertRange(int index, std::vector<std::string> texts, std::vector<LineSlot> slots);
  LineSlot TakeSlot(int index);
  void GiveSlot(int index, LineSlot slot);

 private:
  struct Line {
    std::string text;
    LineSlot slot;
  };
  std::string ExpandTabs(std::string text) const;
  void NoteLengthChange(int oldLength, int newLength);
  void Changed();
  bool ValidIndex(int index) const { return index >= 0 && index < Count(); }

  std::vector<Line> lines_;
  TAdvCustomMemo* owner_ = nullptr;
  int updateCount_ = 0;
  bool deleting_ = false;
  bool notify_ = true;
  mutable int longest_ = 0;
  mutable bool longestDirty_ = false;
  int stateValidBelow_ = 0;
};

}  // namespace editor
