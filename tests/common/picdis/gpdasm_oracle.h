#pragma once
// Runs gpdasm on program words that a test lays out, and reads its listing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace picdis_test {

// One listing line of gpdasm: the mnemonic (lower case, empty for the second
// word of a two-word instruction) and its operand text.
struct GpdasmLine {
  std::string mnemonic;
  std::string operands;
};

// Writes `words` (16-bit program words, little-endian) from word address
// `firstWord` as an Intel HEX file with extended linear address records.
void WriteIntelHex(const std::string& path, uint32_t firstWord, const std::vector<uint16_t>& words);

// Runs `gpdasm -p <processor>` on the words and returns its lines by word
// address. An empty map and `error` set when gpdasm could not run.
std::map<uint32_t, GpdasmLine> RunGpdasm(const std::string& processor, uint32_t firstWord,
                                         const std::vector<uint16_t>& words, std::string& error);
// The same for an Intel HEX file.
std::map<uint32_t, GpdasmLine> RunGpdasmOnHex(const std::string& processor, const std::string& hexPath,
                                              std::string& error);

}  // namespace picdis_test
