/*
 * Builds intermediate operations for values that have no direct operand: pointer targets,
 * bit-array elements, address-space reads and string tables. A pointer access first loads FSR,
 * then works on INDF; the index of that load is kept in record.pending_pointer_op, which
 * EMIT_POINTER_STORE compares with the target's position to decide whether the load can be reused.
 * Bit arrays go through EMIT_ROUTINE_CALL, which an installed hook takes over. Operations count
 * from 1, so operations[op_count] is the last one and an op_count of 0 means an empty record.
 */
#include "kx_gen_indirect.h"

#include <memory>

#include "builtins/kx_builtins.h"
#include "kx_gen_build.h"
#include "kx_read_diag.h"
#include "kx_type_helpers.h"

namespace lusk {

namespace {

constexpr uint8_t kStringTooLong = 3;
constexpr uint8_t kPointerToBit = 73;
// Counts the terminating 0, so the longest text that fits has 73 characters.
constexpr size_t kLongestTable = 74;
constexpr INSTRUCTION_CODE kAddwfPcl = 0;
constexpr INSTRUCTION_CODE kRetlw = 45;

// Tables are held by unique_ptr so that a pointer returned by FIND_STRING_CONST_TABLE stays valid
// when the vector grows. Table n sits at index n - 1.
std::vector<std::unique_ptr<STRING_CONST_TABLE>>& Tables() {
  static std::vector<std::unique_ptr<STRING_CONST_TABLE>> tables;
  return tables;
}

RoutineCallHook& CallHook() {
  static RoutineCallHook hook;
  return hook;
}

// Offset and bit belong to the object pointed at, so they go with the INDF operand and not with
// the FSR load.
OPERAND_RECORD Indf(TYPE_CODE type, int16_t offset, uint8_t bit) {
  OPERAND_RECORD indf = OPERAND_ADDR_TYPED(ADDR_INDF, type);
  indf.offset = offset;
  indf.bit = bit;
  return indf;
}

}  // namespace

bool IS_INDF_OPERAND(const OPERAND_RECORD& operand) { return operand.kind == OK_ADDR && operand.value == ADDR_INDF; }

// Cuts a wide pointer in W down to one byte, both where operation n - 1 produces it and where
// operation n reads it. The two types must change together, or the operations would disagree on
// the width of W.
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
  // The last operation only copied FSR to W, so FSR already holds the pointer; the copy is dropped
  // and no new load is made.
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
  const OPERAND_RECORD indf = Indf(target_type, pointer.offset, target_type == TC_BIT ? pointer.bit : 0);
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
  // Copied before INSERT_OP, because the last operation moves up one place to make room for the
  // FSR load.
  const OPERAND_RECORD target = last.operand2;
  INSERT_OP(record, record.op_count);
  OP_RECORD& load = record.operations[record.op_count - 1];
  load.op_code = OP_MOVE;
  load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER);
  load.operand2 = OPERAND_W_TYPED(TC_BYTE_POINTER);
  record.operations[record.op_count].operand2 = Indf(target.type, target.offset, target.bit);
  // Zero means no load to reuse; EMIT_POINTER_STORE tests i != 0 for this.
  record.pending_pointer_op = 0;
}

// Stores the current value through the pointer and leaves it in W as the result of the assignment.
// Three cases follow: the FSR load already stands at the target's position, the value is in W, or
// the value is elsewhere and FSR can be loaded at once.
void EMIT_POINTER_STORE(EXPR_RECORD& record, const VALUE_DESCRIPTOR& target, uint8_t& status) {
  if (status != STATUS_NO_ERROR) return;
  uint16_t i = target.position;
  if (i >= 1 && i <= record.op_count && record.operations[i].op_code == OP_CGEN) ++i;
  const OPERAND_RECORD value = CURRENT_VALUE(record);
  const OPERAND_RECORD indf = Indf(target.operand.type, target.operand.offset, target.operand.bit);
  OPERAND_RECORD pointer = target.operand;
  pointer.type = TC_BYTE_POINTER;
  pointer.offset = 0;
  pointer.bit = 0;
  if (record.pending_pointer_op == i && i != 0 && i <= record.op_count) {
    OP_RECORD& load = record.operations[i];
    load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE);
    load.operand2.type = TC_BYTE_POINTER;
    OP_RECORD& last = record.operations[record.op_count];
    // An OP_NOP operation only carries the value, so the store overwrites it. Another operation
    // has to stay: its operand1 is then the source and the store gets a new operation.
    const OPERAND_RECORD source = last.op_code == OP_NOP ? value : last.operand1;
    if (last.op_code != OP_NOP) NEW_OP(record);
    OP_RECORD& store = record.operations[record.op_count];
    store.op_code = OP_MOVE;
    store.operand1 = indf;
    store.operand2 = source;
    if (source.kind != OK_W) EMIT_MOVE(record, OPERAND_W_TYPED(source.type), source);
    EMIT_RESULT_IN_W(record, source.type);
  } else if (value.kind == OK_W || value.kind == OK_INDIRECT_W) {
    // Loading FSR goes through W, so the value is parked in a temporary, stored from there and
    // then reloaded into W.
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
    load = OP_RECORD{};
    load.op_code = OP_MOVE;
    load.operand1 = OPERAND_ADDR_TYPED(ADDR_FSR, TC_BYTE_POINTER);
    load.operand2 = pointer;
    EMIT_MOVE(record, indf, source);
    EMIT_MOVE(record, OPERAND_W_TYPED(source.type), source);
    EMIT_RESULT_IN_W(record, source.type);
  }
  // The pointer itself occupies this temporary, so it is freed only once the code above has read
  // it.
  if (target.operand.kind == OK_DYN) FREE_TEMP(record, target.operand.value, TC_BYTE_POINTER);
}

void LOAD_POINTER_TARGET_FOR_UPDATE(EXPR_RECORD& record, VALUE_DESCRIPTOR& target, uint8_t& /*status*/) {
  // Position of the coming FSR load. With op_count 4 it is 5; if the move appends one operation,
  // pending_pointer_op becomes 5 too and EMIT_POINTER_STORE can reuse the load.
  target.position = uint16_t(record.op_count + 1);
  OPERAND_RECORD pointer = target.operand;
  pointer.type = target.kind == VD_POINTER ? TC_BYTE_POINTER : TC_WORD;
  pointer.offset = 0;
  pointer.bit = 0;
  EMIT_MOVE(record, OPERAND_ADDR_TYPED(ADDR_FSR, pointer.type), pointer);
  record.pending_pointer_op = uint8_t(record.op_count);
  EMIT_MOVE(record, OPERAND_W_TYPED(target.operand.type),
            Indf(target.operand.type, target.operand.offset, target.operand.bit));
  EMIT_RESULT_IN_W(record, target.operand.type);
}

void SetRoutineCallHook(RoutineCallHook hook) { CallHook() = std::move(hook); }

void EMIT_ROUTINE_CALL(EXPR_RECORD& record, uint16_t routine, const std::vector<OPERAND_RECORD>& arguments,
                       uint8_t& status) {
  if (CallHook()) return CallHook()(record, routine, arguments, status);
  OPERAND_RECORD rid;
  SET_OPERAND(rid, OK_RID, routine, TC_NONE, 0, 0);
  EMIT_OP(record, OP_FUNCTION, rid, OPERAND_CONST(HIGHEST_TEMP_IN_USE(record)), OPERAND_NONE());
  for (const OPERAND_RECORD& argument : arguments) record.operations[NEW_OP(record)].operand1 = argument;
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
}

void EMIT_BIT_ARRAY_LOAD(EXPR_RECORD& record, uint8_t& status) {
  if (status != STATUS_NO_ERROR || record.op_count == 0) return;
  OP_RECORD element = record.operations[record.op_count];
  if (element.operand3.kind == OK_NONE) return SET_FIRST_ERROR(status, kPointerToBit);
  const uint16_t array = uint16_t(element.operand1.value);
  OPERAND_RECORD address;
  SET_OPERAND(address, OK_VAR_ADDRESS, array, TC_BYTE_POINTER, 0, 0);
  --record.op_count;
  // Up to 256 bits the indexes run from 0 to 255 and fit one byte; a 257-bit array takes the other
  // routine.
  const uint16_t routine = SYMBOL_BITS(array) <= 256 ? Builtins().READBITA_ROUTINE() : Builtins().READBBITA_ROUTINE();
  EMIT_ROUTINE_CALL(record, routine, {address, element.operand3}, status);
  OPERAND_RECORD bit = OPERAND_ADDR_TYPED(SCRATCH_ADDRESS_0 + 1, TC_BIT);
  record.operations[NEW_OP(record)].operand1 = bit;
}

void EMIT_BIT_ARRAY_STORE(EXPR_RECORD& record, const OPERAND_RECORD& index, uint16_t array, uint8_t& status) {
  // The value must be a plain operand before its operation is removed, since it is passed on as
  // the last argument. Arguments here are index, address, value, whereas the load passes address,
  // index.
  EXPR_TO_VALUE(record, status);
  if (status != STATUS_NO_ERROR) return;
  const OPERAND_RECORD value = CURRENT_VALUE(record);
  --record.op_count;
  OPERAND_RECORD address;
  SET_OPERAND(address, OK_VAR_ADDRESS, array, TC_BYTE, 0, 0);
  const uint16_t routine =
      SYMBOL_BITS(array) <= 256 ? Builtins().WRITEBITA_ROUTINE() : Builtins().WRITEBBITA_ROUTINE();
  EMIT_ROUTINE_CALL(record, routine, {index, address, value}, status);
  NEW_OP(record);
}

void EMIT_ADDRESSMOD_LOAD(EXPR_RECORD& record, const OPERAND_RECORD& destination, uint8_t& status) {
  // Address spaces are declared by the function-head module; a USA
  // operation without an address operand reads as its constant address.
  if (status != STATUS_NO_ERROR || record.op_count == 0) return;
  OP_RECORD& last = record.operations[record.op_count];
  // Must be read before last is cleared. Only 24 bits are kept: 0x12345 becomes a TC_DWORD
  // constant, 0x1234 a TC_WORD.
  const int32_t address = int32_t(uint32_t(last.operand2.value) & 0xFFFFFF);
  const OPERAND_RECORD value = OPERAND_CONST_TYPED(address, address > 0xFFFF ? TC_DWORD : TC_WORD);
  last = OP_RECORD{};
  if (destination.kind != OK_NONE) {
    last.op_code = OP_MOVE;
    last.operand1 = destination;
    last.operand2 = value;
    return;
  }
  last.operand1 = value;
}

void RESERVE_32BIT_SCRATCH(EXPR_RECORD& record, TYPE_CODE a, TYPE_CODE b, uint8_t& status) {
  if (std::max(TYPE_SIZE(a), TYPE_SIZE(b)) != 4 || record.op_count == 0) return;
  const uint8_t temp = ALLOC_TEMP(record, TC_BYTE, status);
  if (status != STATUS_NO_ERROR) return;
  OP_RECORD cgen;
  cgen.op_code = OP_CGEN;
  cgen.operand2 = OPERAND_CONST(2);
  cgen.operand3 = OPERAND_CONST(temp);
  // Behind a test operation the CGEN is appended; otherwise it goes in front of the last
  // operation, which moves up one place.
  if (IS_TEST_OP(record.operations[record.op_count].op_code)) {
    record.operations[NEW_OP(record)] = cgen;
    return;
  }
  INSERT_OP(record, record.op_count);
  record.operations[record.op_count - 1] = cgen;
}

// Each call makes a new table, even for a text seen before. For "AB" the body is one ADDWF and
// three RETLW; ADDWF adds W to the program counter, so W = 1 lands on the second RETLW and returns
// 'B'.
uint16_t DEFINE_STRING_CONST_TABLE(const std::string& text, uint8_t& status) {
  auto table = std::make_unique<STRING_CONST_TABLE>();
  table->number = uint16_t(Tables().size() + 1);
  table->bytes = text + std::string(1, '\0');
  EXPR_INIT(table->body);
  EMIT_MACH_CODE(table->body, kAddwfPcl, OK_CONST, 2, 0);
  if (table->bytes.size() > kLongestTable) {
    SET_FIRST_ERROR(status, kStringTooLong);
  } else {
    for (unsigned char byte : table->bytes) EMIT_MACH_CODE(table->body, kRetlw, OK_CONST, byte, 0);
  }
  // Stored even after the length error, so the returned number can still be looked up.
  Tables().push_back(std::move(table));
  return Tables().back()->number;
}

const STRING_CONST_TABLE* FIND_STRING_CONST_TABLE(uint16_t number) {
  if (number == 0 || number > Tables().size()) return nullptr;
  return Tables()[number - 1].get();
}

// Pointers from FIND_STRING_CONST_TABLE dangle after this, and numbering starts at 1 again.
void RESET_STRING_CONST_TABLES() { Tables().clear(); }

}  // namespace lusk
