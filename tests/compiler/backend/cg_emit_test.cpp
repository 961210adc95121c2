// Instruction emission (bank tracking, skip fix-up, W tracking, fusion) and
// page images with label resolution.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "backend/kx_cg_links.h"
#include "backend/kx_prc_emit.h"
#include "backend/kx_prc_images.h"
#include "cg_rig.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_diag.h"
#include "gen/kx_gen_build.h"
#include "pic12_parts.h"

using namespace lusk;
using namespace cgtest;

namespace {

struct Ins {
  INSTRUCTION_CODE code;
  uint16_t operand;
  bool operator==(const Ins&) const = default;
};

std::vector<Ins> Buffer() {
  std::vector<Ins> out;
  for (int i = 1; i <= EMISSION().count; ++i) out.push_back({EMISSION().buffer[i].code, EMISSION().buffer[i].operand});
  return out;
}

void Start(const char* part, uint16_t level = 5) {
  UseTarget(*pic12::FindPart(part), level);
  RESET_EMISSION();
}

constexpr uint16_t kFsr5 = 4 * 8 + 5, kFsr6 = 4 * 8 + 6, kFsr7 = 4 * 8 + 7;

}  // namespace

TEST(Emission, LoadsOfWThatChangeNothingGoFromLevelSix) {
  Start("16C54", 6);
  EMIT_CODE(IC_MOVLW, 5);
  EMIT_CODE(IC_MOVLW, 5);
  EXPECT_EQ(EMISSION().count, 1);
  // After a skip the second load may be skipped: it stays.
  EMIT_CODE(IC_BTFSC, 0x10 * 8);
  EMIT_CODE(IC_MOVLW, 5);
  EMIT_CODE(IC_MOVLW, 5);
  EXPECT_EQ(EMISSION().count, 4);
  Start("16C54", 5);
  EMIT_CODE(IC_MOVLW, 5);
  EMIT_CODE(IC_MOVLW, 5);
  EXPECT_EQ(EMISSION().count, 2);
}

TEST(Emission, DecrementAndZeroTestFuseIntoOneSkip) {
  Start("16C54");
  EMIT_CODE(IC_DECF_F, 0x10);
  EMIT_CODE(IC_MOVF_F, 0x10);
  EMIT_CODE(IC_BTFSS, BIT_Z);
  EXPECT_EQ(Buffer(), (std::vector<Ins>{{IC_DECFSZ_F, 0x10}}));
}

TEST(Emission, BankBitsFollowTheRegisters) {
  Start("16F57");
  EMIT_CODE(IC_MOVF_W, 0x10);
  EMIT_CODE(IC_MOVWF, 0x30);
  EMIT_CODE(IC_MOVWF, 0x07);
  EMIT_CODE(IC_MOVWF, 0x50);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, NEW_LABEL());
  const std::vector<Ins> expected = {{IC_MOVF_W, 0x10}, {IC_BSF, kFsr5}, {IC_MOVWF, 0x30}, {IC_MOVWF, 0x07},
                                     {IC_BCF, kFsr5},   {IC_BSF, kFsr6}, {IC_MOVWF, 0x50}, {IC_BCF, kFsr6},
                                     {IC_GOTO_LABEL, EMISSION().buffer[EMISSION().count].operand}};
  EXPECT_EQ(Buffer(), expected);
}

// After an indirect access the bank is unknown: every FSR bank bit the
// part implements is written, and none it does not.
TEST(Emission, AfterAnIndirectAccessEveryBankBitOfThePartIsSet) {
  const struct {
    const char* part;
    uint16_t reg;
    std::vector<Ins> selects;
  } cases[] = {
      {"12F509", 0x10, {{IC_BCF, kFsr5}}},
      {"16F57", 0x10, {{IC_BCF, kFsr5}, {IC_BCF, kFsr6}}},
      {"16F505", 0x70, {{IC_BSF, kFsr5}, {IC_BSF, kFsr6}}},
      {"16F59", 0x90, {{IC_BCF, kFsr5}, {IC_BCF, kFsr6}, {IC_BSF, kFsr7}}},
  };
  for (const auto& c : cases) {
    Start(c.part);
    EMIT_CODE(IC_MOVWF, REG_INDF);
    const int before = EMISSION().count;
    EMIT_CODE(IC_MOVWF, c.reg);
    const std::vector<Ins> buffer = Buffer();
    std::vector<Ins> expected = c.selects;
    expected.push_back({IC_MOVWF, c.reg});
    EXPECT_EQ(std::vector<Ins>(buffer.begin() + before, buffer.end()), expected) << c.part;
  }
}

// A label first reached while the bank is unknown (behind an indirect
// access) takes any bank: the jump to it selects nothing, nor does the
// label, and FSR is loaded again for the next indirect access, since a
// path into the label may have switched banks. Run in gpsim for both paths.
TEST(Emission, LabelFirstReachedWithTheBankUnknownTakesAnyBank) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  Start("16F505", 7);
  const uint16_t join = NEW_LABEL();
  EMIT_CODE(IC_MOVF_W, REG_INDF);
  EMIT_CODE(IC_BTFSC, 0x08 * 8);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, join);
  EMIT_CODE(IC_INCF_F, 0x70);
  PLACE_LABEL(join);
  EMIT_CODE(IC_ADDWF_F, REG_INDF);
  EXPECT_EQ(Buffer(), (std::vector<Ins>{{IC_MOVF_W, 0x0E},
                                        {IC_MOVWF, REG_FSR},
                                        {IC_MOVF_W, REG_INDF},
                                        {IC_BTFSC, 0x08 * 8},
                                        {IC_GOTO_LABEL, join},
                                        {IC_BSF, kFsr5},
                                        {IC_BSF, kFsr6},
                                        {IC_INCF_F, 0x70},
                                        {IC_MOVWF, 0x0F},
                                        {IC_MOVF_W, 0x0E},
                                        {IC_MOVWF, REG_FSR},
                                        {IC_MOVF_W, 0x0F},
                                        {IC_ADDWF_F, REG_INDF}}));
  const Built built = PlaceEmission();
  for (const uint8_t flag : {0x00, 0x01}) {
    const pic12::RunResult r = RunGpsim(part, built, {{0x08, flag}, {0x0E, 0x31}, {0x31, 5}, {0x70, 7}});
    ASSERT_TRUE(r.reachedStop) << r.error << built.listing;
    EXPECT_EQ(r.ram[0x31], 10) << built.listing;
    EXPECT_EQ(r.ram[0x70], flag ? 7 : 8) << built.listing;
  }
}

// Labels at one spot: one reached with a known bank, one with any bank,
// then one recorded with bank 0: the last selects bank 0 again, since the
// jumps to the second may bring any bank. Run in gpsim for every path.
TEST(Emission, LabelsBehindALabelOfAnyBankSelectTheirBank) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  Start("16F505", 7);
  const uint16_t first = NEW_LABEL(), second = NEW_LABEL(), any = NEW_LABEL();
  EMIT_CODE(IC_MOVF_W, 0x10);
  EMIT_CODE(IC_BTFSC, 0x08 * 8);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, first);
  EMIT_CODE(IC_BTFSC, 0x08 * 8 + 1);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, second);
  EMIT_CODE(IC_MOVWF, REG_INDF);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, any);
  PLACE_LABEL(second);
  PLACE_LABEL(any);
  PLACE_LABEL(first);
  EMIT_CODE(IC_INCF_F, 0x11);
  const Built built = PlaceEmission();
  for (const uint8_t flags : {0x00, 0x01, 0x02}) {
    const pic12::RunResult r = RunGpsim(part, built, {{0x08, flags}, {0x0E, 0x70}, {0x11, 1}, {0x71, 7}});
    ASSERT_TRUE(r.reachedStop) << r.error << built.listing;
    EXPECT_EQ(r.ram[0x11], 2) << int(flags) << built.listing;
    EXPECT_EQ(r.ram[0x71], 7) << int(flags) << built.listing;
  }
}

// BTFSC x; INCF y with y in another bank: the skip jumps around the bank
// switch. Run for both values of x in gpsim.
TEST(Emission, SkipBeforeABankSwitchJumpsAroundIt) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  Start("16F505");
  EMIT_CODE(IC_BTFSC, 0x10 * 8 + 3);
  EMIT_CODE(IC_INCF_F, 0x31);
  EMIT_CODE(IC_INCF_F, 0x11);
  ASSERT_EQ(EMISSION().buffer[1].code, IC_BTFSS);
  ASSERT_EQ(EMISSION().buffer[2].code, IC_GOTO_LABEL);
  const Built built = PlaceEmission();
  for (const uint8_t x : {0x00, 0x08}) {
    const pic12::RunResult r = RunGpsim(part, built, {{0x10, x}, {0x31, 7}, {0x11, 1}});
    ASSERT_TRUE(r.reachedStop) << r.error << built.listing;
    EXPECT_EQ(r.ram[0x31], x ? 8 : 7) << built.listing;
    EXPECT_EQ(r.ram[0x11], 2) << built.listing;
  }
}

// A label placed behind a jump that nothing can skip is reached by jumps
// alone: no bank select goes in front of it. Behind a jump a skip may pass
// over, the select stays. The first program runs in gpsim for both paths.
TEST(Emission, NoBankSelectWhereOnlyJumpsArrive) {
  const pic12::Part& part = *pic12::FindPart("16F505");
  Start("16F505", 7);
  const uint16_t there = NEW_LABEL(), join = NEW_LABEL();
  EMIT_CODE(IC_BTFSC, 0x10 * 8);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, there);
  EMIT_CODE(IC_INCF_F, 0x31);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, join);
  PLACE_LABEL(there);
  EMIT_CODE(IC_INCF_F, 0x11);
  EMIT_CODE(IC_INCF_F, 0x31);
  PLACE_LABEL(join);
  EXPECT_EQ(Buffer(), (std::vector<Ins>{{IC_BTFSC, 0x10 * 8},
                                        {IC_GOTO_LABEL, there},
                                        {IC_BSF, kFsr5},
                                        {IC_INCF_F, 0x31},
                                        {IC_GOTO_LABEL, join},
                                        {IC_INCF_F, 0x11},
                                        {IC_BSF, kFsr5},
                                        {IC_INCF_F, 0x31}}));
  const Built built = PlaceEmission();
  for (const uint8_t x : {0x00, 0x01}) {
    const pic12::RunResult r = RunGpsim(part, built, {{0x10, x}, {0x31, 7}, {0x11, 1}});
    ASSERT_TRUE(r.reachedStop) << r.error << built.listing;
    EXPECT_EQ(r.ram[0x31], 8) << built.listing;
    EXPECT_EQ(r.ram[0x11], x ? 2 : 1) << built.listing;
  }

  Start("16F505", 7);
  const uint16_t inBankZero = NEW_LABEL();
  RECORD_LABEL_BANK(inBankZero, 0);
  EMIT_CODE(IC_INCF_F, 0x31);
  EMIT_CODE(IC_BTFSC, 0x31 * 8);
  EMIT_CODE_FLAGS(IC_GOTO_LABEL, IF_LABEL_OPERAND, join);
  PLACE_LABEL(inBankZero);
  EXPECT_EQ(Buffer().back(), (Ins{IC_BCF, kFsr5}));
}

TEST(Images, WordsAndUsedLength) {
  UseTarget(*pic12::FindPart("16F57"));
  INIT_PAGE_IMAGES(0, 3);
  for (int p = 0; p < 4; ++p) ASSIGN_PAGE(p, p);
  INSTRUCTION_RECORD r;
  r.code = IC_NOP;
  for (int i = 0; i < 100; ++i) WRITE_ROM_WORD(r, i);
  INSTRUCTION_RECORD read;
  READ_ROM_WORD(read, 100);
  EXPECT_EQ(read.code, IC_EMPTY);
  WRITE_ROM_WORD(r, 512 + 300);
  EXPECT_EQ(PAGE_IMAGES()[1].used, 301);
  EXPECT_EQ(LAST_USED_IMAGE(), 1);
  EXPECT_EQ(SOURCE_LINE_AT(2048 * 4), 0x0FFFFFFFu);
}

TEST(Images, LabelsResolveAcrossImages) {
  UseTarget(*pic12::FindPart("16F57"));
  INIT_PAGE_IMAGES(0, 3);
  for (int p = 0; p < 4; ++p) ASSIGN_PAGE(p, p);
  const uint16_t inTwo = NEW_LABEL(), jump = NEW_LABEL(), far = NEW_LABEL(), data = NEW_LABEL();
  ADD_IMAGE_LABEL(inTwo, 2 * 512 + 7);
  int image = 3;
  uint16_t offset = 0;
  uint8_t status = STATUS_NO_ERROR;
  std::string detail;
  LABEL_ADDRESS(inTwo, image, offset, status, detail);
  EXPECT_EQ(status, STATUS_NO_ERROR);
  EXPECT_EQ(image, 2);
  EXPECT_EQ(offset, 7);
  auto put = [](uint32_t address, INSTRUCTION_CODE code, uint16_t operand, uint16_t flags = 0, uint16_t ref = 0) {
    INSTRUCTION_RECORD r;
    r.code = code;
    r.operand = operand;
    r.flags = flags;
    r.reference = ref;
    WRITE_ROM_WORD(r, address);
  };
  // A CALL to a label whose word is GOTO 0x045 calls 0x045 itself.
  put(0x010, IC_GOTO, 0x045);
  ADD_IMAGE_LABEL(jump, 0x010);
  put(0x011, IC_CALL_LABEL, jump, IF_LABEL_OPERAND);
  // A return jump to page 2 sets PA0 and PA1 in the two slots before it.
  put(0x012, IC_BCF, 29);
  put(0x013, IC_BCF, 30);
  put(0x014, IC_GOTO_LABEL_FAR, inTwo, IF_LABEL_OPERAND);
  // A label-address pair with an offset.
  ADD_IMAGE_LABEL(far, 3 * 512 + 0x1F0);
  put(0x020, IC_MOVPLW, far, IF_LABEL_OPERAND | IF_JUMP_CALL, far);
  put(0x021, IC_MOVWF, 0x10);
  put(0x022, IC_MOVPHW, 0x20, IF_JUMP_CALL, far);
  ADD_IMAGE_LABEL(data, 0x0FE);
  put(0x023, IC_RETLW_LABEL_LOW, data);
  RESOLVE_LABELS();
  INSTRUCTION_RECORD r;
  READ_ROM_WORD(r, 0x011);
  EXPECT_EQ(r.code, IC_CALL);
  EXPECT_EQ(r.operand, 0x045);
  READ_ROM_WORD(r, 0x012);
  EXPECT_EQ(r.code, IC_BCF);
  READ_ROM_WORD(r, 0x013);
  EXPECT_EQ(r.code, IC_BSF);
  READ_ROM_WORD(r, 0x014);
  EXPECT_EQ(r.code, IC_GOTO);
  EXPECT_EQ(r.operand, 2 * 512 + 7);
  READ_ROM_WORD(r, 0x020);
  EXPECT_EQ(ENCODE_INSTRUCTION(r), 0xC00 | ((0x1F0 + 0x20) & 0xFF));
  READ_ROM_WORD(r, 0x022);
  EXPECT_EQ(ENCODE_INSTRUCTION(r), 0xC00 | ((3 * 512 + 0x1F0 + 0x20) >> 8));
  READ_ROM_WORD(r, 0x023);
  EXPECT_EQ(ENCODE_INSTRUCTION(r), 0x800 | 0xFE);
  EXPECT_EQ(FUNCTION_ENTRY_ADDRESS(far), 3 * 512 + 0x1F0);
  EXPECT_EQ(FUNCTION_ENTRY_ADDRESS(NEW_LABEL()), 0xFFFF);
}

// Lookups between changes to the label lists: a label placed after a miss,
// one placed in a second image (the image a lookup starts from decides), an
// offset moved in place, and a reset that forgets every label.
TEST(Images, LabelLookupsFollowTheListsAsTheyChange) {
  UseTarget(*pic12::FindPart("16F57"));
  INIT_PAGE_IMAGES(0, 3);
  for (int p = 0; p < 4; ++p) ASSIGN_PAGE(p, p);
  const uint16_t late = NEW_LABEL(), twice = NEW_LABEL(), moved = NEW_LABEL();
  auto find = [](uint16_t label, int start, uint16_t& offset) {
    int image = start;
    uint8_t status = STATUS_NO_ERROR;
    std::string detail;
    LABEL_ADDRESS(label, image, offset, status, detail);
    return status == STATUS_NO_ERROR ? image : -1;
  };
  uint16_t offset = 0;
  EXPECT_EQ(find(late, 0, offset), -1);
  EXPECT_EQ(offset, 310);
  EXPECT_FALSE(LABEL_PROGRAM_ADDRESS(late).placed);
  ADD_IMAGE_LABEL(late, 3 * 512 + 40);
  EXPECT_EQ(find(late, 0, offset), 3);
  EXPECT_EQ(offset, 40);

  ADD_IMAGE_LABEL(twice, 1 * 512 + 5);
  EXPECT_EQ(find(twice, 2, offset), 1);
  ADD_IMAGE_LABEL(twice, 2 * 512 + 9);
  EXPECT_EQ(find(twice, 2, offset), 2);
  EXPECT_EQ(offset, 9);
  EXPECT_EQ(find(twice, 1, offset), 1);
  EXPECT_EQ(offset, 5);
  EXPECT_EQ(FUNCTION_ENTRY_ADDRESS(twice), 1 * 512 + 5);

  ADD_IMAGE_LABEL(moved, 1 * 512 + 20);
  EXPECT_EQ(LABEL_PROGRAM_ADDRESS(moved).address, 1 * 512 + 20u);
  for (auto& entry : PAGE_IMAGES()[1].labels)
    if (entry.first == moved) entry.second = 23;
  EXPECT_EQ(LABEL_PROGRAM_ADDRESS(moved).address, 1 * 512 + 23u);
  EXPECT_EQ(FUNCTION_ENTRY_ADDRESS(moved), 1 * 512 + 23);

  INIT_PAGE_IMAGES(0, 3);
  for (int p = 0; p < 4; ++p) ASSIGN_PAGE(p, p);
  EXPECT_FALSE(LABEL_PROGRAM_ADDRESS(late).placed);
  EXPECT_EQ(FUNCTION_ENTRY_ADDRESS(moved), 0xFFFF);
  ADD_IMAGE_LABEL(twice, 0 * 512 + 3);
  EXPECT_EQ(find(twice, 2, offset), 0);
  EXPECT_EQ(offset, 3);
}

TEST(Images, PageBitOfAReturnJumpOnATwoPagePart) {
  UseTarget(*pic12::FindPart("12F509"));
  INIT_PAGE_IMAGES(0, static_cast<int>(PAGE_IMAGES().size()) - 1);
  ASSIGN_PAGE(0, 0);
  ASSIGN_PAGE(1, 1);
  const uint16_t label = NEW_LABEL();
  ADD_IMAGE_LABEL(label, 512 + 3);
  INSTRUCTION_RECORD r;
  r.code = IC_BCF;
  r.operand = 29;
  WRITE_ROM_WORD(r, 0);
  r.code = IC_GOTO_LABEL_FAR;
  r.operand = label;
  r.flags = IF_LABEL_OPERAND;
  WRITE_ROM_WORD(r, 1);
  RESOLVE_LABELS();
  READ_ROM_WORD(r, 0);
  EXPECT_EQ(r.code, IC_BSF);
  EXPECT_EQ(r.operand, 29);
}

TEST(Images, MissingLabelIsInternalErrorOrNeverCalledWarning) {
  UseTarget(*pic12::FindPart("16C54"));
  INIT_PAGE_IMAGES(0, static_cast<int>(PAGE_IMAGES().size()) - 1);
  ASSIGN_PAGE(0, 0);
  INSTRUCTION_RECORD r;
  r.code = IC_GOTO_LABEL;
  r.operand = NEW_LABEL();
  r.sourceLine = 42;
  WRITE_ROM_WORD(r, 0);
  try {
    RESOLVE_LABELS();
    ADD_FAILURE() << "missing label resolved";
  } catch (const Ecerror& e) {
    EXPECT_EQ(e.raise_code, 36);
    EXPECT_STREQ(e.what(), "LABEL SCR=42");
  }
  // The label is the entry of a function whose address is taken.
  NewTables();
  FunctionRecordAt(1, FunctionSymbol("handler", {}, Attr(kAttrUGate)));
  FUNCTION(1).entry_label = r.operand;
  // The warning goes to the error file, warnings shown.
  const std::string path = testing::TempDir() + "never_called.err";
  ResetDiagnostics(0xC002);
  OpenErrorFile(path, "");
  INIT_PAGE_IMAGES(0, 0);
  ASSIGN_PAGE(0, 0);
  WRITE_ROM_WORD(r, 0);
  RESOLVE_LABELS();
  CloseErrorFile();
  EXPECT_EQ(DIAGNOSTIC_COUNT(2), 1);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("Function never called  handler in "), std::string::npos) << text.str();
  ResetDiagnostics(0);
}
