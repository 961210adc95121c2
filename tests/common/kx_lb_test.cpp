#include "kx_lb.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace kx;

namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& plain, uint8_t key) {
  StreamCipherInit(0, key);
  std::vector<uint8_t> out;
  for (uint8_t b : plain) out.push_back(StreamCipherEncode(b));
  return out;
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  v[0] = 0;
  v[1] = 255;
  return v;
}

}  // namespace

// Files written with the scrambler must stay readable. Its schedule and
// transform are this implementation's own choice, with no published answer
// to check against: the vector below is its own output, recorded once, so
// this test only detects a change of the scrambler; the round-trip tests
// below check that it works.
TEST(Scrambler, OutputIsUnchangedSinceItWasRecorded) {
  std::string text = "#include <16F54.h>\nvoid main() {}\n";
  std::vector<uint8_t> plain(text.begin(), text.end());
  std::vector<uint8_t> cipher = Encode(plain, kDefaultCipherKey);
  std::string hex;
  char buf[3];
  for (uint8_t b : cipher) snprintf(buf, sizeof buf, "%02x", b), hex += buf;
  EXPECT_EQ(hex, "a0ea281db7a1c2133ff21c24e2fe88b934486b99720a554c87cb2d5e48bfa8f68161");
}

TEST(Scrambler, RoundTripOnEveryChannelWithAnyKey) {
  std::vector<uint8_t> plain = RandomBytes(5000, 1);
  for (int key : {0, 0xA7, 255}) {
    std::vector<uint8_t> cipher = Encode(plain, static_cast<uint8_t>(key));
    EXPECT_NE(cipher, plain);
    for (int channel = 0; channel < kCipherChannels; ++channel) {
      StreamCipherInit(channel, static_cast<uint8_t>(key));
      std::vector<uint8_t> back;
      for (uint8_t b : cipher) back.push_back(StreamCipherDecode(channel, b));
      ASSERT_EQ(back, plain) << "channel " << channel << " key " << key;
    }
  }
}

TEST(Scrambler, ChannelsAreIndependentAndRestartable) {
  std::vector<uint8_t> a = RandomBytes(300, 2), b = RandomBytes(300, 3);
  std::vector<uint8_t> ca = Encode(a, 0x11), cb = Encode(b, 0x11);
  EXPECT_EQ(Encode(a, 0x11), ca) << "restarting restarts the stream";
  StreamCipherInit(3, 0x11);
  StreamCipherInit(17, 0x11);
  std::vector<uint8_t> da, db;
  for (size_t i = 0; i < a.size(); ++i) {
    da.push_back(StreamCipherDecode(3, ca[i]));
    db.push_back(StreamCipherDecode(17, cb[i]));
  }
  EXPECT_EQ(da, a);
  EXPECT_EQ(db, b);
}

TEST(Scrambler, ChannelsOutsideTheRangeAreIgnored) {
  StreamCipherInit(kCipherChannels, 1);
  StreamCipherInit(-1, 1);
  EXPECT_EQ(StreamCipherDecode(kCipherChannels, 0x42), 0x42);
  EXPECT_EQ(StreamCipherDecode(-5, 0x42), 0x42);
}
