// The Stack window's entries on the fake driver and a scripted watch
// library: lines of the library's output, its failures, driver refusals and
// the double click that opens an entry's function.
#include <gtest/gtest.h>

#include "run_fixture.h"
#include "kx_chipr.h"
#include "stack_view.h"

namespace {

uint16_t stackStatus = 1;
std::string stackText;
uint32_t stackCount = 0, stackFirst = 0;
std::vector<uint32_t> stackEntries, codeAddresses;

uint16_t Interpret(uint32_t pc, uint32_t count, const uint32_t* stack, char* output, uint32_t size, TReadRamCallback,
                   void*) {
  stackCount = count;
  stackFirst = count ? stack[0] : pc;
  stackEntries.assign(stack, stack + count);
  codeAddresses.push_back(pc);
  std::snprintf(output, size, "%s", stackText.c_str());
  return stackStatus;
}

uint16_t FunctionAddress(const char* name, uint32_t* address) {
  for (const dbgtest::Function& f : dbgtest::kFunctions)
    if (std::string(name) == f.name) {
      *address = f.start;
      return 1;
    }
  return 4;
}

class StackView : public dbgtest::RunFixture {
 protected:
  // Halted on a part of `family` (the byte stack's unless said).
  void Halted(const std::string& answers, uint8_t family = kx::kFamily14Bit) {
    HaltedAt(0x21, answers);
    session->family = family;
    session->GetWatchProxy()->VIXWATCH_INTERPRET_STACK2 = Interpret;
    session->GetWatchProxy()->VIXWATCH_GET_FUNCTION_ADDR = FunctionAddress;
    stack = std::make_unique<dbg::TStackView>(*session, *run);
  }
  std::unique_ptr<dbg::TStackView> stack;
};

TEST_F(StackView, EntriesFromTheLibrary) {
  struct Row {
    const char* what;
    uint16_t status;
    std::string text;
    std::vector<std::string> entries;
  } rows[] = {
      {"callee, then caller; blanks and CR LF", 1, "bump\r\n   main 'a b\nc' (interrupt)\n\n",
       {"bump", "main 'a b\nc' (interrupt)"}},
      {"output cut short is a failure", 5, "bump", {"Error getting the stack information"}},
      {"any other failure", 4, "", {"Error getting the stack information"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Halted("[DBG_READ_STACK]\ndepth = 1\ndata = 12 00\n");
    stackStatus = row.status;
    stackText = row.text;
    stack->Refresh();
    EXPECT_EQ(stack->Entries(), row.entries);
    EXPECT_EQ(stackCount, 1u);
    EXPECT_EQ(stackFirst, 0x12u) << "the return address";
  }
}

// The driver gives its byte stack, `depth` bytes: each is an entry.
TEST_F(StackView, EachByteOfTheDriversStackIsAnEntry) {
  Halted("[DBG_READ_STACK]\ndepth = 3\ndata = 12 34 56\n");
  stackStatus = 1;
  stackText = "bump";
  stack->Refresh();
  EXPECT_EQ(stackEntries, (std::vector<uint32_t>{0x12, 0x34, 0x56}));
}

// On the 12-bit core the driver gives the hardware stack's two levels, two
// bytes each, the latest call first; a level not in use reads FFFF. The
// program counter's function and each return address's are texts of their
// own, the latest call first.
TEST_F(StackView, TwelveBitEntriesAreTheHardwareStacksReturnAddresses) {
  const struct {
    const char* data;
    std::vector<uint32_t> addresses;
  } rows[] = {{"24 00 13 01", {0x21, 0x24, 0x113}}, {"12 00 FF FF", {0x21, 0x12}}, {"FF FF FF FF", {0x21}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.data);
    Halted(std::string("[DBG_READ_HSTACK]\ndata = ") + row.data + "\n", kx::kFamily12Bit);
    stackStatus = 1;
    stackText = "bump";
    codeAddresses.clear();
    stack->Refresh();
    EXPECT_EQ(codeAddresses, row.addresses);
    EXPECT_EQ(stack->Entries(), std::vector<std::string>(row.addresses.size(), "bump"));
    EXPECT_EQ(stackCount, 0u);
    EXPECT_TRUE(Calls("DBG_READ_STACK").empty());
    ASSERT_EQ(Calls("DBG_READ_HSTACK").size(), 1u);
  }
  Halted("[DBG_READ_HSTACK]\nresult = 0\nerr = Could not read target stack\n", kx::kFamily12Bit);
  stack->Refresh();
  EXPECT_TRUE(stack->Entries().empty());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Could not read target stack"});
}

TEST_F(StackView, DepthZeroAndRefusals) {
  Halted("[DBG_READ_STACK]\ndepth = 0\n");
  stackStatus = 1;
  stackText = "bump";
  stack->Refresh();
  EXPECT_EQ(stack->Entries(), std::vector<std::string>{"bump"});
  EXPECT_EQ(stackFirst, 0x21u) << "the program counter";
  EXPECT_EQ(Calls("DBG_READ_STACK").size(), 1u) << "nothing to fill";

  Halted("[DBG_READ_STACK]\nresult = 0\nerr = Could not read target stack\n");
  stack->Refresh();
  EXPECT_TRUE(stack->Entries().empty());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Could not read target stack"});
}

TEST_F(StackView, ADoubleClickOpensTheEntrysFunction) {
  Halted("[DBG_READ_STACK]\ndepth = 1\ndata = 12 00\n");
  stackStatus = 1;
  stackText = "bump\nmain (interrupt)\n@mul\nnowhere";
  stack->Refresh();
  ASSERT_EQ(stack->Entries().size(), 4u);
  documents.open.clear();
  EXPECT_TRUE(stack->OpenEntry(1)) << "the remark is left out";
  EXPECT_EQ(documents.log.back(), "open " + Source(0));
  EXPECT_FALSE(stack->OpenEntry(2)) << "no source line";
  EXPECT_FALSE(stack->OpenEntry(3)) << "no such function";
  EXPECT_FALSE(stack->OpenEntry(9));
}

TEST(StackLines, EntryFunctionNames) {
  EXPECT_EQ(dbg::EntryFunctionName("main (interrupt)"), "main");
  EXPECT_EQ(dbg::EntryFunctionName("@MUL_8x8 x"), "@MUL_8x8");
  EXPECT_EQ(dbg::EntryFunctionName(" x"), "");
}

}  // namespace
