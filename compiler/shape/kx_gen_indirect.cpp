#include "shape/kx_gen_indirect.h"

#include <memory>

#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

constexpr size_t kLongestTable = 74;
constexpr INSTRUCTION_CODE kAddwfPcl = 0;
constexpr INSTRUCTION_CODE kRetlw = 45;

std::vector<std::unique_ptr<STRING_CONST_TABLE>>& Tables() {
  static std::vector<std::unique_ptr<STRING_CONST_TABLE>> tables;
  return tables;
}

TableDefinitionHook& TableHook() {
  static TableDefinitionHook hook;
  return hook;
}

RoutineCallHook& CallHook() {
  static RoutineCallHook hook;
  return hook;
}

OPERAND_RECORD IndfOperand(TYPE_CODE type, int16_t offset, uint8_t bit) {
  OPERAND_RECORD indf = OPERAND_ADDR_TYPED(ADDR_INDF, type);
  indf.offset = offset;
  indf.bit = bit;
  return indf;
}

}  // namespace

bool IS_INDF_OPERAND(const OPERAND_RECORD& operand) { return operand.kind == OK_ADDR && operand.value == ADDR_INDF; }

void NARROW_POINTER_IN_W(EXPR_RECORD& record) {
  const uint16_t n = record.op_count;
  if (n < 2) return;
  OP_RECORD& before = record.operations[n - 1];
  if ((before.op_code == OP_MOVE || before.op_code == OP_ADD) && before.operand1.kind == OK_W &&
      TYPE_SIZE(before.operand2.type) > 1) {
    before.operand1.type = TC_BYTE_POINTER;
    record.operations[n].operand2.type = TC_BYTE_POINTER;
  }
}

void EMIT_DEREFERENCE(EXPR_RECORD& record, const OPERAND_RECORD& destination, OPERAND_RECORD pointer) {
  if (pointer.kind == OK_INDIRECT_W) pointer.kind = OK_W;
  const TYPE_CODE target_type = pointer.type;
  const OP_RECORD* last = record.op_count ? &record.operations[record.op_count] : nullptr;
  if (last && last->op_code == OP_MOVE && last->operand1.kind == OK_W && IS_INDF_OPERAND(last->operand2) == false &&
      last->operand2.kind == OK_ADDR && last->operand2.value == ADDR_FSR) {
    --record.op_count;
  } else {
    OPERAND_RECORD source = pointer;
    source.offset = 0;
    source.bit = 0;
    if (source.type != 31) source.type = TC_BYTE_POINTER;
    EMIT_MOVE(record, OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER), source);
    NARROW_POINTER_IN_W(record);
  }
  record.pending_pointer_op = uint8_t(record.op_count);
  const OPERAND_RECORD indf = IndfOperand(target_type, pointer.offset, IS_BIT_SIZED_TYPE(target_type) ? pointer.bit : 0);
  if (destination.kind != OK_NONE) {
    EMIT_MOVE(record, destination, indf);
    return;
  }
  record.operations[NEW_OP(record)].operand1 = indf;
}

void INDIRECT_SOURCE_VIA_FSR(EXPR_RECORD& record) {
  if (record.op_count == 0) return;
  OP_RECORD& last = record.operations[record.op_count];
  if (last.operand2.kind != OK_INDIRECT_W) return;
  const OPERAND_RECORD target = last.operand2;
  INSERT_OP(record, record.op_count);
  OP_RECORD& load = record.operations[record.op_count - 1];
  load.op_code = OP_MOVE;
  load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER);
  load.operand2 = OPERAND_W_TYPED(TC_BYTE_POINTER);
  record.operations[record.op_count].operand2 = IndfOperand(target.type, target.offset, target.bit);
  record.pending_pointer_op = 0;
}

namespace {

bool ReadsThroughFsr(const OPERAND_RECORD& o) {
  return o.kind == OK_INDIRECT_W || (o.kind == OK_ADDR && (o.value == ADDR_INDF || o.value == ADDR_FSR));
}

// Whether the address worked out by `address` lies in an array placed
// beyond bank 0 (where loading FSR moves the bank).
bool InUpperBank(const OP_RECORD& address) {
  for (const OPERAND_RECORD* o : {&address.operand2, &address.operand3}) {
    if (o->kind != OK_VAR_ADDRESS || !IS_SYMBOL_INDEX(uint32_t(o->value))) continue;
    const uint16_t location = ENTRY(uint32_t(o->value)).location;
    return location == 0xFFFF || location >= 0x20;
  }
  return false;
}

// Whether a value to be stored through FSR may wait in the scratch bytes
// while FSR is loaded: a whole integer or pointer of one or two bytes in W
// or read through FSR (no bit field, no float).
bool WaitsInScratch(const OPERAND_RECORD& value) {
  if (value.kind != OK_W && !IS_INDF_OPERAND(value)) return false;
  const bool integer = value.type >= TC_BYTE && value.type <= TC_SWORD;
  const bool pointer = IS_POINTER_TYPE(value.type) && TYPE_SIZE(value.type) <= 2;
  return (integer || pointer) && value.bit == 0;
}

// Whether the operations after `load` (which parks the target's address in
// the temporary `pointer`) only compute a value of one or two bytes into W
// from temporaries, variables and constants: no store, call, jump or access
// through FSR, so that FSR may be loaded after them. Worth it on parts
// whose FSR carries the bank bits (5-bit pointers over several banks) for
// values worked out in temporaries, which lie in bank 0.
bool ValueBeforeFsr(const EXPR_RECORD& record, uint16_t load, const OPERAND_RECORD& pointer) {
  if (!FSR_MIRRORED() || load < 2 || !InUpperBank(record.operations[load - 1])) return false;
  const OPERAND_RECORD value = CURRENT_VALUE(record);
  if (value.kind != OK_W || !WaitsInScratch(value) || record.operations[record.op_count].op_code != OP_NOP)
    return false;
  bool usesTemporary = false;
  for (uint16_t k = uint16_t(load + 1); k < record.op_count; ++k) {
    const OP_RECORD& op = record.operations[k];
    switch (op.op_code) {
      case OP_MOVE: case OP_MOVE_SE: case OP_MOVE_PART: case OP_NOT: case OP_ADD: case OP_SUB:
      case OP_SHIFT_LEFT: case OP_SHIFT_RIGHT: case OP_BIT_AND: case OP_XOR: case OP_BIT_OR:
        break;
      default:
        return false;
    }
    if (op.label != 0 || (op.operand1.kind != OK_W && op.operand1.kind != OK_DYN)) return false;
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      if (ReadsThroughFsr(*o) || (o->kind == OK_DYN && o->value == pointer.value)) return false;
      if (o->kind == OK_DYN) usesTemporary = true;
    }
  }
  return usesTemporary;
}

// The store of `value` (the last operation, a place holder) through FSR
// loaded from `pointer`: the value waits in the scratch bytes while FSR is
// loaded, which lie below the banked RAM on most parts, so the store needs
// no bank select behind the FSR load, nor W kept around a reload of FSR.
// Two bytes take scratch 2 and 3, where W's high byte already is.
void StoreFromScratch(EXPR_RECORD& record, const OPERAND_RECORD& value, const OPERAND_RECORD& pointer,
                      const OPERAND_RECORD& indf) {
  const OPERAND_RECORD scratch =
      OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0 + (TYPE_SIZE(value.type) == 2 ? 2 : 0)), value.type);
  OP_RECORD& last = record.operations[record.op_count];  // keeps a label of the place holder
  last.op_code = OP_MOVE;
  last.operand1 = scratch;
  last.operand2 = value;
  last.operand3 = OPERAND_NONE();
  EMIT_MOVE(record, OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER), pointer);
  EMIT_MOVE(record, indf, scratch);
  EMIT_MOVE(record, OPERAND_W_TYPED(value.type), scratch);
  EMIT_RESULT_IN_W(record, value.type);
}

}  // namespace

void EMIT_POINTER_STORE(EXPR_RECORD& record, const VALUE_DESCRIPTOR& target, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  uint16_t i = target.position;
  if (i >= 1 && i <= record.op_count && record.operations[i].op_code == OP_CGEN) ++i;
  const OPERAND_RECORD value = CURRENT_VALUE(record);
  const OPERAND_RECORD indf = IndfOperand(target.operand.type, target.operand.offset, target.operand.bit);
  OPERAND_RECORD pointer = target.operand;
  pointer.type = TC_BYTE_POINTER;
  pointer.offset = 0;
  pointer.bit = 0;
  const OP_RECORD* parked = i != 0 && i <= record.op_count ? &record.operations[i] : nullptr;
  if (record.pending_pointer_op == i && parked && target.operand.kind == OK_DYN &&
      parked->operand1.kind == OK_DYN && parked->operand1.value == target.operand.value &&
      parked->operand2.kind == OK_W && ValueBeforeFsr(record, i, target.operand)) {
    // The value is worked out while the address waits in its temporary (FSR
    // would carry the element's bank bits into the value's operands).
    StoreFromScratch(record, value, pointer, indf);
  } else if (record.pending_pointer_op == i && i != 0 && i <= record.op_count) {
    OP_RECORD& load = record.operations[i];
    load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE);
    load.operand2.type = TC_BYTE_POINTER;
    OP_RECORD& last = record.operations[record.op_count];
    const OPERAND_RECORD source = last.op_code == OP_NOP ? value : last.operand1;
    if (last.op_code != OP_NOP) NEW_OP(record);
    OP_RECORD& store = record.operations[record.op_count];
    store.op_code = OP_MOVE;
    store.operand1 = indf;
    store.operand2 = source;
    if (source.kind != OK_W) {
      EMIT_MOVE(record, OPERAND_W_TYPED(source.type), source);
    } else if (TYPE_SIZE(source.type) == 2) {
      // Storing a two-byte W byte by byte leaves its high byte in the W
      // register; the low byte is read back from the element.
      EMIT_MOVE(record, OPERAND_W_TYPED(TC_BYTE), IndfOperand(TC_BYTE, target.operand.offset, 0));
    }
    EMIT_RESULT_IN_W(record, source.type);
  } else if (WaitsInScratch(value)) {
    // A value in W or read through FSR (FSR moved since the address was
    // parked) waits in the scratch bytes rather than a temporary.
    StoreFromScratch(record, value, pointer, indf);
  } else if (value.kind == OK_W || value.kind == OK_INDIRECT_W || IS_INDF_OPERAND(value)) {
    // A value in W or read through FSR waits in a temporary while FSR is
    // loaded with the target's address.
    const uint8_t v = ALLOC_TEMP(record, value.type, status);
    if (status != STATUS_NO_ERROR) return;
    OP_RECORD& last = record.operations[record.op_count];
    last.op_code = OP_MOVE;
    last.operand1 = OPERAND_TEMP_TYPED(v, value.type);
    last.operand2 = value;
    EMIT_MOVE(record, OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER), pointer);
    EMIT_MOVE(record, indf, OPERAND_TEMP_TYPED(v, value.type));
    EMIT_MOVE(record, OPERAND_W_TYPED(value.type), OPERAND_TEMP_TYPED(v, value.type));
    EMIT_RESULT_IN_W(record, value.type);
    FREE_TEMP(record, v, value.type);
  } else {
    OP_RECORD& last = record.operations[record.op_count];
    const OPERAND_RECORD source = last.op_code == OP_NOP ? value : last.operand1;
    if (last.op_code != OP_NOP) NEW_OP(record);
    OP_RECORD& load = record.operations[record.op_count];
    RESET_OP(load);
    load.op_code = OP_MOVE;
    load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER);
    load.operand2 = pointer;
    EMIT_MOVE(record, indf, source);
    EMIT_MOVE(record, OPERAND_W_TYPED(source.type), source);
    EMIT_RESULT_IN_W(record, source.type);
  }
  if (target.operand.kind == OK_DYN) FREE_TEMP(record, target.operand.value, TC_BYTE_POINTER);
}

namespace {

// Whether the operations from `first` on only work out a value: moves and
// the plain arithmetic into W, temporaries other than `pointer` and `left`,
// FSR or the scratch bytes, reading variables, constants and elements
// through FSR; no store into a variable or element, call, label, jump or
// step, which might reach the element or be ordered against its read.
bool OnlyWorksOutValue(const EXPR_RECORD& record, uint16_t first, const OPERAND_RECORD& pointer,
                       const OPERAND_RECORD& left) {
  for (uint16_t k = first; k <= record.op_count; ++k) {
    const OP_RECORD& op = record.operations[k];
    switch (op.op_code) {
      case OP_NOP: case OP_CGEN: case OP_MOVE: case OP_MOVE_SE: case OP_MOVE_PART: case OP_NOT: case OP_ADD:
      case OP_SUB: case OP_SHIFT_LEFT: case OP_SHIFT_RIGHT: case OP_BIT_AND: case OP_XOR: case OP_BIT_OR:
        break;
      default:
        return false;
    }
    if (op.label != 0) return false;
    const OPERAND_RECORD& to = op.operand1;
    const bool own = to.kind == OK_W || to.kind == OK_NONE ||
                     (to.kind == OK_DYN && to.value != pointer.value && to.value != left.value) ||
                     (to.kind == OK_ADDR && to.value == ADDR_FSR);
    if (!own && !(op.op_code == OP_NOP && k == record.op_count)) return false;
    for (const OPERAND_RECORD* o : {&op.operand2, &op.operand3})
      if (o->kind == OK_DYN && (o->value == pointer.value || o->value == left.value)) return false;
  }
  return true;
}

bool IsWholeInteger(TYPE_CODE type) { return type >= TC_BYTE && type <= TC_SDWORD; }

}  // namespace

bool UPDATE_TARGET_AFTER_RIGHT_SIDE(EXPR_RECORD& record, VALUE_DESCRIPTOR& target, VALUE_DESCRIPTOR& left, OP_CODE op,
                                    uint8_t& status) {
  const uint16_t i = target.position;
  if (status != STATUS_NO_ERROR || i == 0 || i + 2 > record.op_count) return false;
  if (op != OP_ADD && op != OP_SUB && op != OP_BIT_AND && op != OP_BIT_OR && op != OP_XOR) return false;
  if (target.operand.kind != OK_DYN || left.kind != VD_TEMP || left.op_index != i + 1) return false;
  const OP_RECORD& load = record.operations[i];
  const OP_RECORD& read = record.operations[i + 1];
  if (load.op_code != OP_MOVE || load.label != 0 || load.operand1.kind != OK_ADDR || load.operand1.value != ADDR_FSR ||
      load.operand2.kind != OK_DYN || load.operand2.value != target.operand.value)
    return false;
  if (read.op_code != OP_MOVE || read.label != 0 || !IS_INDF_OPERAND(read.operand2) || read.operand1.kind != OK_DYN ||
      read.operand1.value != left.operand.value)
    return false;
  OPERAND_RECORD value = CURRENT_VALUE(record);
  const bool through_w = value.kind == OK_INDIRECT_W;
  if (record.pending_pointer_op == i && !through_w) return false;
  const bool kept = through_w || value.kind == OK_W || IS_INDF_OPERAND(value) || value.kind == OK_VAR ||
                    value.kind == OK_CONST || value.kind == OK_DYN;
  const TYPE_CODE type = target.operand.type;
  if (!kept || !IsWholeInteger(type) || !IsWholeInteger(value.type) || target.operand.bit != 0 || value.bit != 0)
    return false;
  if (!OnlyWorksOutValue(record, uint16_t(i + 2), target.operand, left.operand)) return false;
  const OPERAND_RECORD indf = read.operand2;
  const OPERAND_RECORD pointer = load.operand2;
  FREE_TEMP(record, left.operand.value, left.operand.type);
  REMOVE_OP(record, uint16_t(i + 1));
  REMOVE_OP(record, i);
  if (through_w) {
    // The right side's element is read through FSR first.
    --record.op_count;
    EMIT_DEREFERENCE(record, OPERAND_NONE(), value);
    value = CURRENT_VALUE(record);
  }
  OPERAND_RECORD right = value;
  if (value.kind == OK_W || IS_INDF_OPERAND(value)) {
    right = OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0 + (TYPE_SIZE(value.type) == 2 ? 2 : 0)), value.type);
    OP_RECORD& last = record.operations[record.op_count];
    last.op_code = OP_MOVE;
    last.operand1 = right;
    last.operand2 = value;
    last.operand3 = OPERAND_NONE();
  } else {
    --record.op_count;
  }
  EMIT_MOVE(record, OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER), pointer);
  record.pending_pointer_op = uint8_t(record.op_count);
  target.position = record.op_count;
  left = VALUE_DESCRIPTOR{};
  left.operand = indf;
  left.op_index = record.op_count;
  record.operations[NEW_OP(record)].operand1 = right;
  return true;
}

void LOAD_POINTER_TARGET_FOR_UPDATE(EXPR_RECORD& record, VALUE_DESCRIPTOR& target, uint8_t& /*status*/) {
  target.position = uint16_t(record.op_count + 1);
  OPERAND_RECORD pointer = target.operand;
  pointer.type = target.kind == VD_POINTER ? TC_BYTE_POINTER : TC_WORD;
  pointer.offset = 0;
  pointer.bit = 0;
  EMIT_MOVE(record, OPERAND_ADDR_TYPED(ADDR_FSR, pointer.type), pointer);
  record.pending_pointer_op = uint8_t(record.op_count);
  EMIT_MOVE(record, OPERAND_W_TYPED(target.operand.type),
            IndfOperand(target.operand.type, target.operand.offset, target.operand.bit));
  EMIT_RESULT_IN_W(record, target.operand.type);
}

void SetRoutineCallHook(RoutineCallHook hook) { CallHook() = std::move(hook); }

void EMIT_ROUTINE_CALL(EXPR_RECORD& record, uint16_t routine, const std::vector<OPERAND_RECORD>& arguments,
                       uint8_t& status, int in_w) {
  if (CallHook()) return CallHook()(record, routine, arguments, status);
  // The routine's function entry, which the code generator calls.
  const uint16_t function = FIND_FUNCTION_SYMBOL(routine, status);
  if (status != STATUS_NO_ERROR) return;
  OPERAND_RECORD rid;
  SET_OPERAND(rid, OK_RID, routine, TC_NONE, 0, 0);
  EMIT_OP(record, OP_FUNCTION, rid, OPERAND_CONST(HIGHEST_TEMP_IN_USE(record)),
          function ? OPERAND_VAR(function, ENTRY(function).type) : OPERAND_NONE());
  for (size_t k = 0; k < arguments.size(); ++k) {
    OP_RECORD& op = record.operations[NEW_OP(record)];
    op.operand1 = arguments[k];
    if (int(k) == in_w) op.operand2 = OPERAND_W();
  }
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
  // The routine moves FSR: a pointer loaded into it before no longer holds.
  record.pending_pointer_op = uint8_t(record.op_count);
}

namespace {

// An index the op just before worked out into a temporary of its own, for
// this read alone: that op works it out into the routine's first parameter
// instead, which the call then leaves as it is. The temporary stays taken
// until the statement ends, as it did.
OPERAND_RECORD IndexIntoParameter(EXPR_RECORD& record, const OPERAND_RECORD& index, uint16_t routine,
                                  uint8_t& status) {
  OP_RECORD& before = record.operations[record.op_count];
  const auto is_index = [&index](const OPERAND_RECORD& o) {
    return o.kind == OK_DYN && o.value == index.value && o.offset == 0;
  };
  const OP_CODE c = before.op_code;
  const bool computes = c == OP_MOVE || c == OP_ADD || c == OP_SUB || c == OP_BIT_AND || c == OP_BIT_OR || c == OP_XOR;
  if (record.op_count == 0 || !computes || index.kind != OK_DYN || index.offset != 0 || !is_index(before.operand1) ||
      before.operand1.type != index.type || is_index(before.operand2) || is_index(before.operand3))
    return index;
  const uint16_t function = FIND_FUNCTION_SYMBOL(routine, status);
  if (status != STATUS_NO_ERROR || function == 0) return index;
  const OPERAND_RECORD parameter = OPERAND_VAR(function + 1, ENTRY(uint16_t(function + 1)).type);
  if (TYPE_SIZE(parameter.type) != TYPE_SIZE(index.type)) return index;
  before.operand1 = parameter;
  before.operand1.type = index.type;
  return before.operand1;
}

}  // namespace

void EMIT_BIT_ARRAY_LOAD(EXPR_RECORD& record, uint8_t& status) {
  if (status != STATUS_NO_ERROR || record.op_count == 0) return;
  OP_RECORD element = record.operations[record.op_count];
  if (element.operand3.kind == OK_NONE) return SET_FIRST_ERROR(status, kBitPointer);
  const uint16_t array = uint16_t(element.operand1.value);
  OPERAND_RECORD address;
  SET_OPERAND(address, OK_VAR_ADDRESS, array, TC_BYTE_POINTER, 0, 0);
  --record.op_count;
  const uint16_t routine = SYMBOL_BITS(array) <= 256 ? Builtins().READBITA_ROUTINE() : Builtins().READBBITA_ROUTINE();
  const OPERAND_RECORD index = element.label == 0 ? IndexIntoParameter(record, element.operand3, routine, status)
                                                  : element.operand3;
  if (status != STATUS_NO_ERROR) return;
  EMIT_ROUTINE_CALL(record, routine, {index, address}, status, 1);
  // Bit 0 of scratch byte 2, by its bit address.
  OPERAND_RECORD bit = OPERAND_ADDR_TYPED(SCRATCH_BIT_ADDRESS_0 + 8, TC_BIT);
  bit.bit = BIT_ADDRESS_MARK;
  record.operations[NEW_OP(record)].operand1 = bit;
}

void LOAD_BIT_ARRAY_TARGET_FOR_UPDATE(EXPR_RECORD& record, const VALUE_DESCRIPTOR& target, uint8_t& status) {
  OPERAND_RECORD index = target.operand;
  if (index.kind == OK_DYN) {
    // The read takes a copy: the store behind it needs the index as well.
    const uint8_t copy = ALLOC_TEMP(record, index.type, status);
    if (status != STATUS_NO_ERROR) return;
    EMIT_MOVE(record, OPERAND_TEMP_TYPED(copy, index.type), index);
    index = OPERAND_TEMP_TYPED(copy, index.type);
  }
  OP_RECORD& element = record.operations[NEW_OP(record)];
  SET_OPERAND(element.operand1, OK_BITA, target.extra, TC_BIT, 0, 0);
  element.operand3 = index;
}

void EMIT_BIT_ARRAY_STORE(EXPR_RECORD& record, const OPERAND_RECORD& index, uint16_t array, uint8_t& status) {
  EXPR_TO_VALUE(record, status);
  if (status != STATUS_NO_ERROR) return;
  // The value is the first argument: one in W is moved before W is needed.
  const OPERAND_RECORD value = CURRENT_VALUE(record);
  --record.op_count;
  OPERAND_RECORD address;
  SET_OPERAND(address, OK_VAR_ADDRESS, array, TC_BYTE, 0, 0);
  const uint16_t routine = SYMBOL_BITS(array) <= 256 ? Builtins().WRITEBITA_ROUTINE() : Builtins().WRITEBBITA_ROUTINE();
  // A constant that sets the bit passes the array's address, never 0,
  // which the call stores from W.
  const bool sets = value.kind == OK_CONST && value.value != 0;
  EMIT_ROUTINE_CALL(record, routine, {sets ? address : value, address, index}, status, 1);
  NEW_OP(record);
}

namespace {

constexpr int32_t kSuspendOptimisation = 6;

struct SpacePlace {
  uint8_t space = 0;
  int32_t address = 0;
};

SpacePlace PlaceOf(const OP_RECORD& usa) {
  return SpacePlace{uint8_t((uint32_t(usa.operand2.value) >> 24) & 0x7F),
                    int32_t(uint32_t(usa.operand2.value) & 0xFFFFFF)};
}

}  // namespace

// The integer type of addresses in a space: its pointer type, widened when
// the space reaches beyond what that holds (a space over 0x100..0x1FF on a
// part with one-byte data pointers), so no address is cut.
TYPE_CODE SPACE_ADDRESS_TYPE(const OP_RECORD& usa) {
  const SpacePlace place = PlaceOf(usa);
  const TYPE_CODE c = POINTER_TYPE_FOR_SPACE(place.space, false);
  uint32_t highest = uint32_t(place.address);
  ADDRESSMOD_RECORD space;
  if (GET_ADDRESSMOD_RECORD(place.space, space))
    for (uint8_t k = 0; k < space.range_count && k < space.ranges.size(); ++k)
      highest = std::max(highest, space.ranges[k].start + space.ranges[k].size - 1);
  if (TYPE_SIZE(c) == 1 && highest > 0xFF) return highest > 0xFFFF ? TC_DWORD : TC_WORD;
  if (TYPE_SIZE(c) == 2 && highest > 0xFFFF) return TC_DWORD;
  return c;
}

uint8_t SPACE_OF(const OP_RECORD& usa) { return PlaceOf(usa).space; }

namespace {

// The address operand of an access: the constant address with a constant
// offset folded in, else [ADD Dyn a <- Const address + offset] in a new
// temporary of the space's address type.
OPERAND_RECORD AccessAddress(EXPR_RECORD& record, const OP_RECORD& usa, uint8_t& status) {
  const SpacePlace place = PlaceOf(usa);
  const TYPE_CODE c = SPACE_ADDRESS_TYPE(usa);
  const OPERAND_RECORD& offset = usa.operand3;
  if (offset.kind == OK_CONST || offset.kind == OK_NONE)
    return OPERAND_CONST_TYPED(int32_t(place.address + (offset.kind == OK_CONST ? offset.value : 0)), c);
  if (place.address == 0 && offset.kind == OK_DYN && TYPE_SIZE(c) <= TYPE_SIZE(offset.type)) {
    // Through a pointer: its value is the address.
    OPERAND_RECORD address = offset;
    address.type = c;
    return address;
  }
  const uint8_t temp = ALLOC_TEMP(record, c, status);
  if (status != STATUS_NO_ERROR) return OPERAND_NONE();
  EMIT_OP(record, OP_ADD, OPERAND_TEMP_TYPED(temp, c), OPERAND_CONST_TYPED(place.address, c), offset);
  return OPERAND_TEMP_TYPED(temp, c);
}

// A call of the space's read (1) or write function with its three
// arguments: address, data place and byte count.
void CallSpaceFunction(EXPR_RECORD& record, uint8_t space, int which, const OPERAND_RECORD& address,
                       const OPERAND_RECORD& data, uint32_t bytes) {
  bool program_memory = false;
  const uint16_t name = ADDRESSMOD_ACCESS_FUNCTION(space, which, program_memory);
  uint8_t lookup = STATUS_NO_ERROR;
  const uint16_t symbol = name == 0 ? 0 : FIND_FUNCTION_SYMBOL(name, lookup);
  OPERAND_RECORD rid, routine;
  SET_OPERAND(rid, OK_RID, name, TC_NONE, 0, 0);
  SET_OPERAND(routine, OK_VAR, lookup == STATUS_NO_ERROR ? symbol : 0, TC_NONE, 0, 0);
  EMIT_OP(record, OP_FUNCTION, rid, OPERAND_CONST(HIGHEST_TEMP_IN_USE(record)), routine);
  for (const OPERAND_RECORD& argument : {address, data, OPERAND_CONST_WORD(int32_t(bytes))})
    record.operations[NEW_OP(record)].operand1 = argument;
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
}

bool SameOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == b.kind && a.value == b.value && a.type == b.type && a.offset == b.offset;
}

}  // namespace

void EMIT_ADDRESSMOD_LOAD(EXPR_RECORD& record, const OPERAND_RECORD& destination, uint8_t& status) {
  if (status != STATUS_NO_ERROR || record.op_count == 0) return;
  const uint16_t n = record.op_count;
  if (n >= 2 && record.operations[n].op_code == OP_NOP && record.operations[n - 1].op_code == OP_USA &&
      SameOperand(record.operations[n].operand1, record.operations[n - 1].operand1))
    --record.op_count;
  if (record.operations[record.op_count].op_code != OP_USA) throw Ecerror(kInternalError, "USA");
  const OP_RECORD usa = record.operations[record.op_count];
  --record.op_count;
  const SpacePlace place = PlaceOf(usa);
  if (usa.operand3.kind == OK_NONE) {
    // The access names the space's data itself: its address is the value.
    TYPE_CODE type = SPACE_ADDRESS_TYPE(usa);
    if (destination.kind == OK_VAR) type = UNSIGNED_TYPE_OF_SIZE(TYPE_SIZE(destination.type));
    const OPERAND_RECORD address = OPERAND_CONST_TYPED(place.address, type);
    if (destination.kind == OK_NONE) {
      record.operations[NEW_OP(record)].operand1 = address;
      return;
    }
    EMIT_MOVE(record, destination, address);
    record.operations[NEW_OP(record)].operand1 = destination;
    return;
  }
  const OPERAND_RECORD address = AccessAddress(record, usa, status);
  const TYPE_CODE type = usa.operand1.type;
  const uint32_t bytes = std::max<uint32_t>(1, TYPE_SIZE(type));
  OPERAND_RECORD data = destination, value = destination;
  uint8_t temp = 0;
  if (destination.kind == OK_NONE) {
    temp = ALLOC_TEMP(record, type, status);
    value = OPERAND_TEMP_TYPED(temp, type);
    value.bit = usa.operand1.bit;
    data = OPERAND_DYN_ADDRESS(temp, TC_BYTE_POINTER);
  } else if (destination.kind == OK_VAR) {
    data.kind = OK_VAR_ADDRESS;
    data.type = TC_BYTE_POINTER;
  }
  if (status != STATUS_NO_ERROR) return;
  if (temp != 0) EMIT_CGEN(record, kSuspendOptimisation, 1);
  CallSpaceFunction(record, place.space, 1, address, data, bytes);
  if (temp != 0) EMIT_CGEN(record, kSuspendOptimisation, 0);
  if (address.kind == OK_DYN) FREE_TEMP(record, address.value, address.type);
  record.pending_pointer_op = uint8_t(record.op_count);
  record.operations[NEW_OP(record)].operand1 = value;
}

void EMIT_ADDRESSMOD_STORE(EXPR_RECORD& record, const OPERAND_RECORD& target, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  const uint16_t u = uint16_t(target.value);
  if (u < 1 || u > record.op_count || record.operations[u].op_code != OP_USA) throw Ecerror(kInternalError, "USA");
  const OP_RECORD usa = record.operations[u];
  RESET_OP(record.operations[u]);
  const SpacePlace place = PlaceOf(usa);
  const TYPE_CODE type = usa.operand1.type;
  OPERAND_RECORD value = CURRENT_VALUE(record);
  if (value.kind == OK_W || value.kind == OK_INDIRECT_W || LAST_OP(record).op_code != OP_NOP) {
    VALUE_DESCRIPTOR saved;
    SAVE_VALUE_TO_TEMP(record, saved, value.kind == OK_INDIRECT_W ? value.type : type, status);
    if (status != STATUS_NO_ERROR) return;
    record.operations[NEW_OP(record)].operand1 = saved.operand;
    value = saved.operand;
  }
  --record.op_count;
  const OPERAND_RECORD address = AccessAddress(record, usa, status);
  if (status != STATUS_NO_ERROR) return;
  OPERAND_RECORD data = value;
  uint8_t temp = 0;
  if ((value.kind == OK_VAR || value.kind == OK_DYN) && value.type != TC_BIT && TYPE_SIZE(value.type) != 0) {
    data.kind = value.kind == OK_VAR ? OK_VAR_ADDRESS : OK_DYN_ADDRESS;
    data.type = TC_BYTE_POINTER;
  } else {
    const TYPE_CODE held = value.type == TC_BIT || TYPE_SIZE(value.type) == 0 ? TYPE_CODE(TC_BYTE) : value.type;
    temp = ALLOC_TEMP(record, held, status);
    if (status != STATUS_NO_ERROR) return;
    EMIT_CGEN(record, kSuspendOptimisation, 1);
    EMIT_MOVE(record, OPERAND_TEMP_TYPED(temp, held), value);
    data = OPERAND_DYN_ADDRESS(temp, TC_BYTE_POINTER);
  }
  CallSpaceFunction(record, place.space, 2, address, data, std::max<uint32_t>(1, TYPE_SIZE(type)));
  if (temp != 0) {
    EMIT_CGEN(record, kSuspendOptimisation, 0);
    FREE_TEMP(record, temp, TC_BYTE);
  }
  if (address.kind == OK_DYN) FREE_TEMP(record, address.value, address.type);
  record.pending_pointer_op = uint8_t(record.op_count);
  record.operations[NEW_OP(record)].operand1 = value;
}

void RESERVE_32BIT_SCRATCH(EXPR_RECORD& record, TYPE_CODE a, TYPE_CODE b, uint8_t& status) {
  if (std::max(TYPE_SIZE(a), TYPE_SIZE(b)) != 4 || record.op_count == 0) return;
  const uint8_t temp = ALLOC_TEMP(record, TC_BYTE, status);
  if (status != STATUS_NO_ERROR) return;
  OP_RECORD cgen;
  cgen.op_code = OP_CGEN;
  cgen.operand2 = OPERAND_CONST(2);
  cgen.operand3 = OPERAND_CONST(temp);
  if (IS_TEST_OP(record.operations[record.op_count].op_code)) {
    record.operations[NEW_OP(record)] = cgen;
    return;
  }
  INSERT_OP(record, record.op_count);
  record.operations[record.op_count - 1] = cgen;
}

void EMIT_CONST_TABLE_READ(EXPR_RECORD& record, uint32_t table) {
  for (uint16_t i = record.op_count; i >= 1; --i) {
    const OPERAND_RECORD& d = record.operations[i].operand1;
    if (d.kind != OK_W) continue;
    if (TYPE_SIZE(d.type) == 4) EMIT_MACH_CODE(record, IC_MOVF_W, OK_ADDR, SCRATCH_ADDRESS_0, 0);
    break;
  }
  const uint16_t name = ADD_ID(ConstTableName(table));
  uint8_t lookup = STATUS_NO_ERROR;
  const uint16_t symbol = name == 0 ? 0 : FIND_FUNCTION_SYMBOL(name, lookup);
  OPERAND_RECORD rid, routine;
  SET_OPERAND(rid, OK_RID, name, TC_NONE, 0, 0);
  SET_OPERAND(routine, OK_VAR, lookup == STATUS_NO_ERROR ? symbol : 0, TC_NONE, 0, 0);
  EMIT_OP(record, OP_FUNCTION, rid, OPERAND_CONST(0), routine);
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
  EMIT_RESULT_IN_W(record, TC_BYTE);
}

void EMIT_CONST_ELEMENT_READ(EXPR_RECORD& record, uint32_t table, uint8_t& status, uint32_t size) {
  if (status != STATUS_NO_ERROR) return;
  if (size <= 1) return EMIT_CONST_TABLE_READ(record, table);
  const uint8_t k = ALLOC_TEMP(record, TC_BYTE, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD index = OPERAND_TEMP(k);
  auto scratch = [](int n) { return OPERAND_ADDR(uint16_t(SCRATCH_ADDRESS_0 + n)); };
  EMIT_MOVE(record, index, OPERAND_W());
  if (size == 2) {
    EMIT_MACH_CODE(record, IC_INCF_W, OK_DYN, k, 0);
    EMIT_CONST_TABLE_READ(record, table);
    EMIT_MOVE(record, scratch(3), OPERAND_W());
    EMIT_MOVE(record, OPERAND_W(), index);
    EMIT_CONST_TABLE_READ(record, table);
  } else {
    // From the last byte down: index + size - 1 first.
    const int top = size >= 4 ? 3 : 2;
    EMIT_MACH_CODE(record, IC_MOVLW, OK_CONST, top, 0);
    EMIT_MACH_CODE(record, IC_ADDWF_F, OK_DYN, k, 0);
    for (int byte = top; byte >= 1; --byte) {
      EMIT_MOVE(record, OPERAND_W(), index);
      EMIT_CONST_TABLE_READ(record, table);
      EMIT_MOVE(record, scratch(byte), OPERAND_W());
      EMIT_MACH_CODE(record, byte == 1 ? IC_DECF_W : IC_DECF_F, OK_DYN, k, 0);
    }
    EMIT_CONST_TABLE_READ(record, table);
    EMIT_MOVE(record, scratch(0), OPERAND_W());
    EMIT_RESULT_IN_W(record, size >= 4 ? TC_DWORD : TC_3BYTE);
  }
  FREE_TEMP(record, k, TC_BYTE);
}

void SetTableDefinitionHook(TableDefinitionHook hook) { TableHook() = std::move(hook); }

uint16_t DEFINE_STRING_CONST_TABLE(const std::string& text, uint8_t& status) {
  auto table = std::make_unique<STRING_CONST_TABLE>();
  table->bytes = text + std::string(1, '\0');
  EXPR_INIT(table->body);
  EMIT_MACH_CODE(table->body, kAddwfPcl, OK_CONST, 2, 0);
  if (table->bytes.size() > kLongestTable) {
    SET_FIRST_ERROR(status, kStringTooLong);
  } else {
    for (unsigned char byte : table->bytes) EMIT_MACH_CODE(table->body, kRetlw, OK_CONST, byte, 0);
  }
  table->number =
      TableHook() ? TableHook()(std::string(kConstTablePrefix) + "#", table->body) : uint16_t(Tables().size() + 1);
  Tables().push_back(std::move(table));
  return Tables().back()->number;
}

const STRING_CONST_TABLE* FIND_STRING_CONST_TABLE(uint16_t number) {
  for (const auto& table : Tables())
    if (table->number == number) return table.get();
  return nullptr;
}

void RESET_STRING_CONST_TABLES() { Tables().clear(); }

}  // namespace lusk
