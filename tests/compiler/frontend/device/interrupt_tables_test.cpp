// The interrupt tables of every family, the priority order and the handler
// table.
#include <gtest/gtest.h>

#include "kx_int_tables.h"

using namespace kx;

namespace {

// Packs interrupt numbers into a bit set, number n at bit n % 8 of byte n / 8. AllOf({6, 7}) sets
// the two top bits of byte 0, giving 0xC0.
InterruptSet AllOf(std::initializer_list<unsigned> numbers) {
  InterruptSet set{};
  for (unsigned n : numbers) set[n / 8] = uint8_t(set[n / 8] | (1u << (n % 8)));
  return set;
}

// A part that has every interrupt, so that a failed lookup can't be blamed on the set.
InterruptSet Everything() {
  InterruptSet set;
  set.fill(0xFF);
  return set;
}

}  // namespace

TEST(InterruptTables, ListSizesPerFamily) {
  const std::pair<char, size_t> sizes[] = {{'S', 16}, {'M', 48}, {'E', 27}, {'H', 65}, {'U', 15}, {'D', 179}, {'B', 0}};
  for (auto [family, size] : sizes) EXPECT_EQ(FamilyInterrupts(family).size(), size) << family;
}

TEST(InterruptTables, NamesWithTheirBitsOnePartOfEachFamily) {
  struct Case {
    char family;
    unsigned n;
    const char* text;
  };
  // The text is the name, three spaces, then flag/enable and for 'H' also priority, each as
  // hexadecimal register and bit. 'M' has 48 entries, so number 49 is one past the end and must
  // give an empty text.
  const Case cases[] = {
      {'S', 10, "RTCC"},
      {'M', 1, "RTCC   0B.2/0B.5"},
      {'M', 26, "EEPROM   88.4/0B.6"},
      {'E', 4, "TIMER1   11.0/91.0"},
      {'H', 1, "RTCC   FF2.2/FF2.5/FF1.2"},
      {'H', 6, "EXT   FF2.1/FF2.4/00.0"},
      {'U', 15, "UART   08.7/09.7"},
      {'D', 1, "OSCFAIL   t1"},
      {'D', 6, "EXT0   v0"},
      {'D', 179, "LVD   v72"},
      {'M', 49, ""},
      {'B', 1, ""},
  };
  // One object goes through all the families in turn, so each INIT_INTERRUPT_TABLES must fully
  // replace the family before it.
  InterruptTables t;
  for (const Case& c : cases) {
    t.INIT_INTERRUPT_TABLES(c.family);
    EXPECT_EQ(t.INTERRUPT_NAME(c.n), c.text) << c.family << c.n;
  }
  t.INIT_INTERRUPT_TABLES('M');
  // The same bit the name prints as 0B.2, here as a number: 11 * 8 + 2 = 90.
  EXPECT_EQ(t.INTERRUPT_FLAG_BIT(1), 0x0B * 8 + 2);
  t.INIT_INTERRUPT_TABLES('S');
  // The 'S' family answers 0 for an interrupt without a flag bit.
  EXPECT_EQ(t.INTERRUPT_FLAG_BIT(1), 0);
}

TEST(InterruptTables, LookupHonoursThePartsSet) {
  InterruptTables t;
  t.INIT_INTERRUPT_TABLES('M');
  // In this family "AD" names entries 5, 6 and 7. The lowest one that is in the part's set wins,
  // so {6, 7} gives 6 and {5, 7} gives 5.
  EXPECT_EQ(t.FIND_INTERRUPT("AD", AllOf({6, 7})), 6);
  EXPECT_EQ(t.FIND_INTERRUPT("AD", AllOf({5, 7})), 5);
  EXPECT_EQ(t.FIND_INTERRUPT("AD", AllOf({7})), 7);
  EXPECT_EQ(t.FIND_INTERRUPT("AD", AllOf({1})), kNoInterrupt);
  // Names are matched by case, even when every interrupt is available.
  EXPECT_EQ(t.FIND_INTERRUPT("ad", Everything()), kNoInterrupt);
  t.INIT_INTERRUPT_TABLES('B');
  EXPECT_EQ(t.FIND_INTERRUPT("RTCC", Everything()), kNoInterrupt);
  EXPECT_EQ(t.INTERRUPT_NAME(1), "");
}

TEST(InterruptTables, PriorityOrder) {
  InterruptTables a, b;
  a.INIT_INTERRUPT_TABLES('M');
  b.INIT_INTERRUPT_TABLES('M');
  // The "INT_" prefix and blanks around names are optional: this list must give the same order as
  // the plain "RDA,TBE" given to b below.
  EXPECT_EQ(a.SET_INTERRUPT_PRIORITY("INT_RDA, INT_TBE", Everything()), "");
  EXPECT_EQ(b.SET_INTERRUPT_PRIORITY("\tRDA,tbe_x", Everything()), "Invalid interrupt: tbe_x");
  EXPECT_EQ(b.SET_INTERRUPT_PRIORITY("rda,TBE", Everything()), "Invalid interrupt: rda");
  // The two rejected lists may have left something behind in b, so it starts afresh before its
  // order is compared with a's.
  b.INIT_INTERRUPT_TABLES('M');
  EXPECT_EQ(b.SET_INTERRUPT_PRIORITY("RDA,TBE", Everything()), "");
  for (unsigned slot = 1; slot <= 255; ++slot) ASSERT_EQ(a.PriorityAt(slot), b.PriorityAt(slot)) << slot;
  // Listed interrupts come first, here 10 and 9, and the others follow by number. Slots 3 to 10
  // then hold 1 to 8, and slot 11 holds 11 because 9 and 10 are already placed.
  EXPECT_EQ(a.PriorityAt(1), 10);
  EXPECT_EQ(a.PriorityAt(2), 9);
  EXPECT_EQ(a.PriorityAt(3), 1);
  EXPECT_EQ(a.PriorityAt(11), 11);
  // A name may stand in the list once; its second appearance is reported like an unknown name.
  EXPECT_EQ(a.SET_INTERRUPT_PRIORITY("RDA,RDA", Everything()), "Invalid interrupt: RDA");
  EXPECT_EQ(a.SET_INTERRUPT_PRIORITY(" \t ", Everything()), "No interrupts listed");
}

TEST(InterruptTables, HandlersAndOptions) {
  InterruptTables t;
  t.INIT_INTERRUPT_TABLES('M');
  EXPECT_FALSE(t.ANY_INTERRUPT_HANDLER(true, true, true));
  t.SET_INTERRUPT_HANDLER(kIntDefault, 40);
  t.SET_INTERRUPT_HANDLER(3, 41);
  // Function 41 now serves two interrupts. The reverse lookup below answers with the higher
  // number, 9.
  t.SET_INTERRUPT_HANDLER(9, 41);
  EXPECT_TRUE(t.ANY_INTERRUPT_HANDLER(true, false, false));
  EXPECT_FALSE(t.ANY_INTERRUPT_HANDLER(false, true, false));
  EXPECT_TRUE(t.ANY_INTERRUPT_HANDLER(false, false, true));
  EXPECT_EQ(t.INTERRUPT_OF_FUNCTION(40), kIntDefault);
  EXPECT_EQ(t.INTERRUPT_OF_FUNCTION(41), 9);
  EXPECT_EQ(t.INTERRUPT_OF_FUNCTION(99), kNotAHandler);
  // 0 marks an interrupt without a handler, so it must not match the many empty entries.
  EXPECT_EQ(t.INTERRUPT_OF_FUNCTION(0), kNotAHandler);
  EXPECT_TRUE(t.INTERRUPT_HAS_HANDLER(3));
  EXPECT_FALSE(t.INTERRUPT_HAS_HANDLER(4));
  t.SET_INTERRUPT_OPTIONS(kIntDefault, 5);
  t.SET_INTERRUPT_OPTIONS(3, 7);
  t.SET_INTERRUPT_HANDLER(300, 1);  // out of range: ignored
  t.INIT_INTERRUPT_TABLES('M');
  EXPECT_EQ(t.INTERRUPT_HANDLER(3), 0);
  // 0xFFFF reads back the value that was stored under kIntDefault. The handlers, by contrast, were
  // cleared by the same reset.
  EXPECT_EQ(t.INTERRUPT_OPTIONS(0xFFFF), 5);  // options survive the reset
  EXPECT_EQ(t.INTERRUPT_OPTIONS(3), 7);
  EXPECT_EQ(t.INTERRUPT_OPTIONS(0), 0);
}
