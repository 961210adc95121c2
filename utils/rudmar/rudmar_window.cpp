// The window: actions, menus, tool bars, caption, closing and language.
#include "rudmar_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QColorDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "about.h"
#include "kx_dirs.h"
#include "rudmar_document.h"
#include "rudmar_icons.h"
#include "rudmar_ruler.h"
#include "rudmar_spell_highlighter.h"
#include "rudmar_tables.h"
#include "teskhelp.h"
#include "utility.h"

namespace rudmar {
namespace {

constexpr const char* kCaption = "Documentation Editor";
constexpr const char* kFileFilter =
    "RTF Files (*.rtf)|*.rtf|RichView Files (*.rvf)|*.rvf|All files (*)|*";

// The interface texts of a language: the main menu's titles.
struct MenuTexts {
  const char* file = "&File";
  const char* edit = "&Edit";
  const char* font = "&Font";
  const char* style = "&Style";
  // The letter after the ampersand is the access key. Style, in the same submenu, already uses S,
  // so this title uses i.
  const char* size = "S&ize";
  const char* paragraph = "&Paragraph";
  const char* format = "F&ormat";
  const char* insert = "&Insert";
  const char* table = "&Table";
  const char* select = "S&elect";
  const char* alignCells = "Align Cell Contents";
  const char* cellBorders = "Cell Borders";
  const char* help = "Help";
};
const MenuTexts& TextsOf(const Language&) {
  // Static, so the reference handed out stays valid after the call.
  static const MenuTexts english;
  return english;
}

}  // namespace

// The order of the steps matters. Actions come before the menus and tool bars, which look them up
// by name. The document is installed before OpenSpelling, so that a highlighter exists to receive
// the session. ApplyLanguage needs the menus, the language button and the chosen language.
TForm3::TForm3(WindowOptions options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
  setObjectName("TForm3");
  // Hooks the caller left empty get the desktop's own behaviour, so the rest of the window can
  // call them without a check. An empty user folder is replaced too, since the correction list and
  // the user's word list are stored under it.
  if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  if (!options_.chooseColor)
    options_.chooseColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
  if (options_.userFolder.empty()) options_.userFolder = kx::GetUserDataDir();

  editor_ = new QTextEdit;
  editor_->setObjectName("RichViewEdit1");
  editor_->setAcceptRichText(true);
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Qt sends key events to the editor and mouse events to its viewport, so this object has to
  // filter both to see them all.
  editor_->installEventFilter(this);
  editor_->viewport()->installEventFilter(this);
  connect(editor_, &QTextEdit::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The menu belongs to this handler. exec returns only when the menu has closed, so the pointer
    // frees it after use. The position comes from the click, not from the text cursor, so a right
    // click elsewhere gets the menu for the text under the mouse.
    std::unique_ptr<QMenu> menu(ContextMenuAt(editor_->cursorForPosition(pos).position()));
    menu->exec(editor_->viewport()->mapToGlobal(pos));
  });
  connect(editor_, &QTextEdit::currentCharFormatChanged, this, &TForm3::ShowCharFormat);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ruler_ = new Ruler(editor_);
  layout->addWidget(ruler_);
  layout->addWidget(editor_);
  setCentralWidget(central);

  CreateActions();
  CreateMenus();
  CreateToolBars();
  languageButton_ = new QToolButton;
  languageButton_->setObjectName("LanguageButton");
  languageButton_->setText("Language");
  languageButton_->setAutoRaise(true);
  // The menu is built anew on each click, so its check mark follows the current language. Each
  // entry keeps its own copy of the language, so it does not depend on the loop variable.
  connect(languageButton_, &QToolButton::clicked, this, [this] {
    QMenu menu;
    for (const Language& language : languages_) {
      QAction* a = menu.addAction(QString::fromStdString(language.name), [this, language] { ChooseLanguage(language); });
      a->setCheckable(true);
      a->setChecked(language.code == language_.code);
    }
    if (languages_.empty()) menu.addAction("No dictionaries installed")->setEnabled(false);
    menu.exec(languageButton_->mapToGlobal(QPoint(0, 0)));
  });
  statusBar()->addPermanentWidget(languageButton_);
  statusBar()->setObjectName("StatusBar1");

  std::string listPath = options_.userFolder + "/rudmar_autocorrect.txt";
  corrections_.Load(listPath);
  languages_ = AvailableLanguages(options_.dictionaries);
  // Without dictionaries the first interface language is used, so language_ is set in either case.
  // OpenSpelling then finds out whether that language can be checked. InterfaceLanguages must not
  // be empty for this.
  language_ = languages_.empty() ? InterfaceLanguages().front() : languages_.front();
  InstallDocument(new QTextDocument(editor_));
  OpenSpelling();
  ApplyLanguage();
  SetDocumentPath("");
  kx::SetHelpFile("tesk");
  resize(900, 640);
}

TForm3::~TForm3() {
  // The children die after this object: no more events for it.
  for (QObject* o : {static_cast<QObject*>(editor_), static_cast<QObject*>(editor_->viewport()),
                     static_cast<QObject*>(cmbFont_->lineEdit()), static_cast<QObject*>(cmbFontSize_->lineEdit())})
    o->removeEventFilter(this);
}

// Finds an action by the name given to AddAction, or nullptr when there is none. The menus, the
// tool bars and ApplyLanguage use the result unchecked, so a name listed there has to match one in
// CreateActions exactly.
QAction* TForm3::Action(const QString& name) const {
  auto found = actions_.find(name);
  return found == actions_.end() ? nullptr : found->second;
}

// Makes an action, owned by the window, and files it in actions_ under its name. An empty run
// connects nothing: the caller then connects the action itself, as the format toggles do to
// receive the checked state. Names must be unique, because a second action with the same name
// takes the place of the first in the map.
QAction* TForm3::AddAction(const char* name, const QString& text, const char* icon, std::function<void()> run,
                           QKeySequence key) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  action->setIcon(ActionIcon(name, icon));
  if (!key.isEmpty()) action->setShortcut(key);
  if (run) connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  actions_[name] = action;
  return action;
}

void TForm3::CreateActions() {
  // The actions can keep this pointer because opening or creating a document replaces the document
  // inside the editor, not the editor itself.
  QTextEdit* e = editor_;
  AddAction("actNew", "&New", "document-new", [this] { NewDocument(); }, QKeySequence::New);
  AddAction("actOpen", "&Open...", "document-open", [this] { OpenDocument(); }, QKeySequence::Open);
  AddAction("actSave", "&Save", "document-save", [this] { Save(); }, QKeySequence::Save);
  AddAction("actSaveAs", "Save &As...", "document-save-as", [this] { SaveAs(); });
  AddAction("actPrintPreview", "Print Pre&view...", "document-print-preview", [this] { PrintPreview(); });
  AddAction("actQuickPrint", "&Quick Print", "document-print", [this] { QuickPrint(); });
  AddAction("actPrint", "&Print...", "document-print", [this] { Print(); }, QKeySequence::Print);
  AddAction("actExit", "Exit", "application-exit", [this] { close(); });

  AddAction("actUndo", "&Undo", "edit-undo", [e] { e->undo(); }, QKeySequence::Undo);
  AddAction("actRedo", "&Redo", "edit-redo", [e] { e->redo(); }, QKeySequence::Redo);
  AddAction("actCut", "Cu&t", "edit-cut", [e] { e->cut(); }, QKeySequence::Cut);
  AddAction("actCopy", "&Copy", "edit-copy", [e] { e->copy(); }, QKeySequence::Copy);
  AddAction("actPaste", "&Paste", "edit-paste", [e] { e->paste(); }, QKeySequence::Paste);
  AddAction("actSelectAll", "Select &All", "edit-select-all", [e] { e->selectAll(); }, QKeySequence::SelectAll);
  AddAction("actFind", "&Find...", "edit-find", [this] { FindText(); }, QKeySequence::Find);
  AddAction("actReplace", "R&eplace...", "edit-find-replace", [this] { ReplaceText(); }, QKeySequence::Replace);
  // Opens the same menu as a right click, but for the text cursor's position and just below it, so
  // that it can be reached from the keyboard.
  AddAction("actThesaurus", "T&hesaurus...", "accessories-dictionary", [this] {
    std::unique_ptr<QMenu> menu(ContextMenuAt(editor_->textCursor().position()));
    menu->exec(editor_->viewport()->mapToGlobal(editor_->cursorRect().bottomLeft()));
  });
  AddAction("actShowSpecialCharacters", "Show Special C&haracters", "format-text-paragraph", [this] {
    QTextOption option = editor_->document()->defaultTextOption();
    // Qt changes the checked state before it sends triggered, so isChecked already gives the new
    // state here. Unchecking sets empty flags, which also clears any other flag the option had.
    option.setFlags(Action("actShowSpecialCharacters")->isChecked()
                        ? QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                        : QTextOption::Flags());
    editor_->document()->setDefaultTextOption(option);
  })->setCheckable(true);

  // Makes a checkable action for one character property. AddAction gets no run function, since
  // that one takes no argument and the new state would be lost; the connection below passes it on
  // to set. The handler copies set because it runs long after this call has ended.
  auto toggle = [this](const char* name, const QString& text, const char* icon, QKeySequence key,
                       std::function<void(QTextCharFormat&, bool)> set) {
    QAction* a = AddAction(name, text, icon, {}, key);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, set](bool on) { MergeFormat([&](QTextCharFormat& f) { set(f, on); }); });
  };
  toggle("actBold", "&Bold", "format-text-bold", QKeySequence::Bold,
         [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
  toggle("actItalic", "&Italic", "format-text-italic", QKeySequence::Italic,
         [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
  toggle("actUnderline", "&Underline", "format-text-underline", QKeySequence::Underline,
         [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
  toggle("actStrikeOut", "&Strike Out", "format-text-strikethrough", {},
         [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); });
  toggle("actOverline", "&Overline", nullptr, {}, [](QTextCharFormat& f, bool on) { f.setFontOverline(on); });
  auto grow = [this](double step) {
    double size = editor_->currentCharFormat().fontPointSize();
    // The format gives 0 when the text has no size of its own, and the document's default size is
    // then the starting point. With a default of 10 points, growing such text sets 11. The clamp
    // holds the ends: shrinking from 1 stays at 1, and growing from 1638 stays at 1638.
    if (size <= 0) size = editor_->document()->defaultFont().pointSizeF();
    MergeFormat([&](QTextCharFormat& f) { f.setFontPointSize(std::clamp(size + step, 1.0, 1638.0)); });
  };
  AddAction("actFontGrowOnePoint", "&Grow Font by One Point", "zoom-in", [grow] { grow(1); });
  AddAction("actFontShrinkOnePoint", "S&hrink Font by One Point", "zoom-out", [grow] { grow(-1); });
  AddAction("actFont", "&Font...", "preferences-desktop-font", [this] { ChooseFont(false); });
  AddAction("actFontEx", "Font...", "preferences-desktop-font", [this] { ChooseFont(true); });
  AddAction("actTextColor", "&Text Color...", "format-text-color", [this] {
    // ChooseColour gets two things: what to do with the chosen colour, and the colour to start
    // from, here that of the text at the cursor.
    ChooseColour([this](const QColor& c) { MergeFormat([&](QTextCharFormat& f) { f.setForeground(c); }); },
                 editor_->currentCharFormat().foreground().color());
  });
  AddAction("actTextBackColor", "Text &Background Color...", "format-fill-color", [this] {
    ChooseColour([this](const QColor& c) { MergeFormat([&](QTextCharFormat& f) { f.setBackground(c); }); },
                 editor_->currentCharFormat().background().color());
  });
  AddAction("actClearFormat", "&Clear Text Format", "edit-clear", [this] {
    QTextCursor c = editor_->textCursor();
    // This sets an empty format instead of merging one, since merging an empty format would change
    // nothing. The editor's current format is cleared as well, so that text typed next starts
    // plain.
    c.setCharFormat(QTextCharFormat());
    editor_->setCurrentCharFormat(QTextCharFormat());
  });

  // The group is exclusive, so checking one alignment unchecks the others.
  auto* alignGroup = new QActionGroup(this);
  const std::pair<const char*, std::pair<const char*, Qt::Alignment>> aligns[] = {
      {"actAlignLeft", {"Align &Left", Qt::AlignLeft}}, {"actAlignCenter", {"&Center", Qt::AlignHCenter}},
      {"actAlignRight", {"Align &Right", Qt::AlignRight}}, {"actAlignJustify", {"&Justify", Qt::AlignJustify}}};
  // Read in step with aligns through i, so both lists must keep the same order and length.
  const char* alignIcons[] = {"format-justify-left", "format-justify-center", "format-justify-right",
                              "format-justify-fill"};
  int i = 0;
  for (const auto& [name, info] : aligns) {
    Qt::Alignment align = info.second;
    QAction* a = AddAction(name, info.first, alignIcons[i++], [this, align] { SetAlignment(align); });
    a->setCheckable(true);
    alignGroup->addAction(a);
  }
  AddAction("actBullets", "&Bullets", "format-list-unordered", [this] { ToggleList(QTextListFormat::ListDisc); })
      ->setCheckable(true);
  AddAction("actNumbering", "&Numbering", "format-list-ordered", [this] { ToggleList(QTextListFormat::ListDecimal); })
      ->setCheckable(true);
  AddAction("actIndentDec", "&Decrease Indent", "format-indent-less", [this] { ChangeIndent(-1); });
  AddAction("actIndentInc", "&Increase Indent", "format-indent-more", [this] { ChangeIndent(1); });
  AddAction("actParaColor", "Paragraph Bac&kground Color...", "format-fill-color", [this] {
    ChooseColour(
        [this](const QColor& c) {
          // The format holds nothing but the background, so merging it leaves the alignment,
          // indent and list of the selected paragraphs as they are.
          QTextBlockFormat f;
          f.setBackground(c);
          editor_->textCursor().mergeBlockFormat(f);
        },
        editor_->textCursor().blockFormat().background().color());
  });
  AddAction("actBackColor", "Bac&kground Color...", nullptr, [this] {
    // Colours the editor's viewport through its style sheet and not the document, so the document
    // does not become modified.
    ChooseColour([this](const QColor& c) { editor_->viewport()->setStyleSheet("background:" + c.name()); },
                 editor_->viewport()->palette().base().color());
  });

  AddAction("actInsertPicture", "&Picture...", "insert-image", [this] { InsertPicture(); });
  AddAction("actInsertTable", "&Table...", "insert-table", [this] { AskTableSize(); });
  AddAction("actInsertHyperlink", "&Hyperlink...", "insert-link", [this] { InsertHyperlink(); });
  AddAction("actInsertPageBreak", "Page &Break", nullptr, [this] { InsertPageBreak(); });

  // Rows go into the piece of a long table they are next to; columns, into all of them.
  auto tableAction = [this](const char* name, const QString& text,
                            std::function<void(WholeTable&, const CellRange&)> edit) {
    // The edit receives the whole table and the selected cells, with rows counted through all
    // pieces. It is copied into the action, which outlives this function.
    AddAction(name, text, nullptr, [this, edit] { TableEdit(edit); });
  };
  // With columns 1 and 2 selected, firstColumn is 1 and numColumns is 2: the left action inserts
  // at 1 and the right action at 3, on either side of the selection.
  tableAction("actInsertColLeft", "Insert Column &Left",
              [](WholeTable& t, const CellRange& at) { t.InsertColumns(at.firstColumn, 1); });
  tableAction("actInsertColRight", "Insert Column &Right",
              [](WholeTable& t, const CellRange& at) { t.InsertColumns(at.firstColumn + at.numColumns, 1); });
  tableAction("actInsertRowAbove", "Insert Row &Above",
              [](WholeTable& t, const CellRange& at) { t.InsertRows(at.firstRow, 1); });
  // Below the last row this is the row count, which InsertRows accepts as the end of the last
  // piece. Below the last row of an earlier piece, the new row becomes the first row of the next
  // piece.
  tableAction("actInsertRowBelow", "Insert Row &Below",
              [](WholeTable& t, const CellRange& at) { t.InsertRows(at.firstRow + at.numRows, 1); });
  tableAction("actDeleteRows", "Delete R&ows",
              [](WholeTable& t, const CellRange& at) { t.RemoveRows(at.firstRow, at.numRows); });
  tableAction("actDeleteCols", "Delete Col&umns",
              [](WholeTable& t, const CellRange& at) { t.RemoveColumns(at.firstColumn, at.numColumns); });
  tableAction("actDeleteTable", "&Delete Table", [](WholeTable& t, const CellRange&) { t.Remove(); });
  AddAction("actMergeCells", "&Merge Cells", nullptr, [this] {
    // Works on the single piece at the cursor, because a cell selection cannot reach beyond one
    // QTextTable. Without selected cells, Qt merges nothing.
    if (QTextTable* t = CurrentTable()) t->mergeCells(editor_->textCursor());
  });
  // Only the first cell of the selection is split, even when several are selected.
  tableAction("actSplitCells", "&Split Cells",
              [](WholeTable& t, const CellRange& at) { t.SplitCell(at.firstRow, at.firstColumn); });
  // The number tells SelectInTable what to select: 0 the table, 1 the rows, 2 the columns, 3 the
  // cell.
  AddAction("actSelectTable", "&Table", nullptr, [this] { SelectInTable(0); });
  AddAction("actSelectRows", "&Rows", nullptr, [this] { SelectInTable(1); });
  AddAction("actSelectCols", "&Columns", nullptr, [this] { SelectInTable(2); });
  AddAction("actSelectCell", "C&ell", nullptr, [this] { SelectInTable(3); });
  AddAction("actCellAlignTop", "&Top", nullptr, [this] { AlignCells(Qt::AlignTop); });
  AddAction("actCellAlignMiddle", "&Middle", nullptr, [this] { AlignCells(Qt::AlignVCenter); });
  AddAction("actCellAlignBottom", "&Bottom", nullptr, [this] { AlignCells(Qt::AlignBottom); });
  // The sides are bits: 1 left, 2 top, 4 right, 8 bottom, so 15 is all four. The last value turns
  // them on or off, and No Borders is therefore 15 with false.
  const std::tuple<const char*, const char*, int, bool> borders[] = {
      {"actCellBorderLeft", "&Left Border", 1, true},    {"actCellBorderRight", "&Right Border", 4, true},
      {"actCellBorderTop", "&Top Border", 2, true},      {"actCellBorderBottom", "&Bottom Border", 8, true},
      {"actCellBorderAll", "&All Borders", 15, true},    {"actCellBorderNone", "&No Borders", 15, false}};
  for (const auto& [name, text, sides, on] : borders)
    AddAction(name, text, nullptr, [this, sides = sides, on = on] { SetCellBorders(sides, on); });

  AddAction("actHelp", "Help", "help-contents", [] { kx::ShowMessageHelp(39000); }, QKeySequence::HelpContents);
  AddAction("actAbout", "About", "help-about", [this] { tools::ShowAbout("RTF Editor", this); });
}

// Builds the menus from lists of action names. The menus hold the same action objects as the tool
// bars, so a checked or disabled state shows in both.
void TForm3::CreateMenus() {
  // The key serves as the first title, the object name and the index in menus_. ApplyLanguage
  // replaces the title later and finds the menu by this key, so a key changed here must change
  // there too.
  auto menu = [this](const char* key, std::initializer_list<const char*> names, QMenu* parent = nullptr) {
    QMenu* m = parent ? parent->addMenu(key) : menuBar()->addMenu(key);
    m->setObjectName(key);
    menus_[key] = m;
    for (const char* name : names) {
      // Only the first character is tested, so no action name may begin with a dash.
      if (*name == '-') m->addSeparator();
      else m->addAction(Action(name));
    }
    return m;
  };
  menu("file", {"actNew", "actOpen", "actSave", "actSaveAs", "-", "actPrintPreview", "actPrint", "actQuickPrint", "-",
                "actExit"});
  menu("edit", {"actUndo", "actRedo", "-", "actCut", "actCopy", "actPaste", "actSelectAll", "-", "actFind",
                "actReplace", "-", "actThesaurus", "actShowSpecialCharacters"});
  // Kept because the style and size menus below are added to it, and so come after its own actions
  // and the separator.
  QMenu* font = menu("font", {"actFont", "actFontEx", "-"});
  menu("style", {"actBold", "actItalic", "actUnderline", "actStrikeOut", "actOverline"}, font);
  menu("size", {"actFontGrowOnePoint", "actFontShrinkOnePoint"}, font);
  menu("paragraph", {"actAlignLeft", "actAlignCenter", "actAlignRight", "actAlignJustify", "-", "actBullets",
                     "actNumbering", "-", "actIndentDec", "actIndentInc", "-", "actParaColor"});
  menu("format", {"actTextColor", "actTextBackColor", "actBackColor", "-", "actClearFormat"});
  menu("insert", {"actInsertPicture", "actInsertTable", "actInsertHyperlink", "actInsertPageBreak"});
  QMenu* table = menu("table", {"actInsertTable", "-", "actInsertRowAbove", "actInsertRowBelow", "actInsertColLeft",
                                "actInsertColRight", "-", "actDeleteRows", "actDeleteCols", "actDeleteTable", "-",
                                "actMergeCells", "actSplitCells", "-"});
  menu("select", {"actSelectTable", "actSelectRows", "actSelectCols", "actSelectCell"}, table);
  menu("alignCells", {"actCellAlignTop", "actCellAlignMiddle", "actCellAlignBottom"}, table);
  menu("cellBorders", {"actCellBorderLeft", "actCellBorderRight", "actCellBorderTop", "actCellBorderBottom",
                       "actCellBorderAll", "actCellBorderNone"},
       table);
  menu("help", {"actHelp", "actAbout"});
}

void TForm3::CreateToolBars() {
  auto bar = [this](const char* title, std::initializer_list<const char*> names) {
    QToolBar* b = addToolBar(title);
    // QMainWindow tells tool bars apart by object name when it saves and restores their layout, so
    // these names should be unique and stay the same.
    b->setObjectName(QString(title) + "ToolBar");
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const char* name : names) {
      if (*name == '-') b->addSeparator();
      else b->addAction(Action(name));
    }
    return b;
  };
  QToolBar* main = bar("Main", {"actNew", "actOpen", "actSave", "-", "actPrintPreview", "actQuickPrint", "-",
                                "actFind", "actReplace", "-", "actCut", "actCopy", "actPaste", "-", "actUndo",
                                "actRedo", "-", "actInsertPicture"});
  tableButton_ = new QToolButton;
  tableButton_->setObjectName("InsertTableButton");
  // The default action gives the button its icon and tool tip. With InstantPopup a click opens the
  // menu of sizes instead of running the action, so the size dialog is reached through the menu's
  // last entry.
  tableButton_->setDefaultAction(Action("actInsertTable"));
  tableButton_->setPopupMode(QToolButton::InstantPopup);
  // setMenu does not take ownership, so the button is made the parent and deletes the menu.
  auto* sizes = new QMenu(tableButton_);
  // Rows come first: 2 x 3 inserts two rows of three columns.
  for (auto [rows, columns] : std::initializer_list<std::pair<int, int>>{{1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 4}, {4, 4}, {5, 5}})
    sizes->addAction(QString("%1 x %2").arg(rows).arg(columns), [this, rows, columns] { InsertTable(rows, columns); });
  sizes->addSeparator();
  sizes->addAction("Other Size...", [this] { AskTableSize(); });
  tableButton_->setMenu(sizes);
  main->addWidget(tableButton_);
  main->addActions({Action("actInsertHyperlink"), Action("actShowSpecialCharacters")});
  addToolBarBreak();
  QToolBar* fonts = addToolBar("Font");
  fonts->setObjectName("FontToolBar");
  cmbFont_ = new QFontComboBox;
  cmbFont_->setObjectName("cmbFont");
  cmbFont_->setCompleter(nullptr);
  // Without this, Qt would add text typed and confirmed with Enter to the list of fonts.
  cmbFont_->setInsertPolicy(QComboBox::NoInsert);
  cmbFontSize_ = new QComboBox;
  cmbFontSize_->setObjectName("cmbFontSize");
  // Must come before setCompleter and lineEdit below: a combo box has no line edit until it is
  // editable.
  cmbFontSize_->setEditable(true);
  cmbFontSize_->setCompleter(nullptr);
  cmbFontSize_->setInsertPolicy(QComboBox::NoInsert);
  for (int size : FontSizes()) cmbFontSize_->addItem(QString::number(size));
  // Qt sends activated when the user picks an entry, not when code changes the box. The boxes can
  // therefore be set to the format at the cursor without applying that format to the text.
  connect(cmbFont_, &QComboBox::activated, this, [this] { FontNameEntered(); });
  connect(cmbFontSize_, &QComboBox::activated, this, [this] { FontSizeEntered(); });
  // These filters are taken off in the destructor, so a line edit added here has to be added there
  // as well.
  cmbFont_->lineEdit()->installEventFilter(this);
  cmbFontSize_->lineEdit()->installEventFilter(this);
  fonts->addWidget(cmbFont_);
  fonts->addWidget(cmbFontSize_);
  bar("Formatting", {"actBold", "actItalic", "actUnderline", "actStrikeOut", "actOverline", "-",
                     "actFontGrowOnePoint", "actFontShrinkOnePoint", "-", "actTextColor", "actTextBackColor", "-",
                     "actAlignLeft", "actAlignCenter", "actAlignRight", "actAlignJustify", "-", "actBullets",
                     "actNumbering", "actIndentDec", "actIndentInc", "-", "actParaColor"});
  addToolBarBreak();
  bar("Table", {"actInsertColLeft", "actInsertColRight", "actInsertRowAbove", "actInsertRowBelow", "-",
                "actDeleteRows", "actDeleteCols", "actDeleteTable", "-", "actMergeCells", "actSplitCells"});
  bar("Cell Borders", {"actCellBorderLeft", "actCellBorderRight", "actCellBorderTop", "actCellBorderBottom",
                       "actCellBorderAll", "actCellBorderNone"});
}

void TForm3::ApplyLanguage() {
  const MenuTexts& t = TextsOf(language_);
  const std::pair<const char*, const char*> titles[] = {
      {"file", t.file},         {"edit", t.edit},       {"font", t.font},     {"style", t.style},
      {"size", t.size},         {"paragraph", t.paragraph}, {"format", t.format}, {"insert", t.insert},
      {"table", t.table},       {"select", t.select},   {"alignCells", t.alignCells},
      {"cellBorders", t.cellBorders}, {"help", t.help}};
  // Each key must have been made by CreateMenus: for an unknown one, the map would insert a null
  // menu, and setTitle would be called on it.
  for (const auto& [key, title] : titles) menus_[key]->setTitle(title);
  Action("actFont")->setText("&Font... (Standard)");
  Action("actFontEx")->setText("Font... (Advanced)");
  languageButton_->setToolTip(QString::fromStdString(language_.name));
  setWindowTitle(QString::fromStdString(EditorCaption(editor_->document()->isModified(), path_)));
}

void TForm3::ChooseLanguage(const Language& language) {
  // Choosing the current language again would only reload its dictionaries and repeat any message
  // about missing ones.
  if (language.code == language_.code) return;
  // Set before the two calls, since both read language_ and take no argument.
  language_ = language;
  OpenSpelling();
  ApplyLanguage();
}

void TForm3::OpenSpelling() {
  // Spelling and thesaurus go together: if either file is missing, both are switched off and the
  // user is told.
  bool found = !language_.dictionary.empty() && !language_.thesaurus.empty();
  if (!found) {
    spelling_.reset();
    thesaurus_.reset();
    if (highlighter_) highlighter_->SetSession(nullptr);
    kx::ShowXMessageBox("No spelling dictionary and thesaurus for " + language_.name +
                            " were found; spelling is off.",
                        kCaption, 1);
    return;
  }
  std::unique_ptr<SpellingSession> session =
      std::make_unique<SpellingSession>(OpenSpellChecker(language_), options_.userFolder + "/rudmar_words.txt");
  // The highlighter is given a plain pointer, and the assignment below destroys the old session.
  // Handing over the new one first keeps the highlighter from being left with a pointer to the
  // destroyed session.
  if (highlighter_) highlighter_->SetSession(session.get());
  spelling_ = std::move(session);
  thesaurus_ = OpenThesaurus(language_);
}

// Puts a document into the editor with its own highlighter and caption updates. The path and the
// modified flag are not touched, so callers follow it with SetDocumentPath.
void TForm3::InstallDocument(QTextDocument* doc) {
  // The editor deletes the document before, its child like this one.
  doc->setParent(editor_);
  editor_->setDocument(doc);
  // Made after setDocument, so that the editor already holds the new document when the highlighter
  // is built on it. It starts with the current session, which is null while spelling is off.
  highlighter_ = new SpellHighlighter(editor_);
  highlighter_->SetSession(spelling_.get());
  // The signal belongs to the document, so it has to be connected anew for each one. The old
  // connection goes away with the old document.
  connect(doc, &QTextDocument::modificationChanged, this, [this] { UpdateEditorCaption(); });
  editor_->setFocus();
}

// Ties the document in the editor to a file and marks it unmodified. It is called once the content
// matches the file: after loading, after a successful save, or with an empty path for a new
// document.
void TForm3::SetDocumentPath(const std::string& path) {
  path_ = path;
  editor_->document()->setModified(false);
  // Clearing the flag sends a signal only when it was set. Saving an unmodified document under
  // another name changes just the path, so the caption is updated here as well.
  UpdateEditorCaption();
}

void TForm3::UpdateEditorCaption() {
  bool modified = editor_->document()->isModified();
  editor_->document()->setMetaInformation(QTextDocument::DocumentTitle, QString::fromStdString(DocumentTitle(path_)));
  setWindowTitle(QString::fromStdString(EditorCaption(modified, path_)));
}

// The Exit action calls close and so arrives here too; the question about unsaved changes is asked
// in one place for both.
void TForm3::closeEvent(QCloseEvent* event) {
  if (AskAndKeep()) event->ignore();
  else event->accept();
}

// Asks about a modified document; true when it must stay (the user
// cancelled, or saving failed).
bool TForm3::AskAndKeep() {
  switch (AskToClose(editor_->document()->isModified(), path_)) {
    // Save returns true once the file is written, and then the document may go. If the user
    // chooses to save an untitled document and cancels the file dialog, SaveAs and Save return
    // false, this returns true, and the document stays.
    case CloseAnswer::Save: return !Save();
    case CloseAnswer::Discard: return false;
    default: return true;
  }
}

void TForm3::NewDocument() {
  if (AskAndKeep()) return;
  InstallDocument(new QTextDocument);
  // Comes after InstallDocument because it clears the flag of the document that is in the editor
  // at that moment.
  SetDocumentPath("");
}

void TForm3::OpenDocument() {
  // Asked before the file dialog. Cancelling the dialog afterwards leaves the current document in
  // the editor, even if the answer was to discard it.
  if (AskAndKeep()) return;
  kx::FileDialogRequest request;
  request.title = "Open";
  request.filter = kFileFilter;
  std::string path;
  if (!kx::AskFileName(request, path)) return;
  OpenFile(path, FormatOfName(path));
}

// Loads a file and shows it, returning false after a message when it cannot be read. It does not
// ask about changes in the current document; OpenDocument does that before calling it.
bool TForm3::OpenFile(const std::string& path, DocumentFormat format) {
  // Loaded into a separate document, so a failure leaves the current one and its path as they
  // were. It has no parent until InstallDocument, which is why the failing branch deletes it.
  auto* doc = new QTextDocument;
  std::string error;
  std::vector<std::string> problems;
  if (!LoadDocument(path, format, *doc, error, problems)) {
    delete doc;
    kx::ShowXMessageBox(error, kCaption, 1);
    return false;
  }
  InstallDocument(doc);
  SetDocumentPath(path);
  // Problems are not a failure: the document is already shown with what could be read, and the
  // message lists the parts that were not.
  if (!problems.empty()) {
    std::string text = "Parts of " + DocumentTitle(path) + " could not be read:";
    for (const std::string& p : problems) text += "\n- " + p;
    kx::ShowXMessageBox(text, kCaption, 1);
  }
  return true;
}

bool TForm3::Save() {
  if (path_.empty()) return SaveAs();
  std::string error;
  // The format follows from the name, as in SaveAs. On failure the function returns before
  // SetDocumentPath, so the document stays marked as modified and closing will ask again.
  if (!SaveDocument(path_, FormatOfName(path_), *editor_->document(), error)) {
    kx::ShowXMessageBox(error, kCaption, 1);
    return false;
  }
  SetDocumentPath(path_);
  return true;
}

bool TForm3::SaveAs() {
  kx::FileDialogRequest request;
  request.save = true;
  request.title = "Save As";
  request.filter = kFileFilter;
  request.fileName = path_.empty() ? kUntitledName : path_;
  std::string path;
  if (!kx::AskFileName(request, path)) return false;
  // A name without a dot gets an ending, so notes becomes notes.rvf, while notes.rtf stays. This
  // has to come before FormatOfName, which chooses the format from the name.
  if (DocumentTitle(path).find('.') == std::string::npos) path += ".rvf";
  std::string error;
  if (!SaveDocument(path, FormatOfName(path), *editor_->document(), error)) {
    kx::ShowXMessageBox(error, kCaption, 1);
    return false;
  }
  // The new path is taken over only after the file is written, so a failed or cancelled attempt
  // leaves the document tied to its earlier file.
  SetDocumentPath(path);
  return true;
}

}  // namespace rudmar
