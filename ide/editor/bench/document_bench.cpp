// Editor documents on the 100,000-line C file, offscreen: opening it as a C
// document up to the first paint, one fold scan, and a spelling walk of its
// comments with the system dictionary. Not a test: run by hand.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "editor_file.h"
#include "fold_scan.h"
#include "large_c_file.h"
#include "offscreen_main.h"
#include "source_document.h"
#include "spell_check.h"
#include "test_host.h"
#include "text_documents.h"

namespace {

// The file on disk in a temporary folder.
struct LargeFile {
  std::string folder, path;
  LargeFile() {
    char name[] = "/tmp/docbenchXXXXXX";
    folder = ::mkdtemp(name);
    path = folder + "/large.c";
    std::ofstream(path, std::ios::binary) << editor_bench::LargeCFile();
  }
  ~LargeFile() { std::filesystem::remove_all(folder); }
};

void BM_OpenCDocumentToFirstPaint(benchmark::State& state) {
  LargeFile file;
  editor_qt::TestHost host;
  host.resize(1000, 700);
  QImage image(host.Editor().viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    editor::TeditorfileBase* doc = host.OpenFile(file.path);
    host.Editor().viewport()->render(&image);
    state.PauseTiming();
    host.CloseTab(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_OpenCDocumentToFirstPaint)->Unit(benchmark::kMillisecond);

std::vector<std::string> LargeLines() {
  editor::TAdvMemoStrings lines;
  lines.SetText(editor_bench::LargeCFile());
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Get(i));
  return out;
}

void BM_FoldScan(benchmark::State& state) {
  const std::vector<std::string> lines = LargeLines();
  for (auto _ : state) benchmark::DoNotOptimize(editor::ScanCodeFolds(lines));
}
BENCHMARK(BM_FoldScan)->Unit(benchmark::kMillisecond);

void BM_SpellingWalkOfComments(benchmark::State& state) {
  editor::MemoControl memo;
  memo.Lines().Assign(LargeLines());
  std::string error;
  auto speller = editor::OpenSystemDictionary("en_US", error);
  if (!speller) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    editor::TSrcParser parser(2);
    const auto asked = editor::RunSpellCheck(memo, parser, *speller, [](auto&, auto&, auto&) {
      return editor::SpellAnswer::Skip;
    });
    benchmark::DoNotOptimize(asked);
  }
}
BENCHMARK(BM_SpellingWalkOfComments)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return editor_bench::RunOffscreenBenchmarks(argc, argv); }
