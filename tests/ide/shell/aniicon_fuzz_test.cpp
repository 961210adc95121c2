// The animated icon parser under AddressSanitizer: files made by our writer,
// then bytes flipped, cut, repeated and sizes set to extremes. Every file
// parses or fails with its message; nothing is read outside the data.
#include <gtest/gtest.h>

#include <random>

#include "ani_fixtures.h"
#include "aniicon.h"

namespace {

void Check(const std::string& data) {
  shell::TAniIconFile f;
  f.LoadFromBytes(data);
  ASSERT_LE(f.FrameCount(), shell::TAniIconFile::kFrameSlots);
  for (int t = 0; t < 70; ++t) f.Tick();
  ASSERT_GE(f.CurrentFrame(), 0);
  ASSERT_LT(f.CurrentFrame(), 64);
  f.SelectFrame(int(data.size() % 80) - 8);
}

TEST(AniIconFuzz, MutatedFiles) {
  std::mt19937 random(20261214);
  const std::vector<std::string> seeds = {shell::WriteAni(anitest::Frames(3), 6, 32, 32, true),
                                          shell::WriteAni(anitest::Frames(2), 1, 48, 48, false, false)};
  const uint32_t extremes[] = {0, 1, 765, 766, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 22, 21};
  for (int n = 0; n < 20000; ++n) {
    std::string d = seeds[size_t(n) % seeds.size()];
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !d.empty(); ++e) {
      const size_t at = random() % d.size();
      switch (random() % 4) {
        case 0: d[at] = char(random()); break;
        case 1: d.resize(at); break;
        case 2:
          if (at + 4 <= d.size()) d.replace(at & ~size_t(3), 4, anitest::Le32(extremes[random() % 9]));
          break;
        default: d.insert(at, d.substr(at, random() % 64)); break;
      }
    }
    Check(d);
    if (HasFatalFailure()) FAIL() << "case " << n;
  }
}

}  // namespace
