#pragma once
// The editor control on screen: a QAbstractScrollArea that paints the
// control's model through a QPainter canvas, forwards keys, mouse, wheel,
// focus, drags and drops to it, and carries out what it asks (timers,
// caret, scroll bars, clipboard, links, pop-ups).
#include <QAbstractScrollArea>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <memory>

#include "memo_control.h"
#include "qt_canvas.h"

class QMimeData;
class QPdfWriter;

namespace editor_qt {

class CompletionPopup;
class ParameterHintWindow;

// Says at `at` (in the widget's coordinates) that its text is read-only.
void ShowReadOnlyNotice(QWidget& widget, QPoint at);

class MemoWidget : public QAbstractScrollArea, private editor::ControlHost {
 public:
  explicit MemoWidget(QWidget* parent = nullptr);
  ~MemoWidget() override;

  editor::MemoControl& Control() { return control_; }
  // Sets the editor font; a proportional font falls back to the system's
  // fixed-pitch font. False when it fell back.
  bool SetEditorFont(const QFont& font);
  const QtMetrics& EditorMetrics() const { return editorMetrics_; }
  // The caret as last placed (viewport coordinates) and whether it shows.
  QRect CaretRect() const { return caretShown_ ? QRect(caretX_, caretY_, 2, caretHeight_) : QRect(); }
  CompletionPopup* Popup() const { return popup_.get(); }
  ParameterHintWindow* HintWindow() const { return hint_.get(); }
  // Prints every page on a PDF writer; the page count.
  int Print(QPdfWriter& writer);
  // Runs what a queued caret update would run.
  void FlushCaret();
  // The data of a drag of `text` from this control: the text, and a private
  // format naming the control and the process, so that a drop inside the
  // same control moves the text and any other drop copies it.
  QMimeData* CreateDragData(const std::string& text) const;
  // Replaces the completion list's kind bitmaps with images 0 to 4 (variable,
  // property, event, procedure, method); lime is transparent in them.
  void SetAutoCompletionListImages(const QList<QPixmap>& images);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void scrollContentsBy(int, int) override {}
  bool viewportEvent(QEvent* event) override;

 private:
  // ControlHost
  void StartTimer(editor::ControlTimer timer, int ms) override;
  void StopTimer(editor::ControlTimer timer) override;
  void PostCaretUpdate(bool show) override;
  void SetCaret(bool shown, int x, int y, int height) override;
  void ScrollBarsChanged(const editor::ScrollBarState& v, const editor::ScrollBarState& h) override;
  std::string ClipboardText() override;
  bool ClipboardHasText() override;
  void SetClipboardText(const std::string& text) override;
  void OpenUrl(const std::string& url) override;
  void SetMouseCursor(editor::CursorShape shape) override;
  void StartDrag(const std::string& text) override;
  void ShowContextMenu(int x, int y, const std::vector<editor::MenuItem>& items) override;
  void CompletionChanged(bool visible, int x, int y) override;
  void HintChanged(bool visible, int x, int y) override;
  void TakeFocus() override;
  void ShowMessage(const std::string& text) override;
  void EditRefused() override;

  unsigned ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) const;
  QByteArray DragTag() const;
  bool FromThisControl(const QMimeData* data) const;
  void Refresh();

  editor::MemoControl control_;
  QtMetrics editorMetrics_, gutterMetrics_, fallbackMetrics_;
  std::array<QTimer, editor::kTimerCount> timers_;
  bool caretShown_ = false;
  int caretX_ = 0, caretY_ = 0, caretHeight_ = 0;
  bool applyingBars_ = false;
  int dragEffect_ = editor::deNone;
  std::unique_ptr<CompletionPopup> popup_;
  std::unique_ptr<ParameterHintWindow> hint_;
};

// The completion list: the kind's bitmap (with ShowImages), the kind word,
// the bold name up to "(", the rest.
class CompletionPopup : public QWidget {
 public:
  explicit CompletionPopup(MemoWidget& owner);
  void Sync();
  int RowHeight() const;
  void SetImages(const QList<QPixmap>& images);
  const QPixmap& Image(int kind) const { return images_[size_t(kind)]; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MemoWidget& owner_;
  std::array<QPixmap, editor::kKindImageCount> images_;
};

// The parameter hint: three parts, one of them bold; takes no focus.
class ParameterHintWindow : public QWidget {
 public:
  explicit ParameterHintWindow(MemoWidget& owner);
  void Sync();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MemoWidget& owner_;
};

}  // namespace editor_qt
