#pragma once
// The main function of the editor's window benchmarks: a QApplication on the
// offscreen platform unless another one is asked for.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace editor_bench {

inline int RunOffscreenBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

}  // namespace editor_bench
