// The reader on RTF written by hand in the forms the RTF specification
// describes, and on broken input.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "rtf_document.h"
#include "rtf_dump.h"

namespace {

using rtftest::Dump;
using rtftest::PlainText;
using rtftest::Read;

class RtfReader : public ::testing::Test {
 protected:
  // Runs before each test; calls after the first find the application and do nothing.
  void SetUp() override { rtftest::EnsureApp(); }
  // A missing fixture comes back as an empty string, which the reader then refuses, so the test
  // fails in Read.
  std::string Fixture(const std::string& name) { return rtftest::ReadFile(std::string(RTF_FIXTURE_DIR) + "/" + name); }
  // Gives the first block with this prefix, so order matters: "two" also fits "two a" and finds
  // the right item only because that one comes first. With no match the test is marked failed and
  // goes on with an invalid block.
  QTextBlock BlockWith(const QTextDocument& doc, const QString& start) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
      if (b.text().startsWith(start)) return b;
    ADD_FAILURE() << "no block starts with " << start.toStdString();
    return {};
  }
  // Looks at the first occurrence of the text. Plain text has one character for each document
  // position, so the index can serve as a cursor position.
  QTextCharFormat FormatOf(const QTextDocument& doc, const QString& text) {
    int at = doc.toPlainText().indexOf(text);
    EXPECT_GE(at, 0) << text.toStdString();
    // QTextCursor takes a non-const document, but nothing is changed through it.
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // A cursor reports the format of the character before it, so it is put behind the first
    // letter. At position `at` it would give the format of the preceding text.
    c.setPosition(at + 1);
    return c.charFormat();
  }
};

TEST_F(RtfReader, FixturesGiveTheirTextAndOnlyTheExpectedProblems) {
  struct Case {
    const char* name;
    // Compared as a whole: an extra, missing or reordered message fails the test.
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"basic", {}},
      {"lists", {}},
      {"tables", {}},
      {"links", {}},
      {"picture", {"pictures of kind Windows metafile are not supported and were left out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTextDocument doc;
    std::vector<std::string> problems;
    Read(Fixture(std::string(c.name) + ".rtf"), doc, &problems);
    EXPECT_EQ(PlainText(doc), Fixture(std::string(c.name) + ".txt"));
    EXPECT_EQ(problems, c.problems);
  }
}

TEST_F(RtfReader, CharacterAndParagraphFormats) {
  QTextDocument doc;
  Read(Fixture("basic.rtf"), doc);
  QTextCharFormat heading = FormatOf(doc, "Heading");
  EXPECT_EQ(heading.fontFamilies().toStringList(), QStringList{"Arial"});
  EXPECT_EQ(heading.fontPointSize(), 16);
  EXPECT_EQ(heading.fontWeight(), QFont::Bold);
  EXPECT_EQ(BlockWith(doc, "Heading").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // Margins are in pixels at 15 twips each, so 16 is 240 twips; font sizes are in points.
  EXPECT_EQ(BlockWith(doc, "Heading").blockFormat().topMargin(), 16);

  QTextBlockFormat justified = BlockWith(doc, "Justified").blockFormat();
  EXPECT_EQ(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  EXPECT_EQ(justified.leftMargin(), 48);
  EXPECT_EQ(justified.rightMargin(), 24);
  // A negative first-line indent hangs the first line to the left of the paragraph's margin: here
  // 24 pixels from a margin of 48.
  EXPECT_EQ(justified.textIndent(), -24);
  EXPECT_EQ(FormatOf(doc, "Justified").fontFamilies().toStringList(), QStringList{"Times New Roman"});
  EXPECT_EQ(FormatOf(doc, "Justified").fontWeight(), QFont::Normal) << "\\b0 ends bold";
  EXPECT_TRUE(FormatOf(doc, "italic").fontItalic());
  EXPECT_EQ(FormatOf(doc, "underline").underlineStyle(), QTextCharFormat::SingleUnderline);
  EXPECT_EQ(FormatOf(doc, "dashed").underlineStyle(), QTextCharFormat::DashUnderline);
  EXPECT_TRUE(FormatOf(doc, "struck").fontStrikeOut());
  EXPECT_EQ(FormatOf(doc, "red,").foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatOf(doc, "yellow behind").background().color(), QColor(255, 255, 0));
  EXPECT_EQ(FormatOf(doc, "green behind").background().color(), QColor(0, 128, 0));
  EXPECT_EQ(FormatOf(doc, "Courier").fontPointSize(), 10);
  EXPECT_EQ(BlockWith(doc, "Right").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(BlockWith(doc, "Paragraph with").blockFormat().background().color(), QColor(255, 255, 0));
  // A page break is kept on the block that follows it. The block before the break must stay at
  // Auto, as checked below.
  EXPECT_EQ(BlockWith(doc, "After a page").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_EQ(BlockWith(doc, "after it").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_EQ(BlockWith(doc, "Before a page").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
}

TEST_F(RtfReader, ListsOfBothForms) {
  QTextDocument doc;
  Read(Fixture("lists.rtf"), doc);
  struct Item {
    const char* text;
    QTextListFormat::Style style;
    // Counts levels from 1, so items nested once have 2.
    int indent;
  };
  const Item items[] = {
      {"first bullet", QTextListFormat::ListDisc, 1},       {"second bullet", QTextListFormat::ListDisc, 1},
      {"nested circle", QTextListFormat::ListCircle, 2},    {"one", QTextListFormat::ListDecimal, 1},
      {"two", QTextListFormat::ListDecimal, 1},             {"two a", QTextListFormat::ListLowerAlpha, 2},
      {"roman", QTextListFormat::ListLowerRoman, 1},        {"old bullet", QTextListFormat::ListDisc, 1},
      {"old number", QTextListFormat::ListDecimal, 1},
  };
  for (const Item& item : items) {
    QTextBlock b = BlockWith(doc, item.text);
    // ASSERT, because the list is dereferenced on the next lines.
    ASSERT_TRUE(b.textList()) << item.text;
    EXPECT_EQ(b.textList()->format().style(), item.style) << item.text;
    EXPECT_EQ(b.textList()->format().indent(), item.indent) << item.text;
  }
  // Comparing pointers shows that both items are in one list, not in two lists that look alike.
  EXPECT_EQ(BlockWith(doc, "first bullet").textList(), BlockWith(doc, "second bullet").textList());
  // The item's number comes from its place in the list, so "2." shows that it joined the list of
  // "one" and did not start a new one.
  EXPECT_EQ(BlockWith(doc, "two").textList()->itemText(BlockWith(doc, "two")), "2.");
  EXPECT_FALSE(BlockWith(doc, "After the lists").textList());
  EXPECT_FALSE(BlockWith(doc, "Numbers").textList());
}

TEST_F(RtfReader, TablesWithMergesBordersAndBackgrounds) {
  QTextDocument doc;
  Read(Fixture("tables.rtf"), doc);
  std::vector<QTextTable*> tables;
  // childFrames gives direct children only, so a table nested in a cell would not be counted.
  for (QTextFrame* f : doc.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
  ASSERT_EQ(tables.size(), 2u);
  QTextTable* t = tables[0];
  ASSERT_EQ(t->rows(), 3);
  ASSERT_EQ(t->columns(), 3);
  // A merge is one cell with a span: asking for any place it covers gives the same cell.
  EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
  EXPECT_EQ(t->cellAt(1, 0).rowSpan(), 2);
  EXPECT_EQ(t->format().border(), 1);
  EXPECT_EQ(t->format().columnWidthConstraints().size(), 3);
  // Column widths come from the \cellx edges: 2000 twips at 15 a pixel is 133.33, which has no
  // exact double, hence the tolerance.
  EXPECT_NEAR(t->format().columnWidthConstraints()[0].rawValue(), 2000 / 15.0, 0.01);
  QTextTableCellFormat merged = t->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(merged.topBorder(), 1);
  // The top and bottom edges of one cell differ in width and style, which shows that the borders
  // are read edge by edge.
  EXPECT_EQ(merged.bottomBorder(), 2);
  EXPECT_EQ(merged.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
  EXPECT_EQ(merged.bottomBorderBrush().color(), QColor(0, 0, 255));
  QTextTableCellFormat grey = t->cellAt(0, 2).format().toTableCellFormat();
  EXPECT_EQ(grey.background().color(), QColor(204, 204, 204));
  EXPECT_EQ(grey.verticalAlignment(), QTextCharFormat::AlignMiddle);
  EXPECT_EQ(t->cellAt(2, 2).format().toTableCellFormat().verticalAlignment(), QTextCharFormat::AlignBottom);
  EXPECT_EQ(t->cellAt(1, 1).format().toTableCellFormat().leftBorderStyle(), QTextFrameFormat::BorderStyle_None);
  EXPECT_EQ(tables[1]->rows(), 2);
  EXPECT_EQ(tables[1]->columns(), 3) << "a longer row widens the table";
}

// A long table keeps every row and cell, in order, with its formatting and
// a vertical merge across the point where the rows are split into tables;
// writing it gives the rows one after another as they were read.
TEST_F(RtfReader, ALongTableKeepsAllItsRowsAndCells) {
  // The merge covers rows 250 to 260 and so lies across row 256, where a table would otherwise be
  // split.
  constexpr int kRows = 1000, kMergeFrom = 250, kMergeTo = 260;
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n";
  for (int r = 0; r < kRows; ++r) {
    // The merge word stands before the first \cellx and so applies to column 0 only.
    const char* merge = r == kMergeFrom ? "\\clvmgf" : r > kMergeFrom && r <= kMergeTo ? "\\clvmrg" : "";
    rtf += "\\trowd" + std::string(merge) + "\\cellx2000\\cellx4000\\cellx6000\n";
    // Each cell names its own row and column, so a lost, doubled or misplaced cell shows up by its
    // text. Only the middle column is bold.
    for (int c = 0; c < 3; ++c)
      rtf += "\\pard\\intbl " + std::string(c == 1 ? "{\\b " : "{") + "r" + std::to_string(r) + "c" +
             std::to_string(c) + "}\\cell";
    rtf += "\\row\n";
  }
  rtf += "\\pard After.\\par}";
  QTextDocument doc;
  Read(rtf, doc);
  // Counts on across the tables, while r starts at 0 in each of them.
  int row = 0;
  for (QTextFrame* f : doc.rootFrame()->childFrames()) {
    auto* t = qobject_cast<QTextTable*>(f);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->columns(), 3);
    // A table may run past 256 rows to keep a merge whole, by at most the 10 rows the merge
    // continues: 266 here.
    EXPECT_LE(t->rows(), 256 + kMergeTo - kMergeFrom);
    for (int r = 0; r < t->rows(); ++r, ++row) {
      for (int c = 0; c < 3; ++c) {
        const QTextTableCell cell = t->cellAt(r, c);
        // A covered place gives the merged cell, whose row() is its top row within this table. At
        // row 253 that is r - 3. If the merge were cut between two tables, this would fail.
        if (c == 0 && row > kMergeFrom && row <= kMergeTo) {
          EXPECT_EQ(cell.row(), r - (row - kMergeFrom)) << row << " is merged into the row above";
          continue;
        }
        if (row == kMergeFrom && c == 0) {
          // Both ends count: 260 - 250 + 1 = 11 rows.
          EXPECT_EQ(cell.rowSpan(), kMergeTo - kMergeFrom + 1);
        }
        const QString text = cell.firstCursorPosition().block().text();
        ASSERT_EQ(text.toStdString(), "r" + std::to_string(row) + "c" + std::to_string(c));
        // The comparison works both ways: column 1 must be bold and the others must not.
        EXPECT_EQ(cell.firstCursorPosition().block().begin().fragment().charFormat().fontWeight() == QFont::Bold,
                  c == 1);
      }
    }
  }
  // No row was lost or read twice where the tables meet.
  EXPECT_EQ(row, kRows);
  EXPECT_EQ(doc.lastBlock().text(), "After.");
  QTextDocument again;
  // Equal dumps also mean that the second reading splits the rows at the same places.
  Read(rtf::WriteRtf(doc), again);
  EXPECT_EQ(Dump(again), Dump(doc));
}

// Only a run without a break opportunity longer than a slice is cut, and
// never inside a character; the slices after the first go on the list
// item at its indent, without a mark, space or first-line indent of their
// own; the text of the slices is the paragraph's.
TEST_F(RtfReader, AVeryLongWordIsHeldInSlicesOfWholeCharacters) {
  auto repeat = [](const QString& part, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
  };
  const QString accented = QString("e") + QChar(0x301);  // e and a combining acute accent
  // The fourth case sets the slice length: 16,383 letters and a blank make 16,384, which still
  // fits in one block. The first case has 50,000 characters but a blank after every ninth, so it
  // is not cut. 39,000 and 40,001 characters need three slices. The "x" before the accented
  // letters puts each accent at an even index, so a cut at exactly 16,384 would part a letter from
  // its accent.
  const struct {
    const char* what;
    QString text;
    int blocks;
  } cases[] = {
      {"words", repeat("qxlorvand ", 5'000), 1},
      {"one word", repeat("qxlorvandemik", 3'000), 3},
      {"one word of accented letters", "x" + repeat(accented, 20'000), 3},
      {"a word and its blank as long as a slice", repeat("q", 16'383) + " and more", 1},
      {"words around a long word", "Some words " + repeat("qx", 20'000) + " and words after", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A bullet list item with 240 twips (16 pixels) before, 120 twips (8 pixels) after and a
    // hanging first line, so that each of these can be looked for on the wrong slice.
    std::string rtf = "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}"
                      "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                      "\\pard\\ls1\\sb240\\sa120\\fi-360 ";
    for (QChar ch : c.text) rtf += ch.unicode() < 0x80 ? std::string(1, char(ch.unicode())) : "\\u" + std::to_string(ch.unicode()) + "?";
    QTextDocument doc;
    Read(rtf + "\\par}", doc);
    ASSERT_EQ(doc.blockCount(), c.blocks);
    QString joined;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
      joined += b.text();
      // False for the first block and true for all the others, so only real continuations are
      // marked.
      EXPECT_EQ(rtf::ContinuesParagraph(b), b != doc.begin());
      EXPECT_FALSE(b.text().front().isMark()) << "a slice starts with a whole character";
      // The first slice keeps the list mark and the space before; the checks below are for the
      // slices after it.
      if (b == doc.begin()) continue;
      EXPECT_EQ(b.textList(), nullptr);
      EXPECT_EQ(b.blockFormat().indent(), 1) << "at the list's indent";
      EXPECT_EQ(b.blockFormat().topMargin(), 0);
      EXPECT_EQ(b.blockFormat().textIndent(), 0);
      // Checked on the slice before, so every slice except the last is covered; a margin there
      // would show as a gap inside the word.
      EXPECT_EQ(b.previous().blockFormat().bottomMargin(), 0) << "space after the last slice only";
    }
    EXPECT_EQ(joined, c.text);
    EXPECT_NE(doc.begin().textList(), nullptr);
    EXPECT_EQ(doc.lastBlock().blockFormat().bottomMargin(), 8) << "120 twips";

    // Joined again, as the editor's own format saves it: the list item whole.
    rtf::JoinParagraphSlices(doc);
    // A text that was never sliced goes through the same call and must come out unchanged.
    ASSERT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.begin().text(), c.text);
    EXPECT_NE(doc.begin().textList(), nullptr);
    // The space before comes from the first slice and the space after from the last; the joined
    // block must have both.
    EXPECT_EQ(doc.begin().blockFormat().topMargin(), 16);
    EXPECT_EQ(doc.begin().blockFormat().bottomMargin(), 8);
  }
}

TEST_F(RtfReader, HyperlinksFromFields) {
  QTextDocument doc;
  Read(Fixture("links.rtf"), doc);
  EXPECT_EQ(FormatOf(doc, "the example").anchorHref(), "http://example.org/a?b=1&c=2");
  EXPECT_EQ(FormatOf(doc, "the example").underlineStyle(), QTextCharFormat::SingleUnderline);
  // A target inside the document becomes a link that starts with "#".
  EXPECT_EQ(FormatOf(doc, "to chapter").anchorHref(), "#chapter2");
  // These texts must come out as ordinary text, without a link.
  EXPECT_FALSE(FormatOf(doc, "site").isAnchor());
  EXPECT_FALSE(FormatOf(doc, "3 is").isAnchor());
  EXPECT_EQ(FormatOf(doc, "mail").anchorHref(), "mailto:someone@example.org");
}

TEST_F(RtfReader, PicturesTakeTheirSizeFromGoalAndScale) {
  QTextDocument doc;
  Read(Fixture("picture.rtf"), doc);
  std::string dump = Dump(doc);
  // The dump gives the shown size and then the stored one. The same 4x3 pixels appear at 40x30 and
  // at 2x3, so width and height are sized independently.
  EXPECT_NE(dump.find("image 40x30 pixels 4x3"), std::string::npos) << dump;
  EXPECT_NE(dump.find("image 2x3 pixels 4x3"), std::string::npos) << dump;
  EXPECT_NE(dump.find("image 2x2 pixels 2x2"), std::string::npos) << "\\bin data: " << dump;
}

TEST_F(RtfReader, BadInputIsReportedAndTheRestKept) {
  struct Case {
    std::string rtf;
    std::string text;
    // When empty, the messages are not checked, only the text.
    std::string problem;
  };
  // A bad \'xx loses only its backslash and quote: "a\'zzb\'4" reads as "azzb4". Text behind the
  // brace that closes the document is dropped. In the last case the table still comes out: an
  // empty block before it, the cell with its tab, the end of the row and an empty block after it
  // give "\ncut short\t\n\n".
  const Case cases[] = {
      {"{\\rtf1 one {\\b two} three", "one two three\n", "unbalanced braces: the document ends inside a group"},
      {"{\\rtf1 one}} two}", "one\n", ""},
      {"{\\rtf1 a\\'zzb\\'4", "azzb4\n", "bad \\'xx escape"},
      {"{\\rtf1 x{\\pict\\pngblip 89504e47zz0d0a}y}", "xy\n", "picture data holds characters that are not hexadecimal"},
      {"{\\rtf1 x{\\pict\\pngblip 0102030}y}", "xy\n", "picture data could not be read"},
      {"{\\rtf1 x{\\pict\\jpegblip\\bin99999999 abc}}", "x\n", "\\bin data runs past the end of the file"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'e0}", "\xc3\xa0\n", "code page 1251 read as code page 1252"},
      {"{\\rtf1 \\trowd\\cellx1000\\pard\\intbl cut short", "\ncut short\t\n\n", "unbalanced braces: the document ends inside a group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    QTextDocument doc;
    std::vector<std::string> problems;
    Read(c.rtf, doc, &problems);
    EXPECT_EQ(PlainText(doc), c.text);
    if (!c.problem.empty()) {
      // Looks for the message among all of them, since one input may cause several.
      EXPECT_NE(std::find(problems.begin(), problems.end(), c.problem), problems.end());
    }
  }
}

TEST_F(RtfReader, RefusesWhatIsNoRtf) {
  // The binary sample needs its length of 10 because it holds zero bytes. Its literal is split
  // after \x7f, since the E of "ELF" would otherwise be taken as another hex digit. The last
  // sample is a header cut short.
  for (std::string bytes : {std::string(""), std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), std::string("plain text"),
                            std::string("{\\rt")}) {
    QTextDocument doc;
    // The old text is there to show that a refused read still empties the document.
    doc.setPlainText("old");
    std::vector<std::string> problems;
    EXPECT_FALSE(rtf::ReadRtf(bytes, doc, problems));
    EXPECT_EQ(problems, std::vector<std::string>{"not an RTF document"});
    EXPECT_TRUE(doc.isEmpty());
  }
}

}  // namespace
