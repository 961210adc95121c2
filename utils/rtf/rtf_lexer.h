#pragma once
// Splits RTF bytes into groups, control words, control symbols, text runs,
// \'xx bytes and \bin data.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf {

struct Token {
  enum Kind { End, GroupOpen, GroupClose, Word, Symbol, Text, Hex, BadHex, Binary };
  Kind kind = End;
  std::string_view word;  // Word: the name; Text and Binary: the bytes
  bool hasParam = false;
  int32_t param = 0;
  char symbol = 0;       // Symbol: the character after the backslash
  uint8_t byte = 0;      // Hex
};

class Lexer {
 public:
  explicit Lexer(std::string_view bytes) : bytes_(bytes) {}
  Token Next();
  size_t Position() const { return pos_; }
  // A \bin asked for more bytes than the document holds.
  bool BinaryCut() const { return binaryCut_; }

 private:
  Token ControlWord();
  Token HexByte();
  std::string_view bytes_;
  size_t pos_ = 0;
  bool binaryCut_ = false;
};

}  // namespace rtf
