// The debug files of a session on the simulated unit, compiled as the IDE
// compiles for the debugger: a debug file that names its sources in another
// folder than the project's, and the source lines a snapshot quotes.
#include <gtest/gtest.h>

#include <filesystem>

#include "end_to_end_fixture.h"
#include "snapshot.h"

namespace {

using dbgtest::EndToEnd;

bool Contains(const std::vector<std::string>& log, const std::string& text) {
  for (const std::string& line : log)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The project's files carried into a folder of its own after the compile,
// the old ones left (a copy) or not (a move): the debug file still names
// the sources where they were compiled. Enable says so, names the path
// and the mend, and no session starts on lines the editor does not show.
TEST_F(EndToEnd, EnableRefusesADebugFileNamingSourcesElsewhere) {
  for (int format : {3, 4})
    for (bool moved : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << format << (moved ? " moved" : " copied"));
      Socket("PIC12F508");
      CompileForDebugger(format, dbgtest::kPortProgram);
      const std::filesystem::path there = dir / ("elsewhere" + std::to_string(format) + (moved ? "m" : "c"));
      std::filesystem::create_directories(there);
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.is_regular_file() && entry.path().stem() == "p") {
          std::filesystem::copy_file(entry.path(), there / entry.path().filename());
          if (moved) std::filesystem::remove(entry.path());
        }
      view.projectFile = there / "p.pjt";
      dialogs.log.clear();
      session->EnableDebugger();
      EXPECT_EQ(int(session->SessionState()), int(dbg::dsNotReady));
      EXPECT_TRUE(Contains(dialogs.log, "names the source " + (dir / "p.c") + ", not the project's"))
          << testing::PrintToString(dialogs.log);
      EXPECT_TRUE(Contains(dialogs.log, "Compile the project to debug it.")) << testing::PrintToString(dialogs.log);
      EXPECT_TRUE(documents.open.empty()) << "no line shown";
      session->StopDebugger(true, nullptr);
    }
}

// Reset puts the program counter on the compiler's start-up code, before
// the program's first line: the COFF file gives it line 0, the COD file
// line 1. The snapshot's C lines say so, not that the source changed.
TEST_F(EndToEnd, SnapshotAfterResetQuotesTheStartUp) {
  for (int format : {3, 4}) {
    SCOPED_TRACE(format);
    Socket("PIC12F508");
    CompileForDebugger(format, dbgtest::kPortProgram);
    Enable();
    run->StepOver();
    run->ResetOrRestart();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
    ASSERT_EQ(session->pc, 0);
    dbg::TSnapshotSettings settings;
    settings.fileName = dir / "snapshot.txt";
    settings.status = settings.watches = settings.romPc = false;
    settings.lastC = settings.nextC = true;
    dbg::TSnapshotSources sources;
    std::filesystem::remove(settings.fileName);
    dbg::TSnapshotWriter(*session, settings, sources).WriteSnapshot();
    const std::string quoted = format == 3 ? "(0,1)  #include <12F508.h>"
                                           : "(0,0)  No source line: the compiler's start-up code.";
    const std::string text = testsupport::ReadFile(settings.fileName);
    EXPECT_NE(text.find("Last =>   " + quoted), std::string::npos) << text;
    EXPECT_NE(text.find("Next =>   " + quoted), std::string::npos) << text;
    EXPECT_EQ(text.find("has changed"), std::string::npos) << text;
    session->StopDebugger(true, nullptr);
  }
}

}  // namespace
