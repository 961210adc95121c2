/*
 * Turns a key byte into a pseudo-random byte stream and mixes it into data one byte at a time,
 * with separate state for each channel. StreamCipherInit has to seed a channel before its first
 * byte, with the same key for writing and reading. After that every byte advances the channel by
 * one step, so bytes must be handled in order, with none skipped or repeated.
 */
#include "kx_lb.h"

#include <utility>

#include "kx_dirs.h"
#include "platform/ini_file.h"

namespace kx {

namespace {

// After seeding, perm stays a permutation of 0..255, because it is only changed by swaps.
struct Channel {
  uint8_t perm[256];
  uint32_t counter;
  uint32_t accumulator;
};

Channel channels[kCipherChannels];

// Advances the channel one step and returns the two transform bytes.
// The stream never depends on the data, so writer and reader stay in step.
std::pair<uint8_t, uint8_t> Step(Channel& c) {
  ++c.counter;
  const uint8_t i = c.counter & 0xFF;
  const uint8_t j = static_cast<uint8_t>(c.perm[i] + c.perm[c.accumulator & 0xFF] + i);
  std::swap(c.perm[i], c.perm[j]);
  c.accumulator += c.perm[static_cast<uint8_t>(c.perm[i] + c.perm[j])];
  return {static_cast<uint8_t>(c.accumulator & 0xFF), static_cast<uint8_t>(c.counter & 0xFF)};
}

bool Valid(int channel) { return channel >= 0 && channel < kCipherChannels; }

}  // namespace

uint8_t CipherKeyByte() {
  plat::IniFile ini(GetSettingsFileName());
  long long v = ini.ReadInteger("Encryption", "KeyByte", kDefaultCipherKey);
  return (v >= 0 && v <= 255) ? static_cast<uint8_t>(v) : kDefaultCipherKey;
}

void StreamCipherInit(int channel, uint8_t key) {
  if (!Valid(channel)) return;
  Channel& c = channels[channel];
  for (int i = 0; i < 256; ++i) c.perm[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 256; ++i) {
      j = static_cast<uint8_t>(j + c.perm[i] + key + i * 7 + round);
      std::swap(c.perm[i], c.perm[j]);
    }
  c.counter = 0;
  c.accumulator = key;
}

uint8_t StreamCipherEncode(uint8_t byte) {
  auto [k1, k2] = Step(channels[0]);
  return static_cast<uint8_t>((byte ^ k1) + k2);
}

uint8_t StreamCipherDecode(int channel, uint8_t byte) {
  if (!Valid(channel)) return byte;
  auto [k1, k2] = Step(channels[channel]);
  // Undoes the encoder's two operations in reverse order, modulo 256: with k1 0x0F and k2 0x01,
  // 0x41 encodes to 0x4E + 1 = 0x4F, and 0x4F - 1 = 0x4E gives 0x41 again.
  return static_cast<uint8_t>(static_cast<uint8_t>(byte - k2) ^ k1);
}

}  // namespace kx
