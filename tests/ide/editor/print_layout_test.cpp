// Print options and keys, the memo printer's page layout on a recording
// target, and the preview's zoom and page arithmetic.
#include <gtest/gtest.h>

#include <sstream>

#include "control_fixture.h"
#include "memo_printer.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "text_documents.h"

using namespace editor;

namespace {

TEST(PrintDialogKeys, DefaultsColoursAndWhatEachStepWrites) {
  // The folder is new, so the ini file holds no keys and the margins checked first are the
  // defaults.
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "tesk.ini");
  PrintDialogState s;
  s.ReadCreated(ini);
  s.ReadShown(ini);
  const TPrintFileOptions o = s.Options();
  EXPECT_EQ(o.marginLeft, 1.0f);
  EXPECT_EQ(o.marginRight, 1.0f);
  EXPECT_EQ(o.marginTop, 0.5f);
  EXPECT_EQ(o.marginBottom, 0.5f);
  // A checked colour box counts only while Syntax print enables it.
  s.printColors = true;
  EXPECT_FALSE(s.Options().printColors);
  s.SyntaxPrintClicked(true);
  EXPECT_TRUE(s.Options().printColors);
  s.SyntaxPrintClicked(false);
  EXPECT_FALSE(s.Options().printColors);
  // Selected lines only when allowed.
  s.printSelected = true;
  EXPECT_FALSE(s.Options().printSelected);
  // Cancel: only the "Print" keys are written when the dialog goes.
  s.WriteCreatedKeys(ini);
  // The whole section list is compared, so a write to a second section by the created keys fails
  // here as well.
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Print"});
  // 0.25 differs from the default of 1.0, so the second state can only have got it from the file.
  s.marginLeft = 0.25;
  s.WriteShownKeys(ini);
  PrintDialogState again;
  again.ReadShown(ini);
  EXPECT_DOUBLE_EQ(again.marginLeft, 0.25);
}

TEST(PrintArithmetic, MarginsPagesAndRanges) {
  TPrintFileOptions o;
  o.marginLeft = 0;
  o.marginRight = 1;
  o.marginTop = -3;  // negative counts as 0
  // 300 pixels an inch, a page of 2550 by 3300 pixels (8.5 by 11 inches), and offsets of 75 and 60
  // pixels. A zero left margin gives the offset of 75, while the top stays 0 and is not raised to
  // 60. The untouched bottom margin of half an inch gives 0.5 * 300 = 150.
  PrintDevice d{300, 300, 2550, 3300, 75, 60};
  const PixelMargins m = MarginsInPixels(o, d);
  EXPECT_EQ(m.left, 75);  // the physical offset
  EXPECT_EQ(m.right, 300);
  EXPECT_EQ(m.top, 0);
  EXPECT_EQ(m.bottom, 150);
  // The range is typed counting from 1 with both ends included, and the result counts from 0, so 2
  // to 3 becomes 1, 2.
  EXPECT_EQ(PrintJobPages(false, 2, 3, 1, 5), (std::vector<int>{1, 2}));
  // Two copies repeat the whole range, 1, 2, 1, 2, and not each page in turn.
  EXPECT_EQ(PrintJobPages(false, 2, 3, 2, 5), (std::vector<int>{1, 2, 1, 2}));
  // With all pages asked for, the range is ignored, so 0 to 0 still gives all three pages.
  EXPECT_EQ(PrintJobPages(true, 0, 0, 1, 3), (std::vector<int>{0, 1, 2}));
  // An end past the last page is cut to it: 4 to 9 of five pages leaves pages 4 and 5, indexes 3
  // and 4.
  EXPECT_EQ(PrintJobPages(false, 4, 9, 1, 5), (std::vector<int>{3, 4}));
}

TEST(PreviewArithmetic, ZoomFactorsLayoutAndNavigation) {
  // The same page on a 96 pixel an inch screen, in a view of 620 by 420. The fit modes keep 20
  // pixels free in each direction, hence 600 and 400 below. Fitting the page takes the smaller
  // factor, here the height's: about 0.38 against 0.74 for the width.
  PreviewGeometry g{2550, 3300, 300, 300, 96, 620, 420};
  EXPECT_DOUBLE_EQ(ZoomFactor(zoomFitToPage, g, 1), (400.0 / 96) / 11.0);
  EXPECT_DOUBLE_EQ(ZoomFactor(zoomFitToWidth, g, 1), (600.0 / 96) / 8.5);
  EXPECT_DOUBLE_EQ(ZoomFactor(zoomCustom, g, 1.7), 1.7);
  EXPECT_DOUBLE_EQ(ZoomFactor(zoom25, g, 1), 0.25);
  EXPECT_DOUBLE_EQ(ZoomFactor(zoom400, g, 1), 4.0);
  EXPECT_DOUBLE_EQ(ZoomFactor(42, g, 1), 1.0);

  // At full size 8.5 * 96 = 816 and 11 * 96 = 1056. The container adds 10 pixels on each side, and
  // a second position of -1 stands for no second page.
  PreviewLayout one = LayoutPreview(1.0, false, g);
  EXPECT_EQ(one.pageWidth, 816);
  EXPECT_EQ(one.pageHeight, 1056);
  EXPECT_EQ(one.containerWidth, 836);
  EXPECT_EQ(one.containerHeight, 1076);
  EXPECT_EQ(one.firstX, 10);  // too wide to centre
  EXPECT_EQ(one.secondX, -1);
  // Both pages and the 20 pixel gap take 2 * 204 + 20 = 428, which fits the view. The container
  // then grows to the view's size less one and the pair is centred: the first page at 95, the
  // second 204 + 20 further right at 319.
  PreviewLayout two = LayoutPreview(0.25, true, g);
  EXPECT_EQ(two.pageWidth, 204);
  EXPECT_EQ(two.pageHeight, 264);
  EXPECT_EQ(two.containerWidth, 619);  // the view's width less one
  EXPECT_EQ(two.firstX, (619 - 428) / 2);
  EXPECT_EQ(two.secondX, two.firstX + 224);
  EXPECT_EQ(two.pageY, (419 - 264) / 2);

  EXPECT_EQ(ZoomLabel(0.75), "75%");
  EXPECT_EQ(ZoomLabel(12.0), "1,200%");
  // Navigation takes the page index from 0 but labels it from 1, so index 2 of 3 reads "Page 3 of
  // 3".
  const PreviewNavigation first = NavigationFor(0, 3), last = NavigationFor(2, 3), only = NavigationFor(0, 1);
  EXPECT_TRUE(first.next && !first.previous && first.goTo);
  EXPECT_TRUE(!last.next && last.previous);
  EXPECT_EQ(last.label, "Page 3 of 3");
  EXPECT_FALSE(only.goTo || only.next || only.previous);
}

// Pages recorded as the runs drawn on each.
class RecordingTarget : public PrintTarget {
 public:
  explicit RecordingTarget(PrintDevice device) : device_(device) {}
  // The first page exists as soon as the document begins, so NewPage is needed only from the
  // second page on. Beginning again drops the pages recorded before.
  void BeginDoc() override { pages.assign(1, {}); }
  void NewPage() override { pages.emplace_back(); }
  // Each call makes a new canvas and files it under the last page, so BeginDoc must have run. The
  // font is ignored: text measures the same in every font, which keeps the layout independent of
  // installed fonts.
  Canvas& PageCanvas(const TFontSpec&) override {
    canvases_.push_back(std::make_unique<editor_test::RecordingCanvas>(metrics_));
    pages.back().push_back(canvases_.back().get());
    return *canvases_.back();
  }
  void EndDoc() override { ended = true; }
  PrintDevice Device() const override { return device_; }
  int PageCount() const override { return int(pages.size()); }
  bool Finish(bool preview, std::string&) override {
    finished = preview ? "preview" : "print";
    return true;
  }
  // Runs come in the order their canvases were asked for, then in drawing order. The page index is
  // not checked.
  std::vector<std::string> TextsOf(size_t page) const {
    std::vector<std::string> out;
    for (auto* c : pages[page])
      for (const auto& r : c->runs) out.push_back(r.text);
    return out;
  }
  // These pointers don't own the canvases; canvases_ does. It holds them through unique_ptr, so
  // they stay valid when that vector grows.
  std::vector<std::vector<editor_test::RecordingCanvas*>> pages;
  bool ended = false;
  std::string finished;

 private:
  PrintDevice device_;
  editor_test::FixedMetrics metrics_{8, 16};
  std::vector<std::unique_ptr<editor_test::RecordingCanvas>> canvases_;
};

TEST(MemoPrinter, SelectedLinesKeepTheirNumbersAndMarginsMustLeaveRoom) {
  // 96 pixels an inch, 8.5 by 11 inches: 18-pixel rows.
  PrintDevice device;
  TAdvMemoSource source;
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back("text " + std::to_string(i));
  source.SetLines(lines);
  editor_test::FakeHost host;
  MemoControl control(&host);
  source.Attach(&control);
  control.SetSelection({2, 10}, {0, 12});  // lines 10 to 12, counted from 0
  TmemoPrinter printer(&source, nullptr, &control);
  printer.Title = "blink.c";
  TPrintFileOptions o;
  o.printSelected = o.printLineNumbers = true;
  RecordingTarget target(device);
  std::string error;
  ASSERT_TRUE(printer.PrintOn(target, o, true, error)) << error;
  EXPECT_EQ(target.finished, "preview");
  ASSERT_EQ(target.PageCount(), 1);
  // The title comes first, then a separate run for each number and each text, and the page number
  // last.
  EXPECT_EQ(target.TextsOf(0),
            (std::vector<std::string>{"blink.c", "11: ", "text 11", "12: ", "text 12", "13: ", "text 13", " 1"}));
  // Without printSelected the whole text: 30 lines fit on one page.
  o.printSelected = false;
  RecordingTarget all(device);
  ASSERT_TRUE(printer.PrintOn(all, o, false, error));
  EXPECT_EQ(all.TextsOf(0)[1], "1: ");
  EXPECT_EQ(all.finished, "print");

  // 6 + 6 inches is more than the 11 inch page. The failed job must still close the document, but
  // never reach Finish.
  o.marginTop = 6;
  o.marginBottom = 6;
  RecordingTarget none(device);
  EXPECT_FALSE(printer.PrintOn(none, o, false, error));
  EXPECT_EQ(error, "The margins leave no room for text on the page.");
  EXPECT_TRUE(none.finished.empty());
  EXPECT_TRUE(none.ended);
}

TEST(MemoPrinter, StreamPrinterPrintsAFileAndAnEmptyTextGivesOneNumberedPage) {
  TadvTxtStreamPrinter printer;
  std::istringstream in("int main()\r\n{\r\n}\r\n");
  ASSERT_TRUE(printer.LoadFromStream(in));
  // The line break after the last brace ends the third line and starts no fourth one.
  EXPECT_EQ(printer.Source().Lines().Count(), 3);
  RecordingTarget target{PrintDevice{}};
  std::string error;
  // The cast is unchecked and holds only while GetPrinter hands out a TmemoPrinter.
  ASSERT_TRUE(static_cast<TmemoPrinter*>(printer.GetPrinter())->PrintOn(target, {}, false, error));
  EXPECT_EQ(target.TextsOf(0), (std::vector<std::string>{"int main()", "{", "}", " 1"}));

  TadvTxtStreamPrinter empty;
  std::istringstream nothing("");
  empty.LoadFromStream(nothing);
  RecordingTarget page{PrintDevice{}};
  ASSERT_TRUE(static_cast<TmemoPrinter*>(empty.GetPrinter())->PrintOn(page, {}, false, error));
  EXPECT_EQ(page.PageCount(), 1);
  EXPECT_EQ(page.TextsOf(0), std::vector<std::string>{" 1"});
}

TEST(MemoPrinter, DocumentsPrintTheirTextTitledWithTheirFileName) {
  testsupport::ScriptedDialogs dialogs;
  TEditorFileMemoText document;
  document.SetFileName("/home/user/notes.txt");
  document.SetText("first\r\nsecond\r\n");
  IPrintDocument* print = document.PrintDocument();
  ASSERT_TRUE(print);
  DefaultPrintTarget() = nullptr;
  EXPECT_FALSE(print->Print({}, false));
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("Printing is not available."), std::string::npos);

  std::vector<std::string> printed;
  std::string finished;
  // The print call owns the target it gets from the factory, so the results are copied out to the
  // test's variables before the target goes.
  struct Keeping : RecordingTarget {
    Keeping(std::vector<std::string>& out, std::string& how) : RecordingTarget(PrintDevice{}), out_(out), how_(how) {}
    bool Finish(bool preview, std::string& error) override {
      RecordingTarget::Finish(preview, error);
      out_ = TextsOf(0);
      // Inside the struct this name is the inherited member, just set by the base call, and not
      // the test's variable of the same name.
      how_ = finished;
      return true;
    }
    std::vector<std::string>& out_;
    std::string& how_;
  };
  DefaultPrintTarget() = [&] { return std::make_unique<Keeping>(printed, finished); };
  EXPECT_TRUE(print->Print({}, true));
  // The factory is shared by the whole program and refers to local variables of this test, so it
  // must be cleared before they go.
  DefaultPrintTarget() = nullptr;
  EXPECT_EQ(finished, "preview");
  EXPECT_EQ(printed, (std::vector<std::string>{"/home/user/notes.txt", "first", "second", " 1"}));
}

}  // namespace
