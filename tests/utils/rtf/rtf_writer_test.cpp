// Round trips: read, write, read gives the same document; write, read,
// write gives the same bytes; for every fixture and for a document built
// with every feature.
#include <gtest/gtest.h>

#include <QDir>
#include <QTextCursor>
#include <QTextDocument>

#include "feature_document.h"
#include "rtf_document.h"
#include "rtf_dump.h"

namespace {

using rtftest::Dump;
using rtftest::Read;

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

}  // namespace
