/*
 * Joins the editor control, which knows nothing of Qt, to a scroll area. Qt events for keys,
 * mouse, focus, drops, timers and scroll bars become calls on control_, and the control calls back
 * for the caret, clipboard, menus and pop-ups. Drawing happens in paintEvent from the state those
 * calls leave behind, so handlers finish by requesting a repaint. The control sets the scroll bars
 * through ScrollBarsChanged, and applyingBars_ keeps that from coming back as scrolling by the
 * user. The completion and hint windows read their text from the control whenever they size or
 * paint themselves.
 */
#include "memo_widget.h"

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QFile>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPdfWriter>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

namespace editor_qt {

using editor::ControlTimer;
using editor::MouseButton;

namespace {
// Private drag format: names the control and the process a drag comes from.
const char* const kDragFormat = "application/x-suite-editor-drag";

// Qt's codes for letters and digits equal their ASCII codes (Key_A is 65), so they pass unchanged.
// Keys not listed give 0, which keyPressEvent still hands on.
int KeyCodeOf(int key) {
  switch (key) {
    case Qt::Key_Backspace: return editor::vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return editor::vkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return editor::vkReturn;
    case Qt::Key_Escape: return editor::vkEscape;
    case Qt::Key_Space: return editor::vkSpace;
    case Qt::Key_PageUp: return editor::vkPrior;
    case Qt::Key_PageDown: return editor::vkNext;
    case Qt::Key_End: return editor::vkEnd;
    case Qt::Key_Home: return editor::vkHome;
    case Qt::Key_Left: return editor::vkLeft;
    case Qt::Key_Up: return editor::vkUp;
    case Qt::Key_Right: return editor::vkRight;
    case Qt::Key_Down: return editor::vkDown;
    case Qt::Key_Insert: return editor::vkInsert;
    case Qt::Key_Delete: return editor::vkDelete;
    default: return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) ? key : 0;
  }
}

// Whatever is neither left nor right counts as middle, extra buttons included.
MouseButton ButtonOf(Qt::MouseButton button) {
  return button == Qt::LeftButton    ? MouseButton::Left
         : button == Qt::RightButton ? MouseButton::Right
                                     : MouseButton::Middle;
}

std::string Latin1(const QString& text) {
  const QByteArray bytes = text.toLatin1();  // characters outside Latin-1 become '?'
  return std::string(bytes.constData(), size_t(bytes.size()));
}

QFont EditorFont() {
  QFont font("Courier New");
  font.setPixelSize(13);
  // The hint makes Qt look for another typewriter font where Courier New is missing.
  font.setStyleHint(QFont::TypeWriter);
  return font;
}
}  // namespace

MemoWidget::MemoWidget(QWidget* parent) : QAbstractScrollArea(parent), control_(this) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  // Qt no longer clears the viewport before painting, so the control's Paint has to cover all of
  // it.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  // Moves without a button reach the control too (the debugger's value hint).
  viewport()->setMouseTracking(true);
  setFrameShape(QFrame::NoFrame);
  // Both bars start switched off; ScrollBarsChanged turns them on when the control asks.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A timer's index in timers_ is its ControlTimer value, which StartTimer and StopTimer rely on
  // as well.
  for (size_t i = 0; i < timers_.size(); ++i)
    connect(&timers_[i], &QTimer::timeout, this, [this, i] {
      control_.TimerFired(ControlTimer(i));
      Refresh();
    });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    // setValue in ScrollBarsChanged emits this signal too; passing it on would report the
    // control's own change back to it as a scroll.
    if (applyingBars_) return;
    control_.VerticalBarMoved(v);
    Refresh();
  });
  connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int v) {
    if (control_.ScrollHint)
      QToolTip::showText(QCursor::pos() + QPoint(10, 0), QString::fromLatin1(control_.ScrollHintText(v).c_str()),
                         verticalScrollBar());
  });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (applyingBars_) return;
    control_.HorizontalBarMoved(v);
    Refresh();
  });
  control_.OnInvalidate = [this] { viewport()->update(); };
  control_.SetScrollBarExtent(0, 0);
  popup_ = std::make_unique<CompletionPopup>(*this);
  hint_ = std::make_unique<ParameterHintWindow>(*this);
  // The gutter keeps this font; SetEditorFont changes only the text font.
  QFont gutter("Courier New");
  gutter.setPixelSize(13);
  gutterMetrics_ = QtMetrics(gutter);
  // The font goes in before the size, so the control has character metrics when it learns its
  // client area.
  SetEditorFont(EditorFont());
  control_.SetClientSize(viewport()->width(), viewport()->height());
}

// control_ is a member and outlives this body, so it must drop its host before the widget's parts
// are taken down.
MemoWidget::~MemoWidget() { control_.SetHost(nullptr); }

// Offers the control the wanted font together with a fixed-width one of the same size. If the
// control refuses the wanted font, the fallback is copied over editorMetrics_ and the result is
// false.
bool MemoWidget::SetEditorFont(const QFont& font) {
  editorMetrics_ = QtMetrics(font);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // pixelSize() is -1 for a font sized in points; 13 is used then.
  fixed.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 13);
  fallbackMetrics_ = QtMetrics(fixed);
  const bool kept = control_.SetFont(&editorMetrics_, &fallbackMetrics_);
  if (!kept) editorMetrics_ = fallbackMetrics_;
  // Set again because the contents of editorMetrics_ may just have changed; the control ends up
  // with the final metrics either way.
  control_.SetFont(&editorMetrics_);
  return kept;
}

// update() only schedules a repaint, so several calls in one handler cost one paint. A visible
// completion list is resized too, as its entries may have changed.
void MemoWidget::Refresh() {
  viewport()->update();
  if (popup_->isVisible()) popup_->Sync();
}

void MemoWidget::SetAutoCompletionListImages(const QList<QPixmap>& images) { popup_->SetImages(images); }

void MemoWidget::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange) control_.ThemeChanged();
}

void MemoWidget::FlushCaret() { control_.CaretUpdate(true); }

unsigned MemoWidget::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) const {
  unsigned s = 0;
  if (modifiers & Qt::ShiftModifier) s |= editor::ssShift;
  if (modifiers & Qt::AltModifier) s |= editor::ssAlt;
  if (modifiers & Qt::ControlModifier) s |= editor::ssCtrl;
  if (buttons & Qt::LeftButton) s |= editor::ssLeft;
  if (buttons & Qt::RightButton) s |= editor::ssRight;
  return s;
}

// ---- painting and printing

void MemoWidget::paintEvent(QPaintEvent*) {
  // A size change that arrived while the bars were being set.
  if (control_.ClientWidth() != viewport()->width() || control_.ClientHeight() != viewport()->height())
    control_.SetClientSize(viewport()->width(), viewport()->height());
  // The caret is drawn last, over the finished text.
  QPainter painter(viewport());
  QtCanvas canvas(painter, editorMetrics_, gutterMetrics_, true);
  control_.Paint(canvas);
  if (caretShown_ && hasFocus() && caretHeight_ > 0) {
    // Difference with white inverts what lies beneath: white 255 becomes 0 and black 0 becomes
    // 255, so the caret shows on light and dark backgrounds.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(QRect(caretX_, caretY_, 2, caretHeight_), Qt::white);
  }
}

// Pages are counted from 1. The result is the number of pages printed.
int MemoWidget::Print(QPdfWriter& writer) {
  QPainter painter(&writer);
  // The metrics are rebuilt for the writer, whose resolution differs from the screen's; screen
  // widths would misplace the text.
  const QtMetrics editorFont(editorMetrics_.Font(), &writer), gutterFont(gutterMetrics_.Font(), &writer);
  QtCanvas canvas(painter, editorFont, gutterFont);
  const int pages = control_.PageCount(canvas, writer.width(), writer.height());
  for (int page = 1; page <= pages; ++page) {
    // The writer starts with its first page open, so three pages need only two calls.
    if (page > 1) writer.newPage();
    control_.PrintPage(canvas, writer.width(), page, writer.height());
  }
  return pages;
}

bool MemoWidget::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  // HintAt sets this where the widget's own tool tip may be shown. A hint from the control takes
  // precedence, and with neither text any open tip is hidden.
  bool ordinary = false;
  const std::string hint = control_.HintAt(help->pos().x(), help->pos().y(), ordinary);
  if (!hint.empty()) QToolTip::showText(help->globalPos(), QString::fromLatin1(hint.c_str()), viewport());
  else if (ordinary && !toolTip().isEmpty()) QToolTip::showText(help->globalPos(), toolTip(), viewport());
  else QToolTip::hideText();
  return true;
}

void MemoWidget::resizeEvent(QResizeEvent*) {
  // Showing or hiding a bar resizes the viewport while the control is still inside
  // ScrollBarsChanged. The new size is passed on later instead of re-entering the control, and is
  // read when the queued call runs, so it is the current one.
  if (applyingBars_) {
    QMetaObject::invokeMethod(
        this, [this] { control_.SetClientSize(viewport()->width(), viewport()->height()); }, Qt::QueuedConnection);
    return;
  }
  control_.SetClientSize(viewport()->width(), viewport()->height());
}

// ---- keyboard

bool MemoWidget::focusNextPrevChild(bool next) {
  // Returning false keeps Qt from using Tab to change focus, so the key arrives in keyPressEvent.
  return control_.WantTab ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

void MemoWidget::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  unsigned shift = ShiftOf(mods, QApplication::mouseButtons());
  // Qt reports Shift+Tab as a key of its own, which KeyCodeOf turns into Tab; Shift is added so
  // that the control still sees the difference.
  if (event->key() == Qt::Key_Backtab) shift |= editor::ssShift;
  const int key = KeyCodeOf(event->key());
  // Read before KeyDown, which may open or close the list, so the characters go to where the
  // keystroke began.
  const bool popupKeys = control_.CompletionVisible();
  // Every key goes down before its character, also one without a code of
  // its own (0): a key down ends what the previous key began (the swallowed
  // character of Ctrl+Space, the completion timer).
  control_.KeyDown(key, shift);
  // Works out the characters of this key. Alt combinations yield none in each branch and reach the
  // control only as a key down.
  std::string chars;
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
    // Ctrl with a letter gives its control character: Ctrl+A is 65 - 64 = 1 and Ctrl+Z is 90 - 64
    // = 26.
    if (key >= 'A' && key <= 'Z') chars = std::string(1, char(key - 64));
  } else if (key == editor::vkReturn || key == editor::vkBack || key == editor::vkTab || key == editor::vkEscape) {
    if (!(mods & Qt::AltModifier)) chars = std::string(1, char(key));
  } else if (!(mods & Qt::AltModifier)) {
    chars = Latin1(event->text());
  }
  // One key event can carry several characters, which are sent singly.
  for (char ch : chars) {
    // Control characters are dropped, except backspace, tab, return and escape, or when Ctrl
    // produced them.
    if (static_cast<unsigned char>(ch) < 32 && ch != 8 && ch != 9 && ch != 13 && ch != 27 &&
        !(mods & Qt::ControlModifier))
      continue;
    popupKeys ? control_.CompletionChar(ch) : control_.KeyPress(ch);
  }
  FlushCaret();
  Refresh();
  event->accept();
}

void MemoWidget::keyReleaseEvent(QKeyEvent* event) {
  control_.KeyUp();
  viewport()->update();
  event->accept();
}

// ---- mouse

void MemoWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  control_.MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  Refresh();
}

void MemoWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  control_.MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  // Plain hovering leaves repainting to the control's own requests; with a button down the
  // selection may be changing.
  if (e->buttons() != Qt::NoButton) Refresh();
}

void MemoWidget::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // Qt has already taken the released button out of buttons(), so only the first argument tells
  // which one it was.
  control_.MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  FlushCaret();
  Refresh();
}

void MemoWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  control_.DoubleClick(p.x(), p.y());
  Refresh();
}

void MemoWidget::wheelEvent(QWheelEvent* e) {
  // Qt reports 120 units for one wheel notch, so 240 gives 2 and -120 gives -1.
  const int notches = e->angleDelta().y() / 120;
  if (notches != 0) control_.MouseWheel(notches);
  Refresh();
  e->accept();
}

void MemoWidget::contextMenuEvent(QContextMenuEvent* e) {
  const QPoint p = viewport()->mapFrom(this, e->pos());
  control_.ContextMenu(p.x(), p.y());
}

void MemoWidget::ShowContextMenu(int x, int y, const std::vector<editor::MenuItem>& items) {
  QMenu menu(this);
  for (const auto& item : items) {
    // An entry without text stands for a separator.
    if (item.text.empty()) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromLatin1(item.text.c_str()));
    action->setEnabled(item.enabled);
    // The command number travels with the action, so the choice is identified without its text.
    action->setData(item.command);
  }
  viewport()->setCursor(Qt::ArrowCursor);
  // Blocks until the menu closes and gives null when nothing was chosen.
  QAction* chosen = menu.exec(viewport()->mapToGlobal(QPoint(x, y)));
  viewport()->setCursor(Qt::IBeamCursor);
  // Moves without a button reach the control too (the debugger's value hint).
  viewport()->setMouseTracking(true);
  if (chosen) control_.MenuCommand(chosen->data().toInt());
  Refresh();
}

// ---- focus

void MemoWidget::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  control_.FocusIn();
  FlushCaret();
}

void MemoWidget::focusOutEvent(QFocusEvent* e) {
  // The focus has already moved by now. Clicking one of the editor's own scroll bars must not
  // close the completion list, while moving to another widget does.
  QWidget* to = QApplication::focusWidget();
  const bool ownBar = to && (to == verticalScrollBar() || to == horizontalScrollBar());
  if (control_.CompletionVisible() && !ownBar) control_.CancelCompletion();
  control_.FocusOut(ownBar);
  QAbstractScrollArea::focusOutEvent(e);
}

void MemoWidget::TakeFocus() {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

// ---- drag and drop

QByteArray MemoWidget::DragTag() const {
  // Process id and widget address, for instance "4321:7f10". The id is needed because widgets in
  // two processes can have the same address.
  return QByteArray::number(qint64(getpid())) + ":" + QByteArray::number(quintptr(this), 16);
}

bool MemoWidget::FromThisControl(const QMimeData* data) const {
  return data->hasFormat(kDragFormat) && data->data(kDragFormat) == DragTag();
}

// The caller owns the result; StartDrag hands it to the QDrag. The tag lets FromThisControl
// recognise the text when it comes back.
QMimeData* MemoWidget::CreateDragData(const std::string& text) const {
  auto* data = new QMimeData;
  data->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
  data->setData(kDragFormat, DragTag());
  return data;
}

void MemoWidget::StartDrag(const std::string& text) {
  QDrag drag(this);
  drag.setMimeData(CreateDragData(text));
  drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

namespace {
// Returns an empty list as soon as one URL is not local, so a mixed drop is not treated as files.
// The names are in the file system's encoding, not in Latin-1.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> names;
  if (!data->hasUrls()) return names;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    names.emplace_back(path.constData(), size_t(path.size()));
  }
  return names;
}

// Tells Qt the outcome of a drag step; an effect that is neither none nor move is answered as a
// copy.
void Answer(QDropEvent* e, int effect) {
  if (effect == editor::deNone) {
    e->ignore();
    return;
  }
  e->setDropAction(effect == editor::deMove ? Qt::MoveAction : Qt::CopyAction);
  e->accept();
}
}  // namespace

void MemoWidget::dragEnterEvent(QDragEnterEvent* e) {
  const QMimeData* data = e->mimeData();
  if (control_.AcceptFiles && !LocalFiles(data).empty()) {
    // Files are offered as a copy. The effect is kept for the moves and the drop that follow.
    dragEffect_ = editor::deCopy;
  } else {
    dragEffect_ = control_.DragEnter(data->hasText(), FromThisControl(data));
  }
  Answer(e, dragEffect_);
}

void MemoWidget::dragMoveEvent(QDragMoveEvent* e) {
  const QPoint p = e->position().toPoint();
  const bool files = control_.AcceptFiles && !LocalFiles(e->mimeData()).empty();
  // DragOver gets the effect from the entry and answers for this spot only. dragEffect_ stays
  // unchanged, so crossing a spot that refuses does not spoil the rest of the drag.
  Answer(e, files ? dragEffect_ : control_.DragOver(p.x(), p.y(), dragEffect_));
  viewport()->update();
}

void MemoWidget::dropEvent(QDropEvent* e) {
  const QMimeData* data = e->mimeData();
  const QPoint p = e->position().toPoint();
  // Files are looked at before text, because a drag of files may carry text as well.
  const std::vector<std::string> files = control_.AcceptFiles ? LocalFiles(data) : std::vector<std::string>{};
  if (!files.empty()) {
    control_.FilesDropped(files);
  } else if (data->hasText()) {
    const unsigned shift = (e->modifiers() & Qt::ControlModifier) ? editor::ssCtrl : 0u;
    control_.Drop(Latin1(data->text()), FromThisControl(data), shift, p.x(), p.y());
  }
  Answer(e, dragEffect_);
  FlushCaret();
  Refresh();
}

// ---- what the control asks

void MemoWidget::StartTimer(ControlTimer timer, int ms) { timers_[size_t(timer)].start(ms); }
void MemoWidget::StopTimer(ControlTimer timer) { timers_[size_t(timer)].stop(); }

// Runs once the control's current work has returned to the event loop, with the value of show from
// the time of the request. Qt drops the call if the widget is destroyed first.
void MemoWidget::PostCaretUpdate(bool show) {
  QMetaObject::invokeMethod(
      this,
      [this, show] {
        control_.CaretUpdate(show);
        viewport()->update();
      },
      Qt::QueuedConnection);
}

// Only records the caret; paintEvent draws it, and only while the widget has focus.
void MemoWidget::SetCaret(bool shown, int x, int y, int height) {
  caretShown_ = shown;
  caretX_ = x;
  caretY_ = y;
  caretHeight_ = height;
  viewport()->update();
}

void MemoWidget::ScrollBarsChanged(const editor::ScrollBarState& v, const editor::ScrollBarState& h) {
  applyingBars_ = true;
  QScrollBar* vb = verticalScrollBar();
  // The range ends where the last page begins: maximum 99 with a page of 20 gives 0 to 80, and a
  // page longer than the text gives 0. It is set before the value, which Qt clamps to the range.
  vb->setRange(0, std::max(0, v.maximum - v.page + 1));
  vb->setPageStep(std::max(1, v.page));
  vb->setValue(v.position);
  setVerticalScrollBarPolicy(v.visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  QScrollBar* hb = horizontalScrollBar();
  // Unlike the vertical bar, this range runs to the full maximum without taking off a page.
  hb->setRange(0, std::max(0, h.maximum));
  hb->setPageStep(std::max(1, control_.VisibleColumns()));
  hb->setValue(h.position);
  setHorizontalScrollBarPolicy(h.visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Lowered only after the policies are set, because they can resize the viewport and reach
  // resizeEvent.
  applyingBars_ = false;
}

std::string MemoWidget::ClipboardText() { return Latin1(QGuiApplication::clipboard()->text()); }
bool MemoWidget::ClipboardHasText() { return !QGuiApplication::clipboard()->text().isEmpty(); }
void MemoWidget::SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

void MemoWidget::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromLatin1(url.c_str()))); }

void MemoWidget::SetMouseCursor(editor::CursorShape shape) {
  switch (shape) {
    case editor::CursorShape::HandPoint: viewport()->setCursor(Qt::PointingHandCursor); break;
    case editor::CursorShape::Arrow: viewport()->setCursor(Qt::ArrowCursor); break;
    case editor::CursorShape::NoDrop: viewport()->setCursor(Qt::ForbiddenCursor); break;
    case editor::CursorShape::IBeam: viewport()->setCursor(Qt::IBeamCursor); break;
  }
}

void MemoWidget::CompletionChanged(bool visible, int x, int y) {
  if (!visible) {
    popup_->hide();
    return;
  }
  // A negative x keeps the list where it is and only refreshes it.
  if (x >= 0) popup_->move(viewport()->mapToGlobal(QPoint(x, y)));
  popup_->Sync();
  popup_->show();
}

void MemoWidget::HintChanged(bool visible, int x, int y) {
  if (!visible) {
    hint_->hide();
    return;
  }
  hint_->move(viewport()->mapToGlobal(QPoint(x, y)));
  hint_->Sync();
  hint_->show();
}

// open() returns at once, so the box lives on the heap and deletes itself when closed. The text is
// read in the local 8-bit encoding, unlike editor text.
void MemoWidget::ShowMessage(const std::string& text) {
  auto* box =
      new QMessageBox(QMessageBox::Warning, tr("Editor"), QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void MemoWidget::EditRefused() {
  // Without a caret the notice appears at the viewport's top left corner.
  const QRect caret = CaretRect().isNull() ? QRect(0, 0, 1, 1) : CaretRect();
  ShowReadOnlyNotice(*viewport(), caret.bottomLeft());
}

void ShowReadOnlyNotice(QWidget& widget, QPoint at) {
  QToolTip::showText(widget.mapToGlobal(at), QString::fromLatin1(editor::kReadOnlyNotice), &widget);
}

// ---- completion pop-up

namespace {
// Our own 16x16 kind bitmaps: a coloured shape on lime, lime masked out.
QPixmap KindBitmap(int kind) {
  // Indexed by kind, so each kind below kKindImageCount needs an entry. None may be pure lime, or
  // Transparent would cut the shape out.
  static const QColor fill[] = {QColor(0, 128, 192), QColor(128, 128, 0), QColor(224, 32, 32), QColor(0, 0, 128),
                                QColor(128, 0, 128)};
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::green);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(fill[kind]);
  switch (kind) {
    case editor::kiVariable: p.drawRect(3, 5, 9, 7); break;
    case editor::kiProperty: p.drawPolygon(QPolygon({{2, 8}, {7, 3}, {13, 8}, {7, 13}})); break;
    case editor::kiEvent: p.drawPolygon(QPolygon({{9, 1}, {3, 9}, {7, 9}, {5, 15}, {13, 6}, {9, 6}})); break;
    case editor::kiProcedure: p.drawEllipse(3, 3, 10, 10); break;
    default: p.drawPolygon(QPolygon({{2, 3}, {13, 8}, {2, 13}})); break;
  }
  return pixmap;
}

// Makes pure lime transparent. SetImages uses it too, so lime in the pictures it is given also
// disappears.
QPixmap Transparent(QPixmap pixmap) {
  pixmap.setMask(pixmap.createMaskFromColor(QColor(0, 255, 0)));
  return pixmap;
}
}  // namespace

CompletionPopup::CompletionPopup(MemoWidget& owner)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), owner_(owner) {
  // The list never takes the keyboard; the editor keeps the focus and passes the keys on.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  for (int i = 0; i < editor::kKindImageCount; ++i) images_[size_t(i)] = Transparent(KindBitmap(i));
}

// At least 16, the height of a kind bitmap.
int CompletionPopup::RowHeight() const { return std::max(16, QFontMetrics(font()).height()); }

void CompletionPopup::Sync() {
  const auto& settings = owner_.Control().AutoCompletion;
  resize(std::max(60, owner_.Control().CompletionPopupWidth()), settings.Height);
  update();
}

namespace {
editor::TColor KindColor(const editor::TAutoCompletion& s, editor::EntryKind kind) {
  switch (kind) {
    case editor::ekVariable: return s.ColorVar;
    case editor::ekProperty: return s.ColorProp;
    case editor::ekEvent: return s.ColorEvent;
    case editor::ekMethod: return s.ColorMethod;
    case editor::ekFunction: return s.ColorFunc;
    case editor::ekProcedure: return s.ColorProc;
    default: return s.ColorIdentifier;
  }
}
}  // namespace

void CompletionPopup::SetImages(const QList<QPixmap>& images) {
  // Kinds beyond the end of the given list keep the bitmap they had.
  for (int i = 0; i < editor::kKindImageCount && i < images.size(); ++i) images_[size_t(i)] = Transparent(images[i]);
  update();
}

void CompletionPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& control = owner_.Control();
  const auto& items = control.CompletionItems();
  p.fillRect(rect(), ToQColor(control.AutoCompletion.Color));
  p.setPen(Qt::gray);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const int h = RowHeight(), rows = std::max(1, height() / h);
  // Scrolls just far enough to keep the selected entry in view. With height 200 and rows of 16
  // there are 12 rows: index 15 gives first 4, while index 5 gives 0.
  const int first = std::max(0, control.CompletionIndex() - rows + 1);
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics metrics(font());
  const bool images = control.AutoCompletion.ShowImages;
  // Columns: the kind, the name, the type; each as wide as its widest text.
  const QFontMetrics boldMetrics(bold);
  const auto advance = [](const QFontMetrics& m, std::string_view text) {
    return m.horizontalAdvance(QString::fromLatin1(text.data(), qsizetype(text.size())));
  };
  // Measured over the whole list and not just the visible rows, so the columns stay put while it
  // scrolls.
  int kindWidth = 0, nameWidth = 0;
  for (const std::string& item : items) {
    // The kind is what stands before the name that EntryName finds at the end of the entry.
    kindWidth = std::max(kindWidth, advance(metrics, std::string_view(item).substr(0, item.size() - editor::EntryName(item).size())));
    nameWidth = std::max(nameWidth, advance(boldMetrics, editor::EntryColumnsOf(item).name));
  }
  for (int i = first; i < int(items.size()) && (i - first) * h < height(); ++i) {
    const QRect row(1, 1 + (i - first) * h, width() - 2, h);
    const bool selected = i == control.CompletionIndex();
    if (selected) p.fillRect(row, palette().color(QPalette::Highlight));
    const std::string& item = items[size_t(i)];
    const editor::EntryColumns columns = editor::EntryColumnsOf(item);
    const std::string kind = item.substr(0, item.size() - editor::EntryName(item).size());
    const QColor color = selected ? palette().color(QPalette::HighlightedText)
                                  : ToQColor(KindColor(control.AutoCompletion, editor::EntryKindOf(item)));
    const int image = editor::KindImageOf(editor::EntryKindOf(item));
    if (images && image >= 0) p.drawPixmap(row.left() + 2, row.top() + (h - 16) / 2, images_[size_t(image)]);
    // With images, 20 leaves room for the 16 pixel bitmap drawn 2 pixels in; otherwise the indent
    // is the width of a Z.
    int x = row.left() + (images ? 20 : metrics.horizontalAdvance('Z'));
    const int nameX = x + kindWidth;
    // Draws at x and moves x past the text, so successive calls continue on the same row.
    auto draw = [&](const std::string& text, const QFont& f) {
      p.setFont(f);
      p.setPen(color);
      const QString s = QString::fromLatin1(text.c_str());
      p.drawText(x, row.top(), QFontMetrics(f).horizontalAdvance(s) + 2, h, Qt::AlignVCenter, s);
      x += QFontMetrics(f).horizontalAdvance(s);
    };
    // A name or type is bold up to its parameter list.
    const auto drawColumn = [&](std::string_view text) {
      // For "Foo(int a)", "Foo" is bold and "(int a)" is not. Without a bracket substr takes the
      // whole text and the second draw is skipped.
      const size_t paren = text.find('(');
      draw(std::string(text.substr(0, paren)), bold);
      if (paren != std::string::npos) draw(std::string(text.substr(paren)), font());
    };
    draw(kind, font());
    // Every row restarts at the same position, however wide its own kind was.
    x = nameX;
    drawColumn(columns.name);
    x = nameX + nameWidth + metrics.horizontalAdvance("    ");
    drawColumn(columns.type);
  }
}

void CompletionPopup::mouseReleaseEvent(QMouseEvent* e) {
  auto& control = owner_.Control();
  const int rows = std::max(1, height() / RowHeight());
  // Must match the calculation in paintEvent, or a click would pick another entry than the one
  // drawn. With first 4 and rows of 16, a click at y 40 selects 4 + 2 = 6.
  const int first = std::max(0, control.CompletionIndex() - rows + 1);
  control.SetCompletionIndex(first + int(e->position().y()) / RowHeight());
  control.InsertCompletion();
  owner_.viewport()->update();
}

// ---- parameter hint

ParameterHintWindow::ParameterHintWindow(MemoWidget& owner)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), owner_(owner) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

void ParameterHintWindow::Sync() {
  const editor::HintParts& h = owner_.Control().Hint();
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics normal(font()), strong(bold);
  const QString parts[3] = {QString::fromLatin1(h.before.c_str()), QString::fromLatin1(h.current.c_str()),
                            QString::fromLatin1(h.after.c_str())};
  int w = 6;
  // mode is the number, from 1 to 3, of the part in bold; another value leaves all of them normal.
  // paintEvent applies the same rule, so the width fits what it draws.
  for (int i = 0; i < 3; ++i) w += (i + 1 == h.mode ? strong : normal).horizontalAdvance(parts[i]);
  // The sample has tall and descending characters, so the height does not depend on the hint's own
  // text.
  resize(w, normal.boundingRect("h,g_`").height() + 4);
  update();
}

void ParameterHintWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& control = owner_.Control();
  const editor::HintParts& h = control.Hint();
  p.fillRect(rect(), ToQColor(control.HintParameter.BkColor));
  p.setPen(Qt::gray);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QFont bold = font();
  bold.setBold(true);
  int x = 2;
  const std::string* parts[3] = {&h.before, &h.current, &h.after};
  for (int i = 0; i < 3; ++i) {
    const QFont& f = i + 1 == h.mode ? bold : font();
    const QString s = QString::fromLatin1(parts[i]->c_str());
    p.setFont(f);
    p.setPen(ToQColor(control.HintParameter.TextColor));
    p.drawText(x, 2 + QFontMetrics(f).ascent(), s);
    // Advances by the width in the font just used, so the next part follows directly.
    x += QFontMetrics(f).horizontalAdvance(s);
  }
}

}  // namespace editor_qt
