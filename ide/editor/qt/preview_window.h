#pragma once
// The print preview window: the recorded pages on a scroll area, one or
// two at a time, with zoom and hand tools, a grid, page navigation and
// printing; and the "Go to Page Number" dialog.
#include <QDialog>

#include "print_options.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace editor_qt {

class PreviewPrinter;
class PageView;

class PreviewWindow : public QDialog {
 public:
  PreviewWindow(PreviewPrinter& printer, QWidget* parent = nullptr);
  PreviewPrinter& Printer() { return printer_; }
  int CurrentPage() const { return current_; }
  double Factor() const { return factor_; }
  bool TwoPages() const { return twoPages_; }
  bool HandTool() const { return hand_; }
  bool GridShown() const;
  QScrollArea& ScrollArea() { return *scroll_; }
  PageView& View(int second) { return *views_[second]; }
  void SetPage(int page);
  // A zoom box index (ZoomIndex).
  void SetZoom(int index);
  void SetTwoPages(bool on);
  // The zoom tool's click at a point of a page view: left zooms in, right out.
  void ZoomAt(PageView& view, QPoint point, bool in);
  void Pan(QPoint delta);
  void Layout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The hint of the control under the mouse goes to the hint label.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  editor::PreviewGeometry Geometry() const;
  // The fitting zooms again for the page area's size, then the layout.
  void FitAndLayout();
  void UpdateNavigation();
  void GoToPage();

  PreviewPrinter& printer_;
  QScrollArea* scroll_;
  QWidget* container_;
  PageView* views_[2];
  QComboBox* zoomBox_;
  QLabel *pageLabel_, *zoomLabel_, *hintLabel_;
  QToolButton *grid_, *zoomTool_, *handTool_, *onePage_, *twoPage_, *fitPage_, *fitWidth_;
  QToolButton *first_, *previous_, *next_, *last_, *goTo_;
  int current_ = 0;
  double factor_ = 1.0;
  bool twoPages_ = false, hand_ = false, layingOut_ = false;
};

// One page of the preview: the page's picture mapped onto the view's size.
class PageView : public QWidget {
 public:
  PageView(PreviewWindow& window, int offset);
  int Index() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PreviewWindow& window_;
  int offset_;
  QPoint panFrom_;
  bool panning_ = false;
};

// "Go to Page Number": a spin box from 1 to the page count.
class GoPageDialog : public QDialog {
 public:
  GoPageDialog(int current, int count, QWidget* parent = nullptr);
  int Page() const;
  QSpinBox& SpinBox() { return *spin_; }

 private:
  QSpinBox* spin_;
};

}  // namespace editor_qt
