/*
 * Run stores the source text in the test's folder and passes the path to RunPath, which turns a
 * Request into the driver's C-style arguments and gathers the outcome in a Result. Progress calls
 * go to Record, a plain function without access to the fixture, so they collect in one
 * process-wide list. RunPath empties that list before each compile, so Text searches the latest
 * compile's reports only.
 */
#pragma once
// Runs the compile driver in the test process with the compiler's parts
// joined as the library joins them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/kx_driver_compile.h"
#include "driver/kx_driver_wiring.h"
#include "kx_dirs.h"
#include "temp_dir.h"

namespace driver_test {

struct Report {
  int32_t value;
  std::string text;
  int32_t code;
};

inline std::vector<Report>& Reports() {
  static std::vector<Report> reports;
  return reports;
}

// Copies the text, so a report stays valid if the caller reuses its buffer; null is replaced first
// because std::string cannot be built from it.
inline void Record(int32_t value, const char* text, int32_t code) {
  Reports().push_back({value, text ? text : "(null)", code});
}

struct Result {
  std::string message, file;
  uint16_t line = 0, first_column = 0, last_column = 0, part_id = 0, raise_code = 0;
  std::vector<int32_t> codes;
};

struct Request {
  std::string source_name = "prog.c";
  uint32_t debug_type = 0, program_format = 0, list_format = 255, error_format = 0, options = 0x10;
  std::string output_spec, error_file_arg = "LST";
  uint16_t host_kind = kInteractiveHostKind;
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::ResetDirs(SUITE_ROOT_DIR "/Vixc");
    lusk::WireCompilerParts();
  }

  Result Run(const std::string& source, const Request& r = Request()) {
    // The path is empty only when source and name both are; an empty source with a name still goes
    // through dir.Write.
    const std::string path = source.empty() && r.source_name.empty() ? std::string() : dir.Write(r.source_name, source);
    return RunPath(path, r);
  }

  Result RunPath(const std::string& path, const Request& r) {
    Reports().clear();
    Result out;
    // Preset so that a test can tell a buffer left untouched from one that was emptied.
    char message[1024] = "host", file[1024] = "host";
    // Carries the host kind in and the last column out, so it must be set before RUN_COMPILE.
    out.last_column = r.host_kind;
    lusk::CompileArguments a;
    a.source_path = path.c_str();
    a.install_dir = SUITE_ROOT_DIR "/";
    a.include_path = "";
    a.default_include_path = "";
    a.defines = "";
    a.debug_file_type = r.debug_type;
    a.program_file_format = r.program_format;
    a.list_format = r.list_format;
    a.error_file_format = r.error_format;
    a.option_bits = r.options;
    a.output_spec = r.output_spec.c_str();
    a.error_file_spec = r.error_file_arg.c_str();
    a.out_message = message;
    a.out_file = file;
    a.out_line = &out.line;
    a.out_first_column = &out.first_column;
    a.host_kind_last_column = &out.last_column;
    a.out_part_id = &out.part_id;
    a.progress = Record;
    a.out_raise_code = &out.raise_code;
    lusk::RUN_COMPILE(a);
    out.message = message;
    out.file = file;
    for (const Report& report : Reports()) out.codes.push_back(report.code);
    return out;
  }

  std::string Text(int32_t code) const {
    // With repeated codes, the earliest report wins.
    for (const Report& r : Reports())
      if (r.code == code) return r.text;
    return "<none>";
  }

  // Whether the last compile left `name` in the test's folder.
  bool Wrote(const std::string& name) const { return std::filesystem::exists(dir / name); }

  testsupport::TempDir dir;
};

inline const char kCleanProgram[] = "#device PIC16C54\nint x;\nint y = 3;\nvoid main(void) { x = y; }\n";

}  // namespace driver_test
