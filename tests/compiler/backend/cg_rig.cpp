/*
 * Sets up the back end's global tables for a chosen PIC12 part, feeds op lists through the code
 * generator and turns the result into program words that a simulator can run. The target, symbol
 * tables, function records, page images and emission buffer are all shared global state, so the
 * order of calls matters: pick the target, reset the tables, add symbols and functions, then build
 * and run. A build returns the encoded words, a listing and the stop address, and the run
 * functions need only these plus the initial RAM.
 */
#include "cg_rig.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "backend/kx_cg.h"
#include "backend/kx_cg_links.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_emit.h"
#include "backend/kx_prc_images.h"
#include "base/kx_base_diag.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_build.h"
#include "kx_chipr.h"
#include "pic12_gpsim.h"

using namespace lusk;

namespace cgtest {

Layout Bank0() { return {0x10, 0x14, 0x18, 0x1C}; }

// PIC12 banks hold 32 bytes, so address / 32 is the bank: 0x30, 0x50 and 0x70 lie in banks 1, 2
// and 3, and 0x1C in bank 0. With fewer than four banks the first three places share bank 1, four
// bytes apart.
Layout OtherBanks(const pic12::Part& part) {
  if (part.bankCount >= 4) return {0x30, 0x50, 0x70, 0x1C};
  return {0x30, 0x34, 0x38, 0x1C};
}

void UseTarget(const pic12::Part& part, uint16_t optLevel) {
  // Reading the part from the database takes a while: a part already
  // selected stays.
  const std::string device = "PIC" + std::string(part.name);
  if (CURRENT_DEVICE().Name() != device) {
    kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
    if (!SELECT_DEVICE(device)) throw std::runtime_error("no part " + device);
  }
  CodegenLinks& t = CodegenHooks();
  // Start from defaults so that nothing set for an earlier target survives.
  t = CodegenLinks{};
  t.bank_count = part.bankCount;
  t.page_count = part.Pages();
  // Scratch takes 0x0A to 0x0D and the two save bytes 0x0E and 0x0F, so the layouts above begin at
  // 0x10. SET_SCRATCH_ADDRESSES below repeats the same range and has to change with it.
  t.scratch_start = 0x0A;
  t.scratch_size = 4;
  // Five bits reach the 32 registers of a single bank.
  t.pointer_bits = part.bankCount > 1 ? 8 : 5;
  t.save_byte1 = 0x0E;
  t.save_byte2 = 0x0F;
  SET_SCRATCH_ADDRESSES(0x0A, 4);
  SET_OPTIMISATION_LEVEL(optLevel);
}

void NewTables() {
  INIT_SYMBOL_TABLE();
  RESET_BACK_END();
}

int32_t PlacedVariable(const std::string& name, TYPE_CODE type, uint32_t address) {
  ADD_SYMBOL(ADD_ID(name), kKindVar, type, 0, STATUS_NO_ERROR, TYPE_BITS(type), 0);
  // The symbol just added is the last one, so the count is its index.
  const uint16_t entry = SYMBOL_COUNT();
  SET_SYMBOL_LOCATION(entry, address);
  return entry;
}

TYPE_CODE StructureOfBytes(const std::string& name, uint32_t bytes) {
  // The size is given in bits, and the new symbol's index then serves as the type code.
  ADD_SYMBOL(ADD_ID(name), kKindStru, 0, 0, STATUS_NO_ERROR, 8 * bytes, 0);
  return TYPE_CODE(SYMBOL_COUNT());
}

int32_t FunctionSymbol(const std::string& name, const std::vector<ParameterSpec>& parameters, uint32_t attributes) {
  ADD_SYMBOL(ADD_ID(name), kKindProc, TC_BYTE, 0, STATUS_NO_ERROR, TYPE_BITS(TC_BYTE), attributes);
  // Taken before the parameters are added, because each of them moves the count on. They refer
  // back to this index and are named f_p1, f_p2 for a function f.
  const uint16_t function = SYMBOL_COUNT();
  int k = 0;
  for (const ParameterSpec& p : parameters) {
    const uint32_t by_reference = p.byReference ? Attr(kAttrRefi) : 0;
    ADD_SYMBOL(ADD_ID(name + "_p" + std::to_string(++k)), kKindPara, p.type, function, STATUS_NO_ERROR,
               TYPE_BITS(p.type), by_reference);
    SET_SYMBOL_LOCATION(SYMBOL_COUNT(), p.place);
  }
  return function;
}

namespace {

void AppendRecord(int32_t symbol, FUNCTION_KIND kind, const PR_TYPE& body) {
  FUNCTION_RECORD record;
  record.symbol = uint16_t(symbol);
  record.kind = kind;
  // Fills the 64 entries with consecutive addresses, 0x1D to 0x5C.
  for (int n = 1; n <= 64; ++n) record.dyn_address[size_t(n - 1)] = static_cast<uint16_t>(0x1C + n);
  // Op lists count from 1, so slot 0 is dropped; a body of zero or one element gives an empty
  // list.
  const std::vector<OP_RECORD> ops(body.size() > 1 ? body.begin() + 1 : body.end(), body.end());
  APPEND_IMPORTED_FUNCTION(record, ops, false);
}

}  // namespace

// Records are only ever appended. With an empty table and index 3, fillers f1 and f2 come first;
// an index the table already holds replaces nothing, so callers check the count beforehand.
void FunctionRecordAt(uint16_t index, int32_t symbol, FUNCTION_KIND kind, const PR_TYPE& body) {
  while (FUNCTION_COUNT() + 1 < index)
    AppendRecord(FunctionSymbol("f" + std::to_string(FUNCTION_COUNT() + 1), {}), FK_SEPARATE, {});
  AppendRecord(symbol, kind, body);
}

// Returns the symbol of the record, not its index, and reuses a record that is already there.
int32_t Callee(uint16_t index) {
  if (FUNCTION_COUNT() < index) FunctionRecordAt(index, FunctionSymbol("f" + std::to_string(index), {}));
  return FUNCTION(index).symbol;
}

Built Build(const PR_TYPE& ops, int page) {
  std::vector<FunctionSpec> functions(1);
  functions[0].ops = ops;
  functions[0].page = page;
  return BuildProgram(functions);
}

// The first entry is main and the others are its possible callees. The labels made here are
// written back into the caller's list.
Built BuildProgram(std::vector<FunctionSpec>& functions) {
  const int pages = CodegenHooks().page_count;
  // The range also covers images left by a build for a part with more pages.
  INIT_PAGE_IMAGES(0, std::max<int>(pages, static_cast<int>(PAGE_IMAGES().size())) - 1);
  for (int p = 0; p < pages; ++p) ASSIGN_PAGE(p, p);
  for (auto& f : functions) {
    f.entryLabel = NEW_LABEL();
    f.stubLabel = NEW_LABEL();
  }
  // Functions of the list are records 1..n, placed in their pages; a
  // function called by jump has one caller. The rig lays their stubs.
  for (size_t i = 0; i < functions.size(); ++i) {
    const uint16_t index = static_cast<uint16_t>(i + 1);
    if (FUNCTION_COUNT() < index) FunctionRecordAt(index, 0);
    FUNCTION_RECORD& r = FUNCTION(index);
    r.kind = i == 0 ? FK_MAIN : FK_SEPARATE;
    r.entry_label = functions[i].entryLabel;
    r.placed = 1;
    r.page_image = static_cast<uint8_t>(functions[i].page);
    r.calls_main = functions[i].calledByJump ? 1 : 2;
    r.ret_at = 0;
    for (int n = 1; n <= 64; ++n) r.dyn_address[size_t(n - 1)] = static_cast<uint16_t>(0x1C + n);
  }
  Built built;
  // Next free word of each page, as an offset within the page. It is indexed by a function's page
  // unchecked, so that page must be below the page count.
  std::vector<uint32_t> next(pages, 0);
  auto put = [&](uint32_t address, INSTRUCTION_CODE code, uint16_t operand, uint16_t flags = 0) {
    INSTRUCTION_RECORD r;
    r.code = code;
    r.operand = operand;
    r.flags = flags;
    WRITE_ROM_WORD(r, address);
  };
  // Page 0 starts with CLRF FSR (bank 0, as the start-up code leaves it)
  // and the stubs: page bits and a jump to each function. Each is an entry
  // of page 0's stub table, where the placement finds the stub a call from
  // page 0 takes.
  put(next[0]++, IC_CLRF, REG_FSR);
  PAGE_IMAGE& first = PAGE_IMAGES()[0];
  for (const auto& f : functions) {
    ADD_IMAGE_LABEL(f.stubLabel, next[0]);
    // The count is raised first, so stubs are numbered from 1.
    ENTRY_STUB& stub = first.stubs[++first.stubCount];
    stub.targetLabel = f.entryLabel;
    stub.stubLabel = f.stubLabel;
    stub.targetImage = static_cast<uint8_t>(f.page);
    // A bit operand is register * 8 + bit: here STATUS (register 3), bits 5 and 6, which select
    // the page. A stub for page 3 takes three words, one for page 0 just the jump. Bits are only
    // set, so both must be clear on arrival.
    if (f.page & 1) put(next[0]++, IC_BSF, 3 * 8 + 5);
    if (f.page & 2) put(next[0]++, IC_BSF, 3 * 8 + 6);
    put(next[0]++, IC_GOTO_LABEL, f.entryLabel, IF_LABEL_OPERAND);
  }
  // The program starts with the main stub right after CLRF FSR. Each
  // function is generated and committed by the placement where the rig puts
  // it: its page, behind what the page holds.
  for (size_t n = 0; n < functions.size(); ++n) {
    // Three functions are generated in the order 1, 2, 0; a single one gives 0.
    const size_t i = (n + 1) % functions.size();  // callees first, main last
    FunctionSpec& f = functions[i];
    const uint16_t function = static_cast<uint16_t>(i + 1);
    // A page is 512 words: page 1 with 5 words used gives 517.
    const uint32_t base = static_cast<uint32_t>(f.page) * 512 + next[f.page];
    BEGIN_FUNCTION_CODE(function, static_cast<uint8_t>(f.page), next[f.page]);
    int32_t index = 1;
    const int32_t last = static_cast<int32_t>(f.ops.size()) - 1;
    GENERATE_FUNCTION_CODE(function, f.ops, index, last);
    // Main gets no function end; it runs into the jump to itself laid below.
    if (i > 0) GENERATE_FUNCTION_END(function, f.ops, 1, last);
    COMMIT_FUNCTION_CODE(function);
    const EMISSION_STATE& e = EMISSION();
    ADD_IMAGE_LABEL(f.entryLabel, base);
    // The emission buffer counts from 1. Only main's instructions are kept in code.
    if (i == 0) built.code.assign(e.buffer.begin() + 1, e.buffer.begin() + 1 + e.count);
    next[f.page] += e.count;
    if (i == 0) {
      // The word behind main jumps to itself, and its address is where a run stops. Main at 4 with
      // 10 words stops at 14.
      built.stop = static_cast<uint16_t>(base + e.count);
      put(built.stop, IC_GOTO, built.stop);
      ++next[f.page];
    }
  }
  // Needs every stub and entry label to be known, and must precede encoding, since the stub jumps
  // still hold label numbers.
  RESOLVE_LABELS();
  for (int p = 0; p < pages; ++p) {
    const PAGE_IMAGE& image = PAGE_IMAGES()[p];
    for (int o = 0; o < image.used; ++o) {
      // Unwritten words between pieces of code stay out of the map and the listing.
      if (image.words[o].code == IC_EMPTY) continue;
      const uint16_t word = ENCODE_INSTRUCTION(image.words[o]);
      built.words[static_cast<uint32_t>(p * 512 + o)] = word;
      built.listing += std::to_string(p * 512 + o) + ": " + INSTRUCTION_LIST_TEXT(word, image.words[o]) + "\n";
    }
  }
  return built;
}

pic12::RunResult RunOwn(const pic12::Part& part, const Built& built, const std::map<uint16_t, uint8_t>& ram) {
  pic12::RunOptions options = pic12::StopAt(built.stop, 200000);
  options.initialRam = ram;
  return pic12::RunInSimulator(part, built.words, options);
}

// Same options as RunOwn, but the program goes through RunInBoth.
pic12::RunResult RunGpsim(const pic12::Part& part, const Built& built, const std::map<uint16_t, uint8_t>& ram) {
  pic12::RunOptions options = pic12::StopAt(built.stop, 200000);
  options.initialRam = ram;
  return pic12::RunInBoth(part, built.words, options);
}

// Low byte first: 0x1234 with size 2 at 0x10 stores 0x34 there and 0x12 at 0x11.
void Put(std::map<uint16_t, uint8_t>& ram, uint16_t address, uint64_t value, int size) {
  for (int k = 0; k < size; ++k) ram[static_cast<uint16_t>(address + k)] = static_cast<uint8_t>(value >> (8 * k));
}

uint64_t Get(const std::vector<uint8_t>& ram, uint16_t address, int size) {
  uint64_t value = 0;
  // Walks down from the high byte; addresses beyond the end of the dump read as 0.
  for (int k = size - 1; k >= 0; --k) value = (value << 8) | (address + k < static_cast<int>(ram.size()) ? ram[address + k] : 0);
  return value;
}

// Size 8 is a case of its own because shifting a 64-bit value by 64 is undefined; size 2 gives
// 0xFFFF.
uint64_t SizeMask(int size) { return size >= 8 ? ~0ull : (1ull << (8 * size)) - 1; }

// Every size other than 1 and 2, 3 included, gives the double word.
TYPE_CODE UnsignedOfWidth(int size) { return size == 1 ? TC_BYTE : size == 2 ? TC_WORD : TC_DWORD; }

PR_TYPE OpsOf(const EXPR_RECORD& record, bool statements) {
  PR_TYPE ops(record.operations.begin(), record.operations.begin() + record.op_count + 1);
  // With statements set, each op counts as its own source statement; otherwise all share number 1.
  for (size_t i = 1; i < ops.size(); ++i) ops[i].source_reference = statements ? static_cast<uint32_t>(i) : 1;
  ops.push_back(OP_RECORD{});  // the op after the function
  return ops;
}

void EmitConditionFlag(EXPR_RECORD& r, uint16_t flag) {
  const uint16_t held = NEW_LABEL(), failed = NEW_LABEL(), end = NEW_LABEL();
  // The failed label comes before the held one. Each path stores its constant in flag, and the
  // goto keeps the held path from running on into the store of 0.
  EMIT_OP(r, OP_BIT_TEST, OPERAND_NONE(), OPERAND_LABEL(failed), OPERAND_LABEL(held));
  EMIT_LABEL(r, held);
  EMIT_MOVE(r, OPERAND_ADDR(flag), OPERAND_CONST(1));
  EMIT_GOTO(r, end);
  EMIT_LABEL(r, failed);
  EMIT_MOVE(r, OPERAND_ADDR(flag), OPERAND_CONST(0));
  EMIT_LABEL(r, end);
}

}  // namespace cgtest

namespace cgtest {

// Places what the emission buffer already holds, without generating anything, so the caller must
// have emitted code first.
Built PlaceEmission() {
  const int pages = CodegenHooks().page_count;
  INIT_PAGE_IMAGES(0, std::max<int>(pages, static_cast<int>(PAGE_IMAGES().size())) - 1);
  for (int p = 0; p < pages; ++p) ASSIGN_PAGE(p, p);
  const EMISSION_STATE& e = EMISSION();
  INSTRUCTION_RECORD clear;
  clear.code = IC_CLRF;
  clear.operand = REG_FSR;
  WRITE_ROM_WORD(clear, 0);
  // With CLRF FSR in word 0, buffer entry k lands at address k, which lets the local label
  // positions below be used as addresses unchanged. Five instructions put the stop at 6.
  for (int k = 1; k <= e.count; ++k) WRITE_ROM_WORD(e.buffer[k], static_cast<uint32_t>(k));
  for (const auto& [label, position] : e.localLabels) ADD_IMAGE_LABEL(label, position);
  Built built;
  built.stop = static_cast<uint16_t>(e.count + 1);
  INSTRUCTION_RECORD self;
  self.code = IC_GOTO;
  self.operand = built.stop;
  WRITE_ROM_WORD(self, built.stop);
  RESOLVE_LABELS();
  const PAGE_IMAGE& image = PAGE_IMAGES()[0];
  for (int o = 0; o < image.used; ++o) {
    const uint16_t word = ENCODE_INSTRUCTION(image.words[o]);
    built.words[static_cast<uint32_t>(o)] = word;
    built.listing += std::to_string(o) + ": " + INSTRUCTION_LIST_TEXT(word, image.words[o]) + "\n";
  }
  return built;
}

}  // namespace cgtest
