/*
 * Shows a HEX file as an editable table and connects it to the editor's document interface. A cell
 * edit runs from the delegate through HexGridModel::setData into the document model, then back
 * through the edited and OnEdited callbacks to the document's modified flag. TFrmMemory owns the
 * document model and HexGridModel only borrows it, so a load has to switch the pointer before the
 * old model is freed. The document owns the frame but watches it through a QPointer, because a
 * host widget may delete it first.
 */
#include "hex_document.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "document_hooks.h"
#include "file_viewers.h"
#include "memo_widget.h"
#include "utility.h"

namespace tools_qt {

// The document model as the grid's table: Qt row r is the model's row r + 1
// (the model's row 0 is the heading row, shown as the header here).
class HexGridModel : public QAbstractTableModel {
 public:
  explicit HexGridModel(QObject* parent) : QAbstractTableModel(parent) {}
  // The reset pair makes attached views drop their old indexes and row counts, which a new model
  // would make invalid. The pointer is borrowed and must outlive its use here.
  void SetModel(tools::HexDocumentModel* model) {
    beginResetModel();
    model_ = model;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || !model_ ? 0 : model_->RowCount() - 1;
  }
  int columnCount(const QModelIndex& parent) const override {
    // One column more than the data cells: column 0 holds the address.
    return parent.isValid() ? 0 : tools::HexDocumentModel::kCells + 1;
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !model_) return {};
    return QString::fromStdString(model_->Heading(section));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!model_) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    // EditRole gives the same text as DisplayRole, so an editor opens with the cell's present
    // digits.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return QString::fromStdString(model_->CellText(index.row() + 1, index.column()));
  }
  // Cells without data are blank and cannot be edited.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!model_) return Qt::NoItemFlags;
    // The address can be seen but neither selected nor edited.
    if (index.column() == 0) return Qt::ItemIsEnabled;
    if (!model_->CellShown(index.row() + 1, index.column())) return Qt::NoItemFlags;
    const Qt::ItemFlags shown = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return readOnly ? shown : shown | Qt::ItemIsEditable;
  }
  // Returns false without any signal when the model refuses the text, so the edited callback, and
  // with it the modified mark, follows accepted changes only.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || readOnly || !model_) return false;
    if (!model_->SetCellText(index.row() + 1, index.column(), value.toString().toStdString())) return false;
    emit dataChanged(index, index);
    if (edited) edited();
    return true;
  }
  // Two digits for each unit of the layout's size: size 2 allows 4 digits.
  int Digits() const { return model_ ? 2 * model_->Layout().size : 2; }
  bool readOnly = false;
  std::function<void()> edited;

 private:
  tools::HexDocumentModel* model_ = nullptr;
};

namespace {

// Cells take hexadecimal digits only, as many as the cell holds.
class HexCellDelegate : public QStyledItemDelegate {
 public:
  HexCellDelegate(QObject* parent, const HexGridModel& model) : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    // The width is asked for each time an editor opens, so a file loaded later with another layout
    // gets its own limit. Size 2 gives the pattern [0-9A-Fa-f]{1,4}.
    const QString pattern = QString("[0-9A-Fa-f]{1,%1}").arg(model_.Digits());
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    edit->setAlignment(Qt::AlignCenter);
    return edit;
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // The cast relies on createEditor above, which makes a QLineEdit for every cell.
    model->setData(index, static_cast<QLineEdit*>(editor)->text().toUpper(), Qt::EditRole);
  }

 private:
  const HexGridModel& model_;
};

}  // namespace

// ---- the grid

TFrmMemory::TFrmMemory(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<tools::HexDocumentModel>(tools::LayoutOfFamily(-1))) {
  setObjectName("HexfileViewer");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new QTableView(this);
  grid_->setObjectName("DataGrid");
  gridModel_ = new HexGridModel(this);
  gridModel_->SetModel(model_.get());
  // OnEdited is looked up at the time of the edit, so the owner can set it after construction.
  gridModel_->edited = [this] {
    if (OnEdited) OnEdited();
  };
  grid_->setModel(gridModel_);
  grid_->setItemDelegate(new HexCellDelegate(grid_, *gridModel_));
  grid_->verticalHeader()->hide();
  // Every column gets an equal share of the width.
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setFont(QFont("Monospace"));
  // The filter sees key presses before the table does, which lets it stop one that would open an
  // editor.
  grid_->installEventFilter(this);
  layout->addWidget(grid_);
}

TFrmMemory::~TFrmMemory() = default;

bool TFrmMemory::LoadHexFile(const std::string& path, tools::CellLayout layout, std::string& error) {
  // The file is read into a separate model, so a failed load leaves the present grid and its data
  // as they were.
  auto model = std::make_unique<tools::HexDocumentModel>(layout);
  if (!tools::LoadHexDocument(*model, path, error)) return false;
  setUpdatesEnabled(false);
  // Must come before the move below: assigning model_ frees the old model, which the grid would
  // otherwise still point to.
  gridModel_->SetModel(model.get());
  model_ = std::move(model);
  setUpdatesEnabled(true);
  return true;
}

bool TFrmMemory::SaveHexFile(const std::string& path, std::string& error) {
  return tools::SaveHexDocument(*model_, path, error);
}

void TFrmMemory::SetReadOnly(bool on) { gridModel_->readOnly = on; }

bool TFrmMemory::eventFilter(QObject* watched, QEvent* event) {
  if (watched != grid_ || event->type() != QEvent::KeyPress || !gridModel_->readOnly) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Printable text without Ctrl counts as typing, so Ctrl+C and the arrow keys pass through to the
  // table. Delete, Backspace and F2 carry no printable text and are tested by key code.
  const bool typed = !key->text().isEmpty() && key->text()[0].isPrint() && !(key->modifiers() & Qt::ControlModifier);
  if (!typed && key->key() != Qt::Key_Delete && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_F2)
    return false;
  editor_qt::ShowReadOnlyNotice(*grid_->viewport(), grid_->visualRect(grid_->currentIndex()).bottomLeft());
  // Swallows the key, so the table does not handle it after the notice.
  return true;
}

// ---- the document

TEditorFileHex::TEditorFileHex(editor::OwnerNotify notify)
    : editor::TeditorfileBase(std::move(notify)), frame_(new TFrmMemory) {
  // The frame starts without a parent and hidden, until a host takes it through DocumentWidget().
  frame_->hide();
  frame_->OnEdited = [this] { SetModified(true); };
}

// The QPointer is null when a parent has already deleted the frame, and deleting null does
// nothing. Deleting the frame here also ends its callback, which captures this document.
TEditorFileHex::~TEditorFileHex() { delete frame_.data(); }

// Asks the cell model, not the base class; without a frame there is nothing to save and the answer
// is false.
bool TEditorFileHex::IsModified() { return frame_ && frame_->Model().Modified(); }

void TEditorFileHex::SetReadOnly(bool on) {
  editor::TeditorfileBase::SetReadOnly(on);
  if (frame_) frame_->SetReadOnly(on);
}

bool TEditorFileHex::LoadFromFile(const std::string& name, std::string& error) {
  editor::TeditorfileBase::LoadFromFile(name, error);
  // Without a hook the family is -1, the same value the empty grid is built with.
  const int family = editor::Hooks().CompilerFamily ? editor::Hooks().CompilerFamily() : -1;
  if (!frame_ || !frame_->LoadHexFile(FullName, tools::LayoutOfFamily(family), error)) return false;
  UpdateTabCaption();
  return true;
}

void TEditorFileHex::SetFocus() {
  if (frame_ && frame_->isVisible()) frame_->DataGrid().setFocus();
}

bool TEditorFileHex::Save() {
  if (!frame_) return false;
  // The backup has to precede the write, which replaces the file's contents. The stamp and caption
  // are refreshed only once the write has succeeded.
  BackupBeforeSave();
  std::string error;
  if (!frame_->SaveHexFile(FullName, error)) {
    kx::ShowErrorDialog(error);
    return false;
  }
  RefreshFileStamp();
  UpdateTabCaption();
  return true;
}

void RegisterHexFileViewer() {
  editor::RegisterFileViewer(
      {"TEditorFileHex",
       [](editor::OwnerNotify notify) -> editor::TeditorfileBase* { return new TEditorFileHex(std::move(notify)); }},
      ".HEX", editor::MatchKind::Extension);
}

}  // namespace tools_qt
