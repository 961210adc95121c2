/*
 * Tells a listener when a folding setting really changes, and translates between text lines and
 * the rows that collapsed regions leave on screen. Lookups start with Rebuild, which returns at
 * once while its tables are still good.
 */
#include "code_folding.h"

#include "memo_lines.h"

namespace editor {

void TCodeFolding::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (OnChange) OnChange(2);
}

void TCodeFolding::SetLineColor(TColor color) {
  if (color == lineColor_) return;
  lineColor_ = color;
  if (OnChange) OnChange(1);
}

void TCodeFolding::Assign(const TCodeFolding& other) {
  SetEnabled(other.enabled_);
  SetLineColor(other.lineColor_);
}

void VisibleRowMap::Rebuild() {
  const int count = lines_ ? lines_->Count() : 0;
  // The count comparison catches added or removed lines even without a call to Invalidate.
  if (valid_ && count == countAtRebuild_) return;
  valid_ = true;
  countAtRebuild_ = count;
  rowToLine_.assign(size_t(count), -1);
  lineToRow_.assign(size_t(count), -1);
  int row = 0;
  for (int line = 0; line < count; ++line, ++row) {
    rowToLine_[size_t(row)] = line;
    lineToRow_[size_t(line)] = row;
    const TLineProp* prop = lines_->Prop(line);
    if (!prop || !prop->regionStart || prop->expanded) continue;
    // Skip the hidden lines up to the end of this region; nested starts
    // deepen it, end counts close it.
    int nesting = 1, ends = 0;
    while (line + 1 < count) {
      ++line;
      const TLineProp* inner = lines_->Prop(line);
      if (!inner) continue;
      if (inner->regionEndCount > 0) ends += inner->regionEndCount;
      if (ends >= nesting) break;
      if (inner->regionStart) ++nesting;
    }
  }
  rowCount_ = row;
  rowToLine_.resize(size_t(row));
  // Hidden lines: the number of visible lines before them plus one.
  int visible = 0;
  for (int line = 0; line < count; ++line) {
    if (lineToRow_[size_t(line)] >= 0)
      ++visible;
    else
      lineToRow_[size_t(line)] = visible + 1;
  }
}

int VisibleRowMap::Lookup(const std::vector<int>& table, int index) {
  if (index < 0 || table.empty()) return index;
  if (index < int(table.size())) return table[size_t(index)];
  return table.back() + (index - int(table.size()) + 1);
}

int VisibleRowMap::RowOfLine(int line) {
  Rebuild();
  return Lookup(lineToRow_, line);
}

int VisibleRowMap::LineOfRow(int row) {
  Rebuild();
  return Lookup(rowToLine_, row);
}

int VisibleRowMap::RowCount() {
  Rebuild();
  return rowCount_;
}

}  // namespace editor
