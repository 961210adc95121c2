#pragma once
// A compile run for the expression tests: a source of declarations and
// expression statements; declarations go to the symbol table, each
// expression statement to a callback that parses it with an entry point.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../frontend/device/declaration_rest.h"
#include "base/kx_base_state.h"
#include "builtins/kx_builtins_frame.h"
#include "expr/kx_expr.h"
#include "expr/kx_expr_links.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_decl.h"
#include "frontend/kx_ids_links.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_int.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_cond.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "gen/kx_gen_build.h"
#include "gen/kx_gen_dump.h"
#include "gen/kx_gen_links.h"
#include "kx_chipr.h"

namespace expr_test {

inline const std::string kDatabase = SUITE_ROOT_DIR "/devices4.dat";

// Leaves multiplications, divisions and float operations as the parser
// built them, so the dumps show the operations themselves; the rest is the
// built-in library's own.
class PlainLibrary : public lusk::BuiltinFrame {
 public:
  void GEN_INT_MULDIV(lusk::EXPR_RECORD&, uint8_t&) override {}
  void GEN_FLOAT_OPERATION(lusk::EXPR_RECORD&, uint8_t&) override {}
  // The block copies show as a FUNCTION of routine 3 (string) or 4 (block)
  // with their arguments.
  void GEN_STRCPY(lusk::EXPR_RECORD& r, const lusk::OPERAND_RECORD* a, uint8_t n, uint8_t) override {
    Copy(r, 3, a, n);
  }
  void GEN_MEMCPY(lusk::EXPR_RECORD& r, const lusk::OPERAND_RECORD* a, uint8_t n, uint8_t) override {
    Copy(r, 4, a, n);
  }
  // The widening multiply shows as routine 5 with its two factors, the
  // product a Word in W.
  void GEN_WIDENING_MULTIPLY(lusk::EXPR_RECORD& r, const lusk::OPERAND_RECORD* a, uint8_t n, uint8_t) override {
    Copy(r, 5, a, n);
    lusk::EMIT_RESULT_IN_W(r, lusk::TC_WORD);
  }
  uint16_t INT_TO_FLOAT_ROUTINE(uint16_t, uint8_t&) override { return 1; }
  uint16_t FLOAT_TO_INT_ROUTINE(uint16_t, uint8_t&) override { return 2; }

 private:
  static void Copy(lusk::EXPR_RECORD& r, int routine, const lusk::OPERAND_RECORD* arguments, uint8_t count) {
    lusk::OPERAND_RECORD rid;
    lusk::SET_OPERAND(rid, lusk::OK_RID, routine, 0, 0, 0);
    lusk::EMIT_OP(r, lusk::OP_FUNCTION, rid, lusk::OPERAND_CONST(0), lusk::OPERAND_NONE());
    for (uint8_t i = 0; i < count; ++i) r.operations[lusk::NEW_OP(r)].operand1 = arguments[i];
  }
};

inline void Install() {
  static PlainLibrary library;
  lusk::InstallDeviceModel();
  lusk::InstallDeviceDirective();
  lusk::InstallExpressionParser();
  lusk::InstallConditionalCompilation();
  lusk::SetBuiltinLibrary(&library);
  lusk::Driver().debug_log_on = true;
  kx::SetDeviceFile(kDatabase);
}

// How often `what` stands in the text (overlapping ones counted).
inline size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline uint8_t Take() {
  uint8_t code, status;
  uint32_t value;
  lusk::ADVANCE_TOKEN(code, value, status);
  return code;
}

inline void SkipStatement() {
  using namespace lusk;
  while (CURRENT_TOKEN() != kTokEndOfFile && CURRENT_TOKEN() != kOpSemicolon) Take();
  if (CURRENT_TOKEN() == kOpSemicolon) Take();
}

inline bool DeclarationStarts() {
  using namespace lusk;
  const uint8_t t = CURRENT_TOKEN();
  if (t >= kTokAuto && t <= kTokTypedef) return true;
  if (t != kTokIdentifier) return false;
  const uint16_t name = uint16_t(CURRENT_TOKEN_VALUE());
  return IS_TYPEDEF_NAME(name) || ADDRESSMOD_OF_NAME(name, false) != 0;
}

inline void Declaration() {
  using namespace lusk;
  uint32_t attributes = 0;
  bool is_typedef = false;
  for (bool more = true; more;) {
    switch (CURRENT_TOKEN()) {
      case kTokTypedef: is_typedef = true; break;
      case kTokStatic: attributes |= Attr(kAttrStatic); break;
      case kTokReadOnly: attributes |= Attr(kAttrReadOnly); break;
      case kTokIdentifier:
        // A space name in front: the pointer declared points into it.
        if (ADDRESSMOD_OF_NAME(uint16_t(CURRENT_TOKEN_VALUE()), true) == 0) {
          more = false;
          continue;
        }
        attributes |= Attr(kAttrTypeM);
        break;
      default: more = false; continue;
    }
    Take();
  }
  decl_test::DeclareAfterStorageWords(attributes, is_typedef, SkipStatement);
}

// Constant tables as the initialiser module lays them down: element bytes
// little-endian, the bits of one-bit arrays packed; an operand kind per
// byte (a label for tables of program addresses).
struct ConstTableImages {
  std::map<uint32_t, std::vector<uint16_t>> bytes;
  std::map<uint32_t, std::vector<uint8_t>> kinds;
};
inline ConstTableImages& TableImages() {
  static ConstTableImages images;
  return images;
}

// The initialiser "= {constant, ...}" of a table.
inline void ReadTable(uint16_t entry, uint8_t& status) {
  using namespace lusk;
  Take();  // =
  Take();  // {
  const uint32_t bits = TYPE_BITS(RESOLVE_TYPEDEF(ELEMENT_TYPE(entry)));
  std::vector<uint16_t>& bytes = TableImages().bytes[entry];
  for (uint32_t n = 0; status == STATUS_NO_ERROR && CURRENT_TOKEN() != kOpRBrace; ++n) {
    const int64_t v = PARSE_CONSTANT_EXPRESSION(status);
    if (bits == 1) {
      if (n % 8 == 0) bytes.push_back(0);
      bytes.back() = uint16_t(bytes.back() | (v & 1) << (n % 8));
    } else {
      for (uint32_t i = 0; i < (bits + 7) / 8; ++i) bytes.push_back(uint16_t((uint64_t(v) >> (8 * i)) & 0xFF));
    }
    if (CURRENT_TOKEN() == kOpComma) Take();
  }
  Take();  // }
}

inline void InstallTables() {
  using namespace lusk;
  TableImages() = ConstTableImages{};
  DeclarationHooks().parse_initializer = ReadTable;
  ExpressionHooks().const_table_element = [](uint32_t table, uint32_t n) {
    const auto& bytes = TableImages().bytes[table];
    return n < bytes.size() ? bytes[n] : uint16_t(0);
  };
  ExpressionHooks().const_table_element_kind = [](uint32_t table, uint32_t n) {
    const auto& kinds = TableImages().kinds[table];
    return n < kinds.size() ? kinds[n] : uint8_t(OK_CONST);
  };
}

struct Run {
  std::string errors;  // the error file
  lusk::FIRST_ERROR first;
};

// Parses one expression statement at the current token and returns the
// status; the callback gets the statement's number (from 0).
using Statement = std::function<uint8_t(int index)>;

inline Run Compile(const std::string& body, const Statement& statement) {
  using namespace lusk;
  char pattern[] = "/tmp/lusk_expr_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/t.c";
  std::ofstream(path, std::ios::binary) << "#device PIC16F57 *=8\n" << body;
  Run run;
  if (BEGIN_COMPILE(path.substr(0, path.size() - 2), "c", "", false, "LST", "", 0xC002, "") == STATUS_NO_ERROR) {
    INIT_SYMBOL_TABLE();
    RESET_EXPRESSION_PARSER();
    RESET_LABELS();
    Take();
    int index = 0;
    while (CURRENT_TOKEN() != kTokEndOfFile) {
      try {
        if (DeclarationStarts()) {
          Declaration();
          continue;
        }
        const uint8_t status = statement(index++);
        if (status != STATUS_NO_ERROR) {
          REPORT_DIAGNOSTIC(status, kPosToken);
          CLEAR_ERROR_TEXTS();
        }
      } catch (const Ecerror& e) {
        SET_ERROR_DETAIL(e.what());
        REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
      }
      SkipStatement();
    }
  }
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
  GET_FIRST_ERROR(run.first);
  run.errors = ReadText(SourceBaseName() + ".err");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return run;
}

}  // namespace expr_test
