// The compile status window's rules: the lines the progress codes fill, how
// long it stays by the stay word, the shortened source path, the first
// error's line.
#include <gtest/gtest.h>

#include "compile_status.h"

using namespace kx;

TEST(CompileStatusStay, DecisionTable) {
  const struct {
    uint16_t stay;
    bool errors, pinned;
    bool hold;
    int seconds;
  } cases[] = {
      {0x000, false, false, false, -1},                                  // "No": closes at once
      {0x000, true, false, false, -1},  {0x080, false, true, true, -1},  // "Hold Up" starts pinned and holds
      {0x080, true, true, true, -1},                                     // also after errors, being pinned
      {0x0C0, true, false, true, -1},                                    // unpinned meanwhile, errors "As above": holds
      {0x080, true, false, false, -1},                                   // unpinned meanwhile, errors: closes
      {0x5A0, false, false, false, 5},                                   // "5 Secs"
      {0x5A0, true, false, false, -1},                                   // after errors at once
      {0x5E0, true, false, false, 5},                                    // errors "As above": waits too
      {0x5A0, false, true, true, -1},  // pinned: held, and the hold drops the timed stay
      {0xFA0, false, false, false, 15}, {0x1A0, true, false, false, -1},
  };
  for (const auto& c : cases) {
    const StatusEnding e = DecideStatusEnding(c.stay, c.errors, c.pinned);
    EXPECT_EQ(e.hold, c.hold) << std::hex << c.stay << " errors " << c.errors << " pinned " << c.pinned;
    EXPECT_EQ(e.timedSeconds, c.seconds) << std::hex << c.stay << " errors " << c.errors << " pinned " << c.pinned;
  }
  EXPECT_TRUE(StatusStartsPinned(0x80));
  EXPECT_TRUE(StatusStartsPinned(0xC0));
  EXPECT_FALSE(StatusStartsPinned(0x5A0));
  EXPECT_FALSE(StatusStartsPinned(0));
}

TEST(CompileStatusPath, ShortenedToFit) {
  const auto width = [](const std::string& s) { return int(s.size()) * 7; };  // 7 pixels a character
  const std::string shortPath = "/home/a/prog.c";
  EXPECT_EQ(ElideStatusPath(shortPath, width, 342), shortPath);
  std::string longPath = "/";
  while (longPath.size() < 290) longPath += "folder/";
  longPath += "main.c";
  ASSERT_EQ(longPath.size() >= 290, true);
  const std::string shown = ElideStatusPath(longPath, width, 342);
  EXPECT_LE(width(shown), 342);
  EXPECT_GT(width(shown), 342 - 7) << "one character at a time";
  EXPECT_EQ(shown.substr(0, 6), "/fo...");
  EXPECT_EQ(shown.substr(shown.size() - 7), "/main.c");
  EXPECT_EQ(longPath.substr(longPath.size() - (shown.size() - 6)), shown.substr(6));
  EXPECT_EQ(ElideStatusPath("", width, 0), "") << "nothing left to drop";
}

TEST(CompileStatusLines, FirstErrorLine) {
  EXPECT_EQ(FirstErrorStatusLine("/w/p/prog.c", 12), "prog.c,  Line 12");
  EXPECT_EQ(FirstErrorStatusLine("C:\\w\\unit.c", 3), "unit.c,  Line 3");
}

TEST(CompileStatus, ProgressCodes) {
  CompileStatus s("hex");
  EXPECT_FALSE(s.Progress(0, "Compiling", 100));
  EXPECT_EQ(s.lines[0], "Compiling");
  EXPECT_FALSE(s.Progress(1, "Compiling:  a.c", 75));
  EXPECT_EQ(s.lines[1], "Compiling:  a.c");
  EXPECT_FALSE(s.Progress(42, nullptr, 101));
  EXPECT_EQ(s.romPercent, 42);
  EXPECT_TRUE(s.Progress(0, "   Saving", 80));
  EXPECT_EQ(s.lines[2], "Saving");
  EXPECT_TRUE(s.Progress(0, "", 0x100 + 90));  // only the low byte counts
  EXPECT_TRUE(s.Progress(0, "", 99));
  EXPECT_EQ(s.lines[3], "Output files: ERR  HEX  SYM  COF");
  EXPECT_TRUE(s.Progress(0, nullptr, 213));
  EXPECT_TRUE(s.Progress(0, nullptr, 151));
  EXPECT_EQ(s.counterText, "Lines: 64");
  EXPECT_FALSE(s.Progress(0, "x", 150));
  EXPECT_EQ(CompileStatus("Lprog.hex=a.o").outputDisplay, "hex");
}
