/*
 * Supplies the Qt side of the document hooks: a timer, calls queued on the event loop, the search
 * dialogs and the spelling question. A search dialog is made on the first request, kept, and shown
 * again over whichever control asks next, so its buttons act on the control of the latest Execute.
 * A spelling dialog lives for one call: it runs modally, then its answer and edited text are read
 * back. Text passes between the editor core and the widgets as Latin-1.
 */
#include "document_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "search.h"
#include "utility.h"

namespace editor_qt {

namespace {

QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
std::string ToLatin1(const QString& s) { return s.toLatin1().toStdString(); }

class QtTimer : public editor::Timer {
 public:
  QtTimer() {
    // No context object is needed: timer_ is both the sender and a member, so the connection ends
    // together with this object.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
  }

 protected:
  // Starting a QTimer that is already running restarts it, so a call while enabled begins a full
  // new interval.
  void Changed() override {
    if (Enabled())
      timer_.start(Interval());
    else
      timer_.stop();
  }

 private:
  QTimer timer_;
};

}  // namespace

void InstallDocumentHooks(QWidget* window) {
  editor::DocumentHooks& hooks = editor::Hooks();
  hooks.CreateTimer = [] { return std::make_unique<QtTimer>(); };
  hooks.PostQueued = [](std::function<void()> call) {
    // Queued even when the caller is on the GUI thread, so the call runs only after control is
    // back in the event loop.
    QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
  };
  // Turns null when the window is destroyed, so a hook called after that makes a dialog without a
  // parent instead of using a dead pointer.
  QPointer<QWidget> owner(window);
  // One slot per kind of dialog. The slots sit behind shared pointers so that copies of the hook
  // function use the same dialogs, and a slot turns null when its dialog is destroyed, which makes
  // the next request create a new one.
  auto find = std::make_shared<QPointer<SearchDialog>>();
  auto replace = std::make_shared<QPointer<SearchDialog>>();
  hooks.ShowSearchDialog = [owner, find, replace](editor::MemoControl& control, const std::string& text, bool isReplace) {
    QPointer<SearchDialog>& dialog = isReplace ? *replace : *find;
    if (!dialog) dialog = new SearchDialog(owner, isReplace);
    dialog->Execute(control, text);
  };
  hooks.AskSpelling = [owner](const std::string& word, const std::vector<std::string>& suggestions,
                              std::string& replacement) {
    SpellDialog dialog(owner, word, suggestions);
    // The result of exec is not needed: the answer starts as Cancel, so closing with Escape or the
    // title bar reads as Cancel.
    dialog.exec();
    replacement = dialog.Replacement();
    return dialog.Answer();
  };
}

// ---- find and replace

SearchDialog::SearchDialog(QWidget* parent, bool replace) : QDialog(parent) {
  setWindowTitle(replace ? tr("Replace") : tr("Find"));
  NotFoundMessage =
      replace ? "Text not found" : "Finished searching the document. The search item was not found.";
  auto* form = new QFormLayout;
  find_ = new QLineEdit;
  form->addRow(tr("Fi&nd what:"), find_);
  // replaceWith_ stays null in the find dialog; Options, Replace and ReplaceAll use that null to
  // tell the two kinds apart.
  if (replace) {
    replaceWith_ = new QLineEdit;
    form->addRow(tr("Re&place with:"), replaceWith_);
  }
  wholeWord_ = new QCheckBox(tr("Match &whole word only"));
  matchCase_ = new QCheckBox(tr("Match &case"));
  auto* direction = new QGroupBox(tr("Direction"));
  auto* up = new QRadioButton(tr("&Up"));
  down_ = new QRadioButton(tr("&Down"));
  down_->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(up);
  directionLayout->addWidget(down_);
  auto* options = new QVBoxLayout;
  options->addWidget(wholeWord_);
  options->addWidget(matchCase_);
  auto* lower = new QHBoxLayout;
  lower->addLayout(options);
  if (!replace) lower->addWidget(direction);
  auto* buttons = new QDialogButtonBox(Qt::Vertical);
  // A button with ActionRole only reports its click and does not close the dialog, so a search can
  // be repeated.
  auto* next = buttons->addButton(tr("&Find Next"), QDialogButtonBox::ActionRole);
  next->setDefault(true);
  connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
  if (replace) {
    connect(buttons->addButton(tr("&Replace"), QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
            [this] { Replace(); });
    connect(buttons->addButton(tr("Replace &All"), QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
            [this] { ReplaceAll(); });
  }
  connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, this, [this] { reject(); });
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addLayout(lower);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(buttons);
  if (replace) direction->hide();
}

// Stores only the control's address, so the control has to stay alive until another Execute names
// a different one.
void SearchDialog::Execute(editor::MemoControl& control, const std::string& findText) {
  control_ = &control;
  control.CollapseSelection();
  control.FindDialogOpen = true;
  find_->setText(FromLatin1(findText));
  show();
  raise();
}

editor::SearchOptions SearchDialog::Options() const {
  // Replacing runs downwards whatever the radio buttons say, because a non-null replaceWith_ makes
  // the first value true.
  return {down_->isChecked() || replaceWith_, matchCase_->isChecked(), wholeWord_->isChecked()};
}

void SearchDialog::NotFound() {
  if (DisplayMessage) kx::ShowXMessageBox(NotFoundMessage, "Information", 1);
}

void SearchDialog::FindNext() {
  if (!control_) return;
  // A negative result means no match. After a match the focus goes to the control while the dialog
  // stays open.
  if (editor::Search(*control_, ToLatin1(find_->text()), Options()) < 0)
    NotFound();
  else
    control_->GiveFocus();
}

void SearchDialog::Replace() {
  if (!control_ || !replaceWith_) return;
  if (!editor::ReplaceNext(*control_, ToLatin1(find_->text()), ToLatin1(replaceWith_->text()), Options())) NotFound();
  control_->Invalidate();
}

// Unlike Replace, this does not call NotFound when nothing matched.
void SearchDialog::ReplaceAll() {
  if (!control_ || !replaceWith_) return;
  editor::ReplaceAll(*control_, ToLatin1(find_->text()), ToLatin1(replaceWith_->text()), Options());
}

// Accepting, rejecting and closing a QDialog lead here, so the flag that Execute raised is lowered
// whichever way the dialog ends.
void SearchDialog::done(int result) {
  if (control_) control_->FindDialogOpen = false;
  QDialog::done(result);
}

// ---- spelling

SpellDialog::SpellDialog(QWidget* parent, const std::string& word, const std::vector<std::string>& suggestions)
    : QDialog(parent) {
  setWindowTitle(tr("Spelling"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* shown = new QLabel(FromLatin1(word));
  shown->setObjectName("word");
  QFont bold = shown->font();
  bold.setBold(true);
  shown->setFont(bold);
  form->addRow(tr("Not in dictionary:"), shown);
  // The first suggestion is the proposed text; with an empty list the word itself is there to be
  // edited.
  changeTo_ = new QLineEdit(suggestions.empty() ? FromLatin1(word) : FromLatin1(suggestions.front()));
  form->addRow(tr("Change &to:"), changeTo_);
  layout->addLayout(form);
  suggestions_ = new QListWidget;
  for (const std::string& s : suggestions) suggestions_->addItem(FromLatin1(s));
  // Selecting a suggestion overwrites what was typed; typing does not change the selection.
  connect(suggestions_, &QListWidget::currentTextChanged, changeTo_, &QLineEdit::setText);
  auto* suggestionsLabel = new QLabel(tr("&Suggestions:"));
  suggestionsLabel->setBuddy(suggestions_);
  layout->addWidget(suggestionsLabel);
  layout->addWidget(suggestions_);
  auto* buttons = new QDialogButtonBox;
  // Builds the click handler for one answer. Skip accepts the dialog just as Replace does, so the
  // dialog result cannot tell them apart and callers read Answer().
  auto answer = [this](editor::SpellAnswer a) {
    return [this, a] {
      answer_ = a;
      a == editor::SpellAnswer::Cancel ? reject() : accept();
    };
  };
  auto* replaceButton = buttons->addButton(tr("&Replace"), QDialogButtonBox::AcceptRole);
  replaceButton->setObjectName("replace");
  connect(replaceButton, &QPushButton::clicked, this, answer(editor::SpellAnswer::Replace));
  auto* skip = buttons->addButton(tr("&Skip"), QDialogButtonBox::ActionRole);
  skip->setObjectName("skip");
  connect(skip, &QPushButton::clicked, this, answer(editor::SpellAnswer::Skip));
  connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
          answer(editor::SpellAnswer::Cancel));
  layout->addWidget(buttons);
}

// Returns the edit's text whatever the answer was, so it has to be read together with Answer().
std::string SpellDialog::Replacement() const { return ToLatin1(changeTo_->text()); }

}  // namespace editor_qt
