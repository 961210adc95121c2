// Data moves and the byte-level operations every generator family uses.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "backend/kx_cg_move_internal.h"
#include "gen/kx_gen_build.h"

namespace lusk {

namespace {

OPERAND_RECORD ScratchByte(int n) { return ADDR_OPERAND(SCRATCH(n)); }

// W of more than one byte lives partly (2 bytes) or wholly (3, 4) in scratch.
OPERAND_RECORD WHomeOf4(const OPERAND_RECORD& o) {
  if (IS_W(o) && OPERAND_SIZE(o) >= 3) return ADDR_OPERAND(SCRATCH(0), o.type);
  return o;
}

void CheckKind(const OPERAND_RECORD& o) {
  if (o.kind != OK_CONST && o.kind != OK_ADDR && o.kind != OK_W && o.kind != OK_LAB)
    RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(o.kind) + "  SCR=" + std::to_string(CG().sourceReference));
}

}  // namespace

void EMIT_FILE(INSTRUCTION_CODE code, const OPERAND_RECORD& byte) {
  if (!IS_ADDR(byte)) RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(byte.kind) + "  SCR=" + std::to_string(CG().sourceReference));
  EMIT_ON_OPERAND(code, byte);
}

void EMIT_ADDRESS(INSTRUCTION_CODE code, uint16_t address) { EMIT_CODE(code, address); }
void EMIT_BIT(INSTRUCTION_CODE code, uint16_t bitAddress) { EMIT_CODE(code, bitAddress); }
void EMIT_LITERAL(INSTRUCTION_CODE code, int value) { EMIT_CODE(code, static_cast<uint16_t>(value & 0xFF)); }
void EMIT_GOTO_LABEL(uint16_t label) { EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, label); }

void LOAD_W(const OPERAND_RECORD& byte) {
  if (IS_CONST(byte)) EMIT_LITERAL(IC_MOVLW, byte.value);
  else if (IS_ADDR(byte)) EMIT_FILE(IC_MOVF_W, byte);
}

OPERAND_RECORD BYTE_OF(const OPERAND_RECORD& o, int k, WALK_STATE& walk) {
  CheckKind(o);
  if (IS_BIT_FIELD_TYPE(o.type)) {
    if (k > 0) return CONST_OPERAND(0);
    if (IS_CONST(o)) return CONST_OPERAND(o.value & ((1 << o.type) - 1));
    LOAD_BIT_FIELD(o);
    return W_OPERAND();
  }
  const int size = OPERAND_SIZE(o);
  if (o.kind == OK_LAB) {
    if (k == 0) EMIT_ON_OPERAND(IC_MOVPLW, o);
    else if (k == 1) EMIT_ON_OPERAND(IC_MOVPHW, o);
    else EMIT_LITERAL(IC_MOVLW, 0);
    return W_OPERAND();
  }
  if (k >= size) return CONST_OPERAND(IS_CONST(o) && CG_IS_SIGNED(o.type) && o.value < 0 ? 255 : 0);
  if (IS_CONST(o)) return CONST_OPERAND((static_cast<uint32_t>(o.value) >> (8 * k)) & 0xFF);
  if (IS_W(o)) {
    if (size == 1) return W_OPERAND();
    if (size == 2) {
      if (k == 0) return walk.wMirror != 0xFFFF ? ADDR_OPERAND(walk.wMirror) : W_OPERAND();
      return ScratchByte(3);
    }
    return ADDR_OPERAND(static_cast<uint16_t>(SCRATCH(0) + k));
  }
  if (o.value != 0) {
    OPERAND_RECORD byte = o;
    byte.value += k;
    byte.type = TC_BYTE;
    return byte;
  }
  while (walk.fsrOffset < k) EMIT_ADDRESS(IC_INCF_F, REG_FSR), ++walk.fsrOffset;
  while (walk.fsrOffset > k) EMIT_ADDRESS(IC_DECF_F, REG_FSR), --walk.fsrOffset;
  OPERAND_RECORD indf = o;
  indf.type = TC_BYTE;
  return indf;
}

void MOVE_BYTE(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  if (IS_W(d) && IS_W(s)) return;
  if (SAME_REGISTER(d, s) && !IS_INDF(d)) return;
  if (IS_ADDR(d) && IS_CONST(s) && (s.value & 0xFF) == 0) {
    EMIT_FILE(IC_CLRF, d);
    return;
  }
  LOAD_W(s);
  if (IS_ADDR(d)) EMIT_FILE(IC_MOVWF, d);
}

void LOAD_BIT_FIELD(const OPERAND_RECORD& o) {
  const int w = o.type;
  const int m = (1 << w) - 1;
  if (IS_CONST(o)) {
    EMIT_LITERAL(IC_MOVLW, o.value & m);
    return;
  }
  if (!IS_W(o)) EMIT_ADDRESS(IC_MOVF_W, FIELD_REGISTER(o));
  const int p = IS_W(o) ? 0 : FIELD_POSITION(o);
  int n = p;
  if (p > 0) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
    if (p >= 4) {
      EMIT_ADDRESS(p == 4 ? IC_SWAPF_W : IC_SWAPF_F, SCRATCH(0));
      n = p - 4;
    }
    for (int i = 1; i <= n; ++i) EMIT_ADDRESS(i == n ? IC_RRF_W : IC_RRF_F, SCRATCH(0));
  }
  const bool justMasked = CODE_AT(0) == IC_ANDLW && OPERAND_AT(0) == m;
  if (m != 255 && !justMasked && !(CodegenHooks().enhanced16 && n + w >= 8)) EMIT_LITERAL(IC_ANDLW, m);
}

void STORE_BIT_FIELD(const OPERAND_RECORD& field, const OPERAND_RECORD& source, WALK_STATE& walk) {
  const int w = field.type;
  const int p = IS_W(field) ? 0 : FIELD_POSITION(field);
  const int m = (1 << w) - 1;
  const int clear = ~(m << p) & 0xFF;
  if (p == 0 && IS_W(field)) return;
  const uint16_t f = FIELD_REGISTER(field);
  OPERAND_RECORD src = BYTE_OF(source, 0, walk);
  if (IS_CONST(src)) {
    if (w == 1) {
      EMIT_BIT(src.value & 1 ? IC_BSF : IC_BCF, static_cast<uint16_t>(f * 8 + p));
      return;
    }
    EMIT_LITERAL(IC_MOVLW, clear);
    EMIT_ADDRESS(IC_ANDWF_W, f);
    EMIT_LITERAL(IC_IORLW, ((src.value & m) << p) & 0xFF);
    EMIT_ADDRESS(IC_MOVWF, f);
    return;
  }
  int n = p;
  if (p < 4) {
    LOAD_W(src);
    EMIT_LITERAL(IC_ANDLW, m);
  } else {
    if (IS_W(src)) {
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      src = ScratchByte(0);
    }
    EMIT_FILE(IC_SWAPF_W, src);
    EMIT_LITERAL(IC_ANDLW, (m * 16) & 0xFF);
    n = p - 4;
  }
  EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
  if (n > 0) {
    EMIT_BIT(IC_BCF, BIT_C);
    for (int i = 0; i < n; ++i) EMIT_ADDRESS(IC_RLF_F, SCRATCH(0));
  }
  if (IS_W(field)) {
    EMIT_ADDRESS(IC_MOVF_W, SCRATCH(0));
    return;
  }
  EMIT_LITERAL(IC_MOVLW, clear);
  EMIT_ADDRESS(IC_ANDWF_W, f);
  EMIT_ADDRESS(IC_IORWF_W, SCRATCH(0));
  EMIT_ADDRESS(IC_MOVWF, f);
}

void SIGN_EXTEND(const OPERAND_RECORD& d, const OPERAND_RECORD& s, WALK_STATE* walk) {
  if (IS_CONST(s)) return;
  const int ss = OPERAND_SIZE(s);
  const int ds = OPERAND_SIZE(d);
  if (ss >= ds) return;
  if (IS_INDF(d)) {
    // Through FSR both paths must step alike: the fill byte goes through W.
    WALK_STATE own;
    WALK_STATE& w = walk ? *walk : own;
    const OPERAND_RECORD top = BYTE_OF(d, ss - 1, w);
    EMIT_LITERAL(IC_MOVLW, 0);
    EMIT_BIT(IC_BTFSC, static_cast<uint16_t>(top.value * 8 + 7));
    EMIT_LITERAL(IC_MOVLW, 0xFF);
    for (int k = ss; k < ds; ++k) EMIT_FILE(IC_MOVWF, BYTE_OF(d, k, w));
    if (!walk) RESTORE_FSR(own, false);
    return;
  }
  uint16_t sign = 0;
  auto destByte = [&](int k) -> uint16_t {
    if (IS_W(d)) return ds == 2 ? (k == 1 ? SCRATCH(3) : SCRATCH(0)) : static_cast<uint16_t>(SCRATCH(0) + k);
    return static_cast<uint16_t>(d.value + k);
  };
  // A byte of a variable or temporary keeps its reference (and what it is).
  auto decrement = [&](int k) {
    if (IS_W(d)) EMIT_ADDRESS(IC_DECF_F, destByte(k));
    else EMIT_ON_OPERAND_OFFSET(IC_DECF_F, d, k);
  };
  if (IS_W(d)) {
    if (IS_W(s)) {
      if (ss == 1) {
        if (ds < 3) EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
        sign = static_cast<uint16_t>(SCRATCH(0) * 8 + 7);
      } else {
        sign = static_cast<uint16_t>((ds == 4 ? SCRATCH(1) : SCRATCH(3)) * 8 + 7);
      }
    } else if (ds > 2) {
      // The copy's top byte: the copy may have cleared the source (a
      // call's result in scratch 1) on its way.
      sign = static_cast<uint16_t>(destByte(ss - 1) * 8 + 7);
    } else {
      // The source's own top byte: W holds only part of the value.
      WALK_STATE own;
      const OPERAND_RECORD top = BYTE_OF(s, ss - 1, walk ? *walk : own);
      if (!IS_ADDR(top)) RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(top.kind) + "  SCR=" + std::to_string(CG().sourceReference));
      sign = static_cast<uint16_t>(top.value * 8 + 7);
    }
  } else {
    sign = static_cast<uint16_t>((d.value + ss - 1) * 8 + 7);
  }
  if (ds > 2) {
    const uint16_t skip = NEW_LABEL();
    EMIT_BIT(IC_BTFSS, sign);
    EMIT_GOTO_LABEL(skip);
    for (int k = ss; k < ds; ++k) decrement(k);
    PLACE_LABEL(skip);
  } else {
    EMIT_BIT(IC_BTFSC, sign);
    decrement(1);
  }
}

void RESTORE_FSR(WALK_STATE& walk, bool wBusy) {
  const int d = walk.fsrOffset;
  if (d == 0) return;
  if (std::abs(d) < 3 || wBusy) {
    for (int i = 0; i < std::abs(d); ++i) EMIT_CODE_FLAGS(d > 0 ? IC_DECF_F : IC_INCF_F, IF_FSR_STEP_BACK, REG_FSR);
  } else {
    EMIT_CODE_FLAGS(IC_MOVLW, IF_FSR_STEP_BACK, static_cast<uint16_t>(-d & 0xFF));
    EMIT_CODE_FLAGS(IC_ADDWF_F, IF_FSR_STEP_BACK, REG_FSR);
  }
  walk.fsrOffset = 0;
}

void RESTORE_FSR_IF_NEEDED(WALK_STATE& walk) {
  if (!CG().fsrStillNeeded) {
    walk.fsrOffset = 0;
    return;
  }
  RESTORE_FSR(walk, false);
}

namespace {

void BitToByte(const OPERAND_RECORD& d, OPERAND_RECORD s, bool inverted, WALK_STATE& walk) {
  const INSTRUCTION_CODE test = inverted ? IC_BTFSS : IC_BTFSC;
  if (IS_W(s) && IS_W(d) && OPERAND_SIZE(d) == 1) {
    if (inverted) EMIT_LITERAL(IC_XORLW, 1);
    EMIT_LITERAL(IC_ANDLW, 1);
    return;
  }
  if (IS_W(s)) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
    s = ADDR_OPERAND(SCRATCH(0), TC_BIT);
    s.value = SCRATCH(0) * 8;
    s.bit = MARK_BIT_ADDRESS;
  }
  const uint16_t bit = static_cast<uint16_t>(s.bit == MARK_BIT_ADDRESS ? s.value : s.value * 8);
  // Bit 0 (or 4, not inverted) is moved down with its byte and the others
  // masked off: a word less than a constant picked by the test.
  const INSTRUCTION_CODE down = bit % 8 == 0 ? (inverted ? IC_COMF_W : IC_MOVF_W)
                                : bit % 8 == 4 && !inverted ? IC_SWAPF_W
                                                            : IC_EMPTY;
  const auto moveDown = [&] {
    EMIT_ADDRESS(down, bit / 8);
    EMIT_LITERAL(IC_ANDLW, 1);
  };
  if (IS_W(d) && down != IC_EMPTY) {
    moveDown();
  } else if (IS_W(d)) {
    EMIT_LITERAL(IC_MOVLW, 0);
    EMIT_BIT(test, bit);
    EMIT_LITERAL(IC_MOVLW, 1);
  } else {
    const OPERAND_RECORD low = BYTE_OF(d, 0, walk);
    // A bit of the destination's own byte (x = bit_test(x, 4)) is tested
    // before the byte is written.
    const bool ownByte = IS_ADDR(low) && !IS_INDF(low) && bit / 8 == low.value;
    if (bit == BIT_Z || ownByte) {
      EMIT_LITERAL(IC_MOVLW, 0);
      EMIT_BIT(test, bit);
      EMIT_LITERAL(bit == BIT_Z ? IC_XORLW : IC_MOVLW, 1);
      EMIT_FILE(IC_MOVWF, low);
    } else {
      // Cleared and stepped in place; where a bank select would come
      // between the test and the step, formed in W and stored is shorter.
      std::vector<std::function<void()>> forms{[&] {
                                                 EMIT_FILE(IC_CLRF, low);
                                                 EMIT_BIT(test, bit);
                                                 EMIT_FILE(IC_INCF_F, low);
                                               },
                                               [&] {
                                                 EMIT_LITERAL(IC_MOVLW, 0);
                                                 EMIT_BIT(test, bit);
                                                 EMIT_LITERAL(IC_MOVLW, 1);
                                                 EMIT_FILE(IC_MOVWF, low);
                                               }};
      if (down != IC_EMPTY)
        forms.push_back([&] {
          moveDown();
          EMIT_FILE(IC_MOVWF, low);
        });
      EMIT_SHORTEST(forms);
    }
  }
  if (IS_W(d)) {
    // Two bytes in W keep the high one in scratch byte 3; three or four
    // are all in the scratch bytes from byte 0 on.
    if (OPERAND_SIZE(d) == 2) EMIT_ADDRESS(IC_CLRF, SCRATCH(3));
    if (OPERAND_SIZE(d) > 2) {
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      for (int k = 1; k < OPERAND_SIZE(d); ++k) EMIT_ADDRESS(IC_CLRF, SCRATCH(k));
    }
    return;
  }
  for (int k = 1; k < OPERAND_SIZE(d); ++k) MOVE_BYTE(BYTE_OF(d, k, walk), CONST_OPERAND(0));
}

bool MovesUpwards(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  if (IS_W(s) && OPERAND_SIZE(s) == 2) return true;
  if (IS_W(d) && OPERAND_SIZE(d) >= 3) return true;
  if (OPERAND_SIZE(s) == 4 && (IS_INDF(d) || IS_INDF(s))) return true;
  if (CodegenHooks().enhanced16 && (IS_INDF(d) || (IS_INDF(s) && !IS_W(d)))) return true;
  // Between two places on INDF only one walk exists: keep it in one
  // direction, except that a value for W ends with its byte 0.
  if (IS_W(d)) return false;
  return IS_INDF(d) || IS_INDF(s);
}

// A register source lying above its register destination and sharing bytes
// with it (a union's byte widened into the whole union): the bytes move
// upwards, so that none is overwritten before it is read.
bool SourceAboveOverlapping(const OPERAND_RECORD& d, const OPERAND_RECORD& s) {
  return IS_DIRECT(d) && IS_DIRECT(s) && s.value > d.value && s.value < d.value + OPERAND_SIZE(d);
}

// What emission and generation change, to go back to after a trial.
struct EmissionMark {
  EMISSION_STATE emission;
  CG_STATE generation;
  uint16_t nextLabel = 0;
};

EmissionMark MarkEmission() {
  const uint16_t nextLabel = NEW_LABEL();
  SET_NEXT_LABEL(nextLabel);
  return {EMISSION(), CG(), nextLabel};
}

void Rewind(const EmissionMark& mark) {
  EMISSION() = mark.emission;
  CG() = mark.generation;
  SET_NEXT_LABEL(mark.nextLabel);
}

bool PlainRegister(const OPERAND_RECORD& o) {
  return IS_DIRECT(o) && o.type != TC_BIT && !IS_BIT_FIELD_TYPE(o.type) && OPERAND_SIZE(o) <= 4;
}

// The bank of a register named directly, -1 for a register every bank shares.
int BankOf(const OPERAND_RECORD& o) { return o.value % 32 < 16 ? -1 : o.value / 32; }

// No operand, a constant, W (its bytes beyond the first are the scratch
// bytes, which the operation reads before it forms its own value there), or
// a register none of whose bytes is a scratch byte.
bool ApartFromScratch(const OPERAND_RECORD& o) {
  if (o.kind == OK_NONE || IS_CONST(o) || IS_W(o)) return true;
  const int first = SCRATCH(0), last = SCRATCH(0) + 3;
  return PlainRegister(o) && (o.value > last || o.value + OPERAND_SIZE(o) - 1 < first);
}

}  // namespace

void EMIT_SHORTEST(const std::vector<std::function<void()>>& forms) {
  size_t best = 0;
  if (forms.size() > 1) {
    int bestWords = INT32_MAX;
    for (size_t i = 0; i < forms.size(); ++i) {
      const EmissionMark mark = MarkEmission();
      forms[i]();
      const int words = static_cast<int>(EMISSION().count) - static_cast<int>(mark.emission.count);
      Rewind(mark);
      if (words < bestWords) best = i, bestWords = words;
    }
  }
  forms[best]();
}

bool IN_OTHER_BANK(const OPERAND_RECORD& o, const OPERAND_RECORD& d) {
  return PlainRegister(o) && BankOf(o) >= 0 && BankOf(o) != BankOf(d);
}

bool ACROSS_BANKS(const OPERAND_RECORD& d, const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return PlainRegister(d) && OPERAND_SIZE(d) >= 2 && BankOf(d) >= 0 && ApartFromScratch(d) && ApartFromScratch(a) &&
         ApartFromScratch(b) && (IN_OTHER_BANK(a, d) || IN_OTHER_BANK(b, d));
}

OPERAND_RECORD COPY_INTO_SCRATCH(const OPERAND_RECORD& o) {
  WALK_STATE walk;
  // A register's bytes go from the top down: the first byte, which the
  // operation reads first, is then still in W (the clean-up drops its
  // reload). Through FSR they go up, as the pointer steps.
  const int size = OPERAND_SIZE(o);
  const bool topDown = IS_ADDR(o) && o.value != 0 && !IS_BIT_FIELD_TYPE(o.type);
  for (int n = 0; n < size; ++n) {
    const int k = topDown ? size - 1 - n : n;
    MOVE_BYTE(ADDR_OPERAND(static_cast<uint16_t>(SCRATCH(0) + k)), BYTE_OF(o, k, walk));
  }
  RESTORE_FSR(walk, false);
  return ADDR_OPERAND(SCRATCH(0), o.type);
}

bool STAGE_INDIRECT_OPERAND(const OPERAND_RECORD& d, OPERAND_RECORD& a, OPERAND_RECORD& b) {
  if (!SAME_REGISTER(d, a) || !IS_INDF(b) || IS_BIT_FIELD_TYPE(d.type) || IS_BIT_FIELD_TYPE(b.type)) return false;
  if (d.type == TC_BIT || b.type == TC_BIT || OPERAND_SIZE(a) != OPERAND_SIZE(d)) return false;
  const std::vector<OPERAND_RECORD> scratch = ScratchBetweenIndfAndBank(d, b);
  if (scratch.empty()) return false;
  for (size_t k = 1; k < scratch.size(); ++k) {
    if (scratch[k].value != scratch[0].value + static_cast<int32_t>(k)) return false;
  }
  b = COPY_INTO_SCRATCH(b);
  return true;
}

namespace {

void MoveValue(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD s, OPERAND_RECORD extra) {
  WALK_STATE walk;
  CheckKind(d);
  if (d.kind == OK_LAB || d.kind == OK_CONST) RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(d.kind) + "  SCR=" + std::to_string(CG().sourceReference));
  if (IS_W(d) && d.type == TC_BIT) d.type = TC_BYTE;
  if (IS_CONST(s) && s.type == TC_BIT) {
    s.value &= 1;
    s.type = d.type;
  }
  bool spread = false;
  if (IS_CONST(extra) && extra.value == 257) {
    spread = true;
    extra = OPERAND_RECORD{};
  }
  if (IS_W(d) && IS_W(s) && d.type == s.type && !(IS_CONST(extra) && extra.value == 255)) return;
  if (op == OP_MOVE && extra.kind == OK_NONE && HandsWOnToStoreThroughFsr(d, s)) return;
  // The same bytes through the same pointer (x[i] += 0 folded to a copy of
  // the element onto itself): nothing to move.
  const bool plainCopy = extra.kind == OK_NONE || (IS_CONST(extra) && extra.value == 1);
  if (plainCopy && IS_INDF(d) && IS_INDF(s) && d.type == s.type && d.offset == s.offset) return;
  if (plainCopy) {
    if (d.type == TC_BIT && IS_CONST(s)) {
      EMIT_BIT(s.value ? IC_BSF : IC_BCF, static_cast<uint16_t>(d.value));
    } else if (d.type == TC_BIT && s.type == TC_BIT) {
      GEN_BIT_COPY(IS_CONST(extra) ? OP_BIT_NBIT : OP_BIT_BIT, d, s);
    } else if (s.type == TC_BIT && !IS_BIT_FIELD_TYPE(d.type)) {
      BitToByte(d, s, IS_CONST(extra), walk);
    } else if (!IS_BIT_FIELD_TYPE(d.type)) {
      const int size = OPERAND_SIZE(d);
      auto destByte = [&](int k) {
        OPERAND_RECORD b = BYTE_OF(d, k, walk);
        if (spread && k >= 1 && IS_ADDR(b) && b.value != 0) b.value += 1;
        return b;
      };
      // Two bytes read through FSR cost as many words either way.
      const bool throughScratch = !spread && !(IS_INDF(s) && size == 2);
      const std::vector<OPERAND_RECORD> scratch =
          throughScratch ? ScratchBetweenIndfAndBank(d, s) : std::vector<OPERAND_RECORD>{};
      if (!scratch.empty()) {
        for (int k = 0; k < size; ++k) MOVE_BYTE(scratch[k], BYTE_OF(s, k, walk));
        for (int k = 0; k < size; ++k) MOVE_BYTE(BYTE_OF(d, k, walk), scratch[k]);
      } else if (MovesUpwards(d, s) || SourceAboveOverlapping(d, s)) {
        for (int k = 0; k < size; ++k) {
          const OPERAND_RECORD src = BYTE_OF(s, k, walk);
          if (IS_INDF(s) && IS_INDF(d)) RAISE_INTERNAL("MOVEBAD TYPE=0  SCR=" + std::to_string(CG().sourceReference));
          MOVE_BYTE(destByte(k), src);
        }
      } else {
        for (int k = size - 1; k >= 0; --k) {
          const OPERAND_RECORD src = BYTE_OF(s, k, walk);
          MOVE_BYTE(destByte(k), src);
        }
      }
    } else if (s.type == TC_BIT && IS_CONST(extra)) {
      // The complement of a bit (field = !b) is formed in W first.
      BitToByte(W_OPERAND(), s, true, walk);
      STORE_BIT_FIELD(d, W_OPERAND(), walk);
    } else {
      STORE_BIT_FIELD(d, s, walk);
    }
  } else if (IS_CONST(extra)) {
    const OPERAND_RECORD dd = IS_W(d) ? ADDR_OPERAND(SCRATCH(0), d.type) : d;
    OPERAND_RECORD ss = IS_W(s) ? ADDR_OPERAND(SCRATCH(0), s.type) : s;
    if (extra.value == 255) {
      if (IS_CONST(ss)) {
        if ((ss.value & 0xFF) != 0) ss.value ^= 0x8000;
        ss.type = TC_DWORD;
        for (int k = 0; k < 4; ++k) MOVE_BYTE(BYTE_OF(dd, k, walk), BYTE_OF(ss, k, walk));
      } else if (SAME_REGISTER(dd, ss)) {
        EMIT_ADDRESS(IC_MOVF_W, static_cast<uint16_t>(dd.value + 1));
        EMIT_LITERAL(IC_XORLW, 0x80);
        EMIT_ADDRESS(IC_MOVWF, static_cast<uint16_t>(dd.value + 1));
      } else {
        for (int k = 0; k < 4; ++k) {
          const OPERAND_RECORD src = BYTE_OF(ss, k, walk);
          const OPERAND_RECORD dst = BYTE_OF(dd, k, walk);
          if (k != 1) {
            MOVE_BYTE(dst, src);
            continue;
          }
          LOAD_W(src);
          EMIT_LITERAL(IC_XORLW, 0x80);
          EMIT_FILE(IC_MOVWF, dst);
        }
      }
    } else {
      // A byte copy of n bytes; one side at most may go through INDF.
      if (IS_INDF(ss) && IS_INDF(dd)) RAISE_INTERNAL("MOVEBAD TYPE=0  SCR=" + std::to_string(CG().sourceReference));
      auto byteAt = [&](const OPERAND_RECORD& o, int k) {
        if (IS_CONST(o)) return BYTE_OF(o, k, walk);
        if (IS_INDF(o)) {
          while (walk.fsrOffset < k) EMIT_ADDRESS(IC_INCF_F, REG_FSR), ++walk.fsrOffset;
          return ADDR_OPERAND(REG_INDF);
        }
        return ADDR_OPERAND(static_cast<uint16_t>(o.value + k));
      };
      for (int k = 0; k < extra.value && k < 256; ++k) {
        const OPERAND_RECORD src = byteAt(ss, k);
        MOVE_BYTE(byteAt(dd, k), src);
      }
    }
  }
  if ((op == OP_MOVE_SE || (CG_IS_SIGNED(s.type) && CG_IS_SIGNED(d.type))) && !IS_BIT_FIELD_TYPE(d.type) &&
      OPERAND_SIZE(s) < OPERAND_SIZE(d) && plainCopy && s.type != TC_BIT) {
    SIGN_EXTEND(d, s, &walk);
  }
  RESTORE_FSR(walk, IS_W(d) && OPERAND_SIZE(d) < 4);
}

}  // namespace

// A copy between registers of different banks selects two banks for every
// byte; through the scratch bytes (every bank shares them) it selects each
// bank once, which is shorter where the banks differ in more than one bit.
void GEN_MOVE(OP_CODE op, OPERAND_RECORD d, OPERAND_RECORD s, OPERAND_RECORD extra) {
  const bool acrossBanks = op == OP_MOVE && extra.kind == OK_NONE && OPERAND_SIZE(s) == OPERAND_SIZE(d) &&
                           ACROSS_BANKS(d, s, OPERAND_RECORD{}) && !FREE_SHARED_SCRATCH(OPERAND_SIZE(s)).empty();
  if (!acrossBanks) {
    MoveValue(op, d, s, extra);
    return;
  }
  EMIT_SHORTEST({[&] { MoveValue(op, d, s, extra); }, [&] { MoveValue(op, d, COPY_INTO_SCRATCH(s), extra); }});
}

namespace {

bool SharesBytes(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  if (!IS_ADDR(a) || !IS_ADDR(b) || a.bit == MARK_BIT_ADDRESS || b.bit == MARK_BIT_ADDRESS) return false;
  if (a.value == 0 || b.value == 0) return a.value == b.value;
  return a.value < b.value + OPERAND_SIZE(b) && b.value < a.value + OPERAND_SIZE(a);
}

// A value assembled into W that the next op stores: its place, with the
// store consumed, when no more than W's bytes go there and no part is
// read from it; otherwise W.
OPERAND_RECORD StoredDirectly(const OPERAND_RECORD& w, std::initializer_list<OPERAND_RECORD> parts, int32_t& index) {
  const PR_TYPE& ops = *CG().ops;
  const int32_t next = index + 1;
  if (next > CG().lastIndex || next >= static_cast<int32_t>(ops.size())) return w;
  const OP_RECORD& move = ops[next];
  if (move.op_code != OP_MOVE || move.label != 0 || move.operand2.kind != OK_W) return w;
  const OPERAND_RECORD to = RESOLVE_OPERAND(CG().function, move.operand1, move.source_reference);
  if (!IS_ADDR(to) || to.bit == MARK_BIT_ADDRESS || IS_BIT_FIELD_TYPE(to.type) || OPERAND_SIZE(to) > OPERAND_SIZE(w))
    return w;
  for (const OPERAND_RECORD& part : parts) {
    if (SharesBytes(to, part)) return w;
  }
  index = next;
  return to;
}

}  // namespace

void GEN_MOVE_PART(OPERAND_RECORD d, const OPERAND_RECORD& s1, const OPERAND_RECORD& s2, int32_t& index) {
  WALK_STATE walk;
  const OPERAND_RECORD& extra = s2;
  if (IS_CONST(extra) && extra.value >= 1000 && extra.type == TC_BYTE) {
    const OPERAND_RECORD src = BYTE_OF(s1, (extra.value - 1000) & 3, walk);
    for (int k = OPERAND_SIZE(d) - 1; k >= 1; --k) MOVE_BYTE(BYTE_OF(d, k, walk), CONST_OPERAND(0));
    MOVE_BYTE(BYTE_OF(d, 0, walk), src);
    RESTORE_FSR(walk, IS_W(d) && OPERAND_SIZE(d) < 4);
    return;
  }
  PR_TYPE& ops = *CG().ops;
  const auto isMovePart = [&](int32_t i) {
    return i <= CG().lastIndex && i < static_cast<int32_t>(ops.size()) && ops[i].op_code == OP_MOVE_PART;
  };
  if (IS_W(d) && d.type == TC_DWORD && isMovePart(index + 1)) {
    // Two ops make one 32-bit value: their four parts from the most
    // significant byte down, a part of two or more bytes giving two.
    const OP_RECORD& next = ops[index + 1];
    const uint16_t function = CG().function;
    const uint32_t scr = next.source_reference;
    OPERAND_RECORD dest = RESOLVE_OPERAND(function, next.operand1, scr);
    const OPERAND_RECORD parts[] = {s1, s2, RESOLVE_OPERAND(function, next.operand2, scr),
                                    RESOLVE_OPERAND(function, next.operand3, scr)};
    ++index;
    if (IS_W(dest)) dest = StoredDirectly(dest, {parts[0], parts[1], parts[2], parts[3]}, index);
    std::vector<OPERAND_RECORD> bytes;
    for (const OPERAND_RECORD& part : parts) {
      if (OPERAND_SIZE(part) >= 2) bytes.push_back(BYTE_OF(part, 1, walk));
      bytes.push_back(BYTE_OF(part, 0, walk));
    }
    const int size = OPERAND_SIZE(dest);
    for (int k = size - 1, j = 0; k >= 0; --k, ++j) {
      MOVE_BYTE(BYTE_OF(dest, k, walk), j < static_cast<int>(bytes.size()) ? bytes[j] : CONST_OPERAND(0));
    }
    RESTORE_FSR(walk, IS_W(dest) && size < 4);
    return;
  }
  // Byte assembly: source 1's low byte above source 2's low byte.
  if (IS_W(d)) d = StoredDirectly(d, {s1, s2}, index);
  const int size = OPERAND_SIZE(d);
  for (int k = size - 1; k >= 2; --k) MOVE_BYTE(BYTE_OF(d, k, walk), CONST_OPERAND(0));
  const OPERAND_RECORD high = BYTE_OF(s1, 0, walk);
  if (IS_W(high)) {
    EMIT_ADDRESS(IC_MOVWF, SCRATCH(1));
  }
  const OPERAND_RECORD highPlace = IS_W(high) ? ADDR_OPERAND(SCRATCH(1)) : high;
  if (size >= 2) MOVE_BYTE(BYTE_OF(d, 1, walk), highPlace);
  MOVE_BYTE(BYTE_OF(d, 0, walk), BYTE_OF(s2, 0, walk));
  RESTORE_FSR(walk, IS_W(d) && OPERAND_SIZE(d) < 4);
}

void GEN_NOT(OPERAND_RECORD d, OPERAND_RECORD s, int32_t& index) {
  if (d.type == TC_BIT && s.type == TC_BIT) {
    GEN_BIT_COPY(OP_BIT_NBIT, d, s);
    return;
  }
  // A complement into W that the next op stores: written there directly.
  const PR_TYPE& ops = *CG().ops;
  const int32_t next = index + 1;
  if (IS_W(d) && next <= CG().lastIndex && next < static_cast<int32_t>(ops.size())) {
    const OP_RECORD& move = ops[next];
    const int size = OPERAND_SIZE(d);
    if (move.op_code == OP_MOVE && move.label == 0 && move.operand2.kind == OK_W && move.operand1.kind != OK_W &&
        (size == 1 || size == 2 || size == 4)) {
      const OPERAND_RECORD from = RESOLVE_OPERAND(CG().function, move.operand2, move.source_reference);
      const OPERAND_RECORD to = RESOLVE_OPERAND(CG().function, move.operand1, move.source_reference);
      const bool overlaps = IS_ADDR(s) && s.value != to.value && s.value < to.value + size &&
                            to.value < s.value + OPERAND_SIZE(s);
      if (from.type == d.type && to.type == d.type && IS_ADDR(to) && to.bit != MARK_BIT_ADDRESS && !overlaps) {
        index = next;
        d = to;
      }
    }
  }
  if (s.kind != OK_CONST && s.kind != OK_ADDR && s.kind != OK_W)
    RAISE_INTERNAL("MOVEBAD TYPE=" + std::to_string(s.kind) + "  SCR=" + std::to_string(CG().sourceReference));
  if (IS_CONST(s)) {
    GEN_MOVE(OP_MOVE, d, CONST_OPERAND(~s.value, TC_SDWORD), OPERAND_RECORD{});
    return;
  }
  // A bit field of more than one bit is formed in W and stored into its bits.
  const OPERAND_RECORD field = d;
  const bool toField = IS_BIT_FIELD_TYPE(d.type) && d.type != TC_BIT && !IS_W(d);
  if (toField) d = W_OPERAND();
  // Complement byte by byte, through the same walk as a move.
  WALK_STATE walk;
  const int size = OPERAND_SIZE(d);
  const OPERAND_RECORD dd = WHomeOf4(d);
  const OPERAND_RECORD ss = WHomeOf4(s);
  auto srcByte = [&](int k) {
    if (k >= OPERAND_SIZE(ss)) return CONST_OPERAND(0);
    return BYTE_OF(ss, k, walk);
  };
  if (IS_W(dd) && size == 2) {
    // High byte into scratch 3 first, then W.
    if (IS_W(ss) && OPERAND_SIZE(ss) == 2) {
      EMIT_LITERAL(IC_XORLW, 0xFF);
      EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      EMIT_LITERAL(IC_MOVLW, 0xFF);
      EMIT_ADDRESS(IC_XORWF_F, SCRATCH(3));
      EMIT_ADDRESS(IC_MOVF_W, SCRATCH(0));
    } else {
      // Each byte is taken just before its use: taking one through FSR
      // moves FSR to it.
      if (IS_W(ss)) EMIT_ADDRESS(IC_MOVWF, SCRATCH(0));
      MOVE_BYTE(ScratchByte(3), OPERAND_SIZE(ss) >= 2 ? BYTE_OF(ss, 1, walk) : CONST_OPERAND(0));
      EMIT_ADDRESS(IC_COMF_F, SCRATCH(3));
      LOAD_W(IS_W(ss) ? ADDR_OPERAND(SCRATCH(0)) : BYTE_OF(ss, 0, walk));
      EMIT_LITERAL(IC_XORLW, 0xFF);
    }
    RESTORE_FSR(walk, true);
    return;
  }
  if (IS_W(dd)) {
    LOAD_W(srcByte(0));
    EMIT_LITERAL(IC_XORLW, 0xFF);
    RESTORE_FSR(walk, true);
    if (toField) STORE_BIT_FIELD(field, W_OPERAND(), walk);
    return;
  }
  if (IS_W(ss) && OPERAND_SIZE(ss) <= 2) {
    // W (and scratch 3) into registers.
    EMIT_LITERAL(IC_XORLW, 0xFF);
    EMIT_FILE(IC_MOVWF, BYTE_OF(dd, 0, walk));
    if (size >= 2) {
      if (OPERAND_SIZE(ss) == 1) {
        EMIT_FILE(IC_CLRF, BYTE_OF(dd, 1, walk));
        EMIT_FILE(IC_DECF_F, BYTE_OF(dd, 1, walk));
      } else {
        EMIT_LITERAL(IC_MOVLW, 0xFF);
        EMIT_ADDRESS(IC_XORWF_W, SCRATCH(3));
        EMIT_FILE(IC_MOVWF, BYTE_OF(dd, 1, walk));
      }
    }
    for (int k = 2; k < size; ++k) {
      EMIT_LITERAL(IC_MOVLW, 0xFF);
      EMIT_FILE(IC_MOVWF, BYTE_OF(dd, k, walk));
    }
    RESTORE_FSR(walk, false);
    return;
  }
  for (int k = 0; k < size; ++k) {
    const OPERAND_RECORD db = BYTE_OF(dd, k, walk);
    if (SAME_REGISTER(dd, ss) && k < OPERAND_SIZE(ss)) {
      EMIT_FILE(IC_COMF_F, db);
      continue;
    }
    const OPERAND_RECORD sb = srcByte(k);
    if (IS_CONST(sb)) {
      EMIT_LITERAL(IC_MOVLW, ~sb.value & 0xFF);
      EMIT_FILE(IC_MOVWF, db);
    } else {
      EMIT_FILE(IC_COMF_W, sb);
      EMIT_FILE(IC_MOVWF, db);
    }
  }
  RESTORE_FSR(walk, false);
}

}  // namespace lusk