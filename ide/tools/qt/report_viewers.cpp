/*
 * Shows two compiler reports as Qt widgets: a call tree in a four-column tree view, and statistics
 * on a scrolled page of collapsible sections. Each viewer remembers its last file name, has a
 * tools function read the file and rebuilds its contents from the rows it gets back. The
 * statistics page is laid out once, in the constructor; a later load only replaces label texts and
 * table rows and then refits the table heights. RegisterReportFileViewers ties document factories
 * to the two file extensions, and those documents create the viewers and call Load.
 */
#include "report_viewers.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialog_parts.h"
#include "file_viewers.h"

namespace tools_qt {

namespace {

// The header height, the row height and the sum in FitGrid all use this value; if one of them
// changes alone, the grids are cut off or leave a gap.
constexpr int kRowHeight = 21;

}  // namespace

// ---- call tree

TtreViewer::TtreViewer(QWidget* parent) : QWidget(parent), trvMain_(new QTreeWidget(this)) {
  setObjectName("TtreViewer");
  trvMain_->setObjectName("trvMain");
  trvMain_->setHeaderLabels({"Item", "Page", "ROM", "RAM"});
  trvMain_->setColumnWidth(0, 200);
  for (int c = 1; c < 4; ++c) {
    trvMain_->setColumnWidth(c, 50);
    trvMain_->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  }
  trvMain_->setSelectionBehavior(QAbstractItemView::SelectRows);
  trvMain_->setAlternatingRowColors(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(trvMain_);
}

namespace {

// Builds the item for one node and, by recursion, its whole subtree. The returned item has no
// owner until the caller adds it to a tree or to a parent item, which then deletes it.
QTreeWidgetItem* TreeItem(const tools::TreNode& node) {
  auto* item = new QTreeWidgetItem;
  for (int c = 0; c < 4; ++c) {
    item->setText(c, Q(node.columns[size_t(c)]));
    if (c > 0) item->setTextAlignment(c, Qt::AlignCenter);
  }
  for (const tools::TreNode& child : node.children) item->addChild(TreeItem(child));
  return item;
}

}  // namespace

// The old items are deleted before the file is read again. Branches the user had collapsed come
// back open, because expandAll runs on every load.
void TtreViewer::Load(const std::string& fileName) {
  if (!fileName.empty()) fileName_ = fileName;
  trvMain_->clear();
  for (const tools::TreNode& node : tools::LoadCallTree(fileName_)) trvMain_->addTopLevelItem(TreeItem(node));
  trvMain_->expandAll();
}

// ---- statistics

namespace {

// Cells of a percentage column whose text is a positive integer are drawn
// as a silver bar with the text centred over it.
class PercentBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // PercentBar decides from the cell's text whether there is a bar and where it lies between the
  // two edges. Cells it declines get the ordinary drawing, including the selection background.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data().toString();
    const QRect r = option.rect;
    // QRect::right() is one less than left plus width, so the second edge is one past the last
    // pixel: a cell at 100 that is 64 wide passes 100 and 164.
    const tools::BarSpan bar = tools::PercentBar(text.toStdString(), r.left(), r.left() + r.width());
    if (!bar.shown) return QStyledItemDelegate::paint(painter, option, index);
    // The painter is shared with the cells drawn after this one, so the changed pen has to be put
    // back.
    painter->save();
    // A QRect made from two points includes both. In a cell 21 pixels high with its top at 0, the
    // bottom is 20 and the bar covers 2 to 17.
    painter->fillRect(QRect(QPoint(bar.from, r.top() + 2), QPoint(bar.to, r.bottom() - 3)), QColor(0xC0, 0xC0, 0xC0));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(r.adjusted(0, -1, 0, -1), Qt::AlignCenter, text);
    painter->restore();
  }
};

struct Column {
  const char* header;
  int width;
  Qt::Alignment align;
};

// Makes a read-only table owned by `parent`, with one column per entry. The header items are
// created even when the header is hidden, because FillRows takes each cell's alignment from them.
QTableWidget* MakeGrid(QWidget* parent, const char* name, std::initializer_list<Column> columns, bool headers = true) {
  auto* grid = new QTableWidget(1, int(columns.size()), parent);
  grid->setObjectName(name);
  int c = 0;
  for (const Column& column : columns) {
    auto* item = new QTableWidgetItem(column.header);
    item->setTextAlignment(column.align);
    grid->setHorizontalHeaderItem(c, item);
    grid->setColumnWidth(c++, column.width);
  }
  grid->horizontalHeader()->setVisible(headers);
  grid->horizontalHeader()->setFixedHeight(kRowHeight);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid shows every row and column; the page scrolls instead.
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the scroll bars off, a narrower grid would lose its right columns. The segment grid, for
  // example, needs 180 + 141 + 156 = 477 pixels plus both frame edges.
  int width = 2 * grid->frameWidth();
  for (const Column& column : columns) width += column.width;
  grid->setMinimumWidth(width);
  grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return grid;
}

// Writes the rows into the grid, which owns the new items. At least one row stays, so an empty
// section still shows a blank line and Show has a place for an error text.
template <size_t N>
void FillRows(QTableWidget& grid, const std::vector<std::array<std::string, N>>& rows) {
  grid.setRowCount(std::max<int>(int(rows.size()), 1));
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < int(N) && c < grid.columnCount(); ++c) {
      auto* item = new QTableWidgetItem(Q(rows[size_t(r)][size_t(c)]));
      item->setTextAlignment(Qt::Alignment(grid.horizontalHeaderItem(c)->textAlignment()));
      grid.setItem(r, c, item);
    }
}

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter, kLeft = Qt::AlignLeft | Qt::AlignVCenter,
                    kCentre = Qt::AlignCenter;

}  // namespace

// The loop makes the panel, header and body of every section first, since the grids and labels
// created after it are children of those bodies.
TstaViewer::TstaViewer(QWidget* parent) : QWidget(parent), scroll_(new QScrollArea(this)) {
  setObjectName("TstaViewer");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(5, 1, 0, 0);
  column->setSpacing(1);
  const char* const captions[kSections] = {" ROM/RAM/Stack Usage", " File Breakdown", " Function Breakdown",
                                           " Program Metrics", " Segment Usage"};
  for (int s = 0; s < kSections; ++s) {
    SectionParts& parts = sections_[size_t(s)];
    parts.panel = new QWidget(page);
    auto* panel = new QVBoxLayout(parts.panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    auto* header = new QWidget(parts.panel);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Mid);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(2, 1, 2, 1);
    parts.sizer = new QToolButton(header);
    parts.sizer->setAutoRaise(true);
    parts.sizer->setArrowType(Qt::UpArrow);
    parts.sizer->setToolTip("Hide Section");
    // `s` is captured by value, so each button keeps its own section number after the loop has
    // moved on.
    connect(parts.sizer, &QToolButton::clicked, this, [this, s] { ToggleSection(s); });
    auto* caption = new QLabel(captions[s], header);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    headerRow->addWidget(parts.sizer);
    headerRow->addWidget(caption, 1);
    panel->addWidget(header);
    parts.body = new QWidget(parts.panel);
    auto* body = new QVBoxLayout(parts.body);
    body->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(parts.body);
    column->addWidget(parts.panel);
  }
  // Memory usage: three captions and their values.
  auto* memory = new QGridLayout;
  static_cast<QVBoxLayout*>(sections_[kMemory].body->layout())->addLayout(memory);
  const char* const names[3] = {"ROM used:", "RAM Used:", "Stack Used:"};
  // The captions stand beside the first value of their kind: four ROM lines in rows 0 to 3, two
  // RAM lines in rows 4 and 5, the stack in row 6.
  const int firstRow[3] = {0, 4, 6};
  for (int i = 0; i < 7; ++i) {
    memory_[size_t(i)] = new QLabel(sections_[kMemory].body);
    memory->addWidget(memory_[size_t(i)], i, 1);
  }
  for (int n = 0; n < 3; ++n) memory->addWidget(new QLabel(names[n], sections_[kMemory].body), firstRow[n], 0);
  memory->setColumnStretch(1, 1);
  sections_[kFiles].grid =
      MakeGrid(sections_[kFiles].body, "grdFiles",
               {{"Lines", 64, kRight}, {"Statements", 73, kRight}, {"%", 64, kCentre}, {"Files", 684, kLeft}});
  sections_[kFunctions].grid = MakeGrid(sections_[kFunctions].body, "grdFunctions",
                                        {{"Page", 64, kRight},
                                         {"ROM", 64, kRight},
                                         {"%", 64, kCentre},
                                         {"RAM", 64, kRight},
                                         {"Volume", 64, kRight},
                                         {"Diff", 64, kRight},
                                         {"Functions", 501, kLeft}});
  sections_[kMetrics].grid =
      MakeGrid(sections_[kMetrics].body, "grdProgramMetrics", {{"", 202, kLeft}, {"", 268, kLeft}}, false);
  sections_[kSegments].grid = MakeGrid(sections_[kSegments].body, "grdSegmentUsage",
                                       {{"Segment", 180, kLeft}, {"Used", 141, kLeft}, {"Free", 156, kLeft}});
  // Column 2 is "%" in both grids. A view does not take ownership of its delegates, so they are
  // made children of the viewer.
  sections_[kFiles].grid->setItemDelegateForColumn(2, new PercentBarDelegate(this));
  sections_[kFunctions].grid->setItemDelegateForColumn(2, new PercentBarDelegate(this));
  for (int s = kFiles; s < kSections; ++s) sections_[size_t(s)].body->layout()->addWidget(sections_[size_t(s)].grid);
  // The file breakdown's footer: the totals under their columns.
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(0, 0, 0, 0);
  linesTotal_ = new QLabel(sections_[kFiles].body);
  statementsTotal_ = new QLabel(sections_[kFiles].body);
  // These widths repeat those of the "Lines" and "Statements" columns above and must change
  // together with them.
  linesTotal_->setFixedWidth(64 - 3);
  statementsTotal_->setFixedWidth(73);
  linesTotal_->setAlignment(kRight);
  statementsTotal_->setAlignment(kRight);
  footer->addWidget(linesTotal_);
  footer->addWidget(statementsTotal_);
  footer->addSpacing(10);
  footer->addWidget(new QLabel("Total", sections_[kFiles].body), 1);
  static_cast<QVBoxLayout*>(sections_[kFiles].body->layout())->addLayout(footer);
  column->addStretch();
  scroll_->setWidget(page);
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // An empty report gives every grid its single blank row and a fitted height before any file is
  // loaded.
  Show({});
}

// Fixes the height so that all rows show without scrolling. Ten rows under a header take 21 + 210
// + 1 = 232 pixels plus the frame. isHidden is asked because isVisible would be false for as long
// as the window is not shown.
void TstaViewer::FitGrid(QTableWidget& grid) {
  const int header = grid.horizontalHeader()->isHidden() ? 0 : kRowHeight;
  grid.setFixedHeight(header + grid.rowCount() * kRowHeight + 2 * grid.frameWidth() + 1);
}

void TstaViewer::Show(const tools::StaFile& sta) {
  // The order must match the rows of memory_: four ROM values, two RAM values, then the stack.
  const std::array<const std::string*, 7> values{&sta.rom[0], &sta.rom[1], &sta.rom[2], &sta.rom[3],
                                                 &sta.ram[0], &sta.ram[1], &sta.stack};
  for (size_t i = 0; i < values.size(); ++i) memory_[i]->setText(Q(*values[i]));
  linesTotal_->setText(Q(sta.linesTotal));
  statementsTotal_->setText(Q(sta.statementsTotal));
  // FillRows writes nothing into the one row it keeps for an empty list, so without this the first
  // row of the previous report would stay there.
  for (int s = kFiles; s < kSections; ++s) sections_[size_t(s)].grid->clearContents();
  FillRows(*sections_[kFiles].grid, sta.files);
  FillRows(*sections_[kFunctions].grid, sta.functions);
  FillRows(*sections_[kMetrics].grid, sta.metrics);
  FillRows(*sections_[kSegments].grid, sta.segments);
  // Must follow FillRows, which would otherwise overwrite the message with the first file row.
  if (!sta.error.empty()) sections_[kFiles].grid->setItem(0, 0, new QTableWidgetItem(Q(sta.error)));
  for (int s = kFiles; s < kSections; ++s) FitGrid(*sections_[size_t(s)].grid);
}

// Starts from an empty StaFile so that nothing of the previous report is carried over, and returns
// to the top of the page.
void TstaViewer::Load(const std::string& fileName) {
  if (!fileName.empty()) fileName_ = fileName;
  tools::StaFile sta;
  tools::LoadStatistics(fileName_, sta);
  Show(sta);
  scroll_->verticalScrollBar()->setValue(0);
}

// Asks whether the body would show if its panel did. The answer stays right while the whole viewer
// is hidden, when isVisible would call every section collapsed.
bool TstaViewer::Expanded(int section) const {
  return sections_[size_t(section)].body->isVisibleTo(sections_[size_t(section)].panel);
}

void TstaViewer::ToggleSection(int section) {
  SectionParts& parts = sections_[size_t(section)];
  const bool expand = !Expanded(section);
  parts.body->setVisible(expand);
  parts.sizer->setArrowType(expand ? Qt::UpArrow : Qt::DownArrow);
  parts.sizer->setToolTip(expand ? "Hide Section" : "Show Section");
  // The section and then the page are laid out again at once, so that the
  // sections below move before the next paint.
  for (QLayout* layout : {parts.panel->layout(), scroll_->widget()->layout()}) {
    layout->invalidate();
    layout->activate();
  }
  // Needs the layouts activated above; before that the panel would still have its old position and
  // size.
  scroll_->ensureWidgetVisible(parts.panel);
}

// Each factory moves the owner's callback into a new document and returns it as the base class
// pointer.
void RegisterReportFileViewers() {
  editor::RegisterFileViewer(
      {"TTreFileHelper",
       [](editor::OwnerNotify notify) -> editor::TeditorfileBase* { return new TTreFileHelper(std::move(notify)); }},
      ".TRE", editor::MatchKind::Extension);
  editor::RegisterFileViewer(
      {"TSTAfileHelper",
       [](editor::OwnerNotify notify) -> editor::TeditorfileBase* { return new TSTAfileHelper(std::move(notify)); }},
      ".STA", editor::MatchKind::Extension);
}

}  // namespace tools_qt
