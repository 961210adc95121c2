#pragma once
// Readable listing of intermediate code for the compiler's debug log: one
// line per operation with fixed columns, and the label tables of the page
// images. Nothing is written while the debug log is closed.
#include <ostream>
#include <string>

#include "gen/kx_gen_code.h"

namespace lusk {

void DUMP_EXPR(std::ostream& log, const EXPR_RECORD& record);
void DUMP_OP(std::ostream& log, const OP_RECORD& op);
// The text of one operand, padded to 18 characters.
std::string DUMP_OPERAND(const OPERAND_RECORD& operand);
void DUMP_LABELS(std::ostream& log);

// The names the dump prints ("???" for an unknown op code).
const char* OP_CODE_NAME(OP_CODE op_code);

}  // namespace lusk
