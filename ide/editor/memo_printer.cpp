// The memo printer and the text stream printer.
#include "memo_printer.h"

#include <algorithm>

#include "utility.h"

namespace editor {

namespace {
constexpr uint8_t kPrinterButtonsOk = 1;

// The styler the pages are coloured with: the document's, its colours
// replaced by the font colour for black-and-white printing.
TAdvCustomMemoStyler PrintStyler(const TAdvCustomMemoStyler* from, bool colours, TColor fontColour) {
  // A copy, so switching to one colour never alters the document's own styler. Without a styler a
  // default one is used.
  TAdvCustomMemoStyler s = from ? *from : TAdvCustomMemoStyler{};
  if (colours) return s;
  for (TElementStyle& e : s.AllStyles) e.Font.Color = fontColour;
  s.CommentStyle.TextColor = s.NumberStyle.TextColor = fontColour;
  return s;
}

// The lines to print and the number of the first: the selected lines when
// asked and the control shows this text with a selection, else all.
std::vector<std::string> LinesToPrint(TAdvMemoSource* source, MemoControl* control, bool selected, int& first) {
  first = 0;
  // Either a source or a control must be given; PrintOn checks this before it calls.
  const TAdvMemoStrings& lines = source ? source->Lines() : control->ActiveLines();
  int from = 0, to = lines.Count() - 1;
  if (selected && control && (!source || source->Control() == control) && control->HasSelection()) {
    from = std::min(control->SelStart().y, control->SelEnd().y);
    to = std::min(std::max(control->SelStart().y, control->SelEnd().y), lines.Count() - 1);
    first = from;
  }
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(lines.Get(i));
  return out;
}

}  // namespace

// Returned by reference so that a factory can be assigned to it. As long as it is empty, Print
// reports that printing is not available.
PrintTargetFactory& DefaultPrintTarget() {
  static PrintTargetFactory factory;
  return factory;
}

bool TmemoPrinter::Print(const TPrintFileOptions& options, bool preview) {
  // This text is shown when there is no target; PrintOn replaces it with its own reason when it
  // refuses the job.
  std::string error = "Printing is not available.";
  std::unique_ptr<PrintTarget> target = DefaultPrintTarget() ? DefaultPrintTarget()() : nullptr;
  if (target && PrintOn(*target, options, preview, error)) return true;
  kx::ShowXMessageBox(error, "Print", kPrinterButtonsOk);
  return false;
}

bool TmemoPrinter::PrintOn(PrintTarget& target, const TPrintFileOptions& options, bool preview, std::string& error) {
  if (!Control && !Source) {
    error = "There is nothing to print.";
    return false;
  }
  // The pages are laid out by a control of their own, so the visible one keeps its lines, margins
  // and styler.
  MemoControl hidden;
  const TAdvCustomMemoStyler* from = Styler ? Styler : Source ? Source->SyntaxStyler() : nullptr;
  TAdvCustomMemoStyler styler = PrintStyler(from, options.printColors, hidden.EditorFontColor);
  hidden.SetSyntaxStyles(options.syntaxPrint ? &styler : nullptr);
  hidden.SetUseStyler(options.syntaxPrint);
  // Tab settings come before the lines, because Assign expands tabs by the settings in force at
  // that moment.
  if (Control) {
    hidden.SetKeepTabs(Control->KeepTabs());
    hidden.SetTabSize(Control->TabSize());
  }
  // From here on both ways out call EndDoc.
  target.BeginDoc();
  int first = 0;
  hidden.Lines().Assign(LinesToPrint(Source, Control, options.printSelected, first));
  // `first` counts from 0 and printed numbers from 1, so a selection starting at index 2 is
  // numbered from 3.
  hidden.Gutter.SetLineNumberStart(first + 1);
  const PrintDevice device = target.Device();
  const PixelMargins m = MarginsInPixels(options, device);
  auto& po = hidden.PrintOptions;
  po.MarginLeft = m.left, po.MarginTop = m.top, po.MarginRight = m.right, po.MarginBottom = m.bottom;
  po.PageNr = true;
  po.Title = Title;
  po.PrintLineNumbers = options.printLineNumbers;
  hidden.Gutter.NumberSuffix = ": ";
  Canvas* canvas = &target.PageCanvas(hidden.EditorFont);
  // Margins that use up the page width give 0 pages without measuring: 1000 - 600 - 500 is -100.
  const int pages = device.pageWidth - m.left - m.right > 0 ? hidden.PageCount(*canvas, device.pageWidth, device.pageHeight) : 0;
  if (pages <= 0) {
    target.EndDoc();
    error = "The margins leave no room for text on the page.";
    return false;
  }
  for (int page = 1; page <= pages; ++page) {
    canvas->FillRect({0, 0, device.pageWidth, device.pageHeight}, clWhite);
    hidden.PrintPage(*canvas, device.pageWidth, page, device.pageHeight);
    if (page < pages) {
      target.NewPage();
      // The canvas is asked for again after NewPage, so drawing goes to the new page and not to
      // the one before.
      canvas = &target.PageCanvas(hidden.EditorFont);
    }
  }
  target.EndDoc();
  return target.Finish(preview, error);
}

// ---- the text stream printer

TadvTxtStreamPrinter::TadvTxtStreamPrinter()
    : styler_(CreateCStyler()), printer_(&source_, &styler_, &control_) {
  // printer_ already holds the addresses of the source, styler and control; here the source is
  // linked to the other two.
  source_.SetSyntaxStyler(&styler_);
  source_.Attach(&control_);
}

bool TadvTxtStreamPrinter::LoadFromStream(std::istream& stream) {
  // Reads the raw bytes, white space and line breaks included, up to the end of the stream.
  std::string data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  // Reaching the end is normal and doesn't set bad(). After a real read error the text loaded
  // before stays in place.
  if (stream.bad()) return false;
  source_.Lines().LoadFromString(data);
  return true;
}

namespace {
// A static inside the function is built on first use, so registering works even during the
// start-up of other files.
StreamPrinterClass& StreamPrinterSlot() {
  static StreamPrinterClass slot;
  return slot;
}
}  // namespace

// A later registration replaces the earlier one.
void RegisterStreamPrinterClass(StreamPrinterClass create) { StreamPrinterSlot() = std::move(create); }

const StreamPrinterClass& GetStreamPrinterClass() { return StreamPrinterSlot(); }

}  // namespace editor
