#pragma once
// Compiles small programs inside the test process, on a fixed clock, and
// compares the files written with the golden files beside the tests
// (LUSK_UPDATE_GOLDENS=1 rewrites them). The temporary folder's path is
// written "<DIR>" in the goldens.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/kx_driver_compile.h"
#include "driver/kx_driver_wiring.h"
#include "pic12_parts.h"
#include "platform/clock.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace outputtest {

// Runs an outside tool, its output in the log file; its exit status.
inline int RunTool(const std::vector<std::string>& args, const std::string& log) {
  return testsupport::RunCaptured(args, log);
}

// The text of one of the acceptance programs.
inline std::string ProgramSource(const char* name) {
  return testsupport::ReadFile(std::string(ACCEPTANCE_DIR) + "/programs/" + name + ".c");
}

// The line that chooses the part, with 8-bit pointers on a part of
// several banks.
inline std::string DeviceLine(const pic12::Part& part) {
  return "#device PIC" + std::string(part.name) + (part.bankCount > 1 ? " *=8" : "") + "\n";
}

inline std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The RAM address of a variable in the short format of a symbol map
// ("00F-010 total"); -1 when the map does not list it.
inline int SymbolAddress(const std::string& sym, const std::string& name) {
  for (size_t at = 0; at < sym.size();) {
    size_t end = sym.find('\n', at);
    if (end == std::string::npos) end = sym.size();
    std::string line = sym.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (line.size() > 8 && line.substr(8) == name && line.find_first_not_of("0123456789ABCDEF") == 3)
      return std::stoi(line.substr(0, 3), nullptr, 16);
  }
  return -1;
}

// The address the list file (plain style) gives source line `n` of a
// program without includes (its n-th source row): that of the first code
// row below it; -1 when there is none.
inline int ListedAddressOf(const std::string& lst, size_t n) {
  std::istringstream in(lst);
  size_t rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("....................", 0) == 0) {
      ++rows;
    } else if (rows >= n && line.size() > 6 && line[4] == ':') {
      return std::stoi(line.substr(0, 4), nullptr, 16);
    }
  }
  return -1;
}

// A copy of a COFF file of ours with gputils' own optional-header magic,
// version stamp and RAM width, which gpvo insists on.
inline std::string GpvoCopy(const std::string& cof) {
  std::string bytes = cof;
  auto put16 = [&](size_t at, uint16_t v) {
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
  };
  put16(20, 0x5678);  // optional header magic
  put16(22, 1);       // version stamp
  put16(32, 8);       // RAM width
  return bytes;
}

// Addresses of the ROM allocation lines of a symbol map ("000C  asm_add").
inline std::map<std::string, uint32_t> RomAllocation(const std::string& sym) {
  std::map<std::string, uint32_t> found;
  std::istringstream in(sym.substr(sym.find("ROM Allocation:")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.size() > 6 && line != "\r") {
    if (line.back() == '\r') line.pop_back();
    found[line.substr(6)] = uint32_t(std::stoul(line.substr(0, 4), nullptr, 16));
  }
  return found;
}

struct Options {
  uint32_t list_format = 255;
  uint32_t debug_type = 0;
  uint32_t error_file_format = 0;  // 0x4000 lists warnings, 0x8000 every error
  uint32_t option_bits = 0x10;  // no project file unless a test asks
  const char* defines = "";
  std::string install_dir = SUITE_ROOT_DIR "/";
};

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lusk::WireCompilerParts();
    clock_.SetDateTime(46369.5);  // 13-Dec-26 12:00
    previous_ = plat::SetClock(&clock_);
  }
  void TearDown() override { plat::SetClock(previous_); }

  // Compiles `source` as prog.c in the temporary folder; the raise code of
  // the first error (186 for none).
  uint16_t Compile(const std::string& source, const Options& o = {}, const std::string& name = "prog.c") {
    return CompilePath(dir.Write(name, source), o);
  }

  // Compiles the source file at `path`; the message of the first error
  // stays in `message`.
  uint16_t CompilePath(const std::string& path, const Options& o = {}) {
    char message[1024] = "", file[1024] = "";
    uint16_t line = 0, first = 0, last = 0, part = 0, raise = 0;
    lusk::CompileArguments a;
    a.source_path = path.c_str();
    a.install_dir = o.install_dir.c_str();
    a.include_path = "";
    a.default_include_path = "";
    a.defines = o.defines;
    a.debug_file_type = o.debug_type;
    a.program_file_format = 0;
    a.list_format = o.list_format;
    a.error_file_format = o.error_file_format;
    a.option_bits = o.option_bits;
    a.output_spec = "";
    a.error_file_spec = "LST";
    a.out_message = message;
    a.out_file = file;
    a.out_line = &line;
    a.out_first_column = &first;
    a.host_kind_last_column = &last;
    a.out_part_id = &part;
    a.out_raise_code = &raise;
    lusk::RUN_COMPILE(a);
    this->message = message;
    return raise;
  }

  std::string Read(const std::string& name) const { return testsupport::ReadFile(dir / name); }

  // Program words of prog.hex inside program memory.
  pic12::ProgramWords HexWords(const pic12::Part& part) {
    pic12::ProgramWords all, words;
    std::string error;
    EXPECT_TRUE(pic12::ReadInhx8m(Read("prog.hex"), all, error)) << error;
    for (const auto& [a, w] : all)
      if (a < uint32_t(part.programWords)) words[a] = w;
    return words;
  }

  // The file with the folder's path replaced by "<DIR>".
  std::string Normalised(const std::string& name) const {
    std::string text = Read(name);
    for (size_t at = text.find(dir.path()); at != std::string::npos; at = text.find(dir.path(), at))
      text.replace(at, dir.path().size(), "<DIR>");
    return text;
  }

  void ExpectGolden(const std::string& name, const std::string& golden) const {
    const std::string path = std::string(GOLDEN_DIR) + "/" + golden;
    const std::string actual = Normalised(name);
    if (std::getenv("LUSK_UPDATE_GOLDENS")) {
      std::ofstream(path, std::ios::binary) << actual;
      return;
    }
    EXPECT_EQ(actual, testsupport::ReadFile(path)) << "golden " << golden;
  }

  testsupport::TempDir dir;
  std::string message;
  plat::FakeClock clock_;
  plat::Clock* previous_ = nullptr;
};

}  // namespace outputtest
