/*
 * Carries out the directives that adjust type settings, warnings, listing and optimisation, and
 * passes the library directives on to the built-in library. Apart from the module mark, the
 * handlers read their line to the end, so an error leaves no part of it for the parser. Type
 * choices go into the shared type settings and into type_state, which is cleared together with the
 * compiler settings once the directives are installed.
 */
#include "frontend/kx_read_image_other.h"

#include <exception>
#include <vector>

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "platform/text.h"

namespace lusk {

namespace {

TypeDirectiveState type_state;

std::string Line(bool expand = true) {
  std::string line;
  READ_DIRECTIVE_LINE(line, std::string(1, kLineEnd), expand);
  return line;
}

// The detail is cleared after the report so that it cannot show up in a later diagnostic.
void ReportOption(uint8_t code, const std::string& detail = "") {
  SET_ERROR_DETAIL(detail);
  REPORT_DIAGNOSTIC(code, kPosReading);
  SET_ERROR_DETAIL("");
}

std::string LeftTrimmed(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

// "W n : W m" of ARG= and DND=: the registers n..m as a set.
bool RegisterRange(std::string& text, uint16_t& set, uint8_t& status) {
  // Reads an optional W and a decimal number from the front; false means no digits were there.
  // TYPE_DIRECTIVE has already made the text upper case, so a small w needs no test.
  auto number = [&](int& n) {
    text = LeftTrimmed(text);
    if (!text.empty() && text[0] == 'W') text = LeftTrimmed(text.substr(1));
    size_t i = 0;
    n = 0;
    while (i < text.size() && std::isdigit(uint8_t(text[i]))) n = n * 10 + (text[i++] - '0');
    text.erase(0, i);
    return i > 0;
  };
  auto fail = [&](const char* detail) {
    status = kInvalidDirective;
    SET_ERROR_DETAIL(detail);
    return false;
  };
  int first = 0, last = 0;
  if (!number(first)) return fail("Bad WREG");
  text = LeftTrimmed(text);
  if (text.empty() || text[0] != ':') return fail("Expect :");
  text.erase(0, 1);
  if (!number(last)) return fail("Bad WREG");
  set = 0;
  // Registers from 16 up are left out, and a range that runs backwards gives an empty set. W4:W7
  // sets bits 4 to 7, which is 0x00F0.
  for (int r = first; r <= last && r < 16; ++r) set = uint16_t(set | (1u << r));
  text = LeftTrimmed(text);
  if (!text.empty() && text[0] == ',') text.erase(0, 1);
  return true;
}

// Checks the name and then the size; a code of 0 marks a size the type does not take. With apply
// false the pair is still checked but nothing is stored. INT=16 puts 17 into int_code.
void ApplyTypeSize(const std::string& name, const std::string& size, uint8_t& status, bool apply) {
  TypeSettings& t = TYPE_SETTINGS();
  uint8_t* target = name == "INT"      ? &t.int_code
                    : name == "LONG"   ? &t.long_code
                    : name == "SHORT"  ? &t.short_code
                    : name == "FLOAT"  ? &t.float_code
                    : name == "DOUBLE" ? &t.double_code
                    : name == "CHAR"   ? &t.char_code
                                       : nullptr;
  if (!target) {
    status = kUnknownType;
    return;
  }
  const bool is_float = name == "FLOAT" || name == "DOUBLE";
  uint8_t code = 0;
  if (name == "CHAR") {
    code = size == "UNSIGNED" ? 22 : size == "SIGNED" ? 16 : 0;
  } else if (is_float) {
    code = size == "32" ? 24 : size == "48" ? 25 : size == "64" ? 26 : 0;
  } else {
    code = size == "1"    ? 15
           : size == "8"  ? 16
           : size == "16" ? 17
           : size == "24" ? 18
           : size == "32" ? 21
           : size == "48" ? 19
           : size == "64" ? 20
                          : 0;
  }
  if (code == 0) {
    status = kNotConstant;
    return;
  }
  if (apply) *target = code;
}

}  // namespace

OtherDirectiveLinks& OtherDirectiveHooks() {
  static OtherDirectiveLinks links;
  return links;
}

void ResetOtherDirectiveLinks() { OtherDirectiveHooks() = OtherDirectiveLinks(); }

TypeDirectiveState& TYPE_DIRECTIVE_STATE() { return type_state; }

void TYPE_DIRECTIVE() {
  std::string text = LeftTrimmed(plat::UpperCase(Line()));
  if (text == "&!=*INT" || text == "&=*INT") return SetAddressOfIntFlag(text == "&=*INT");
  uint8_t status = STATUS_NO_ERROR;
  // DEFAULT= takes over the line: everything after it is the name, and other items are not read.
  // An empty name passes id 0 and is not reported.
  if (const size_t at = text.find("DEFAULT="); at != std::string::npos) {
    const std::string name = plat::Trim(text.substr(at + 8));
    const uint16_t id = name.empty() ? 0 : FIND_ID(true, name);
    if (!SET_DEFAULT_ADDRESSMOD(id) && !name.empty()) ReportOption(kUnknownType);
    return;
  }
  while (!(text = LeftTrimmed(text)).empty()) {
    if (text.compare(0, 9, "RECURSIVE") == 0) {
      type_state.recursive = true;
      // Nine letters plus the separator after them.
      text.erase(0, std::min<size_t>(text.size(), 10));
      continue;
    }
    if (text.compare(0, 4, "ARG=") == 0 || text.compare(0, 4, "DND=") == 0) {
      uint16_t& set = text[0] == 'A' ? type_state.arg_registers : type_state.dnd_registers;
      text.erase(0, 4);
      // Ends the scan of the line; the detail set by RegisterRange stays in place for the report
      // below.
      if (!RegisterRange(text, set, status)) break;
      continue;
    }
    const size_t end = text.find_first_of(" ,");
    const std::string item = text.substr(0, end);
    text = end == std::string::npos ? "" : text.substr(end + 1);
    TypeSettings& t = TYPE_SETTINGS();
    if (item == "UNSIGNED" || item == "SIGNED") {
      t.signedness = item == "SIGNED" ? kTokSigned : kTokUnsigned;
    } else if (item == "CLASSIC") {
      // Puts all type settings back to their defaults, so sizes given earlier on the same line are
      // lost.
      t = TypeSettings();
      t.signedness = kTokUnsigned;
    } else if (const size_t eq = item.find('='); eq != std::string::npos) {
      // After a first error the remaining sizes are still checked but no longer stored.
      ApplyTypeSize(item.substr(0, eq), item.substr(eq + 1), status, status == STATUS_NO_ERROR);
    } else {
      status = kExpectingAnEquals;
    }
  }
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosReading);
  SET_ERROR_DETAIL("");
}

void CASE_DIRECTIVE() {
  // Read and thrown away to get past the rest of the line.
  Line(false);
  SetCaseSensitive(true);
  ForgetMainId();
  RECASE_BUILTIN_IDS();
}

// #error and #warning: "/WARNING" and "/INFORMATION" choose the kind.
void MessageDirective(uint8_t plain_code) {
  std::string text = LeftTrimmed(Line());
  // Used for the comparison alone; the message keeps its own case.
  const std::string upper = plat::UpperCase(text);
  uint8_t code = plain_code;
  if (upper.rfind("/WARNING", 0) == 0) {
    text.erase(0, 8);
    code = kUserWarning;
  } else if (upper.rfind("/INFORMATION", 0) == 0) {
    text.erase(0, 12);
    code = kInformation;
  }
  ReportOption(code, text);
}

void ERROR_DIRECTIVE() { MessageDirective(kUserError); }
void WARNING_DIRECTIVE() { MessageDirective(kUserWarning); }

void IGNORE_WARNINGS_DIRECTIVE() {
  const std::string text = plat::UpperCase(plat::Trim(Line()));
  // Clears earlier choices for 201 to 299, so a new list replaces the last one there.
  for (uint16_t n = 201; n <= 299; ++n) IgnoreWarning(n, false);
  if (text == "NONE" || text == "ALL") return;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const std::string item = plat::Trim(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // An item that is not a number counts as 0.
    long n = 0;
    for (char c : item) {
      if (!std::isdigit(uint8_t(c))) {
        n = 0;
        break;
      }
      // Growth stops once n reaches 100000, so a long digit string cannot overflow and still fails
      // the range test.
      if (n < 100000) n = n * 10 + (c - '0');
    }
    if (n < 200 || n > 299) return ReportOption(kConstantOutOfRange, std::to_string(n) + " is not 200..299");
    IgnoreWarning(uint16_t(n), true);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
}

void OPT_DIRECTIVE() {
  const std::string text = plat::Trim(Line());
  bool ok = !text.empty();
  int level = 0;
  for (char c : text) {
    ok = ok && std::isdigit(uint8_t(c));
    // The level stops growing once it reaches 1000, again to keep long input from overflowing.
    if (ok && level < 1000) level = level * 10 + (c - '0');
  }
  if (!ok) return ReportOption(kInvalidDirective);
  OtherDirectiveHooks().set_optimisation_level(level);
}

void LIST_DIRECTIVE(bool listed) {
  // One mark goes in before the rest of the line is read and one after, so the order of the three
  // calls matters.
  PUSH_SOURCE_MARK('X', listed ? 1 : 0);
  Line(false);
  PUSH_SOURCE_MARK('9', listed ? 1 : 0);
}

// One past the current counts: the marks stand for the next symbol and the next define to be
// added.
void MODULE_DIRECTIVE() { SetModuleMarks(uint16_t(SYMBOL_COUNT() + 1), uint16_t(DefineCount() + 1)); }

void USE_OCS_TASK_DIRECTIVE() {
  // The word and the line number are taken before Line() reads on.
  const std::string word = DirectiveWord();
  const uint32_t next_line = RunningLine() + 1;
  MARK_CODE_STARTED();
  std::string text;
  for (char c : Line())
    if (c != ' ' && c != '\t') text += c;
  try {
    if (word == "USE") {
      Builtins().USE_DIRECTIVE(text, next_line);
    } else if (word == "OCS") {
      // Rewritten as a delay option: with blanks removed, "20 MHZ" arrives as DELAY(CLOCK=20MHZ).
      Builtins().USE_DIRECTIVE("DELAY(CLOCK=" + text + ")", next_line);
    } else {
      const bool paren = !text.empty() && text[0] == '(';
      Builtins().TASK_DIRECTIVE(text.empty() ? text : text.substr(1));
      if (!paren) ReportOption(kExpectingOpenParen);
    }
  } catch (const Ecerror& e) {
    SET_ERROR_SUBJECT(e.what());
    REPORT_DIAGNOSTIC(e.raise_code, kPosReading);
  } catch (const std::exception&) {
    ReportOption(kInternalError, word == "TASK" ? "PPTASK" : "PPUSE");
  }
}

void InstallOtherDirectives() {
  // Keeps a copy of the present hook and calls it first, so resets installed earlier still run.
  // Calling through FrontEndHooks() inside the lambda would call the lambda itself.
  // ResetFrontEndLinks drops this wrapper, so the directives must then be installed again.
  const auto reset = FrontEndHooks().reset_compiler_settings;
  FrontEndHooks().reset_compiler_settings = [reset] {
    reset();
    type_state = TypeDirectiveState();
  };
  SetDirectiveHandler("TYPE", TYPE_DIRECTIVE);
  SetDirectiveHandler("CASE", CASE_DIRECTIVE);
  SetDirectiveHandler("ERROR", ERROR_DIRECTIVE);
  SetDirectiveHandler("WARNING", WARNING_DIRECTIVE);
  SetDirectiveHandler("IGNORE_WARNINGS", IGNORE_WARNINGS_DIRECTIVE);
  SetDirectiveHandler("OPT", OPT_DIRECTIVE);
  SetDirectiveHandler("LIST", [] { LIST_DIRECTIVE(true); });
  SetDirectiveHandler("NOLIST", [] { LIST_DIRECTIVE(false); });
  SetDirectiveHandler("MODULE", MODULE_DIRECTIVE);
  SetDirectiveHandler("USE", USE_OCS_TASK_DIRECTIVE);
  SetDirectiveHandler("OCS", USE_OCS_TASK_DIRECTIVE);
  SetDirectiveHandler("TASK", USE_OCS_TASK_DIRECTIVE);
}

}  // namespace lusk
