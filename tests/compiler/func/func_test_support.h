#pragma once
// A compilation on PIC16F57 (two-level hardware stack) with an empty symbol
// table and function table, and helpers that make function entries and
// function bodies of calls through the intermediate-code builder.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "backend/kx_prc.h"
#include "backend/kx_prc_tree.h"
#include "device_test_support.h"
#include "frontend/kx_func_links.h"
#include "frontend/kx_ids_func.h"
#include "frontend/kx_read.h"
#include "gen/kx_gen_build.h"
#include "page_images.h"

namespace func_test {

using namespace lusk;

class FunctionTest : public ::testing::Test {
 public:
  void SetUp() override {
    device_test::Install();
    device_test::Compile("#device PIC16F57\n");
    INIT_SYMBOL_TABLE();
    RESET_LABELS();
    RESET_BACK_END();
    RESET_CALL_TREE();
    CLEAR_ERROR_TEXTS();
    // The call compiler reads this function table, as in the wired compiler.
    CallHooks().current_function = CURRENT_FUNCTION;
    CallHooks().const_table_label = CONST_TABLE_LABEL;
  }

  // Where the placement puts code: labels and words by address.
  testsupport::PageImages images;

  // A function entry (kind Proc) returning the type; its entry label is set.
  static uint16_t Function(const std::string& name, TYPE_CODE type = TC_BYTE, uint32_t attributes = 0) {
    ADD_SYMBOL(ADD_ID(name), kKindProc, type, 0, STATUS_NO_ERROR, TYPE_BITS(type), attributes);
    const uint16_t entry = SYMBOL_COUNT();
    ENTRY(entry).location = NEW_LABEL();
    return entry;
  }

  // One statement calling `callee` with the given highest temporary byte.
  static void EmitCall(EXPR_RECORD& record, uint16_t callee, uint16_t extra = 0) {
    EMIT_OP(record, OP_FUNCTION, OPERAND_CONST(SYMBOL_NAME_ID(callee)), OPERAND_CONST(extra),
            OPERAND_CONST_WORD(callee));
    EMIT_OP(record, OP_END_FUNC, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  }

  // A function body of calls, one statement per call; its record index.
  static uint16_t Body(uint16_t entry, uint16_t locals, std::initializer_list<uint16_t> callees, bool is_main = false,
                       uint8_t interrupt = 0) {
    uint8_t status = STATUS_NO_ERROR;
    OPEN_FUNCTION_RECORD(entry, locals, 0, status, false, interrupt);
    EXPECT_EQ(status, STATUS_NO_ERROR);
    uint32_t line = 10;
    for (uint16_t callee : callees) {
      EXPR_RECORD record;
      EXPR_INIT(record);
      EmitCall(record, callee);
      COMMIT_EXPR(record, line++, status);
    }
    const uint16_t index = CURRENT_FUNCTION();
    CLOSE_FUNCTION_RECORD(locals, is_main, status);
    EXPECT_EQ(status, STATUS_NO_ERROR);
    return index;
  }

  // The message of a raise code with its detail, as the error file shows it.
  static std::string Reported(uint8_t code) {
    REPORT_DIAGNOSTIC(code, kPosToken);
    FIRST_ERROR first;
    GET_FIRST_ERROR(first);
    return first.message;
  }
};

struct HeadRun {
  std::string errors;
  FIRST_ERROR first;
  std::vector<uint16_t> heads;  // the entry each head returned
};

inline uint8_t Next() { return CURRENT_TOKEN(); }

inline void SkipBody() {
  int depth = 0;
  do {
    if (Next() == kOpLBrace) ++depth;
    if (Next() == kOpRBrace) --depth;
    device_test::Take();
  } while (depth > 0 && Next() != kTokEndOfFile);
}

// Reads "[#inline|#separate] type name(...) {body}|;" heads and
// "type (*name)(...);" function pointers, the way the top-level loop hands
// them over; "return name(...);" hands the name to on_return with the
// current token on the "(".
inline HeadRun ReadHeads(const std::string& source, uint8_t overload_mode = 1,
                         const std::function<void(uint16_t name)>& on_return = nullptr) {
  device_test::TempDir dir;
  const std::string path = dir.Write("t.c", "#device PIC16F57\n" + source);
  HeadRun run;
  BEGIN_COMPILE(path.substr(0, path.size() - 2), "c", "", false, "LST", "", 0xC002, "");
  INIT_SYMBOL_TABLE();
  DEVICE_SETTINGS().overload_mode = overload_mode;
  device_test::Take();
  try {
    while (Next() != kTokEndOfFile) {
      uint8_t status = STATUS_NO_ERROR;
      uint32_t attributes = 0;
      if (Next() == 101 || Next() == 102) {  // #inline / #separate
        attributes |= Attr(Next() == 101 ? kAttrInline : kAttrSeparate);
        device_test::Take();
      }
      if (Next() == 37 && on_return) {  // "return name(...);" compiles a call
        device_test::Take();
        const uint16_t callee = uint16_t(CURRENT_TOKEN_VALUE());
        device_test::Take();
        on_return(callee);
        while (Next() != kOpSemicolon && Next() != kTokEndOfFile) device_test::Take();
        if (Next() == kOpSemicolon) device_test::Take();
        continue;
      }
      bool tag_body = false, is_char = false;
      const TYPE_CODE result = PARSE_TYPE_SPECIFIER(status, false, tag_body, is_char);
      uint32_t name = 0;
      if (Next() == kOpLParen) {  // (*name)(...)
        device_test::Take();
        device_test::Take();
        name = CURRENT_TOKEN_VALUE();
        device_test::Take();
        device_test::Take();
        DECLARE_FUNCTION_HEAD(ADD_ID("*" + IdName(uint16_t(name))), result, attributes, status, false);
        DECLARE_FUNCTION_POINTER(uint16_t(name), false, status);
      } else {
        name = CURRENT_TOKEN_VALUE();
        device_test::Take();
        if (Next() != kOpLParen) {  // a variable
          ADD_SYMBOL(uint16_t(name), kKindVar, result, 0, status, TYPE_BITS(result), 0);
          while (Next() != kOpSemicolon && Next() != kTokEndOfFile) device_test::Take();
          device_test::Take();
          continue;
        }
        run.heads.push_back(DECLARE_FUNCTION_HEAD(uint16_t(name), result, attributes, status, false));
      }
      if (status != STATUS_NO_ERROR) REPORT_DIAGNOSTIC(status, kPosToken);
      SET_CURRENT_SCOPE(0);
      if (Next() == kOpLBrace) SkipBody();
      else if (Next() != kTokEndOfFile) device_test::Take();
    }
  } catch (const Ecerror& e) {
    SET_ERROR_DETAIL(e.what());
    REPORT_DIAGNOSTIC(e.raise_code, kPosToken);
  }
  device_test::FinishCompile(run.first, run.errors);
  return run;
}

}  // namespace func_test
