// The fold scan as a pure function of the lines, and the folding
// document's handshake with its worker on virtual time.
#include "document_fixture.h"
#include "source_document.h"

using namespace editor;
using namespace editor_test;

namespace {

// Checks fold scanning at two levels. Scan flattens the entries of ScanCodeFolds into start and
// end pairs, both counted from 0 and inclusive, so tables of lines can be compared directly. The
// fixture tests then drive a whole document: an edit cancels the worker, a quiet second on the
// fake timers starts the scan, and a later tick applies the result to the memo. Because the worker
// is a real thread while the timers are virtual, tests alternate Advance with WaitIdle.
std::vector<std::pair<int, int>> Scan(const std::vector<std::string>& lines) {
  std::vector<std::pair<int, int>> out;
  const auto entries = ScanCodeFolds(lines);
  for (const FoldEntry& e : *entries) out.push_back({e.start, e.end});
  return out;
}

using Pairs = std::vector<std::pair<int, int>>;

TEST(FoldScan, Regions) {
  const struct {
    const char* title;
    std::vector<std::string> lines;
    Pairs entries;
  } cases[] = {
      {"lone brace line folds from the header", {"void f()", "{", "  x;", "}"}, {{0, 3}}},
      {"blank lines above are skipped", {"int a;", "void f()", "", "   {", "}"}, {{1, 4}}},
      {"brace on the header line", {"", "void f() {", "}"}, {{1, 2}}},
      {"braces in comments do not count, in strings they do",
       {"void f() { // {", "  s = \"{\";", "  /* } */ }", "}"},
       {{0, 3}, {1, 2}}},
      {"} else { opens nothing", {"if (a) {", "} else {", "}"}, {{0, 1}}},
      {"#ifdef / #else", {"#ifdef X", "a", "#else", "b", "#endif"}, {{0, 1}, {2, 4}}},
      {"#if / #elif", {"#if A", "a", "#elif B", "b", "#endif"}, {{0, 1}, {2, 4}}},
      {"a nested #else does not split the outer block",
       {"#if A", "#if B", "x", "#else", "y", "#endif", "#endif"},
       {{0, 6}, {1, 2}, {3, 5}}},
      {"directives in comments do not count", {"#if A // #endif", "/* #else */", "#endif"}, {{0, 2}}},
      {"a comment from line 5 to 9",
       {"a;", "b;", "c;", "d;", "e;", "/* start", " middle", "", " more", "end */", "f;"},
       {{5, 9}}},
      {"an unclosed comment gives nothing", {"x;", "/* open", "a", "b"}, {}},
      {"an unclosed brace gives nothing", {"void f() {", "x;"}, {}},
      {"empty text", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.lines), c.entries) << c.title;
}

TEST(FoldScan, CommentTable) {
  EXPECT_EQ(BuildCommentTable({"/* a", "b", "c */ x", "d // /*", "e '/*' f", "g"}),
            (CommentTable{false, true, false, false, false, false}));
}

TEST(FoldScan, CancelledScanPublishesNothing) {
  // The token pairs the shared state with the value that means stop. State 3 against 3 gives up
  // the scan, while state 1 lets it finish.
  std::atomic<uint8_t> state{3};
  EXPECT_FALSE(ScanCodeFolds({"void f() {", "}"}, {&state, 3}).has_value());
  state = 1;
  EXPECT_TRUE(ScanCodeFolds({"void f() {", "}"}, {&state, 3}).has_value());
}

// Opens documents with folding already switched on, so that opening one hands its lines to the
// worker. OpenSource returns once that hand-over has settled but before the quiet second has
// passed, so no regions are set yet.
class FoldingDocumentTest : public DocumentFixture {
 protected:
  FoldingDocumentTest() { memo.CodeFolding().SetEnabled(true); }
  TeditorFileSrc* OpenSource() {
    auto* doc = dynamic_cast<TeditorFileSrc*>(
        Open(dir.Write("f.c", "void f()\n{\n  a;\n}\n\nvoid g() {\n  b;\n}\n#if X\nc\n#endif\n")));
    doc->Worker.WaitIdle();
    return doc;
  }
  // Lets the quiet second pass, waits for the scan and collects it.
  void ScanAndApply(TeditorFileSrc& doc) {
    // The order matters: the first step starts the scan, WaitIdle lets the real thread finish it,
    // and only then can the 500 ms step find a result to collect.
    timers.Advance(1000);
    doc.Worker.WaitIdle();
    timers.Advance(500);
  }
  std::vector<int> RegionStarts() {
    std::vector<int> out;
    for (int i = 0; i < memo.ActiveLines().Count(); ++i)
      if (memo.IsRegionStart(i)) out.push_back(i);
    return out;
  }
};

TEST_F(FoldingDocumentTest, TypingPostponesTheScanAndCollapsedRegionsStay) {
  TeditorFileSrc* doc = OpenSource();
  EXPECT_TRUE(styler.RegionDefinitions.empty()) << "the first request removes the styler's definitions";
  for (int i = 0; i < 5; ++i) {
    // 900 ms is short of the quiet second, and each UpdateFolding starts the wait anew, so 4.5
    // seconds pass in five rounds without a scan.
    timers.Advance(900);
    doc->UpdateFolding();
    doc->Worker.WaitIdle();
    EXPECT_EQ(doc->Worker.State(), FoldWorker::kCancelled) << "no scan while typing goes on";
  }
  ScanAndApply(*doc);
  EXPECT_EQ(RegionStarts(), (std::vector<int>{0, 5, 8}));
  EXPECT_EQ(memo.FindRegionEnd(0), 3);

  memo.SetRegionExpanded(5, false);
  memo.MoveCursorTo(0, 11);
  memo.InsertTextAtCursor("void h() {\r\n}");
  doc->UpdateFolding();
  doc->Worker.WaitIdle();
  ScanAndApply(*doc);
  EXPECT_EQ(RegionStarts(), (std::vector<int>{0, 5, 8, 10}));
  EXPECT_TRUE(memo.IsRegionExpanded(0));
  EXPECT_FALSE(memo.IsRegionExpanded(5)) << "a region collapsed at the same start stays collapsed";
  EXPECT_TRUE(memo.IsRegionExpanded(10));
}

TEST_F(FoldingDocumentTest, ResultForAnotherDocumentIsNotApplied) {
  TeditorFileSrc* doc = OpenSource();
  timers.Advance(1000);
  doc->Worker.WaitIdle();
  // Opening a second file makes it the active one after the scan has finished but before its
  // result is collected.
  Open(dir.Write("other.txt", "x\n"));
  timers.Advance(500);
  EXPECT_FALSE(memo.IsRegionStart(0));
  EXPECT_FALSE(doc->FoldTimer->Enabled());
  ActivateEditorFile(*doc);
  doc->Worker.WaitIdle();
  ScanAndApply(*doc);
  EXPECT_EQ(RegionStarts(), (std::vector<int>{0, 5, 8})) << "the next activation scans again";
}

TEST_F(FoldingDocumentTest, ClosingMidScanEndsTheWorker) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "void f" + std::to_string(i) + "() { if (x) { y; } } /* c */\n";
  auto* doc = dynamic_cast<TeditorFileSrc*>(Open(dir.Write("big.c", big)));
  doc->Worker.WaitIdle();
  timers.Advance(1000);
  // The thread may be scanning or already done here, depending on its speed, so the test only
  // rules out the cancelled state.
  EXPECT_NE(doc->Worker.State(), FoldWorker::kCancelled);
  CloseDocument(doc, list);  // joins the worker, cancelling the scan
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
