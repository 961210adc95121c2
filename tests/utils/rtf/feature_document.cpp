/*
 * Builds one rich text document that uses many formatting features, each in a small piece of known
 * content. A single cursor writes from top to bottom: a centred title, character runs, shading,
 * lists, a link, a table, a picture and a forced page break. Each step continues where the cursor
 * was left, so the order of the calls is the order of the content. The caller owns the document,
 * which also receives the picture as a resource.
 */
#include "feature_document.h"

#include <QImage>
#include <functional>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace rtftest {
namespace {

// The format starts empty for each call, so a run has only what its callback sets and takes
// nothing over from the run before.
void Run(QTextCursor& c, const QString& text, const std::function<void(QTextCharFormat&)>& set) {
  QTextCharFormat f;
  set(f);
  c.insertText(text, f);
}

}  // namespace

void BuildFeatureDocument(QTextDocument& doc) {
  QTextCursor c(&doc);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  centred.setBottomMargin(8);
  // A new document already has one empty block, so the title formats that block instead of
  // inserting another.
  c.setBlockFormat(centred);
  Run(c, "Feature document", [](QTextCharFormat& f) {
    f.setFontFamilies({"DejaVu Sans"});
    f.setFontPointSize(18);
    f.setFontWeight(QFont::Bold);
  });

  QTextBlockFormat indented;
  indented.setAlignment(Qt::AlignJustify);
  indented.setLeftMargin(40);
  indented.setRightMargin(20);
  // The negative indent makes a hanging paragraph: its first line starts at 40 - 10 = 30 and the
  // others at 40.
  indented.setTextIndent(-10);
  indented.setTopMargin(4);
  QTextCharFormat normal;
  c.insertBlock(indented, normal);
  c.insertText("Runs: ");
  Run(c, "bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
  // The cursor keeps the format of the last insertion, so the plain format is passed again;
  // without it the blank would be bold too.
  c.insertText(" ", normal);
  Run(c, "italic", [](QTextCharFormat& f) { f.setFontItalic(true); });
  c.insertText(" ", normal);
  Run(c, "underline", [](QTextCharFormat& f) { f.setFontUnderline(true); });
  c.insertText(" ", normal);
  Run(c, "struck", [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
  c.insertText(" ", normal);
  Run(c, "overlined", [](QTextCharFormat& f) { f.setFontOverline(true); });
  c.insertText(" ", normal);
  Run(c, "red", [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); });
  c.insertText(" ", normal);
  Run(c, "marked", [](QTextCharFormat& f) { f.setBackground(QColor(255, 255, 0)); });
  c.insertText(" ", normal);
  Run(c, "mono", [](QTextCharFormat& f) {
    f.setFontFamilies({"DejaVu Sans Mono"});
    f.setFontPointSize(9);
  });
  // The literal is split before the "e" because a hex escape takes every hex digit that follows,
  // and \x9fe would not fit a char. The braces and the backslash are characters with a meaning of
  // their own in RTF.
  c.insertText(QString::fromUtf8(" Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac 5 \xe2\x88\x9e \xce\xa9 {braces} \\ back"), normal);

  QTextBlockFormat shaded;
  shaded.setBackground(QColor(0xdd, 0xee, 0xff));
  shaded.setAlignment(Qt::AlignRight);
  c.insertBlock(shaded, normal);
  c.insertText("Shaded right");

  QTextBlockFormat plain;
  c.insertBlock(plain);
  QTextListFormat bullets;
  bullets.setStyle(QTextListFormat::ListDisc);
  c.createList(bullets);
  c.insertText("bullet one");
  // Without a format argument the new block copies the current one and so stays in the list. The
  // insertBlock(plain) further down leaves it, as that format belongs to no list.
  c.insertBlock();
  c.insertText("bullet two");
  c.insertBlock(plain);
  QTextListFormat numbers;
  numbers.setStyle(QTextListFormat::ListDecimal);
  c.createList(numbers);
  c.insertText("number one");
  c.insertBlock();
  c.insertText("number two");
  QTextListFormat letters;
  letters.setStyle(QTextListFormat::ListLowerAlpha);
  // Indent 2 puts this list one level deeper than the two before it.
  letters.setIndent(2);
  c.insertBlock(plain);
  c.createList(letters);
  c.insertText("letter a");

  c.insertBlock(plain);
  c.insertText("See ");
  Run(c, "the site", [](QTextCharFormat& f) {
    f.setAnchor(true);
    f.setAnchorHref("https://example.org/docs");
    f.setFontUnderline(true);
    f.setForeground(QColor(0, 0, 255));
  });
  c.insertText(" for more.", normal);

  c.insertBlock(plain);
  c.insertText("Table:");
  QTextTableFormat tf;
  tf.setBorder(1);
  tf.setCellPadding(4);
  tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 120),
                                QTextLength(QTextLength::FixedLength, 80)});
  QTextTable* table = c.insertTable(3, 3, tf);
  const char* cells[3][3] = {{"head one", "", "head three"}, {"left tall", "middle", "right"}, {"", "bottom", "end"}};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) table->cellAt(r, col).firstCursorPosition().insertText(cells[r][col]);
  // The cells are merged after they are filled. The ones that are swallowed, (0, 1) and (2, 0),
  // have empty texts, so "head one" spans two columns and "left tall" two rows with no stray text
  // added.
  table->mergeCells(0, 0, 1, 2);
  table->mergeCells(1, 0, 2, 1);
  // This is a copy of the cell's format, so the changes take effect only through the setFormat
  // below.
  QTextTableCellFormat tinted = table->cellAt(1, 1).format().toTableCellFormat();
  tinted.setBackground(QColor(0xcc, 0xcc, 0xcc));
  tinted.setVerticalAlignment(QTextCharFormat::AlignMiddle);
  tinted.setBottomBorder(3);
  tinted.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Double);
  table->cellAt(1, 1).setFormat(tinted);

  c = table->lastCursorPosition();
  // The last position in the table is still inside its last cell; the next block is the first one
  // after the table. Without this step the picture would land in the cell.
  c.movePosition(QTextCursor::NextBlock);
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(QColor(0, 160, 0));
  // The resource name must equal the name set on the image format below, as that is how the
  // document finds the pixels. The 6 by 4 image is shown at 30 by 20, five times its size both
  // ways.
  doc.addResource(QTextDocument::ImageResource, QUrl("green.png"), image);
  c.insertText("Picture: ");
  QTextImageFormat pic;
  pic.setName("green.png");
  pic.setWidth(30);
  pic.setHeight(20);
  c.insertImage(pic);

  QTextBlockFormat broken;
  broken.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  c.insertBlock(broken);
  // U+2028 breaks the line inside the paragraph, so "two" belongs to the same block as "New page".
  c.insertText(QString::fromUtf8("New page: caf\xc3\xa9 line") + QChar(0x2028) + "two\tafter tab");
}

}  // namespace rtftest
