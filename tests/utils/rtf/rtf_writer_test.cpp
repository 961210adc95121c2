// Round trips: read, write, read gives the same document; write, read,
// write gives the same bytes; for every fixture and for a document built
// with every feature.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "feature_document.h"
#include "rtf_document.h"
#include "rtf_dump.h"

namespace {

using rtftest::Dump;
using rtftest::Read;

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

class RtfWriter : public ::testing::Test {
 protected:
  void SetUp() override { rtftest::EnsureApp(); }
  // Reads `rtf`, writes, reads again: both documents must dump alike, and
  // writing the second gives the bytes of the first write.
  void ExpectRoundTrip(const std::string& rtf) {
    QTextDocument first;
    Read(rtf, first);
    std::string written = rtf::WriteRtf(first);
    QTextDocument second;
    std::vector<std::string> problems;
    Read(written, second, &problems);
    EXPECT_EQ(problems, std::vector<std::string>{}) << written;
    EXPECT_EQ(Dump(second), Dump(first)) << written;
    EXPECT_EQ(rtf::WriteRtf(second), written);
  }
};

TEST_F(RtfWriter, EveryFixtureRoundTrips) {
  QDir fixtures(RTF_FIXTURE_DIR);
  QStringList names = fixtures.entryList({"*.rtf"});
  ASSERT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    ExpectRoundTrip(rtftest::ReadFile(fixtures.filePath(name).toStdString()));
  }
}

TEST_F(RtfWriter, FeatureDocumentRoundTrips) {
  QTextDocument doc;
  rtftest::BuildFeatureDocument(doc);
  std::string written = rtf::WriteRtf(doc);
  ExpectRoundTrip(written);
  QTextDocument back;
  Read(written, back);
  EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

TEST_F(RtfWriter, EdgeShapedDocumentsRoundTrip) {
  const char* cases[] = {
      "{\\rtf1}",
      "{\\rtf1 \\par\\par}",
      "{\\rtf1 \\trowd\\cellx1000\\pard\\intbl first thing\\cell\\row}",
      "{\\rtf1 a\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\cell\\pard\\intbl\\cell\\row\\trowd\\cellx1000\\pard\\intbl b\\cell\\row}",
      "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"a\\\\\"b\"}{\\fldrslt x}}{\\b y}}",
      "{\\rtf1 \\ls5 not a defined list\\par}",
  };
  for (const char* rtf : cases) {
    SCOPED_TRACE(rtf);
    ExpectRoundTrip(rtf);
  }
}

TEST_F(RtfWriter, TextIsWrittenInCodePage1252WithUnicodeForTheRest) {
  QTextDocument doc;
  QTextCursor(&doc).insertText(QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xe2\x88\x9e{}\\") + QChar(0xD83D) + QChar(0xDE00));
  std::string rtf = rtf::WriteRtf(doc);
  EXPECT_NE(rtf.find(" \\'e9\\'80\\u8734?\\{\\}\\\\\\u-10179?\\u-8704?}"), std::string::npos) << rtf;
  for (unsigned char ch : rtf) EXPECT_LT(ch, 0x80) << "the writer puts out 7-bit text only";
}

// One word of 40,000 letters in a list item with spacing and a first-line
// indent, after a short paragraph: the reader holds it in slices, the
// writer gives it as one paragraph, and edits at and inside the slices
// give the paragraphs the user sees.
TEST_F(RtfWriter, AVeryLongWordIsWrittenAsTheParagraphItWas) {
  QString word;
  while (word.size() < 40'000) word += "qxlorvandemik";
  const std::string rtf = "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}"
                          "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard Before\\par"
                          "\\pard\\ls1\\sb240\\sa120 " + word.toStdString() + "\\par\\pard After\\par}";
  // The paragraphs of what the writer gives, each read back whole.
  auto paragraphs = [](const QTextDocument& doc) {
    QTextDocument back;
    Read(rtf::WriteRtf(doc), back);
    rtf::JoinParagraphSlices(back);
    QStringList texts;
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next()) texts << b.text();
    return texts;
  };
  // The first slice holds 16,384 letters; a position after it counts the
  // block's end as well.
  const int seam = 16'384;
  const struct {
    const char* edit;
    std::function<void(QTextCursor&)> apply;
    QStringList expected;
  } cases[] = {
      {"none", [](QTextCursor&) {}, {"Before", word, "After"}},
      {"Enter inside a slice", [&](QTextCursor& c) { c.setPosition(7 + 20'000 + 1); c.insertBlock(); },
       {"Before", word.left(20'000), word.mid(20'000), "After"}},
      {"Enter at a slice's start", [&](QTextCursor& c) { c.setPosition(7 + seam + 1); c.insertBlock(); },
       {"Before", word.left(seam), word.mid(seam), "After"}},
      {"Enter at a slice's end", [&](QTextCursor& c) { c.setPosition(7 + seam); c.insertBlock(); },
       {"Before", word.left(seam), word.mid(seam), "After"}},
      {"Backspace joining the paragraph before", [](QTextCursor& c) { c.setPosition(7); c.deletePreviousChar(); },
       {"Before" + word, "After"}},
      {"Backspace at a slice's start", [&](QTextCursor& c) { c.setPosition(7 + seam + 1); c.deletePreviousChar(); },
       {"Before", word, "After"}},
      {"Enter undone", [&](QTextCursor& c) { c.setPosition(7 + 20'000); c.insertBlock(); c.document()->undo(); },
       {"Before", word, "After"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    QTextDocument doc;
    Read(rtf, doc);
    ASSERT_EQ(doc.blockCount(), 5) << "Before, three slices, After";
    QTextCursor cursor(&doc);
    c.apply(cursor);
    const QStringList texts = paragraphs(doc);
    ASSERT_EQ(texts.size(), c.expected.size());
    for (qsizetype i = 0; i < texts.size(); ++i) EXPECT_TRUE(texts[i] == c.expected[i]) << "paragraph " << i;
  }

  // The paragraph's format once: the list mark, space before and after.
  QTextDocument doc;
  Read(rtf, doc);
  const std::string written = rtf::WriteRtf(doc);
  const std::string body = written.substr(written.find("Before"));
  EXPECT_EQ(Count(body, "\\listtext"), 1u) << body.substr(0, 300);
  EXPECT_EQ(Count(body, "\\sb240"), 1u);
  EXPECT_EQ(Count(body, "\\sa120"), 1u);
  EXPECT_EQ(Count(body, "\\par\n"), 3u) << "Before, the word, After";
  ExpectRoundTrip(rtf);

  // In a table cell: the cell ends once.
  const std::string cell = "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\pard\\intbl " + word.toStdString() +
                           "\\cell\\pard\\intbl b\\cell\\row}";
  Read(cell, doc);
  ASSERT_GT(doc.blockCount(), 3);
  const std::string table = rtf::WriteRtf(doc);
  EXPECT_EQ(Count(table, "\\cell\n"), 2u) << "two cells";
  ExpectRoundTrip(cell);
}

}  // namespace
