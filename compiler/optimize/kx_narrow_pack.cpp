// Values packed from bytes and words (`((int16)hi << 8) | lo`,
// `((int32)w << 16) | w1`) are followed byte by byte through the widening
// copies, whole-byte shifts and joins that build them; where every byte of
// the stored result is a byte of a variable or zero, the statement becomes
// a move of each byte into its place and clears of the others.
#include <algorithm>
#include <map>
#include <utility>

#include "gen/kx_gen_build.h"
#include "optimize/kx_narrow_internal.h"

namespace lusk::narrow {
namespace {

// What one byte of a value is: zero, a byte of a variable, or not known
// (a sign, a bit pattern of an operation).
struct ByteSource {
  enum Kind { kZero, kVariable, kUnknown } kind = kUnknown;
  OPERAND_RECORD variable;  // the whole variable, offset included
  int byte = 0;
};

// The bytes of a value formed in a temporary or W, and the operations that
// formed it.
struct PackedValue {
  std::vector<ByteSource> bytes;
  std::vector<size_t> ops;
};

// Temporaries by their first byte; W by -1.
int KeyOf(const OPERAND_RECORD& o) { return o.kind == OK_W ? -1 : o.value; }

bool IsHolder(const OPERAND_RECORD& o) { return (o.kind == OK_DYN || o.kind == OK_W) && PlainOperand(o); }

// The bytes of variable v read as an operand `width` bytes wide: its own
// bytes, zeros above an unsigned one, a sign above a signed one.
std::vector<ByteSource> BytesOfVariable(const OPERAND_RECORD& v, int width) {
  std::vector<ByteSource> bytes(static_cast<size_t>(width));
  for (int k = 0; k < width; ++k) {
    if (k < Width(v.type)) bytes[size_t(k)] = {ByteSource::kVariable, v, k};
    else bytes[size_t(k)].kind = IsSigned(v.type) ? ByteSource::kUnknown : ByteSource::kZero;
  }
  return bytes;
}

// The bytes of an operand of a join `width` bytes wide: a value the walk
// follows (taken out of `values`), or a quiet variable; false otherwise.
bool OperandBytes(const OPERAND_RECORD& o, int width, std::map<int, PackedValue>& values, PackedValue& out) {
  if (IsQuietVariable(o)) {
    out.bytes = BytesOfVariable(o, width);
    return true;
  }
  if (!IsHolder(o)) return false;
  const auto found = values.find(KeyOf(o));
  if (found == values.end() || int(found->second.bytes.size()) != Width(o.type)) return false;
  out = std::move(found->second);
  values.erase(found);
  out.bytes.resize(size_t(width), ByteSource{IsSigned(o.type) ? ByteSource::kUnknown : ByteSource::kZero, {}, 0});
  return true;
}

// Whether the operation only widens or copies a quiet variable.
bool IsWideningCopy(const OP_RECORD& op) {
  return (op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE) && op.operand3.kind == OK_NONE &&
         IsQuietVariable(op.operand2);
}

// A left shift by whole bytes of a value the walk follows.
bool IsWholeByteShift(const OP_RECORD& op) {
  const int count = op.operand3.value;
  return op.op_code == OP_SHIFT_LEFT && op.operand3.kind == OK_CONST && count > 0 && count % 8 == 0 &&
         count / 8 < Width(op.operand1.type) && IsHolder(op.operand2) &&
         Width(op.operand2.type) == Width(op.operand1.type);
}

// The packed value ops[i] forms (which takes its operands out of `values`);
// false when it is not one of the forms followed.
bool FollowOp(const std::vector<OP_RECORD>& ops, size_t i, std::map<int, PackedValue>& values, PackedValue& out) {
  const OP_RECORD& op = ops[i];
  const int width = Width(op.operand1.type);
  if (op.label != 0 || !PlainOp(op) || width == 0) return false;
  if (IsWideningCopy(op)) {
    out = PackedValue{BytesOfVariable(op.operand2, width), {i}};
    // A sign extension fills with the top bit whatever the source's type.
    for (size_t k = size_t(Width(op.operand2.type)); op.op_code == OP_MOVE_SE && k < out.bytes.size(); ++k)
      out.bytes[k].kind = ByteSource::kUnknown;
  } else if (IsWholeByteShift(op)) {
    if (!OperandBytes(op.operand2, width, values, out)) return false;
    const int by = op.operand3.value / 8;
    out.bytes.insert(out.bytes.begin(), size_t(by), ByteSource{ByteSource::kZero, {}, 0});
    out.bytes.resize(size_t(width));
    // The byte of work a 32-bit shift reserves goes with it.
    if (i > 0 && ops[i - 1].op_code == OP_CGEN && KnownOp(ops[i - 1])) out.ops.push_back(i - 1);
    out.ops.push_back(i);
  } else if (op.op_code == OP_BIT_OR || op.op_code == OP_ADD) {
    PackedValue a, b;
    if (!OperandBytes(op.operand2, width, values, a) || !OperandBytes(op.operand3, width, values, b)) return false;
    // Where no byte is formed from two, `|` and `+` put each byte in place.
    for (size_t k = 0; k < a.bytes.size(); ++k) {
      if (b.bytes[k].kind == ByteSource::kZero) continue;
      if (a.bytes[k].kind != ByteSource::kZero) a.bytes[k].kind = ByteSource::kUnknown;
      else a.bytes[k] = b.bytes[k];
    }
    out = std::move(a);
    out.ops.insert(out.ops.end(), b.ops.begin(), b.ops.end());
    out.ops.push_back(i);
  } else {
    return false;
  }
  return true;
}

bool SameVariable(const OPERAND_RECORD& a, const OPERAND_RECORD& b) {
  return a.kind == OK_VAR && b.kind == OK_VAR && a.value == b.value;
}

OP_RECORD MoveOp(const OP_RECORD& like, OPERAND_RECORD to, OPERAND_RECORD from) {
  OP_RECORD op = like;
  op.op_code = OP_MOVE;
  op.operand1 = to;
  op.operand2 = from;
  op.operand3 = OPERAND_RECORD{};
  return op;
}

// A run of destination bytes filled by one move: bytes of one variable in
// their order, or zeros (`from` < 0).
struct Placing {
  int first = 0, n = 1, from = -1;
  OPERAND_RECORD variable;
};

// The runs of `bytes`, 1, 2 or 4 bytes wide; a byte of d itself is moved
// alone, so that no move reads a byte it writes.
std::vector<Placing> PlacingRuns(const OPERAND_RECORD& d, const std::vector<ByteSource>& bytes) {
  std::vector<Placing> runs;
  const auto follows = [&](const ByteSource& a, const ByteSource& b, int n) {
    if (a.kind != b.kind) return false;
    if (a.kind == ByteSource::kZero) return true;
    return !SameVariable(a.variable, d) && SameVariable(a.variable, b.variable) &&
           a.variable.offset == b.variable.offset && b.byte == a.byte + n;
  };
  for (int k = 0; k < int(bytes.size());) {
    int n = 1;
    while (k + n < int(bytes.size()) && follows(bytes[size_t(k)], bytes[size_t(k + n)], n)) ++n;
    if (n == 3) n = 2;
    const ByteSource& b = bytes[size_t(k)];
    runs.push_back(b.kind == ByteSource::kZero ? Placing{k, n, -1, {}} : Placing{k, n, b.byte, b.variable});
    k += n;
  }
  return runs;
}

// Whether, in this order, a move reads a byte of d an earlier one wrote.
bool ReadsWrittenByte(const std::vector<Placing>& runs, const OPERAND_RECORD& d, size_t size) {
  std::vector<bool> written(size, false);
  for (const Placing& run : runs) {
    if (run.from >= 0 && SameVariable(run.variable, d)) {
      const int at = run.variable.offset - d.offset + run.from;
      if (at >= 0 && at < int(size) && written[size_t(at)]) return true;
    }
    for (int b = run.first; b < run.first + run.n; ++b) written[size_t(b)] = true;
  }
  return false;
}

// The moves that store `bytes` into d: the bytes of variables lowest first
// (or highest first where a byte of d moves up, read before it is
// overwritten), then the clears; empty when neither order reads d's bytes
// before they are overwritten.
std::vector<OP_RECORD> PlacingMoves(const OP_RECORD& like, const OPERAND_RECORD& d,
                                    const std::vector<ByteSource>& bytes) {
  std::vector<Placing> runs = PlacingRuns(d, bytes);
  std::stable_partition(runs.begin(), runs.end(), [](const Placing& run) { return run.from >= 0; });
  const auto moved = std::find_if(runs.begin(), runs.end(), [](const Placing& run) { return run.from < 0; });
  if (ReadsWrittenByte(runs, d, bytes.size())) std::reverse(runs.begin(), moved);
  if (ReadsWrittenByte(runs, d, bytes.size())) return {};
  const auto part = [](OPERAND_RECORD o, int first, int n) {
    o.offset = int16_t(o.offset + first);
    o.type = OfWidth(TC_BYTE, n);
    return o;
  };
  std::vector<OP_RECORD> moves;
  for (const Placing& run : runs) {
    const OPERAND_RECORD from =
        run.from < 0 ? OPERAND_CONST_TYPED(0, OfWidth(TC_BYTE, run.n)) : part(run.variable, run.from, run.n);
    moves.push_back(MoveOp(like, part(d, run.first, run.n), from));
  }
  return moves;
}

// Whether an operation from ops[from] on reads W or a scratch byte before
// a call or a write of W makes them new.
bool ScratchReadFrom(const std::vector<OP_RECORD>& ops, size_t from) {
  for (size_t j = from; j < ops.size(); ++j) {
    const OP_RECORD& op = ops[j];
    if (InScratch(op.operand2) || InScratch(op.operand3)) return true;
    if (op.op_code == OP_FUNCTION || op.label != 0) return op.label != 0;
    if (op.op_code != OP_NOP && op.operand1.kind == OK_W && Width(op.operand1.type) >= 4) return false;
  }
  return false;
}

// Whether an operation from ops[from] on touches a temporary byte of the
// operations in `formed`.
bool TemporaryReadFrom(const std::vector<OP_RECORD>& ops, size_t from, const std::vector<size_t>& formed) {
  for (size_t i : formed) {
    const Span span = SpanOf(ops[i].operand1);
    if (span.place != OperandPlace::kTemp) continue;
    for (size_t j = from; j < ops.size(); ++j)
      for (const OPERAND_RECORD* o : {&ops[j].operand1, &ops[j].operand2, &ops[j].operand3}) {
        const Span s = SpanOf(*o);
        if (s.place == OperandPlace::kSomeTemp ||
            (s.place == OperandPlace::kTemp && s.first < span.first + span.width && span.first < s.first + s.width))
          return true;
      }
  }
  return false;
}

// The variable a value formed in W by ops[i] is stored into whole right
// after (past place holders of W), and the index of that move; kind none
// when there is none.
std::pair<OPERAND_RECORD, size_t> StoreOfW(const std::vector<OP_RECORD>& ops, size_t i) {
  size_t j = i + 1;
  while (j < ops.size() && MarksW(ops[j])) ++j;
  if (j == ops.size()) return {OPERAND_RECORD{}, j};
  const OP_RECORD& move = ops[j];
  if (move.op_code != OP_MOVE || move.label != 0 || move.operand2.kind != OK_W || move.operand3.kind != OK_NONE ||
      move.operand2.type != ops[i].operand1.type || Width(move.operand1.type) != Width(move.operand2.type))
    return {OPERAND_RECORD{}, j};
  return {move.operand1, j};
}

// A value written into a temporary or W ends what `values` held in the
// bytes it overwrites.
void ForgetOverlapped(std::map<int, PackedValue>& values, const OPERAND_RECORD& written) {
  const Span w = SpanOf(written);
  for (auto it = values.begin(); it != values.end();) {
    const bool hit = written.kind == OK_W ? it->first == -1
                                          : it->first >= 0 && it->first < w.first + w.width &&
                                                w.first < it->first + int(it->second.bytes.size());
    it = hit ? values.erase(it) : std::next(it);
  }
}

}  // namespace

void PackBytesIntoPlace(std::vector<OP_RECORD>& ops) {
  std::map<int, PackedValue> values;
  for (size_t i = 0; i < ops.size(); ++i) {
    const OP_RECORD& op = ops[i];
    if (op.op_code == OP_NOP || (op.op_code == OP_CGEN && KnownOp(op))) continue;
    PackedValue value;
    if (!FollowOp(ops, i, values, value)) {
      values.clear();
      continue;
    }
    OPERAND_RECORD d = op.operand1;
    size_t last = i;
    if (d.kind == OK_W) std::tie(d, last) = StoreOfW(ops, i);
    if (IsHolder(op.operand1) && (d.kind != OK_VAR || op.op_code == OP_MOVE || op.op_code == OP_MOVE_SE)) {
      ForgetOverlapped(values, op.operand1);
      values[KeyOf(op.operand1)] = std::move(value);
      continue;
    }
    values.clear();
    if (!IsQuietVariable(d) || value.ops.size() < 2 ||
        std::any_of(value.bytes.begin(), value.bytes.end(),
                    [](const ByteSource& b) { return b.kind == ByteSource::kUnknown; }))
      continue;
    const bool formsW =
        std::any_of(value.ops.begin(), value.ops.end(), [&](size_t k) { return ops[k].operand1.kind == OK_W; });
    if (TemporaryReadFrom(ops, last + 1, value.ops) ||
        ((formsW || op.operand1.kind == OK_W) && ScratchReadFrom(ops, last + 1)))
      continue;
    std::vector<OP_RECORD> moves = PlacingMoves(op, d, value.bytes);
    if (moves.empty()) continue;
    std::vector<size_t> gone = value.ops;
    for (size_t k = i + 1; k <= last; ++k) gone.push_back(k);
    std::sort(gone.begin(), gone.end());
    for (size_t k = gone.size(); k-- > 0;) ops.erase(ops.begin() + long(gone[k]));
    // The moves stand where the value was stored: what the operations left
    // between read and write is only temporaries and W.
    const size_t at = i + 1 - size_t(std::count_if(gone.begin(), gone.end(), [&](size_t k) { return k <= i; }));
    ops.insert(ops.begin() + long(at), moves.begin(), moves.end());
    i = at + moves.size() - 1;
  }
}

}  // namespace lusk::narrow
