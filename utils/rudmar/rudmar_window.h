#pragma once
// The RTF documentation editor's window: a rich-text editor with the tool
// bars, menus, ruler, status bar and "Language" button, around the logic
// of rudmar_core, rudmar_autocorrect, rudmar_spelling and rudmar_document.
#include <QMainWindow>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextListFormat>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "rudmar_autocorrect.h"
#include "rudmar_core.h"
#include "rudmar_spelling.h"

class QComboBox;
class QFontComboBox;
class QMenu;
class QTextEdit;
class QTextCursor;
class QTextDocument;
class QTextTableCellFormat;
class QTextTable;
class QToolButton;
class QUrl;

namespace rudmar {

class Ruler;
class SpellHighlighter;
class WholeTable;
struct CellRange;

struct WindowOptions {
  DictionaryFolders dictionaries;
  // Where the correction list and the user's added words live; empty: the
  // suite's per-user data folder.
  std::string userFolder;
  // Opens a link target with the desktop (tests replace it).
  std::function<void(const QUrl&)> openUrl;
  // The colour pickers (tests replace them): an invalid colour cancels.
  std::function<QColor(const QColor& initial)> chooseColor;
};

class TForm3 : public QMainWindow {
 public:
  explicit TForm3(WindowOptions options = {}, QWidget* parent = nullptr);
  ~TForm3() override;

  // Opens a file as the command line names it; false (with a message) when
  // it cannot be read, leaving the current document.
  bool OpenFile(const std::string& path, DocumentFormat format);
  bool Save();

  QTextEdit* RichViewEdit1() const { return editor_; }
  QFontComboBox* cmbFont() const { return cmbFont_; }
  QComboBox* cmbFontSize() const { return cmbFontSize_; }
  QToolButton* LanguageButton() const { return languageButton_; }
  // An action by its object name ("actBold" ...).
  QAction* Action(const QString& name) const;
  const std::string& FilePath() const { return path_; }
  int BeepCount() const { return beeps_; }
  // The pop-up menu for a position of the text: spelling suggestions,
  // "Ignore All", "Add" and synonyms for a marked word, then the edit
  // actions. The caller owns it.
  QMenu* ContextMenuAt(int position);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  QAction* AddAction(const char* name, const QString& text, const char* icon, std::function<void()> run,
                     QKeySequence key = {});
  void ApplyLanguage();
  void ChooseLanguage(const Language& language);
  void UpdateEditorCaption();
  void SetDocumentPath(const std::string& path);
  void InstallDocument(QTextDocument* doc);
  // File actions.
  bool AskAndKeep();
  void NewDocument();
  void OpenDocument();
  bool SaveAs();
  void PrintPreview();
  void Print();
  void QuickPrint();
  // Editing helpers.
  void MergeFormat(const std::function<void(QTextCharFormat&)>& change);
  void SetAlignment(Qt::Alignment align);
  void ToggleList(QTextListFormat::Style style);
  void ChangeIndent(int steps);
  void ChooseFont(bool advanced);
  void ChooseColour(const std::function<void(const QColor&)>& apply, const QColor& initial);
  void FontNameEntered();
  void FontSizeEntered();
  void ShowCharFormat(const QTextCharFormat& format);
  void Beep();
  // Typing.
  void AutoCorrectBeforeCaret();
  void LinkUrlBeforeCaret();
  void EndHyperlink();
  void FollowLinkAt(const QPoint& pos);
  // Insert.
  void InsertPicture();
  void InsertTable(int rows, int columns);
  void AskTableSize();
  void InsertHyperlink();
  void InsertPageBreak();
  // Tables.
  QTextTable* CurrentTable() const;
  // Runs `edit` on the table the caret is in, with the selected cells (or
  // the caret's), as one step to undo.
  void TableEdit(const std::function<void(WholeTable&, const CellRange&)>& edit);
  void ForEachSelectedCell(const std::function<void(QTextTableCellFormat&)>& change);
  void SelectInTable(int what);
  void AlignCells(Qt::Alignment align);
  void SetCellBorders(int sides, bool on);
  // Find.
  void FindText();
  void ReplaceText();
  // Spelling.
  void OpenSpelling();
  void ReplaceWord(int blockPosition, int start, int length, const QString& word);

  WindowOptions options_;
  QTextEdit* editor_ = nullptr;
  Ruler* ruler_ = nullptr;
  QFontComboBox* cmbFont_ = nullptr;
  QComboBox* cmbFontSize_ = nullptr;
  QToolButton* languageButton_ = nullptr;
  QToolButton* tableButton_ = nullptr;
  std::map<QString, QAction*> actions_;
  std::map<QString, QMenu*> menus_;
  std::string path_;
  int beeps_ = 0;
  int pictures_ = 0;
  AutoCorrectList corrections_;
  std::vector<Language> languages_;
  Language language_;
  std::unique_ptr<SpellingSession> spelling_;
  std::unique_ptr<Thesaurus> thesaurus_;
  QPointer<SpellHighlighter> highlighter_;
};

}  // namespace rudmar
