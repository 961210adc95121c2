#pragma once
// The editor control's model: text, cursor, selection, editing, undo,
// colouring state, fold regions and view position of one editor control,
// without any window. A view paints it and forwards input to it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "code_folding.h"
#include "line_prop.h"
#include "memo_lines.h"
#include "styler.h"
#include "syntax_scan.h"
#include "undo.h"

namespace editor {

class TAdvMemoSource;

constexpr int kGoalUnset = int(0x80000000u);
constexpr int kMaxTabSize = 32;

enum class TWordWrap { wwNone, wwClientWidth, wwRightMargin };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TScrollMode { smAuto, smStrict };

inline bool HasVerticalBar(TScrollStyle s) { return s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth; }
inline bool HasHorizontalBar(TScrollStyle s) { return s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth; }
// A space or a tab.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Saved view of a document shown in a control (see TAdvMemoSource).
struct MemoViewState {
  int curX = 0, curY = 0, leftCol = 0, topLine = 0;
  int selStartX = 0, selStartY = 0, selEndX = 0, selEndY = 0;
};

class TAdvCustomMemo : public UndoTarget {
 public:
  TAdvCustomMemo();
  ~TAdvCustomMemo() override;
  TAdvCustomMemo(const TAdvCustomMemo&) = delete;
  TAdvCustomMemo& operator=(const TAdvCustomMemo&) = delete;

  // ---- active text, styler and undo list (the source's when one is attached)
  TAdvMemoStrings& Lines() { return lines_; }
  TAdvMemoStrings& ActiveLines();
  const TAdvMemoStrings& ActiveLines() const;
  TAdvUndoList& ActiveUndo();
  const TAdvCustomMemoStyler* ActiveStyler() const;
  bool StylerInUse() const { return UseStyler() && ActiveStyler(); }

  // ---- published properties without side effects
  bool AutoExpand = true;
  bool AutoIndent = true;
  bool DelErase = false;
  bool EnhancedHomeKey = false;
  bool ReadOnly = false;
  bool SmartTabs = false;
  bool TrimTrailingSpaces = false;
  bool UrlAware = true;
  bool WantTab = true;
  bool BlockShow = true;
  bool HideSelection = true;
  bool HiddenCaret = false;
  bool ShowRightMargin = true;
  bool AcceptFiles = false;
  bool ActiveLineAtCursor = false;
  bool OverwriteMode = false;
  uint32_t LineHexInc = 0;
  TWordWrap WordWrap = TWordWrap::wwNone;
  TScrollStyle ScrollBars = TScrollStyle::ssBoth;
  TScrollMode ScrollMode = TScrollMode::smAuto;
  bool AutoThemeAdapt() const { return autoThemeAdapt_; }
  // True runs ApplyThemeColors.
  void SetAutoThemeAdapt(bool on);
  // Gutter colours of the desktop theme's colour scheme (0 when no theme
  // is active, as on this platform): 1 blue, 2 olive, 3 silver.
  void ApplyThemeColors(int scheme = 0);
  TColor GutterColor = clBtnFace, GutterColorTo = clWhite;
  TColor BkColor = clWhite, SelColor = clWhite, SelBkColor = clNavy, BlockColor = clAqua,
         BlockLineColor = clNone, BorderColor = clGray, BreakpointColor = clRed,
         BreakpointTextColor = clWhite, RightMarginColor = 0xE2E2E2;

  // ---- properties with writers
  int RightMargin() const { return rightMargin_; }
  void SetRightMargin(int column) { rightMargin_ = std::clamp(column, 0, 1000); }
  int AutoHintParameterDelay() const { return hintDelay_; }
  void SetAutoHintParameterDelay(int ms) { hintDelay_ = std::clamp(ms, 0, 60000); }
  int TabSize() const { return tabSize_; }
  // Kept within 1..32: a tab size of 0 would divide by zero.
  void SetTabSize(int size);
  bool KeepTabs() const { return keepTabs_; }
  void SetKeepTabs(bool on);
  int UndoLimit() const { return undoLimit_; }
  // Kept within 1..500 and passed to the control's own undo list.
  void SetUndoLimit(int limit);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool on);
  bool UseStyler() const { return useStyler_; }
  void SetUseStyler(bool on);
  TAdvCustomMemoStyler* SyntaxStyles() const { return syntaxStyles_; }
  // Attaches a styler: keyword lists lower-cased (unless case-sensitive) and sorted.
  void SetSyntaxStyles(TAdvCustomMemoStyler* styler);
  // 0 BkColor, 1 SelColor, 2 SelBkColor; invalidates only on a change.
  void SetColorByIndex(int index, TColor color);
  TCodeFolding& CodeFolding() { return codeFolding_; }
  const TCodeFolding& CodeFolding() const { return codeFolding_; }
  TAdvMemoSource* MemoSource() const { return memoSource_; }
  void SetMemoSource(TAdvMemoSource* source);
  // The source went to another control or away: show the own text again.
  void SourceDetached(TAdvMemoSource* source);
  bool Modified();
  void SetModified(bool on);

  // ---- state
  int CurX() const { return curX_; }
  int CurY() const { return curY_; }
  TextPos SelStart() const { return selStart_; }
  TextPos SelEnd() const { return selEnd_; }
  bool HasSelection() const { return !(selStart_ == selEnd_); }
  // Sets anchor and moving end directly (no cursor move).
  void SetSelection(TextPos start, TextPos end);
  int GoalColumn = kGoalUnset;
  int TopLine() const { return topLine_; }
  // Keeps at most half a page below the last line; fires OnTopLeftChanged
  // when the value asked for differs from the old top line.
  void SetTopLine(int line);
  int LeftCol = 0;
  // The first visible column through the horizontal bar (fires OnTopLeftChanged).
  void SetLeftCol(int column);
  int ActiveLine = -1;
  // The line drawn as the active line: the cursor's while the active line
  // follows the cursor (whatever moved it: a key, another document, an
  // undo), else ActiveLine.
  int HighlightedLine() const { return ActiveLineAtCursor ? curY_ : ActiveLine; }
  uint8_t UpdateFlag() const { return updateFlag_; }
  int InvalidateCount() const { return invalidateCount_; }
  // View metrics given by the window layer (0 until known).
  void SetViewMetrics(int lineHeight, int textAreaHeight, int visibleColumns);
  int LineHeight() const { return lineHeight_; }
  int VisibleRows() const { return lineHeight_ > 0 ? textAreaHeight_ / lineHeight_ : 0; }
  int VisibleColumns() const { return visibleColumns_; }
  // The last line of the view (the last line of the text when that ends first).
  int LastVisibleLine();

  // ---- events
  std::function<void()> OnChange, OnStatusChange, OnSelectionChange, OnCursorChange, OnTopLeftChanged;
  std::function<void(int)> OnColumnChange, OnActiveLineChange;
  std::function<void(bool canUndo, bool canRedo)> OnUndoChange;
  std::function<void()> OnInvalidate;

  // ---- update bracket, change handling, marks
  void BeginUpdate() { updateFlag_ = 0; }
  void EndUpdate() { updateFlag_ = 1; }
  void LinesChanged();
  void Clear();
  void Invalidate();
  bool IsBreakpointLine(int line) const;
  void SetBreakpoint(int line, bool on);
  bool IsLineModified(int line) const;
  void SetLineModified(int line, bool on);
  bool IsBookmarkLine(int line) const;
  void SetBookmarkLine(int line, bool on);
  bool IsWrappedLine(int line) const;
  void SetWrappedLine(int line, bool on);
  void ClearBreakpoints();
  // Bookmark slots 0..9; another index throws std::out_of_range
  // ("Invalid bookmark index"). Setting moves the line's bookmark mark.
  int Bookmark(int index) const;
  void SetBookmark(int index, int line);
  // Shows the bookmarked line in the middle of the view, cursor at its
  // start; false for an empty slot.
  bool GotoBookmark(int index);
  std::array<int, 10>& Bookmarks() { return bookmarks_; }

  // ---- undo
  void Undo();
  void Redo();
  bool CanUndo() { return ActiveUndo().CanUndo(); }
  bool CanRedo() { return ActiveUndo().CanRedo(); }
  void ClearUndo() { ActiveUndo().Clear(); }

  // ---- cursor, selection and words
  void SetCursorColumn(int column);
  void SetCursorLine(int line);
  void MoveCursorTo(int column, int line);
  std::string GetLineTrimmed(int line) const;
  int GetFirstVisibleLine() const;
  void CollapseSelection();
  void ExtendSelection();
  void SelectAll();
  int PosToOffset(int column, int line) const;
  TextPos OffsetToPos(int offset) const;
  int GetSelStart() const;
  void SetSelStart(int offset);
  void SetSelLength(int length);
  std::string GetSelText() const;
  int GetSelLength() const { return int(GetSelText().size()); }
  virtual bool IsWordDelimiter(char c) const;
  virtual bool IsTokenDelimiter(char c) const;
  // Typing and word moves: the styler's first symbol set, or the blank.
  bool IsWordSeparator(char c) const;
  std::string GetWordAroundCursor(int& start) const;
  std::string GetWordAtCursor() const;
  std::string GetWordBeforeCursor() const;
  std::string GetWordAt(int column, int line) const;
  std::string GetTokenAt(int column, int line) const;
  std::string GetCompletionWord() const;
  int IndexToDisplayColumn(int index, int line) const;
  int DisplayColumnToIndex(int column, int line) const;
  void UpdateLongestLine() { ActiveLines().MarkLongestDirty(); }
  int LongestLine() const { return ActiveLines().LongestLength(); }
  void MoveCursor(int dx, int dy, bool shift, bool ctrl = false);
  void MoveUp(bool shift);
  void MoveDown(bool shift);
  void MovePage(int direction, bool shift, bool ctrl = false);
  void MoveHome(bool shift, bool ctrl = false);
  void MoveEnd(bool shift, bool ctrl = false);

  // ---- editing
  virtual bool CanEdit() const { return true; }
  void InsertChar(char c);
  void InsertTab(bool shift, bool ctrl = false);
  void InsertLineBreak();
  void BackspaceChar();
  void DeleteChar(int undoX = -1, int undoY = -1);
  void DeleteWordBack();
  void DeleteLine();
  void DeleteSelection(bool repaint);
  void InsertTextAtCursor(std::string_view text);
  void InsertText(std::string_view text) { InsertTextAtCursor(text); }
  // Replaces the selection (or inserts at the cursor) as one undo step; the
  // cursor ends after the new text.
  void ReplaceSelection(std::string_view text);
  // Replaces the whole text by `texts` as one undo step; the cursor stays
  // on its line.
  void ReplaceAllAsEdit(const std::vector<std::string>& texts);
  void IndentLines(int first, int last, int amount);
  std::string GetAutoIndent() const;
  void SetLines(const std::vector<std::string>& lines);

  // ---- colouring state
  LineState ComputeLineState(int line);
  bool GetCachedLineState(int line, LineState& state);
  void SetCachedLineState(int line, const LineState& state);
  void ClearLineStates() {
    ActiveLines().InvalidateStatesFrom(0);
    resumeCache_.Clear();
  }
  // Segments of a line, from the state at its start.
  std::vector<Segment> TokenizeLine(int line);
  SyntaxScanner Scanner() const;
  virtual bool IsURL(std::string_view text) const { return editor::IsURL(text); }

  // ---- fold regions
  bool IsRegionStart(int line) const;
  bool IsRegionExpanded(int line) const;
  void SetRegionExpanded(int line, bool expanded);
  void ToggleRegion(int line);
  int FindRegionEnd(int line) const;
  void ExpandParents(int line);
  int AddRegion(int start, int end);
  void RemoveRegion(int start);
  void RemoveRegionEndingAt(int end);
  void ClearRegions();
  void CollapseAllRegions();
  void ExpandAllRegions();
  bool GetFoldCaption(int line, int& definition, std::string& caption) const;
  bool HasFoldCaption(int line) const;
  void ScanRegions();
  int RegionCount() const { return regionCount_; }
  bool FoldRescanPending = false;
  // Rows and lines: identity without folding.
  int RowOfLine(int line);
  int LineOfRow(int row);
  int RowCount();
  // False for a line a collapsed region hides.
  bool LineShown(int line);
  VisibleRowMap& RowMap() { return rowMap_; }

  // Highlights of the matched brackets (line -1: none); cleared by every
  // cursor change. UpdateBracket is what the bracket timer runs: it looks
  // up the bracket at the cursor and its partner and marks both.
  struct BracketMark {
    int line = -1, column = -1, length = -1;
  };
  std::array<BracketMark, 2> BracketMarks;
  void UpdateBracket(const std::function<void()>& pump = {});
  bool AutoScrolling = false;  // set by the view while it auto-scrolls a drag

  // Expires when the control goes away (long scans check it).
  std::weak_ptr<int> LifeToken() const { return lifeToken_; }

  // ---- text sources
  MemoViewState SaveViewState() const;
  void RestoreViewState(const MemoViewState& state);

  // ---- what the line list asks of its owner
  void LineInsertedAt(int index);
  void RouteDelete(int index);
  void ListCleared();
  void ListLoaded();

  // ---- UndoTarget
  bool ApplyTextChange(TextChange& change, bool forward) override;
  void PlaceCursor(TextPos pos) override;
  void RestoreSelection(TextPos start, TextPos end) override;
  void UndoStateChanged(bool canUndo, bool canRedo) override;

 protected:
  // Replaces the text from `from` to `to` by `text` ("\r\n" between lines)
  // and records the exact change in `step`.
  void ReplaceRange(TextPos from, TextPos to, std::string_view text, TUndo* step);
  void RemoveWholeLine(int line, TUndo* step);
  // Backspace proper: deletes the character before the cursor or joins the
  // line to the previous one, as one step with `undoPos` as its start.
  void DeleteBeforeCursor(TextPos undoPos);
  std::string TextRange(TextPos from, TextPos to) const;
  TextPos EndOfText(TextPos from, std::string_view text) const;
  void AddStep(std::unique_ptr<TUndo> step);
  void CursorChanged();
  void EnsureCursorVisible();
  // The view's scroll bars follow the model (a window layer overrides it).
  virtual void UpdateScrollBars(bool refreshGutter) { (void)refreshGutter; }
  // After every cursor-change notification (a window layer starts its timers).
  virtual void CursorNotified() {}
  void ClearErrorMarks(int line);
  void MoveBookmarksForRemoval(int firstRemoved, int count, bool deleteLineRule);
  bool LineExists(int line) const { return line >= 0 && line < ActiveLines().Count(); }
  void RecomputeInsideMarks();
  void MarkChanged() { rowMap_.Invalidate(); }
  std::string WordAround(int column, int line, bool (TAdvCustomMemo::*delimiter)(char) const) const;

  TAdvMemoStrings lines_;
  TAdvUndoList undo_;
  TCodeFolding codeFolding_;
  VisibleRowMap rowMap_;
  TAdvCustomMemoStyler* syntaxStyles_ = nullptr;
  ResumeCache resumeCache_;  // where colouring long lines starts again
  TAdvMemoSource* memoSource_ = nullptr;
  int tabSize_ = 4;
  int rightMargin_ = 80;
  int hintDelay_ = 2500;
  bool autoThemeAdapt_ = false;
  bool keepTabs_ = false;
  int undoLimit_ = 500;
  bool caseSensitive_ = false;
  bool useStyler_ = true;
  int curX_ = 0, curY_ = 0;
  TextPos selStart_, selEnd_, prevCursor_;
  int topLine_ = 0;
  uint8_t updateFlag_ = 1;
  int invalidateCount_ = 0;
  int lineHeight_ = 0, textAreaHeight_ = 0, visibleColumns_ = 0;
  std::array<int, 10> bookmarks_;
  int regionCount_ = 0;
  int cursorNotifications_ = 0;
  bool destroying_ = false;
  std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};

// The published control: its word delimiters also count the styler's
// delimiter characters; replaced text is deleted on typing.
class TAdvMemo : public TAdvCustomMemo {
 public:
  TAdvMemo();
  bool IsWordDelimiter(char c) const override;
};

}  // namespace editor
