#pragma once
// Reads a watch expression as C tokens by the compiler's lexical rules and
// expands the program's #defines (object-like and function-like) in place.
#include <cstdint>
#include <string>

#include "watch_symbols.h"

namespace watch {

enum class Tok {
  End, Error, Ident, Int, Float, String,
  KwInt8, KwInt16, KwInt1, KwInt32, KwChar, KwFloat, KwDouble, KwStruct, KwUnion, KwUnsigned,
  KwSigned, KwEnum, KwVoid, KwSizeof, KwOther,
  Plus, Inc, AddAssign, Minus, Dec, SubAssign, Arrow, Star, MulAssign, Slash, DivAssign, Percent,
  ModAssign, Amp, AndAnd, AndAssign, Pipe, OrOr, OrAssign, Caret, XorAssign, Tilde, Not, NotEqual,
  Assign, Equal, Less, LessEq, Shl, ShlAssign, Greater, GreaterEq, Shr, ShrAssign,
  Question, Colon, Comma, Semicolon, LParen, RParen, LBracket, RBracket, LBrace, RBrace, Dot,
};

struct Token {
  Tok kind = Tok::End;
  uint64_t value = 0;      // integer value, or the float's bits in the target format
  int intSize = 8;         // 8, 16 or 32 for integer constants
  uint16_t ident = 0;      // identifier number
  std::string text;        // string constant
  int error = 0;           // error number of an Error token
};

// Error numbers raised by the reader.
enum ReaderError {
  kErrIllegalChar = 1, kErrTooManyIdents = 2, kErrCharConst = 5, kErrStringTooLong = 6,
  kErrDefineSyntax = 8, kErrMacroParams = 9, kErrEofInDefine = 10, kErrExpansionTooLarge = 11,
  kErrUnclosedComment = 25, kErrBadNumber = 51,
};

class Reader {
 public:
  Reader(SymbolTables& symbols, std::string text);
  const Token& Current() const { return token_; }
  void Next();
  // The input as it stood when the current token began (at most 255 characters).
  const std::string& RawRest() const { return rawRest_; }

  // Converts a host number to the target's 32-bit float pattern.
  static uint32_t ToTargetFloat(double value, int family);

 private:
  int Peek(size_t ahead = 0) const;
  int Take();
  bool SkipBlanksAndComments();
  void ReadIdentifier();
  void ReadNumber();
  int ReadEscape();
  void ReadCharConst();
  void ReadString();
  void ReadOperator();
  void SetError(int number);
  void Expand(const std::string& value);
  bool ReadArguments(size_t count, std::vector<std::string>& args);

  SymbolTables& symbols_;
  std::string input_;
  size_t pos_ = 0;
  Token token_;
  std::string rawRest_;
  int expansions_ = 0;
};

}  // namespace watch
