#pragma once
// A small window that shows the editor control the way the IDE sets it up,
// with a C sample; used by hand and by the screenshot and widget tests.
#include <QMainWindow>
#include <memory>

#include "memo_widget.h"

namespace editor_qt {

// The IDE's settings of its editor control.
void ConfigureLikeTheIde(editor::MemoControl& control);

// A short C file that shows keywords, numbers, strings and comments.
std::vector<std::string> SampleSource();

class TestHost : public QMainWindow {
 public:
  TestHost();
  MemoWidget& Editor() { return *editor_; }
  editor::TAdvCustomMemoStyler& Styler() { return styler_; }

 private:
  editor::TAdvCustomMemoStyler styler_;
  MemoWidget* editor_;
};

}  // namespace editor_qt
