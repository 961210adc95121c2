/*
 * Shows the diagram and turns mouse and menu input into calls on one shared editor. The view
 * paints the model directly in its background pass; a block is placed on the press, while links,
 * resizes and moves are picked by the press and applied on the release. Menu commands change the
 * editor and then run ModelChanged, which brings the view, rulers, zoom controls, status text and
 * style bar back in line with the model. ModelChanged reads and sets most of the window's
 * controls, so they must all be built before it first runs.
 */
#include "strovan_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include "about.h"
#include "strovan_draw.h"
#include "strovan_geometry.h"
#include "strovan_style_bar.h"
#include "teskhelp.h"

namespace strovan {

namespace {

// Model text is Latin-1 bytes; the length is passed so that a zero byte does not cut it short.
QString Latin1Text(const std::string& s) { return QString::fromLatin1(s.data(), int(s.size())); }
std::string ToBytes(const QString& s) { return s.toLatin1().toStdString(); }

// In the order of ArrowShape, because the menu position is cast to the enum.
const char* const kArrowCaptions[] = {"None", "Solid arrow", "Line arrow", "Ellipse", "Rectangle", "Diamond"};
const int kZooms[] = {300, 150, 100, 75, 50, 25, 10};

// The sheet from the origin to the diagram's far corner.
QRectF Sheet(const Diagram& d) {
  const QRectF bounds = DiagramBounds(d);
  // At least one unit each way, so an empty diagram still gives an image with a size and PrintTo
  // does not divide by zero.
  return QRectF(0, 0, std::max(1.0, bounds.right()), std::max(1.0, bounds.bottom()));
}

// A ruler along the top or the left of the view, one tick every ten
// diagram units.
class Ruler : public QWidget {
 public:
  Ruler(Qt::Orientation orientation, const Editor& editor, QWidget* parent)
      : QWidget(parent), orientation_(orientation), editor_(editor) {
    if (orientation == Qt::Horizontal)
      setFixedHeight(18);
    else
      setFixedWidth(18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    p.setPen(Qt::darkGray);
    const double scale = editor_.Model().view.zoom / 100.0;
    const int length = orientation_ == Qt::Horizontal ? width() : height();
    // Counting in diagram units and scaling each one avoids adding up rounding errors: at 150
    // percent, unit 10 lands on pixel 15 and unit 30 on 45. The zoom must be above zero or the
    // loop would not end.
    for (int unit = 0; unit * scale < length; unit += 10) {
      const int at = int(unit * scale);
      // Long ticks at 0, 100 and 200, middle ones at 50 and 150, short ones elsewhere.
      const int size = unit % 100 == 0 ? 12 : unit % 50 == 0 ? 8 : 4;
      if (orientation_ == Qt::Horizontal)
        p.drawLine(at, height() - size, at, height());
      else
        p.drawLine(width() - size, at, width(), at);
    }
  }

 private:
  Qt::Orientation orientation_;
  const Editor& editor_;
};

}  // namespace

// ---- the view ----

DiagramView::DiagramView(Editor& editor, QWidget* parent) : QGraphicsView(parent), editor_(editor) {
  setScene(&scene_);
  setObjectName("atDiagram1");
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The diagram is drawn as background, so a change can touch any part of it. Repainting the full
  // viewport without a cache keeps old drawing from staying on screen.
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  setCacheMode(QGraphicsView::CacheNone);
  Refresh();
}

void DiagramView::Refresh() {
  const double scale = editor_.Model().view.zoom / 100.0;
  setTransform(QTransform::fromScale(scale, scale));
  // The scene covers at least 1000 by 700 units, and grows with the diagram beyond that.
  scene_.setSceneRect(DiagramBounds(editor_.Model()).united(QRectF(0, 0, 1000, 700)));
  // Undo, deletion or a newly loaded diagram can remove selected items, so their ids are dropped
  // here. This does not call onSelectionChanged; ModelChanged updates the selection's controls
  // itself.
  for (auto it = selected_.begin(); it != selected_.end();) it = editor_.Model().Find(*it) ? std::next(it) : selected_.erase(it);
  viewport()->update();
}

void DiagramView::SetSelection(std::set<int> ids) {
  selected_ = std::move(ids);
  viewport()->update();
  if (onSelectionChanged) onSelectionChanged();
}

void DiagramView::drawBackground(QPainter* painter, const QRectF& rect) {
  painter->fillRect(rect, Qt::white);
  const ViewSettings& v = editor_.Model().view;
  if (v.grid) {
    // Width 0 is a cosmetic pen, one pixel wide at any zoom.
    painter->setPen(QPen(QColor(192, 192, 192), 0, Qt::DotLine));
    const double g = v.gridSize;
    // Lines start at the grid step at or before the exposed area, so partial repaints line up:
    // with a step of 10 and a left edge of 23, the first is at 20. The step must be above zero for
    // the loop to advance.
    for (double x = std::floor(rect.left() / g) * g; x < rect.right(); x += g) painter->drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    for (double y = std::floor(rect.top() / g) * g; y < rect.bottom(); y += g) painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
  }
  DrawDiagram(*painter, editor_.Model(), selected_);
}

void DiagramView::mousePressEvent(QMouseEvent* event) {
  pressed_ = dragged_ = mapToScene(event->position().toPoint());
  // An armed block class is placed at once, centred on the pointer but kept out of negative
  // coordinates: a press at (40, 100) puts the corner at (0, 70). Clearing armed_ makes the
  // release that follows do nothing.
  if (const BlockClass* cls = FindBlockClass(armed_); cls && !cls->isLink) {
    const int id = editor_.AddBlock(armed_, std::max(0.0, pressed_.x() - 60), std::max(0.0, pressed_.y() - 30), 120, 60,
                                    armed_);
    armed_.clear();
    Refresh();
    SetSelection({id});
    return;
  }
  const int id = ItemAt(editor_.Model(), pressed_);
  if (!armed_.empty()) {
    // A line class waits for the release. An id of 0 means the press hit empty space, and the link
    // then starts at a free point.
    linkFrom_ = id;
    return;
  }
  // Handles are tried before selection because they reach beyond the block's edge, where the press
  // may hit another item or nothing and would change the selection.
  resizing_ = SelectedHandleAt(pressed_);
  if (resizing_.first) return;
  if (!id) {
    SetSelection({});
  } else if (event->modifiers() & Qt::ControlModifier) {
    std::set<int> s = selected_;
    // With Ctrl the press toggles: erase returns 0 when the item was not selected, and it is then
    // added.
    if (!s.erase(id)) s.insert(id);
    SetSelection(s);
  } else if (!selected_.count(id)) {
    // A plain press on an item already selected leaves the selection alone, so that a group can be
    // dragged by any of its members.
    SetSelection({id});
  }
  dragging_ = id != 0;
}

std::pair<int, int> DiagramView::SelectedHandleAt(QPointF point) const {
  // The extra margin is two screen pixels in diagram units, 4 units at 50 percent and 2 at 100, so
  // handles stay easy to hit when zoomed out.
  const double tolerance = kHandleSize / 2 + 2 / (editor_.Model().view.zoom / 100.0);
  for (int id : selected_)
    if (const Item* item = editor_.Model().Find(id); item && !item->isLink)
      if (const int handle = HandleAt(item->block, {point.x(), point.y()}, tolerance); handle >= 0) return {id, handle};
  return {0, -1};
}

void DiagramView::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) dragged_ = mapToScene(event->position().toPoint());
}

void DiagramView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF released = mapToScene(event->position().toPoint());
  if (!armed_.empty()) {
    const int to = ItemAt(editor_.Model(), released);
    auto end = [&](int id, QPointF p) {
      const Item* item = id ? editor_.Model().Find(id) : nullptr;
      // Only a block can hold a link end. Over another link or empty space, the end becomes a free
      // point, with negative coordinates raised to 0.
      return item && !item->isLink ? LinkEnd{id, {}} : LinkEnd{0, {std::max(0.0, p.x()), std::max(0.0, p.y())}};
    };
    const int link = editor_.Connect(armed_, end(linkFrom_, pressed_), end(to, released));
    armed_.clear();
    Refresh();
    SetSelection({link});
    return;
  }
  // The exchange ends the resize as it reads it, so a later release does not apply it again. An id
  // of 0 means no handle was pressed.
  if (const auto [id, handle] = std::exchange(resizing_, {0, -1}); id) {
    const Block b = Resized(editor_.Model().Find(id)->block, handle, released.x() - pressed_.x(), released.y() - pressed_.y());
    editor_.Resize(id, b.x, b.y, b.width, b.height);
    Refresh();
    return;
  }
  if (!dragging_) return;
  dragging_ = false;
  QPointF delta = released - pressed_;
  const ViewSettings& v = editor_.Model().view;
  // The distance is rounded, not the position: with a grid of 10, a drag of 27 becomes 30 and one
  // of 4 becomes 0. A zero distance, as after a plain click, never reaches Move.
  if (v.snapToGrid) delta = QPointF(std::round(delta.x() / v.gridSize) * v.gridSize, std::round(delta.y() / v.gridSize) * v.gridSize);
  if (!delta.isNull()) editor_.Move({selected_.begin(), selected_.end()}, delta.x(), delta.y());
  Refresh();
}

// ---- the window ----

TForm1::TForm1(ColorChooser chooseColor) : chooseColor_(std::move(chooseColor)), session_(editor_, PictureDecodes) {
  // Callers can pass their own chooser; without one, Qt's colour dialog opens over this window.
  if (!chooseColor_) chooseColor_ = [this](const QColor& start) { return QColorDialog::getColor(start, this); };
  setObjectName("Form1");
  setWindowTitle("Flow Chart Editor");
  kx::SetHelpFile("tesk");
  view_ = new DiagramView(editor_, this);
  auto* centre = new QWidget(this);
  auto* grid = new QGridLayout(centre);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  auto* top = new Ruler(Qt::Horizontal, editor_, centre);
  auto* left = new Ruler(Qt::Vertical, editor_, centre);
  top->setObjectName("TopRuler");
  left->setObjectName("LeftRuler");
  grid->addWidget(top, 0, 1);
  grid->addWidget(left, 1, 0);
  grid->addWidget(view_, 1, 1);
  setCentralWidget(centre);
  status_ = new QLabel(this);
  status_->setFixedWidth(50);
  statusBar()->addWidget(status_);
  BuildActions();
  BuildPalette();
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](QPoint at) { ShowPopup(at); });
  editor_.onModifiedChanged = [this](bool) { status_->setText(Latin1Text(session_.StatusText())); };
  // Connected after the menus and the style bar exist, since SelectionChanged uses both.
  view_->onSelectionChanged = [this] { SelectionChanged(); };
  resize(900, 650);
  ModelChanged();
}

QAction* TForm1::Add(QMenu* menu, const QString& caption, std::function<void()> run) {
  QAction* action = menu->addAction(caption);
  // ModelChanged follows each command, so the command itself only has to change the editor. It
  // also runs when the command did nothing or was cancelled.
  connect(action, &QAction::triggered, this, [this, run] {
    run();
    ModelChanged();
  });
  actions_.push_back(action);
  return action;
}

// Compares captions without their '&' marks, so "Undo" finds "&Undo". When two menus share a
// caption, as the arrow menus do, the one added first is returned.
QAction* TForm1::Action(const QString& caption) const {
  for (QAction* a : actions_)
    if (QString(a->text()).remove('&') == caption) return a;
  return nullptr;
}

// The ids come from a std::set, so they are in ascending order, not in z-order or the order of
// clicking.
std::vector<int> TForm1::SelectedIds() const { return {view_->Selection().begin(), view_->Selection().end()}; }

void TForm1::BuildActions() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* acNew = Add(file, "&New diagram...", [this] { session_.NewDiagram(); });
  QAction* acOpen = Add(file, "&Open diagram...", [this] { session_.OpenDiagram(); });
  QAction* acSave = Add(file, "&Save diagram...", [this] { session_.SaveDiagram(); });
  QAction* acPrint = Add(file, "&Print...", [this] {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
  });
  QAction* acPreview = Add(file, "Print Pre&view...", [this] {
    QPrintPreviewDialog preview(this);
    // The preview asks for painting through this signal, possibly more than once, for instance
    // when the page setup changes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
    preview.exec();
  });

  QMenu* edit = menuBar()->addMenu("&Edit");
  QAction* undo = Add(edit, "&Undo", [this] { editor_.Undo(); });
  QAction* redo = Add(edit, "&Redo", [this] { editor_.Redo(); });
  edit->addSeparator();
  // Cut, Copy and Paste use the window's own clipboard_, not the system clipboard. Only the
  // command that copies an image writes to that.
  QAction* cut = Add(edit, "Cu&t", [this] { clipboard_ = editor_.Cut(SelectedIds()); });
  QAction* copy = Add(edit, "&Copy", [this] { clipboard_ = editor_.Copy(SelectedIds()); });
  QAction* paste = Add(edit, "&Paste", [this] {
    const std::vector<int> added = editor_.Paste(clipboard_);
    view_->SetSelection({added.begin(), added.end()});
  });
  Add(edit, "&Delete", [this] { editor_.Delete(SelectedIds()); });
  Add(edit, "Select &all", [this] {
    std::set<int> all;
    for (const Item& item : editor_.Model().items) all.insert(item.id);
    view_->SetSelection(all);
  });
  Add(edit, "Cop&y as image", [this] { QApplication::clipboard()->setImage(DiagramImage()); });
  undo->setShortcut(QKeySequence::Undo);
  redo->setShortcut(QKeySequence::Redo);
  cut->setShortcut(QKeySequence::Cut);
  copy->setShortcut(QKeySequence::Copy);
  paste->setShortcut(QKeySequence::Paste);

  QMenu* viewMenu = menuBar()->addMenu("&View");
  auto toggle = [&](const QString& caption, bool ViewSettings::*setting) {
    // The command is empty because toggled does the work; it fires for setChecked in code as well
    // as for clicks.
    QAction* a = Add(viewMenu, caption, [] {});
    a->setCheckable(true);
    // Set before connecting: otherwise an initially checked setting would run ModelChanged while
    // controls it needs are not built.
    a->setChecked(editor_.Model().view.*setting);
    connect(a, &QAction::toggled, this, [this, setting](bool on) { ToggleView(setting, on); });
    return a;
  };
  toggle("&Left ruler", &ViewSettings::leftRuler);
  toggle("&Top ruler", &ViewSettings::topRuler);
  toggle("&Grid", &ViewSettings::grid);
  QMenu* zoom = viewMenu->addMenu("&Zoom");
  auto* zoomGroup = new QActionGroup(this);
  for (int percent : kZooms) {
    QAction* a = Add(zoom, QString("%1%").arg(percent), [this, percent] { SetZoom(percent); });
    a->setCheckable(true);
    a->setChecked(percent == 100);
    zoomGroup->addAction(a);
  }
  autoNodes_ = toggle("&Automatic nodes", &ViewSettings::automaticNodes);

  QMenu* object = menuBar()->addMenu("&Object");
  objectMenu_ = object;
  Add(object, "Shape &colour...", [this] { ChooseColor(&Style::fill); });
  Add(object, "&Line colour...", [this] { ChooseColor(&Style::penColor); });
  Add(object, "&Gradient...", [this] {
    GradientDialog dialog(this, FirstSelectedStyle(), chooseColor_);
    if (dialog.exec() == QDialog::Accepted) editor_.Restyle(SelectedIds(), dialog.Choice());
  });
  QAction* picture = Add(object, "&Picture...", [this] {
    const QString name = QFileDialog::getOpenFileName(this, "Picture", QString(), "Images (*.png *.jpg *.bmp *.gif)");
    QFile f(name);
    if (name.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    const std::string picture(bytes.constData(), size_t(bytes.size()));
    // Checked once before any item is touched, so a file that does not decode changes nothing.
    if (PictureDecodes(picture))
      for (int id : SelectedIds()) editor_.SetPicture(id, picture);
  });
  for (int end = 0; end < 2; ++end) {
    QMenu* arrows = object->addMenu(end == 0 ? "Source arro&w" : "&Target arrow");
    (end == 0 ? hasArrow_ : targetArrow_) = arrows->menuAction();
    for (int shape = 0; shape < 6; ++shape)
      Add(arrows, kArrowCaptions[shape], [this, end, shape] {
        for (int id : SelectedIds())
          if (const Item* item = editor_.Model().Find(id); item && item->isLink)
            editor_.SetArrows(id, end == 0 ? ArrowShape(shape) : item->link.sourceArrow,
                              end == 1 ? ArrowShape(shape) : item->link.targetArrow);
      });
  }
  hasArrow_->setObjectName("acHasArrow");
  QAction* fontAction = Add(object, "&Font...", [this] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font(), this);
    if (ok)
      editor_.Restyle(SelectedIds(), [&](Style& s) {
        // The point size is -1 for a font sized in pixels, hence the lower limit of 1.
        s.font = {ToBytes(f.family()), std::max(1, f.pointSize()), f.bold(), f.italic(), f.underline()};
      });
  });
  Add(object, "&Edit text...", [this] {
    const std::vector<int> ids = SelectedIds();
    // Text is edited for exactly one item; with none or several selected, nothing happens.
    if (ids.size() != 1) return;
    const Item* item = editor_.Model().Find(ids[0]);
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(this, "Edit text", "Text:",
                                                        Latin1Text(item->isLink ? item->link.text : item->block.text), &ok);
    if (ok) editor_.SetText(ids[0], ToBytes(text));
  });

  QMenu* help = menuBar()->addMenu("Help");
  Add(help, "Flow Chart Editor", [] { kx::ShowMessageHelp(38000); });
  Add(help, "About", [this] { tools::ShowAbout("Flow Chart Editor", this); });

  QToolBar* files = addToolBar("File");
  for (QAction* a : {acNew, acOpen, acSave, acPrint, acPreview, cut, copy, paste, picture}) files->addAction(a);
  files->addAction(Add(object, "Bring to &front", [this] { editor_.BringToFront(SelectedIds()); }));
  files->addAction(Add(object, "Send to &back", [this] { editor_.SendToBack(SelectedIds()); }));
  files->addAction(fontAction);
  zoomSelector_ = new QComboBox(files);
  zoomSelector_->setObjectName("ZoomSelector");
  for (int percent : kZooms) zoomSelector_->addItem(QString("%1%").arg(percent), percent);
  files->addWidget(zoomSelector_);
  connect(zoomSelector_, &QComboBox::activated, this, [this](int i) {
    SetZoom(zoomSelector_->itemData(i).toInt());
    ModelChanged();
  });

  addToolBarBreak();
  styleBar_ = new StyleBar(this, [this](const QColor& start) { return chooseColor_(start); });
  addToolBar(styleBar_);
  styleBar_->onChange = [this](const StyleChange& change) {
    editor_.Restyle(SelectedIds(), change);
    ModelChanged();
  };
}

void TForm1::ChooseColor(Color Style::*field) {
  const QColor c = chooseColor_(ToQColor(FirstSelectedStyle().*field));
  if (c.isValid()) editor_.Restyle(SelectedIds(), [field, value = FromQColor(c)](Style& s) { s.*field = value; });
}

// The first item is the one with the lowest id. With nothing selected the result is the default
// style, which the style bar then shows.
Style TForm1::FirstSelectedStyle() const {
  for (int id : view_->Selection())
    if (const Item* item = editor_.Model().Find(id)) return item->isLink ? item->link.style : item->block.style;
  return Style{};
}

void TForm1::ShowPopup(QPoint at) {
  const QPointF point = view_->mapToScene(at);
  // A selection that already contains the item is kept, so the menu acts on the whole group.
  if (const int id = ItemAt(editor_.Model(), point); id && !view_->Selection().count(id)) view_->SetSelection({id});
  objectMenu_->popup(view_->viewport()->mapToGlobal(at));
}

void TForm1::BuildPalette() {
  addToolBarBreak();
  auto* bar = new QToolBar("Blocks", this);
  tabs_ = new QTabBar(bar);
  tabs_->setObjectName("TabControl1");
  for (const std::string& tab : PaletteTabs()) tabs_->addTab(Latin1Text(tab));
  palette_ = new QToolBar("DiagramToolBar1", this);
  palette_->setObjectName("DiagramToolBar1");
  bar->addWidget(tabs_);
  addToolBar(bar);
  addToolBarBreak();
  addToolBar(palette_);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { TabChanged(tab); });
  tabs_->setCurrentIndex(kStartTab);
  // TabChanged may already have run through the signal. Running it again does no harm, as it
  // clears the palette before filling it, and it covers an unchanged index.
  TabChanged(tabs_->currentIndex());
}

void TForm1::TabChanged(int tab) {
  palette_->clear();
  for (const BlockClass* cls : PaletteClasses(TabCategory(tab))) {
    const std::string kind = cls->name;
    QAction* a = palette_->addAction(cls->name, this, [this, kind] { view_->ArmClass(kind); });
    a->setObjectName(cls->name);
  }
}

void TForm1::ModelChanged() {
  view_->Refresh();
  findChild<QWidget*>("LeftRuler")->setVisible(editor_.Model().view.leftRuler);
  findChild<QWidget*>("TopRuler")->setVisible(editor_.Model().view.topRuler);
  // If this changes the tick, toggled runs ToggleView and so ModelChanged once more. The value
  // then matches the model, no further signal comes, and the nesting ends.
  autoNodes_->setChecked(editor_.Model().view.automaticNodes);
  // A loaded diagram may have a zoom that is not listed; findData then returns -1 and the box
  // shows no entry.
  zoomSelector_->setCurrentIndex(zoomSelector_->findData(editor_.Model().view.zoom));
  // Found by caption, so the text must be built as in BuildActions. Setting the tick does not emit
  // triggered and therefore does not set the zoom again.
  if (QAction* zoom = Action(QString("%1%").arg(editor_.Model().view.zoom))) zoom->setChecked(true);
  status_->setText(Latin1Text(session_.StatusText()));
  SelectionChanged();
}

void TForm1::SelectionChanged() {
  // One link in a mixed selection is enough to enable the arrow menus, as their commands pass over
  // blocks.
  bool link = false;
  for (int id : view_->Selection())
    if (const Item* item = editor_.Model().Find(id); item && item->isLink) link = true;
  hasArrow_->setEnabled(link);
  targetArrow_->setEnabled(link);
  styleBar_->Show(FirstSelectedStyle());
}

// Leaves the refresh to the caller: both the menu and the zoom box run ModelChanged afterwards.
void TForm1::SetZoom(int percent) {
  ViewSettings v = editor_.Model().view;
  v.zoom = percent;
  editor_.SetView(v);
}

void TForm1::ToggleView(bool ViewSettings::*setting, bool on) {
  ViewSettings v = editor_.Model().view;
  v.*setting = on;
  editor_.SetView(v);
  ModelChanged();
}

QImage TForm1::DiagramImage() const {
  const double scale = editor_.Model().view.zoom / 100.0;
  const QRectF sheet = Sheet(editor_.Model());
  // The extra pixel leaves room for lines on the far edge: a sheet of 300 by 200 at 50 percent
  // gives 151 by 101 pixels.
  QImage image((sheet.size() * scale).toSize() + QSize(1, 1), QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.scale(scale, scale);
  DrawDiagram(p, editor_.Model());
  return image;
}

void TForm1::PrintTo(QPrinter& printer) {
  QPainter p(&printer);
  const QRectF sheet = Sheet(editor_.Model());
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  // The smaller ratio fits the whole sheet on one page without distortion: a page of 2000 by 3000
  // and a sheet of 1000 by 500 give 2 and 6, so 2 is used. The view's zoom plays no part.
  const double scale = std::min(page.width() / sheet.width(), page.height() / sheet.height());
  p.scale(scale, scale);
  DrawDiagram(p, editor_.Model());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open with its changes.
  if (session_.CanClose())
    event->accept();
  else
    event->ignore();
}

}  // namespace strovan
