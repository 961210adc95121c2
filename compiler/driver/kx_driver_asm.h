#pragma once
// The inline assembler: #ASM ... #ENDASM inside a function body becomes one
// Mach Code op per instruction, so C variables keep their bank selection
// and C labels their relocation; ASIS marks the block to be taken as it
// stands.
#include <cstdint>
#include <string>

namespace lusk {

// Entered at the #ASM token; returns after #ENDASM has been consumed, also
// after an error (the status is set and the rest of the block skipped).
void ASM_BLOCK(uint8_t& status);

// What row `row` (1-based) of the mnemonic table asks of its operands.
struct ASM_ROW_FORMS {
  int code = 0;
  uint32_t first = 0;
  uint32_t second = 0;
};
ASM_ROW_FORMS ASM_ROW(int row);

// The row of an upper-case mnemonic, 0 when the word is none.
int FIND_ASM_MNEMONIC(const std::string& upper_word);

// Joins the assembler to the lexer's assembly mode and the statement compiler.
void WireInlineAssembler();

}  // namespace lusk
