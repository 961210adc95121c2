/*
 * Turns the calibration words found in a HEX image into "#rom" lines for an include file. The part
 * decides which words are wanted: a table at a fixed address for the 14000 kind, otherwise the
 * last program word. The HEX bytes are paired into words, and the text is built completely before
 * the include file is written, so a failure on the way leaves that file alone.
 */
#include "gcal.h"

#include <cmath>
#include <cstdio>

#include "hex_records.h"
#include "kx_float.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace tools {

namespace {

constexpr size_t kOsccalLocation = 1172;
constexpr uint32_t k14000Table = 0x0FC0;

bool Is14000(const std::string& name) { return name.find("14000") != std::string::npos; }

bool NoCalibration(const std::string& what, std::string& error) {
  error = "the file holds no calibration " + what + ". Nothing was written.";
  return false;
}

}  // namespace

std::vector<std::string> CalibrationParts(kx::DeviceSet families) {
  std::vector<std::string> parts;
  if (!kx::DeviceDatabaseUsable()) return parts;
  try {
    kx::ForEachDevice(
        [&parts](const kx::TChipRecord& r) {
          if (r.U8(kOsccalLocation) != 0 || Is14000(r.Name())) parts.push_back(r.Name());
          return true;
        },
        families);
  } catch (const std::exception&) {
    // A failure midway discards the names gathered so far, so the caller gets a full list or an
    // empty one.
    parts.clear();
  }
  return parts;
}

bool ReadCalibrationWords(const std::string& hexText, uint32_t first, uint32_t last,
                          std::map<uint32_t, uint16_t>& words, std::string& error) {
  words.clear();
  std::map<uint32_t, uint16_t> record;  // the words of the record being read
  std::map<uint32_t, int> seen;         // bytes seen of each word of that record
  const bool read = ReadHexRecords(
      hexText,
      [&](uint32_t address, uint8_t byte) {
        const uint32_t word = address / 2;
        if (word < first || word > last) return;
        uint16_t& w = record[word];
        w = address & 1 ? uint16_t((w & 0x00FF) | byte << 8) : uint16_t((w & 0xFF00) | byte);
        // A low byte waits for its partner, while a high byte completes the word. 0x34 at address
        // 0x1F80 and then 0x12 at 0x1F81 give word 0x0FC0 the value 0x1234.
        if (++seen[word] < 2 && !(address & 1)) return;
        // A word is whole: the first non-zero value stays.
        uint16_t& kept = words[word];
        if (kept == 0) kept = w;
        record.erase(word);
        seen.erase(word);
      },
      error);
  return read;
}

std::string CalibrationConstantText(uint32_t pattern) {
  const double value = kx::MCHP_FLOAT32_TO_REAL(pattern);
  char text[32];
  std::snprintf(text, sizeof text, "%.7E", value);
  return (value < 0 ? "" : " ") + std::string(text);
}

bool CalibrationIncludeText(const std::string& partName, const std::string& hexText, std::string& text,
                            std::string& error) {
  kx::TChipRecord part;
  try {
    if (!kx::FindDeviceRecord(partName, part) || part.Kind() != 'C') {
      error = "The part " + partName + " is not in the device database.";
      return false;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  std::map<uint32_t, uint16_t> w;
  text.clear();
  if (Is14000(partName)) {
    if (!ReadCalibrationWords(hexText, k14000Table, k14000Table + 63, w, error)) return false;
    // This test must come before the lookups below, because indexing the map adds a zero entry for
    // each word that is absent.
    if (w.empty()) return NoCalibration("data at 0x0FC0 to 0x0FFF", error);
    static const char* const kNames[4] = {" // Kref=", " // Kbg=", " // Ktherm=", " // Ktc="};
    for (uint32_t k = 0; k < 5; ++k) {
      const uint32_t at = k14000Table + 4 * k;
      const uint16_t a = w[at], b = w[at + 1], c = w[at + 2], d = w[at + 3];
      text += "#rom 0x" + HexText(at, 4) + "={0x" + HexText(a, 4) + ",0x" + HexText(b, 4) + ",0x" + HexText(c, 4) +
              ",0x" + HexText(d, 4) + "}";
      // Each word gives its low byte, the first being the most significant: low bytes 12, 34, 56
      // and 78 in hex make 0x12345678. The fifth row is no such constant and shows its first and
      // third words in decimal.
      const uint32_t constant =
          uint32_t(a & 0xFF) << 24 | uint32_t(b & 0xFF) << 16 | uint32_t(c & 0xFF) << 8 | (d & 0xFF);
      text += k < 4 ? kNames[k] + CalibrationConstantText(constant)
                    : " // Fosc=" + std::to_string(a) + ", Twdt=" + std::to_string(c);
      text += "\r\n";
    }
    return true;
  }
  // Addresses count from 0, so a part of 1024 program words has its calibration word at 0x03FF.
  const uint32_t address = (part.ProgramWords() & 0xFFFF) - 1;
  if (!ReadCalibrationWords(hexText, address, address, w, error)) return false;
  if (w.empty()) return NoCalibration("word at 0x" + HexText(address, 4), error);
  text = "#rom 0x" + HexText(address, 4) + "={0x" + HexText(w[address], 4) + "}\r\n";
  return true;
}

bool CreateCalibrationInclude(const std::string& partName, const std::string& hexFile, const std::string& includeFile,
                              std::string& error) {
  std::string hex, text;
  if (!plat::ReadWholeFile(hexFile, hex, error)) return false;
  if (!CalibrationIncludeText(partName, hex, text, error)) {
    error = "Cannot read " + hexFile + ": " + error;
    return false;
  }
  return plat::WriteFileAtomically(includeFile, text, error);
}

std::vector<std::string> ReadTargetArguments(const std::string& hexFile, const std::string& partName) {
  return {"/RA" + hexFile, partName};
}

}  // namespace tools
