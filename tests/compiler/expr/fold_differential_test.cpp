// Random constant expressions over int1, int8, int16, int32 (signed and
// unsigned) and float, folded by the compiler and computed here by the
// host compiler with the same fixed-width types and this language's rules:
// literals take the smallest unsigned type that holds them, a folded value
// takes the type of its own size or the larger operand's size with the
// result's sign, int is 8 bits and unsigned. Results must agree bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "expr_test_support.h"
#include "shape/kx_gen_shape.h"

using namespace lusk;
using namespace expr_test;

namespace {

// A folded constant as the compiler keeps it: 32 bits and a type code.
struct Value {
  int32_t bits = 0;
  uint16_t type = 8;
  // Equality takes in the type code as well as the bits, so a fold with the right number but the
  // wrong width or sign still fails the test.
  bool operator==(const Value&) const = default;
};

// The codes follow kCasts: 1 is int1, 8 to 13 are int8, int16 and int32 with the unsigned code
// even and its signed partner one higher, 14 is float.
constexpr uint16_t kBit = 1, kFloat = 14;

bool IsFloat(uint16_t t) { return t == kFloat; }
// int1 counts as size 0, below int8, so two int1 operands never widen a result: Binary then keeps
// the type that TypeOfResult picked.
unsigned SizeOf(uint16_t t) { return t == kBit ? 0 : (t == 8 || t == 9) ? 1 : (t == 10 || t == 11) ? 2 : 4; }
uint16_t UnsignedOfSize(unsigned n) { return n == 1 ? 8 : n == 2 ? 10 : 12; }
uint16_t SignedOf(uint16_t t) { return t == 8 ? 9 : t == 10 ? 11 : t == 12 ? 13 : t; }
uint16_t UnsignedOf(uint16_t t) { return t == 9 ? 8 : t == 11 ? 10 : t == 13 ? 12 : t; }

// The float layout of the target: exponent byte, then sign and mantissa.
int32_t TargetFloat(float f) {
  uint32_t ieee;
  std::memcpy(&ieee, &f, 4);
  const uint32_t exponent = (ieee >> 23) & 0xFF, sign = ieee >> 31, m = ieee & 0x7FFFFF;
  if (exponent == 0) return 0;
  return int32_t(exponent | sign << 15 | (m >> 16) << 8 | ((m >> 8) & 0xFF) << 16 | (m & 0xFF) << 24);
}

// Undoes TargetFloat field by field; 0x0000407F comes back as 1.5f. A zero exponent byte reads as
// 0.0 whatever the other bytes hold.
float HostFloat(int32_t bits) {
  const uint32_t p = uint32_t(bits), exponent = p & 0xFF;
  if (exponent == 0) return 0.0f;
  const uint32_t ieee = ((p >> 15) & 1) << 31 | exponent << 23 | ((p >> 8) & 0x7F) << 16 | ((p >> 16) & 0xFF) << 8 |
                        (p >> 24);
  float f;
  std::memcpy(&f, &ieee, 4);
  return f;
}

// The value widened to 64 bits through the host's fixed-width type.
int64_t Wide(const Value& v) {
  switch (v.type) {
    case kBit: return v.bits & 1;
    case 8: return uint8_t(v.bits);
    case 9: return int8_t(v.bits);
    case 10: return uint16_t(v.bits);
    case 11: return int16_t(v.bits);
    case 12: return uint32_t(v.bits);
    case 13: return int32_t(v.bits);
    default: return int64_t(HostFloat(v.bits));
  }
}

double Real(const Value& v) { return IsFloat(v.type) ? double(HostFloat(v.bits)) : double(Wide(v)); }

// Picks the narrowest type for the result: 255 gives 8, 256 gives 10, -128 gives 9 and -129 gives
// 11. Results too big for 32 bits still get a 32-bit type.
uint16_t TypeOfResult(int64_t r) {
  if (r >= 0) return r < 256 ? 8 : r < 65536 ? 10 : 12;
  // Subtracting in unsigned arithmetic keeps the magnitude defined even for the lowest 64-bit
  // value, whose signed negation would overflow.
  const uint64_t magnitude = uint64_t(0) - uint64_t(r);
  return magnitude <= 128 ? 9 : magnitude <= 32768 ? 11 : 13;
}

// Keeps the low bits that the type holds and extends them again to 32 bits: 300 cut to type 8 is
// 44, and 200 cut to type 9 is -56.
Value Cut(int64_t v, uint16_t t) {
  switch (t) {
    case kBit: return {int32_t(v & 1), t};
    case 8: return {int32_t(uint8_t(v)), t};
    case 9: return {int32_t(int8_t(v)), t};
    case 10: return {int32_t(uint16_t(v)), t};
    case 11: return {int32_t(int16_t(v)), t};
    case 12: return {int32_t(uint32_t(v)), t};
    case 13: return {int32_t(v), t};
    default: return {TargetFloat(float(double(v))), kFloat};
  }
}

enum class Kind { Literal, Cast, Unary, Binary, Ternary };

// Literals use no child, casts and unary operators use a, binary operators a and b, and the
// ternary all three with its condition in a.
struct Node {
  Kind kind = Kind::Literal;
  std::string text;  // literal text, cast type words or operator
  uint16_t cast = 0;
  std::unique_ptr<Node> a, b, c;
  // Set when the value may be a float. A ternary with one float branch is marked even if its
  // integer branch is chosen, so IntOnly can wrap it without evaluating anything.
  bool is_float = false;
};

struct CastRow {
  const char* words;
  uint16_t type;
};
// float must stay the last row: IntOnly draws from the first seven rows to be sure of an integer
// type, while Cast draws from all eight.
constexpr CastRow kCasts[] = {{"int1", 1},          {"int8", 8},   {"signed int8", 9}, {"int16", 10},
                              {"signed int16", 11}, {"int32", 12}, {"signed int32", 13}, {"float", kFloat}};
// Each text holds a point or an e, which is how Evaluator::Literal tells a float from an integer
// literal.
const char* const kFloatLiterals[] = {"1.5", "0.25", "3.75", "100.0", "2.5e3", "0.1", "7.0", "65536.5"};
const char* const kArith[] = {"+", "-", "*", "/"};
const char* const kCompare[] = {"<", ">", "<=", ">=", "==", "!="};
const char* const kIntOnly[] = {"%", "<<", ">>", "&", "|", "^", "&&", "||"};

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  // Builds children before choosing the operator, because the choice of operators depends on
  // whether a child is a float. Two picks in ten end in a literal, one each gives a cast, a unary
  // operator and a ternary, and the other five a binary operator. Depth 0 forces a literal, which
  // ends the recursion.
  std::unique_ptr<Node> Make(int depth) {
    const int pick = depth <= 0 ? 0 : Pick(10);
    if (pick <= 1) return Literal();
    if (pick == 2) return Cast(Make(depth - 1));
    if (pick == 3) return Unary(Make(depth - 1));
    if (pick == 4) {
      auto n = std::make_unique<Node>();
      n->kind = Kind::Ternary;
      n->a = IntOnly(Make(depth - 1));
      n->b = Make(depth - 1);
      n->c = Make(depth - 1);
      n->is_float = n->b->is_float || n->c->is_float;
      return n;
    }
    auto n = std::make_unique<Node>();
    n->kind = Kind::Binary;
    n->a = Make(depth - 1);
    n->b = Make(depth - 1);
    const int family = Pick(3);
    if (family == 0) {
      n->text = kArith[Pick(4)];
      n->is_float = n->a->is_float || n->b->is_float;
    } else if (family == 1) {
      n->text = kCompare[Pick(6)];
    } else {
      n->text = kIntOnly[Pick(8)];
      n->a = IntOnly(std::move(n->a));
      n->b = IntOnly(std::move(n->b));
    }
    return n;
  }

 private:
  int Pick(int n) { return int(rng_() % uint32_t(n)); }

  std::unique_ptr<Node> Literal() {
    auto n = std::make_unique<Node>();
    if (Pick(6) == 0) {
      n->text = kFloatLiterals[Pick(8)];
      n->is_float = true;
      return n;
    }
    // Drawing the limit first spreads literals over the type sizes; a plain 32-bit draw would
    // rarely give a small one. One in eight is moved up by 0xFFFFFF00 to lie near the top of the
    // range.
    static const uint64_t kLimits[] = {8, 256, 65536, 4294967296ull};
    n->text = std::to_string(rng_() % kLimits[Pick(4)] + (Pick(8) == 0 ? 0xFFFFFF00u : 0));
    // The shift can pass 32 bits: 300 + 4294967040 is 4294967340, which is clamped to the largest
    // literal that fits.
    if (std::stoull(n->text) > 0xFFFFFFFFull) n->text = "4294967295";
    return n;
  }

  std::unique_ptr<Node> Cast(std::unique_ptr<Node> child) {
    auto n = std::make_unique<Node>();
    const CastRow& row = kCasts[Pick(8)];
    n->kind = Kind::Cast;
    n->text = row.words;
    n->cast = row.type;
    n->is_float = row.type == kFloat;
    n->a = std::move(child);
    return n;
  }

  std::unique_ptr<Node> Unary(std::unique_ptr<Node> child) {
    auto n = std::make_unique<Node>();
    n->kind = Kind::Unary;
    // A float child gets only the minus, since Evaluator::Unary works out ~ and ! on the integer
    // value from Wide.
    n->text = child->is_float ? "-" : (const char*[]){"-", "~", "!", "+"}[Pick(4)];
    n->is_float = child->is_float;
    n->a = std::move(child);
    return n;
  }

  // Wraps a float operand in an integer cast, so that 1.5 % 2 could become (int8)(1.5) % 2.
  // Integer operands pass through untouched.
  std::unique_ptr<Node> IntOnly(std::unique_ptr<Node> child) {
    if (!child->is_float) return child;
    auto n = std::make_unique<Node>();
    const CastRow& row = kCasts[Pick(7)];
    n->kind = Kind::Cast;
    n->text = row.words;
    n->cast = row.type;
    n->a = std::move(child);
    return n;
  }

  std::mt19937 rng_;
};

// Parenthesises each operand so that the tree alone fixes the grouping, not operator precedence.
// It also keeps a double minus apart: -(-(5)) cannot be read as a decrement.
std::string Render(const Node& n) {
  switch (n.kind) {
    case Kind::Literal: return n.text;
    case Kind::Cast: return "(" + n.text + ")(" + Render(*n.a) + ")";
    case Kind::Unary: return n.text + "(" + Render(*n.a) + ")";
    case Kind::Binary: return "(" + Render(*n.a) + " " + n.text + " " + Render(*n.b) + ")";
    case Kind::Ternary: return "(" + Render(*n.a) + " ? " + Render(*n.b) + " : " + Render(*n.c) + ")";
  }
  return "";
}

struct Outcome {
  Value value;
  bool divide_by_zero = false;
};

// The host's evaluation of the same tree.
class Evaluator {
 public:
  // Stays set once a zero divisor is met anywhere in the tree, so each tree needs a fresh
  // Evaluator.
  bool divide_by_zero = false;

  Value Eval(const Node& n) {
    switch (n.kind) {
      case Kind::Literal: return Literal(n.text);
      case Kind::Cast: return Cast(Eval(*n.a), n.cast);
      case Kind::Unary: return Unary(n.text, Eval(*n.a));
      case Kind::Binary: {
        // Both sides are evaluated before the operator is looked at, so 0 && (1 / 0) still counts
        // as a division by zero.
        const Value a = Eval(*n.a), b = Eval(*n.b);
        return Binary(n.text, a, b);
      }
      case Kind::Ternary: {
        // Both branches are evaluated for the same reason. The chosen one keeps its own type: 1 ?
        // 5 : 70000 is an int8 5.
        const Value c = Eval(*n.a), x = Eval(*n.b), y = Eval(*n.c);
        return c.bits != 0 ? x : y;
      }
    }
    return {};
  }

 private:
  static Value Literal(const std::string& text) {
    if (text.find_first_of(".e") != std::string::npos) return {TargetFloat(float(std::strtod(text.c_str(), nullptr))), kFloat};
    const uint64_t v = std::stoull(text);
    return {int32_t(uint32_t(v)), v < 0x100 ? uint16_t(8) : v < 0x10000 ? uint16_t(10) : uint16_t(12)};
  }

  static Value Cast(const Value& v, uint16_t t) {
    if (t == kFloat) return {TargetFloat(float(Real(v))), kFloat};
    return Cut(Wide(v), t);
  }

  static Value Unary(const std::string& op, const Value& v) {
    if (op == "+") return v;
    if (op == "-") {
      if (IsFloat(v.type)) return {TargetFloat(-HostFloat(v.bits)), kFloat};
      // Negation keeps the operand's size if the result fits its signed type, otherwise it takes
      // the smallest type that does: 5 gives -5 as type 9, 200 gives -200 as type 11, and -128
      // gives 128 as type 8.
      const int64_t negated = -Wide(v);
      const uint16_t same = SignedOf(v.type == kBit ? uint16_t(8) : v.type);
      const bool fits = Cut(negated, same).bits == negated;
      return {int32_t(uint32_t(negated)), fits ? same : TypeOfResult(negated)};
    }
    // The truth value keeps the operand's type, so !70000 is a 32-bit 0.
    if (op == "!") return {Wide(v) == 0 ? 1 : 0, v.type};
    return Cut(~Wide(v), v.type);
  }

  Value Binary(const std::string& op, Value a, Value b) {
    // A zero on the left is returned as it stands, type included: (int16)0 && 1 is an int16 0,
    // while the other outcomes are int8.
    if (op == "&&") return a.bits == 0 ? a : Value{b.bits != 0, 8};
    // A left constant that decides || gives the truth value 1, not itself.
    if (op == "||") return a.bits != 0 ? Value{1, 8} : Value{b.bits != 0, 8};
    // Shifts take their operands as unsigned, but for a left shift's left
    // operand: a negative constant shifted left is the shift of its full
    // value.
    const bool shift = op == "<<" || op == ">>";
    // Changing the type alone is enough, because Wide reads the bits again through it: a signed
    // int8 -1 becomes 255, and shifted right by 1 gives 127.
    if (op == ">>") a.type = UnsignedOf(a.type);
    if (shift) b.type = UnsignedOf(b.type);
    const bool arithmetic = op == "+" || op == "-" || op == "*" || op == "/";
    const bool compare = op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
    if ((IsFloat(a.type) || IsFloat(b.type)) && (arithmetic || compare)) return FloatBinary(op, a, b);
    const int64_t x = Wide(a), y = Wide(b);
    // Unsigned arithmetic wraps where signed would be undefined. 4294967295 squared passes the
    // signed 64-bit range, reads back as -8589934591 and so ends as signed int32 with bits 1.
    const uint64_t ux = uint64_t(x), uy = uint64_t(y);
    uint64_t r = 0;
    if (op == "+") r = ux + uy;
    else if (op == "-") r = ux - uy;
    else if (op == "*") r = ux * uy;
    else if (op == "/" || op == "%") {
      if (y == 0) {
        divide_by_zero = true;
        return {0, 8};
      }
      r = uint64_t(op == "/" ? x / y : x % y);
    } else if (op == "<<") r = y >= 64 ? 0 : ux << y;
    else if (op == ">>") r = y >= 64 ? 0 : ux >> y;
    else if (op == "&") r = ux & uy;
    else if (op == "|") r = ux | uy;
    else if (op == "^") r = ux ^ uy;
    else if (op == "<") r = x < y;
    else if (op == ">") r = x > y;
    else if (op == "<=") r = x <= y;
    else if (op == ">=") r = x >= y;
    else if (op == "==") r = x == y;
    else if (op == "!=") r = x != y;
    const int64_t result = int64_t(r);
    const unsigned size = std::max(SizeOf(a.type), SizeOf(b.type));
    uint16_t type = TypeOfResult(result);
    // Widens the result to the larger operand's size: int16 3 - 5 is -2 as type 11, but int8 200 +
    // 100 needs 16 bits and keeps type 10. Integer comparisons pass here too, so comparing two
    // int16 values gives an int16 truth value.
    if (SizeOf(type) <= size) type = result < 0 ? SignedOf(UnsignedOfSize(size)) : UnsignedOfSize(size);
    if (op == ">>") type = UnsignedOf(type);
    return {int32_t(uint32_t(r)), type};
  }

  Value FloatBinary(const std::string& op, const Value& a, const Value& b) {
    // Integers enter as exact doubles and rounding to single comes after the operation: 16777217 +
    // 0.25 gives 16777218, where rounding the integer first would give 16777216.
    const double x = Real(a), y = Real(b);
    if (op == "<") return {x < y, 8};
    if (op == ">") return {x > y, 8};
    if (op == "<=") return {x <= y, 8};
    if (op == ">=") return {x >= y, 8};
    if (op == "==") return {x == y, 8};
    if (op == "!=") return {x != y, 8};
    if (op == "/" && y == 0.0) {
      divide_by_zero = true;
      return {0, 8};
    }
    const double r = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y;
    return {TargetFloat(float(r)), kFloat};
  }
};

bool FitsFloat(const Node& n) {
  // Keeps float results inside the single range (no overflow to infinity).
  Evaluator e;
  const Value v = e.Eval(n);
  return !IsFloat(v.type) || std::abs(double(HostFloat(v.bits))) < 1e30;
}

TEST(ConstantFolding, RandomExpressionsAgreeWithTheHostBitForBit) {
  Install();
  Generator generator(20261213);
  std::vector<std::unique_ptr<Node>> trees;
  std::string source;
  while (trees.size() < 3000) {
    auto tree = generator.Make(4);
    // A rejected tree is dropped before its text is added, so statement n of the source stays tree
    // n of the list.
    if (!FitsFloat(*tree)) continue;
    source += Render(*tree) + ";\n";
    trees.push_back(std::move(tree));
  }
  int checked = 0, divisions = 0;
  // The callback reports no error even for an expected failure, so Compile writes no diagnostic;
  // it then skips to the semicolon, which keeps the indexes in step after a failed parse.
  Compile(source, [&](int index) {
    uint8_t status = STATUS_NO_ERROR;
    EXPR_RECORD record;
    PARSE_EXPRESSION_AS_TYPE(record, 0, status);
    const Node& tree = *trees.at(size_t(index));
    Evaluator host;
    const Value expected = host.Eval(tree);
    const std::string text = Render(tree);
    ++checked;
    if (host.divide_by_zero) {
      ++divisions;
      EXPECT_EQ(status, 54) << text;
      return STATUS_NO_ERROR;
    }
    EXPECT_EQ(status, STATUS_NO_ERROR) << text;
    EXPECT_TRUE(IS_PURE_CONST_EXPR(record)) << text;
    const OPERAND_RECORD& got = CURRENT_VALUE(record);
    EXPECT_EQ((Value{got.value, got.type}), expected)
        << text << "\n got " << got.value << ":" << got.type << " expected " << expected.bits << ":" << expected.type;
    return STATUS_NO_ERROR;
  });
  // Without this count, a compile that stopped early would pass with nothing compared. The next
  // check makes sure that the division path was reached.
  EXPECT_EQ(checked, 3000);
  EXPECT_GT(divisions, 0);
}

}  // namespace
