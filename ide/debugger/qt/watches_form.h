#pragma once
// "Watches": the watch expressions and their values at the last stop, in a
// table whose last row takes a new expression; the "Watch entry" dialog
// adds and edits them.
#include <QStyledItemDelegate>
#include <functional>

#include "debug_dock_form.h"
#include "expression_eval.h"
#include "watch_list.h"

class QMenu;
class QPushButton;
class QTableWidget;

namespace dbgqt {

// The table's cells: text cut into lines by character count (the value
// cells' long texts), lines below the cell cut off.
class TVixTCString : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool UseWordBreak = true;
  int Margin = 4;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TDebugFormWatches : public TDebugDockForm {
 public:
  TDebugFormWatches(dbg::TWatchList& list, dbg::IEvaluationScope& scope, IDebugWindowHost& host);

  // The editor cursor's file index and line when its file belongs to the
  // session; false otherwise (the dialog then lists every function's locals).
  std::function<bool(int& fileIndex, int& line)> EditorPosition;

  void RefreshDebugView() override { EvaluateWatches(); }
  bool ActivateSession() override;
  bool DeactivateSession() override;
  bool LoadWindowSettings(plat::IniFile& ini) override;
  bool SaveWindowSettings(plat::IniFile& ini) override;
  void EnableEditing(bool on) override { EnableWatchControls(on); }

  void EvaluateWatches();
  void AddWatch();
  void EditWatch();
  void AddWatchText(const std::string& text);
  void DeleteActiveWatch();
  void DeleteAllWatches();
  void EnableWatchControls(bool enabled);
  int WatchCount() const { return list_.WatchCount(); }
  const dbg::TWatchElement& GetWatchElement(int index) const { return list_.GetWatchElement(index); }

  QTableWidget* watchtable() const { return table_; }
  QMenu* PopupMenu() const { return menu_; }
  // Prepares the context menu for a click at a viewport point (over a data
  // cell: that cell active, every item shown).
  void PrepareMenu(const QPoint& at);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowList();
  void CellChanged(int row, int column);
  // The dialog on the entry text; false when cancelled.
  bool RunDialog(bool edit, std::string& text);
  int ActiveIndex() const;

  dbg::TWatchList& list_;
  dbg::IEvaluationScope& scope_;
  QTableWidget* table_;
  QPushButton* add_;
  QPushButton* delete_;
  QMenu* menu_;
  QAction* editAction_;
  QAction* deleteAction_;
  QAction* copyExpression_;
  QAction* copyValue_;
  bool filling_ = false;
};

}  // namespace dbgqt
