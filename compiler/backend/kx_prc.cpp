/*
 * Keeps the back end's table of functions and the operations that belong to them. An opened
 * function collects its operations in a staging list through COMMIT_EXPR and INSERT_OPS;
 * CLOSE_FUNCTION_RECORD then copies them behind the program's list, where the record's pr and prn
 * give the first position and the count. DEFINE_FUNCTION_BODY and APPEND_IMPORTED_FUNCTION write
 * straight to the program's list, so they can add a function while another is open. The lists live
 * in one static table and are numbered from 1, which leaves 0 to mean "none". The lookups further
 * down find records, table elements and placed addresses by symbol, name or label.
 */
#include "backend/kx_prc.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "backend/kx_prc_emit.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_rom.h"
#include "backend/kx_prc_tree.h"
#include "base/kx_base_state.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_other.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "frontend/kx_type_helpers.h"
#include "gen/kx_gen_build.h"
#include "ins/kx_ins.h"
#include "optimize/kx_const_prop.h"
#include "optimize/kx_dead_locals.h"
#include "optimize/kx_narrow.h"
#include "shape/kx_gen_shape.h"

namespace lusk {

namespace {

constexpr size_t kFunctionGrowth = 500;
constexpr size_t kProgramOpsInitial = 1000;
constexpr size_t kStagedOpsInitial = 2400;
constexpr size_t kOpGrowth = 1000;
constexpr size_t kCodeBlockGrowth = 1000;

// The counts, not the vector sizes, say how much is in use. Slot 0 of each vector holds no real
// entry, hence the + 1 in the starting sizes. Growing a vector can move its contents, so a
// reference into one must not be kept across a call that adds to it.
struct FunctionTable {
  std::vector<FUNCTION_RECORD> functions = std::vector<FUNCTION_RECORD>(kFunctionGrowth + 1);
  PR_TYPE program_ops = PR_TYPE(kProgramOpsInitial + 1);
  PR_TYPE staged_ops = PR_TYPE(kStagedOpsInitial + 1);
  std::vector<CODE_BLOCK_RECORD> code_blocks = std::vector<CODE_BLOCK_RECORD>(kCodeBlockGrowth + 1);
  uint16_t function_count = 0;
  uint32_t program_op_count = 0;
  uint32_t staged_op_count = 0;
  uint16_t code_block_count = 0;
  // Number of the function now open, 0 when none is.
  uint16_t current = 0;
  uint16_t last_closed = 0;
  uint16_t main = 0;
  // Like `pending` below, this waits for the next record: CreateRecord copies it in and resets it.
  uint16_t pending_auto_ram = 0;
  TypeDirectiveState pending;
  std::unordered_map<uint16_t, uint16_t> first_of_symbol;  // symbol -> the first record made for it
  FUNCTION_RECORD scratch;
  // Handed out blank for an operation number out of range, so that a stray write does not reach a
  // real operation.
  OP_RECORD scratch_op;
};

FunctionTable& Table() {
  static FunctionTable table;
  return table;
}

// Entry address of a placed function; -1 when its entry label has none.
int32_t FunctionEntryAddress(uint16_t index) {
  const uint16_t a = FUNCTION_ENTRY_ADDRESS(FUNCTION(index).entry_label);
  return a == 0xFFFF ? int32_t(-1) : int32_t(a);
}

// Program address of a label; -1 when it is not placed.
int32_t LabelAddress(uint16_t label) {
  const LABEL_PLACE place = LABEL_PROGRAM_ADDRESS(label);
  return place.placed ? int32_t(place.address) : int32_t(-1);
}

// Makes room for n more ops behind `count` in a list numbered from 1.
void EnsureRoom(PR_TYPE& list, uint32_t count, uint32_t n) {
  // The last position to be written is count + n, which has to lie below the size. With 2400
  // operations in 2401 slots, one more makes 2401 < 2401 false, and the list grows to 2400 + 1 +
  // 1000 + 1 = 3402 slots.
  if (count + n < list.size()) return;
  list.resize(count + n + kOpGrowth + 1);
}

// Meant for the tail of a record, where no later operation of the record can pick W up: an
// operation with W as its first operand is then dead. The codes listed below count as live even
// so.
bool IsDeadOp(const OP_RECORD& op) {
  if (op.op_code == OP_NOP) return true;
  if (op.operand1.kind != OK_W) return false;
  switch (op.op_code) {
    case OP_BIT_TEST: case OP_NOT_BIT_TEST: case OP_END_FUNC: case OP_MACH_CODE: case OP_RETURN: case OP_CGEN:
      return false;
    default:
      return true;
  }
}

// The record's ops 1..top after dead trailing ops are trimmed.
std::vector<OP_RECORD> TrimmedOps(const EXPR_RECORD& record) {
  // op_count can be larger than what the vector holds, so the smaller of the two wins. Slot 0 is
  // not an operation: a vector of 5 entries gives at most 4. With a count of 0 both copy offsets
  // are 0, which gives an empty list.
  const uint32_t count = std::min<uint32_t>(record.op_count, record.operations.empty() ? 0 : record.operations.size() - 1);
  std::vector<OP_RECORD> ops(record.operations.begin() + (count ? 1 : 0), record.operations.begin() + (count ? count + 1 : 0));
  for (size_t i = ops.size(); i-- > 0;) {
    if (!IsDeadOp(ops[i])) break;
    // A dead operation that carries a label is blanked but kept, since the label has to keep its
    // place; the walk goes on to the operations in front of it.
    if (ops[i].label != 0) {
      const uint16_t label = ops[i].label;
      ops[i] = OP_RECORD{};
      ops[i].label = label;
      continue;
    }
    // Erased by position because blanked operations with labels may already stand behind it.
    ops.erase(ops.begin() + long(i));
  }
  return ops;
}

// Temporaries are counted by the neediest record, not by the sum: needs of 3, 5 and 2 bytes leave
// dyn at 5.
void UpdateTemporaries(FUNCTION_RECORD& f, uint16_t needed) {
  f.dyn = std::max<uint16_t>(f.dyn, needed);
  f.total = uint16_t(f.local + f.params + f.dyn);
}

// One bit for each 16-bit word of the result, with an odd size rounded up: 3 bytes are 2 words and
// give mask 3, 8 bytes are 4 words and give 15. A result of more than 4 words is treated as one
// word, mask 1, and a size of 0 gives mask 0.
uint16_t ResultWordMask(uint16_t symbol) {
  uint32_t words = (TYPE_SIZE(VALUE_TYPE_OF(ENTRY(symbol).type)) + 1) / 2;
  if (words > 4) words = 1;
  return uint16_t((1u << words) - 1);
}

// The first match wins, so the order matters: inline comes before constant table, and that before
// the two separate kinds. FK_UNKNOWN says only that nothing here fixed the kind.
FUNCTION_KIND KindFromAttributes(uint16_t symbol, bool is_constant_table) {
  const uint32_t a = ENTRY(symbol).attributes;
  if (a & Attr(kAttrInline)) return FK_INLINE;
  if (is_constant_table) return FK_CONST;
  if (a & Attr(kAttrAl)) return FK_SEPARATE_ASM;
  if (a & Attr(kAttrSeparate)) return FK_SEPARATE;
  return FK_UNKNOWN;
}

// Slot 0 is the global handler's, -1 the default one's, and other codes are their own slot. A slot
// takes one handler, and once slot 0 is taken the other slots are refused. A refused handler
// leaves the interrupt table as it was and only sets the status; the function record made for it
// stays.
void ApplyInterruptRule(uint16_t index, uint8_t code, uint8_t& status) {
  const int n = code == kInterruptCodeGlobal ? 0 : code == kInterruptCodeDefault ? -1 : code;
  kx::InterruptTables& ints = INTERRUPTS();
  if (ints.INTERRUPT_HAS_HANDLER(n)) {
    SET_FIRST_ERROR(status, kDuplicateInterrupt);
  } else if (n == 0 && ints.ANY_INTERRUPT_HANDLER(false, false, true)) {
    SET_ERROR_DETAIL("Can not mix GLOBAL with non-global");
    SET_FIRST_ERROR(status, kInvalidInterruptDirective);
  } else if (n != 0 && ints.INTERRUPT_HAS_HANDLER(0)) {
    SET_ERROR_DETAIL("Already have a #int_global");
    SET_FIRST_ERROR(status, kInvalidInterruptDirective);
  } else {
    ints.SET_INTERRUPT_HANDLER(n, index);
  }
}

// Creates the next record; its index.
uint16_t CreateRecord(uint16_t symbol, uint16_t locals, uint8_t size_code, uint8_t& status, bool is_constant_table,
                      uint8_t interrupt_code) {
  FunctionTable& t = Table();
  // Record numbers have 16 bits; one more would wrap to 0, which means no function.
  if (t.function_count == UINT16_MAX) throw Ecerror(kLimitReached, "functions");
  // This can move every record, so the reference to the new one is taken only afterwards, and
  // callers have to fetch theirs again.
  if (size_t(t.function_count) + 1 >= t.functions.size()) t.functions.resize(t.functions.size() + kFunctionGrowth);
  const uint16_t index = ++t.function_count;
  FUNCTION_RECORD& f = t.functions[index];
  f = FUNCTION_RECORD{};
  f.symbol = symbol;
  t.first_of_symbol.try_emplace(symbol, index);
  const std::string name = SYMBOL_NAME_TEXT(symbol);
  f.internal = !name.empty() && name[0] == '@';
  f.entry_label = ENTRY(symbol).location;
  f.table_label = is_constant_table ? NEW_LABEL() : 0;
  f.kind = KindFromAttributes(symbol, is_constant_table);
  // Saved before an interrupt code overrides the kind, while created_kind is saved after it. For
  // an interrupt handler the two therefore differ: created_kind is FK_ROOT and declared_kind is
  // what the attributes said.
  f.declared_kind = f.kind;
  if (interrupt_code > 0) {
    f.kind = FK_ROOT;
    ApplyInterruptRule(index, interrupt_code, status);
  }
  f.created_kind = f.kind;
  f.local = locals;
  f.params = DECODE_PARAMETER_SIZE(size_code);
  // The waiting directives apply to one record only, so each is reset once it has been copied.
  f.auto_ram = t.pending_auto_ram;
  t.pending_auto_ram = 0;
  f.reentrant = t.pending.recursive;
  f.type_arg = t.pending.arg_registers;
  f.type_dnd = t.pending.dnd_registers;
  f.fixed216 = 31;
  f.result_mask = ResultWordMask(symbol);
  t.pending = TYPE_DIRECTIVE_STATE();
  return index;
}

// Last usable position in the record's list, 0 when it holds no operation; the same limit as in
// TrimmedOps, but without trimming.
uint32_t TopOp(const EXPR_RECORD& record) {
  return std::min<uint32_t>(record.op_count, record.operations.empty() ? 0 : record.operations.size() - 1);
}

// Lowest byte first: 0x1234 with n = 2 is written as 34 12.
void PutLE(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

std::string Hex3(uint16_t v) {
  std::ostringstream s;
  s << std::uppercase << std::hex << std::setw(3) << std::setfill('0') << v;
  return s.str();
}

std::string FunctionName(uint16_t index) { return SYMBOL_NAME_TEXT(FUNCTION(index).symbol); }

}  // namespace

const char* FUNCTION_KIND_NAME(FUNCTION_KIND kind) {
  // Indexed by the kind, so the order has to follow the enumeration, with FK_NOT_USED as the last
  // name.
  static const char* const names[] = {"Unknown", "Inline", "Separate", "Const", "Const-BT",
                                      "Root",    "Main",   "Separate/asm", "Not Used"};
  return kind <= FK_NOT_USED ? names[kind] : "???";
}

// The layout is 220 bytes, and FUNCTION_FROM_BYTES reads the same offsets back, so a field moved
// here has to move there as well.
FUNCTION_BYTES FUNCTION_TO_BYTES(const FUNCTION_RECORD& record) {
  // The record is packed little-endian on every host this builds for; the
  // fields are still written one by one so the layout never depends on it.
  FUNCTION_BYTES b{};
  uint8_t* p = b.data();
  PutLE(p + 0, record.symbol, 2);
  PutLE(p + 2, record.entry_label, 2);
  p[4] = record.created_kind, p[5] = record.kind, p[6] = record.declared_kind, p[7] = record.reserved7;
  PutLE(p + 8, record.dyn, 2);
  PutLE(p + 10, record.local, 2);
  PutLE(p + 12, record.total, 2);
  p[14] = record.params, p[15] = record.reserved15;
  PutLE(p + 16, record.pr, 4);
  PutLE(p + 20, record.prn, 2);
  PutLE(p + 22, record.segment, 2);
  p[24] = record.org_default, p[25] = record.reserved25;
  PutLE(p + 26, record.org_auto, 2);
  // owner is signed and -1 means no owner. The cast keeps the bits, so -1 goes out as four 0xFF
  // bytes and comes back as -1.
  PutLE(p + 28, uint32_t(record.owner), 4);
  p[32] = record.needs_table, p[33] = record.private_table, p[34] = record.reserved34, p[35] = record.rtos_task;
  PutLE(p + 36, record.table_label, 2);
  PutLE(p + 38, record.auto_ram, 2);
  p[40] = record.internal, p[41] = record.is_7bit_string;
  PutLE(p + 42, record.mem_at, 2);
  // The 64 words fill bytes 44 to 171, which is why the next group starts at 172.
  for (int k = 0; k < 64; ++k) PutLE(p + 44 + 2 * k, record.dyn_address[size_t(k)], 2);
  const uint16_t tail[] = {record.calls_main, record.calls_interrupt, record.walks_main, record.walks_interrupt};
  for (int k = 0; k < 4; ++k) PutLE(p + 172 + 2 * k, tail[k], 2);
  p[180] = record.shared, p[181] = record.visited, p[182] = record.placed, p[183] = record.returns_in_w;
  PutLE(p + 184, record.first_edge, 2);
  p[186] = record.page_image, p[187] = record.reserved187;
  const uint16_t rest[] = {record.code_size,      record.identical_table,    record.ret_at,
                           record.jumped_from,    record.order,              record.total_operators,
                           record.distinct_operators, record.total_operands, record.distinct_operands,
                           record.decisions};
  for (int k = 0; k < 10; ++k) PutLE(p + 188 + 2 * k, rest[k], 2);
  p[208] = record.reentrant, p[209] = record.bank_use;
  PutLE(p + 210, record.reserved210, 2);
  PutLE(p + 212, record.type_arg, 2);
  PutLE(p + 214, record.type_dnd, 2);
  PutLE(p + 216, record.fixed216, 2);
  PutLE(p + 218, record.result_mask, 2);
  return b;
}

// Only a pointer comes in, so the caller has to make sure that 220 bytes can be read from it.
FUNCTION_RECORD FUNCTION_FROM_BYTES(const uint8_t* p) {
  FUNCTION_RECORD r;
  auto get = [p](int at, int n) {
    uint32_t v = 0;
    // Goes from the highest byte down: for the bytes 34 12, v is first 0x12 and then 0x1234.
    for (int i = n; i-- > 0;) v = v << 8 | p[at + i];
    return v;
  };
  r.symbol = uint16_t(get(0, 2));
  r.entry_label = uint16_t(get(2, 2));
  r.created_kind = p[4], r.kind = p[5], r.declared_kind = p[6], r.reserved7 = p[7];
  r.dyn = uint16_t(get(8, 2));
  r.local = uint16_t(get(10, 2));
  r.total = uint16_t(get(12, 2));
  r.params = p[14], r.reserved15 = p[15];
  r.pr = get(16, 4);
  r.prn = uint16_t(get(20, 2));
  r.segment = uint16_t(get(22, 2));
  r.org_default = p[24], r.reserved25 = p[25];
  r.org_auto = uint16_t(get(26, 2));
  r.owner = int32_t(get(28, 4));
  r.needs_table = p[32], r.private_table = p[33], r.reserved34 = p[34], r.rtos_task = p[35];
  r.table_label = uint16_t(get(36, 2));
  r.auto_ram = uint16_t(get(38, 2));
  r.internal = p[40], r.is_7bit_string = p[41];
  r.mem_at = uint16_t(get(42, 2));
  for (int k = 0; k < 64; ++k) r.dyn_address[size_t(k)] = uint16_t(get(44 + 2 * k, 2));
  uint16_t* tail[] = {&r.calls_main, &r.calls_interrupt, &r.walks_main, &r.walks_interrupt};
  for (int k = 0; k < 4; ++k) *tail[k] = uint16_t(get(172 + 2 * k, 2));
  r.shared = p[180], r.visited = p[181], r.placed = p[182], r.returns_in_w = p[183];
  r.first_edge = uint16_t(get(184, 2));
  r.page_image = p[186], r.reserved187 = p[187];
  uint16_t* rest[] = {&r.code_size,       &r.identical_table,    &r.ret_at,         &r.jumped_from,       &r.order,
                      &r.total_operators, &r.distinct_operators, &r.total_operands, &r.distinct_operands, &r.decisions};
  for (int k = 0; k < 10; ++k) *rest[k] = uint16_t(get(188 + 2 * k, 2));
  r.reentrant = p[208], r.bank_use = p[209];
  r.reserved210 = uint16_t(get(210, 2));
  r.type_arg = uint16_t(get(212, 2));
  r.type_dnd = uint16_t(get(214, 2));
  r.fixed216 = uint16_t(get(216, 2));
  r.result_mask = uint16_t(get(218, 2));
  return r;
}

// Three ranges share the code byte. Up to 64 the code is the size itself, the next range counts
// fours above 64, and codes over 128 count twos above 128: 10 gives 10, 70 gives 24 and 130 gives
// 4.
uint8_t DECODE_PARAMETER_SIZE(uint8_t code) {
  if (code <= 64) return code;
  if (code <= 128) return uint8_t((code - 64) * 4);
  return uint8_t((code - 128) * 2);
}

// A number out of range, 0 included, gives slot 0 instead of failing, so the result of a lookup
// that found nothing can be passed straight in, as IS_CONST_BT_TABLE does. What is written to slot
// 0 stays there until RESET_BACK_END blanks it.
FUNCTION_RECORD& FUNCTION(uint32_t n) {
  FunctionTable& t = Table();
  if (n >= 1 && n <= t.function_count) return t.functions[n];
  return t.functions[0];
}
uint16_t FUNCTION_COUNT() { return Table().function_count; }
uint32_t PROGRAM_OP_COUNT() { return Table().program_op_count; }
// Out of range, this gives the blanked scratch operation. STAGED_OP shares it, so such a reference
// holds its content only until the next number out of range in either function.
OP_RECORD& PROGRAM_OP(uint32_t n) {
  FunctionTable& t = Table();
  if (n >= 1 && n <= t.program_op_count) return t.program_ops[n];
  t.scratch_op = OP_RECORD{};
  return t.scratch_op;
}
uint32_t STAGED_OP_COUNT() { return Table().staged_op_count; }
OP_RECORD& STAGED_OP(uint32_t n) {
  FunctionTable& t = Table();
  if (n >= 1 && n <= t.staged_op_count) return t.staged_ops[n];
  t.scratch_op = OP_RECORD{};
  return t.scratch_op;
}
uint16_t CURRENT_FUNCTION() { return Table().current; }
uint16_t LAST_CLOSED_FUNCTION() { return Table().last_closed; }
uint16_t MAIN_FUNCTION() { return Table().main; }
uint16_t CODE_BLOCK_COUNT() { return Table().code_block_count; }

// Setting the counts to 0 empties the lists, since the accessors check against them; the vectors
// keep their size. Old records need no clearing because a new one overwrites its slot whole, but
// slot 0 is never handed out anew and so is blanked here.
void RESET_BACK_END() {
  FunctionTable& t = Table();
  t.main = t.current = t.function_count = t.code_block_count = 0;
  t.last_closed = 0;
  t.program_op_count = t.staged_op_count = 0;
  t.pending_auto_ram = 0;
  t.functions[0] = FUNCTION_RECORD{};
  t.first_of_symbol.clear();
  RESET_CALL_EDGES();
  // Starts at -1 to take in the default handler's slot; record number 0 stands for no function.
  for (int n = -1; n <= 255; ++n) INTERRUPTS().SET_INTERRUPT_HANDLER(n, 0);
  RESET_EMISSION();
  t.pending = TYPE_DIRECTIVE_STATE();
}

void OPEN_FUNCTION_RECORD(uint16_t symbol, uint16_t locals, uint8_t parameter_size_code, uint8_t& status,
                          bool is_constant_table, uint8_t interrupt_code) {
  FunctionTable& t = Table();
  if (t.current != 0) {
    SET_FIRST_ERROR(status, kBadFunctionUse);
  } else {
    // The number is set ahead of the record: CreateRecord adds one to function_count and uses that
    // as its index, so the two agree.
    t.current = uint16_t(t.function_count + 1);
  }
  if (status == STATUS_NO_ERROR) CreateRecord(symbol, locals, parameter_size_code, status, is_constant_table, interrupt_code);
  t.staged_op_count = 0;
}

// With a function open the value goes to its record at once; otherwise it waits for the next
// record that is made.
void SET_AUTO_RAM(uint16_t space) {
  FunctionTable& t = Table();
  if (t.current != 0) {
    FUNCTION(t.current).auto_ram = space;
  } else {
    t.pending_auto_ram = space;
  }
}

uint16_t CURRENT_FUNCTION_SYMBOL() { return FUNCTION(Table().current).symbol; }
FUNCTION_KIND CURRENT_FUNCTION_KIND() { return FUNCTION(Table().current).kind; }

void COMMIT_EXPR(const EXPR_RECORD& record, uint32_t source_line, uint8_t&) {
  FunctionTable& t = Table();
  // The passes below work on this trimmed copy, so the caller's record stays as it was. Room in
  // the staging list is made only after them, when the final number of operations is known.
  std::vector<OP_RECORD> ops = TrimmedOps(record);
  // Where the record's temporaries are all named by its operations, the
  // bytes a packed value no longer passes through are not needed.
  const int named = TEMPORARY_BYTES_NAMED(ops);
  PACK_BYTES_INTO_PLACE(ops);
  const int packed = TEMPORARY_BYTES_NAMED(ops);
  NARROW_TO_USED_BYTES(ops);
  NARROW_MULTIPLY_CALLS(ops);
  // The flag marks the first operations of a body, so it has to be worked out before the loop
  // below adds to the count.
  FOLLOW_COMMITTED_OPS(ops, t.staged_op_count == 0);
  EnsureRoom(t.staged_ops, t.staged_op_count, uint32_t(ops.size()));
  for (OP_RECORD& op : ops) {
    op.source_reference = source_line;
    t.staged_ops[++t.staged_op_count] = op;
  }
  const int left = TEMPORARY_BYTES_NAMED(ops);
  // The lower figure is used only if the operations named exactly as many bytes as the record
  // claims, so that no temporary goes uncounted, and packing then lowered the number. With a high
  // water of 6, named 6, packed 4 and left 3, the function needs 4; with named 5 it stays at 6. A
  // negative packed or left count also keeps the record's figure.
  const bool fewer = named == record.temp_high_water && packed >= 0 && packed < named && left >= 0;
  UpdateTemporaries(FUNCTION(t.current), fewer ? uint16_t(std::max(packed, left)) : record.temp_high_water);
}

void INSERT_OPS(const EXPR_RECORD& record, uint32_t position, uint32_t source_line, uint8_t&) {
  FunctionTable& t = Table();
  const uint32_t top = TopOp(record);
  FORGET_KNOWN_VALUES(record);
  // A position past the end appends, and 0 is taken as 1. The lower bound also ends the unsigned
  // countdown below, which could not stop at a position of 0.
  position = std::clamp<uint32_t>(position, 1, t.staged_op_count + 1);
  EnsureRoom(t.staged_ops, t.staged_op_count, top);
  // Moves from the back so that no operation is overwritten before it has moved. With 5 staged,
  // position 3 and top 2, operation 5 goes to 7, 4 to 6 and 3 to 5, and the new ones fill 3 and 4.
  for (uint32_t i = t.staged_op_count; i >= position; --i) t.staged_ops[i + top] = t.staged_ops[i];
  for (uint32_t i = 1; i <= top; ++i) {
    OP_RECORD op = record.operations[i];
    op.source_reference = source_line;
    t.staged_ops[position + i - 1] = op;
  }
  t.staged_op_count += top;
  UpdateTemporaries(FUNCTION(t.current), record.temp_high_water);
}

// A number noted here can later be given to TAKE_STAGED_OPS_FROM to lift off what has been
// appended since.
uint32_t NEXT_STAGED_OP_INDEX(uint16_t& out) {
  out = 0;
  return Table().staged_op_count + 1;
}

// Cuts the tail off the staging list: with 10 staged and index 8, operations 8 to 10 are returned
// and 7 stay. An index outside the list takes nothing. The function's temporaries stay counted as
// they were.
std::vector<OP_RECORD> TAKE_STAGED_OPS_FROM(uint32_t index) {
  FunctionTable& t = Table();
  std::vector<OP_RECORD> taken;
  if (index < 1 || index > t.staged_op_count) return taken;
  taken.assign(t.staged_ops.begin() + index, t.staged_ops.begin() + t.staged_op_count + 1);
  t.staged_op_count = index - 1;
  return taken;
}

// Appends the operations as they are, with no trimming, narrowing or new source line and no update
// of the temporaries, so it suits operations that TAKE_STAGED_OPS_FROM gave back.
void ADD_STAGED_OPS(const std::vector<OP_RECORD>& ops) {
  FunctionTable& t = Table();
  EnsureRoom(t.staged_ops, t.staged_op_count, uint32_t(ops.size()));
  for (const OP_RECORD& op : ops) t.staged_ops[++t.staged_op_count] = op;
}

// Changes only the label that staged operations carry; operands and operations already in the
// program's list are left alone.
void REPLACE_LABEL(uint16_t old_label, uint16_t new_label) {
  FunctionTable& t = Table();
  for (uint32_t i = 1; i <= t.staged_op_count; ++i)
    if (t.staged_ops[i].label == old_label) t.staged_ops[i].label = new_label;
}

void CLOSE_FUNCTION_RECORD(uint16_t locals, bool is_main, uint8_t& status) {
  FunctionTable& t = Table();
  FUNCTION(t.current).local = locals;
  if (is_main) t.main = t.current;
  if (t.current == 0) {
    SET_ERROR_DETAIL("CLF");
    SET_FIRST_ERROR(status, kInternalError);
    return;
  }
  if (t.staged_op_count > UINT16_MAX) {  // the record counts its ops in 16 bits
    SET_ERROR_DETAIL("operations: a function holds at most 65535");
    SET_FIRST_ERROR(status, kLimitReached);
    t.current = 0;
    return;
  }
  EnsureRoom(t.program_ops, t.program_op_count, t.staged_op_count);
  FUNCTION_RECORD& f = FUNCTION(t.current);
  // Has to run before pr and prn are set and the copy is made, so that the program's list receives
  // the operations as this pass leaves them.
  if (Driver().optimisation_level >= 7 && f.kind != FK_INLINE)
    DROP_STORES_NOBODY_READS(t.staged_ops, t.staged_op_count, CURRENT_SCOPE() & 0x3FFF, ICD_MODE());
  // With 100 operations in the program and 7 staged, pr becomes 101, prn 7 and the program's count
  // 107.
  f.pr = t.program_op_count + 1;
  f.prn = uint16_t(t.staged_op_count);
  for (uint32_t i = 1; i <= t.staged_op_count; ++i) t.program_ops[t.program_op_count + i] = t.staged_ops[i];
  t.program_op_count += t.staged_op_count;
  // Kept because `current` goes back to 0 here while RECORD_FUNCTION_METRICS still has to find the
  // record.
  t.last_closed = t.current;
  t.current = 0;
}

// Writes into the function closed last, so it has to run after that function's
// CLOSE_FUNCTION_RECORD and before another one closes; otherwise the counts land in the wrong
// record.
void RECORD_FUNCTION_METRICS() {
  FUNCTION_RECORD& f = FUNCTION(Table().last_closed);
  GET_HALSTEAD_COUNTS(f.total_operators, f.distinct_operators, f.total_operands, f.distinct_operands, f.decisions);
}

void DEFINE_FUNCTION_BODY(uint16_t name_id, uint16_t locals, uint8_t parameter_size_code, uint32_t source_line,
                          const EXPR_RECORD& record, uint8_t& status, uint8_t table_kind, uint8_t interrupt_code) {
  FunctionTable& t = Table();
  if (status == STATUS_NO_ERROR) {
    const uint16_t symbol = FIND_FUNCTION_SYMBOL_OR_RAISE(name_id);
    const uint16_t index = CreateRecord(symbol, locals, parameter_size_code, status, table_kind != kRoutine,
                                        interrupt_code);
    // Taken after CreateRecord, which may have moved the records while growing the table.
    FUNCTION_RECORD& f = t.functions[index];
    // A private table is tied both ways: the open function is marked as needing a table, and the
    // table's record names that function as its owner.
    if (table_kind == kPrivateConstTable) {
      FUNCTION(t.current).needs_table = 1;
      f.owner = t.current;
      f.private_table = 1;
    }
    if (ROM_SEGMENTS().org_default) ATTACH_FUNCTION_TO_SEGMENT(index, true);
    // A line of 0 means that the caller gave none, so the reader's present line stands in.
    if (source_line == 0) source_line = TOKEN_POS().running_line;
    std::vector<OP_RECORD> ops = TrimmedOps(record);
    EnsureRoom(t.program_ops, t.program_op_count, uint32_t(ops.size()));
    f.pr = t.program_op_count + 1;
    f.prn = uint16_t(ops.size());
    for (OP_RECORD& op : ops) {
      op.source_reference = source_line;
      t.program_ops[++t.program_op_count] = op;
    }
    UpdateTemporaries(f, record.temp_high_water);
  }
  const uint32_t top = TopOp(record);
  if (table_kind != kRoutine && t.function_count > 0) {
    // The test looks at the last operation but one. It needs top to be at least 2, since with 1 it
    // would read slot 0, which is not an operation.
    const bool ends_in_retlw = top >= 2 && record.operations[top - 1].op_code == OP_MACH_CODE &&
                               record.operations[top - 1].operand2.value == 45;
    if (!ends_in_retlw) t.functions[t.function_count].ret_at = 1;
  }
}

// position counts from 0 within the table's operations. With pr 100, prn 10, position 2 and count
// 3, operations 105 to 109 move to 102 to 106 and prn becomes 7. The slots freed at the end stay
// in the program's list, so the pr of later functions remains right.
void DELETE_FUNCTION_OPS(uint32_t table, uint32_t position, uint32_t count) {
  const uint16_t index = CONST_TABLE_FUNCTION(table);
  if (index == 0) return;
  FUNCTION_RECORD& f = FUNCTION(index);
  // Keeps prn from wrapping below 0 in the subtraction at the end.
  if (count > f.prn) count = f.prn;
  for (uint32_t i = f.pr + position; i + count < f.pr + f.prn; ++i) PROGRAM_OP(i) = PROGRAM_OP(i + count);
  f.prn = uint16_t(f.prn - count);
}

uint16_t APPEND_IMPORTED_FUNCTION(const FUNCTION_RECORD& record, const std::vector<OP_RECORD>& ops, bool is_main) {
  FunctionTable& t = Table();
  if (t.function_count == UINT16_MAX) throw Ecerror(kLimitReached, "functions");
  if (ops.size() > UINT16_MAX) throw Ecerror(kLimitReached, "operations");
  if (size_t(t.function_count) + 1 >= t.functions.size()) t.functions.resize(t.functions.size() + kFunctionGrowth);
  const uint16_t index = ++t.function_count;
  FUNCTION_RECORD& f = t.functions[index];
  f = record;
  // The symbol is used as a key at once, so the record has to arrive with its symbol already valid
  // for this program.
  t.first_of_symbol.try_emplace(f.symbol, index);
  EnsureRoom(t.program_ops, t.program_op_count, uint32_t(ops.size()));
  // The pr and prn that came with the record do not refer to this list and are replaced; the other
  // fields are kept as they came.
  f.pr = t.program_op_count + 1;
  f.prn = uint16_t(ops.size());
  for (const OP_RECORD& op : ops) t.program_ops[++t.program_op_count] = op;
  if (is_main) t.main = index;
  return index;
}

// A record's symbol is set when the record is made and never changes.
uint16_t FIND_FUNCTION_RECORD(uint16_t symbol) {
  const auto& first = Table().first_of_symbol;
  const auto found = first.find(symbol);
  // 0 is no record number and says that the symbol has none. Where several records share a symbol,
  // the earliest is found.
  return found == first.end() ? 0 : found->second;
}

uint16_t FIND_FUNCTION_BY_NAME_ID(uint16_t name_id) {
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i)
    if (SYMBOL_NAME_ID(FUNCTION(i).symbol) == name_id) return i;
  return 0;
}

uint16_t CONST_TABLE_FUNCTION(uint32_t table) {
  // A table is named either by its function symbol or by a serial number. Symbols have 16 bits, so
  // the range is tested before the cast; a number that is no function symbol is looked up by the
  // name ConstTableName makes of it.
  if (table <= UINT16_MAX && IS_FUNCTION_SYMBOL(table)) return FIND_FUNCTION_RECORD(uint16_t(table));
  const uint16_t id = FIND_ID(false, ConstTableName(table));
  return id ? FIND_FUNCTION_BY_NAME_ID(id) : 0;
}

uint16_t CONST_TABLE_LABEL(uint16_t name_id) {
  const uint16_t index = FIND_FUNCTION_BY_NAME_ID(name_id);
  if (index == 0) return 0;
  const FUNCTION_RECORD& f = FUNCTION(index);
  return f.kind == FK_CONST || f.kind == FK_CONST_BT ? f.table_label : index;
}

uint16_t FUNCTION_IDENT_OF_LABEL(uint16_t label) {
  uint16_t found = 0;
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i)
    if (FUNCTION(i).entry_label == label) found = SYMBOL_NAME_ID(FUNCTION(i).symbol);
  return found;
}

// Elements start one operation behind the table's first: with pr 200, element 0 is operation 201.
// n is not compared with prn, so the caller has to keep it inside the table.
uint16_t CONST_TABLE_ELEMENT(uint32_t table, uint32_t n) {
  const uint16_t index = CONST_TABLE_FUNCTION(table);
  if (index == 0) return 0;
  return uint16_t(PROGRAM_OP(FUNCTION(index).pr + 1 + n).operand3.value);
}

uint8_t CONST_TABLE_ELEMENT_KIND(uint32_t table, uint32_t n) {
  const uint16_t index = CONST_TABLE_FUNCTION(table);
  if (index == 0) return 0;
  return PROGRAM_OP(FUNCTION(index).pr + 1 + n).operand3.kind;
}

bool IS_CONST_BT_TABLE(uint32_t table) { return FUNCTION(CONST_TABLE_FUNCTION(table)).kind == FK_CONST_BT; }

// Reads the low bytes of the elements up to the first 0; a byte of 128 or more before it means no.
// So 72, 105, 0 is such a string and 72, 200, 0 is not. A yes is remembered in the record, while a
// no is worked out again at each call.
bool CONST_TABLE_IS_7BIT_STRING(uint32_t table) {
  const uint16_t index = CONST_TABLE_FUNCTION(table);
  if (index == 0) return false;
  FUNCTION_RECORD& f = FUNCTION(index);
  if (f.is_7bit_string) return true;
  // Only the table's own ops are read: a table without terminator is no string.
  for (uint32_t n = 0; n + 1 < f.prn; ++n) {
    const uint8_t low = uint8_t(CONST_TABLE_ELEMENT(table, n));
    if (low == 0) {
      f.is_7bit_string = 1;
      return true;
    }
    if (low >= 128) return false;
  }
  return false;
}

uint32_t MAIN_START_SCR() {
  const uint16_t m = Table().main;
  // A main without operations has to be sorted out here, since its pr would point at whatever was
  // added next.
  if (m == 0 || FUNCTION(m).prn == 0) return 0;
  return PROGRAM_OP(FUNCTION(m).pr).source_reference;
}

bool GET_FUNCTION_SCRATCH(uint32_t n, uint16_t& symbol, std::array<uint16_t, 64>& addresses, uint16_t& temp_count,
                          uint32_t& call_count) {
  if (n == 0 || n > FUNCTION_COUNT()) return false;
  const FUNCTION_RECORD& f = FUNCTION(n);
  symbol = f.symbol;
  addresses = f.dyn_address;
  call_count = uint32_t(f.calls_main) + f.calls_interrupt;
  // A separate function that nobody calls reports no temporaries, although its dyn stays in the
  // record; the other kinds report dyn with or without callers.
  temp_count = f.kind == FK_SEPARATE && call_count == 0 ? 0 : f.dyn;
  return true;
}

int32_t FUNCTION_ADDRESS_BY_IDENT(uint16_t name_id, uint16_t& code_size) {
  int32_t address = -1;
  code_size = 0;
  // The loop does not stop at a match, so among several records of one name the last decides both
  // address and size.
  for (uint16_t i = 1; i <= FUNCTION_COUNT(); ++i) {
    if (SYMBOL_NAME_ID(FUNCTION(i).symbol) != name_id) continue;
    address = FUNCTION(i).placed ? FunctionEntryAddress(i) : -1;
    code_size = address < 0 ? 0 : FUNCTION(i).code_size;
  }
  return address;
}

// 0xFFFF covers three cases: no record for the symbol, a function not placed yet, and an entry
// label without an address. The code size is 0 in each of them.
uint16_t FUNCTION_ADDRESS_BY_SYMBOL(uint16_t symbol, uint16_t& code_size) {
  code_size = 0;
  const uint16_t index = FIND_FUNCTION_RECORD(symbol);
  if (index == 0 || !FUNCTION(index).placed) return 0xFFFF;
  const int32_t address = FunctionEntryAddress(index);
  if (address < 0) return 0xFFFF;
  code_size = FUNCTION(index).code_size;
  return uint16_t(address);
}

// An unknown name and a function without an address both give -1.
int32_t FUNCTION_ADDRESS_BY_NAME(const std::string& name) {
  const uint16_t id = FIND_ID(false, name);
  if (id == 0) return -1;
  uint16_t size = 0;
  return FUNCTION_ADDRESS_BY_IDENT(id, size);
}

uint16_t ADD_CODE_BLOCK(uint16_t function, uint16_t flags, int32_t start, int32_t end) {
  FunctionTable& t = Table();
  if (t.code_block_count == UINT16_MAX) throw Ecerror(kLimitReached, "code blocks");
  if (size_t(t.code_block_count) + 1 >= t.code_blocks.size()) t.code_blocks.resize(t.code_blocks.size() + kCodeBlockGrowth);
  CODE_BLOCK_RECORD& b = t.code_blocks[++t.code_block_count];
  b.symbol = FUNCTION(function).symbol;
  b.flags = flags;
  b.start = start;
  b.end = end;
  return b.symbol;
}

bool GET_CODE_BLOCK(uint32_t n, CODE_BLOCK_RECORD& block) {
  FunctionTable& t = Table();
  if (n == 0 || n > t.code_block_count) return false;
  block = t.code_blocks[n];
  // With this flag, start and end hold labels, which are looked up at each call, so a block can be
  // added before its labels are placed. The end label stands on the word behind the block, hence
  // the - 1: labels at 0x200 and 0x210 give 0x200 to 0x20F. Only the caller's copy changes; the
  // stored block keeps its labels.
  if (block.flags & 0x8000) {
    block.start = LabelAddress(uint16_t(block.start));
    block.end = LabelAddress(uint16_t(block.end)) - 1;
  }
  return true;
}

// Goes through the table twice: first one line per function with its memory address, total and
// name, then the details of each.
void DUMP_FUNCTIONS(std::ostream& file) {
  const uint16_t count = FUNCTION_COUNT();
  for (uint16_t i = 1; i <= count; ++i) {
    const FUNCTION_RECORD& f = FUNCTION(i);
    file << std::setw(4) << f.mem_at << '\t' << std::setw(4) << f.total << '\t' << FunctionName(i) << '\n';
  }
  for (uint16_t i = 1; i <= count; ++i) {
    const FUNCTION_RECORD& f = FUNCTION(i);
    file << FunctionName(i) << " (" << i << ")" << "  L=" << f.entry_label << "  PR=" << f.pr << "  PRn=" << f.prn
         << "  Class=";
    if (f.auto_ram != 0) file << " AUTO_RAM=" << f.auto_ram;
    file << FUNCTION_KIND_NAME(f.kind) << '\n';
    file << "    Local=" << f.local << "  Total=" << f.total << "   Params=" << unsigned(f.params)
         << "   Dyn=" << f.dyn << "  Mem@=" << f.mem_at << " Dyn@=" << f.dyn_address[0] << '\n';
    file << "    DYN=";
    // Prints the first 32 of the 64 addresses, numbered from 1; an address of 0 is taken as not
    // assigned and left out.
    for (int k = 1; k <= 32; ++k)
      if (f.dyn_address[size_t(k - 1)] != 0) file << k << "=" << Hex3(f.dyn_address[size_t(k - 1)]) << ' ';
    file << '\n';
    file << "    RET_AT=" << f.ret_at << '\n';
    file << "   " << f.calls_main << "+" << f.calls_interrupt << " Callers,  Calls=>  ";
    // The calls of a function form a chain: each edge gives the number of the next, and 0 ends it.
    for (uint16_t e = f.first_edge; e != 0; e = CALL_EDGE(e).next)
      file << FunctionName(CALL_EDGE(e).callee) << ' ';
    file << '\n';
    if (f.needs_table) file << "Needs CONST table\n";
    if (f.owner != -1) file << "Only used for function " << f.owner << '\n';
    if (f.segment != 0) file << "ORG at segment: " << f.segment << '\n';
    file << '\n';
  }
}

}  // namespace lusk
