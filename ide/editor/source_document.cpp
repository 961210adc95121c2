/*
 * Edits C source through the attached Memo: it toggles line markers, aligns a typed closing brace
 * with the line that opened its block, and starts the spell check. Both edits build the new text
 * first and then put it in with one ReplaceSelection over whole lines, after which the cursor is
 * set again. Brace alignment runs later from the queue, so it checks the line and its text afresh.
 */
#include "source_document.h"

#include <algorithm>

#include "memo_control.h"
#include "platform/text.h"
#include "spell_check.h"
#include "utility.h"

namespace editor {

namespace {
constexpr const char* kMarker = "//!";

// The line of the "{" that a "}" on line `line` closes; -1 none.
int OpeningLine(const TAdvMemoStrings& lines, int line) {
  int counter = 0;
  for (int k = line - 1; k >= 0; --k) {
    std::string copy = lines.Get(k);
    while (!copy.empty()) {
      const size_t open = copy.rfind('{'), close = copy.rfind('}');
      const bool hasOpen = open != std::string::npos, hasClose = close != std::string::npos;
      if (hasOpen && (!hasClose || open > close) && counter == 0) return k;
      if (hasClose) ++counter;
      if (hasOpen) --counter;
      if (!hasOpen && !hasClose) break;
      copy.resize(hasOpen && hasClose ? std::min(open, close) : hasOpen ? open : close);
    }
  }
  return -1;
}

}  // namespace

void TeditorFileSrc::ToggleComment() {
  if (!Memo) return;
  const bool hadSelection = HasSelection();
  int column = Memo->CurX();
  const int first = std::min(Memo->SelStart().y, Memo->SelEnd().y);
  const int last = std::max(Memo->SelStart().y, Memo->SelEnd().y);
  TAdvMemoStrings& lines = Memo->ActiveLines();
  if (first < 0 || last >= lines.Count()) return;
  std::string joined;
  for (int i = first; i <= last; ++i) {
    std::string s = lines.Get(i);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
    // Each line is toggled by itself, so the lines "a" and "//!b" become "//!a" and "b". The shift
    // is the change in length, which the cursor column follows on the first line.
    const int shift = plat::Trim(s).rfind(kMarker, 0) == 0 ? -3 : 3;
    if (shift < 0)
      s.erase(s.find(kMarker), 3);
    else
      s.insert(0, kMarker);
    if (i == first) column += shift;
    joined += (i > first ? "\r\n" : "") + s;
  }
  const TextPos start{0, first}, end{lines.Length(last), last};
  Memo->MoveCursorTo(end.x, end.y);
  Memo->SetSelection(start, end);
  Memo->BeginUpdate();
  Memo->ReplaceSelection(joined);
  Memo->EndUpdate();
  if (hadSelection) {
    // The last line's length has changed, so the end is measured again; its number still holds
    // because as many lines were put back as were taken out.
    const TextPos newEnd{lines.Length(last), last};
    Memo->MoveCursorTo(newEnd.x, newEnd.y);
    Memo->SetSelection(start, newEnd);
  } else {
    Memo->SetCursorColumn(std::max(column, 0));
  }
  Memo->Invalidate();
}

void TeditorFileSrc::KeyTyped(char key, int line, int) {
  if (key != '}') return;
  // The document may be gone before the queue runs. The weak pointer is tested first, so that
  // "this" is not used once life_ has expired.
  std::weak_ptr<int> alive = life_;
  PostQueued([this, alive, line] {
    if (!alive.expired()) AlignClosingBrace(line);
  });
}

void TeditorFileSrc::AlignClosingBrace(int line) {
  if (!Memo) return;
  TAdvMemoStrings& lines = Memo->ActiveLines();
  if (line < 0 || line >= lines.Count()) return;
  const std::string text = lines.Get(line);
  // Only a brace that leads its line is moved; one that follows code stays where it was typed.
  if (text.find('}') == std::string::npos || plat::Trim(text).rfind('}', 0) != 0) return;
  const int opening = OpeningLine(lines, line);
  if (opening < 0) return;
  const std::string& open = lines.Get(opening);
  size_t indent = 0;
  while (indent + 1 < open.size() && (open[indent] == ' ' || open[indent] == '\t')) ++indent;
  const size_t firstNonBlank = text.find_first_not_of(" \t");
  // The opening line's indent replaces the brace's own, and text after the brace is kept. With "
  // if (x) {" above, "      }" becomes "  }" and the cursor goes to column 3.
  const std::string aligned = open.substr(0, indent) + "}" + text.substr(firstNonBlank + 1);
  if (aligned == text) {
    Memo->MoveCursorTo(int(indent) + 1, line);
    return;
  }
  // Automatic indenting is off during the replacement so that it cannot add to the indent worked
  // out here; the user's setting is put back afterwards.
  const bool autoIndent = Memo->AutoIndent;
  Memo->AutoIndent = false;
  Memo->MoveCursorTo(int(text.size()), line);
  Memo->SetSelection({0, line}, {int(text.size()), line});
  Memo->ReplaceSelection(aligned);
  Memo->AutoIndent = autoIndent;
  Memo->MoveCursorTo(int(indent) + 1, line);
  Memo->CollapseSelection();
}

std::string& TeditorFileSrc::DictionaryLanguage() {
  // One string serves all documents, and as it is returned by reference, an assignment through it
  // changes the language for later checks.
  static std::string language = "en_US";
  return language;
}

void TeditorFileSrc::SpellCheck(uint8_t options) {
  if (!Memo) return;
  std::string error;
  std::unique_ptr<Speller> speller = OpenSystemDictionary(DictionaryLanguage(), error);
  if (!speller) {
    kx::ShowXMessageBox(error, "Spelling", 1);
    return;
  }
  ShownFor shown(*this);
  TSrcParser parser(options);
  // The word being asked about is shown as a selection, so hiding is switched off during the check
  // and then restored.
  const bool hide = Memo->HideSelection;
  Memo->HideSelection = false;
  RunSpellCheck(*Memo, parser, *speller, Hooks().AskSpelling);
  Memo->HideSelection = hide;
}

}  // namespace editor
