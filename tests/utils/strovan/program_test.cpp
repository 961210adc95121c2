// Strovan as a user starts it, under a private X server with a window
// manager: the diagram named on the command line (saved by the editor's
// own writer) is drawn in its window; one that does not exist is named in
// a message over a new diagram. Seen by the watcher of
// tests/support/program_probe.cpp and its picture of the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "probed_run.h"
#include "strovan_edit.h"
#include "strovan_file.h"
#include "temp_dir.h"

namespace {

constexpr strovan::Color kMagenta = 0xFF00FF;

// The pixels of the screen's picture in the block's colour.
int MagentaPixels(const std::string& png) {
  const QImage image(QString::fromStdString(png));
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == kMagenta;
  return count;
}

TEST(StrovanProgram, DrawsTheDiagramNamedOnItsCommandLine) {
  std::string error;
  if (!testsupport::StartDisplay(error)) GTEST_SKIP() << error;
  testsupport::TempDir dir;
  const auto kind = std::find_if(strovan::BlockLibrary().begin(), strovan::BlockLibrary().end(),
                                 [](const strovan::BlockClass& c) { return !c.isLink; });
  strovan::Editor editor;
  const int block = editor.AddBlock(kind->name, 40, 40, 200, 120);
  editor.Restyle({block}, [](strovan::Style& s) { s.fill = kMagenta; });
  const std::string diagram = dir.Write("flow.dgr", strovan::SaveDiagram(editor.Model()));
  const std::string missing = dir / "missing.dgr";
  for (const std::string& file : {diagram, missing}) {
    const std::string screen = dir / "screen.png";
    setenv("PROGRAM_PROBE_SCREEN", screen.c_str(), 1);
    const testsupport::ProbedRun run =
        testsupport::RunOnDisplay({SUITE_ROOT_DIR "/Strovan", file}, {"=Form1"}, dir.path());
    unsetenv("PROGRAM_PROBE_SCREEN");
    SCOPED_TRACE(file);
    EXPECT_TRUE(run.Has("window Form1 \"Flow Chart Editor\"")) << run.Log();
    const bool found = file == diagram;
    EXPECT_EQ(MagentaPixels(screen) > 10000, found) << run.Log();
    EXPECT_EQ(run.Has("window  \"Flow Chart Editor\"", "Cannot open " + missing), !found) << run.Log();
    EXPECT_EQ(run.exitCode, 0) << run.Log();
  }
}

}  // namespace
