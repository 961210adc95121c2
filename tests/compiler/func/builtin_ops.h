#pragma once
// The ops a built-in emits, one per line, for tests that compare them with
// the sequences the built-in must give: a machine instruction by mnemonic
// (",F" for the file form) and operand, anything else by op name and
// operands.
#include <sstream>
#include <string>
#include <vector>

#include "frontend/kx_builtin_table.h"
#include "frontend/kx_read_macros.h"

#include "gen/kx_gen_build.h"
#include "gen/kx_gen_dump.h"
#include "ins/kx_ins.h"

namespace func_test {

inline std::string InstructionName(int32_t code) {
  for (const lusk::ASM_MNEMONIC& m : lusk::ASM_MNEMONIC_TABLE) {
    if (m.Name() == "@") continue;
    if (m.code == code) return std::string(m.Name());
    if ((m.secondForms & lusk::ASM_ONE_SELECTS_F) != 0 && m.code == code + 1) return std::string(m.Name()) + ",F";
  }
  return "IC" + std::to_string(code);
}

inline std::string TrimmedOperand(const lusk::OPERAND_RECORD& operand) {
  std::string text = lusk::DUMP_OPERAND(operand);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline std::string Ops(const lusk::EXPR_RECORD& r) {
  std::ostringstream out;
  for (uint16_t i = 1; i <= r.op_count; ++i) {
    const lusk::OP_RECORD& op = r.operations[i];
    if (op.op_code == lusk::OP_MACH_CODE)
      out << InstructionName(op.operand2.value) << " " << TrimmedOperand(op.operand3) << "\n";
    else
      out << lusk::OP_CODE_NAME(op.op_code) << " " << TrimmedOperand(op.operand1) << " " << TrimmedOperand(op.operand2)
          << " " << TrimmedOperand(op.operand3) << "\n";
  }
  return out.str();
}

// The ops of a call of the built-in `name` with the arguments; "not
// registered" when the selected part has no such built-in. A refusal
// (Ecerror) reaches the caller.
inline std::string CallBuiltin(const char* name, std::vector<lusk::OPERAND_RECORD> arguments) {
  const uint16_t n = lusk::FIND_BUILTIN(lusk::FIND_ID(true, name));
  if (n == 0) return "not registered";
  lusk::EXPR_RECORD r;
  lusk::EXPR_INIT(r);
  lusk::BUILTIN(n).handler(r, arguments.data(), uint8_t(arguments.size()), lusk::BUILTIN(n).variant);
  return Ops(r);
}

}  // namespace func_test
