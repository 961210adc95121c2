/*
 * Handles the directives that bring outside code into a build and split the build into output
 * files. Both handlers read the parenthesised text as one string, cut it into comma-ended items
 * and stop at the first error status. An import collects its options in a local request and passes
 * it to the installed hook once the file is found. An export writes straight into the current
 * build record, and opens a further one when that record already names an output.
 */
#include "frontend/kx_read_image_export.h"

#include <exception>

#include "frontend/kx_ids_decl.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "platform/text.h"

namespace lusk {

namespace {

BuildRecords build_records;

bool IsSeparator(char c) { return c == ' ' || c == '+' || c == ',' || c == ':' || c == '='; }

// The next word and its separator (the last non-blank of the separators
// after it, ")" at the end of the text); quoted words keep their content.
std::string TakeWord(std::string& text, char& separator, bool quotes) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string word;
  if (quotes && i < text.size() && text[i] == '"') {
    const size_t close = text.find('"', i + 1);
    word = text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    i = close == std::string::npos ? text.size() : close + 1;
  } else {
    while (i < text.size() && !IsSeparator(text[i])) word += text[i++];
  }
  // ')' stands for text that ran out right after the word; a run of blanks alone turns it into ' '
  // below. In "A = B" the run " = " yields '=', because blanks do not overwrite a real separator.
  separator = ')';
  bool any = false;
  while (i < text.size() && IsSeparator(text[i])) {
    if (text[i] != ' ') separator = text[i];
    any = true;
    ++i;
  }
  if (any && separator == ')') separator = ' ';
  text.erase(0, i);
  return word;
}

// A value: NONE, 0x hexadecimal or decimal, with "+"/"-" terms after a blank.
int64_t ReadValue(std::string& text, char& separator, uint8_t& status) {
  const std::string word = plat::UpperCase(TakeWord(text, separator, false));
  int64_t value = 0;
  if (word == "NONE") {
    value = -1;
  } else {
    const bool hex = word.size() > 2 && word.compare(0, 2, "0X") == 0;
    bool ok = word.size() > (hex ? 2u : 0u);
    for (size_t i = hex ? 2 : 0; ok && i < word.size(); ++i) {
      const char c = word[i];
      const int digit = c >= '0' && c <= '9' ? c - '0' : (hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
      ok = digit >= 0;
      // A bad digit adds -1 here, but the failed check below resets the value to 0.
      value = value * (hex ? 16 : 10) + digit;
    }
    if (!ok) {
      value = 0;
      if (status == STATUS_NO_ERROR) status = kExpectingNumeric;
    }
  }
  // '-' is no separator for TakeWord, so it is picked up here: "0x1000 -1" leaves separator ' '
  // and a text starting with '-', which gives 4096 - 1 = 4095. Without the blank, "0x1000-1" is
  // one word and fails as a number.
  if (separator == ' ' && !text.empty()) {
    separator = text[0];
    text.erase(0, 1);
  }
  if (separator == '+') return value + ReadValue(text, separator, status);
  if (separator == '-') return value - ReadValue(text, separator, status);
  return value;
}

// The text of "( ... )", or false with the status set.
bool ReadParenthesised(std::string& text, uint8_t& status) {
  READ_DIRECTIVE_LINE(text, ")", true);
  if (CURRENT_CHAR() == ')') {
    READ_CHAR();
  } else {
    status = kExpectingCloseParen;
    return false;
  }
  size_t i = 0;
  while (i < text.size() && uint8_t(text[i]) <= ' ') ++i;
  text.erase(0, i);
  if (text.size() < 2 || text[0] != '(') {
    status = kExpectingOpenParen;
    return false;
  }
  for (char& c : text)
    if (uint8_t(c) < ' ') c = ' ';
  // The added comma gives even the last item an end. NextItem depends on it: with no comma found,
  // npos + 1 is 0, nothing would be cut off and the callers' loops would not end.
  text = text.substr(1) + ",";
  return true;
}

// Items cut at each comma; the names of ONLY= and EXCEPT= run to theirs.
std::string NextItem(std::string& text) {
  const size_t comma = text.find(',');
  const std::string item = text.substr(0, comma + 1);
  text.erase(0, comma + 1);
  return item;
}

// Splits a list such as "A:B," into its names; the comma ends the list and empty words are
// dropped.
std::vector<std::string> Names(std::string& item) {
  std::vector<std::string> names;
  char separator = 0;
  while (!item.empty()) {
    const std::string word = TakeWord(item, separator, true);
    if (!word.empty()) names.push_back(word);
    if (separator == ',') break;
  }
  return names;
}

// Does nothing without an error, so a handler can end with it in either case.
void ReportAtDirective(uint8_t status) {
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosReading);
}

std::string ProjectObjectName() { return SourceBaseName() + ".o"; }

// Calls the hook first because it may change the request's range, and defines the constants from
// the result. Bounds are doubled: lower 0x100 and upper 0x1FF give a location of 0x200 and a size
// of 2 * 0x100 = 0x200. Exceptions from the hook become a status.
void RunImport(ImportRequest& request, const std::string& location, const std::string& size, uint8_t& status) {
  try {
    ImportHooks().import_file(request);
    if (request.kind == 'H' || request.kind == 'R') {
      if (!location.empty()) DEFINE_CONSTANT(ADD_ID(location), 2 * request.lower, status);
      if (!size.empty()) DEFINE_CONSTANT(ADD_ID(size), 2 * (request.upper - request.lower + 1), status);
    }
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
    status = e.raise_code;
  } catch (const std::exception& e) {
    SET_ERROR_DETAIL(std::string("** ") + e.what());
    REPORT_DIAGNOSTIC(kMoreInfo, kPosToken);
    REPORT_DIAGNOSTIC(kInternalError, kPosToken);
    status = kInternalError;
  } catch (...) {
    // Nothing is reported at this point; the status makes IMPORT_DIRECTIVE do it.
    SET_ERROR_DETAIL("BUILD");
    status = kInternalError;
  }
}

}  // namespace

BuildRecords& BUILD_RECORDS() { return build_records; }
// The reference points into the vector, so adding a record or resetting the list can make it
// stale.
BUILD_CONTROL_RECORD& CURRENT_BUILD_RECORD() { return build_records.records[build_records.index - 1]; }
void RESET_BUILD_RECORDS() { build_records = BuildRecords(); }

ImportLinks& ImportHooks() {
  static ImportLinks links;
  return links;
}

void ResetImportLinks() { ImportHooks() = ImportLinks(); }

void SET_UNIT_OBJECT_OUTPUT(const std::string& file_name) {
  BUILD_CONTROL_RECORD& r = CURRENT_BUILD_RECORD();
  r.kind = 1;
  r.output_file = file_name.empty() ? ProjectObjectName() : file_name;
  if (r.output_file.find('.') == std::string::npos) r.output_file += ".o";
}

void IMPORT_DIRECTIVE() {
  uint8_t status = STATUS_NO_ERROR;
  std::string text;
  if (!ReadParenthesised(text, status)) return ReportAtDirective(status);
  ImportRequest request;
  std::string file, location, size;
  bool have_names = false;
  while (!text.empty() && status == STATUS_NO_ERROR) {
    std::string item = NextItem(text);
    char separator = 0;
    const std::string word = plat::UpperCase(TakeWord(item, separator, false));
    if (word.empty() && separator == ',') continue;
    const bool value = separator == '=';
    if (word == "FILE" && value) {
      file = TakeWord(item, separator, true);
    } else if (word == "LOCATION" && value) {
      location = TakeWord(item, separator, false);
    } else if (word == "SIZE" && value) {
      size = TakeWord(item, separator, false);
    } else if ((word == "ONLY" || word == "EXCEPT") && value) {
      // A second list is refused, be it ONLY or EXCEPT, since the request holds one selection.
      if (have_names) status = kIncompatibleLinkerOption;
      have_names = true;
      request.selection = word == "ONLY" ? 0 : 1;
      request.names = Names(item);
    } else if (word == "RELOCATABLE" || word == "COFF" || word == "HEX" || word == "RAW") {
      // COFF, HEX and RAW give their first letter; RELOCATABLE shares its R with RAW and so gets
      // U.
      request.kind = word == "RELOCATABLE" ? 'U' : word[0];
    } else if (word == "RANGE" && value) {
      request.lower = uint32_t(ReadValue(item, separator, status));
      request.upper = uint32_t(ReadValue(item, separator, status));
    } else if (word == "DUPLICATES" && value) {
      const std::string how = plat::UpperCase(TakeWord(item, separator, false));
      if (how == "IGNORE" || how == "RENAME") request.duplicates = 0;
      else if (how == "OVERRIDE") request.duplicates = 1;
      else if (how == "ERROR") request.duplicates = 3;
      else status = kUnknownLinkerKeyword;
    } else {
      status = kUnknownLinkerKeyword;
    }
  }
  if (status == STATUS_NO_ERROR) {
    if (file.find('.') == std::string::npos) file += ".o";
    // The search works on a copy, so the note below can still give the name as requested.
    std::string path = file;
    if (!FIND_INCLUDE_FILE(path, '"')) {
      SetMissingFileNote("D" + file);
      status = kFileCannotBeOpened;
    } else {
      request.path = path;
      RunImport(request, location, size, status);
    }
  }
  ReportAtDirective(status);
}

void EXPORT_DIRECTIVE() {
  uint8_t status = STATUS_NO_ERROR;
  std::string text;
  if (!ReadParenthesised(text, status)) return ReportAtDirective(status);
  BuildRecords& b = build_records;
  // When the current record already has an output, the next one starts as its copy: kind, names
  // and range carry over, while the output and comment start empty. A record with no output yet is
  // used as it is and gets the project's object name.
  if (!CURRENT_BUILD_RECORD().output_file.empty()) {
    if (b.index >= kMaxBuildRecords) return ReportAtDirective(kIncompatibleLinkerOption);
    // Copied before push_back, which may move the records and would leave a reference dangling; r
    // is taken after it for the same reason.
    BUILD_CONTROL_RECORD next = CURRENT_BUILD_RECORD();
    next.output_file.clear();
    next.extra_comment.clear();
    b.records.push_back(next);
    b.index = b.records.size();
  } else {
    CURRENT_BUILD_RECORD().kind = 1;
    CURRENT_BUILD_RECORD().output_file = ProjectObjectName();
  }
  BUILD_CONTROL_RECORD& r = CURRENT_BUILD_RECORD();
  while (!text.empty() && status == STATUS_NO_ERROR) {
    std::string item = NextItem(text);
    char separator = 0;
    const std::string word = plat::UpperCase(TakeWord(item, separator, true));
    if (word.empty() && separator == ',') continue;
    const bool value = separator == '=';
    if (word == "FILE" && value) {
      r.output_file = TakeWord(item, separator, true);
    } else if ((word == "ONLY" || word == "EXCEPT") && value) {
      if (r.selection != 2) status = kIncompatibleLinkerOption;
      r.selection = word == "ONLY" ? 0 : 1;
      r.names = Names(item);
    } else if (word == "RANGE" && value) {
      r.lower_bound = uint32_t(ReadValue(item, separator, status));
      r.upper_bound = uint32_t(ReadValue(item, separator, status));
    } else if (word == "HEXCOMMENT" && value) {
      r.extra_comment = TakeWord(item, separator, true);
    } else if (word == "OFFSET" && value) {
      r.word_offset = uint32_t(ReadValue(item, separator, status));
    } else if (word == "COFF" || word == "RELOCATABLE" || word == "HEX") {
      r.kind = word == "COFF" ? 2 : word == "RELOCATABLE" ? 1 : 0;
    } else if (word == "ODD") {
      // Both flags start at 1; naming one half switches the other off.
      r.even = 0;
    } else if (word == "EVEN") {
      r.odd = 0;
    } else {
      status = kUnknownLinkerKeyword;
    }
  }
  // Checked after the options, when the kind is settled: a later record must have the same kind as
  // the first.
  if (status == STATUS_NO_ERROR && r.kind != b.records[0].kind) status = kIncompatibleLinkerOption;
  ReportAtDirective(status);
}

std::string UNIT_BUILD_OUTPUT() {
  const BUILD_CONTROL_RECORD& r = CURRENT_BUILD_RECORD();
  return r.kind == 1 ? r.output_file : std::string();
}

void InstallImportExportDirectives() {
  SetDirectiveHandler("IMPORT", IMPORT_DIRECTIVE);
  SetDirectiveHandler("EXPORT", EXPORT_DIRECTIVE);
}

}  // namespace lusk
