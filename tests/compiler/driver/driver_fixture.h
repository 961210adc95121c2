#pragma once
// Runs the compile driver in the test process with hooks that record what
// the driver asks of the parts built elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/kx_driver_compile.h"
#include "driver/kx_driver_links.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_int.h"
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
    // The front end the driver reads with; the hooks it asks of the later
    // parts are the recorders below.
    lusk::InstallDeviceModel();
    lusk::InstallDeviceDirective();
    lusk::InstallInterruptTables();
    lusk::InstallSymbolTable();
    lusk::ResetDriverLinks();
    lusk::DriverLinks& h = lusk::DriverHooks();
    h.link_step = [this](char letter, uint8_t&) { steps += letter; };
    h.write_program_file = [this](uint16_t, const std::string& name, uint16_t) { written.push_back(name); };
    h.write_symbol_file = [this](const std::string& path, bool) { written.push_back(path); };
    h.write_list_file = [this](const std::string& path, const std::string&, uint8_t) { written.push_back(path); };
    h.write_debug_file = [this](const std::string& base, const std::string&, uint8_t type) {
      written.push_back(base + (type == 2 ? ".map" : ".cod"));
    };
    h.write_project_file = [this](const std::string& base, const std::string&, uint8_t) {
      written.push_back(base + ".pjt");
    };
    h.write_tree_or_statistics = [this](const std::string& path, uint8_t&) { written.push_back(path); };
    h.rom_usage = [] { return uint8_t(12); };
    h.ram_usage = [](uint8_t& a, uint8_t& b) { a = 5, b = 7; };
  }
  void TearDown() override { lusk::ResetDriverLinks(); }

  Result Run(const std::string& source, const Request& r = Request()) {
    const std::string path = source.empty() && r.source_name.empty() ? std::string() : dir.Write(r.source_name, source);
    return RunPath(path, r);
  }

  Result RunPath(const std::string& path, const Request& r) {
    Reports().clear();
    steps.clear();
    written.clear();
    Result out;
    char message[1024] = "host", file[1024] = "host";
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
    for (const Report& r : Reports())
      if (r.code == code) return r.text;
    return "<none>";
  }

  testsupport::TempDir dir;
  std::string steps;
  std::vector<std::string> written;
};

inline const char kCleanProgram[] = "#device PIC16C54\nint x;\nint y = 3;\n";

}  // namespace driver_test
