/*
 * Turns an interrupt directive into a token carrying the interrupt number and hands its option
 * bits to the interrupt table; a second handler passes a priority text to the same table. The line
 * is consumed before it is judged, so a bad directive leaves none of its text behind. Options are
 * stored when every word was recognised.
 */
#include "frontend/kx_read_image_int.h"

#include <string>

#include "frontend/kx_chips.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "platform/text.h"

namespace lusk {

namespace {

constexpr uint8_t kUnknownInterrupt = 255;

struct OptionWord {
  const char* word;
  uint8_t bit;
  bool needs_high_ints;
};
constexpr OptionWord kOptions[] = {
    {"FAST", 1, true}, {"NOCLEAR", 2, false}, {"HIGH", 4, true}, {"CLEAR_FIRST", 8, false}};

// Blanks around '=' and at both ends removed.
std::string Normalised(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ' || line[i] == '\t') {
      size_t j = i;
      while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
      const bool around_eq = (!out.empty() && out.back() == '=') || (j < line.size() && line[j] == '=');
      // Dropping the run moves i to its last blank, and the loop then steps past it: " A = B "
      // becomes "A=B".
      if (around_eq || out.empty() || j == line.size()) {
        i = j - 1;
        continue;
      }
    }
    out += line[i];
  }
  return out;
}

}  // namespace

void INTERRUPT_DIRECTIVE() {
  const kx::InterruptSet set = DeviceInterruptSet();
  const uint8_t n = INTERRUPTS().FIND_INTERRUPT(DirectiveWord().substr(4), set);
  std::string text;
  READ_DIRECTIVE_LINE(text, std::string(1, kLineEnd), n != kUnknownInterrupt);
  if (n == kUnknownInterrupt) {
    REPORT_DIAGNOSTIC(kInvalidDirective, kPosReading);
    SetCurrentToken(1, 0);
    return;
  }
  SetCurrentToken(kTokInterrupt, n);
  text = Normalised(text);
  uint8_t options = 0;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string word = plat::UpperCase(text.substr(0, blank));
    const OptionWord* found = nullptr;
    for (const OptionWord& o : kOptions)
      if (word == o.word) found = &o;
    // Leaves the unknown word in text, which makes the check after the loop report it instead of
    // storing the options.
    if (!found) break;
    // Each option has its own bit, so FAST NOCLEAR gives 1 | 2 = 3.
    options |= found->bit;
    if (found->needs_high_ints && !DEVICE_SETTINGS().high_interrupts) {
      SET_ERROR_DETAIL("requires #DEVICE HIGH_INTS=TRUE");
      REPORT_DIAGNOSTIC(kInvalidInterruptDirective, kPosReading);
      SET_ERROR_DETAIL("");
      // Set again so that the token carries the interrupt number whatever the report did to it.
      SetCurrentToken(kTokInterrupt, n);
    }
    text = blank == std::string::npos ? "" : text.substr(blank + 1);
  }
  if (text.empty()) {
    INTERRUPTS().SET_INTERRUPT_OPTIONS(n, options);
  } else {
    REPORT_DIAGNOSTIC(kInvalidDirective, kPosReading);
  }
}

void PRIORITY_DIRECTIVE() {
  SetCurrentToken(1, 0);
  std::string text;
  READ_DIRECTIVE_LINE(text, std::string(1, kLineEnd), false);
  const std::string error = INTERRUPTS().SET_INTERRUPT_PRIORITY(plat::UpperCase(text), DeviceInterruptSet());
  // An empty string from the table means success.
  if (error.empty()) return;
  SET_ERROR_DETAIL(error);
  REPORT_DIAGNOSTIC(kInvalidDirective, kPosReading);
  SET_ERROR_DETAIL("");
}

void InstallInterruptDirectives() {
  SetDirectiveHandler("INT_", INTERRUPT_DIRECTIVE);
  SetDirectiveHandler("PRIORITY", PRIORITY_DIRECTIVE);
}

}  // namespace lusk
