/*
 * Carries out the directives that shape the program image: fuses, ID, hex file comments, serial
 * numbers, the memory layout of #build and the RAM clearing request. InstallImageDirectives hands
 * the handlers to the directive dispatcher, which runs them after the directive word was read.
 * Most of them collect their text with READ_DIRECTIVE_LINE, check or take it apart, and pass the
 * result to the functions in ImageDirectiveHooks. #build instead writes into the shared build
 * settings, which stay in force from one #build to the next until RESET_BUILD_SETTINGS.
 */
#include "frontend/kx_read_image.h"

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "platform/text.h"

namespace lusk {

namespace {

BuildSettings build_settings;

std::string RestOfLine() {
  std::string line;
  READ_DIRECTIVE_LINE(line, std::string(1, kLineEnd), true);
  return line;
}

// The hooks answer through a status byte instead of reporting themselves; STATUS_NO_ERROR stays
// silent.
void ReportStatus(uint8_t status, int mode) {
  if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, mode);
}

// Trims blanks and control characters at both ends.
std::string TrimControls(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && uint8_t(text[a]) <= ' ') ++a;
  while (b > a && uint8_t(text[b - 1]) <= ' ') --b;
  return text.substr(a, b - a);
}

}  // namespace

// Created at the first call, so it can be filled at any point of the start-up, whatever the order
// of the units.
ImageDirectiveLinks& ImageDirectiveHooks() {
  static ImageDirectiveLinks links;
  return links;
}

// Assigns into the same object, so references handed out earlier stay valid and see the cleared
// links.
void ResetImageDirectiveLinks() { ImageDirectiveHooks() = ImageDirectiveLinks(); }

BuildSettings& BUILD_SETTINGS() { return build_settings; }
uint32_t BUILD_MEMORY_START() { return build_settings.memory_start; }
void RESET_BUILD_SETTINGS() { build_settings = BuildSettings(); }

void FUSES_DIRECTIVE() {
  std::string list = RestOfLine();
  if (ICD_MODE()) {
    // Joined without a separator, so the ICD list has to bring its own leading comma.
    list += ICD_FUSE_LIST();
    if (DEVICE_ICD_NEEDS_NOSTVREN()) list += ",NOSTVREN";
  }
  // Looks at the joined list, so a NOWDT that came from the ICD list counts as well, in any letter
  // case.
  if (plat::UpperCase(list).find("NOWDT") != std::string::npos) MarkFusesGiven();
  uint8_t status = STATUS_NO_ERROR;
  ImageDirectiveHooks().apply_fuses(list, status);
  ReportStatus(status, kPosReading);
}

void ID_DIRECTIVE() {
  const std::string list = RestOfLine();
  uint8_t status = STATUS_NO_ERROR;
  ImageDirectiveHooks().apply_id(list, status);
  ReportStatus(status, kPosReading);
}

void HEXCOMMENT_DIRECTIVE() {
  // A leading backslash is read off before the rest of the line and put back in front of it, so
  // the hook gets the text with the backslash at its start.
  const bool trailing = CURRENT_CHAR() == '\\';
  if (trailing) READ_CHAR();
  std::string text = RestOfLine();
  if (trailing) text = "\\" + text;
  ImageDirectiveHooks().add_hex_comment(TrimControls(text));
}

namespace {

// Leading characters that tell apart the two kinds of line #serialize adds: kSerialLine is
// followed by a variable's entry number, kBurnLine by "BURNTIME".
constexpr char kSerialLine = 30;
constexpr char kBurnLine = 31;

// Trims blanks, tabs and line ends (#serialize and #build may span lines).
std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && uint8_t(text[a]) <= ' ') ++a;
  while (b > a && uint8_t(text[b - 1]) <= ' ') --b;
  return text.substr(a, b - a);
}

// The text before the first stop character; the rest is trimmed and the
// stop character removed.
std::string TakeUntil(std::string& text, const std::string& stops, char* stop = nullptr) {
  // Without a stop character the whole text is taken, `text` becomes empty and *stop is 0. The
  // part taken is not trimmed: "a , b" with "," gives "a " and leaves "b".
  const size_t at = text.find_first_of(stops);
  const std::string taken = text.substr(0, at);
  if (stop) *stop = at == std::string::npos ? 0 : text[at];
  text = at == std::string::npos ? "" : Trimmed(text.substr(at + 1));
  return taken;
}

void ReportImageDetail(uint8_t code, const std::string& detail, int mode) {
  SET_ERROR_DETAIL(detail);
  REPORT_DIAGNOSTIC(code, mode);
  // Cleared so that the next diagnostic does not carry this detail.
  SET_ERROR_DETAIL("");
}

// A decimal number, or hexadecimal after "0X"; false when it is not one.
bool ParseNumber(const std::string& word, int64_t& value) {
  const std::string w = plat::UpperCase(Trimmed(word));
  // A bare "0X" is too short to count as hexadecimal and then fails at the X.
  const bool hex = w.size() > 2 && w.compare(0, 2, "0X") == 0;
  const size_t first = hex ? 2 : 0;
  if (w.size() <= first) return false;
  value = 0;
  for (size_t i = first; i < w.size(); ++i) {
    const char c = w[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : (hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
    if (digit < 0) return false;
    value = value * (hex ? 16 : 10) + digit;
    // Tested after each digit, so the 64-bit value cannot overflow however long the word is.
    // "0x1F" runs through 1 to 31. On failure `value` may hold the part read so far.
    if (value > 0xFFFFFFFFll) return false;
  }
  return true;
}

// Three digits from the low 12 bits: 26 gives "01A"; higher bits are dropped.
std::string Hex3(int64_t value) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int shift = 8; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
  return text;
}

// Reads `"...."` from the front of the text, upper-cased with its quotes.
bool QuotedValue(std::string& text, std::string& value) {
  if (text.empty() || text[0] != '"') {
    ReportImageDetail(kOptionInvalid, "Expecting \"", kPosToken);
    return false;
  }
  const size_t close = text.find('"', 1);
  value = plat::UpperCase(text.substr(0, close == std::string::npos ? text.size() : close + 1));
  text = close == std::string::npos ? "" : Trimmed(text.substr(close + 1));
  // The comma after the value goes too, so the caller's loop starts at the next option: "a.txt",
  // NEXT="7" gives "A.TXT" and leaves NEXT="7".
  if (!text.empty() && text[0] == ',') text = Trimmed(text.substr(1));
  return true;
}

// An empty string means the option was not given. The quoted options keep their quotes, so even
// FILE="" counts as given.
struct SerializeOptions {
  std::string id, dataee, string_length, binary_length, file, listfile, next, prompt, log;
};

// Each part ends with a blank, so parts can be strung together and LOG= added behind them.
std::string ToolParts(const SerializeOptions& o) {
  std::string text;
  if (!o.next.empty()) text += "NEXT=" + o.next + " ";
  if (!o.file.empty()) text += "NEXTFILE=" + o.file + " ";
  if (!o.listfile.empty()) text += "LISTFILE=" + o.listfile + " ";
  if (!o.prompt.empty()) text += "PROMPT=" + o.prompt + " ";
  return text;
}

// The line #serialize adds; false (reported) when there is none.
bool SerializeLine(const SerializeOptions& o, std::string& line) {
  const int sources = !o.file.empty() + !o.listfile.empty() + !o.next.empty();
  // LOG= alone, or no option at all, passes this test and ends up as a BURNTIME line without an
  // address.
  if (o.id.empty() && o.dataee.empty() && (sources || !o.prompt.empty())) {
    ReportImageDetail(kOptionInvalid, "A ID=xxx is required", kPosToken);
    return false;
  }
  if (sources > 1 || (!o.id.empty() && !o.dataee.empty())) {
    ReportImageDetail(kOptionInvalid, "Incompatible options", kPosToken);
    return false;
  }
  if (!o.id.empty()) {
    uint8_t status = STATUS_NO_ERROR;
    const uint16_t e = FIND_VARIABLE(FIND_ID(false, o.id), status);
    if (status != STATUS_NO_ERROR) {
      REPORT_DIAGNOSTIC(status, kPosToken);
      return false;
    }
    // The variable itself is changed here, in the symbol table, and not just named in the line.
    ENTRY(e).attributes |= Attr(kAttrVol);
    line = std::string(1, kSerialLine) + std::to_string(e) + " " + ToolParts(o);
  } else {
    line = std::string(1, kBurnLine) + "BURNTIME ";
    if (!o.dataee.empty()) {
      int64_t d = 0, n = 0;
      // STRING= wins when both lengths are given, here and in the choice of the range below.
      const std::string& length = !o.string_length.empty() ? o.string_length : o.binary_length;
      if (!ParseNumber(o.dataee, d) || (!length.empty() && !ParseNumber(length, n))) {
        REPORT_DIAGNOSTIC(kExpectingNumeric, kPosToken);
        return false;
      }
      // Writes first and last address, both included: DATAEE=10 with STRING=8 gives "00A,011
      // STRING ", since 10 + 8 - 1 is 17. Without a length the range is the one address, as
      // BINARY.
      line += Hex3(d) + ",";
      if (!o.string_length.empty()) line += Hex3(d + n - 1) + " STRING ";
      else if (!o.binary_length.empty()) line += Hex3(d + n - 1) + " BINARY ";
      else line += Hex3(d) + " BINARY ";
    }
    line += "EEPROM " + ToolParts(o);
  }
  if (!o.log.empty()) line += "LOG=" + o.log + " ";
  return true;
}

// A #build value: NONE (-1), a decimal or a 0x number.
int32_t BuildValue(const std::string& text, uint8_t& status) {
  if (plat::UpperCase(text) == "NONE") return -1;
  int64_t value = 0;
  // On a bad number the status is set and a value is still returned, so callers have to look at
  // the status before relying on it.
  if (!ParseNumber(text, value)) SET_STATUS_HERE(status, kExpectingNumeric);
  return int32_t(value);
}

// An address of RESET= or INTERRUPT= with its optional end.
void BuildAddress(std::string& value_text, uint32_t& address, uint32_t& end, uint8_t& status) {
  char sep = 0;
  const std::string a = TakeUntil(value_text, ":", &sep);
  const int32_t v = BuildValue(a, status);
  // An end of 0 stands for "none given". "0x200:0x21F" gives address 512 and end 543.
  end = sep == ':' ? uint32_t(BuildValue(value_text, status)) : 0;
  if (status != STATUS_NO_ERROR) return;
  // NONE arrives as -1, skips the range test and is stored as 0xFFFFFFFF.
  if (v != -1 && uint32_t(v) >= ROM_SIZE()) {
    SET_ERROR_DETAIL(std::to_string(v) + " is not 0..511");
    status = kConstantOutOfRange;
    return;
  }
  address = uint32_t(v);
}

}  // namespace

void SERIALIZE_DIRECTIVE() {
  std::string text;
  READ_DIRECTIVE_LINE(text, ")", false);
  // The reading stops in front of the ')', which is added here so that the test below can tell a
  // closed list from one that ran out.
  if (CURRENT_CHAR() == ')') text += READ_CHAR();
  text = Trimmed(text);
  if (text.empty() || text[0] != '(') {
    REPORT_DIAGNOSTIC(kExpectingOpenParen, kPosToken);
    return;
  }
  if (text.back() != ')') {
    REPORT_DIAGNOSTIC(kExpectingCloseParen, kPosToken);
    return;
  }
  // The text starts with '(' and ends with ')', so it has at least two characters and the length
  // cannot go below 0.
  text = Trimmed(text.substr(1, text.size() - 2));
  SerializeOptions o;
  while (!text.empty()) {
    char stop = 0;
    const std::string word = plat::UpperCase(TakeUntil(text, "=,)", &stop));
    // The word picks the field to fill; one of the two pointers is set for a known option and
    // neither for an unknown one. An option given twice keeps its last value.
    std::string* quoted = word == "FILE" ? &o.file : word == "LISTFILE" ? &o.listfile : word == "NEXT" ? &o.next
                        : word == "PROMPT" ? &o.prompt : word == "LOG" ? &o.log : nullptr;
    std::string* plain = word == "ID" ? &o.id : word == "DATAEE" ? &o.dataee : word == "STRING" ? &o.string_length
                       : word == "BINARY" ? &o.binary_length : nullptr;
    if (stop != '=' || (!quoted && !plain)) return ReportImageDetail(kOptionInvalid, "\"" + word + "\"", kPosToken);
    if (quoted && !QuotedValue(text, *quoted)) return;
    // An ID keeps its letter case because FIND_ID looks it up as written; the other plain values
    // are upper-cased.
    if (plain) *plain = word == "ID" ? Trimmed(TakeUntil(text, ",)")) : plat::UpperCase(Trimmed(TakeUntil(text, ",)")));
  }
  std::string line;
  // SerializeLine has already reported its errors, so on false nothing is added and nothing more
  // is said.
  if (SerializeLine(o, line)) ImageDirectiveHooks().add_hex_comment(line);
}

void BUILD_DIRECTIVE() {
  std::string text;
  READ_DIRECTIVE_LINE(text, ")", true);
  text = Trimmed(text);
  if (text.empty() || text[0] != '(') {
    REPORT_DIAGNOSTIC(kExpectingOpenParen, kPosReading);
    return;
  }
  // Drops the '(' and closes the last item with a comma like the others.
  text = text.substr(1) + ",";
  std::string compact;
  for (char c : text)
    if (uint8_t(c) > ' ') compact += c;  // blanks and the line ends of a continued #build
  BuildSettings& b = build_settings;
  uint8_t status = STATUS_NO_ERROR;
  bool memory_changed = false;
  // Values go straight into the settings, so items in front of a faulty one stay in force; the
  // first error ends the loop.
  while (!compact.empty() && status == STATUS_NO_ERROR) {
    std::string item = TakeUntil(compact, ",");
    char sep = 0;
    // "reset=0x200:0x21F" splits into RESET and "0x200:0x21F". Since ':' also ends the word,
    // "reset:0x200" works the same way.
    const std::string word = plat::UpperCase(TakeUntil(item, ",:=", &sep));
    // Skips empty items, such as those of an empty list or a doubled comma.
    if (word.empty() && item.empty()) continue;
    if (word == "RESET") {
      BuildAddress(item, b.reset_address, b.reset_end, status);
    } else if (word == "INTERRUPT") {
      BuildAddress(item, b.interrupt_address, b.interrupt_end, status);
    } else if (word == "ALT_INTERRUPT") {
      b.alt_interrupt = 1;
    } else if (word == "STACK") {
      char colon = 0;
      const int32_t first = BuildValue(TakeUntil(item, ":", &colon), status);
      if (colon == ':') {
        b.stack_start = uint16_t(first);
        b.stack_end = uint16_t(BuildValue(item, status));
      } else {
        // A single number is a size counted down from the current stack end: with stack_end 255,
        // STACK=32 gives 255 + 1 - 32 = 224. A STACK=first:last earlier on therefore changes the
        // result.
        b.stack_start = uint16_t(b.stack_end + 1 - first);
      }
    } else if (word == "UPPER") {
      // UPPER counts blocks of 64K: UPPER=1 covers 65536 to 131071.
      b.memory_start = uint32_t(BuildValue(item, status)) * 65536u;
      b.memory_end = b.memory_start + 0xFFFF;
      memory_changed = true;
    } else if (word == "MEMORY") {
      char colon = 0;
      b.memory_start = uint32_t(BuildValue(TakeUntil(item, ":", &colon), status));
      // Without a ':' nothing is left in `item`, and BuildValue turns the empty end down as not
      // numeric.
      b.memory_end = uint32_t(BuildValue(item, status));
      memory_changed = true;
    } else if (word == "NOSLEEP") {
      b.sleep_at_end = 0;
    } else {
      status = kUnknownLinkerKeyword;
    }
  }
  // Runs once after the whole list, so the hook sees the final start and end, and also runs when a
  // later item failed, because the new limits are already stored.
  if (memory_changed) ImageDirectiveHooks().init_rom_segments();
  if (status != STATUS_NO_ERROR) {
    REPORT_DIAGNOSTIC(status, kPosReading);
  } else if (CURRENT_CHAR() == ')') {
    READ_CHAR();
  } else {
    REPORT_DIAGNOSTIC(kExpectingCloseParen, kPosReading);
  }
}

// Takes no argument: it only leaves the request and reads nothing from the line.
void ZERO_RAM_DIRECTIVE() { RequestZeroRam(); }

// The words must be the upper-case ones the dispatcher knows. After ClearDirectiveHandlers this
// has to run again, or these directives are read and ignored.
void InstallImageDirectives() {
  SetDirectiveHandler("SERIALIZE", SERIALIZE_DIRECTIVE);
  SetDirectiveHandler("BUILD", BUILD_DIRECTIVE);
  SetDirectiveHandler("ZERO_RAM", ZERO_RAM_DIRECTIVE);
  SetDirectiveHandler("FUSES", FUSES_DIRECTIVE);
  SetDirectiveHandler("ID", ID_DIRECTIVE);
  SetDirectiveHandler("HEXCOMMENT", HEXCOMMENT_DIRECTIVE);
}

}  // namespace lusk
