/*
 * Turns one function's op list into emitted instructions. GENERATE_FUNCTION_CODE copies the list,
 * runs the rewriting passes over the copy, then takes the ops in turn: a label is placed,
 * PrepareOp may merge the op with its successor, and GenerateOp resolves the operands to physical
 * addresses, folds constants and calls the GEN_ routine for the op code. Calls go to GEN_CALL
 * instead. When the source reference changes, EndStatement runs the peephole pass over what the
 * statement emitted. All steps share the one CG_STATE, whose scratch addresses must be set before
 * operands are resolved.
 */
#include "backend/kx_cg.h"

#include <stdexcept>

#include "backend/kx_cg_internal.h"
#include "backend/kx_opt.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

// Ops of the list that are generated (with the family that generates them).
bool IsRejected(OP_CODE op) {
  // True for ops GenerateOp has no case for. OP_FUNCTION is on the list because the main loop
  // sends it to GEN_CALL before GenerateOp is reached.
  switch (op) {
    case OP_MUL: case OP_DIV: case OP_MOD: case OP_GREATER: case OP_GREATER_EQUAL: case OP_LOG_OR:
    case OP_LOG_AND: case OP_FUNCTION: case OP_END_FUNC: case OP_CASE: case OP_DEFAULT:
      return true;
    default:
      return op >= OP_CODE_COUNT;
  }
}

// Reduces a type to its width, so that pointers and other one- or two-byte types reach the GEN_
// routines as TC_BYTE or TC_WORD. Only TC_SBYTE and TC_SWORD keep their sign; bit fields and other
// sizes pass unchanged.
TYPE_CODE NormalisedType(TYPE_CODE type) {
  if (IS_BIT_FIELD_TYPE(type)) return type;
  const int size = CG_TYPE_SIZE(type);
  if (size == 1) return type == TC_SBYTE ? TC_SBYTE : TC_BYTE;
  if (size == 2) return type == TC_SWORD ? TC_SWORD : TC_WORD;
  return type;
}

// Finds the last op with an operand at address 0 (INDF). Without one it returns `first`, so the
// caller's test `index < lastIndf` is false for the whole range.
int LastIndfOp(const PR_TYPE& ops, int32_t first, int32_t last) {
  int found = first;
  for (int32_t i = first; i <= last; ++i) {
    const OP_RECORD& op = ops[i];
    for (const OPERAND_RECORD* o : {&op.operand1, &op.operand2, &op.operand3}) {
      if (o->kind == OK_ADDR && o->value == 0) found = i;
    }
  }
  return found;
}

// Next op with a non-zero op code after `index` within the range, or 0.
int32_t NextRealOp(int32_t index) {
  // 0 can stand for "none" because the search starts at index + 1, which is at least 1. The size
  // test is needed as well: lastIndex is stored before `last` is clamped to the list.
  PR_TYPE& ops = *CG().ops;
  for (int32_t i = index + 1; i <= CG().lastIndex && i < static_cast<int32_t>(ops.size()); ++i) {
    if (ops[i].op_code != OP_NOP) return i;
  }
  return 0;
}

// Works on unsigned 32-bit values, so sums and products wrap. Division by zero gives 0, while
// modulo by zero throws, which GENERATE_FUNCTION_CODE turns into an internal error. Shift counts
// are taken modulo 32, since C++ leaves a shift by 32 or more undefined: a count of 33 shifts by
// 1.
uint32_t Fold(OP_CODE op, uint32_t c, uint32_t d) {
  switch (op) {
    case OP_MUL: return c * d;
    case OP_ADD: return c + d;
    case OP_DIV: return d == 0 ? 0 : c / d;
    case OP_MOD:
      if (d == 0) throw std::domain_error("modulo by zero");
      return c % d;
    case OP_SUB: return c - d;
    case OP_SHIFT_RIGHT: return c >> (d % 32);
    case OP_SHIFT_LEFT: return c << (d % 32);
    case OP_BIT_AND: return c & d;
    case OP_XOR: return c ^ d;
    default: return c | d;
  }
}

// Both sources constant: the op becomes a move of the folded value.
bool FoldConstantOp(OP_RECORD& op, const OPERAND_RECORD& d, const OPERAND_RECORD& a, const OPERAND_RECORD& b,
                    int32_t index) {
  const bool foldable = (op.op_code >= OP_MUL && op.op_code <= OP_SHIFT_LEFT) ||
                        (op.op_code >= OP_BIT_AND && op.op_code <= OP_BIT_OR);
  if (!foldable || !IS_CONST(a) || !IS_CONST(b)) return false;
  // Folded at the destination's width, up to 32 bits.
  const int size = OPERAND_SIZE(d);
  uint32_t value = Fold(op.op_code, static_cast<uint32_t>(a.value), static_cast<uint32_t>(b.value));
  // For a one-byte destination 200 + 100 = 300 is cut to 44. Four-byte values skip the mask,
  // because 1u << 32 would be undefined.
  if (size < 4) value &= (1u << (8 * size)) - 1;
  const int32_t next = NextRealOp(index);
  PR_TYPE& ops = *CG().ops;
  // A result for memory is emitted as a move at once. So is one for W when machine code follows,
  // since that op has no W operand to replace and may expect the value in W.
  if (!IS_W(d) || (next && ops[next].op_code == OP_MACH_CODE)) {
    GEN_MOVE(OP_MOVE, d, CONST_OPERAND(static_cast<int32_t>(value), TC_DWORD), OPERAND_RECORD{});
    return true;
  }
  if (next) {
    // The constant takes the place of W in the next op's sources, typed by its value: 44 becomes a
    // TC_BYTE, 300 a TC_WORD. Returning false leaves the present op to be generated by the caller.
    const TYPE_CODE type = value < 256 ? TC_BYTE : TC_WORD;
    for (OPERAND_RECORD* o : {&ops[next].operand2, &ops[next].operand3}) {
      if (o->kind == OK_W) *o = CONST_OPERAND(static_cast<int32_t>(value), type);
    }
  }
  return false;
}

// Handles control directives. Number 6 works together with EndStatement: argument 1 is emitted at
// once and suspends the peephole pass for the statement, argument 0 is only noted and emitted when
// the statement ends.
void GenerateCgen(const OPERAND_RECORD& directive, const OPERAND_RECORD& argument, OP_RECORD& op) {
  CG_STATE& cg = CG();
  if (directive.value == 255) {
    // Changes the op in the working copy, not the resolved operand, so a second visit to the same
    // op takes the 254 exit.
    op.operand2.value = 254;
    return;
  }
  if (directive.value == 254) return;  // acted once already
  if (directive.value == 6 && argument.value == 0) {
    cg.restorePending = true;
    return;
  }
  EMIT_CONTROL(cg.function, directive.value, argument.value);
  if (directive.value == 6 && argument.value == 1) cg.optimisationSuspended = true;
}

bool IsPlainWordSource(const OPERAND_RECORD& o) {
  if (o.kind == OK_CONST) return true;
  return (o.kind == OK_VAR || o.kind == OK_DYN) && CG_TYPE_SIZE(o.type) == 2;
}

// A 16-bit sum, difference or logic result returned at once is formed in
// the bytes it is returned in, not in W's scratch home and moved there.
void FormReturnedWordInPlace(OP_RECORD& op, OP_RECORD& next) {
  const bool plainOp = op.op_code == OP_ADD || op.op_code == OP_SUB || op.op_code == OP_BIT_AND ||
                       op.op_code == OP_XOR || op.op_code == OP_BIT_OR;
  if (!plainOp || op.operand1.kind != OK_W || CG_TYPE_SIZE(op.operand1.type) != 2) return;
  // A word needs two neighbouring bytes. After SET_SCRATCH_ADDRESSES(first, 2) the bytes 1 and 2
  // are first + 1 and first, so the rewrite is left out; with four bytes they are first + 1 and
  // first + 2.
  if (SCRATCH(2) != SCRATCH(1) + 1) return;  // parts with two scratch bytes
  // A label on the return means a jump can arrive there with its own result in W, which the
  // rewritten return would no longer read.
  if (next.op_code != OP_RETURN || next.label != 0 || next.operand1.kind != OK_W) return;
  if (CG_TYPE_SIZE(next.operand1.type) != 2 || !IsPlainWordSource(op.operand2) || !IsPlainWordSource(op.operand3)) return;
  // The address is still symbolic here; RESOLVE_OPERAND later maps it to SCRATCH(1). Both ops must
  // get the same operand, or the return would read bytes the sum was not written to.
  op.operand1 = OPERAND_ADDR_TYPED(uint16_t(SCRATCH_ADDRESS_0 + 1), op.operand1.type);
  next.operand1 = op.operand1;
}

// Rewrites the op and its successor in the working copy before generation. It has to run before
// GenerateOp resolves operands, which takes copies of them.
void PrepareOp(int32_t index) {
  PR_TYPE& ops = *CG().ops;
  OP_RECORD& op = ops[index];
  const bool hasNext = index + 1 < static_cast<int32_t>(ops.size());
  if (op.op_code == OP_EQUAL_ZERO && hasNext) {
    OP_RECORD& next = ops[index + 1];
    // A target of 0 stands for the op that follows. That op's label is reused if it has one,
    // otherwise a new one is made, and the main loop places it on reaching the op.
    if (op.operand2.value == 0 || (op.operand3.value == 0)) {
      if (next.label == 0) next.label = NEW_LABEL();
      if (op.operand2.value == 0) {
        op.operand2 = OPERAND_LABEL(next.label);
      } else {
        op.operand3 = OPERAND_LABEL(next.label);
      }
    }
  }
  // The successor may be rewritten only if it lies in the range being generated; otherwise half of
  // the pair would never be emitted.
  if (hasNext && index + 1 <= CG().lastIndex) FormReturnedWordInPlace(op, ops[index + 1]);
  if (op.op_code == OP_ADD && op.operand1.kind == OK_W && hasNext && index + 1 <= CG().lastIndex) {
    OP_RECORD& next = ops[index + 1];
    const auto isIndf = [](const OPERAND_RECORD& o) { return o.kind == OK_ADDR && o.value == 0; };
    // `W = x + y; [32] = W` becomes `[32] = x + y` and the move turns into a no-op, which keeps
    // all indexes valid. A labelled move stays, since a jump may reach it with another value in W,
    // and pairs touching INDF are left alone.
    if (next.op_code == OP_MOVE && next.operand2.kind == OK_W && next.operand1.kind == OK_ADDR &&
        !isIndf(next.operand1) && !isIndf(op.operand2) && !isIndf(op.operand3) && next.label == 0) {
      op.operand1 = next.operand1;
      next.op_code = OP_NOP;
    }
  }
}

void GenerateOp(int32_t& index) {
  CG_STATE& cg = CG();
  PR_TYPE& ops = *cg.ops;
  OP_RECORD& op = ops[index];
  cg.sourceReference = op.source_reference;
  cg.index = index;
  if (op.op_code == OP_NOP || op.op_code == OP_USA || op.op_code == OP_RROM) return;
  if (op.op_code >= OP_CODE_COUNT) RAISE_INTERNAL("GENOP SCR=" + std::to_string(op.source_reference));
  // Resolved operands are copies, so the op in the list keeps its symbolic form. Resolving also
  // records variable references, which is why ops that generate nothing have returned before this.
  const OPERAND_RECORD d = RESOLVE_OPERAND(cg.function, op.operand1, op.source_reference);
  const OPERAND_RECORD a = RESOLVE_OPERAND(cg.function, op.operand2, op.source_reference);
  const OPERAND_RECORD b = RESOLVE_OPERAND(cg.function, op.operand3, op.source_reference);
  // Must come before the IsRejected test: a multiplication, division or modulo of two constants
  // can become a plain move here, but has no generator of its own further down.
  if (FoldConstantOp(op, d, a, b, index)) return;
  if (IsRejected(op.op_code)) RAISE_INTERNAL("GENOP SCR=" + std::to_string(op.source_reference));
  switch (op.op_code) {
    case OP_MOVE:
      if (GEN_BIT_TIMES_POWER_OF_TWO(a, index)) break;
      GEN_MOVE(op.op_code, d, a, b);
      break;
    case OP_MOVE_SE: GEN_MOVE(op.op_code, d, a, b); break;
    case OP_MOVE_PART: GEN_MOVE_PART(d, a, b, index); break;
    case OP_NOT: GEN_NOT(d, a, index); break;
    case OP_BIT_TEST:
    case OP_NOT_BIT_TEST: GEN_BIT_TEST(op.op_code, d, a, b, index); break;
    case OP_LESS: case OP_LESS_EQUAL: case OP_LESS_SIGNED: case OP_LESS_EQUAL_SIGNED: case OP_EQUAL:
    case OP_NOT_EQUAL: GEN_COMPARE(op.op_code, a, b, index); break;
    case OP_EQUAL_ZERO: GEN_EQ_ZERO(d, a, b, index); break;
    case OP_BIT_BIT:
    case OP_BIT_NBIT: GEN_BIT_COPY(op.op_code, d, a); break;
    case OP_BIT_COMP: GEN_BIT_COMPARE(a, b, index); break;
    case OP_ADD: GEN_ADD(d, a, b); break;
    case OP_SUB: GEN_SUB(d, a, b); break;
    case OP_BIT_AND: case OP_XOR: case OP_BIT_OR: GEN_LOGIC(op.op_code, d, a, b); break;
    case OP_INC: case OP_DEC: case OP_INC_POST: case OP_DEC_POST: GEN_INC_DEC(op.op_code, d, b); break;
    case OP_SHIFT_RIGHT: case OP_SHIFT_LEFT: GEN_SHIFT(op.op_code, d, a, b); break;
    case OP_GOTO: case OP_DISP: GEN_GOTO(d); break;
    case OP_MACH_CODE: GEN_MACH_CODE(a, b, index); break;
    case OP_SWITCH: GEN_SWITCH(a, index); break;
    case OP_RETURN: GEN_RETURN(d, a, index); break;
    case OP_CINIT: GEN_CINIT(d); break;
    case OP_FILL: GEN_FILL(a, b); break;
    case OP_CGEN: GenerateCgen(a, b, op); break;
    default: RAISE_INTERNAL("GENOP SCR=" + std::to_string(op.source_reference));
  }
}

// Closes a statement. Instruction numbers start at 1 and statementStart is the count before the
// statement plus 1: with 40 instructions before it and three emitted, the peephole pass gets 41 to
// 43. If nothing was emitted, 41 > 40 and the pass is skipped.
void EndStatement(uint16_t statementStart, bool endsFunction, uint16_t nextLabel) {
  CG_STATE& cg = CG();
  if (cg.optimisationSuspended) {
    EMIT_CONTROL(cg.function, 6, 0);
    cg.optimisationSuspended = false;
  } else if (statementStart <= EMISSION().count) {
    PEEPHOLE_STATEMENT(statementStart, EMISSION().count, endsFunction, nextLabel);
  }
  // Emitted after the peephole pass, so a directive 6 with argument 0 takes effect from the next
  // statement on, not in the middle of this one.
  if (cg.restorePending) {
    EMIT_CONTROL(cg.function, 6, 0);
    cg.restorePending = false;
  }
}

}  // namespace

// The one state shared by the generator. The scratch addresses persist from function to function,
// while ops, lastIndex and function are set for a run and put back after it.
CG_STATE& CG() {
  static CG_STATE state;
  return state;
}

// Errors raised here keep their text: GENERATE_FUNCTION_CODE passes an Ecerror on unchanged and
// rewraps only other exceptions.
void RAISE_INTERNAL(const std::string& text) { throw Ecerror(kInternalError, text); }

OPERAND_RECORD CONST_OPERAND(int32_t value, TYPE_CODE type) {
  OPERAND_RECORD o;
  o.kind = OK_CONST;
  o.type = type;
  o.value = value;
  return o;
}

OPERAND_RECORD ADDR_OPERAND(uint16_t address, TYPE_CODE type) {
  OPERAND_RECORD o;
  o.kind = OK_ADDR;
  o.type = type;
  o.value = address;
  return o;
}

OPERAND_RECORD W_OPERAND(TYPE_CODE type) {
  OPERAND_RECORD o;
  o.kind = OK_W;
  o.type = type;
  return o;
}

int OPERAND_SIZE(const OPERAND_RECORD& o) { return CG_TYPE_SIZE(o.type); }

// Operands marked MARK_BIT_ADDRESS are excluded because their value counts bits: 40 there means
// byte 5, not byte 40.
bool SAME_REGISTER(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return IS_ADDR(a) && IS_ADDR(b) && a.value == b.value && a.bit != MARK_BIT_ADDRESS && b.bit != MARK_BIT_ADDRESS;
}

// A bit address splits into register and position: 43 gives register 43 / 8 = 5 here and bit 43 %
// 8 = 3 in FIELD_POSITION.
uint16_t FIELD_REGISTER(const OPERAND_RECORD& o) {
  return static_cast<uint16_t>(o.bit == MARK_BIT_ADDRESS ? o.value / 8 : o.value);
}

int FIELD_POSITION(const OPERAND_RECORD& o) { return o.bit == MARK_BIT_ADDRESS ? o.value % 8 : (o.bit & 7); }

// Turns a symbolic operand into a physical address or a constant. On the way in, BIT_ADDRESS_MARK
// says that `offset` counts bits from the start of the object; on the way out, MARK_BIT_ADDRESS
// says that `value` is itself a bit address, that is byte * 8 + bit.
OPERAND_RECORD RESOLVE_OPERAND(uint16_t function, const OPERAND_RECORD& operand, uint32_t scr) {
  CG().sourceReference = scr;
  OPERAND_RECORD r = operand;
  const CodegenLinks& t = CodegenHooks();
  switch (operand.kind) {
    case OK_VAR: {
      const SYMBOL_PLACE place = CG_SYMBOL_PLACE(operand.value);
      r.kind = OK_ADDR;
      int32_t value = place.address;
      const int ref = ADD_VARIABLE_REFERENCE(place.address, uint8_t(CG_TYPE_SIZE(operand.type)),
                                             static_cast<uint16_t>(operand.value), IF_VARIABLE);
      // A bit variable's place is a bit address already and must not be scaled again. For a byte
      // variable at 12 with bit offset 5 the result is 12 * 8 + 5 = 101.
      if (operand.bit == BIT_ADDRESS_MARK && !place.bitVariable) value *= 8;
      value += operand.offset;
      if (place.bitVariable || operand.bit == BIT_ADDRESS_MARK) {
        r.bit = MARK_BIT_ADDRESS;
      } else if (operand.type == TC_BIT) {
        // The offset was added in bytes before scaling: address 12, offset 1, bit 3 gives 13 * 8 +
        // 3 = 107.
        value = value * 8 + (operand.bit < 8 ? operand.bit : 0);
        r.bit = MARK_BIT_ADDRESS;
      }
      r.value = value;
      // The byte or bit offset is now part of `value`, so the field is reused to carry the
      // variable reference. Code working on resolved operands must not add it to the address.
      r.offset = static_cast<int16_t>(ref);
      break;
    }
    case OK_ADDR: {
      int32_t value = operand.value;
      if (value >= SCRATCH_ADDRESS_0 && value < SCRATCH_ADDRESS_0 + 4) {
        value = SCRATCH(value - SCRATCH_ADDRESS_0);
      } else if (value >= SCRATCH_BIT_ADDRESS_0 && value < SCRATCH_BIT_ADDRESS_0 + 32) {
        // The 32 symbolic scratch bits are four bytes of eight: number 10 is bit 2 of scratch byte
        // 1. The bytes need not be adjacent, so each is looked up on its own.
        const int n = (value - SCRATCH_BIT_ADDRESS_0) / 8;
        value = SCRATCH(n) * 8 + (value - SCRATCH_BIT_ADDRESS_0) % 8;
        r.value = value;
        r.bit = MARK_BIT_ADDRESS;
        r.offset = 0;
        break;
      }
      // The value is a bit address already and is kept as it is.
      if (operand.bit == MARK_BIT_ADDRESS) {
      } else if (operand.bit == BIT_ADDRESS_MARK) {
        value = value * 8 + operand.offset;
        r.bit = MARK_BIT_ADDRESS;
      } else if (operand.type == TC_BIT) {
        value = value * 8 + operand.bit;
        r.bit = MARK_BIT_ADDRESS;
      } else {
        value += operand.offset;
      }
      r.value = value;
      r.offset = 0;
      break;
    }
    case OK_DYN:
    case OK_DYN_ADDRESS: {
      // Resolved before: the value is a final bit address, so it must not be looked up as the
      // number of a temporary.
      if (operand.bit == MARK_BIT_ADDRESS) {
        r.kind = OK_ADDR;
        break;
      }
      const uint16_t address = CG_TEMP_ADDRESS(function, operand.value);
      int32_t value = address;
      int ref = 0;
      // Bits above 7 run on into the following bytes: with the temporary at 20 and bit 138, 20 * 8
      // + 10 = 170 is bit 2 of byte 21.
      if (operand.bit >= 128 && operand.bit <= 159) {
        // An explicit bit (0..31) of the temporary's bytes.
        value = (address + operand.offset) * 8 + (operand.bit - 128);
        r.bit = MARK_BIT_ADDRESS;
      } else if (operand.type == TC_BIT && operand.bit != BIT_ADDRESS_MARK) {
        value = (address + operand.offset) * 8 + (operand.bit & 7);
        r.bit = MARK_BIT_ADDRESS;
      } else {
        ref = ADD_VARIABLE_REFERENCE(address, uint8_t(CG_TYPE_SIZE(operand.type)),
                                     static_cast<uint16_t>(operand.value), IF_TEMPORARY);
        if (operand.bit == BIT_ADDRESS_MARK) {
          value = address * 8 + operand.offset;
          r.bit = MARK_BIT_ADDRESS;
        } else {
          value = address + operand.offset;
        }
      }
      // For an address operand the location itself is the value, so it becomes a constant as wide
      // as a pointer.
      if (operand.kind == OK_DYN_ADDRESS) {
        r = CONST_OPERAND(value, t.pointer_bits > 8 ? TC_WORD : TC_BYTE);
      } else {
        r.kind = OK_ADDR;
        r.value = value;
        r.offset = static_cast<int16_t>(ref);
      }
      break;
    }
    case OK_VAR_ADDRESS: {
      const SYMBOL_PLACE place = CG_SYMBOL_PLACE(operand.value);
      int32_t value = place.address;
      if (operand.bit == BIT_ADDRESS_MARK && !place.bitVariable) value *= 8;
      value += operand.offset;
      // An address of 256 or more does not fit in a byte and is typed as a word even with 8-bit
      // pointers.
      const bool wide = t.pointer_bits > 8 || value >= 256;
      r = CONST_OPERAND(value, wide ? TC_WORD : TC_BYTE);
      // Selects the high byte of the address: 0x1A4 gives 1.
      if (operand.bit == 129) r = CONST_OPERAND(value / 256, TC_BYTE);
      r.offset = static_cast<int16_t>(ADD_VARIABLE_REFERENCE(place.address, 1, static_cast<uint16_t>(operand.value), IF_VARIABLE));
      return r;
    }
    default:
      break;
  }
  r.type = NormalisedType(r.type);
  return r;
}

// With fewer than four bytes the addresses repeat: first = 7 and count = 2 give 7, 8, 7, 8. The
// count must be at least 1, since it is used as a divisor.
void SET_SCRATCH_ADDRESSES(uint16_t first, int count) {
  for (int n = 0; n < 4; ++n) CG().scratch[n] = static_cast<uint16_t>(first + (n < count ? n : n % count));
}

// The saved level is cleared too, so that no level stored earlier replaces the new one.
void SET_OPTIMISATION_LEVEL(uint16_t level) {
  EMISSION().optLevel = level;
  EMISSION().savedOptLevel = 0;
  EMISSION().levelSavedBy6 = false;
}

void GENERATE_FUNCTION_CODE(uint16_t function, const PR_TYPE& source, int32_t& index, int32_t last) {
  CG_STATE& cg = CG();
  PR_TYPE work = source;  // generation rewrites ops; the caller's list stays as it was
  // The shared state will point at the local copy, so every way out, both handlers included, has
  // to put the outer values back or it would point at a destroyed list.
  PR_TYPE* const outerOps = cg.ops;
  const int32_t outerLast = cg.lastIndex;
  const uint16_t outerFunction = cg.function;
  cg.ops = &work;
  cg.lastIndex = last;
  cg.function = function;
  if (last >= static_cast<int32_t>(work.size())) last = static_cast<int32_t>(work.size()) - 1;
  // FOLD_OFFSETS_INTO_ADDRESSES turns `W = x + 3; p = &v + W` into `p = &(v + 3) + x`, and
  // DROP_REPEATED_FSR_LOADS later compares address computations in that form. Both blank an op to
  // OP_NOP instead of erasing it, so index and last stay valid.
  FOLD_OFFSETS_INTO_ADDRESSES(work, index, last);
  MAKE_KNOWN_ADDRESSES_DIRECT(work, index, last);
  DROP_REPEATED_FSR_LOADS(work, index, last);
  UPDATE_INDIRECT_BYTES_IN_PLACE(work, index, last);
  COMPARE_ELEMENTS_IN_PLACE(work, index, last);
  KEEP_BYTE_TEMPORARIES_IN_W(work, index, last);
  FORM_RESULTS_IN_DESTINATION(work, index, last);
  FORM_CONDITIONALS_IN_DESTINATION(work, index, last);
  // Taken after the passes, since they change which ops remain. The bank list below also describes
  // the rewritten ops and is indexed from `first`, not from 0.
  const int lastIndf = index <= last ? LastIndfOp(work, index, last) : index;
  const int32_t first = index;
  const std::vector<int> fsrLoadBanks = FSR_LOAD_BANKS(work, first, last);
  uint16_t statementStart = static_cast<uint16_t>(EMISSION().count + 1);
  uint32_t statementScr = index <= last ? work[index].source_reference : 0;
  bool sawReturn = false;
  try {
    while (index <= last) {
      cg.fsrStillNeeded = index < lastIndf;
      RESET_VARIABLE_REFERENCES();
      OP_RECORD& op = work[index];
      cg.sourceReference = op.source_reference;
      SET_EMIT_SOURCE_LINE(op.source_reference);
      // Placed before anything is emitted for the op, so jumps land on its first instruction.
      if (op.label) PLACE_LABEL(op.label);
      PrepareOp(index);
      if (op.op_code == OP_FUNCTION) {
        GEN_CALL(function, index);
      } else {
        const int bank = FSR_LOAD_BANK(op);
        // PrepareOp may have merged `W = &v + x; FSR = W` into one sum with FSR as destination.
        // The list made earlier saw W there and holds -1, so the op is asked again in its present
        // form; a load from a temporary still needs the list.
        EMISSION().fsrLoadBank = bank >= 0 ? bank : fsrLoadBanks[size_t(index - first)];
        GenerateOp(index);
        // Reset so that the bank applies to this op's instructions only.
        EMISSION().fsrLoadBank = -1;
      }
      sawReturn = sawReturn || work[index].op_code == OP_RETURN;
      ++index;
      // A statement is a run of ops with the same source reference: for 7, 7, 8 it is closed after
      // the second op. The last op of the range always closes its statement.
      if (index <= last && work[index].source_reference == statementScr) continue;
      // Read even beyond `last`, as long as the list goes on, so the peephole pass is told of a
      // label directly behind the statement.
      const uint16_t nextLabel = index < static_cast<int32_t>(work.size()) ? work[index].label : 0;
      EndStatement(statementStart, index > last || sawReturn, nextLabel);
      sawReturn = false;
      statementStart = static_cast<uint16_t>(EMISSION().count + 1);
      if (index <= last) statementScr = work[index].source_reference;
    }
    if (cg.optimisationSuspended) {
      EMIT_CONTROL(function, 6, 0);
      cg.optimisationSuspended = false;
    }
  } catch (const Ecerror&) {
    cg.ops = outerOps, cg.lastIndex = outerLast, cg.function = outerFunction;
    throw;
  } catch (const std::exception&) {
    cg.ops = outerOps, cg.lastIndex = outerLast, cg.function = outerFunction;
    // Reached, for example, by the modulo by zero thrown in Fold. The source reference is not
    // among the restored fields and still names the op that failed.
    throw Ecerror(kInternalError,
                  "PR-CODE at " + std::to_string(function) + " SCR=" + std::to_string(cg.sourceReference));
  }
  cg.ops = outerOps;
  cg.lastIndex = outerLast;
  cg.function = outerFunction;
}

}  // namespace lusk
