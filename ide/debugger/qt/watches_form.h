#pragma once
// "Watches": the watch expressions and their values at the last stop, in a
// table whose last row takes a new expression; the "Watch entry" dialog
// adds and edits them.
#include <QHash>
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
// cells' long texts), lines below the cell cut off. A text's lines are cut
// once for each width and font and kept for painting.
class TVixTCString : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool UseWordBreak = true;
  int Margin = 4;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The height a cell `width` wide needs to show all of `text` in `font`,
  // margins included (one line for an empty text).
  int TextHeight(const QFont& font, const QString& text, int width) const;
  // Keeps the lines of the texts measured from now on and of those measured
  // since the last call; forgets the rest.
  void BeginMeasuring();

 private:
  // A text's lines at a width, with the font they were cut in.
  using TWrapKey = std::pair<int, QString>;
  struct TWrappedText {
    QString font;
    std::vector<QString> lines;
  };
  const std::vector<QString>& Lines(const QFont& font, const QString& text, int width) const;

  mutable QHash<TWrapKey, TWrappedText> wrapped_;
  mutable QHash<TWrapKey, TWrappedText> previous_;
};

class TDebugFormWatches : public TDebugDockForm {
 public:
  TDebugFormWatches(dbg::TWatchList& list, dbg::IEvaluationScope& scope, IDebugWindowHost& host);

  // The editor cursor's file index and line when its file belongs to the
  // session; false otherwise (the dialog then lists every function's locals).
  std::function<bool(int& fileIndex, int& line)> EditorPosition;

  void RefreshDebugView() override { EvaluateWatches(); }
  bool ReadsHaltSnapshot() const override { return list_.WatchCount() > 0; }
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
  // Each row as tall as the tallest of its cells' texts needs, at least the
  // default row height; run when the texts change or a column is resized.
  void FitRowHeights();
  // FitRowHeights once the events at hand are done (a column resize
  // reports each column it changes).
  void FitRowHeightsLater();
  void CellChanged(int row, int column);
  // The dialog on the entry text; false when cancelled.
  bool RunDialog(bool edit, std::string& text);
  int ActiveIndex() const;

  dbg::TWatchList& list_;
  dbg::IEvaluationScope& scope_;
  QTableWidget* table_;
  TVixTCString* cell_;
  QPushButton* add_;
  QPushButton* delete_;
  QMenu* menu_;
  QAction* editAction_;
  QAction* deleteAction_;
  QAction* copyExpression_;
  QAction* copyValue_;
  bool filling_ = false;
  bool fitPending_ = false;
};

}  // namespace dbgqt
