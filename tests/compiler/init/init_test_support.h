#pragma once
// Declarations read from source with the initialisers, the function table,
// the #org segments and the program image installed, and readable forms of
// what the initialisers made.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_generated.h"
#include "backend/kx_prc_rom.h"
#include "device_test_support.h"
#include "expr/kx_expr.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_ids_init.h"
#include "frontend/kx_ids_inits.h"
#include "frontend/kx_read_cond.h"
#include "frontend/kx_read_image.h"
#include "gen/kx_gen_build.h"

namespace init_test {

using namespace lusk;

// The bytes of an object as the host lays it out.
template <typename T>
std::vector<uint8_t> BytesOf(const T& object) {
  std::vector<uint8_t> bytes(sizeof object);
  std::memcpy(bytes.data(), &object, sizeof object);
  return bytes;
}

struct CompileRun {
  std::string errors;
  FIRST_ERROR first;
};

inline void InstallAll() {
  device_test::Install();
  InstallExpressionParser();
  InstallConditionalCompilation();
  InstallFunctionTable();
  InstallRomSegments();
  InstallProgramImage();
  InstallImageDirectives();
  InstallInitializers();
}

// The declarations of a source the way the top-level loop reads them, with
// the storage words STATIC and CONST (which the token stream hands over as
// the name ROM or _ROM while constants live in program memory).
inline void ParseDeclarations() {
  const uint32_t rom[] = {ADD_ID("ROM"), ADD_ID("_ROM")};
  device_test::ParseDeclarations([&](uint32_t& attributes) {
    if (CURRENT_TOKEN() == kTokStatic) attributes |= Attr(kAttrStatic);
    else if (CURRENT_TOKEN() == kTokIdentifier && (CURRENT_TOKEN_VALUE() == rom[0] || CURRENT_TOKEN_VALUE() == rom[1]))
      attributes |= Attr(kAttrConst) | Attr(kAttrReadOnly);
    else return false;
    return true;
  });
}

// Compiles "#device <part>" and the declarations; `after_device` runs once
// the part is selected, before the first declaration.
inline CompileRun Compile(const std::string& declarations, const std::function<void()>& after_device = nullptr,
                          const std::string& part = "PIC16F57") {
  InstallAll();
  device_test::TempDir dir;
  const std::string path = dir.Write("t.c", "#device " + part + "\n" + declarations + "\n");
  CompileRun run;
  BEGIN_COMPILE(path.substr(0, path.size() - 2), "c", "", false, "LST", "", 0xC002, "");
  INIT_SYMBOL_TABLE();
  RESET_BACK_END();
  device_test::Take();
  try {
    if (after_device) after_device();
    ParseDeclarations();
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
  }
  device_test::FinishCompile(run.first, run.errors);
  return run;
}

inline uint16_t Entry(const std::string& name) { return LOOKUP_SYMBOL(FIND_ID(false, name)); }

inline std::string Name(int32_t entry) {
  const std::string name = SYMBOL_NAME_TEXT(uint16_t(entry));
  return name.rfind("@STRING", 0) == 0 ? "@STRING" : name;  // the number is an entry count
}

// One operand as "value", "&name+offset" or "L<label>".
inline std::string Source(const OPERAND_RECORD& o) {
  switch (o.kind) {
    case OK_CONST: return std::to_string(o.value);
    case OK_VAR_ADDRESS: return "&" + Name(o.value) + (o.offset ? "+" + std::to_string(o.offset) : "");
    case OK_LAB: return "L";
    default: return "?";
  }
}

// The MOVE ops of a list after its first `skip` ops as "name[offset]=source".
inline std::string Moves(const EXPR_RECORD& list, uint16_t skip) {
  std::string text;
  for (uint16_t k = uint16_t(skip + 1); k <= list.op_count; ++k) {
    const OP_RECORD& op = list.operations[k];
    if (!text.empty()) text += " ";
    if (op.op_code != OP_MOVE) {
      text += "op" + std::to_string(op.op_code);
      continue;
    }
    text += Name(op.operand1.value) + "[" + std::to_string(op.operand1.offset) + "]=" + Source(op.operand2);
  }
  return text;
}

// The start-up list without its CINIT op.
inline std::string StartupMoves() { return Moves(CINIT_RECORD(), 1); }

// The function record of the constant table of a variable.
inline const FUNCTION_RECORD* TableOf(const std::string& variable) {
  const uint16_t index = CONST_TABLE_FUNCTION(Entry(variable));
  return index ? &FUNCTION(index) : nullptr;
}

// The data of a table: each op after the computed jump as "code:value".
inline std::string TableOps(const FUNCTION_RECORD& f) {
  std::string text;
  for (uint32_t k = f.pr + 1; k < f.pr + f.prn; ++k) {
    const OP_RECORD& op = PROGRAM_OP(k);
    if (!text.empty()) text += " ";
    text += std::to_string(op.operand2.value) + ":" + Source(op.operand3);
    if (op.operand3.offset == -2) text += "*";  // a string-table offset byte
    if (op.operand3.bit == 129) text += "^";    // the high byte of an address
  }
  return text;
}

}  // namespace init_test
