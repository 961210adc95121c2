/*
 * Runs a MemoControl without a real window or fonts, so tests can work out pixel positions by
 * hand. ControlFixture ties the parts together: the control gets the fake host when it is built,
 * and Size gives it the metrics and fits its client area. Call Size before using pixel positions
 * or painting. A test that checks drawing makes its own RecordingCanvas on the same metrics,
 * passes it to Paint and reads the recorded lists.
 */
#pragma once
// A control on fixed 8x16 cells: a recording canvas and a host that keeps
// what the control asks of its window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "memo_control.h"

namespace editor_test {

class FixedMetrics : public editor::TextMetrics {
 public:
  FixedMetrics(int width = 8, int height = 16) : width_(width), height_(height) {}
  // The character and style are ignored, so bold text is as wide as plain and column n starts n *
  // width_ pixels into the text.
  int Advance(unsigned char, unsigned) const override { return width_; }
  int Height() const override { return height_; }

 private:
  int width_, height_;
};

// One TextRun call with all its arguments; the defaulted comparison lets a test compare whole runs
// at once.
struct Run {
  int x, y;
  std::string text;
  editor::TColor color;
  unsigned style;
  editor::FontRole role;
  bool operator==(const Run&) const = default;
};

// The lists only grow, so use a new canvas for each painting that is checked on its own. The
// metrics are held by reference and must outlive the canvas.
class RecordingCanvas : public editor::Canvas {
 public:
  explicit RecordingCanvas(const editor::TextMetrics& m) : metrics_(m) {}
  const editor::TextMetrics& Metrics(editor::FontRole) const override { return metrics_; }
  void FillRect(const editor::Rect& r, editor::TColor c) override { fills.push_back({r, c}); }
  void TextRun(int x, int y, std::string_view text, editor::TColor color, unsigned style,
               editor::FontRole role) override {
    // The text is copied because the view need not stay valid after the call.
    runs.push_back({x, y, std::string(text), color, style, role});
  }
  void Line(int x1, int y1, int x2, int y2, editor::TColor c, int) override {
    ++lines;
    segments.push_back({{x1, y1, x2, y2}, c});
  }
  void DrawGlyph(editor::Glyph g, int x, int y, int) override { glyphs.push_back({g, {x, y}}); }
  // Keeps the order in which the runs were drawn.
  std::vector<Run> RunsOf(editor::FontRole role) const {
    std::vector<Run> out;
    for (const auto& r : runs)
      if (r.role == role) out.push_back(r);
    return out;
  }

  std::vector<std::pair<editor::Rect, editor::TColor>> fills;
  std::vector<Run> runs;
  std::vector<std::pair<editor::Rect, editor::TColor>> segments;  // lines drawn, end points as a Rect
  std::vector<std::pair<editor::Glyph, std::pair<int, int>>> glyphs;
  int lines = 0;

 private:
  const editor::TextMetrics& metrics_;
};

class FakeHost : public editor::ControlHost {
 public:
  // No timer ever fires here. An entry in the map means the timer is running, and starting it
  // again just replaces the interval.
  void StartTimer(editor::ControlTimer t, int ms) override { timers[t] = ms; }
  void StopTimer(editor::ControlTimer t) override { timers.erase(t); }
  std::string ClipboardText() override { return clipboard; }
  bool ClipboardHasText() override { return !clipboard.empty(); }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  void StartDrag(const std::string& text) override { dragged.push_back(text); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void EditRefused() override { ++refused; }

  std::map<editor::ControlTimer, int> timers;
  std::string clipboard;
  std::vector<std::string> opened, dragged, messages;
  int refused = 0;  // keys that would have changed a read-only text
};

// A control showing `cols` x `rows` cells of text.
struct ControlFixture : ::testing::Test {
  FixedMetrics metrics;
  FakeHost host;
  editor::MemoControl memo{&host};

  // The borders, gutter and scroll bars take an unknown share of the client area, so the size is
  // found by correction: each pass adds the wanted text size less the one obtained. For 40 columns
  // the text must be 320 wide; if 400 gives 360, the next width is 400 + 320 - 360 = 360. Further
  // passes settle what changes with the size itself.
  void Size(int cols, int rows) {
    memo.SetFont(&metrics);
    int w = 400, h = 400;
    for (int pass = 0; pass < 3; ++pass) {
      memo.SetClientSize(w, h);
      const editor::Rect r = memo.GetTextRect();
      w += cols * metrics.Advance('W', 0) - r.Width();
      h += rows * metrics.Height() - r.Height();
    }
    memo.SetClientSize(w, h);
  }
  void Numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
    memo.Lines().Assign(lines);
    memo.UpdateScrollBars(false);
  }
  // Pixel centre of a cell (column from the view's left, row).
  int X(int column) const { return memo.GetTextRect().left + column * 8 + 2; }
  // Uses the default cell height as a literal, like the 8 in X, so other metrics need both
  // changed. Row 2 gives top + 40.
  int Y(int row) const { return memo.GetTextRect().top + row * 16 + 8; }
  std::vector<std::string> Text() {
    std::vector<std::string> out;
    for (int i = 0; i < memo.Lines().Count(); ++i) out.push_back(memo.Lines().Get(i));
    return out;
  }
};

}  // namespace editor_test
