// Loading, drawing and saving a 5,000-block diagram with a link between neighbours;
// built with everything, run by hand (not a test).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "strovan_draw.h"
#include "strovan_edit.h"
#include "strovan_file.h"

namespace {

std::string LargeDiagram() {
  strovan::Editor e;
  int previous = 0;
  for (int i = 0; i < 5000; ++i) {
    // 70 blocks to a row, 150 apart across and 90 down, so blocks of 120 x 60 leave gaps of 30.
    // Block 70 starts the second row at (20, 110). Each third block, from the first on, is a
    // "Decision".
    const int id = e.AddBlock(i % 3 ? "Process" : "Decision", 20 + 150 * (i % 70), 20 + 90 * (i / 70), 120, 60,
                              "Step " + std::to_string(i));
    // 0 means no block yet, so the first one gets no link and 4,999 links result.
    if (previous) e.Connect("Line", {previous, {}}, {id, {}});
    previous = id;
  }
  return strovan::SaveDiagram(e.Model());
}

void BM_Load(benchmark::State& state) {
  const std::string text = LargeDiagram();
  for (auto _ : state) {
    // A fresh diagram for each pass, so that loading never starts from a filled one.
    strovan::Diagram d;
    std::string error;
    benchmark::DoNotOptimize(strovan::LoadDiagram(text, d, error));
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  strovan::Diagram d;
  std::string error;
  strovan::LoadDiagram(LargeDiagram(), d, error);
  for (auto _ : state) benchmark::DoNotOptimize(strovan::SaveDiagram(d));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Draw(benchmark::State& state) {
  strovan::Diagram d;
  std::string error;
  strovan::LoadDiagram(LargeDiagram(), d, error);
  const QRectF bounds = strovan::DiagramBounds(d);
  // A quarter of the diagram's size, matching the painter's scale of 0.25.
  QImage image(bounds.size().toSize() / 4, QImage::Format_ARGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(0.25, 0.25);
    strovan::DrawDiagram(p, d);
  }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QGuiApplication, which picks its platform while being constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
