#pragma once
// The token stream: token codes, the keyword table and the scanner that
// turns the reader's characters into tokens with one token of look-ahead,
// with the per-token counters of the statistics file.
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_token_codes.h"

namespace lusk {

struct KEYWORD_ROW {
  std::string_view word;
  uint8_t code;
};
constexpr int kKeywordRows = 50;
extern const KEYWORD_ROW KEYWORD_TABLE[kKeywordRows];
// Spelling of operator codes 54..99.
const char* OperatorSpelling(uint8_t code);

void ADVANCE_TOKEN(uint8_t& code, uint32_t& value, uint8_t& status);
uint8_t CURRENT_TOKEN();
uint32_t CURRENT_TOKEN_VALUE();
void SetCurrentToken(uint8_t code, uint32_t value);
void GET_STRING_LITERAL(std::string& text);
// Consumes the current string literal and gives its text. A literal that
// follows it (also one a macro brings) is joined to it while the next token
// is scanned, so the text is read once the literal is consumed.
void TAKE_STRING_LITERAL(std::string& text);
uint32_t GET_CONSTANT_BITS();
uint32_t GET_FRACTION_DIGITS();
uint8_t PREV_TOKEN_CODE();
// True for the identifier CONST turns into while constants live in program
// memory ("ROM", or "_ROM" in the older compatibility modes).
bool IS_CONST_WORD_ID(uint32_t id);
// Forgets the previous token (a string after a directive is never joined).
void ForgetPreviousToken();
void SCAN_TOKEN();
void CLASSIFY_IDENTIFIER(char first, NameMode mode, bool add);
uint8_t TYPE_FOR_LETTER(char letter, uint8_t default_code);
void TYPE_SETTINGS_TEXT(std::string& text);
void RESET_TOKEN_STATISTICS();
void GET_HALSTEAD_COUNTS(uint16_t& total_operators, uint16_t& distinct_operators, uint16_t& total_operands,
                         uint16_t& distinct_operands, uint16_t& decisions);
void TOKEN_NAME(uint8_t code, std::string& text);
// Notes an operand for the statistics file: its kind letter and its text
// or number (nothing is made while the statistics are off).
void AddOperand(char kind, std::string_view text);
void AddOperand(char kind, uint32_t number);
uint16_t TokenCounter(uint8_t code);

// Settings and modes.
void ResetTokenState(bool statistics);
// The codes that INT, LONG, SHORT, FLOAT, DOUBLE and CHAR stand for, and
// the default signedness (#type).
struct TypeSettings {
  uint8_t int_code = 12, long_code = 13, short_code = 14, float_code = 24, double_code = 24, char_code = 22;
  uint8_t signedness = 30;
};
TypeSettings& TYPE_SETTINGS();
void SetExtendedTypeWords(bool on);
void SetAsmMode(bool on);
bool AsmMode();

}  // namespace lusk
