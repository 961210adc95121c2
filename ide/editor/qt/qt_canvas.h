#pragma once
// The editor's canvas and font metrics on QPainter and QFont. Advances are
// measured once per font and style into tables, so painting measures
// nothing per character; texts cross at the boundary as Latin-1. On the
// screen each glyph stands where those advances put it, so the text, the
// selection, the caret and mouse hits share one measure.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRawFont>
#include <array>

#include "canvas.h"

namespace editor_qt {

QColor ToQColor(editor::TColor color);

class QtMetrics : public editor::TextMetrics {
 public:
  QtMetrics() = default;
  // Measured for painting on `device` (null: the screen).
  QtMetrics(const QFont& font, QPaintDevice* device = nullptr);
  int Advance(unsigned char c, unsigned style) const override { return advances_[style & 3][c]; }
  int Height() const override { return height_; }
  int Ascent() const { return ascent_; }
  const QFont& Font() const { return font_; }
  // The font with the control's style bits (bold, italic, underline).
  QFont Styled(unsigned style) const;
  // The style's font as glyphs (bold and italic; lines are drawn apart).
  const QRawFont& Raw(unsigned style) const { return raw_[style & 3]; }

 private:
  QFont font_;
  std::array<std::array<int, 256>, 4> advances_{};
  std::array<QRawFont, 4> raw_;
  int height_ = 0, ascent_ = 0;
};

class QtCanvas : public editor::Canvas {
 public:
  // `placeGlyphs`: each glyph at the position the advance tables give (the
  // screen); otherwise the font places them (printing, which keeps the text
  // of PDF files searchable).
  QtCanvas(QPainter& painter, const QtMetrics& editorFont, const QtMetrics& gutterFont, bool placeGlyphs = false)
      : painter_(painter), editor_(editorFont), gutter_(gutterFont), placeGlyphs_(placeGlyphs) {}
  const editor::TextMetrics& Metrics(editor::FontRole role) const override {
    return role == editor::FontRole::Gutter ? gutter_ : editor_;
  }
  void FillRect(const editor::Rect& r, editor::TColor color) override;
  void TextRun(int x, int y, std::string_view text, editor::TColor color, unsigned style,
               editor::FontRole role) override;
  void Line(int x1, int y1, int x2, int y2, editor::TColor color, int width) override;
  void DrawGlyph(editor::Glyph glyph, int x, int y, int index) override;

 private:
  QPainter& painter_;
  const QtMetrics& editor_;
  const QtMetrics& gutter_;
  bool placeGlyphs_;
};

}  // namespace editor_qt
