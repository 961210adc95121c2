/*
 * Buffers a text file and writes it in one go, and holds the file list, error report and number
 * formatting helpers that go with it. Line and Text only add to the buffer; Finish, called
 * directly or by the destructor, does the writing.
 */
#include "output/kx_out_file.h"

#include <cstdio>

#include "backend/kx_ins_image.h"
#include "base/kx_base_services.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"

namespace lusk {

OutputTextFile::OutputTextFile(std::string path, const std::string& kind) : path_(std::move(path)) {
  // CREATE_OUTPUT_FILE returns true on failure, hence the negation.
  open_ = !CREATE_OUTPUT_FILE(path_, kind);
  if (!open_) REPORT_CANNOT_WRITE(path_);
}

OutputTextFile::~OutputTextFile() {
  if (open_) Finish();
}

void OutputTextFile::Line(std::string_view text) {
  Text(text);
  Text("\r\n");
}

void OutputTextFile::Text(std::string_view text) {
  if (open_) text_ += text;
}

bool OutputTextFile::Finish() {
  if (!open_) return false;
  // Cleared before the write, so the destructor or a second call cannot write or report again.
  open_ = false;
  if (WRITE_OUTPUT_FILE_WHOLE(path_, text_)) return true;
  REPORT_CANNOT_WRITE(path_);
  return false;
}

std::vector<SourceFile> SOURCE_FILES() {
  std::vector<SourceFile> files;
  for (int n = 0;; ++n) {
    SourceFile f;
    std::string scopes;
    GET_SOURCE_FILE_INFO(n, f.name, f.lines, f.statements, scopes, f.from_unit);
    // The first empty name ends the table.
    if (f.name.empty()) return files;
    files.push_back(std::move(f));
  }
}

void REPORT_CANNOT_WRITE(const std::string& path) {
  SET_ERROR_SUBJECT(CANNOT_WRITE_SUBJECT(path));
  REPORT_DIAGNOSTIC(kCannotWrite, kPosToken);
}

std::string RIGHT_ALIGNED(const std::string& text, size_t width) {
  // Text already wide enough is returned uncut.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string ZERO_PADDED(uint32_t value, size_t digits) {
  const std::string text = std::to_string(value);
  return text.size() >= digits ? text : std::string(digits - text.size(), '0') + text;
}

std::string HEX_DIGITS(uint32_t value, size_t digits) {
  // Room for 15 digits and the end mark; 0x2F with 4 digits gives 002F.
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", int(digits), value);
  return text;
}

}  // namespace lusk
