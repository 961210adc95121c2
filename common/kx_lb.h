#pragma once
// Keyed byte-stream scrambler for encrypted source files. Obfuscation only:
// it keeps a casual reader out, it is no protection against a determined one.
// Several independent channels let nested files be read at the same time.
#include <cstdint>

namespace kx {

// One channel per include level (31 levels) plus one spare.
constexpr int kCipherChannels = 32;

// The key byte that the Encrypt command and the compiler share: the
// "Encryption"/"KeyByte" setting of tesk.ini, 0xA7 when unset.
constexpr uint8_t kDefaultCipherKey = 0xA7;
uint8_t CipherKeyByte();

// Channels outside 0..kCipherChannels-1 are ignored (the byte passes through).
void StreamCipherInit(int channel, uint8_t key);
uint8_t StreamCipherEncode(uint8_t byte);  // channel 0
uint8_t StreamCipherDecode(int channel, uint8_t byte);

}  // namespace kx
