/*
 * Offers the source formatter's options as check boxes and applies them to a document. The
 * constructor builds the boxes from caption tables, and Options() finds them again by caption to
 * fill tools::FormatOptions. FormatClicked passes a copy of the lines to the formatter and writes
 * the result back only when no error is reported. The dialog holds a reference to the lines, so
 * they must outlive it; OpenFormatter ensures this by running it modally.
 */
#include "format_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "caption_button.h"
#include "memo_lines.h"
#include "utility.h"

namespace tools_qt {

namespace {

// The check boxes by group: caption and whether it starts checked.
struct Box {
  const char* caption;
  bool checked;
};
// The captions also serve as lookup keys, so a changed caption must be changed in Options() and in
// the constructor too, down to its punctuation.
const Box kGeneral[] = {{"Key Words in Upper Case", true},
                        {"Add blank lines between blocks", true},
                        {"Split long lines", false},
                        {"Trail brace at end of line", false}};
const Box kSpaces[] = {{"In Parentheses", false}, {"Out of Parentheses", true},
                       {"Comma", true},           {"Semicolon", true},
                       {"Operators (+, -, *. /. =, <, >)", true}, {"And/Or Sign", false},
                       {"Braces", false}};

}  // namespace

Tfsource::Tfsource(editor::TAdvMemoStrings& lines, int first, int last, QWidget* parent)
    : QDialog(parent), lines_(lines), first_(first), last_(last) {
  setObjectName("fsource");
  setWindowTitle("Format Source Code");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* layout = new QHBoxLayout(this);
  const auto group = [&](const char* title, auto& boxes) {
    auto* box = new QGroupBox(title, this);
    auto* v = new QVBoxLayout(box);
    for (const Box& b : boxes) {
      auto* check = new QCheckBox(b.caption, box);
      check->setChecked(b.checked);
      v->addWidget(check);
      boxes_.emplace_back(b.caption, check);
    }
    v->addStretch();
    layout->addWidget(box);
    return v;
  };
  QVBoxLayout* general = group("Options", kGeneral);
  group("Add Spaces", kSpaces);
  selection_ = new QCheckBox("Format Selection", this);
  const bool hasSelection = first >= 0 && last >= 0;
  selection_->setEnabled(hasSelection);
  selection_->setChecked(hasSelection);
  // The last layout item is the stretch added by `group`, so inserting before it keeps this box
  // directly under the other options.
  general->insertWidget(general->count() - 1, selection_);
  braces_ = &Option("Braces");
  trail_ = &Option("Trail brace at end of line");
  // Braces depends on the trailing brace option, which starts unchecked, so it starts disabled and
  // follows that box afterwards.
  braces_->setEnabled(false);
  connect(trail_, &QCheckBox::toggled, this, [this](bool on) { braces_->setEnabled(on); });

  format_ = new QPushButton("Format", this);
  format_->setDefault(true);
  connect(format_, &QPushButton::clicked, this, [this] { FormatClicked(); });
  auto* right = new QVBoxLayout;
  right->addWidget(format_);
  right->addStretch();
  layout->addLayout(right);
}

// Compares the characters and not the pointers, so equal literals from different places match. An
// unknown caption returns the first box, "Key Words in Upper Case", and a misspelled key therefore
// goes unnoticed.
QCheckBox& Tfsource::Option(const char* caption) {
  for (auto& [name, box] : boxes_)
    if (std::string_view(name) == caption) return *box;
  return *boxes_.front().second;
}

tools::FormatOptions Tfsource::Options() const {
  // The cast only lets this const method reuse Option(); nothing is changed through it.
  const auto on = [this](const char* caption) { return const_cast<Tfsource*>(this)->Option(caption).isChecked(); };
  tools::FormatOptions o;
  o.upperKeywords = on("Key Words in Upper Case");
  o.blankLines = on("Add blank lines between blocks");
  o.splitLongLines = on("Split long lines");
  o.trailBrace = on("Trail brace at end of line");
  o.inParentheses = on("In Parentheses");
  o.outParentheses = on("Out of Parentheses");
  o.comma = on("Comma");
  o.semicolon = on("Semicolon");
  o.operators = on("Operators (+, -, *. /. =, <, >)");
  o.andOr = on("And/Or Sign");
  // A disabled box can still be checked after the trailing brace option is turned off, so both
  // states are tested.
  o.braces = braces_->isEnabled() && braces_->isChecked();
  return o;
}

void Tfsource::FormatClicked() {
  std::vector<std::string> lines;
  for (int i = 0; i < lines_.Count(); ++i) lines.push_back(lines_.Get(i));
  const bool selection = selection_->isEnabled() && selection_->isChecked();
  tools::SourceFormatter formatter(Options());
  // The formatter gets the whole document even for a selection; the range tells it which lines are
  // meant, and -1 and -1 stand for all of them.
  lines = formatter.FormatCodeEX(lines, selection ? first_ : -1, selection ? last_ : -1);
  if (formatter.Error().empty())
    lines_.ReplaceAllAsEdit(lines);
  else
    kx::ShowErrorDialog(formatter.Error());
  // The window closes after an error as well; the document then keeps its old lines.
  accept();
}

void OpenFormatter(editor::TAdvMemoStrings& lines, int first, int last, QWidget* parent) {
  Tfsource dialog(lines, first, last, parent);
  dialog.exec();
}

}  // namespace tools_qt
