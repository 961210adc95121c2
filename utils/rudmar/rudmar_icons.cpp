/*
 * Finds the icon for an action name, first in the desktop theme and then in a table of drawing
 * functions. Glyph, Lines, Grid and Borders each hand a painting function to Drawn, which supplies
 * the transparent pixmap and wraps the result; Standard asks the application's style instead. A
 * lookup runs just the function of the entry it found. Pixmaps and the style need a running
 * QApplication, so no icon may be requested before it exists.
 */
#include "rudmar_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <functional>
#include <map>

namespace rudmar {
namespace {

// Side of the square picture in pixels. The coordinates in the drawing functions below are plain
// numbers laid out for this size, so a change here means reworking them too.
constexpr int kSize = 20;

QIcon Drawn(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap has undefined contents, so it is cleared before anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return QIcon(pixmap);
}

QIcon Glyph(const QString& text, const std::function<void(QFont&)>& style = {}, QColor color = Qt::black,
            QColor back = Qt::transparent) {
  return Drawn([=](QPainter& p) {
    // A background that is not fully transparent becomes a strip 5 pixels high near the bottom
    // edge, and the text box below shrinks from 20 to 15 pixels in height to move the text up.
    if (back.alpha()) p.fillRect(QRect(2, 14, 16, 5), back);
    QFont f("DejaVu Sans");
    // A single character is set at 14 pixels and longer text at 10 so that it fits: "B" gets 14,
    // "A+" gets 10.
    f.setPixelSize(text.size() > 1 ? 10 : 14);
    f.setBold(true);
    // Runs after the defaults are set, so a caller's style can add to them or replace them.
    if (style) style(f);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, kSize, back.alpha() ? 15 : kSize), Qt::AlignCenter, text);
  });
}

// Four text lines set as `align` places them.
QIcon Lines(Qt::Alignment align) {
  return Drawn([=](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.6));
    const int widths[] = {14, 9, 14, 9};
    for (int i = 0; i < 4; ++i) {
      int w = align == Qt::AlignJustify ? 14 : widths[i];
      int x = align == Qt::AlignLeft ? 3 : align == Qt::AlignRight ? 17 - w : 10 - w / 2;
      if (align == Qt::AlignJustify) x = 3;
      p.drawLine(x, 4 + i * 4, x + w, 4 + i * 4);
    }
  });
}

// A 3 x 3 grid with one row or column marked, and a plus or a cross.
QIcon Grid(int row, int column, bool add) {
  return Drawn([=](QPainter& p) {
    p.setPen(Qt::darkGray);
    for (int i = 0; i <= 3; ++i) {
      p.drawLine(2, 2 + i * 5, 17, 2 + i * 5);
      p.drawLine(2 + i * 5, 2, 2 + i * 5, 17);
    }
    // `add` decides nothing but the colour: green for inserting, red for deleting.
    QColor mark = add ? QColor(60, 140, 60) : QColor(200, 40, 40);
    // Grid lines lie 5 pixels apart from 2 on, and the fill stays between them: row 1 covers y = 8
    // to 11, between the lines at 7 and 12.
    if (row >= 0) p.fillRect(QRect(3, 3 + row * 5, 14, 4), mark);
    if (column >= 0) p.fillRect(QRect(3 + column * 5, 3, 4, 14), mark);
    // A negative index means no row or no column; with both negative the mark covers the whole
    // table.
    if (row < 0 && column < 0) p.fillRect(QRect(3, 3, 14, 14), mark);
  });
}

// A cell with the borders of `sides` (1 left, 2 top, 4 right, 8 bottom).
QIcon Borders(int sides) {
  return Drawn([=](QPainter& p) {
    p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
    // The dotted frame is drawn first so that the chosen sides paint over it. With `sides` 0 it is
    // all that shows.
    p.drawRect(3, 3, 14, 14);
    p.setPen(QPen(Qt::black, 2));
    if (sides & 1) p.drawLine(3, 3, 3, 17);
    if (sides & 2) p.drawLine(3, 3, 17, 3);
    if (sides & 4) p.drawLine(17, 3, 17, 17);
    if (sides & 8) p.drawLine(3, 17, 17, 17);
  });
}

QIcon Standard(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

}  // namespace

QIcon ActionIcon(const QString& actionName, const char* themeName) {
  if (themeName && QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
  // Built once, on the first call that gets past the theme. It holds functions and not icons, so
  // building it paints nothing, and each lookup draws its picture anew.
  static const std::map<QString, std::function<QIcon()>> drawn = {
      {"actNew", [] { return Standard(QStyle::SP_FileIcon); }},
      {"actOpen", [] { return Standard(QStyle::SP_DialogOpenButton); }},
      {"actSave", [] { return Standard(QStyle::SP_DialogSaveButton); }},
      {"actPrintPreview", [] { return Glyph("\u25A4"); }},
      {"actQuickPrint", [] { return Glyph("Pr"); }},
      {"actFind", [] { return Glyph("\u2315"); }},
      {"actReplace", [] { return Glyph("a\u2192b"); }},
      {"actCut", [] { return Glyph("\u2702"); }},
      {"actCopy", [] { return Glyph("\u2750"); }},
      {"actPaste", [] { return Glyph("\u25A5"); }},
      {"actUndo", [] { return Glyph("\u21B6"); }},
      {"actRedo", [] { return Glyph("\u21B7"); }},
      {"actInsertPicture", [] { return Glyph("\u25A3", {}, QColor(40, 110, 180)); }},
      {"actInsertTable", [] { return Grid(-1, -1, true); }},
      {"actInsertHyperlink", [] { return Glyph("@", {}, QColor(0, 0, 220)); }},
      {"actShowSpecialCharacters", [] { return Glyph("\u00B6"); }},
      {"actBold", [] { return Glyph("B"); }},
      {"actItalic", [] { return Glyph("I", [](QFont& f) { f.setItalic(true); }); }},
      {"actUnderline", [] { return Glyph("U", [](QFont& f) { f.setUnderline(true); }); }},
      {"actStrikeOut", [] { return Glyph("S", [](QFont& f) { f.setStrikeOut(true); }); }},
      {"actOverline", [] { return Glyph("O", [](QFont& f) { f.setOverline(true); }); }},
      {"actFontGrowOnePoint", [] { return Glyph("A+"); }},
      {"actFontShrinkOnePoint", [] { return Glyph("A\u2212"); }},
      {"actTextColor", [] { return Glyph("A", {}, QColor(200, 0, 0)); }},
      {"actTextBackColor", [] { return Glyph("A", {}, Qt::black, QColor(255, 230, 0)); }},
      {"actAlignLeft", [] { return Lines(Qt::AlignLeft); }},
      {"actAlignCenter", [] { return Lines(Qt::AlignHCenter); }},
      {"actAlignRight", [] { return Lines(Qt::AlignRight); }},
      {"actAlignJustify", [] { return Lines(Qt::AlignJustify); }},
      {"actBullets", [] { return Glyph("\u2022\u2261"); }},
      {"actNumbering", [] { return Glyph("1\u2261"); }},
      {"actIndentDec", [] { return Glyph("\u21E4"); }},
      {"actIndentInc", [] { return Glyph("\u21E5"); }},
      {"actParaColor", [] { return Glyph("\u00B6", {}, Qt::black, QColor(120, 200, 255)); }},
      {"actInsertColLeft", [] { return Grid(-1, 0, true); }},
      {"actInsertColRight", [] { return Grid(-1, 2, true); }},
      {"actInsertRowAbove", [] { return Grid(0, -1, true); }},
      {"actInsertRowBelow", [] { return Grid(2, -1, true); }},
      {"actDeleteRows", [] { return Grid(1, -1, false); }},
      {"actDeleteCols", [] { return Grid(-1, 1, false); }},
      {"actDeleteTable", [] { return Grid(-1, -1, false); }},
      {"actMergeCells", [] { return Glyph("\u21E5\u21E4"); }},
      {"actSplitCells", [] { return Glyph("\u21E4\u21E5"); }},
      {"actCellBorderLeft", [] { return Borders(1); }},
      {"actCellBorderRight", [] { return Borders(4); }},
      {"actCellBorderTop", [] { return Borders(2); }},
      {"actCellBorderBottom", [] { return Borders(8); }},
      {"actCellBorderAll", [] { return Borders(15); }},
      {"actCellBorderNone", [] { return Borders(0); }},
  };
  auto found = drawn.find(actionName);
  // An unknown name gives a null icon and no error.
  return found == drawn.end() ? QIcon() : found->second();
}

}  // namespace rudmar
