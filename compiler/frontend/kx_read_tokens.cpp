/*
 * Turns the source reader's characters into tokens, keeping one token scanned ahead of the caller.
 * ADVANCE_TOKEN hands out the current token and has SCAN_TOKEN find the next, which repeats
 * ScanStep until a step leaves something other than kTokNothing, so blanks, comments and joined
 * lines vanish. Names pass through CLASSIFY_IDENTIFIER to the keyword table and then to the user
 * symbols, while numbers, characters and strings are decoded here. One shared state also carries
 * the type settings, the assembler mode and the counts behind the Halstead figures. After a reset,
 * SCAN_TOKEN must run once before ADVANCE_TOKEN has a real token to give.
 */
#include "frontend/kx_read_tokens.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_source.h"
#include "kx_float.h"
#include "platform/text.h"

namespace lusk {

// Words stand in upper case because SpellsKeyword lowers them before an exact comparison. Two
// words may share a code, as ADDRESSMOD and TYPEMOD do; TOKEN_NAME then reports the earlier row,
// so row order matters there.
const KEYWORD_ROW KEYWORD_TABLE[kKeywordRows] = {
    {"ADDRESSMOD", kTokAddressmod},
    {"AUTO", kTokAuto},
    {"BREAK", kTokBreak},
    {"CASE", kTokCase},
    {"CHAR", kTokChar},
    {"CONST", kTokConst},
    {"CONTINUE", kTokContinue},
    {"DEFAULT", kTokDefault},
    {"DO", kTokDo},
    {"DOUBLE", kTokDouble},
    {"DSP", kTokDsp},
    {"ELSE", kTokElse},
    {"ENTRY", kTokEntry},
    {"ENUM", kTokEnum},
    {"EXTERN", kTokExtern},
    {"_FIXED", kTokFixed},
    {"FLOAT", kTokFloat},
    {"FLOAT48", kTokFloat48},
    {"FLOAT32", kTokFloat32},
    {"FLOAT64", kTokFloat64},
    {"FOR", kTokFor},
    {"GOTO", kTokGoto},
    {"IF", kTokIf},
    {"INLINE", kTokInline},
    {"INT", kTokWord8},
    {"INT1", kTokInt1},
    {"INT16", kTokInt16},
    {"_INT24", kTokInt24},
    {"INT32", kTokInt32},
    {"INT48", kTokInt48},
    {"INT64", kTokInt64},
    {"INT8", kTokInt8},
    {"LONG", kTokWord16},
    {"_READONLY", kTokReadOnly},
    {"REGISTER", kTokRegister},
    {"RETURN", kTokReturn},
    {"SEPARATE", kTokSeparate},
    {"SHORT", kTokWord1},
    {"SIGNED", kTokSigned},
    {"SIZEOF", kTokSizeof},
    {"STATIC", kTokStatic},
    {"STRUCT", kTokStruct},
    {"SWITCH", kTokSwitch},
    {"TYPEDEF", kTokTypedef},
    {"TYPEMOD", kTokAddressmod},
    {"UNION", kTokUnion},
    {"UNSIGNED", kTokUnsigned},
    {"VOID", kTokVoid},
    {"VOLATILE", kTokVolatile},
    {"WHILE", kTokWhile},
};

namespace {

// CONST means program memory unless the part reads it as read-only data
// (CONST=READ_ONLY).
bool ConstInProgramMemory() { return DEVICE_SETTINGS().const_mode != 1; }

struct TokenState {
  uint8_t code = kTokNothing;
  // Depends on the code: the number of an integer, the float pattern of a real, the error number
  // of an error token, the written type code of a type word.
  uint32_t value = 0;
  std::string string_literal;
  // Describes the number scanned last. Token() leaves it alone, so it has meaning only while that
  // number is the current token.
  uint32_t constant_bits = 0;
  uint32_t fraction_digits = 0;
  // The code ADVANCE_TOKEN handed out last. ScanStringLiteral uses it to tell a continued string
  // from a new one.
  uint8_t prev_code = 0;
  bool statistics = false;
  uint16_t counters[kTokenCodes] = {};
  // Distinct constants, each behind a letter for its kind, so 'A' is logged as C65 and the number
  // 65 as N65 and the two stay apart.
  std::set<std::string> operand_log;
  bool asm_mode = false;
  bool extended_type_words = false;
  TypeSettings types;
  // Set by a comment and cleared when a scan starts or a directive follows, so comment_ended runs
  // once for a group of comments.
  bool comment_met = false;
};

TokenState ts;

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool IdentChar(char c) { return NameChar(c); }
int HexValue(char c) {
  if (Digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // The digit loops test for a result of 0 or more, so -1 is what ends them.
  return -1;
}

std::string Hex2(char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", unsigned(uint8_t(c)));
  return buffer;
}

// Reports at the reading position, not at the start of the token, so where it is called decides
// which column is shown.
void SourceError(uint8_t code) { REPORT_SOURCE_ERROR(code, kPosReading); }

// Leaving out the value sets it to 0, so nothing of the former token's value survives. The
// constant width and string text are untouched.
void Token(uint8_t code, uint32_t value = 0) {
  ts.code = code;
  ts.value = value;
}

// The name CONST is read as while constants live in program memory.
const char* ConstWordName() {
  const char compat = COMPATIBILITY_MODE();
  return compat == '4' || compat == 'A' ? "ROM" : "_ROM";
}

// Whether `text` spells the keyword `word`: in lower case where case counts,
// in any case where it does not.
bool SpellsKeyword(std::string_view text, std::string_view word, bool case_sensitive) {
  if (!case_sensitive) return plat::EqualsIgnoreCase(text, word);
  if (text.size() != word.size()) return false;
  // The sizes were compared first, so indexing both texts by the same i stays in range. With case
  // counting, `int` matches the row INT but `INT` does not.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != plat::ToLowerAscii(word[i])) return false;
  return true;
}

// The row of the keyword table that `text` spells, or none. The rows are
// kept by the first letter of their word, so an identifier is held against
// the few words that share its first letter (ignoring case).
const KEYWORD_ROW* FindKeywordRow(std::string_view text, bool case_sensitive) {
  // Built once, on the first call, and kept for the rest of the run; the table is constant, so it
  // never needs rebuilding. Row numbers are stored in one byte, which limits the table to 256
  // rows.
  static const std::array<std::vector<uint8_t>, 256> rows_by_letter = [] {
    std::array<std::vector<uint8_t>, 256> by_letter;
    for (int row = 0; row < kKeywordRows; ++row)
      if (!KEYWORD_TABLE[row].word.empty())
        by_letter[uint8_t(plat::ToLowerAscii(KEYWORD_TABLE[row].word[0]))].push_back(uint8_t(row));
    return by_letter;
  }();
  // An empty text has no first letter to index with.
  if (text.empty()) return nullptr;
  for (const uint8_t row : rows_by_letter[uint8_t(plat::ToLowerAscii(text[0]))]) {
    const KEYWORD_ROW& keyword = KEYWORD_TABLE[row];
    if (keyword.word.size() == text.size() && SpellsKeyword(text, keyword.word, case_sensitive)) return &keyword;
  }
  return nullptr;
}

// Makes the token for a keyword and returns true, or returns false with the token unchanged so
// that the caller can try the name as a user symbol.
bool KeywordLookup(const std::string& text, NameMode mode, bool add) {
  const KEYWORD_ROW* row = FindKeywordRow(text, CaseSensitive());
  if (!row) return false;
  uint8_t code = row->code;
  // These type words count as keywords only when the extended words are switched on; otherwise
  // they remain free for use as ordinary names.
  if ((code == 18 || code == 19 || code == 20 || code == 25 || code == 26) && !ts.extended_type_words)
    return false;
  if (code == 11) {
    if (!ConstInProgramMemory()) {
      Token(10);
      return true;
    }
    // The word is replaced by the program memory name and looked up like any identifier, so the
    // lookup supplies the token. Returning true keeps the caller from looking up the original word
    // as well.
    LOOKUP_USER_ID(ConstWordName(), mode, add);
    return true;
  }
  uint32_t value = 0;
  if (code >= 12 && code <= 27) {
    // The code as written is kept as the value before the settings replace it. Code 15, for
    // example, becomes token 14 with value 15, so a caller can still tell it from a written 14.
    value = code;
    switch (code) {
      case 12: code = ts.types.int_code; break;
      case 13: code = ts.types.long_code; break;
      case 14: code = ts.types.short_code; break;
      case 23: code = ts.types.float_code; break;
      case 27: code = ts.types.double_code; break;
      case 22: code = ts.types.char_code; break;
      // Codes 15 to 17 map to fixed codes and bypass the settings, so a changed int, long or short
      // size does not alter them.
      case 15: code = 14; break;
      case 16: code = 12; break;
      case 17: code = 13; break;
      default: break;
    }
  }
  Token(code, value);
  return true;
}

// Tries a word as assembler before keywords and symbols get it, in any case. ASIS, W and F become
// 16-bit integers; other words are sought among the mnemonics, and false sends the word on to the
// ordinary lookup.
bool ClassifyAsmWord(const std::string& text) {
  const std::string word = plat::UpperCase(text);
  if (word == "ASIS" || word == "W" || word == "F") {
    Token(kTokInteger, word == "ASIS" ? 0x8010 : word == "F" ? 1 : 0);
    ts.constant_bits = 16;
    return true;
  }
  const int mnemonic = FrontEndHooks().find_asm_mnemonic(word);
  if (mnemonic <= 0) return false;
  Token(kTokAsmMnemonic, uint32_t(mnemonic));
  return true;
}

// Called with the backslash already read; reads the rest of the escape and returns the character
// it stands for.
char DecodeEscape() {
  const char c = READ_CHAR();
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x':
    case 'X': {
      int value = 0;
      // Takes at most two digits, so \x41B gives 0x41 and leaves B as the next character of the
      // text.
      for (int i = 0; i < 2 && HexValue(CURRENT_CHAR()) >= 0; ++i) value = value * 16 + HexValue(READ_CHAR());
      return char(value);
    }
    // A backslash at the end of a line joins it to the next: the line end is dropped, and since
    // the caller needs a character, the one after it is returned.
    case kLineEnd:
      if (CURRENT_CHAR() == kLineEnd) READ_CHAR();
      return READ_CHAR();
    default:
      break;
  }
  if (c >= '0' && c <= '7') {
    int value = c - '0';
    // Takes at most three octal digits in all: \101 is 1*64 + 0*8 + 1 = 65. Three digits can reach
    // 511, so the result is cut to eight bits and \777 gives 255.
    for (int i = 1; i < 3 && CURRENT_CHAR() >= '0' && CURRENT_CHAR() <= '7'; ++i) value = value * 8 + (READ_CHAR() - '0');
    return char(value & 0xFF);
  }
  // Any other character stands for itself, which is how \\, \' and \" work.
  return c;
}

void ScanCharConstant() {
  const char c = READ_CHAR();
  const char value = c == '\\' ? DecodeEscape() : c;
  if (CURRENT_CHAR() != '\'') {
    while (CURRENT_CHAR() != '\'' && CURRENT_CHAR() != kLineEnd && CURRENT_CHAR() != kEndOfFile) READ_CHAR();
    // Recovery stops at the closing quote or before the line end, so one bad constant does not
    // swallow the following lines.
    if (CURRENT_CHAR() == '\'') READ_CHAR();
    SourceError(kBadCharacterConstant);
    return;
  }
  READ_CHAR();
  // Going through uint8_t keeps the value in 0..255: '\xFF' is 255, not -1.
  Token(kTokInteger, uint8_t(value));
  ts.constant_bits = 8;
  AddOperand('C', uint8_t(value));
}

// Reads one literal and those that follow it with only blanks or line ends between, joined into
// one text. A bare line end inside the quotes is part of the text.
void ScanStringLiteral() {
  std::string text;
  for (;;) {
    while (CURRENT_CHAR() != '"' && CURRENT_CHAR() != kEndOfFile) {
      const char c = READ_CHAR();
      text += c == '\\' ? DecodeEscape() : c;
    }
    if (CURRENT_CHAR() == kEndOfFile) {
      SET_ERROR_DETAIL("the string has no closing \" before the end of the source");
      SourceError(kStringTooLong);
      return;
    }
    READ_CHAR();
    while (CURRENT_CHAR() == ' ' || CURRENT_CHAR() == '\t' || CURRENT_CHAR() == kLineEnd) READ_CHAR();
    if (CURRENT_CHAR() != '"') break;
    READ_CHAR();
  }
  AddOperand('S', text);
  if (ts.prev_code == kTokString) {
    ts.string_literal += text;
    Token(kTokNothing);
  } else {
    ts.string_literal = text;
    Token(kTokString);
  }
}

// Scans a number whose first character is already read. Digits are gathered twice, as an integer
// in acc and as text for strtod, because a decimal number shows itself to be real only at a later
// point, exponent or f.
void ScanNumber(char first) {
  const bool asm_mode = ts.asm_mode;
  // In assembler mode a point is not part of a number and is left for the next token.
  auto is_point = [&](char c) { return !asm_mode && c == '.'; };
  uint64_t acc = 0;
  bool malformed = false, overflow = false, real = false, radix_form = false;
  std::string text;
  auto add_digit = [&](uint64_t radix, int digit) {
    // Tests before multiplying, since a wrapped 64-bit result could no longer be recognised as too
    // large.
    if (acc > (UINT64_MAX - uint64_t(digit)) / radix) overflow = true;
    acc = acc * radix + uint64_t(digit);
  };
  // Also takes a lone 0, which reads nothing more here and leaves acc at 0.
  if (first == '0' && !is_point(CURRENT_CHAR()) && !Digit(CURRENT_CHAR()) ) {
    radix_form = true;
    const char c = CURRENT_CHAR();
    if (c == 'x' || c == 'X' || c == 'b' || c == 'B') {
      READ_CHAR();
      const bool hex = c == 'x' || c == 'X';
      bool any = false;
      while (hex ? HexValue(CURRENT_CHAR()) >= 0 : (CURRENT_CHAR() == '0' || CURRENT_CHAR() == '1')) {
        add_digit(hex ? 16 : 2, HexValue(READ_CHAR()));
        if (acc > 0xFFFFFFFFull) overflow = true;
        any = true;
      }
      // A prefix without digits, such as 0x alone, is malformed.
      malformed = !any;
    }
  } else if (first == '0' && Digit(CURRENT_CHAR())) {
    radix_form = true;
    // The leading zero adds nothing: 017 gives 1*8 + 7 = 15. An 8 or 9 makes the number malformed,
    // and the remaining digits are read so that they do not start a second number.
    while (CURRENT_CHAR() >= '0' && CURRENT_CHAR() <= '7') {
      add_digit(8, READ_CHAR() - '0');
      if (acc > 0xFFFFFFFFull) overflow = true;
    }
    if (CURRENT_CHAR() == '8' || CURRENT_CHAR() == '9') {
      malformed = true;
      while (Digit(CURRENT_CHAR())) READ_CHAR();
    }
  } else {
    text = first == '.' ? "0." : std::string(1, first);
    if (Digit(first)) acc = uint64_t(first - '0');
    while (Digit(CURRENT_CHAR())) {
      text += CURRENT_CHAR();
      add_digit(10, READ_CHAR() - '0');
    }
    if (is_point(first) || is_point(CURRENT_CHAR())) {
      real = true;
      if (!is_point(first)) text += READ_CHAR();
      ts.fraction_digits = 0;
      while (Digit(CURRENT_CHAR())) {
        text += READ_CHAR();
        ++ts.fraction_digits;
      }
    }
    if (CURRENT_CHAR() == 'e' || CURRENT_CHAR() == 'E') {
      real = true;
      READ_CHAR();
      text += 'e';
      if (CURRENT_CHAR() == '-' || CURRENT_CHAR() == '+') text += READ_CHAR();
      uint64_t exponent = 0;
      while (Digit(CURRENT_CHAR())) {
        exponent = exponent * 10 + uint64_t(READ_CHAR() - '0');
        if (exponent > 0xFFFFFFFFull) {
          overflow = true;
          // Capping keeps the exponent from wrapping round to a small, plausible value however
          // many digits follow.
          exponent = 0xFFFFFFFFull;
        }
      }
      // Written back even when no digits were read, so strtod gets a complete exponent: 1e becomes
      // 1e0.
      text += std::to_string(exponent);
    }
  }
  (void)radix_form;
  bool f_suffix = false;
  if (CURRENT_CHAR() == 'f' || CURRENT_CHAR() == 'F') {
    READ_CHAR();
    real = f_suffix = true;
  }
  if (real) {
    // The text is empty for the forms with a leading zero, so their value comes from acc: 0f is
    // 0.0 and 017f is 15.0.
    const double value = text.empty() ? double(acc) : std::strtod(text.c_str(), nullptr);
    const auto pattern = kx::REAL_TO_MCHP_FLOAT32(value);
    Token(kTokReal, pattern.value_or(0));
    ts.constant_bits = 0;
    if (!f_suffix && (CURRENT_CHAR() == 'f' || CURRENT_CHAR() == 'F' || CURRENT_CHAR() == 'l' || CURRENT_CHAR() == 'L'))
      READ_CHAR();
    AddOperand('F', ts.value);
    // A number already marked as overflowing is reported once at the end, so it is not reported
    // here too.
    if (!pattern && !overflow) {
      SET_ERROR_DETAIL("Real must be 1.5E-45 to 3.4E38");
      SourceError(kConstantOutOfRange);
    }
  } else {
    Token(kTokInteger, uint32_t(acc));
    // The smallest of 8, 16 and 32 bits that holds the value; suffixes can only widen it. So 200
    // has 8 bits, 200L has 16 and 200LL has 32.
    ts.constant_bits = acc < 0x100 ? 8 : acc < 0x10000 ? 16 : 32;
    if (CURRENT_CHAR() == 'u' || CURRENT_CHAR() == 'U') READ_CHAR();
    if (CURRENT_CHAR() == 'l' || CURRENT_CHAR() == 'L') {
      READ_CHAR();
      if (ts.constant_bits == 8) ts.constant_bits = 16;
      if (CURRENT_CHAR() == 'l' || CURRENT_CHAR() == 'L') {
        READ_CHAR();
        ts.constant_bits = 32;
      }
      if (CURRENT_CHAR() == 'u' || CURRENT_CHAR() == 'U') READ_CHAR();
    }
    AddOperand('N', ts.value);
  }
  // Errors wait until the digits and suffixes are read and the token is set, so reading resumes
  // after the number.
  if (malformed) SourceError(kExpectingNumeric);
  if (overflow) SourceError(kConstantOutOfRange);
}

// Counts the opening line and one more for each line end met, so a comment over three lines adds
// 3. The text goes to the hook line by line, including the last part before the close.
void SkipBlockComment() {
  AddCommentLine();
  std::string line;
  for (;;) {
    if (CURRENT_CHAR() == kEndOfFile) {
      FrontEndHooks().record_comment_line(line);
      SourceError(kUnclosedComment);
      // Ends the scan at once; without a token SCAN_TOKEN would take another step.
      Token(kTokEndOfFile);
      return;
    }
    const char c = READ_CHAR();
    if (c == '*' && CURRENT_CHAR() == '/') {
      READ_CHAR();
      FrontEndHooks().record_comment_line(line);
      return;
    }
    if (c == kLineEnd) {
      AddCommentLine();
      FrontEndHooks().record_comment_line(line);
      line.clear();
    } else {
      line += c;
    }
  }
}

// A comment sets no token, so SCAN_TOKEN goes on behind it. A // comment leaves its line end
// unread.
void ScanSlash() {
  if (CURRENT_CHAR() == '*') {
    READ_CHAR();
    ts.comment_met = true;
    SkipBlockComment();
  } else if (CURRENT_CHAR() == '/') {
    READ_CHAR();
    ts.comment_met = true;
    AddCommentLine();
    std::string line;
    while (CURRENT_CHAR() != kLineEnd && CURRENT_CHAR() != kEndOfFile) line += READ_CHAR();
    FrontEndHooks().record_comment_line(line);
  } else if (CURRENT_CHAR() == '=') {
    READ_CHAR();
    Token(54);
  } else {
    Token(65);
  }
}

void ScanBackslash() {
  while (CURRENT_CHAR() == ' ' || CURRENT_CHAR() == '\t') READ_CHAR();
  if (CURRENT_CHAR() == kLineEnd) {
    const bool pp_mode = PreprocessorExpressionMode();
    // Expression mode is off for this one read, so the line end is taken as a join, and then
    // returns to its former value, since ordinary code comes here with the mode already off.
    SetPreprocessorExpressionMode(false);
    READ_CHAR();
    SetPreprocessorExpressionMode(pp_mode);
    return;
  }
  SET_ERROR_DETAIL(Hex2(CURRENT_CHAR()) + " after \\");
  SourceError(kIllegalCharacter);
}

// Picks the longest operator: `pairs` lists a following character and the
// code it gives; `single` is the code of the character alone.
void Operator(std::initializer_list<std::pair<char, uint8_t>> pairs, uint8_t single) {
  for (const auto& [next, code] : pairs)
    if (CURRENT_CHAR() == next) {
      READ_CHAR();
      Token(code);
      return;
    }
  Token(single);
}

// Takes one step from the next character: a token, or something skipped that leaves kTokNothing as
// SCAN_TOKEN set it.
void ScanStep() {
  const char c = READ_CHAR();
  switch (c) {
    case ' ':
    case '\t':
    case kLineEnd:
      SKIP_WHITESPACE();
      return;
    case kEndOfFile: Token(kTokEndOfFile); return;
    case '#':
      // A comment before a directive is finished before the directive's
      // own records are made.
      if (ts.comment_met) {
        ts.comment_met = false;
        FrontEndHooks().comment_ended();
      }
      // On false, whatever token was left during the directive is dropped and scanning goes on; on
      // true the token stands as the directive left it.
      if (!DISPATCH_DIRECTIVE()) Token(kTokNothing);
      return;
    case '"': ScanStringLiteral(); return;
    case '\'': ScanCharConstant(); return;
    case '.':
      if (!ts.asm_mode && Digit(CURRENT_CHAR())) {
        ScanNumber('.');
      } else if (CURRENT_CHAR() == '.') {
        READ_CHAR();
        if (CURRENT_CHAR() == '.') {
          READ_CHAR();
          Token(98);
        } else {
          SET_ERROR_DETAIL(Hex2('.'));
          SourceError(kIllegalCharacter);
        }
      } else {
        Token(97);
      }
      return;
    case '/': ScanSlash(); return;
    case ';':
      // In assembler mode a semicolon starts a comment that runs to the line end.
      if (!ts.asm_mode) {
        Token(99);
        return;
      }
      while (CURRENT_CHAR() != kLineEnd && CURRENT_CHAR() != kEndOfFile) READ_CHAR();
      return;
    case '\\': ScanBackslash(); return;
    case '!': Operator({{'=', 75}}, 74); return;
    case '%': Operator({{'=', 63}}, 76); return;
    case '&': Operator({{'&', 67}, {'=', 56}}, 70); return;
    case '*': Operator({{'=', 55}}, 66); return;
    case '+': Operator({{'+', 72}, {'=', 58}}, 73); return;
    case '-': Operator({{'-', 68}, {'=', 57}, {'>', 71}}, 69); return;
    case '=': Operator({{'=', 77}}, 64); return;
    case '^': Operator({{'=', 59}}, 78); return;
    case '|': Operator({{'|', 79}, {'=', 60}}, 80); return;
    case '<':
      // The doubled sign must be tried first. For <<= the second < is read here and Operator then
      // finds the =, giving 62; << alone gives 87.
      if (CURRENT_CHAR() == '<') {
        READ_CHAR();
        Operator({{'=', 62}}, 87);
      } else {
        Operator({{'=', 83}}, 84);
      }
      return;
    case '>':
      if (CURRENT_CHAR() == '>') {
        READ_CHAR();
        Operator({{'=', 61}}, 86);
      } else {
        Operator({{'=', 81}}, 82);
      }
      return;
    case '(': Token(88); return;
    case ')': Token(89); return;
    case ',': Token(96); return;
    case ':': Token(95); return;
    case '?': Token(94); return;
    case '[': Token(90); return;
    case ']': Token(91); return;
    case '{': Token(92); return;
    case '}': Token(93); return;
    case '~': Token(85); return;
    default: break;
  }
  // Digits must be tested first, because IdentChar accepts them too.
  if (Digit(c)) {
    ScanNumber(c);
  } else if (IdentChar(c)) {
    CLASSIFY_IDENTIFIER(c, NameMode::C, true);
  } else {
    SET_ERROR_DETAIL(Hex2(c));
    SourceError(kIllegalCharacter);
  }
}

}  // namespace

// The cases come from the token list, so a code listed twice there fails to compile as a duplicate
// case. A code not listed gives an empty text.
const char* OperatorSpelling(uint8_t code) {
  switch (code) {
#define LUSK_TOKEN(name, code, spelling) \
  case name:                             \
    return spelling;
#include "frontend/kx_read_tokens.def"
#undef LUSK_TOKEN
  }
  return "";
}

void ADVANCE_TOKEN(uint8_t& code, uint32_t& value, uint8_t& status) {
  // The position and prev_code must be saved before SCAN_TOKEN, which moves the token position and
  // consults prev_code for strings.
  PREV_TOKEN_POS() = TOKEN_POS();
  code = ts.code;
  // Counted when handed out, not when scanned, so a token replaced through SetCurrentToken counts
  // as its replacement.
  if (ts.statistics && code < kTokenCodes) ++ts.counters[code];
  ts.prev_code = code;
  value = ts.value;
  status = code == kTokError ? uint8_t(value) : STATUS_NO_ERROR;
  SCAN_TOKEN();
  FrontEndHooks().extended_symbols_token();
}

uint8_t CURRENT_TOKEN() { return ts.code; }
uint32_t CURRENT_TOKEN_VALUE() { return ts.value; }
void SetCurrentToken(uint8_t code, uint32_t value) { Token(code, value); }
void GET_STRING_LITERAL(std::string& text) { text = ts.string_literal; }
// Advances first on purpose: the scan behind the string appends any continuing literals, and only
// then is the text complete.
void TAKE_STRING_LITERAL(std::string& text) {
  uint8_t code, status;
  uint32_t value;
  ADVANCE_TOKEN(code, value, status);
  GET_STRING_LITERAL(text);
}
// Ask while the number is the current token; advancing may scan another number and overwrite the
// width.
uint32_t GET_CONSTANT_BITS() { return ts.constant_bits; }
uint32_t GET_FRACTION_DIGITS() { return ts.fraction_digits; }
uint8_t PREV_TOKEN_CODE() { return ts.prev_code; }
// After this a following string literal starts a new text instead of being appended to the last
// one.
void ForgetPreviousToken() { ts.prev_code = 0; }

void SCAN_TOKEN() {
  ts.comment_met = false;
  do {
    // Repeated for each step, so the position ends up at the token itself and not at the blanks or
    // comments before it.
    NEXT_TOKEN_POS();
    Token(kTokNothing);
    ScanStep();
  } while (ts.code == kTokNothing);
  COMPLETE_READ_POS();
  if (ts.comment_met) FrontEndHooks().comment_ended();
}

void CLASSIFY_IDENTIFIER(char first, NameMode mode, bool add) {
  std::string text(1, first);
  // Characters past the 64th are read but not kept, so longer names that agree up to there are the
  // same name.
  READ_NAME_REST(text, 64);
  if (PreprocessorExpressionMode() && plat::UpperCase(text) == "DEFINED") {
    DEFINED_OPERATOR();
    return;
  }
  if (ts.asm_mode && ClassifyAsmWord(text)) return;
  // Error 9 is the starting state, which stands if neither the keywords nor the symbol lookup set
  // a token.
  Token(kTokError, 9);
  if (KeywordLookup(text, mode, add)) return;
  LOOKUP_USER_ID(text, mode, add);
}

uint8_t TYPE_FOR_LETTER(char letter, uint8_t default_code) {
  switch (letter) {
    case 'I': return ts.types.int_code;
    case 'L': return ts.types.long_code;
    case 'S': return ts.types.short_code;
    default: return default_code;
  }
}

void TYPE_SETTINGS_TEXT(std::string& text) {
  // Nine characters in a fixed order. Some may be zero, the first one whenever case does not
  // count, so the text must be handled by its size and not as a C string.
  text = {char(CaseSensitive() ? 1 : 0), char(DEVICE_SETTINGS().pointer_bits),
          char(ts.types.short_code),     char(ts.types.int_code),
          char(ts.types.long_code),      char(ts.types.signedness),
          char(ts.types.float_code),     char(ts.types.double_code),
          char(ts.types.char_code)};
}

void RESET_TOKEN_STATISTICS() {
  if (!ts.statistics) return;
  ts.operand_log.clear();
  for (uint16_t& counter : ts.counters) counter = 0;
}

void GET_HALSTEAD_COUNTS(uint16_t& total_operators, uint16_t& distinct_operators, uint16_t& total_operands,
                         uint16_t& distinct_operands, uint16_t& decisions) {
  total_operators = distinct_operators = total_operands = distinct_operands = decisions = 0;
  if (!ts.statistics) return;  // nothing was counted
  auto is_operator = [](int code) { return (code >= 36 && code <= 48) || (code >= 54 && code <= 99); };
  auto is_operand = [](int code) { return (code >= 2 && code <= 35) || (code >= 50 && code <= 53); };
  for (int code = 0; code < kTokenCodes; ++code) {
    const uint16_t n = ts.counters[code];
    // Closing brackets are left out so that a pair counts as one operator.
    const bool closing = code == 89 || code == 91 || code == 93;
    if (is_operator(code) && !closing) {
      total_operators = uint16_t(total_operators + n);
      if (n) ++distinct_operators;
    }
    if (is_operand(code)) {
      total_operands = uint16_t(total_operands + n);
      if (n) ++distinct_operands;
    }
  }
  // Adds the logged operands to the distinct codes; a 5 written three times is a single entry, N5.
  distinct_operands = uint16_t(distinct_operands + ts.operand_log.size());
  decisions = uint16_t(ts.counters[41] + ts.counters[43] + ts.counters[44] + ts.counters[47] + ts.counters[48]);
}

void TOKEN_NAME(uint8_t code, std::string& text) {
  // The top bit is ignored, so 178 (128 + 50) is named like 50.
  code &= 0x7F;
  if (code == 0) { text = "Error"; return; }
  if (code == 1) { text = "Nothing"; return; }
  if (code == 6) { text = "OVERLOAD"; return; }
  if (code == 50) { text = "Id"; return; }
  if (code == 51) { text = "Number:"; return; }
  if (code == 53) { text = "String:"; return; }
  if (code == 114) { text = "Eof"; return; }
  if (code >= 54 && code <= 99) { text = OperatorSpelling(code); return; }
  const bool named = code == 2 || (code >= 4 && code <= 8) || (code >= 11 && code <= 14) ||
                     (code >= 22 && code <= 24) || (code >= 26 && code <= 49);
  text = "? Unknown token";
  if (!named) return;
  for (const KEYWORD_ROW& row : KEYWORD_TABLE)
    if (row.code == code) {
      text = row.word;
      return;
    }
}

void AddOperand(char kind, std::string_view text) {
  if (ts.statistics) ts.operand_log.insert(kind + std::string(text));
}

void AddOperand(char kind, uint32_t number) {
  if (ts.statistics) AddOperand(kind, std::to_string(number));
}

uint16_t TokenCounter(uint8_t code) { return code < kTokenCodes ? ts.counters[code] : 0; }

void ResetTokenState(bool statistics) {
  // Everything else, the type settings and assembler mode included, returns to its default; this
  // switch alone is carried over.
  const bool extended = ts.extended_type_words;
  ts = TokenState();
  ts.statistics = statistics;
  ts.extended_type_words = extended;
}

// Gives the live settings. A change affects type words scanned later, not a current token that is
// already resolved.
TypeSettings& TYPE_SETTINGS() { return ts.types; }
void SetExtendedTypeWords(bool on) { ts.extended_type_words = on; }
void SetAsmMode(bool on) { ts.asm_mode = on; }
bool AsmMode() { return ts.asm_mode; }

bool IS_CONST_WORD_ID(uint32_t id) {
  // Matches the name that KeywordLookup puts in place of CONST, and is false for every id when
  // constants are not in program memory.
  return ConstInProgramMemory() && plat::EqualsIgnoreCase(IdName(int(id)), ConstWordName());
}

}  // namespace lusk
