// Functions that several units define (library routines, a function of a
// header two units include) keep one copy in the link when their bodies
// are the same: the same ops on the same globals, on corresponding locals
// and parameters of the two functions, and with labels paired one to one.
#include <map>

#include "backend/kx_prc.h"
#include "base/kx_base_state.h"
#include "driver/kx_driver_units.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_records.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

constexpr uint16_t kScopeMask = 0x3FFF;

// What the ops of the earlier body (symbol e) and of the later one
// (symbol n) name, compared pair by pair.
class BodyComparison {
 public:
  BodyComparison(uint16_t earlier, uint16_t later) : e_(earlier), n_(later) {}

  bool SameOps(const OP_RECORD& a, const OP_RECORD& b) {
    return a.op_code == b.op_code && SameLabel(a.label, b.label) && SameOperand(a.operand1, b.operand1) &&
           SameOperand(a.operand2, b.operand2) && SameOperand(a.operand3, b.operand3);
  }

 private:
  // The same global (or aliases of one), or the entries at the same place
  // after the two functions' own entries, with the same name and kind.
  bool SameSymbol(uint32_t a, uint32_t b) const {
    if (a < kFirstEntry || b < kFirstEntry) return a == b;
    if (RESOLVE_ALIAS(a) == RESOLVE_ALIAS(b)) return true;
    if (a <= e_ || b <= n_ || a - e_ != b - n_ || (ENTRY(a).scope & kScopeMask) == 0) return false;
    return ENTRY(a).name == ENTRY(b).name && ENTRY(a).kind == ENTRY(b).kind;
  }
  bool SameType(TYPE_CODE a, TYPE_CODE b) const {
    if ((a & ~kScopeMask) != (b & ~kScopeMask)) return false;
    return SameSymbol(a & kScopeMask, b & kScopeMask);
  }
  // Labels pair one to one: a label of one body always meets the same
  // label of the other.
  bool SameLabel(uint32_t a, uint32_t b) {
    if (a == 0 || b == 0) return a == b;
    const auto [forward, new_a] = forward_.emplace(a, b);
    const auto [backward, new_b] = backward_.emplace(b, a);
    return forward->second == b && backward->second == a;
  }
  bool SameOperand(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
    if (a.kind != b.kind || a.offset != b.offset || a.bit != b.bit || !SameType(a.type, b.type)) return false;
    switch (a.kind) {
      case OK_NONE:
      case OK_W:
      case OK_INDIRECT_W: return true;
      case OK_VAR:
      case OK_VAR_ADDRESS:
      case OK_FUNCT: return SameSymbol(uint32_t(a.value), uint32_t(b.value));
      case OK_LAB: return SameLabel(uint32_t(a.value), uint32_t(b.value));
      default: return a.value == b.value;
    }
  }

  uint16_t e_, n_;
  std::map<uint32_t, uint32_t> forward_, backward_;
};

bool SameBodies(uint16_t earlier, uint16_t later) {
  const FUNCTION_RECORD& e = FUNCTION(FIND_FUNCTION_RECORD(earlier));
  const FUNCTION_RECORD& n = FUNCTION(FIND_FUNCTION_RECORD(later));
  if (e.prn != n.prn) return false;
  BodyComparison comparison(earlier, later);
  for (uint32_t k = 0; k < e.prn; ++k)
    if (!comparison.SameOps(PROGRAM_OP(e.pr + k), PROGRAM_OP(n.pr + k))) return false;
  return true;
}

void Redirect(OPERAND_RECORD& o, uint16_t from, uint16_t to) {
  const bool symbol = o.kind == OK_VAR || o.kind == OK_VAR_ADDRESS || o.kind == OK_FUNCT;
  if (symbol && o.value == from) o.value = to;
}

void RedirectOps(OP_RECORD* ops, uint32_t count, uint16_t from, uint16_t to) {
  for (uint32_t k = 0; k < count; ++k) {
    Redirect(ops[k].operand1, from, to);
    Redirect(ops[k].operand2, from, to);
    Redirect(ops[k].operand3, from, to);
  }
}

// Every use of the later function goes to the earlier one; the later
// record stays behind unused.
void MergeInto(uint16_t earlier, uint16_t later) {
  for (uint32_t k = 1; k <= PROGRAM_OP_COUNT(); ++k) RedirectOps(&PROGRAM_OP(k), 1, later, earlier);
  for (EXPR_RECORD* code : {&GLOBAL_INIT_CODE(), &CINIT_RECORD()})
    if (code->op_count > 0) RedirectOps(&code->operations[1], code->op_count, later, earlier);
  FUNCTION(FIND_FUNCTION_RECORD(later)).kind = FK_NOT_USED;
  ALIAS_MEMBERS(later, earlier);
}

}  // namespace

void MERGE_DUPLICATE_FUNCTIONS() {
  std::vector<std::pair<uint16_t, uint16_t>>& pairs = Driver().duplicate_definitions;
  for (const auto& [later, earlier] : pairs) {
    if (FIND_FUNCTION_RECORD(earlier) == 0 || FIND_FUNCTION_RECORD(later) == 0) continue;
    if (SameBodies(earlier, later)) {
      MergeInto(earlier, later);
      continue;
    }
    const std::string name = SYMBOL_NAME_TEXT(later);
    if (IsConstTableName(name)) continue;
    SET_ERROR_DETAIL(name);
    REPORT_DIAGNOSTIC(kAlreadyUsedInScope, kPosToken);
  }
  pairs.clear();
}

}  // namespace lusk
