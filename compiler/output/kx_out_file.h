#pragma once
// A text file the compiler writes beside its program: listed in the
// output-file list under its kind, lines ending in CR LF, bytes written as
// they are. A file that cannot be created or written is reported (114 with
// its path), what was written of it is removed and the writer is told.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace lusk {

class OutputTextFile {
 public:
  // Lists `path` under `kind` and opens it for writing; when it cannot be
  // created the failure is reported at once and IsOpen() is false.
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
  // Closes the file; false (reported, the file removed) when any write failed.
  bool Finish();

 private:
  std::string path_;
  std::ofstream out_;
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
