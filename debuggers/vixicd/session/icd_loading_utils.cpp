/*
 * Turns a slot's stored serial number into the bytes to program, lists COFF program words as
 * instructions, and passes trace texts to syslog. The serial path goes from the stored bytes to a
 * text and from there to the number or text form, laid out for byte-wide memory or for program
 * words. The listing takes its processor family from the device record and leaves the decoding to
 * picdis.
 */
#include "icd_loading_utils.h"

#include <syslog.h>

#include "icd_errors.h"
#include "picdis/picdis.h"

namespace icd {

namespace {

// The stored value read as a number, first byte highest.
uint64_t StoredNumber(const std::string& bytes) {
  // Only the first eight bytes count: the bytes 01 02 give 258, and an empty value gives 0.
  uint64_t value = 0;
  for (char c : bytes.substr(0, 8)) value = value << 8 | uint8_t(c);
  return value;
}

uint64_t DecimalNumber(const std::string& text) {
  // Nineteen digits always fit into 64 bits, so stoull cannot overflow after this check; signs and
  // blanks are refused as well.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    Raise<EICDException>("'" + text + "' is not a valid integer value");
  return std::stoull(text);
}

constexpr char kRetlw = 0x34;  // the high byte of RETLW on the 14-bit core

std::string Widened(const std::string& bytes) {
  std::string out;
  for (char c : bytes) out += {c, '\0'};
  return out;
}

}  // namespace

std::string TSerialNumConverter::SerialToText(const TSerialSettings& settings, uint8_t slot) {
  const std::string& stored = settings.slotValues.at(slot);
  if (settings.storedKind <= 1) return std::to_string(StoredNumber(stored));
  if (settings.storedKind <= 3) return stored;
  return std::string();
}

std::string TSerialNumConverter::MakeSerialData(const TSerialSettings& settings, uint8_t outputForm,
                                                const std::string& partName, uint8_t slot) {
  const std::string& stored = settings.slotValues.at(slot);
  // Kind 0 takes its length from the stored value itself. Outside byte memory the length doubles,
  // because each serial byte then takes a two-byte word: a write length of 4 produces 8 bytes.
  size_t length = settings.storedKind != 0 ? settings.writeLength : stored.size();
  if (!settings.byteMemory) length *= 2;
  const std::string serial = SerialToText(settings, slot);
  const bool byteForm = settings.byteMemory || partName.find("PIC18") != std::string::npos;
  if (outputForm == 1) {
    uint64_t n = DecimalNumber(serial);
    std::string out(length, '\0');
    if (byteForm) {
      // Low byte first and at most four bytes: 258 at length 4 becomes 02 01 00 00. Further bytes
      // keep their zero fill.
      for (size_t i = 0; i < std::min<size_t>(length, 4); ++i) out[i] = char(n >> (8 * i));
    } else {
      // Each number byte becomes the operand of a RETLW, low byte of the word first: 258 at length
      // 8 becomes 02 34 01 34 00 34 00 34.
      size_t words = length >= 8 ? 4 : length / 2;
      for (size_t j = 0; j < words; ++j) {
        out[2 * j] = char(n >> (8 * j));
        out[2 * j + 1] = kRetlw;
      }
    }
    return out;
  }
  if (outputForm == 2) {
    std::string out;
    if (byteForm) {
      // Right-aligned: a long text loses its leading characters and a short one is padded with "0"
      // characters, so "123" at length 8 becomes "00000123".
      std::string text = serial.size() > length ? serial.substr(serial.size() - length) : serial;
      out = std::string(length - text.size(), '0') + text;
    } else {
      out.assign(length / 2 * 2, '\0');
      // Left-aligned here, unlike the byte form: a long text loses its end, and words past a short
      // text return zero.
      for (size_t j = 0; j < length / 2; ++j) {
        out[2 * j] = j < serial.size() ? serial[j] : '\0';
        out[2 * j + 1] = kRetlw;
      }
    }
    // Widening comes after the length was applied, so the result is twice as long.
    return settings.widen ? Widened(out) : out;
  }
  return stored;
}

void TCoff2::DumpSectionData(std::ostream& out, uint32_t address, uint32_t wordCount, const uint16_t* words) const {
  const std::vector<uint8_t>& record = DeviceRecord();
  // A record too short to hold the family byte counts as unknown and lists nothing.
  uint8_t family = record.size() > 60 ? record[60] : 0xFF;
  if (family != 1 && family != 3) return;
  const char letter = family == 1 ? picdis::kFamilyMidRange : picdis::kFamilyPic18;
  out << "vadr[padr]:  " << (family == 1 ? "mem " : "mem      ") << "   " << "opcode\n";
  picdis::DecoderState state;
  uint32_t physical = address;
  for (uint32_t i = 0; i < wordCount; ++i) {
    std::string text;
    picdis::DisassembleOpcode(letter, int32_t(physical), words[i], text, state);
    out << Format("%.4X[%.4X]:  %.4X", unsigned(2 * i & 0xFFFF), unsigned(physical & 0xFFFF), unsigned(words[i]));
    if (family == 1) {
      out << "   " << text << "\n";
      physical += 1;
      continue;
    }
    out << " ";
    physical += 2;
    // An empty text is taken as the first half of a two-word instruction: the next word joins the
    // same line and is decoded with the state the first one left. At address 0x100 the line after
    // such a pair starts at 0004[0104]. A first half at the very end has no partner and is listed
    // with blanks.
    if (text.empty() && i + 1 < wordCount) {
      ++i;
      out << Format("%.4X", unsigned(words[i])) << " ";
      picdis::DisassembleOpcode(letter, int32_t(physical), words[i], text, state);
      physical += 2;
    } else {
      out << "    " << " ";
    }
    out << "  " << text << "\n";
  }
}

// The text goes in as an argument, so a percent sign in it is not read as a format.
void TraceDebug(const std::string& text) { syslog(LOG_DEBUG, "%s", text.substr(0, 255).c_str()); }

bool HasFeatureFlag(const TSwSupportInfo& record) { return record.fullSlotProtocol != 0; }

}  // namespace icd
