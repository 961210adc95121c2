#pragma once
// TForm1: the flowchart editor's window: the palette tabs and block
// palette, the tool bars, the menus, the diagram view and the status panel
// "Modified". The view draws the model and turns mouse input into the
// editor's commands.
#include <QGraphicsView>
#include <QMainWindow>
#include <set>
#include <string>

#include "strovan_edit.h"
#include "strovan_session.h"
#include "strovan_style_bar.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QTabBar;
class QToolBar;

namespace strovan {

// The diagram view: one graphics item that draws the model, the grid in
// the background, selection, dragging and placing blocks.
class DiagramView : public QGraphicsView {
 public:
  explicit DiagramView(Editor& editor, QWidget* parent = nullptr);
  // Redraws after the model or the view settings changed.
  void Refresh();
  const std::set<int>& Selection() const { return selected_; }
  void SetSelection(std::set<int> ids);
  // The class a click places next ("" to select and drag).
  void ArmClass(const std::string& kind) { armed_ = kind; }
  std::function<void()> onSelectionChanged;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void drawBackground(QPainter* painter, const QRectF& rect) override;

 private:
  // The selected block and its resize handle at `point`, {0, -1} for none.
  std::pair<int, int> SelectedHandleAt(QPointF point) const;

  Editor& editor_;
  QGraphicsScene scene_;
  std::set<int> selected_;
  std::string armed_;
  QPointF pressed_;
  QPointF dragged_;
  bool dragging_ = false;
  int linkFrom_ = 0;
  std::pair<int, int> resizing_{0, -1};  // block and handle being dragged
};

class TForm1 : public QMainWindow {
 public:
  // Colours are chosen through `chooseColor` (empty: the colour dialog).
  explicit TForm1(ColorChooser chooseColor = {});
  Editor& Diagram() { return editor_; }
  FileSession& Session() { return session_; }
  DiagramView* View() const { return view_; }
  QTabBar* TabControl1() const { return tabs_; }
  QToolBar* DiagramToolBar1() const { return palette_; }
  QLabel* StatusPanel() const { return status_; }
  // The actions by their captions without '&' ("New diagram...").
  QAction* Action(const QString& caption) const;
  QAction* acHasArrow() const { return hasArrow_; }
  StyleBar* StyleToolBar() const { return styleBar_; }
  QComboBox* ZoomSelector() const { return zoomSelector_; }
  QMenu* PopupMenu() const { return objectMenu_; }
  // Prints the diagram on `printer`, fitted to the page.
  void PrintTo(QPrinter& printer);
  // The diagram from the origin as an image at the current zoom.
  QImage DiagramImage() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildActions();
  void BuildPalette();
  void TabChanged(int tab);
  void ModelChanged();
  void SelectionChanged();
  void SetZoom(int percent);
  void ToggleView(bool ViewSettings::*setting, bool on);
  std::vector<int> SelectedIds() const;
  Style FirstSelectedStyle() const;
  void ChooseColor(Color Style::*field);
  // The object entries as a pop-up at `at` (view coordinates); an item
  // under it that is not selected becomes the selection.
  void ShowPopup(QPoint at);
  QAction* Add(QMenu* menu, const QString& caption, std::function<void()> run);

  ColorChooser chooseColor_;
  Editor editor_;
  FileSession session_;
  DiagramView* view_;
  QTabBar* tabs_;
  QToolBar* palette_;
  QLabel* status_;
  QAction* hasArrow_ = nullptr;
  QAction* targetArrow_ = nullptr;
  QAction* autoNodes_ = nullptr;
  QMenu* objectMenu_ = nullptr;
  StyleBar* styleBar_ = nullptr;
  QComboBox* zoomSelector_ = nullptr;
  std::vector<QAction*> actions_;
  std::string clipboard_;
};

}  // namespace strovan
