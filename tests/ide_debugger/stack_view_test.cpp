// The Stack window's entries on the fake driver and a scripted watch
// library: lines of the library's output, its failures, driver refusals and
// the double click that opens an entry's function.
#include <gtest/gtest.h>

#include "run_fixture.h"
#include "stack_view.h"

namespace {

// The fakes below are free functions, so the tests script them and read their arguments through
// these globals. The values outlive a test, so each one sets the status and text before it
// refreshes.
uint16_t stackStatus = 1;
std::string stackText;
uint32_t stackCount = 0, stackFirst = 0;
std::vector<uint32_t> stackEntries;

uint16_t Interpret(uint32_t pc, uint32_t count, const uint32_t* stack, char* output, uint32_t size, TReadRamCallback,
                   void*) {
  stackCount = count;
  // With no entries there is no stack[0] to read, so the program counter is recorded instead; the
  // depth zero test relies on this.
  stackFirst = count ? stack[0] : pc;
  stackEntries.assign(stack, stack + count);
  std::snprintf(output, size, "%s", stackText.c_str());
  return stackStatus;
}

// Answers 1 for a known function and 4 for an unknown one, in which case the address is left as it
// was.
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
  // Halts at 0x21 with the scripted driver answers, puts the two fakes into the session's watch
  // library and only then builds the view. A test may call it again for another scenario, which
  // replaces the view.
  void Halted(const std::string& answers) {
    HaltedAt(0x21, answers);
    session->GetWatchProxy()->VIXWATCH_INTERPRET_STACK2 = Interpret;
    session->GetWatchProxy()->VIXWATCH_GET_FUNCTION_ADDR = FunctionAddress;
    stack = std::make_unique<dbg::TStackView>(*session, *run);
  }
  std::unique_ptr<dbg::TStackView> stack;
};

TEST_F(StackView, EntriesFromTheLibrary) {
  // In the first row the line feed inside the quotes stays part of its entry, while the leading
  // blanks, the CR and the empty last line vanish. In the second row the text "bump" is discarded,
  // because any status other than 1 turns the list into the single error line.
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
    // Checked for the failing rows as well: the library is asked each time, with one entry
    // although the driver's data holds two bytes.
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

TEST_F(StackView, DepthZeroAndRefusals) {
  Halted("[DBG_READ_STACK]\ndepth = 0\n");
  stackStatus = 1;
  stackText = "bump";
  stack->Refresh();
  // An empty driver stack still goes to the library, which can name the function at the program
  // counter.
  EXPECT_EQ(stack->Entries(), std::vector<std::string>{"bump"});
  EXPECT_EQ(stackFirst, 0x21u) << "the program counter";
  EXPECT_EQ(Calls("DBG_READ_STACK").size(), 1u) << "nothing to fill";

  Halted("[DBG_READ_STACK]\nresult = 0\nerr = Could not read target stack\n");
  stack->Refresh();
  // stackText is still "bump", so an empty list shows that a refused read leaves nothing of the
  // library's text or of earlier entries.
  EXPECT_TRUE(stack->Entries().empty());
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"error: Could not read target stack"});
}

TEST_F(StackView, ADoubleClickOpensTheEntrysFunction) {
  Halted("[DBG_READ_STACK]\ndepth = 1\ndata = 12 00\n");
  stackStatus = 1;
  // One entry for each outcome: a plain name, a name with a remark, a function without a source
  // line, and a name the address lookup does not know.
  stackText = "bump\nmain (interrupt)\n@mul\nnowhere";
  stack->Refresh();
  ASSERT_EQ(stack->Entries().size(), 4u);
  documents.open.clear();
  EXPECT_TRUE(stack->OpenEntry(1)) << "the remark is left out";
  EXPECT_EQ(documents.log.back(), "open " + Source(0));
  EXPECT_FALSE(stack->OpenEntry(2)) << "no source line";
  EXPECT_FALSE(stack->OpenEntry(3)) << "no such function";
  // There are four entries, so index 9 is past the end and must be refused, not read.
  EXPECT_FALSE(stack->OpenEntry(9));
}

TEST(StackLines, EntryFunctionNames) {
  EXPECT_EQ(dbg::EntryFunctionName("main (interrupt)"), "main");
  EXPECT_EQ(dbg::EntryFunctionName("@MUL_8x8 x"), "@MUL_8x8");
  // The name ends at the first blank, so a leading blank gives an empty name. Entries therefore
  // need their leading blanks removed beforehand, as the first row of the library test shows.
  EXPECT_EQ(dbg::EntryFunctionName(" x"), "");
}

}  // namespace
