// Print options, their keys and the print preview's arithmetic.
#include "print_options.h"

#include <algorithm>
#include <cmath>

#include "platform/ini_file.h"

namespace editor {

void PrintDialogState::ReadCreated(const plat::IniFile& ini) {
  syntaxPrint = ini.ReadBool("Print", "SyntaxPrint", false);
  printLineNumbers = ini.ReadBool("Print", "PrintLineNumber", false);
}

// The two flags fall back on the values they already hold, so ReadCreated has to run first for its
// keys to count; missing margins become 1.0 at the sides and 0.5 at top and bottom.
void PrintDialogState::ReadShown(const plat::IniFile& ini) {
  marginLeft = ini.ReadFloat("printer", "margin_left", 1.0);
  marginRight = ini.ReadFloat("printer", "margin_right", 1.0);
  marginTop = ini.ReadFloat("printer", "margin_top", 0.5);
  marginBottom = ini.ReadFloat("printer", "margin_bottom", 0.5);
  printLineNumbers = ini.ReadBool("Printer", "Print-Line-no", printLineNumbers);
  syntaxPrint = ini.ReadBool("printer", "print-syntax", syntaxPrint);
}

void PrintDialogState::WriteShownKeys(plat::IniFile& ini) const {
  ini.WriteFloat("printer", "margin_left", marginLeft);
  ini.WriteFloat("printer", "margin_right", marginRight);
  ini.WriteFloat("printer", "margin_top", marginTop);
  ini.WriteFloat("printer", "margin_bottom", marginBottom);
  ini.WriteBool("Printer", "Print-Line-no", printLineNumbers);
  ini.WriteBool("printer", "print-syntax", syntaxPrint);
}

void PrintDialogState::WriteCreatedKeys(plat::IniFile& ini) const {
  ini.WriteBool("Print", "SyntaxPrint", syntaxPrint);
  ini.WriteBool("Print", "PrintLineNumber", printLineNumbers);
}

// Only the enabling follows the click; printColors keeps its tick, which Options ignores while the
// box is disabled.
void PrintDialogState::SyntaxPrintClicked(bool checked) {
  syntaxPrint = checked;
  printColorsEnabled = checked;
}

TPrintFileOptions PrintDialogState::Options() const {
  TPrintFileOptions o;
  o.printSelected = printSelected && printSelectedEnabled;
  o.printLineNumbers = printLineNumbers;
  o.syntaxPrint = syntaxPrint;
  o.fitToPage = fitToPage;
  o.printColors = printColors && printColorsEnabled;
  o.marginLeft = float(marginLeft);
  o.marginTop = float(marginTop);
  o.marginBottom = float(marginBottom);
  o.marginRight = float(marginRight);
  return o;
}

// At 600 pixels per inch a margin of 0.5 becomes 300. With a left offset of 100, a left margin of
// 0.1 gives 60 and is raised to 100; the other sides are not raised.
PixelMargins MarginsInPixels(const TPrintFileOptions& o, const PrintDevice& d) {
  // Margins beyond any page are cut to a size the arithmetic can hold.
  auto pixels = [&](float inches) { return int(std::lround(std::clamp(double(inches), 0.0, 1000.0) * d.dpiX)); };
  PixelMargins m{pixels(o.marginLeft), pixels(o.marginTop), pixels(o.marginRight), pixels(o.marginBottom)};
  m.left = std::max(m.left, d.offsetLeft);
  return m;
}

// The range is cut to the pages that exist: 2 to 9 of 4 pages in 2 copies gives 1, 2, 3, 1, 2, 3.
// A reversed range gives no pages, and fewer than one copy counts as one.
std::vector<int> PrintJobPages(bool all, int from, int to, int copies, int pageCount) {
  if (all) from = 1, to = pageCount;
  from = std::max(from, 1);
  to = std::min(to, pageCount);
  std::vector<int> pages;
  for (int copy = 0; copy < std::max(copies, 1); ++copy)
    for (int page = from; page <= to; ++page) pages.push_back(page - 1);
  return pages;
}

// The items stand in the order of ZoomIndex, by which ZoomFactor picks the factor, so the two must
// change together.
const std::vector<std::string>& ZoomBoxItems() {
  static const std::vector<std::string> items = {"Fit To Page", "Fit To Width", "Custom", "25%",  "50%", "75%",
                                                 "100%",        "125%",         "150%",   "200%", "300%", "400%"};
  return items;
}

// The fit factors divide the view, less 20 pixels, by the page, both in inches: a view 400 pixels
// high at 96 per inch leaves 3.96 for an 11 inch page, about 0.36. A page without size or
// resolution and an index out of range give 1.0.
double ZoomFactor(int index, const PreviewGeometry& g, double custom) {
  static const double fixed[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
  switch (index) {
    case zoomFitToPage:
      if (g.pageHeight <= 0 || g.dpiY <= 0) return 1.0;
      return (double(g.clientHeight - 20) / g.screenDpi) / (double(g.pageHeight) / g.dpiY);
    case zoomFitToWidth:
      if (g.pageWidth <= 0 || g.dpiX <= 0) return 1.0;
      return (double(g.clientWidth - 20) / g.screenDpi) / (double(g.pageWidth) / g.dpiX);
    case zoomCustom: return custom;
    default: return index > zoomCustom && index < kZoomCount ? fixed[index - zoom25] : 1.0;
  }
}

// With the default geometry, one page and factor 0.5, the page is 408 by 528. Its width fits the
// view, so it is centred at (599 - 408) / 2 = 95; its height does not, so it starts at 10 and the
// container grows to 548.
PreviewLayout LayoutPreview(double factor, bool twoPages, const PreviewGeometry& g) {
  PreviewLayout l;
  factor = std::clamp(factor, 0.01, 100.0);
  l.pageHeight = g.dpiY > 0 ? int(g.screenDpi * factor * g.pageHeight / g.dpiY) : 0;
  l.pageWidth = g.dpiX > 0 ? int(g.screenDpi * factor * g.pageWidth / g.dpiX) : 0;
  const int pagesWidth = l.pageWidth + (twoPages ? 20 + l.pageWidth : 0);
  l.containerWidth = std::max(pagesWidth + 20, g.clientWidth - 1);
  l.containerHeight = std::max(l.pageHeight + 20, g.clientHeight - 1);
  l.firstX = pagesWidth + 20 <= g.clientWidth - 1 ? (l.containerWidth - pagesWidth) / 2 : 10;
  l.pageY = l.pageHeight + 20 <= g.clientHeight - 1 ? (l.containerHeight - l.pageHeight) / 2 : 10;
  l.secondX = twoPages ? l.firstX + l.pageWidth + 20 : -1;
  return l;
}

std::string ZoomLabel(double factor) {
  std::string digits = std::to_string(std::llround(factor * 100));
  // Commas go in from the right, 1234567 becoming 1,234,567; the test for the minus sign keeps
  // -100 from becoming -,100.
  for (int i = int(digits.size()) - 3; i > 0 && digits[size_t(i - 1)] != '-'; i -= 3) digits.insert(size_t(i), ",");
  return digits + "%";
}

// `current` counts from 0 but the label from 1: 0 of 3 reads "Page 1 of 3", with only the backward
// moves off.
PreviewNavigation NavigationFor(int current, int count) {
  PreviewNavigation n;
  n.next = n.last = current + 1 < count;
  n.previous = n.first = current > 0;
  n.goTo = count > 1;
  n.label = "Page " + std::to_string(current + 1) + " of " + std::to_string(count);
  return n;
}

}  // namespace editor
