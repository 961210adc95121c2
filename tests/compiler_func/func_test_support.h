#pragma once
// A compilation on PIC16F57 (two-level hardware stack) with an empty symbol
// table and function table, and helpers that make function entries and
// function bodies of calls through the intermediate-code builder.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "device_test_support.h"
#include "kx_gen_build.h"
#include "kx_prc.h"
#include "kx_prc_links.h"
#include "kx_prc_tree.h"

namespace func_test {

using namespace lusk;

class FunctionTest : public ::testing::Test {
 public:
  void SetUp() override {
    device_test::Install();
    device_test::Compile("#device PIC16F57\n");
    INIT_SYMBOL_TABLE();
    PrcLinks() = FunctionTableLinks();
    RESET_LABELS();
    RESET_BACK_END();
    RESET_CALL_TREE();
    CLEAR_ERROR_TEXTS();
  }
  void TearDown() override { PrcLinks() = FunctionTableLinks(); }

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
  static uint16_t Body(uint16_t entry, uint16_t locals, std::initializer_list<uint16_t> callees,
                       bool is_main = false, uint8_t interrupt = 0) {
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

}  // namespace func_test
