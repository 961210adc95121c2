#pragma once
// A debug session halted on the fake driver, whose watch library answers
// its line and function lookups from the small tables below, with run
// control and editor documents that record what they are shown.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "documents_stub.h"
#include "pic12_parts.h"
#include "run_control.h"
#include "target_fixture.h"

namespace dbgtest {

// The program the tables describe. File 0 is the program, file 1 another
// source file (the session's second file).
//   main  0x10-0x1F  line 10: 0x10, 0x11 (calls bump); line 11: 0x12, 0x13; line 12: 0x14;
//                    line 14: 0x16
//   bump  0x20-0x25  file 1, line 4: 0x20-0x24; line 5: 0x25
//   @mul  0x30-0x38  no source
// The program image holds the call: CALL 0x20 at 0x11, the other words 0.
struct Function {
  uint32_t start, end;
  const char* name;
};
inline const Function kFunctions[] = {{0x10, 0x1F, "main"}, {0x20, 0x25, "bump"}, {0x30, 0x38, "@mul"}};
struct Line {
  uint32_t address, file, line, listLine;
};
inline const Line kLines[] = {{0x10, 0, 10, 40}, {0x11, 0, 10, 41}, {0x12, 0, 11, 43}, {0x13, 0, 11, 44},
                       {0x14, 0, 12, 46}, {0x16, 0, 14, 48}, {0x20, 1, 4, 60},  {0x21, 1, 4, 61},  {0x25, 1, 5, 65}};

inline uint16_t FindFunction(uint32_t address, uint32_t* end, char* name, char*) {
  for (const Function& f : kFunctions)
    if (address >= f.start && address <= f.end) {
      *end = f.end;
      std::strcpy(name, f.name);
      return 1;
    }
  *end = 0;
  name[0] = 0;
  return 4;
}

inline uint16_t FindLine(uint32_t kind, uint32_t* file, uint32_t* line, uint32_t* listLine, uint32_t* address, uint8_t* exact) {
  for (const Line& l : kLines) {
    // A source line without code finds the next line with code, two lines
    // on at most.
    const bool match = kind == 3   ? l.address == *address
                       : kind == 2 ? l.listLine == *listLine
                                   : l.file == *file && l.line >= *line && l.line <= *line + 2;
    if (!match) continue;
    *file = l.file, *line = l.line, *listLine = l.listLine, *address = l.address, *exact = 1;
    return 1;
  }
  return 4;
}

class RunFixture : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    run = std::make_unique<dbg::TRunControl>(*session, forward, documents);
  }
  void TearDown() override {
    run.reset();
    TargetTest::TearDown();
  }
  // A session halted at `pc`, its driver answering `answers` too.
  void HaltedAt(uint32_t pc, const std::string& answers = "") {
    if (session->IsDebuggerEnabled()) session->StopDebugger(true, nullptr);
    script.Set(dbgtest::kGoodUnit + answers);
    session->EnableDebugger();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    dbg::TWatchProxy& watch = *session->GetWatchProxy();
    watch.VIXWATCH_FIND_FUNCTION = FindFunction;
    watch.VIXWATCH_FIND_LINE = FindLine;
    const pic12::Part& part = *pic12::FindPart("12F508");
    dir.Write("tables.hex", pic12::WriteInhx8m(part, {{0x11, 0x920}}));
    session->Rom().LoadHexFile(dir / "tables.hex", session->family, part.programWords);
    session->pc = int32_t(pc);
    run->ShowCurrentLine(false);
    script.ClearLog();
    dialogs.log.clear();
  }
  std::string Source(int index) const { return session->sourceFiles[size_t(index)]; }
  // An option of the debugger selection, saved and applied as the
  // Configure window's Apply does.
  void SetOption(const std::string& caption, const std::string& value) {
    for (size_t i = 0; i < configure->Items().size(); ++i)
      if (configure->Items()[i].caption == caption) configure->ChangeItem(int(i), value);
    configure->SaveOptions();
    configure->ApplyIdeOptions();
  }

  dbgtest::DocumentsStub documents;
  std::unique_ptr<dbg::TRunControl> run;
};

}  // namespace dbgtest
