// Watches and Eval end to end: a program compiled by Vixc, debug-downloaded
// through the suite's USB driver into the simulated unit and stopped at a
// breakpoint. The watches equal g++'s values for the same C and gpsim's RAM
// at the same stop; Eval's write-back reaches the target. The program lends
// the driver its clock (virtual time).
#include <gtest/gtest.h>

#include <cstdlib>

#include "breakpoints.h"
#include "dbg_proxy.h"
#include "end_to_end_fixture.h"
#include "debug_database.h"
#include "debugunit.h"
#include "eval_model.h"
#include "expression_eval.h"
#include "pic12_compile.h"
#include "pic12_gpsim.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "ram_image.h"
#include "session_stub.h"
#include "watch_list.h"
#include "watch_proxy.h"
#include "watched_program.h"

namespace {

// Checks watch and Eval results against independent sources: the same C run on the host, gpsim's
// RAM, and the simulated unit's memory and command record. The first fixture puts together unit,
// driver proxy, watch library and RAM image by hand, while the later tests take session and run
// control from EndToEnd. An expression goes through an evaluation scope, which hands over the
// session, the RAM image, the watch library and the place where the program stands. Each test
// therefore brings the program to a stop before it builds its scope and evaluates.
constexpr const char* kPart = "PIC16F505";

// Holds references only, so the session, the RAM image and the watch proxy must outlive it. The
// file index is known only after RunToTheStop has looked it up, which is why the tests build the
// scope after that call. The line is fixed to the stop line, so the scope fits no other stop.
class Scope : public dbg::IEvaluationScope {
 public:
  Scope(dbg::IDebugSession& session, dbg::TRamImage& ram, dbg::TWatchProxy& watch, int file)
      : session_(session), ram_(ram), watch_(watch), file_(file) {}
  dbg::IDebugSession& Session() override { return session_; }
  dbg::TRamImage& Ram() override { return ram_; }
  dbg::TWatchProxy* Watch() override { return &watch_; }
  int CurrentFile() override { return file_; }
  int CurrentLine() override { return e2e::kStopLine; }

 private:
  dbg::IDebugSession& session_;
  dbg::TRamImage& ram_;
  dbg::TWatchProxy& watch_;
  int file_;
};

class WatchesOnTheUnit : public dbgtest::InstallRoot {
 protected:
  // Order matters here: the unit gets its target and is attached to the bench before the driver
  // opens communication, and the program is compiled before its p.hex and p.cod are loaded. A
  // failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still calls
  // TearDown, which must cope with members that were never set.
  void SetUp() override {
    InstallRoot::SetUp();
    ASSERT_FALSE(debugunit::InstallDebugDatabase(dir / "config").empty());
    const std::string provider = std::string(SUITE_BUILD_DIR) + "/tests/d2xxsim.so";
    ASSERT_TRUE(bridge.Open(provider)) << bridge.Error();
    bench = bridge.Bind<debugunit::Bench* (*)()>("debugunit_bench")();
    bench->Reset();
    unit = std::make_shared<debugunit::Unit>();
    unit->AttachTarget(debugunit::Target::FromDatabase(kPart));
    ASSERT_TRUE(unit->GetTarget());
    bench->Attach(unit);
    setenv("SUITE_D2XX", provider.c_str(), 1);

    const std::string here = plat::CurrentDirectory();
    plat::SetCurrentDirectory(dir / "");
    const pic12::CompiledProgram built =
        pic12::CompileWithVixc(dir, e2e::Source("16F505"), {pic12::DeviceHeaderOption(), "+DC"}, "p");
    // The old directory is restored before the compile result is checked. The other way round, a
    // failed compile would leave the whole process, and the tests after this one, in this test's
    // directory.
    plat::SetCurrentDirectory(here);
    ASSERT_TRUE(built.ok) << built.messages;

    proxy = std::make_unique<dbg::TDbgProxy>(CopyLibrary("vixmirelo.so"));
    std::string err;
    ASSERT_TRUE(proxy->EstablishCommunication1(Settings(), err)) << err;
    ASSERT_TRUE(proxy->ForceChip(kPart, err)) << err;
    uint8_t debug = 1;
    ASSERT_TRUE(proxy->DownloadToTarget(dir / "p.hex", debug, err, nullptr)) << err;
    ASSERT_TRUE(proxy->Reset(err)) << err;
    watch = std::make_unique<dbg::TWatchProxy>(CopyLibrary("vixwatch.so"));
    ASSERT_EQ(watch->VIXWATCH_LOAD_COD(2, (dir / "p.cod").c_str()), 1);

    session.proxy = proxy.get();
    session.state = dbg::dsHalted;
    part = pic12::FindPart("16F505");
    ASSERT_NE(part, nullptr);
    // The size less one is the highest RAM address. The session has its proxy and its halted state
    // by now, which the activation below comes after.
    ram.SetRamSize(part->RamSize() - 1);
    ASSERT_TRUE(ram.ActivateSession());
  }
  void TearDown() override {
    // The session's plain pointer is cleared before the proxy it points to is destroyed. The proxy
    // goes before the bench is reset, so the driver is closed while its unit is still attached.
    // The bench is null when SetUp stopped before binding it.
    session.proxy = nullptr;
    proxy.reset();
    unsetenv("SUITE_D2XX");
    if (bench) bench->Reset();
    InstallRoot::TearDown();
  }
  // Runs to the line of the stop; its address.
  uint32_t RunToTheStop(uint32_t& file) {
    // The lookup takes the line by pointer and fills in the file index and the address, which then
    // serves as the breakpoint. EXPECT is used throughout because ASSERT cannot stand in a
    // function that returns a value, so the steps go on after a failure.
    uint32_t line = e2e::kStopLine, listLine = 0, address = 0;
    uint8_t exact = 0;
    file = 0;
    EXPECT_EQ(watch->VIXWATCH_FIND_LINE(1, &file, &line, &listLine, &address, &exact), 1);
    std::string err;
    EXPECT_TRUE(proxy->SetBreak1(int32_t(address), err, 1, 0)) << err;
    // Starting at -1 means that a run which leaves the position unset cannot pass the comparison
    // below, where it would read as 0xFFFFFFFF.
    int32_t at = -1;
    uint16_t w = 0;
    uint8_t hit = 0;
    EXPECT_TRUE(proxy->Go2(at, w, hit, err, 0)) << err;
    EXPECT_EQ(uint32_t(at), address);
    return address;
  }
  // Asks the driver directly and bypasses the RAM image, so a test can tell what the target holds
  // from what the window shows.
  uint8_t TargetByte(int address) {
    uint8_t byte = 0;
    std::string err;
    EXPECT_TRUE(proxy->ReadRam(uint16_t(address), 1, &byte, err)) << err;
    return byte;
  }
  // Evaluates the address-of expression in hex, for example "&s.n,h", and parses the text in base
  // 16, which accepts it with or without the 0x prefix.
  int AddressOf(Scope& scope, const std::string& name) {
    return int(std::stoul(dbg::EvaluateExpression(scope, "&" + name + ",h", 64).text, nullptr, 16));
  }

  // Declaration order counts from here down: the clock comes before the guard that points to it,
  // and the session before the RAM image that refers to it. Members are destroyed in reverse, so
  // neither user outlives what it uses.
  plat::FakeClock clock;
  plat::ScopedClock scoped{&clock};
  plat::DynamicLibrary bridge;
  debugunit::Bench* bench = nullptr;
  std::shared_ptr<debugunit::Unit> unit;
  dbgtest::SessionStub session;
  std::unique_ptr<dbg::TDbgProxy> proxy;
  std::unique_ptr<dbg::TWatchProxy> watch;
  dbg::TRamImage ram{session};
  const pic12::Part* part = nullptr;
};

TEST_F(WatchesOnTheUnit, WatchesEqualGxxAndGpsimAtABreakpoint) {
  uint32_t file = 0;
  const uint32_t stop = RunToTheStop(file);
  Scope scope(session, ram, *watch, int(file));

  // The host copy has to run before the table below is built, because the expected texts are made
  // from its variables at that moment.
  e2e::host::Run();
  using e2e::host::buf;
  using e2e::host::s;
  struct Row {
    std::string watch, expected;
  } rows[] = {
      {"s.a[3].b", std::to_string(s.a[3].b)},   {"s.n", std::to_string(s.n)},
      {"buf[1]", std::to_string(buf[1])},       {"local", std::to_string(e2e::host::Local())},
      {"*ptr", std::to_string(*e2e::host::ptr)}, {"wide", std::to_string(e2e::host::wide)},
      {"s.a[2].b,h", e2e::HexText(s.a[2].b)},            {"buf[3],b", e2e::BinaryText(buf[3])},
  };
  dbg::TWatchList list;
  for (const Row& row : rows) list.AddWatchText(row.watch);
  ASSERT_TRUE(list.EvaluateWatches(scope));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(list.GetWatchElement(int(i)).ValueText, rows[i].expected) << rows[i].watch;

  // Counted after the first evaluation, so an equal count afterwards means the second one sent the
  // unit no command and used bytes already read.
  const size_t commands = unit->GetRecord().commands.size();
  ASSERT_TRUE(list.EvaluateWatches(scope));
  EXPECT_EQ(unit->GetRecord().commands.size(), commands) << "twice without a run reads the target once";

  // gpsim, run to the same address on the program the target holds, has
  // the bytes the RAM window reads where the watched variables live.
  pic12::ProgramWords words;
  // Only addresses below the part's program size go to gpsim; whatever else the target's memory
  // lists is left out.
  for (const auto& [address, value] : unit->GetTarget()->Memory())
    if (address < uint32_t(part->programWords)) words[address] = uint16_t(value);
  const pic12::RunResult gpsim = pic12::RunInGpsim(*part, words, pic12::StopAt(uint16_t(stop)));
  ASSERT_TRUE(gpsim.ok && gpsim.reachedStop) << gpsim.error;
  ASSERT_TRUE(ram.ReadAllRam(true));
  // Each size is the number of bytes compared from the variable's address on: "wide" at address A
  // checks A and A + 1.
  const std::pair<const char*, int> variables[] = {{"s", 5}, {"buf", 4}, {"ptr", 1}, {"wide", 2}, {"local", 1}};
  for (const auto& [name, size] : variables) {
    const int at = AddressOf(scope, name);
    for (int k = 0; k < size; ++k)
      EXPECT_EQ(ram.Byte(at + k, dbg::TRamImage::kImage), gpsim.ram[size_t(at + k)]) << name << "+" << k;
  }
}

// One model evaluates twice, first with keepSideEffects at its default and then with it set. The
// second write must not carry along the change to buf[0] that the first evaluation dropped, so
// that byte is checked again at the end.
TEST_F(WatchesOnTheUnit, EvalWritesBackOnlyWhenAsked) {
  uint32_t file = 0;
  RunToTheStop(file);
  Scope scope(session, ram, *watch, int(file));
  const int n = AddressOf(scope, "s.n");
  const int b0 = AddressOf(scope, "buf[0]");
  const uint8_t before = TargetByte(b0);
  dbg::TEvalModel eval(scope);

  eval.expression = "buf[0] = 77";
  ASSERT_TRUE(eval.Evaluate());
  EXPECT_EQ(TargetByte(b0), before) << "without the box the target keeps its value";
  EXPECT_EQ(ram.Byte(b0, dbg::TRamImage::kImage), before) << "and the RAM window shows the target's";

  eval.expression = "s.n = 5";
  eval.keepSideEffects = true;
  ASSERT_TRUE(eval.Evaluate());
  EXPECT_EQ(eval.result, "5");
  EXPECT_EQ(TargetByte(n), 5) << "read back through the driver";
  EXPECT_TRUE(ram.Differs(n)) << "shown red";
  EXPECT_EQ(TargetByte(b0), before) << "a byte changed without the box stays unwritten";
}

}  // namespace

namespace {

using dbgtest::EndToEnd;

// The same through the IDE's own session: Enable, a breakpoint at the line,
// Run; the watches evaluate at the stop the run control marked.
TEST_F(EndToEnd, WatchesAndEvalAtTheSessionsStop) {
  const std::string source = e2e::Source("12F508");
  Compile(3, source.c_str());
  Enable();
  dbg::TBreakpoints breaks(*session, documents);
  ASSERT_EQ(breaks.AddBreakpointAtLine(Source(0), e2e::kStopLine), 0) << testing::PrintToString(dialogs.log);
  documents.open[Source(0)] = -1;
  documents.active = Source(0);
  run->RunTarget();
  ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  ASSERT_EQ(session->pc, breaks.GetBreakpoint(0).Address);
  // The loop's first instruction is its body's line.
  ASSERT_EQ(session->currentLine, e2e::kStopLine + 1);
  ASSERT_TRUE(session->Ram().ActivateSession());

  e2e::host::Run();
  dbg::TSessionScope scope(*session);
  dbg::TWatchList list;
  // The values are held as unsigned so that std::to_string prints them as numbers, in the decimal
  // form the watches use.
  const std::pair<const char*, unsigned> rows[] = {
      {"s.a[3].b", e2e::host::s.a[3].b}, {"s.n", e2e::host::s.n}, {"buf[2]", e2e::host::buf[2]},
      {"local", e2e::host::Local()},     {"*ptr", *e2e::host::ptr}, {"wide", e2e::host::wide}};
  for (const auto& [watch, value] : rows) list.AddWatchText(watch);
  ASSERT_TRUE(list.EvaluateWatches(scope));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(list.GetWatchElement(int(i)).ValueText, std::to_string(rows[i].second)) << rows[i].first;

  const pic12::RunResult gpsim = Gpsim(uint32_t(session->pc));
  ASSERT_TRUE(gpsim.ok && gpsim.reachedStop) << gpsim.error;
  const int n = int(std::stoul(dbg::EvaluateExpression(scope, "&s.n,h", 64).text, nullptr, 16));
  EXPECT_EQ(session->Ram().Byte(n, dbg::TRamImage::kImage), gpsim.ram[size_t(n)]);

  dbg::TEvalModel eval(scope);
  eval.expression = "s.n = 5";
  eval.keepSideEffects = true;
  ASSERT_TRUE(eval.Evaluate());
  // Read from the chip itself, not from the RAM image, so a write that only reached the image
  // would fail here.
  EXPECT_EQ(Chip().ReadRam(uint32_t(n)), 5) << "the chip holds what Eval wrote";
  EXPECT_TRUE(session->Ram().Differs(n));

  // Once round the loop with the RAM window not read again: "local" moved
  // on the chip. Only the byte the expression assigns is written, not the
  // one it only read although the window's image of it is stale.
  ASSERT_TRUE(session->Ram().ReadAllRam(true));
  run->RunTarget();
  ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted));
  const int local = int(std::stoul(dbg::EvaluateExpression(scope, "&local,h", 64).text, nullptr, 16));
  // Commands from this index on belong to the evaluation below, since the address lookup and the
  // run are already behind.
  const size_t before = unit->GetRecord().commands.size();
  eval.expression = "s.n = local";
  ASSERT_TRUE(eval.Evaluate());
  std::vector<int> written;
  const auto& commands = unit->GetRecord().commands;
  // The first two payload bytes of such a command are the address, low byte first: 0x0C and 0x00
  // give 12. The casts to uint8_t keep a byte such as 0x80 at 128 instead of letting it turn
  // negative.
  for (size_t i = before; i < commands.size(); ++i)
    if (commands[i].code == 0x61) written.push_back(uint8_t(commands[i].payload[0]) | uint8_t(commands[i].payload[1]) << 8);
  EXPECT_EQ(written, std::vector<int>{n});
  // This also shows that the fresh value was used. Had the stale image supplied "local", s.n would
  // hold the host's value while the chip's "local" is one higher. The cast on the next line lets
  // 255 + 1 wrap to 0, as a byte on the chip does.
  EXPECT_EQ(Chip().ReadRam(uint32_t(n)), Chip().ReadRam(uint32_t(local)));
  EXPECT_EQ(Chip().ReadRam(uint32_t(local)), uint8_t(e2e::host::Local() + 1));
}

}  // namespace

namespace {

using dbgtest::EndToEnd;

// Eval with "Keep side effects" on a register the debugger cannot write:
// PCL reads as the halted program counter's low byte whatever was sent.
// Eval names what the register holds; the RAM window reads the target again
// and shows the same. A variable's write says nothing.
TEST_F(EndToEnd, EvalSaysWhatARegisterItWroteHolds) {
  std::string source = dbgtest::kPortProgram;
  // Goes in after the first line, which stays first. Without a line break find gives npos, and
  // npos + 1 is 0, so the text would go in at the very start.
  source.insert(source.find('\n') + 1, "#byte PCL = 2\n");
  ASSERT_NO_FATAL_FAILURE(CompileForDebugger(3, source.c_str()));
  ASSERT_NO_FATAL_FAILURE(Enable());
  run->StepOver();
  ASSERT_EQ(int(session->SessionState()), int(dbg::dsHalted)) << testing::PrintToString(dialogs.log);
  const int pc = session->pc;
  // If the low byte were already 5, the write of 5 would seem to have worked and no message could
  // be expected.
  ASSERT_NE(pc & 0xFF, 5);
  dbg::TSessionScope scope(*session);
  dbg::TEvalModel eval(scope);
  eval.keepSideEffects = true;
  // Reads the RAM again after a write, so the image checked below comes from the target and not
  // from the expression.
  eval.TargetWritten = [&] { ASSERT_TRUE(session->Ram().ReadAllRam(true)); };
  char held[8];
  std::snprintf(held, sizeof held, "0x%02X", unsigned(pc & 0xFF));
  const struct {
    const char* expression;
    int address;
    std::string message;
  } cases[] = {
      {"PCL = 5", 2, "error: The expression wrote 0x05 to the register at 0x002, but it holds " + std::string(held) +
                         ": the register cannot be written that way."},
      {"counter = 5", dbgtest::SymFileAddress(testsupport::ReadFile(Base() + ".sym"), "counter"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    // Each case compares the whole log, so the message of the case before must be gone.
    dialogs.log.clear();
    eval.expression = c.expression;
    ASSERT_TRUE(eval.Evaluate());
    EXPECT_EQ(dialogs.log, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    // For PCL the expected byte is the low half of the halted counter, so a pc of 0x10A would give
    // 0x0A. The chip's RAM is asked directly only for the variable.
    const uint8_t holds = c.address == 2 ? uint8_t(pc) : 5;
    if (c.address != 2) EXPECT_EQ(Chip().ReadRam(uint32_t(c.address)), holds);
    EXPECT_EQ(session->Ram().Byte(c.address, dbg::TRamImage::kImage), holds) << "the RAM window shows the target's";
  }
  EXPECT_EQ(session->pc, pc) << "the program counter stays";
}

}  // namespace
