/*
 * Builds the list of operations for one expression, together with the operands, labels and
 * temporary bytes they use. EXPR_INIT or EXPR_INIT_LARGE must prepare a record first; the EMIT
 * functions then append through NEW_OP, which numbers operations from 1 and leaves operation 0
 * blank. Temporaries are tracked as bits in the record's temp_set, whereas the label counter and
 * the pool of spare operation storage are shared by all records. Broken preconditions raise an
 * internal error, while running out of temporaries is reported through a status argument.
 */
#include "gen/kx_gen_build.h"

#include <algorithm>
#include <string>

#include "base/kx_base_diag.h"
#include "gen/kx_gen_links.h"

namespace lusk {

namespace {

constexpr size_t kSmallRecordLength = 150;
constexpr size_t kLargeRecordLength = 700;
constexpr size_t kGrowth = 1000;

// The next label to hand out; 0 means the numbers have run out.
uint16_t label_counter = 1;

[[noreturn]] void RaiseInternal(const char* tag) {
  throw Ecerror(kInternalError, std::string(tag) + " SCR=" + std::to_string(GeneratorHooks().source_reference()));
}

// Temporaries are numbered from 1, which leaves 0 free for ALLOC_TEMP to report failure.
bool IsTempIndex(int temp) { return temp >= 1 && temp <= TEMP_BYTE_COUNT; }

bool HoldsTempIndex(OPERAND_KIND kind) { return kind == OK_DYN || kind == OK_INDIRECT_DYN || kind == OK_DYN_ADDRESS; }

// Goes through SET_OPERAND, so an operand built here with a bad temporary index raises an internal
// error at once.
OPERAND_RECORD Make(OPERAND_KIND kind, int32_t value, TYPE_CODE type, int16_t offset = 0) {
  OPERAND_RECORD operand;
  SET_OPERAND(operand, kind, value, type, offset, 0);
  return operand;
}

OP_RECORD& LastOp(EXPR_RECORD& record) {
  if (record.op_count == 0) RaiseInternal("GENOP");
  return record.operations[record.op_count];
}

void CheckOpCode(OP_CODE op_code) {
  if (op_code >= OP_CODE_COUNT) RaiseInternal("GENOP");
}

void CheckInstruction(INSTRUCTION_CODE code) {
  if (code >= INSTRUCTION_CODE_COUNT) RaiseInternal("OPERAND");
}

// The reference is valid only until the next append, because growth may move the whole array.
OP_RECORD& AppendOp(EXPR_RECORD& record, OP_CODE op_code) {
  record.operations[NEW_OP(record)].op_code = op_code;
  return record.operations[record.op_count];
}

void AppendMachCode(EXPR_RECORD& record, INSTRUCTION_CODE code, const OPERAND_RECORD& operand) {
  OP_RECORD& op = AppendOp(record, OP_MACH_CODE);
  op.operand2 = OPERAND_CONST(code);
  op.operand3 = operand;
}

// Rooms of operations that dropped records left, for the next records to
// take. Never freed, so that a record dropped at exit may still leave its
// room here.
constexpr size_t kSpareRooms = 16;
std::vector<PR_TYPE>& SpareRooms() {
  static std::vector<PR_TYPE>* const rooms = [] {
    auto* made = new std::vector<PR_TYPE>();
    // Reserving the full count up front means the push_back in the EXPR_RECORD destructor never
    // has to allocate.
    made->reserve(kSpareRooms);
    return made;
  }();
  return *rooms;
}

void Init(EXPR_RECORD& record, size_t length) {
  std::vector<PR_TYPE>& spare = SpareRooms();
  // Only the most recently left room is considered. If it is too small it stays in the pool, and
  // the reserve below allocates instead.
  if (record.operations.capacity() < length && !spare.empty() && spare.back().capacity() >= length) {
    record.operations = std::move(spare.back());
    spare.pop_back();
  }
  record.op_count = 0;
  record.temp_high_water = 0;
  record.pending_pointer_op = 0;
  record.temp_set.fill(0);
  // Room for `length` operations without moving them; only the blank
  // operation 0 is made now, the others as they are added.
  record.operations.clear();
  record.operations.reserve(length);
  record.operations.resize(1);
}

// Temporary t is bit t % 8 of byte t / 8, so temporary 10 is bit 2 of byte 1. The range is not
// checked here; callers must pass bytes that lie within temp_set.
void MarkTemps(EXPR_RECORD& record, int first, int count, bool reserved) {
  for (int t = first; t < first + count; ++t) {
    const uint8_t mask = uint8_t(1u << (t % 8));
    if (reserved) record.temp_set[t / 8] |= mask;
    else record.temp_set[t / 8] &= uint8_t(~mask);
  }
}

// A type of size 0 still counts as one byte, so an allocation always reserves something.
int TempBytesOf(TYPE_CODE type) {
  const int size = GeneratorHooks().type_size(type);
  return size == 0 ? 1 : size;
}

}  // namespace

OPERAND_RECORD OPERAND_W() { return Make(OK_W, 0, TC_BYTE); }
OPERAND_RECORD OPERAND_W_WORD() { return Make(OK_W, 0, TC_WORD); }
OPERAND_RECORD OPERAND_W_TYPED(TYPE_CODE type) { return Make(OK_W, 0, type); }
OPERAND_RECORD OPERAND_NONE() { return Make(OK_NONE, 0, TC_BYTE); }
OPERAND_RECORD OPERAND_CONST(int32_t value) { return Make(OK_CONST, value, TC_BYTE); }
OPERAND_RECORD OPERAND_CONST_WORD(int32_t value) { return Make(OK_CONST, value, TC_WORD); }
OPERAND_RECORD OPERAND_CONST_DWORD(int32_t value) { return Make(OK_CONST, value, TC_DWORD); }
OPERAND_RECORD OPERAND_CONST_BIT(uint16_t value) { return Make(OK_CONST, value, TC_BIT); }
OPERAND_RECORD OPERAND_CONST_TYPED(int32_t value, TYPE_CODE type) { return Make(OK_CONST, value, type); }
OPERAND_RECORD OPERAND_ADDR(uint16_t address) { return Make(OK_ADDR, address, TC_BYTE); }
OPERAND_RECORD OPERAND_ADDR_WORD(uint16_t address) { return Make(OK_ADDR, address, TC_WORD); }
OPERAND_RECORD OPERAND_ADDR_TYPED(uint16_t address, TYPE_CODE type) { return Make(OK_ADDR, address, type); }
OPERAND_RECORD OPERAND_VAR(int32_t symbol, TYPE_CODE type) { return Make(OK_VAR, symbol, type); }
OPERAND_RECORD OPERAND_VAR_AT(int32_t symbol, int16_t offset, TYPE_CODE type) {
  return Make(OK_VAR, symbol, type, offset);
}
OPERAND_RECORD OPERAND_VAR_ADDRESS(int32_t symbol, int16_t offset) {
  return Make(OK_VAR_ADDRESS, symbol, TC_BYTE_POINTER, offset);
}
OPERAND_RECORD OPERAND_VAR_ADDRESS_BYTE(int32_t symbol) { return Make(OK_VAR_ADDRESS, symbol, TC_BYTE); }
OPERAND_RECORD OPERAND_TEMP(int temp) { return Make(OK_DYN, temp, TC_BYTE); }
OPERAND_RECORD OPERAND_TEMP_TYPED(int temp, TYPE_CODE type) { return Make(OK_DYN, temp, type); }
OPERAND_RECORD OPERAND_DYN_ADDRESS(int temp, TYPE_CODE type) { return Make(OK_DYN_ADDRESS, temp, type); }
OPERAND_RECORD OPERAND_LABEL(uint16_t label) { return Make(OK_LAB, label, TC_NONE); }
OPERAND_RECORD OPERAND_COPY(const OPERAND_RECORD& operand) { return operand; }

// The index is checked before any field is written, so a rejected operand keeps its old contents.
void SET_OPERAND(OPERAND_RECORD& operand, OPERAND_KIND kind, int32_t value, TYPE_CODE type, int16_t offset,
                 uint8_t bit) {
  if (HoldsTempIndex(kind) && !IsTempIndex(value)) RaiseInternal("OPERAND");
  operand.kind = kind;
  operand.value = value;
  operand.type = type;
  operand.offset = offset;
  operand.bit = bit;
}

uint16_t NEW_OP(EXPR_RECORD& record) {
  // Operation indexes are 16 bits wide; one more would wrap to 0, the blank operation.
  if (record.op_count == UINT16_MAX) throw Ecerror(kLimitReached, "operations");
  const uint16_t index = record.op_count + 1;
  if (index >= record.operations.size()) {
    // Within the reserved room an operation is added in place; past it the
    // record grows by kGrowth at once.
    const size_t highest = record.operations.empty() ? 0 : record.operations.size() - 1;
    // With 150 slots all in use, index 150 no longer fits the capacity and the size becomes 149 +
    // 1000 = 1149. Later operations then find their slot already made. This step can move the
    // array and invalidate references into it.
    record.operations.resize(index < record.operations.capacity() ? size_t(index) + 1 : highest + kGrowth);
  }
  record.operations[index] = OP_RECORD{};
  record.op_count = index;
  return index;
}

uint16_t APPEND_BLANK_OP(EXPR_RECORD& record) { return NEW_OP(record); }

uint16_t NEW_OP_ON_RESULT(EXPR_RECORD& record) {
  // Copied by value before NEW_OP, since a reference to the last operation could dangle once the
  // array grows. An empty record yields a default operand.
  const OPERAND_RECORD result = record.op_count == 0 ? OPERAND_RECORD{} : LastOp(record).operand1;
  const uint16_t index = NEW_OP(record);
  record.operations[index].operand1 = result;
  return index;
}

// Taking both operands by value lets a caller pass operands that live in this same record, which
// growth may move during the append.
void EMIT_MOVE(EXPR_RECORD& record, OPERAND_RECORD destination, OPERAND_RECORD source) {
  EMIT_MOVE_KEEP(record, destination, source);
}

// The references are read after the append, so they must not point into this record's operations;
// use EMIT_MOVE for those.
void EMIT_MOVE_KEEP(EXPR_RECORD& record, const OPERAND_RECORD& destination, const OPERAND_RECORD& source) {
  OP_RECORD& op = AppendOp(record, OP_MOVE);
  op.operand1 = destination;
  op.operand2 = source;
}

void EMIT_UNARY(EXPR_RECORD& record, OP_CODE op_code, OPERAND_RECORD operand) {
  // Checked before appending, so a bad code leaves the record as it was.
  CheckOpCode(op_code);
  OP_RECORD& op = AppendOp(record, op_code);
  // The operand is both destination and source: the operation works in place.
  op.operand1 = operand;
  op.operand2 = operand;
}

void EMIT_OP(EXPR_RECORD& record, OP_CODE op_code, OPERAND_RECORD destination, OPERAND_RECORD first,
             OPERAND_RECORD second) {
  CheckOpCode(op_code);
  OP_RECORD& op = AppendOp(record, op_code);
  op.operand1 = destination;
  op.operand2 = first;
  op.operand3 = second;
}

void EMIT_LABEL(EXPR_RECORD& record, uint16_t label) { AppendOp(record, OP_NOP).label = label; }

void SET_OP_LABEL(EXPR_RECORD& record, uint16_t label) { LastOp(record).label = label; }

// Adds a NOP whose operand1 names W, so that code reading the last operation's result, as
// NEW_OP_ON_RESULT does, finds W with this type.
void EMIT_RESULT_IN_W(EXPR_RECORD& record, TYPE_CODE type) {
  AppendOp(record, OP_NOP).operand1 = OPERAND_W_TYPED(type);
}

void EMIT_MACH_CODE(EXPR_RECORD& record, INSTRUCTION_CODE code, OPERAND_KIND kind, int32_t value, uint16_t offset) {
  CheckInstruction(code);
  // The low seven bits are the offset, and an offset of 128 or more also sets the bit-address
  // mark: 133 becomes offset 5 with the mark.
  OPERAND_RECORD operand = Make(kind, value & 0xFFFF, TC_BYTE, int16_t(offset & 0x7F));
  if (offset >= 128) operand.bit = BIT_ADDRESS_MARK;
  AppendMachCode(record, code, operand);
}

void EMIT_MACH_CODE_OPERAND(EXPR_RECORD& record, INSTRUCTION_CODE code, const OPERAND_RECORD& operand) {
  CheckInstruction(code);
  AppendMachCode(record, code, operand);
}

void EMIT_MACH_CODE_BIT(EXPR_RECORD& record, INSTRUCTION_CODE code, const OPERAND_RECORD& operand, int bit) {
  CheckInstruction(code);
  // The byte offset turns into a bit address: offset 2, bit 3 gives 19. The sum is formed in 32
  // bits so that the check below can catch a value that would not fit the 16-bit offset field.
  const int32_t bit_address = int32_t(operand.offset) * 8 + bit;
  if (bit < 0 || bit > 7 || bit_address > INT16_MAX || bit_address < INT16_MIN) RaiseInternal("OPERAND");
  OPERAND_RECORD bit_operand = operand;
  bit_operand.offset = int16_t(bit_address);
  bit_operand.bit = BIT_ADDRESS_MARK;
  AppendMachCode(record, code, bit_operand);
}

// Returns the index of the jump, which stays valid when the array grows, unlike a reference.
uint16_t EMIT_GOTO(EXPR_RECORD& record, uint16_t label) {
  EMIT_MACH_CODE(record, IC_GOTO_LABEL, OK_LAB, label, 0);
  return record.op_count;
}

void EMIT_CGEN(EXPR_RECORD& record, int32_t directive, int32_t argument) {
  OP_RECORD& op = AppendOp(record, OP_CGEN);
  op.operand2 = OPERAND_CONST(directive);
  op.operand3 = OPERAND_CONST(argument);
}

void SET_CONST_OPERAND(EXPR_RECORD& record, int slot, int32_t value, TYPE_CODE type) {
  if (slot < 0 || slot > 3) return;
  // The two checks run in sequence, so a byte constant of 70000 becomes a word and then a double
  // word. Negative values keep the type they came with.
  if (type == TC_BYTE && value >= 256) type = TC_WORD;
  if (type == TC_WORD && value > 65535) type = TC_DWORD;
  const OPERAND_RECORD constant = OPERAND_CONST_TYPED(value, type);
  // Slots 0 to 2 overwrite operands of the last operation, which must exist; slot 3 appends a new
  // operation with the constant as its operand1.
  if (slot == 3) {
    record.operations[NEW_OP(record)].operand1 = constant;
    return;
  }
  OP_RECORD& op = LastOp(record);
  OPERAND_RECORD* const slots[] = {&op.operand1, &op.operand2, &op.operand3};
  *slots[slot] = constant;
}

void RESET_OP(OP_RECORD& op) {
  // The label survives the reset because jumps elsewhere in the record may still target it.
  const uint16_t label = op.label;
  op = OP_RECORD{};
  op.label = label;
}

EXPR_RECORD::~EXPR_RECORD() {
  std::vector<PR_TYPE>& spare = SpareRooms();
  // Rooms below the small record length are not worth pooling, as Init could not use them for
  // either kind of record. Old operations may remain in a pooled room; Init clears them on reuse.
  if (operations.capacity() >= kSmallRecordLength && spare.size() < kSpareRooms) spare.push_back(std::move(operations));
}

void EXPR_INIT(EXPR_RECORD& record) { Init(record, kSmallRecordLength); }

void EXPR_INIT_LARGE(EXPR_RECORD& record) { Init(record, kLargeRecordLength); }

uint16_t NEW_LABEL() {
  // After 65535 the counter would wrap to 0, which names no label.
  if (label_counter == 0) throw Ecerror(kLimitReached, "labels");
  return label_counter++;
}

void RESET_LABELS() { label_counter = 1; }

void SET_NEXT_LABEL(uint16_t next) { label_counter = next; }

bool TEMP_RESERVED(const EXPR_RECORD& record, int temp) {
  return IsTempIndex(temp) && (record.temp_set[temp / 8] >> (temp % 8)) & 1;
}

// First-fit search for consecutive free bytes. With 1, 2 and 5 reserved, a two-byte type gets 3,
// while a four-byte type fails at 5 and gets 6 to 9. On failure it reserves nothing, returns 0 and
// sets status only if no earlier error is there.
uint8_t ALLOC_TEMP(EXPR_RECORD& record, TYPE_CODE type, uint8_t& status) {
  const int count = TempBytesOf(type);
  for (int first = 1; first + count - 1 <= TEMP_BYTE_COUNT; ++first) {
    int t = first;
    while (t < first + count && !TEMP_RESERVED(record, t)) ++t;
    if (t < first + count) {
      first = t;  // the next candidate starts after the reserved byte
      continue;
    }
    MarkTemps(record, first, count, true);
    // Freeing never lowers this mark, so it records the peak since the record was initialised.
    if (record.temp_high_water < first + count - 1) record.temp_high_water = uint8_t(first + count - 1);
    return uint8_t(first);
  }
  if (status == STATUS_NO_ERROR) status = kExpressionTooComplex;
  return 0;
}

// The type must have the same size as the one allocated, since the number of bytes released is
// worked out from it again.
void FREE_TEMP(EXPR_RECORD& record, int first, TYPE_CODE type) {
  const int count = TempBytesOf(type);
  if (!IsTempIndex(first) || !IsTempIndex(first + count - 1)) RaiseInternal("OPERAND");
  MarkTemps(record, first, count, false);
}

namespace {

// The temporary bytes an operand reads or writes, from `first` on: a
// temporary value, the pointer an indirect access goes through, one whose
// address is taken (its size unknown there: the widest value).
int OperandTemps(const OPERAND_RECORD& o, int& first) {
  first = o.value;
  if (o.kind == OK_DYN) {
    // The offset selects a byte inside the temporary: offset 2 of temporary 5 starts at 7.
    first += o.offset;
    return TempBytesOf(o.type);
  }
  if (o.kind == OK_INDIRECT_DYN) return 2;
  if (o.kind == OK_DYN_ADDRESS) return 4;
  return 0;
}

void MarkOperandTemps(EXPR_RECORD& record, const OPERAND_RECORD& o) {
  int first = 0;
  const int count = OperandTemps(o, first);
  // MarkTemps does no range check, so bytes are tested one by one and those outside the valid
  // range are skipped.
  for (int t = first; t < first + count; ++t)
    if (IsTempIndex(t)) MarkTemps(record, t, 1, true);
}

}  // namespace

// Finds a temporary that none of the operations from `from` onward touch, so its value survives
// them even where the bytes they name have already been freed.
uint8_t ALLOC_TEMP_LIVE_ACROSS(EXPR_RECORD& record, TYPE_CODE type, uint16_t from, uint8_t& status) {
  // The bytes named by those operations are reserved only for the search. Restoring this copy
  // afterwards keeps them from staying reserved with nobody to free them.
  const auto in_use = record.temp_set;
  // A 32-bit index, because a 16-bit one would wrap and loop forever when op_count is 65535.
  for (uint32_t i = from; i <= record.op_count; ++i)
    for (const OPERAND_RECORD* o :
         {&record.operations[i].operand1, &record.operations[i].operand2, &record.operations[i].operand3})
      MarkOperandTemps(record, *o);
  const uint8_t temp = ALLOC_TEMP(record, type, status);
  record.temp_set = in_use;
  if (temp == 0) return 0;
  const int last = temp + TempBytesOf(type) - 1;
  MarkTemps(record, temp, last - temp + 1, true);
  // A call's extra count is the highest temporary live across it, plus the
  // room of a result wider than four bytes.
  for (uint32_t i = from; i <= record.op_count; ++i) {
    OP_RECORD& call = record.operations[i];
    if (call.op_code != OP_FUNCTION || call.operand2.kind != OK_CONST) continue;
    // A word placed at 5 ends at byte 6; a call with an eight-byte result then needs at least 12.
    // The count is only ever raised, so a larger value set earlier stands.
    const int32_t live = last + (GeneratorHooks().type_size(call.operand3.type) > 4 ? 6 : 0);
    if (call.operand2.value < live) call.operand2.value = live;
  }
  return temp;
}

// Looks at the operands themselves rather than at temp_set, so freed temporaries count too; 0
// means none is named.
uint8_t HIGHEST_TEMP_NAMED_FROM(const EXPR_RECORD& record, uint16_t from) {
  int highest = 0;
  for (uint32_t i = from; i <= record.op_count; ++i)
    for (const OPERAND_RECORD* o :
         {&record.operations[i].operand1, &record.operations[i].operand2, &record.operations[i].operand3}) {
      int first = 0;
      const int count = OperandTemps(*o, first);
      for (int t = first; t < first + count; ++t)
        if (IsTempIndex(t)) highest = std::max(highest, t);
    }
  return uint8_t(highest);
}

// Unlike temp_high_water, this counts only bytes reserved at this moment.
uint8_t HIGHEST_TEMP_IN_USE(const EXPR_RECORD& record) {
  for (int t = TEMP_BYTE_COUNT; t >= 1; --t)
    if (TEMP_RESERVED(record, t)) return uint8_t(t);
  return 0;
}

}  // namespace lusk
