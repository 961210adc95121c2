/*
 * Shows the watch list as a table of label, expression and value, and lets the user edit it.
 * Changes go to the list model first, and ShowList then copies the model into the cells, with
 * filling_ set so that its own writes do not count as edits. Row heights follow the wrapped text:
 * FitRowHeights asks the cell delegate for heights, and the delegate keeps the wrapped lines so
 * that painting can use them again.
 */
#include "watches_form.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "dbg_session.h"
#include "modal.h"
#include "watch_entry_dialog.h"

namespace dbgqt {

namespace {
enum Column { kNumber = 0, kExpression = 1, kValue = 2 };
}

// ---- the cell

namespace {
// How far each drawn line moves the next one down.
int LineStep(const QFontMetrics& metrics) {
  // One fixed sample gives the same step for any text, so TextHeight and paint agree on where each
  // line starts.
  return metrics.size(0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789@!+-").height();
}
}  // namespace

// Looks in two generations of kept results: wrapped_ for the current measuring pass and previous_
// for the one before. A result found only in previous_ is moved over, so unchanged text is not
// wrapped again. The returned reference points into the cache and must not be held across another
// call that may insert.
const std::vector<QString>& TVixTCString::Lines(const QFont& font, const QString& text, int width) const {
  const TWrapKey key{width, text};
  // The font is checked apart from the key, so after a font change the new result replaces the old
  // one for the same width and text.
  const QString fontKey = font.key();
  if (auto kept = wrapped_.find(key); kept != wrapped_.end() && kept->font == fontKey) return kept->lines;
  if (auto kept = previous_.find(key); kept != previous_.end() && kept->font == fontKey)
    return wrapped_.insert(key, previous_.take(key)).value().lines;
  TWrappedText w{fontKey, {}};
  if (!UseWordBreak) {
    w.lines.push_back(text);
  } else {
    const QFontMetrics metrics(font);
    const auto measure = [&](const std::string& s) { return metrics.horizontalAdvance(QString::fromStdString(s)); };
    for (const std::string& line : dbg::WordBreakLines(text.toStdString(), width, measure))
      w.lines.push_back(QString::fromStdString(line));
  }
  return wrapped_.insert(key, std::move(w)).value().lines;
}

void TVixTCString::BeginMeasuring() {
  // Results not asked for since the last call are dropped here. A text last used in pass 1 moves
  // to previous_ when pass 2 starts and is gone when pass 3 starts, which keeps the cache from
  // growing with every new value.
  previous_ = std::move(wrapped_);
  wrapped_.clear();
}

void TVixTCString::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o = option;
  initStyleOption(&o, index);
  const QString text = o.text;
  // The style draws the cell without its text, leaving background and selection to it; the text is
  // drawn below, where it can be wrapped.
  o.text.clear();
  QStyle* style = o.widget ? o.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
  if (text.isEmpty()) return;
  painter->save();
  painter->setClipRect(option.rect);
  painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  const QRect d = option.rect.adjusted(Margin / 2, Margin / 2, -Margin / 2, -Margin / 2);
  if (!UseWordBreak) {
    painter->drawText(d, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  } else {
    // Only the lines in the view's visible part of a tall cell are drawn.
    QRect visible = option.rect;
    if (const auto* view = qobject_cast<const QAbstractScrollArea*>(o.widget)) visible &= view->viewport()->rect();
    const int step = LineStep(QFontMetrics(o.font));
    const std::vector<QString>& lines = Lines(o.font, text, d.width());
    for (size_t i = size_t(std::max(0, (visible.top() - d.top()) / step)); i < lines.size(); ++i) {
      QRect line = d.translated(0, int(i) * step);
      if (line.top() > visible.bottom()) break;
      line.setBottom(std::min(line.bottom(), option.rect.bottom()));
      painter->drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
    }
  }
  painter->restore();
}

int TVixTCString::TextHeight(const QFont& font, const QString& text, int width) const {
  // Halved first and then doubled, to match the integer halves paint takes from each side: a
  // Margin of 5 would give 4, not 5. Both then ask Lines for the same width and share the kept
  // result.
  const int margins = 2 * (Margin / 2);
  const size_t lines = std::max<size_t>(1, Lines(font, text, width - margins).size());
  return margins + int(lines) * LineStep(QFontMetrics(font));
}

// ---- the window

TDebugFormWatches::TDebugFormWatches(dbg::TWatchList& list, dbg::IEvaluationScope& scope, IDebugWindowHost& host)
    : TDebugDockForm("Watches", "TDebugFormWatches", host), list_(list), scope_(scope) {
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel("Watches:", content));
  add_ = new QPushButton("Add", content);
  add_->setToolTip("Add a watch");
  delete_ = new QPushButton("Delete", content);
  delete_->setToolTip("Delete the selected watch");
  bar->addWidget(add_);
  bar->addWidget(delete_);
  bar->addStretch();
  layout->addLayout(bar);
  table_ = new QTableWidget(0, 3, content);
  table_->setObjectName("watchtable");
  table_->setHorizontalHeaderLabels({"", "Expression", "Value"});
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(20);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(kNumber, 45);
  table_->setColumnWidth(kExpression, 70);
  table_->setColumnWidth(kValue, 329);
  cell_ = new TVixTCString(table_);
  table_->setItemDelegate(cell_);
  // A double click is not among the triggers, because eventFilter uses it to open the watch
  // dialog.
  table_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows as tall as their values may be taller than the window.
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  // An item view gets its mouse events through the viewport, so the filter has to sit there and
  // not on the table.
  table_->viewport()->installEventFilter(this);
  layout->addWidget(table_, 1);
  setWidget(content);

  menu_ = new QMenu(this);
  editAction_ = menu_->addAction("Edit Watch...", this, [this] { RunHandler([this] { EditWatch(); }); });
  menu_->addAction("Add Watch...", this, [this] { RunHandler([this] { AddWatch(); }); });
  menu_->addSeparator();
  deleteAction_ = menu_->addAction("Delete Watch", this, [this] { DeleteActiveWatch(); });
  copyExpression_ = menu_->addAction("Copy Watch Expression", this, [this] {
    if (const int i = ActiveIndex(); i >= 0)
      QApplication::clipboard()->setText(QString::fromStdString(GetWatchElement(i).Expression));
  });
  copyValue_ = menu_->addAction("Copy Watch Value", this, [this] {
    if (const int i = ActiveIndex(); i >= 0)
      QApplication::clipboard()->setText(QString::fromStdString(GetWatchElement(i).ValueText));
  });
  menu_->addSeparator();
  menu_->addAction("Delete All watches", this, [this] { DeleteAllWatches(); });

  connect(add_, &QPushButton::clicked, this, [this] { RunHandler([this] { AddWatch(); }); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteActiveWatch(); });
  connect(table_, &QTableWidget::cellChanged, this, [this](int row, int column) { CellChanged(row, column); });
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FitRowHeightsLater(); });
  connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PrepareMenu(at);
    menu_->popup(table_->viewport()->mapToGlobal(at));
  });
  ShowList();
}

void TDebugFormWatches::ShowList() {
  // Setting items emits cellChanged. Without this flag CellChanged would take each write for a
  // user's edit and call ShowList again.
  filling_ = true;
  table_->setRowCount(list_.WatchCount());
  for (int i = 0; i < list_.WatchCount(); ++i) {
    const dbg::TWatchElement& e = list_.GetWatchElement(i);
    const std::string texts[3] = {e.RowLabel, e.Expression, e.ValueText};
    for (int column = 0; column < 3; ++column) {
      QTableWidgetItem* item = table_->item(i, column);
      if (!item) table_->setItem(i, column, item = new QTableWidgetItem);
      item->setText(QString::fromStdString(texts[column]));
      // Values come from evaluation, so only the label and the expression can be typed over.
      if (column == kValue) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
  }
  filling_ = false;
  FitRowHeights();
  table_->viewport()->update();
}

void TDebugFormWatches::FitRowHeights() {
  // Also cancels a fit that is still queued: its call finds the flag cleared and does nothing.
  fitPending_ = false;
  cell_->BeginMeasuring();
  // Section sizes include the grid line but the painted cell does not. One pixel therefore comes
  // off the width before measuring and goes back onto the height: a 70 pixel column is measured at
  // 69.
  const int grid = table_->showGrid() ? 1 : 0;
  for (int row = 0; row < table_->rowCount(); ++row) {
    // The default height is the minimum, and the tallest cell of the row decides beyond that.
    int height = table_->verticalHeader()->defaultSectionSize();
    for (int column = 0; column < table_->columnCount(); ++column) {
      const QTableWidgetItem* item = table_->item(row, column);
      if (!item || item->text().isEmpty()) continue;
      height =
          std::max(height, cell_->TextHeight(table_->font(), item->text(), table_->columnWidth(column) - grid) + grid);
    }
    if (table_->rowHeight(row) != height) table_->setRowHeight(row, height);
  }
}

// Dragging a column edge sends many resize signals. The first one queues a fit and the rest return
// early, so the rows are measured once when the event loop gets to it.
void TDebugFormWatches::FitRowHeightsLater() {
  if (fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (fitPending_) FitRowHeights();
      },
      Qt::QueuedConnection);
}

// Returns -1 when no cell is current or the row has no watch behind it, so the result must be
// checked before it is used as an index.
int TDebugFormWatches::ActiveIndex() const {
  const int row = table_->currentRow();
  return row >= 0 && row < list_.WatchCount() ? row : -1;
}

void TDebugFormWatches::CellChanged(int row, int column) {
  if (filling_ || column == kValue) return;
  const auto text = [&](int c) { return table_->item(row, c) ? table_->item(row, c)->text().toStdString() : ""; };
  // Label and expression are both passed, since either may be the cell that was edited.
  list_.EditEnded(row, text(kNumber), text(kExpression));
  RunHandler([this] { EvaluateWatches(); });
  // Repeats the refresh inside EvaluateWatches, so the table matches the list even if evaluation
  // stops before reaching it.
  ShowList();
}

void TDebugFormWatches::EvaluateWatches() {
  list_.EvaluateWatches(scope_);
  ShowList();
}

// The text is both the starting value and the result, and it is changed only when the dialog is
// accepted.
bool TDebugFormWatches::RunDialog(bool edit, std::string& text) {
  Tfteskdbgwatch dialog(this);
  int fileIndex = -1, line = 0;
  // Set back to -1 because a failed lookup may already have written to the index.
  if (!EditorPosition || !EditorPosition(fileIndex, line)) fileIndex = -1;
  dialog.FillSymbolLists(scope_.Watch(), fileIndex, line);
  dialog.SetEditMode(edit);
  dialog.SetWatchText(text);
  if (targetdiagqt::ExecModal(dialog) != QDialog::Accepted) return false;
  text = dialog.WatchText();
  return true;
}

void TDebugFormWatches::AddWatch() {
  std::string text;
  if (RunDialog(false, text)) AddWatchText(text);
}

void TDebugFormWatches::EditWatch() {
  const int index = ActiveIndex();
  if (index < 0) return;
  // A copy, so the list keeps its expression unless the dialog is accepted.
  std::string text = GetWatchElement(index).Expression;
  if (!RunDialog(true, text)) return;
  list_.SetExpression(index, text);
  EvaluateWatches();
}

void TDebugFormWatches::AddWatchText(const std::string& text) {
  list_.AddWatchText(text);
  EvaluateWatches();
}

void TDebugFormWatches::DeleteActiveWatch() {
  if (list_.DeleteWatch(ActiveIndex())) ShowList();
}

void TDebugFormWatches::DeleteAllWatches() {
  list_.DeleteAllWatches();
  ShowList();
}

void TDebugFormWatches::EnableWatchControls(bool enabled) {
  add_->setEnabled(enabled);
  delete_->setEnabled(enabled);
  table_->setEnabled(enabled);
  QPalette palette = table_->palette();
  // The delegate paints with the Text role, so that role takes the window text colour of the
  // enabled or disabled state.
  const QColor text = palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
  palette.setColor(QPalette::Text, text);
  table_->setPalette(palette);
  // Makes the first watch current, so Delete has a row to act on straight away.
  if (enabled && table_->rowCount() > 0) table_->setCurrentCell(0, kExpression);
}

bool TDebugFormWatches::ActivateSession() {
  // Empties the list at the start of a session, so settings loaded before this call would lose
  // their watches.
  DeleteAllWatches();
  return TDebugDockForm::ActivateSession();
}

bool TDebugFormWatches::DeactivateSession() {
  // Saving after this point would write an empty list, so SaveWindowSettings has to come first.
  DeleteAllWatches();
  return TDebugDockForm::DeactivateSession();
}

bool TDebugFormWatches::LoadWindowSettings(plat::IniFile& ini) {
  list_.LoadSettings(ini);
  table_->setColumnWidth(kNumber, list_.numberColumnWidth);
  ShowList();
  return true;
}

bool TDebugFormWatches::SaveWindowSettings(plat::IniFile& ini) {
  // The width travels inside the list's settings, so it is copied there before saving, just as
  // loading copies it back to the table.
  list_.numberColumnWidth = table_->columnWidth(kNumber);
  list_.SaveSettings(ini);
  return true;
}

void TDebugFormWatches::PrepareMenu(const QPoint& at) {
  const QModelIndex cell = table_->indexAt(at);
  // The menu's actions work on the current row, so the clicked cell is made current first. Off the
  // cells, the entries that need a watch are hidden.
  if (cell.isValid()) table_->setCurrentCell(cell.row(), cell.column());
  for (QAction* action : {editAction_, deleteAction_, copyExpression_, copyValue_}) action->setVisible(cell.isValid());
}

// A double click on a data cell edits its watch, below or beside the cells
// it adds one.
bool TDebugFormWatches::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const QModelIndex cell = table_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (cell.isValid()) {
      table_->setCurrentCell(cell.row(), cell.column());
      RunHandler([this] { EditWatch(); });
    } else {
      RunHandler([this] { AddWatch(); });
    }
    // Reported as handled, so the table does not act on the double click as well.
    return true;
  }
  return TDebugDockForm::eventFilter(watched, event);
}

}  // namespace dbgqt
