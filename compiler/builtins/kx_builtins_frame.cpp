/*
 * Holds the registration lists, #use handlers and per-compilation state behind the built-in
 * functions, and routes calls and directives to them. Library groups first add entries, handlers
 * and reset hooks; REGISTER_MISC_BUILTINS then starts a compilation by clearing the state and the
 * built-in table and refilling the table from the lists. After that a name is looked up in the
 * table and its handler generates the code, with failures turned into a status. All of this shares
 * one static Frame, so the lists and handlers outlive a compilation while the state does not.
 */
#include "builtins/kx_builtins_frame.h"

#include <algorithm>
#include <map>
#include <vector>

#include "backend/kx_prc.h"
#include "backend/kx_prc_generated.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image_options.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_code.h"
#include "platform/text.h"

namespace lusk {

namespace {

struct Frame {
  std::map<BuiltinGroup, std::vector<BUILTIN_REGISTRATION>> lists;
  std::map<std::string, USE_HANDLER> use_handlers;
  BUILTIN_LIBRARY_STATE state;
  bool call_flag = false;
  std::function<void()> declare_dynamic_head = [] {};
  std::vector<std::function<void()>> resets;
  RTOS_LINKS rtos;
};

// Built on first use, so a registration can arrive at any time without depending on the order of
// static initialisation.
Frame& F() {
  static Frame frame;
  return frame;
}

// The presence test runs here, at registration, rather than when the entry was added, so one list
// can serve a different part in each compilation.
void RegisterEntry(const BUILTIN_REGISTRATION& r) {
  if (r.present && !r.present()) return;
  REGISTER_BUILTIN_EX(r.handler, r.name, r.count_code, r.variant, r.kinds);
}

void RegisterList(BuiltinGroup group) {
  for (const BUILTIN_REGISTRATION& r : F().lists[group]) RegisterEntry(r);
}

// Goes through the names first, then the leftovers. An ordered name with no entry is skipped, and
// entries sharing a name are all offered in the order they were added.
void RegisterMiscInOrder() {
  const std::vector<BUILTIN_REGISTRATION>& list = F().lists[BuiltinGroup::Misc];
  const std::vector<std::string>& order = MISC_BUILTIN_ORDER();
  for (const std::string& name : order)
    for (const BUILTIN_REGISTRATION& r : list)
      if (plat::EqualsIgnoreCase(r.name, name)) RegisterEntry(r);
  for (const BUILTIN_REGISTRATION& r : list) {
    const bool listed = std::any_of(order.begin(), order.end(),
                                    [&](const std::string& name) { return plat::EqualsIgnoreCase(r.name, name); });
    if (!listed) RegisterEntry(r);
  }
}

}  // namespace

const std::vector<std::string>& MISC_BUILTIN_ORDER() {
  static const std::vector<std::string> order = {
      "RESET_CPU",    "ABS",         "SLEEP_ULPWU", "SLEEP",        "DELAY_CYCLES", "READ_BANK", "WRITE_BANK",
      "SHIFT_LEFT",   "SHIFT_RIGHT", "ROTATE_LEFT", "ROTATE_RIGHT", "_MUL",         "MEMSET",    "ISAMOUNG",
      "ISAMONG",      "BIT_SET",     "BIT_CLEAR",   "BIT_TEST",     "TOUPPER",      "TOLOWER",   "SWAP",
      "PRINTF",       "FPRINTF",     "SPRINTF",     "MAKE8",        "MAKE16",       "MAKE32",    "LABEL_ADDRESS",
      "GOTO_ADDRESS", "_VA_ARG",     "OFFSETOFBIT"};
  return order;
}

void ADD_BUILTIN_REGISTRATION(BuiltinGroup group, const BUILTIN_REGISTRATION& registration) {
  F().lists[group].push_back(registration);
}

void ADD_BUILTIN(BuiltinGroup group, const std::string& name, BUILTIN_HANDLER handler, uint16_t count_code,
                 uint16_t variant, const std::string& kinds) {
  BUILTIN_REGISTRATION r;
  r.name = name;
  r.handler = handler;
  r.count_code = count_code;
  r.variant = variant;
  r.kinds = kinds;
  ADD_BUILTIN_REGISTRATION(group, r);
}

void CLEAR_BUILTIN_REGISTRATIONS() { F().lists.clear(); }

// Keys are upper-cased because USE_DIRECTIVE looks up an upper-cased word. A second handler for
// the same word replaces the first.
void SET_USE_HANDLER(const std::string& word, USE_HANDLER handler) {
  F().use_handlers[plat::UpperCase(word)] = std::move(handler);
}

BUILTIN_LIBRARY_STATE& LIBRARY_STATE() { return F().state; }

bool BUILTIN_CALL_FLAG() { return F().call_flag; }

// Table entries are numbered from 1; FIND_BUILTIN keeps 0 for "not found".
bool IS_BUILTIN_HANDLER(BUILTIN_HANDLER handler) {
  for (uint16_t n = 1; n <= BUILTIN_COUNT(); ++n)
    if (BUILTIN(n).handler == handler) return true;
  return false;
}

std::function<void()>& DECLARE_DYNAMIC_HEAD_HOOK() { return F().declare_dynamic_head; }

void ADD_LIBRARY_RESET(std::function<void()> reset) { F().resets.push_back(std::move(reset)); }

// The state is replaced before the reset hooks run, so what a hook writes to it survives, except
// the device line, which is set afterwards. The table must be emptied before the first list is
// registered, or those entries would be lost.
void BuiltinFrame::REGISTER_MISC_BUILTINS(uint32_t next_running_line) {
  F().state = BUILTIN_LIBRARY_STATE{};
  for (const std::function<void()>& reset : F().resets) reset();
  F().state.device_line_scr = next_running_line;
  SET_GENERATED_FUNCTION_LINE(next_running_line);
  RESET_BUILTIN_TABLE();
  RegisterMiscInOrder();
  REGISTER_EEPROM_BUILTINS();
}

void BuiltinFrame::REGISTER_EEPROM_BUILTINS() {
  if (DEVICE_DATA_EE_TYPE() == 6) RegisterList(BuiltinGroup::Eeprom);
}

void BuiltinFrame::REGISTER_STRING_BUILTINS() { RegisterList(BuiltinGroup::String); }
void BuiltinFrame::REGISTER_IO_BUILTINS() { RegisterList(BuiltinGroup::Io); }
void BuiltinFrame::REGISTER_TIMER_ADC_BUILTINS() { RegisterList(BuiltinGroup::TimerAdc); }

bool BuiltinFrame::IS_BUILTIN(uint16_t name_id) { return FIND_BUILTIN(name_id) != 0; }

// A name outside the table falls back to the base class; for a found one, status is left
// untouched.
uint16_t BuiltinFrame::BUILTIN_INFO(uint16_t name_id, std::string& kinds, uint8_t& status) {
  const uint16_t n = FIND_BUILTIN(name_id);
  if (n == 0) return BuiltinLibrary::BUILTIN_INFO(name_id, kinds, status);
  kinds = BUILTIN(n).kinds;
  return BUILTIN(n).count_code;
}

void BuiltinFrame::CALL_BUILTIN(EXPR_RECORD& record, uint16_t name_id, const OPERAND_RECORD* arguments,
                                uint8_t value_used, uint8_t argument_count, uint8_t& status) {
  const uint16_t n = FIND_BUILTIN(name_id);
  // An unknown name leaves the record and status as they were.
  if (n == 0) return;
  const BUILTIN_ENTRY& entry = BUILTIN(n);
  // Set before the handler runs, since handlers read it through BUILTIN_CALL_FLAG. It keeps its
  // value until the next call.
  F().call_flag = value_used != 0;
  // The handler may rewrite its arguments; it works on a copy with room
  // for at least one operand.
  std::vector<OPERAND_RECORD> args(arguments ? arguments : nullptr, arguments ? arguments + argument_count : nullptr);
  // With no arguments the handler can still touch args[0], but the count it receives stays 0.
  if (args.empty()) args.resize(1);
  // No exception leaves this block: an Ecerror passes on its own code, anything else becomes an
  // internal error naming the built-in. On success status is not written here.
  try {
    if (entry.handler == nullptr) throw Ecerror(kInternalError, "no handler");
    entry.handler(record, args.data(), argument_count, entry.variant);
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(std::string(":: ") + e.what());
    status = e.raise_code;
  } catch (...) {
    std::string name;
    ID_NAME(entry.name_id, name);
    SET_ERROR_DETAIL("Built in call fail, " + name);
    status = kInternalError;
  }
}

// Unlike CALL_BUILTIN, this lets errors from the handler reach the caller.
void BuiltinFrame::USE_DIRECTIVE(const std::string& text, uint32_t next_running_line) {
  // The word up to "(", upper-cased; its handler reads what follows the "(".
  std::string rest = text, word;
  char stop = 0;
  SCAN_OPTION_VALUE(rest, "(", stop, word);
  // Tested before the map, so a handler installed under this word would not be reached.
  if (word == "DYNAMIC_MEMORY") {
    F().declare_dynamic_head();
    return;
  }
  auto it = F().use_handlers.find(word);
  if (it == F().use_handlers.end() || !it->second) throw Ecerror(kLibraryNotFound, "\"" + word + "\"");
  it->second(word, rest, next_running_line);
}

// Only an empty text acts: it marks the RTOS unused and has the scheduler forget its tasks.
void BuiltinFrame::USE_RTOS_DIRECTIVE(const std::string& text) {
  if (!text.empty()) return;
  F().state.rtos_used = false;
  F().rtos.reset();
}

RTOS_LINKS& RTOS_HOOKS() { return F().rtos; }

void BuiltinFrame::TASK_DIRECTIVE(const std::string& text) { F().rtos.task_directive(text); }
int BuiltinFrame::RTOS_TASK_INDEX(uint16_t function_symbol) { return F().rtos.task_index(function_symbol); }
uint16_t BuiltinFrame::RTOS_TASK_FUNCTION(int n) { return F().rtos.task_function(n); }
void BuiltinFrame::WRITE_TASK_SCHEDULE(std::ostream& file) { F().rtos.write_schedule(file); }

uint32_t BuiltinFrame::OscillatorFrequency() { return F().state.clock_frequency; }

std::string STDIO_ROUTINE_ADDRESSES() {
  uint16_t p = 0, g = 0;
  const BUILTIN_LIBRARY_STATE& state = LIBRARY_STATE();
  // The input routine is looked up only when there is an output routine; without one, all eight
  // bytes are zero. An output routine at 0x0123 gives p = 0x0124, stored as 24 01 00 00.
  if (state.putc_routine != -1) {
    uint16_t size = 0;
    p = uint16_t(FUNCTION_ADDRESS_BY_IDENT(uint16_t(state.putc_routine), size) + 1);
    g = state.getc_routine == -1 ? 0 : uint16_t(FUNCTION_ADDRESS_BY_IDENT(uint16_t(state.getc_routine), size) + 1);
  }
  // The brace list keeps the zero bytes, so the length is 8; a C string would end at the first
  // zero.
  return std::string{char(p & 0xFF), char(p >> 8), 0, 0, char(g & 0xFF), char(g >> 8), 0, 0};
}

}  // namespace lusk
