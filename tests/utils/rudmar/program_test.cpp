// Rudmar as a user starts it, under a private X server with a window
// manager: the file named on the command line is open in its window; one
// that does not exist is named in a message over a new document. Seen by
// the watcher of tests/support/program_probe.cpp.
#include <gtest/gtest.h>

#include "probed_run.h"
#include "temp_dir.h"

namespace {

TEST(RudmarProgram, OpensTheFileNamedOnItsCommandLine) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  const std::string notes = dir.Write("notes.rtf", "{\\rtf1 From {\\i RTF}\\par}");
  const std::string missing = dir / "missing.rtf";
  struct Case {
    std::string file, title, message;
  };
  for (const Case& c : {Case{notes, "notes.rtf - Documentation Editor", ""},
                        Case{missing, "Untitled.rvf - Documentation Editor", missing}}) {
    const testsupport::ProbedRun run = testsupport::RunOnDisplay({SUITE_ROOT_DIR "/Rudmar", c.file}, {}, dir.path());
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(run.Has("window TForm3 \"" + c.title + "\"")) << run.Log();
    EXPECT_EQ(run.Has("window  \"Documentation Editor\""), !c.message.empty()) << run.Log();
    if (!c.message.empty()) {
      EXPECT_TRUE(run.Has("window  \"Documentation Editor\"", c.message)) << run.Log();
    }
    EXPECT_EQ(run.exitCode, 0) << run.Log();
  }
}

}  // namespace
