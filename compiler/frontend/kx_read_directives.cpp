#include "frontend/kx_read_directives.h"

#include <map>

#include "frontend/kx_read_cond.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "platform/text.h"

namespace lusk {

namespace {

// Keys are upper case, as are the words ReadWord gives, so directives match in either case.
std::map<std::string, DirectiveHandler> handlers;
std::string directive_word;
bool via_pragma = false;
SOURCE_POSITION directive_position;

const std::string kLineStop(1, kLineEnd);

bool IsNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

std::string ReadWord() {
  std::string word;
  while (IsNameChar(CURRENT_CHAR())) {
    const char c = READ_CHAR();
    // Characters past 64 are read but not kept, so the reader still ends up behind the whole word.
    if (word.size() < 64) word += c;
  }
  return plat::UpperCase(word);
}

void SkipLine() {
  std::string ignored;
  READ_DIRECTIVE_LINE(ignored, kLineStop, false);
}

void RunHandler(const std::string& key) {
  auto it = handlers.find(key);
  // A known word without a handler is accepted, and its line is skipped without a message.
  if (it == handlers.end() || !it->second) {
    SkipLine();
    return;
  }
  it->second();
}

void IncludeError(uint8_t code) {
  REPORT_SOURCE_ERROR(code, kPosReading);
  PUSH_SOURCE_MARK('I', CurrentFileNumber());
}

void IncludeDirective() {
  if (Depth() >= kMaxIncludeDepth) {
    // The line is read to its end before the error is reported, so the file name is not scanned as
    // source text.
    SkipLine();
    IncludeError(kTooManyNestedIncludes);
    return;
  }
  SKIP_BLANKS();
  // Macros are expanded only when the name does not start with a quote or '<', so "#include NAME"
  // works if NAME expands to a quoted file name, while a quoted name is taken as written.
  const bool expand = CURRENT_CHAR() != '<' && CURRENT_CHAR() != '"';
  std::string line;
  READ_DIRECTIVE_LINE(line, kLineStop, expand);
  line = plat::Trim(line);
  if (line.empty() || (line[0] != '<' && line[0] != '"')) {
    IncludeError(kFilenameBadStart);
    return;
  }
  const char quote = line[0];
  const size_t close = line.find(quote == '<' ? '>' : '"', 1);
  if (close == std::string::npos) {
    IncludeError(kFilenameBadEnd);
    return;
  }
  // For <a.h> the closing mark is at 4 and the length is 5, so nothing follows and the name is the
  // 3 characters from 1. Text after the mark is an error.
  if (close + 1 < line.size()) {
    IncludeError(kExtraCharacters);
    return;
  }
  const std::string written = line.substr(1, close - 1);
  // The search gets its own copy, so that the note for the error trace keeps the name as the
  // source wrote it.
  std::string path = written;
  if (written.empty() || !FIND_INCLUDE_FILE(path, quote)) {
    SetMissingFileNote(std::string("F") + quote + written);
    REPORT_SOURCE_ERROR(kFileCannotBeOpened, kPosReading);
    return;
  }
  switch (OPEN_INCLUDE_FILE(path, quote)) {
    case IncludeOpen::Opened:
    case IncludeOpen::Empty:
      return;
    case IncludeOpen::Unreadable:
      SetMissingFileNote(std::string("F") + quote + written);
      REPORT_SOURCE_ERROR(kFileCannotBeOpened, kPosReading);
      return;
    // One result covers two limits, and the depth tells them apart: too many nested includes, or
    // too many source files, where the detail names the limit.
    case IncludeOpen::TableFull:
      SET_ERROR_DETAIL(Depth() >= kMaxIncludeDepth ? "" : kSourceFilesLimit);
      REPORT_SOURCE_ERROR(Depth() >= kMaxIncludeDepth ? kTooManyNestedIncludes : kLimitReached, kPosReading);
      return;
  }
}

void DirectiveToken(uint8_t code, uint32_t value) { SetCurrentToken(code, value); }

// Runs the action of a directive word; false when the word is unknown.
bool RunDirective(const std::string& word) {
  // Words known to the compiler but carried out by installed handlers. A handler installed for a
  // word that is neither here nor ELIF nor "INT_" is not reached.
  static const char* const kHandled[] = {
      "IF",   "IFDEF",    "IFNDEF", "ELSE",  "ENDIF",   "DEVICE", "USE",    "OCS",    "FUSES",  "HEXCOMMENT",
      "SERIALIZE", "IGNORE_WARNINGS", "TYPE", "CASE", "LIST", "NOLIST", "ID", "ZERO_RAM", "ERROR", "WARNING",
      "MODULE", "OPT", "TASK", "IMPORT", "EXPORT", "BUILD", "PRIORITY"};
  if (word == "DEFINE") {
    DEFINE_DIRECTIVE();
  } else if (word == "UNDEF") {
    UNDEF_NAME();
  } else if (word == "INCLUDE") {
    IncludeDirective();
  } else if (word == "ELIF" && CONDITIONAL_NESTING() > 0) {
    RunHandler(word);
  } else if (word == "LINE") {
    SkipLine();
  } else if (word == "RESERVE") {
    DirectiveToken(kTokReserve, 0);
  } else if (word == "BANK1") {
    DirectiveToken(kTokBank, 1);
  } else if (word == "ROM") {
    DirectiveToken(kTokRom, 0);
  } else if (word == "FILL_ROM") {
    DirectiveToken(kTokFillRom, 0);
  } else if (word == "ORG") {
    DirectiveToken(kTokOrg, 0);
  } else if (word == "ASM") {
    SetAsmMode(true);
    DirectiveToken(kTokAsm, 0);
  } else if (word == "ENDASM") {
    SetAsmMode(false);
    DirectiveToken(kTokEndAsm, 0);
  } else if (word.size() == 7 && word.starts_with("CDEBUG") && word[6] >= '0' && word[6] <= '9') {
    // CDEBUG3 gives 3, while CDEBUG9 gives 8, the same as CDEBUG8.
    DirectiveToken(kTokCdebug, word[6] == '9' ? 8 : uint32_t(word[6] - '0'));
  } else if (word == "SEPARATE" || word == "RECURSIVE") {
    DirectiveToken(kTokSeparate, 0);
  } else if (word == "INLINE") {
    DirectiveToken(kTokInline, 0);
  } else if (word == "BIT" || word == "BYTE" || word == "WORD" || word == "LOCATE") {
    // The value is 1, 8 or 16 for BIT, BYTE and WORD, and 0 for LOCATE, which names no width.
    DirectiveToken(kTokLocated, word == "BIT" ? 1 : word == "BYTE" ? 8 : word == "WORD" ? 16 : 0);
  } else if (word == "INT_GLOBAL") {
    DirectiveToken(kTokInterrupt, 255);
  } else if (word == "INT_DEFAULT") {
    DirectiveToken(kTokInterrupt, 254);
  } else if (word.starts_with("INT_")) {
    // The other INT_ words share one handler, which can tell them apart by DirectiveWord. The two
    // fixed words must be tested before this prefix, or they would end up here.
    RunHandler("INT_");
  } else {
    for (const char* handled : kHandled)
      if (word == handled) {
        RunHandler(word);
        return true;
      }
    return false;
  }
  return true;
}

}  // namespace

bool DISPATCH_DIRECTIVE() {
  ForgetPreviousToken();
  directive_position = READ_POS();
  SKIP_BLANKS();
  // Without this, a token left from before could be taken for the directive's result.
  SetCurrentToken(kTokNothing, 0);
  // A '#' alone on its line does nothing and is no error.
  if (CURRENT_CHAR() == kLineEnd || CURRENT_CHAR() == kEndOfFile) return false;
  directive_word = ReadWord();
  via_pragma = false;
  if (directive_word == "PRAGMA") {
    while (CURRENT_CHAR() == ' ' || CURRENT_CHAR() == '\t' || CURRENT_CHAR() == kLineEnd) READ_CHAR();
    directive_word = ReadWord();
    via_pragma = true;
  }
  if (!RunDirective(directive_word)) {
    if (via_pragma) {
      SkipLine();
      REPORT_SOURCE_ERROR(kUnknownPragma, kPosToken);
    } else {
      REPORT_SOURCE_ERROR(kInvalidDirective, kPosToken);
    }
  }
  // Tokens listed here go to the caller, errors among them; after a directive such as #define
  // nothing is left and the result is false.
  switch (CURRENT_TOKEN()) {
    case kTokError:
    case kTokBank:
    case kTokCdebug:
    case kTokInline:
    case kTokSeparate:
    case kTokInterrupt:
    case kTokAsm:
    case kTokEndAsm:
    case kTokLocated:
    case kTokRom:
    case kTokFillRom:
    case kTokReserve:
    case kTokOrg: return true;
    default:
      return false;
  }
}

void SetDirectiveHandler(const std::string& word, DirectiveHandler handler) {
  // A second handler for the same word replaces the first.
  handlers[plat::UpperCase(word)] = std::move(handler);
}

void ClearDirectiveHandlers() { handlers.clear(); }
bool DirectiveViaPragma() { return via_pragma; }
const std::string& DirectiveWord() { return directive_word; }
const SOURCE_POSITION& DirectivePosition() { return directive_position; }

}  // namespace lusk
