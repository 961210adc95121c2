#pragma once
// The 12-bit PIC instruction set as the compiler sees it: the instruction
// codes used inside the compiler, the instruction record of generated code,
// the machine word of a record, the list-file text of a machine word and
// the mnemonic table of the inline assembler.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lusk {

// Instruction codes 0..55. Codes with a destination come in pairs: the even
// code is the F form, the odd one the W form.
using INSTRUCTION_CODE = uint8_t;

enum : INSTRUCTION_CODE {
  IC_ADDWF_F = 0,
  IC_ADDWF_W = 1,
  IC_ANDWF_F = 2,
  IC_ANDWF_W = 3,
  IC_CLRF = 4,
  IC_CLRW = 5,
  IC_COMF_F = 6,
  IC_COMF_W = 7,
  IC_DECF_F = 8,
  IC_DECF_W = 9,
  IC_DECFSZ_F = 10,
  IC_DECFSZ_W = 11,
  IC_INCF_F = 12,
  IC_INCF_W = 13,
  IC_INCFSZ_F = 14,
  IC_INCFSZ_W = 15,
  IC_IORWF_F = 16,
  IC_IORWF_W = 17,
  IC_MOVF_F = 18,
  IC_MOVF_W = 19,
  IC_MOVWF = 20,
  IC_NOP = 21,
  IC_RLF_F = 22,
  IC_RLF_W = 23,
  IC_RRF_F = 24,
  IC_RRF_W = 25,
  IC_SUBWF_F = 26,
  IC_SUBWF_W = 27,
  IC_SWAPF_F = 28,
  IC_SWAPF_W = 29,
  IC_XORWF_F = 30,
  IC_XORWF_W = 31,
  IC_BCF = 32,
  IC_BSF = 33,
  IC_BTFSC = 34,
  IC_BTFSS = 35,
  IC_ANDLW = 36,
  IC_CALL = 37,        // to an address
  IC_CALL_LABEL = 38,  // to a label
  IC_CLRWDT = 39,
  IC_GOTO = 40,        // to an address (9 bits)
  IC_GOTO_LABEL = 41,  // to a label
  IC_IORLW = 42,
  IC_MOVLW = 43,
  IC_OPTION = 44,
  IC_RETLW = 45,
  IC_SLEEP = 46,
  IC_TRIS = 47,
  IC_XORLW = 48,
  IC_GOTO_LABEL_FAR = 49,  // to a label in another page
  IC_MOVPHW = 50,          // high byte of a label's address into W
  IC_MOVPLW = 51,          // low byte of a label's address into W
  IC_DATA = 52,            // the operand is the whole word
  IC_RETLW_LABEL_LOW = 53,
  IC_RETLW_LABEL_HIGH = 54,
  IC_EMPTY = 55,
};
constexpr int INSTRUCTION_CODE_COUNT = 56;

// Flags of an instruction record.
enum : uint16_t {
  IF_LABEL_BEFORE = 0x0001,     // a label is placed right before it
  IF_TEMPORARY = 0x0002,        // the register is a temporary of the function
  IF_VARIABLE = 0x0004,         // the register belongs to a variable
  IF_STUB_LABEL = 0x0008,       // the operand is the stub label of a callee
  IF_JUMP_CALL = 0x0010,        // GOTO reaching a function called by jump
  IF_SCRATCH = 0x0020,          // the register lies in the scratch area
  IF_CALL_BY_JUMP = 0x0040,     // a GOTO that performs a call by jump
  IF_DATA_WORD = 0x0080,        // set on DATA (code 52)
  IF_PROTECTED = 0x0100,        // emitted inside a protected stretch
  IF_LABEL_OPERAND = 0x0200,    // the operand is a label
  IF_FSR_STEP_BACK = 0x0400,    // an FSR step-back
  IF_FSR_RELOAD = 0x0800,       // FSR reloaded from the save byte
  IF_RAW_WORD = 0x1000,         // the operand is the machine word
  IF_SEPARATE_CALL = 0x2000,    // CALL of a separate or assembler function
  IF_KEPT = 0x4000,             // emitted below the full optimisation level (a
                                // wait counted in cycles): kept word for word
};

// One generated instruction (also one slot of a page image).
struct INSTRUCTION_RECORD {
  INSTRUCTION_CODE code = IC_EMPTY;
  uint16_t flags = 0;
  uint8_t bank = 0;                 // bank bits in force when it runs
  uint16_t operand = 0;             // register, literal, bit address or label
  uint32_t sourceLine = 0x0FFFFFFF;  // running source line, 0x0FFFFFFF none
  uint16_t reg = 0;                 // first extra word: the full RAM address used
  uint16_t reference = 0;           // second extra word: symbol or label
};

// The base word OR-ed into every encoded instruction of `code`
// (0 for a code outside 0..55).
uint16_t INSTRUCTION_BASE_WORD(int code);

// The 12-bit machine word of a record.
uint16_t ENCODE_INSTRUCTION(const INSTRUCTION_RECORD& record);

// What the list file lends to the instruction texts. Default-constructed:
// symbolic listing off.
struct LISTING_SYMBOLS {
  bool symbolic = false;  // the list option "Sym"
  uint16_t scratchStart = 0;
  uint16_t scratchSize = 0;
  // The device's RAM map: true for general-purpose RAM.
  std::function<bool(uint16_t address)> isGeneralPurpose;
  // The name of the function with this table index.
  std::function<std::string(uint16_t functionIndex)> functionName;
  // The listing name of a RAM operand lying in symbol `entry`; a bit of 8
  // or more means a byte operand.
  std::function<std::string(uint16_t entry, uint16_t address, int bit)> variableText;
};

// Operand forms of the listing.
enum : int {
  FORM_REGISTER = 8,        // a file register
  FORM_VARIABLE = 9,        // a file register shown symbolically in any case
  FORM_PROGRAM_ADDRESS = 10,
};  // 0..7: a bit number

std::string INSTRUCTION_LIST_TEXT(uint16_t word, const INSTRUCTION_RECORD& record,
                                  const LISTING_SYMBOLS& symbols = {});
std::string FORMAT_OPERAND(uint16_t value, int form, const INSTRUCTION_RECORD& record,
                           const LISTING_SYMBOLS& symbols = {});
std::string FORMAT_REGISTER(uint16_t address, const INSTRUCTION_RECORD& record, int form,
                            const LISTING_SYMBOLS& symbols = {});
// The upper-case hexadecimal digit of the word's low 4 bits.
char TRIS_PORT_DIGIT(uint16_t word);

// Upper-case hexadecimal with at least 2, 3 or 4 digits.
std::string HEX2(uint32_t value);
std::string HEX3(uint32_t value);
std::string HEX4(uint32_t value);

// The list file's name without its folder; the list-file writer sets it.
const std::string& LIST_FILE_NAME();
void SET_LIST_FILE_NAME(std::string_view path);

// Operand forms of the inline assembler's mnemonic table (bit sets).
enum : uint32_t {
  ASM_NONE = 0,
  ASM_FILE = 1,            // a file register
  ASM_LITERAL = 2,         // an 8-bit literal
  ASM_CONSTANT = 4,        // a constant (the destination)
  ASM_FILE_BIT = 8,        // a file register and a bit number
  ASM_ADDRESS = 16,        // a program-memory address
  ASM_OPTIONAL_ONE = 32,   // may be omitted and then counts as 1
  ASM_ONE_SELECTS_F = 64,  // a value of 1 selects the code below (the F form)
  ASM_DESTINATION = ASM_CONSTANT | ASM_OPTIONAL_ONE | ASM_ONE_SELECTS_F,
};

struct ASM_MNEMONIC {
  uint8_t nameLength;
  char name[6];
  INSTRUCTION_CODE code;  // the W form for instructions with a destination
  uint32_t firstForms;
  uint32_t secondForms;
  uint32_t reserved;

  std::string_view Name() const { return {name, nameLength}; }
};

constexpr int ASM_MNEMONIC_COUNT = 39;
// The table in order; the inline assembler numbers the records from 1.
extern const ASM_MNEMONIC ASM_MNEMONIC_TABLE[ASM_MNEMONIC_COUNT];

}  // namespace lusk
