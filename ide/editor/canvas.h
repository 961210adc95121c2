#pragma once
// What the editor control needs from a drawing surface and from its fonts:
// filled rectangles, runs of text, lines and the control's own glyphs, and
// the advance of each character. The window layer implements them on its
// painter; tests implement them on fixed cells.
#include <string_view>

#include "styler.h"

namespace editor {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

// The fonts the control draws with.
enum class FontRole { Editor, Gutter };

// The glyphs of the gutter and the folding column.
enum class Glyph { Bookmark, Breakpoint, SecondMark, ActiveArrow, Marker };

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // Advance of one character; style is a set of FontStyle bits.
  virtual int Advance(unsigned char c, unsigned style) const = 0;
  // Height of a text row of the font ("W", "gh").
  virtual int Height() const = 0;
  // False for a proportional font ("W" and "i" differ).
  bool FixedPitch() const { return Advance('W', 0) == Advance('i', 0); }
  int TextWidth(std::string_view text, unsigned style = 0) const {
    int w = 0;
    for (char c : text) w += Advance(static_cast<unsigned char>(c), style);
    return w;
  }
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual const TextMetrics& Metrics(FontRole role) const = 0;
  virtual void FillRect(const Rect& r, TColor color) = 0;
  // Text with its top-left corner at (x, y), on no background.
  virtual void TextRun(int x, int y, std::string_view text, TColor color, unsigned style, FontRole role) = 0;
  virtual void Line(int x1, int y1, int x2, int y2, TColor color, int width = 1) = 0;
  virtual void DrawGlyph(Glyph glyph, int x, int y, int index = 0) = 0;
};

}  // namespace editor
