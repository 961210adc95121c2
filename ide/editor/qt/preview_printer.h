#pragma once
// The preview printer: records each page as a QPicture drawn in printer
// pixels, so that the preview shows what the printer prints, and prints
// the recorded pages on a QPrinter: the session's printer, which without a
// printer installed prints to a PDF file the user names.
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <functional>
#include <memory>
#include <vector>

#include "memo_printer.h"
#include "qt_canvas.h"

class QPrinter;
class QWidget;

namespace editor_qt {

class PreviewPrinter : public editor::PrintTarget {
 public:
  // `printer` is used when given (a PDF printer in tests); otherwise the
  // session's printer.
  explicit PreviewPrinter(QPrinter* printer = nullptr);
  ~PreviewPrinter() override;

  QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  std::string previewCaption = "Print Preview";
  std::string Title;
  bool ShowGrid = false;
  enum class Zoom { zoFitToPage, zoFitToWidth, zoTwoPages, zoCustom } ZoomOption = Zoom::zoFitToPage;
  int ZoomVal = 100;
  // (message, status code, page): "Paginating page %d" 0, "Pagination
  // Complete" 2, "Printing page %d" 1, "Print Job Complete" 3.
  std::function<void(const std::string&, int, int)> OnStatus;
  // The preview window's parent.
  QWidget* PreviewParent = nullptr;

  void BeginDoc() override;
  void NewPage() override;
  editor::Canvas& PageCanvas(const editor::TFontSpec& font) override;
  void EndDoc() override;
  editor::PrintDevice Device() const override { return device_; }
  int PageCount() const override { return int(pages_.size()); }
  bool Finish(bool preview, std::string& error) override;

  const QPicture& Page(int index) const { return *pages_[size_t(index)]; }
  // Shows the pages in the preview window (modal).
  void Preview();
  bool Print(std::string& error);
  bool PrintRange(int first, int last, std::string& error);
  // Prints the pages with these indexes in order, as one job.
  bool PrintPages(const std::vector<int>& indexes, std::string& error);
  // Asks for the range and copies; false when cancelled or failed.
  bool PrintWithDialog(std::string& error);

 private:
  void ReadDeviceMetrics();
  void Status(const std::string& message, int code, int page);

  // A PDF printer without a file asks for one; false when cancelled.
  bool NameOutputFile(std::string& error);

  QPrinter* printer_ = nullptr;
  std::vector<std::unique_ptr<QPicture>> pages_;
  std::unique_ptr<QPainter> painter_;
  QtMetrics metrics_;
  std::unique_ptr<QtCanvas> canvas_;
  editor::TFontSpec font_;
  bool used_ = false, active_ = false;
  editor::PrintDevice device_;
};

// The printer of the whole session, its page set-up kept between jobs: the
// system's default printer, or a PDF printer when none is installed.
QPrinter& SessionPrinter();
// The page set-up dialog of the session's printer ("Printer Setup").
void ShowPrinterSetup(QWidget* parent);

// Draws a recorded page at the painter's origin, one picture pixel to one
// pixel of the painter's current transformation.
void DrawPage(QPainter& painter, const QPicture& page, const QPaintDevice& device);

// A QFont of the editor's font, sized in pixels for `dpi` pixels an inch.
QFont FontForDevice(const editor::TFontSpec& editorFont, int dpi);

// Makes preview printers the default print target of documents.
void InstallPreviewPrinter(QWidget* previewParent);

}  // namespace editor_qt
