/*
 * Evaluates a C expression, given as text, against the symbol tables and the target's RAM.
 * EvaluateExpression puts a reader on the text and parses by recursive descent, from Assignment
 * through Conditional and Binary to Unary, Postfix and Primary, computing as it goes without
 * building a tree. Results travel as ValueRecords, which hold either a constant or the address of
 * an object; Read and Write touch the bytes when an operator needs them, and reach them through
 * RamSource. Syntax and type errors travel as ParseError numbers that go to WriteResult, while RAM
 * failures are WatchErrors that replace the result with a message.
 */
#include "watch_eval.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kx_float.h"

namespace watch {

// ---------------------------------------------------------------- RAM access

void RamSource::SetImage(uint8_t* ram, uint32_t size) {
  // Image and callback exclude each other, so setting one drops the other. The buffer is kept by
  // pointer, not copied, and has to outlive its use here.
  image_ = ram;
  imageSize_ = size;
  callback_ = nullptr;
  userData_ = nullptr;
}

void RamSource::SetCallback(TReadRamCallback callback, void* userData) {
  callback_ = callback;
  userData_ = userData;
  image_ = nullptr;
  imageSize_ = 0;
}

static std::string AddressFailure(uint32_t address) {
  char text[80];
  std::snprintf(text, sizeof text, "The address 0x%X is not within the valid range", address);
  return text;
}

// Returns a pointer rather than a value, because callers store through it as well as read. With
// neither source set it throws.
uint8_t* RamSource::Byte(uint32_t address) const {
  if (image_) {
    if (address >= imageSize_) throw WatchError(AddressFailure(address));
    return image_ + address;
  }
  if (callback_) {
    uint8_t* data = nullptr;
    // The callback takes a 16-bit address, so a higher one is refused here instead of being cut to
    // a wrong location.
    if (address > 0xFFFF || !callback_(userData_, uint16_t(address), 1, &data) || !data)
      throw WatchError("Error reading RAM from the Target Device.");
    return data;
  }
  throw WatchError("AccessRAM Internal Error.");
}

void RamSource::Copy(uint32_t from, uint32_t to, uint32_t count) const {
  if (image_) {
    if (count == 0) return;
    // Both ranges are checked before a byte moves, so a failed copy leaves the image as it was.
    // The sum is 64 bits wide because start + count could wrap in 32. The address reported is the
    // first one outside: with an image of 0x100 bytes, start 0xFE and count 4 name 0x100.
    for (uint32_t start : {from, to})
      if (uint64_t(start) + count > imageSize_) throw WatchError(AddressFailure(std::max(start, imageSize_)));
    // memmove, since source and target may overlap.
    std::memmove(image_ + to, image_ + from, count);
    return;
  }
  // Callback memory has no contiguous block to check or move, so bytes go one by one, and a
  // failure midway leaves the earlier ones written.
  for (uint32_t i = 0; i < count; ++i) *Byte(to + i) = *Byte(from + i);
}

// ------------------------------------------------------------- error texts

const char* ErrorText(int number) {
  // The numbers are those passed to Fail and those carried by error tokens; a number without its
  // own text gets the default sentence.
  switch (number) {
    case 1: return "Illegal C character in input file";
    case 2: return "Too many identifiers in program";
    case 3: return "Floating point numbers not supported";
    case 5: return "Character constant constructed incorrectly";
    case 6: return "String too long";
    case 8: return "Define syntax error";
    case 9: return "Macro identifier requires parameters";
    case 10: return "End of file while within define definition";
    case 11: return "Define expansion is too large";
    case 12: return "Undefined identifier";
    case 22: return "Bad expression syntax";
    case 25: return "End of source file reached without closing comment */ symbol";
    case 30: return "Expecting a ]";
    case 34: return "Unknown type";
    case 38: return "This type can not be qualified with this qualifier";
    case 45: return "Subscript out of range";
    case 49: return "Expecting LVALUE such as a variable name  or  * expression";
    case 51: return "A numeric expression must appear here";
    case 54: return "Expecting a variable";
    case 56: return "Element is not a member";
    case 57: return "Expecting a structure/union";
    case 58: return "Expecting a close paren";
    case 60: return "Expecting :";
    case 61: return "LVALUE required";
    case 64: return "Too many subscripts";
    case 65: return "Divide by zero";
    case 66: return "Previous identifier must be a pointer";
    case 117: return "Improper use of a function identifier";
    default: return "Error text not in file";
  }
}

namespace {

bool IsPointerType(uint32_t type) { return type >= kPointerType; }
// For bit types a code up to 7 is the width itself, and a larger code is the width plus 15: code 3
// is 3 bits, code 23 is 8.
int BitWidth(uint32_t type) { return type <= 7 ? int(type) : int(type) - 15; }
// Flipping the sign bit and then subtracting it spreads it upward. For 8 bits, 0xFE ^ 0x80 is 126,
// and 126 - 128 gives -2. Higher bits of the input are masked off first; bits must be at least 1.
int64_t SignExtend(uint64_t value, int bits) {
  if (bits >= 64) return int64_t(value);
  uint64_t sign = uint64_t(1) << (bits - 1);
  value &= (sign << 1) - 1;
  return int64_t((value ^ sign) - sign);
}

}  // namespace

// ------------------------------------------------------------------ values

int Evaluator::TypeBytes(uint32_t type) const {
  if (IsPointerType(type)) return symbols_.PointerBytes();
  return BasicTypeBytes(type);
}

// Wraps a result into the range of its type, as the target would: 300 becomes 44 in an unsigned
// byte, and 200 becomes -56 in a signed one. Types of 8 bytes or more return early because a shift
// by 64 is undefined.
int64_t Evaluator::CutToType(int64_t value, uint32_t type) const {
  int bytes = TypeBytes(type);
  if (bytes == 0) bytes = 1;
  if (bytes >= 8) return value;
  if (type == kTypeS8 || type == kTypeS16 || type == kTypeS32) return SignExtend(uint64_t(value), bytes * 8);
  return int64_t(uint64_t(value) & ((uint64_t(1) << (bytes * 8)) - 1));
}

// Assembles a pointer low byte first, so the bytes 34 12 give 0x1234. The size comes from the
// program's settings and is held to 1 to 4 bytes.
int64_t Evaluator::ReadPointer(uint32_t address) const {
  uint64_t value = 0;
  int bytes = std::clamp(symbols_.PointerBytes(), 1, 4);
  for (int i = 0; i < bytes; ++i) value |= uint64_t(*ram_.Byte(address + i)) << (8 * i);
  return int64_t(value);
}

// A constant already carries its value; for an object, value is the RAM address to fetch from.
// Floats come back as their raw bit pattern, which ToReal decodes.
int64_t Evaluator::Read(const ValueRecord& v) const {
  if (v.kind == kConstant) return v.value;
  uint32_t address = uint32_t(v.value);
  uint32_t type = v.type;
  if (IsBitType(type)) {
    int width = BitWidth(type);
    // Counts the bytes the field touches, which may be more than its width suggests: 3 bits at
    // position 6 need (6 + 3 + 7) / 8 = 2 bytes.
    int bytes = (v.bitPosition + width + 7) / 8;
    uint64_t raw = 0;
    for (int i = 0; i < bytes; ++i) raw |= uint64_t(*ram_.Byte(address + i)) << (8 * i);
    return int64_t((raw >> v.bitPosition) & ((uint64_t(1) << width) - 1));
  }
  int bytes = TypeBytes(type);
  // These type codes take their byte count from here instead of from TypeBytes.
  if (type == 15) bytes = 3;
  if (type == 16 || type == 18) bytes = 6;
  bytes = std::clamp(bytes, 1, 8);
  uint64_t raw = 0;
  for (int i = 0; i < bytes; ++i) raw |= uint64_t(*ram_.Byte(address + i)) << (8 * i);
  switch (type) {
    case kTypeS8: return SignExtend(raw, 8);
    case kTypeS16: return SignExtend(raw, 16);
    case kTypeS32: return SignExtend(raw, 32);
    case kTypeS48: return SignExtend(raw, 48);
    default: return int64_t(raw);
  }
}

// Expects an object, since value is used as an address without looking at kind; Store and IncDec
// check that before calling.
void Evaluator::Write(const ValueRecord& v, int64_t value) const {
  uint32_t address = uint32_t(v.value);
  if (IsBitType(v.type)) {
    int width = BitWidth(v.type);
    int bytes = (v.bitPosition + width + 7) / 8;
    // Bits outside the mask are read back and kept, so neighbours sharing the byte survive. A
    // 3-bit field at position 2 has mask 0x1C.
    uint64_t mask = ((uint64_t(1) << width) - 1) << v.bitPosition;
    for (int i = 0; i < bytes; ++i) {
      uint8_t* b = ram_.Byte(address + i);
      uint8_t m = uint8_t(mask >> (8 * i));
      *b = uint8_t((*b & ~m) | ((uint64_t(value) << v.bitPosition) >> (8 * i) & m));
    }
    return;
  }
  int bytes = std::clamp(TypeBytes(v.type), 1, 8);
  for (int i = 0; i < bytes; ++i) *ram_.Byte(address + i) = uint8_t(uint64_t(value) >> (8 * i));
}

// Takes the pattern Read returned, not a number. Family 6 holds 32-bit floats in the host's own
// format; the other families need the MCHP conversion. Integers convert as signed or unsigned
// according to their type.
double Evaluator::ToReal(const ValueRecord& v, int64_t value) const {
  switch (v.type) {
    case kTypeFloat32:
      return symbols_.FloatFamily() == 6 ? double(std::bit_cast<float>(uint32_t(value)))
                                          : kx::MCHP_FLOAT32_TO_REAL(uint32_t(value));
    case kTypeFloat48: return kx::MCHP_FLOAT48_TO_REAL(uint32_t(value), uint16_t(uint64_t(value) >> 32));
    case kTypeFloat64: return kx::FLOAT64_TO_REAL(uint32_t(value), uint32_t(uint64_t(value) >> 32));
    default: return IsSignedType(v.type) ? double(value) : double(uint64_t(value));
  }
}

// The result is a 32-bit float in the target's encoding whatever the operands were, so arithmetic
// on wider floats also ends in this type.
ValueRecord Evaluator::FromReal(double real) const {
  ValueRecord r;
  r.type = kTypeFloat32;
  r.value = Reader::ToTargetFloat(real, symbols_.FloatFamily());
  return r;
}

// A pointer code is kPointerType plus the code of its target. Structures, and targets with a code
// above 15, share kPointerType + 15, and the real structure is then found through the record's
// symbol.
uint32_t Evaluator::TypeCodeOf(uint32_t symbol, bool pointer) const {
  uint32_t base = symbols_.BaseTypeCode(symbol);
  const SymbolEntry* final = symbols_.Entry(symbols_.FinalTypeEntry(symbol));
  bool structure = final && (final->kind == kKindStruct || final->kind == kKindUnion);
  if (structure) base = kTypeStruct;
  if (!pointer) return base;
  if (structure || base > 15) return kPointerType + 15;
  return kPointerType + base;
}

// Follows the chain of type entries from the symbol, collecting the pointer flag and the
// dimensions on the way, then sets the type code once the whole chain is known.
void Evaluator::Describe(ValueRecord& v, uint32_t symbol) const {
  v.symbol = symbol;
  v.dimCount = 0;
  v.indexed = 0;
  v.pointer = false;
  uint32_t n = symbol;
  // A chain cannot be longer than the table, so this limit ends the walk even if entries refer to
  // each other in a circle.
  for (uint32_t steps = 0; steps <= symbols_.LastEntry(); ++steps) {
    const SymbolEntry* e = symbols_.Entry(n);
    if (!e) break;
    if (e->flags & kFlagPointer) v.pointer = true;
    if ((e->flags & kFlagArray) && v.dimCount == 0) {
      // The first array entry on the chain supplies the dimensions. Its further ones sit in the
      // entries directly after it, and no more than five are kept.
      v.dims[v.dimCount++] = e->dimension;
      for (uint32_t d = n + 1; symbols_.Entry(d) && symbols_.Entry(d)->kind == kKindDimension; ++d)
        if (v.dimCount < 5) v.dims[v.dimCount++] = symbols_.Entry(d)->dimension;
    }
    // Values up to 32 are basic type codes and end the chain; larger ones are the number of the
    // next entry.
    if (e->type <= 32) break;
    n = e->type;
  }
  const SymbolEntry* final = symbols_.Entry(symbols_.FinalTypeEntry(symbol));
  v.structure = final && (final->kind == kKindStruct || final->kind == kKindUnion);
  v.type = TypeCodeOf(symbol, v.pointer);
}

// Gives the distance between neighbouring elements for pointer steps, such as 2 for a pointer to a
// 16-bit type. It never returns 0, so a step moves the pointer even when the target's size is
// unknown.
int Evaluator::PointedSize(const ValueRecord& v) const {
  uint32_t target = v.type - kPointerType;
  uint32_t structure = StructEntry(v);
  int bytes = target == 15 ? (structure ? symbols_.SizeInBits(structure) / 8 : 1) : BasicTypeBytes(target);
  return std::max(1, bytes);
}

// Returns 0 both for a record without a symbol and for one whose final type is no structure or
// union, so callers can use it as a test.
uint32_t Evaluator::StructEntry(const ValueRecord& v) const {
  if (v.symbol == 0) return 0;
  uint32_t final = symbols_.FinalTypeEntry(v.symbol);
  const SymbolEntry* e = symbols_.Entry(final);
  return e && (e->kind == kKindStruct || e->kind == kKindUnion) ? final : 0;
}

// ------------------------------------------------------------------ parser

void Evaluator::Advance() {
  // Errors found by the reader arrive as tokens and are raised here, so the parse functions need
  // not look for them. Fail does not return; the code after its calls relies on that.
  reader_->Next();
  if (Kind() == Tok::Error) Fail(reader_->Current().error);
}

// The reader lives on this stack frame and reader_ borrows it, so the parse functions work only
// while this call runs. Both handlers lead on to the line that resets the pointer.
void Evaluator::EvaluateExpression(const std::string& text) {
  Reader reader(symbols_, text);
  reader_ = &reader;
  specifier_.clear();
  try {
    ValueRecord v;
    int error = kNoError;
    try {
      // Loads the first token; the parse functions expect the current token to be the first one of
      // their own part.
      Advance();
      v = Assignment();
      if (Kind() == Tok::Comma) {
        // A comma at the top level ends the expression and starts the format specifier, which is
        // taken as raw text with the blanks around it trimmed: "x, d " leaves "d".
        std::string rest = reader.RawRest().substr(1);
        size_t b = rest.find_first_not_of(" \t");
        size_t e = rest.find_last_not_of(" \t\r\n");
        specifier_ = b == std::string::npos ? "" : rest.substr(b, e - b + 1);
      } else if (Kind() != Tok::End) {
        Fail(22);
      }
    } catch (const ParseError& e) {
      error = e.number;
    }
    // Inside the outer try because fetching the value to show can itself fail on RAM. After a
    // parse error in the expression, v is still a default record.
    WriteResult(v, error);
  } catch (const WatchError& e) {
    out_.Append(std::string("ERROR : ") + e.what());
  }
  reader_ = nullptr;
}

// Tok::End stands for "not a compound assignment".
static Tok CompoundBase(Tok t) {
  switch (t) {
    case Tok::MulAssign: return Tok::Star;
    case Tok::DivAssign: return Tok::Slash;
    case Tok::ModAssign: return Tok::Percent;
    case Tok::AddAssign: return Tok::Plus;
    case Tok::SubAssign: return Tok::Minus;
    case Tok::ShlAssign: return Tok::Shl;
    case Tok::ShrAssign: return Tok::Shr;
    case Tok::AndAssign: return Tok::Amp;
    case Tok::XorAssign: return Tok::Caret;
    case Tok::OrAssign: return Tok::Pipe;
    default: return Tok::End;
  }
}

// Recursion on the right side makes assignment group from the right. In a = b = 300 with b an
// unsigned byte, b is stored first, and a then gets 44, the value read back from b.
ValueRecord Evaluator::Assignment() {
  ValueRecord left = Conditional();
  Tok op = Kind();
  if (op != Tok::Assign && CompoundBase(op) == Tok::End) return left;
  if (left.kind != kObject) Fail(61);
  Advance();
  ValueRecord right = Assignment();
  if (op != Tok::Assign) right = Apply(CompoundBase(op), left, right);
  return Store(left, right);
}

// Starts the binary operators at level 3, the loosest, so a condition may contain any of them
// unbracketed.
ValueRecord Evaluator::Conditional() {
  ValueRecord condition = Binary(3);
  if (Kind() != Tok::Question) return condition;
  Advance();
  ValueRecord whenTrue = Conditional();
  if (Kind() != Tok::Colon) Fail(60);
  Advance();
  ValueRecord whenFalse = Conditional();
  // The chosen record is passed on as it is, so an object stays an object with its address.
  return Read(condition) != 0 ? whenTrue : whenFalse;
}

// A higher level binds tighter: || is 3 and the multiplying operators are 12.
static bool OperatorAtLevel(Tok t, int level) {
  switch (level) {
    case 3: return t == Tok::OrOr;
    case 4: return t == Tok::AndAnd;
    case 5: return t == Tok::Pipe;
    case 6: return t == Tok::Caret;
    case 7: return t == Tok::Amp;
    case 8: return t == Tok::Equal || t == Tok::NotEqual;
    case 9: return t == Tok::Less || t == Tok::Greater || t == Tok::LessEq || t == Tok::GreaterEq;
    case 10: return t == Tok::Shl || t == Tok::Shr;
    case 11: return t == Tok::Plus || t == Tok::Minus;
    case 12: return t == Tok::Star || t == Tok::Slash || t == Tok::Percent;
    default: return false;
  }
}

// Operands are parsed one level tighter than the operator, and the loop folds to the left. 10 - 4
// - 3 becomes 6 - 3, and in 2 + 3 * 4 the right operand of + comes back as 12.
ValueRecord Evaluator::Binary(int level) {
  if (level > 12) return Unary();
  ValueRecord left = Binary(level + 1);
  while (OperatorAtLevel(Kind(), level)) {
    Tok op = Kind();
    Advance();
    ValueRecord right = Binary(level + 1);
    left = Apply(op, left, right);
  }
  return left;
}

ValueRecord Evaluator::Apply(Tok op, const ValueRecord& left, const ValueRecord& right) {
  int64_t a = Read(left), b = Read(right);
  bool isComparison = op == Tok::Less || op == Tok::Greater || op == Tok::LessEq || op == Tok::GreaterEq ||
                      op == Tok::Equal || op == Tok::NotEqual;
  // One float operand moves the whole operation to floating point. Comparisons give 0 or 1 as an
  // unsigned byte, and operators without a case here, such as % and the shifts, report error 3.
  if (IsFloatType(left.type) || IsFloatType(right.type)) {
    double x = ToReal(left, a), y = ToReal(right, b);
    ValueRecord flag;
    flag.type = kTypeU8;
    switch (op) {
      case Tok::Star: return FromReal(x * y);
      case Tok::Plus: return FromReal(x + y);
      case Tok::Minus: return FromReal(x - y);
      case Tok::Slash:
        if (y == 0) Fail(65);
        return FromReal(x / y);
      case Tok::Less: flag.value = x < y; return flag;
      case Tok::Greater: flag.value = x > y; return flag;
      case Tok::LessEq: flag.value = x <= y; return flag;
      case Tok::GreaterEq: flag.value = x >= y; return flag;
      case Tok::Equal: flag.value = x == y; return flag;
      case Tok::NotEqual: flag.value = x != y; return flag;
      default: Fail(3);
    }
  }
  // Sums, differences and products are formed unsigned because signed overflow is undefined in
  // C++; the low bits are the same.
  uint64_t ua = uint64_t(a), ub = uint64_t(b);
  int64_t r = 0;
  switch (op) {
    case Tok::Star: r = int64_t(ua * ub); break;
    case Tok::Plus: r = int64_t(ua + ub); break;
    case Tok::Minus: r = int64_t(ua - ub); break;
    case Tok::Slash:
      if (b == 0) Fail(65);
      // Dividing the smallest 64-bit number by -1 would overflow, so -1 is handled as a negation.
      // The remainder below avoids the same case.
      r = b == -1 ? int64_t(0 - ua) : a / b;
      break;
    case Tok::Percent:
      if (b == 0) Fail(65);
      r = b == -1 ? 0 : a % b;
      break;
    // Shifting by 64 or more is undefined, so it gives 0 here. A negative count becomes a huge
    // unsigned one and takes the same path.
    case Tok::Shr: r = ub >= 64 ? 0 : int64_t(ua >> ub); break;
    case Tok::Shl: r = ub >= 64 ? 0 : int64_t(ua << ub); break;
    case Tok::Less: r = a < b; break;
    case Tok::Greater: r = a > b; break;
    case Tok::LessEq: r = a <= b; break;
    case Tok::GreaterEq: r = a >= b; break;
    case Tok::Equal: r = a == b; break;
    case Tok::NotEqual: r = a != b; break;
    case Tok::Amp: r = a & b; break;
    case Tok::Caret: r = a ^ b; break;
    case Tok::Pipe: r = a | b; break;
    case Tok::AndAnd: r = a != 0 && b != 0; break;
    case Tok::OrOr: r = a != 0 || b != 0; break;
    default: Fail(22);
  }
  ValueRecord result;
  // The operand with the higher type code sets the result type. Two unsigned bytes, 200 and 100,
  // add up to 300 and are then cut to 44.
  result.type = std::max(left.type, right.type);
  if (isComparison) result.type = std::max<uint32_t>(std::min(result.type, kTypeS32), kTypeU8);
  // Pointer arithmetic keeps the left record, so its symbol and target type are still there for a
  // following * or ->. It becomes a constant because the new address is a computed value, not
  // something stored in RAM.
  if ((op == Tok::Plus || op == Tok::Minus) && IsPointerType(left.type)) {
    result = left;
    result.kind = kConstant;
  }
  result.value = CutToType(r, result.type);
  return result;
}

// Structures are copied as bytes, other values are converted to the target's type first. The
// target record is returned, so an outer assignment reads what was really stored.
ValueRecord Evaluator::Store(const ValueRecord& target, const ValueRecord& source) {
  if (target.kind != kObject) Fail(61);
  bool targetStruct = target.structure && !target.pointer;
  bool sourceStruct = source.structure && !source.pointer && source.kind != kConstant;
  if (targetStruct || sourceStruct) {
    uint32_t targetBytes = uint32_t(symbols_.SizeInBits(target.symbol) + 7) / 8;
    if (source.kind != kConstant) {
      uint32_t sourceBytes = uint32_t(symbols_.SizeInBits(source.symbol) + 7) / 8;
      // With unequal sizes the smaller one counts, so the copy neither reads past the source nor
      // writes past the target.
      ram_.Copy(uint32_t(source.value), uint32_t(target.value), std::min(targetBytes, sourceBytes));
    } else {
      // A constant fills the structure from its low byte, with zeros after the fourth: 0x12345
      // into six bytes gives 45 23 01 00 00 00.
      for (uint32_t i = 0; i < targetBytes; ++i)
        *ram_.Byte(uint32_t(target.value) + i) = i < 4 ? uint8_t(uint64_t(source.value) >> (8 * i)) : 0;
    }
    return target;
  }
  int64_t value = Read(source);
  bool targetFloat = IsFloatType(target.type), sourceFloat = IsFloatType(source.type);
  if (targetFloat && !sourceFloat) {
    value = FromReal(ToReal(source, value)).value;
  } else if (!targetFloat && sourceFloat) {
    // Rounds to the nearest integer, halves away from zero, where C would cut off the fraction:
    // 2.5 stores 3.
    value = int64_t(std::llround(ToReal(source, value)));
  } else if (targetFloat && sourceFloat && target.type != source.type) {
    value = FromReal(ToReal(source, value)).value;
  }
  Write(target, value);
  return target;
}

// Pointers move by the size of what they point to, other values by one. The prefix form returns
// the object itself, the postfix form a constant with the value read before the write. Constants
// and unindexed arrays are refused with error 49.
ValueRecord Evaluator::IncDec(ValueRecord v, int delta, bool prefix) {
  if (v.kind != kObject) Fail(49);
  int64_t old = Read(v);
  int64_t changed;
  if (IsFloatType(v.type)) {
    changed = FromReal(ToReal(v, old) + delta).value;
  } else {
    int step = IsPointerType(v.type) ? PointedSize(v) : 1;
    changed = old + int64_t(delta) * step;
  }
  Write(v, changed);
  if (prefix) return v;
  ValueRecord result = v;
  result.kind = kConstant;
  result.value = old;
  return result;
}

ValueRecord Evaluator::Unary() {
  // Every nesting passes here; a text nested deeper than any watch needs is
  // refused before it exhausts the stack.
  struct Depth {
    // The destructor undoes the count on exceptions too, so a failed expression does not leave the
    // next one with less depth.
    int& n;
    explicit Depth(int& d) : n(++d) {}
    ~Depth() { --n; }
  } depth(depth_);
  if (depth_ > kMaxNesting) Fail(22);
  Tok t = Kind();
  switch (t) {
    case Tok::KwSizeof:
      Advance();
      return Sizeof();
    case Tok::Star: {
      Advance();
      ValueRecord v = Unary();
      int bits = std::clamp(symbols_.PointerBits(), 1, 32);
      // Keeps the address within the pointer width: with 8-bit pointers 0x123 becomes 0x23.
      int64_t address = int64_t(uint64_t(Read(v)) & ((uint64_t(1) << bits) - 1));
      ValueRecord r = v;
      r.kind = kObject;
      r.value = address;
      r.bitPosition = 0;
      // An operand that is no pointer keeps its type and its value serves as the address, so *0x20
      // reads the 16-bit value at 0x20, the type of a small literal.
      if (IsPointerType(v.type)) {
        r.type = v.type == kPointerType + 15 ? kTypeStruct : v.type - kPointerType;
        r.pointer = false;
      }
      r.dimCount = r.indexed = 0;
      // Marks that the record no longer stands for its symbol's own storage. Member then skips the
      // symbol's indirection, and Sizeof goes by the type.
      r.memberTaken = true;
      return r;
    }
    case Tok::Minus: {
      Advance();
      ValueRecord v = Unary();
      int64_t value = Read(v);
      if (IsFloatType(v.type)) return FromReal(-ToReal(v, value));
      ValueRecord r;
      int bytes = TypeBytes(v.type);
      // Negation moves to the signed type of the same size, so that -5 is not taken for a large
      // unsigned number.
      r.type = bytes == 1 ? kTypeS8 : bytes == 2 ? kTypeS16 : bytes == 4 ? kTypeS32 : v.type;
      r.value = int64_t(0 - uint64_t(value));
      return r;
    }
    case Tok::Amp: {
      Advance();
      ValueRecord v = Unary();
      // An unindexed array is accepted here as well, since it has an address even though it cannot
      // be assigned.
      if (v.kind != kObject && v.kind != kArrayObject) Fail(61);
      ValueRecord r = v;
      r.kind = kConstant;
      r.type = IsPointerType(v.type) || v.type >= kTypeStruct || v.structure ? kPointerType + 15
                                                                              : kPointerType + v.type;
      r.pointer = true;
      r.dimCount = r.indexed = 0;
      return r;
    }
    case Tok::Not:
    case Tok::Tilde: {
      Advance();
      ValueRecord v = Unary();
      if (IsFloatType(v.type)) Fail(3);
      int64_t value = Read(v);
      ValueRecord r;
      if (t == Tok::Not) {
        r.value = value == 0;
        return r;
      }
      r.type = v.type;
      int bytes = TypeBytes(v.type);
      // Flips only the bits of a one- or two-byte type, so ~5 as a 16-bit value is 0xFFFA with no
      // ones above it.
      r.value = bytes == 1 ? (value ^ 0xFF) : bytes == 2 ? (value ^ 0xFFFF) : ~value;
      return r;
    }
    case Tok::Plus:
      Advance();
      return Unary();
    case Tok::Inc:
    case Tok::Dec: {
      Advance();
      ValueRecord v = Unary();
      return IncDec(v, t == Tok::Inc ? 1 : -1, true);
    }
    default:
      break;
  }
  ValueRecord v;
  if (Kind() == Tok::LParen) {
    Advance();
    // After "(" a type name means a cast and anything else a bracketed expression. A cast applies
    // to the next unary operand alone, so in (char)a + b the b is left as it is.
    if (StartsTypeName()) {
      bool pointer = false;
      uint32_t typeSymbol = 0;
      uint32_t code = ParseTypeName(pointer, typeSymbol);
      if (Kind() != Tok::RParen) Fail(58);
      Advance();
      return Cast(Unary(), code, pointer, typeSymbol);
    }
    v = Assignment();
    if (Kind() != Tok::RParen) Fail(58);
    Advance();
    // Lets an index or member follow the bracket, as in (*p).x.
    v = Postfix(v);
  } else {
    v = Postfix(Primary());
  }
  if (Kind() == Tok::Inc || Kind() == Tok::Dec) {
    int delta = Kind() == Tok::Inc ? 1 : -1;
    Advance();
    return IncDec(v, delta, false);
  }
  return v;
}

bool Evaluator::StartsTypeName() {
  switch (Kind()) {
    case Tok::KwInt8: case Tok::KwInt16: case Tok::KwInt1: case Tok::KwInt32: case Tok::KwChar:
    case Tok::KwFloat: case Tok::KwDouble: case Tok::KwStruct: case Tok::KwUnion: case Tok::KwUnsigned:
    case Tok::KwSigned: case Tok::KwEnum: case Tok::KwVoid:
      return true;
    // An identifier counts as a type when the symbol found for it is a named type, not a variable.
    case Tok::Ident: {
      uint32_t s = symbols_.FindSymbol(reader_->Current().ident, 0, false);
      const SymbolEntry* e = symbols_.Entry(s);
      return e && e->kind == kKindType;
    }
    default:
      return false;
  }
}

// Reads a type name up to (not including) the closing ")"; returns a basic
// code, or the symbol of a named type (also given in typeSymbol).
uint32_t Evaluator::ParseTypeName(bool& pointer, uint32_t& typeSymbol) {
  Tok t = Kind();
  uint32_t code = 0;
  bool sized = false;  // long, int16, short, int1, int32: "int" may follow
  if (t == Tok::KwUnsigned || t == Tok::KwSigned) {
    bool isSigned = t == Tok::KwSigned;
    Advance();
    Tok next = Kind();
    // A bare "signed" or "unsigned" means the 8-bit type. The token after it belongs to the caller
    // or to the pointer check below, so it is not consumed.
    if (next == Tok::RParen || next == Tok::Star) {
      code = isSigned ? kTypeS8 : kTypeU8;
    } else {
      switch (next) {
        case Tok::KwInt8: code = kTypeU8; break;
        case Tok::KwInt16: code = kTypeU16; sized = true; break;
        case Tok::KwInt32: code = kTypeU32; sized = true; break;
        case Tok::KwInt1:
          if (isSigned) Fail(38);
          code = kTypeBit;
          sized = true;
          break;
        default: Fail(38);
      }
      // Relies on each signed code being one above its unsigned partner. The 1-bit type has no
      // such partner, which is why signed was refused for it above.
      if (isSigned) ++code;
      Advance();
    }
  } else {
    switch (t) {
      case Tok::KwChar: code = kTypeU8; break;
      case Tok::KwInt8: code = kTypeU8; break;
      case Tok::KwInt16: code = kTypeU16; sized = true; break;
      case Tok::KwInt1: code = kTypeBit; sized = true; break;
      case Tok::KwInt32: code = kTypeU32; sized = true; break;
      case Tok::KwFloat: code = kTypeFloat32; break;
      case Tok::KwDouble: Fail(3);
      case Tok::Ident:
        typeSymbol = symbols_.FindSymbol(reader_->Current().ident, 0, false);
        code = typeSymbol;
        break;
      default: Fail(34);
    }
    Advance();
  }
  if (sized) {
    if (Kind() == Tok::KwInt8) Advance();
    else if (Kind() != Tok::Star && Kind() != Tok::RParen) Fail(38);
  }
  // Takes a single star. A second one stays as the current token, and the caller's check for ")"
  // rejects it with error 58.
  if (Kind() == Tok::Star) {
    pointer = true;
    Advance();
  }
  return code;
}

// A pointer cast reads nothing and merely relabels the record, so an object stays at its address.
// Other casts read the value and put the converted number into a new record.
ValueRecord Evaluator::Cast(ValueRecord v, uint32_t code, bool pointer, uint32_t typeSymbol) {
  uint32_t base = typeSymbol ? TypeCodeOf(typeSymbol, false) : code;
  if (pointer) {
    v.type = base >= kTypeStruct || base > 15 ? kPointerType + 15 : kPointerType + base;
    v.pointer = true;
    v.dimCount = v.indexed = 0;
    // With a named type its symbol replaces the old one, so that -> finds members of the new
    // structure.
    if (typeSymbol) {
      v.symbol = typeSymbol;
      v.structure = StructEntry(v) != 0;
    }
    return v;
  }
  int64_t value = Read(v);
  ValueRecord r;
  r.type = base;
  if (typeSymbol) {
    r.symbol = typeSymbol;
    r.structure = StructEntry(r) != 0;
  }
  bool fromFloat = IsFloatType(v.type), toFloat = IsFloatType(base);
  if (fromFloat && toFloat) {
    // The same float type keeps its bits, which avoids a round trip through double and the
    // narrowing to 32 bits.
    r.value = base == v.type ? value : FromReal(ToReal(v, value)).value;
    return r;
  }
  if (toFloat) {
    r.value = FromReal(ToReal(v, value)).value;
    return r;
  }
  if (fromFloat) value = int64_t(std::llround(ToReal(v, value)));
  // Bit types of 1 to 7 bits keep just their low bits: 9 cast to 3 bits gives 1.
  if (base >= 1 && base <= 7) r.value = value & ((int64_t(1) << base) - 1);
  else r.value = CutToType(value, base);
  return r;
}

// Tries a type name first, then a symbol that names a type or structure, and last an expression.
// The expression is really evaluated, since its type is known only from the resulting record.
ValueRecord Evaluator::Sizeof() {
  ValueRecord r;
  auto bytesOfSymbol = [&](uint32_t s) { return (symbols_.SizeInBits(s) + 7) / 8; };
  int64_t size = 0;
  bool paren = Kind() == Tok::LParen;
  if (paren) Advance();
  if (paren && StartsTypeName()) {
    bool pointer = false;
    uint32_t typeSymbol = 0;
    uint32_t code = ParseTypeName(pointer, typeSymbol);
    size = pointer ? symbols_.PointerBytes() : typeSymbol ? bytesOfSymbol(typeSymbol) : (BasicTypeBits(code) + 7) / 8;
  } else {
    uint32_t s = Kind() == Tok::Ident ? symbols_.FindSymbol(reader_->Current().ident, 0, true) : 0;
    const SymbolEntry* e = symbols_.Entry(s);
    if (e && (e->kind == kKindType || e->kind == kKindStruct || e->kind == kKindUnion)) {
      size = bytesOfSymbol(s);
      Advance();
    } else {
      // Without brackets a unary operand is taken, so sizeof a + 1 adds 1 to the size of a.
      ValueRecord v = paren ? Postfix(Assignment()) : Unary();
      if (v.symbol && v.kind != kConstant) {
        int64_t bits = symbols_.SizeInBits(v.symbol);
        // Each index used divides the array's size by that dimension. A 16-bit array [4][3] has
        // 192 bits, so one index leaves 48, or 6 bytes. Dereferenced and member values without
        // dimensions get their size from the type below instead.
        for (int i = 0; i < v.indexed && i < v.dimCount; ++i)
          if (v.dims[i]) bits /= v.dims[i];
        if (IsPointerType(v.type) && v.dimCount == 0) bits = symbols_.PointerBits();
        if (v.memberTaken && v.dimCount == 0 && !v.structure) bits = std::max(1, TypeBytes(v.type)) * 8;
        size = (bits + 7) / 8;
      } else {
        size = std::max(1, TypeBytes(v.type));
      }
    }
  }
  if (paren) {
    if (Kind() != Tok::RParen) Fail(58);
    Advance();
  }
  r.value = size;
  r.type = size < 256 ? kTypeU8 : kTypeU16;
  return r;
}

ValueRecord Evaluator::Primary() {
  const Token& token = reader_->Current();
  ValueRecord v;
  switch (token.kind) {
    case Tok::Ident: {
      uint32_t s = symbols_.FindSymbol(token.ident, 0, true);
      if (s == 0) Fail(12);
      Advance();
      const SymbolEntry* e = symbols_.Entry(s);
      // Advance has run, so Kind is the token after the name; a "(" there would be a call, which
      // cannot be evaluated.
      if (Kind() == Tok::LParen || e->kind == kKindFunction) Fail(117);
      if (e->kind != kKindVariable && e->kind != kKindParameter && e->kind != kKindEnumerator) Fail(54);
      return NameValue(s);
    }
    case Tok::Int:
      // The size of the literal picks its type: 65535 is 16 bits wide, 65536 is 32.
      v.type = token.value < 65536 ? kTypeU16 : kTypeU32;
      v.value = int64_t(token.value);
      Advance();
      return v;
    case Tok::Float:
      v.type = kTypeFloat32;
      v.value = int64_t(token.value);
      Advance();
      return v;
    case Tok::String:
      Fail(6);
    default:
      Fail(51);
  }
}

// Turns a symbol into a record without touching RAM. An array becomes kArrayObject, which has an
// address but cannot be assigned or incremented until it is fully indexed.
ValueRecord Evaluator::NameValue(uint32_t symbol) {
  const SymbolEntry* e = symbols_.Entry(symbol);
  ValueRecord v;
  Describe(v, symbol);
  if (e->kind == kKindEnumerator) {
    v.kind = kConstant;
    // An enumerator keeps its value in the address field as 16 bits, and the cast brings back the
    // sign: 0xFFFF is -1.
    v.value = int16_t(e->address);
    if (IsPointerType(v.type) || v.type == 0 || v.type == kTypeStruct) v.type = kTypeS16;
    return v;
  }
  v.kind = v.dimCount > 0 ? kArrayObject : kObject;
  v.value = e->address;
  if (IsBitType(v.type) && v.type <= 7) {
    // For bit variables the address field counts bits: 35 is bit 3 of byte 4.
    v.value = e->address / 8;
    v.bitPosition = e->address % 8;
  }
  return v;
}

// Applies suffixes from left to right until none follows, so a[1].b->c passes through here three
// times. A bit member ends the chain early, as it has no parts.
ValueRecord Evaluator::Postfix(ValueRecord v) {
  for (;;) {
    if (IsBitType(v.type) && v.memberTaken) return v;
    switch (Kind()) {
      case Tok::LBracket: v = Index(v); break;
      case Tok::Dot: v = Member(v, false); break;
      case Tok::Arrow: v = Member(v, true); break;
      default: return v;
    }
  }
}

ValueRecord Evaluator::Index(ValueRecord v) {
  Advance();
  ValueRecord index = Assignment();
  if (Kind() != Tok::RBracket) Fail(30);
  Advance();
  int64_t i = Read(index);
  if (v.dimCount > 0) {
    if (v.indexed >= v.dimCount) Fail(64);
    int dim = v.dims[v.indexed];
    // Only a constant subscript is checked against the dimension; one read from RAM is used as it
    // stands.
    if (index.kind == kConstant && (i < 0 || i >= dim)) Fail(45);
    ++v.indexed;
    // Dividing the whole size by the dimensions used so far gives this step. For a 16-bit array
    // [4][3], 192 bits, a[1] moves 192 / 4 / 8 = 6 bytes and a following [2] moves 2 * 2 more, 10
    // in total.
    int64_t product = 1;
    for (int d = 0; d < v.indexed; ++d) product *= std::max(1, v.dims[d]);
    int64_t step = symbols_.SizeInBits(v.symbol) / product / 8;
    v.value += i * step;
    v.kind = v.indexed < v.dimCount ? kArrayObject : kObject;
    return v;
  }
  if (IsPointerType(v.type)) {
    uint32_t target = v.type == kPointerType + 15 ? kTypeStruct : v.type - kPointerType;
    int step = PointedSize(v);
    // The pointer's own value is read first, then moved by whole elements, so the result is an
    // object in the memory pointed to.
    v.value = Read(v) + i * step;
    v.type = target;
    v.pointer = false;
    v.kind = kObject;
    v.memberTaken = true;
    return v;
  }
  // A plain object is treated as the first of a row of its own type: x[2] on a 16-bit x lies 4
  // bytes further on.
  v.value += i * std::max(1, TypeBytes(v.type));
  v.kind = kObject;
  return v;
}

// Works out where the structure starts, then adds the member's offset. The order of the checks
// decides which error is shown when several apply.
ValueRecord Evaluator::Member(ValueRecord v, bool arrow) {
  Advance();
  if (Kind() != Tok::Ident) Fail(22);
  uint16_t name = reader_->Current().ident;
  if (v.symbol == 0) Fail(12);
  uint32_t structure = StructEntry(v);
  if (arrow && !v.pointer) Fail(66);
  if (!arrow && v.pointer) Fail(56);
  if (structure == 0) Fail(57);
  // An array of structures has to be fully indexed before a member can be taken.
  if (v.dimCount > v.indexed) Fail(56);
  int64_t address = v.value;
  const SymbolEntry* own = symbols_.Entry(v.symbol);
  if (arrow) {
    // A constant pointer, such as the result of & or of pointer arithmetic, is already the
    // address; a pointer variable has to be read from RAM.
    address = v.kind == kConstant ? v.value : ReadPointer(uint32_t(v.value));
  } else if (own && (own->flags & kFlagIndirect) && !v.memberTaken && v.kind != kConstant) {
    // A symbol flagged as indirect stores the structure's address rather than the structure, so
    // "." follows it too. memberTaken stops this from happening again further down the chain.
    address = ReadPointer(uint32_t(v.value));
  }
  uint32_t member = symbols_.FindSymbol(name, structure, false);
  if (member == 0) Fail(56);
  Advance();
  const SymbolEntry* m = symbols_.Entry(member);
  ValueRecord r;
  Describe(r, member);
  r.memberTaken = true;
  // Member offsets count bits: 19 means byte 2, bit 3.
  r.value = address + m->address / 8;
  r.bitPosition = m->address % 8;
  r.kind = r.dimCount > 0 ? kArrayObject : kObject;
  return r;
}

}  // namespace watch
