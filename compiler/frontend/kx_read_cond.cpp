/*
 * Selects the source text to compile under the conditional directives. A true condition opens a
 * level and lets reading go on; a false one skips characters up to a branch that may be compiled
 * or the closing #endif. An #else or #elif that arrives as a directive ends the branch before it,
 * so the rest of its group is skipped. The handlers share one nesting count and report errors to
 * the dispatcher through the current token.
 */
#include "frontend/kx_read_cond.h"

#include <string>

#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"

namespace lusk {

namespace {

constexpr size_t kLongestWord = 64;

uint16_t nesting = 0;

bool IdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Reads up to and including the next '#' outside comments; false at the
// end of the file.
bool FindHash() {
  for (;;) {
    const char c = CURRENT_CHAR();
    if (c == kEndOfFile) return false;
    READ_CHAR();
    if (c == '#') return true;
    if (c != '/') continue;
    if (CURRENT_CHAR() == '/') {
      while (CURRENT_CHAR() != kLineEnd && CURRENT_CHAR() != kEndOfFile) READ_CHAR();
    } else if (CURRENT_CHAR() == '*') {
      READ_CHAR();
      char previous = 0;
      while (CURRENT_CHAR() != kEndOfFile && !(previous == '*' && CURRENT_CHAR() == '/')) previous = READ_CHAR();
      if (CURRENT_CHAR() == '/') READ_CHAR();
    }
  }
}

std::string ReadWordAfterHash() {
  std::string word;
  while (IdentChar(CURRENT_CHAR())) {
    const char c = READ_CHAR();
    if (word.size() < kLongestWord) word += Upper(c);
  }
  return word;
}

void Decrement() {
  if (nesting > 0) --nesting;
}

// Evaluates the #if or #elif expression on the rest of the line: 1 true,
// 0 false, -1 when the expression had an error (reported).
int EvaluateCondition() {
  SetPreprocessorExpressionMode(true);
  SetCurrentToken(kTokNothing, 0);
  SCAN_TOKEN();
  uint8_t status = STATUS_NO_ERROR;
  const int32_t value = FrontEndHooks().parse_preprocessor_expression(status);
  while (CURRENT_CHAR() != kEndOfFile) READ_CHAR();
  SetPreprocessorExpressionMode(false);
  MakeLineEndCurrent();
  const bool token_left = CURRENT_TOKEN() != 0;
  SetCurrentToken(kTokNothing, 0);
  // Reported only after the mode is off and the token is cleared, because the report leaves an
  // error token that must last until the dispatcher looks at it.
  if (status != STATUS_NO_ERROR) {
    REPORT_SOURCE_ERROR(status, kPosReading);
    return -1;
  }
  if (token_left) SET_ERROR_SUBJECT("");
  return value != 0 ? 1 : 0;
}

}  // namespace

uint16_t CONDITIONAL_NESTING() { return nesting; }
void RESET_CONDITIONALS() { nesting = 0; }

void OPEN_BRANCH() { ++nesting; }

// Depth starts at 1 for the group being skipped and grows with each #if inside it, so inner #else
// and #elif lines are passed over. True means an #elif was reached and its condition is still to
// be evaluated. False means an #else was reached, with the level still open, or the #endif or the
// end of the file, with the level closed.
bool SKIP_CONDITIONAL(bool stop_at_elif, bool else_counts_as_elif) {
  int depth = 1;
  std::string word;
  bool at_end = false;
  for (;;) {
    if (!FindHash()) {
      at_end = true;
      break;
    }
    word = ReadWordAfterHash();
    if (word == "IF" || word == "IFDEF" || word == "IFNDEF") {
      ++depth;
      continue;
    }
    if (word == "ENDIF") --depth;
    // After an #elif the group's #else is renamed, and as stop_at_elif is false in that call, the
    // skip runs on to the #endif.
    if (else_counts_as_elif && word == "ELSE") word = "ELIF";
    if (depth == 0) break;
    if (depth == 1 && word == "ELSE") break;
    if (depth == 1 && stop_at_elif && word == "ELIF") break;
  }
  if (!at_end && stop_at_elif && word == "ELIF") return true;
  if (!at_end && word == "ELSE") {
    if (!stop_at_elif) REPORT_SOURCE_ERROR(kElseWithoutIf, kPosReading);
    return false;
  }
  if (at_end) REPORT_SOURCE_ERROR(kMissingEndif, kPosReading);
  Decrement();
  return false;
}

// Counts the level before skipping, because SKIP_CONDITIONAL lowers the count at the #endif. With
// "#if 0" and then "#elif 1", the skip stops at the #elif, the outcome is 1 and the level stays
// open.
void SKIP_FALSE_BRANCH() {
  ++nesting;
  while (SKIP_CONDITIONAL(true, false)) {
    const int outcome = EvaluateCondition();
    if (outcome != 0) return;  // true (or an error): the branch is compiled
  }
}

void IF_DIRECTIVE() {
  const int outcome = EvaluateCondition();
  if (outcome < 0) return;
  if (outcome > 0) OPEN_BRANCH();
  else SKIP_FALSE_BRANCH();
}

namespace {

bool NameIsMacro() {
  READ_MACRO_NAME(false);
  bool macro = false;
  if (CURRENT_TOKEN() == kTokIdentifier) {
    const IdKind kind = IdKindOf(uint16_t(CURRENT_TOKEN_VALUE()));
    macro = kind == K_DEFINE || kind == K_BOTH;
  }
  std::string rest;
  READ_DIRECTIVE_LINE(rest, std::string(1, kLineEnd), false);
  // Clears the name just read, so that the dispatcher does not take it for a token the directive
  // produced.
  SetCurrentToken(kTokNothing, 0);
  return macro;
}

}  // namespace

void IFDEF_DIRECTIVE() {
  if (NameIsMacro()) OPEN_BRANCH();
  else SKIP_FALSE_BRANCH();
}

void IFNDEF_DIRECTIVE() {
  if (!NameIsMacro()) OPEN_BRANCH();
  else SKIP_FALSE_BRANCH();
}

void ELSE_DIRECTIVE(bool else_counts_as_elif) {
  SetCurrentToken(kTokNothing, 0);
  if (nesting == 0 && !else_counts_as_elif) {
    // An #else outside any group: reported, and the text up to the next
    // #endif is skipped without taking the count below 0.
    REPORT_SOURCE_ERROR(kElseWithoutIf, kPosReading);
    ++nesting;
  }
  SKIP_CONDITIONAL(false, else_counts_as_elif);
}

void ENDIF_DIRECTIVE() {
  SetCurrentToken(kTokNothing, 0);
  std::string rest;
  READ_DIRECTIVE_LINE(rest, std::string(1, kLineEnd), false);
  if (nesting > 0) --nesting;
  else REPORT_SOURCE_ERROR(kEndifWithoutIf, kPosReading);
}

void InstallConditionalCompilation() {
  SetDirectiveHandler("IF", IF_DIRECTIVE);
  SetDirectiveHandler("IFDEF", IFDEF_DIRECTIVE);
  SetDirectiveHandler("IFNDEF", IFNDEF_DIRECTIVE);
  SetDirectiveHandler("ELSE", [] { ELSE_DIRECTIVE(false); });
  // An #elif that arrives as a directive ends the branch before it, so its condition is not
  // evaluated.
  SetDirectiveHandler("ELIF", [] { ELSE_DIRECTIVE(true); });
  SetDirectiveHandler("ENDIF", ENDIF_DIRECTIVE);
}

}  // namespace lusk
