// User address spaces: definitions and their checks, placing variables in
// a space's ranges, pointer widths and the location codes of space data,
// with declarations read from source through the declarations module.
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_space.h"
#include "func_test_support.h"

using namespace func_test;

namespace {

using Spaces = FunctionTest;

// Each pair names the first and last address, both inside the range, while the record keeps a
// start and a length: 0x20 to 0x2F is stored as start 0x20, length 0x10. A read or write function
// of 0 means the space has none.
ADDRESSMOD_RECORD Ranges(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges, uint16_t read = 0,
                         uint16_t write = 0, uint8_t mode = 3) {
  ADDRESSMOD_RECORD r;
  r.mode = mode, r.read_function = read, r.write_function = write;
  for (auto [start, end] : ranges) r.ranges[r.range_count++] = ADDRESSMOD_RANGE{start, end - start + 1, 0};
  return r;
}

// An access function with n byte parameters.
uint16_t Accessor(const std::string& name, int parameters) {
  // The parameters are added right after the function and carry its entry number as their parent.
  // What comes back is the name id and not the entry, because the access function fields of a
  // space record hold names.
  const uint16_t f = FunctionTest::Function(name);
  for (int k = 0; k < parameters; ++k) ADD_SYMBOL(kNoName, kKindPara, TC_BYTE, f, STATUS_NO_ERROR, 8, 0);
  return ENTRY(f).name;
}

}  // namespace

TEST_F(Spaces, DefinitionsAreChecked) {
  const uint16_t good = Accessor("rd", 3), short_one = Accessor("rd2", 2), wr = Accessor("wr", 3);
  struct Case {
    const char* name;
    ADDRESSMOD_RECORD record;
    uint8_t status;
    const char* detail;
  };
  // Ranges that only touch are refused like overlapping ones: 0x20-0x2F followed by 0x30-0x3F
  // gives 129, while the ranges of "fine" leave 0x200-0x2FF free between them. The rd2 accessor
  // fails for having two parameters instead of three, and "nothing" fails because it is a name
  // without a function.
  const Case cases[] = {
      {"touching", Ranges({{0x20, 0x2F}, {0x30, 0x3F}}, good, wr), 129, ""},
      {"overlapping", Ranges({{0x20, 0x2F}, {0x28, 0x3F}}, good, wr), 129, ""},
      {"readonly_with_write", Ranges({{0, 9}}, good, wr, 0), 128, ""},
      {"writeonly_with_read", Ranges({{0, 9}}, good, 0, 1), 128, ""},
      {"short_read", Ranges({{0, 9}}, short_one, wr), 128, "Invalid READ function"},
      {"bad_write", Ranges({{0, 9}}, good, ADD_ID("nothing")), 128, ""},
      {"fine", Ranges({{0x100, 0x1FF}, {0x300, 0x3FF}}, good, wr), STATUS_NO_ERROR, ""},
  };
  uint16_t count = 0;
  for (const Case& c : cases) {
    uint8_t status = STATUS_NO_ERROR;
    DEFINE_ADDRESSMOD(ADD_ID(c.name), c.record, status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(ADDRESSMOD_COUNT(), ++count) << c.name;  // kept even with an error
    // A refused definition takes up a number but cannot be found by its name, so the count and the
    // look-up are checked separately.
    const bool named = ADDRESSMOD_OF_NAME(FIND_ID(true, c.name), false) != 0;
    EXPECT_EQ(named, c.status == STATUS_NO_ERROR) << c.name;
    if (*c.detail) {
      EXPECT_NE(Reported(status).find(c.detail), std::string::npos) << c.name;
    }
  }
  // "fine" is the last case, so count, 7 by now, is also its number. A case added after it would
  // break the checks from here on. Passing true makes the space found the current one, which the
  // next check confirms.
  EXPECT_EQ(ADDRESSMOD_OF_NAME(FIND_ID(true, "fine"), true), count);
  EXPECT_EQ(CURRENT_ADDRESSMOD(), count);
  CLEAR_CURRENT_ADDRESSMOD();
  EXPECT_TRUE(SET_DEFAULT_ADDRESSMOD(FIND_ID(true, "fine")));
  EXPECT_EQ(DEFAULT_ADDRESSMOD(), count);
  // "rd" is a known name, but of a function and not of a space, so it cannot become the default.
  EXPECT_FALSE(SET_DEFAULT_ADDRESSMOD(FIND_ID(true, "rd")));
  // Starts as true so that the call has to clear it for an ordinary access function.
  bool program_memory = true;
  EXPECT_EQ(ADDRESSMOD_ACCESS_FUNCTION(count, 1, program_memory), good);
  EXPECT_FALSE(program_memory);
  ADDRESSMOD_RECORD back;
  ASSERT_TRUE(GET_ADDRESSMOD_RECORD(count, back));
  EXPECT_EQ(ADDRESSMOD_FROM_BYTES(ADDRESSMOD_TO_BYTES(back).data()).ranges[1].start, 0x300u);
  EXPECT_EQ(ADDRESSMOD_TO_BYTES(back)[9], 2);
  // The start 0x300 is stored low byte first, as 0x00 and then 0x03.
  EXPECT_EQ(ADDRESSMOD_TO_BYTES(back)[24], 0x00);  // range 2 starts at byte 24
  EXPECT_EQ(ADDRESSMOD_TO_BYTES(back)[25], 0x03);
  INIT_SYMBOL_TABLE();
  EXPECT_EQ(ADDRESSMOD_COUNT(), 0);
  EXPECT_EQ(DEFAULT_ADDRESSMOD(), 0);
}

TEST_F(Spaces, WriteFunctionDetail) {
  uint8_t status = STATUS_NO_ERROR;
  // The read function is 0, so the message can only come from the write function, which has one
  // parameter where three are needed.
  DEFINE_ADDRESSMOD(ADD_ID("w"), Ranges({{0, 9}}, 0, Accessor("wr1", 1)), status);
  EXPECT_EQ(status, 128);
  EXPECT_NE(Reported(status).find("Invalid WRITE function"), std::string::npos);
}

TEST_F(Spaces, RamSpacesPlaceVariablesAtFixedAddresses) {
  uint8_t status = STATUS_NO_ERROR;
  // Two ranges of four bytes each and no access functions, so variables get real RAM addresses.
  DEFINE_ADDRESSMOD(ADD_ID("bank"), Ranges({{0x10, 0x13}, {0x18, 0x1B}}), status);
  ASSERT_EQ(status, STATUS_NO_ERROR);
  // The look-up with true has to come before any placing, since the allocation takes no space
  // argument and works in the current space.
  const uint8_t space = ADDRESSMOD_OF_NAME(FIND_ID(true, "bank"), true);
  // Adds a variable to the end of the symbol table and places it at once. Each call has its own
  // status, so the failure of one variable does not show up in the result of another.
  auto place = [&](const std::string& name, TYPE_CODE type) {
    ADD_SYMBOL(ADD_ID(name), kKindVar, type, 0, STATUS_NO_ERROR, TYPE_BITS(type), Attr(kAttrTypeM));
    const uint16_t e = SYMBOL_COUNT();
    uint8_t s = STATUS_NO_ERROR;
    ALLOCATE_IN_ADDRESS_SPACE(e, SYMBOL_BYTES(e), s);
    return std::make_pair(e, s);
  };
  const auto [a, sa] = place("a", TC_WORD);
  const auto [b, sb] = place("b", TC_WORD);
  const auto [c, sc] = place("c", TC_DWORD);
  // The words fill 0x10-0x13 and the first double word fills 0x18-0x1B, so nothing is left for
  // this one and it gets status 63.
  const auto [d, sd] = place("d", TC_DWORD);
  EXPECT_EQ(sa, STATUS_NO_ERROR);
  EXPECT_EQ(ENTRY(a).location, 0x10);
  EXPECT_EQ(ENTRY(b).location, 0x12);
  EXPECT_EQ(ENTRY(c).location, 0x18);  // the first range is full
  EXPECT_EQ(sd, 63);
  // A variable with a fixed address trades kAttrTypeM for kAttrAll. In a space with access
  // functions it keeps kAttrTypeM, as the next test shows.
  EXPECT_FALSE(ENTRY(a).attributes & Attr(kAttrTypeM));
  EXPECT_TRUE(ENTRY(a).attributes & Attr(kAttrAll));
  EXPECT_EQ(EXTRA(a).address_space, space);
  (void)sb, (void)sc, (void)d;
}

TEST_F(Spaces, AccessFunctionSpacesAndPointers) {
  const uint16_t rd = Accessor("rd", 3), wr = Accessor("wr", 3);
  uint8_t status = STATUS_NO_ERROR;
  // Takes number 1, so that "ext" becomes 2 and "prog" 3. The literal space numbers below depend
  // on this order of definitions.
  DEFINE_ADDRESSMOD(ADD_ID("first"), Ranges({{0, 0xFF}}, rd, wr), status);
  DEFINE_ADDRESSMOD(ADD_ID("ext"), Ranges({{0, 0xFFFF}}, rd, wr), status);
  // These two names are accepted although this test declares no functions for them, and they mark
  // the space as program memory. It needs no ranges, as its addresses come from the ROM allocator.
  DEFINE_ADDRESSMOD(ADD_ID("prog"), Ranges({}, ADD_ID("read_program_memory"), ADD_ID("Write_Program_Memory")), status);
  ASSERT_EQ(status, STATUS_NO_ERROR);
  ADDRESSMOD_OF_NAME(FIND_ID(true, "ext"), true);
  ADD_SYMBOL(ADD_ID("x"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, Attr(kAttrTypeM));
  const uint16_t x = SYMBOL_COUNT();
  // Takes five bytes whatever the type of x, so that y starts at offset 5 and not at 0.
  ALLOCATE_IN_ADDRESS_SPACE(x, 5, status);
  ADD_SYMBOL(ADD_ID("y"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, Attr(kAttrTypeM));
  const uint16_t y = SYMBOL_COUNT();
  ALLOCATE_IN_ADDRESS_SPACE(y, 1, status);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_TRUE(ENTRY(y).attributes & Attr(kAttrTypeM));  // reached through its functions
  // The location code has the space number in the top byte and the offset below it: space 2 and
  // offset 5 give 0x02000005.
  EXPECT_EQ(ADDRESS_SPACE_LOCATION(y), (2u << 24) | 5u);
  bool program_memory = false;
  ADDRESSMOD_ACCESS_FUNCTION(3, 2, program_memory);
  EXPECT_TRUE(program_memory);
  EXPECT_EQ(POINTER_TYPE_FOR_SPACE(3, false), TC_WORD);  // 12-bit parts have little ROM
  EXPECT_EQ(POINTER_TYPE_FOR_SPACE(2, false), TC_BYTE);
  ADDRESSMOD_OF_NAME(FIND_ID(true, "prog"), true);
  ADD_SYMBOL(ADD_ID("table"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, Attr(kAttrTypeM));
  ALLOCATE_IN_ADDRESS_SPACE(SYMBOL_COUNT(), 4, status);
  EXPECT_EQ(status, 63);  // no ROM block without the ROM segments
  // The failed try left 63 here, which has to go before the second try is judged.
  status = STATUS_NO_ERROR;
  // Stands in for the ROM allocator with a fixed block address. The hook is shared state, so it is
  // taken out again right after the call, before a check can end the test.
  DeclarationHooks().allocate_rom_block = [](uint32_t) { return uint32_t(0x1F0); };
  ALLOCATE_IN_ADDRESS_SPACE(SYMBOL_COUNT(), 4, status);
  DeclarationHooks().allocate_rom_block = nullptr;
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(ENTRY(SYMBOL_COUNT()).location, 0x1F0);
  // The first request adds a type entry at the end of the symbol table, and the same request later
  // gives that entry back instead of a second one.
  const uint16_t pointer_type = MAKE_SPACE_POINTER_TYPE(FIND_ID(true, "ext"), TC_WORD);
  EXPECT_EQ(pointer_type, SYMBOL_COUNT());
  EXPECT_EQ(ENTRY(pointer_type).kind, kKindType);
  EXPECT_EQ(EXTRA(pointer_type).address_space, 2);
  EXPECT_EQ(MAKE_SPACE_POINTER_TYPE(FIND_ID(true, "ext"), TC_WORD), pointer_type);  // found again
}

TEST_F(Spaces, DeclarationsInASpaceFromSource) {
  const HeadRun run = ReadHeads("int rd(int a, int b, int c) { }\n");
  ASSERT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_ADDRESSMOD(ADD_ID("ram2"), Ranges({{0x30, 0x31}}), status);
  ASSERT_EQ(status, STATUS_NO_ERROR);
  // A second definition of the name is a redeclaration.
  DEFINE_ADDRESSMOD(ADD_ID("ram2"), Ranges({{0x40, 0x41}}), status);
  EXPECT_EQ(status, 25);
  // The refused second definition is counted too, so one usable space gives a count of 2.
  EXPECT_EQ(ADDRESSMOD_COUNT(), 2);
}
