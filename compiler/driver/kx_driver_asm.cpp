#include "driver/kx_driver_asm.h"

#include <string>

#include "driver/kx_driver_stmt.h"
#include "expr/kx_expr.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_links.h"
#include "frontend/kx_read_source.h"
#include "frontend/kx_read_tokens.h"
#include "gen/kx_gen_build.h"
#include "ins/kx_ins.h"

namespace lusk {

namespace {

// The lexer's value for ASIS in assembly mode.
constexpr uint32_t kAsisToken = 0x8010;
// The code generator's directives that frame an ASIS block: the bank is
// taken as known (bank 0), and raw addresses with the peephole off (1) or
// back on (0).
constexpr int32_t kCgenKnownBank = 5;
constexpr int32_t kCgenRawAddresses = 3;

bool EndsInstruction() { return TOKEN_CODE() == kTokEndAsm || TOKEN_CODE() == kTokAsmMnemonic || TOKEN_CODE() == kTokEndOfFile; }

void CommitCgen(int32_t directive, int32_t argument, uint32_t position, uint8_t& status) {
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_OP(record, OP_CGEN, OPERAND_W(), OPERAND_CONST(directive), OPERAND_CONST(argument));
  COMMIT_STATEMENT(record, position, status);
}

// "name :" inside the block defines a C label there.
void LabelDefinition(uint8_t& status) {
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  EXPR_RECORD record;
  EXPR_INIT(record);
  PARSE_EXPRESSION_STATEMENT(record, status);
  if (status != kLabelNotPermitted) return SET_STATUS_HERE(status, kExpectingOpcode);
  status = STATUS_NO_ERROR;
  uint16_t label = name, other = 0;
  const uint16_t symbol = LOOKUP_OR_DEFINE_LABEL(true, label, other, status);
  if (status == STATUS_NO_ERROR) PLACE_PROGRAM_LABEL(label, symbol);
}

// f,b or f.b; a bit variable needs no bit number.
void BitOperand(OPERAND_RECORD& operand, uint8_t& status) {
  PARSE_SIMPLE_OPERAND(operand, status);
  if (status != STATUS_NO_ERROR) return;
  if (operand.kind == OK_VAR && operand.type == TC_BIT) return;
  if (TOKEN_CODE() != kOpComma && TOKEN_CODE() != kOpDot) return SET_STATUS_HERE(status, kExpectingComma);
  TAKE_TOKEN();
  const int32_t bit = PARSE_CONSTANT_EXPRESSION(status);
  if (status != STATUS_NO_ERROR) return;
  if (bit < 0 || bit > 7) {
    SET_ERROR_DETAIL(std::to_string(bit) + " is not 0..7");
    return SET_STATUS_HERE(status, kConstantOutOfRange);
  }
  if (operand.kind == OK_VAR) {
    operand.bit = uint8_t(bit);
    operand.type = TC_BIT;
  } else if (operand.kind == OK_CONST) {
    operand.value = operand.value * 8 + bit;
  } else {
    operand.offset = int16_t(operand.offset * 8 + bit);
    operand.bit = BIT_ADDRESS_MARK;
  }
}

// A C label, or an absolute address for CALL and GOTO.
void AddressOperand(OPERAND_RECORD& operand, int& code, uint8_t& status) {
  if (TOKEN_CODE() == kTokIdentifier) {
    uint16_t label = uint16_t(CURRENT_TOKEN_VALUE()), other = 0;
    TAKE_TOKEN();
    LOOKUP_OR_DEFINE_LABEL(false, label, other, status);
    if (status != STATUS_NO_ERROR || other != 0) return SET_STATUS_HERE(status, kBadLabel);
    operand = OPERAND_LABEL(label);
    return;
  }
  const int32_t address = PARSE_CONSTANT_EXPRESSION(status);
  if (status != STATUS_NO_ERROR) return;
  if (code == IC_CALL_LABEL) {
    code = IC_CALL;
  } else if (code == IC_GOTO_LABEL) {
    code = IC_GOTO;
  } else {
    return SET_STATUS_HERE(status, kExpectingIdentifier);
  }
  operand = OPERAND_CONST_WORD(address);
}

// The destination: left out, or a constant; 1 (F) selects the form below.
void Destination(const ASM_ROW_FORMS& row, int& code, uint8_t& status) {
  bool left_out = true;
  if (TOKEN_CODE() == kOpComma) {
    TAKE_TOKEN();
    if (!EndsInstruction()) {
      left_out = false;
      const int32_t destination = PARSE_CONSTANT_EXPRESSION(status);
      if (status != STATUS_NO_ERROR) return;
      if (destination == 1 && (row.second & ASM_ONE_SELECTS_F)) --code;
    }
  } else if (!(row.second & ASM_OPTIONAL_ONE)) {
    return SET_STATUS_HERE(status, kExpectingComma);
  }
  if (left_out && (row.second & ASM_ONE_SELECTS_F)) --code;
}

// ASIS keeps a constant register operand inside the 5-bit field; of a bit
// address (register x 8 + bit) only the register part is cut.
void CutToField(OPERAND_RECORD& operand, int code) {
  if (operand.kind != OK_CONST || code == IC_CLRW || code == IC_NOP || (code >= IC_ANDLW && code <= 55)) return;
  if (code >= IC_BCF && code <= IC_BTFSS) operand.value = ((operand.value >> 3) & 0x1F) << 3 | (operand.value & 7);
  else operand.value &= 0x1F;
}

void Operands(const ASM_ROW_FORMS& row, OPERAND_RECORD& operand, int& code, uint8_t& status) {
  if (row.first != ASM_NONE && EndsInstruction()) return SET_STATUS_HERE(status, kExpectingIdentifier);
  if (row.first & (ASM_FILE | ASM_LITERAL)) PARSE_SIMPLE_OPERAND(operand, status);
  if (row.first & ASM_FILE_BIT) BitOperand(operand, status);
  if (row.first & ASM_ADDRESS) AddressOperand(operand, code, status);
  if (status == STATUS_NO_ERROR && row.second != ASM_NONE) Destination(row, code, status);
}

void Instruction(bool asis, uint8_t& status) {
  const SOURCE_POSITION mnemonic = TOKEN_POS();
  const ASM_ROW_FORMS row = ASM_ROW(int(CURRENT_TOKEN_VALUE()));
  TAKE_TOKEN();
  int code = row.code;
  OPERAND_RECORD operand = OPERAND_CONST(0);
  Operands(row, operand, code, status);
  if (status != STATUS_NO_ERROR) {
    TOKEN_POS() = mnemonic;  // an error of the instruction is on its line
    return;
  }
  if (asis) CutToField(operand, code);
  EXPR_RECORD record;
  EXPR_INIT(record);
  EMIT_MACH_CODE_OPERAND(record, INSTRUCTION_CODE(code), operand);
  COMMIT_STATEMENT(record, kPreviousLine, status);
}

// After an error: the rest of the block up to #ENDASM (or the end of the
// source) goes, so reading resumes in C; the error keeps its position.
void SkipBlock() {
  const SOURCE_POSITION position = TOKEN_POS();
  while (TOKEN_CODE() != kTokEndAsm && TOKEN_CODE() != kTokEndOfFile) TAKE_TOKEN();
  if (TOKEN_CODE() == kTokEndAsm) TAKE_TOKEN();
  TOKEN_POS() = position;
}

}  // namespace

ASM_ROW_FORMS ASM_ROW(int row) {
  if (row < 1 || row > ASM_MNEMONIC_COUNT) return {};
  const ASM_MNEMONIC& m = ASM_MNEMONIC_TABLE[row - 1];
  return {int(m.code), m.firstForms, m.secondForms};
}

int FIND_ASM_MNEMONIC(const std::string& upper_word) {
  for (int row = 1; row <= ASM_MNEMONIC_COUNT; ++row)
    if (ASM_MNEMONIC_TABLE[row - 1].Name() == upper_word) return row;
  return 0;
}

void ASM_BLOCK(uint8_t& status) {
  const SOURCE_POSITION block = TOKEN_POS();
  TAKE_TOKEN();
  const bool asis = TOKEN_CODE() == kTokInteger && CURRENT_TOKEN_VALUE() == kAsisToken;
  if (asis) {
    TAKE_TOKEN();
    CommitCgen(kCgenKnownBank, 0, 0, status);
    CommitCgen(kCgenRawAddresses, 1, 0, status);
  }
  while (status == STATUS_NO_ERROR && TOKEN_CODE() != kTokEndAsm) {
    if (TOKEN_CODE() == kTokEndOfFile) {
      TOKEN_POS() = block;
      SET_ERROR_DETAIL("#ENDASM");
      status = kExpectingOpcode;
    } else if (TOKEN_CODE() == kTokIdentifier) {
      LabelDefinition(status);
    } else if (TOKEN_CODE() == kTokAsmMnemonic) {
      Instruction(asis, status);
    } else {
      SET_STATUS_HERE(status, kExpectingOpcode);
    }
  }
  if (status != STATUS_NO_ERROR) {
    SkipBlock();
  } else {
    TAKE_TOKEN();
  }
  uint8_t framing = STATUS_NO_ERROR;
  if (asis) CommitCgen(kCgenRawAddresses, 0, GET_PREV_TOKEN_SOURCE_LINE() + 1, framing);
}

void WireInlineAssembler() {
  FrontEndHooks().find_asm_mnemonic = FIND_ASM_MNEMONIC;
}

}  // namespace lusk
