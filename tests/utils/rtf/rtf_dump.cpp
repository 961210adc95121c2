/*
 * Turns a QTextDocument into text that tests can compare, and holds the helpers they use to read
 * RTF and files. The detailed form comes from Dumper, which starts at the root frame and goes down
 * through tables, blocks and runs, each step appending to one stream that is returned at the end.
 * The plain form is a separate walk that keeps only text. What the dump leaves out, such as
 * picture names, does not count as a difference between two documents.
 */
#include "rtf_dump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <fstream>
#include <map>
#include <sstream>

#include "rtf_document.h"

namespace rtftest {
namespace {

// Default stream formatting keeps six significant digits, so 2000 / 15.0 prints as 133.333 and
// 16.0 as 16. Tiny rounding differences therefore do not make two dumps differ.
std::string Num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// A default brush reports black as its color, so "-" is needed to tell no brush from a black one.
// The name has the form #rrggbb and leaves alpha out.
std::string Color(const QBrush& b) { return b.style() == Qt::NoBrush ? "-" : b.color().name().toStdString(); }

// Good for one dump: the stream and the list numbers build up over the walk and are not reset. The
// document is held by reference and must outlive the object.
class Dumper {
 public:
  explicit Dumper(const QTextDocument& doc) : doc_(doc) {}
  std::string Run() {
    Frame(doc_.rootFrame(), "");
    return out_.str();
  }

 private:
  void Frame(const QTextFrame* frame, const std::string& indent) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
      // The table test comes first because a QTextTable is also a QTextFrame. Other frames get no
      // line of their own; their content appears at the same indent.
      if (const QTextTable* t = qobject_cast<const QTextTable*>(it.currentFrame())) Table(t, indent);
      else if (it.currentFrame()) Frame(it.currentFrame(), indent);
      else Block(it.currentBlock(), indent);
    }
  }
  void Table(const QTextTable* t, const std::string& indent) {
    QTextTableFormat f = t->format();
    out_ << indent << "table " << t->rows() << "x" << t->columns() << " border=" << Num(f.border())
         << " style=" << f.borderStyle() << " pad=" << Num(f.cellPadding()) << " widths=";
    for (const QTextLength& w : f.columnWidthConstraints()) out_ << w.type() << ":" << Num(w.rawValue()) << ",";
    out_ << "\n";
    for (int r = 0; r < t->rows(); ++r) {
      for (int c = 0; c < t->columns(); ++c) {
        QTextTableCell cell = t->cellAt(r, c);
        // cellAt returns the same cell for each grid place it covers. A cell spanning columns 0
        // and 1 is printed at 0,0 and skipped at 0,1.
        if (cell.row() != r || cell.column() != c) continue;
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        out_ << indent << " cell " << r << "," << c << " span=" << cell.rowSpan() << "x" << cell.columnSpan()
             << " bg=" << Color(cf.background()) << " valign=" << cf.verticalAlignment() << " borders="
             << Num(cf.leftBorder()) << "/" << cf.leftBorderStyle() << "/" << Color(cf.leftBorderBrush()) << " "
             << Num(cf.topBorder()) << "/" << cf.topBorderStyle() << " " << Num(cf.rightBorder()) << "/"
             << cf.rightBorderStyle() << " " << Num(cf.bottomBorder()) << "/" << cf.bottomBorderStyle() << "\n";
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (it.currentFrame()) Frame(it.currentFrame(), indent + "  ");
          else Block(it.currentBlock(), indent + "  ");
        }
      }
    }
  }
  void Block(const QTextBlock& b, const std::string& indent) {
    QTextBlockFormat f = b.blockFormat();
    // Indent steps are turned into pixels and added to the margin, so with an indent width of 40,
    // margin 8 plus one step prints the same as margin 48.
    out_ << indent << "block align=" << int(f.alignment() & Qt::AlignHorizontal_Mask) << " margins="
         << Num(f.leftMargin() + f.indent() * doc_.indentWidth()) << "," << Num(f.rightMargin()) << ","
         << Num(f.topMargin()) << "," << Num(f.bottomMargin()) << " first=" << Num(f.textIndent())
         << " bg=" << Color(f.background()) << " pagebreak=" << int(f.pageBreakPolicy());
    if (const QTextList* list = b.textList()) {
      // Lists are numbered by first appearance, because their addresses differ between documents.
      // The right side is evaluated before the entry is inserted, so the first list gets 1.
      if (!lists_.count(list)) lists_[list] = static_cast<int>(lists_.size()) + 1;
      out_ << " list#" << lists_[list] << " style=" << list->format().style() << " indent=" << list->format().indent();
    }
    out_ << "\n";
    for (auto it = b.begin(); !it.atEnd(); ++it) Run(it.fragment(), indent);
  }
  void Run(const QTextFragment& fr, const std::string& indent) {
    QTextCharFormat f = fr.charFormat();
    if (f.isImageFormat()) {
      QTextImageFormat img = f.toImageFormat();
      // The image format holds only a name; the pixels come from the document's resources under
      // that name.
      QImage image = doc_.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
      QByteArray bits(reinterpret_cast<const char*>(image.convertToFormat(QImage::Format_ARGB32).constBits()),
                      image.sizeInBytes());
      // The first size is the one shown on the page, the second the stored pixels.
      out_ << indent << " image " << Num(img.width()) << "x" << Num(img.height()) << " pixels " << image.width()
           << "x" << image.height() << " "
           << QCryptographicHash::hash(bits, QCryptographicHash::Md5).toHex().left(8).toStdString() << "\n";
      return;
    }
    QStringList families = f.fontFamilies().toStringList();
    out_ << indent << " run \"" << fr.text().toStdString() << "\" font=" << families.join("|").toStdString()
         << " size=" << Num(f.fontPointSize()) << " weight=" << f.fontWeight() << (f.fontItalic() ? " i" : "")
         << " ul=" << f.underlineStyle() << (f.fontStrikeOut() ? " strike" : "") << (f.fontOverline() ? " over" : "")
         << " fg=" << Color(f.foreground()) << " bg=" << Color(f.background());
    if (f.isAnchor()) out_ << " href=" << f.anchorHref().toStdString();
    out_ << "\n";
  }

  const QTextDocument& doc_;
  std::ostringstream out_;
  std::map<const QTextList*, int> lists_;
};

// Each cell is followed by a tab, the last one too, and each row by a newline: "a\tb\t\n". Places
// covered by a merged cell add nothing, not even a tab.
void Plain(const QTextFrame* frame, std::string& out) {
  for (auto it = frame->begin(); !it.atEnd(); ++it) {
    if (const QTextTable* t = qobject_cast<const QTextTable*>(it.currentFrame())) {
      for (int r = 0; r < t->rows(); ++r) {
        for (int c = 0; c < t->columns(); ++c) {
          QTextTableCell cell = t->cellAt(r, c);
          if (cell.row() != r || cell.column() != c) continue;
          QTextCursor from = cell.firstCursorPosition();
          from.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
          // selectedText separates paragraphs with U+2029, which becomes a newline here.
          out += from.selectedText().replace(QChar(0x2029), '\n').toStdString() + "\t";
        }
        out += "\n";
      }
    } else if (it.currentFrame()) {
      Plain(it.currentFrame(), out);
    } else {
      out += it.currentBlock().text().toStdString() + "\n";
    }
  }
}

}  // namespace

std::string Dump(const QTextDocument& doc) { return Dumper(doc).Run(); }

std::string PlainText(const QTextDocument& doc) {
  std::string out;
  Plain(doc.rootFrame(), out);
  return out;
}

// Without `problems` the reader's messages are dropped and do not fail the test; only a refusal
// does.
void Read(const std::string& rtf, QTextDocument& doc, std::vector<std::string>* problems) {
  std::vector<std::string> own;
  EXPECT_TRUE(rtf::ReadRtf(rtf, doc, problems ? *problems : own));
}

// QApplication keeps references to argc and argv, so they must be static. The application is not
// deleted and lasts until the process ends.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "rtf_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace rtftest
