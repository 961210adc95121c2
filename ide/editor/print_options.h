#pragma once
// The print options of one print job, the Print File dialog's keys in
// tesk.ini, and the arithmetic of printing and of the print preview: page
// margins in printer pixels, the pages a print range and copies give, the
// preview's zoom factors and page layout, and its navigation state.
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace editor {

struct TPrintFileOptions {
  bool printSelected = false;
  bool printLineNumbers = false;
  bool syntaxPrint = false;
  bool fitToPage = false;
  bool printColors = false;
  float marginLeft = 1.0f, marginTop = 0.5f, marginBottom = 0.5f, marginRight = 1.0f;
};

// What the Print File dialog's controls hold.
struct PrintDialogState {
  bool printSelected = false, printSelectedEnabled = false;
  bool syntaxPrint = false, printLineNumbers = false, fitToPage = false;
  bool printColors = false, printColorsEnabled = false;  // disabled until Syntax print is clicked
  double marginLeft = 1.0, marginRight = 1.0, marginTop = 0.5, marginBottom = 0.5;

  // Keys read when the dialog is created ("Print") and when it is shown
  // ("printer"); the latter override the former.
  void ReadCreated(const plat::IniFile& ini);
  void ReadShown(const plat::IniFile& ini);
  // Ok and Preview write the "printer" keys; freeing the dialog the "Print" keys.
  void WriteShownKeys(plat::IniFile& ini) const;
  void WriteCreatedKeys(plat::IniFile& ini) const;
  // Clicking Syntax print: the colour box follows it.
  void SyntaxPrintClicked(bool checked);
  // The record: colours only when their box is checked and enabled.
  TPrintFileOptions Options() const;
};

// The dialog's answers.
enum PrintDialogResult : unsigned char { pdPrint = 0, pdCancel = 1, pdPreview = 2 };

// The printer's page as the printing code sees it, in printer pixels.
struct PrintDevice {
  int dpiX = 96, dpiY = 96;
  int pageWidth = 816, pageHeight = 1056;  // 8.5 by 11 inches at 96 pixels per inch
  int offsetLeft = 0, offsetTop = 0;
};

struct PixelMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// Inches times the horizontal resolution, rounded; the left margin is at
// least the physical left offset; negative margins count as 0.
PixelMargins MarginsInPixels(const TPrintFileOptions& options, const PrintDevice& device);

// The page indexes (from 0) a print job prints: pages from..to (from 1;
// all pages when `all`), the whole range once per copy.
std::vector<int> PrintJobPages(bool all, int from, int to, int copies, int pageCount);

// ---- the print preview

enum ZoomIndex { zoomFitToPage, zoomFitToWidth, zoomCustom, zoom25, zoom50, zoom75, zoom100, zoom125, zoom150,
                 zoom200, zoom300, zoom400, kZoomCount };
const std::vector<std::string>& ZoomBoxItems();

// The page and the screen for the zoom arithmetic.
struct PreviewGeometry {
  int pageWidth = 816, pageHeight = 1056;  // printer pixels
  int dpiX = 96, dpiY = 96;                // printer resolution
  int screenDpi = 96;
  int clientWidth = 600, clientHeight = 400;  // the scroll area's view
};
// The factor of a zoom box index; `custom` is the last factor.
double ZoomFactor(int index, const PreviewGeometry& g, double custom);

struct PreviewLayout {
  int pageWidth = 0, pageHeight = 0;       // one page panel
  int containerWidth = 0, containerHeight = 0;
  int firstX = 0, secondX = -1, pageY = 0;  // secondX -1: one page
};
PreviewLayout LayoutPreview(double factor, bool twoPages, const PreviewGeometry& g);
// "%1.0n" of factor × 100 followed by "%" ("1,200%").
std::string ZoomLabel(double factor);

struct PreviewNavigation {
  bool next = false, previous = false, first = false, last = false, goTo = false;
  std::string label;  // "Page %d of %d"
};
PreviewNavigation NavigationFor(int currentPage, int pageCount);

}  // namespace editor
