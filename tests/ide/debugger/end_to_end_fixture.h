#pragma once
// A debug session on the suite's own USB driver library and a simulated
// unit with a 12-bit part on its socket, on virtual time, with the
// debugger's run control and editor documents that record themselves;
// programs compiled by Vixc.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "compile_request.h"
#include "debug_database.h"
#include "debugunit.h"
#include "kx_dirs.h"
#include "pic12_gpsim.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "run_fixture.h"
#include "run_tool.h"
#include "tesk_build.h"
#include "tesk_project.h"

namespace dbgtest {


// Writes a port and the direction register, fills an array, then calls a
// function forever.
inline const char* const kPortProgram =
    "#include <12F508.h>\n"
    "int counter;\n"
    "int values[4];\n"
    "void bump(int by) {\n"
    "  counter += by;\n"  // line 5
    "}\n"
    "void main(void) {\n"
    "  int i;\n"
    "  set_tris_b(0x08);\n"
    "  output_b(0x15);\n"
    "  for (i = 0; i < 4; i++) values[i] = i * 3;\n"
    "  while (1) {\n"
    "    bump(2);\n"  // line 13
    "  }\n"
    "}\n";
constexpr int kBumpBody = 5, kLoopLine = 11, kCallLine = 13, kAfterCall = 14;

// A loop on one line, and a function with branches and calls of the
// compiler's routines expanded in line at three places, on a part of one
// page.
inline const char* const kInlineBranches =
    "#include <12F508.h>\n"
    "int8 total;\n"
    "int8 counter;\n"
    "int8 values[5];\n"
    "#inline\n"
    "void account(int8 v) {\n"
    "  if (v & 1)\n"
    "    values[v % 5] += 2;\n"
    "  else\n"
    "    total += v * v;\n"
    "  if (total > 100) total = 0;\n"  // line 11
    "}\n"
    "void main(void) {\n"
    "  int8 i;\n"
    "  for (i = 0; i < 5; i++) values[i] = i * 3;\n"
    "  counter = 3;\n"
    "  while (1) {\n"
    "    account(counter);\n"
    "    counter++;\n"  // line 19
    "    account(8);\n"
    "    account(counter);\n"
    "  }\n"
    "}\n";

// A program that never stops by itself.
inline const char* const kEndless =
    "#include <12F508.h>\n"
    "int n;\n"
    "void main(void) {\n"
    "  while (1) n++;\n"
    "}\n";

inline // The first address the compiler's symbol file gives a name.
int SymFileAddress(const std::string& sym, const std::string& name) {
  std::istringstream in(sym);
  static const std::regex row(R"(^([0-9A-F]{3})(-[0-9A-F]{3})?\s+(\S+)\s*$)");
  std::smatch m;
  for (std::string text; std::getline(in, text);)
    if (std::regex_match(text, m, row) && m[3] == name) return int(std::stoul(m[1], nullptr, 16));
  ADD_FAILURE() << name << " is not in the symbol file\n" << sym;
  return -1;
}

// The application whose events the driver's pump runs while the unit
// works.
struct PumpedApplication {
  int argc = 1;
  char name[32] = "ide_debugger_tests";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

class EndToEnd : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    std::filesystem::remove(dll + "/vixicd.so");
    CopyLibrary("vixmirelo.so");
    // The driver finds the database in its user data folder when it loads;
    // the IDE finds it in its own and names it to the driver at Enable.
    const std::string database = debugunit::InstallDebugDatabase(dir / "config");
    ASSERT_FALSE(database.empty());
    kx::ResetDirs(root + "/tesk");
    const std::string ideDatabase = kx::GetUserDataDir() + "devices4.dat";
    std::filesystem::create_directories(kx::GetUserDataDir());
    std::filesystem::copy_file(database, ideDatabase, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(kx::GetDeviceFileName(true), ideDatabase);
    kx::SetDeviceFile(ideDatabase);
    const std::string provider = std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so";
    ASSERT_TRUE(bridge.Open(provider)) << bridge.Error();
    bench = bridge.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
    setenv("SUITE_D2XX", provider.c_str(), 1);
    Socket("PIC12F508");
    configure->ListDriverLibraries();
  }
  void TearDown() override {
    RunFixture::TearDown();
    unsetenv("SUITE_D2XX");
    bench->Reset();
  }
  // A fresh unit with `part` on its socket.
  void Socket(const std::string& part, const debugunit::UnitSettings& settings = {}) {
    bench->Reset();
    unit = std::make_shared<debugunit::Unit>(settings);
    unit->AttachTarget(debugunit::Target::FromDatabase(part));
    ASSERT_TRUE(unit->GetTarget());
    bench->Attach(unit);
  }
  debugunit::Target& Chip() { return *unit->GetTarget(); }
  // The unit's commands with `code` so far (0x54 runs the target).
  size_t Commands(uint8_t code) {
    size_t n = 0;
    for (const auto& command : unit->GetRecord().commands) n += command.code == code;
    return n;
  }
  // The list file's text at a line (1 the first).
  std::string ListLine(int line) {
    std::istringstream in(testsupport::ReadFile(run->ListFileName()));
    std::string text;
    for (int i = 0; i < line && std::getline(in, text);) ++i;
    return text;
  }

  // The program compiled as the IDE compiles it with the debugger on: the
  // build road's plan (the ICD option among its bits) and the shared compile
  // request, in this process; its debug file in `format` (3 COD, 4 COFF).
  void CompileForDebugger(int format, const char* source) {
    dir.Write("p.c", source);
    if (!std::filesystem::exists(dll + "/lusk.so")) CopyLibrary("lusk.so");
    shell::ProjectState project;
    project.ProjectDir = dir / "";
    project.ProjectName = "p";
    shell::FileFormats formats;
    formats.debug = format;
    shell::BuildFlags flags;
    flags.debuggerEnabled = true;
    const shell::CompilePlan plan = shell::DecideCompileMode('C', project.BasePath(), project, formats, flags, "");
    kx::CompileRequest request;
    request.family = kx::FamilyIndex("LUSK");
    request.familyCode = "LUSK";
    request.source = plan.SourcePath();
    request.installDir = std::string(SUITE_ROOT_DIR) + "/";
    request.debugType = plan.debugType;
    request.errorWord = shell::ErrorFileFlags(formats);
    request.optionBits = plan.optionBits;
    request.outputSpec = plan.outputSpec;
    const kx::CompileOutcome outcome = kx::RunCompile(request);
    ASSERT_FALSE(outcome.failed) << outcome.message << outcome.diagnostic << testsupport::ReadFile(Base() + ".err");
    ASSERT_NE(plan.optionBits & shell::kOptionIcd, 0u);
    view.projectFile = dir / "p.pjt";
    view.debugFormat = format;
  }

  void Enable() {
    session->EnableDebugger();
    ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  }

  // The first address gpvo's line table gives for a line of the program
  // (the program compiled with a COFF file).
  uint32_t GpvoAddress(int line) {
    testsupport::RunCaptured({"gpvo", Base() + ".cof"}, dir / "gpvo.txt");
    std::istringstream in(testsupport::ReadFile(dir / "gpvo.txt"));
    static const std::regex row(R"(^(\d+)\s+(0x[0-9a-fA-F]+|\d+)\s+(\S+))");
    bool table = false;
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
      if (text.rfind("Line Number Table", 0) == 0) table = true;
      if (table && std::regex_search(text, m, row) && std::stoi(m[1]) == line &&
          m[3].str().size() >= 3 && m[3].str().substr(m[3].str().size() - 3) == "p.c")
        return uint32_t(std::stoul(m[2], nullptr, 0));
    }
    ADD_FAILURE() << "gpvo has no line " << line;
    return 0;
  }

  // The first address of a code entry gpvc's line list gives for a line of
  // the program (the program compiled with an expanded COD file); gpvc
  // reads the sources back from the program's folder.
  uint32_t GpvcAddress(int line) {
    testsupport::RunCaptured({"env", "-C", plat::FolderOf(Base() + ".cod"), "gpvc", "-l", Base() + ".cod"},
                             dir / "gpvc.txt");
    std::istringstream in(testsupport::ReadFile(dir / "gpvc.txt"));
    static const std::regex row(R"(^\s+\d+\s+(\d+)\s+([0-9a-fA-F]{6})\s+[0-9a-fA-F]+ (\S{8})\s+(\S+)\s*$)");
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
      if (std::regex_match(text, m, row) && std::stoi(m[1]) == line && m[3].str().find('N') == std::string::npos &&
          m[4].str().size() >= 3 && m[4].str().substr(m[4].str().size() - 3) == "p.c")
        return uint32_t(std::stoul(m[2], nullptr, 16));
    }
    ADD_FAILURE() << "gpvc has no line " << line << "\n" << testsupport::ReadFile(dir / "gpvc.txt");
    return 0;
  }

  // gpsim running the HEX the compiler wrote to `address`.
  pic12::RunResult Gpsim(uint32_t address) {
    const pic12::Part& part = *pic12::FindPart("12F508");
    pic12::ProgramWords words;
    for (const auto& [a, value] : Chip().Memory())
      if (a < uint32_t(part.programWords)) words[a] = uint16_t(value);
    return pic12::RunInGpsim(part, words, pic12::StopAt(uint16_t(address)));
  }

  // The RAM window's image is the chip's RAM: every cell the driver calls
  // real but INDF; PCL (the driver's last stop) is left to the caller.
  void ExpectRamImageIsTheChips() {
    dbg::TRamImage& ram = session->Ram();
    ASSERT_TRUE(ram.ActivateSession()) << "as the RAM window does";
    ASSERT_TRUE(ram.ReadAllRam(true));
    ASSERT_EQ(ram.LastAddress(), 0x1F);
    for (int a = 0; a <= ram.LastAddress(); ++a) {
      SCOPED_TRACE(a);
      EXPECT_EQ(ram.Valid(a), a != 0) << "INDF is no memory";
      if (a != 0 && a != 2) {
        EXPECT_EQ(ram.Byte(a, dbg::TRamImage::kImage), Chip().ReadRam(uint32_t(a)));
      }
    }
  }

  plat::FakeClock clock;
  plat::ScopedClock scoped{&clock};
  plat::DynamicLibrary bridge;
  debugunit::Bench* bench = nullptr;
  std::shared_ptr<debugunit::Unit> unit;
};

}  // namespace dbgtest
