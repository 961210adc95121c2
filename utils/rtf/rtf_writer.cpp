// The RTF writer: fonts, colours and lists are numbered in the order the
// body first uses them, so equal documents give equal bytes.
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <map>

#include "rtf_codepage.h"
#include "rtf_document.h"
#include "rtf_reader_tables.h"

namespace rtf {
namespace {

constexpr int kTextWidthTwips = 9360;  // 6.5 inches

// Rounds to the nearest twip, halves away from zero: 0.5 pixels give 8 and -0.5 give -8.
int Twips(double pixels) { return static_cast<int>(std::lround(pixels * kTwipsPerPixel)); }

const char* BorderStyleWord(QTextFrameFormat::BorderStyle style) {
  switch (style) {
    case QTextFrameFormat::BorderStyle_None: return "\\brdrnone";
    case QTextFrameFormat::BorderStyle_Double: return "\\brdrdb";
    case QTextFrameFormat::BorderStyle_Dotted: return "\\brdrdot";
    case QTextFrameFormat::BorderStyle_Dashed: return "\\brdrdash";
    case QTextFrameFormat::BorderStyle_DotDash: return "\\brdrdashd";
    case QTextFrameFormat::BorderStyle_DotDotDash: return "\\brdrdashdd";
    case QTextFrameFormat::BorderStyle_Inset: return "\\brdrinset";
    case QTextFrameFormat::BorderStyle_Outset: return "\\brdroutset";
    // Solid lines end up here, and so do groove and ridge, which become plain single lines.
    default: return "\\brdrs";
  }
}

const char* UnderlineWord(QTextCharFormat::UnderlineStyle style) {
  switch (style) {
    case QTextCharFormat::SingleUnderline: return "\\ul";
    case QTextCharFormat::DashUnderline: return "\\uldash";
    case QTextCharFormat::DotLine: return "\\uld";
    case QTextCharFormat::DashDotLine: return "\\uldashd";
    case QTextCharFormat::DashDotDotLine: return "\\uldashdd";
    case QTextCharFormat::WaveUnderline: return "\\ulwave";
    default: return "";  // the spelling marks are no part of the text
  }
}

// \levelnfc of a list style, and the mark of a bulleted one.
int NfcOfStyle(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    // Every style without a number format counts as bulleted. WriteParagraphFormat and Header test
    // for this 23 to tell bullets from numbers.
    default: return 23;
  }
}
char16_t BulletOfStyle(QTextListFormat::Style style) {
  if (style == QTextListFormat::ListCircle) return u'o';
  if (style == QTextListFormat::ListSquare) return 0x25AA;
  return 0x2022;
}

// One side of a border; cells without borders of their own show the
// table's.
struct SideBorder {
  // False when the cell has no border property for this side, and then nothing is written for it.
  // A side that is set with width 0 is written as \brdrnone.
  bool set = false;
  double width = 0;
  QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
  QBrush brush;
};

// Writes the body first and the header last: FontIndex, ColorIndex and ListIndex hand out numbers
// as the body meets new fonts, colours and lists, and Header then lists what they gathered.
// Nothing is cleared between runs, so one Writer serves one Run.
class Writer {
 public:
  explicit Writer(const QTextDocument& doc) : doc_(doc) {}
  std::string Run();

 private:
  void WriteFrame(const QTextFrame* frame, bool inTable);
  static bool BetweenPieces(QTextFrame::iterator it);
  void WriteTable(const QTextTable* table);
  void WriteRowDefinition(const QTextTable* table, int row);
  void WriteCell(const QTextTableCell& cell);
  void WriteBlock(const QTextBlock& block, bool inTable, bool endsCell);
  void WriteParagraphFormat(const QTextBlock& block, bool inTable);
  void WriteRuns(const QTextBlock& block);
  void WriteCharFormat(const QTextCharFormat& f);
  void WriteImage(const QTextImageFormat& f);
  void WriteBorder(const SideBorder& b);
  void Text(std::string& out, const QString& text);
  void Word(const char* word, int value) { body_ += word + std::to_string(value); }
  int FontIndex(const QString& family);
  int ColorIndex(const QColor& color);
  int ListIndex(const QTextList* list);
  std::string Header();

  // Held by reference: the document must outlive the Writer and stay unchanged during Run, as
  // lists_ keeps pointers into it.
  const QTextDocument& doc_;
  std::string body_;
  // The place in each of these vectors fixes the number in the file: fonts count from 0, colours
  // and lists from 1. Entries must not be reordered or removed once the body has used them.
  std::vector<QString> fonts_;
  std::vector<QColor> colors_;
  std::vector<const QTextList*> lists_;
};

std::string Writer::Run() {
  // Asked for first so that the default font gets number 0, the one \deff0 in the header names.
  FontIndex(doc_.defaultFont().family());
  WriteFrame(doc_.rootFrame(), false);
  // Header has to be called after WriteFrame, when the tables are complete. It opens the outermost
  // group, which the brace here closes.
  return Header() + body_ + "}\n";
}

// Goes through the frame in document order. A frame that is not a table leaves no trace of its
// own; its blocks are written as if they stood in the parent.
void Writer::WriteFrame(const QTextFrame* frame, bool inTable) {
  for (auto it = frame->begin(); !it.atEnd(); ++it) {
    const QTextFrame* child = it.currentFrame();
    const QTextTable* table = qobject_cast<const QTextTable*>(child);
    if (table && !inTable) WriteTable(table);
    else if (child) WriteFrame(child, inTable);  // tables inside cells become paragraphs
    else if (!BetweenPieces(it)) WriteBlock(it.currentBlock(), inTable, false);
  }
}

// The empty paragraph between two pieces of one long table: the rows go
// on in the file.
bool Writer::BetweenPieces(QTextFrame::iterator it) {
  // A paragraph that has text is written like any other, even between two tables.
  if (!it.currentBlock().text().isEmpty()) return false;
  // The iterator is a copy, so stepping it ahead does not move the loop in WriteFrame.
  ++it;
  const auto* next = qobject_cast<const QTextTable*>(it.currentFrame());
  return next && ContinuesTable(*next);
}

void Writer::WriteTable(const QTextTable* table) {
  for (int r = 0; r < table->rows(); ++r) {
    WriteRowDefinition(table, r);
    for (int c = 0; c < table->columns(); ++c) {
      // For a merged cell cellAt gives the same cell at each place it covers. The content is
      // written at its top left place only; the others get an empty \cell, so that a row has as
      // many \cell as \cellx.
      QTextTableCell cell = table->cellAt(r, c);
      if (cell.row() == r && cell.column() == c) WriteCell(cell);
      else body_ += "\\pard\\intbl\\cell\n";
    }
    body_ += "\\row\n";
  }
}

// The width property decides whether the side counts as set. A missing style reads as 0, which is
// BorderStyle_None, so a width alone draws no line.
SideBorder CellSide(const QTextTableCellFormat& cf, QTextFormat::Property width, QTextFormat::Property style,
                    QTextFormat::Property brush) {
  SideBorder b;
  if (cf.hasProperty(width)) {
    b.set = true;
    b.width = cf.doubleProperty(width);
    b.style = static_cast<QTextFrameFormat::BorderStyle>(cf.intProperty(style));
    b.brush = cf.hasProperty(brush) ? cf.brushProperty(brush) : QBrush();
  }
  return b;
}

// RTF has no table object, only rows, so the table's padding and borders are repeated in each
// row's definition.
void Writer::WriteRowDefinition(const QTextTable* table, int row) {
  QTextTableFormat tf = table->format();
  body_ += "\\trowd";
  Word("\\trgaph", Twips(tf.cellPadding()));
  if (tf.border() > 0) {
    SideBorder outer{true, tf.border(), tf.borderStyle(),
                     tf.hasProperty(QTextFormat::FrameBorderBrush) ? tf.borderBrush() : QBrush()};
    for (const char* side : {"\\trbrdrl", "\\trbrdrt", "\\trbrdrr", "\\trbrdrb"}) {
      body_ += side;
      WriteBorder(outer);
    }
  }
  QList<QTextLength> widths = tf.columnWidthConstraints();
  int right = 0;
  int columns = table->columns();
  for (int c = 0; c < columns; ++c) {
    QTextTableCell cell = table->cellAt(row, c);
    // The flags mirror what MergeCells looks for when reading. A cell over columns 1 and 2 and
    // rows 0 and 1 gives \clmgf\clvmgf and \clmrg\clvmgf in row 0, then \clmgf\clvmrg and
    // \clmrg\clvmrg in row 1.
    if (cell.columnSpan() > 1 && cell.column() == c) body_ += "\\clmgf";
    if (cell.column() < c) body_ += "\\clmrg";
    if (cell.rowSpan() > 1 && cell.row() == row) body_ += "\\clvmgf";
    if (cell.row() < row) body_ += "\\clvmrg";
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle) body_ += "\\clvertalc";
    if (cf.verticalAlignment() == QTextCharFormat::AlignBottom) body_ += "\\clvertalb";
    using P = QTextFormat;
    // Left, top, right, bottom: the order has to match the words below and the test for s == 1,
    // the top side.
    const SideBorder sides[4] = {
        CellSide(cf, P::TableCellLeftBorder, P::TableCellLeftBorderStyle, P::TableCellLeftBorderBrush),
        CellSide(cf, P::TableCellTopBorder, P::TableCellTopBorderStyle, P::TableCellTopBorderBrush),
        CellSide(cf, P::TableCellRightBorder, P::TableCellRightBorderStyle, P::TableCellRightBorderBrush),
        CellSide(cf, P::TableCellBottomBorder, P::TableCellBottomBorderStyle, P::TableCellBottomBorderBrush)};
    const char* words[4] = {"\\clbrdrl", "\\clbrdrt", "\\clbrdrr", "\\clbrdrb"};
    // Where two pieces of a long table meet, the line is the bottom border
    // of the piece before.
    const bool joined = row == 0 && ContinuesTable(*table);
    for (int s = 0; s < 4; ++s) {
      if (!sides[s].set || (s == 1 && joined)) continue;
      body_ += words[s];
      WriteBorder(sides[s]);
    }
    if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
      Word("\\clcbpat", ColorIndex(cf.background().color()));
    // \cellx wants the right edge, so widths are added up: two fixed columns of 100 pixels give
    // 1500 and 3000. A percentage is taken of the text width, 50 giving 4680 twips, and a column
    // without a width gets an equal share, 3120 with three columns. The minimum of 1 keeps the
    // edges rising.
    QTextLength w = c < widths.size() ? widths[c] : QTextLength();
    if (w.type() == QTextLength::FixedLength) right += std::max(1, Twips(w.rawValue()));
    else if (w.type() == QTextLength::PercentageLength) right += std::max(1, static_cast<int>(w.rawValue() * kTextWidthTwips / 100));
    else right += kTextWidthTwips / columns;
    Word("\\cellx", right);
  }
  body_ += "\n";
}

void Writer::WriteBorder(const SideBorder& b) {
  bool none = b.style == QTextFrameFormat::BorderStyle_None || b.width <= 0;
  body_ += none ? "\\brdrnone" : BorderStyleWord(b.style);
  if (none) return;
  // A border of 0.02 pixels rounds to 0 twips and is raised to 1, while one of 20 pixels makes 300
  // and is cut to 255.
  Word("\\brdrw", std::clamp(Twips(b.width), 1, 255));
  if (b.brush.style() != Qt::NoBrush) Word("\\brdrcf", ColorIndex(b.brush.color()));
}

// The blocks are gathered first because only the last one ends with \cell, and which one that is
// shows only at the end. A frame inside the cell, such as a nested table, is flattened into its
// blocks.
void Writer::WriteCell(const QTextTableCell& cell) {
  std::vector<QTextBlock> blocks;
  for (auto it = cell.begin(); !it.atEnd(); ++it) {
    if (const QTextFrame* child = it.currentFrame()) {
      // The block starting at lastPosition still belongs to the frame, so the comparison includes
      // it; an empty last paragraph starts exactly there.
      for (QTextBlock b = child->firstCursorPosition().block(); b.isValid() && b.position() <= child->lastPosition();
           b = b.next())
        blocks.push_back(b);
    } else {
      blocks.push_back(it.currentBlock());
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i) WriteBlock(blocks[i], true, i + 1 == blocks.size());
}

// A slice of a paragraph after the first goes on in the paragraph's text.
void Writer::WriteBlock(const QTextBlock& block, bool inTable, bool endsCell) {
  if (!ContinuesParagraph(block)) WriteParagraphFormat(block, inTable);
  WriteRuns(block);
  // The closing word waits for the last slice, since an earlier \par would break the paragraph in
  // two. For the same reason it is the last slice's endsCell that counts.
  if (ContinuesParagraph(block.next())) return;
  body_ += endsCell ? "\\cell\n" : "\\par\n";
}

void Writer::WriteParagraphFormat(const QTextBlock& block, bool inTable) {
  QTextBlockFormat f = block.blockFormat();
  // \pard resets the paragraph settings, so nothing carries over from the paragraph before and
  // zero margins can be left out below.
  body_ += "\\pard";
  if (inTable) body_ += "\\intbl";
  if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) body_ += "\\pagebb";
  Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
  // Single bits are tested, not the whole value, as other flags can be set beside the alignment.
  // What matches none of them goes out as left.
  body_ += align & Qt::AlignJustify ? "\\qj" : align & Qt::AlignHCenter ? "\\qc" : align & Qt::AlignRight ? "\\qr" : "\\ql";
  const QTextList* list = block.textList();
  if (list) {
    // A list paragraph is placed by the list's indent alone, and its own left margin is not used.
    // Indent 2 gives \li1440 with the mark hanging 360 twips to the left, the same as Header
    // writes for that level.
    int indent = std::max(1, list->format().indent());
    Word("\\li", 720 * indent);
    body_ += "\\fi-360";
  } else {
    // Block indent counts in steps of the document's indent width: one step of 40 pixels and no
    // margin give 600 twips.
    int left = Twips(f.leftMargin() + f.indent() * doc_.indentWidth());
    if (left) Word("\\li", left);
    if (Twips(f.textIndent())) Word("\\fi", Twips(f.textIndent()));
  }
  if (Twips(f.rightMargin())) Word("\\ri", Twips(f.rightMargin()));
  if (Twips(f.topMargin())) Word("\\sb", Twips(f.topMargin()));
  // The space below belongs where the paragraph ends, so it comes from the last slice, while the
  // other settings come from the first.
  const double after = LastSlice(block).blockFormat().bottomMargin();
  if (Twips(after)) Word("\\sa", Twips(after));
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    Word("\\cbpat", ColorIndex(f.background().color()));
  if (list) {
    Word("\\ls", ListIndex(list));
    // \ilvl counts from 0 and Header writes nine levels, so indents 1 to 9 become 0 to 8 and
    // deeper ones share level 8.
    Word("\\ilvl", std::clamp(list->format().indent(), 1, 9) - 1);
    QTextListFormat::Style style = list->format().style();
    QString mark = NfcOfStyle(style) == 23 ? QString(QChar(BulletOfStyle(style))) : list->itemText(block);
    // The mark once more as plain text, for readers that do not build it from \ls and the list
    // table.
    body_ += "{\\listtext ";
    Text(body_, mark);
    body_ += "\\tab}";
  }
}

void Writer::WriteRuns(const QTextBlock& block) {
  QString href;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    QTextFragment fragment = it.fragment();
    QTextCharFormat f = fragment.charFormat();
    QString link = f.isAnchor() ? f.anchorHref() : QString();
    // href is the target of the field now open. Neighbouring fragments with the same target share
    // one field, so a link with a bold word in it stays one link.
    if (link != href) {
      if (!href.isEmpty()) body_ += "}}";
      href = link;
      if (!href.isEmpty()) {
        body_ += "{\\field{\\*\\fldinst{HYPERLINK ";
        // A target starting with # lies within the document and takes the \l switch without the #.
        // The backslash is doubled to reach the field as text: #top becomes HYPERLINK \\l top.
        if (href.startsWith('#')) body_ += "\\\\l ";
        // A quote mark in the target would end the quoted form early, so it is written as %22.
        QString target = (href.startsWith('#') ? href.mid(1) : href).replace('"', "%22");
        // Quotes only where the target needs them: some readers keep them.
        bool quote = target.contains(' ') || target.isEmpty();
        if (quote) body_ += '"';
        Text(body_, target);
        if (quote) body_ += '"';
        body_ += "}}{\\fldrslt";
      }
    }
    if (f.isImageFormat()) {
      // Equal images side by side form one fragment with one placeholder character each, so the
      // image is written once per character.
      for (int i = 0; i < fragment.text().size(); ++i) WriteImage(f.toImageFormat());
      continue;
    }
    // Each run is a group of its own, so its formatting ends at the closing brace and never has to
    // be switched off. The space ends the last control word; without it \fs24 followed by the text
    // 5 would read as \fs245.
    body_ += '{';
    WriteCharFormat(f);
    body_ += ' ';
    Text(body_, fragment.text());
    body_ += '}';
  }
  // Closes a link that reaches the end of the block, so that no field runs on past the paragraph.
  if (!href.isEmpty()) body_ += "}}";
}

void Writer::WriteCharFormat(const QTextCharFormat& f) {
  QStringList families = f.fontFamilies().toStringList();
  QString family = families.isEmpty() ? doc_.defaultFont().family() : families.front();
  Word("\\f", FontIndex(family));
  double points = f.fontPointSize() > 0 ? f.fontPointSize() : doc_.defaultFont().pointSizeF();
  // \fs counts half points, so 11.5 points give 23. A default font sized in pixels has no point
  // size, and the run then gets 24, which is 12 points.
  Word("\\fs", points > 0 ? static_cast<int>(std::lround(points * 2)) : 24);
  // RTF bold is on or off, so every weight above normal, medium included, becomes bold.
  if (f.fontWeight() > QFont::Normal) body_ += "\\b";
  if (f.fontItalic()) body_ += "\\i";
  body_ += UnderlineWord(f.underlineStyle());
  if (f.fontStrikeOut()) body_ += "\\strike";
  if (f.fontOverline()) body_ += "\\overline";
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    Word("\\cf", ColorIndex(f.foreground().color()));
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
    // Written in two ways because readers differ in which of the two words they follow.
    int index = ColorIndex(f.background().color());
    Word("\\cb", index);
    Word("\\chcbpat", index);
  }
}

void Writer::WriteImage(const QTextImageFormat& f) {
  QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
  QImage image;
  if (resource.typeId() == QMetaType::QImage) image = resource.value<QImage>();
  else if (resource.typeId() == QMetaType::QPixmap) image = resource.value<QPixmap>().toImage();
  else if (resource.typeId() == QMetaType::QByteArray) image = QImage::fromData(resource.toByteArray());
  // An image that is missing or cannot be decoded is left out, and the text around it goes on.
  if (image.isNull()) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoded anew as PNG whatever the source was, because \pngblip promises that format.
  image.save(&buffer, "PNG");
  // The size shown can differ from the size in pixels: an image 200 pixels wide shown at 100 gives
  // \picw200 and \picwgoal1500.
  double width = f.width() > 0 ? f.width() : image.width();
  double height = f.height() > 0 ? f.height() : image.height();
  body_ += "{\\pict\\pngblip";
  Word("\\picw", image.width());
  Word("\\pich", image.height());
  Word("\\picwgoal", Twips(width));
  Word("\\pichgoal", Twips(height));
  static const char kHex[] = "0123456789abcdef";
  for (qsizetype i = 0; i < png.size(); ++i) {
    // Breaks the line after 64 bytes, or 128 digits. The break before the first byte is needed
    // too: it keeps the hex digits from being read as part of the number after \pichgoal.
    if (i % 64 == 0) body_ += '\n';
    uint8_t b = static_cast<uint8_t>(png[i]);
    body_ += kHex[b >> 4];
    body_ += kHex[b & 15];
  }
  body_ += "}";
}

// Escapes text for any place in the file; Header uses it as well, for font names and bullets. It
// works on UTF-16 units, so a character outside the basic plane is handled as two surrogates.
void Writer::Text(std::string& out, const QString& text) {
  for (QChar qc : text) {
    char16_t c = qc.unicode();
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '{': out += "\\{"; continue;
      case '}': out += "\\}"; continue;
      case '\t': out += "\\tab "; continue;
      case 0x2028: out += "\\line "; continue;
      case 0x00A0: out += "\\~"; continue;
      case 0x00AD: out += "\\-"; continue;
      case 0x2011: out += "\\_"; continue;
      // The placeholder for an embedded object; WriteRuns writes images from the fragment's
      // format.
      case 0xFFFC: continue;
      default: break;
    }
    // Other control characters have no place in RTF text and are dropped.
    if (c < 0x20) continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Characters of the code page the header declares take the short form, as in \'e9 for an e
    // with an acute accent.
    int byte = UnicodeToCp1252(c);
    if (byte >= 0) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
}

int Writer::FontIndex(const QString& family) {
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i] == family) return static_cast<int>(i);
  }
  fonts_.push_back(family);
  return static_cast<int>(fonts_.size()) - 1;
}

// Numbers start at 1, as 0 means the automatic colour. rgb() leaves out transparency, so colours
// that differ only in alpha share an entry, just as Header writes only red, green and blue.
int Writer::ColorIndex(const QColor& color) {
  QRgb rgb = color.rgb();
  for (size_t i = 0; i < colors_.size(); ++i) {
    if (colors_[i].rgb() == rgb) return static_cast<int>(i) + 1;
  }
  colors_.push_back(color);
  return static_cast<int>(colors_.size());
}

int Writer::ListIndex(const QTextList* list) {
  for (size_t i = 0; i < lists_.size(); ++i) {
    // Compared by object, not by look: two separate lists in the same style get different numbers
    // and so count separately.
    if (lists_[i] == list) return static_cast<int>(i) + 1;
  }
  lists_.push_back(list);
  return static_cast<int>(lists_.size());
}

std::string Writer::Header() {
  std::string h = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (size_t i = 0; i < fonts_.size(); ++i) {
    h += "{\\f" + std::to_string(i) + "\\fnil ";
    Text(h, fonts_[i]);
    h += ";}";
  }
  // The semicolon right after \colortbl is the empty entry 0, which makes the first colour number
  // 1, as ColorIndex counts.
  h += "}\n{\\colortbl;";
  for (const QColor& c : colors_)
    h += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" + std::to_string(c.blue()) + ";";
  h += "}\n";
  if (!lists_.empty()) {
    h += "{\\*\\listtable\n";
    for (size_t i = 0; i < lists_.size(); ++i) {
      QTextListFormat::Style style = lists_[i]->format().style();
      int nfc = NfcOfStyle(style);
      h += "{\\list\\listtemplateid" + std::to_string(i + 1);
      // A QTextList has one style, so all nine levels repeat it and differ only in indent and
      // level number.
      for (int level = 0; level < 9; ++level) {
        h += "{\\listlevel\\levelnfc" + std::to_string(nfc) + "\\levelnfcn" + std::to_string(nfc) +
             "\\leveljc0\\levelstartat1";
        if (nfc == 23) {
          // The text of a level starts with its length, here one character for the bullet.
          h += "{\\leveltext\\'01";
          Text(h, QString(QChar(BulletOfStyle(style))));
          h += ";}{\\levelnumbers;}";
        } else {
          // Length 2 covers the placeholder for the level's number and the full stop: level 0
          // gives \'02\'00. and shows as 1. in a decimal list. The \'01 in \levelnumbers says that
          // the placeholder is the first character. One digit is enough, as levels end at 8.
          h += "{\\leveltext\\'02\\'0" + std::to_string(level) + ".;}{\\levelnumbers\\'01;}";
        }
        h += "\\fi-360\\li" + std::to_string(720 * (level + 1)) + "}";
      }
      h += "\\listid" + std::to_string(i + 1) + "}\n";
    }
    h += "}\n{\\*\\listoverridetable";
    // List id and \ls number are the same, so the number ListIndex gave a paragraph leads straight
    // to its list.
    for (size_t i = 0; i < lists_.size(); ++i)
      h += "{\\listoverride\\listid" + std::to_string(i + 1) + "\\listoverridecount0\\ls" + std::to_string(i + 1) + "}";
    h += "}\n";
  }
  return h;
}

}  // namespace

// An exception on the way, such as running out of memory, gives an empty string. Even an empty
// document gives a header, so an empty result means failure.
std::string WriteRtf(const QTextDocument& doc) {
  try {
    return Writer(doc).Run();
  } catch (...) {
    return {};
  }
}

}  // namespace rtf
