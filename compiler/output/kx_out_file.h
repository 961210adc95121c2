#pragma once
// A text file the compiler writes beside its program: listed in the
// output-file list under its kind, lines ending in CR LF, bytes written as
// they are. The text is written whole when it is finished, so the file is
// either the new one or, when it cannot be written, the one that was there
// before; that failure is reported (114 with its path) and the writer is
// told.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lusk {

class OutputTextFile {
 public:
  // Lists `path` under `kind`; when it cannot be listed the failure is
  // reported at once and IsOpen() is false.
  OutputTextFile(std::string path, const std::string& kind);
  ~OutputTextFile();
  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;

  bool IsOpen() const { return open_; }
  const std::string& Path() const { return path_; }
  // One line: the text and CR LF.
  void Line(std::string_view text = {});
  // Text without a line end.
  void Text(std::string_view text);
  // Writes the file; false (reported, the old file kept) when that failed.
  bool Finish();

 private:
  std::string path_;
  std::string text_;
  bool open_ = false;
};

// The source files of the file table, in order (file 0 is the main source).
struct SourceFile {
  std::string name;
  uint16_t lines = 0;
  uint16_t statements = 0;
  bool from_unit = false;
};
std::vector<SourceFile> SOURCE_FILES();

// Reports that `path` cannot be written (114 with the path as subject).
void REPORT_CANNOT_WRITE(const std::string& path);

// Text right-aligned in `width` columns; zero-padded decimal of `digits`.
std::string RIGHT_ALIGNED(const std::string& text, size_t width);
std::string ZERO_PADDED(uint32_t value, size_t digits);
// Upper-case hexadecimal of at least `digits` digits.
std::string HEX_DIGITS(uint32_t value, size_t digits);

}  // namespace lusk
