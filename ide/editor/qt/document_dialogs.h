#pragma once
// The windows the editor documents ask for: the find and replace dialogs
// over the control's search, the modal spelling question, timers on
// QTimer and queued calls on the event loop.
#include <QDialog>

#include "document_hooks.h"
#include "memo_control.h"
#include "search.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace editor_qt {

// Installs the window versions of the documents' hooks; dialogs are
// parented to `window`.
void InstallDocumentHooks(QWidget* window);

// The find dialog (replace false) and the replace dialog: modeless, over one control.
class SearchDialog : public QDialog {
 public:
  SearchDialog(QWidget* parent, bool replace);
  // Shows the dialog over a control with its find text seeded.
  void Execute(editor::MemoControl& control, const std::string& findText);
  void FindNext();
  void Replace();
  void ReplaceAll();
  std::string NotFoundMessage;
  bool DisplayMessage = true;
  QLineEdit* FindEdit() const { return find_; }
  QLineEdit* ReplaceEdit() const { return replaceWith_; }

 protected:
  void done(int result) override;

 private:
  editor::SearchOptions Options() const;
  void NotFound();

  editor::MemoControl* control_ = nullptr;
  QLineEdit* find_;
  QLineEdit* replaceWith_ = nullptr;
  QCheckBox* wholeWord_;
  QCheckBox* matchCase_;
  QRadioButton* down_;
};

// The spelling question: the word, suggestions and the replacement.
class SpellDialog : public QDialog {
 public:
  SpellDialog(QWidget* parent, const std::string& word, const std::vector<std::string>& suggestions);
  editor::SpellAnswer Answer() const { return answer_; }
  std::string Replacement() const;

 private:
  editor::SpellAnswer answer_ = editor::SpellAnswer::Cancel;
  QLineEdit* changeTo_;
  QListWidget* suggestions_;
};

}  // namespace editor_qt
