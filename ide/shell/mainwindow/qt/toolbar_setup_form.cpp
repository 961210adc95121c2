/*
 * Runs the toolbar setup dialog and the toolbar and shortcut operations behind it. Toolbar work is
 * a round trip: StateOf reads a live QToolBar into a plain item list, the shell functions change
 * that list, and Apply writes it back to the widget. Shortcuts go round in the same way, from
 * ToolActions through keyActions_ and the keyboard page, then back into the action set by
 * TakeShortcuts. RegisterToolbars has to run before the menu entries, the reset and the shortcut
 * loading, because it fills toolbars_ and sets the desktop file name. The keyboard page answers
 * nothing until LoadShortcutsAndCategories has created keyboard_.
 */
#include "toolbar_setup_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "caption_button.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "utility.h"

namespace shell_qt {

namespace {

// The shell side holds names and captions as byte strings and Qt holds them as QString; these two
// helpers are the crossing point. A character outside Latin-1 cannot be carried back by
// Latin1Text.
QString Latin1(const std::string& s) { return QString::fromLatin1(s.c_str()); }
std::string Latin1Text(const QString& s) { return s.toLatin1().toStdString(); }
// Strips the mnemonic marks, so "Save &As" gives "Save As". ListCommands and ApplyCommandChecks
// must both use it, since the second finds rows by the text the first wrote.
std::string NoAmpersand(const std::string& s) { return plat::ReplaceAll(s, "&", ""); }

// A caption whose "&" marks the key that moves to `buddy`.
QLabel* Label(const char* caption, QWidget* buddy) {
  // The label is created without a parent; the layout it is added to gives it one, and with it an
  // owner.
  auto* label = new QLabel(caption);
  label->setBuddy(buddy);
  return label;
}

// Our customizer: the commands with a picture on the left, the toolbar's
// entries on the right; entries are action names or the separator mark.
bool RunCustomizer(QWidget* parent, const std::vector<shell::ToolAction>& actions, const QString& title,
                   std::vector<std::string>& entries, const std::function<QIcon(const std::string&)>& iconOf) {
  // The dialog lives on the stack and runs modally, so the lambdas below may hold references to
  // the arguments. The widgets made without a parent are taken over by the dialog through its
  // layouts.
  QDialog dialog(parent);
  dialog.setWindowTitle("Customize " + title);
  auto* grid = new QGridLayout(&dialog);
  auto* commands = new QListWidget;
  auto* items = new QListWidget;
  for (const shell::ToolAction& a : actions) {
    if (!a.hasImage) continue;
    auto* row = new QListWidgetItem(iconOf(a.name), Latin1(shell::CustomizerCaption(a.caption)), commands);
    // The row shows a caption, but the action name travels in UserRole; that is what Add copies
    // and what is read back on OK.
    row->setData(Qt::UserRole, Latin1(a.name));
    row->setToolTip(Latin1(a.hint));
  }
  auto addEntry = [items, &actions, &iconOf](const std::string& entry) {
    // An entry with no matching action, such as the separator mark, is drawn as dashes. Its own
    // text still goes into UserRole, so it comes back unchanged on OK.
    const int a = shell::FindToolAction(actions, entry);
    auto* row =
        a < 0 ? new QListWidgetItem("----------", items)
              : new QListWidgetItem(iconOf(entry), Latin1(shell::CustomizerCaption(actions[size_t(a)].caption)), items);
    row->setData(Qt::UserRole, Latin1(entry));
  };
  for (const std::string& e : entries) addEntry(e);
  auto* buttons = new QVBoxLayout;
  auto button = [&dialog, buttons](const char* caption, auto handler) {
    auto* b = new QPushButton(caption);
    buttons->addWidget(b);
    QObject::connect(b, &QPushButton::clicked, &dialog, handler);
  };
  button("&Add >", [commands, addEntry] {
    if (commands->currentItem()) addEntry(Latin1Text(commands->currentItem()->data(Qt::UserRole).toString()));
  });
  button("&Separator >", [addEntry] { addEntry(shell::kToolbarSeparator); });
  // Deleting a list item also takes it out of its list, and with no current row this deletes a
  // null pointer, which does nothing.
  button("< &Remove", [items] { delete items->currentItem(); });
  auto move = [items](int by) {
    const int row = items->currentRow();
    // Both ends are checked before the item is taken out. With four rows, moving row 2 down takes
    // it out, leaving three, and inserts it at 3, the new end; moving row 3 down is refused.
    if (row < 0 || row + by < 0 || row + by >= items->count()) return;
    items->insertItem(row + by, items->takeItem(row));
    items->setCurrentRow(row + by);
  };
  button("&Up", [move] { move(-1); });
  button("&Down", [move] { move(1); });
  buttons->addStretch();
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  grid->addWidget(new QLabel("Commands:"), 0, 0);
  grid->addWidget(new QLabel("Toolbar:"), 0, 2);
  grid->addWidget(commands, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->addWidget(items, 1, 2);
  grid->addWidget(box, 2, 0, 1, 3);
  // Cancel returns before entries is touched, so the caller's list changes only on OK.
  if (dialog.exec() != QDialog::Accepted) return false;
  entries.clear();
  for (int i = 0; i < items->count(); ++i) entries.push_back(Latin1Text(items->item(i)->data(Qt::UserRole).toString()));
  return true;
}

}  // namespace

// `qaction` maps an index in the action set to the QAction shared with the main window. The form
// does not create those actions, so Apply must never delete them.
TFrmToolBar::TFrmToolBar(shell::ActionSet& actions, std::function<QAction*(int)> qaction, QWidget* parent)
    : QDialog(parent), actions_(actions), qaction_(std::move(qaction)) {
  setObjectName("FrmToolBar");
  setWindowTitle("Toolbar Setup ");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  auto* toolbarsPage = new QWidget;
  auto* keyboardPage = new QWidget;
  pages_->addTab(toolbarsPage, "Toolbars");
  pages_->addTab(keyboardPage, "Keyboard");
  layout->addWidget(pages_);
  BuildToolbarsPage(toolbarsPage);
  BuildKeyboardPage(keyboardPage);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel("User Toolbar Name"));
  userName_ = new QLineEdit("User Toolbar");
  userName_->setObjectName("UserToolBarname");
  bottom->addWidget(userName_);
  bottom->addStretch();
  auto* defaults = new QPushButton("Defaults");
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  bottom->addWidget(defaults);
  bottom->addWidget(ok);
  layout->addLayout(bottom);
  connect(ok, &QPushButton::clicked, this, &TFrmToolBar::accept);
  AddHelpButton(*this, 20401);
  layout->setContentsMargins(8, 24, 8, 8);
  // The command list is filled again after the reset. Otherwise its old ticks would stay on
  // screen, and OK would apply them over the restored defaults.
  connect(defaults, &QPushButton::clicked, this, [this] {
    ResetToolbars();
    RefreshToolbarChecks();
    ListCommands(selected_);
    raise();
  });
}

TFrmToolBar::~TFrmToolBar() = default;

void TFrmToolBar::BuildToolbarsPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  toolbarList_ = new QListWidget;
  toolbarList_->setObjectName("ToolbarsList");
  commandList_ = new QListWidget;
  commandList_->setObjectName("CommandsList");
  description_ = new QPlainTextEdit;
  description_->setReadOnly(true);
  description_->setMaximumHeight(60);
  auto* customize = new QPushButton("Customize");
  largeIcons_ = new QCheckBox("Use Large Icons");
  largeIcons_->hide();
  grid->addWidget(Label("&Toolbars:", toolbarList_), 0, 0);
  grid->addWidget(Label("&Commands:", commandList_), 0, 1);
  grid->addWidget(toolbarList_, 1, 0);
  grid->addWidget(commandList_, 1, 1);
  grid->addWidget(new QLabel("Description:"), 2, 0);
  grid->addWidget(description_, 3, 0, 1, 2);
  grid->addWidget(customize, 4, 0);
  grid->addWidget(largeIcons_, 4, 1);
  // The ticks belong to the toolbar being left, so they are applied before ListCommands clears
  // them. A selected_ of -1 passes through harmlessly, because ApplyCommandChecks ignores an index
  // out of range.
  connect(toolbarList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row == selected_) return;
    ApplyCommandChecks(selected_);
    selected_ = row;
    ListCommands(row);
  });
  // The tool tip of a command row doubles as the description text; with no current row the
  // description is emptied.
  connect(commandList_, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* item) { description_->setPlainText(item ? item->toolTip() : QString()); });
  connect(customize, &QPushButton::clicked, this, [this] {
    if (selected_ < 0) return;
    CustomizeToolbar(*toolbars_[size_t(selected_)].toolbar);
    ListCommands(selected_);
  });
}

void TFrmToolBar::BuildKeyboardPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  categories_ = new QComboBox;
  keyCommands_ = new QListWidget;
  keyList_ = new QListWidget;
  hotKey_ = new QKeySequenceEdit;
  assign_ = new QPushButton("&Assign");
  remove_ = new QPushButton("&Remove");
  auto* resetAll = new QPushButton("Re&set All");
  resetAll->setEnabled(false);
  assign_->setEnabled(false);
  remove_->setEnabled(false);
  grid->addWidget(Label("&Category:", categories_), 0, 0);
  grid->addWidget(categories_, 1, 0);
  grid->addWidget(Label("C&ommands:", keyCommands_), 2, 0);
  grid->addWidget(keyCommands_, 3, 0, 4, 1);
  grid->addWidget(Label("C&urrent Key(s):", keyList_), 0, 1);
  grid->addWidget(keyList_, 1, 1, 3, 1);
  grid->addWidget(Label("Press &new shorcut key:", hotKey_), 4, 1);
  grid->addWidget(hotKey_, 5, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(assign_);
  row->addWidget(remove_);
  row->addWidget(resetAll);
  grid->addLayout(row, 6, 1);
  // The handlers on this page return early while keyboard_ is null, because the widgets exist from
  // construction but the page model is made later.
  connect(categories_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!keyboard_) return;
    keyboard_->SelectCategory(index);
    keyCommands_->clear();
    for (const std::string& c : keyboard_->CommandCaptions()) keyCommands_->addItem(Latin1(c));
    // A new category starts with no command chosen. This has to come before RefreshKeys, which
    // takes the key list and both button states from the model's selection.
    keyboard_->SelectCommand(-1);
    RefreshKeys();
  });
  connect(keyCommands_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!keyboard_) return;
    keyboard_->SelectCommand(row);
    RefreshKeys();
  });
  connect(keyList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!keyboard_ || row < 0) return;
    keyboard_->SelectKey(row);
    remove_->setEnabled(keyboard_->RemoveEnabled());
  });
  connect(hotKey_, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& key) {
    if (!keyboard_) return;
    // toString gives the portable form of the key, such as "Ctrl+S", whatever the interface
    // language. Whether it may be assigned is the model's decision, asked for straight afterwards.
    keyboard_->SetHotKey(Latin1Text(key.toString()));
    assign_->setEnabled(keyboard_->AssignEnabled());
  });
  // Assign and Remove share one path: change the model, copy keyActions_ into the action set,
  // redraw the keys, then tell the owner. The owner's callback rebuilds the live shortcuts, so the
  // copy must come before it.
  auto changed = [this](void (shell::KeyboardPage::*step)()) {
    (keyboard_.get()->*step)();
    TakeShortcuts(keyActions_);
    RefreshKeys();
    if (ShortcutsChanged) ShortcutsChanged();
  };
  connect(assign_, &QPushButton::clicked, this, [changed] { changed(&shell::KeyboardPage::Assign); });
  connect(remove_, &QPushButton::clicked, this, [changed] { changed(&shell::KeyboardPage::Remove); });
}

// Needs keyboard_ to exist; callers check that or are reached through buttons enabled only once it
// does. Signals are blocked so that clearing and refilling the list cannot select a key in the
// model halfway through.
void TFrmToolBar::RefreshKeys() {
  keyList_->blockSignals(true);
  keyList_->clear();
  for (const std::string& k : keyboard_->Keys()) keyList_->addItem(Latin1(k));
  keyList_->blockSignals(false);
  assign_->setEnabled(keyboard_->AssignEnabled());
  remove_->setEnabled(keyboard_->RemoveEnabled());
}

// ---- toolbars as item lists

std::vector<shell::ToolAction> TFrmToolBar::ToolActions() const {
  // The list has one entry for each catalogue action, in catalogue order. TakeShortcuts depends on
  // this, as it uses the position in the list as the action index.
  std::vector<shell::ToolAction> list;
  for (int i = 0; i < actions_.Count(); ++i) {
    const QAction* q = qaction_(i);
    shell::ToolAction a{actions_.Def(i).name, actions_.State(i).caption, actions_.Def(i).category, Latin1Text(q->toolTip()),
                        !q->icon().isNull()};
    const std::vector<std::string>& keys = actions_.Shortcuts(i);
    // The first key is the primary one and the rest are secondary: {"Ctrl+S", "F2"} gives primary
    // "Ctrl+S" and secondaries {"F2"}. An action without keys leaves both empty.
    if (!keys.empty()) {
      a.primary = keys.front();
      a.secondaries.assign(keys.begin() + 1, keys.end());
    }
    list.push_back(std::move(a));
  }
  return list;
}

// The reverse of the split in ToolActions. The list passed in must keep the catalogue order, or
// keys would land on other actions.
void TFrmToolBar::TakeShortcuts(const std::vector<shell::ToolAction>& actions) {
  for (size_t i = 0; i < actions.size(); ++i) {
    std::vector<std::string> keys = actions[i].secondaries;
    // An empty primary is still put in front when there are secondaries, giving {"", "F2"}, so
    // that F2 is read back as secondary. With no keys at all the list stays empty rather than
    // holding one blank key.
    if (!actions[i].primary.empty() || !keys.empty()) keys.insert(keys.begin(), actions[i].primary);
    actions_.SetShortcuts(int(i), std::move(keys));
  }
}

// Produces one item per QAction, in toolbar order, so item i describes toolbar.actions()[i]. Apply
// and ApplyCommandChecks index the two side by side and would touch the wrong button if an action
// were skipped here.
shell::ToolbarState TFrmToolBar::StateOf(QToolBar& toolbar, bool onRibbon) const {
  shell::ToolbarState s{Latin1Text(toolbar.objectName()),
                        Latin1Text(toolbar.windowTitle()),
                        !toolbar.isHidden(),
                        toolbar.isFloating(),
                        onRibbon,
                        toolbar.x(),
                        toolbar.y(),
                        toolbar.width(),
                        {}};
  for (QAction* a : toolbar.actions()) {
    shell::ToolbarItem item;
    item.visible = a->isVisible();
    QWidget* widget = toolbar.widgetForAction(a);
    // A matching name is not enough for a plain button; the test below also wants the very QAction
    // shared with the main window. This keeps apart the action that merely wraps a glow button.
    const int catalogue = shell::FindAction(Latin1Text(a->objectName()));
    if (a->isSeparator()) {
      item.kind = shell::ToolbarItem::Separator;
      item.name = Latin1Text(a->objectName());
    } else if (catalogue >= 0 && qaction_(catalogue) == a) {
      item.kind = shell::ToolbarItem::Button;
      item.name = item.action = Latin1Text(a->objectName());
    } else if (auto* glow = qobject_cast<QToolButton*>(widget);
               glow && glow->objectName().contains(shell::kGlowButtonInfix) && glow->defaultAction()) {
      item.kind = shell::ToolbarItem::GlowButton;
      item.name = Latin1Text(glow->objectName());
      item.action = Latin1Text(glow->defaultAction()->objectName());
    } else {
      // A widget placed on the toolbar by other code. Its action name is left empty, and Apply
      // keeps it in place on a rebuild.
      item.kind = shell::ToolbarItem::Other;
      item.name = widget ? Latin1Text(widget->objectName()) : Latin1Text(a->objectName());
    }
    s.items.push_back(std::move(item));
  }
  return s;
}

// With `rebuild` the buttons and separators are replaced by those of the state; without it the
// existing ones stay and only visibility and, off the ribbon, icon size are set.
void TFrmToolBar::Apply(const shell::ToolbarState& state, QToolBar& toolbar, bool rebuild) {
  if (rebuild) {
    // The kinds are read before anything is removed, and `old` is a copy of the action list, so
    // the indexes stay paired while the toolbar shrinks.
    const shell::ToolbarState now = StateOf(toolbar, state.onRibbon);
    const QList<QAction*> old = toolbar.actions();
    for (qsizetype i = 0; i < old.size(); ++i) {
      const shell::ToolbarItem::Kind kind = now.items[size_t(i)].kind;
      // Foreign widgets are not taken out, so the rebuilt items are appended after them.
      if (kind == shell::ToolbarItem::Other) continue;
      toolbar.removeAction(old[i]);
      // A plain button's action is shared and is only detached. Separators and glow button actions
      // were made for this toolbar, and removeAction alone would leave them allocated.
      if (kind != shell::ToolbarItem::Button) delete old[i];  // a glow button's action owns the button
    }
    for (const shell::ToolbarItem& item : state.items) {
      // A button or glow button whose action is not in the catalogue is dropped without a message;
      // a separator needs no action.
      const int a = shell::FindAction(item.action);
      if (item.kind == shell::ToolbarItem::Separator) {
        toolbar.addSeparator()->setObjectName(Latin1(item.name));
      } else if (item.kind == shell::ToolbarItem::Button && a >= 0) {
        toolbar.addAction(qaction_(a));
      } else if (item.kind == shell::ToolbarItem::GlowButton && a >= 0) {
        auto* button = new QToolButton(&toolbar);
        button->setObjectName(Latin1(item.name));
        button->setAutoRaise(true);
        button->setDefaultAction(qaction_(a));
        button->setToolButtonStyle(state.onRibbon ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        // The wrapping action takes the button's name too. Visibility is set on this action below,
        // because a toolbar shows or hides an added widget through its action.
        toolbar.addWidget(button)->setObjectName(Latin1(item.name));
      }
    }
  }
  // Both lists are read again, since a rebuild has replaced the actions. Items are then paired
  // with the state by name, not by position, as foreign widgets can shift the positions.
  const QList<QAction*> now = toolbar.actions();
  const shell::ToolbarState shown = StateOf(toolbar, state.onRibbon);
  for (size_t i = 0; i < shown.items.size(); ++i) {
    if (shown.items[i].kind == shell::ToolbarItem::Button) continue;  // shared with the menus
    for (const shell::ToolbarItem& item : state.items)
      if (item.name == shown.items[i].name) now[qsizetype(i)]->setVisible(item.visible);
  }
  // A ribbon page is shown by the ribbon itself, so its visibility and icon size are left alone.
  if (!state.onRibbon) {
    toolbar.setVisible(state.visible);
    toolbar.setIconSize(QSize(16, 16));
  }
}

// ---- the form's operations

void TFrmToolBar::RegisterToolbars(const std::vector<std::pair<QToolBar*, bool>>& toolbars,
                                   const std::string& desktopFile) {
  for (const auto& [toolbar, onRibbon] : toolbars) {
    auto* showHide = new QAction(toolbar->windowTitle(), this);
    showHide->setCheckable(true);
    showHide->setChecked(!toolbar->isHidden());
    showHide->setData(QVariant::fromValue<QObject*>(toolbar));
    // A plain copy for the lambdas, as a structured binding cannot be captured before C++20.
    QToolBar* bar = toolbar;
    connect(showHide, &QAction::triggered, bar, [bar](bool checked) { bar->setVisible(checked); });
    // Keeps the menu tick right when the toolbar is hidden some other way. There is no loop,
    // because setChecked does not emit triggered, the signal that shows or hides the toolbar.
    connect(bar, &QToolBar::visibilityChanged, showHide, [showHide](bool visible) { showHide->setChecked(visible); });
    toolbars_.push_back({toolbar, onRibbon, showHide});
    // Rows are added in step with toolbars_, so row i of the list is toolbars_[i]; the checks are
    // read and written on that basis.
    auto* item = new QListWidgetItem(toolbar->windowTitle(), toolbarList_);
    item->setCheckState(toolbar->isHidden() ? Qt::Unchecked : Qt::Checked);
  }
  desktopFile_ = desktopFile;
  plat::IniFile ini(desktopFile_);
  ini.SetAutoSave(false);
  // The toolbars as they stand now become the default layout that ResetToolbars returns to, so
  // they must be fully built before they are registered.
  SaveDesktopToolbars(ini, shell::kDefaultToolbarLayout);
}

void TFrmToolBar::AddToolbarMenuItems(QMenu& menu) {
  for (const Registered& r : toolbars_) {
    // The actions are read again on each pass and the new entry goes before the first, so the
    // order is reversed: registering Standard, then User Toolbar puts User Toolbar on top. A null
    // position appends to an empty menu.
    const QList<QAction*> items = menu.actions();
    menu.insertAction(items.isEmpty() ? nullptr : items.front(), r.showHide);
  }
}

void TFrmToolBar::BuildToolbarFromList(QToolBar& toolbar, const std::string& list) {
  shell::ToolbarState s = StateOf(toolbar, false);
  shell::BuildToolbarFromList(s, list, ToolActions());
  Apply(s, toolbar, true);
}

void TFrmToolBar::ShowButtonsFromList(QToolBar& toolbar, const std::string& list) {
  shell::ToolbarState s = StateOf(toolbar, false);
  shell::ShowButtonsFromList(s, list, ToolActions());
  // Visibility is set on the toolbar's own widget for the button. Hiding the shared QAction would
  // also take the command out of the menus.
  for (size_t i = 0; i < s.items.size(); ++i)
    if (s.items[i].kind == shell::ToolbarItem::Button)
      if (QWidget* w = toolbar.widgetForAction(toolbar.actions()[qsizetype(i)])) w->setVisible(s.items[i].visible);
}

// A write failure is shown to the user and goes no further, so callers continue as if the layout
// had been saved.
void TFrmToolBar::SaveDesktopToolbars(plat::IniFile& desktops, const std::string& layout) {
  std::vector<shell::ToolbarState> states;
  for (const Registered& r : toolbars_) states.push_back(StateOf(*r.toolbar, r.onRibbon));
  largeIcons_->setChecked(false);
  try {
    shell::SaveToolbarLayout(desktops, layout, states, UserToolbarName());
    desktops.UpdateFile();
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The toolbar layout was not saved: ") + e.what());
  }
}

void TFrmToolBar::LoadDesktopToolbars(const plat::IniFile& desktops, const std::string& layout) {
  QApplication::processEvents();
  std::vector<shell::ToolbarState> states;
  // The states start from the live toolbars, so whatever the layout does not set keeps its present
  // value.
  for (const Registered& r : toolbars_) states.push_back(StateOf(*r.toolbar, r.onRibbon));
  std::string user = UserToolbarName();
  shell::LoadToolbarLayout(desktops, layout, states, ToolActions(), user);
  // Buttons are replaced only if the file has a button section for this layout; an empty layout
  // name looks for "LAST-Buttons". Without the section a rebuild is skipped and the present
  // buttons stay.
  const bool rebuild = desktops.SectionExists((layout.empty() ? "LAST" : layout) + "-Buttons");
  for (size_t i = 0; i < toolbars_.size(); ++i) Apply(states[i], *toolbars_[i].toolbar, rebuild);
  userName_->setText(Latin1(user));
}

void TFrmToolBar::ResetToolbars() { LoadDesktopToolbars(plat::IniFile(desktopFile_), shell::kDefaultToolbarLayout); }

std::string TFrmToolBar::UserToolbarName() const { return Latin1Text(userName_->text()); }

void TFrmToolBar::CustomizeToolbar(QToolBar& toolbar) {
  bool onRibbon = false;
  // A toolbar that was not registered counts as one off the ribbon.
  for (const Registered& r : toolbars_) onRibbon |= r.toolbar == &toolbar && r.onRibbon;
  std::vector<std::string> entries;
  for (const shell::ToolbarItem& item : StateOf(toolbar, onRibbon).items)
    entries.push_back(item.action.empty() ? shell::kToolbarSeparator : item.action);
  const std::vector<shell::ToolAction> actions = ToolActions();
  // When ChooseItems is set it takes the place of the dialog. Either way, a false result leaves
  // the toolbar untouched.
  const bool chosen = ChooseItems
                          ? ChooseItems(toolbar, entries)
                          : RunCustomizer(this, actions, toolbar.windowTitle(), entries, [this](const std::string& n) {
                              const int a = shell::FindAction(n);
                              return a < 0 ? QIcon() : qaction_(a)->icon();
                            });
  if (!chosen) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  ApplyCustomizedItems(toolbar, entries, screen ? screen->size().width() : 1024);
}

void TFrmToolBar::ApplyCustomizedItems(QToolBar& toolbar, const std::vector<std::string>& entries, int screenWidth) {
  bool onRibbon = false;
  for (const Registered& r : toolbars_) onRibbon |= r.toolbar == &toolbar && r.onRibbon;
  const int most = shell::MaxCustomizedButtons(screenWidth, onRibbon, toolbar.iconSize().width());
  shell::ToolbarState s = StateOf(toolbar, onRibbon);
  s.ClearButtons();
  // Separators use up places as well: with a limit of 3, the entries A, separator, B, C lose C.
  // The position goes into the separator's name, as in "SEP_Standard1", so that Apply can tell
  // separators apart by name.
  for (size_t k = 0; k < entries.size() && int(k) < most; ++k)
    if (entries[k] == shell::kToolbarSeparator) s.AddSeparator("SEP_" + s.name + std::to_string(k));
    else s.AddGlowButton(entries[k]);
  Apply(s, toolbar, true);
}

// ---- shortcuts

void TFrmToolBar::LoadShortcutsAndCategories() {
  // The current shortcuts are the starting point, and those from the desktop file are laid over
  // them before the result goes into the action set.
  keyActions_ = ToolActions();
  shell::LoadShortcuts(plat::IniFile(desktopFile_), keyActions_);
  TakeShortcuts(keyActions_);
  if (ShortcutsChanged) ShortcutsChanged();
  keyboard_ = std::make_unique<shell::KeyboardPage>(keyActions_);
  // Adding the first entry to an empty combo box selects it, which would run the category handler
  // during the fill.
  categories_->blockSignals(true);
  categories_->clear();
  for (const std::string& c : keyboard_->Categories()) categories_->addItem(Latin1(c));
  categories_->blockSignals(false);
  if (categories_->count() > 0) {
    // The index is already 0 after the fill, and setting 0 again would emit nothing. Going through
    // -1 forces the change that lists the first category's commands.
    categories_->setCurrentIndex(-1);
    categories_->setCurrentIndex(0);
  }
}

// Saves from the action set, not from keyActions_. The two agree because each Assign or Remove is
// copied over at once.
void TFrmToolBar::SaveShortcuts() {
  plat::IniFile ini(desktopFile_);
  ini.SetAutoSave(false);
  shell::SaveShortcuts(ini, ToolActions());
  try {
    ini.UpdateFile();
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(std::string("The shortcuts were not saved: ") + e.what());
  }
}

// ---- the Toolbars page

void TFrmToolBar::RefreshToolbarChecks() {
  for (size_t i = 0; i < toolbars_.size(); ++i)
    toolbarList_->item(int(i))->setCheckState(toolbars_[i].toolbar->isHidden() ? Qt::Unchecked : Qt::Checked);
}

void TFrmToolBar::ListCommands(int index) {
  commandList_->clear();
  if (index < 0 || size_t(index) >= toolbars_.size()) return;
  const Registered& r = toolbars_[size_t(index)];
  for (const shell::ToolbarItem& item : StateOf(*r.toolbar, r.onRibbon).items) {
    const int a = shell::FindAction(item.action);
    // Items without a catalogue action get no row, so a row number can be lower than the item's
    // index. ApplyCommandChecks therefore looks rows up by caption.
    if (a < 0) continue;
    auto* row = new QListWidgetItem(qaction_(a)->icon(), Latin1(NoAmpersand(actions_.State(a).caption)), commandList_);
    row->setCheckState(item.visible ? Qt::Checked : Qt::Unchecked);
    row->setToolTip(qaction_(a)->toolTip());
  }
}

// Relies on the command list still showing toolbar `index`, so it must run before ListCommands
// fills the list for another one.
void TFrmToolBar::ApplyCommandChecks(int index) {
  if (index < 0 || size_t(index) >= toolbars_.size()) return;
  QToolBar& toolbar = *toolbars_[size_t(index)].toolbar;
  const shell::ToolbarState s = StateOf(toolbar, toolbars_[size_t(index)].onRibbon);
  for (size_t i = 0; i < s.items.size(); ++i) {
    // Only glow buttons follow the ticks, since their action belongs to this toolbar alone; a
    // plain button's action is shared with the menus.
    if (s.items[i].kind != shell::ToolbarItem::GlowButton) continue;
    const std::string caption = NoAmpersand(actions_.State(shell::FindAction(s.items[i].action)).caption);
    const QList<QListWidgetItem*> rows = commandList_->findItems(Latin1(caption), Qt::MatchExactly);
    if (!rows.isEmpty()) toolbar.actions()[qsizetype(i)]->setVisible(rows.front()->checkState() == Qt::Checked);
  }
}

void TFrmToolBar::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RefreshToolbarChecks();
  selected_ = -1;
  toolbarList_->setCurrentRow(toolbars_.empty() ? -1 : 0);
}

void TFrmToolBar::accept() {
  for (size_t i = 0; i < toolbars_.size(); ++i) {
    const bool on = toolbarList_->item(int(i))->checkState() == Qt::Checked;
    // setChecked only moves the menu tick and does not trigger the action, so the toolbar itself
    // is shown or hidden separately below. For a ribbon toolbar the tick is all that changes.
    toolbars_[i].showHide->setChecked(on);
    if (toolbars_[i].onRibbon) continue;
    toolbars_[i].toolbar->setVisible(on);
    toolbars_[i].toolbar->setIconSize(QSize(16, 16));
  }
  // Ticks are otherwise applied when another toolbar is selected, so those of the toolbar still
  // listed have to be applied here.
  ApplyCommandChecks(selected_);
  SaveShortcuts();
  QDialog::accept();
}

}  // namespace shell_qt
