/*
 * Turns toolbar actions and mouse input in the page views into state such as current_, factor_ and
 * twoPages_. Zoom and one-or-two-page changes go through Layout, which sizes the container and
 * both views; page changes go through SetPage, which refreshes the navigation buttons and
 * repaints. The views store no page number: they ask the window for its current page and add their
 * own offset, and hand clicks and drags back through ZoomAt and Pan. The fitting zooms are
 * computed again when the window or the scroll area's viewport is resized. The printer is held by
 * reference, so it has to outlive the window.
 */
#include "preview_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "preview_printer.h"
#include "utility.h"

namespace editor_qt {

namespace {
// Adding 0.5 before the cast rounds to the nearest whole number: 95.6 gives 96, where the cast
// alone would give 95. Without a primary screen the result is 96.
int RoundedScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? int(screen->logicalDotsPerInchY() + 0.5) : 96;
}

QToolButton* Button(QToolBar* bar, const char* name, const QString& text, const QString& hint, bool checkable = false) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}
}  // namespace

// The order matters: SetZoom and UpdateNavigation at the end use the toolbar controls, the labels
// and the scroll area, so those have to exist by then.
PreviewWindow::PreviewWindow(PreviewPrinter& printer, QWidget* parent) : QDialog(parent), printer_(printer) {
  setObjectName("PreviewForm");
  setWindowTitle(QString::fromLatin1(printer.previewCaption.c_str()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);
  grid_ = Button(bar, "GridBut", "Grid", "Show or hide the inch grid", true);
  zoomTool_ = Button(bar, "ZoomCursorBut", "Zoom", "Zoom in with a left click, out with a right click", true);
  handTool_ = Button(bar, "HandCursorBut", "Hand", "Drag the page", true);
  bar->addSeparator();
  onePage_ = Button(bar, "OnePageBut", "One Page", "Show one page", true);
  twoPage_ = Button(bar, "TwoPageBut", "Two Pages", "Show two pages side by side", true);
  fitPage_ = Button(bar, "FitPageBut", "Fit Page", "Fit the whole page in the window", true);
  fitWidth_ = Button(bar, "FitWidthBut", "Fit Width", "Fit the page's width in the window", true);
  zoomBox_ = new QComboBox(bar);
  zoomBox_->setObjectName("ZoomBox");
  for (const std::string& item : editor::ZoomBoxItems()) zoomBox_->addItem(QString::fromLatin1(item.c_str()));
  bar->addWidget(zoomBox_);
  zoomLabel_ = new QLabel(bar);
  bar->addWidget(zoomLabel_);
  bar->addSeparator();
  auto* print = Button(bar, "PrintBut", "&Print...", "Print the pages");
  first_ = Button(bar, "FirstPageBut", "|<", "First page");
  previous_ = Button(bar, "PrevPageBut", "<", "Previous page");
  next_ = Button(bar, "NextPageBut", ">", "Next page");
  last_ = Button(bar, "LastPageBut", ">|", "Last page");
  goTo_ = Button(bar, "GoPageBut", "Go to...", "Go to a page by its number");
  pageLabel_ = new QLabel(bar);
  pageLabel_->setObjectName("PageLabel");
  bar->addWidget(pageLabel_);
  auto* close = Button(bar, "CloseBut", "Close", "Close the preview");

  scroll_ = new QScrollArea(this);
  scroll_->setBackgroundRole(QPalette::Dark);
  container_ = new QWidget;
  views_[0] = new PageView(*this, 0);
  views_[1] = new PageView(*this, 1);
  // The views are created without a parent; this puts them inside the scrolled container and lets
  // it delete them. The container in turn belongs to the scroll area after setWidget.
  for (PageView* v : views_) v->setParent(container_);
  scroll_->setWidget(container_);
  layout->addWidget(scroll_, 1);
  hintLabel_ = new QLabel(this);
  hintLabel_->setObjectName("HintLabel");
  hintLabel_->setContentsMargins(6, 2, 6, 2);
  layout->addWidget(hintLabel_);
  // Only the widgets that are in the bar at this moment get the filter, so a control added to the
  // bar after this loop would show no hint.
  for (QWidget* control : bar->findChildren<QWidget*>()) control->installEventFilter(this);
  // The viewport can change size without the window doing so, for instance when a scroll bar
  // appears, so its resizes are watched separately.
  scroll_->viewport()->installEventFilter(this);
  zoomBox_->setToolTip("The zoom");

  zoomTool_->setChecked(true);
  grid_->setChecked(printer.ShowGrid);
  connect(grid_, &QToolButton::toggled, this, [this] { container_->update(); });
  // A click on a checkable button toggles it, so clicking the active tool would switch it off.
  // Setting both buttons explicitly keeps exactly one of them checked. setChecked does not emit
  // clicked, so the handlers do not trigger each other.
  connect(zoomTool_, &QToolButton::clicked, this, [this] {
    hand_ = false;
    zoomTool_->setChecked(true);
    handTool_->setChecked(false);
    for (PageView* v : views_) v->setCursor(Qt::CrossCursor);
  });
  connect(handTool_, &QToolButton::clicked, this, [this] {
    hand_ = true;
    handTool_->setChecked(true);
    zoomTool_->setChecked(false);
    for (PageView* v : views_) v->setCursor(Qt::PointingHandCursor);
  });
  connect(onePage_, &QToolButton::clicked, this, [this] { SetTwoPages(false); });
  connect(twoPage_, &QToolButton::clicked, this, [this] { SetTwoPages(true); });
  connect(fitPage_, &QToolButton::clicked, this, [this] { SetZoom(editor::zoomFitToPage); });
  connect(fitWidth_, &QToolButton::clicked, this, [this] { SetZoom(editor::zoomFitToWidth); });
  // activated is emitted for a choice by the user, not for setCurrentIndex, so SetZoom and ZoomAt
  // can set the box without coming back here.
  connect(zoomBox_, &QComboBox::activated, this, [this](int index) { SetZoom(index); });
  connect(print, &QToolButton::clicked, this, [this] {
    // A false result with an empty error text is passed over silently; a message appears only when
    // there is a text to show.
    std::string error;
    if (!printer_.PrintWithDialog(error) && !error.empty()) kx::ShowXMessageBox(error, "Print", 1);
  });
  connect(first_, &QToolButton::clicked, this, [this] { SetPage(0); });
  // No range check is needed here or at the other navigation buttons, since SetPage ignores a page
  // outside the document.
  connect(previous_, &QToolButton::clicked, this, [this] { SetPage(current_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { SetPage(current_ + 1); });
  connect(last_, &QToolButton::clicked, this, [this] { SetPage(printer_.PageCount() - 1); });
  connect(goTo_, &QToolButton::clicked, this, [this] { GoToPage(); });
  connect(close, &QToolButton::clicked, this, &QDialog::accept);

  for (PageView* v : views_) v->setCursor(Qt::CrossCursor);
  // Set before the SetZoom call below, so that the first layout already has the right number of
  // pages. The two-page option has no zoom of its own there and starts with the whole page fitted.
  twoPages_ = printer.ZoomOption == PreviewPrinter::Zoom::zoTwoPages;
  const QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
  // This is the size for when the window is no longer maximized: with the 1024 x 768 fallback it
  // is about 922 x 691.
  resize(screen.size() * 0.9);
  setWindowState(windowState() | Qt::WindowMaximized);
  SetZoom(printer.ZoomOption == PreviewPrinter::Zoom::zoFitToWidth ? editor::zoomFitToWidth : editor::zoomFitToPage);
  UpdateNavigation();
}

// Watches the bar's controls and the viewport. The event is passed on to the base class, so the
// filter observes without swallowing anything itself.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  // The fitting zooms follow the page area's own size, which the layout
  // sets after the window's resize.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) FitAndLayout();
  // A widget without a tooltip, such as the viewport, sets an empty text and so blanks the label.
  if (event->type() == QEvent::Enter)
    if (auto* control = qobject_cast<QWidget*>(watched)) hintLabel_->setText(control->toolTip());
  if (event->type() == QEvent::Leave) hintLabel_->clear();
  return QDialog::eventFilter(watched, event);
}

// Gathered anew on each call, because the viewport's size and the printer's device may differ from
// one layout to the next. The page size is in device pixels, with the device's own resolution
// beside it, while the viewport is in screen pixels.
editor::PreviewGeometry PreviewWindow::Geometry() const {
  const editor::PrintDevice d = printer_.Device();
  return {d.pageWidth,
          d.pageHeight,
          d.dpiX,
          d.dpiY,
          RoundedScreenDpi(),
          scroll_->viewport()->width(),
          scroll_->viewport()->height()};
}

bool PreviewWindow::GridShown() const { return grid_->isChecked(); }

void PreviewWindow::SetZoom(int index) {
  // The old factor is passed in along with the index, so this has to run before anything else
  // changes factor_.
  factor_ = editor::ZoomFactor(index, Geometry(), factor_);
  // The box must hold the new index before Layout runs, since Layout reads it to decide whether
  // the fit buttons may stay checked.
  zoomBox_->setCurrentIndex(index);
  fitPage_->setChecked(index == editor::zoomFitToPage);
  fitWidth_->setChecked(index == editor::zoomFitToWidth);
  Layout();
}

// Goes to Layout and not to FitAndLayout, so it does not itself compute the zoom factor again.
void PreviewWindow::SetTwoPages(bool on) {
  twoPages_ = on;
  Layout();
}

// Applies the current factor and page mode to the widgets; the positions themselves come from
// LayoutPreview.
void PreviewWindow::Layout() {
  // Resizing the container can show or hide scroll bars, which resizes the viewport and leads
  // through eventFilter and FitAndLayout back here. The flag ends that recursion.
  if (layingOut_) return;
  layingOut_ = true;
  const editor::PreviewLayout l = editor::LayoutPreview(factor_, twoPages_, Geometry());
  container_->resize(l.containerWidth, l.containerHeight);
  // Both views get the same size and top edge. The second is placed even when it is about to be
  // hidden.
  views_[0]->setGeometry(l.firstX, l.pageY, l.pageWidth, l.pageHeight);
  views_[1]->setGeometry(l.secondX, l.pageY, l.pageWidth, l.pageHeight);
  views_[1]->setVisible(twoPages_);
  zoomLabel_->setText(QString::fromLatin1(editor::ZoomLabel(factor_).c_str()));
  // ZoomAt changes the box without touching the fit buttons and relies on this step to clear them.
  const int zoom = zoomBox_->currentIndex();
  if (zoom != editor::zoomFitToPage && zoom != editor::zoomFitToWidth) {
    fitPage_->setChecked(false);
    fitWidth_->setChecked(false);
  }
  // Setting both from twoPages_ also restores the check mark that a click on the already active
  // button has just toggled off.
  onePage_->setChecked(!twoPages_);
  twoPage_->setChecked(twoPages_);
  container_->update();
  layingOut_ = false;
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FitAndLayout();
}

void PreviewWindow::FitAndLayout() {
  const int zoom = zoomBox_->currentIndex();
  // Only these two zooms depend on the viewport's size; with any other choice factor_ stays as it
  // is and the pages are just placed again.
  if (zoom == editor::zoomFitToPage || zoom == editor::zoomFitToWidth)
    factor_ = editor::ZoomFactor(zoom, Geometry(), factor_);
  Layout();
}

// Zooms by a factor of 1.5 around the clicked point, which is given in the view's own coordinates.
// One step in and one step out cancel: 1.0 becomes 1.5 and then 1.0 again.
void PreviewWindow::ZoomAt(PageView& view, QPoint point, bool in) {
  // The point is kept as a fraction of the page because Layout changes the view's size. A click at
  // x = 100 in a view 400 wide gives 0.25; if the view grows to 600, the point is found again at
  // 150. An empty view counts as clicked in the middle.
  const double fx = view.width() > 0 ? double(point.x()) / view.width() : 0.5;
  const double fy = view.height() > 0 ? double(point.y()) / view.height() : 0.5;
  factor_ = in ? factor_ * 1.5 : factor_ / 1.5;
  // Leaving the fitting entries before Layout matters: otherwise the next resize would replace the
  // new factor with the fitted one.
  zoomBox_->setCurrentIndex(editor::zoomCustom);
  Layout();
  const QPoint centre(view.x() + int(fx * view.width()), view.y() + int(fy * view.height()));
  // Margins of half the viewport on each side ask for the point to be centred, as far as the
  // scroll range allows near the edges.
  scroll_->ensureVisible(centre.x(), centre.y(), scroll_->viewport()->width() / 2, scroll_->viewport()->height() / 2);
}

// The delta is subtracted so that the page follows the pointer: dragging 10 pixels to the right
// lowers the scroll value by 10 and moves the page right. The scroll bars keep the values within
// their range.
void PreviewWindow::Pan(QPoint delta) {
  scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->value() - delta.x());
  scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() - delta.y());
}

void PreviewWindow::SetPage(int page) {
  // Pages count from 0. With no pages every request ends here and current_ stays unchanged.
  if (page < 0 || page >= printer_.PageCount()) return;
  current_ = page;
  UpdateNavigation();
  container_->update();
  for (PageView* v : views_) v->update();
}

void PreviewWindow::UpdateNavigation() {
  const editor::PreviewNavigation n = editor::NavigationFor(current_, printer_.PageCount());
  next_->setEnabled(n.next);
  last_->setEnabled(n.last);
  previous_->setEnabled(n.previous);
  first_->setEnabled(n.first);
  goTo_->setEnabled(n.goTo);
  pageLabel_->setText(QString::fromLatin1(n.label.c_str()));
}

// The dialog counts from 1 and current_ from 0: page index 4 is offered as 5, and entering 8 leads
// to SetPage(7).
void PreviewWindow::GoToPage() {
  GoPageDialog dialog(current_ + 1, printer_.PageCount(), this);
  if (dialog.exec() == QDialog::Accepted) SetPage(dialog.Page() - 1);
}

// ---- page views

PageView::PageView(PreviewWindow& window, int offset) : window_(window), offset_(offset) {
  setObjectName(offset ? "SecondPage" : "FirstPage");
}

// Gives -1 when the view has no page to show. With five pages and the last one current, the second
// view gets 4 + 1 = 5, which is past the end.
int PageView::Index() const {
  const int index = window_.CurrentPage() + offset_;
  return index < window_.Printer().PageCount() ? index : -1;
}

void PageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const int index = Index();
  const editor::PrintDevice d = window_.Printer().Device();
  // The view stays a blank white sheet without a page. The size checks also keep the divisions
  // below from dividing by zero.
  if (index < 0 || d.pageWidth <= 0 || d.pageHeight <= 0) return;
  p.save();
  // The page is drawn in device coordinates and scaled to the view: a page 5100 wide in a view 850
  // wide shrinks to a sixth. The restore afterwards lets the grid and the border be drawn in view
  // pixels.
  p.scale(double(width()) / d.pageWidth, double(height()) / d.pageHeight);
  DrawPage(p, window_.Printer().Page(index), *this);
  p.restore();
  if (window_.GridShown()) {
    p.setPen(QColor(192, 192, 192));
    // One inch as it appears in the view: 850 pixels for a 5100-wide page at 600 dpi gives steps
    // of 100 pixels.
    const double stepX = double(width()) * d.dpiX / d.pageWidth, stepY = double(height()) * d.dpiY / d.pageHeight;
    // The test for a step above 1 skips the grid when its lines would merge, and also guarantees
    // that the loop advances.
    for (double x = stepX; stepX > 1 && x < width(); x += stepX) p.drawLine(int(x), 0, int(x), height());
    for (double y = stepY; stepY > 1 && y < height(); y += stepY) p.drawLine(0, int(y), width(), int(y));
  }
  p.setPen(Qt::black);
  // A one-pixel outline extends one pixel beyond the rectangle's width and height, so without the
  // adjustment the right and bottom edges would fall outside the view.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PageView::mousePressEvent(QMouseEvent* e) {
  // With the hand tool any button starts a drag. With the zoom tool buttons other than left and
  // right do nothing.
  if (window_.HandTool()) {
    panning_ = true;
    // Global coordinates are used because panning moves this view under the pointer, which would
    // distort distances measured within the view.
    panFrom_ = e->globalPosition().toPoint();
  } else if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
    window_.ZoomAt(*this, e->position().toPoint(), e->button() == Qt::LeftButton);
  }
}

void PageView::mouseMoveEvent(QMouseEvent* e) {
  if (!panning_) return;
  const QPoint now = e->globalPosition().toPoint();
  window_.Pan(now - panFrom_);
  // Each move pans only by the distance since the previous one, so the starting point has to
  // advance every time.
  panFrom_ = now;
}

void PageView::mouseReleaseEvent(QMouseEvent*) { panning_ = false; }

// ---- "Go to Page Number"

GoPageDialog::GoPageDialog(int current, int count, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Go to Page Number");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Page number:", this));
  spin_ = new QSpinBox(this);
  // The upper limit is at least 1, so the range stays valid for a count of 0. The range is set
  // before the value because a spin box clamps to its current range, by default 0 to 99, and page
  // 150 would turn into 99.
  spin_->setRange(1, std::max(1, count));
  spin_->setValue(current);
  row->addWidget(spin_);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

int GoPageDialog::Page() const { return spin_->value(); }

}  // namespace editor_qt
