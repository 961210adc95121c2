#pragma once
// Instruction decoders of the PIC cores: one program word to one line of
// assembler text.
//
// The debugger's decoders sit behind DisassembleOpcode and its family
// letters: "M" the 14-bit core with the enhanced mid-range instructions,
// "H" PIC18, "D" PIC24/dsPIC. Two-word instructions are decoded across two
// calls: the first word gives an empty text and is kept in the decoder
// state, the next call completes the instruction. The file disassembler's
// own 12-bit and classic 14-bit decoders, with their number formats, are
// here too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace picdis {

constexpr char kFamilyMidRange = 'M';
constexpr char kFamilyPic18 = 'H';
constexpr char kFamilyPic24 = 'D';

// The first word of a two-word instruction waiting for its second word;
// 0 when nothing is pending.
struct DecoderState {
  uint16_t pic18Pending = 0;
  uint32_t pic24Pending = 0;  // low 20 bits of the first word
};

struct DisplayOptions {
  bool showAsData = false;  // PIC24 only: print the word's bytes
};

// The state shared by the ROM window and the COFF code listing; it lives as
// long as the program. File listings keep a state of their own.
DecoderState& SharedDecoderState();

// One word at word address `address` to text. False, leaving `text` as it
// was, for a family letter other than M, H and D. The 14-bit and PIC18
// decoders use the low 16 bits of address and word, the PIC24 decoder the
// low 24 bits of the word and all of the address.
bool DisassembleOpcode(char family, int32_t address, int32_t opcode, std::string& text);
bool DisassembleOpcode(char family, int32_t address, int32_t opcode, std::string& text,
                       DecoderState& state);

// The family decoders behind DisassembleOpcode.
std::string DecodeMidRange(uint16_t word, uint16_t address);
std::string DecodePic18(uint16_t word, uint16_t address, DecoderState& state);
std::string DecodePic24(uint32_t word, int32_t address, DisplayOptions options,
                        DecoderState& state);

// The instruction that starts at words[index], whose word address is
// firstAddress + index: when the first word gives an empty text, the next
// word completes it (the callers' two-word convention). A first word at the
// end of `words` gives the family's unknown text and drops the pending word;
// nothing past the span is read. `words` tells how many words were used.
struct Instruction {
  std::string text;
  size_t words = 1;
};
Instruction DisassembleAt(char family, std::span<const uint32_t> words, size_t index,
                          int32_t firstAddress, DecoderState& state);

// Number formats of the file disassembler's listings: registers and
// literals as plain hex ("1F"), assembler hex ("1Fh", "0A5h") or C hex
// ("0x1F"); values below 10 print as one digit in every format.
enum class NumberFormat { Simple = 0, Asm = 1, C = 2 };

struct ListingFormat {
  NumberFormat numbers = NumberFormat::Simple;
  bool labels = false;  // targets print as "L" and 4 hex digits
};

std::string FormatListingNumber(unsigned value, NumberFormat format);

// The file disassembler's 12-bit and classic 14-bit decoders. `target` is
// the CALL/GOTO target with its page bits, worked out by the caller; it is
// used only for those two instructions.
std::string DecodeBaseline(uint16_t word, uint16_t target, ListingFormat format);
std::string DecodeClassicMidRange(uint16_t word, uint16_t target, ListingFormat format);

}  // namespace picdis
