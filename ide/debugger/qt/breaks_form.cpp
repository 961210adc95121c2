/*
 * Shows the breakpoints of dbg::TBreakpoints in a table and sends the tool bar's commands to that
 * model. The window keeps no list of its own: the model calls Changed, and RefreshDebugView
 * rebuilds the cells from it. Model rows count the heading as row 0, so a grid row r is model row
 * r + 1, while breakpoint indexes and the slots of the Advanced dialog start at 0. Session and
 * settings events are passed on to the model.
 */
#include "breaks_form.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "run_control.h"

namespace dbgqt {

namespace {

constexpr int kWidths[dbg::TBreakpoints::kColumns] = {28, 59, 66, 42, 55, 122};

}  // namespace

// The widgets and actions are made before Changed is set and before the two calls at the end,
// because EnableEditing and RefreshDebugView use them.
TDebugFormBreaks::TDebugFormBreaks(dbg::TBreakpoints& breaks, dbg::IEditorDocuments& documents,
                                   IDebugWindowHost& host, std::function<void(int slot)> showAdvanced)
    : TDebugDockForm("Breaks", "TDebugFormBreaks", host),
      breaks_(breaks),
      documents_(documents),
      showAdvanced_(std::move(showAdvanced)) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QToolBar(panel);
  add_ = bar->addAction("Add", this, [this] { RunHandler([this] { AddAtCursor(); }); });
  add_->setToolTip("Add a breakpoint at the editor's cursor");
  delete_ = bar->addAction("Delete", this, [this] {
    // Without a current row currentRow() is -1, so the model is given 0, the heading's row.
    RunHandler([this] { breaks_.DeleteRow(table_->currentRow() + 1); });
  });
  delete_->setToolTip("Delete the selected breakpoint");
  label_ = new QLabel("Break at:", bar);
  bar->addWidget(label_);
  address_ = new QLineEdit(bar);
  address_->setObjectName("BreakAtEdit");
  address_->setMaximumWidth(90);
  bar->addWidget(address_);
  addAddress_ = bar->addAction("Add", this, [this] {
    RunHandler([this] { breaks_.AddBreakpointAtText(address_->text().toStdString()); });
  });
  clearAll_ = bar->addAction("Clear All", this, [this] { RunHandler([this] { breaks_.ClearAllBreakpoints(); }); });
  // The tool bar opens the dialog on the first slot, whichever row is selected.
  advanced_ = bar->addAction("Advanced", this, [this] { showAdvanced_(0); });
  layout->addWidget(bar);
  table_ = new QTableWidget(panel);
  table_->setObjectName("brktable");
  table_->setColumnCount(dbg::TBreakpoints::kColumns);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int c = 0; c < dbg::TBreakpoints::kColumns; ++c) table_->setColumnWidth(c, kWidths[c]);
  layout->addWidget(table_, 1);
  setWidget(panel);
  // Columns 2 and 5 lead to the breakpoint's source file; a double click elsewhere opens the
  // Advanced dialog with the grid row as its slot.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (column == 2 || column == 5) RunHandler([this, row] { ShowEntry(row + 1); });
    else showAdvanced_(row);
  });
  breaks_.Changed = [this] { RefreshDebugView(); };
  EnableEditing(false);
  RefreshDebugView();
}

// The model is not owned and can live on, so the callback that captures this window has to be
// taken out.
TDebugFormBreaks::~TDebugFormBreaks() { breaks_.Changed = nullptr; }

// Two actions are captioned "Add"; the search returns the one that adds at the cursor, as it comes
// first. An unknown caption gives nullptr.
QAction* TDebugFormBreaks::ToolAction(const char* caption) const {
  for (QAction* action : {add_, delete_, addAddress_, clearAll_, advanced_})
    if (action->text() == caption) return action;
  return nullptr;
}

void TDebugFormBreaks::RefreshDebugView() {
  const int rows = breaks_.TableRows();
  // With TableRows() at 4 the grid gets 3 rows, and model row 1 goes to grid row 0. The table owns
  // the items it is given and deletes those they replace.
  table_->setRowCount(rows - 1);
  for (int c = 0; c < dbg::TBreakpoints::kColumns; ++c)
    table_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(breaks_.Cell(0, c))));
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < dbg::TBreakpoints::kColumns; ++c)
      table_->setItem(r - 1, c, new QTableWidgetItem(QString::fromLatin1(breaks_.Cell(r, c).c_str())));
}

bool TDebugFormBreaks::ActivateSession() {
  // The hook is optional; when set, the count starts from 0 before the base class activates the
  // window.
  if (breaks_.SetLogBreakpointCount) breaks_.SetLogBreakpointCount(0);
  return TDebugDockForm::ActivateSession();
}

bool TDebugFormBreaks::DeactivateSession() {
  // The model ends its session first, and the base class's answer is returned.
  breaks_.EndSession();
  return TDebugDockForm::DeactivateSession();
}

bool TDebugFormBreaks::LoadWindowSettings(plat::IniFile& ini) {
  breaks_.LoadWindowSettings(ini);
  return true;
}

bool TDebugFormBreaks::SaveWindowSettings(plat::IniFile& ini) {
  breaks_.SaveWindowSettings(ini);
  return true;
}

void TDebugFormBreaks::EnableEditing(bool on) {
  // The model decides which controls are usable for the requested state; Clear All follows the
  // request directly.
  const dbg::TBreakpoints::Controls controls = breaks_.EnableBreakControls(on);
  add_->setEnabled(controls.add);
  delete_->setEnabled(controls.remove);
  advanced_->setEnabled(controls.advanced);
  for (QWidget* widget : {static_cast<QWidget*>(label_), static_cast<QWidget*>(address_)})
    widget->setEnabled(controls.breakAt);
  addAddress_->setEnabled(controls.breakAt);
  clearAll_->setEnabled(on);
}

void TDebugFormBreaks::AddAtCursor() {
  breaks_.AddBreakpointAtLine(documents_.ActiveFile(), documents_.CursorLine());
}

void TDebugFormBreaks::ShowEntry(int row) {
  // The row is a model row, so the heading and rows past the last breakpoint are ignored. A file
  // that is not open in the editor is not opened.
  if (row < 1 || row > breaks_.BreakpointCount()) return;
  const std::string& file = breaks_.GetBreakpoint(row - 1).FileName;
  if (documents_.IsOpen(file)) documents_.Activate(file);
}

}  // namespace dbgqt
