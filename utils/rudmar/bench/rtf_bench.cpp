// Reading and writing a generated document of 1, 4 and 16 MB of RTF:
// headings, formatted runs, lists, a table every few pages and links; or
// one long table. Opening reads the bytes and shows the document in an
// editor widget as the RTF editor does; opening in Rudmar does it in the
// RTF editor's window with its spelling checker on, for the mixed document
// with many unknown words or for one long word. The time per MB stays the
// same when the reader is linear in its input.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "rtf_document.h"
#include "rudmar_window.h"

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

// The mixed document with a paragraph of words no dictionary knows (each
// a new one) before every paragraph of plain text.
std::string MisspeltRtf(size_t megabytes) {
  const std::string rtf = GeneratedRtf(megabytes), plain = "\\pard\\qj";
  std::string out;
  unsigned n = 0;
  auto word = [&n] {
    std::string w = "qx";
    for (unsigned v = ++n; v; v /= 26) w += char('a' + v % 26);
    return w;
  };
  size_t from = 0;
  for (size_t at = rtf.find(plain); at != std::string::npos; from = at, at = rtf.find(plain, at + 1)) {
    out.append(rtf, from, at - from);
    out += "\\pard";
    for (int k = 0; k < 12; ++k) out += " " + word();
    out += ".\\par\n";
  }
  return out + rtf.substr(from);
}

// A document of one word of so many MB.
std::string OneWordRtf(size_t megabytes) {
  std::string word;
  while (word.size() < megabytes * 1'000'000) word += "qxlorvandemik";
  return "{\\rtf1\\ansi " + word + "\\par}";
}

// Rudmar opening a file, spelling on: the time from the open to the
// window's first picture, and the time until the marks of what is on screen
// are drawn as well (marked_ms).
void OpenInRudmar(benchmark::State& state) {
  if (rudmar::AvailableLanguages({}).empty()) {
    state.SkipWithError("no English dictionary and thesaurus installed");
    return;
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rudmar_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "document.rtf").string();
  const size_t megabytes = size_t(state.range(0));
  const std::string rtf = state.range(1) ? OneWordRtf(megabytes) : MisspeltRtf(megabytes);
  std::ofstream(path, std::ios::binary) << rtf;
  rudmar::WindowOptions options;
  options.userFolder = folder.string();
  double marked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<rudmar::TForm3>(options);
    window->resize(800, 600);
    window->show();
    QApplication::processEvents();
    state.ResumeTiming();
    window->OpenFile(path, rudmar::DocumentFormat::Rtf);
    benchmark::DoNotOptimize(window->grab().width());
    const auto painted = std::chrono::steady_clock::now();
    QApplication::processEvents();
    benchmark::DoNotOptimize(window->grab().width());
    marked += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - painted).count();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["marked_ms"] = benchmark::Counter(marked / double(state.iterations()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rtf.size()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(OpenInRudmar)
    ->ArgNames({"MB", "word"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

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
