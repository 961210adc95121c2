// Generated code run in gpsim (16C54, 12F509, 16F505) and in the rig's own
// simulator (16F57, four pages): the RAM afterwards must hold what g++
// computes for the same values with fixed-width types.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>

#include "backend/kx_cg_links.h"
#include "backend/kx_prc_emit.h"
#include "cg_rig.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_build.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"

using namespace lusk;
using namespace cgtest;

namespace {

// The size is in bytes; it drives SizeMask and the Put and Get calls, so it has to agree with the
// width the generator gives to the code.
struct TypeInfo {
  TYPE_CODE code;
  int size;
  bool isSigned;
};
// The order matters: BinaryCases picks entries by n % 6, and IncrementsAndDecrements takes entries
// 0, 2 and 4 as the unsigned types of 1, 2 and 4 bytes.
const TypeInfo kTypes[] = {{TC_BYTE, 1, false}, {TC_SBYTE, 1, true}, {TC_WORD, 2, false},
                           {TC_SWORD, 2, true}, {TC_DWORD, 4, false}, {TC_SDWORD, 4, true}};


// A value with a bias to the edges of the type.
uint64_t Pick(std::mt19937& rng, int size) {
  // Edges wider than the type are cut by the mask, so for one byte 0x100 becomes 0 and 0x7FFF
  // becomes 0xFF. The borders between bytes are in the list because carries and borrows cross
  // there.
  static const uint64_t edges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                   0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00FF00FF};
  if (rng() % 3 == 0) return edges[rng() % std::size(edges)] & SizeMask(size);
  return rng() & SizeMask(size);
}

// Where a case runs: the part, whether gpsim runs it, the operand places
// and the page of the code.
struct Where {
  // The pointer is dereferenced without a check in RunCase, so it must name a part that FindPart
  // knows.
  const pic12::Part* part;
  bool gpsim;
  Layout layout;
  int page;
  std::string Name() const {
    std::ostringstream out;
    out << part->name << " a=" << std::hex << layout.a << " page " << page;
    return out.str();
  }
};

// Case n runs in our simulator on the 16F57 (rotating over banks and
// pages) and, every `gpsimEvery` cases, also in gpsim on one of its parts.
std::vector<Where> PlacesFor(int n, int gpsimEvery = 1) {
  static const pic12::Part* f57 = pic12::FindPart("16F57");
  static const pic12::Part* gpsimParts[] = {pic12::FindPart("16C54"), pic12::FindPart("12F509"),
                                            pic12::FindPart("16F505")};
  std::vector<Where> places;
  // Bank and page move together: n = 5 gives the other banks and page 1, n = 6 gives bank 0 and
  // page 2. Four consecutive values of n visit the four pages.
  places.push_back({f57, false, n % 2 ? OtherBanks(*f57) : Bank0(), n % 4});
  if (n % gpsimEvery == 0) {
    // The part changes only when a gpsim case is due. With n = 3 and gpsimEvery = 3 the index is
    // 1, the 12F509, and because n is odd the operands go to other banks if the part has more than
    // one. The page is then (3 / 2) % 2 = 1 on a part with several pages.
    const pic12::Part* g = gpsimParts[(n / gpsimEvery) % 3];
    const bool banked = g->bankCount > 1 && n % 2;
    places.push_back({g, true, banked ? OtherBanks(*g) : Bank0(), g->Pages() > 1 ? (n / 2) % 2 : 0});
  }
  return places;
}

using OpsMaker = std::function<PR_TYPE(const Layout&)>;

// Builds and runs the ops; `check` sees the RAM afterwards.
void RunCase(const Where& w, const OpsMaker& make, const std::map<uint16_t, uint8_t>& ram,
             const std::function<void(const std::vector<uint8_t>&, const std::string&)>& check) {
  // Cases alternate between optimisation levels 5 and 9 (label banks, W
  // tracking and every peephole rule).
  static int count = 0;
  // The counter is shared by every caller in the process, so the level of a case depends on how
  // many cases ran before it, and a filtered test run may use the other level. The first call gets
  // 5. The level is part of the text handed to check, so a failure shows which one was used.
  const uint16_t level = ++count % 2 ? 5 : 9;
  // The target is set before make runs, so that the op list and the code built from it belong to
  // the same part and level.
  UseTarget(*w.part, level);
  Built built;
  try {
    // The op maker is called inside the try as well, so an internal error raised while the ops are
    // emitted is reported with the place. FAIL returns from RunCase only; the loop of the calling
    // test goes on with its next case.
    built = Build(make(w.layout), w.page);
  } catch (const Ecerror& e) {
    FAIL() << w.Name() << ": " << e.what();
  }
  const pic12::RunResult r = w.gpsim ? RunGpsim(*w.part, built, ram) : RunOwn(*w.part, built, ram);
  ASSERT_TRUE(r.ok) << w.Name() << ": " << r.error;
  // RAM is judged only after the program has reached its end. A run that got lost would leave
  // half-written operands, and the value checks would then hide the real failure; the pc and the
  // listing tell more.
  ASSERT_TRUE(r.reachedStop) << w.Name() << (w.gpsim ? " gpsim" : " own") << " did not reach the end, pc " << r.pc
                             << "\n" << built.listing;
  check(r.ram, w.Name() + (w.gpsim ? " (gpsim)" : " (own)") + " level " + std::to_string(level) + "\n" + built.listing);
}

// The destination is filled with 0x5A bytes unless the caller gives a value, so code that leaves a
// byte of the result unwritten is likely to show up as a wrong value. All four bytes are set,
// whatever the width of the type under test.
std::map<uint16_t, uint8_t> Ram(const Layout& l, uint64_t a, int as, uint64_t b, int bs, uint64_t d = 0x5A5A5A5A) {
  std::map<uint16_t, uint8_t> ram;
  Put(ram, l.a, a, as);
  Put(ram, l.b, b, bs);
  Put(ram, l.d, d, 4);
  return ram;
}

// The shapes differ in where operands and result live: InPlace has the destination as its first
// source too, and ThroughW leaves the result in W for a following move. The enumerators must stay
// at five, from 0 on, because BinaryCases casts a number from 0 to 4 to this type.
enum class Shape { RegReg, InPlace, RegConst, ConstReg, ThroughW };

// One binary op: d := a op b in the shape given, g++ computing the value.
void BinaryCases(OP_CODE op, int count, uint32_t seed, const std::function<uint64_t(uint64_t, uint64_t)>& f) {
  // A fixed seed makes the operands repeatable, so a failing case can be run again with the same
  // values.
  std::mt19937 rng(seed);
  for (int n = 0; n < count; ++n) {
    // Type and shape run through all 30 pairs in 30 cases: n = 13 gives type 1 (TC_SBYTE) and
    // shape 2 (RegConst). A count of 60 therefore meets each pair twice, with new operands.
    const TypeInfo ty = kTypes[n % 6];
    const Shape shape = static_cast<Shape>((n / 6) % 5);
    const uint64_t a = Pick(rng, ty.size), b = Pick(rng, ty.size);
    // The reference is computed in 64 bits and cut to the type afterwards, which gives the wrap of
    // the target: 0 - 1 for a byte ends as 0xFF.
    const uint64_t expected = f(a, b) & SizeMask(ty.size);
    for (const Where& w : PlacesFor(n, 2)) {
      const Layout& l = w.layout;
      const OpsMaker make = [&](const Layout& l) {
        EXPR_RECORD r;
        EXPR_INIT(r);
        const auto A = OPERAND_ADDR_TYPED(l.a, ty.code), B = OPERAND_ADDR_TYPED(l.b, ty.code),
                   D = OPERAND_ADDR_TYPED(l.d, ty.code);
        // Only the bit pattern counts here: the operand 0xFFFFFFFF becomes the constant -1, which
        // has the same 32 bits.
        const auto KA = OPERAND_CONST_TYPED(static_cast<int32_t>(a), ty.code),
                   KB = OPERAND_CONST_TYPED(static_cast<int32_t>(b), ty.code);
        switch (shape) {
          case Shape::RegReg: EMIT_OP(r, op, D, A, B); break;
          case Shape::InPlace:
            // The copy into d comes first so that the op can overwrite its own source while a
            // stays as it was, which is checked after the run.
            EMIT_MOVE(r, D, A);
            EMIT_OP(r, op, D, D, B);
            break;
          case Shape::RegConst: EMIT_OP(r, op, D, A, KB); break;
          case Shape::ConstReg: EMIT_OP(r, op, D, KA, B); break;
          case Shape::ThroughW:
            // W is typed with the full width, though the register holds one byte. The move has to
            // follow directly, so that the generator can still find the upper bytes of a word or
            // dword result.
            EMIT_OP(r, op, OPERAND_W_TYPED(ty.code), A, B);
            EMIT_MOVE(r, D, OPERAND_W_TYPED(ty.code));
            break;
        }
        return OpsOf(r);
      };
      RunCase(w, make, Ram(l, a, ty.size, b, ty.size),
              [&](const std::vector<uint8_t>& ram, const std::string& where) {
                EXPECT_EQ(Get(ram, l.d, ty.size), expected)
                    << "op " << int(op) << " type " << ty.code << " shape " << int(shape) << " a=" << std::hex << a
                    << " b=" << b << " at " << where;
                // The result alone would not reveal code that uses a source register as a work
                // register, so a is compared as well.
                EXPECT_EQ(Get(ram, l.a, ty.size), a & SizeMask(ty.size)) << "source changed at " << where;
              });
    }
  }
}

}  // namespace

// Each call has a seed of its own, so the operators do not all see the same operand pairs.
// Addition and subtraction run 60 cases, as carries and borrows link their bytes; the bitwise ops
// get by with 30.
TEST(CodegenExec, AddSubAndLogicOverEveryWidth) {
  BinaryCases(OP_ADD, 60, 1, [](uint64_t a, uint64_t b) { return a + b; });
  BinaryCases(OP_SUB, 60, 2, [](uint64_t a, uint64_t b) { return a - b; });
  BinaryCases(OP_BIT_AND, 30, 3, [](uint64_t a, uint64_t b) { return a & b; });
  BinaryCases(OP_BIT_OR, 30, 4, [](uint64_t a, uint64_t b) { return a | b; });
  BinaryCases(OP_XOR, 30, 5, [](uint64_t a, uint64_t b) { return a ^ b; });
}

namespace {

// Reads the low bytes of v as a two's complement number. For v = 0x80 and size 1 the mask is 0xFF
// and bit 7 is set, so all bits above are filled and the result is -128; 0x7F stays 127.
int64_t AsSigned(uint64_t v, int size) {
  const uint64_t m = SizeMask(size);
  v &= m;
  return (v >> (8 * size - 1)) & 1 ? static_cast<int64_t>(v | ~m) : static_cast<int64_t>(v);
}

// Gives the number that the bits stand for in the type: 0xFF is -1 for TC_SBYTE and 255 for
// TC_BYTE. int64_t holds the whole range of both dword types, so signed and unsigned operands can
// share one comparison.
int64_t TypedValue(uint64_t v, const TypeInfo& t) { return t.isSigned ? AsSigned(v, t.size) : static_cast<int64_t>(v & SizeMask(t.size)); }

// What a move from type s to type d leaves: truncation, zero or sign extension.
uint64_t Converted(uint64_t v, const TypeInfo& s, const TypeInfo& d, bool moveSe) {
  // The sign is carried on only if both types are signed or the op asks for it. 0x80 from TC_SBYTE
  // gives 0xFF80 in TC_SWORD but 0x0080 in TC_WORD, and 0xFF80 there with MOVE SE. For a move to
  // the same or a smaller width the last mask removes the difference.
  const bool extend = moveSe || (s.isSigned && d.isSigned);
  const uint64_t value = extend ? static_cast<uint64_t>(AsSigned(v, s.size)) : (v & SizeMask(s.size));
  return value & SizeMask(d.size);
}

}  // namespace

TEST(CodegenExec, MovesBetweenWidthsWithSignExtension) {
  std::mt19937 rng(11);
  int n = 0;
  for (const TypeInfo& s : kTypes) {
    for (const TypeInfo& d : kTypes) {
      // n also advances with the form, so the three forms of one type pair run on different pages
      // of the 16F57.
      for (int form = 0; form < 3; ++form, ++n) {
        // form 0: register to register, 1: MOVE SE, 2: through W.
        const uint64_t a = Pick(rng, s.size) | (rng() % 2 ? 0x80ull << (8 * (s.size - 1)) : 0);
        const uint64_t expected = Converted(a, s, d, form == 1);
        for (const Where& w : PlacesFor(n, 3)) {
          const Layout& l = w.layout;
          RunCase(
              w,
              [&](const Layout& l) {
                EXPR_RECORD r;
                EXPR_INIT(r);
                const auto A = OPERAND_ADDR_TYPED(l.a, s.code), D = OPERAND_ADDR_TYPED(l.d, d.code);
                // MOVE SE is an op with one source, hence the empty second one. It extends the
                // sign even when a type is unsigned, which is why Converted is told about form 1.
                if (form == 1) EMIT_OP(r, OP_MOVE_SE, D, A, OPERAND_NONE());
                else if (form == 0) EMIT_MOVE(r, D, A);
                else {
                  // W takes the type of the source, so the change of width and the choice of
                  // extension fall to the second move, out of W.
                  EMIT_MOVE(r, OPERAND_W_TYPED(s.code), A);
                  EMIT_MOVE(r, D, OPERAND_W_TYPED(s.code));
                }
                return OpsOf(r);
              },
              Ram(l, a, s.size, 0, 1), [&](const std::vector<uint8_t>& ram, const std::string& where) {
                EXPECT_EQ(Get(ram, l.d, d.size), expected)
                    << "move " << s.code << " -> " << d.code << " form " << form << " a=" << std::hex << a << " at "
                    << where;
              });
        }
      }
    }
  }
}

TEST(CodegenExec, ConstantsBitsAndComplements) {
  int n = 0;
  for (const TypeInfo& d : kTypes) {
    for (const int64_t k : {0ll, 1ll, -1ll, 0x80ll, 0x1234ll, -300ll, 0x12345678ll}) {
      // The constant is cut to the low bytes of the type: -300 is 0xFFFFFED4, so a byte receives
      // 0xD4 and a word 0xFED4. The complement expected for the byte is 0x2B.
      const uint64_t expected = static_cast<uint64_t>(k) & SizeMask(d.size);
      const uint64_t notExpected = ~static_cast<uint64_t>(k) & SizeMask(d.size);
      for (const Where& w : PlacesFor(n++, 4)) {
        const Layout& l = w.layout;
        RunCase(
            w,
            [&](const Layout& l) {
              EXPR_RECORD r;
              EXPR_INIT(r);
              // The constant keeps the type TC_SDWORD whatever the destination is, so the
              // generator has to drop the upper bytes itself.
              EMIT_MOVE(r, OPERAND_ADDR_TYPED(l.d, d.code), OPERAND_CONST_TYPED(static_cast<int32_t>(k), TC_SDWORD));
              EMIT_MOVE(r, OPERAND_ADDR_TYPED(l.a, d.code), OPERAND_CONST_TYPED(static_cast<int32_t>(k), TC_SDWORD));
              // The complement reads a, which the move before it has just loaded with the
              // constant. A wrong constant move therefore shows in b as well as in a failed check
              // of d.
              EMIT_OP(r, OP_NOT, OPERAND_ADDR_TYPED(l.b, d.code), OPERAND_ADDR_TYPED(l.a, d.code), OPERAND_NONE());
              return OpsOf(r, true);
            },
            Ram(l, 0x5A5A5A5A, 4, 0x5A5A5A5A, 4), [&](const std::vector<uint8_t>& ram, const std::string& where) {
              EXPECT_EQ(Get(ram, l.d, d.size), expected) << "constant " << k << " type " << d.code << " at " << where;
              EXPECT_EQ(Get(ram, l.b, d.size), notExpected) << "not " << k << " type " << d.code << " at " << where;
            });
      }
    }
  }
  // Bits: a constant into a bit, a bit into a byte and a word, bit copies.
  for (int bits = 0; bits < 16; ++bits) {
    // The low two bits of the counter are the constants to store. The next one chooses the byte
    // that b starts with, 0xFF or 0x00, so that bit 5 is both set and cleared from either state.
    const bool a3 = bits & 1, b5 = bits & 2;
    for (const Where& w : PlacesFor(bits, 4)) {
      const Layout& l = w.layout;
      // The operand takes a byte address and holds the bit number in a field of its own.
      // PlacedVariable further down differs: its bit address is byte address times 8 plus bit.
      auto bit = [](uint16_t address, int b) {
        OPERAND_RECORD o = OPERAND_ADDR_TYPED(address, TC_BIT);
        o.bit = static_cast<uint8_t>(b);
        return o;
      };
      RunCase(
          w,
          [&](const Layout& l) {
            EXPR_RECORD r;
            EXPR_INIT(r);
            EMIT_MOVE(r, bit(l.a, 3), OPERAND_CONST_TYPED(a3, TC_BIT));
            EMIT_MOVE(r, bit(l.b, 5), OPERAND_CONST_TYPED(b5, TC_BIT));
            // The bit is widened to a word, so both bytes of d must be written: the result is
            // 0x0001 or 0x0000, with nothing left of the old contents.
            EMIT_MOVE(r, OPERAND_ADDR_TYPED(l.d, TC_WORD), bit(l.a, 3));
            EMIT_OP(r, OP_BIT_BIT, bit(l.d + 2, 6), bit(l.b, 5), OPERAND_NONE());
            EMIT_OP(r, OP_BIT_NBIT, bit(l.d + 3, 1), bit(l.b, 5), OPERAND_NONE());
            return OpsOf(r);
          },
          Ram(l, 0xF7, 1, bits & 4 ? 0xFF : 0x00, 1, 0x00FF0000), [&](const std::vector<uint8_t>& ram, const std::string& where) {
            EXPECT_EQ(ram[l.a] & 8, a3 ? 8 : 0) << where;
            EXPECT_EQ((ram[l.b] >> 5) & 1, b5 ? 1 : 0) << where;
            EXPECT_EQ(Get(ram, l.d, 2), a3 ? 1u : 0u) << where;
            // This byte starts as 0xFF and the next one as 0x00, from 0x00FF0000. Copying a 0 into
            // bit 6 must give 0xBF, and copying its inverse into bit 1 of the next byte gives
            // 0x02, so the check also covers the seven neighbouring bits.
            EXPECT_EQ(ram[l.d + 2], b5 ? 0xFF : 0xBF) << where;
            EXPECT_EQ(ram[l.d + 3], b5 ? 0x00 : 0x02) << where;
          });
    }
  }
}

namespace {

struct RelCase {
  OP_CODE op;
  std::function<bool(int64_t, int64_t)> holds;
};
// Greater-than is left out because the generator does not take OP_GREATER:
// BadInputIsInternalErrorWithTag expects an internal error for it.
const RelCase kRelations[] = {
    {OP_LESS, [](int64_t a, int64_t b) { return a < b; }},
    {OP_LESS_EQUAL, [](int64_t a, int64_t b) { return a <= b; }},
    {OP_EQUAL, [](int64_t a, int64_t b) { return a == b; }},
    {OP_NOT_EQUAL, [](int64_t a, int64_t b) { return a != b; }},
};

}  // namespace

// d := (a REL b) ? 1 : 0 through a compare, a bit test and two branches;
// signed types compare by value, the sign bits deciding first.
TEST(CodegenExec, ComparisonsAndBranches) {
  std::mt19937 rng(21);
  int n = 0;
  for (const TypeInfo& ty : kTypes) {
    for (const RelCase& rel : kRelations) {
      for (int shape = 0; shape < 4; ++shape) {
        for (int rep = 0; rep < 3; ++rep, ++n) {
          uint64_t a = Pick(rng, ty.size), b = Pick(rng, ty.size);
          // The repetitions steer the operands: the first compares equal values. The second, for
          // words and dwords, flips just the lowest or the highest bit, so the answer hangs on one
          // byte; with 0x8000 flipped in a word, signed and unsigned order disagree. The third
          // keeps the two picks.
          if (rep == 0) b = a;
          if (rep == 1 && ty.size > 1) b = a ^ (rng() % 2 ? 1 : (0x80ull << (8 * (ty.size - 1))));
          const bool holds = rel.holds(TypedValue(a, ty), TypedValue(b, ty));
          // Either branch may come first in the code, so the test covers a fall-through into the
          // true label as well as into the false one.
          const bool falseFirst = n % 2;
          for (const Where& w : PlacesFor(n, 3)) {
            const Layout& l = w.layout;
            RunCase(
                w,
                [&](const Layout& l) {
                  EXPR_RECORD r;
                  EXPR_INIT(r);
                  const uint16_t t = NEW_LABEL(), f = NEW_LABEL(), e = NEW_LABEL();
                  const auto A = OPERAND_ADDR_TYPED(l.a, ty.code), B = OPERAND_ADDR_TYPED(l.b, ty.code);
                  // Constants carry the value and not the raw bits: 0x80 becomes -128 for TC_SBYTE
                  // and stays 128 for TC_BYTE.
                  const auto KA = OPERAND_CONST_TYPED(static_cast<int32_t>(TypedValue(a, ty)), ty.code);
                  const auto KB = OPERAND_CONST_TYPED(static_cast<int32_t>(TypedValue(b, ty)), ty.code);
                  OP_CODE op = rel.op;
                  // Only the ordered relations have signed op codes. Equality needs none, since
                  // equal values of one type have equal bits.
                  if (ty.isSigned && op == OP_LESS) op = OP_LESS_SIGNED;
                  if (ty.isSigned && op == OP_LESS_EQUAL) op = OP_LESS_EQUAL_SIGNED;
                  switch (shape) {
                    case 0: EMIT_OP(r, op, OPERAND_NONE(), A, B); break;
                    case 1: EMIT_OP(r, op, OPERAND_NONE(), A, KB); break;
                    case 2: EMIT_OP(r, op, OPERAND_NONE(), KA, B); break;
                    case 3:
                      EMIT_MOVE(r, OPERAND_W_TYPED(ty.code), A);
                      EMIT_OP(r, op, OPERAND_NONE(), OPERAND_W_TYPED(ty.code), B);
                      break;
                  }
                  // The compare has no destination; its outcome is consumed by this op, which must
                  // come right behind it. A compare standing alone is rejected, as the OP_LESS
                  // case among the bad inputs shows. The false label is the first source and the
                  // true label the second.
                  EMIT_OP(r, OP_BIT_TEST, OPERAND_NONE(), OPERAND_LABEL(f), OPERAND_LABEL(t));
                  const uint16_t first = falseFirst ? f : t, second = falseFirst ? t : f;
                  EMIT_LABEL(r, first);
                  // The stored value follows the label and not the position, so d is 1 on the true
                  // path in both layouts.
                  EMIT_MOVE(r, OPERAND_ADDR_TYPED(l.d, TC_BYTE), OPERAND_CONST(first == t ? 1 : 0));
                  EMIT_GOTO(r, e);
                  EMIT_LABEL(r, second);
                  EMIT_MOVE(r, OPERAND_ADDR_TYPED(l.d, TC_BYTE), OPERAND_CONST(second == t ? 1 : 0));
                  EMIT_LABEL(r, e);
                  return OpsOf(r);
                },
                Ram(l, a, ty.size, b, ty.size), [&](const std::vector<uint8_t>& ram, const std::string& where) {
                  EXPECT_EQ(ram[l.d], holds ? 1 : 0) << "rel " << int(rel.op) << " type " << ty.code << " shape "
                                                     << shape << " a=" << std::hex << a << " b=" << b << " at "
                                                     << where;
                });
          }
        }
      }
    }
  }
}

// Increments and decrements of 1, 2 and 4 bytes, direct and post forms;
// the old value of a post form is read back through W.
TEST(CodegenExec, IncrementsAndDecrements) {
  std::mt19937 rng(31);
  int n = 0;
  for (const TypeInfo& ty : {kTypes[0], kTypes[2], kTypes[4]}) {
    for (const OP_CODE op : {OP_INC, OP_DEC, OP_INC_POST, OP_DEC_POST}) {
      for (const uint32_t amount : {1u, 3u, 5u, 200u, 300u}) {
        // An amount above 255 does not fit a byte operand. The skip leaves n alone, so the
        // rotation of places has no gap.
        if (ty.size == 1 && amount > 255) continue;
        // Every third case starts from 0 or from all ones, where a step is most likely to wrap
        // through all bytes. The same n makes PlacesFor add a gpsim run, so these edges are run
        // there too.
        const uint64_t a = n % 3 == 0 ? (rng() % 2 ? 0 : SizeMask(ty.size)) : Pick(rng, ty.size);
        const bool inc = op == OP_INC || op == OP_INC_POST;
        const bool post = op == OP_INC_POST || op == OP_DEC_POST;
        // For a byte, 0xFF + 3 gives 0x02 and 0 - 1 gives 0xFF once the mask has cut the 64-bit
        // result.
        const uint64_t after = (inc ? a + amount : a - amount) & SizeMask(ty.size);
        for (const Where& w : PlacesFor(n++, 3)) {
          const Layout& l = w.layout;
          RunCase(
              w,
              [&](const Layout& l) {
                EXPR_RECORD r;
                EXPR_INIT(r);
                EMIT_OP(r, op, OPERAND_ADDR_TYPED(l.a, ty.code), OPERAND_NONE(),
                        OPERAND_CONST_TYPED(static_cast<int32_t>(amount), amount > 255 ? TC_WORD : TC_BYTE));
                // A post form changes a and leaves the old value in W. The move has to be the next
                // op, before anything else can use W.
                if (post) EMIT_MOVE(r, OPERAND_ADDR_TYPED(l.d, ty.code), OPERAND_W_TYPED(ty.code));
                return OpsOf(r);
              },
              Ram(l, a, ty.size, 0, 1), [&](const std::vector<uint8_t>& ram, const std::string& where) {
                EXPECT_EQ(Get(ram, l.a, ty.size), after) << "op " << int(op) << " amount " << amount << " type "
                                                         << ty.code << " a=" << std::hex << a << " at " << where;
                if (post) {
                  EXPECT_EQ(Get(ram, l.d, ty.size), a) << "old value at " << where;
                }
              });
        }
      }
    }
  }
}

// The four code-generation faults found by running the published
// sequences: each of these runs now gives the value g++ gives.
TEST(CodegenExec, ConfirmedFaultsRunSoundly) {
  const pic12::Part& f505 = *pic12::FindPart("16F505");
  const pic12::Part& f57 = *pic12::FindPart("16F57");
  // 4-byte decrement by 5 of 0x102 (a borrow into every upper byte).
  for (const pic12::Part* part : {&f505, &f57}) {
    // The 16F505 runs in gpsim and the 16F57 in the rig's own simulator, with both operands in
    // bank 0, so bank switching plays no part in the result.
    const Where w{part, part == &f505, Bank0(), 0};
    RunCase(
        w,
        [](const Layout& l) {
          EXPR_RECORD r;
          EXPR_INIT(r);
          // The low byte goes from 0x02 to 0xFD with a borrow, which takes the next byte from 0x01
          // to 0x00; the two upper bytes must stay 0, which gives 0xFD in all.
          EMIT_OP(r, OP_DEC, OPERAND_ADDR_TYPED(l.a, TC_DWORD), OPERAND_NONE(), OPERAND_CONST(5));
          return OpsOf(r);
        },
        Ram(Bank0(), 0x102, 4, 0, 1), [](const std::vector<uint8_t>& ram, const std::string& where) {
          EXPECT_EQ(Get(ram, Bank0().a, 4), uint32_t(0x102) - 5u) << where;
        });
    // 32-bit 5 - x into x with x = 1, and with x = 0x100 (a zero byte under a borrow).
    for (const uint32_t x : {1u, 0x100u, 0u, 0xFFFFFFFFu}) {
      RunCase(
          w,
          [](const Layout& l) {
            EXPR_RECORD r;
            EXPR_INIT(r);
            // Source and destination are the same four bytes, so a byte of x must not be needed
            // again once its result is stored. The expected results are 4 for x = 1, 0xFFFFFF05
            // for 0x100, 5 for 0 and 6 for 0xFFFFFFFF.
            EMIT_OP(r, OP_SUB, OPERAND_ADDR_TYPED(l.a, TC_DWORD), OPERAND_CONST_TYPED(5, TC_DWORD),
                    OPERAND_ADDR_TYPED(l.a, TC_DWORD));
            return OpsOf(r);
          },
          Ram(Bank0(), x, 4, 0, 1), [x](const std::vector<uint8_t>& ram, const std::string& where) {
            EXPECT_EQ(Get(ram, Bank0().a, 4), uint32_t(5u - x)) << "x=" << x << " at " << where;
          });
    }
  }
  // A store through INDF with 8-bit pointers keeps W on a part whose FSR
  // bit 7 reads as 1: W = 5 goes to 0x31 and again (from W) to 0x32.
  for (const bool viaGpsim : {false, true}) {
  const Where w{&f505, viaGpsim, Bank0(), 0};
  RunCase(
      w,
      [](const Layout&) {
        EXPR_RECORD r;
        EXPR_INIT(r);
        EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(0x31));
        EMIT_MOVE(r, OPERAND_W(), OPERAND_CONST(5));
        EMIT_MOVE(r, OPERAND_ADDR(REG_INDF), OPERAND_W());
        EMIT_MOVE(r, OPERAND_ADDR(0x32), OPERAND_W());
        // FSR points to 0x70 for a two-byte store, so the generated code has to reach 0x71 through
        // INDF for the second byte. It must also use the new pointer and not the 0x31 loaded
        // earlier.
        EMIT_MOVE(r, OPERAND_ADDR(REG_FSR), OPERAND_CONST(0x70));
        EMIT_MOVE(r, OPERAND_ADDR_TYPED(REG_INDF, TC_WORD), OPERAND_ADDR_TYPED(Bank0().a, TC_WORD));
        return OpsOf(r, true);
      },
      Ram(Bank0(), 0xBEEF, 2, 0, 1), [](const std::vector<uint8_t>& ram, const std::string& where) {
        EXPECT_EQ(ram[0x31], 5) << where;
        EXPECT_EQ(ram[0x32], 5) << where;
        EXPECT_EQ(Get(ram, 0x70, 2), 0xBEEFu) << where;
      });
  }
  // A computed jump writes PCL, which clears PC bit 8 on this core: a
  // target at page offset 0x100 or above is reached at offset - 0x100.
  // Own simulator and gpsim agree on it, so tables and jump targets must
  // stay in the lower half of a page.
  pic12::ProgramWords words;
  words[0] = 0xC00 | 0x10;  // MOVLW 0x10
  words[1] = 0x022;         // MOVWF PCL -> 0x010, never 0x110
  // A GOTO stands at both possible landing places, 0x010 and 0x110, and each leads to its own
  // endless loop. Reaching 0x20 thus proves that bit 8 was cleared; had it survived, the program
  // would circle at 0x30.
  words[0x10] = 0xA00 | 0x20;
  words[0x110] = 0xA00 | 0x30;
  words[0x20] = 0xA00 | 0x20;
  words[0x30] = 0xA00 | 0x30;
  pic12::RunOptions options = pic12::StopAt(0x20, 1000);
  const pic12::RunResult jump = pic12::RunInGpsim(f505, words, options);
  EXPECT_TRUE(jump.reachedStop) << jump.error << " pc " << jump.pc;
  EXPECT_TRUE(pic12::RunInSimulator(f505, words, options).reachedStop);
}

// Shifts by constant and by a count in a register; right shifts are logical
// for every type.
TEST(CodegenExec, ShiftsByConstantAndVariable) {
  std::mt19937 rng(41);
  int n = 0;
  for (const TypeInfo& ty : kTypes) {
    for (const OP_CODE op : {OP_SHIFT_LEFT, OP_SHIFT_RIGHT}) {
      const int bits = 8 * ty.size;
      // Counts go up by 1 to 9 and by 3 from there: 0 to 9 for a byte, on to 12 and 15 for a word,
      // and up to 33 for a dword. Whole-byte shifts and, for bytes and dwords, counts beyond the
      // width are included.
      for (int count = 0; count <= bits + 1; count += (count < 9 ? 1 : 3)) {
        const int shape = n % 4;  // 0 into another register, 1 in place, 2 through W, 3 count in a register
        // The top byte gets bits 7 and 0 set. A right shift that copied the sign would then show:
        // 0x81 >> 1 must be 0x40 for a signed byte too.
        const uint64_t a = Pick(rng, ty.size) | (0x81ull << (8 * (ty.size - 1)) & SizeMask(ty.size));
        const uint64_t v = a & SizeMask(ty.size);
        // A count of the width or more must leave 0, as every bit has been shifted out.
        const uint64_t expected =
            count >= bits ? 0 : (op == OP_SHIFT_LEFT ? v << count : v >> count) & SizeMask(ty.size);
        for (const Where& w : PlacesFor(n++, 4)) {
          const Layout& l = w.layout;
          RunCase(
              w,
              [&](const Layout& l) {
                EXPR_RECORD r;
                EXPR_INIT(r);
                const auto A = OPERAND_ADDR_TYPED(l.a, ty.code), D = OPERAND_ADDR_TYPED(l.d, ty.code);
                const auto K = OPERAND_CONST(count);
                switch (shape) {
                  case 0: EMIT_OP(r, op, D, A, K); break;
                  case 1:
                    EMIT_MOVE(r, D, A);
                    EMIT_OP(r, op, D, D, K);
                    break;
                  case 2:
                    EMIT_OP(r, op, OPERAND_W_TYPED(ty.code), A, K);
                    EMIT_MOVE(r, D, OPERAND_W_TYPED(ty.code));
                    break;
                  case 3:
                    EMIT_MOVE(r, OPERAND_ADDR(l.b), K);
                    // The same kind of dword shift without this op ends in the internal error with
                    // the tag SHIFT, which BadInputIsInternalErrorWithTag relies on.
                    if (ty.size == 4) EMIT_CGEN(r, 2, 1);
                    EMIT_OP(r, op, D, A, OPERAND_ADDR(l.b));
                    break;
                }
                return OpsOf(r);
              },
              Ram(l, a, ty.size, 0, 1), [&](const std::vector<uint8_t>& ram, const std::string& where) {
                EXPECT_EQ(Get(ram, l.d, ty.size), expected) << "shift " << int(op) << " by " << count << " type "
                                                             << ty.code << " shape " << shape << " a=" << std::hex << a
                                                             << " at " << where;
              });
        }
      }
    }
  }
}

// A call of a function in another page with an argument and a return
// value (by CALL and RETLW, or by jump there and back), a switch on a byte
// and on a word, and a FILL.
TEST(CodegenExec, CallsReturnsSwitchAndFill) {
  int n = 0;
  for (const int calleePage : {0, 1, 3}) {
    for (const uint8_t x : {0u, 1u, 2u, 5u, 7u, 200u}) {
      // Every other call goes by jump: GOTO in, a return jump back.
      const bool byJump = x % 2;
      for (const Where& where : PlacesFor(n++, 2)) {
        Where w = where;
        const int pages = w.part->Pages();
        // A part with fewer pages cannot hold the callee there, so the place is dropped. n has
        // already moved on, and the later cases keep their places.
        if (calleePage >= pages) continue;
        const Layout l = w.layout;
        UseTarget(*w.part);
        const uint16_t param = l.b + 2;
        NewTables();
        const int32_t twice = FunctionSymbol("twice", {{TC_BYTE, param}});
        FunctionRecordAt(2, twice);
        std::vector<FunctionSpec> functions(2);
        {
          // main: d = twice(x) + 1; switch (x) { case 1: d+1 = 10; case 2: 20; case 5: 50; default: 99 }
          EXPR_RECORD r;
          EXPR_INIT(r);
          EMIT_OP(r, OP_FUNCTION, OPERAND_NONE(), OPERAND_NONE(), OPERAND_CONST(twice));
          EMIT_RESULT_IN_W(r, TC_BYTE);  // the argument op: its operand 1 is the value
          // op_count is the index of the op emitted last, so the patch has to come straight after
          // that op; another emit in between would send the argument to the wrong one.
          r.operations[r.op_count].operand1 = OPERAND_ADDR(l.a);
          EMIT_OP(r, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
          // The result of the call is read from the scratch place. For x = 200 the callee returns
          // 400 cut to 0x90, and d becomes 0x91.
          EMIT_OP(r, OP_ADD, OPERAND_ADDR(l.d), OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1), OPERAND_CONST(1));
          const uint16_t c1 = NEW_LABEL(), c2 = NEW_LABEL(), c5 = NEW_LABEL(), def = NEW_LABEL(), end = NEW_LABEL();
          // The loop head has already raised n, so the word switch is used for x = 0, 2 and 7 and
          // the byte switch for x = 1, 5 and 200.
          const bool wide = n % 2;
          EMIT_OP(r, OP_SWITCH, OPERAND_NONE(), wide ? OPERAND_ADDR_TYPED(l.a, TC_WORD) : OPERAND_ADDR(l.a),
                  OPERAND_NONE());
          // For the word form the case values have 1 in the upper byte, matching the byte stored
          // at a + 1 before the run. A switch that compared only low bytes would need more than
          // these cases to be noticed, while one that mixed up the bytes would take the default.
          EMIT_OP(r, OP_CASE, OPERAND_CONST(wide ? 0x101 : 1), OPERAND_LABEL(c1), OPERAND_NONE());
          EMIT_OP(r, OP_CASE, OPERAND_CONST(wide ? 0x102 : 2), OPERAND_LABEL(c2), OPERAND_NONE());
          EMIT_OP(r, OP_CASE, OPERAND_CONST(wide ? 0x105 : 5), OPERAND_LABEL(c5), OPERAND_NONE());
          EMIT_OP(r, OP_DEFAULT, OPERAND_NONE(), OPERAND_LABEL(def), OPERAND_NONE());
          EMIT_LABEL(r, c1);
          EMIT_MOVE(r, OPERAND_ADDR(l.d + 1), OPERAND_CONST(10));
          EMIT_GOTO(r, end);
          EMIT_LABEL(r, c2);
          EMIT_MOVE(r, OPERAND_ADDR(l.d + 1), OPERAND_CONST(20));
          EMIT_GOTO(r, end);
          EMIT_LABEL(r, c5);
          EMIT_MOVE(r, OPERAND_ADDR(l.d + 1), OPERAND_CONST(50));
          EMIT_GOTO(r, end);
          EMIT_LABEL(r, def);
          EMIT_MOVE(r, OPERAND_ADDR(l.d + 1), OPERAND_CONST(99));
          EMIT_LABEL(r, end);
          // Both bounds belong to the range: 0x1C, 0x1D and 0x1E are set to 0x77 beforehand and
          // must all be 0 afterwards.
          EMIT_OP(r, OP_FILL, OPERAND_NONE(), OPERAND_CONST(0x1C), OPERAND_CONST(0x1E));
          functions[0].ops = OpsOf(r, true);
        }
        {
          // twice(p): return p + p.
          EXPR_RECORD r;
          EXPR_INIT(r);
          const uint16_t done = NEW_LABEL();
          // The sum is left in W and OP_RETURN names W as its value, so nothing may come between
          // these two ops.
          EMIT_OP(r, OP_ADD, OPERAND_W(), OPERAND_ADDR(param), OPERAND_ADDR(param));
          EMIT_OP(r, OP_RETURN, OPERAND_W(), OPERAND_LABEL(done), OPERAND_NONE());
          EMIT_LABEL(r, done);
          functions[1].ops = OpsOf(r, true);
          functions[1].page = calleePage;
          functions[1].calledByJump = byJump;
        }
        Built built;
        try {
          built = BuildProgram(functions);
        } catch (const Ecerror& e) {
          // FAIL sits in the test body here and ends the whole test, unlike the one in RunCase,
          // which gives up a single case.
          FAIL() << e.what();
        }
        std::map<uint16_t, uint8_t> ram = Ram(l, x, 1, 0, 1, 0);
        ram[l.a + 1] = 1;  // the word switch sees 0x0100 + x
        ram[0x1C] = ram[0x1D] = ram[0x1E] = 0x77;
        const pic12::RunResult res = w.gpsim ? RunGpsim(*w.part, built, ram) : RunOwn(*w.part, built, ram);
        ASSERT_TRUE(res.reachedStop) << w.Name() << " " << res.error << "\n" << built.listing;
        const int expectedCase = x == 1 ? 10 : x == 2 ? 20 : x == 5 ? 50 : 99;
        EXPECT_EQ(res.ram[l.d], uint8_t(2 * x + 1)) << w.Name() << " page " << calleePage << "\n" << built.listing;
        EXPECT_EQ(res.ram[l.d + 1], expectedCase) << w.Name() << " x=" << int(x) << "\n" << built.listing;
        EXPECT_EQ(res.ram[0x1C] | res.ram[0x1D] | res.ram[0x1E], 0) << w.Name();
        EXPECT_EQ(res.stackOverflows, 0);
        // The check works both ways: a call by jump must leave no CALL in the listing, and an
        // ordinary call must show one. Without it a correct result could come from the wrong way
        // of calling.
        EXPECT_EQ(built.listing.find("CALL") == std::string::npos, byJump) << built.listing;
      }
    }
  }
}

// What the generator cannot handle ends in internal error 36 with its tag.
TEST(CodegenErrors, BadInputIsInternalErrorWithTag) {
  UseTarget(*pic12::FindPart("16F57"));
  // The tag is the start of the expected message; what follows it may vary.
  struct Bad {
    std::function<void(EXPR_RECORD&)> make;
    const char* tag;
  };
  const Bad cases[] = {
      {[](EXPR_RECORD& r) { EMIT_OP(r, OP_MUL, OPERAND_ADDR(0x10), OPERAND_ADDR(0x11), OPERAND_ADDR(0x12)); }, "GENOP SCR="},
      {[](EXPR_RECORD& r) { EMIT_OP(r, OP_GREATER, OPERAND_NONE(), OPERAND_ADDR(0x11), OPERAND_ADDR(0x12)); }, "GENOP SCR="},
      {[](EXPR_RECORD& r) { EMIT_OP(r, OP_LESS, OPERAND_NONE(), OPERAND_ADDR(0x11), OPERAND_ADDR(0x12)); }, "GENOP SCR="},
      {[](EXPR_RECORD& r) { EMIT_OP(r, OP_INC, OPERAND_W(), OPERAND_NONE(), OPERAND_CONST(1)); }, "INCDEC SCR="},
      {[](EXPR_RECORD& r) {
         // A valid operand is built first and only its kind is replaced, so the kind is the one
         // thing the generator can object to.
         OPERAND_RECORD odd = OPERAND_ADDR(0x10);
         odd.kind = OK_STR;
         EMIT_OP(r, OP_NOT, OPERAND_ADDR(0x10), odd, OPERAND_NONE());
       }, "MOVEBAD TYPE=6"},
      {[](EXPR_RECORD& r) {
         EMIT_OP(r, OP_SHIFT_LEFT, OPERAND_ADDR_TYPED(0x10, TC_DWORD), OPERAND_ADDR_TYPED(0x14, TC_DWORD),
                 OPERAND_ADDR(0x18));
       }, "SHIFT SCR="},
      {[](EXPR_RECORD& r) { EMIT_OP(r, OP_MOD, OPERAND_ADDR(0x10), OPERAND_CONST(7), OPERAND_CONST(0)); }, "PR-CODE at 1 SCR="},
      {[](EXPR_RECORD& r) {
         OPERAND_RECORD odd = OPERAND_ADDR(0x10);
         odd.kind = OK_USA;
         EMIT_MOVE(r, OPERAND_ADDR(0x10), odd);
       }, "MOVEBAD TYPE=12"},
  };
  for (const Bad& bad : cases) {
    EXPR_RECORD r;
    EXPR_INIT(r);
    bad.make(r);
    const PR_TYPE ops = OpsOf(r);
    try {
      Build(ops);
      // ADD_FAILURE records the miss and goes on, so one input that is wrongly accepted does not
      // keep the later ones from being tried.
      ADD_FAILURE() << "no error for " << bad.tag;
    } catch (const Ecerror& e) {
      EXPECT_EQ(e.raise_code, 36);
      // rfind with position 0 looks for the tag at the very start of the message only.
      EXPECT_EQ(std::string(e.what()).rfind(bad.tag, 0), 0u) << e.what();
    }
  }
}

// The op list is left as it was, so a function can be generated again
// (placement moves a function and regenerates it) with the same code.
TEST(CodegenDriver, GeneratingTwiceGivesTheSameCode) {
  UseTarget(*pic12::FindPart("16F505"));
  EXPR_RECORD r;
  EXPR_INIT(r);
  EMIT_OP(r, OP_ADD, OPERAND_W(), OPERAND_ADDR(0x10), OPERAND_ADDR(0x11));
  EMIT_MOVE(r, OPERAND_ADDR(0x30), OPERAND_W());
  EMIT_OP(r, OP_EQUAL_ZERO, OPERAND_ADDR(0x30), OPERAND_LABEL(0), OPERAND_LABEL(0));
  EMIT_MOVE(r, OPERAND_ADDR(0x31), OPERAND_CONST(1));
  EMIT_CGEN(r, 255, 0);
  const PR_TYPE ops = OpsOf(r);
  // The copy is taken before the first Build. Comparing words alone would miss a change to the
  // list that happens to give the same code, so the ops are compared byte by byte at the end.
  const PR_TYPE before = ops;
  const Built first = Build(ops);
  const Built second = Build(ops);
  EXPECT_EQ(first.words, second.words);
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(OP_TO_BYTES(ops[i]), OP_TO_BYTES(before[i])) << i;
}

// Operands of every kind the generator resolves (variables, bit variables,
// temporaries, addresses of variables, scratch pseudo-addresses) and the
// remaining ops: ==0, BIT COMP, MOVE PART, machine code.
TEST(CodegenExec, OperandKindsAndRemainingOps) {
  int n = 0;
  for (const char* name : {"16C54", "16F57", "16F505"}) {
    for (const uint8_t probe : {0u, 1u, 0x24u}) {
      const pic12::Part& part = *pic12::FindPart(name);
      // Nine runs alternate between levels 5 and 9, starting with 5. As each part has three probe
      // values, it sees both levels.
      UseTarget(part, n++ % 2 ? 9 : 5);
      NewTables();
      const int32_t word = PlacedVariable("w", TC_WORD, 0x10);
      // A bit variable is placed by bit address: 0x1B * 8 + 4 is bit 4 of register 0x1B, so
      // setting it in a cleared byte gives 0x10.
      const int32_t flag = PlacedVariable("f", TC_BIT, 0x1B * 8 + 4);
      EXPR_RECORD r;
      EXPR_INIT(r);
      const uint16_t isZero = NEW_LABEL(), same = NEW_LABEL(), differ = NEW_LABEL(), done = NEW_LABEL();
      auto bit = [](uint16_t address, int b) {
        OPERAND_RECORD o = OPERAND_ADDR_TYPED(address, TC_BIT);
        o.bit = static_cast<uint8_t>(b);
        return o;
      };
      EMIT_MOVE(r, OPERAND_VAR(word, TC_WORD), OPERAND_CONST_WORD(0x1234));
      EMIT_MOVE(r, OPERAND_VAR(flag, TC_BIT), OPERAND_CONST_BIT(1));
      // Offset 1 within the word is its upper byte, as words are stored low byte first: 0x1234
      // puts 0x34 at 0x10 and 0x12 at 0x11.
      EMIT_MOVE(r, OPERAND_TEMP_TYPED(2, TC_BYTE), OPERAND_VAR_AT(word, 1, TC_BYTE));
      EMIT_MOVE(r, OPERAND_ADDR(0x12), OPERAND_TEMP_TYPED(2, TC_BYTE));
      // This moves the address of the variable and not its contents, so 0x13 receives 0x10.
      EMIT_MOVE(r, OPERAND_ADDR(0x13), OPERAND_VAR_ADDRESS_BYTE(word));
      EMIT_MOVE(r, OPERAND_ADDR(SCRATCH_ADDRESS_0), OPERAND_CONST(9));
      EMIT_MOVE(r, OPERAND_ADDR(0x14), OPERAND_ADDR(SCRATCH_ADDRESS_0));
      EMIT_OP(r, OP_MOVE_PART, OPERAND_ADDR(0x17), OPERAND_ADDR_WORD(0x10), OPERAND_CONST(1001));
      EMIT_OP(r, OP_MOVE_PART, OPERAND_ADDR_WORD(0x18), OPERAND_CONST(0xAB), OPERAND_CONST(0xCD));
      // Two MOVE PART ops make one 32-bit value: (0x12, 0x34, 0x1234 >> 8 ... ) into W, then into 0x1C.
      EMIT_OP(r, OP_MOVE_PART, OPERAND_W_TYPED(TC_DWORD), OPERAND_CONST(0x9A), OPERAND_ADDR(0x10));
      EMIT_OP(r, OP_MOVE_PART, OPERAND_W_TYPED(TC_DWORD), OPERAND_ADDR(0x15), OPERAND_CONST(0x56));
      EMIT_MOVE(r, OPERAND_ADDR_TYPED(0x1C, TC_DWORD), OPERAND_W_TYPED(TC_DWORD));
      // Label 0 means no jump on that side: a probe other than zero runs on into the INCF, and
      // zero jumps over it. Register 0x16 therefore ends as 1 or 0.
      EMIT_OP(r, OP_EQUAL_ZERO, OPERAND_ADDR(0x15), OPERAND_LABEL(0), OPERAND_LABEL(isZero));
      EMIT_MACH_CODE(r, IC_INCF_F, OK_ADDR, 0x16, 0);
      EMIT_LABEL(r, isZero);
      EMIT_OP(r, OP_BIT_COMP, OPERAND_NONE(), bit(0x15, 2), bit(0x15, 5));
      EMIT_OP(r, OP_BIT_TEST, OPERAND_NONE(), OPERAND_LABEL(differ), OPERAND_LABEL(same));
      EMIT_LABEL(r, same);
      EMIT_MOVE(r, OPERAND_ADDR(0x1A), OPERAND_CONST(1));
      EMIT_GOTO(r, done);
      EMIT_LABEL(r, differ);
      EMIT_MOVE(r, OPERAND_ADDR(0x1A), OPERAND_CONST(2));
      EMIT_LABEL(r, done);
      // One statement: temporaries live within the statement that makes them.
      const Built built = Build(OpsOf(r));
      const std::map<uint16_t, uint8_t> ram{{0x1B, 0}, {0x15, probe}, {0x16, 0}, {0x1A, 0}};
      for (const bool viaGpsim : {false, true}) {
        // A part without a gpsim name is run in the rig's own simulator only.
        if (viaGpsim && part.gpsimName.empty()) continue;
        const pic12::RunResult res = viaGpsim ? RunGpsim(part, built, ram) : RunOwn(part, built, ram);
        ASSERT_TRUE(res.reachedStop) << name << " " << res.error << "\n" << built.listing;
        const std::string where = std::string(name) + (viaGpsim ? " gpsim" : " own") + "\n" + built.listing;
        EXPECT_EQ(Get(res.ram, 0x10, 1), 0x34u) << where;
        EXPECT_EQ(res.ram[0x11], 0x12) << where;
        EXPECT_EQ(res.ram[0x1B], 0x10) << where;
        EXPECT_EQ(res.ram[0x12], 0x12) << where;
        EXPECT_EQ(res.ram[0x13], 0x10) << where;
        EXPECT_EQ(res.ram[0x14], 9) << where;
        EXPECT_EQ(res.ram[0x17], 0x12) << where;
        EXPECT_EQ(Get(res.ram, 0x18, 2), 0xABCDu) << where;
        EXPECT_EQ(Get(res.ram, 0x1C, 4), 0x9A340056u | (uint32_t(probe) << 8)) << where;
        EXPECT_EQ(res.ram[0x16], probe ? 1 : 0) << where;
        const bool bitsEqual = ((probe >> 2) & 1) == ((probe >> 5) & 1);
        EXPECT_EQ(res.ram[0x1A], bitsEqual ? 1 : 2) << where;
      }
    }
  }
}

// An inline function is expanded at the call: a value parameter is moved
// into its place, a by-reference parameter is replaced by the argument,
// and labels of the body are fresh for each expansion (called twice).
TEST(CodegenExec, InlineExpansion) {
  for (const char* name : {"16C54", "16F57"}) {
    const pic12::Part& part = *pic12::FindPart(name);
    UseTarget(part);
    const Layout l = Bank0();
    const uint16_t param = 0x1B;
    // body(p, &q): q += 2; if (p == 0) goto out; q += p; out: return p + 1;
    NewTables();
    const int32_t body_symbol = FunctionSymbol("body", {{TC_BYTE, param}, {TC_BYTE, 0, true}});
    // Parameters have the symbol numbers right after their function: the first is body_symbol + 1
    // and q, the second, is body_symbol + 2.
    const int32_t q = body_symbol + 2;
    {
      EXPR_RECORD r;
      EXPR_INIT(r);
      // These are plain numbers and not the result of NEW_LABEL. They exist only inside the stored
      // body, and every expansion has to replace them; otherwise the second call would place the
      // same labels again.
      const uint16_t out = 900, end = 901;
      EMIT_OP(r, OP_INC, OPERAND_VAR(q, TC_BYTE), OPERAND_NONE(), OPERAND_CONST(2));
      EMIT_OP(r, OP_EQUAL_ZERO, OPERAND_ADDR(param), OPERAND_LABEL(0), OPERAND_LABEL(out));
      EMIT_OP(r, OP_ADD, OPERAND_VAR(q, TC_BYTE), OPERAND_VAR(q, TC_BYTE), OPERAND_ADDR(param));
      EMIT_LABEL(r, out);
      EMIT_OP(r, OP_ADD, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1), OPERAND_ADDR(param), OPERAND_CONST(1));
      EMIT_OP(r, OP_RETURN, OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1), OPERAND_LABEL(end), OPERAND_NONE());
      EMIT_LABEL(r, end);
      EMIT_OP(r, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
      PR_TYPE body = OpsOf(r, true);
      body.pop_back();
      FunctionRecordAt(7, body_symbol, FK_INLINE, body);
    }
    EXPR_RECORD r;
    EXPR_INIT(r);
    // The first expansion gets the register a as p and the second the constant 0, so one runs
    // through the body and the other jumps to out. Both pass b as q and add to the same register.
    for (const uint16_t target : {l.d, static_cast<uint16_t>(l.d + 1)}) {
      EMIT_OP(r, OP_FUNCTION, OPERAND_NONE(), OPERAND_NONE(), OPERAND_CONST(body_symbol));
      EMIT_RESULT_IN_W(r, TC_BYTE);
      r.operations[r.op_count].operand1 = target == l.d ? OPERAND_ADDR(l.a) : OPERAND_CONST(0);
      EMIT_RESULT_IN_W(r, TC_BYTE);
      r.operations[r.op_count].operand1 = OPERAND_ADDR(l.b);
      EMIT_OP(r, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
      // Both expansions return through the same scratch place, so each result is saved before the
      // next call overwrites it.
      EMIT_MOVE(r, OPERAND_ADDR(target), OPERAND_ADDR(SCRATCH_ADDRESS_0 + 1));
    }
    Built built;
    try {
      built = Build(OpsOf(r, true));
    } catch (const Ecerror& e) {
      std::string text;
      // The emission buffer counts from 1, so the dump ends with count included. It stands in for
      // the listing, which does not exist when Build has thrown.
      for (int i = 1; i <= EMISSION().count; ++i)
        text += std::to_string(EMISSION().buffer[i].code) + " " + std::to_string(EMISSION().buffer[i].operand) + "\n";
      for (const auto& [label, position] : EMISSION().localLabels) text += "L" + std::to_string(label) + "@" + std::to_string(position) + "\n";
      FAIL() << e.what() << "\n" << text;
    }
    const uint8_t p = 5;
    const pic12::RunResult res = RunOwn(part, built, Ram(l, p, 1, 10, 1));
    ASSERT_TRUE(res.reachedStop) << built.listing;
    EXPECT_EQ(res.ram[l.d], p + 1) << built.listing;
    EXPECT_EQ(res.ram[l.d + 1], 1) << built.listing;
    // With p = 5, b goes from 10 to 12 and 17 in the first expansion and to 19 in the second. A
    // by-reference parameter that worked on a copy would leave b at 10.
    EXPECT_EQ(res.ram[l.b], 10 + 2 + p + 2) << built.listing;  // q += 2; q += p; then again q += 2 (p = 0)
    EXPECT_EQ(CODE_BLOCK_COUNT(), 2);  // one per expansion
  }
}
