// #ROM, #FILL_ROM and #ORG: data and check words at fixed program
// addresses, the fill value of unused program memory and the program
// segments of the functions that follow.
#include "driver/kx_driver_rom.h"

#include <cstdio>
#include <string>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc_rom.h"
#include "driver/kx_driver_decl.h"
#include "driver/kx_driver_stmt.h"
#include "driver/kx_driver_wiring.h"
#include "expr/kx_expr.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "optimize/kx_const_prop.h"
#include "platform/text.h"

namespace lusk {

namespace {

// Matches the current token without taking it, so several words can be tried in turn. The name is
// upper-cased first, so `word` must be given in capitals.
bool IdentifierIs(const char* word) {
  if (TOKEN_CODE() != kTokIdentifier) return false;
  std::string name;
  ID_NAME(int(CURRENT_TOKEN_VALUE()), name);
  return plat::UpperCase(name) == word;
}

// INT and CHAR keep their own word in the token value whatever type #type
// gave them.
bool TypeWordIs(uint8_t word) { return IsTypeWordToken(TOKEN_CODE()) && CURRENT_TOKEN_VALUE() == word; }

// The bytes of one #ROM list from its byte address on: values one or two
// bytes each, or 7-bit characters packed two to a word.
class RomListWriter {
 public:
  // When both flags are set, `packed` wins: Value and Character test it before anything else.
  RomListWriter(uint32_t byte_address, bool bytes_only, bool packed)
      : address_(byte_address), bytes_only_(bytes_only), packed_(packed) {}

  void Value(int32_t v, uint8_t& status) {
    ++count_;
    if (packed_) return Pack(uint32_t(v), status);
    // Low byte first: 0x1234 is put as 0x34, then 0x12. With bytes_only_ the high byte is dropped
    // and the next value follows directly.
    Put(uint8_t(v), status);
    if (bytes_only_) return;
    Put(uint8_t(v >> 8), status);
    ++count_;
  }
  // Unpacked, a character fills a whole word with a zero high byte, even when bytes_only_ is set.
  void Character(uint8_t c, uint8_t& status) {
    if (packed_) return Pack(c, status);
    Put(c, status);
    Put(0, status);
    count_ += 2;
  }
  // Must run after the last item: an odd half is still in pending_ and reaches the ROM only when
  // this zero completes its word.
  void Finish(uint8_t& status) {
    if (packed_ && halves_ % 2) Pack(0, status);
  }
  uint32_t count() const { return count_; }

 private:
  void Put(uint8_t byte, uint8_t& status) { ROM_DATA_PUT_BYTE(address_++, byte, status); }
  // Each call counts one; two halves make a word.
  void Pack(uint32_t value, uint8_t& status) {
    ++count_;
    if (halves_++ % 2 == 0) {
      pending_ = value;
      return;
    }
    // The first half takes bits 0 to 6 and the second starts at bit 7. 'A' (0x41) then 'C' (0x43)
    // gives bytes 0xC1 and 0x21, the word 0x21C1.
    Put(uint8_t((pending_ & 0x7F) | ((value & 1) << 7)), status);
    Put(uint8_t(value >> 1), status);
  }

  // Next byte address to write; Put advances it, so items land in source order.
  uint32_t address_;
  bool bytes_only_, packed_;
  uint32_t count_ = 0, halves_ = 0, pending_ = 0;
};

void ReadRomItems(RomListWriter& writer, uint8_t& status) {
  // Testing for the brace here lets an empty list through, and also a comma just before the
  // closing brace.
  while (status == STATUS_NO_ERROR && TOKEN_CODE() != kOpRBrace && TOKEN_CODE() != kTokEndOfFile) {
    if (TOKEN_CODE() == kTokString) {
      std::string text;
      TAKE_STRING_LITERAL(text);
      for (char c : text) writer.Character(uint8_t(c), status);
      // Strings end with a zero character: "AB" gives three characters, which packed and padded by
      // Finish fill two words.
      writer.Character(0, status);
    } else {
      writer.Value(PARSE_CONSTANT_EXPRESSION(status), status);
    }
    if (status != STATUS_NO_ERROR || TOKEN_CODE() == kOpRBrace) break;
    if (TOKEN_CODE() != kOpComma) return SET_STATUS_HERE(status, kExpectingComma);
    TAKE_TOKEN();
  }
  writer.Finish(status);
  if (status == STATUS_NO_ERROR && TOKEN_CODE() != kOpRBrace) return SET_STATUS_HERE(status, kExpectingOpenBrace);
  if (status == STATUS_NO_ERROR) TAKE_TOKEN();
}

void ROM_DIRECTIVE(uint8_t& status) {
  bool bytes_only = false, packed = false;
  // The type words may come in any order or be repeated; the first other token starts the address.
  for (;; TAKE_TOKEN()) {
    if (TypeWordIs(kTokWord8)) bytes_only = true;
    else if (TypeWordIs(kTokChar)) packed = true;
    else break;
  }
  const uint32_t word = uint32_t(PARSE_CONSTANT_EXPRESSION(status));
  if (status != STATUS_NO_ERROR) return;
  // The source gives word addresses, the ROM data calls take byte addresses: word 0x100 is byte
  // 0x200.
  const uint32_t byte_address = 2 * word;
  if (TOKEN_CODE() != kOpAssign) return SET_STATUS_HERE(status, kExpectingEquals);
  TAKE_TOKEN();
  uint32_t count = 0;
  if (IdentifierIs("CHECKSUM") || IdentifierIs("CRC16")) {
    // Has to be read before the token is taken, as it tells the two words apart.
    const bool checksum = IdentifierIs("CHECKSUM");
    TAKE_TOKEN();
    // Two zero bytes hold the place of the check word, whose byte address is then recorded in the
    // program image.
    ROM_DATA_PUT_BYTE(byte_address, 0, status);
    ROM_DATA_PUT_BYTE(byte_address + 1, 0, status);
    (checksum ? PROGRAM_IMAGE().checksum_word_address : PROGRAM_IMAGE().crc_word_address) = byte_address;
    count = 2;
  } else {
    if (TOKEN_CODE() != kOpLBrace) return SET_STATUS_HERE(status, kExpectingOpenBrace);
    TAKE_TOKEN();
    RomListWriter writer(byte_address, bytes_only, packed);
    ReadRomItems(writer, status);
    count = writer.count();
  }
  // Data at or beyond ROM_SIZE() gets no segment. Nor does an empty list, whose last word would
  // come before its first.
  if (status != STATUS_NO_ERROR || word >= ROM_SIZE() || count == 0) return;
  // The end is inclusive: three two-byte values at word 0x100 give (0x200 + 6) / 2 - 1 = 0x102.
  if (CREATE_SEGMENT(word, (byte_address + count) / 2 - 1)) return RESERVE_ORG_SEGMENT();
  REPORT_DIAGNOSTIC(kMemoryNotAvailable, kPosToken);
}

// The end is exclusive. With reset_end zero the range is three words: a reset address of 0 covers
// 0, 1 and 2.
bool InResetRange(uint32_t address) {
  const BuildSettings& b = BUILD_SETTINGS();
  const uint32_t end = b.reset_end ? b.reset_end : b.reset_address + 3;
  return address >= b.reset_address && address < end;
}

std::string Hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

void ORG_DIRECTIVE(uint8_t& status) {
  // Standing alone, DEFAULT passes false; after an address or a range it passes true.
  if (IdentifierIs("DEFAULT")) {
    TAKE_TOKEN();
    return SET_ORG_DEFAULT(false);
  }
  const uint32_t start = uint32_t(PARSE_CONSTANT_EXPRESSION(status));
  if (status != STATUS_NO_ERROR) return;
  // Without a comma only a start was given, and 0 is passed as the segment's end.
  if (TOKEN_CODE() != kOpComma) {
    if (InResetRange(start)) {
      SET_ERROR_DETAIL("Reset vector is at 0x" + Hex4(start));
      status = kBadOrgRange;
      return;
    }
    if (!CREATE_SEGMENT(start, 0)) FAIL_SEGMENT(start, 0, "for #org");
    if (IdentifierIs("DEFAULT")) {
      TAKE_TOKEN();
      SET_ORG_DEFAULT(true);
    }
    return;
  }
  TAKE_TOKEN();
  const uint32_t end = uint32_t(PARSE_CONSTANT_EXPRESSION(status));
  if (status != STATUS_NO_ERROR) return;
  // The tests run left to right, so CREATE_SEGMENT is tried only for a start outside the reset
  // range and an end not below it.
  if (InResetRange(start) || end < start || !CREATE_SEGMENT(start, end)) FAIL_SEGMENT(start, end, "for #org");
  // The options are read in a fixed order: AUTO, DEFAULT, then the braces.
  if (IdentifierIs("AUTO")) {
    TAKE_TOKEN();
    if (TOKEN_CODE() != kOpAssign) return SET_STATUS_HERE(status, kExpectingEquals);
    TAKE_TOKEN();
    const uint32_t auto_start = uint32_t(PARSE_CONSTANT_EXPRESSION(status));
    if (status != STATUS_NO_ERROR) return;
    // Passed one higher, so AUTO=0 still gives a nonzero argument, 1.
    SET_ORG_AUTO(auto_start + 1);
    NOTE_PLACED_LOCALS();
  }
  if (IdentifierIs("DEFAULT")) {
    TAKE_TOKEN();
    SET_ORG_DEFAULT(true);
  }
  // Only an empty pair of braces is accepted here, and it ends the segment at once.
  if (TOKEN_CODE() == kOpLBrace) {
    TAKE_TOKEN();
    if (TOKEN_CODE() != kOpRBrace) return SET_STATUS_HERE(status, kExpectingOpenBrace);
    TAKE_TOKEN();
    END_ORG_SEGMENT();
  }
}

}  // namespace

void RomDirective(uint8_t code, uint32_t, uint8_t& status) {
  // After an earlier error the directive's tokens are left unread.
  if (status != STATUS_NO_ERROR) return;
  if (code == kTokRom) return ROM_DIRECTIVE(status);
  if (code == kTokFillRom) {
    const int32_t value = PARSE_CONSTANT_EXPRESSION(status);
    if (status == STATUS_NO_ERROR) SET_FILL_ROM(value);
    return;
  }
  if (code == kTokOrg) return ORG_DIRECTIVE(status);
}

}  // namespace lusk
