// The symbol table's searches go through an index; random sequences of
// declarations, scopes, blocks, hidden names, dropped and committed entries
// and direct writes must leave every search answering what a plain scan of
// the whole table answers (the scans below follow the table's rules word
// for word).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "device_test_support.h"
#include "frontend/kx_ids_index.h"

using namespace lusk;
using namespace device_test;

namespace {

// The test shared by both passes of ScanFindSymbol. A hidden entry never matches; constants and
// parameters may match under any parent when constants_too is set.
bool Matches(uint32_t n, uint16_t name, uint16_t parent, bool constants_too) {
  const IDS_ENTRY& e = ENTRY(n);
  if (e.name != name || (e.attributes & Attr(kAttrInvis))) return false;
  return e.parent == parent || (constants_too && (e.kind == kKindCons || e.kind == kKindPara));
}

// Looks from the newest entry down, so an inner declaration wins over an older one. The first pass
// takes the current scope and ignores the 0x4000 mark; a name of a closed block carries 0x8000,
// which is not masked, and so stays out.
uint16_t ScanFindSymbol(uint16_t name, bool visible, uint16_t parent, bool constants_too) {
  const uint16_t scope = CURRENT_SCOPE();
  uint16_t found = 0;
  for (uint32_t n = SYMBOL_COUNT(); n >= 32 && found == 0; --n)
    if (Matches(n, name, parent, constants_too) && (ENTRY(n).scope & ~0x4000u) == scope) found = uint16_t(n);
  // A search for a colliding declaration accepts only a name of the same block level. Labels are
  // exempt, since they belong to the function as a whole.
  if (found && !visible && EXTRA(found).block_level != uint8_t(BLOCK_LEVEL()) && ENTRY(found).kind != kKindLabe)
    found = 0;
  // The second pass adds entries of scope 0xFFFF and, for a visible search, the globals. A
  // collision search inside a block skips it and ends with 0.
  if (!found && (visible || BLOCK_LEVEL() == 0))
    for (uint32_t n = SYMBOL_COUNT(); n >= 32 && found == 0; --n) {
      const uint16_t s = ENTRY(n).scope;
      if (Matches(n, name, parent, constants_too) && (s == scope || s == 0xFFFF || (visible && s == 0)))
        found = uint16_t(n);
    }
  return found;
}

// Runs from the oldest entry up, the opposite of ScanFindSymbol, and compares the scope exactly,
// without masking the 0x4000 mark.
uint16_t ScanFindTag(uint16_t name, bool global_too) {
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n) {
    const IDS_ENTRY& e = ENTRY(n);
    if (e.name == name && !(e.attributes & Attr(kAttrInvis)) &&
        (e.scope == CURRENT_SCOPE() || (global_too && e.scope == 0)))
      return uint16_t(n);
  }
  return 0;
}

// Hidden functions and those of any scope are listed too. The numbers rise, and Compare checks the
// order as well as the contents.
std::vector<uint16_t> ScanFunctionsNamed(uint16_t name) {
  std::vector<uint16_t> list;
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n)
    if (ENTRY(n).kind == kKindProc && ENTRY(n).name == name) list.push_back(uint16_t(n));
  return list;
}

bool ScanUndefinedLabels() {
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n)
    if (ENTRY(n).kind == kKindLabe && ENTRY(n).entries == 0) return true;
  return false;
}

// The mask 0x3FFF drops both scope marks, so locals of closed blocks still count. Single bits are
// added as they are and anything larger is rounded up to whole bytes: 1 bit and 10 bits make 1 +
// 16 = 17 bits, which is 3 bytes.
uint16_t ScanLocalsSize() {
  uint16_t sum = 0;
  const uint32_t excluded = Attr(kAttrStatic) | Attr(kAttrConst) | Attr(kAttrAll) | Attr(kAttrAl);
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n) {
    const IDS_ENTRY& e = ENTRY(n);
    if (e.kind != kKindVar || (e.scope & 0x3FFF) != CURRENT_SCOPE() || (e.attributes & excluded)) continue;
    const uint32_t bits = SYMBOL_BITS(n);
    sum = uint16_t(sum + (bits < 2 ? bits : (bits + 7) / 8 * 8));
  }
  return uint16_t((sum + 7) / 8);
}

// Parameters are tied to their function by parent, not by scope, and each is rounded up to whole
// bytes on its own.
uint16_t ScanParametersSize() {
  uint16_t sum = 0;
  for (uint32_t n = kFirstEntry; n <= SYMBOL_COUNT(); ++n)
    if (ENTRY(n).kind == kKindPara && ENTRY(n).parent == CURRENT_SCOPE())
      sum = uint16_t(sum + (SYMBOL_BITS(n) + 7) / 8);
  return sum;
}

// One random run: a few thousand steps, each a change to the table or a
// search compared with its scan.
class RandomRun {
 public:
  // Six names for thousands of declarations make duplicates and shadowing frequent. kNoName joins
  // them so that anonymous entries are searched for too.
  explicit RandomRun(unsigned seed) : random_(seed) {
    for (const char* name : {"a", "b", "count", "sum", "f", "s"}) names_.push_back(ADD_ID(name));
    names_.push_back(kNoName);
  }

  void Step() {
    // Three of the twelve numbers declare and the last two compare, so several changes usually
    // pile up between two comparisons.
    switch (Pick(12)) {
      case 0: case 1: case 2: Declare(); break;
      case 3: SET_CURRENT_SCOPE(Pick(4) == 0 ? 0 : AnyEntry()); break;
      case 4: Block(); break;
      // Hiding happens about once in 96 steps; much more often and few entries would be left for
      // the searches to find.
      case 5: if (Pick(8) == 0) HIDE_GLOBALS(AnyEntry(), AnyEntry()); break;
      // Drops up to five entries. The limit of 40 leaves at least 36, so AnyEntry keeps a range to
      // choose from.
      case 6: if (Pick(10) == 0 && SYMBOL_COUNT() > 40) DROP_NEW_ENTRIES(uint16_t(SYMBOL_COUNT() - Pick(6))); break;
      case 7: Temporaries(); break;
      case 8: Rewrite(); break;
      case 9: DefineOrUseLabel(); break;
      default: Compare(); break;
    }
  }

  // The arguments are drawn once and handed to both sides, and nothing changes the table between a
  // search and its scan.
  void Compare() {
    const uint16_t name = AnyName();
    const bool visible = Pick(2), constants_too = Pick(2);
    const uint16_t parent = AnyParent();
    ASSERT_EQ(FIND_SYMBOL(name, visible, parent, constants_too), ScanFindSymbol(name, visible, parent, constants_too))
        << "name " << name << " visible " << visible << " parent " << parent << " constants " << constants_too;
    const bool global_too = Pick(2);
    ASSERT_EQ(FIND_TAG_IN_SCOPE(name, global_too), ScanFindTag(name, global_too));
    std::vector<uint16_t> functions;
    FIND_FUNCTIONS_NAMED(name, functions);
    ASSERT_EQ(functions, ScanFunctionsNamed(name));
    ASSERT_EQ(FIND_UNDEFINED_LABELS(), ScanUndefinedLabels());
    ASSERT_EQ(LOCAL_VARIABLES_SIZE(), ScanLocalsSize());
    ASSERT_EQ(PARAMETERS_SIZE(), ScanParametersSize());
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, because n - 1 is unsigned and would wrap for 0.
  uint16_t Pick(unsigned n) { return uint16_t(std::uniform_int_distribution<unsigned>(0, n - 1)(random_)); }
  uint16_t AnyName() { return names_[Pick(unsigned(names_.size()))]; }
  // Covers 32 up to the newest entry, SYMBOL_COUNT() - 31 numbers in all.
  uint16_t AnyEntry() { return uint16_t(32 + Pick(SYMBOL_COUNT() - 31u)); }
  uint16_t AnyParent() {
    const uint16_t choice = Pick(4);
    return choice == 0 ? 0xFFFF : choice == 1 ? AnyEntry() : choice == 2 ? CURRENT_SCOPE() : 0;
  }

  void Declare() {
    static const uint8_t kKinds[] = {kKindVar, kKindVar, kKindPara, kKindCons, kKindProc,
                                     kKindElem, kKindType, kKindStru, kKindSubs};
    const uint32_t attributes = (Pick(10) == 0 ? Attr(kAttrInvis) : 0) | (Pick(6) == 0 ? Attr(kAttrStatic) : 0);
    const uint8_t kind = kKinds[Pick(sizeof kKinds)];
    // A parameter gets the current scope as its parent, otherwise PARAMETERS_SIZE would seldom
    // have anything to add up.
    const uint16_t parent = kind == kKindPara ? CURRENT_SCOPE() : AnyParent();
    ADD_SYMBOL(AnyName(), kind, 8, parent, STATUS_NO_ERROR, 1u + Pick(24), attributes);
  }

  void Block() {
    // Blocks close in the reverse order of opening. More than four open ones force a closing, so
    // the nesting stays at five or fewer.
    if (!marks_.empty() && (Pick(2) == 0 || marks_.size() > 4)) {
      BLOCK_SCOPE(false, marks_.back());
      marks_.pop_back();
    } else {
      // The mark needs its place in the list before the call, which works on that element, and the
      // same element is passed back on closing.
      marks_.push_back(0);
      BLOCK_SCOPE(true, marks_.back());
    }
  }

  void Temporaries() {
    ENTER_DECLARATION();
    for (uint16_t k = Pick(3); k > 0; --k) {
      // A copy, so that renaming it leaves the entry it was taken from alone.
      IDS_ENTRY entry = ENTRY(AnyEntry());
      entry.name = AnyName();
      ADD_TEMPORARY_ENTRY(entry);
    }
    LEAVE_DECLARATION();
  }

  // What the function heads, RAM allocation and imports do to entries in use.
  void Rewrite() {
    const uint16_t e = AnyEntry();
    IDS_ENTRY& entry = ENTRY(e);
    switch (Pick(4)) {
      case 0: entry.name = AnyName(); break;
      // Keeps the number of the current scope and sets or clears the 0x4000 mark at random, as
      // both forms must be found by the search.
      case 1: entry.scope = uint16_t((CURRENT_SCOPE() & 0x3FFF) | (Pick(2) ? 0x4000 : 0)); break;
      case 2: entry.parent = AnyParent(); break;
      default: entry = ENTRY(AnyEntry()); break;
    }
    // A write through the reference goes past the index. Without this call the entry would stay
    // filed under its old values.
    ReindexSymbol(e);
  }

  void DefineOrUseLabel() {
    uint16_t name = AnyName(), other = 0;
    uint8_t status = STATUS_NO_ERROR;
    // The call may change the name it is given, hence the local copy. An anonymous label would
    // make no sense, so kNoName is skipped.
    if (name != kNoName) LOOKUP_OR_DEFINE_LABEL(Pick(2), name, other, status);
  }

  std::mt19937 random_;
  std::vector<uint16_t> names_;
  std::vector<uint16_t> marks_;
};

class SymbolIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    Compile("#device PIC16F57 *=8\n");
  }
};

}  // namespace

TEST_F(SymbolIndexTest, SearchesAgreeWithScansOverRandomSequences) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Every seed starts from an empty table; otherwise a failure would depend on the runs before
    // it.
    INIT_SYMBOL_TABLE();
    RandomRun run(seed);
    for (int step = 0; step < 2000; ++step) {
      run.Step();
      // A failed ASSERT inside Compare leaves that method only, so the loop has to ask here, and
      // it names the seed and step to repeat.
      ASSERT_FALSE(HasFatalFailure()) << "seed " << seed << " step " << step;
    }
  }
}

// The table of lists by value grows many times over a large program's
// names: values that share their low or high bits, made in mixed order,
// keep their own lists through every growth, and values never made have
// none.
TEST(ListsByValueTest, ListsSurviveGrowthAndStayApart) {
  ListsByValue table;
  std::vector<uint32_t> values;
  // Odd n give values whose low 16 bits are all zero, even n values whose low ten bits are all 7.
  // Indexing by low bits alone would put each half in one place.
  for (uint32_t n = 0; n < 3000; ++n) values.push_back(n % 2 ? n << 16 : n * 1024u + 7u);
  // The two ends of the range are ordinary values, so the table can't use either as its sign for
  // an unused place.
  values.push_back(0);
  values.push_back(UINT32_MAX);
  std::shuffle(values.begin(), values.end(), std::mt19937(5));
  for (size_t i = 0; i < values.size(); ++i) {
    table.Make(values[i]).push_back(uint16_t(i));
    // Asks again for a value made earlier, often before a growth, and must get its existing list.
    // List i thus collects i, 2i and 2i + 1: list 5 holds 5, 10 and 11, and list 0 holds 0 twice
    // and 1.
    table.Make(values[i / 2]).push_back(uint16_t(i));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const std::vector<uint16_t>* list = table.Find(values[i]);
    ASSERT_NE(list, nullptr) << values[i];
    std::vector<uint16_t> expected{uint16_t(i)};
    for (size_t j : {2 * i, 2 * i + 1})
      if (j < values.size()) expected.push_back(uint16_t(j));
    std::sort(expected.begin(), expected.end());
    std::vector<uint16_t> got = *list;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << values[i];
  }
  // Near misses of both patterns: 2 << 16 would need an even n in the odd half, and 1024 + 8 is
  // one beside the ending 7.
  for (uint32_t absent : {1u, 2u << 16, 1024u + 8u}) EXPECT_EQ(table.Find(absent), nullptr) << absent;
  table.Clear();
  EXPECT_EQ(table.Find(values[0]), nullptr);
  // A cleared table must be usable again, and the list made now starts without the old numbers.
  table.Make(values[0]).push_back(9);
  EXPECT_EQ(*table.Find(values[0]), std::vector<uint16_t>{9});
}
