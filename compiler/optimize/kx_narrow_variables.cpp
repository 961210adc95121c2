// The rewrites that read a variable where it lies in place of its copy
// into a temporary or W, before a statement is narrowed.
#include <algorithm>

#include "frontend/kx_ids.h"
#include "optimize/kx_narrow_internal.h"

namespace lusk::narrow {

bool IsQuietVariable(const OPERAND_RECORD& o) {
  if (o.kind != OK_VAR || o.bit != 0 || !PlainOperand(o)) return false;
  if (o.value < int32_t(kFirstEntry) || o.value > int32_t(SYMBOL_COUNT())) return false;
  const uint32_t e = uint32_t(o.value);
  return !IS_VOLATILE_SYMBOL(e) && !(ENTRY(e).attributes & (Attr(kAttrAl) | Attr(kAttrAll))) &&
         ENTRY(e).location == 0xFFFF && EXTRA(e).location_high == 0xFFFF;
}

namespace {

// Whether the operand names a byte of the temporary span.
bool OperandTouchesTemp(const OPERAND_RECORD& o, const Span& temp) {
  const Span s = SpanOf(o);
  if (s.place == OperandPlace::kSomeTemp) return true;
  return s.place == OperandPlace::kTemp && s.first < temp.first + temp.width && temp.first < s.first + s.width;
}

// Whether the operation reads or writes a byte of the temporary span.
bool TouchesTemp(const OP_RECORD& op, const Span& temp) {
  return OperandTouchesTemp(op.operand1, temp) || OperandTouchesTemp(op.operand2, temp) ||
         OperandTouchesTemp(op.operand3, temp);
}

// Whether the operation may write a byte of variable x: a store into x, or
// into any register (through INDF, a port, a placed variable).
bool MayWriteVariable(const OP_RECORD& op, const OPERAND_RECORD& x) {
  const OPERAND_RECORD& d = op.operand1;
  if (op.op_code == OP_NOP || op.op_code == OP_CGEN) return false;
  if (d.kind == OK_VAR) return d.value == x.value;
  return d.kind == OK_ADDR && !IsScratchAddress(d);
}

// The operand of `op` (an & | ^) that is the whole temporary t, when it is
// the only one that touches it; none otherwise.
OPERAND_RECORD* OnlyReadOfTemp(OP_RECORD& op, const OPERAND_RECORD& t) {
  if (op.op_code != OP_BIT_AND && op.op_code != OP_BIT_OR && op.op_code != OP_XOR) return nullptr;
  const Span temp = SpanOf(t);
  auto whole = [&](const OPERAND_RECORD& o) { return o.kind == OK_DYN && o.value == t.value && o.type == t.type; };
  if (whole(op.operand2) && !OperandTouchesTemp(op.operand3, temp)) return &op.operand2;
  if (whole(op.operand3) && !OperandTouchesTemp(op.operand2, temp)) return &op.operand3;
  return nullptr;
}

// `MOVE t, v` copying a quiet variable v into a temporary of its width, or
// into W when it is one byte (signed or not), or widening an unsigned one
// with zeros; the copy's source is returned, or an operand of kind none. (A
// wider copy into W is kept: W's bytes are the scratch bytes every bank
// shares, and a variable read where it lies in another bank than the
// operation's other bytes costs bank selects at every byte; measured.)
OPERAND_RECORD ZeroExtendedVariable(const OP_RECORD& op) {
  const OPERAND_RECORD& t = op.operand1;
  const OPERAND_RECORD& v = op.operand2;
  if (op.op_code != OP_MOVE || op.label != 0 || !PlainOp(op) || op.operand3.kind != OK_NONE ||
      (t.kind != OK_DYN && t.kind != OK_W) || !IsQuietVariable(v))
    return OPERAND_RECORD{};
  const bool copied = Width(v.type) == Width(t.type) && (Width(v.type) == 1 || t.kind == OK_DYN);
  const bool widened = Width(v.type) < Width(t.type) && !IsSigned(v.type);
  return copied || widened ? v : OPERAND_RECORD{};
}

// A move of W of x's type into W of the same type: no code.
bool IsMoveOfWIntoItself(const OP_RECORD& op, const OPERAND_RECORD& x) {
  return (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE) && op.label == 0 && op.operand1.kind == OK_W &&
         op.operand2.kind == OK_W && op.operand3.kind == OK_NONE && op.operand1.type == x.type &&
         op.operand2.type == x.type;
}

// Whether an operation after ops[k] reads W or a scratch byte.
bool WOrScratchReadAfter(const std::vector<OP_RECORD>& ops, size_t k) {
  for (size_t j = k + 1; j < ops.size(); ++j)
    for (const OPERAND_RECORD* o : {&ops[j].operand2, &ops[j].operand3})
      if (InScratch(*o)) return true;
  return false;
}

// The zero-extending copy (ops.size() when there is none) that the operand
// of ops[j] is wholly, with no other reader and v unchanged until ops[j].
size_t ZeroExtensionFeeding(const std::vector<OP_RECORD>& ops, size_t j, const OPERAND_RECORD& x) {
  for (size_t i = j; i-- > 0;) {
    const OP_RECORD& copy = ops[i];
    const OPERAND_RECORD v = ZeroExtendedVariable(copy);
    const OPERAND_RECORD& t = copy.operand1;
    if (x.kind == OK_W) {
      // W is handed straight on (past moves of W into itself, which cost no
      // code), and nothing reads W or the scratch bytes after.
      if (IsMoveOfWIntoItself(copy, x)) continue;
      if (v.kind == OK_NONE || t.kind != OK_W || t.type != x.type || WOrScratchReadAfter(ops, j)) return ops.size();
      return i;
    }
    if (!OperandTouchesTemp(copy.operand1, SpanOf(x)) && !OperandTouchesTemp(copy.operand2, SpanOf(x)) &&
        !OperandTouchesTemp(copy.operand3, SpanOf(x)))
      continue;
    if (v.kind == OK_NONE || t.kind != OK_DYN || t.value != x.value || t.type != x.type) return ops.size();
    for (size_t k = i + 1; k < j; ++k)
      if (MayWriteVariable(ops[k], v)) return ops.size();
    const Span temp = SpanOf(t);
    const OP_RECORD& user = ops[j];
    const int reads = int(OperandTouchesTemp(user.operand2, temp)) + int(OperandTouchesTemp(user.operand3, temp));
    const bool rewritten = user.operand1.kind == OK_DYN && user.operand1.value == t.value &&
                           Width(user.operand1.type) >= Width(t.type);
    if (reads != 1 || (!rewritten && std::any_of(ops.begin() + long(j) + 1, ops.end(), [&](const OP_RECORD& op) {
                         return TouchesTemp(op, temp);
                       })))
      return ops.size();
    return i;
  }
  return ops.size();
}

}  // namespace

// `t = x >> 8k` of a quiet variable x into a temporary that one & | ^
// later in the statement reads and nothing else touches: that operation
// reads x's own bytes from k up, as an unsigned value of 1 or 2 bytes
// (above them the shift leaves zeros, which a narrower unsigned operand
// gives too), and the shift goes. x must not be written in between.
void ForwardByteSlices(std::vector<OP_RECORD>& ops) {
  for (size_t i = 0; i < ops.size(); ++i) {
    const OP_RECORD& shift = ops[i];
    if (shift.op_code != OP_SHIFT_RIGHT || shift.label != 0 || !PlainOp(shift) || shift.operand3.kind != OK_CONST)
      continue;
    const OPERAND_RECORD t = shift.operand1, x = shift.operand2;
    const int width = Width(t.type), count = shift.operand3.value, kept = width - count / 8;
    if (t.kind != OK_DYN || !IsQuietVariable(x) || Width(x.type) != width || count <= 0 || count % 8 != 0 ||
        (kept != 1 && kept != 2))
      continue;
    const Span temp = SpanOf(t);
    size_t j = i + 1;
    while (j < ops.size() && !TouchesTemp(ops[j], temp) && !MayWriteVariable(ops[j], x)) ++j;
    if (j == ops.size() || MayWriteVariable(ops[j], x)) continue;
    OPERAND_RECORD* read = OnlyReadOfTemp(ops[j], t);
    if (read == nullptr) continue;
    const bool rewritten = ops[j].operand1.kind == OK_DYN && ops[j].operand1.value == t.value &&
                           Width(ops[j].operand1.type) >= width;
    if (!rewritten && std::any_of(ops.begin() + long(j) + 1, ops.end(),
                                  [&](const OP_RECORD& op) { return TouchesTemp(op, temp); }))
      continue;
    *read = x;
    read->offset = int16_t(x.offset + count / 8);
    read->type = kept == 1 ? TC_BYTE : TC_WORD;
    ops.erase(ops.begin() + long(i));
    --i;
  }
}

// An operand of + - & | ^ widened with zeros from a quiet variable is read
// as the variable itself, whose missing upper bytes the code generator
// reads as 0, when the other operand keeps the operation as wide: the copy
// goes. Of two bytes widened for an add, one is read as its variable and
// the other is widened into two bytes, as wide as their sum (the result's
// upper bytes are cleared then).
void ReadZeroExtendedVariables(std::vector<OP_RECORD>& ops) {
  for (size_t j = 0; j < ops.size(); ++j) {
    OP_RECORD& op = ops[j];
    const OP_CODE code = op.op_code;
    const OPERAND_RECORD& d = op.operand1;
    if ((code != OP_ADD && code != OP_SUB && code != OP_BIT_AND && code != OP_BIT_OR && code != OP_XOR) ||
        op.label != 0 || !PlainOp(op) || (d.kind != OK_VAR && d.kind != OK_DYN))
      continue;
    const int wd = Width(d.type);
    OPERAND_RECORD* sides[2] = {&op.operand2, &op.operand3};
    size_t copies[2] = {ops.size(), ops.size()};
    for (int s = 0; s < 2; ++s)
      if (sides[s]->kind == OK_DYN || sides[s]->kind == OK_W) copies[s] = ZeroExtensionFeeding(ops, j, *sides[s]);
    const auto source = [&](int s) { return ops[copies[s]].operand2; };
    // The variable read in place of the copy leaves the result's bytes and
    // the filling of its upper bytes (sign or zeros) as they were.
    const auto usable = [&](int s) {
      if (copies[s] == ops.size()) return false;
      const OPERAND_RECORD v = source(s), &t = *sides[s], &other = *sides[1 - s];
      const bool fillKept = IsSigned(t.type) == IsSigned(v.type) || IsSigned(other.type) ||
                            std::max(Width(t.type), Width(other.type)) >= wd;
      return fillKept && (d.kind != OK_VAR || d.value != v.value || d.offset == v.offset);
    };
    // Two bytes added as two bytes or more (the sum's ninth bit is kept).
    const auto twoWidenedBytes = [&]() {
      if (code != OP_ADD || !usable(0) || !usable(1) || Width(source(0).type) != 1 || Width(source(1).type) != 1)
        return false;
      return std::min(wd, std::max(Width(sides[0]->type), Width(sides[1]->type))) >= 2;
    };
    int replaced = -1;
    if (twoWidenedBytes()) {
      replaced = sides[0]->kind == OK_DYN ? 0 : 1;
      const size_t other = copies[1 - replaced];
      // W is made two bytes wide only right before its reader.
      if (sides[1 - replaced]->kind == OK_W && other + 1 != j) continue;
      ops[other].operand1.type = OfWidth(ops[other].operand1.type, 2);
      sides[1 - replaced]->type = ops[other].operand1.type;
    } else {
      for (int s = 0; s < 2 && replaced < 0; ++s)
        if (usable(s) && Width(sides[1 - s]->type) >= std::min(wd, Width(sides[s]->type))) replaced = s;
    }
    if (replaced < 0) continue;
    const size_t copy = copies[replaced];
    *sides[replaced] = source(replaced);
    ops.erase(ops.begin() + long(copy));
    j = copy - 1;  // the loop's step looks again from the copy's place on (wrapping round from 0)
  }
}

// `MOVE t, W` widening W's byte with zeros into a temporary that the next
// operation alone reads, as `t & c`, `t | c` or `t ^ c` of a constant c:
// the low byte is worked out in W, and the upper bytes are c's own (or 0
// for `&`). The temporary goes: its bytes would be zeros written only to
// be combined with the constant.
void CombineWidenedByteWithConstant(std::vector<OP_RECORD>& ops) {
  for (size_t i = 0; i + 1 < ops.size(); ++i) {
    const OP_RECORD copy = ops[i];
    const OP_RECORD user = ops[i + 1];
    const OPERAND_RECORD t = copy.operand1;
    const OP_CODE code = user.op_code;
    if (copy.op_code != OP_MOVE || copy.label != 0 || !PlainOp(copy) || t.kind != OK_DYN || Width(t.type) < 2 ||
        copy.operand2.kind != OK_W || copy.operand2.type != TC_BYTE || copy.operand3.kind != OK_NONE)
      continue;
    if ((code != OP_BIT_AND && code != OP_BIT_OR && code != OP_XOR) || user.label != 0 || !PlainOp(user)) continue;
    const bool tFirst = user.operand2.kind == OK_DYN && user.operand2.value == t.value && user.operand2.type == t.type;
    const bool tSecond = user.operand3.kind == OK_DYN && user.operand3.value == t.value && user.operand3.type == t.type;
    const OPERAND_RECORD c = tFirst ? user.operand3 : user.operand2;
    const OPERAND_RECORD d = user.operand1;
    if (tFirst == tSecond || c.kind != OK_CONST || Width(d.type) != Width(t.type) || Width(c.type) != Width(t.type))
      continue;
    // A variable's upper bytes hold 0 for a moment: plain RAM only.
    if (d.kind != OK_W && d.kind != OK_DYN && !IsQuietVariable(d)) continue;
    const Span temp = SpanOf(t);
    if (OperandTouchesTemp(d, temp) && !(d.kind == OK_DYN && d.value == t.value)) continue;
    if (std::any_of(ops.begin() + long(i) + 2, ops.end(), [&](const OP_RECORD& op) { return TouchesTemp(op, temp); }))
      continue;
    const uint32_t k = uint32_t(c.value);
    OP_RECORD low = user;
    low.operand1 = copy.operand2;
    low.operand2 = copy.operand2;
    low.operand3 = c;
    low.operand3.type = TC_BYTE;
    low.operand3.value = int32_t(k & 0xFF);
    OP_RECORD widen = copy;
    widen.operand1 = d;
    const uint32_t high = code == OP_BIT_AND ? 0 : k & ~0xFFu & (Width(d.type) == 2 ? 0xFFFFu : 0xFFFFFFFFu);
    ops[i] = low;
    ops[i + 1] = widen;
    // The widening copy (and the upper bytes' OR) are not looked at again:
    // they are the shape this rewrite makes, and would make it once more.
    ++i;
    if (high == 0) continue;
    // Over the zeros, `^` and `|` give the same bytes: `|` of a constant
    // sets the bits in place.
    OP_RECORD upper = user;
    upper.op_code = OP_BIT_OR;
    upper.operand1 = d;
    upper.operand2 = d;
    upper.operand3 = c;
    upper.operand3.type = OfWidth(TC_BYTE, Width(d.type));
    upper.operand3.value = int32_t(high);
    ops.insert(ops.begin() + long(i) + 1, upper);
    ++i;
  }
}

}  // namespace lusk::narrow
