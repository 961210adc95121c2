/*
 * Encodes instruction records as machine words, turns words back into listing text and holds the
 * inline assembler's mnemonic table. Encoding ORs a base word with the operand bits that
 * OperandField shapes for the code. Listing goes the other way: INSTRUCTION_LIST_TEXT reads the
 * mnemonic from the word, except for DATA, which a record flag marks. The record's other flags and
 * the caller's LISTING_SYMBOLS then decide how FORMAT_OPERAND and FORMAT_REGISTER spell the
 * operand. The list file name is separate state shared by the whole program.
 */
#include "ins/kx_ins.h"

#include <cstdio>

#include "platform/paths.h"

namespace lusk {

namespace {

// Indexed by instruction code, with the operand bits left zero. In a pair the F form has bit 0x20
// set and the W form has it clear, as in 0x1E0 and 0x1C0 for ADDWF. Label forms share the word of
// their address forms: codes 37 and 38 are both 0x900.
constexpr uint16_t kBaseWords[INSTRUCTION_CODE_COUNT] = {
    0x1E0, 0x1C0, 0x160, 0x140, 0x060, 0x040, 0x260, 0x240,  // 0..7
    0x0E0, 0x0C0, 0x2E0, 0x2C0, 0x2A0, 0x280, 0x3E0, 0x3C0,  // 8..15
    0x120, 0x100, 0x220, 0x200, 0x020, 0x000, 0x360, 0x340,  // 16..23
    0x320, 0x300, 0x0A0, 0x080, 0x3A0, 0x380, 0x1A0, 0x180,  // 24..31
    0x400, 0x500, 0x600, 0x700, 0xE00, 0x900, 0x900, 0x004,  // 32..39
    0xA00, 0xA00, 0xD00, 0xC00, 0x002, 0x800, 0x003, 0x000,  // 40..47
    0xF00, 0xA00, 0x3FF, 0x3FF, 0x000, 0x003, 0x003, 0x3FF,  // 48..55
};

// The operand field of a code (already reduced below 128).
uint16_t OperandField(int code, uint16_t operand) {
  // File instructions hold a 5-bit register number. CLRW and NOP lie in the same code range but
  // take no register, so a stray operand must not reach the word.
  if (code <= IC_XORWF_W) {
    return (code == IC_CLRW || code == IC_NOP) ? 0 : operand & 0x1F;
  }
  switch (code) {
    case IC_BCF:
    case IC_BSF:
    case IC_BTFSC:
    case IC_BTFSS:
      // The operand is register × 8 + bit, while the word wants the bit number above the register.
      // Register 6 bit 2 arrives as 50 and becomes 6 + (2 << 5) = 0x46; with the base of BCF the
      // word is 0x446.
      return ((operand >> 3) & 0x1F) + ((operand & 7) << 5);
    case IC_ANDLW:
    case IC_CALL:
    case IC_IORLW:
    case IC_MOVLW:
    case IC_RETLW:
    case IC_XORLW:
      return operand & 0xFF;
    case IC_GOTO:
      // One bit more than CALL gets: a call can name just the first 256 words of a 512-word page.
      return operand & 0x1FF;
    case IC_TRIS:
      return operand & 0xF;
    default:
      // Label forms end up here. Their operand is a label number, not an address, so none of its
      // bits may enter the word.
      return 0;
  }
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

bool Has(const INSTRUCTION_RECORD& record, uint16_t flag) { return (record.flags & flag) != 0; }

// For a stub label the record's reg field holds the callee's table index, not a RAM address.
std::string FunctionName(const INSTRUCTION_RECORD& record, const LISTING_SYMBOLS& symbols) {
  return symbols.functionName ? symbols.functionName(record.reg) : std::string();
}

// Mnemonics of the bit and literal instructions, by word >> 8 (4..15).
constexpr const char* kHighMnemonics[16] = {
    nullptr, nullptr, nullptr, nullptr, "BCF  ", "BSF  ", "BTFSC", "BTFSS",
    "RETLW", "CALL ", "GOTO ", "GOTO ", "MOVLW", "IORLW", "ANDLW", "XORLW",
};

// Mnemonics of the file instructions with a destination, by word >> 6 (2..15).
constexpr const char* kFileMnemonics[16] = {
    nullptr, nullptr, "SUBWF", "DECF ", "IORWF", "ANDWF", "XORWF", "ADDWF",
    "MOVF ", "COMF ", "INCF ", "DECFSZ", "RRF  ", "RLF  ", "SWAPF", "INCFSZ",
};

std::string HighInstructionText(uint16_t word, const INSTRUCTION_RECORD& record,
                                const LISTING_SYMBOLS& symbols) {
  // The word must lie in 0x400..0xFFF, because the first four mnemonics are null.
  const int group = word >> 8;
  std::string text = std::string(kHighMnemonics[group]) + "  ";
  if (group <= 7) {
    // The bit number is passed as the form, which makes FORMAT_REGISTER append it: 0x446 lists
    // register 06 with ".2".
    return text + FORMAT_OPERAND(word & 0x1F, (word >> 5) & 7, record, symbols);
  }
  // GOTO fills two groups because bit 8 of the word is already part of its 9-bit address: 0xB05
  // goes to 0x105.
  if (group >= 10 && group <= 11) {
    return text + FORMAT_OPERAND(word & 0x1FF, FORM_PROGRAM_ADDRESS, record, symbols);
  }
  if (group == 9) {
    return text + FORMAT_OPERAND(word & 0xFF, FORM_PROGRAM_ADDRESS, record, symbols);
  }
  return text + FORMAT_OPERAND(word & 0xFF, FORM_REGISTER, record, symbols);
}

std::string FileInstructionText(uint16_t word, const INSTRUCTION_RECORD& record,
                                const LISTING_SYMBOLS& symbols) {
  // The word must lie in 0x080..0x3FF; below that the mnemonic is null.
  std::string text = kFileMnemonics[word >> 6];
  // DECFSZ and INCFSZ are one character longer than the padded names, so a single space keeps the
  // operands aligned.
  text += text.size() == 6 ? " " : "  ";
  // The operand is cut to four characters, so STATUS lists as STAT before the destination.
  text += FORMAT_OPERAND(word & 0x1F, FORM_REGISTER, record, symbols).substr(0, 4);
  text += (word & 0x20) ? ",F" : ",W";
  return text;
}

constexpr const char* kSpecialRegisterNames[8] = {"INDF", "TMR0", "PCL",   "STATUS",
                                                  "FSR",  "PORTA", "PORTB", "PORTC"};

std::string g_listFileName;

// The name must fit the six characters of the field; shorter ones are zero-filled, and nameLength
// tells where they end.
constexpr ASM_MNEMONIC Mnemonic(std::string_view name, INSTRUCTION_CODE code, uint32_t first,
                                uint32_t second) {
  ASM_MNEMONIC m{static_cast<uint8_t>(name.size()), {}, code, first, second, 0};
  for (size_t i = 0; i < name.size(); ++i) m.name[i] = name[i];
  return m;
}

}  // namespace

uint16_t INSTRUCTION_BASE_WORD(int code) {
  return (code >= 0 && code < INSTRUCTION_CODE_COUNT) ? kBaseWords[code] : 0;
}

uint16_t ENCODE_INSTRUCTION(const INSTRUCTION_RECORD& record) {
  // These operands are complete words already and pass through whole, without a cut to 12 bits.
  if (record.code == IC_DATA || Has(record, IF_RAW_WORD)) return record.operand;
  // A code with the top bit set counts as the code 128 below it: 165 encodes as 37, CALL. Codes
  // 56..127 have neither base word nor operand bits and give 0.
  const int reduced = record.code % 128;
  const int baseCode = record.code < INSTRUCTION_CODE_COUNT ? record.code : reduced;
  return OperandField(reduced, record.operand) | INSTRUCTION_BASE_WORD(baseCode);
}

std::string INSTRUCTION_LIST_TEXT(uint16_t word, const INSTRUCTION_RECORD& record,
                                  const LISTING_SYMBOLS& symbols) {
  // Must come before the mask below, since a data word may use all 16 bits. The low byte is listed
  // first: 0x1234 gives "DATA 34,12".
  if (Has(record, IF_DATA_WORD)) return "DATA " + HEX2(word & 0xFF) + "," + HEX2(word >> 8);
  word &= 0xFFF;
  // The tests run from the high opcode bits down. Each one relies on those before it: the file
  // instructions need words below 0x400, and the switch sees just the words without a register
  // field.
  if (word >= 0x400) return HighInstructionText(word, record, symbols);
  if ((word & 0xF80) != 0) return FileInstructionText(word, record, symbols);
  if ((word & 0xFE0) == 0x60) return "CLRF   " + FORMAT_OPERAND(word & 0x1F, FORM_REGISTER, record, symbols);
  if ((word & 0xFE0) == 0x20) return "MOVWF  " + FORMAT_OPERAND(word & 0x1F, FORM_REGISTER, record, symbols);
  switch (word) {
    case 0x000: return "NOP";
    case 0x002: return "OPTION";
    case 0x003: return "SLEEP";
    case 0x004: return "CLRWDT";
    case 0x005:
    case 0x006:
    case 0x007: return std::string("TRIS   ") + TRIS_PORT_DIGIT(word);
    case 0x040: return "CLRW";
    default: return "???";
  }
}

std::string FORMAT_OPERAND(uint16_t value, int form, const INSTRUCTION_RECORD& record,
                           const LISTING_SYMBOLS& symbols) {
  if (form == FORM_REGISTER || form == FORM_VARIABLE) {
    return FORMAT_REGISTER(value & 0xFF, record, form, symbols);
  }
  if (form == FORM_PROGRAM_ADDRESS) {
    // A callee shown by name returns at once, so it never gets the "(RETURN)" mark.
    if (Has(record, IF_STUB_LABEL) && symbols.symbolic) return FunctionName(record, symbols);
    std::string text = HEX3(value);
    if (Has(record, IF_JUMP_CALL)) text += " (RETURN)";
    return text;
  }
  return FORMAT_REGISTER(value & 0x7F, record, form, symbols);
}

std::string FORMAT_REGISTER(uint16_t address, const INSTRUCTION_RECORD& record, int form,
                            const LISTING_SYMBOLS& symbols) {
  const std::string hex = HEX2(address);
  const std::string bit = (form >= 0 && form <= 7) ? "." + std::to_string(form) : std::string();
  if (!symbols.symbolic) return hex + bit;
  const bool generalPurpose = symbols.isGeneralPurpose && symbols.isGeneralPurpose(address);
  // FORM_VARIABLE opens the symbolic path for an address outside general-purpose RAM, or when no
  // RAM map is installed. It has no effect while symbolic listing is off.
  if (generalPurpose || form == FORM_VARIABLE) {
    // The order decides when several flags are set: callee name, then temporary, then variable.
    // Scratch is found by address range, not by its flag, and is tried last.
    if (Has(record, IF_STUB_LABEL)) return FunctionName(record, symbols);
    if (Has(record, IF_TEMPORARY)) return "@@" + hex + bit;
    if (Has(record, IF_VARIABLE)) {
      // The form doubles as the bit argument; 8 and 9 there mean a byte operand.
      return symbols.variableText ? symbols.variableText(record.reference, record.reg, form)
                                  : hex + bit;
    }
    const bool inScratch =
        address >= symbols.scratchStart && address < symbols.scratchStart + symbols.scratchSize;
    return (inScratch ? "@" : "") + hex + bit;
  }
  // The low five bits alone choose the name, so 0x03 and 0x23 both list as STATUS.
  const int special = address & 0x1F;
  // Special registers without a name of their own keep their address.
  if (special >= 8) return hex + bit;
  return kSpecialRegisterNames[special] + bit;
}

char TRIS_PORT_DIGIT(uint16_t word) { return "0123456789ABCDEF"[word & 0xF]; }

std::string HEX2(uint32_t value) { return Hex(value, 2); }
std::string HEX3(uint32_t value) { return Hex(value, 3); }
std::string HEX4(uint32_t value) { return Hex(value, 4); }

// Returns the stored string itself, so a reference kept by the caller changes with the next
// SET_LIST_FILE_NAME.
const std::string& LIST_FILE_NAME() { return g_listFileName; }
void SET_LIST_FILE_NAME(std::string_view path) { g_listFileName = plat::NameOf(plat::ToInternalPath(path)); }

// Records are known by their position, so inserting one shifts the numbers of those after it.
// Instructions with a destination store the W code, and the F code is one less: ADDWF holds 1 and
// becomes 0 for F. CALL and GOTO store the label codes, not the address codes. The "@" records
// fill the table up to its fixed count.
const ASM_MNEMONIC ASM_MNEMONIC_TABLE[ASM_MNEMONIC_COUNT] = {
    Mnemonic("ADDWF", IC_ADDWF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("ANDWF", IC_ANDWF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("CLRF", IC_CLRF, ASM_FILE, ASM_NONE),
    Mnemonic("CLRW", IC_CLRW, ASM_NONE, ASM_NONE),
    Mnemonic("COMF", IC_COMF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("DECF", IC_DECF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("DECFSZ", IC_DECFSZ_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("INCF", IC_INCF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("INCFSZ", IC_INCFSZ_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("IORWF", IC_IORWF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("MOVF", IC_MOVF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("MOVWF", IC_MOVWF, ASM_FILE, ASM_NONE),
    Mnemonic("NOP", IC_NOP, ASM_NONE, ASM_NONE),
    Mnemonic("CLRWDT", IC_CLRWDT, ASM_NONE, ASM_NONE),
    Mnemonic("SWAPF", IC_SWAPF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("RRF", IC_RRF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("RLF", IC_RLF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("SUBWF", IC_SUBWF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("XORWF", IC_XORWF_W, ASM_FILE, ASM_DESTINATION),
    Mnemonic("BCF", IC_BCF, ASM_FILE_BIT, ASM_NONE),
    Mnemonic("BSF", IC_BSF, ASM_FILE_BIT, ASM_NONE),
    Mnemonic("BTFSC", IC_BTFSC, ASM_FILE_BIT, ASM_NONE),
    Mnemonic("BTFSS", IC_BTFSS, ASM_FILE_BIT, ASM_NONE),
    Mnemonic("ANDLW", IC_ANDLW, ASM_LITERAL, ASM_NONE),
    Mnemonic("CALL", IC_CALL_LABEL, ASM_ADDRESS, ASM_NONE),
    Mnemonic("GOTO", IC_GOTO_LABEL, ASM_ADDRESS, ASM_NONE),
    Mnemonic("IORLW", IC_IORLW, ASM_LITERAL, ASM_NONE),
    Mnemonic("MOVLW", IC_MOVLW, ASM_LITERAL, ASM_NONE),
    Mnemonic("OPTION", IC_OPTION, ASM_NONE, ASM_NONE),
    Mnemonic("RETLW", IC_RETLW, ASM_LITERAL, ASM_NONE),
    Mnemonic("SLEEP", IC_SLEEP, ASM_NONE, ASM_NONE),
    Mnemonic("TRIS", IC_TRIS, ASM_LITERAL, ASM_NONE),
    Mnemonic("XORLW", IC_XORLW, ASM_LITERAL, ASM_NONE),
    Mnemonic("MOVPHW", IC_MOVPHW, ASM_ADDRESS, ASM_NONE),
    Mnemonic("MOVPLW", IC_MOVPLW, ASM_ADDRESS, ASM_NONE),
    Mnemonic("@", IC_NOP, ASM_NONE, ASM_NONE),
    Mnemonic("@", IC_NOP, ASM_NONE, ASM_NONE),
    Mnemonic("@", IC_NOP, ASM_NONE, ASM_NONE),
    Mnemonic("@", IC_NOP, ASM_NONE, ASM_NONE),
};

}  // namespace lusk
