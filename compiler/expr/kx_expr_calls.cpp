/*
 * Parses the argument list of a call from the token stream and appends the call to an expression
 * record, choosing an overload where the function has several. A Call gathers the state: parsing
 * fills its operands, temporaries and direct parameter stores, and FinishCall hands them to a
 * built-in's generator or to EmitFunctionOps, then takes the closing parenthesis. A user call
 * becomes an OP_FUNCTION op, an op for each argument, an OP_END_FUNC op and an op naming the
 * result. Function-level statics carry the hooks, the string buffer's use and the value-used flag
 * between calls. The parsing steps report through a status that keeps its first error, while the
 * routines at the end append calls from ready operands without parsing.
 */
#include "expr/kx_expr_calls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "expr/kx_expr_parse.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_parse.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "optimize/kx_const_prop.h"
#include "shape/kx_gen_indirect.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

using decl::Next;
using decl::NextValue;
using decl::Take;

namespace {

// The state of one call while it is parsed. The operands stand in parameter order, so
// arguments.size() is also the position of the next argument, and the pairs in stored rely on that
// numbering.
struct Call {
  uint16_t name = 0;
  uint16_t function = 0;  // user function or the signature of a pointer call
  bool builtin = false;
  bool by_pointer = false;
  // For a built-in, codes below 16 are an exact count, 16 to 249 hold a minimum in the low four
  // bits and a maximum above them, and from 250 up several codes select a special argument form.
  uint16_t count_code = 0;
  // One character per position, filled for built-ins: 'L' keeps the argument addressable, and 'S'
  // marks a position filled from the argument before it. It stays empty for user functions.
  std::string kinds;
  std::vector<OPERAND_RECORD> arguments;
  std::vector<std::pair<uint8_t, TYPE_CODE>> temporaries;
  // The arguments worked out straight into their parameters: the position
  // and the index of the op that stores each.
  std::vector<std::pair<size_t, uint16_t>> stored;
};

// Whether the value of the call the parser handed over last is used.
bool& ValueUsed() {
  // PARSE_CALL_AT_TOKEN is where this is set, so a direct PARSE_CALL works with whatever the
  // previous hand-over left here.
  static bool used = false;
  return used;
}

// Keeps the first error: a later failure does not overwrite it, so callers may report without
// testing the status beforehand.
void Fail(uint8_t& status, uint8_t code) {
  if (status == STATUS_NO_ERROR) SET_STATUS_HERE(status, code);
}

// Operations count from 1, so op_count is the index of the newest one and not one past it.
const OP_RECORD& LastOp(const EXPR_RECORD& record) { return record.operations[record.op_count]; }

// Type code 0 falls in the first range too, so a value without a type is treated like a bit and
// widened to a Byte where one is saved.
bool IsBitType(TYPE_CODE t) { return t < 8 || (t >= 23 && t <= 30); }

// True for an op that computes nothing and merely names an operand, so the op can be dropped and
// the operand quoted later in the call.
bool IsSimple(const OP_RECORD& op) {
  if (op.op_code != OP_NOP) return false;
  switch (op.operand1.kind) {
    case OK_CONST:
    case OK_VAR:
    case OK_STR:
    case OK_LAB:
    case OK_VAR_ADDRESS:
    case OK_FUNCT: return true;
    default: return false;
  }
}

// The type an argument is compared with. Parameter 0, meaning there is no entry, counts as a Byte,
// and a pointer parameter counts as the pointer-sized integer whatever it points to.
TYPE_CODE ParameterType(uint16_t parameter) {
  if (!parameter) return TC_BYTE;
  TYPE_CODE t = ENTRY(parameter).type;
  uint32_t value = 0;
  // Called for the type it may put in t; the default's value is not used here.
  PARAMETER_DEFAULT(parameter, value, t);
  t = RESOLVE_TYPEDEF(t);
  if (ENTRY(parameter).attributes & Attr(kAttrPtr)) return POINTER_INT_TYPE();
  return t;
}

// Relies on the numeric order of the type codes: whatever lies between TC_BYTE and TC_SDWORD is
// taken as a plain integer.
bool IsPlainIntegerType(TYPE_CODE t) { return t >= TC_BYTE && t <= TC_SDWORD; }

// A parameter of a plain integer type that takes a copy of its argument.
bool TakesPlainCopy(uint16_t parameter) {
  // References, pointers and the variable argument list are excluded, because the callee receives
  // something other than a copied integer for them.
  constexpr uint32_t kNotACopy = Attr(kAttrRefs) | Attr(kAttrRefi) | Attr(kAttrPtr) | Attr(kAttrSeparate);
  return parameter && !(ENTRY(parameter).attributes & kNotACopy) && IsPlainIntegerType(ParameterType(parameter));
}

// Finds a parameter by walking the symbol table behind the function, where its parameters follow
// it. Subs entries are stepped over and the first entry of another kind ends the walk. With the
// function at 40, parameters at 41 and 43 and a subs entry at 42, position 1 gives 43. The result
// is 0 for a built-in or a position past the last parameter.
uint16_t ParameterEntry(const Call& call, size_t position) {
  if (call.builtin) return 0;
  size_t k = 0;
  for (uint32_t e = call.function + 1u; e <= SYMBOL_COUNT(); ++e) {
    if (ENTRY(e).kind == kKindSubs) continue;
    if (ENTRY(e).kind != kKindPara) return 0;
    if (k++ == position) return uint16_t(e);
  }
  return 0;
}

// Shapes the argument the record's last op holds for a reference parameter.
void ShapeReference(EXPR_RECORD& record, uint16_t parameter, uint8_t& status) {
  // The operand is rewritten in place, so StoreArgument goes on with the shaped form.
  OP_RECORD& op = record.operations[record.op_count];
  const uint32_t a = ENTRY(parameter).attributes;
  // This kind of reference is passed as an address. A variable turns into its address, and a value
  // reached through W turns into W itself, which already holds the pointer; other operands have no
  // address to give.
  if (a & Attr(kAttrRefs)) {
    if (IsBitType(op.operand1.type)) return Fail(status, kBitNotPermitted);
    if (op.operand1.kind == OK_VAR) {
      op.operand1.kind = OK_VAR_ADDRESS;
    } else if (op.operand1.kind == OK_INDIRECT_W) {
      op.operand1.kind = OK_W;
    } else {
      return Fail(status, kExpectingIdentifier);
    }
    // The sizes have to be compared before the next line overwrites the type with a byte pointer,
    // which no longer tells how large the object is.
    if (TYPE_SIZE(op.operand1.type) != TYPE_SIZE(ENTRY(parameter).type)) return Fail(status, kBadConversion);
    op.operand1.type = TC_BYTE_POINTER;
  } else if (a & Attr(kAttrRefi)) {
    // This kind of reference needs the variable itself, so the operand stays unchanged and only
    // its kind and size are checked.
    if (op.operand1.kind != OK_VAR) return Fail(status, kDifferentIndirection);
    if (TYPE_SIZE(op.operand1.type) != TYPE_SIZE(ENTRY(parameter).type)) Fail(status, kBadConversion);
  }
}

bool IsFunctionPointerParameter(uint16_t parameter) {
  return parameter && FUNCTION_POINTER_TYPE(ENTRY(parameter).type) != 0;
}

// A function name or a function-pointer variable for a function-pointer
// parameter: the function's address (its label) or the variable's value.
void StoreFunctionPointer(EXPR_RECORD& record, Call& call, uint8_t& status) {
  // A copy, because the op holding the operand is removed on the next line.
  const OPERAND_RECORD argument = LastOp(record).operand1;
  --record.op_count;
  const TYPE_CODE type = ROM_ADDRESS_TYPE();
  if (argument.kind == OK_FUNCT) {
    OPERAND_RECORD label = OPERAND_LABEL(TAKE_FUNCTION_ADDRESS(uint16_t(argument.value)));
    label.type = type;
    call.arguments.push_back(label);
  } else if (argument.kind == OK_VAR && FUNCTION_POINTER_TYPE(ENTRY(argument.value).type) != 0) {
    OPERAND_RECORD value = argument;
    value.type = type;
    call.arguments.push_back(value);
  } else {
    SET_ERROR_DETAIL("a function-pointer argument is a function's name or a function-pointer variable");
    Fail(status, kExpectingFunctionName);
  }
}

using Temporaries = std::vector<std::pair<uint8_t, TYPE_CODE>>;

// The newest value, at least a Byte, moved into a temporary that is
// released after the call; the temporary's operand (kind 0 on failure).
OPERAND_RECORD SaveToTemporary(EXPR_RECORD& record, TYPE_CODE type, Temporaries& temporaries, uint8_t& status) {
  // The value has to be settled before the temporary is allocated and the move emitted. The type
  // passed in sets the temporary's size and may be narrower than the value's own type.
  EXPR_TO_VALUE(record, status);
  if (status != STATUS_NO_ERROR) return OPERAND_NONE();
  if (IsBitType(type)) type = TC_BYTE;
  const uint8_t temp = ALLOC_TEMP(record, type, status);
  if (status != STATUS_NO_ERROR) return OPERAND_NONE();
  const OPERAND_RECORD saved = OPERAND_TEMP_TYPED(temp, type);
  EMIT_MOVE(record, saved, LastOp(record).operand1);
  // Listed so that the call frees it once the argument has been used; a failure above returns
  // before anything is listed.
  temporaries.emplace_back(temp, type);
  return saved;
}

// The newest operand, its operation removed.
OPERAND_RECORD TakeOperand(EXPR_RECORD& record) {
  const OPERAND_RECORD operand = LastOp(record).operand1;
  --record.op_count;
  return operand;
}

// A value in a scratch byte or INDF does not survive the call's own moves.
bool InScratch(const OPERAND_RECORD& value) {
  return value.kind == OK_ADDR && (value.value == kResultWide || value.value == kResultLow || value.value == 0);
}

bool UsableAsItIs(const EXPR_RECORD& record) {
  // The scratch test comes first, since even a plain operand is unusable if the moves for other
  // arguments overwrite its place.
  return !InScratch(LastOp(record).operand1) && (IS_SIMPLE_EXPR(record) || IsSimple(LastOp(record)));
}

// The buffer @STRPARAM holds the string and variable arguments of calls.
// Each function has its own region of it (a function called with a pointer
// into the buffer may itself pass strings); within a function every
// statement starts again at the region's start.
struct StringBufferUse {
  // 0xFFFF stands for no function yet, so the first reservation opens a new region.
  uint16_t function = 0xFFFF;
  // base is where the current function's region starts, offset is the next free byte, and high is
  // the furthest end reached by any function so far.
  uint32_t base = 0, offset = 0, high = 0;
  // Serves only to tell records apart by address and is not followed.
  const EXPR_RECORD* record = nullptr;
  uint16_t op_count = 0;
};

StringBufferUse& BufferUse() {
  static StringBufferUse use;
  return use;
}

// `bytes` more bytes of the buffer for the statement in `record`: the
// buffer's entry, and the offset of the first byte in `at`. A statement
// fills its part of the buffer with at least one op, so a record that has
// not grown since the last use holds a new statement.
uint16_t ReserveStringBytes(const EXPR_RECORD& record, uint32_t bytes, uint32_t& at) {
  StringBufferUse& use = BufferUse();
  const uint16_t id = FIND_ID(false, kStringParameterName);
  // The static outlives a compilation, so once the buffer's name or symbol is missing its numbers
  // are stale and start again from zero.
  if (id == 0 || LOOKUP_SYMBOL(id) == 0) use = StringBufferUse{};  // a new compilation
  if (use.function != CallHooks().current_function()) {
    use.function = CallHooks().current_function();
    // A new region begins above everything reserved so far. If one function reached byte 10, the
    // next starts at 10, and a call between the two cannot overwrite the caller's strings.
    use.base = use.offset = use.high;
  } else if (use.record != &record || record.op_count < use.op_count) {
    // Another record, or one that is shorter than at the last use, is a new statement and may
    // reuse the region from its start.
    use.offset = use.base;
  }
  use.record = &record;
  at = use.offset;
  // With base 10, a first string of 5 bytes gets at = 10 and moves offset and high to 15. A second
  // of 3 bytes in the same statement gets 15 and ends at 18, and the next statement begins at 10
  // again while high stays 18.
  use.offset += bytes;
  use.high = std::max(use.high, use.offset);
  return STRING_PARAMETER_BUFFER(use.offset);
}

bool IsRomSpacePointer(uint16_t parameter) {
  // The top byte of the location holds the number of the address space, and space 1 is program
  // memory.
  return (ENTRY(parameter).attributes & Attr(kAttrPtr)) && (POINTER_ADDRESS_SPACE_LOCATION(parameter) >> 24) == 1;
}

// The literal with its 0 into a new block of program memory, one character
// a word; the argument is the block's address.
void PassStringInRom(Call& call, const std::string& bytes, uint8_t& status) {
  // Address 0 means that no block was obtained, either because the hook is unset or because the
  // allocation failed.
  const uint32_t address =
      DeclarationHooks().allocate_rom_block ? DeclarationHooks().allocate_rom_block(uint32_t(bytes.size())) : 0;
  if (address == 0) return Fail(status, kOutOfRom);
  for (size_t k = 0; k < bytes.size() && status == STATUS_NO_ERROR; ++k) {
    // Bytes are addressed at twice the word address: with a block at word 256, the first character
    // goes to byte 512 and a 0 to byte 513, the second to bytes 514 and 515.
    CallHooks().rom_data_put_byte(2 * (address + uint32_t(k)), uint8_t(bytes[k]), status);
    if (status == STATUS_NO_ERROR) CallHooks().rom_data_put_byte(2 * (address + uint32_t(k)) + 1, 0, status);
  }
  call.arguments.push_back(OPERAND_CONST_DWORD(int32_t(address)));
}

// Removes the result op that a generated copy may leave behind, so that it is not taken for a
// value of the expression. A record ending in another op is left alone.
void DropResultInW(EXPR_RECORD& record) {
  const OP_RECORD& last = LastOp(record);
  if (last.op_code == OP_NOP && last.operand1.kind == OK_W) --record.op_count;
}

// A string literal for a user function's parameter: into program memory
// for a pointer into space 1, else copied into @STRPARAM when strings are
// passed in RAM; otherwise status 78.
void PassStringArgument(EXPR_RECORD& record, Call& call, uint16_t parameter, uint8_t& status) {
  const OPERAND_RECORD literal = LastOp(record).operand1;
  const STRING_CONST_TABLE* table = FIND_STRING_CONST_TABLE(uint16_t(literal.value));
  // A literal operand may point past its first character, so only the tail from its offset is
  // passed: "abc" with offset 1 gives "bc". The offset is held between 0 and the length, and a
  // missing table counts as a single 0 byte.
  const std::string bytes =
      table ? table->bytes.substr(std::min<size_t>(table->bytes.size(), size_t(std::max<int16_t>(0, literal.offset))))
            : std::string(1, '\0');
  const bool in_rom = IsRomSpacePointer(parameter);
  // Refused while the literal's op is still in the record; the op is removed only when one of the
  // two ways of passing it applies.
  if (!in_rom && !DEVICE_SETTINGS().strings_in_ram) return Fail(status, kPointerToConstant);
  --record.op_count;
  if (in_rom) return PassStringInRom(call, bytes.empty() ? std::string(1, '\0') : bytes, status);
  uint32_t at = 0;
  const uint16_t buffer = ReserveStringBytes(record, uint32_t(bytes.size()), at);
  const OPERAND_RECORD destination = OPERAND_VAR_ADDRESS(buffer, int16_t(at));
  // The operands of the copy are the destination, the source and the number of bytes.
  const OPERAND_RECORD copy[3] = {destination, literal, OPERAND_CONST_TYPED(int32_t(bytes.size()), TC_WORD)};
  // The generator reports by exception while this parser works with a status, so the error is
  // translated here and its text is kept as the detail.
  try {
    Builtins().GEN_MEMCPY(record, copy, 3, 0);
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    return Fail(status, e.raise_code);
  }
  DropResultInW(record);
  // Noted after the copy has been emitted, so that ReserveStringBytes can tell another string in
  // this statement from a new statement with a shorter record.
  BufferUse().op_count = record.op_count;
  call.arguments.push_back(destination);
}

// The arguments from here to ")" packed into @STRPARAM: per argument a
// byte of its size plus 1, then its bytes; a 0 byte ends the list. The
// argument is the buffer's address.
void PackVariableArguments(EXPR_RECORD& record, Call& call, uint8_t& status) {
  std::vector<OPERAND_RECORD> values;
  // With nothing before ")" the loop is skipped and the packed list is just the ending 0 byte.
  bool more = Next() != kOpRParen;
  while (more && status == STATUS_NO_ERROR) {
    expr::PARSE_ASSIGNMENT(record, status);
    if (status == STATUS_NO_ERROR) EXPR_TO_VALUE(record, status);
    if (status != STATUS_NO_ERROR) return;
    // Working out the next argument may overwrite a computed value, so one that is not a plain
    // operand waits in a temporary until the whole list is known.
    OPERAND_RECORD value = UsableAsItIs(record)
                               ? TakeOperand(record)
                               : SaveToTemporary(record, LastOp(record).operand1.type, call.temporaries, status);
    if (IsBitType(value.type)) value.type = TC_BYTE;
    values.push_back(value);
    more = Next() == kOpComma;
    if (more) Take();
  }
  if (status == STATUS_NO_ERROR) {
    // The values are collected first because the reservation needs the full size. A one-byte and a
    // two-byte value need 1 + 2 + 3 = 6 bytes, laid out as 2, the byte, 3, the two bytes, 0.
    uint32_t total = 1;
    for (const OPERAND_RECORD& v : values) total += std::max<uint32_t>(1, TYPE_SIZE(v.type)) + 1;
    uint32_t at = 0;
    const uint16_t buffer = ReserveStringBytes(record, total, at);
    uint32_t position = at;
    // The first pass writes the values and leaves a gap of one byte before each; the second pass
    // walks the same positions and fills those gaps with the sizes.
    for (const OPERAND_RECORD& v : values) {
      const uint32_t size = std::max<uint32_t>(1, TYPE_SIZE(v.type));
      EMIT_MOVE(record, OPERAND_VAR_AT(buffer, int16_t(position + 1), v.type), v);
      position += size + 1;
    }
    position = at;
    for (const OPERAND_RECORD& v : values) {
      const uint32_t size = std::max<uint32_t>(1, TYPE_SIZE(v.type));
      EMIT_MOVE(record, OPERAND_VAR_AT(buffer, int16_t(position), TC_BYTE), OPERAND_CONST(int32_t(size + 1)));
      position += size + 1;
    }
    // After the second pass position is at + total - 1, the last byte reserved, which takes the
    // end mark.
    EMIT_MOVE(record, OPERAND_VAR_AT(buffer, int16_t(position), TC_BYTE), OPERAND_CONST(0));
    BufferUse().op_count = record.op_count;
    OPERAND_RECORD address = OPERAND_VAR_ADDRESS(buffer, int16_t(at));
    address.type = TC_WORD;
    call.arguments.push_back(address);
  }
}

bool IsVariableArgumentList(uint16_t parameter) {
  return parameter && ENTRY(parameter).kind == kKindPara && (ENTRY(parameter).attributes & Attr(kAttrSeparate));
}

void SaveArgument(EXPR_RECORD& record, Call& call, TYPE_CODE type, uint8_t& status) {
  // Nothing is added on failure, so arguments.size() still names the position that failed.
  const OPERAND_RECORD saved = SaveToTemporary(record, type, call.temporaries, status);
  if (status == STATUS_NO_ERROR) call.arguments.push_back(saved);
}

// A worked-out value for a plain integer parameter of a function called by
// name goes straight into the parameter, as the call would move it there
// (widened by its own sign or cut); the argument then names the parameter.
void StoreIntoParameter(EXPR_RECORD& record, Call& call, uint16_t parameter, uint8_t& status) {
  // Avoids a temporary by emitting the move to the parameter at once. HoldStoresAheadOfCalls may
  // later redirect that move if a following argument makes a call.
  EXPR_TO_VALUE(record, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD value = LastOp(record).operand1;
  const OPERAND_RECORD into = OPERAND_VAR(parameter, ParameterType(parameter));
  // The sign of the value, not that of the parameter, chooses the move: a signed byte of -1 fills
  // a word parameter with 65535, while an unsigned byte of 255 gives 255.
  EMIT_OP(record, IS_SIGNED_TYPE(value.type) ? OP_MOVE_SE : OP_MOVE, into, value, OPERAND_NONE());
  // Recorded before the push, so the size is this argument's own position, and after the move, so
  // op_count is the index of the store.
  call.stored.emplace_back(call.arguments.size(), record.op_count);
  call.arguments.push_back(into);
}

// Takes the record's newest value as the argument at `position`.
void StoreArgument(EXPR_RECORD& record, Call& call, size_t position, uint8_t& status) {
  // The cases below go from special to general and their order matters: function pointers,
  // references, literals, floats and wide values for pointers each leave early, and what remains
  // is passed as it is, stored straight or saved.
  const uint16_t parameter = ParameterEntry(call, position);
  if (IsFunctionPointerParameter(parameter)) return StoreFunctionPointer(record, call, status);
  const char kind = position < call.kinds.size() ? call.kinds[position] : ' ';
  if (parameter && (ENTRY(parameter).attributes & (Attr(kAttrRefs) | Attr(kAttrRefi))))
    ShapeReference(record, parameter, status);
  else if (kind == 'L') MAKE_ADDRESSABLE(record, status);
  if (status != STATUS_NO_ERROR) return;
  // Applies to user functions only; a built-in has no parameter entry and receives the string
  // operand itself.
  if (parameter && LastOp(record).operand1.kind == OK_STR) return PassStringArgument(record, call, parameter, status);
  const TYPE_CODE p = ParameterType(parameter);
  const TYPE_CODE given = LastOp(record).operand1.type;
  // When either side is a float and the types differ, the value is converted here, before the
  // call's integer moves could widen or cut it. This reaches parameters of user functions only.
  if (parameter && (IS_FLOAT_TYPE(p) || IS_FLOAT_TYPE(given)) && p != given) {
    CONVERT_TYPE(record, p, 0, status, false);
    if (status != STATUS_NO_ERROR) return;
    // A constant that converts to another constant needs no temporary.
    if (LastOp(record).op_code == OP_NOP && LastOp(record).operand1.kind == OK_CONST)
      return call.arguments.push_back(TakeOperand(record));
    return SaveArgument(record, call, LastOp(record).operand1.type, status);
  }
  // This refers into the record, so it describes the argument only until operations are added or
  // removed.
  const OPERAND_RECORD& value = LastOp(record).operand1;
  if (parameter && (ENTRY(parameter).attributes & Attr(kAttrPtr)) && value.kind != OK_CONST) {
    const TYPE_CODE object = ENTRY(parameter).type;
    // A value wider than the type of the pointer parameter's entry is saved in that narrower type:
    // a four-byte value for a two-byte type is passed as two bytes. Constants and one-byte types
    // are not treated this way.
    if (TYPE_SIZE(object) >= 2 && TYPE_SIZE(value.type) > TYPE_SIZE(object))
      return SaveArgument(record, call, object, status);
  }
  // An 'L' argument is passed even when it is not simple, because a temporary copy would lose the
  // place the built-in has to reach.
  if (UsableAsItIs(record) || kind == 'L') return call.arguments.push_back(TakeOperand(record));
  // A call through a pointer knows just a signature, not which function will run, so its
  // parameters cannot be filled ahead of the call.
  if (!call.by_pointer && TakesPlainCopy(parameter) && IsPlainIntegerType(value.type))
    return StoreIntoParameter(record, call, parameter, status);
  SaveArgument(record, call, value.type, status);
}

// Decodes the counts for a built-in: code 3 means exactly 3, and code 49, which is 3 * 16 + 1,
// means 1 to 3. Codes from 250 set no useful limit here, and ParseArgumentList narrows two of them
// itself.
void CountRange(uint16_t code, unsigned& minimum, unsigned& maximum) {
  if (code < 16) {
    minimum = maximum = code;
  } else if (code < 250) {
    minimum = code & 15u, maximum = code >> 4;
  } else {
    minimum = 0, maximum = 255;
  }
}

OPERAND_RECORD DefaultArgument(uint16_t parameter) {
  uint32_t value = 0;
  TYPE_CODE type = 0;
  PARAMETER_DEFAULT(parameter, value, type);
  return OPERAND_CONST_TYPED(int32_t(value), type);
}

// Parameter 0 has no default, so callers may pass on what ParameterEntry returns for a position
// past the end.
bool HasDefault(uint16_t parameter) {
  uint32_t value = 0;
  TYPE_CODE type = 0;
  return parameter && PARAMETER_DEFAULT(parameter, value, type);
}

// Count code 251: a label, or the table of a ROM constant, as a Lab operand.
void ParseLabelArgument(Call& call, uint8_t& status) {
  if (Next() != kTokIdentifier) return Fail(status, kBadLabel);
  // Read before Take moves on from the token.
  uint16_t name = uint16_t(NextValue());
  Take();
  const uint16_t e = LOOKUP_SYMBOL(name);
  uint16_t label = 0;
  // A constant is represented by the label of its table, found under a derived name; if there is
  // no such table the label stays 0.
  if (e != 0 && (ENTRY(e).attributes & Attr(kAttrConst)) && ENTRY(e).kind != kKindLabe) {
    const uint16_t table = FIND_ID(false, ConstTableName(e));
    label = table ? CallHooks().const_table_label(table) : 0;
    ENTRY(e).attributes |= Attr(kAttrVol);
  } else {
    uint16_t other = 0;
    LOOKUP_OR_DEFINE_LABEL(false, name, other, status);
    // A lookup that reports another entry under this name means it is not available as a label.
    if (other != 0) return Fail(status, kBadLabel);
    label = name;
  }
  call.arguments.push_back(OPERAND_LABEL(label));
}

// Count code 250: a variable (or "*" and a name whose type is taken) and a
// member with constant subscripts; the member's bit offset.
void ParseBitOffsetArguments(Call& call, uint8_t& status) {
  // The leading keyword is optional and carries no information.
  if (Next() == kTokStruct) Take();
  // The star asks for the member's place within a type, so no variable is needed as a base.
  const bool by_type = Next() == kOpStar;
  if (by_type) Take();
  if (Next() != kTokIdentifier) return Fail(status, kExpectingVariable);
  const uint16_t variable = LOOKUP_SYMBOL(uint16_t(NextValue()));
  if (variable == 0) return Fail(status, kExpectingVariable);
  Take();
  if (Next() != kOpComma) return Fail(status, kExpectingComma);
  Take();
  if (Next() != kTokIdentifier) return Fail(status, kExpectingVariable);
  // A structure tag names its own type.
  const bool tag = ENTRY(variable).kind == kKindStru || ENTRY(variable).kind == kKindUnio;
  const TYPE_CODE type = tag ? TYPE_CODE(variable) : RESOLVE_TYPEDEF(ENTRY(variable).type);
  TYPE_CODE structure = POINTED_TYPE(type);
  if (!RESOLVE_TYPE_IS_STRUCT(structure)) return Fail(status, kExpectingStructOrUnion);
  const uint16_t member = FIND_MEMBER(type, uint16_t(NextValue()), false, status, variable, !by_type);
  // This code does not settle the matter alone: with a member found it is dropped, and with none
  // the next line raises it again.
  if (status == kExpectingVariable) status = STATUS_NO_ERROR;
  if (status != STATUS_NO_ERROR || member == 0) return Fail(status, kExpectingVariable);
  Take();
  // Each subscript adds its index times the size in bits of the elements at its level. A member at
  // bit 16 that is an array of bytes, with subscript 3, gives 16 + 3 * 8 = 40.
  uint32_t bit_offset = ENTRY(member).location;  // members hold bit offsets
  TYPE_DESCRIPTOR d;
  DESCRIBE_TYPE(member, d);
  for (unsigned level = 0; Next() == kOpLBracket; ++level) {
    Take();
    const int64_t index = decl::ConstantExpression(status);
    if (status != STATUS_NO_ERROR) return;
    if (Next() != kOpRBracket) return Fail(status, kExpectingCloseBracket);
    Take();
    bit_offset += uint32_t(index) * ELEMENT_BITS_AT_LEVEL(d, level + 1);
  }
  // By type, the base is a constant 0 that carries only the type; otherwise it is the variable
  // itself.
  OPERAND_RECORD base = by_type ? OPERAND_CONST_TYPED(0, type) : OPERAND_VAR(variable, type);
  call.arguments.push_back(base);
  OPERAND_RECORD offset = OPERAND_CONST_WORD(int32_t(bit_offset));
  // The operand carries two things: its value is the bit offset, and its offset field is the
  // member's symbol entry.
  offset.offset = int16_t(member);
  call.arguments.push_back(offset);
}

void ParseArgumentList(EXPR_RECORD& record, Call& call, uint8_t& status) {
  if (call.builtin && call.count_code == 251) return ParseLabelArgument(call, status);
  if (call.builtin && call.count_code == 250) return ParseBitOffsetArguments(call, status);
  // For a user function the minimum is the number of parameters without a default and the maximum
  // is the number of all its parameters.
  unsigned minimum = 0, maximum = 0;
  if (call.builtin) {
    CountRange(call.count_code, minimum, maximum);
  } else {
    uint16_t without = 0, total = 0;
    PARAMETER_COUNTS(call.function, without, total);
    minimum = without, maximum = total;
  }
  const bool condition_form = call.builtin && (call.count_code == 252 || call.count_code == 255);
  // These forms take exactly one or two ordinary arguments, then a comma and a condition that is
  // parsed after the loop.
  if (condition_form) maximum = call.count_code == 252 ? 1u : 2u, minimum = maximum;
  const bool optional = call.builtin && call.count_code >= 16 && call.count_code < 250;
  // True while a comma has been taken and the argument it announces has not been handled yet.
  bool after_comma = false;
  while (status == STATUS_NO_ERROR && call.arguments.size() < maximum) {
    const size_t position = call.arguments.size();
    const uint16_t parameter = ParameterEntry(call, position);
    if (IsVariableArgumentList(parameter)) {
      // Reached without a comma after an earlier argument, the list is valid only if it is empty,
      // as in "f(a)", which still passes a packed list with no entries.
      if (position > 0 && !after_comma && Next() != kOpRParen) break;
      if (after_comma && Next() == kOpRParen) break;  // "f(a, )": status 89 below
      PackVariableArguments(record, call, status);
      after_comma = false;
      break;
    }
    // An empty position takes the parameter's default, but only after a comma. In "f(1,,3)" the
    // first comma sets after_comma, the second shows that position 1 is empty, and 3 goes to
    // position 2. For "f()" the loop ends here.
    if (Next() == kOpRParen || (after_comma && Next() == kOpComma)) {
      if (!HasDefault(parameter) || !after_comma) break;
      call.arguments.push_back(DefaultArgument(parameter));
    } else {
      // No comma followed the previous argument, so the list is over; whatever stands here is
      // judged by the check for ")" in FinishCall.
      if (!after_comma && position > 0) break;
      if (optional && Next() == kOpRParen) break;
      expr::PARSE_ASSIGNMENT(record, status);
      if (status != STATUS_NO_ERROR) return;
      OP_RECORD& last = record.operations[record.op_count];
      // For this code a function's name is passed as the label kept in its location.
      if (call.builtin && call.count_code == 254 && last.operand1.kind == OK_FUNCT)
        last.operand1 = OPERAND_LABEL(ENTRY(last.operand1.value).location);
      StoreArgument(record, call, position, status);
      // One written argument fills two positions, the second being its upper part. A constant 4660
      // is followed by 4660 / 256 = 18, and an ordinary operand is followed by the same operand
      // one byte further on.
      if (position + 1 < call.kinds.size() && call.kinds[position + 1] == 'S') {
        OPERAND_RECORD high = call.arguments.back();
        if (high.kind == OK_CONST) high.value /= 256;
        else if (high.kind == OK_VAR_ADDRESS) high.bit = 129;
        else high.offset = int16_t(high.offset + 1);
        call.arguments.push_back(high);
      }
    }
    after_comma = false;
    // The comma is taken only while there is room for another argument, so a surplus argument
    // leaves it in place and fails at the check for ")".
    if (call.arguments.size() < maximum && Next() == kOpComma) {
      Take();
      after_comma = true;
    }
  }
  // Left-out trailing positions take their defaults.
  while (!call.builtin && call.arguments.size() < maximum && HasDefault(ParameterEntry(call, call.arguments.size())))
    call.arguments.push_back(DefaultArgument(ParameterEntry(call, call.arguments.size())));
  // Too few arguments and a comma with nothing after it give the same error. Count code 254 is
  // exempt from both.
  if (status == STATUS_NO_ERROR && (call.arguments.size() < minimum || after_comma) &&
      !(call.builtin && call.count_code == 254))
    Fail(status, kExpectingComma);
  // The condition is not added to the arguments; it stays in the record as its newest value, where
  // the built-in's generator finds it.
  if (status == STATUS_NO_ERROR && condition_form) {
    if (Next() != kOpComma) return Fail(status, kExpectingComma);
    Take();
    expr::PARSE_ASSIGNMENT(record, status);
    EXPR_TO_CONDITION(record, status);
  }
}

// Type 0 stands for no result. The pointer is added before the typedef is resolved, so the
// attribute applies to the type as it was declared.
TYPE_CODE ResultType(uint16_t function) {
  if (ENTRY(function).attributes & Attr(kAttrVoid)) return 0;
  TYPE_CODE t = ENTRY(function).type;
  if (ENTRY(function).attributes & Attr(kAttrPtr)) t = POINTER_TO(t);
  // A head may name its result through a typedef: the value has the type
  // the typedef stands for.
  return RESOLVE_TYPEDEF(t);
}

// Appends the operand through which the expression reads the result. A size of 0 ends up at
// kResultLow with type 0.
void EmitResult(EXPR_RECORD& record, TYPE_CODE type) {
  const uint32_t size = type ? TYPE_SIZE(type) : 0;
  NEW_OP(record);
  OP_RECORD& op = record.operations[record.op_count];
  // A result of more than four bytes is returned by address: the pointer in kResultLow is moved to
  // W and the value is read through W.
  if (size > 4) {
    op.op_code = OP_MOVE;
    op.operand1 = OPERAND_W_TYPED(TC_BYTE_POINTER);
    op.operand2 = OPERAND_ADDR_TYPED(uint16_t(kResultLow), TC_BYTE_POINTER);
    NEW_OP(record);
    SET_OPERAND(record.operations[record.op_count].operand1, OK_INDIRECT_W, 0, type, 0, 0);
    return;
  }
  // Four-byte results are in kResultWide and smaller ones in kResultLow.
  op.operand1 = OPERAND_ADDR_TYPED(uint16_t(size >= 4 ? kResultWide : kResultLow), type);
}

// An argument read from a variable whose value is known where the call
// reads it (after every argument is worked out), given to a parameter
// that takes a copy: passed as that constant of the variable's type (the
// call widens or cuts it as it does the variable).
OPERAND_RECORD KnownArgument(const EXPR_RECORD& record, const Call& call, size_t position,
                             const OPERAND_RECORD& argument) {
  const uint16_t parameter = ParameterEntry(call, position);
  // An argument that already names its own parameter was stored there earlier and has to stay as
  // it is.
  if (argument.kind != OK_VAR || argument.value == parameter) return argument;
  if (!TakesPlainCopy(parameter) || !IsPlainIntegerType(argument.type)) return argument;
  const std::optional<int64_t> value = KNOWN_OPERAND_VALUE(record, argument);
  // The constant keeps the variable's type, because the call widens by the argument's sign.
  return value ? OPERAND_CONST_TYPED(int32_t(*value), argument.type) : argument;
}

// An argument stored into its parameter before a later argument calls a
// function other than a multiply or divide routine (which may reach the
// callee and write its parameters) waits in a temporary instead, as an
// argument does that no parameter takes straight.
void HoldStoresAheadOfCalls(EXPR_RECORD& record, Call& call, uint8_t& status) {
  if (call.stored.empty()) return;
  uint16_t last_call = 0;
  // Finds the last real call made while later arguments were worked out, starting from the first
  // direct store. If there is none, last_call stays 0 and no store is moved.
  for (uint16_t i = call.stored.front().second; i <= record.op_count; ++i)
    if (record.operations[i].op_code == OP_FUNCTION && !CALLS_MULDIV_ROUTINE(record.operations[i])) last_call = i;
  auto held = call.stored.begin();
  // The stores are in op order, so the loop can stop at the first one behind the last call. With
  // stores at ops 3, 9 and 14 and a call at op 11, the first two move to temporaries and the third
  // stays in its parameter.
  for (; held != call.stored.end() && held->second < last_call; ++held) {
    OP_RECORD& store = record.operations[held->second];
    const TYPE_CODE type = store.operand1.type;
    // The temporary is needed from the store onwards, not just from the newest op, so it is
    // requested for that whole stretch of operations that already exist.
    const uint8_t temp = ALLOC_TEMP_LIVE_ACROSS(record, type, held->second, status);
    if (status != STATUS_NO_ERROR) return;
    // The store is redirected in place and no op is inserted, so the indexes kept for the other
    // stores remain valid.
    store.operand1 = OPERAND_TEMP_TYPED(temp, type);
    call.arguments[held->first] = store.operand1;
    call.temporaries.emplace_back(temp, type);
  }
  // What is left was stored into parameters for good, and TemporariesKeptByCall depends on that.
  call.stored.erase(call.stored.begin(), held);
}

// The temporaries the call finds holding values: those in use, and those
// the operations after an argument stored into its parameter name (the
// callee's parameters lie above them).
int32_t TemporariesKeptByCall(const EXPR_RECORD& record, const Call& call) {
  const uint8_t in_use = HIGHEST_TEMP_IN_USE(record);
  if (call.stored.empty()) return in_use;
  // Operations behind the first remaining store run while a parameter is already filled.
  // Temporaries they name count even if released since, or they could share memory with that
  // parameter.
  return std::max(in_use, HIGHEST_TEMP_NAMED_FROM(record, uint16_t(call.stored.front().second + 1)));
}

void EmitFunctionOps(EXPR_RECORD& record, Call& call, const OPERAND_RECORD* pointer, uint8_t& status) {
  // Has to come first, because it changes the arguments, the temporaries and the stores that the
  // steps below read.
  HoldStoresAheadOfCalls(record, call, status);
  if (status != STATUS_NO_ERROR) return;
  const TYPE_CODE result = ResultType(call.function);
  OPERAND_RECORD rid;
  SET_OPERAND(rid, OK_RID, call.name, 0, 0, 0);
  // A result of more than four bytes adds 6 to the count: with the highest temporary at 3, an
  // eight-byte result gives 9.
  const int32_t extra = TemporariesKeptByCall(record, call) + (result && TYPE_SIZE(result) > 4 ? 6 : 0);
  OPERAND_RECORD callee = OPERAND_VAR(call.function, result);
  if (pointer) {
    OPERAND_RECORD address = *pointer;
    // The address of the pointer variable is passed on, not its value.
    if (address.kind == OK_VAR) address.kind = OK_VAR_ADDRESS;
    if (address.kind == OK_DYN) address.kind = OK_DYN_ADDRESS;
    EMIT_MOVE(record, OPERAND_ADDR(4), address);
    // A call through a pointer goes by way of a shared routine: offset names that routine, bit
    // marks the call as indirect, and the entry still supplies the signature and the result type.
    callee.offset = int16_t(CallHooks().goto_pointer_routine());
    callee.bit = 1;
  }
  std::vector<OPERAND_RECORD> arguments = call.arguments;
  // Looked up only now, when every argument has been worked out, because a later argument may have
  // changed a variable named by an earlier one. Calls through a pointer keep their operands.
  if (!pointer)
    for (size_t position = 0; position < arguments.size(); ++position)
      arguments[position] = KnownArgument(record, call, position, arguments[position]);
  EMIT_OP(record, OP_FUNCTION, rid, OPERAND_CONST(extra), callee);
  for (const OPERAND_RECORD& argument : arguments) {
    NEW_OP(record);
    record.operations[record.op_count].operand1 = argument;
  }
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
  // Released only after the argument ops that name them have been emitted.
  for (const auto& [temp, type] : call.temporaries) FREE_TEMP(record, temp, type);
  // Set before EmitResult adds its ops, so the index is that of the OP_END_FUNC op.
  record.pending_pointer_op = uint8_t(record.op_count);
  EmitResult(record, result);
}

struct Candidate {
  uint16_t function = 0;
  unsigned score = 0;
};

// Returns 0 if the function cannot take these arguments, because of their number or because one of
// them does not fit. Otherwise it adds the scores of the arguments and 80 for each parameter left
// to its default: one argument scoring 70 and one default give 150.
unsigned ScoreCandidate(uint16_t function, const std::vector<TYPE_CODE>& types) {
  uint16_t without = 0, total = 0;
  PARAMETER_COUNTS(function, without, total);
  if (types.size() < without || types.size() > total) return 0;
  if (types.empty() && total == 0) return 255;
  unsigned score = 0;
  // ParameterEntry needs only the function of a Call, and a fresh one is not marked as a built-in.
  Call probe;
  probe.function = function;
  for (size_t k = 0; k < types.size(); ++k) {
    const uint16_t parameter = ParameterEntry(probe, k);
    TYPE_CODE p = ENTRY(parameter).type;
    uint32_t value = 0;
    PARAMETER_DEFAULT(parameter, value, p);
    // Unlike ParameterType, this keeps what the pointer points to, because OVERLOAD_SCORE compares
    // the pointed-to types.
    if (ENTRY(parameter).attributes & Attr(kAttrPtr)) p = POINTER_TO(p);
    const unsigned s = OVERLOAD_SCORE(types[k], p);
    if (s == 0) return 0;
    score += s;
  }
  return score + 80u * unsigned(total - types.size());
}

void ResolveOverload(EXPR_RECORD& record, Call& call, uint8_t& status) {
  std::vector<EXPR_RECORD> parsed;
  std::vector<TYPE_CODE> types;
  while (status == STATUS_NO_ERROR && Next() != kOpRParen && parsed.size() < size_t(kMaxOverloadArguments)) {
    // Each argument is parsed into a record of its own, since the parameters it has to be shaped
    // for are unknown until a function is chosen.
    EXPR_RECORD argument;
    EXPR_INIT(argument);
    expr::PARSE_ASSIGNMENT(argument, status);
    if (status != STATUS_NO_ERROR) return;
    types.push_back(argument.op_count ? LastOp(argument).operand1.type : TYPE_CODE(TC_BYTE));
    parsed.push_back(std::move(argument));
    if (Next() == kOpComma) Take();
    else if (Next() != kOpRParen) return Fail(status, kExpectingComma);
  }
  std::vector<uint16_t> functions;
  FIND_FUNCTIONS_NAMED(call.name, functions);
  Candidate best;
  for (uint16_t f : functions) {
    const unsigned s = ScoreCandidate(f, types);
    // The comparison is strict, so among equal scores the function listed first wins.
    if (s > best.score) best = Candidate{f, s};
  }
  if (best.score == 0) return Fail(status, kNoOverloadMatches);
  call.function = best.function;
  for (size_t k = 0; k < parsed.size() && status == STATUS_NO_ERROR; ++k) {
    // The operations are appended to the caller's record in order, which makes the argument its
    // newest value, as StoreArgument expects.
    for (uint16_t i = 1; i <= parsed[k].op_count; ++i) {
      NEW_OP(record);
      record.operations[record.op_count] = parsed[k].operations[i];
    }
    StoreArgument(record, call, k, status);
  }
  uint16_t without = 0, total = 0;
  PARAMETER_COUNTS(call.function, without, total);
  // The chosen function was accepted only with enough arguments for its parameters without a
  // default, so the rest can be filled from defaults.
  while (call.arguments.size() < total)
    call.arguments.push_back(DefaultArgument(ParameterEntry(call, call.arguments.size())));
}

bool RecordHadOps(const EXPR_RECORD& record) {
  // The primary level appends a blank operation before the call.
  return record.op_count > 1;
}

// Tests whether the operand starts inside the temporary's bytes. For a four-byte temporary at 5
// the range is 5 to 8, so a part with value 5 and offset 2 starts at 7 and belongs to it.
bool NamesTemporary(const OPERAND_RECORD& operand, uint8_t temp, TYPE_CODE type) {
  const int first = operand.value + operand.offset;
  return operand.kind == OK_DYN && first >= temp && first < temp + int(TYPE_SIZE(type));
}

void CallBuiltin(EXPR_RECORD& record, Call& call, bool had_ops, uint8_t& status) {
  // Operations present before the call mean that it is part of a larger expression, so its value
  // counts as used whatever the flag says.
  const bool used = ValueUsed() || had_ops;
  const OPERAND_RECORD none;
  // Without arguments the generator is given an empty operand to point at, together with a count
  // of 0.
  Builtins().CALL_BUILTIN(record, call.name, call.arguments.empty() ? &none : call.arguments.data(), used,
                          uint8_t(call.arguments.size()), status);
  // A MOVE PART result still names the argument temporaries.
  if (record.op_count > 0 && LastOp(record).op_code == OP_MOVE_PART) return;
  // A result that is a part of an argument's temporary (MAKE8 of a value
  // saved for the call) keeps that temporary for the rest of the expression.
  const OPERAND_RECORD result = record.op_count > 0 ? LastOp(record).operand1 : OPERAND_NONE();
  for (const auto& [temp, type] : call.temporaries)
    if (!NamesTemporary(result, temp, type)) FREE_TEMP(record, temp, type);
}

// The per-character form: a one-Byte-parameter function and a string.
bool PutConstString(EXPR_RECORD& record, Call& call, uint8_t& status) {
  uint16_t without = 0, total = 0;
  PARAMETER_COUNTS(call.function, without, total);
  // While these tests fail no token has been taken, so returning false lets the ordinary argument
  // parsing start from the same place.
  if (total != 1 || Next() != kTokString || ParameterType(ParameterEntry(call, 0)) != TC_BYTE ||
      (ENTRY(call.function + 1).attributes & Attr(kAttrPtr)))
    return false;
  std::string literal;
  TAKE_STRING_LITERAL(literal);
  OPERAND_RECORD text;
  SET_OPERAND(text, OK_STR, DEFINE_STRING_CONST_TABLE(literal, status), TC_BYTE_POINTER, 0, 0);
  // True means that the call was handled here, even on failure, so the caller has to look at the
  // status.
  if (status != STATUS_NO_ERROR) return true;
  Builtins().GEN_PUT_CONST_STRING(record, call.function, text, status, false);
  return true;
}

void FinishCall(EXPR_RECORD& record, Call& call, const OPERAND_RECORD* pointer, bool had_ops, uint8_t& status) {
  if (call.builtin) {
    CallBuiltin(record, call, had_ops, status);
  } else if (status == STATUS_NO_ERROR) {
    EmitFunctionOps(record, call, pointer, status);
  }
  if (status != STATUS_NO_ERROR) return;
  // The argument parsers leave ")" in place, so this is also where surplus arguments are reported.
  if (Next() != kOpRParen) return Fail(status, kExpectingCloseParen);
  Take();
}

void ReadArguments(EXPR_RECORD& record, Call& call, uint8_t& status) {
  if (!call.builtin && (ENTRY(call.function).attributes & Attr(kAttrOverLoad)))
    return ResolveOverload(record, call, status);
  ParseArgumentList(record, call, status);
}

// Emits the same op sequence as EmitFunctionOps for operands that are ready. It frees no
// temporaries and emits no result op, which is left to the callers.
void AppendCall(EXPR_RECORD& record, uint16_t function, uint16_t name, const OPERAND_RECORD& first,
                const OPERAND_RECORD& second, const OPERAND_RECORD& third) {
  OPERAND_RECORD rid;
  SET_OPERAND(rid, OK_RID, name, 0, 0, 0);
  EMIT_OP(record, OP_FUNCTION, rid, OPERAND_CONST(HIGHEST_TEMP_IN_USE(record)),
          OPERAND_VAR(function, ENTRY(function).type));
  for (const OPERAND_RECORD* argument : {&first, &second, &third}) {
    // An absent operand is skipped and no place is kept for it, so the ones after it move up.
    if (argument->kind == OK_NONE) continue;
    NEW_OP(record);
    record.operations[record.op_count].operand1 = *argument;
  }
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
}

}  // namespace

CallLinks& CallHooks() {
  static CallLinks links;
  return links;
}

void ResetCallLinks() { CallHooks() = CallLinks(); }

void PARSE_CALL(EXPR_RECORD& record, uint16_t name, uint8_t& status) {
  Call call;
  call.name = name;
  // Read before any argument adds operations, which would make each call look like part of a
  // larger expression.
  const bool had_ops = RecordHadOps(record);
  call.builtin = Builtins().IS_BUILTIN(name);
  if (call.builtin) {
    call.count_code = Builtins().BUILTIN_INFO(name, call.kinds, status);
  } else {
    call.function = FIND_FUNCTION_SYMBOL(name, status);
    // A function pointer named as if it were a function (a function that
    // returns one is called as any other).
    const bool pointer = call.function != 0 && ENTRY(call.function).kind != kKindProc &&
                         FUNCTION_POINTER_TYPE(ENTRY(call.function).type) != 0;
    // The detail is set ahead of the status test, so the failure that follows can show how such a
    // call is written.
    if (pointer) SET_ERROR_DETAIL(POINTER_CALL_FORM(IdName(name)));
    if (status != STATUS_NO_ERROR) return;
    if (call.function == 0) {
      SET_ERROR_SUBJECT(IdName(name));
      return Fail(status, kUndefinedIdentifier);
    }
    if (ENTRY(call.function).kind != kKindProc) return Fail(status, kExpectingFunctionName);
  }
  // Drops the opening parenthesis without checking it, so the caller must have seen that it is the
  // current token.
  Take();
  if (!call.builtin && PutConstString(record, call, status)) {
    if (status != STATUS_NO_ERROR) return;
    if (Next() != kOpRParen) return Fail(status, kExpectingCloseParen);
    Take();
    return;
  }
  ReadArguments(record, call, status);
  if (status != STATUS_NO_ERROR) return;
  FinishCall(record, call, nullptr, had_ops, status);
}

void PARSE_CALL_AT_TOKEN(EXPR_RECORD& record, uint16_t name, bool pointer, bool value_used, uint8_t& status) {
  ValueUsed() = value_used;
  if (!pointer) return PARSE_CALL(record, name, status);
  // The pointer is the record's newest value. It is copied and its op removed before the arguments
  // are parsed, so that it is not left beneath them.
  const OPERAND_RECORD callee = record.operations[record.op_count].operand1;
  const uint16_t signature =
      callee.kind == OK_FUNCT ? uint16_t(callee.value) : expr::FUNCTION_POINTER_SIGNATURE(callee);
  --record.op_count;
  PARSE_POINTER_CALL(record, callee, signature, status);
}

// The signature is a function entry that supplies the parameters and the result type, while the
// pointer supplies the target. There is no overload choice here, because the signature is already
// fixed.
void PARSE_POINTER_CALL(EXPR_RECORD& record, const OPERAND_RECORD& pointer, uint16_t signature, uint8_t& status) {
  Call call;
  call.function = signature;
  call.name = ENTRY(signature).name;
  call.by_pointer = true;
  if (signature < kFirstEntry || ENTRY(signature).kind != kKindProc) return Fail(status, kExpectingFunctionName);
  if (Next() != kOpLParen) return Fail(status, kExpectingOpenParen);
  Take();
  ParseArgumentList(record, call, status);
  if (status != STATUS_NO_ERROR) return;
  FinishCall(record, call, &pointer, true, status);
}

std::string POINTER_CALL_FORM(const std::string& pointer) {
  return "a call through a function pointer is written (*" + pointer + ")(...)";
}

// Rates how well an argument fits; 0 means not at all. Pointers match only pointers and are then
// rated by what they point to, and types that are symbol entries must be identical. For integers
// the size sets the base and a change of sign takes some off: an unsigned byte for a signed word
// gives 65 - 5 = 60, a signed word for an unsigned byte 40 - 10 = 30.
uint8_t OVERLOAD_SCORE(TYPE_CODE argument, TYPE_CODE parameter) {
  argument = RESOLVE_TYPEDEF(argument);
  parameter = RESOLVE_TYPEDEF(parameter);
  if (IS_POINTER_TYPE(argument) != IS_POINTER_TYPE(parameter)) return 0;
  argument = POINTED_TYPE(argument);
  parameter = POINTED_TYPE(parameter);
  if (IS_SYMBOL_INDEX(argument) || IS_SYMBOL_INDEX(parameter)) return argument == parameter ? 255 : 0;
  const bool fa = IS_FLOAT_TYPE(argument), fp = IS_FLOAT_TYPE(parameter);
  if (fa && fp) return argument == parameter ? 80 : 70;
  if (fa) return 45;
  if (fp) return 50;
  const uint32_t sa = TYPE_SIZE(argument), sp = TYPE_SIZE(parameter);
  int score = sa == sp ? 70 : sa < sp ? 65 : 40;
  if (!IS_SIGNED_TYPE(argument) && IS_SIGNED_TYPE(parameter)) score -= 5;
  if (IS_SIGNED_TYPE(argument) && !IS_SIGNED_TYPE(parameter)) score -= 10;
  return uint8_t(score);
}

void EMIT_SYMBOL_CALL(EXPR_RECORD& record, uint16_t symbol, const OPERAND_RECORD& first, const OPERAND_RECORD& result,
                      const OPERAND_RECORD& second) {
  AppendCall(record, symbol, ENTRY(symbol).name, first, second, OPERAND_NONE());
  // Without a place for the result, an op naming W becomes the newest value. Otherwise the result
  // is moved from kResultLow, and no move is made when it is wanted there anyway.
  if (result.kind == OK_NONE) {
    NEW_OP(record);
    record.operations[record.op_count].operand1 = OPERAND_W();
  } else if (!(result.kind == OK_ADDR && result.value == kResultLow)) {
    EMIT_MOVE(record, result, OPERAND_ADDR_TYPED(uint16_t(kResultLow), result.type));
  }
}

void EMIT_SYMBOL_CALL_FLAGGED(EXPR_RECORD& record, uint16_t symbol, const OPERAND_RECORD& first,
                              const OPERAND_RECORD& result, const OPERAND_RECORD& second, bool) {
  EMIT_SYMBOL_CALL(record, symbol, first, result, second);
}

void EMIT_FUNCTION_CALL(EXPR_RECORD& record, uint16_t routine_name, const OPERAND_RECORD& first,
                        const OPERAND_RECORD& result, const OPERAND_RECORD& second) {
  EMIT_SYMBOL_CALL(record, FIND_FUNCTION_SYMBOL_OR_RAISE(routine_name), first, result, second);
}

// The parameters are declared in the order first, third, second, but the operands reach the
// routine as first, second, third.
void EMIT_DEFINED_ROUTINE_CALL(EXPR_RECORD& record, uint16_t routine_name, const OPERAND_RECORD& first,
                               const OPERAND_RECORD& third, const OPERAND_RECORD& second) {
  // There is no status to report through here, so a failed lookup is thrown as an exception.
  uint8_t status = STATUS_NO_ERROR;
  const uint16_t function = FIND_FUNCTION_SYMBOL(routine_name, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "In call_1");
  if (function == 0) throw Ecerror(kNoStdout, "In call_1");
  AppendCall(record, function, routine_name, first, second, third);
  NEW_OP(record);
  record.operations[record.op_count].operand1 = OPERAND_W();
}

}  // namespace lusk
