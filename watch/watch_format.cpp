// The text of an evaluated watch expression: numbers in the form chosen by
// the type or the format specifier, characters, strings from target RAM,
// arrays, structures and enumerators.
#include <algorithm>
#include <bit>
#include <cstdio>

#include "kx_float.h"
#include "platform/text.h"
#include "watch_eval.h"

namespace watch {

namespace {

enum Mode { kDefault = 0, kBinary = 1, kHex = 2, kChar = 3, kString = 4, kFixed = 5 };
// More decimals than a double holds only make the text longer.
constexpr int kMaxDecimals = 20;
constexpr int kMaxNesting = 16;

// Both quote characters are escaped because the result goes inside single quotes for one character
// and double quotes for strings. Bytes without an entry pass through unchanged.
std::string Escaped(uint8_t c) {
  switch (c) {
    case 0: return "\\0";
    case 7: return "\\a";
    case 8: return "\\b";
    case 9: return "\\t";
    case 10: return "\\n";
    case 11: return "\\v";
    case 12: return "\\f";
    case 13: return "\\r";
    case 34: return "\\\"";
    case 39: return "\\'";
    default: return std::string(1, char(c));
  }
}

}  // namespace

void Evaluator::WriteResult(const ValueRecord& v, int error) {
  if (error != kNoError) {
    out_.Append("ERROR #" + std::to_string(error) + " : " + ErrorText(error));
    return;
  }
  std::string format = plat::UpperCase(specifier_);
  int mode = kDefault;
  if (format.empty()) {
    mode = kDefault;
  } else if (format[0] == '.') {
    long long decimals = 0;
    std::string digits = format.substr(1);
    // Fewer than ten digits keeps stoll within range, and a lone point is refused. For example, .3
    // sets three decimals and .99 is cut to 20.
    bool number = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
                  digits.size() < 10;
    if (!number) {
      out_.Append("Wrong preceision value : ." + specifier_);
      return;
    }
    decimals = std::stoll(digits);
    decimals_ = int(std::min<long long>(decimals, kMaxDecimals));
    mode = kFixed;
  } else if (format == "B") {
    mode = kBinary;
  } else if (format == "H") {
    mode = kHex;
  } else if (format == "C") {
    mode = kChar;
  } else if (format == "S") {
    mode = kString;
  } else {
    out_.Append("Unknown format specifier : " + specifier_);
    return;
  }
  WriteValue(v, mode);
}

// Collects the flags of a symbol and of the type entries it leads to, so a flag counts wherever it
// sits in the chain. A type of 32 or less ends the walk, and the step limit ends a chain that
// loops.
static uint32_t ChainFlags(const SymbolTables& symbols, uint32_t symbol) {
  uint32_t flags = 0;
  for (uint32_t steps = 0; steps <= symbols.LastEntry(); ++steps) {
    const SymbolEntry* e = symbols.Entry(symbol);
    if (!e) break;
    flags |= e->flags;
    if (e->type <= 32) break;
    symbol = e->type;
  }
  return flags;
}

void Evaluator::WriteValue(ValueRecord v, int mode) {
  static thread_local int depth = 0;
  if (depth >= kMaxNesting || out_.Overflowed()) return;
  // The destructor lowers the depth on every way out, including an exception from a RAM read. A
  // missed decrement would shrink the nesting left for later calls on this thread.
  struct Nest {
    Nest() { ++depth; }
    ~Nest() { --depth; }
  } nest;
  bool charType = v.symbol && (ChainFlags(symbols_, v.symbol) & kFlagChar);
  if (v.kind == kArrayObject) {
    if (mode == kDefault && charType) mode = kString;
    return WriteArray(v, mode);
  }
  if (v.kind != kConstant && v.structure && !v.pointer && StructEntry(v)) return WriteStruct(v);
  // Only without a specifier does the type decide. For a char pointer the value read below is the
  // address of the string, which FormatNumber then fetches.
  if (mode == kDefault && charType) mode = v.pointer ? kString : kChar;
  int64_t value = Read(v);
  uint32_t final = v.symbol ? symbols_.FinalTypeEntry(v.symbol) : 0;
  const SymbolEntry* finalEntry = symbols_.Entry(final);
  bool isEnum = finalEntry && (finalEntry->flags & kFlagEnum) && !v.pointer;
  std::string number = FormatNumber(v.type, mode, IsBitType(v.type) ? 0 : TypeBytes(v.type), value);
  if (!isEnum) {
    out_.Append(number);
    return;
  }
  std::string name = "???";
  // Enumerators are expected directly after the enum's entry, with at most one type entry between,
  // and the first entry of another kind ends the search.
  uint32_t n = final + 1;
  if (symbols_.Entry(n) && symbols_.Entry(n)->kind == kKindType) ++n;
  for (; symbols_.Entry(n) && symbols_.Entry(n)->kind == kKindEnumerator; ++n) {
    // The stored value is compared both as signed 16 bits and as it stands, so 0xFFFF matches -1
    // as well as 65535.
    if (int16_t(symbols_.Entry(n)->address) == value || symbols_.Entry(n)->address == value) {
      name = symbols_.SymbolName(n);
      break;
    }
  }
  out_.Append(name + " (" + number + ")");
}

void Evaluator::WriteArray(const ValueRecord& v, int mode) {
  int64_t product = 1;
  for (int d = 0; d < v.dimCount; ++d) product *= std::max(1, v.dims[d]);
  const SymbolEntry* e = symbols_.Entry(v.symbol);
  // Sizes are in bits. A 96-bit array of [2][3] has product 6, so each element takes 96 / 6 / 8 =
  // 2 bytes; the floor of one byte keeps the address moving.
  int64_t elementBytes = std::max<int64_t>(1, (e ? e->size : 8) / product / 8);
  ValueRecord element = v;
  element.kind = kObject;
  element.dimCount = element.indexed = 0;
  element.bitPosition = 0;
  bool structElement = v.structure && !v.pointer;
  // Shared by all recursion levels, so elements are read in storage order with the last index
  // running fastest.
  int64_t address = v.value;
  // Writes one level of the remaining dimensions.
  auto level = [&](auto& self, int dim) -> void {
    out_.Append("(");
    bool innermost = dim == v.dimCount - 1;
    // Only single bytes are joined into one quoted text. Wider elements in string mode, such as
    // char pointers, are each shown as the string at the address they hold.
    bool text = innermost && mode == kString && elementBytes == 1 && !structElement;
    if (text) out_.Append("\"");
    for (int i = 0; i < std::max(1, v.dims[dim]) && !out_.Overflowed(); ++i) {
      if (!innermost) {
        if (i) out_.Append(",");
        self(self, dim + 1);
        continue;
      }
      element.value = address;
      address += elementBytes;
      if (text) {
        uint8_t c = uint8_t(Read(element));
        if (c == 0) {
          // For a row of 10 whose zero is at i = 2, the address is already 3 past the row start,
          // so 7 more reach the next row.
          address += (int64_t(v.dims[dim]) - i - 1) * elementBytes;  // the rest is not shown
          break;
        }
        out_.Append(Escaped(c));
        continue;
      }
      if (i) out_.Append(",");
      if (structElement || element.type >= kTypeStruct) {
        WriteValue(element, mode);
      } else {
        out_.Append(FormatNumber(element.type, mode, IsBitType(element.type) ? 0 : TypeBytes(element.type),
                                 Read(element)));
      }
    }
    if (text) out_.Append("\"");
    out_.Append(")");
  };
  if (v.indexed < v.dimCount) level(level, v.indexed);
}

void Evaluator::WriteStruct(const ValueRecord& v) {
  uint32_t structure = StructEntry(v);
  out_.Append("(");
  bool first = true;
  // The whole table is scanned, since membership is decided by owner and not by position.
  for (uint32_t n = structure + 1; n <= symbols_.LastEntry() && !out_.Overflowed(); ++n) {
    const SymbolEntry* m = symbols_.Entry(n);
    // A structure or union declared inside this one is owned by it too, but
    // is a type, not a member.
    if (m->owner != structure || m->kind == kKindStruct || m->kind == kKindUnion) continue;
    if (!first) {
      out_.Append(", ");
      out_.EndItem();
    }
    first = false;
    ValueRecord member;
    Describe(member, n);
    member.memberTaken = true;
    // A member's address is a bit offset: 19 gives byte 2 and bit 3.
    member.value = v.value + m->address / 8;
    member.bitPosition = m->address % 8;
    member.kind = member.dimCount > 0 ? kArrayObject : kObject;
    out_.Append(symbols_.SymbolName(n) + ": ");
    // Members get the default form, so a specifier given for the structure does not reach them.
    WriteValue(member, kDefault);
  }
  out_.Append(")");
}

std::string Evaluator::RamString(uint32_t address) const {
  std::string text = "\"";
  // The limit bounds the read when no zero follows; the text is then cut at 255 bytes without a
  // mark.
  for (int i = 0; i < 255; ++i) {
    uint8_t c = *ram_.Byte(address + i);
    if (c == 0) break;
    text += Escaped(c);
  }
  return text + "\"";
}

std::string Evaluator::FormatNumber(uint32_t type, int mode, int byteSize, int64_t value) const {
  char text[128];
  if (mode == kBinary) {
    if (byteSize >= 5) return "Binary number is too long.";
    std::string bits;
    for (int b = byteSize * 8 - 1; b >= 0; --b) bits += (uint64_t(value) >> b) & 1 ? '1' : '0';
    return bits;
  }
  if (mode == kHex) {
    // Masking removes sign extension: -1 in one byte shows 0xFF. At 8 bytes the mask is skipped
    // because shifting a 64-bit value by 64 is undefined.
    uint64_t shown = byteSize > 0 && byteSize < 8 ? uint64_t(value) & ((uint64_t(1) << (byteSize * 8)) - 1)
                                                  : uint64_t(value);
    std::snprintf(text, sizeof text, "0x%0*llX", 2 * std::min(byteSize, 8), (unsigned long long)shown);
    return text;
  }
  if (mode == kChar && (type == kTypeU8 || type == kTypeS8)) return "'" + Escaped(uint8_t(value)) + "'";
  if (mode == kString) return RamString(uint32_t(value));
  if (type == kTypeU8 || type == kTypeU16 || type == kTypeU32) return std::to_string(uint32_t(value));
  if (IsFloatType(type)) {
    ValueRecord v;
    v.type = type;
    double real = ToReal(v, value);
    if (mode == kFixed) std::snprintf(text, sizeof text, "%.*f", decimals_, real);
    else std::snprintf(text, sizeof text, "%.15g", real);
    return text;
  }
  return std::to_string(value);
}

}  // namespace watch
