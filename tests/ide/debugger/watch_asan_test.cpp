// Watches, Eval and the hint on bad input, under AddressSanitizer: results
// and symbol lists that fill their buffers without an end, expressions of
// the largest size, damaged project keys, and random lines under the mouse.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "editor_word.h"
#include "eval_model.h"
#include "expression_eval.h"
#include "platform/ini_file.h"
#include "ram_image.h"
#include "session_stub.h"
#include "value_hint.h"
#include "watch_list.h"
#include "watch_proxy.h"

namespace {

// Replaces the watch library's evaluator and symbol list with functions that fill the whole buffer
// and write no terminating zero, so a reader that relies on one runs past the end and
// AddressSanitizer reports it. The first test sends the longest expressions through the watch
// list, Eval, the hint and the entry dialog. The evaluator records the length it was given and
// changes one RAM byte through the callback. The other tests load damaged project keys and push
// random text through the parsing functions.
size_t lastExpressionSize = 0;

// A library that fills every byte it is given, with no end.
uint16_t FillingEvaluate(uint32_t, uint32_t, const char* expr, char* output, uint32_t size, uint32_t,
                         TReadRamCallback readRam, void* ram) {
  lastExpressionSize = std::strlen(expr);
  uint8_t* data = nullptr;
  // The two bytes requested are 0x1E and 0x1F, so data[1] is address 0x1F. Writing through the
  // returned pointer is how the library makes an assignment, and the Eval check below looks for
  // the 0x55 there.
  if (readRam(ram, 0x1E, 2, &data)) data[1] = 0x55;  // an assignment at the end of memory
  std::memset(output, 'v', size);
  return 1;
}

uint16_t FillingSymbols(uint32_t, uint32_t, uint32_t, char* buffer, uint32_t size) {
  std::memset(buffer, 's', size);
  return 1;
}

// Holds only references and a plain pointer, so the session, the RAM image and the library must
// outlive it. The file index of -1 stands for no current file.
class Scope : public dbg::IEvaluationScope {
 public:
  Scope(dbg::IDebugSession& session, dbg::TRamImage& ram, dbg::TWatchProxy* watch)
      : session_(session), ram_(ram), watch_(watch) {}
  dbg::IDebugSession& Session() override { return session_; }
  dbg::TRamImage& Ram() override { return ram_; }
  dbg::TWatchProxy* Watch() override { return watch_; }
  int CurrentFile() override { return -1; }
  int CurrentLine() override { return 0; }

 private:
  dbg::IDebugSession& session_;
  dbg::TRamImage& ram_;
  dbg::TWatchProxy* watch_;
};

class WatchBadInput : public dbgtest::InstallRoot {
 protected:
  void SetUp() override {
    InstallRoot::SetUp();
    watch = std::make_unique<dbg::TWatchProxy>(CopyLibrary("vixwatch.so"));
    watch->VIXWATCH_EVALUATE2 = FillingEvaluate;
    watch->VIXWATCH_GET_SYMBOL_LIST = FillingSymbols;
    session.state = dbg::dsHalted;
    ram.SetRamSize(0x1F);
  }
  dbgtest::SessionStub session;
  // Built from session and therefore declared after it.
  dbg::TRamImage ram{session};
  std::unique_ptr<dbg::TWatchProxy> watch;
};

TEST_F(WatchBadInput, FullBuffersAndLongestExpressions) {
  Scope scope(session, ram, watch.get());
  dbg::TWatchList list;
  list.AddWatchText(std::string(65535, 'w'));
  ASSERT_TRUE(list.EvaluateWatches(scope));
  EXPECT_EQ(list.GetWatchElement(0).ValueText.size(), dbg::kWatchResultSize);
  EXPECT_EQ(lastExpressionSize, 255u) << "a watch keeps 255 characters";

  dbg::TEvalModel eval(scope);
  eval.expression = std::string(65535, 'e');
  // With this set, the byte the evaluator changed must remain in the RAM image after the
  // evaluation.
  eval.keepSideEffects = true;
  EXPECT_TRUE(eval.Evaluate());
  EXPECT_EQ(lastExpressionSize, 65535u);
  EXPECT_EQ(eval.result.size(), dbg::kWatchResultSize);
  EXPECT_EQ(ram.Byte(0x1F, dbg::TRamImage::kImage), 0x55);
  EXPECT_TRUE(session.calls.empty()) << "no driver: nothing written, nothing said";

  std::string value;
  EXPECT_TRUE(dbg::EvaluateForHint(scope, "x", value));
  EXPECT_EQ(value.size(), dbg::kHintResultSize);

  dbg::TWatchEntry entry;
  // A full buffer contains no line end, so each fetched list becomes a single entry of the
  // buffer's size. The two variable entries come from two such lists.
  entry.FillSymbolLists(watch.get(), 0, 1);
  ASSERT_EQ(entry.variables.size(), 2u);
  EXPECT_EQ(entry.variables[0].size(), 102400u);
  EXPECT_EQ(entry.InsertVariable().size(), 102400u);
  ASSERT_EQ(entry.defines.size(), 1u);
  EXPECT_EQ(entry.InsertDefine(), "") << "a #define of one word";
}

TEST_F(WatchBadInput, DamagedProjectKeys) {
  // The column width has twenty digits, more than a 64-bit integer holds, and the count claims a
  // billion watches where only a few keys exist.
  std::string keys = "[teskdebug]\nwatchcol0=99999999999999999999\n[debugwatch]\ncount=1000000000\n";
  for (int i = 1; i <= 3; ++i) keys += "e" + std::to_string(i) + "=" + std::string(70000, char(0x80 + i)) + "\n";
  // The explicit length of 8 keeps the zero byte inside the key, where a plain C string would end.
  // It also takes in the literal's own terminating zero.
  keys += std::string("e\x00\xff=\x01\x02\n", 8) + "e99999999999999999999=x\n";
  dir.Write("p.pjt", keys);
  dbg::TWatchList list;
  list.LoadSettings(plat::IniFile(dir / "p.pjt"));
  // Three watches from e1 to e3 and the new-watch row. The two malformed keys add nothing.
  ASSERT_EQ(list.WatchCount(), 4);
  EXPECT_EQ(list.GetWatchElement(2).Expression, std::string(255, char(0x83)));
  EXPECT_LE(list.numberColumnWidth, 10000);
}

TEST(WatchTexts, RandomLinesAndTexts) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(85);
  const char alphabet[] = "ab_1.[]() \t,h.s+-*&\x01\xff";
  for (int round = 0; round < 400; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    // Starts one column before the text and ends past it, so positions outside the line are tried
    // too. The results are ignored, because only a crash or a bad memory access counts.
    for (int column = -1; column <= int(text.size()) + 1; ++column)
      dbg::ExtractHintExpression(text, column, dbgqt::EditorWordAt);
    dbg::JoinWatchText(dbg::SplitWatchText(text));
    dbg::SplitSymbolList(text.data(), text.size());
    // The width runs from -5 to 44 while a letter measures 3, so some widths have no room for even
    // one letter. The cutting must still come to an end.
    dbg::WordBreakLines(text, int(random() % 50) - 5, [](const std::string& s) { return int(s.size()) * 3; });
  }
}

}  // namespace
