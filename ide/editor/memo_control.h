#pragma once
// The editor control without its window: geometry (text area, folding
// column, cells, scroll bars, caret), painting and printing through a
// Canvas, the gutter, keyboard commands, the mouse, the clipboard and drag
// and drop, word wrap and links, completion and parameter hints. A window
// layer hands it sizes, fonts and input and carries out what it asks of
// its ControlHost.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "completion.h"
#include "gutter.h"
#include "memo.h"
#include "memo_checker.h"

namespace editor {

enum class ControlTimer { BracketMatch, AutoScroll, ParameterHint, Completion };
constexpr int kTimerCount = 4;

// Modifier and button state (the platform's shift state).
enum ShiftState : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16 };
enum class MouseButton { Left, Right, Middle };
enum class CursorShape { IBeam, Arrow, HandPoint, NoDrop };
enum class TBorderStyle { bsNone, bsSingle };
enum DropEffect { deNone = 0, deCopy = 1, deMove = 2 };
enum class DragAnswer { Continue, Drop, Cancel };

// Key codes of the command tables.
enum KeyCode : int {
  vkBack = 8, vkTab = 9, vkReturn = 13, vkEscape = 27, vkSpace = 32, vkPrior = 33, vkNext = 34, vkEnd = 35,
  vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40, vkInsert = 45, vkDelete = 46
};

struct ScrollBarState {
  bool visible = false;
  int position = 0, maximum = 0, page = 0;
  bool operator==(const ScrollBarState&) const = default;
};

// One character's place on a painted row: the run that drew it, its left
// edge and its display column; x values relative to the text area's left
// edge, scroll shift included. runWidth -1: empty.
struct Cell {
  int runX = -1, runWidth = -1, x = -1, column = -1;
  bool Filled() const { return runWidth != -1; }
};

// The cells of one painted row. Only the characters that can be seen are
// kept: `first` is the character index of cells[0].
struct CellRow {
  int first = 0;
  std::vector<Cell> cells;
  const Cell* At(int index) const {
    const int i = index - first;
    return i >= 0 && i < int(cells.size()) && cells[size_t(i)].Filled() ? &cells[size_t(i)] : nullptr;
  }
  int End() const { return first + int(cells.size()); }
};

struct MenuItem {
  std::string text;  // empty: separator
  int command = 0;
  bool enabled = true;
};

struct TPrintOptions {
  std::string JobName, Title, PagePrefix;
  int MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
  bool PageNr = false;
  bool PrintLineNumbers = false;
};

enum class PaintMode { Screen, Print };

// What the control asks of its window. Every call has a harmless default.
// What a read-only text says when a key would change it.
inline constexpr char kReadOnlyNotice[] = "Read Only: this file cannot be changed.";

class ControlHost {
 public:
  virtual ~ControlHost() = default;
  virtual void StartTimer(ControlTimer, int /*ms*/) {}
  virtual void StopTimer(ControlTimer) {}
  // Asks for CaretUpdate(show) once the current event is done.
  virtual void PostCaretUpdate(bool /*show*/) {}
  virtual void SetCaret(bool /*shown*/, int /*x*/, int /*y*/, int /*height*/) {}
  virtual void ScrollBarsChanged(const ScrollBarState& /*vertical*/, const ScrollBarState& /*horizontal*/) {}
  virtual std::string ClipboardText() { return {}; }
  virtual bool ClipboardHasText() { return false; }
  virtual void SetClipboardText(const std::string&) {}
  virtual void OpenUrl(const std::string&) {}
  virtual void SetMouseCursor(CursorShape) {}
  // Runs the drag of `text` (copy or move allowed).
  virtual void StartDrag(const std::string&) {}
  virtual void ShowContextMenu(int /*x*/, int /*y*/, const std::vector<MenuItem>&) {}
  // The completion pop-up at (x, y) relative to the control, or hidden.
  virtual void CompletionChanged(bool /*visible*/, int /*x*/, int /*y*/) {}
  // The parameter hint at (x, y) relative to the control, or hidden.
  virtual void HintChanged(bool /*visible*/, int /*x*/, int /*y*/) {}
  virtual void TakeFocus() {}
  virtual void ShowMessage(const std::string&) {}
  // A key would have changed the text of a read-only control.
  virtual void EditRefused() {}
  // Makes the control visible and raises it; whether it shows on screen.
  virtual void BringToFront() {}
  virtual bool Showing() { return true; }
};

class MemoControl : public TAdvMemo {
 public:
  explicit MemoControl(ControlHost* host = nullptr);
  ~MemoControl();
  MemoControl(const MemoControl&) = delete;
  MemoControl& operator=(const MemoControl&) = delete;
  void SetHost(ControlHost* host) { host_ = host ? host : &noHost_; }
  void GiveFocus() { host_->TakeFocus(); }
  void BringToFront() { host_->BringToFront(); }
  bool Showing() const { return host_->Showing(); }
  // The paste test: text on the clipboard and the control writable.
  bool CanPaste() const { return host_->ClipboardHasText() && !ReadOnly; }
  // The line and column under the mouse cursor.
  TextPos MouseTextPos() { return PixelToLineColumn(mouseX_, mouseY_); }

  // ---- settings
  TBorderStyle BorderStyle = TBorderStyle::bsSingle;
  bool Ctl3D = false;
  bool ShowHint = false;
  bool PopupMenuAssigned = false;
  TAdvGutter Gutter;
  TAdvActiveLineSettings ActiveLineSettings;
  TAdvMarkerList MarkerList;
  TPrintOptions PrintOptions;
  TAutoCompletion AutoCompletion;
  TAutoCorrect AutoCorrect;
  THintParameter HintParameter;
  THintParameters AutoHintParameters = THintParameters::hpAuto;
  THintPosition AutoHintParameterPosition = THintPosition::hpBelowCode;
  TCharStyle UrlStyle{clBlue, clWhite, fsUnderline};
  TColor EditorFontColor = clBlack;
  // The editor font the window measures (the window applies it).
  TFontSpec EditorFont{"Courier New", 10, clBlack, 0};
  // Whether the selection can be dragged with the mouse.
  bool AllowTextDrag = true;
  // Set while a find dialog of the control is open or the search bar's text
  // box has the keys (the selection stays shown).
  bool FindDialogOpen = false;

  // The checker that Enter, Tab and Space call (none by default); the
  // checker learns its control.
  TAdvMemoChecker* MemoChecker() const { return checker_; }
  void SetMemoChecker(TAdvMemoChecker* checker);
  // Empties the line's marked ranges.
  void ClearMarks(int line) { ClearErrorMarks(line); }

  // ---- events
  std::function<void(int& key, unsigned shift)> OnKeyDown;
  std::function<void(char& key)> OnKeyPress;
  std::function<void(bool& allow)> OnOverwriteToggle;
  std::function<void()> OnFind, OnReplace, OnDblClick;
  std::function<void(const std::string& word, std::string& newWord)> OnWordComplete;
  std::function<void(const std::string& fileName, bool& defaultHandler)> OnFileDrop;
  std::function<void(int line)> OnGutterClick, OnGutterRightClick, OnGutterDblClick;
  // Every move of the mouse over the control (with or without a button),
  // in the control's pixels.
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void(const std::string& url)> OnURLClick;
  std::function<void(const std::string& prefix, bool& show)> OnBeforeAutoCompletion;
  std::function<void(const std::string& prefix, std::vector<std::string>& list)> OnGetAutoCompletionList;
  std::function<void(std::string& text)> OnInsertAutoCompletionEntry;
  std::function<void()> OnAutoCompletion, OnCancelAutoCompletion, OnStartAutoCompletion;
  std::function<void(const std::string& name, bool& handled, std::string& hint)> OnGetParameterHint;
  // The tooltip over a word or token: (column, show, hint, text, line).
  std::function<void(int column, bool& show, std::string& hint, const std::string& word, int line)> OnHintForWord,
      OnHintForToken;
  // The hint while the vertical bar is dragged ("Row : n").
  std::function<void(std::string& text)> OnScrollHint;
  bool ScrollHint = false;
  // Called with the text of a part before it is drawn; may change colours,
  // font style and text.
  std::function<void(Canvas&, std::string& text, TColor& color, TColor& brush, unsigned& style)> OnLineColor;

  // ---- geometry, caret and scrolling
  // The control's client size and the extent of its own scroll bars (0 when
  // the window keeps its bars outside the client area).
  void SetClientSize(int width, int height);
  void SetScrollBarExtent(int verticalWidth, int horizontalHeight);
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  // Takes the editor font's metrics; a proportional font falls back to the
  // fixed-pitch one. False when it fell back.
  bool SetFont(const TextMetrics* editorFont, const TextMetrics* fixedFallback = nullptr);
  const TextMetrics* FontMetrics() const { return font_; }
  int CharWidth() const { return charWidth_; }
  static constexpr int TextMargin = 2;
  Rect GetTextRect() const;
  Rect GetFoldRect() const;
  Rect GutterRect() const;
  Rect CellRect(int column, int row) const;
  struct CellPos {
    int column = 0, row = 0;
  };
  CellPos PixelToCell(int x, int y) const;
  TextPos PixelToLineColumn(int x, int y);
  int VisibleExtent(int kind);
  Rect LineRect(int line);
  void UpdateScrollBars(bool refreshGutter) override;
  const ScrollBarState& VerticalBar() const { return vbar_; }
  const ScrollBarState& HorizontalBar() const { return hbar_; }
  // bar 0 horizontal, 1 vertical.
  void ScrollBy(int bar, int delta);
  // The user moved a bar (Qt's value: at most maximum − page + 1).
  void VerticalBarMoved(int position);
  void HorizontalBarMoved(int position);
  // Wheel turned by notches (positive: away from the user, up).
  void MouseWheel(int notches);
  void Relayout();
  // The gutter or the fonts changed size: lays the view out again and
  // moves the caret.
  void GeometryChanged();
  void CaretUpdate(bool show);
  void FocusIn();
  void FocusOut(bool toOwnScrollBar);
  bool Focused() const { return focused_; }
  bool CaretShown() const { return caretShown_; }
  int CaretX() const { return caretX_; }
  int CaretY() const { return caretY_; }
  const std::vector<CellRow>& Cells() const { return cells_; }

  // ---- painting and printing
  void Paint(Canvas& canvas);
  int PageCount(Canvas& canvas, int width, int height);
  void PrintPage(Canvas& canvas, int width, int page, int height);
  static void FillGradient(Canvas& canvas, TColor from, TColor to, bool horizontal, const Rect& r, int steps);
  int PaintedLines() const { return paintedLines_; }

  // ---- gutter, active line
  void SetActiveLine(int line);
  int GutterLineAt(int y);

  // ---- keyboard
  void KeyDown(int key, unsigned shift);
  void KeyPress(char ch);
  void KeyUp();
  void ExecuteKey(int code, unsigned shift);
  void DoFind() { if (OnFind) OnFind(); }
  void DoReplace() { if (OnReplace) OnReplace(); }

  // ---- mouse
  void MouseDown(MouseButton button, unsigned shift, int x, int y);
  void MouseMove(unsigned shift, int x, int y);
  void MouseUp(MouseButton button, unsigned shift, int x, int y);
  void DoubleClick(int x, int y);
  void PlaceCursorAt(int x, int y, MouseButton button, unsigned shift, bool selecting);
  void SelectToPoint(int column, int line);
  // Builds the built-in menu and asks the host to show it (nothing with a PopupMenu).
  std::vector<MenuItem> ContextMenu(int x, int y);
  void MenuCommand(int command);
  void FilesDropped(const std::vector<std::string>& names);
  bool MouseSelecting() const { return mouseSelecting_; }
  bool DragPending() const { return dragPending_; }
  bool Dragging() const { return dragging_; }

  // ---- clipboard and drag and drop
  // The selection as offsets: its start and its start plus its length.
  void GetSelection(int& start, int& end) const;
  // The desktop's theme changed: the gutter follows it with AutoThemeAdapt.
  void ThemeChanged();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  DragAnswer QueryContinueDrag(bool escapePressed, unsigned buttons);
  // A drag enters: its source is this control (fromSelf) or not.
  int DragEnter(bool hasText, bool fromSelf);
  int DragOver(int x, int y, int effect);
  void Drop(const std::string& text, bool fromSelf, unsigned shift, int x, int y);

  // ---- word wrap and links
  void SetWordWrap(TWordWrap mode);
  void Wrap();
  void Join();
  void ReWrap();
  // Writes the unwrapped lines.
  bool SaveToFile(const std::string& path, std::string* error);
  std::vector<std::string> UrlChunks(const std::string& line) const;
  bool IsUrlAt(int column, int line) const;
  // The chunk under the cursor when it is a link; OnURLClick or the desktop opens it.
  void UrlClick();
  // The address a link chunk opens, empty when its scheme is not one of ours.
  static std::string LinkAddress(const std::string& chunk);

  // The control's tooltip at a point: empty with show false for none;
  // `ordinary` tells whether the control's own hint is to be shown instead.
  std::string HintAt(int x, int y, bool& ordinary);
  // The text shown while the vertical bar is dragged to `position`.
  std::string ScrollHintText(int position);
  // The control's version: "2.0.0.0", and its text with the date.
  static std::string Version() { return "2.0.0.0"; }
  static std::string VersionText() { return Version() + " Mar, 2006"; }

  // ---- completion and parameter hints
  void TimerFired(ControlTimer timer);
  bool TimerRunning(ControlTimer timer) const { return timers_[size_t(timer)]; }
  void ShowCompletionList();
  bool CompletionVisible() const { return completionVisible_; }
  const std::vector<std::string>& CompletionItems() const { return completionItems_; }
  int CompletionIndex() const { return completionIndex_; }
  void SetCompletionIndex(int index);
  // Keys and characters while the pop-up is shown.
  void CompletionKey(int key, unsigned shift);
  void CompletionChar(char ch);
  void InsertCompletion();
  void CancelCompletion();
  void ShowParameterHint();
  void HideParameterHint();
  bool HintVisible() const { return hintVisible_; }
  const HintParts& Hint() const { return hint_; }
  int CompletionPopupWidth() const { return popupWidth_; }

 private:
  struct PaintState;
  void SyncView();
  // The lines and their slots taken out of the list, wrapped flags cleared.
  struct LineCopy {
    std::vector<std::string> texts;
    std::vector<LineSlot> lineSlots;
    std::vector<bool> wrapped;
  };
  LineCopy TakeLines();
  void ReplaceLines(std::vector<std::string> texts, std::vector<LineSlot> slots);
  void CursorNotified() override;
  void StartTimer(ControlTimer timer, int ms);
  void StopTimer(ControlTimer timer);
  void PostCaretUpdate(bool show);
  int RowOfView(int line);
  // The line shown on a row of the view (past the last line below the text),
  // and the line the caret takes for a row: the last shown line below it.
  int LineAtRow(int row);
  int CaretLineAtRow(int row);
  void GrowCellTable();
  void PaintGutter(Canvas& canvas);
  void PaintGutterLine(Canvas& canvas, const Rect& r, int line);
  void PaintFoldColumn(Canvas& canvas, int line, int row, int& depth);
  void PaintLine(Canvas& canvas, int line, int row, const Rect& rect, PaintMode mode, LineState& state);
  void PaintSegment(Canvas& canvas, PaintState& ps, int start, int length, SegmentKind kind, int styleIndex);
  void DrawPart(Canvas& canvas, PaintState& ps, int start, int length, TColor color, TColor brush, unsigned style,
                bool lineColorHook);
  void PaintTextLine(Canvas& canvas, PaintState& ps, LineState& state);
  // Paints only the visible part of a long line on the screen; false when
  // the line is painted whole (short, a font of uneven widths, a colour hook).
  bool PaintVisiblePart(Canvas& canvas, PaintState& ps, LineState& state);
  void PaintDecorations(Canvas& canvas, PaintState& ps);
  int PrintRowHeight(Canvas& canvas) const;
  int LinesPerPage(Canvas& canvas, int height);
  void MarkCursorLineModified() { SetLineModified(CurY(), true); }
  void TypeChar(char ch);
  void WordEnded(char ch);
  void RunChecker(char ch);
  void AutoScrollTick();
  bool InGutter(int x) const { return Gutter.Visible && x < Gutter.GutterWidth(); }
  int LineUnderPoint(int y);
  std::string CompletionToken() const;
  void Refilter(int lineBefore);
  void HideCompletion();
  bool CollapsedWithCaption(int line) const;

  TAdvMemoChecker* checker_ = nullptr;
  ControlHost noHost_;
  ControlHost* host_;
  const TextMetrics* font_ = nullptr;
  int width_ = 350, height_ = 250;
  int vbarWidth_ = 16, hbarHeight_ = 16;
  int charWidth_ = 0;
  ScrollBarState vbar_, hbar_;
  std::vector<CellRow> cells_;
  std::array<bool, kTimerCount> timers_{};
  bool focused_ = false;
  bool caretShown_ = false;
  int caretX_ = 0xFFFF, caretY_ = 0xFFFF;
  std::array<int, 4> lastCaretValues_{-1, -1, -1, -1};
  bool paintPending_ = false;
  int paintedLines_ = 0;
  // mouse
  bool mouseSelecting_ = false, dragPending_ = false, dragging_ = false, justClicked_ = false;
  bool leftDown_ = false;
  int downX_ = 0, downY_ = 0, mouseX_ = 0, mouseY_ = 0;
  TextPos hintPos_{-1, -1};
  bool handCursor_ = false;
  // keyboard
  bool completionAllowed_ = true, hintRefreshAllowed_ = true;
  // word wrap
  std::vector<int> continuations_;
  // completion
  bool completionVisible_ = false, startedByTyping_ = false;
  TextPos completionStart_;
  std::vector<std::string> candidates_, completionItems_;
  int completionIndex_ = -1;
  int popupWidth_ = 0;
  bool hintVisible_ = false;
  HintParts hint_;
};

}  // namespace editor
