// The dump of intermediate code: fixed columns, names and size suffixes,
// checked on the cases that fix its text and on one record built through
// the builder with every op code and operand kind.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "gen/kx_gen_dump.h"
#include "gen_test_support.h"

namespace lusk::test {
namespace {

// Compares the text dump of intermediate code with exact expected strings, from single operands
// through operation lines to a whole record and the label tables. DUMP_OPERAND returns a padded
// text that DUMP_OP sets in columns, and DUMP_EXPR writes a header followed by one such line per
// operation. The dumps that write to a stream depend on shared state: the driver's debug log
// switch and, for labels, the generator hook that supplies the page tables. The closing test
// builds one record in a fixed order, so its temporaries, labels and source references have known
// numbers.
OPERAND_RECORD WithBit(OPERAND_RECORD operand, uint8_t bit) {
  operand.bit = bit;
  return operand;
}

// Makes operands of kinds for which the tests use no constructor. SET_OPERAND still checks its
// input, so a temporary number given with OK_INDIRECT_DYN must be valid; 0 would raise.
OPERAND_RECORD Kind(OPERAND_KIND kind, int32_t value, TYPE_CODE type) {
  OPERAND_RECORD operand;
  SET_OPERAND(operand, kind, value, type, 0, 0);
  return operand;
}

TEST(GenDumpOperand, TextsOfTheOperandForms) {
  struct Case {
    OPERAND_RECORD operand;
    const char* text;
  };
  const Case cases[] = {
      {OPERAND_NONE(), "                  "},
      {OPERAND_VAR_AT(12, 2, TC_WORD), "Var(12+2):Word    "},
      {WithBit(OPERAND_ADDR_TYPED(3, TC_BIT), 2), "Addr(3.2):Bit     "},
      {WithBit(OPERAND_ADDR_TYPED(3, TC_BIT), 255), "Addr(3.255.0):Bit "},
      {OPERAND_CONST(-5), "Const(-5):Byte    "},
      {OPERAND_W(), "W:Byte            "},
      {OPERAND_W_WORD(), "W:Word            "},
      {OPERAND_TEMP(64), "Dyn(64):Byte      "},
      {OPERAND_LABEL(7), "Lab(7.0):         "},
      {OPERAND_VAR_ADDRESS(40, -1), "&Var(40+-1):ptr   "},
      {OPERAND_VAR_ADDRESS_BYTE(40), "&Var(40):Byte     "},
      {OPERAND_DYN_ADDRESS(5, 0x800A), "&Dyn(5):ptr       "},
      {Kind(OK_STR, 3, 0x8008), "Str(3):ptr        "},
      {Kind(OK_INDIRECT_W, 0, TC_WORD), "*W:Word           "},
      {Kind(OK_INDIRECT_DYN, 9, TC_BYTE), "*Dyn(9):Byte      "},
      {Kind(OK_USA, 300, TC_BYTE), "USA:Byte          "},
      {Kind(OK_FUNCT, 44, 0x800C), "Funct             "},
      {Kind(OK_RID, 40, TC_BYTE), "RID:Byte          "},
      {Kind(OK_REGISTER, 2, TC_BYTE), "W2:Byte           "},
      {Kind(OK_BITA, 8, TC_BIT), "BITA.0:Bit        "},
      {Kind(OK_ADDRESSMOD_TARGET, 1, TC_WORD), "??R:Word          "},
      {Kind(20, 1, TC_WORD), "??U:Word          "},
      // Kind 0 never shows a suffix, but a bit type still shows the bit.
      {OPERAND_RECORD{OK_NONE, 0, TC_BIT, 0, 0, 3, 0}, ".3                "},
      // A bit address in the offset field of a Var: no "+offset".
      {OPERAND_RECORD{OK_VAR, 0, TC_BYTE, 40, 21, 255, 0}, "Var(40.21):Byte   "},
      // Longer texts are not cut.
      {OPERAND_VAR_AT(2000000000, -32768, TC_SDWORD), "Var(2000000000+-32768):SDWord"},
  };
  for (const Case& c : cases) EXPECT_EQ(DUMP_OPERAND(c.operand), c.text);
}

TEST(GenDumpOperand, SizeSuffixOfEveryTypeCode) {
  // Indexed by type code. Codes 22 and 31 have no suffix at all, while code 0 has a bare colon,
  // which is why labels print as Lab(7.0): with nothing after it.
  const char* basic[] = {":",       ":Bit",    ":2Bit",   ":3Bit",   ":4Bit",    ":5Bit",   ":6Bit",
                         ":7Bit",   ":Byte",   ":SByte",  ":Word",   ":SWord",   ":DWord",  ":SDWord",
                         ":Float",  ":3Byte",  ":6Byte",  ":Float48", ":S6Byte", ":Float64", ":8Byte",
                         ":S8Byte", "",        ":8Bit",   ":9Bit",   ":10Bit",   ":11Bit",  ":12Bit",
                         ":13Bit",  ":14Bit",  ":15Bit",  ""};
  for (TYPE_CODE type = 0; type < 32; ++type) {
    std::string text = DUMP_OPERAND(OPERAND_W_TYPED(type));
    // Cuts the column padding so that the suffix can be compared alone.
    text.erase(text.find_last_not_of(' ') + 1);
    // Codes below 8 also print the bit number, here 0. The wider bit types, 23 to 30, do not,
    // although their suffixes look alike.
    EXPECT_EQ(text, std::string(type < 8 ? "W.0" : "W") + basic[type]) << type;
  }
  for (TYPE_CODE type : {0x8008, 0x8009, 0x800A, 0x800B, 0x800E, 0x800F})
    EXPECT_EQ(DUMP_OPERAND(OPERAND_W_TYPED(type)), "W:ptr             ") << type;
  // The high bit alone does not make a pointer: 0x800C and 0x800D lie between codes that print
  // ptr, yet print nothing, as do plain codes from 32 up.
  for (TYPE_CODE type : {0x800C, 0x800D, 0x8010, 0x8040, 0x4008, 0x4C0A, 32, 100, 16383})
    EXPECT_EQ(DUMP_OPERAND(OPERAND_W_TYPED(type)), "W                 ") << type;
}

TEST_F(GenTest, OperationLinesLabelColumnAndCallValues) {
  std::ostringstream log;
  EMIT_LABEL(record, 7);
  DUMP_OP(log, Last());
  EMIT_OP(record, OP_FUNCTION, Kind(OK_RID, 40, TC_BYTE), OPERAND_CONST(3), OPERAND_VAR(211, TC_BYTE));
  // The reference is written straight into the stored operation, so the expected line does not
  // depend on a source position. The other lines keep 0.
  record.operations[record.op_count].source_reference = 1029;
  DUMP_OP(log, Last());
  OP_RECORD unknown;  // as a unit object file may hold it
  unknown.op_code = 200;
  DUMP_OP(log, unknown);
  unknown.label = 65535;
  DUMP_OP(log, unknown);
  // Name padded to 14, three blank operands of 18, then the reference.
  const std::string gap(14 - 3 + 3 * 18 + 2, ' ');
  EXPECT_EQ(log.str(),
            "   7: NOP" + gap + "<0>\n" +
                "      FUNCTION      RID:Byte          Const(3):Byte     Var(211):Byte       40/3/211  <1029>\n" +
                "      ???" + gap + "<0>\n" + "65535: ???" + gap + "<0>\n");
}

TEST_F(GenTest, EmptyRecordWritesOnlyTheHeader) {
  std::ostringstream log;
  DUMP_EXPR(log, record);
  // A fresh record already holds slot 0, but that slot is no operation and must not be printed.
  EXPECT_EQ(log.str(), "Expresion Record:   Needs 0 temp bytes.\n");
}

TEST_F(GenTest, NothingIsWrittenWhileTheDebugLogIsClosed) {
  Driver().debug_log_on = false;
  // The table here and the label below give each of the three dumps something to write; without
  // them an empty log would prove nothing about the switch.
  GeneratorHooks().page_label_tables = [] { return std::vector<PAGE_LABEL_TABLE>{{0, 0, {{1, 2}}}}; };
  EMIT_LABEL(record, 1);
  std::ostringstream log;
  DUMP_EXPR(log, record);
  DUMP_OP(log, Last());
  DUMP_LABELS(log);
  EXPECT_EQ(log.str(), "");
}

// Counts the flushes of the log: every line reaches the file at once.
class CountingBuffer : public std::stringbuf {
 public:
  int syncs = 0;

 protected:
  // Flushing an ostream calls sync on its buffer, so this override counts flushes. It returns the
  // base result, because a failure value would put the stream in a bad state.
  int sync() override {
    ++syncs;
    return std::stringbuf::sync();
  }
};

TEST_F(GenTest, EveryLineIsFlushed) {
  EMIT_LABEL(record, 1);
  EMIT_LABEL(record, 2);
  CountingBuffer buffer;
  std::ostream log(&buffer);
  DUMP_EXPR(log, record);
  // One flush for the header and one for each of the two operations.
  EXPECT_EQ(buffer.syncs, 3);
}

TEST_F(GenTest, LabelTablesOfThePageImages) {
  // The address printed is the second number times 0x200 plus the label's own offset: 3 * 0x200 +
  // 2 = 0x602. The first number fills the left column and does not enter the address. The table
  // with no labels leaves no line.
  GeneratorHooks().page_label_tables = [] {
    return std::vector<PAGE_LABEL_TABLE>{
        {0, 0, {{1, 0x10}, {65535, 0x1FF}}}, {1, 3, {}}, {12, 3, {{7, 2}}}};
  };
  std::ostringstream log;
  DUMP_LABELS(log);
  const std::string rule(50, '-');
  EXPECT_EQ(log.str(), rule + "\n" +
                           "  0      1   000010\n"
                           "  0  65535   0001FF\n"
                           " 12      7   000602\n" +
                           rule + "\n");
}

// One record with every op code and every operand kind, made the way the
// expression parser and the built-in generators make them.
void BuildEveryForm(EXPR_RECORD& record) {
  // Expects a fresh record and a reset label counter, since the golden text contains the numbers
  // handed out here. The word takes bytes 1 and 2, the pointer byte 3 and the dword bytes 4 to 7.
  uint8_t status = STATUS_NO_ERROR;
  const uint8_t word = ALLOC_TEMP(record, TC_WORD, status);
  const uint8_t pointer = ALLOC_TEMP(record, TC_BYTE_POINTER, status);
  const uint8_t wide = ALLOC_TEMP(record, TC_DWORD, status);
  // Declarators are evaluated from left to right, so on_false is 1, on_true is 2 and done is 3.
  // Changing their order changes the golden text.
  const uint16_t on_false = NEW_LABEL(), on_true = NEW_LABEL(), done = NEW_LABEL();
  EMIT_MOVE(record, OPERAND_TEMP_TYPED(word, TC_WORD), OPERAND_VAR_AT(12, 2, TC_WORD));
  EMIT_OP(record, OP_MOVE_SE, OPERAND_TEMP_TYPED(word, TC_SWORD), OPERAND_VAR(13, TC_SBYTE), OPERAND_NONE());
  EMIT_OP(record, OP_MOVE_PART, OPERAND_W(), OPERAND_VAR(14, TC_DWORD), OPERAND_CONST_WORD(1002));
  EMIT_OP(record, OP_NOT, OPERAND_W(), OPERAND_ADDR(0x25), OPERAND_NONE());
  EMIT_OP(record, OP_LESS, OPERAND_W(), OPERAND_VAR(15, TC_BYTE), OPERAND_CONST(10));
  EMIT_OP(record, OP_BIT_TEST, OPERAND_NONE(), OPERAND_LABEL(on_false), OPERAND_LABEL(on_true));
  EMIT_OP(record, OP_NOT_BIT_TEST, WithBit(OPERAND_ADDR_TYPED(3, TC_BIT), 2), OPERAND_LABEL(on_false),
          OPERAND_LABEL(on_true));
  // A label is placed by a NOP that carries it. Label 2 comes out ahead of label 1 because the
  // dump follows the order of emission, not the numbering.
  EMIT_LABEL(record, on_true);
  EMIT_OP(record, OP_GOTO, OPERAND_LABEL(done), OPERAND_NONE(), OPERAND_NONE());
  EMIT_LABEL(record, on_false);
  // The constant's text is 19 characters long, one more than its column, so the reference on these
  // seven lines sits one place further right in the golden text.
  for (OP_CODE op : {OP_MUL, OP_ADD, OP_DIV, OP_MOD, OP_SUB, OP_SHIFT_RIGHT, OP_SHIFT_LEFT})
    EMIT_OP(record, op, OPERAND_TEMP_TYPED(wide, TC_DWORD), OPERAND_TEMP_TYPED(wide, TC_DWORD),
            OPERAND_CONST_DWORD(100000));
  // This loop and the next step through op codes by number. A code added between the two ends
  // would add a line to the dump and shift the references after it.
  for (OP_CODE op = OP_GREATER; op <= OP_EQUAL_ZERO; ++op)
    EMIT_OP(record, op, OPERAND_NONE(), OPERAND_VAR(16, TC_SWORD), OPERAND_CONST_TYPED(-300, TC_SWORD));
  for (OP_CODE op = OP_BIT_AND; op <= OP_LOG_AND; ++op)
    EMIT_OP(record, op, OPERAND_W(), OPERAND_W(), OPERAND_CONST(0x0F));
  EMIT_UNARY(record, OP_INC, OPERAND_VAR(17, TC_BYTE));
  EMIT_UNARY(record, OP_DEC, Kind(OK_INDIRECT_DYN, pointer, TC_BYTE));
  EMIT_UNARY(record, OP_INC_POST, Kind(OK_INDIRECT_W, 0, TC_WORD));
  // The 3 is a type code, shown as 3Bit, and the operand prints as Var(18+1.4): offset first, then
  // bit. EMIT_UNARY puts the same operand in the first two columns.
  EMIT_UNARY(record, OP_DEC_POST, WithBit(OPERAND_VAR_AT(18, 1, 3), 4));
  // The dword is still reserved here, so the highest temporary in use is 7, and the line shows
  // that 7 twice: as Const(7) and in 40/7/211. Releasing the dword earlier would change both.
  EMIT_OP(record, OP_FUNCTION, Kind(OK_RID, 40, TC_BYTE), OPERAND_CONST(HIGHEST_TEMP_IN_USE(record)),
          OPERAND_VAR(211, TC_BYTE));
  EMIT_MOVE(record, Kind(OK_REGISTER, 2, TC_BYTE), OPERAND_VAR_ADDRESS(19, 4));
  EMIT_OP(record, OP_END_FUNC, OPERAND_W(), OPERAND_W(), OPERAND_NONE());
  // 130 is 128 + 2, so the operand prints as Addr(3.2), but with the suffix Byte: the bit address
  // lives in the offset and the type stays a byte.
  EMIT_MACH_CODE(record, IC_BSF, OK_ADDR, 3, 130);
  // Byte offset 1 and bit 7 give bit address 1 * 8 + 7, printed as Var(20.15).
  EMIT_MACH_CODE_BIT(record, IC_BTFSS, OPERAND_VAR_AT(20, 1, TC_WORD), 7);
  EMIT_MACH_CODE_OPERAND(record, IC_MOVWF, OPERAND_DYN_ADDRESS(pointer, TC_BYTE_POINTER));
  // This label operand has type byte and prints as Lab(3):Byte, unlike the untyped Lab(3.0): of
  // the GOTO operation above.
  EMIT_GOTO(record, done);
  EMIT_OP(record, OP_SWITCH, OPERAND_NONE(), OPERAND_VAR(21, TC_WORD), OPERAND_NONE());
  EMIT_OP(record, OP_CASE, OPERAND_CONST_WORD(500), OPERAND_LABEL(on_true), OPERAND_NONE());
  EMIT_OP(record, OP_DEFAULT, OPERAND_LABEL(on_false), OPERAND_NONE(), OPERAND_NONE());
  EMIT_LABEL(record, done);
  EMIT_OP(record, OP_RETURN, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  // Puts label 4 on the Return just emitted, so the label appears on that line and no extra NOP is
  // added.
  SET_OP_LABEL(record, NEW_LABEL());
  EMIT_OP(record, OP_BIT_BIT, WithBit(OPERAND_VAR_AT(22, 0, TC_BIT), 5), WithBit(OPERAND_ADDR_TYPED(6, TC_BIT), 0),
          OPERAND_NONE());
  EMIT_OP(record, OP_BIT_NBIT, Kind(OK_BITA, 23, TC_BIT), OPERAND_CONST_BIT(1), OPERAND_NONE());
  EMIT_OP(record, OP_BIT_COMP, OPERAND_NONE(), WithBit(OPERAND_TEMP_TYPED(word, TC_BIT), 1),
          Kind(OK_ADDRESSMOD_TARGET, 0, TC_BIT));
  EMIT_OP(record, OP_USA, OPERAND_NONE(), Kind(OK_USA, 0x120, TC_WORD), Kind(OK_STR, 2, 0x8008));
  EMIT_OP(record, OP_DISP, Kind(OK_FUNCT, 24, 0x800A), OPERAND_CONST(0), OPERAND_CONST(4));
  EMIT_OP(record, OP_CINIT, OPERAND_CONST(1), OPERAND_NONE(), OPERAND_NONE());
  EMIT_CGEN(record, 2, wide);
  EMIT_OP(record, OP_FILL, OPERAND_NONE(), OPERAND_ADDR(0x10), OPERAND_ADDR(0x1F));
  EMIT_OP(record, OP_RROM, OPERAND_NONE(), OPERAND_NONE(), OPERAND_NONE());
  // Slot 3 opens a NOP of its own with the constant, widened to a dword. The next call adds a
  // second NOP that takes over this result, so the golden text shows Const(70000) on two lines.
  SET_CONST_OPERAND(record, 3, 70000, TC_BYTE);
  NEW_OP_ON_RESULT(record);
  EMIT_RESULT_IN_W(record, TC_FLOAT);
  // The release does not lower the high-water mark, so the header still says 7 temp bytes.
  FREE_TEMP(record, wide, TC_DWORD);
  // Numbers the references from 101, so a golden line can be traced to its operation: <135> is
  // operation 35, the FUNCTION call.
  for (uint16_t i = 1; i <= record.op_count; ++i) record.operations[i].source_reference = 100 + i;
}

TEST_F(GenTest, GoldenDumpOfEveryOpCodeAndOperandKind) {
  BuildEveryForm(record);
  std::ostringstream log;
  DUMP_EXPR(log, record);
  // A raw string, so blanks and line breaks count as written. The header must follow the opening
  // bracket directly, and the last line needs its line break. Numbers are decimal: 0x25 appears as
  // 37 and 0x1F as 31.
  const char* golden = R"(Expresion Record:   Needs 7 temp bytes.
      MOVE          Dyn(1):Word       Var(12+2):Word                        <101>
      MOVE SE       Dyn(1):SWord      Var(13):SByte                         <102>
      MOVE PART     W:Byte            Var(14):DWord     Const(1002):Word    <103>
      NOT           W:Byte            Addr(37):Byte                         <104>
      <             W:Byte            Var(15):Byte      Const(10):Byte      <105>
      BIT TEST                        Lab(1.0):         Lab(2.0):           <106>
      NOT BIT TST   Addr(3.2):Bit     Lab(1.0):         Lab(2.0):           <107>
   2: NOP                                                                   <108>
      GOTO          Lab(3.0):                                               <109>
   1: NOP                                                                   <110>
      MUL           Dyn(4):DWord      Dyn(4):DWord      Const(100000):DWord  <111>
      ADD           Dyn(4):DWord      Dyn(4):DWord      Const(100000):DWord  <112>
      DIV           Dyn(4):DWord      Dyn(4):DWord      Const(100000):DWord  <113>
      MOD           Dyn(4):DWord      Dyn(4):DWord      Const(100000):DWord  <114>
      SUB           Dyn(4):DWord      Dyn(4):DWord      Const(100000):DWord  <115>
      >>            Dyn(4):DWord      Dyn(4):DWord      Const(100000):DWord  <116>
      <<            Dyn(4):DWord      Dyn(4):DWord      Const(100000):DWord  <117>
      >                               Var(16):SWord     Const(-300):SWord   <118>
      <=                              Var(16):SWord     Const(-300):SWord   <119>
      < (signed)                      Var(16):SWord     Const(-300):SWord   <120>
      <= (signed)                     Var(16):SWord     Const(-300):SWord   <121>
      >=                              Var(16):SWord     Const(-300):SWord   <122>
      ==                              Var(16):SWord     Const(-300):SWord   <123>
      <>                              Var(16):SWord     Const(-300):SWord   <124>
      ==0                             Var(16):SWord     Const(-300):SWord   <125>
      BIT AND       W:Byte            W:Byte            Const(15):Byte      <126>
      XOR           W:Byte            W:Byte            Const(15):Byte      <127>
      BIT OR        W:Byte            W:Byte            Const(15):Byte      <128>
      LOG OR        W:Byte            W:Byte            Const(15):Byte      <129>
      LOG AND       W:Byte            W:Byte            Const(15):Byte      <130>
      INC           Var(17):Byte      Var(17):Byte                          <131>
      DEC           *Dyn(3):Byte      *Dyn(3):Byte                          <132>
      INC PREL      *W:Word           *W:Word                               <133>
      DEC PREL      Var(18+1.4):3Bit  Var(18+1.4):3Bit                      <134>
      FUNCTION      RID:Byte          Const(7):Byte     Var(211):Byte       40/7/211  <135>
      MOVE          W2:Byte           &Var(19+4):ptr                        <136>
      End Func      W:Byte            W:Byte                                <137>
      Mach Code                       Const(33):Byte    Addr(3.2):Byte      <138>
      Mach Code                       Const(35):Byte    Var(20.15):Word     <139>
      Mach Code                       Const(20):Byte    &Dyn(3):ptr         <140>
      Mach Code                       Const(41):Byte    Lab(3):Byte         <141>
      Switch                          Var(21):Word                          <142>
      Case          Const(500):Word   Lab(2.0):                             <143>
      Default       Lab(1.0):                                               <144>
   3: NOP                                                                   <145>
   4: Return                                                                <146>
      BIT/BIT       Var(22.5):Bit     Addr(6.0):Bit                         <147>
      BIT/NBIT      BITA.0:Bit        Const(1.0):Bit                        <148>
      BIT COMP                        Dyn(1.1):Bit      ??R.0:Bit           <149>
      USA                             USA:Word          Str(2):ptr          <150>
      DISP          Funct:ptr         Const(0):Byte     Const(4):Byte       <151>
      CINIT         Const(1):Byte                                           <152>
      CGEN                            Const(2):Byte     Const(4):Byte       <153>
      FILL                            Addr(16):Byte     Addr(31):Byte       <154>
      RROM                                                                  <155>
      NOP           Const(70000):DWord                                      <156>
      NOP           Const(70000):DWord                                      <157>
      NOP           W:Float                                                 <158>
)";
  EXPECT_EQ(log.str(), golden);
}

}  // namespace
}  // namespace lusk::test
