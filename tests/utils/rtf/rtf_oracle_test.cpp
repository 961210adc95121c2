// Outside oracles: unrtf reads what the writer writes; pandoc writes RTF
// from our own Markdown for the reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

#include "feature_document.h"
#include "rtf_document.h"
#include "rtf_dump.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

// Runs a tool inside `dir` (unrtf puts the pictures it finds there).
std::string RunIn(const testsupport::TempDir& dir, const std::vector<std::string>& args) {
  // The working directory belongs to the whole process, so it is saved and put back. The checks
  // are EXPECT, not ASSERT, so a failing tool still reaches the second chdir.
  char old[4096];
  EXPECT_TRUE(getcwd(old, sizeof old));
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
  // Used while the process is inside `dir`, so the directory's path must be absolute.
  std::string out = dir / "tool-output.txt";
  int rc = testsupport::RunCaptured(args, out, 60, true);
  EXPECT_EQ(chdir(old), 0);
  EXPECT_EQ(rc, 0) << args[0] << " failed or is not installed (scripts/setup installs it)";
  return rtftest::ReadFile(out);
}

// Each search starts behind the last part found, so a part listed twice must occur twice; other
// text may stand between parts. A missing part leaves the offset alone, and the later ones are
// still checked.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    size_t found = text.find(part, at);
    EXPECT_NE(found, std::string::npos) << "missing after offset " << at << ": " << part << "\n" << text;
    if (found != std::string::npos) at = found + part.size();
  }
}

TEST(RtfOracle, UnrtfReadsTheWriterOutput) {
  rtftest::EnsureApp();
  QTextDocument doc;
  rtftest::BuildFeatureDocument(doc);
  testsupport::TempDir dir;
  std::string file = dir.Write("features.rtf", rtf::WriteRtf(doc));

  std::string text = RunIn(dir, {"unrtf", "--text", file});
  // The expected pieces stop at "Gr" and "caf", before the first accented letter; the HTML check
  // below covers those letters as entities. List marks and item texts are separate parts, so the
  // spacing between them is left to unrtf.
  ExpectInOrder(text, {"Feature document\n", "Runs: bold italic underline struck overlined red marked mono Gr",
                       "{braces} \\ back\n", "Shaded right\n", "bullet one\n", "bullet two\n", "1.", "number one\n",
                       "2.", "number two\n", "a.", "letter a\n", "See https://example.org/docs", "Table:",
                       "head one\t\thead three\n", "left tall\tmiddle\tright\n", "\t\tbottom\tend\n", "Picture:",
                       "New page: caf", "after tab\n"});

  std::string html = RunIn(dir, {"unrtf", "--html", file});
  ExpectInOrder(html, {"<center>", "<b>Feature document</b>", "</center>", "<div align=\"justify\">", "<b>bold",
                       "<i>italic", "<u>underline", "<s>struck", "<font color=\"#ff0000\">red",
                       "background:#ffff00\">marked", "DejaVu Sans Mono", "font-size:9pt",
                       "Gr&uuml;&szlig;e &euro; 5 &infin; &Omega; {braces} \\ back", "<div align=\"right\">",
                       "Shaded right", "&bull;", "bullet one", "&bull;", "bullet two", "1.", "number one", "2.",
                       "number two", "a.", "letter a", "<a href=\"https://example.org/docs\">", "<table",
                       "head one", "head three", "left tall", "middle", "right", "bottom", "end", "</table>",
                       "<img src=\"pict001.png\">", "caf&eacute; line<br>", "two", "after tab"});
  // The picture is in `dir` because RunIn made that the working directory. A missing file gives a
  // null image, whose size fails the check. The pixel shows that the content came through, not
  // only the size.
  QImage picture(QString::fromStdString(dir / "pict001.png"));
  EXPECT_EQ(picture.size(), QSize(6, 4));
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(0, 160, 0));
}

// The words of a text, without punctuation, list marks or table rules.
QStringList Words(const QString& text) {
  // With Unicode properties on, \w matches letters such as é and Ω; without them "café" would be
  // cut at the é. Signs such as € and ∞ are no word characters and are not compared. Digits stay:
  // "1. one" gives "1" and "one".
  return text.split(QRegularExpression("[^\\w]+", QRegularExpression::UseUnicodePropertiesOption),
                    Qt::SkipEmptyParts);
}

TEST(RtfOracle, PandocRtfReadsToPandocsOwnText) {
  rtftest::EnsureApp();
  testsupport::TempDir dir;
  std::string md = dir.Write("doc.md",
                             "# Heading of the page\n\n"
                             "Some *emphasis*, **strong text** and `code` with a [link](http://example.org/x).\n\n"
                             "- first item\n- second item\n  - nested item\n\n"
                             "1. one\n2. two\n\n"
                             "| Name | Value |\n|------|-------|\n| alpha | 1 |\n| beta | 2 |\n\n"
                             "> A quoted paragraph.\n\n"
                             "Non-ASCII: caf\xc3\xa9, \xe2\x82\xac, \xe2\x88\x9e, \xce\xa9 and \xe2\x80\x9cquotes\xe2\x80\x9d.\n\n"
                             "Last line with a break  \nafter it.\n");
  // -s makes pandoc write a complete document; without it there is no RTF header, and the reader
  // would refuse the text.
  std::string rtfText = RunIn(dir, {"pandoc", "-s", "-f", "markdown", "-t", "rtf", md});
  std::string plain = RunIn(dir, {"pandoc", "-f", "markdown", "-t", "plain", "--wrap=none", md});
  QTextDocument doc;
  std::vector<std::string> problems;
  rtftest::Read(rtfText, doc, &problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(Words(doc.toPlainText()), Words(QString::fromStdString(plain))) << rtfText;

  // And it round-trips like our own files.
  std::string written = rtf::WriteRtf(doc);
  QTextDocument again;
  rtftest::Read(written, again);
  // Equal dumps show that nothing the dump covers was lost. Equal bytes on the next line show that
  // writing is stable after one round.
  EXPECT_EQ(rtftest::Dump(again), rtftest::Dump(doc));
  EXPECT_EQ(rtf::WriteRtf(again), written);
}

// A word of 50,000 letters between two paragraphs, read (held in slices)
// and written: unrtf reads the three paragraphs, the word whole.
TEST(RtfOracle, UnrtfReadsAVeryLongWordWhole) {
  rtftest::EnsureApp();
  // Whole 13-letter pieces are added until 50,000 is reached: 3,847 of them, 50,011 letters.
  std::string word;
  while (word.size() < 50'000) word += "qxlorvandemik";
  QTextDocument doc;
  rtftest::Read("{\\rtf1\\ansi First\\par\\pard\\sa200 " + word + "\\par\\pard Last\\par}", doc);
  // Three paragraphs in more than three blocks prove that the word was sliced; otherwise the check
  // below would show nothing about joining.
  ASSERT_GT(doc.blockCount(), 3);
  testsupport::TempDir dir;
  const std::string file = dir.Write("word.rtf", rtf::WriteRtf(doc));
  const std::string text = RunIn(dir, {"unrtf", "--text", file});
  // One single part, so the match must be unbroken: a line break inside the word or an empty line
  // around it fails.
  ExpectInOrder(text, {"First\n" + word + "\nLast\n"});
}

}  // namespace
