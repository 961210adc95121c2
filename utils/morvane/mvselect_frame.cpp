/*
 * Builds a search window of criteria editors, a toolbar and a result grid on top of a model that
 * it does not own. An edited criterion goes through Changed into the model, and Refresh then
 * copies the total, the rows and the selected row back into the widgets. Selection and sorting
 * travel the other way, from grid signals into the model. The filling_ flag separates the two
 * directions, so that signals raised while the grid is being rebuilt are not taken for user input.
 */
#include "mvselect_frame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mvprint.h"
#include "mvqt.h"
#include "mvtoolbar.h"
#include "utility.h"

namespace mv {

SelectFrameView::SelectFrameView(SelectionTool& model, QWidget* parent) : FrameView(parent), model_(model) {
  setObjectName("fmvselect1");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  criteria_ = new QTreeWidget(this);
  criteria_->setObjectName("select");
  criteria_->setColumnCount(2);
  criteria_->setHeaderHidden(true);
  criteria_->setFixedWidth(260);
  criteria_->setColumnWidth(0, 110);
  row->addWidget(criteria_);
  auto* right = new QVBoxLayout;
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  price_ = bar->addAction(ThemeIcon("emblem-money", QStyle::SP_DriveNetIcon), "Price");
  datasheet_ = bar->addAction(ThemeIcon("x-office-document", QStyle::SP_FileIcon), "Datasheet");
  edit_ = bar->addAction(ThemeIcon("document-edit", QStyle::SP_FileDialogDetailedView), "Edit");
  refresh_ = bar->addAction(ThemeIcon("view-refresh", QStyle::SP_BrowserReload), "Refresh");
  print_ = bar->addAction(ThemeIcon("document-print", QStyle::SP_DialogSaveButton), "Print");
  QAction* help = bar->addAction(ThemeIcon("help-contents", QStyle::SP_DialogHelpButton), "");
  total_ = new QLabel(this);
  total_->setObjectName("total");
  total_->setMinimumWidth(100);
  bar->addWidget(total_);
  right->addWidget(bar);
  grid_ = new QTableWidget(0, 7, this);
  grid_->setObjectName("Grid");
  QStringList headings;
  for (const std::string& h : SelectionTool::Headings()) headings << Latin1(h);
  grid_->setHorizontalHeaderLabels(headings);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  const int widths[] = {81, 40, 40, 40, 40, 46, 284};
  for (int c = 0; c < 7; ++c) grid_->setColumnWidth(c, widths[c]);
  right->addWidget(grid_, 1);
  row->addLayout(right, 1);
  // Must come after criteria_ exists, because the editors are created as its children and placed
  // in its second column.
  BuildCriteria();

  connect(price_, &QAction::triggered, this, [this] { Act([this] { model_.Price(); }); });
  connect(datasheet_, &QAction::triggered, this, [this] { Act([this] { model_.Datasheet(); }); });
  connect(edit_, &QAction::triggered, this, [this] { Act([this] { model_.Edit(); }); });
  connect(refresh_, &QAction::triggered, this, [this] { Act([this] { model_.RunSearch(); }); });
  connect(help, &QAction::triggered, this, [this] { model_.ShowHelp(); });
  connect(print_, &QAction::triggered, this, [this] { PrintWithDialogs(this, [this](QPrinter& p) { PrintTo(p); }); });
  // Changing the row count or selecting a row in Refresh also emits this signal. Without the guard
  // a rebuild would overwrite selectedRow before Refresh reads it to restore the selection.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int r) {
    if (!filling_) model_.selectedRow = r;
  });
  // The model does the sorting and the grid is filled again from it. The table's own sorting stays
  // off, so grid row r remains row r of the model, which selectedRow relies on.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    const Qt::SortOrder order = grid_->horizontalHeader()->sortIndicatorOrder();
    model_.SortBy(column, order == Qt::AscendingOrder);
    Refresh();
  });
}

// Each editor's handler captures the index of its criterion, not a pointer, so the model must keep
// the number and order of its criteria while this frame lives.
void SelectFrameView::BuildCriteria() {
  auto* panel = new QTreeWidgetItem(criteria_, {"Criteria"});
  panel->setFirstColumnSpanned(true);
  for (size_t i = 0; i < model_.Criteria().size(); ++i) {
    const Criterion& c = model_.Criteria()[i];
    auto* item = new QTreeWidgetItem(panel, {Latin1(c.caption)});
    QWidget* editor = nullptr;
    switch (c.kind) {
      case CriterionKind::Choice: {
        auto* combo = new QComboBox(criteria_);
        for (const std::string& choice : c.choices) combo->addItem(Latin1(choice));
        combo->setCurrentText(Latin1(c.value));
        // textActivated fires for a choice by the user and not for setCurrentText, so showing the
        // initial value starts no change.
        connect(combo, &QComboBox::textActivated, this, [this, i](const QString& v) { Changed(i, v); });
        editor = combo;
        break;
      }
      case CriterionKind::Boolean: {
        auto* box = new QCheckBox(criteria_);
        box->setChecked(c.value == "True");
        // Connected after setChecked, so the initial state is not reported as an edit.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { Changed(i, on ? "True" : "False"); });
        editor = box;
        break;
      }
      default: {
        auto* line = new QLineEdit(Latin1(c.value), criteria_);
        if (c.kind == CriterionKind::Date) line->setPlaceholderText("dd-MMM-yy");
        // editingFinished also comes when the field merely loses focus. Comparing with the stored
        // value keeps an untouched field from being set again.
        connect(line, &QLineEdit::editingFinished, this, [this, i, line] {
          if (Bytes(line->text()) != model_.Criteria()[i].value) Changed(i, line->text());
        });
        editor = line;
        break;
      }
    }
    editor->setObjectName(QString("criterion%1").arg(i));
    criteria_->setItemWidget(item, 1, editor);
  }
  criteria_->expandAll();
}

// Refresh runs even when the model rejects the value, so the total and the grid show the model's
// state after the error dialog too.
void SelectFrameView::Changed(size_t index, const QString& value) {
  if (filling_) return;
  std::string error;
  if (!model_.SetCriterion(index, Bytes(value), error)) kx::ShowErrorDialog(error);
  Refresh();
}

void SelectFrameView::Refresh() {
  filling_ = true;
  total_->setText(Latin1(model_.Total()));
  const auto& rows = model_.Rows();
  grid_->setRowCount(int(rows.size()));
  // setItem hands the item to the table, which deletes the one it replaces, so repeated refreshes
  // do not pile up items.
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < 7; ++c) grid_->setItem(int(r), int(c), new QTableWidgetItem(Latin1(rows[r][c])));
  // A negative selectedRow means no selection.
  if (model_.selectedRow >= 0) grid_->selectRow(model_.selectedRow);
  filling_ = false;
}

void SelectFrameView::PrintTo(QPrinter& printer) const {
  // Prints from the model's rows and not from the widget, using the same seven columns as the
  // grid.
  PrintTable(printer, "", SelectionTool::Headings(), model_.Rows(), 7);
}

}  // namespace mv
