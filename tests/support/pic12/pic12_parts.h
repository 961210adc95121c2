#pragma once
// The 12-bit PIC parts the test rig runs: memory sizes, RAM banks and the
// few register details that programs can observe.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pic12 {

struct Part {
  std::string_view name;       // "16C54", "12F509", "16F57" ...
  std::string_view gpsimName;  // processor name for gpsim; empty when gpsim lacks the part
  int programWords;            // 256, 512, 1024 or 2048 (pages of 512 words)
  int bankCount;               // 1, 2, 4 or 8 RAM banks (FSR bits 5..7)
  uint8_t firstGpr;            // first general-purpose register of bank 0
  uint8_t lastSfr;             // last special register (0x06 .. 0x09)
  bool hasOscCal;              // register 5 is OSCCAL and the reset word loads its value
  uint16_t configWord;         // watchdog off, internal oscillator where there is one
  bool gpsimStartsAtZero;      // gpsim's model skips the reset word and starts at 0
  bool gpsimIgnoresPageBits;   // gpsim's model jumps and calls within page 0 whatever PA0 says
  bool flashData = false;      // 64 bytes of self-written data memory (EECON 0x21, EEDATA 0x25, EEADR 0x26)

  int Pages() const { return programWords > 512 ? programWords / 512 : 1; }
  uint16_t ResetAddress() const { return static_cast<uint16_t>(programWords - 1); }
  // The word the part carries at its reset address unless a program sets it:
  // MOVLW of a calibration value on parts with OSCCAL, GOTO 0 otherwise.
  uint16_t DefaultResetWord() const { return hasOscCal ? 0xC00 : 0xA00; }
  // FSR bits that are not implemented and read as 1.
  uint8_t FsrReadOnes() const { return static_cast<uint8_t>(0xFF << (5 + BankBits())); }
  int BankBits() const { return bankCount >= 8 ? 3 : bankCount >= 4 ? 2 : bankCount >= 2 ? 1 : 0; }
  int RamSize() const { return 32 * bankCount; }
  // True for a general-purpose register (a full RAM address, bank × 32 + offset).
  bool IsGpr(int address) const;
  // Every general-purpose register, bank by bank.
  std::vector<uint8_t> Gprs() const;
};

// The part of this name ("16F57", "p16f57" and "PIC16F57" alike); null when unknown.
const Part* FindPart(std::string_view name);
// Every part of the table.
const std::vector<Part>& AllParts();
// The parts gpsim models.
std::vector<const Part*> GpsimParts();

// Program memory: word address -> 12-bit word.
using ProgramWords = std::map<uint32_t, uint16_t>;

// Words placed one after another from `origin`.
ProgramWords WordsAt(const std::vector<uint16_t>& words, uint32_t origin = 0);
// The program with the reset word the part needs when the program lacks one.
ProgramWords WithResetWord(const Part& part, ProgramWords words);
// An INHX8M file of the words (16-byte records at 16-byte boundaries, low
// byte first) with the part's configuration word at 0xFFF.
std::string WriteInhx8m(const Part& part, const ProgramWords& words);
// The words of an INHX8M file (';' comment lines skipped; data records and
// extended linear address records). False with `error` set on a malformed
// line, a bad checksum or an odd byte count.
bool ReadInhx8m(const std::string& text, ProgramWords& words, std::string& error);

}  // namespace pic12
