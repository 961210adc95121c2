// Calls, returns, jumps, switch, machine code, RAM clearing and the ends
// of functions.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "backend/kx_cg.h"
#include "backend/kx_cg_internal.h"
#include "backend/kx_cg_move_internal.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_images.h"
#include "base/kx_base_diag.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

constexpr uint16_t kPageBit0 = 3 * 8 + 5, kPageBit1 = 3 * 8 + 6;

void SetPageBit(uint16_t bit, bool on) { EMIT_BIT(on ? IC_BSF : IC_BCF, bit); }

// A label carried by the next op, or by the one after a NOP.
bool LabelFollows(int32_t index, uint16_t label) {
  const PR_TYPE& ops = *CG().ops;
  const int32_t size = static_cast<int32_t>(ops.size());
  if (index + 1 < size && ops[index + 1].label == label) return true;
  return index + 2 < size && ops[index + 1].op_code == OP_NOP && ops[index + 2].label == label;
}

// The label a GOTO op (or a GOTO written as machine code) jumps to, 0 for
// any other op.
uint16_t JumpTarget(const OP_RECORD& op) {
  if (op.op_code == OP_GOTO && op.operand1.kind == OK_LAB) return static_cast<uint16_t>(op.operand1.value);
  if (op.op_code == OP_MACH_CODE && op.operand2.value == IC_GOTO_LABEL && op.operand3.kind == OK_LAB)
    return static_cast<uint16_t>(op.operand3.value);
  return 0;
}

// From optimisation level 8 a call by jump followed by a GOTO returns
// straight to the GOTO's target (entered in bank 0, as every return is):
// the label it jumps to, with the GOTO op consumed; 0 when the call
// returns here.
uint16_t ReturnStraightOn(int32_t& index) {
  const PR_TYPE& ops = *CG().ops;
  EMISSION_STATE& e = EMISSION();
  const int32_t next = index + 1;
  if (e.optLevel < 8 || next > CG().lastIndex || next >= static_cast<int32_t>(ops.size())) return 0;
  const uint16_t target = ops[next].label == 0 ? JumpTarget(ops[next]) : 0;
  if (target == 0) return 0;
  const int known = LABEL_BANK(target);
  if (known > 0) return 0;
  if (known < 0) RECORD_LABEL_BANK(target, 0);
  index = next;
  // What follows is reached only through its label.
  const int32_t after = next + 1;
  const int bank = after < static_cast<int32_t>(ops.size()) && ops[after].label ? LABEL_BANK(ops[after].label) : -1;
  EMIT_CONTROL(CG().function, 5, bank < 0 ? 0 : bank);
  return target;
}

// From optimisation level 8 (not for the debugger) a call by jump that is
// followed straight by a call by jump without arguments returns into the
// next callee's entry, and the next call's jump goes (NOPs without a label
// between them are passed over): that callee, with the index at its call's
// end; 0 when no such call follows.
uint16_t NextCallByJump(int32_t& index) {
  const PR_TYPE& ops = *CG().ops;
  int32_t next = index + 1;
  if (EMISSION().optLevel < 8 || CodegenHooks().debugger_mode) return 0;
  while (next <= CG().lastIndex && next < static_cast<int32_t>(ops.size()) && ops[next].op_code == OP_NOP &&
         ops[next].label == 0)
    ++next;
  if (next + 1 > CG().lastIndex || next + 1 >= static_cast<int32_t>(ops.size())) return 0;
  const OP_RECORD& call = ops[next];
  if (call.op_code != OP_FUNCTION || call.label != 0 || call.operand3.bit == 1) return 0;
  if (ops[next + 1].op_code != OP_END_FUNC || ops[next + 1].label != 0) return 0;
  const uint16_t callee = FIND_FUNCTION_RECORD(static_cast<uint16_t>(call.operand3.value));
  if (callee == 0) return 0;
  const CG_FUNCTION_FACTS facts = CG_FACTS_OF_FUNCTION(callee);
  if (facts.kind != CG_FUNCTION_KIND::Normal || !facts.calledByJump || facts.returnLabel == 0 || facts.rtosTask)
    return 0;
  NOTE_JUMP_INTO(callee);
  index = next + 1;
  return callee;
}

// Points the return jump of a callee (placed already) at `target`.
void SetReturnTarget(uint16_t returnLabel, uint16_t target) {
  const LABEL_PLACE place = LABEL_PROGRAM_ADDRESS(returnLabel);
  if (!place.placed) RAISE_INTERNAL("LABEL SCR=" + std::to_string(CG().sourceReference));
  INSTRUCTION_RECORD r;
  uint32_t at = place.address;
  for (;; ++at) {
    r.code = IC_EMPTY;
    READ_ROM_WORD(r, at);
    // Page selects (STATUS bits 5..7) and the bank select (FSR bits 5..7)
    // that may come before the jump.
    const bool select =
        IS_BIT_INSTRUCTION(r.code) && ((r.operand >= 29 && r.operand <= 31) || (r.operand >= 37 && r.operand <= 39));
    if (!select) break;
  }
  if (r.code != IC_GOTO_LABEL_FAR) RAISE_INTERNAL("LABEL SCR=" + std::to_string(CG().sourceReference));
  r.operand = target;
  WRITE_ROM_WORD(r, at);
}

// The callee (placed already) returns by a jump: its return jump gets the
// return point, a new label placed here, the target of a GOTO that follows
// the call or the entry of a call by jump that follows it.
void WireReturnJump(uint16_t returnLabel, int32_t& index) {
  while (const uint16_t next = NextCallByJump(index)) {
    SetReturnTarget(returnLabel, CG_FACTS_OF_FUNCTION(next).entryLabel);
    returnLabel = CG_FACTS_OF_FUNCTION(next).returnLabel;
  }
  const uint16_t straightOn = ReturnStraightOn(index);
  const uint16_t back = straightOn ? straightOn : NEW_LABEL();
  SetReturnTarget(returnLabel, back);
  EMISSION().returnLabels.push_back(back);
  if (!straightOn) PLACE_LABEL(back);
}

// A call by jump into a function placed in another page: the page bits that
// differ are set here and the jump goes straight to the entry, one word less
// than a jump to a stub doing the same. Not behind a skip, which must keep
// the jump next to it.
bool JumpStraightIntoOtherPage(uint16_t callee, const CG_FUNCTION_FACTS& facts, int page) {
  const CodegenLinks& t = CodegenHooks();
  if (facts.page < 0 || page < 0 || facts.page == page || EMISSION().afterSkip) return false;
  NOTE_JUMP_INTO(callee);
  if (((facts.page ^ page) & 2) && t.page_count > 2) SetPageBit(kPageBit1, facts.page & 2);
  if ((facts.page ^ page) & 1) SetPageBit(kPageBit0, facts.page & 1);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND | IF_CALL_BY_JUMP, facts.entryLabel);
  return true;
}

// Whether the argument is the parameter's own bytes: a value the caller
// worked out straight into the parameter.
bool InItsParameter(const OPERAND_RECORD& source, const SYMBOL_PLACE& place, TYPE_CODE type) {
  return source.kind == OK_VAR && source.offset == 0 && !place.bitVariable &&
         CG_SYMBOL_PLACE(source.value).address == place.address && CG_TYPE_SIZE(source.type) == CG_TYPE_SIZE(type);
}

// The argument of the call at ops[call] that is passed in W (its
// operation's second operand is W), null for none.
const OP_RECORD* ArgumentInW(const PR_TYPE& ops, int32_t call) {
  for (size_t i = size_t(call) + 1; i < ops.size() && ops[i].op_code != OP_END_FUNC; ++i)
    if (IS_W(ops[i].operand2)) return &ops[i];
  return nullptr;
}

// The k-th argument into the k-th parameter of the receiver: a signed
// value is sign-extended, a parameter wider than 4 bytes is copied as bytes.
void MoveArgument(uint16_t function, const OP_RECORD& argument, uint16_t receiver, int k) {
  const SYMBOL_PLACE place = CG_PARAMETER_PLACE(receiver, k);
  const TYPE_CODE type = CG_PARAMETER_TYPE(receiver, k);
  if (InItsParameter(argument.operand1, place, type)) return;
  OPERAND_RECORD source = argument.operand1;
  if (source.bit != 129 && !IS_BIT_FIELD_TYPE(source.type)) source.bit = 0;
  OPERAND_RECORD value = RESOLVE_OPERAND(function, source, argument.source_reference);
  const bool signedValue = CG_IS_SIGNED(value.type);
  if (IS_CONST(value) && signedValue) value.type = TC_SDWORD;
  OPERAND_RECORD to = ADDR_OPERAND(place.address, type);
  if (place.bitVariable) {
    to.type = TC_BIT;
    to.bit = MARK_BIT_ADDRESS;
  }
  const int size = CG_TYPE_SIZE(type);
  if (size > 4 && !place.bitVariable) {
    to.type = TC_BYTE;
    GEN_MOVE(OP_MOVE, to, value, CONST_OPERAND(size));
    return;
  }
  GEN_MOVE(signedValue ? OP_MOVE_SE : OP_MOVE, to, value, OPERAND_RECORD{});
}

// An inline body: copied with fresh labels and the by-reference
// parameters replaced, then generated in place.
void ExpandInline(uint16_t caller, uint16_t callee,
                  const std::vector<std::pair<int32_t, OPERAND_RECORD>>& byReference) {
  PR_TYPE body;
  if (!CG_INLINE_BODY(callee, body) || body.size() < 2)
    RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  if (body.back().op_code == OP_END_FUNC) {
    body.back().op_code = OP_NOP;
    // In debugger mode the expansion ends with a NOP to stop on.
    if (CodegenHooks().debugger_mode) {
      OP_RECORD nop;
      nop.op_code = OP_MACH_CODE;
      nop.operand2 = CONST_OPERAND(IC_NOP);
      nop.source_reference = body.back().source_reference;
      body.push_back(nop);
    }
  }
  std::vector<std::pair<uint16_t, uint16_t>> relabel;
  for (OP_RECORD& op : body) {
    if (op.label) {
      relabel.emplace_back(op.label, NEW_LABEL());
      op.label = relabel.back().second;
    }
  }
  for (OP_RECORD& op : body) {
    for (OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      if (o->kind == OK_LAB) {
        for (const auto& [from, to] : relabel) {
          if (o->value == from) {
            o->value = to;
            break;
          }
        }
      }
      if (o->kind != OK_VAR && o->kind != OK_VAR_ADDRESS) continue;
      for (const auto& [symbol, argument] : byReference) {
        if (o->value != symbol) continue;
        if (o->offset != 0 || o->bit != 0 || argument.kind != OK_VAR) {
          if (argument.kind == OK_VAR) o->value = argument.value;
          else if (o->offset == 0 && o->bit == 0) *o = argument;
          break;
        }
        const TYPE_CODE use = o->type;
        const OPERAND_KIND kind = o->kind;
        *o = argument;
        o->kind = kind;
        if (use == TC_BIT || (use >= 8 && use <= 30 && CG_TYPE_SIZE(argument.type) > CG_TYPE_SIZE(use))) o->type = use;
        break;
      }
    }
  }
  const uint16_t start = NEW_LABEL();
  PLACE_LABEL(start);
  body.push_back(OP_RECORD{});
  int32_t at = 1;
  GENERATE_FUNCTION_CODE(callee, body, at, static_cast<int32_t>(body.size()) - 2);
  CG().function = caller;
  const uint16_t end = NEW_LABEL();
  PLACE_LABEL(end);
  ADD_EXPANSION_BLOCK(callee, start, end);
}

bool IsResultByte(const OPERAND_RECORD& o) {
  return o.kind == OK_ADDR && o.value == SCRATCH_ADDRESS_0 + 1 && o.offset == 0 && CG_TYPE_SIZE(o.type) == 1;
}

// Whether an op reads or writes a scratch byte (the result byte, or a
// wider value of the scratch area that holds it).
bool MentionsScratch(const OP_RECORD& op) {
  const auto scratch = [](const OPERAND_RECORD& o) {
    return o.kind == OK_ADDR && o.value >= SCRATCH_ADDRESS_0 && o.value < SCRATCH_ADDRESS_0 + 4;
  };
  return scratch(op.operand1) || scratch(op.operand2) || scratch(op.operand3);
}

// The op right behind a call (the End Func op at `index`) that copies the
// byte result into a variable or compares it with a constant reads W,
// which holds the result, where nothing else reads the scratch bytes
// before a label or the end of the next call.
bool TakeResultFromW(int32_t index) {
  PR_TYPE& ops = *CG().ops;
  const int32_t next = index + 1, last = std::min(CG().lastIndex, static_cast<int32_t>(ops.size()) - 1);
  if (next > last || ops[next].label) return false;
  OP_RECORD& op = ops[next];
  const bool direct = (op.operand1.kind == OK_VAR || op.operand1.kind == OK_DYN) && op.operand1.bit == 0 &&
                      CG_TYPE_SIZE(op.operand1.type) == 1 && op.operand3.kind == OK_NONE;
  const bool copy = op.op_code == OP_MOVE && direct && IsResultByte(op.operand2);
  const bool compare = (op.op_code == OP_EQUAL || op.op_code == OP_NOT_EQUAL) && op.operand1.kind == OK_W &&
                       IsResultByte(op.operand2) && op.operand3.kind == OK_CONST;
  if (!copy && !compare) return false;
  for (int32_t k = next + 1; k <= last && !ops[k].label; ++k) {
    if (MentionsScratch(ops[k])) return false;
    if (ops[k].op_code == OP_END_FUNC) break;
  }
  op.operand2 = OPERAND_W_TYPED(op.operand2.type);
  return true;
}

}  // namespace

void GEN_CALL(uint16_t function, int32_t& index) {
  PR_TYPE& ops = *CG().ops;
  const OP_RECORD call = ops[index];  // its label is placed by the driver
  const CodegenLinks& t = CodegenHooks();
  // A call through a pointer goes to the dispatch routine named in the
  // offset field; its arguments go to the parameters of every function
  // the pointer may reach.
  const bool throughPointer = call.operand3.bit == 1;
  const uint16_t callee =
      FIND_FUNCTION_RECORD(static_cast<uint16_t>(throughPointer ? call.operand3.offset : call.operand3.value));
  if (callee == 0) RAISE_INTERNAL("GENOP SCR=" + std::to_string(call.source_reference));
  const std::vector<uint16_t> receivers =
      throughPointer ? CG_POINTER_TARGETS(call.operand3.value) : std::vector<uint16_t>{callee};
  const CG_FUNCTION_FACTS facts = CG_FACTS_OF_FUNCTION(callee);
  const bool inlined = facts.kind == CG_FUNCTION_KIND::Inline && !throughPointer;
  // Arguments up to the End Func op go to the parameters; by-reference
  // parameters of an inline function take the argument operand itself.
  std::vector<std::pair<int32_t, OPERAND_RECORD>> byReference;
  const auto moveArgument = [&](const OP_RECORD& argument, int k) {
    std::vector<uint16_t> done;
    for (const uint16_t receiver : receivers) {
      const uint16_t address = CG_PARAMETER_PLACE(receiver, k).address;
      if (std::find(done.begin(), done.end(), address) != done.end()) continue;
      done.push_back(address);
      MoveArgument(function, argument, receiver, k);
    }
  };
  // A library routine's byte argument passed in W is loaded last, after the
  // moves into the other parameters, which pass through W; an argument of
  // the same value is then stored from W.
  const OP_RECORD* inW = ArgumentInW(ops, index);
  std::vector<int> fromW;
  int k = 0;
  while (++index < static_cast<int32_t>(ops.size()) && index <= CG().lastIndex + 1 &&
         ops[index].op_code != OP_END_FUNC) {
    const OP_RECORD& argument = ops[index];
    ++k;
    if (&argument == inW) continue;
    if (inW && SameMoveOperand(argument.operand1, inW->operand1)) {
      fromW.push_back(k);
      continue;
    }
    if (inlined && CG_PARAMETER_BY_REFERENCE(callee, k)) {
      byReference.emplace_back(CG_PARAMETER_SYMBOL(callee, k), argument.operand1);
      continue;
    }
    moveArgument(argument, k);
  }
  if (index >= static_cast<int32_t>(ops.size())) RAISE_INTERNAL("GENOP SCR=" + std::to_string(call.source_reference));
  if (inW) {
    LOAD_W(RESOLVE_OPERAND(function, inW->operand1, inW->source_reference));
    OP_RECORD w = *inW;
    w.operand1 = W_OPERAND();
    for (const int j : fromW) moveArgument(w, j);
  }
  if (inlined) {
    ExpandInline(function, callee, byReference);
    return;
  }
  const int page = GENERATING_PAGE();
  if (facts.kind == CG_FUNCTION_KIND::Separate) {
    // Assembler code lies wherever the linker put it: the call goes through
    // a stub of the caller's page that selects the routine's page, and the
    // caller's page bits come back after it.
    const uint16_t stub = STUB_LABEL_FOR(callee);
    EMIT_CODE_FLAGS(IC_CALL_LABEL, IF_LABEL_OPERAND | IF_SEPARATE_CALL, stub ? stub : facts.entryLabel);
    if (t.page_count > 2) SetPageBit(kPageBit1, page & 2);
    if (t.page_count > 1) SetPageBit(kPageBit0, page & 1);
    return;
  }
  if (facts.calledByJump && facts.returnLabel != 0 && JumpStraightIntoOtherPage(callee, facts, page)) {
    WireReturnJump(facts.returnLabel, index);
    return;
  }
  const uint16_t stub = STUB_LABEL_FOR(callee);
  if (facts.calledByJump && facts.returnLabel != 0) {
    EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND | IF_CALL_BY_JUMP, stub ? stub : facts.entryLabel);
    WireReturnJump(facts.returnLabel, index);
    return;
  }
  EMIT_CODE_FLAGS(IC_CALL_LABEL, IF_LABEL_OPERAND, stub ? stub : facts.entryLabel);
  // The value comes back in W: the op behind the call that takes it from
  // the result byte takes it from W, else the byte gets it.
  if (facts.returnsInW && !throughPointer && !TakeResultFromW(index)) EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
  if (throughPointer) {
    // The function the pointer reached may lie in any page.
    if (t.page_count > 2) SetPageBit(kPageBit1, page & 2);
    if (t.page_count > 1) SetPageBit(kPageBit0, page & 1);
  } else if (facts.page >= 0 && facts.page != page) {
    if (((facts.page ^ page) & 2) && t.page_count > 2) SetPageBit(kPageBit1, page & 2);
    if ((facts.page ^ page) & 1) SetPageBit(kPageBit0, page & 1);
  }
}

void GEN_RETURN(const OPERAND_RECORD& value, const OPERAND_RECORD& endLabel, int32_t index) {
  if (IS_CONST(value) && OPERAND_SIZE(value) == 1 && CG_FACTS_OF_FUNCTION(CG().function).returnsInW) {
    EMIT_LITERAL(IC_RETLW, value.value & 0xFF);
    return;
  }
  if (value.kind != OK_NONE) {
    const int size = OPERAND_SIZE(value);
    if (size > 4) {
      // A larger value returns its address.
      const int pointerSize = CodegenHooks().pointer_bits > 8 ? 2 : 1;
      const TYPE_CODE pointerType = pointerSize == 2 ? TC_WORD : TC_BYTE;
      OPERAND_RECORD address = CONST_OPERAND(value.value, pointerType);
      if (!IS_ADDR(value)) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
      if (value.value == REG_INDF) address = ADDR_OPERAND(REG_FSR, TC_BYTE);
      if (value.value != SCRATCH(1))
        GEN_MOVE(OP_MOVE, ADDR_OPERAND(SCRATCH(1), pointerType), address, OPERAND_RECORD{});
    } else if (size >= 3) {
      if (!IS_W(value)) {
        const OPERAND_RECORD to = ADDR_OPERAND(size == 4 ? SCRATCH(0) : SCRATCH(1), value.type);
        GEN_MOVE(OP_MOVE, to, value, CONST_OPERAND(size == 4 ? 4 : size));
      }
    } else if (IS_ADDR(value) && size == 2 && value.value == SCRATCH(1)) {
      EMIT_ADDRESS(IC_MOVF_W, SCRATCH(1));
    } else if (IS_ADDR(value) && size == 2 && value.value == SCRATCH(0)) {
      EMIT_ADDRESS(IC_MOVF_W, SCRATCH(1));
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(2));
      EMIT_ADDRESS(IC_MOVF_W, SCRATCH(0));
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
    } else {
      WALK_STATE walk;
      if (size == 2 && IS_W(value)) {
        EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
        EMIT_ADDRESS(IC_MOVF_W, SCRATCH(3));
        EMIT_ADDRESS(IC_MOVWF, SCRATCH(2));
        EMIT_ADDRESS(IC_MOVF_W, SCRATCH(1));
      } else if (size == 2 && IS_CONST(value)) {
        // A constant's low byte first: returns of constants then end alike
        // (the high byte's store, CLRF for 0), and their jumps share it.
        LOAD_W(BYTE_OF(value, 0, walk));
        EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
        MOVE_BYTE(ADDR_OPERAND(SCRATCH(2)), BYTE_OF(value, 1, walk));
      } else {
        if (size == 2) {
          LOAD_W(BYTE_OF(value, 1, walk));
          EMIT_ADDRESS(IC_MOVWF, SCRATCH(2));
        }
        LOAD_W(BYTE_OF(value, 0, walk));
        EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
      }
      RESTORE_FSR(walk, true);
    }
  }
  if (endLabel.kind == OK_LAB && endLabel.value != 0 && !LabelFollows(index, static_cast<uint16_t>(endLabel.value)))
    EMIT_GOTO_LABEL(static_cast<uint16_t>(endLabel.value));
}

void GEN_GOTO(const OPERAND_RECORD& target) {
  if (target.kind == OK_LAB) {
    EMIT_GOTO_LABEL(static_cast<uint16_t>(target.value));
    return;
  }
  const int pages = CodegenHooks().page_count;
  const int n = pages <= 2 ? 1 : pages <= 4 ? 2 : 3;
  WALK_STATE walk;
  EMIT_LITERAL(IC_MOVLW, ~((1 << (5 + n)) - 1) & 0xFF);
  EMIT_ADDRESS(IC_ANDWF_F, REG_STATUS);
  MOVE_BYTE(ADDR_OPERAND(SCRATCH(0)), BYTE_OF(target, 1, walk));
  for (int i = 1; i <= n; ++i) {
    EMIT_BIT(IC_BTFSC, static_cast<uint16_t>(SCRATCH(0) * 8 + i));
    EMIT_BIT(IC_BSF, static_cast<uint16_t>(REG_STATUS * 8 + 4 + i));
  }
  LOAD_W(BYTE_OF(target, 0, walk));
  EMIT_ADDRESS(IC_MOVWF, REG_PCL);
}

namespace {

// RAM below this address is bank 0's or every bank's on every part.
constexpr int32_t kFirstBankedAbove = 0x20;

struct SwitchCase {
  uint32_t value;
  uint16_t label;
};

// The dispatch of a switch on a value of several bytes: the cases are
// split by the byte with the fewest distinct values among them (an XOR
// chain over those values, each leading to the cases that share it), then
// by the next, down to the arms. Every way through reads each byte once.
class WideDispatch {
 public:
  WideDispatch(std::vector<OPERAND_RECORD> bytes, uint16_t defaultLabel)
      : bytes_(std::move(bytes)), default_(defaultLabel) {}

  // The byte of `count` the dispatch reads first.
  static int FirstByte(const std::vector<SwitchCase>& cases, int count) {
    std::vector<int> left;
    for (int k = count - 1; k >= 0; --k) left.push_back(k);
    return FewestValues(cases, left);
  }

  void Split(const std::vector<SwitchCase>& cases, std::vector<int> left) {
    const int k = FewestValues(cases, left);
    left.erase(std::find(left.begin(), left.end(), k));
    std::vector<std::pair<int, std::vector<SwitchCase>>> groups;
    for (const SwitchCase& c : cases) {
      const int byte = ByteOf(c, k);
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == byte; });
      if (it == groups.end()) groups.push_back({byte, {}}), it = groups.end() - 1;
      it->second.push_back(c);
    }
    LOAD_W(bytes_[k]);
    int previous = 0;
    std::vector<uint16_t> labels;
    for (size_t g = 0; g < groups.size(); ++g) {
      // Z tells whether the byte is the group's: after the load for a 0,
      // else after the XOR with the group's value (W holds byte ^ previous).
      if (groups[g].first != previous) EMIT_LITERAL(IC_XORLW, groups[g].first ^ previous);
      previous = groups[g].first;
      const bool arms = left.empty();
      const bool last = g + 1 == groups.size();
      EMIT_CONTROL(CG().function, 1, 0);
      if (!arms && last) {
        // The last group follows straight on.
        EMIT_BIT(IC_BTFSS, BIT_Z);
        EMIT_GOTO_LABEL(default_);
        break;
      }
      EMIT_BIT(IC_BTFSC, BIT_Z);
      labels.push_back(arms ? groups[g].second.front().label : NEW_LABEL());
      EMIT_GOTO_LABEL(labels.back());
    }
    if (left.empty()) {
      EMIT_GOTO_LABEL(default_);
      return;
    }
    Split(groups.back().second, left);
    for (size_t g = 0; g + 1 < groups.size(); ++g) {
      PLACE_LABEL(labels[g]);
      Split(groups[g].second, left);
    }
  }

 private:
  static int ByteOf(const SwitchCase& c, int k) { return static_cast<int>((c.value >> (8 * k)) & 0xFF); }

  // Of the bytes left, the one whose values among the cases are fewest
  // (the highest of equals).
  static int FewestValues(const std::vector<SwitchCase>& cases, const std::vector<int>& left) {
    int best = left.front();
    size_t fewest = SIZE_MAX;
    for (const int k : left) {
      std::vector<int> seen;
      for (const SwitchCase& c : cases)
        if (std::find(seen.begin(), seen.end(), ByteOf(c, k)) == seen.end()) seen.push_back(ByteOf(c, k));
      if (seen.size() < fewest || (seen.size() == fewest && k > best)) best = k, fewest = seen.size();
    }
    return best;
  }

  std::vector<OPERAND_RECORD> bytes_;
  uint16_t default_;
};

}  // namespace

void GEN_SWITCH(const OPERAND_RECORD& value, int32_t& index) {
  const PR_TYPE& ops = *CG().ops;
  const int size = OPERAND_SIZE(value);
  std::vector<SwitchCase> cases;
  uint16_t defaultLabel = 0;
  while (index + 1 < static_cast<int32_t>(ops.size()) &&
         (ops[index + 1].op_code == OP_CASE || ops[index + 1].op_code == OP_DEFAULT)) {
    ++index;
    const OP_RECORD& op = ops[index];
    const uint16_t label = static_cast<uint16_t>(op.operand2.value);
    if (op.op_code == OP_DEFAULT) defaultLabel = label;
    else cases.push_back({static_cast<uint32_t>(op.operand1.value), label});
  }
  WALK_STATE walk;
  if (size == 1) {
    LOAD_W(BYTE_OF(value, 0, walk));
    RESTORE_FSR(walk, true);
    int32_t previous = 0;
    for (const SwitchCase& c : cases) {
      EMIT_LITERAL(IC_XORLW, static_cast<int>((c.value ^ previous) & 0xFF));
      previous = static_cast<int32_t>(c.value);
      EMIT_CONTROL(CG().function, 1, 0);
      EMIT_BIT(IC_BTFSC, BIT_Z);
      EMIT_GOTO_LABEL(c.label);
    }
    if (defaultLabel) EMIT_GOTO_LABEL(defaultLabel);
    return;
  }
  // The bytes are compared where they lie when a variable of bank 0 (or of
  // the bytes every bank shares) holds them, else in the scratch bytes,
  // which need no bank select: a word in scratch 0 (low) and scratch 3
  // (high), a longer value in scratch 0 to 3.
  std::vector<OPERAND_RECORD> bytes;
  const int count = size == 2 ? 2 : 4;
  if (IS_DIRECT(value) && size == count && value.value + size <= kFirstBankedAbove) {
    for (int k = 0; k < count; ++k) bytes.push_back(BYTE_OF(value, k, walk));
  } else {
    std::vector<uint16_t> place;
    if (size == 2) place = {SCRATCH(0), SCRATCH(3)};
    if (size > 2) place = {SCRATCH(0), SCRATCH(1), SCRATCH(2), SCRATCH(3)};
    if (IS_W(value)) {
      if (size == 2) EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      if (size == 3) EMIT_ADDRESS(IC_CLRF, SCRATCH(3));
    } else {
      // The byte the dispatch reads first goes last, W still holding it
      // (not through FSR, whose steps follow the bytes' order).
      const int first = cases.empty() || IS_INDF(value) ? 0 : WideDispatch::FirstByte(cases, count);
      for (int k = static_cast<int>(place.size()) - 1; k >= 0; --k)
        if (k != first) MOVE_BYTE(ADDR_OPERAND(place[k]), BYTE_OF(value, k, walk));
      MOVE_BYTE(ADDR_OPERAND(place[first]), BYTE_OF(value, first, walk));
    }
    RESTORE_FSR(walk, false);
    for (const uint16_t p : place) bytes.push_back(ADDR_OPERAND(p));
  }
  // Without a default the dispatch ends where it stands.
  const uint16_t otherwise = defaultLabel ? defaultLabel : NEW_LABEL();
  if (cases.empty()) {
    EMIT_GOTO_LABEL(otherwise);
  } else {
    std::vector<int> left;
    for (int k = count - 1; k >= 0; --k) left.push_back(k);
    WideDispatch(std::move(bytes), otherwise).Split(cases, left);
  }
  if (!defaultLabel) PLACE_LABEL(otherwise);
}

void GEN_MACH_CODE(const OPERAND_RECORD& code, const OPERAND_RECORD& operand, int32_t index) {
  const PR_TYPE& ops = *CG().ops;
  const int c = code.value;
  if (c == IC_EMPTY) return;
  if (c < 0 || c >= INSTRUCTION_CODE_COUNT) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  // A jump to a label is how the compiler's own statements branch; any
  // other word given as a machine instruction is left as written.
  if (c != IC_GOTO_LABEL) EMISSION().machineWords = true;
  const auto pairAt = [&](int32_t i, int want) {
    return i >= 0 && i < static_cast<int32_t>(ops.size()) && ops[i].op_code == OP_MACH_CODE &&
           ops[i].operand2.value == want;
  };
  int32_t low = -1, high = -1;
  if (c == IC_MOVPLW && pairAt(index + 2, IC_MOVPHW)) low = index, high = index + 2;
  if (c == IC_MOVPHW && pairAt(index - 2, IC_MOVPLW)) low = index - 2, high = index;
  if (low >= 0) {
    const int offset =
        static_cast<uint16_t>(ops[low].operand3.offset) + 256 * static_cast<uint16_t>(ops[high].operand3.offset);
    if (offset != 0) {
      const uint16_t label = static_cast<uint16_t>(operand.value);
      const uint32_t line = EMISSION().sourceLine;
      if (c == IC_MOVPLW) EMIT_INSTRUCTION(IC_MOVPLW, label, line, IF_LABEL_OPERAND | IF_JUMP_CALL, label, 3);
      else EMIT_INSTRUCTION(IC_MOVPHW, static_cast<uint16_t>(offset), line, IF_JUMP_CALL, label, 3);
      return;
    }
  }
  if (operand.kind == OK_NONE) {
    EMIT_CODE(static_cast<INSTRUCTION_CODE>(c), 0);
    return;
  }
  EMIT_ON_OPERAND(static_cast<INSTRUCTION_CODE>(c), operand);
}

void GEN_FILL(const OPERAND_RECORD& start, const OPERAND_RECORD& end) {
  const CodegenLinks& t = CodegenHooks();
  int s = start.value, e = end.value;
  if (s == SCRATCH(0)) ++s;
  if (s < t.scratch_start && e >= t.scratch_start) e = t.scratch_start - 1;
  if (e < s) return;
  if (e - s + 1 > 256) RAISE_INTERNAL("GENOP SCR=" + std::to_string(CG().sourceReference));
  if (e - s > 8) {
    // Clears exactly s .. e.
    const uint16_t loop = NEW_LABEL();
    EMIT_LITERAL(IC_MOVLW, e - s + 1);
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
    EMIT_LITERAL(IC_MOVLW, s & 0xFF);
    EMIT_ADDRESS(IC_MOVWF, REG_FSR);
    if (t.enhanced16) {
      EMIT_LITERAL(IC_MOVLW, s / 256);
      EMIT_ADDRESS(IC_MOVWF, 5);
    } else if (s > 255) {
      EMIT_BIT(IC_BSF, REG_STATUS * 8 + 7);
    }
    PLACE_LABEL(loop);
    EMIT_ADDRESS(IC_CLRF, REG_INDF);
    EMIT_ADDRESS(IC_INCF_F, REG_FSR);
    if (t.clock_hz < 4000000) EMIT_CODE(IC_CLRWDT, 0);
    EMIT_ADDRESS(IC_DECFSZ_F, SCRATCH(0));
    EMIT_GOTO_LABEL(loop);
  } else {
    for (int a = s; a <= e; ++a) EMIT_ADDRESS(IC_CLRF, static_cast<uint16_t>(a));
  }
  if (s > 255) {
    if (t.enhanced16) EMIT_ADDRESS(IC_CLRF, 5);
    else EMIT_BIT(IC_BCF, REG_STATUS * 8 + 7);
  }
}

void GEN_CINIT(const OPERAND_RECORD& which) {
  const uint16_t id = CodegenHooks().device_id;
  if (which.value == 1 && id >= 200 && id <= 206) {
    EMIT_LITERAL(IC_MOVLW, 0xDF);
    EMIT_CODE(IC_OPTION, 0);
  }
}

void GENERATE_FUNCTION_END(uint16_t function, const PR_TYPE& ops, int32_t first, int32_t last) {
  const int32_t at = last - first >= 1 ? last - 1 : first;
  uint32_t scr = at >= 0 && at < static_cast<int32_t>(ops.size()) ? ops[at].source_reference : 0;
  if (scr == 0x0FFFFFFF) scr = 0;
  SET_EMIT_SOURCE_LINE(scr);
  const CG_FUNCTION_FACTS facts = CG_FACTS_OF_FUNCTION(function);
  if (facts.calledByJump) {
    // The return jump's target is written when the caller is generated.
    const uint16_t returnLabel = NEW_LABEL();
    FUNCTION(function).ret_at = returnLabel;
    // Bank 0 before the label: the caller finds the jump right behind it.
    EMIT_CONTROL(function, 1, 0);
    PLACE_LABEL(returnLabel);
    if (!facts.rtosTask) EMIT_INSTRUCTION(IC_GOTO_LABEL_FAR, 0, scr, IF_JUMP_CALL, function, 3);
    return;
  }
  // A task ends with its jump back to the scheduler: it never returns.
  if (facts.kind != CG_FUNCTION_KIND::ConstTable && !facts.rtosTask) EMIT_LITERAL(IC_RETLW, 0);
}

void GENERATE_MAIN_END(uint16_t function, const PR_TYPE& ops, int32_t last) {
  (void)function;
  const uint32_t scr = last >= 0 && last < static_cast<int32_t>(ops.size()) ? ops[last].source_reference + 1 : 0;
  SET_EMIT_SOURCE_LINE(scr);
  if (CodegenHooks().debugger_mode) {
    const uint16_t self = NEW_LABEL();
    PLACE_LABEL(self);
    EMIT_GOTO_LABEL(self);
  } else if (!CodegenHooks().no_sleep) {
    EMIT_CODE(IC_SLEEP, 0);
  }
}

}  // namespace lusk
