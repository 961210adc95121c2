// The animated icon file: parsing with bounded reads, frame selection and
// the animation clock, on files made by our writer and damaged by hand.
#include <gtest/gtest.h>

#include "aniicon.h"
#include "ani_fixtures.h"
#include "temp_dir.h"

using shell::TAniIconFile;
using shell::WriteAni;

namespace {

using anitest::Cursor;
using anitest::Frames;

TEST(AniIcon, FramesRatesAndHeader) {
  TAniIconFile f;
  int changes = 0;
  f.OnFrameChange = [&changes] { ++changes; };
  ASSERT_TRUE(f.LoadFromBytes(WriteAni(Frames(3), 6, 32, 32)));
  EXPECT_EQ(f.Header().frames, 3u);
  EXPECT_EQ(f.Header().displayRate, 6u);
  EXPECT_EQ(f.FrameCount(), 3);
  EXPECT_EQ(f.Width, 32);
  EXPECT_EQ(f.Rate(2), 6);
  // A one-image icon file: type 1, one entry, the image at offset 22.
  const std::string& icon = f.FrameIcon(0);
  ASSERT_GE(icon.size(), 22u);
  EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  EXPECT_EQ(uint8_t(icon[18]), 22);
  EXPECT_EQ(icon.size(), Cursor(32, 32, 0).size());
  EXPECT_EQ(changes, 0);  // loading from bytes tells nobody
  EXPECT_TRUE(f.ReadData(f.Data()));
  EXPECT_EQ(changes, 1);
}

TEST(AniIcon, AFrameOfRateSixStaysFourTicks) {
  TAniIconFile f;
  ASSERT_TRUE(f.LoadFromBytes(WriteAni(Frames(2), 6, 32, 32, false, false)));  // no "rate": the default
  int changes = 0;
  f.OnFrameChange = [&changes] { ++changes; };
  std::string seen;
  for (int t = 0; t < 12; ++t) {
    f.Tick();
    seen += char('0' + f.CurrentFrame());
  }
  EXPECT_EQ(seen, "000111100001");
  EXPECT_EQ(changes, 3);
}

TEST(AniIcon, SixtyFiveFramesLoadSixtyFour) {
  TAniIconFile f;
  ASSERT_TRUE(f.LoadFromBytes(WriteAni(Frames(65), 2, 32, 32)));
  EXPECT_EQ(f.FrameCount(), 64);
  EXPECT_EQ(f.Header().frames, 64u);
  f.SelectFrame(63);
  f.Tick();
  f.Tick();
  EXPECT_EQ(f.CurrentFrame(), 0);  // wraps after slot 63
}

TEST(AniIcon, ASmallFrameEndsTheFrames) {
  std::vector<std::string> frames = Frames(4);
  frames[2] = Cursor(32, 32, 7, 765);
  TAniIconFile f;
  ASSERT_TRUE(f.LoadFromBytes(WriteAni(frames, 1, 32, 32)));
  EXPECT_EQ(f.FrameCount(), 2);
  EXPECT_TRUE(f.FrameIcon(3).empty());
  f.SelectFrame(1);
  f.Tick();
  EXPECT_EQ(f.CurrentFrame(), 0);
}

TEST(AniIcon, AnInformationListBeforeTheHeader) {
  TAniIconFile plain, info;
  ASSERT_TRUE(plain.LoadFromBytes(WriteAni(Frames(3), 6, 32, 32)));
  ASSERT_TRUE(info.LoadFromBytes(WriteAni(Frames(3), 6, 32, 32, true)));
  EXPECT_EQ(info.FrameCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(info.FrameIcon(i), plain.FrameIcon(i));
}

TEST(AniIcon, SelectingFrames) {
  TAniIconFile f;
  ASSERT_TRUE(f.LoadFromBytes(WriteAni(Frames(3), 6, 32, 32)));
  for (const auto& [asked, got] : std::vector<std::pair<int, int>>{{2, 2}, {-1, 0}, {64, 0}, {5, 0}, {1, 1}}) {
    f.Tick();
    f.SelectFrame(asked);
    EXPECT_EQ(f.CurrentFrame(), got) << asked;
    EXPECT_EQ(f.TickCounter(), 0);
  }
}

TEST(AniIcon, EmptyDataChangesNothing) {
  TAniIconFile f;
  EXPECT_TRUE(f.LoadFromBytes(""));
  EXPECT_EQ(f.FrameCount(), 0);
  f.Tick();
  EXPECT_EQ(f.CurrentFrame(), 0);
}

// Damaged files: reads stop at the end of the data or of their chunk.
TEST(AniIcon, OversizedTablesAndFramesThatDoNotFit) {
  std::string ani = WriteAni(Frames(3), 6, 32, 32);
  // A "rate" chunk of 300 entries: 128 are taken, the rest skipped.
  const size_t rate = ani.find("rate");
  std::string rates;
  for (uint32_t i = 0; i < 300; ++i) rates += std::string{char(i & 0x7F), 0, 0, 0};
  std::string big = ani.substr(0, rate) + "rate" + anitest::Le32(uint32_t(rates.size())) + rates +
                    ani.substr(rate + 8 + 12);
  TAniIconFile f;
  ASSERT_TRUE(f.LoadFromBytes(big));
  EXPECT_EQ(f.Rate(127), 127);
  EXPECT_EQ(f.FrameCount(), 3);
  // An image offset past its chunk: that frame is skipped.
  std::vector<std::string> frames = Frames(3);
  frames[1].replace(18, 4, anitest::Le32(100000));
  ASSERT_TRUE(f.LoadFromBytes(WriteAni(frames, 6, 32, 32)));
  EXPECT_FALSE(f.FrameIcon(0).empty());
  EXPECT_TRUE(f.FrameIcon(1).empty());
  EXPECT_FALSE(f.FrameIcon(2).empty());
}

TEST(AniIcon, TruncatedDataKeepsTheFramesMade) {
  const std::string ani = WriteAni(Frames(3), 6, 32, 32);
  TAniIconFile f;
  EXPECT_FALSE(f.LoadFromBytes(ani.substr(0, ani.size() - 10)));
  EXPECT_EQ(f.Error(), "Stream read error");
  EXPECT_EQ(f.FrameCount(), 2);
  for (size_t n : {size_t(5), size_t(20), size_t(60)}) EXPECT_FALSE(f.LoadFromBytes(ani.substr(0, n))) << n;
  EXPECT_EQ(f.Data().size(), 60u);  // the data stays as loaded
}

TEST(AniIcon, FilesByExtensionOnly) {
  testsupport::TempDir dir;
  const std::string ani = WriteAni(Frames(2), 6, 32, 32);
  int changes = 0;
  TAniIconFile f;
  f.OnFrameChange = [&changes] { ++changes; };
  EXPECT_FALSE(f.LoadFromFile(dir.Write("a.cur", ani)));
  EXPECT_FALSE(f.LoadFromFile(dir / "missing.ani"));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(f.LoadFromFile(dir.Write("a.ANI", ani)));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.FrameCount(), 2);
  // A frame the decoder refuses leaves its slot empty.
  f.FrameDecodes = [](const std::string&) { return false; };
  EXPECT_TRUE(f.LoadFromBytes(ani));
  EXPECT_EQ(f.FrameCount(), 0);
}

}  // namespace
