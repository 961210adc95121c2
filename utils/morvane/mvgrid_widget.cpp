/*
 * Shows a Grid as a tree and carries edits back to it. Each tree item stores its grid item number
 * under kItemRole, which ties the delegate, the view and the model together. Lists, numbers and
 * texts are edited through GridDelegate, checks through OnItemChanged, and both end in
 * RefreshValues, so the screen shows what the model accepted. The flag filling_ keeps the view's
 * own updates from being taken for input.
 */
#include "mvgrid_widget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "mvqt.h"
#include "utility.h"

namespace mv {

namespace {

constexpr int kItemRole = Qt::UserRole + 1;

// The editor of the value column: a choice box for lists, a line with a
// validator for numbers and texts; checks are toggled in place.
class GridDelegate : public QStyledItemDelegate {
 public:
  // The view becomes the parent and so deletes the delegate; setItemDelegate takes no ownership.
  explicit GridDelegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}

  // A null result means the cell gets no editor: the caption column, sections and checks.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const GridItem* item = Item(index);
    if (!item || index.column() != 1) return nullptr;
    switch (item->kind) {
      case GridKind::List: {
        auto* box = new QComboBox(parent);
        for (const std::string& e : item->entries) box->addItem(Latin1(e));
        return box;
      }
      case GridKind::Integer:
      case GridKind::Hex:
      case GridKind::Text: {
        auto* line = new QLineEdit(parent);
        if (item->kind == GridKind::Text) line->setMaxLength(int(item->maximum));
        else
          line->setValidator(new QRegularExpressionValidator(
              QRegularExpression(item->kind == GridKind::Hex ? "-?[0-9A-Fa-f]{0,8}" : "-?[0-9]{0,10}"), line));
        return line;
      }
      default: return nullptr;
    }
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const GridItem* item = Item(index);
    if (!item) return;
    if (auto* box = dynamic_cast<QComboBox*>(editor)) box->setCurrentIndex(int(item->value));
    if (auto* line = dynamic_cast<QLineEdit*>(editor))
      line->setText(Latin1(view_->model()->ShownText(index.data(kItemRole).toInt())));
  }
  // Latin-1 makes one byte of each character, so the model's length check counts the same units as
  // the editor's limit. After a refusal RefreshValues puts the unchanged model value back in the
  // cell.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const int n = index.data(kItemRole).toInt();
    std::string error;
    if (auto* box = dynamic_cast<QComboBox*>(editor)) view_->model()->SetListIndex(n, box->currentIndex());
    if (auto* line = dynamic_cast<QLineEdit*>(editor))
      if (!view_->model()->SetShownText(n, line->text().toLatin1().toStdString(), error)) kx::ShowErrorDialog(error);
    view_->RefreshValues();
  }

 private:
  // Gives null when the index has no number, no grid is shown, or the number lies past the model's
  // rows, as it can after the grid was refilled with fewer.
  const GridItem* Item(const QModelIndex& index) const {
    const QVariant v = index.data(kItemRole);
    if (!v.isValid() || !view_->model()) return nullptr;
    const int n = v.toInt();
    return n >= 0 && size_t(n) < view_->model()->Items().size() ? &view_->model()->Item(n) : nullptr;
  }
  GridView* view_;
};

}  // namespace

GridView::GridView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(2);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setAlternatingRowColors(true);
  setItemDelegate(new GridDelegate(this));
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setColumnWidth(0, 155);
  setColumnWidth(1, 115);
  connect(this, &QTreeWidget::itemChanged, this, &GridView::OnItemChanged);
}

// Keeps the pointer without owning it, so the grid must outlive its display here; null empties the
// view.
void GridView::Show(Grid* grid) {
  grid_ = grid;
  Rebuild();
}

void GridView::Rebuild() {
  // Setting texts and flags emits itemChanged, which OnItemChanged must ignore while the rows are
  // built.
  filling_ = true;
  clear();
  items_.clear();
  if (grid_) {
    for (size_t i = 0; i < grid_->Items().size(); ++i) {
      const GridItem& g = grid_->Items()[i];
      // A section is added before its rows, so its tree item already stands in items_ at the same
      // index as in the grid.
      QTreeWidgetItem* item = g.parent >= 0 ? new QTreeWidgetItem(items_[size_t(g.parent)])
                                            : new QTreeWidgetItem(this);
      item->setText(0, Latin1(g.caption));
      item->setData(1, kItemRole, int(i));
      item->setData(0, kItemRole, int(i));
      if (g.kind == GridKind::Section) {
        // Spanning works only once the item is in the tree, which its constructor has done above.
        item->setFirstColumnSpanned(true);
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
      } else {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (g.kind == GridKind::Logical) item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      }
      items_.push_back(item);
    }
    // Must be set before RefreshValues below, which would otherwise see a different count and call
    // Rebuild again without end.
    builtCount_ = grid_->Items().size();
  }
  expandAll();
  filling_ = false;
  RefreshValues();
}

void GridView::RefreshValues() {
  if (!grid_) return;
  // Only the count is compared: rows exchanged for the same number of others need Show to get
  // their captions and flags.
  if (grid_->Items().size() != builtCount_) return Rebuild();
  filling_ = true;
  for (size_t i = 0; i < items_.size(); ++i) {
    const GridItem& g = grid_->Items()[i];
    if (g.kind == GridKind::Section) continue;
    if (g.kind == GridKind::Logical) items_[i]->setCheckState(1, g.value ? Qt::Checked : Qt::Unchecked);
    items_[i]->setText(1, Latin1(grid_->ShownText(int(i))));
  }
  filling_ = false;
}

void GridView::OnItemChanged(QTreeWidgetItem* item, int column) {
  // Without the filling_ test the setCheckState in RefreshValues would lead back here.
  if (filling_ || !grid_ || column != 1) return;
  const int n = GridItemOf(item);
  if (n >= 0 && grid_->Item(n).kind == GridKind::Logical) {
    grid_->SetLogical(n, item->checkState(1) == Qt::Checked);
    RefreshValues();
  }
}

QTreeWidgetItem* GridView::ItemOf(int n) const {
  return n >= 0 && size_t(n) < items_.size() ? items_[size_t(n)] : nullptr;
}

int GridView::GridItemOf(const QTreeWidgetItem* item) const {
  return item ? item->data(0, kItemRole).toInt() : -1;
}

}  // namespace mv
