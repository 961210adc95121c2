// Reading and writing a generated document of 1, 4 and 16 MB of RTF:
// headings, formatted runs, lists, a table every few pages and links; or
// one long table. Opening reads the bytes and shows the document in an
// editor widget as the RTF editor does. The time per MB stays the same
// when the reader is linear in its input.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>

#include "rtf_document.h"

namespace {

std::string GeneratedRtf(size_t megabytes) {
  std::string body;
  int n = 0;
  while (body.size() < megabytes * 1'000'000) {
    ++n;
    body += "\\pard\\sb120\\sa60{\\b\\fs28 Section " + std::to_string(n) + "}\\par\n";
    body += "\\pard\\qj Plain text with {\\i italic}, {\\b bold} and {\\cf1 coloured} words, a caf\\'e9 and "
            "\\u8364? sign, and a {\\field{\\*\\fldinst{HYPERLINK \"http://example.org/" + std::to_string(n) +
            "\"}}{\\fldrslt{\\ul link}}} in the middle of a longer sentence that fills the line.\\par\n";
    body += "\\pard\\ls1\\ilvl0 {\\listtext \\'95\\tab}First point of the list\\par\n";
    body += "\\pard\\ls1\\ilvl0 {\\listtext \\'95\\tab}Second point of the list\\par\n";
    if (n % 10 == 0) {
      for (int r = 0; r < 4; ++r)
        body += "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw15\\cellx3000\\cellx6000\\cellx9000\n"
                "\\pard\\intbl one\\cell\\pard\\intbl two\\cell\\pard\\intbl three\\cell\\row\n";
    }
  }
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
         "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid1}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\n" +
         body + "}";
}

// One table of three bordered columns, a row after another.
std::string LongTableRtf(size_t megabytes) {
  std::string body;
  for (int n = 1; body.size() < megabytes * 1'000'000; ++n)
    body +=
        "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw15\\cellx3000\\cellx6000\\cellx9000\n"
        "\\pard\\intbl row " +
        std::to_string(n) + "\\cell\\pard\\intbl {\\b two}\\cell\\pard\\intbl three\\cell\\row\n";
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\n" + body + "\\pard After the table.\\par}";
}

std::string BenchRtf(const benchmark::State& state) {
  const size_t megabytes = size_t(state.range(0));
  return state.range(1) ? LongTableRtf(megabytes) : GeneratedRtf(megabytes);
}

void ReadRtf(benchmark::State& state) {
  std::string rtf = BenchRtf(state);
  for (auto _ : state) {
    QTextDocument doc;
    std::vector<std::string> problems;
    rtf::ReadRtf(rtf, doc, problems);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(ReadRtf)->ArgNames({"MB", "table"})->ArgsProduct({{1, 4, 16}, {0, 1}})->Unit(benchmark::kMillisecond);

// Reading into a document that an editor widget then shows: the layout of
// the visible part counts.
void OpenRtf(benchmark::State& state) {
  std::string rtf = BenchRtf(state);
  for (auto _ : state) {
    QTextEdit editor;
    editor.resize(800, 600);
    auto* doc = new QTextDocument(&editor);
    std::vector<std::string> problems;
    rtf::ReadRtf(rtf, *doc, problems);
    editor.setDocument(doc);
    editor.show();
    benchmark::DoNotOptimize(editor.grab().width());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(OpenRtf)->ArgNames({"MB", "table"})->ArgsProduct({{1, 4, 16}, {0, 1}})->Unit(benchmark::kMillisecond);

void WriteRtf(benchmark::State& state) {
  QTextDocument doc;
  std::vector<std::string> problems;
  rtf::ReadRtf(GeneratedRtf(size_t(state.range(0))), doc, problems);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = rtf::WriteRtf(doc);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(WriteRtf)->ArgName("MB")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
