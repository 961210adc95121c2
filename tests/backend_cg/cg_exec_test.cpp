// Generated code run in gpsim (16C54, 12F509, 16F505) and in the rig's own
// simulator (16F57, four pages): the RAM afterwards must hold what g++
// computes for the same values with fixed-width types.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>

#include "cg_rig.h"
#include "kx_gen_build.h"
#include "kx_read_diag.h"
#include "pic12_parts.h"

using namespace lusk;
using namespace cgtest;

namespace {

struct TypeInfo {
  TYPE_CODE code;
  int size;
  bool isSigned;
};
const TypeInfo kTypes[] = {{TC_BYTE, 1, false}, {TC_SBYTE, 1, true}, {TC_WORD, 2, false},
                           {TC_SWORD, 2, true}, {TC_DWORD, 4, false}, {TC_SDWORD, 4, true}};

uint64_t Mask(int size) { return size == 8 ? ~0ull : (1ull << (8 * size)) - 1; }


// A value with a bias to the edges of the type.
uint64_t Pick(std::mt19937& rng, int size) {
  static const uint64_t edges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                   0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00FF00FF};
  if (rng() % 3 == 0) return edges[rng() % std::size(edges)] & Mask(size);
  return rng() & Mask(size);
}

// Where a case runs: the part, whether gpsim runs it, the operand places
// and the page of the code.
struct Where {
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
  places.push_back({f57, false, n % 2 ? OtherBanks(*f57) : Bank0(), n % 4});
  if (n % gpsimEvery == 0) {
    const pic12::Part* g = gpsimParts[(n / gpsimEvery) % 3];
    const bool banked = g->bankCount > 1 && n % 2;
    places.push_back({g, true, banked ? OtherBanks(*g) : Bank0(), g->Pages() > 1 ? (n / 2) % 2 : 0});
  }
  return places;
}

using OpsMaker = std::function<PR_TYPE(const Layout&)>;

// Builds and runs the ops; `check` sees the RAM afterwards.
void RunCase(const Where& w, const OpsMaker& make, const std::map<uint16_t, uint8_t>& ram,
             const std::function<void(const std::vector<uint8_t>&, const std::string&)>& check, uint16_t level = 5) {
  UseTarget(*w.part, level);
  Built built;
  try {
    built = Build(make(w.layout), w.page);
  } catch (const Ecerror& e) {
    FAIL() << w.Name() << ": " << e.what();
  }
  const pic12::RunResult r = w.gpsim ? RunGpsim(*w.part, built, ram) : RunOwn(*w.part, built, ram);
  ASSERT_TRUE(r.ok) << w.Name() << ": " << r.error;
  ASSERT_TRUE(r.reachedStop) << w.Name() << (w.gpsim ? " gpsim" : " own") << " did not reach the end, pc " << r.pc
                             << "\n" << built.listing;
  check(r.ram, w.Name() + (w.gpsim ? " (gpsim)" : " (own)") + "\n" + built.listing);
}

std::map<uint16_t, uint8_t> Ram(const Layout& l, uint64_t a, int as, uint64_t b, int bs, uint64_t d = 0x5A5A5A5A) {
  std::map<uint16_t, uint8_t> ram;
  Put(ram, l.a, a, as);
  Put(ram, l.b, b, bs);
  Put(ram, l.d, d, 4);
  return ram;
}

enum class Shape { RegReg, InPlace, RegConst, ConstReg, ThroughW };

// One binary op: d := a op b in the shape given, g++ computing the value.
void BinaryCases(OP_CODE op, int count, uint32_t seed, const std::function<uint64_t(uint64_t, uint64_t)>& f) {
  std::mt19937 rng(seed);
  for (int n = 0; n < count; ++n) {
    const TypeInfo ty = kTypes[n % 6];
    const Shape shape = static_cast<Shape>((n / 6) % 5);
    const uint64_t a = Pick(rng, ty.size), b = Pick(rng, ty.size);
    const uint64_t expected = f(a, b) & Mask(ty.size);
    for (const Where& w : PlacesFor(n, 2)) {
      const Layout& l = w.layout;
      const OpsMaker make = [&](const Layout& l) {
        EXPR_RECORD r;
        EXPR_INIT(r);
        const auto A = OPERAND_ADDR_TYPED(l.a, ty.code), B = OPERAND_ADDR_TYPED(l.b, ty.code),
                   D = OPERAND_ADDR_TYPED(l.d, ty.code);
        const auto KA = OPERAND_CONST_TYPED(static_cast<int32_t>(a), ty.code),
                   KB = OPERAND_CONST_TYPED(static_cast<int32_t>(b), ty.code);
        switch (shape) {
          case Shape::RegReg: EMIT_OP(r, op, D, A, B); break;
          case Shape::InPlace:
            EMIT_MOVE(r, D, A);
            EMIT_OP(r, op, D, D, B);
            break;
          case Shape::RegConst: EMIT_OP(r, op, D, A, KB); break;
          case Shape::ConstReg: EMIT_OP(r, op, D, KA, B); break;
          case Shape::ThroughW:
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
                EXPECT_EQ(Get(ram, l.a, ty.size), a & Mask(ty.size)) << "source changed at " << where;
              });
    }
  }
}

}  // namespace

TEST(CodegenExec, AddSubAndLogicOverEveryWidth) {
  BinaryCases(OP_ADD, 60, 1, [](uint64_t a, uint64_t b) { return a + b; });
  BinaryCases(OP_SUB, 60, 2, [](uint64_t a, uint64_t b) { return a - b; });
  BinaryCases(OP_BIT_AND, 30, 3, [](uint64_t a, uint64_t b) { return a & b; });
  BinaryCases(OP_BIT_OR, 30, 4, [](uint64_t a, uint64_t b) { return a | b; });
  BinaryCases(OP_XOR, 30, 5, [](uint64_t a, uint64_t b) { return a ^ b; });
}
