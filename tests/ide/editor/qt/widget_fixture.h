#pragma once
// The editor widget offscreen, on a font without anti-aliasing so that
// painted pixels carry exactly the colours the control chose.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "memo_widget.h"

namespace widget_test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "ide_editor_widget_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: test devices that QTest registers must not outlive it at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline QColor Q(editor::TColor c) { return editor_qt::ToQColor(c); }

// A QApplication exists before any member widget is made.
struct WithApp {
  WithApp() { App(); }
};

struct WidgetFixture : ::testing::Test, WithApp {
  WidgetFixture() {
    QFont font("Courier New");
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::NoAntialias);
    widget.SetEditorFont(font);
    widget.resize(900, 400);
    widget.show();
    styler.AutoCompletion = {"main()"};
    Control().SetSyntaxStyles(&styler);
  }
  editor::MemoControl& Control() { return widget.Control(); }
  QImage Grab() { return widget.viewport()->grab().toImage(); }
  // Top-left pixel of a cell (visible column, row) of the text area.
  QPoint Cell(int column, int row) {
    const editor::Rect r = Control().CellRect(column, row);
    return {r.left, r.top};
  }
  void Show() {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.activateWindow();
    widget.setFocus();
    QApplication::processEvents();
  }
  // Whether any pixel of a cell has the colour.
  bool CellHas(const QImage& image, int column, int row, QColor color) {
    const editor::Rect r = Control().CellRect(column, row);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (image.pixelColor(x, y) == color) return true;
    return false;
  }

  editor::TAdvCustomMemoStyler styler = editor::CreateCStyler();
  editor_qt::MemoWidget widget;
};

}  // namespace widget_test
