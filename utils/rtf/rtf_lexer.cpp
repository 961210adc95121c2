/*
 * Cuts RTF bytes into tokens on demand: a caller asks Next() for one token after another until it
 * gets the kind End. Next() chooses the kind by the first byte and hands over to ControlWord() or
 * HexByte() once the backslash is consumed. The three share the position, which moves forward
 * only. Names, text and binary data are views into the input, so the input must outlive the
 * tokens.
 */
#include "rtf_lexer.h"

#include <cctype>

namespace rtf {
namespace {

constexpr size_t kMaxWordLength = 32;
constexpr size_t kMaxDigits = 10;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Token Lexer::Next() {
  while (pos_ < bytes_.size() && (bytes_[pos_] == '\r' || bytes_[pos_] == '\n')) ++pos_;
  Token t;
  if (pos_ >= bytes_.size()) return t;
  char c = bytes_[pos_];
  if (c == '{' || c == '}') {
    ++pos_;
    t.kind = c == '{' ? Token::GroupOpen : Token::GroupClose;
    return t;
  }
  if (c == '\\') {
    ++pos_;
    if (pos_ >= bytes_.size()) return t;
    char n = bytes_[pos_];
    if (IsLetter(n)) return ControlWord();
    ++pos_;
    if (n == '\'') return HexByte();
    t.kind = Token::Symbol;
    t.symbol = n == '\r' || n == '\n' ? '\n' : n;
    return t;
  }
  size_t start = pos_;
  while (pos_ < bytes_.size()) {
    char d = bytes_[pos_];
    if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n') break;
    ++pos_;
  }
  t.kind = Token::Text;
  t.word = bytes_.substr(start, pos_ - start);
  return t;
}

// Reads a name, an optional signed number and one delimiting space, starting at the first letter.
// Digits past the tenth are consumed but ignored, so the value fits 64 bits before it is limited
// to INT32_MAX.
Token Lexer::ControlWord() {
  Token t;
  t.kind = Token::Word;
  size_t start = pos_;
  while (pos_ < bytes_.size() && IsLetter(bytes_[pos_]) && pos_ - start < kMaxWordLength) ++pos_;
  t.word = bytes_.substr(start, pos_ - start);
  while (pos_ < bytes_.size() && IsLetter(bytes_[pos_])) ++pos_;  // an over-long name is cut
  bool negative = false;
  if (pos_ + 1 < bytes_.size() && bytes_[pos_] == '-' && IsDigit(bytes_[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  if (pos_ < bytes_.size() && IsDigit(bytes_[pos_])) {
    int64_t value = 0;
    size_t digits = 0;
    while (pos_ < bytes_.size() && IsDigit(bytes_[pos_])) {
      if (digits++ < kMaxDigits) value = value * 10 + (bytes_[pos_] - '0');
      ++pos_;
    }
    if (value > INT32_MAX) value = INT32_MAX;
    t.hasParam = true;
    t.param = static_cast<int32_t>(negative ? -value : value);
  }
  if (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
  // The data is taken out here by its count, since it may hold braces and backslashes that would
  // otherwise be read as tokens.
  if (t.word == "bin" && t.hasParam) {
    size_t want = t.param > 0 ? static_cast<size_t>(t.param) : 0;
    size_t left = bytes_.size() - pos_;
    if (want > left) {
      binaryCut_ = true;
      want = left;
    }
    t.kind = Token::Binary;
    t.word = bytes_.substr(pos_, want);
    pos_ += want;
  }
  return t;
}

Token Lexer::HexByte() {
  Token t;
  int high = pos_ < bytes_.size() ? HexValue(bytes_[pos_]) : -1;
  int low = pos_ + 1 < bytes_.size() ? HexValue(bytes_[pos_ + 1]) : -1;
  // Nothing after the quote is consumed, so the bytes there are read again as ordinary input.
  if (high < 0 || low < 0) {
    t.kind = Token::BadHex;
    return t;
  }
  pos_ += 2;
  t.kind = Token::Hex;
  t.byte = static_cast<uint8_t>(high * 16 + low);
  return t;
}

}  // namespace rtf
