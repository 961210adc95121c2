// The editor widget on the 100,000-line C file, offscreen: opening it up to
// the first paint, a keystroke with its repaint, Ctrl+End and paging, and
// a comment opened near the top. Not a test: run by hand.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <ctime>
#include <vector>

#include "large_c_file.h"
#include "offscreen_main.h"
#include "test_host.h"

namespace {

using editor_bench::kLines;

void Repaint(editor_qt::MemoWidget& w) {
  static QImage image(w.viewport()->size(), QImage::Format_RGB32);
  if (image.size() != w.viewport()->size()) image = QImage(w.viewport()->size(), QImage::Format_RGB32);
  w.viewport()->render(&image);
}

struct View {
  editor::TAdvCustomMemoStyler styler = editor::CreateCStyler();
  editor_qt::MemoWidget widget;
  explicit View(const std::string& text) {
    widget.resize(1000, 700);
    editor_qt::ConfigureLikeTheIde(widget.Control());
    widget.Control().SetSyntaxStyles(&styler);
    widget.Control().Lines().LoadFromString(text);
    widget.Control().UpdateScrollBars(false);
    Repaint(widget);
  }
};

void BM_OpenToFirstPaint(benchmark::State& state) {
  const std::string text = editor_bench::LargeCFile();
  for (auto _ : state) View view(text);
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond);

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Typing and deleting a character in turn at (column, line), each with its
// repaint; the median and the worst key in CPU of the window thread.
void TypeWithRepaint(benchmark::State& state, const std::string& text, int column, int line) {
  View v(text);
  auto& c = v.widget.Control();
  c.MoveCursorTo(column, line);
  Repaint(v.widget);
  bool type = true;
  std::vector<double> keys;
  for (auto _ : state) {
    const double before = ThreadCpuMs();
    type ? c.KeyPress('a') : c.KeyDown(editor::vkBack, 0);
    type = !type;
    Repaint(v.widget);
    keys.push_back(ThreadCpuMs() - before);
  }
  std::sort(keys.begin(), keys.end());
  state.counters["median_ms"] = keys[keys.size() / 2];
  state.counters["worst_ms"] = keys.back();
}

void BM_KeystrokeAtLine50000WithRepaint(benchmark::State& state) {
  TypeWithRepaint(state, editor_bench::LargeCFile(), 8, kLines / 2 + 3);
}
BENCHMARK(BM_KeystrokeAtLine50000WithRepaint)->Unit(benchmark::kMicrosecond);

void BM_CtrlEndWithRepaint(benchmark::State& state) {
  View v(editor_bench::LargeCFile());
  auto& c = v.widget.Control();
  for (auto _ : state) {
    state.PauseTiming();
    c.MoveCursorTo(0, 0);
    c.ClearLineStates();  // one colouring scan from the top per step
    Repaint(v.widget);
    state.ResumeTiming();
    c.KeyDown(editor::vkEnd, editor::ssCtrl);
    Repaint(v.widget);
  }
}
BENCHMARK(BM_CtrlEndWithRepaint)->Unit(benchmark::kMillisecond);

void BM_PageUpFromTheEndWithRepaint(benchmark::State& state) {
  View v(editor_bench::LargeCFile());
  auto& c = v.widget.Control();
  c.KeyDown(editor::vkEnd, editor::ssCtrl);
  Repaint(v.widget);
  for (auto _ : state) {
    if (c.CurY() < 100) {
      state.PauseTiming();
      c.KeyDown(editor::vkEnd, editor::ssCtrl);
      Repaint(v.widget);
      state.ResumeTiming();
    }
    c.KeyDown(editor::vkPrior, 0);
    Repaint(v.widget);
  }
}
BENCHMARK(BM_PageUpFromTheEndWithRepaint)->Unit(benchmark::kMicrosecond);

// "/*" near the top turns the rest of the file into a comment: the repaint
// still paints only the rows of the view.
void BM_CommentOpenedNearTheTop(benchmark::State& state) {
  View v(editor_bench::LargeCFile());
  auto& c = v.widget.Control();
  c.MoveCursorTo(0, 12);
  Repaint(v.widget);
  int painted = 0;
  for (auto _ : state) {
    c.KeyPress('/');
    c.KeyPress('*');
    Repaint(v.widget);
    painted = c.PaintedLines();
    state.PauseTiming();
    c.KeyDown(editor::vkBack, 0);
    c.KeyDown(editor::vkBack, 0);
    Repaint(v.widget);
    state.ResumeTiming();
  }
  state.counters["painted_lines"] = painted;
  state.counters["visible_rows"] = c.VisibleRows();
}
BENCHMARK(BM_CommentOpenedNearTheTop)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeInAMillionCharacterLine(benchmark::State& state) {
  TypeWithRepaint(state, std::string(1000000, 'x') + "\r\nint a;\r\n", 500000, 0);
}
BENCHMARK(BM_KeystrokeInAMillionCharacterLine)->Unit(benchmark::kMicrosecond);

// A million characters of C on one line (a minified or generated source):
// keywords, numbers, strings, symbols and block comments all the way along.
std::string MillionCharacterCodeLine() {
  std::string line;
  while (line.size() < 1000000) line += "int x = 0x1F + a; /* c */ if (a > 3) printf(\"%d\", x); ";
  return line + "\r\nint a;\r\n";
}

void BM_KeystrokeInAMillionCharacterCodeLine(benchmark::State& state) {
  TypeWithRepaint(state, MillionCharacterCodeLine(), 500000, 0);
}
BENCHMARK(BM_KeystrokeInAMillionCharacterCodeLine)->Unit(benchmark::kMicrosecond);

// The same keys at the line's start: the rest of the line is coloured anew.
void BM_KeystrokeAtTheStartOfAMillionCharacterCodeLine(benchmark::State& state) {
  TypeWithRepaint(state, MillionCharacterCodeLine(), 0, 0);
}
BENCHMARK(BM_KeystrokeAtTheStartOfAMillionCharacterCodeLine)->Unit(benchmark::kMicrosecond);

void BM_OpenAMillionCharacterCodeLine(benchmark::State& state) {
  const std::string text = MillionCharacterCodeLine();
  for (auto _ : state) View view(text);
}
BENCHMARK(BM_OpenAMillionCharacterCodeLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return editor_bench::RunOffscreenBenchmarks(argc, argv); }
