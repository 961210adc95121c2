/*
 * Turns expression text into tokens, one for each call of Next, which skips blanks and comments
 * and then picks a reading method by the next character. The methods share the input, the position
 * and the current token; a syntax error becomes an Error token with its number. Names go through
 * the identifier pool of the symbol tables, and a name with a #define value is replaced in the
 * input itself, after which Next reads on from the replacement. The symbol tables must know their
 * case rule before the first name is read.
 */
#include "watch_reader.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "kx_float.h"

namespace watch {

namespace {

constexpr int kEndOfInput = 26;
constexpr size_t kMaxExpansionLength = 32767;
// Expansions per expression: a #define that names itself (directly or in a
// cycle) would otherwise be expanded for ever.
constexpr int kMaxExpansions = 256;

struct Keyword {
  const char* name;
  Tok token;
};

// Matched as whole words under the program's case rule. The sizes are the compiler's own: int is
// read as 8 bits, long as 16 and short as 1. Keywords are tried before the identifier pool, so a
// #define of such a name is not expanded.
const Keyword kKeywords[] = {
    {"int", Tok::KwInt8}, {"int8", Tok::KwInt8}, {"long", Tok::KwInt16}, {"int16", Tok::KwInt16},
    {"short", Tok::KwInt1}, {"int1", Tok::KwInt1}, {"int32", Tok::KwInt32}, {"char", Tok::KwChar},
    {"float", Tok::KwFloat}, {"double", Tok::KwDouble}, {"struct", Tok::KwStruct},
    {"union", Tok::KwUnion}, {"unsigned", Tok::KwUnsigned}, {"signed", Tok::KwSigned},
    {"enum", Tok::KwEnum}, {"void", Tok::KwVoid}, {"auto", Tok::KwOther}, {"extern", Tok::KwOther},
    {"const", Tok::KwOther}, {"register", Tok::KwOther}, {"typedef", Tok::KwOther},
    {"static", Tok::KwOther}, {"goto", Tok::KwOther}, {"return", Tok::KwOther},
    {"sizeof", Tok::KwSizeof}, {"break", Tok::KwOther}, {"continue", Tok::KwOther},
    {"if", Tok::KwOther}, {"else", Tok::KwOther}, {"for", Tok::KwOther}, {"do", Tok::KwOther},
    {"while", Tok::KwOther}, {"switch", Tok::KwOther}, {"case", Tok::KwOther},
    {"default", Tok::KwOther}, {"entry", Tok::KwOther}, {"inline", Tok::KwOther},
    {"separate", Tok::KwOther},
};

struct Operator {
  const char* text;
  Tok token;
};

// Longest first within each leading character.
const Operator kOperators[] = {
    {"<<=", Tok::ShlAssign}, {">>=", Tok::ShrAssign}, {"++", Tok::Inc}, {"+=", Tok::AddAssign},
    {"--", Tok::Dec}, {"-=", Tok::SubAssign}, {"->", Tok::Arrow}, {"*=", Tok::MulAssign},
    {"/=", Tok::DivAssign}, {"%=", Tok::ModAssign}, {"&&", Tok::AndAnd}, {"&=", Tok::AndAssign},
    {"||", Tok::OrOr}, {"|=", Tok::OrAssign}, {"^=", Tok::XorAssign}, {"!=", Tok::NotEqual},
    {"==", Tok::Equal}, {"<=", Tok::LessEq}, {"<<", Tok::Shl}, {">=", Tok::GreaterEq},
    {">>", Tok::Shr}, {"+", Tok::Plus}, {"-", Tok::Minus}, {"*", Tok::Star}, {"/", Tok::Slash},
    {"%", Tok::Percent}, {"&", Tok::Amp}, {"|", Tok::Pipe}, {"^", Tok::Caret}, {"~", Tok::Tilde},
    {"!", Tok::Not}, {"=", Tok::Assign}, {"<", Tok::Less}, {">", Tok::Greater},
    {"?", Tok::Question}, {":", Tok::Colon}, {",", Tok::Comma}, {";", Tok::Semicolon},
    {"(", Tok::LParen}, {")", Tok::RParen}, {"[", Tok::LBracket}, {"]", Tok::RBracket},
    {"{", Tok::LBrace}, {"}", Tok::RBrace}, {".", Tok::Dot},
};

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

// Reads nothing yet: Current is an End token until the first Next.
Reader::Reader(SymbolTables& symbols, std::string text) : symbols_(symbols), input_(std::move(text)) {}

uint32_t Reader::ToTargetFloat(double value, int family) {
  if (family == 6) {
    // The range test comes before the cast because a double beyond the range of float has no
    // defined conversion; 1e39 becomes infinity.
    float single = std::isnan(value) ? std::numeric_limits<float>::quiet_NaN()
                   : std::fabs(value) > std::numeric_limits<float>::max()
                       ? std::copysign(std::numeric_limits<float>::infinity(), float(value > 0 ? 1 : -1))
                       : float(value);
    return std::bit_cast<uint32_t>(single);
  }
  std::optional<uint32_t> pattern = kx::REAL_TO_MCHP_FLOAT32(value);
  if (pattern) return *pattern;
  // Too large for the target: the largest value of the right sign.
  return kx::REAL_TO_MCHP_FLOAT32(value < 0 ? -3.4028234e38 : 3.4028234e38).value_or(0);
}

int Reader::Peek(size_t ahead) const {
  return pos_ + ahead < input_.size() ? (unsigned char)input_[pos_ + ahead] : kEndOfInput;
}

int Reader::Take() {
  int c = Peek();
  if (pos_ < input_.size()) ++pos_;
  return c;
}

void Reader::SetError(int number) {
  token_.kind = Tok::Error;
  token_.error = number;
}

// False when an error token was set.
bool Reader::SkipBlanksAndComments() {
  for (;;) {
    int c = Peek();
    if (c == ' ' || c == '\t' || c == '\n') {
      ++pos_;
    } else if (c == '/' && Peek(1) == '*') {
      size_t end = input_.find("*/", pos_ + 2);
      if (end == std::string::npos) {
        SetError(kErrUnclosedComment);
        return false;
      }
      pos_ = end + 2;
    } else if (c == '/' && Peek(1) == '/') {
      size_t end = input_.find('\n', pos_);
      pos_ = end == std::string::npos ? input_.size() : end;
    } else if (c == '\\') {
      // A backslash joins lines only when nothing but blanks stands between it and the newline;
      // elsewhere it is an illegal character.
      size_t p = pos_ + 1;
      while (p < input_.size() && (input_[p] == ' ' || input_[p] == '\t')) ++p;
      if (p >= input_.size() || input_[p] != '\n') {
        SetError(kErrIllegalChar);
        return false;
      }
      pos_ = p + 1;
    } else {
      return true;
    }
  }
}

void Reader::Next() {
  // The fresh token has the kind End, which ReadIdentifier leaves in place after an expansion; the
  // loop reads on when it sees that.
  token_ = Token{};
  for (;;) {
    if (!SkipBlanksAndComments()) return;
    // Taken again after an expansion, so RawRest then shows the expanded text instead of the name.
    rawRest_ = input_.substr(pos_, 255);
    int c = Peek();
    if (IsLetter(c) || c == '_' || c == '@') {
      ReadIdentifier();
      if (token_.kind == Tok::End) continue;  // a #define was expanded
      return;
    }
    // A dot starts a number only before a digit: .5 is a Float, while the dot in a.b is left to
    // ReadOperator.
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) return ReadNumber();
    if (c == '\'') return ReadCharConst();
    if (c == '"') return ReadString();
    if (c == kEndOfInput) {
      token_.kind = Tok::End;
      return;
    }
    return ReadOperator();
  }
}

// Leaves the kind End when the name was a #define that has been expanded.
void Reader::ReadIdentifier() {
  std::string name;
  name += char(Take());
  while (IsIdentChar(Peek())) {
    int c = Take();
    // Extra characters are consumed but dropped, so a long name still gives one token and matches
    // the pool, which cuts at the same length.
    if (name.size() < kMaxIdentifierLength) name += char(c);
  }
  for (const Keyword& k : kKeywords) {
    if (symbols_.Equal(k.name, name)) {
      token_.kind = k.token;
      return;
    }
  }
  // An unknown name is added to the pool and uses up an identifier number.
  uint16_t id = symbols_.AddIdentifier(name);
  if (id == 0) return SetError(kErrTooManyIdents);
  if (symbols_.MacroMark(id) != 0) {
    if (const std::string* value = symbols_.DefineValue(id)) {
      std::string copy = *value;  // the list may change while expanding
      return Expand(copy);
    }
  }
  token_.kind = Tok::Ident;
  token_.ident = id;
}

void Reader::ReadNumber() {
  token_.kind = Tok::Int;
  uint64_t value = 0;
  int c = Peek();
  if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
    pos_ += 2;
    if (HexValue(Peek()) < 0) return SetError(kErrBadNumber);
    // The digit is tested before it is taken, so value stays below 2^32; binary and octal numbers
    // stay below 65536 in the same way.
    while (HexValue(Peek()) >= 0 && value * 16 + HexValue(Peek()) < (uint64_t(1) << 32))
      value = value * 16 + HexValue(Take());
  } else if (c == '0' && (Peek(1) == 'b' || Peek(1) == 'B')) {
    pos_ += 2;
    if (Peek() != '0' && Peek() != '1') return SetError(kErrBadNumber);
    while ((Peek() == '0' || Peek() == '1') && value * 2 + (Peek() - '0') < 65536)
      value = value * 2 + (Take() - '0');
  } else if (c == '0' && IsDigit(Peek(1))) {
    ++pos_;
    while (Peek() >= '0' && Peek() <= '7' && value * 8 + (Peek() - '0') < 65536)
      value = value * 8 + (Take() - '0');
    // An 8 or 9 ends the octal loop, so 08 and 018 are errors instead of a shorter number with a
    // digit left over.
    if (Peek() == '8' || Peek() == '9') return SetError(kErrBadNumber);
  } else {
    size_t start = pos_;
    while (IsDigit(Peek())) value = value * 10 + (Take() - '0');
    bool isFloat = false;
    if (Peek() == '.') {
      isFloat = true;
      ++pos_;
      while (IsDigit(Peek())) ++pos_;
    }
    // An e counts as an exponent only with digits behind it: 12e-3 is a Float, while 12e gives the
    // Int 12 and leaves e as a name. Skipping two characters passes the e and the sign or first
    // digit.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      isFloat = true;
      pos_ += 2;
      while (IsDigit(Peek())) ++pos_;
    }
    if (isFloat) {
      double real = std::strtod(input_.substr(start, pos_ - start).c_str(), nullptr);
      token_.kind = Tok::Float;
      token_.value = ToTargetFloat(real, symbols_.FloatFamily());
      return;
    }
  }
  token_.value = value;
  // 255 is 8 bits wide, 256 is 16 and 65536 is 32. The suffix below raises only the narrowest: 5L
  // becomes 16 bits.
  token_.intSize = value < 256 ? 8 : value < 65536 ? 16 : 32;
  if (Peek() == 'L' || Peek() == 'l') {
    ++pos_;
    if (token_.intSize == 8) token_.intSize = 16;
  }
}

// Reads one character or escape; the backslash is the current character.
int Reader::ReadEscape() {
  Take();  // backslash
  int c = Take();
  switch (c) {
    case 'n': return 10;
    case 't': return 9;
    case 'v': return 11;
    case 'b': return 8;
    case 'r': return 13;
    case 'f': return 12;
    case 'a': return 7;
    case '\n': return Take();
    case 'x': {
      int value = 0, digits = 0;
      // Two digits at most: \x41B is the character 0x41 followed by B.
      while (digits < 2 && HexValue(Peek()) >= 0) {
        value = value * 16 + HexValue(Take());
        ++digits;
      }
      return value;
    }
    default:
      if (c >= '0' && c <= '7') {
        int value = c - '0', digits = 1;
        while (digits < 3 && Peek() >= '0' && Peek() <= '7') {
          value = value * 8 + (Take() - '0');
          ++digits;
        }
        // Three octal digits reach 511; the mask makes \777 give 255.
        return value & 0xFF;
      }
      return c;  // \\ \' \" \? and any other character stand for themselves
  }
}

// Exactly one character or escape may stand between the quotes: '' and 'ab' both end in
// kErrCharConst.
void Reader::ReadCharConst() {
  Take();
  if (Peek() == kEndOfInput || Peek() == '\'') return SetError(kErrCharConst);
  int value = Peek() == '\\' ? ReadEscape() : Take();
  if (Peek() != '\'') return SetError(kErrCharConst);
  Take();
  token_.kind = Tok::Int;
  token_.value = uint8_t(value);
  token_.intSize = 8;
}

void Reader::ReadString() {
  Take();
  std::string text;
  // The end of the input closes a string just as a quote does. At most 254 characters are
  // accepted.
  while (Peek() != '"' && Peek() != kEndOfInput) {
    text += char(Peek() == '\\' ? ReadEscape() : Take());
    if (text.size() >= 255) return SetError(kErrStringTooLong);
  }
  if (Peek() == '"') Take();
  token_.kind = Tok::String;
  token_.text = text;
}

void Reader::ReadOperator() {
  // The first match wins, so the order of the table matters: with >> ahead of >>=, the latter
  // would be read as >> and =.
  for (const Operator& op : kOperators) {
    size_t n = std::strlen(op.text);
    if (input_.compare(pos_, n, op.text) == 0) {
      pos_ += n;
      token_.kind = op.token;
      return;
    }
  }
  SetError(kErrIllegalChar);
}

// Reads the arguments of a function-like #define from the input, after its
// "(" ; false with an error token set on bad syntax.
bool Reader::ReadArguments(size_t count, std::vector<std::string>& args) {
  // Commas and closing parentheses count only at depth 0 outside double quotes, so F(a,(b,c))
  // gives the two arguments a and (b,c). Too few arguments are accepted here; Expand replaces the
  // missing ones with nothing.
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (;;) {
    int c = Peek();
    if (c == kEndOfInput) {
      SetError(kErrEofInDefine);
      return false;
    }
    Take();
    if (quoted) {
      current += char(c);
      if (c == '\\' && Peek() != kEndOfInput) current += char(Take());
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    if (depth == 0 && (c == ',' || c == ')')) {
      args.push_back(TrimBlanks(current));
      current.clear();
      if (c == ')') return true;
      if (args.size() >= count) {
        SetError(kErrDefineSyntax);
        return false;
      }
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    current += char(c);
  }
}

// A value that begins with ( is function-like and holds its parameter list and body, as in (x)x+1;
// any other value is inserted as it stands. SymbolTables::AddDefine keeps the two apart by storing
// a blank before a plain value that begins with a parenthesis.
void Reader::Expand(const std::string& value) {
  if (++expansions_ > kMaxExpansions) return SetError(kErrExpansionTooLarge);
  std::string expansion;
  if (value.empty() || value[0] != '(') {
    expansion = value;
  } else {
    size_t close = value.find(')');
    if (close == std::string::npos) return SetError(kErrDefineSyntax);
    std::vector<std::string> params;
    std::string list = value.substr(1, close - 1);
    for (size_t start = 0; params.size() < 20;) {
      size_t comma = list.find(',', start);
      std::string name = TrimBlanks(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (!name.empty()) params.push_back(name);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    std::string body = value.substr(close + 1);
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n') ++pos_;
    // Blanks may precede the argument list, but the name of a function-like #define cannot stand
    // without one.
    if (Peek() != '(') return SetError(kErrMacroParams);
    Take();
    std::vector<std::string> args;
    if (!ReadArguments(std::max<size_t>(params.size(), 1), args)) return;
    // One pass over the body: whole words outside quotes that name a
    // parameter become its argument, "#param" the argument as a string.
    std::vector<int> uses(params.size(), 0);
    char quote = 0;
    // With parameters x and y, the body x*y and the arguments 2 and a+1 give 2*a+1. Only the body
    // is walked, so parameter names inside an inserted argument are not replaced.
    for (size_t i = 0; i < body.size();) {
      char c = body[i];
      if (quote) {
        expansion += c;
        if (c == '\\' && i + 1 < body.size()) expansion += body[++i];
        else if (c == quote) quote = 0;
        ++i;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        expansion += c;
        ++i;
        continue;
      }
      if (!(IsLetter((unsigned char)c) || c == '_')) {
        expansion += c;
        ++i;
        continue;
      }
      size_t end = i;
      while (end < body.size() && IsIdentChar((unsigned char)body[end])) ++end;
      std::string word = body.substr(i, end - i);
      size_t p = 0;
      while (p < params.size() && params[p] != word) ++p;
      // Past 29 uses of a parameter, or once the text is over the limit, words are copied
      // unchanged. This bounds the growth until the length check at the end can report it.
      if (p == params.size() || uses[p] >= 29 || expansion.size() > kMaxExpansionLength) {
        expansion += word;
      } else {
        ++uses[p];
        const std::string arg = p < args.size() ? args[p] : std::string();
        // A single # directly before a parameter asks for a string, while ## is left for the
        // pasting step. With the argument a"b, #x becomes "a\"b".
        bool stringify = !expansion.empty() && expansion.back() == '#' &&
                         (expansion.size() < 2 || expansion[expansion.size() - 2] != '#');
        if (stringify) {
          expansion.pop_back();
          expansion += '"';
          for (char a : arg) {
            if (a == '"' || a == '\\') expansion += '\\';
            expansion += a;
          }
          expansion += '"';
        } else {
          expansion += arg;
        }
      }
      i = end;
    }
    // Token pasting: "##" goes with the blanks around it.
    for (size_t at; (at = expansion.find("##")) != std::string::npos;) {
      // Turns a ## b into ab. At least two characters go each time, so the loop ends.
      size_t b = at, e = at + 2;
      while (b > 0 && (expansion[b - 1] == ' ' || expansion[b - 1] == '\t')) --b;
      while (e < expansion.size() && (expansion[e] == ' ' || expansion[e] == '\t')) ++e;
      expansion.erase(b, e - b);
    }
  }
  if (expansion.size() > kMaxExpansionLength) return SetError(kErrExpansionTooLarge);
  // The expansion goes in front of the unread rest and is read from its start, so #defines named
  // in it are expanded in turn. With A as B+1 and B as 2, A*3 becomes B+1*3 and then 2+1*3.
  input_ = expansion + input_.substr(pos_);
  pos_ = 0;
  token_.kind = Tok::End;  // tells Next to read on
}

}  // namespace watch
