#include "backend/kx_prc_ram_moves.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_tree.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_ram.h"

namespace lusk {

namespace {

// The program's operations as bank steps, per function, with the bank of
// every variable they name and the functions that name each variable.
struct BankModel {
  std::vector<std::vector<BankStep>> steps;
  std::vector<uint32_t> cost;
  std::vector<int8_t> banks;
  std::vector<std::vector<uint16_t>> users;  // by symbol: indexes into `steps`

  explicit BankModel(uint16_t symbols) : banks(size_t(symbols) + 1, -1), users(size_t(symbols) + 1) {}

  void Add(std::vector<BankStep> function_steps) {
    const uint16_t k = uint16_t(steps.size());
    for (const BankStep& step : function_steps) {
      if (step.symbol == 0 || step.symbol >= banks.size()) continue;
      banks[step.symbol] = int8_t(step.bank);
      std::vector<uint16_t>& named_by = users[step.symbol];
      if (named_by.empty() || named_by.back() != k) named_by.push_back(k);
    }
    steps.push_back(std::move(function_steps));
    cost.push_back(BANK_SELECTS_OF_STEPS(steps.back(), &banks));
  }

  // The change in bank selects were the variables `moved` in the banks
  // given beside them; the model is left as it was.
  int64_t Change(const std::vector<std::pair<uint16_t, int>>& moved) {
    std::vector<uint16_t> functions;
    std::vector<int8_t> was;
    for (const auto& [symbol, bank] : moved) {
      functions.insert(functions.end(), users[symbol].begin(), users[symbol].end());
      was.push_back(banks[symbol]);
      banks[symbol] = int8_t(bank);
    }
    std::sort(functions.begin(), functions.end());
    functions.erase(std::unique(functions.begin(), functions.end()), functions.end());
    int64_t change = 0;
    for (const uint16_t k : functions) change += int64_t(BANK_SELECTS_OF_STEPS(steps[k], &banks)) - int64_t(cost[k]);
    for (size_t i = moved.size(); i-- > 0;) banks[moved[i].first] = was[i];
    return change;
  }

  void Keep(const std::vector<std::pair<uint16_t, int>>& moved) {
    std::vector<uint16_t> functions;
    for (const auto& [symbol, bank] : moved) {
      banks[symbol] = int8_t(bank);
      functions.insert(functions.end(), users[symbol].begin(), users[symbol].end());
    }
    for (const uint16_t k : functions) cost[k] = BANK_SELECTS_OF_STEPS(steps[k], &banks);
  }
};

// A bank (-1: the bytes every bank shares) and the first address of free
// bytes there; none where the address is -1.
struct BankPlace {
  int bank = 0;
  int32_t address = -1;
};

// Of the banks other than its own where `room` finds bytes free for
// variable e (their first address, or -1), the one where it saves most
// bank selects; none where no move saves any.
template <typename Room>
BankPlace BestPlace(BankModel& model, uint16_t e, Room room) {
  int64_t fewest = 0;
  BankPlace best;
  for (int bank = -1; bank < DEVICE_RAM_BANKS(); ++bank) {
    if (bank == model.banks[e]) continue;
    const int32_t free = room(bank);
    if (free < 0) continue;
    const int64_t change = model.Change({{e, bank}});
    if (change < fewest) {
      fewest = change;
      best = {bank, free};
    }
  }
  return best;
}

// The best free place for one global in another bank (or the bytes every
// bank shares); true when a move there saves bank selects.
bool MoveOne(BankModel& model, uint16_t e) {
  const uint32_t bytes = SYMBOL_BYTES(e);
  const BankPlace place = BestPlace(model, e, [bytes](int bank) { return FREE_RAM_RUN_IN_BANK(bank, bytes); });
  if (place.address < 0) return false;
  MOVE_GLOBAL(e, uint32_t(place.address));
  model.Keep({{e, place.bank}});
  return true;
}

// Two globals of one size in other banks change places where that saves
// bank selects.
bool SwapTwo(BankModel& model, uint16_t a, uint16_t b) {
  const int bank_a = model.banks[a], bank_b = model.banks[b];
  if (bank_a == bank_b || SYMBOL_BYTES(a) != SYMBOL_BYTES(b) || model.Change({{a, bank_b}, {b, bank_a}}) >= 0)
    return false;
  const uint32_t place_a = ENTRY(a).location;
  SET_SYMBOL_LOCATION(a, ENTRY(b).location);
  SET_SYMBOL_LOCATION(b, place_a);
  model.Keep({{a, bank_b}, {b, bank_a}});
  return true;
}

bool Placed(const FUNCTION_RECORD& f) { return f.kind != FK_NOT_USED && f.calls_main != 0; }

// The RAM bytes of the functions the program calls, and which of them may
// be active at once: a function with its callers and callees at any depth,
// and a function whose parameters hold arguments while another is called
// (with that one's callees).
class FunctionBytes {
 public:
  // False where the call tree alone does not say what may be active at
  // once (interrupts, tasks, calls through pointers, re-entrant functions,
  // locals in other memory spaces) or a RAM byte in use has no owner
  // this knows of.
  bool Build(const std::vector<std::pair<uint16_t, uint16_t>>& held);
  // Whether function k may take address `a`.
  bool FreeFor(uint16_t k, uint32_t a) const;
  void Take(uint16_t k, uint32_t a) { owners_[a].push_back(k); }

 private:
  void Reach(uint16_t from, std::vector<uint8_t>& seen) const;

  uint16_t count_ = 0;
  std::vector<std::vector<uint8_t>> together_;  // [k][g]: may be active at once
  std::vector<std::vector<uint16_t>> owners_;   // by address
};

void FunctionBytes::Reach(uint16_t from, std::vector<uint8_t>& seen) const {
  for (uint16_t e = FUNCTION(from).first_edge; e != 0; e = CALL_EDGE(e).next) {
    const uint16_t callee = CALL_EDGE(e).callee;
    if (callee == 0 || callee > count_ || seen[callee]) continue;
    seen[callee] = 1;
    Reach(callee, seen);
  }
}

bool FunctionBytes::Build(const std::vector<std::pair<uint16_t, uint16_t>>& held) {
  count_ = FUNCTION_COUNT();
  const RamAllocationState& ram = RAM_ALLOCATION();
  owners_.assign(kRamMapBytes, {});
  for (uint16_t k = 1; k <= count_; ++k) {
    const FUNCTION_RECORD& f = FUNCTION(k);
    if (f.rtos_task || f.calls_interrupt || f.reentrant || f.auto_ram || f.org_auto) return false;
    if (f.kind == FK_ROOT) return false;
    if (!Placed(f)) continue;
    for (uint32_t i = 0; i < f.prn; ++i)
      if (PROGRAM_OP(f.pr + i).op_code == OP_FUNCTION && PROGRAM_OP(f.pr + i).operand3.bit == 1) return false;
    for (const uint16_t e : FUNCTION_RAM_VARIABLES(f.symbol)) {
      bool bit = false;
      const uint32_t location = SYMBOL_LOCATION(e, bit);
      const uint32_t first = bit ? location / 8 : location, bytes = bit ? 1 : SYMBOL_BYTES(e);
      for (uint32_t a = first; a < first + bytes && a < kRamMapBytes; ++a) owners_[a].push_back(k);
    }
    for (uint16_t t = 0; t < std::min<uint16_t>(f.dyn, uint16_t(f.dyn_address.size())); ++t)
      if (f.dyn_address[t] != 0 && f.dyn_address[t] < kRamMapBytes) owners_[f.dyn_address[t]].push_back(k);
  }
  for (uint32_t a = 0; a < kRamMapBytes; ++a)
    if (ram.final_map[a] != 0 && ram.globals_map[a] == 0 && owners_[a].empty()) return false;
  together_.assign(size_t(count_) + 1, std::vector<uint8_t>(size_t(count_) + 1, 0));
  for (uint16_t k = 1; k <= count_; ++k) {
    std::vector<uint8_t>& below = together_[k];
    below[k] = 1;
    Reach(k, below);
    for (uint16_t g = 1; g <= count_; ++g)
      if (below[g]) together_[g][k] = 1;
  }
  for (const auto& [function, routine] : held) {
    if (function == 0 || function > count_ || routine == 0 || routine > count_) continue;
    std::vector<uint8_t> called(size_t(count_) + 1, 0);
    called[routine] = 1;
    Reach(routine, called);
    for (uint16_t g = 1; g <= count_; ++g)
      if (called[g]) together_[function][g] = together_[g][function] = 1;
  }
  return true;
}

bool FunctionBytes::FreeFor(uint16_t k, uint32_t a) const {
  const RamAllocationState& ram = RAM_ALLOCATION();
  if (a >= kRamMapBytes || a > ram.highest_ram || ram.globals_map[a] != 0) return false;
  return std::none_of(owners_[a].begin(), owners_[a].end(), [&](uint16_t g) { return together_[k][g] != 0; });
}

// Moves the parameters and locals of the functions the program calls to
// the bank where their code and their callers' change fewest bank bits,
// into bytes no function active beside theirs takes.
void MoveLocals(BankModel& model, const std::vector<std::pair<uint16_t, uint16_t>>& held) {
  FunctionBytes bytes;
  if (!bytes.Build(held)) return;
  for (uint16_t k = 1; k <= FUNCTION_COUNT(); ++k) {
    const FUNCTION_RECORD& f = FUNCTION(k);
    if (!Placed(f)) continue;
    for (const uint16_t e : FUNCTION_RAM_VARIABLES(f.symbol)) {
      const uint32_t length = SYMBOL_BYTES(e);
      if (ENTRY(e).bits == 1 || length == 0 || length > 16 || e >= model.users.size() || model.users[e].empty())
        continue;
      const auto free_for_k = [&bytes, k](uint32_t a) { return bytes.FreeFor(k, a); };
      const BankPlace place = BestPlace(
          model, e, [&free_for_k, length](int bank) { return FREE_RAM_RUN_IN_BANK(bank, length, free_for_k); });
      if (place.address < 0) continue;
      MOVE_FUNCTION_VARIABLE(f.symbol, e, uint32_t(place.address));
      for (uint32_t a = uint32_t(place.address); a < uint32_t(place.address) + length; ++a) bytes.Take(k, a);
      model.Keep({{e, place.bank}});
    }
  }
}

}  // namespace

void MOVE_VARIABLES_TO_FEWER_BANK_SELECTS(const std::vector<std::pair<uint16_t, uint16_t>>& held) {
  if (DEVICE_RAM_BANKS() <= 1) return;
  BankModel model(SYMBOL_COUNT());
  for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f)
    if (Placed(FUNCTION(f))) model.Add(BANK_STEPS_OF_OPERATIONS(f));
  MoveLocals(model, held);
  std::vector<uint16_t> movable = MOVABLE_GLOBALS();
  movable.erase(std::remove_if(movable.begin(), movable.end(), [&](uint16_t e) { return model.users[e].empty(); }),
                movable.end());
  // Each round tries every global in turn, then every pair; a move may
  // open the way for another, and a few rounds settle.
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    for (const uint16_t e : movable) moved |= MoveOne(model, e);
    for (size_t i = 0; i < movable.size(); ++i)
      for (size_t j = i + 1; j < movable.size(); ++j) moved |= SwapTwo(model, movable[i], movable[j]);
    if (!moved) break;
  }
}

}  // namespace lusk
