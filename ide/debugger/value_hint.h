#pragma once
// The mouse-over value hint without a screen: the C expression under the
// mouse in a line of source, the rest of 300 ms before it is evaluated (on
// the suite's clock), the evaluation at a stop, and where the hint window
// goes on the screen.
#include <cstdint>
#include <functional>
#include <string>

#include "debug_session.h"

namespace dbg {

class IEvaluationScope;

// The identifier at a 1-based column as the editor takes it, with the
// 1-based column of its first character; empty when there is none.
struct HintWord {
  std::string identifier;
  int firstColumn = 0;
};
using WordAtColumn = std::function<HintWord(const std::string& line, int column)>;

// The expression around a 1-based column of a line: a bracketed group
// from its "(" or ")", else the dotted access path with its index groups
// that ends at the column (its names as `wordAt` finds them), and an index
// group when the column is on its "[". Empty when there is none.
std::string ExtractHintExpression(const std::string& line, int column, const WordAtColumn& wordAt);

// ",h" for radix 1 (Hexadecimal), ",b" for 2 (Binary), none for Default.
std::string RadixSuffix(int radix);

// A value for the hint: only while halted; false (and an empty value) when
// the library refuses or answers with an "ERROR" text.
bool EvaluateForHint(IEvaluationScope& scope, const std::string& expression, std::string& value);

// What the hint asks of the editor and of the hint window.
class IHintHost {
 public:
  virtual ~IHintHost() = default;
  // A driver is bound, and the options of the debugger selection.
  virtual bool DriverBound() = 0;
  virtual bool MouseOverEval() = 0;
  virtual int MouseOverRadix() = 0;
  virtual bool HintTimeout() = 0;
  // The active editor's file (empty without one) and, through its
  // document's lines, the line text and 1-based column under the mouse;
  // false when the document offers no lines.
  virtual std::string ActiveFile() = 0;
  virtual bool TextAtMouse(std::string& line, int& column) = 0;
  // The editor's identifier at a 1-based column of a line.
  virtual HintWord IdentifierAt(const std::string& line, int column) = 0;
  // The session's index of a source file, -1 when it is not one.
  virtual int FindSourceFileIndex(const std::string& file) = 0;
  // The hint window.
  virtual bool HintShowing() = 0;
  virtual void CloseHint() = 0;
  virtual void ShowHint(const std::string& text, bool closeAfterTimeout) = 0;
};

// The Debug window's side of the hint: follows the editor's mouse moves
// and evaluates after 300 ms of rest.
class TValueHint {
 public:
  static constexpr uint64_t kRestMs = 300;

  TValueHint(IHintHost& host, IEvaluationScope& scope) : host_(host), scope_(scope) {}

  void EditorMouseMoved(int x, int y);
  // Runs the rest timer's handler once 300 ms passed since its start.
  void Poll();
  bool TimerRunning() const { return timerRunning_; }
  void TimerHintStartingTimer();
  // The session's state changed: a hint showing when the target runs
  // closes, and shows the value again at the next stop.
  void SessionStateChanged(TDbgSessionState state);

 private:
  IHintHost& host_;
  IEvaluationScope& scope_;
  int lastX_ = -1, lastY_ = -1;
  bool timerRunning_ = false;
  bool showAtStop_ = false;
  uint64_t startedMs_ = 0;
};

// The hint window's place: the text's extent `textWidth` x `lineHeight`
// (measured with an "H" after it), the screen `screenWidth` x
// `screenHeight`, the mouse at (x, y); `lineCount` gives the lines of the
// text wrapped at a memo width.
struct HintRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const HintRect&) const = default;
};
HintRect PlaceHint(int screenWidth, int screenHeight, int x, int y, int textWidth, int lineHeight,
                   const std::function<int(int memoWidth)>& lineCount);

// The hint's text as shown: every tab two blanks.
std::string HintDisplayText(const std::string& text);

// The hint window's self-close after 7000 ms, on the suite's clock.
class THintCloseTimer {
 public:
  static constexpr uint64_t kCloseMs = 7000;
  bool closeAfterTimeout = true;
  void Restart();
  void Stop() { running_ = false; }
  bool Running() const { return running_; }
  // True (and stopped) once the time is up.
  bool Due();

 private:
  bool running_ = false;
  uint64_t startedMs_ = 0;
};

}  // namespace dbg
