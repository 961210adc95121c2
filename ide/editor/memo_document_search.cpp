// The memo document's search, find-all, bookmarks, keyword help, block
// indent and the hand-over to the source formatter.
#include <algorithm>

#include "memo_control.h"
#include "memo_document.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "search.h"
#include "teskhelp.h"
#include "utility.h"

namespace editor {

namespace {

constexpr const char* kBookmarkSection = "BOOKMARKS";

// The # belongs to a word here, so a directive is looked up with its sign. The cast is needed
// because std::isalnum is undefined for negative char values.
bool IsHelpWordChar(char c) { return c == '#' || c == '_' || std::isalnum(static_cast<unsigned char>(c)); }
bool IsIdentifierChar(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); }

SearchOptions ToSearchOptions(unsigned options) {
  return {(options & frDown) != 0, (options & frMatchCase) != 0, (options & frWholeWord) != 0};
}

// The ten numbers match the 0 to 9 loops in SaveBookmarks and LoadBookmarks.
bool ValidBookmark(int n) { return n >= 0 && n <= 9; }

}  // namespace

// ---- search

bool TeditorFileMemo::FindText(const std::string& text, unsigned options, bool fromCursor) {
  if (!Memo) return false;
  LastSearchOptions() = options;
  const int x = Memo->CurX(), y = Memo->CurY();
  if (!fromCursor) {
    Memo->MoveCursorTo(0, 0);
    Memo->CollapseSelection();
  }
  Memo->GiveFocus();
  const bool found = Search(*Memo, text, ToSearchOptions(options)) >= 0;
  // A failed search puts the caret back where it was, even if the search started from the top.
  if (!found) Memo->MoveCursorTo(x, y);
  // Text and options are remembered whether or not there was a hit, so FindNext can repeat the
  // search in another document.
  LastSearchText() = text;
  return found;
}

void TeditorFileMemo::ShowFindDialog() {
  if (!Memo) return;
  // Replaces the remembered text at once, so FindNext uses this word even if no search is started
  // from the dialog.
  LastSearchText() = HasSelection() ? Memo->GetSelText() : Memo->GetWordAtCursor();
  if (Hooks().ShowSearchDialog) Hooks().ShowSearchDialog(*Memo, LastSearchText(), false);
}

void TeditorFileMemo::ShowReplaceDialog() {
  if (!Memo) return;
  // Kept in a local, unlike in ShowFindDialog, so opening the replace dialog leaves the text for
  // FindNext alone.
  const std::string seed = HasSelection() ? Memo->GetSelText() : Memo->GetWordAtCursor();
  if (Hooks().ShowSearchDialog) Hooks().ShowSearchDialog(*Memo, seed, true);
}

void TeditorFileMemo::FindNext() {
  const std::string text = LastSearchText();
  if (text.empty()) return;
  if (!FindText(text, LastSearchOptions(), true)) kx::ShowXMessageBox("\"" + text + "\" was not found", "Information", 1);
}

std::string FindAllLine(const std::string& fileName, int line, int column, int length, const std::string& text) {
  return "... \"" + fileName + "\" Line " + std::to_string(line + 1) + "(" + std::to_string(column + 1) + "," +
         std::to_string(column + 1 + length) + "): " + text;
}

bool TeditorFileMemo::FindAll(const std::string& text, unsigned options, bool fromCursor,
                              const FindAllCallback& callback) {
  // Reads Source and not the control, so a document that is not shown can be searched too.
  const TAdvMemoStrings& lines = Source.Lines();
  // Without lines the clamp below would get an upper bound of -1, less than its lower one, and the
  // loop would read a missing line.
  if (text.empty() || lines.Count() == 0) return false;
  const bool matchCase = (options & frMatchCase) != 0;
  const std::string wanted = matchCase ? text : plat::UpperCase(text);
  int first = 0, last = lines.Count() - 1, step = 1;
  if (fromCursor) {
    // In a background tab the control's caret belongs to another document, so the saved view
    // supplies the line.
    const int cursor = IsActiveTab() && Memo ? Memo->CurY() : Source.SavedView().curY;
    first = std::clamp(cursor, 0, lines.Count() - 1);
    // With 10 lines and the cursor on index 3, down visits 3 to 9 and up visits 3 to 0. The cursor
    // line is searched from its first column in both cases.
    if (options & frDown) {
      last = lines.Count() - 1;
    } else {
      last = 0;
      step = -1;
    }
  }
  bool any = false;
  for (int i = first;; i += step) {
    const std::string& line = lines.Get(i);
    const size_t at = (matchCase ? line : plat::UpperCase(line)).find(wanted);
    // Reports the first match in a line only, so a line appears at most once in the results.
    if (at != std::string::npos) {
      any = true;
      if (callback) callback(FindAllLine(FileName, i, int(at), int(text.size()), line), FileName);
    }
    // Tested after the line was searched, so the last line is included and one loop serves both
    // directions.
    if (i == last) break;
  }
  return any;
}

// ---- bookmarks

std::string TeditorFileMemo::BookmarkKey(int n) const {
  // A name that cannot stand as an ini key keeps no bookmarks.
  std::string key = FullName + "__-" + std::to_string(n);
  // IniEntryProblem returns a description of what is wrong, so an empty result means the key can
  // be used.
  return FullName.empty() || !plat::IniEntryProblem(kBookmarkSection, key).empty() ? std::string() : key;
}

void TeditorFileMemo::ToggleBookmark(int n) {
  if (!Memo || !ValidBookmark(n)) return;
  // The control answers for the source it shows, so this document's has to be in place while its
  // bookmarks are read or set.
  ShownFor shown(*this);
  const int line = Memo->Bookmark(n);
  if (line >= 0) Memo->SetBookmarkLine(line, false);
  Memo->SetBookmark(n, line >= 0 && line == Memo->CurY() ? -1 : Memo->CurY());
  Memo->Invalidate();
}

void TeditorFileMemo::GotoBookmark(int n) {
  if (!Memo || !ValidBookmark(n)) return;
  Memo->GotoBookmark(n);
  Memo->CollapseSelection();
}

bool TeditorFileMemo::IsBookmarkSet(int n) {
  if (!Memo || !ValidBookmark(n)) return false;
  ShownFor shown(*this);
  return Memo->Bookmark(n) >= 0;
}

void TeditorFileMemo::SaveBookmarks(plat::IniFile& settings) {
  // The ten keys differ only in their last digit, so testing one of them is enough.
  if (!Memo || BookmarkKey(0).empty()) return;
  ShownFor shown(*this);
  try {
    // Auto-save is off during the loop so that the ten changes reach the file in the one
    // UpdateFile call. Both the normal path and the handler turn it on again.
    settings.SetAutoSave(false);
    for (int n = 0; n <= 9; ++n) {
      const int line = Memo->Bookmark(n);
      // Unset numbers have their key deleted, or LoadBookmarks would bring back a bookmark that
      // was removed.
      if (line >= 0)
        settings.WriteInteger(kBookmarkSection, BookmarkKey(n), line);
      else
        settings.DeleteKey(kBookmarkSection, BookmarkKey(n));
    }
    settings.SetAutoSave(true);
    settings.UpdateFile();
  } catch (const plat::IniFileError& e) {
    settings.SetAutoSave(true);
    kx::ShowXMessageBox(e.what(), "Error", 1);
  }
}

void TeditorFileMemo::LoadBookmarks(plat::IniFile& settings) {
  if (!Memo || BookmarkKey(0).empty()) return;
  ShownFor shown(*this);
  for (int n = 0; n <= 9; ++n) {
    const long long line = settings.ReadInteger(kBookmarkSection, BookmarkKey(n), -1);
    // A missing key reads as -1 and is skipped, as is a line past the end of a file that has
    // become shorter. The range check comes before the narrowing to int.
    if (line >= 0 && line < Memo->ActiveLines().Count()) Memo->SetBookmark(n, int(line));
  }
}

// ---- keyword help

std::string HelpWordAt(const std::string& line, int column) {
  const int length = int(line.size());
  int p = column;
  while (p >= 0 && p < length && IsHelpWordChar(line[size_t(p)])) --p;
  // If the character at the column is not part of a word, p does not move and the word may begin
  // right after it: column 3 of "foo bar" gives bar.
  size_t start = size_t(std::max(p + 1, 0));
  const size_t use = plat::UpperCase(line).find("#USE");
  // A #USE to the left takes over, so any place after it finds the directive. In "#use
  // delay(clock=4M)" with the column in clock, start goes back to 0 and the result is "#USE
  // delay".
  if (use != std::string::npos && use < start) start = use;
  size_t end = start;
  while (end < line.size() && IsHelpWordChar(line[end])) ++end;
  // The check is needed because start can lie past the end, where substr would throw.
  std::string word = start < line.size() ? line.substr(start, end - start) : std::string();
  if (plat::UpperCase(plat::Trim(word)) == "#USE") {
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
    size_t nameEnd = end;
    while (nameEnd < line.size() && IsIdentifierChar(line[nameEnd])) ++nameEnd;
    word = "#USE " + plat::Trim(line.substr(end, nameEnd - end));
  }
  return word;
}

bool TeditorFileMemo::ShowHelpForWordAtCursor() {
  if (!Memo) return false;
  const std::string word = HelpWordAt(Memo->ActiveLines().Get(Memo->CurY()), Memo->CurX());
  if (word.empty()) return false;
  // Offers the help three spellings of the word: bare, with () and with ( ).
  kx::ShowHelpKeyword(word + ";" + word + "();" + word + "( )", false);
  return true;
}

// ---- indent and formatter

void TeditorFileMemo::SelectAll() {
  if (Memo) Memo->SelectAll();
}

void TeditorFileMemo::IndentSelection() {
  if (!Memo) return;
  const TextPos start = Memo->SelStart(), end = Memo->SelEnd();
  int first = std::min(start.y, end.y), last = std::max(start.y, end.y);
  if (Memo->CurX() == 0) last += end.y == last ? -1 : 1;
  const bool upwards = Before(end, start);
  // When selecting upwards with the caret at the end of the first line, nothing on that line is
  // selected, so it is left out.
  if (upwards && Memo->CurX() >= Memo->ActiveLines().Length(first)) ++first;
  last = std::min(last, Memo->ActiveLines().Count() - 1);
  // Start and end on one line with the caret at column 0 leave last below first, and nothing is
  // indented.
  if (first > last) return;
  Memo->IndentLines(first, last, Memo->TabSize());
  if (Memo->CurY() == last) Memo->SetCursorColumn(Memo->ActiveLines().Length(last));
}

void TeditorFileMemo::UnindentSelection() {
  if (!Memo) return;
  const TextPos start = Memo->SelStart(), end = Memo->SelEnd();
  // A negative amount removes indentation. The lines are ordered first, as the selection may run
  // upwards.
  Memo->IndentLines(std::min(start.y, end.y), std::max(start.y, end.y), -Memo->TabSize());
}

void TeditorFileMemo::FormatSource() {
  if (!Memo || !Hooks().OpenFormatter) return;
  // Both stay -1 when nothing is selected; otherwise they are the selection's first and last line,
  // counted from 0.
  int first = -1, last = -1;
  if (HasSelection()) {
    first = std::min(Memo->SelStart().y, Memo->SelEnd().y);
    last = std::max(Memo->SelStart().y, Memo->SelEnd().y);
  }
  Hooks().OpenFormatter(Memo->TabSize(), first, last, Source.Lines());
}

}  // namespace editor
