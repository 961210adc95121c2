#pragma once
// The file disassemblers of the "Disassembly" dialog: a program file (Intel
// HEX, or raw binary for 12- and 14-bit code) turned into an assembler
// listing. The listings are built in memory and written only when the whole
// input was read, so a failure leaves no file behind.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "picdis.h"

namespace tools {

enum class LabelFormat { Addresses = 0, CLabel = 1, McAsmLabel = 2 };

struct Listing14Options {
  bool mode14 = false;  // 14-bit (classic mid-range) code, else 12-bit
  picdis::NumberFormat numbers = picdis::NumberFormat::C;
  LabelFormat labels = LabelFormat::CLabel;
};

// 16384 program words; 0xFFFF is a word not programmed.
constexpr size_t kImage14Words = 16384;
using Image14 = std::vector<uint16_t>;

// The image of a HEX text (byte addresses with their upper address, low
// byte of a word first) or of a binary file (its first 16384 bytes as
// little-endian words). False with `error` for a HEX text that cannot be
// read.
bool LoadImage14(const std::string& bytes, bool hex, Image14& image, std::string& error);
// The CALL and GOTO targets of the image with their page bits: on 14-bit
// code from PCLATH (0x0A) bits 3-4, on 12-bit code from STATUS (0x03) bits
// 5-6, set or cleared by the two instructions before the jump.
std::vector<bool> LabelTargets14(const Image14& image, bool mode14);
// The target of the CALL or GOTO at word p with its page bits; -1 when the
// word is no CALL or GOTO.
long JumpTarget14(const Image14& image, size_t p, bool mode14);
std::string Listing14(const Image14& image, const Listing14Options& options);

// PIC18: the words of the HEX text's data below the ID, configuration and
// EEPROM areas (byte addresses from 0x200000), by word address; one line a
// word from 0 to the end of the highest data, words the file does not
// cover as all ones.
std::string Listing16(const std::map<uint32_t, uint16_t>& words);
// PIC24/dsPIC: one 24-bit word per four bytes of the HEX text (the fourth
// byte dropped), by word index, in program space (below program counter
// 0x800000); a line for every word that completes an instruction, from 0 to
// the highest word, words not covered as all ones.
std::string Listing24(const std::map<uint32_t, uint32_t>& words);
bool LoadWords16(const std::string& hexText, std::map<uint32_t, uint16_t>& words, std::string& error);
bool LoadWords24(const std::string& hexText, std::map<uint32_t, uint32_t>& words, std::string& error);

// The dialog's three routines: false with `error` (naming the file) when the
// input cannot be read or the listing cannot be written; nothing is written
// then.
bool DisassembleFile14(const std::string& inFile, const std::string& outFile, const Listing14Options& options,
                       bool hexInput, std::string& error);
bool DisassembleFile16(const std::string& inFile, const std::string& outFile, std::string& error);
bool DisassembleFile24(const std::string& inFile, const std::string& outFile, std::string& error);

}  // namespace tools
