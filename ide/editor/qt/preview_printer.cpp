/*
 * Records a document page by page and plays the recording back in a preview or on a printer.
 * BeginDoc empties the page list and opens the first page; PageCanvas then hands out a canvas on
 * the open page until NewPage or EndDoc closes it. Finish goes either to the preview window or
 * through Print and PrintRange to PrintPages, where all printing ends up. Unless a caller supplies
 * a printer, these steps share the session's one, so page set-up carries over between jobs.
 */
#include "preview_printer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <cmath>

#include "preview_window.h"
#include "utility.h"

namespace editor_qt {

namespace {
int ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}
}  // namespace

QFont FontForDevice(const editor::TFontSpec& editorFont, int dpi) {
  QFont font(QString::fromLatin1(editorFont.Name.c_str()));
  font.setStyleHint(QFont::TypeWriter);
  const int points = editorFont.Size > 0 ? editorFont.Size : 10;
  // Points are 1/72 inch: 10 points at 600 dpi give 83 pixels. The lower bound of 1 is there
  // because Qt rejects a pixel size of zero.
  font.setPixelSize(std::max(1, int(std::lround(points * dpi / 72.0))));
  return font;
}

void DrawPage(QPainter& painter, const QPicture& page, const QPaintDevice& device) {
  // The picture's coordinates are the printer's pixels; playing it scales
  // them by the picture's resolution against the device's, which is undone.
  const double scale = double(page.logicalDpiX()) / device.logicalDpiX();
  // With a 96 dpi picture on a 1200 dpi device, playback enlarges 12.5 times and this scale is
  // 0.08, so the two cancel out.
  painter.save();
  painter.scale(scale, double(page.logicalDpiY()) / device.logicalDpiY());
  painter.drawPicture(0, 0, page);
  painter.restore();
}

// Built on the first call, which is also the only time the default printer is looked up. It is not
// deleted, so no QPrinter destructor runs after the application object is gone.
QPrinter& SessionPrinter() {
  static QPrinter* printer = [] {
    auto* p = new QPrinter(QPrinter::HighResolution);
    if (QPrinterInfo::defaultPrinter().isNull()) p->setOutputFormat(QPrinter::PdfFormat);
    return p;
  }();
  return *printer;
}

void ShowPrinterSetup(QWidget* parent) {
  QPageSetupDialog dialog(&SessionPrinter(), parent);
  dialog.exec();
}

// The printer is not owned: one passed in must outlive this object.
PreviewPrinter::PreviewPrinter(QPrinter* printer) : printer_(printer ? printer : &SessionPrinter()) {}

PreviewPrinter::~PreviewPrinter() {
  canvas_.reset();
  painter_.reset();
}

void PreviewPrinter::Status(const std::string& message, int code, int page) {
  if (OnStatus) OnStatus(message, code, page);
}

void PreviewPrinter::ReadDeviceMetrics() {
  {
    // Set before measuring, because landscape swaps the page's width and height.
    printer_->setPageOrientation(Orientation);
    const int dpi = printer_->resolution();
    const QRect full = printer_->pageLayout().fullRectPixels(dpi);
    const QRect paint = printer_->pageLayout().paintRectPixels(dpi);
    device_ = {dpi, dpi, full.width(), full.height(), paint.left(), paint.top()};
  }
  // Without a usable page size, an 8.5 by 11 inch page at screen resolution stands in: 816 by 1056
  // pixels at 96 dpi.
  if (device_.pageWidth <= 0) {
    const int dpi = ScreenDpi();
    device_ = {dpi, dpi, int(std::lround(8.5 * dpi)), 11 * dpi, 0, 0};
  }
}

void PreviewPrinter::BeginDoc() {
  active_ = true;
  // The painter records into the last page, so it must end before the pages are destroyed.
  canvas_.reset();
  painter_.reset();
  pages_.clear();
  NewPage();
}

void PreviewPrinter::NewPage() {
  ReadDeviceMetrics();
  canvas_.reset();
  painter_.reset();  // completes the previous page's picture
  pages_.push_back(std::make_unique<QPicture>());
  painter_ = std::make_unique<QPainter>(pages_.back().get());
  used_ = false;
  Status("Paginating page " + std::to_string(PageCount()), 0, PageCount());
}

editor::Canvas& PreviewPrinter::PageCanvas(const editor::TFontSpec& font) {
  // NewPage drops the canvas, so each page's first request builds one on the new painter. A font
  // change replaces it too, which ends the earlier reference. A page must be open here.
  if (!canvas_ || font.Name != font_.Name || font.Size != font_.Size) {
    font_ = font;
    metrics_ = QtMetrics(FontForDevice(font, device_.dpiY), printer_);
    canvas_ = std::make_unique<QtCanvas>(*painter_, metrics_, metrics_);
  }
  used_ = true;
  return *canvas_;
}

void PreviewPrinter::EndDoc() {
  active_ = false;
  canvas_.reset();
  painter_.reset();
  // Drops only a last page whose canvas was not requested, so an empty document ends with no
  // pages.
  if (!used_ && !pages_.empty()) pages_.pop_back();
  Status("Pagination Complete", 2, -1);
}

bool PreviewPrinter::Finish(bool preview, std::string& error) {
  if (!preview) return Print(error);
  Preview();
  return true;
}

void PreviewPrinter::Preview() {
  PreviewWindow window(*this, PreviewParent);
  window.exec();
}

bool PreviewPrinter::Print(std::string& error) { return PrintRange(0, PageCount() - 1, error); }

bool PreviewPrinter::PrintRange(int first, int last, std::string& error) {
  std::vector<int> pages;
  // Indexes are zero-based and inclusive, clipped to the recorded pages: -2 to 99 with three pages
  // gives 0, 1, 2.
  for (int i = std::max(first, 0); i <= last && i < PageCount(); ++i) pages.push_back(i);
  return PrintPages(pages, error);
}

bool PreviewPrinter::NameOutputFile(std::string& error) {
  if (printer_->outputFormat() != QPrinter::PdfFormat || !printer_->outputFileName().isEmpty()) return true;
  kx::FileDialogRequest request{true, "Print to PDF", "PDF files (*.pdf)|*.pdf",
                                (Title.empty() ? std::string("print") : Title) + ".pdf"};
  std::string path;
  if (!kx::AskFileName(request, path)) {
    error = "Printing was cancelled.";
    return false;
  }
  printer_->setOutputFileName(QString::fromLocal8Bit(path.c_str()));
  return true;
}

bool PreviewPrinter::PrintPages(const std::vector<int>& indexes, std::string& error) {
  // A PDF printer named here forgets its file after the job: the next job asks again.
  const bool named = printer_->outputFileName().isEmpty();
  if (!NameOutputFile(error)) return false;
  struct Forget {
    QPrinter* printer;
    bool named;
    ~Forget() {
      if (named) printer->setOutputFileName(QString());
    }
  } forget{printer_, named && printer_->outputFormat() == QPrinter::PdfFormat};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  printer_->setPageOrientation(Orientation);
  printer_->setDocName(QString::fromLatin1(Title.c_str()));
  QPainter painter;
  bool ok = painter.begin(printer_);
  if (!ok) {
    error = printer_->outputFileName().isEmpty()
                ? "The printer could not start the print job."
                : "The print job could not be written to " + printer_->outputFileName().toStdString() + ".";
  }
  ReadDeviceMetrics();
  for (size_t i = 0; ok && i < indexes.size(); ++i) {
    Status("Printing page " + std::to_string(indexes[i]), 1, indexes[i]);
    if (indexes[i] >= 0 && indexes[i] < PageCount()) {
      painter.save();
      // The painter's origin is the corner of the printable area, while recorded pages count from
      // the paper's corner. With a 50 pixel margin, x = 50 lands on the printable edge.
      painter.translate(-device_.offsetLeft, -device_.offsetTop);
      DrawPage(painter, *pages_[size_t(indexes[i])], *printer_);
      painter.restore();
    }
    // Called only between pages, so three indexes make two calls and no blank sheet follows the
    // last.
    if (i + 1 < indexes.size() && !printer_->newPage()) {
      error = "The printer could not start a new page.";
      ok = false;
    }
  }
  if (painter.isActive()) painter.end();
  QApplication::restoreOverrideCursor();
  if (ok) Status("Print Job Complete", 3, -1);
  return ok;
}

bool PreviewPrinter::PrintWithDialog(std::string& error) {
  printer_->setFromTo(1, PageCount());
  QPrintDialog dialog(printer_, PreviewParent);
  dialog.setMinMax(1, PageCount());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  // Cancelling returns false and leaves error unchanged.
  if (dialog.exec() != QDialog::Accepted) return false;
  const bool all = printer_->printRange() != QPrinter::PageRange;
  const int copies = printer_->copyCount();
  printer_->setCopyCount(1);  // the copies are printed here, once each
  return PrintPages(editor::PrintJobPages(all, printer_->fromPage(), printer_->toPage(), copies, PageCount()), error);
}

// The pointer is captured, so the widget must outlive every use of the factory.
void InstallPreviewPrinter(QWidget* previewParent) {
  editor::DefaultPrintTarget() = [previewParent]() -> std::unique_ptr<editor::PrintTarget> {
    auto printer = std::make_unique<PreviewPrinter>();
    printer->PreviewParent = previewParent;
    return printer;
  };
}

}  // namespace editor_qt
