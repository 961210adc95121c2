/*
 * Turns a mouse resting over source text into an "expression=value" hint, and works out where the
 * hint window fits and when it closes. Mouse moves restart the rest timer, and its handler runs
 * from Poll, which must be called repeatedly for the hint to appear. The handler extracts the
 * expression, evaluates it and hands the text to the host. A halt runs the same handler again if a
 * hint was showing when the target started.
 */
#include "value_hint.h"

#include <algorithm>
#include <cstdlib>

#include "debug_session.h"
#include "expression_eval.h"
#include "platform/clock.h"

namespace dbg {

namespace {

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBracket(char c) { return c == '(' || c == ')' || c == '[' || c == ']'; }

// Moves a 0-based position leftwards over blanks and tabs.
int SkipBlanksLeft(const std::string& line, int p) {
  while (p >= 0 && (line[size_t(p)] == ' ' || line[size_t(p)] == '\t')) --p;
  return p;
}

// The bracketed group from "(" at `p` to its match, or from ")" back to it.
std::string BracketGroup(const std::string& line, int p) {
  const bool forward = line[size_t(p)] == '(';
  // Depth rises at brackets like the starting one and falls at the opposite kind, so it first
  // returns to 0 at the match. In "f(a(b))" from index 1 it goes 1, 2, 1, 0 and yields "(a(b))". A
  // group not closed on this line yields an empty string.
  int depth = 0;
  for (int i = p; i >= 0 && i < int(line.size()); i += forward ? 1 : -1) {
    if (line[size_t(i)] == '(') depth += forward ? 1 : -1;
    else if (line[size_t(i)] == ')') depth += forward ? -1 : 1;
    if (depth == 0) return forward ? line.substr(size_t(p), size_t(i - p + 1)) : line.substr(size_t(i), size_t(p - i + 1));
  }
  return "";
}

// The dotted access path that ends at `p`, with its index groups.
std::string AccessPath(const std::string& line, int p, const WordAtColumn& wordAt) {
  // The path grows from right to left. For "a.b[2]" ending at "]", it becomes "b[2]", then
  // ".b[2]", then "a.b[2]". Blanks around dots and before index groups are dropped.
  std::string path;
  for (;;) {
    std::string groups;
    // Repeats for several dimensions, putting each group in front, so "m[1][2]" keeps its index
    // order.
    while (p >= 0 && line[size_t(p)] == ']') {
      const size_t open = line.rfind('[', size_t(p));
      if (open == std::string::npos) break;
      groups = line.substr(open, size_t(p) - open + 1) + groups;
      p = SkipBlanksLeft(line, int(open) - 1);
    }
    if (p < 0 || !IsIdentifierChar(line[size_t(p)])) break;
    const HintWord id = wordAt(line, p + 1);
    if (id.identifier.empty()) break;
    path = id.identifier + groups + path;
    // firstColumn is 1-based, so subtracting 2 gives the 0-based position just before the name.
    p = SkipBlanksLeft(line, id.firstColumn - 2);
    if (p < 0 || line[size_t(p)] != '.') break;
    path = "." + path;
    p = SkipBlanksLeft(line, p - 1);
  }
  return path;
}

}  // namespace

std::string ExtractHintExpression(const std::string& line, int column, const WordAtColumn& wordAt) {
  if (column < 1 || column > int(line.size())) return "";
  const int p = column - 1;
  const char c = line[size_t(p)];
  if (c == '(' || c == ')') return BracketGroup(line, p);
  if (!IsIdentifierChar(c) && !IsBracket(c)) return "";
  std::string trailing;
  int end = p;
  if (c == '[') {
    // On "[" the path ends before the bracket and the index is added afterwards: "buf[3]" gives
    // "buf" plus "[3]". Without a closing bracket the rest of the line is taken.
    const size_t close = line.find(']', size_t(p));
    trailing = line.substr(size_t(p), close == std::string::npos ? std::string::npos : close - size_t(p) + 1);
    end = SkipBlanksLeft(line, p - 1);
  }
  const std::string path = AccessPath(line, end, wordAt);
  // A leading dot means no name was found to its left, as in "f().x", where the walk stops at ")".
  if (path.empty() || path[0] == '.') return "";
  return path + trailing;
}

std::string RadixSuffix(int radix) { return radix == 1 ? ",h" : radix == 2 ? ",b" : ""; }

bool EvaluateForHint(IEvaluationScope& scope, const std::string& expression, std::string& value) {
  value.clear();
  if (scope.Session().SessionState() != dsHalted) return false;
  const EvaluationResult result = EvaluateExpression(scope, expression, kHintResultSize);
  if (result.status != 1 || result.text.rfind("ERROR", 0) == 0) return false;
  value = result.text;
  return true;
}

// ---- the rest timer

void TValueHint::EditorMouseMoved(int x, int y) {
  if (host_.DriverBound() && !host_.MouseOverEval()) return;
  if (lastX_ == -1) lastX_ = x;
  if (lastY_ == -1) lastY_ = y;
  // While a hint shows, a one-pixel move is tolerated; without one, any move restarts the rest
  // period. The last position follows each handled move, so slow one-pixel drift does not close
  // the hint.
  if (std::abs(x - lastX_) > 1 || std::abs(y - lastY_) > 1 || !host_.HintShowing()) {
    host_.CloseHint();
    timerRunning_ = true;
    startedMs_ = plat::GetClock().NowMs();
  }
  lastX_ = x;
  lastY_ = y;
}

void TValueHint::Poll() {
  if (timerRunning_ && plat::GetClock().NowMs() - startedMs_ >= kRestMs) TimerHintStartingTimer();
}

void TValueHint::TimerHintStartingTimer() {
  // Stopped before the checks, so an early return does not make Poll retry until the mouse moves
  // again.
  timerRunning_ = false;
  if (host_.FindSourceFileIndex(host_.ActiveFile()) < 0) return;
  std::string line;
  int column = 0;
  if (!host_.TextAtMouse(line, column) || column < 1 || column > int(line.size())) return;
  std::string expression =
      ExtractHintExpression(line, column, [this](const std::string& l, int c) { return host_.IdentifierAt(l, c); });
  if (expression.empty()) return;
  // The suffix is part of the evaluated expression and therefore also appears in the hint, as in
  // "count,h=".
  expression += RadixSuffix(host_.MouseOverRadix());
  std::string value;
  if (!EvaluateForHint(scope_, expression, value) || value.empty()) return;
  host_.ShowHint(expression + "=" + value, host_.HintTimeout());
}

void TValueHint::SessionStateChanged(TDbgSessionState state) {
  if (state == dsRunning) {
    // The old flag is kept because a repeated running notice finds the hint already closed.
    showAtStop_ = showAtStop_ || host_.HintShowing();
    host_.CloseHint();
    timerRunning_ = false;
  } else if (state == dsHalted && showAtStop_) {
    showAtStop_ = false;
    TimerHintStartingTimer();
  } else if (state != dsHaltedBusy && state != dsReadingRam) {
    showAtStop_ = false;
  }
}

// ---- the hint window

HintRect PlaceHint(int screenWidth, int screenHeight, int x, int y, int textWidth, int lineHeight,
                   const std::function<int(int memoWidth)>& lineCount) {
  HintRect r;
  // Width is capped before lines are counted, because wrapping depends on it: a 1000-pixel screen
  // allows at most 470.
  r.width = std::min(textWidth + 4, screenWidth / 2 - 30);
  r.height = std::max(1, lineCount(r.width)) * lineHeight + 7;
  r.top = y + lineHeight;
  r.left = x;
  if (x + r.width > screenWidth) r.left = std::max(x - r.width, 15);
  if (r.top > 20) {
    // Raises the window in steps of 20 until it fits. With height 23 on a 1000-pixel screen, top
    // 996 becomes 976. The sideways shift of 5 then keeps the raised window off the mouse column.
    const int top = r.top;
    while (r.top > 20 && r.top + r.height > screenHeight) r.top -= 20;
    if (r.top != top) r.left += r.left == x ? 5 : -5;
  }
  // A window too tall even near the top is cut to end 20 pixels above the screen's bottom.
  if (r.top <= 20 && r.top + r.height > screenHeight) r.height = screenHeight - r.top - 20;
  return r;
}

std::string HintDisplayText(const std::string& text) {
  std::string shown;
  for (const char c : text) c == '\t' ? shown += "  " : shown += c;
  return shown;
}

void THintCloseTimer::Restart() {
  running_ = true;
  startedMs_ = plat::GetClock().NowMs();
}

bool THintCloseTimer::Due() {
  // Reports true once per Restart. closeAfterTimeout is not consulted here, so that choice stays
  // with the caller.
  if (!running_ || plat::GetClock().NowMs() - startedMs_ < kCloseMs) return false;
  running_ = false;
  return true;
}

}  // namespace dbg
