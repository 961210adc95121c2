#pragma once
// Code folding settings and the map between visible rows and lines.
#include <functional>
#include <vector>

#include "styler.h"

namespace editor {

class TAdvMemoStrings;

class TCodeFolding {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  TColor LineColor() const { return lineColor_; }
  void SetLineColor(TColor color);
  // Copies Enabled and LineColor.
  void Assign(const TCodeFolding& other);
  // Change codes: 1 a glyph or the line colour, 2 Enabled.
  std::function<void(int code)> OnChange;

 private:
  bool enabled_ = false;
  TColor lineColor_ = clGray;
};

// Rows and lines under folding: rebuilt lazily, at most once per change of
// the fold marks or of the line count, with one pass over the lines.
class VisibleRowMap {
 public:
  void SetLines(const TAdvMemoStrings* lines) {
    lines_ = lines;
    valid_ = false;
  }
  void Invalidate() { valid_ = false; }
  bool Valid() const { return valid_; }
  int RowOfLine(int line);
  int LineOfRow(int row);
  // Number of visible rows.
  int RowCount();

 private:
  void Rebuild();
  static int Lookup(const std::vector<int>& table, int index);

  const TAdvMemoStrings* lines_ = nullptr;
  std::vector<int> rowToLine_;
  std::vector<int> lineToRow_;
  int countAtRebuild_ = -1;
  int rowCount_ = 0;
  bool valid_ = false;
};

}  // namespace editor
