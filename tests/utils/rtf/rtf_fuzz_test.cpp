// The reader under AddressSanitizer on random, cut-short and hostile RTF:
// no crash, no memory error, and memory stays bounded.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextDocument>
#include <QtEndian>
#include <fstream>
#include <random>
#include <sstream>

#include "rtf_document.h"

namespace {

// The handler that silences Qt messages is installed only when the application is created here,
// and stays for the rest of the process.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "rtf_fuzz_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  new QGuiApplication(argc, argv);
  // Broken pictures make the image readers complain on every case.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Reads `rtf`, and writes and reads back what was read.
void Survive(const std::string& rtf) {
  QTextDocument doc;
  std::vector<std::string> problems;
  // Refusing the input is an accepted outcome. Once a document was read, though, the reader must
  // also accept what the writer makes of it.
  if (!rtf::ReadRtf(rtf, doc, problems)) return;
  std::string again = rtf::WriteRtf(doc);
  QTextDocument second;
  problems.clear();
  EXPECT_TRUE(rtf::ReadRtf(again, second, problems));
}

// VmHWM is the peak resident size in kB. stol skips the blanks before the number and stops at the
// unit. Where the file or the line does not exist the result is 0, so a difference of two calls is
// 0 as well.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The header is always valid, so the tokens reach the parser proper. No closing brace is added:
// groups may stay open or be closed too often.
std::string RandomRtf(std::mt19937& rng) {
  static const char* pieces[] = {
      "{", "}", "{", "}", "\\par ", "\\b ", "\\i0 ", "\\ul", "\\f1 ", "\\fs-5 ", "\\cf9 ", "\\cb2 ", "\\'e9", "\\'z",
      "\\'", "\\u-3 ", "\\u70000 ", "\\uc9 ", "\\*", "\\fonttbl", "\\colortbl;", "\\red300 ", ";", "\\pict",
      "\\pngblip ", "89504e470d0a1a0a", "\\bin5 ", "\\bin-4 ", "\\field", "\\fldinst HYPERLINK \"",
      "\\fldrslt ", "\\trowd", "\\cellx99999999 ", "\\cellx-5 ", "\\clmgf", "\\clmrg", "\\clvmgf", "\\clvmrg",
      "\\intbl ", "\\cell ", "\\row ", "\\nestcell ", "\\listtable", "\\list", "\\listlevel", "\\levelnfc23",
      "\\leveltext", "\\ls1 ", "\\ilvl12 ", "\\pn", "\\pnlvlblt", "\\page ", "\\pagebb", "\\qc", "\\li-99999 ",
      "\\brdrw9999 ", "\\clbrdrt", "\\brdrs", "text ", "\xff\xfe", "\\\\", "\\{", "\\~", "\r\n", "\\picscalex0 "};
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(1, 200);
  std::string out = "{\\rtf1";
  for (int n = length(rng); n > 0; --n) out += pieces[pick(rng)];
  return out;
}

TEST(RtfFuzz, RandomTokenSoup) {
  EnsureApp();
  // A fixed seed repeats the same cases on every run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(20261213);
  for (int i = 0; i < 600; ++i) Survive(RandomRtf(rng));
}

TEST(RtfFuzz, RandomBytesAfterTheHeader) {
  EnsureApp();
  std::mt19937 rng(42);
  // The distribution is over int because the standard does not allow char types here. Zero bytes
  // and braces occur too.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 200; ++i) {
    std::string rtf = "{\\rtf1 ";
    for (int n = 0; n < 300; ++n) rtf += static_cast<char>(byte(rng));
    Survive(rtf);
  }
}

TEST(RtfFuzz, EveryCutOfAFullDocument) {
  EnsureApp();
  std::string full =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
      "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
      "\\pard\\ls1{\\listtext 1.\\tab}{\\b item}\\par"
      "\\trowd\\clmgf\\clbrdrt\\brdrs\\cellx1000\\clmrg\\cellx2000\\pard\\intbl a\\cell\\cell\\row"
      "{\\field{\\*\\fldinst{HYPERLINK x}}{\\fldrslt link}}"
      "{\\pict\\pngblip\\picwgoal100 89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de}"
      "\\u8364? end\\par}";
  // The range includes 0, the empty string, and full.size(), the whole document, so every byte
  // position is tried as the end.
  for (size_t cut = 0; cut <= full.size(); ++cut) Survive(full.substr(0, cut));
}

TEST(RtfFuzz, HostileSizesStayBounded) {
  EnsureApp();
  // Taken after EnsureApp so that starting the application is not counted as the reader's memory.
  const long before = PeakKilobytes();
  const std::string deep(100000, '{');
  const std::string shut(100000, '}');
  // A PNG header that claims 100000 x 100000 pixels.
  std::string png = "89504e470d0a1a0a0000000d49484452000186a0000186a00802000000";
  std::string cells;
  // 100,000 cell edges, 10 twips apart, for a row that holds only 200 cells.
  for (int i = 0; i < 100000; ++i) cells += "\\cellx" + std::to_string(i * 10);
  std::string manyCells = "{\\rtf1 \\trowd" + cells + "\\pard\\intbl";
  for (int i = 0; i < 200; ++i) manyCells += "x\\cell";
  manyCells += "\\row}";
  // The deep groups would exhaust the stack if each level cost a recursive call. The \bin lengths
  // and picture sizes claim far more than the few bytes that follow, so nothing may be allocated
  // on their word alone.
  const std::string cases[] = {
      "{\\rtf1" + deep + "x" + shut + "}",
      "{\\rtf1" + deep + "x",
      "{\\rtf1 " + shut + shut,
      "{\\rtf1{\\*\\skip" + deep + shut + "} after}",
      "{\\rtf1{\\pict\\pngblip\\bin2147483647 abc}}",
      "{\\rtf1{\\pict\\pngblip\\bin99999999999999999999 abc}}",
      "{\\rtf1{\\pict\\pngblip\\picw2000000000\\pich2000000000\\picwgoal2147483647\\pichgoal2147483647 " + png +
          "}}",
      "{\\rtf1{\\pict\\jpegblip\\picscalex1000\\picscaley1000\\picwgoal31680 ffd8ffe000104a464946}}",
      manyCells,
      "{\\rtf1\\uc2147483647\\u65 abc\\fs2147483647 big\\fs-2147483648 small}",
  };
  for (const std::string& rtf : cases) {
    // Some cases are over 100,000 characters long, so only the start goes into the trace.
    SCOPED_TRACE(rtf.substr(0, 60));
    Survive(rtf);
  }
  // The peak does not add up over the cases: the limit applies to the hungriest one, above what
  // the process had already reached.
  EXPECT_LT(PeakKilobytes() - before, 512 * 1024) << "reading hostile sizes took more than 512 MB";
}

}  // namespace
