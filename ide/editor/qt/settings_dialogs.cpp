/*
 * Builds the editor's settings dialog and the small line number dialog. In the settings dialog
 * settings_ is the working copy: LoadEditorSettings fills it from the ini file, ToControls shows
 * it, and FromControls reads the controls back when the user saves. Colour and style edits take
 * another path, straight into settings_.Scheme as they are made, followed by a redraw of the
 * sample editor. Cancelling therefore has to reload the file to drop them. Most check boxes are
 * found by object name, so a name given while building a page must match the one used when loading
 * and saving.
 */
#include "settings_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "memo_control.h"
#include "platform/ini_file.h"
#include "teskhelp.h"
#include "utility.h"

namespace editor_qt {

namespace {
constexpr uint8_t kButtonsOk = 1;
constexpr uint32_t kPropertiesHelp = 20402;

// The colours offered besides "Automatic" (Windows colour references).
const std::pair<const char*, editor::TColor> kColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF}};

// Each entry carries its colour as a uint in the item data, and ShowColour and ColourChosen work
// from that data rather than from the caption. The type has to stay uint so that findData compares
// like with like.
void FillColours(QComboBox* box) {
  box->addItem("Automatic", QVariant::fromValue(uint(editor::kAutomaticColour)));
  // The table keeps red in the lowest byte: Maroon is 0x000080 and Navy is 0x800000. ToQColor
  // therefore has to convert the value before it can fill a swatch.
  for (const auto& [name, colour] : kColours) {
    QPixmap swatch(12, 12);
    swatch.fill(ToQColor(colour));
    box->addItem(QIcon(swatch), name, QVariant::fromValue(uint(colour)));
  }
}

// Selects the entry for a colour. One that is not in the list gets a new entry labelled with its
// #rrggbb name, which stays in the box, so the next search for the same colour finds it and adds
// no duplicate.
void ShowColour(QComboBox* box, editor::TColor colour) {
  int index = box->findData(QVariant::fromValue(uint(colour)));
  if (index < 0) {
    box->addItem(QString::fromLatin1(ToQColor(colour).name().toLatin1()), QVariant::fromValue(uint(colour)));
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

QFont FontOf(const editor::TFontSpec& font) {
  QFont f(QString::fromLatin1(font.Name.c_str()));
  // Qt needs a point size above zero, so a size of 0 or less becomes 10.
  f.setPointSize(font.Size > 0 ? font.Size : 10);
  // The hint steers Qt to a typewriter face when the named family is not installed.
  f.setStyleHint(QFont::TypeWriter);
  f.setBold(font.Style & editor::fsBold);
  f.setItalic(font.Style & editor::fsItalic);
  f.setUnderline(font.Style & editor::fsUnderline);
  return f;
}
}  // namespace

// The control is set up first because the widget's font is then built from the control's
// EditorFont. In the reverse order the widget would take the font from before this call.
void ApplyEditorSettings(const editor::EditorSettings& settings, MemoWidget& widget,
                         editor::TAdvCustomMemoStyler& styler) {
  editor::ApplyEditorSettings(settings, widget.Control(), styler);
  widget.SetEditorFont(FontOf(widget.Control().EditorFont));
  widget.viewport()->update();
}

// ---- the digits-only box

NumberComboBox::NumberComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // The default completer would finish a typed number from the list: with sizes 7 to 30, typing 1
  // could turn into 10.
  setCompleter(nullptr);
  // The keys of an editable combo box go to its inner line edit, so the filter sits there. That
  // line edit exists only after setEditable(true).
  lineEdit()->installEventFilter(this);
}

bool NumberComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // isDigit also accepts digits of other scripts, so the code limit of 128 narrows it to 0 to 9.
    const bool digit = text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128;
    // Returning true swallows the key. Keys that produce no text, such as the arrows, pass
    // through. Text can also arrive without a key press, so the code that reads the box checks the
    // number again.
    if (!text.isEmpty() && !digit && key->key() != Qt::Key_Backspace) return true;
  }
  return QComboBox::eventFilter(watched, event);
}

// ---- Editor Properties

EditorPropertiesDialog::EditorPropertiesDialog(std::string settingsFile, QWidget* parent)
    : QDialog(parent), settingsFile_(std::move(settingsFile)), sampleStyler_(editor::CreateCStyler()) {
  setObjectName("FrmEditorProperties");
  setWindowTitle("Editor Properties");
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  auto* layout = new QGridLayout(this);
  auto* buttonsPanel = new QVBoxLayout;
  // Button i opens page i, so these two arrays and the three addWidget calls on pages_ below have
  // to keep the same order.
  const char* names[] = {"GenButt", "DisplayButt", "ColorButt"};
  const char* captions[] = {"General", "Display", "Color"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(captions[i], this);
    b->setObjectName(names[i]);
    b->setMinimumSize(80, 56);
    connect(b, &QPushButton::clicked, this, [this, i] { ShowPage(i); });
    buttonsPanel->addWidget(b);
  }
  buttonsPanel->addStretch();
  pages_ = new QStackedWidget(this);
  // The sample must exist before the pages are built, because ColorPage takes it over as a child
  // and places it in its layout.
  sample_ = new MemoWidget;
  sample_->setObjectName("SmapleCode");
  pages_->addWidget(GeneralPage());
  pages_->addWidget(DisplayPage());
  pages_->addWidget(ColorPage());
  layout->addLayout(buttonsPanel, 0, 0);
  layout->addWidget(pages_, 0, 1);
  auto* box = new QDialogButtonBox(this);
  auto* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  box->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  auto* help = box->addButton("Help", QDialogButtonBox::HelpRole);
  help->setToolTip("Help for this dialog");
  connect(box, &QDialogButtonBox::accepted, this, &EditorPropertiesDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &EditorPropertiesDialog::reject);
  connect(box, &QDialogButtonBox::helpRequested, this, [] { kx::ShowMessageHelp(kPropertiesHelp); });
  layout->addWidget(box, 1, 0, 1, 2);

  // The control receives the address of the dialog's own styler. ApplyToSample later changes that
  // same object, so the styler does not have to be set again.
  sample_->Control().SetSyntaxStyles(&sampleStyler_);
  plat::IniFile ini(settingsFile_);
  // Old keys are converted before LoadEditorSettings opens the file anew and reads it. A file that
  // failed to load is left alone here, and an exception during the conversion is reported without
  // stopping the dialog from being built.
  if (ini.LoadError().empty()) {
    try {
      editor::MigrateOldColourKeys(ini);
    } catch (const std::exception& e) {
      kx::ShowXMessageBox(e.what(), "Error", kButtonsOk);
    }
  }
  LoadEditorSettings();
}

// The object name is the key by which ToControls and FromControls find the box. The caller still
// has to add the returned box to a layout.
QCheckBox* EditorPropertiesDialog::Check(const char* name, const char* text, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return c;
}

QWidget* EditorPropertiesDialog::GeneralPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  auto* tabs = new QGroupBox("Tabs", page);
  auto* tl = new QVBoxLayout(tabs);
  tabSize_ = new QLineEdit(tabs);
  tabSize_->setObjectName("editTabSize");
  // The tool tip is more than a hint: EditValue passes it on as the name of the field when it
  // converts the text, so a new wording here also changes that name.
  tabSize_->setToolTip("Tab size");
  // The two radio buttons exclude each other because they share the group box as parent.
  insertSpaces_ = new QRadioButton("Insert &spaces", tabs);
  insertSpaces_->setObjectName("radioTabsInsertSpaces");
  keepTabs_ = new QRadioButton("&Keep tabs", tabs);
  keepTabs_->setObjectName("radioTabsKeep");
  for (QWidget* w : std::initializer_list<QWidget*>{tabSize_, insertSpaces_, keepTabs_}) tl->addWidget(w);
  auto* window = new QGroupBox("Window Settings", page);
  auto* wl = new QVBoxLayout(window);
  wl->addWidget(Check("chkVScroll", "Vertical scroll bar", window));
  wl->addWidget(Check("chkHScroll", "Horizontal scroll bar", window));
  layout->addWidget(tabs, 0, 0);
  layout->addWidget(window, 1, 0);
  auto* options = new QGroupBox("Editor Options", page);
  auto* ol = new QVBoxLayout(options);
  const std::pair<const char*, const char*> checks[] = {{"chkSyntaxOn", "Syntax highlighting"},
                                                        {"chkAutoHighlightBrackets", "Auto highlight brackets"},
                                                        {"chkAutoIndent", "Auto indent"},
                                                        {"chkWordstarKeys", "WordStar keys"},
                                                        {"chkAutoPosCruely", "Auto positioning the '}'"},
                                                        {"chkShowActiveLine", "Show active Line"},
                                                        {"chkUseCodeFolding", "Use code folding"},
                                                        {"RecallFiles", "Recall open files"},
                                                        {"OrderOpenFiles", "Order open Files"},
                                                        {"AutoExpand", "Auto expand"},
                                                        {"DragDrop", "Allow drag and drop text"},
                                                        {"CodeInsite", "Use code insight"},
                                                        {"CodeComplete", "Use code complete"},
                                                        {"ChkbackupOnSave", "Create backup file on save"}};
  for (const auto& [name, text] : checks) ol->addWidget(Check(name, text, options));
  // The hidden box still takes part in loading and saving, so the stored WordstarKeys value
  // survives a save although the user cannot change it here.
  options->findChild<QCheckBox*>("chkWordstarKeys")->hide();
  layout->addWidget(options, 0, 1, 3, 1);
  layout->setRowStretch(2, 1);
  return page;
}

QWidget* EditorPropertiesDialog::DisplayPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->addWidget(new QLabel("Editor font", page), 0, 0);
  font_ = new QFontComboBox(page);
  font_->setObjectName("comboEditorFont");
  layout->addWidget(font_, 0, 1);
  layout->addWidget(new QLabel("Font size", page), 1, 0);
  fontSize_ = new NumberComboBox(page);
  fontSize_->setObjectName("FontSizeBox");
  // These are only suggestions, as the box is editable. The range accepted on saving is
  // kFontSizes.
  for (int size = 7; size <= 30; ++size) fontSize_->addItem(QString::number(size));
  layout->addWidget(fontSize_, 1, 1);
  auto* style = new QGroupBox("Font Style", page);
  auto* sl = new QHBoxLayout(style);
  sl->addWidget(Check("chkItalic", "Italic", style));
  sl->addWidget(Check("chkBold", "Bold", style));
  sl->addWidget(Check("chkUnderline", "Underline", style));
  layout->addWidget(style, 2, 0, 1, 2);
  fontSample_ = new QLabel("AaBbYyZz", page);
  fontSample_->setObjectName("FontSample");
  fontSample_->setFrameShape(QFrame::Panel);
  fontSample_->setMinimumHeight(48);
  fontSample_->setAlignment(Qt::AlignCenter);
  layout->addWidget(fontSample_, 3, 0, 1, 2);
  auto* margin = new QGroupBox("Margin", page);
  auto* ml = new QGridLayout(margin);
  ml->addWidget(Check("chkLeftMarginVisible", "Visible left margin", margin), 0, 0, 1, 2);
  ml->addWidget(Check("chkRightMarginVisible", "Visible right margin", margin), 1, 0, 1, 2);
  ml->addWidget(new QLabel("Right margin", margin), 2, 0);
  rightMargin_ = new QLineEdit(margin);
  rightMargin_->setObjectName("editRightMargin");
  rightMargin_->setToolTip("Right margin");
  ml->addWidget(rightMargin_, 2, 1);
  ml->addWidget(Check("chkShowLineNumbers", "Show line Numbers", margin), 3, 0, 1, 2);
  layout->addWidget(margin, 4, 0, 1, 2);
  layout->addWidget(new QLabel("Toolbar style", page), 5, 0);
  toolbarStyle_ = new QComboBox(page);
  toolbarStyle_->setObjectName("CToolbarStyle");
  // Entries are added in the order of ToolbarStyles(), so an index in this box is also an index
  // into that table. ToolbarStyleIndex turns a stored code into such an index.
  for (const auto& s : editor::ToolbarStyles()) toolbarStyle_->addItem(s.text);
  layout->addWidget(toolbarStyle_, 5, 1);
  auto* menu = new QGroupBox("Menu Scheme", page);
  menu->setObjectName("MenuStyleGroup");
  auto* mel = new QVBoxLayout(menu);
  ribbon_ = new QRadioButton("Office 2007 ribbon", menu);
  classic_ = new QRadioButton("Classic menus", menu);
  mel->addWidget(ribbon_);
  mel->addWidget(classic_);
  layout->addWidget(menu, 6, 0, 1, 2);
  layout->setRowStretch(7, 1);
  // The signals are connected after the controls are filled. UpdateFontSample looks up boxes from
  // the dialog down, and this page joins the dialog only after the function returns, so an earlier
  // signal would find no box. For the same reason the search here starts at the page.
  for (const char* name : {"chkItalic", "chkBold", "chkUnderline"})
    connect(page->findChild<QCheckBox*>(name), &QCheckBox::toggled, this, [this] { UpdateFontSample(); });
  connect(font_, &QComboBox::currentTextChanged, this, [this] { UpdateFontSample(); });
  connect(fontSize_, &QComboBox::currentTextChanged, this, [this] { UpdateFontSample(); });
  return page;
}

QWidget* EditorPropertiesDialog::ColorPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  elements_ = new QListWidget(page);
  elements_->setObjectName("listElements");
  // The row number serves as the index into Scheme.Colours and Scheme.Styles, so the names must
  // come in the order of those arrays.
  for (const char* name : editor::ColourElementNames()) elements_->addItem(name);
  layout->addWidget(elements_, 0, 0, 6, 1);
  layout->addWidget(new QLabel("Forground color", page), 0, 1);
  foreColor_ = new QComboBox(page);
  foreColor_->setObjectName("comboForeColor");
  FillColours(foreColor_);
  layout->addWidget(foreColor_, 0, 2);
  layout->addWidget(new QLabel("Background color", page), 1, 1);
  backColor_ = new QComboBox(page);
  backColor_->setObjectName("comboBackColor");
  FillColours(backColor_);
  layout->addWidget(backColor_, 1, 2);
  layout->addWidget(new QLabel("Color speed setting", page), 2, 1);
  preset_ = new QComboBox(page);
  preset_->setObjectName("comboColorSpeedSetting");
  for (const char* name : editor::PresetNames()) preset_->addItem(name);
  layout->addWidget(preset_, 2, 2);
  bold_ = Check("boldfont", "Bold", page);
  italic_ = Check("Italicfont", "Italic", page);
  underline_ = Check("Underlinefont", "Underline", page);
  strikeout_ = Check("strikeoutfont", "Strikeout", page);
  auto* styles = new QHBoxLayout;
  for (QCheckBox* c : {bold_, italic_, underline_, strikeout_}) {
    styles->addWidget(c);
    // toggled also fires when code changes a box, unlike the activated signal used for the combo
    // boxes below. ShowElement raises showingElement_ for that reason.
    connect(c, &QCheckBox::toggled, this, [this] { StyleBoxChanged(); });
  }
  layout->addLayout(styles, 3, 1, 1, 2);
  sample_->setParent(page);
  sample_->setMinimumSize(340, 200);
  layout->addWidget(sample_, 6, 0, 1, 3);
  connect(elements_, &QListWidget::currentRowChanged, this, [this] { ShowElement(); });
  // activated fires only for a choice by the user, so ShowColour can set the index without the
  // colour being written back to the scheme.
  connect(foreColor_, &QComboBox::activated, this, [this] { ColourChosen(true); });
  connect(backColor_, &QComboBox::activated, this, [this] { ColourChosen(false); });
  // Loading a preset changes the scheme behind the controls, so the current element is shown again
  // before the sample is redrawn. When ToControls sets the index this does not run, which keeps a
  // scheme read from the file from being replaced by its preset.
  connect(preset_, &QComboBox::activated, this, [this](int index) {
    settings_.ColourPreset = index;
    settings_.Scheme.LoadPreset(index);
    ShowElement();
    ApplyToSample();
  });
  return page;
}

// The sample is redrawn from settings_, not from the controls. Values on the other pages that
// FromControls has not read yet do not show in it.
void EditorPropertiesDialog::ShowPage(int page) {
  pages_->setCurrentIndex(page);
  ApplyToSample();
}

// Blanks around the text are ignored. A refused text brings up the message, but the call still
// returns whatever the conversion left in value, which starts at 0, and the caller carries on.
int EditorPropertiesDialog::EditValue(QLineEdit* edit) {
  int value = 0;
  std::string message;
  if (!editor::EditTextToInteger(edit->text().trimmed().toStdString(), edit->toolTip().toStdString(), value, message))
    kx::ShowXMessageBox(message, "Error", kButtonsOk);
  return value;
}

// The font size box's number; one out of range is refused by name and the
// size stays `current`.
int EditorPropertiesDialog::FontSizeValue(int current) {
  // An empty box counts as 9, the same size UpdateFontSample uses for it.
  if (fontSize_->currentText().isEmpty()) return 9;
  // The range is tested in the wide type before narrowing to int. Cut to 32 bits first, 4294967306
  // would pass for 10. Text that is no number, or too large even for this type, gives 0.
  const long long size = fontSize_->currentText().toLongLong();
  if (editor::kFontSizes.Holds(size)) return int(size);
  kx::ShowXMessageBox("The font size must be from " + std::to_string(editor::kFontSizes.low) + " to " +
                          std::to_string(editor::kFontSizes.high) + "; it stays " + std::to_string(current) + ".",
                      "Error", kButtonsOk);
  return current;
}

// Copies settings_ to the controls. The names are looked up without a null test, so each must
// belong to a check box created by one of the page functions.
void EditorPropertiesDialog::ToControls() {
  auto set = [this](const char* name, bool on) { findChild<QCheckBox*>(name)->setChecked(on); };
  const editor::EditorSettings& s = settings_;
  set("CodeInsite", s.CodeInsite);
  set("CodeComplete", s.CodeComplete);
  set("ChkbackupOnSave", s.BackupOnSave);
  (s.MenuStyle == 1 ? classic_ : ribbon_)->setChecked(true);
  set("AutoExpand", s.AutoExpand);
  set("chkShowActiveLine", s.ShowActiveLine);
  set("chkVScroll", s.VScroll);
  set("chkHScroll", s.HScroll);
  set("DragDrop", s.DragDrop);
  set("chkSyntaxOn", s.SyntaxOn);
  set("chkAutoHighlightBrackets", s.AutoHighlightBrackets);
  set("chkAutoIndent", s.AutoIndent);
  set("chkWordstarKeys", s.WordstarKeys);
  set("chkAutoPosCruely", s.AutoPosCruely);
  tabSize_->setText(QString::number(s.TabSize));
  keepTabs_->setChecked(s.RealTabs);
  insertSpaces_->setChecked(!s.RealTabs);
  set("chkLeftMarginVisible", s.LeftMarginVisible);
  set("chkRightMarginVisible", s.RightMarginVisible);
  rightMargin_->setText(QString::number(s.RightMargin));
  set("chkShowLineNumbers", s.ShowLineNumbers);
  // The font name is read as Latin-1 here and written as Latin-1 in FromControls, so the two
  // conversions have to change together.
  font_->setCurrentText(QString::fromLatin1(s.FontName.c_str()));
  fontSize_->setCurrentText(QString::number(s.FontSize));
  set("chkItalic", s.Italic);
  set("chkBold", s.Bold);
  set("chkUnderline", s.Underline);
  preset_->setCurrentIndex(s.ColourPreset);
  set("chkUseCodeFolding", s.UseCodeFolding);
  set("RecallFiles", s.RecallFiles);
  set("OrderOpenFiles", s.OrderOpenFiles);
  toolbarStyle_->setCurrentIndex(editor::ToolbarStyleIndex(s.ToolbarStyle));
  // A row the user picked earlier is kept. ShowElement is still called next, because an unchanged
  // row sends no signal although its colours may have been reloaded.
  if (elements_->currentRow() < 0) elements_->setCurrentRow(0);
  ShowElement();
  UpdateFontSample();
}

// Reads the controls into settings_, possibly showing messages for bad numbers on the way. Colours
// and styles are absent because the colour page has already stored them in the scheme.
void EditorPropertiesDialog::FromControls() {
  auto get = [this](const char* name) { return findChild<QCheckBox*>(name)->isChecked(); };
  editor::EditorSettings& s = settings_;
  s.CodeInsite = get("CodeInsite");
  s.CodeComplete = get("CodeComplete");
  s.BackupOnSave = get("ChkbackupOnSave");
  s.MenuStyle = classic_->isChecked() ? 1 : 0;
  s.AutoExpand = get("AutoExpand");
  s.ShowActiveLine = get("chkShowActiveLine");
  s.VScroll = get("chkVScroll");
  s.HScroll = get("chkHScroll");
  s.DragDrop = get("DragDrop");
  s.SyntaxOn = get("chkSyntaxOn");
  s.AutoHighlightBrackets = get("chkAutoHighlightBrackets");
  s.AutoIndent = get("chkAutoIndent");
  s.WordstarKeys = get("chkWordstarKeys");
  s.AutoPosCruely = get("chkAutoPosCruely");
  s.TabSize = EditValue(tabSize_);
  s.RealTabs = keepTabs_->isChecked();
  s.LeftMarginVisible = get("chkLeftMarginVisible");
  s.RightMarginVisible = get("chkRightMarginVisible");
  s.RightMargin = EditValue(rightMargin_);
  s.ShowLineNumbers = get("chkShowLineNumbers");
  s.FontName = font_->currentText().toLatin1().toStdString();
  // The argument is the size held before this read, so a refused entry leaves the setting as it
  // was.
  s.FontSize = FontSizeValue(s.FontSize);
  s.Italic = get("chkItalic");
  s.Bold = get("chkBold");
  s.Underline = get("chkUnderline");
  // A box with no selection reports -1, which is stored as preset 0.
  s.ColourPreset = std::max(0, preset_->currentIndex());
  s.UseCodeFolding = get("chkUseCodeFolding");
  s.RecallFiles = get("RecallFiles");
  s.OrderOpenFiles = get("OrderOpenFiles");
}

// Replaces the working copy with what the file holds, so unsaved changes are lost. The sample's
// gutter width goes to Load as an input.
void EditorPropertiesDialog::LoadEditorSettings() {
  plat::IniFile ini(settingsFile_);
  settings_.Load(ini, sample_->Control().Gutter.GutterWidth());
  ToControls();
}

bool EditorPropertiesDialog::SaveEditorSettings() {
  FromControls();
  plat::IniFile ini(settingsFile_);
  std::string error = ini.LoadError();
  // Nothing is written when the file could not be read. On any failure settings_ already holds the
  // values from the controls, and the caller learns of it through the false result.
  if (error.empty() && settings_.Save(ini, error)) return true;
  kx::ShowXMessageBox("The editor settings could not be saved: " + error, "Error", kButtonsOk);
  return false;
}

// Changes the setting and the box together, so the box does not show an older style.
void EditorPropertiesDialog::SetToolbarStyle(uint8_t code) {
  settings_.ToolbarStyle = code;
  toolbarStyle_->setCurrentIndex(editor::ToolbarStyleIndex(code));
}

// The controls are refilled each time the dialog is shown, so changes made through Settings() in
// the meantime appear. The sample text is assigned only the first time.
void EditorPropertiesDialog::showEvent(QShowEvent* event) {
  ToControls();
  ShowPage(0);
  if (!sampleShown_) {
    sample_->Control().Lines().Assign(editor::SampleCodeLines());
    sampleShown_ = true;
  }
  QDialog::showEvent(event);
}

void EditorPropertiesDialog::SelectElement(int element) { elements_->setCurrentRow(element); }

void EditorPropertiesDialog::ShowElement() {
  const int e = std::max(0, elements_->currentRow());
  // Setting the boxes one by one fires toggled. Without this flag, going from a bold element to an
  // italic one would run StyleBoxChanged as soon as bold is cleared, storing a half-updated style
  // and redrawing the sample in between.
  showingElement_ = true;
  ShowColour(foreColor_, settings_.Scheme.Colours[size_t(e)].fg);
  ShowColour(backColor_, settings_.Scheme.Colours[size_t(e)].bg);
  const uint8_t flags = settings_.Scheme.Styles[size_t(e)];
  bold_->setChecked(flags & editor::fsBold);
  italic_->setChecked(flags & editor::fsItalic);
  underline_->setChecked(flags & editor::fsUnderline);
  strikeout_->setChecked(flags & editor::fsStrikeOut);
  // These four elements have colours but no font style to choose, so their style boxes are greyed
  // out.
  const bool styled =
      e != editor::ceActiveLine && e != editor::ceFont && e != editor::ceSelection && e != editor::ceBlockMatch;
  for (QCheckBox* c : {bold_, italic_, underline_, strikeout_}) c->setEnabled(styled);
  showingElement_ = false;
}

// Stores the chosen colour for the current element, in fg or bg as the flag says. With no row
// selected, element 0 is used, as in ShowElement.
void EditorPropertiesDialog::ColourChosen(bool foreground) {
  const int e = std::max(0, elements_->currentRow());
  QComboBox* box = foreground ? foreColor_ : backColor_;
  const editor::TColor colour = box->currentData().toUInt();
  (foreground ? settings_.Scheme.Colours[size_t(e)].fg : settings_.Scheme.Colours[size_t(e)].bg) = colour;
  ApplyToSample();
}

void EditorPropertiesDialog::StyleBoxChanged() {
  if (showingElement_) return;
  const int e = std::max(0, elements_->currentRow());
  // The order of the arguments is bold, underline, strikeout, italic, which differs from the order
  // of the boxes on the page.
  editor::SetFontStyleFlags(settings_.Scheme.Styles[size_t(e)], bold_->isChecked(), underline_->isChecked(),
                            strikeout_->isChecked(), italic_->isChecked());
  ApplyToSample();
}

void EditorPropertiesDialog::ApplyToSample() { editor_qt::ApplyEditorSettings(settings_, *sample_, sampleStyler_); }

// Works from the controls, so the label follows choices that are not yet in settings_.
void EditorPropertiesDialog::UpdateFontSample() {
  editor::TFontSpec chosen{font_->currentText().toLatin1().toStdString(),
                           fontSize_->currentText().isEmpty() ? 9 : fontSize_->currentText().toInt(), 0, 0};
  // This runs while a number is still being typed, so an odd size is limited quietly rather than
  // refused: 0 is drawn as 1 and 999 as 200.
  chosen.Size = std::clamp(chosen.Size, 1, 200);
  uint8_t style = 0;
  editor::SetFontStyleFlags(style, findChild<QCheckBox*>("chkBold")->isChecked(),
                            findChild<QCheckBox*>("chkUnderline")->isChecked(), false,
                            findChild<QCheckBox*>("chkItalic")->isChecked());
  chosen.Style = style;
  QFont f = FontOf(chosen);
  f.setFixedPitch(true);
  fontSample_->setFont(f);
}

void EditorPropertiesDialog::accept() {
  // A failed save leaves the dialog open with the entries intact, so the user can try again or
  // cancel.
  if (!SaveEditorSettings()) return;
  // The two pointers are optional. Unless both have been set, no outside editor is touched here.
  if (MainEditor && MainStyler) editor_qt::ApplyEditorSettings(settings_, *MainEditor, *MainStyler);
  settings_.ToolbarStyle = editor::ToolbarStyles()[size_t(std::max(0, toolbarStyle_->currentIndex()))].code;
  QDialog::accept();  // the main window applies the settings everywhere else
}

// Escape ends up here as well as the Cancel button. Reloading undoes the colour edits that went
// directly into settings_.
void EditorPropertiesDialog::reject() {
  LoadEditorSettings();
  QDialog::reject();
}

// ---- Goto Line

GotoLineDialog::GotoLineDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Goto Line");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Goto Line:", this));
  edit_ = new QSpinBox(this);
  edit_->setObjectName("RzNumericEdit1");
  // The upper limit is the largest 32-bit int, so the number always fits the result of
  // GetLineNumber. Zero is allowed, and the caller has to handle it.
  edit_->setRange(0, 2147483647);
  edit_->setGroupSeparatorShown(true);
  edit_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  row->addWidget(edit_);
  layout->addLayout(row);
  auto* box = new QDialogButtonBox(this);
  auto* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  box->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("ButtonCancel");
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
}

int GotoLineDialog::GetLineNumber() const { return edit_->value(); }

// With the whole number selected, the first digit typed replaces the old one.
void GotoLineDialog::SelectLineText() {
  edit_->setFocus();
  edit_->selectAll();
}

}  // namespace editor_qt
