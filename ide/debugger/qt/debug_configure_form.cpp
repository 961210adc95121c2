/*
 * Builds the debugger settings page: a debugger picker, a two-column property grid, profile and
 * session buttons, and a hint box. The widgets hold no settings of their own; user actions go to
 * model_, and the model's Changed callback runs ShowModel, which copies the model's state back
 * into the widgets. Grid rows and the model's items share one order, so a row number serves as the
 * item index throughout. The filling_ flag separates selection changes made by a refresh from
 * those made by the user.
 */
#include "debug_configure_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "utility.h"

namespace dbgqt {

namespace {

// Latin-1 maps each byte to one character, so model strings survive the trip to the widgets and
// back through Bytes unchanged. Typed characters outside Latin-1 have no byte to map to and are
// lost in Bytes.
QString Text(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }

const QColor kValueColour(0, 0, 128);  // navy

// The value column's editors by the item's kind; read-only items have none.
class OptionDelegate : public QStyledItemDelegate {
 public:
  OptionDelegate(dbg::TDebugConfigure& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // The item pointer leads into the model's own list, so it is used at once and not kept; a
    // change to that list could leave it dangling.
    const dbg::OptionItem* item = ItemAt(index);
    if (!item || item->readOnly) return nullptr;
    // Kind 'B' offers True and False followed by any choices the item has, 'L' offers its choices
    // alone, and 'I' is a line that takes integers only. Other kinds get a free text line.
    if (item->kind == 'B' || item->kind == 'L') {
      auto* box = new QComboBox(parent);
      if (item->kind == 'B') box->addItems({"True", "False"});
      for (const std::string& choice : item->choices) box->addItem(Text(choice));
      return box;
    }
    auto* line = new QLineEdit(parent);
    if (item->kind == 'I') line->setValidator(new QIntValidator(line));
    return line;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString value = index.data().toString();
    // The box is not editable, so the text must match an entry exactly, case included; with no
    // match the box stays on its first entry.
    if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentText(value);
    else if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(value);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    QString value;
    if (auto* box = qobject_cast<QComboBox*>(editor)) value = box->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor)) value = line->text();
    // Editors open as the user merely moves through the rows, and closing one commits it, so an
    // unchanged value must not count as an edit. The new value goes to the model rather than into
    // the cell; the cell's text is written by FillGrid.
    if (value != index.data().toString()) model_.ChangeItem(index.row(), Bytes(value));
  }

 private:
  const dbg::OptionItem* ItemAt(const QModelIndex& index) const {
    // The editable flag covers a whole row, so the caption column has to be refused here. The
    // range check covers a row that the model's list no longer has.
    if (index.column() != 1 || index.row() < 0 || index.row() >= int(model_.Items().size())) return nullptr;
    return &model_.Items()[size_t(index.row())];
  }
  dbg::TDebugConfigure& model_;
};

// If the icon theme lacks the named icon, the button shows no picture, but its text still labels
// it.
QToolButton* ToolButton(const char* name, const char* icon, const char* text, const char* hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setIcon(QIcon::fromTheme(icon));
  button->setText(text);
  button->setToolTip(hint);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

}  // namespace

TDebugFormConfigure::TDebugFormConfigure(IDebugWindowHost& host)
    : TDebugDockForm("Debug Configure", "TDebugFormConfigure", host), model_(host.Session()) {
  auto* panel = new QWidget(this);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 4, 4, 4);
  debugger_ = new QComboBox(panel);
  debugger_->setObjectName("cfdebugger");
  layout->addWidget(debugger_);

  auto* buttons = new QHBoxLayout;
  reload_ = ToolButton("reloadbut", "view-refresh", "Reload", "Reload target firmware", panel);
  loadProfile_ = ToolButton("loadbtn", "document-open", "Load", "Load profile of all debugger settings", panel);
  saveProfile_ = ToolButton("saveprbtn", "document-save", "Save", "Save profile of all debugger settings", panel);
  config_ = ToolButton("configbtn", "preferences-system", "ICD", "Run ICD Program", panel);
  apply_ = new QPushButton("Apply", panel);
  apply_->setObjectName("cfapply");
  abort_ = new QPushButton("Abort", panel);
  abort_->setObjectName("cfabort");
  for (QWidget* b : std::initializer_list<QWidget*>{reload_, loadProfile_, saveProfile_, config_})
    buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  buttons->addWidget(abort_);
  layout->addLayout(buttons);

  params_ = new QTreeWidget(panel);
  params_->setObjectName("cfparams");
  params_->setColumnCount(2);
  params_->setHeaderLabels({"Property", "Value"});
  params_->setRootIsDecorated(false);
  params_->setAlternatingRowColors(true);
  params_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  params_->setItemDelegate(new OptionDelegate(model_, params_));
  params_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  layout->addWidget(params_, 1);

  hint_ = new QPlainTextEdit(panel);
  hint_->setObjectName("cfhint");
  hint_->setReadOnly(true);
  // Room for three lines of text plus 12 pixels for frame and margins: a line spacing of 16 gives
  // a maximum height of 60.
  hint_->setMaximumHeight(hint_->fontMetrics().lineSpacing() * 3 + 12);
  layout->addWidget(hint_);
  setWidget(panel);

  // The activated signal comes from user choices only, so the clear and setCurrentIndex calls in
  // ShowModel do not come back here as a change of debugger.
  connect(debugger_, &QComboBox::activated, this,
          [this](int index) { RunHandler([&] { model_.DebuggerChanged(index); }); });
  // This signal also fires for changes made in code, hence the test of filling_. With no current
  // row the model is told -1.
  connect(params_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!filling_) model_.SelectItem(item ? params_->indexOfTopLevelItem(item) : -1);
  });
  connect(reload_, &QToolButton::clicked, this, [this] { RunHandler([this] { model_.Reload(); }); });
  connect(loadProfile_, &QToolButton::clicked, this, [this] { ProfileButtonClick(false); });
  connect(saveProfile_, &QToolButton::clicked, this, [this] { ProfileButtonClick(true); });
  connect(config_, &QToolButton::clicked, this, [this] { RunHandler([this] { model_.RunIcdProgram(); }); });
  connect(apply_, &QPushButton::clicked, this, [this] { RunHandler([this] { model_.SaveOptions(); }); });
  connect(abort_, &QPushButton::clicked, this, [this] { RunHandler([this] { model_.Abort(); }); });
  // Hooked up last because ShowModel touches every widget created above. The callback holds this
  // form's pointer, so it must not be called once the form is gone.
  model_.Changed = [this] { ShowModel(); };
  ShowModel();
}

void TDebugFormConfigure::ShowModel() {
  // Clearing the grid or its current row below emits currentItemChanged; without the flag that
  // would reach SelectItem and overwrite the model's selection in the middle of a refresh.
  filling_ = true;
  QStringList names;
  for (const std::string& n : model_.DebuggerNames()) names << Text(n);
  QStringList shown;
  for (int i = 0; i < debugger_->count(); ++i) shown << debugger_->itemText(i);
  // The list is refilled only when the names differ, and before the index is set, since the index
  // counts into the new list. An index of -1 leaves the box blank.
  if (names != shown) {
    debugger_->clear();
    debugger_->addItems(names);
  }
  debugger_->setCurrentIndex(model_.SelectedDebugger());
  FillGrid();
  hint_->setPlainText(Text(model_.Hint()));
  debugger_->setEnabled(model_.DebuggerBoxEnabled());
  params_->setEnabled(model_.GridEnabled());
  reload_->setEnabled(model_.SessionButtonsEnabled());
  config_->setEnabled(model_.SessionButtonsEnabled());
  loadProfile_->setEnabled(model_.ProfileButtonsEnabled());
  saveProfile_->setEnabled(model_.ProfileButtonsEnabled());
  apply_->setEnabled(model_.ApplyEnabled());
  abort_->setEnabled(model_.AbortEnabled());
  filling_ = false;
}

void TDebugFormConfigure::FillGrid() {
  const auto& items = model_.Items();
  // Rows are kept while the captions match in number and order, so a mere change of values does
  // not destroy the current row or an open editor. A differing count ends the comparison before
  // any row is fetched, so topLevelItem is not asked for a row that does not exist.
  bool sameRows = params_->topLevelItemCount() == int(items.size());
  for (size_t i = 0; sameRows && i < items.size(); ++i)
    sameRows = params_->topLevelItem(int(i))->text(0) == Text(items[i].caption);
  if (!sameRows) {
    params_->clear();
    for (const dbg::OptionItem& item : items) {
      auto* row = new QTreeWidgetItem(params_, {Text(item.caption), QString()});
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (!item.readOnly) flags |= Qt::ItemIsEditable;
      row->setFlags(flags);
    }
  }
  const QPalette& palette = params_->palette();
  const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
  for (size_t i = 0; i < items.size(); ++i) {
    QTreeWidgetItem* row = params_->topLevelItem(int(i));
    row->setText(1, Text(items[i].value));
    // Both colours are set on every refresh because a row that is kept would otherwise hold on to
    // the grey, or the normal colour, of the previous state.
    row->setForeground(0, model_.GridGreyed() ? grey : palette.color(QPalette::Active, QPalette::WindowText));
    row->setForeground(1, model_.GridGreyed() ? grey : kValueColour);
  }
  // Only the absence of a selection is carried from the model to the grid. When the model has a
  // selected item, the grid's current row is left as it is.
  if (model_.SelectedItem() < 0) {
    params_->setCurrentItem(nullptr);
    params_->clearSelection();
    if (model_.GridGreyed()) params_->clearFocus();
  }
}

void TDebugFormConfigure::ProfileButtonClick(bool save) {
  kx::FileDialogRequest request;
  request.save = save;
  request.title = save ? "Save Debug Profile" : "Load Debug Profile";
  request.filter = "Debug Profiles|*.dbg";
  const std::string folder = kx::GetDebuggerProfilesDir();
  // Saving needs the folder to exist; loading leaves the disk untouched. The dialog starts from
  // this folder in both cases.
  if (save) plat::CreateDirectories(folder);
  request.fileName = folder;
  std::string path = folder;
  if (!kx::AskFileName(request, path) || path.empty()) return;
  // Only the file name is searched for a dot, so dots in folder names do not matter. "fast"
  // becomes "fast.dbg", while "fast.v2" counts as having an extension and stays as typed.
  if (plat::NameOf(path).find('.') == std::string::npos) path += ".dbg";
  // The lambda captures path and save by reference, so RunHandler has to call it before returning.
  RunHandler([&] { save ? model_.SaveProfile(path) : model_.LoadProfile(path); });
}

// The dock form's own activation comes first, then the model's. The result is true regardless of
// what either call did.
bool TDebugFormConfigure::ActivateSession() {
  TDebugDockForm::ActivateSession();
  model_.ActivateSession();
  return true;
}

bool TDebugFormConfigure::DeactivateSession() {
  TDebugDockForm::ActivateSession();
  model_.DeactivateSession();
  return true;
}

}  // namespace dbgqt
