/*
 * Reads the initialiser of a declaration into an image of three-byte cells and turns the image
 * into code or data. PARSE_INITIALIZER drives it: INIT_ELEMENT walks the dimensions and members
 * recursively, and the INIT_IMAGE_PUT functions store each value. The image then becomes a
 * generated function of return-literal instructions for a constant, bytes in program memory, or
 * moves into RAM. The image and the string-table counters are a single shared state, so an image
 * must be used up before another is started. Positions are in bits and begin at 8, which is cell
 * 1.
 */
#include "frontend/kx_ids_inits.h"

#include <algorithm>
#include <cmath>

#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_parse.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "ins/kx_ins.h"

namespace lusk {

using decl::ConstantExpression;
using decl::Next;
using decl::NextValue;
using decl::Take;

namespace {

constexpr uint16_t kOpenCount = 0xFFFF;
constexpr size_t kMaxTableStrings = 256;
constexpr uint32_t kMaxInitRamBytes = 32, kMaxInitConstBytes = 250;
constexpr int16_t kTableOffsetMark = int16_t(-2);  // 0xFFFE: a byte of a string table's offsets
constexpr uint8_t kHighByteBit = 129;

enum class CellKind { Plain, Variable, Code, Continuation };

struct InitState {
  std::vector<INIT_CELL> image;          // cell k (from 1) is image[k - 1]
  uint16_t string_count = 0;             // 0, or 1 + the strings of a string table
  // Offset of each string from the start of the first one, counted in bytes.
  std::array<uint16_t, kMaxTableStrings> string_starts{};
  uint32_t running = 8;                  // bit position of the next table string
  uint32_t offset_bytes = 0;             // string-table offsets in front of a CONST image
};
InitState& InitStore() {
  static InitState state;
  return state;
}

// Fills the remaining bytes of an address whose first cell holds the reference, so that the image
// still has one cell for each byte.
constexpr INIT_CELL kContinuation{0, 0xFF, 0xFF};

CellKind KindOf(const INIT_CELL& c) {
  // This test must come first: by its second and third bytes a continuation would otherwise pass
  // for a reference to entry 0xFFFF.
  if (c == kContinuation) return CellKind::Continuation;
  if (c[1] == 0 && c[2] == 0) return CellKind::Plain;
  return c[0] == 0xFF ? CellKind::Code : CellKind::Variable;
}
uint16_t Reference(const INIT_CELL& c) { return uint16_t(c[1] | c[2] << 8); }

// The cell at a bit position (+8); the image grows with zero cells to it.
INIT_CELL& CellAt(uint32_t position) {
  // Position 8 is cell 1 and position 20 cell 2. The reference returned lasts only until a later
  // call makes the image grow.
  const size_t index = std::max<size_t>(position / 8, 1);
  std::vector<INIT_CELL>& image = InitStore().image;
  if (image.size() < index) image.resize(index, INIT_CELL{0, 0, 0});
  return image[index - 1];
}

void FailInit(uint8_t& status, uint8_t code) {
  // The first error is kept; later ones do not replace it.
  if (status == STATUS_NO_ERROR) SET_STATUS_HERE(status, code);
}

void InitNotAvailable(uint8_t& status, const char* what) {
  if (status != STATUS_NO_ERROR) return;
  SET_ERROR_DETAIL(std::string(what) + " not available in this build");
  status = kInternalError;
}

bool HasAttr(uint16_t e, SymbolAttribute a) { return ENTRY(e).attributes & Attr(a); }

uint32_t PointerBits() { return 8u * DEVICE_SETTINGS().pointer_bytes; }

// Bits of one element after `level` subscripts. An open first dimension
// counts once: the entry's bits are then one element of that dimension.
uint32_t ElementBits(const TYPE_DESCRIPTOR& d, unsigned level) {
  // For dimensions 3 and 4 with 96 bits in all, level 0 gives 96, level 1 gives 32 and level 2
  // gives 8.
  uint32_t bits = d.bits;
  for (unsigned l = 0; l < level && l < d.dimension_count && l < d.dimensions.size(); ++l) {
    const uint16_t count = d.dimensions[l];
    if (count == kOpenCount) continue;
    // A dimension of 0 gives 0 bits here instead of a division by zero.
    if (count == 0) return 0;
    bits /= count;
  }
  return bits;
}

TYPE_CODE ElementType(const TYPE_DESCRIPTOR& d) {
  // end_entry is either the number of a symbol, whose type is then used, or a type code itself.
  return IS_SYMBOL_INDEX(d.end_entry) ? ENTRY(d.end_entry).type : TYPE_CODE(d.end_entry);
}

std::string TakeString() {
  std::string text;
  TAKE_STRING_LITERAL(text);
  return text;
}

void PutString(uint32_t position, const std::string& text) {
  for (size_t k = 0; k < text.size(); ++k) INIT_IMAGE_PUT_BITS(position + 8 * uint32_t(k), uint8_t(text[k]), 8);
  INIT_IMAGE_PUT_BITS(position + 8 * uint32_t(text.size()), 0, 8);
}

// A "{" consumed before a level must be matched by a "}".
void CloseBrace(bool opened, uint8_t& status) {
  if (!opened || status != STATUS_NO_ERROR) return;
  if (Next() == kOpRBrace)
    Take();
  else FailInit(status, kExpectingCloseBrace);
}

void TakeComma() {
  if (Next() == kOpComma) Take();
}

// 0 or a function name; the function's entry label.
uint16_t ReadFunctionPointerConstant(TYPE_CODE pointer_type, uint8_t& status) {
  // An installed hook takes over the whole reading. Without it an optional "&" and a function name
  // are accepted, or a constant that must be 0; the result 0 stands for the null pointer.
  if (InitializerHooks().parse_function_pointer_constant) return InitializerHooks().parse_function_pointer_constant(pointer_type, status);
  if (Next() == kOpAmp) Take();
  if (Next() == kTokIdentifier) {
    const uint16_t f = LOOKUP_SYMBOL(uint16_t(NextValue()));
    if (f == 0 || ENTRY(f).kind != kKindProc) {
      FailInit(status, kExpectingFunctionName);
      return 0;
    }
    Take();
    return TAKE_FUNCTION_ADDRESS(f);
  }
  const int64_t value = ConstantExpression(status);
  if (status == STATUS_NO_ERROR && value != 0) FailInit(status, kExpectingFunctionName);
  return 0;
}

// `level` is one more than the number of subscripts already applied, hence level - 1 for the size.
// Function pointers are taken first, then integers and pointers of any type, then fixed-point and
// floating values.
void InitScalar(const TYPE_DESCRIPTOR& d, uint32_t position, unsigned level, uint8_t& status) {
  const uint32_t bits = ElementBits(d, level - 1);
  const TYPE_CODE type = ElementType(d);
  if (d.function_pointer != 0) {
    const uint16_t label = ReadFunctionPointerConstant(type, status);
    if (status == STATUS_NO_ERROR) INIT_IMAGE_PUT_CODE_ADDRESS(position, label, bits);
    return;
  }
  const bool fixed = IS_FIXED_TYPE(type);
  if ((!d.is_float && !fixed) || d.pointer) {
    bool is_address = false;
    uint16_t offset = 0;
    int64_t value = InitializerHooks().parse_address_constant(is_address, offset, status);
    if (status != STATUS_NO_ERROR) return;
    if (is_address) {
      const uint16_t entry = uint16_t(value);
      if (!HasAttr(entry, kAttrAll)) {
        // The cell keeps offsets 0..254 (255 marks a program address).
        if (bits < PointerBits() || offset > 254) return FailInit(status, kNotConstant);
        return INIT_IMAGE_PUT_VAR_ADDRESS(position, uint8_t(offset), entry, bits);
      }
      // An entry with kAttrAll has its location read now, so the address becomes a plain number
      // and the limits on references above do not apply to it.
      bool single_bit = false;
      value = int64_t(SYMBOL_LOCATION(entry, single_bit)) + offset;
    }
    return INIT_IMAGE_PUT_BITS(position, uint32_t(value), bits);
  }
  if (fixed) {
    const double x = DECODE_FLOAT_CONST(InitializerHooks().parse_float_constant(TC_FLOAT, status), TC_FLOAT);
    const int decimals = (type >> 10) & 0xF;
    // The value is stored as a whole number scaled by the decimals: 1.25 with two decimals becomes
    // 125. Rounding matters, as a product just below a whole number would otherwise lose one.
    if (status == STATUS_NO_ERROR) INIT_IMAGE_PUT_BITS(position, uint32_t(std::llround(x * std::pow(10.0, decimals))), bits);
    return;
  }
  const uint32_t pattern = InitializerHooks().parse_float_constant(type, status);
  if (status == STATUS_NO_ERROR) INIT_IMAGE_PUT_BITS(position, pattern, bits);
}

void InitStringArray(const TYPE_DESCRIPTOR& d, uint32_t position, unsigned level, uint8_t& status) {
  const std::string text = TakeString();
  const uint16_t count = d.dimensions[level - 1];
  // The closing zero needs room too: "abc" fits a dimension of 4 but not of 3. An open dimension
  // takes any length.
  if (count != kOpenCount && count < text.size() + 1) return FailInit(status, kStringTooLong);
  PutString(position, text);
}

void InitTableString(uint8_t& status) {
  InitState& s = InitStore();
  if (Next() != kTokString) return FailInit(status, kBadExpressionSyntax);
  // string_count is 1 before the first string, so that a table with no strings yet differs from no
  // table at all.
  const size_t index = s.string_count - 1u;
  // The start table has room for 256 strings.
  if (index >= kMaxTableStrings) {
    SET_ERROR_DETAIL("a table holds at most " + std::to_string(kMaxTableStrings) + " strings");
    return FailInit(status, kLimitReached);
  }
  // The strings lie one after another, whatever their place in the array. `running` starts at 8,
  // so the first start is 0; after "ab" with its closing zero it is 32 and the next start is 3.
  s.string_starts[index] = uint16_t(s.running / 8 - 1);
  ++s.string_count;
  const std::string text = TakeString();
  PutString(s.running, text);
  s.running += 8 * uint32_t(text.size() + 1);
}

// A fixed dimension runs through all its elements even when the list ends early: at the "}"
// INIT_ELEMENT stores zeros without taking it, so three elements given {1} become 1, 0, 0. An open
// dimension stops at the "}", and its length follows from the size of the image.
void InitArrayLevel(const TYPE_DESCRIPTOR& d, uint32_t position, unsigned level, uint8_t& status) {
  const uint16_t count = d.dimensions[level - 1];
  const bool open = count == kOpenCount;
  const uint32_t element = ElementBits(d, level);
  for (uint32_t i = 1; status == STATUS_NO_ERROR && (open || i <= count); ++i) {
    if (open && Next() == kOpRBrace) break;
    if (InitStore().string_count > 0 && level == 1)
      InitTableString(status);
    else
      INIT_ELEMENT(d, position + (i - 1) * element, level + 1, status);
    TakeComma();
  }
}

void InitStruct(const TYPE_DESCRIPTOR& d, uint32_t position, uint8_t& status) {
  const bool brace = Next() == kOpLBrace;
  if (brace) Take();
  const uint16_t tag = d.end_entry;
  // Members are the kKindElem entries after the tag that name it as parent, filled in table order.
  // Entries of other parents may lie between them.
  for (uint32_t e = tag + 1u; e <= SYMBOL_COUNT() && status == STATUS_NO_ERROR; ++e) {
    if (ENTRY(e).parent != tag || ENTRY(e).kind != kKindElem) continue;
    TYPE_DESCRIPTOR member;
    DESCRIBE_TYPE(e, member);
    const uint16_t location = ENTRY(e).location;
    // Locations are bit offsets within the structure; 0xFFFF counts as offset 0.
    INIT_ELEMENT(member, location == 0xFFFF ? position : position + location, 1, status);
    TakeComma();
  }
  CloseBrace(brace, status);
}

// The zero cells of an entry's bytes.
std::vector<INIT_CELL> ZeroCells(uint16_t entry) { return std::vector<INIT_CELL>(SYMBOL_BYTES(entry), INIT_CELL{0, 0, 0}); }

// A char pointer initialised with a string literal points at a new RAM
// array "@STRING<n>" holding the characters. The array is made in the
// scope whose list receives its initialisation (so a static pointer never
// points into a function's overlaid locals).
void StringPointerInit(uint16_t pointer, uint16_t array_scope) {
  const std::string text = TakeString();
  const uint16_t scope = CURRENT_SCOPE();
  SET_CURRENT_SCOPE(array_scope);
  // The number the array is about to get, which makes its name unique.
  const uint16_t n = uint16_t(SYMBOL_COUNT() + 1);
  ADD_SYMBOL(ADD_ID(StringArrayName(n)), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR,
             8 * uint32_t(text.size() + 1), Attr(kAttrChar));
  const uint16_t array = SYMBOL_COUNT();
  ENTRY(array).entries = uint16_t(text.size() + 1);
  InitStore().image.clear();
  PutString(8, text);
  // The moves for the characters must be made before the image is replaced by the pointer's own
  // below. The scope set above is still in force, as it chooses the list they go to.
  GEN_VARIABLE_INIT_HERE(array);
  SET_CURRENT_SCOPE(scope);
  InitStore().image = ZeroCells(pointer);
  INIT_IMAGE_PUT_VAR_ADDRESS(8, 0, array, SYMBOL_BITS(pointer));
}

// Step 4 of PARSE_INITIALIZER: the value into the image.
void ParseValue(uint16_t entry, const TYPE_DESCRIPTOR& d, uint16_t array_scope, uint8_t& status) {
  if (HasAttr(entry, kAttrChar) && HasAttr(entry, kAttrPtr) && Next() == kTokString)
    StringPointerInit(entry, array_scope);
  else
    INIT_ELEMENT(d, 8, 1, status);
  if (status == STATUS_NO_ERROR) FINISH_INITIALIZER(entry, status);
}

bool InProgramMemorySpace(uint16_t entry) {
  const uint8_t space = CURRENT_ADDRESSMOD();
  ADDRESSMOD_RECORD record;
  return HasAttr(entry, kAttrTypeM) && space != 0 && GET_ADDRESSMOD_RECORD(space, record) && record.program_memory;
}

uint32_t RomAddressWidth() { return ROM_SIZE() <= 32768 ? 2 : 3; }

void IntoProgramMemory(uint16_t entry, const TYPE_DESCRIPTOR& d, uint8_t& status) {
  INIT_ELEMENT(d, 8, 1, status);
  if (status != STATUS_NO_ERROR) return;
  // The size has to be known before space is allocated, and the location has to be allocated
  // before the bytes can be placed.
  const uint32_t n = ROM_IMAGE_SIZE();
  SET_SYMBOL_BITS(entry, n * 8);
  ALLOCATE_IN_ADDRESS_SPACE(entry, n, status);
  if (status != STATUS_NO_ERROR) return;
  PLACE_INIT_IN_ROM(entry, status);
  IDS_ENTRY& e = ENTRY(entry);
  // ROM_IMAGE_SIZE and PLACE_INIT_IN_ROM both read string_count, so it is cleared only here. The
  // entry's size then covers just the table of string addresses, not the characters.
  if (InitStore().string_count > 0) {
    const uint32_t strings = InitStore().string_count - 1u;
    e.entries = uint16_t(strings);
    SET_SYMBOL_BITS(entry, strings * 8 * RomAddressWidth());
    e.attributes = (e.attributes & ~Attr(kAttrOpenArray)) | Attr(kAttrArray);
    InitStore().string_count = 0;
    return;
  }
  if (!(e.attributes & Attr(kAttrOpenArray))) return;
  const uint32_t type_bits = TYPE_BITS(e.type);
  const uint32_t entries = type_bits ? SYMBOL_BITS(entry) / type_bits : 0;
  if (entries == 1) {
    e.entries = 0;
  } else {
    e.entries = uint16_t(entries);
    e.attributes = (e.attributes & ~Attr(kAttrOpenArray)) | Attr(kAttrArray);
  }
}

std::string Hex6(uint32_t value) {
  static const char* const digits = "0123456789ABCDEF";
  std::string text(6, '0');
  for (int k = 5; k >= 0; --k, value >>= 4) text[size_t(k)] = digits[value & 0xF];
  return text;
}

// Looks for the function that BUILD_CONST_TABLE defined under the entry's table name. Failure is
// reported as 0 only; the lookup's status stays local.
uint16_t TableFunction(uint16_t entry) {
  const uint16_t id = FIND_ID(false, ConstTableName(entry));
  if (id == 0) return 0;
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t f = FIND_FUNCTION_SYMBOL(id, status);
  return status == STATUS_NO_ERROR && f != 0 && ENTRY(f).kind == kKindProc ? f : 0;
}

}  // namespace

InitializerLinks& InitializerHooks() {
  static InitializerLinks links;
  return links;
}

void ResetInitializerLinks() { InitializerHooks() = InitializerLinks(); }

std::vector<INIT_CELL>& INIT_IMAGE() { return InitStore().image; }
uint32_t INIT_IMAGE_LENGTH() { return uint32_t(InitStore().image.size()); }
uint16_t STRING_TABLE_COUNT() { return InitStore().string_count; }

// Fewer than 8 bits change only their part of a cell: 2 bits of value 3 at position 11 have mask
// 0x18 and set bits 3 and 4 of cell 1. Wider values go low byte first: 0x1234 in 16 bits at
// position 8 puts 0x34 in cell 1 and 0x12 in cell 2.
void INIT_IMAGE_PUT_BITS(uint32_t position, uint32_t value, uint32_t bits) {
  INIT_CELL& first = CellAt(position);
  if (bits < 8) {
    const uint32_t shift = position % 8;
    const uint32_t mask = ((1u << bits) - 1) << shift;
    first[0] = uint8_t((first[0] & ~mask) | ((value << shift) & mask));
  } else {
    first[0] = uint8_t(value);
  }
  // Clears an earlier reference, which would change the kind of the cell. `first` must not be used
  // after this line, since CellAt may move the image.
  first[1] = first[2] = 0;
  uint64_t rest = value;
  for (uint32_t k = 1; bits >= 8 && k <= (bits - 1) / 8; ++k) {
    rest >>= 8;
    CellAt(position + 8 * k) = INIT_CELL{uint8_t(rest), 0, 0};
  }
}

void INIT_IMAGE_PUT_VAR_ADDRESS(uint32_t position, uint8_t offset, uint16_t entry, uint32_t bits) {
  CellAt(position) = INIT_CELL{offset, uint8_t(entry), uint8_t(entry >> 8)};
  // For 16 bits the loop adds one continuation cell after the reference.
  for (uint32_t k = 1; bits >= 8 && k <= (bits - 8) / 8; ++k) CellAt(position + 8 * k) = kContinuation;
}

void INIT_IMAGE_PUT_CODE_ADDRESS(uint32_t position, uint16_t label, uint32_t bits) {
  // The null pointer needs plain zeros: a cell of 0xFF with label 0 would be read by KindOf as the
  // plain byte 255.
  if (label == 0) {
    for (uint32_t k = 0; k < bits / 8; ++k) CellAt(position + 8 * k) = INIT_CELL{0, 0, 0};
    return;
  }
  CellAt(position) = INIT_CELL{0xFF, uint8_t(label), uint8_t(label >> 8)};
  for (uint32_t k = 1; bits >= 8 && k <= (bits - 8) / 8; ++k) CellAt(position + 8 * k) = kContinuation;
}

// Levels 1 to dimension_count each handle one dimension; the level after the last handles a single
// element. Braces are optional at each level, but one that was opened must be closed.
void INIT_ELEMENT(const TYPE_DESCRIPTOR& d, uint32_t position, unsigned level, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  if (level > d.dimension_count) {
    if (!d.structure || d.pointer) {
      // The "}" is not taken, as it belongs to the level that opened the brace.
      if (Next() == kOpRBrace) return INIT_IMAGE_PUT_BITS(position, 0, ElementBits(d, level - 1));
      return InitScalar(d, position, level, status);
    }
    if (ENTRY(d.end_entry).kind == kKindUnio) return FailInit(status, kUnionInitialization);
    return InitStruct(d, position, status);
  }
  const bool brace = Next() == kOpLBrace;
  if (brace) Take();
  // A string literal fills the whole innermost dimension. In a string table it is left to
  // InitArrayLevel, which also records where the string starts.
  if (level == d.dimension_count && Next() == kTokString && InitStore().string_count == 0)
    InitStringArray(d, position, level, status);
  else
    InitArrayLevel(d, position, level, status);
  CloseBrace(brace, status);
}

uint32_t FINISH_INITIALIZER(uint16_t entry, uint8_t& status) {
  InitState& s = InitStore();
  IDS_ENTRY& e = ENTRY(entry);
  const bool open = e.attributes & Attr(kAttrOpenArray);
  if (s.string_count == 0) {
    // An entry of known size needs no change, so calling this again after the size is settled does
    // no harm.
    if (!open) return INIT_IMAGE_LENGTH();
    const uint32_t cells = INIT_IMAGE_LENGTH();
    const uint32_t element = ELEMENT_BITS(entry);
    // The declarator's size limits hold for sizes taken from the initialiser too.
    if (cells > (HasAttr(entry, kAttrConst) ? kMaxInitConstBytes : kMaxInitRamBytes)) FailInit(status, kDataItemTooBig);
    // Ten cells of 16-bit elements give 5 entries.
    e.entries = uint16_t(element ? cells * 8 / element : 0);
    SET_SYMBOL_BITS(entry, cells * 8);
    e.attributes = (e.attributes & ~Attr(kAttrOpenArray)) | Attr(kAttrArray);
    return cells;
  }
  const uint32_t strings = s.string_count - 1u;
  // A string table takes 256 bytes a string: more than a RAM variable holds.
  if (!HasAttr(entry, kAttrConst)) FailInit(status, kDataItemTooBig);
  e.entries = uint16_t(strings);
  SET_SYMBOL_BITS(entry, strings * 2048);
  e.attributes = (e.attributes & ~Attr(kAttrOpenArray)) | Attr(kAttrArray);
  std::vector<INIT_CELL> table;
  for (uint32_t k = 1; k <= strings; ++k) {
    // Each offset counts from just behind its own two bytes. For "ab" and "c" the starts are 0 and
    // 3 and the words 2 and 3: the first word ends at byte 2 and leads to byte 4, the second ends
    // at byte 4 and leads to byte 7, where "c" lies behind the four offset bytes.
    const uint32_t word = s.string_starts[k - 1] + 2 * (strings - k);
    table.push_back(INIT_CELL{uint8_t(word), 0, 0});
    table.push_back(INIT_CELL{uint8_t(word >> 8), 0, 0});
  }
  s.image.insert(s.image.begin(), table.begin(), table.end());
  // Tells BUILD_CONST_TABLE how many leading cells are offsets and not data.
  s.offset_bytes = HasAttr(entry, kAttrConst) ? 2 * strings : 0;
  s.string_count = 0;
  return INIT_IMAGE_LENGTH();
}

void BUILD_CONST_TABLE(uint16_t entry, uint8_t& status) {
  EXPR_RECORD record;
  EXPR_INIT_LARGE(record);
  EMIT_MACH_CODE(record, IC_ADDWF_F, OK_CONST, 2, 0);
  // Must precede the loop, since it sizes an open array and puts the string offsets in front of
  // the image.
  FINISH_INITIALIZER(entry, status);
  if (status != STATUS_NO_ERROR) return;
  uint32_t offsets = InitStore().offset_bytes;
  InitStore().offset_bytes = 0;
  const bool wide_rom = ROM_SIZE() > 32768;
  for (const INIT_CELL& cell : InitStore().image) {
    switch (KindOf(cell)) {
      case CellKind::Continuation:
        break;
      case CellKind::Plain: {
        OPERAND_RECORD byte = OPERAND_CONST_TYPED(cell[0], TC_BYTE);
        // The offset cells come first in the image, so counting down marks exactly those.
        if (offsets > 0) {
          byte.offset = kTableOffsetMark;
          --offsets;
        }
        EMIT_MACH_CODE_OPERAND(record, IC_RETLW, byte);
        break;
      }
      case CellKind::Variable: {
        OPERAND_RECORD address = OPERAND_VAR_ADDRESS(Reference(cell), cell[0]);
        EMIT_MACH_CODE_OPERAND(record, IC_RETLW, address);
        // One instruction returns one byte, so a two-byte pointer needs a second one, told apart
        // by the bit field.
        if (DEVICE_SETTINGS().pointer_bytes == 2) {
          address.bit = kHighByteBit;
          EMIT_MACH_CODE_OPERAND(record, IC_RETLW, address);
        }
        break;
      }
      case CellKind::Code: {
        const OPERAND_RECORD label = OPERAND_LABEL(Reference(cell));
        EMIT_MACH_CODE_OPERAND(record, IC_RETLW_LABEL_LOW, label);
        EMIT_MACH_CODE_OPERAND(record, IC_RETLW_LABEL_HIGH, label);
        if (wide_rom) {
          EMIT_MACH_CODE_OPERAND(record, IC_RETLW_LABEL_HIGH, label);
          EMIT_MACH_CODE_OPERAND(record, IC_RETLW_LABEL_HIGH, label);
        }
        break;
      }
    }
  }
  if (!InitializerHooks().define_generated_function) return InitNotAvailable(status, "constant tables");
  const uint16_t table = InitializerHooks().define_generated_function(ConstTableName(entry), record);
  if (CURRENT_SCOPE() == 0) InitializerHooks().attach_to_open_segment(table);
}

uint32_t ROM_IMAGE_SIZE() {
  const uint32_t w = RomAddressWidth();
  uint32_t bytes = 0;
  for (const INIT_CELL& cell : InitStore().image) {
    switch (KindOf(cell)) {
      case CellKind::Plain: bytes += 1; break;
      case CellKind::Variable: bytes += 2; break;
      case CellKind::Code: bytes += w == 3 ? 4 : 2; break;
      case CellKind::Continuation: break;
    }
  }
  // The string addresses are not cells of the image here, so they are added separately: strings of
  // 3 and 2 cells with 2-byte addresses give 9 bytes.
  if (InitStore().string_count > 0) bytes += (InitStore().string_count - 1u) * w;
  return bytes;
}

void PLACE_INIT_IN_ROM(uint16_t entry, uint8_t& status) {
  if (!InitializerHooks().rom_data_put) return InitNotAvailable(status, "program-memory data");
  const uint16_t high = EXTRA(entry).location_high;
  const uint32_t location = ENTRY(entry).location + (high == 0xFFFF ? 0u : uint32_t(high) << 16);
  // Locations count words of two bytes, while rom_data_put takes byte addresses.
  uint32_t a = 2 * location;
  const uint32_t w = RomAddressWidth();
  // Every data byte is one return-literal word of the core.
  INSTRUCTION_RECORD retlw;
  retlw.code = IC_RETLW;
  retlw.operand = 0;
  // The opcode part of a return-literal word is the same for each data byte, so it is encoded once
  // with operand 0 and the data goes into the low byte.
  const uint8_t word_high = uint8_t(ENCODE_INSTRUCTION(retlw) >> 8);
  auto put = [&](uint8_t byte) {
    InitializerHooks().rom_data_put(a, byte, status, ' ');
    InitializerHooks().rom_data_put(a + 1, word_high, status, ' ');
    a += 2;
  };
  // Stores the entry or label number in place of an address; the kind letter tells rom_data_put
  // which of the two it is.
  auto put_reference = [&](const INIT_CELL& cell, char kind) {
    InitializerHooks().rom_data_put(a, cell[1], status, kind);
    InitializerHooks().rom_data_put(a + 1, cell[2], status, kind);
    a += 2;
  };
  if (InitStore().string_count > 0) {
    const uint32_t strings = InitStore().string_count - 1u;
    for (uint32_t k = 1; k <= strings; ++k) {
      // Absolute word address of a string, unlike the relative offsets of FINISH_INITIALIZER. At
      // location 0x100, two strings with starts 0 and 3 and 2-byte addresses give 0x104 and 0x107.
      const uint32_t start = location + InitStore().string_starts[k - 1] + w * strings;
      for (uint32_t j = 0; j < w; ++j) put(uint8_t(start >> (8 * j)));
    }
  }
  for (const INIT_CELL& cell : InitStore().image) {
    switch (KindOf(cell)) {
      case CellKind::Plain: put(cell[0]); break;
      case CellKind::Variable: put_reference(cell, 'V'); break;
      case CellKind::Code:
        put_reference(cell, 'L');
        if (w == 3) {
          InitializerHooks().rom_data_put(a, 0, status, 'L');
          InitializerHooks().rom_data_put(a + 1, 0, status, 'L');
          a += 2;
        }
        break;
      case CellKind::Continuation: break;
    }
  }
}

void GEN_VARIABLE_INIT(uint16_t entry, uint32_t source_line) {
  // The scope decides the list: inside a function the moves wait with the pending local
  // initialisers, at scope 0 they join the start-up code. Callers switch the scope to choose.
  EXPR_RECORD& record = CURRENT_SCOPE() != 0 ? PENDING_LOCAL_INITS() : CINIT_RECORD();
  const uint32_t bits = SYMBOL_BITS(entry);
  if (bits <= 8) {
    TYPE_CODE type = RESOLVE_TYPEDEF(entry);
    if (IS_SYMBOL_INDEX(type)) type = TC_BYTE;  // a one-byte array or structure
    return EMIT_INIT_MOVE(record, entry, 0, source_line, type, 1);
  }
  const uint32_t bytes = SYMBOL_BYTES(entry);
  // One move for each byte; byte i of the variable takes its value from cell i + 1.
  for (uint32_t i = 0; i < bytes; ++i) EMIT_INIT_MOVE(record, entry, uint16_t(i), source_line, TC_BYTE, i + 1);
}

void GEN_VARIABLE_INIT_HERE(uint16_t entry) { GEN_VARIABLE_INIT(entry, GET_TOKEN_SOURCE_LINE()); }

void EMIT_INIT_MOVE(EXPR_RECORD& record, uint16_t entry, uint16_t byte_offset, uint32_t source_line, TYPE_CODE type,
                    uint32_t cell) {
  const std::vector<INIT_CELL>& image = InitStore().image;
  // A cell past the end of the image counts as zero, so an image shorter than the variable still
  // initialises all of it.
  const INIT_CELL c = cell >= 1 && cell <= image.size() ? image[cell - 1] : INIT_CELL{0, 0, 0};
  const CellKind kind = KindOf(c);
  // Returns before an operation is added, because the move made for the reference cell already
  // writes the whole address.
  if (kind == CellKind::Continuation) return;
  // A plain cell holds a single byte, so a wider type would store more than the cell gives.
  if (type == 32 || TYPE_BITS(type) > 8) type = TC_BYTE;
  OP_RECORD& op = record.operations[NEW_OP(record)];
  op.op_code = OP_MOVE;
  op.operand3.kind = OK_NONE;
  // COMMIT_IN_BLOCKS reads the source line from here to split the moves into runs.
  op.operand3.value = int32_t(source_line);
  switch (kind) {
    case CellKind::Code:
      op.operand1 = OPERAND_VAR_AT(entry, int16_t(byte_offset), ROM_ADDRESS_TYPE());
      op.operand2 = OPERAND_LABEL(Reference(c));
      break;
    case CellKind::Variable:
      op.operand1 = OPERAND_VAR_AT(entry, int16_t(byte_offset), TC_BYTE_POINTER);
      op.operand2 = OPERAND_VAR_ADDRESS(Reference(c), c[0]);
      break;
    default:
      op.operand1 = OPERAND_VAR_AT(entry, int16_t(byte_offset), type);
      op.operand2 = OPERAND_CONST_TYPED(c[0], type);
      break;
  }
}

void PARSE_INITIALIZER(uint16_t entry, uint8_t& status) {
  InitState& s = InitStore();
  Take();  // "="
  TYPE_DESCRIPTOR d;
  DESCRIBE_TYPE(entry, d);
  IDS_ENTRY& e = ENTRY(entry);
  // An open array of char pointers is a string table; other open pointer
  // arrays hold addresses like any array.
  const bool string_table = (e.attributes & Attr(kAttrPtr)) && (e.attributes & Attr(kAttrOpenArray)) &&
                            (e.attributes & Attr(kAttrChar));
  s.string_count = 0;
  s.offset_bytes = 0;
  s.running = 8;
  if (string_table) {
    s.string_count = 1;
    // Treated as a two-dimensional open array of characters while it is read. The pointer
    // attribute is put back at the end, also after an error.
    e.attributes &= ~Attr(kAttrPtr);
    d.pointer = false;
    d.dimension_count = 2;
    d.dimensions[1] = kOpenCount;
  }
  s.image.clear();
  // With a known size the image starts at full length, so cells that are not given stay zero. An
  // open array starts empty, because its size is taken from the image.
  if (!(e.attributes & Attr(kAttrOpenArray))) s.image = ZeroCells(entry);
  const uint16_t scope = CURRENT_SCOPE();
  if (e.attributes & Attr(kAttrConst)) {
    INIT_ELEMENT(d, 8, 1, status);
    if (status == STATUS_NO_ERROR) BUILD_CONST_TABLE(entry, status);
  } else if (InProgramMemorySpace(entry)) {
    IntoProgramMemory(entry, d, status);
  } else if (e.attributes & Attr(kAttrTypeM)) {
    FailInit(status, kParametersMustBeInRam);
  } else if (e.attributes & Attr(kAttrStatic)) {
    s.image.clear();
    ParseValue(entry, d, 0, status);
    // The value was read in the function's own scope; only the moves are made at scope 0, so that
    // they run once at start-up and not at each call.
    SET_CURRENT_SCOPE(0);
    if (status == STATUS_NO_ERROR) GEN_VARIABLE_INIT_HERE(entry);
    SET_CURRENT_SCOPE(scope);
  } else {
    ParseValue(entry, d, scope, status);
    if (status == STATUS_NO_ERROR) GEN_VARIABLE_INIT_HERE(entry);
  }
  // Cleared after a failure too, or the next image would be taken for a string table.
  s.string_count = 0;
  if (string_table) ENTRY(entry).attributes |= Attr(kAttrPtr);
}

// Accepts either the constant variable or its generated table function, told apart by the name,
// and marks both entries with kAttrVol.
uint32_t CONST_TABLE_ADDRESS(uint16_t entry) {
  const std::string name = SYMBOL_NAME_TEXT(entry);
  if (!IsConstTableName(name)) {
    const uint16_t table = TableFunction(entry);
    if (table == 0) return 0;
    ENTRY(table).attributes |= Attr(kAttrVol);
    ENTRY(entry).attributes |= Attr(kAttrVol);
    return InitializerHooks().function_address(table);
  }
  const std::string digits = name.substr(6);
  // The digits after the first six characters of the name are the variable's entry number. More
  // than five of them cannot be a 16-bit number, so they count as 0.
  const uint32_t variable = digits.empty() || digits.size() > 5 ? 0 : uint32_t(std::stoul(digits));
  if (variable >= kFirstEntry && variable <= SYMBOL_COUNT()) ENTRY(variable).attributes |= Attr(kAttrVol);
  return ENTRY(entry).location;
}

std::string CONST_TABLE_RANGE_TEXT(uint16_t entry) {
  const uint16_t table = TableFunction(entry);
  const uint16_t address = table ? InitializerHooks().function_address(table) : 0;
  const uint16_t c = InitializerHooks().const_table_data_address(entry);
  // A table that was not made, or has no address yet, gives an empty range.
  if (table == 0 || address == 0 || address == 0xFFFF || c == 0xFFFF) return "0,0 ";
  const uint32_t bytes = SYMBOL_BYTES(entry);
  const uint32_t d = c + bytes;
  const bool string = HasAttr(entry, kAttrChar) && bytes > 0 && InitializerHooks().const_table_element(entry, bytes - 1) == 0;
  // Both addresses are inclusive, and a string's closing zero is left out: 4 bytes at 0x100 give
  // 000100,000102 as a string and 000100,000103 as binary data.
  if (string) return Hex6(c) + "," + Hex6(d - 2) + " STRING";
  return Hex6(c) + "," + Hex6(d - 1) + " BINARY";
}

}  // namespace lusk
