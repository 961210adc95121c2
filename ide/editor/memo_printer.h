#pragma once
// Document printing: the memo printer lays a document's text out on the
// pages of a print target (the preview printer) with a hidden control of
// its own, then shows the pages or prints them; the text stream printer
// prints a file that is not open the same way.
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "memo_control.h"
#include "memo_source.h"
#include "print_options.h"

namespace editor {

// The pages being recorded, as the memo printer sees the preview printer.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual void BeginDoc() = 0;
  virtual void NewPage() = 0;
  // The current page's canvas, its fonts measured on the printer.
  virtual Canvas& PageCanvas(const TFontSpec& font) = 0;
  virtual void EndDoc() = 0;
  virtual PrintDevice Device() const = 0;
  virtual int PageCount() const = 0;
  // Shows the recorded pages or prints them; false with the reason.
  virtual bool Finish(bool preview, std::string& error) = 0;
};

// Creates the print target for a job (the window layer installs the preview
// printer; none means printing is not available).
using PrintTargetFactory = std::function<std::unique_ptr<PrintTarget>()>;
PrintTargetFactory& DefaultPrintTarget();

class IPrintDocument {
 public:
  virtual ~IPrintDocument() = default;
  virtual void Reserved() {}
  // Prints (or previews) with the options; a failure is shown to the user.
  virtual bool Print(const TPrintFileOptions& options, bool preview) = 0;
};

class TmemoPrinter : public IPrintDocument {
 public:
  TmemoPrinter(TAdvMemoSource* source, TAdvCustomMemoStyler* styler, MemoControl* control)
      : Source(source), Styler(styler), Control(control) {}
  TAdvMemoSource* Source;
  TAdvCustomMemoStyler* Styler;
  MemoControl* Control;
  std::string Title;

  bool Print(const TPrintFileOptions& options, bool preview) override;
  // Lays the pages out on `target` and finishes them; false with the reason
  // (nothing is printed then).
  bool PrintOn(PrintTarget& target, const TPrintFileOptions& options, bool preview, std::string& error);
};

class IStreamPrinter {
 public:
  virtual ~IStreamPrinter() = default;
  virtual bool LoadFromStream(std::istream& stream) = 0;
};

class TStreamPrinter : public IStreamPrinter {
 public:
  virtual IPrintDocument* GetPrinter() = 0;
};

// Prints text from a stream in a control, source and C styler of its own.
class TadvTxtStreamPrinter : public TStreamPrinter {
 public:
  TadvTxtStreamPrinter();
  IPrintDocument* GetPrinter() override { return &printer_; }
  bool LoadFromStream(std::istream& stream) override;
  TAdvMemoSource& Source() { return source_; }

 private:
  TAdvCustomMemoStyler styler_;
  MemoControl control_;
  TAdvMemoSource source_;
  TmemoPrinter printer_;
};

// The stream printer class used for files that are not open.
using StreamPrinterClass = std::function<std::unique_ptr<TStreamPrinter>()>;
void RegisterStreamPrinterClass(StreamPrinterClass create);
const StreamPrinterClass& GetStreamPrinterClass();

}  // namespace editor
