/*
 * Builds assembler listings from program files. Each DisassembleFile routine reads the input,
 * loads it into words, makes the whole listing as a string and only then writes it. 12- and 14-bit
 * code uses a fixed-size vector with 0xFFFF for unprogrammed words; the two wider formats use maps
 * by word index, whose gaps are listed as all ones. LabelTargets14 runs over the whole image
 * before Listing14 prints, because the target of a backward jump is printed before the jump
 * itself.
 */
#include "dasm_files.h"

#include <cstdio>

#include "hex_records.h"
#include "platform/safe_file.h"

namespace tools {

namespace {

// A bit instruction's register, bit and operation (0 BCF, 1 BSF, 2 BTFSC,
// 3 BTFSS); false for any other word.
struct BitInstruction {
  unsigned operation, bit, file;
};
// The register field is 7 bits wide on 14-bit and 5 bits on 12-bit code. In 14-bit mode 0x158A
// gives operation 1, bit 3, file 0x0A.
bool AsBitInstruction(uint16_t word, bool mode14, BitInstruction& b) {
  if (mode14) {
    if ((word >> 12) != 1) return false;
    b = {(word >> 10) & 3u, (word >> 7) & 7u, word & 0x7Fu};
  } else {
    if ((word >> 8) < 4 || (word >> 8) > 7) return false;
    b = {(word >> 8) - 4u, (word >> 5) & 7u, word & 0x1Fu};
  }
  return true;
}

// The page bits that a BCF/BSF of `file` bit `bit` sets in a target: the
// page select register and its bits with the target bit each moves.
void ApplyPageSelect(uint16_t word, bool mode14, uint32_t& target) {
  // The bit tests (operations 2 and 3) change no page bit and are passed over. 0x158A on 14-bit
  // code turns a target of 0x005 into 0x805; 0x5A3 on 12-bit code sets target bit 9.
  BitInstruction b;
  if (!AsBitInstruction(word, mode14, b) || b.operation > 1) return;
  const unsigned selectRegister = mode14 ? 0x0A : 0x03;
  const unsigned firstBit = mode14 ? 3 : 5, targetBit = mode14 ? 11 : 9;
  if (b.file != selectRegister || b.bit < firstBit || b.bit > firstBit + 1) return;
  const uint32_t mask = 1u << (targetBit + b.bit - firstBit);
  target = b.operation == 1 ? target | mask : target & ~mask;
}

}  // namespace

// Takes the address field of the word, fills the upper bits from the page of p, then lets the two
// words before p override them. An unprogrammed word matches none of the patterns and gives -1.
long JumpTarget14(const Image14& image, size_t p, bool mode14) {
  const uint16_t word = image[p];
  uint32_t t;
  if (mode14) {
    if ((word & 0x3800) != 0x2000 && (word & 0x3800) != 0x2800) return -1;
    t = (word & 0x7FFu) + (p & 0x1800u);
  } else if ((word & 0xF00) == 0x900) {
    t = (word & 0xFFu) + (p & 0x600u);
  } else if ((word & 0xE00) == 0xA00) {
    t = (word & 0x1FFu) + (p & 0x600u);
  } else {
    return -1;
  }
  // A 12-bit part's reset vector is its last word (512, 1K or 2K words),
  // and the page bits are clear at reset.
  const bool resetVector =
      !mode14 && (p + 1 == 512 || p + 1 == 1024 || p + 1 == 2048) && (p + 1 >= image.size() || image[p + 1] == 0xFFFF);
  // Without this a reset vector at 0x3FF would take bit 9 from its own address.
  if (resetVector) t &= 0x1FF;
  // The earlier of the two instructions first, so the nearer one wins.
  if (p > 1) ApplyPageSelect(image[p - 2], mode14, t);
  if (p > 0) ApplyPageSelect(image[p - 1], mode14, t);
  // A literal load into W followed by a move to PCLATH sets both page bits at once: 0x3018,
  // 0x008A, 0x2805 give 0x1805. Clearing PCLATH just before the jump (0x018A) gives page 0.
  if (mode14 && p > 1 && image[p - 1] == 0x008A && (image[p - 2] & 0x3C00) == 0x3000)
    t = ((image[p - 2] & 0x18u) << 8) + (t & 0x7FF);
  else if (mode14 && p > 0 && image[p - 1] == 0x018A) t &= 0x7FF;
  return long(t);
}

namespace {

// Configuration, ID and data words lie above the program memory of the
// family's largest part: they are data, not instructions.
size_t LastProgramWord(bool mode14) { return mode14 ? 0x1FFF : 0x7FF; }

// `what` may be the same string as `error`, as in the callers below: the message is complete
// before it is assigned.
bool Failed(const std::string& file, const std::string& what, std::string& error) {
  error = "Cannot disassemble " + file + ": " + what;
  return false;
}

}  // namespace

bool LoadImage14(const std::string& bytes, bool hex, Image14& image, std::string& error) {
  image.assign(kImage14Words, 0xFFFF);
  // Even addresses hold the low byte. A word with just one byte given keeps FF in the other half;
  // addresses past the image are dropped, so raw input counts up to 32768 bytes.
  const auto store = [&image](uint32_t address, uint8_t byte) {
    const uint32_t word = address / 2;
    if (word >= kImage14Words) return;
    uint16_t& w = image[word];
    w = address & 1 ? uint16_t((w & 0x00FF) | byte << 8) : uint16_t((w & 0xFF00) | byte);
  };
  if (hex) return ReadHexRecords(bytes, store, error);
  for (size_t a = 0; a < bytes.size() && a < 2 * kImage14Words; ++a) store(uint32_t(a), uint8_t(bytes[a]));
  return true;
}

std::vector<bool> LabelTargets14(const Image14& image, bool mode14) {
  std::vector<bool> marks(2 * kImage14Words, false);
  // The words above program memory are left out, since data that looks like a jump would set false
  // labels.
  for (size_t p = 0; p < image.size() && p <= LastProgramWord(mode14); ++p)
    if (const long t = JumpTarget14(image, p, mode14); t >= 0 && size_t(t) < marks.size()) marks[size_t(t)] = true;
  return marks;
}

std::string Listing14(const Image14& image, const Listing14Options& options) {
  const std::vector<bool> marks = LabelTargets14(image, options.mode14);
  const bool labels = options.labels != LabelFormat::Addresses;
  const picdis::ListingFormat format{options.numbers, labels};
  std::string out = labels ? "0000: " : "";
  for (size_t p = 0; p < image.size(); ++p) {
    const uint16_t word = image[p];
    if (word == 0xFFFF) continue;
    if (p > LastProgramWord(options.mode14)) {
      out += HexText(uint32_t(p), 4) + ": " + HexText(word, 4) + "\r\n";
      continue;
    }
    if (!labels) out += HexText(uint32_t(p), 4) + ": " + HexText(word, 4) + "  ";
    else if (marks[p]) out += "L" + HexText(uint32_t(p), 4) + (options.labels == LabelFormat::CLabel ? ": " : "  ");
    else out += "       ";
    // Listings with labels show no address on each line, so a word without a label that follows an
    // unprogrammed one gets its address here; p != 0 keeps image[p - 1] in range.
    if (labels && !marks[p] && p != 0 && image[p - 1] == 0xFFFF) out += "\r\n" + HexText(uint32_t(p), 4) + ": ";
    const long target = JumpTarget14(image, p, options.mode14);
    const uint16_t t = uint16_t(target < 0 ? 0 : target);
    out += (options.mode14 ? picdis::DecodeClassicMidRange(word, t, format) : picdis::DecodeBaseline(word, t, format)) +
           "\r\n";
  }
  return out;
}

bool LoadWords16(const std::string& hexText, std::map<uint32_t, uint16_t>& words, std::string& error) {
  words.clear();
  return ReadHexRecords(
      hexText,
      [&words](uint32_t address, uint8_t byte) {
        if (address >= 0x200000) return;  // IDs, configuration, data EEPROM
        // try_emplace leaves an existing word alone, so the second byte joins the first in
        // whatever order they come.
        auto [it, added] = words.try_emplace(address / 2, uint16_t(0xFFFF));
        it->second = address & 1 ? uint16_t((it->second & 0x00FF) | byte << 8) : uint16_t((it->second & 0xFF00) | byte);
      },
      error);
}

bool LoadWords24(const std::string& hexText, std::map<uint32_t, uint32_t>& words, std::string& error) {
  words.clear();
  return ReadHexRecords(
      hexText,
      [&words](uint32_t address, uint8_t byte) {
        // Byte address 0x405 goes to word 0x101, bits 8 to 15. Address / 2 is the program counter,
        // which moves by two per word.
        const unsigned place = address % 4;
        if (place == 3 || address / 2 >= 0x800000) return;  // the phantom byte; beyond program space
        auto [it, added] = words.try_emplace(address / 4, 0xFFFFFFu);
        it->second = (it->second & ~(0xFFu << (8 * place))) | uint32_t(byte) << (8 * place);
      },
      error);
}

std::string Listing16(const std::map<uint32_t, uint16_t>& words) {
  std::string out;
  if (words.empty()) return out;
  picdis::DecoderState state;
  const uint32_t last = words.rbegin()->first;
  for (uint32_t w = 0; w <= last; ++w) {
    const auto it = words.find(w);
    const uint16_t word = it == words.end() ? 0xFFFF : it->second;
    out += HexText(2 * w, 4) + " " + picdis::DecodePic18(word, uint16_t(w), state) + "\r\n";
  }
  return out;
}

std::string Listing24(const std::map<uint32_t, uint32_t>& words) {
  std::string out;
  if (words.empty()) return out;
  picdis::DecoderState state;
  const uint32_t last = words.rbegin()->first;
  for (uint32_t i = 0; i <= last; ++i) {
    const auto it = words.find(i);
    // An empty text means that the word did not complete an instruction. The same state goes to
    // every call, so words are decoded in rising order.
    const std::string text = picdis::DecodePic24(it == words.end() ? 0xFFFFFF : it->second, int32_t(i), {}, state);
    if (!text.empty()) out += HexText(i, 4) + " " + text + "\r\n";
  }
  return out;
}

// A load error gets the file name through Failed; read and write errors are passed on as they
// come.
bool DisassembleFile14(const std::string& inFile, const std::string& outFile, const Listing14Options& options,
                       bool hexInput, std::string& error) {
  std::string bytes;
  if (!plat::ReadWholeFile(inFile, bytes, error)) return false;
  Image14 image;
  if (!LoadImage14(bytes, hexInput, image, error)) return Failed(inFile, error, error);
  return plat::WriteFileAtomically(outFile, Listing14(image, options), error);
}

bool DisassembleFile16(const std::string& inFile, const std::string& outFile, std::string& error) {
  std::string bytes;
  if (!plat::ReadWholeFile(inFile, bytes, error)) return false;
  std::map<uint32_t, uint16_t> words;
  if (!LoadWords16(bytes, words, error)) return Failed(inFile, error, error);
  return plat::WriteFileAtomically(outFile, Listing16(words), error);
}

bool DisassembleFile24(const std::string& inFile, const std::string& outFile, std::string& error) {
  std::string bytes;
  if (!plat::ReadWholeFile(inFile, bytes, error)) return false;
  std::map<uint32_t, uint32_t> words;
  if (!LoadWords24(bytes, words, error)) return Failed(inFile, error, error);
  return plat::WriteFileAtomically(outFile, Listing24(words), error);
}

}  // namespace tools
