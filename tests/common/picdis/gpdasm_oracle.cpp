/*
 * Puts program words through gpdasm and turns its listing into a map from word address to mnemonic
 * and operands. RunGpdasm creates a temporary folder, has the words written there as a HEX file,
 * passes that file to RunGpdasmOnHex and removes the folder afterwards. Callers work in word
 * addresses throughout; byte addresses occur in the HEX file and in PIC18 listings.
 */
#include "run_tool.h"
#include "gpdasm_oracle.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace picdis_test {
namespace {

// The fields are length, address with the high byte first, type, data and checksum. Type 4 with
// data 00 00 sums to 2 + 4 = 6, so the line is :020000040000FA.
std::string Record(unsigned type, unsigned address, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address), static_cast<uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string line = ":";
  char hex[3];
  for (uint8_t b : bytes) {
    sum += b;
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  // The second mask matters when the sum's low byte is 0: 0x100 would otherwise print as three
  // digits instead of 00.
  std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + hex + "\n";
}

// Runs the program with stdout sent to `outPath`; the exit code, or -1.
int RunToFile(const std::vector<std::string>& args, const std::string& outPath) {
  return testsupport::RunCaptured(args, outPath, 60, /*discardStderr=*/true);
}

}  // namespace

void WriteIntelHex(const std::string& path, uint32_t firstWord, const std::vector<uint16_t>& words) {
  std::ofstream out(path, std::ios::binary);
  // No 16-bit value equals this start value, so the first data record gets an address record
  // before it.
  uint32_t upper = ~0u;
  for (size_t i = 0; i < words.size(); i += 8) {
    const uint32_t byteAddress = (firstWord + static_cast<uint32_t>(i)) * 2;
    // The upper half is compared at the start of a record, so firstWord should be a multiple of 8;
    // a record of 16 bytes then cannot cross a 64 KB border.
    if ((byteAddress >> 16) != upper) {
      upper = byteAddress >> 16;
      out << Record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
    }
    std::vector<uint8_t> data;
    for (size_t j = i; j < words.size() && j < i + 8; ++j) {
      data.push_back(static_cast<uint8_t>(words[j]));
      data.push_back(static_cast<uint8_t>(words[j] >> 8));
    }
    out << Record(0, byteAddress & 0xFFFF, data);
  }
  out << ":00000001FF\n";
}

std::map<uint32_t, GpdasmLine> RunGpdasmOnHex(const std::string& processor, const std::string& hexPath,
                                              std::string& error) {
  std::map<uint32_t, GpdasmLine> lines;
  const std::string listPath = hexPath + ".gpdasm";
  const int rc = RunToFile({"gpdasm", "-p", processor, hexPath}, listPath);
  std::ifstream in(listPath);
  std::string line;
  // "addr:  word  mnemonic operands"; a PIC18 byte address counts 2 per word.
  const bool byteAddresses = processor.rfind("p18", 0) == 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string address, word, mnemonic;
    if (!(fields >> address >> word) || address.empty() || address.back() != ':') continue;
    uint32_t value = static_cast<uint32_t>(std::strtoul(address.c_str(), nullptr, 16));
    if (byteAddresses) value /= 2;
    // For the second word of a two-word instruction this read finds nothing, and mnemonic and
    // operands both stay empty.
    fields >> mnemonic;
    std::string operands;
    std::getline(fields, operands);
    lines[value] = GpdasmLine{mnemonic, operands};
  }
  std::remove(listPath.c_str());
  // error is written on failure alone, so callers pass it in empty. Lines that were read are
  // returned even then.
  if (rc != 0) error = "gpdasm failed (exit code " + std::to_string(rc) + ")";
  return lines;
}

std::map<uint32_t, GpdasmLine> RunGpdasm(const std::string& processor, uint32_t firstWord,
                                         const std::vector<uint16_t>& words, std::string& error) {
  std::string pattern = (std::filesystem::temp_directory_path() / "picdis_gpdasm_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error = "cannot create a temporary folder";
    return {};
  }
  const std::filesystem::path folder = pattern;
  const std::string hexPath = (folder / "words.hex").string();
  WriteIntelHex(hexPath, firstWord, words);
  std::map<uint32_t, GpdasmLine> lines = RunGpdasmOnHex(processor, hexPath, error);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return lines;
}

}  // namespace picdis_test
