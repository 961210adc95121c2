// The window's editing handlers: formats, paragraphs, tables, pictures,
// links, typing helpers, find and replace, spelling and printing.
#include <QApplication>
#include <QFontComboBox>
#include <QFontDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "rudmar_spell_highlighter.h"
#include "rudmar_tables.h"
#include "rudmar_text.h"
#include "rudmar_window.h"
#include "utility.h"

namespace rudmar {
namespace {

// Title of the message boxes shown by the handlers below.
constexpr const char* kEditorCaption = "Documentation Editor";
// One indent step for paragraphs outside a list; ChangeIndent multiplies it by the signed step
// count.
constexpr double kIndentStep = 24;  // pixels

// Sizes here and in FromU16 count UTF-16 units, as QTextCursor positions do. Offsets that the text
// helpers return for the converted string can therefore be added straight to a block's position.
std::u16string ToU16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }
QString FromU16(const std::u16string& s) { return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size())); }

// The link look a typed or inserted link gets.
QTextCharFormat LinkFormat(const QString& target) {
  // Qt gives an anchor format no look of its own, so the underline and the blue are set here as
  // ordinary properties. EndHyperlink has to clear the same ones; a property added here needs
  // clearing there.
  QTextCharFormat f;
  f.setAnchor(true);
  f.setAnchorHref(target);
  f.setFontUnderline(true);
  f.setForeground(QColor(0, 0, 255));
  return f;
}

// Whether the caret stands inside a word: a word character on each side.
// At a word's start or end a format is meant for what is typed next.
bool InsideWord(const QTextCursor& c) {
  // In "cat" the caret at 1 has c and a beside it and counts as inside. At 0 the left index is -1
  // and at 3 the right index is past the end, so both give false.
  const QString text = c.block().text();
  const int at = c.positionInBlock();
  auto wordCharacter = [&text](int i) { return i >= 0 && i < text.size() && (text[i].isLetterOrNumber() || text[i] == '_'); };
  return wordCharacter(at - 1) && wordCharacter(at);
}

}  // namespace

// Starts from an empty format, so it holds just the properties that `change` sets and the merge
// leaves the others of the text alone. Without a selection, a caret inside a word formats the
// whole word. The word is selected in a copy of the cursor, so the user's caret doesn't move. The
// final merge sets the format for what is typed next.
void TForm3::MergeFormat(const std::function<void(QTextCharFormat&)>& change) {
  QTextCharFormat f;
  change(f);
  QTextCursor c = editor_->textCursor();
  if (!c.hasSelection() && InsideWord(c)) c.select(QTextCursor::WordUnderCursor);
  if (c.hasSelection()) c.mergeCharFormat(f);
  editor_->mergeCurrentCharFormat(f);
}

void TForm3::SetAlignment(Qt::Alignment align) { editor_->setAlignment(align); }

// Choosing the style the list already has turns it off; another style, or no list, makes a new
// list. The edit block belongs to the document, so changes made through the list object fall into
// the same undo step as those made through the cursor.
void TForm3::ToggleList(QTextListFormat::Style style) {
  QTextCursor c = editor_->textCursor();
  QTextList* list = c.currentList();
  c.beginEditBlock();
  if (list && list->format().style() == style) {
    for (QTextBlock b = editor_->document()->findBlock(c.selectionStart());
         b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
      list->remove(b);
    // QTextList::remove adds the list's indent to the paragraph's own, so the indent is set back
    // to 0 or the text would stay shifted.
    QTextBlockFormat plain = c.blockFormat();
    plain.setIndent(0);
    c.setBlockFormat(plain);
  } else {
    QTextListFormat f;
    f.setStyle(style);
    // A change of style keeps the depth of the old list; a fresh list starts at 1.
    f.setIndent(list ? list->format().indent() : 1);
    c.createList(f);
  }
  c.endEditBlock();
}

// In a list the whole list moves, as the indent belongs to the list's format, and it stays within
// 1 to 9. Elsewhere the left margin changes by 24 for each step and stops at 0: a margin of 10
// with -1 step would be -14 and becomes 0.
void TForm3::ChangeIndent(int steps) {
  QTextCursor c = editor_->textCursor();
  if (QTextList* list = c.currentList()) {
    QTextListFormat f = list->format();
    f.setIndent(std::clamp(f.indent() + steps, 1, 9));
    list->setFormat(f);
    return;
  }
  QTextBlockFormat f = c.blockFormat();
  f.setLeftMargin(std::max(0.0, f.leftMargin() + steps * kIndentStep));
  c.setBlockFormat(f);
}

void TForm3::ChooseColour(const std::function<void(const QColor&)>& apply, const QColor& initial) {
  // chooseColor must hold a function by now; calling an empty std::function throws.
  QColor chosen = options_.chooseColor(initial);
  if (chosen.isValid()) apply(chosen);
}

void TForm3::ChooseFont(bool advanced) {
  bool ok = false;
  QFont initial = editor_->currentFont();
  QFont font = QFontDialog::getFont(&ok, initial, this);
  if (!ok) return;
  // The dialog offers weight, slant and lines in either mode, but without `advanced` just the
  // family and size are taken over and the rest of the choice is dropped.
  MergeFormat([&](QTextCharFormat& f) {
    f.setFontFamilies({font.family()});
    f.setFontPointSize(font.pointSizeF());
    if (!advanced) return;
    f.setFontWeight(font.weight());
    f.setFontItalic(font.italic());
    f.setFontUnderline(font.underline());
    f.setFontStrikeOut(font.strikeOut());
    f.setFontOverline(font.overline());
  });
}

void TForm3::Beep() {
  // BeepCount() reads this counter, which lets a caller notice a refusal without hearing it.
  ++beeps_;
  QApplication::beep();
}

void TForm3::FontNameEntered() {
  // CheckFontName gets the names listed in the box and gives back the one to use, or nothing. A
  // refused entry beeps and stays in the box, with the text's format untouched.
  std::vector<std::string> names;
  for (int i = 0; i < cmbFont_->count(); ++i) names.push_back(cmbFont_->itemText(i).toStdString());
  std::optional<std::string> name = CheckFontName(cmbFont_->currentText().toStdString(), names);
  if (!name) {
    Beep();
    return;
  }
  MergeFormat([&](QTextCharFormat& f) { f.setFontFamilies({QString::fromStdString(*name)}); });
  editor_->setFocus();
}

void TForm3::FontSizeEntered() {
  std::optional<double> size = CheckFontSize(cmbFontSize_->currentText().toStdString());
  if (!size) {
    Beep();
    return;
  }
  // The format is merged before the focus moves: setFocus sends FocusOut to the box, and
  // eventFilter then compares the box with the caret's format. Once that format holds the size in
  // the box, it isn't applied a second time.
  MergeFormat([&](QTextCharFormat& f) { f.setFontPointSize(*size); });
  editor_->setFocus();
}

void TForm3::ShowCharFormat(const QTextCharFormat& format) {
  QFont font = format.font();
  // A format may leave family or size unset, and fontPointSize() then gives 0. The document's
  // default font fills the gap, so the boxes show what the text is really drawn with.
  QStringList families = format.fontFamilies().toStringList();
  QString family = families.isEmpty() ? editor_->document()->defaultFont().family() : families.front();
  double size = format.fontPointSize() > 0 ? format.fontPointSize() : editor_->document()->defaultFont().pointSizeF();
  // Filling the boxes from code must not look like an entry by the user, so their signals are held
  // back until the function ends.
  QSignalBlocker a(cmbFont_), b(cmbFontSize_);
  cmbFont_->setEditText(family);
  cmbFontSize_->setEditText(QString::number(size));
  // Weights between normal and bold, such as demi-bold, also show the button as pressed.
  Action("actBold")->setChecked(format.fontWeight() > QFont::Normal);
  Action("actItalic")->setChecked(format.fontItalic());
  Action("actUnderline")->setChecked(format.fontUnderline());
  Action("actStrikeOut")->setChecked(format.fontStrikeOut());
  Action("actOverline")->setChecked(format.fontOverline());
}

// Returning false lets the event go on to its widget, true swallows it. editor_ must exist before
// this filter is installed on anything, since the tests below read it unchecked. cmbFont_ must be
// created before cmbFontSize_, because just the latter is tested for null.
bool TForm3::eventFilter(QObject* watched, QEvent* event) {
  bool inFontBox = cmbFontSize_ && (watched == cmbFont_->lineEdit() || watched == cmbFontSize_->lineEdit());
  if (inFontBox && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (watched == cmbFont_->lineEdit()) FontNameEntered();
    else FontSizeEntered();
    return true;  // the box itself would take Enter as a choice too
  }
  if (inFontBox && event->type() == QEvent::FocusOut) {
    // Leaving a font box applies what it holds, unless it still shows the
    // caret's format.
    QTextCharFormat current = editor_->currentCharFormat();
    if (watched == cmbFont_->lineEdit() && !current.fontFamilies().toStringList().contains(cmbFont_->currentText()))
      FontNameEntered();
    if (watched == cmbFontSize_->lineEdit() && cmbFontSize_->currentText().toDouble() != current.fontPointSize())
      FontSizeEntered();
    return false;
  }
  // Mouse events of a QTextEdit arrive at its viewport, while key events arrive at the editor
  // itself, hence the two different objects tested.
  if (watched == editor_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) FollowLinkAt(mouse->pos());
    return false;
  }
  if (watched != editor_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  QString text = key->text();
  bool ends = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
              key->key() == Qt::Key_Space;
  // The key has not reached the text yet, so the helpers see the finished word right before the
  // caret. Their order matters: the correction may change the text in which the address is sought,
  // and the link format must be ended last, or the space or new line about to be typed would
  // belong to the link.
  if (ends) {
    AutoCorrectBeforeCaret();
    LinkUrlBeforeCaret();
    EndHyperlink();
  } else if (text.size() == 1 && (text[0] == '\'' || (text[0] != ' ' && IsWordDelimiter(text[0].unicode())))) {
    AutoCorrectBeforeCaret();
  }
  return false;
}

void TForm3::AutoCorrectBeforeCaret() {
  QTextCursor c = editor_->textCursor();
  // With a selection the key is going to replace the selected text, so there is no word to
  // correct.
  if (c.hasSelection()) return;
  QTextBlock block = c.block();
  std::optional<TextEdit> edit = AutoCorrect(corrections_, ToU16(block.text()), c.positionInBlock());
  if (!edit) return;
  // A second cursor makes the change and Qt carries the editor's caret along. The offsets count
  // from the start of the paragraph: with the block at 100, start 4 and length 3, the range is 104
  // to 107.
  QTextCursor word(block);
  word.setPosition(block.position() + edit->start);
  word.setPosition(block.position() + edit->start + edit->length, QTextCursor::KeepAnchor);
  word.insertText(FromU16(edit->replacement));
}

void TForm3::LinkUrlBeforeCaret() {
  QTextCursor c = editor_->textCursor();
  if (c.hasSelection()) return;
  QTextBlock block = c.block();
  std::optional<UrlMatch> url = UrlBeforeCaret(ToU16(block.text()), c.positionInBlock());
  if (!url) return;
  QTextCursor range(block);
  range.setPosition(block.position() + url->start);
  range.setPosition(block.position() + url->start + url->length, QTextCursor::KeepAnchor);
  // charFormat() describes the character before the cursor, here the last one of the address. Text
  // that is already a link keeps the target it has.
  if (range.charFormat().isAnchor()) return;
  // Merging keeps the font and size of the typed text. The link takes the target that
  // UrlBeforeCaret returned, which is a separate value from the matched text.
  range.mergeCharFormat(LinkFormat(FromU16(url->target)));
}

// New text takes over the format of the character before the caret, so typing after a link would
// extend it. This strips the anchor and the look that LinkFormat gave from the current format;
// font, size and weight stay.
void TForm3::EndHyperlink() {
  QTextCharFormat f = editor_->currentCharFormat();
  if (!f.isAnchor()) return;
  f.setAnchor(false);
  f.setAnchorHref(QString());
  f.clearProperty(QTextFormat::TextUnderlineStyle);
  f.clearProperty(QTextFormat::FontUnderline);
  f.clearForeground();
  editor_->setCurrentCharFormat(f);
}

void TForm3::FollowLinkAt(const QPoint& pos) {
  // Empty where there is no link, so Ctrl+click on plain text does nothing. Targets can come from
  // an opened document, so MayFollowLink judges them before openUrl sees them, and a refusal is
  // shown to the user.
  QString target = editor_->anchorAt(pos);
  if (target.isEmpty()) return;
  if (!MayFollowLink(ToU16(target))) {
    kx::ShowXMessageBox("Links of this kind are not followed: " + target.toStdString(), kEditorCaption, 1);
    return;
  }
  options_.openUrl(QUrl(target));
}

void TForm3::InsertPicture() {
  kx::FileDialogRequest request;
  request.title = "Insert Picture";
  request.filter = "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif|All files (*)|*";
  std::string path;
  if (!kx::AskFileName(request, path)) return;
  QImage image(QString::fromStdString(path));
  if (image.isNull()) {
    kx::ShowXMessageBox("The picture " + path + " could not be read.", kEditorCaption, 1);
    return;
  }
  // Each picture needs its own name, because the document finds the image data by it and a
  // repeated name would replace the earlier picture. The resource is added before the image is
  // inserted, so the name can be resolved at the first layout.
  QString name = QString("rudmar-picture-%1").arg(++pictures_);
  editor_->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat f;
  f.setName(name);
  f.setWidth(image.width());
  f.setHeight(image.height());
  editor_->textCursor().insertImage(f);
}

void TForm3::InsertTable(int rows, int columns) {
  QTextTableFormat f;
  f.setBorderCollapse(true);
  f.setCellSpacing(0);
  f.setCellPadding(4);
  f.setBorder(1);
  f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  QTextCursor c = editor_->textCursor();
  // Sizes are limited here too, since a caller may pass numbers that didn't go through
  // AskTableSize. insertTable moves `c` into the first cell, and as `c` is a copy, the editor must
  // be given it back.
  c.insertTable(std::clamp(rows, 1, 500), std::clamp(columns, 1, 63), f);
  editor_->setTextCursor(c);
}

void TForm3::AskTableSize() {
  std::string text = "3 x 3";
  if (!kx::InputTextBox("Rows x columns:", "Insert Table", text)) return;
  // Accepts forms such as "3 x 3", "4X2", "3*4" and "2,5", with spaces around the parts.
  static const QRegularExpression size("^\\s*(\\d+)\\s*[xX*,]\\s*(\\d+)\\s*$");
  QRegularExpressionMatch m = size.match(QString::fromStdString(text));
  // 0 stands for unreadable input. toInt() also gives 0 for a number too large for an int, so the
  // one range test below refuses both.
  int rows = m.hasMatch() ? m.captured(1).toInt() : 0;
  int columns = m.hasMatch() ? m.captured(2).toInt() : 0;
  if (rows < 1 || columns < 1 || rows > 500 || columns > 63) {
    kx::ShowXMessageBox("\"" + text + "\" is no table size: give rows x columns, at most 500 x 63.", kEditorCaption, 1);
    return;
  }
  InsertTable(rows, columns);
}

void TForm3::InsertHyperlink() {
  QTextCursor c = editor_->textCursor();
  // With the caret in a link, its present target is offered for editing.
  std::string target = c.charFormat().anchorHref().toStdString();
  if (!kx::InputTextBox("Link target:", "Insert Hyperlink", target) || target.empty()) return;
  QString href = QString::fromStdString(target);
  if (c.hasSelection()) c.mergeCharFormat(LinkFormat(href));
  else c.insertText(href, LinkFormat(href));
  EndHyperlink();
}

void TForm3::InsertPageBreak() {
  QTextCursor c = editor_->textCursor();
  QTextBlockFormat f = c.blockFormat();
  // The new paragraph copies the old one's format and adds a break before itself, so the text
  // after the caret starts the next page with its alignment and margins kept.
  f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  c.insertBlock(f);
  editor_->setTextCursor(c);
}

QTextTable* TForm3::CurrentTable() const { return editor_->textCursor().currentTable(); }

// Does nothing when the caret is outside a table, so callers needn't check. The cell range is
// worked out before `edit` runs, as changes to the table could move the selection. The edit block
// covers the document, including changes made through other cursors.
void TForm3::TableEdit(const std::function<void(WholeTable&, const CellRange&)>& edit) {
  QTextTable* t = CurrentTable();
  if (!t) return;
  WholeTable table(t);
  const CellRange cells = table.Selected(editor_->textCursor());
  QTextCursor step = editor_->textCursor();
  step.beginEditBlock();  // undone as one
  edit(table, cells);
  step.endEditBlock();
}

// `what` is 0 for the whole table, 1 for the caret's row and 2 for its column; another value
// selects the caret's cell. In a table of 4 rows and 3 columns with the caret in row 2, 1 selects
// from cell (2, 0) to (2, 2).
void TForm3::SelectInTable(int what) {
  QTextTable* t = CurrentTable();
  if (!t) return;
  const WholeTable table(t);
  QTextCursor caret = editor_->textCursor();
  // Without this, Selected would return the range selected so far instead of the caret's cell.
  caret.clearSelection();
  const CellRange at = table.Selected(caret);
  const int lastRow = table.Rows() - 1, lastColumn = table.Columns() - 1;
  QTextTableCell from = table.CellAt(at.firstRow, at.firstColumn), to = from;
  if (what == 0) from = table.CellAt(0, 0), to = table.CellAt(lastRow, lastColumn);
  if (what == 1) from = table.CellAt(at.firstRow, 0), to = table.CellAt(at.firstRow, lastColumn);
  // A column of the piece of a long table the caret is in: cells are
  // selected within one piece only.
  if (what == 2) from = t->cellAt(0, at.firstColumn), to = t->cellAt(t->rows() - 1, at.firstColumn);
  editor_->setTextCursor(table.Select(from, to));
}

// Applies `change` to the format of every selected cell (or the caret's).
void TForm3::ForEachSelectedCell(const std::function<void(QTextTableCellFormat&)>& change) {
  TableEdit([&change](WholeTable& t, const CellRange& range) {
    for (int r = range.firstRow; r < range.firstRow + range.numRows; ++r) {
      for (int col = range.firstColumn; col < range.firstColumn + range.numColumns; ++col) {
        QTextTableCell cell = t.CellAt(r, col);
        // The cell's present format is read, changed and written back, so properties that `change`
        // doesn't touch survive.
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        change(f);
        cell.setFormat(f);
      }
    }
  });
}

void TForm3::AlignCells(Qt::Alignment align) {
  // Sets the vertical place in the cell; a value other than AlignTop or AlignBottom means the
  // middle. SetAlignment handles the horizontal one.
  ForEachSelectedCell([align](QTextTableCellFormat& f) {
    f.setVerticalAlignment(align == Qt::AlignTop       ? QTextCharFormat::AlignTop
                           : align == Qt::AlignBottom ? QTextCharFormat::AlignBottom
                                                      : QTextCharFormat::AlignMiddle);
  });
}

// `sides` is a sum of 1 left, 2 top, 4 right and 8 bottom: 5 changes left and right, 15 the whole
// frame. Sides not named keep their borders.
void TForm3::SetCellBorders(int sides, bool on) {
  double width = on ? 1 : 0;
  QTextFrameFormat::BorderStyle style = on ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
  ForEachSelectedCell([&](QTextTableCellFormat& f) {
    if (sides & 1) f.setLeftBorder(width), f.setLeftBorderStyle(style);
    if (sides & 2) f.setTopBorder(width), f.setTopBorderStyle(style);
    if (sides & 4) f.setRightBorder(width), f.setRightBorderStyle(style);
    if (sides & 8) f.setBottomBorder(width), f.setBottomBorderStyle(style);
  });
}

void TForm3::FindText() {
  std::string text = editor_->textCursor().selectedText().toStdString();
  if (!kx::InputTextBox("Find what:", "Find", text) || text.empty()) return;
  QString wanted = QString::fromStdString(text);
  // The search runs from the caret and selects its match, so asking again for the same text finds
  // the next one. When nothing follows, it is repeated once from the start to cover the text
  // before the caret.
  if (!editor_->find(wanted)) {
    editor_->moveCursor(QTextCursor::Start);
    if (!editor_->find(wanted)) kx::ShowXMessageBox("\"" + text + "\" was not found.", kEditorCaption, 1);
  }
}

void TForm3::ReplaceText() {
  std::string from = editor_->textCursor().selectedText().toStdString();
  std::string to;
  if (!kx::InputTextBox("Find what:", "Replace", from) || from.empty()) return;
  if (!kx::InputTextBox("Replace with:", "Replace", to)) return;
  QTextDocument* doc = editor_->document();
  QTextCursor edit(doc);
  edit.beginEditBlock();
  int count = 0;
  // Works through the whole document from its start, wherever the caret is, and ignores case, as
  // find() does without flags. insertText leaves the cursor behind the new text and the next
  // search starts there, so replacing "a" with "aa" in "aba" gives "aabaa" after 2 replacements
  // and ends.
  for (QTextCursor found = doc->find(QString::fromStdString(from)); !found.isNull();
       found = doc->find(QString::fromStdString(from), found)) {
    found.insertText(QString::fromStdString(to));
    ++count;
  }
  edit.endEditBlock();
  kx::ShowXMessageBox(std::to_string(count) + " replacement" + (count == 1 ? "" : "s") + " made.", kEditorCaption, 1);
}

QMenu* TForm3::ContextMenuAt(int position) {
  auto* menu = new QMenu(this);
  QTextBlock block = editor_->document()->findBlock(position);
  int start = 0, length = 0;
  WordAt(block.text(), position - block.position(), start, length);
  QString word = block.text().mid(start, length);
  int blockPosition = block.position();
  // spelling_ and thesaurus_ may be null, and their parts of the menu are then left out. A length
  // of 0 means that there is no word at the position.
  if (length > 0 && spelling_ && spelling_->Misspelt(word.toStdString())) {
    std::vector<std::string> suggestions = spelling_->Suggestions(word.toStdString());
    if (suggestions.size() > 8) suggestions.resize(8);
    for (const std::string& s : suggestions) {
      QString replacement = QString::fromStdString(s);
      // The action runs after this function has returned, so it captures by value. It keeps plain
      // offsets, which fit just as long as the text is unchanged while the menu is open.
      menu->addAction(replacement, [=, this] { ReplaceWord(blockPosition, start, length, replacement); });
    }
    if (suggestions.empty()) menu->addAction("(no suggestions)")->setEnabled(false);
    menu->addSeparator();
    menu->addAction("Ignore All", [this, word] {
      spelling_->IgnoreAll(word.toStdString());
      // Other places with the same word carry the mark too, so the whole document is checked
      // again.
      highlighter_->rehighlight();
    });
    menu->addAction("Add", [this, word] {
      if (!spelling_->Add(word.toStdString()))
        kx::ShowXMessageBox("The word list could not be written; \"" + word.toStdString() +
                                "\" is accepted until the editor ends.",
                            kEditorCaption, 1);
      highlighter_->rehighlight();
    });
    menu->addSeparator();
  }
  if (length > 0 && thesaurus_) {
    std::vector<Meaning> meanings = thesaurus_->Lookup(word.toStdString());
    if (!meanings.empty()) {
      QMenu* synonyms = menu->addMenu("Synonyms");
      for (const Meaning& m : meanings) {
        QMenu* sub = synonyms->addMenu(QString::fromStdString(m.definition));
        for (const std::string& s : m.synonyms) {
          QString replacement = QString::fromStdString(s);
          sub->addAction(replacement, [=, this] { ReplaceWord(blockPosition, start, length, replacement); });
        }
      }
      menu->addSeparator();
    }
  }
  // These are the window's own actions, shared with this menu; deleting the menu leaves them
  // alive.
  menu->addActions({Action("actCut"), Action("actCopy"), Action("actPaste")});
  return menu;
}

// The positions are not checked and must come from the text as it is now. Block 40, start 3 and
// length 4 select 43 to 47, and insertText then replaces that selection.
void TForm3::ReplaceWord(int blockPosition, int start, int length, const QString& word) {
  QTextCursor c(editor_->document());
  c.setPosition(blockPosition + start);
  c.setPosition(blockPosition + start + length, QTextCursor::KeepAnchor);
  c.insertText(word);
}

void TForm3::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  // The dialog emits this whenever it needs the pages, for instance after a change of paper, so
  // the text is laid out anew for the printer's settings. `printer` is declared first so that it
  // outlives the dialog using it.
  connect(&preview, &QPrintPreviewDialog::paintRequested, editor_, &QTextEdit::print);
  preview.exec();
}

void TForm3::Print() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(editor_->document()->metaInformation(QTextDocument::DocumentTitle));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) editor_->print(&printer);
}

void TForm3::QuickPrint() {
  // A QPrinter made without a name uses the system's default printer, so no question is asked.
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(editor_->document()->metaInformation(QTextDocument::DocumentTitle));
  editor_->print(&printer);
}

}  // namespace rudmar
