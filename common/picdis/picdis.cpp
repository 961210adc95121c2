// The decoders' entry point and the two-word convention of its callers.
#include "picdis.h"

namespace picdis {

// The local static is created on the first call, and every caller gets the same object, so a first
// word decoded by one caller can be completed by another's next call.
DecoderState& SharedDecoderState() {
  static DecoderState state;
  return state;
}

bool DisassembleOpcode(char family, int32_t address, int32_t opcode, std::string& text) {
  return DisassembleOpcode(family, address, opcode, text, SharedDecoderState());
}

bool DisassembleOpcode(char family, int32_t address, int32_t opcode, std::string& text,
                       DecoderState& state) {
  const auto word = static_cast<uint32_t>(opcode);
  switch (family) {
    case kFamilyMidRange:
      text = DecodeMidRange(static_cast<uint16_t>(word), static_cast<uint16_t>(address));
      return true;
    case kFamilyPic18:
      text = DecodePic18(static_cast<uint16_t>(word), static_cast<uint16_t>(address), state);
      return true;
    case kFamilyPic24: {
      // Word addresses 2..127 hold the interrupt vector tables.
      const DisplayOptions options{.showAsData = address > 1 && address < 128};
      text = DecodePic24(word, address, options, state);
      return true;
    }
    default:
      return false;
  }
}

namespace {

// What a first word without its second word shows, and the pending word it
// leaves behind is dropped.
std::string TruncatedInstruction(char family, DecoderState& state) {
  if (family == kFamilyPic24) {
    state.pic24Pending = 0;
    return "Unknown: 0000 ???? xxxx xxxx xxxx xxxx";
  }
  state.pic18Pending = 0;
  return "???";
}

}  // namespace

// An index past the end or an unsupported family letter returns an empty text with words still 1,
// so a loop that advances by `words` keeps moving.
Instruction DisassembleAt(char family, std::span<const uint32_t> words, size_t index,
                          int32_t firstAddress, DecoderState& state) {
  Instruction result;
  if (index >= words.size()) return result;
  // The sum is formed in 64 bits, so a large index is not cut before the addition.
  const auto address = static_cast<int32_t>(firstAddress + static_cast<int64_t>(index));
  if (!DisassembleOpcode(family, address, static_cast<int32_t>(words[index]), result.text, state)) {
    return result;
  }
  // An empty text is the signal that a second word is needed. The 14-bit decoder has no two-word
  // instructions, so its result is final.
  if (!result.text.empty() || family == kFamilyMidRange) return result;
  if (index + 1 >= words.size()) {
    result.text = TruncatedInstruction(family, state);
    return result;
  }
  DisassembleOpcode(family, address + 1, static_cast<int32_t>(words[index + 1]), result.text, state);
  result.words = 2;
  return result;
}

}  // namespace picdis
