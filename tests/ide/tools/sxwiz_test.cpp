// The SX project wizard without its window: the pages' figures and pin
// assignment, the files it writes against golden files, its bad inputs,
// and its project compiled by Vixc (the SX compiler is not part of the
// suite, so the half of the code the 12-bit compiler knows is compiled for a
// 12-bit part with the same ports and run in gpsim).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>

#include "kx_dirs.h"
#include "platform/safe_file.h"
#include "pic12_gpsim.h"
#include "pic12_parts.h"
#include "run_tool.h"
#include "scripted_dialogs.h"
#include "sxwiz.h"
#include "temp_dir.h"
#include "uart_decode.h"

namespace {

using testsupport::ReadFile;
using tools::SxWizard;

class SxWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.MakeDir("suite");
    dir.MakeDir("suite/dll");
    std::filesystem::copy_file(SUITE_ROOT_DIR "/devices4.dat", root + "/devices4.dat");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    kx::ResetDirs(root + "/tesk");
    kx::SetDeviceFile(root + "/devices4.dat");
  }
  void TearDown() override {
    kx::ResetDirs();
    kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
  }
  // A wizard as the dialog starts it, on `part`, with the driver list `drivers`.
  SxWizard& Start(const std::string& part = "SX28AC", const std::string& drivers = "") {
    w.FormCreate(drivers.empty() ? dir / "none/drivers.dat" : dir.Write("drivers.dat", drivers));
    if (part != "SX28AC") w.s.NP_DEVICE.index = Index(w.s.NP_DEVICE, part);
    w.update_general_page();
    return w;
  }
  static int Index(const tools::ComboControl& c, const std::string& item) {
    auto it = std::find(c.items.begin(), c.items.end(), item);
    return it == c.items.end() ? -1 : int(it - c.items.begin());
  }
  // The files written for main file `name` in a new folder.
  std::pair<std::string, std::string> Write(const std::string& name = "main.c") {
    const std::string folder = dir.MakeDir("p" + std::to_string(++projects));
    const std::string main = folder + "/" + name, header = tools::SxHeaderFileName(main);
    std::string error;
    EXPECT_TRUE(tools::WriteSxProjectFiles(w, main, header, error)) << error;
    return {ReadFile(main), ReadFile(header)};
  }
  // Compares the two files with the golden pair `name`.c/.h (the main
  // file's include line names the header as @HEADER@); files that differ
  // are left in the build folder's golden-actual/ for a look.
  void ExpectGolden(const std::string& name) {
    auto [main, header] = Write();
    const std::string headerPath = dir / ("p" + std::to_string(projects) + "/main.h");
    main.replace(main.find(headerPath), headerPath.size(), "@HEADER@");
    const std::string golden = std::string(GOLDEN_DIR "/") + name;
    if (main == ReadFile(golden + ".c") && header == ReadFile(golden + ".h")) return;
    ADD_FAILURE() << name << " differs from its golden files";
    std::filesystem::create_directories(SUITE_BUILD_DIR "/golden-actual");
    std::ofstream(SUITE_BUILD_DIR "/golden-actual/" + name + ".c", std::ios::binary) << main;
    std::ofstream(SUITE_BUILD_DIR "/golden-actual/" + name + ".h", std::ios::binary) << header;
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
  std::string root;
  SxWizard w;
  int projects = 0;
};

TEST_F(SxWizardTest, TimeTexts) {
  const struct {
    int64_t v;
    const char *micros, *nanos;
  } cases[] = {{999, "99.9 us", "99.9 ns"},
               {1000, "100 us", "100 ns"},
               {9990, "999 us", "999 ns"},
               {9991, ".9 ms", ".9 us"},
               {9990001, "999 ms", ".9 ms"},
               {5, ".5 us", ".5 ns"}};
  for (const auto& c : cases) {
    EXPECT_EQ(tools::FormatTenthMicros(c.v), c.micros) << c.v;
    EXPECT_EQ(tools::FormatTenthNanos(c.v), c.nanos) << c.v;
  }
}

TEST_F(SxWizardTest, PartsClockAndTimerZero) {
  Start();
  EXPECT_EQ(w.s.NP_DEVICE.items, (std::vector<std::string>{"SX18AC", "SX20AC", "SX28AC", "SX48BD", "SX52BD"}));
  EXPECT_EQ(w.s.NP_DEVICE.Text(), "SX28AC");
  ASSERT_EQ(w.s.osc.items.size(), 12u);
  EXPECT_EQ(w.s.osc.Text(), "HS - 4-20 mhz clock");
  EXPECT_EQ(w.s.osc.items[4], "INT4MHZ - Internal 4 Mhz");
  EXPECT_EQ(w.s.osc.items[11], "INT31KHZ - Internal 31.25 Khz");
  w.s.osc.index = 4;
  w.oscClick();
  EXPECT_EQ(w.s.np_clock, 4000000);
  w.s.osc.index = 2;  // HS leaves the clock alone
  w.s.np_clock = 20000000;
  w.oscClick();
  EXPECT_EQ(w.s.np_clock, 20000000);

  w.NotebookPageChanged("Timers");
  EXPECT_EQ(w.s.frequency0, 5000000);
  EXPECT_FALSE(w.s.frequency0Enabled);
  EXPECT_EQ(w.s.resolution.index, 1);
  EXPECT_EQ(w.s.resolution.items[1], ".4 us");
  EXPECT_EQ(w.s.overflow0, "102 us");
  EXPECT_FALSE(w.s.resolution.ItemEnabled(0));
  // A long watchdog takes the prescaler: only res1, checked.
  w.s.wdt.index = 3;
  w.update_timers_page();
  EXPECT_EQ(w.s.resolution.index, 0);
  EXPECT_TRUE(w.s.resolution.ItemEnabled(0));
  EXPECT_FALSE(w.s.resolution.ItemEnabled(1));
  // An external source of frequency 0 counts as 1 Hz.
  w.s.t0source.index = 1;
  w.s.frequency0 = 0;
  w.update_timers_page();
  EXPECT_TRUE(w.s.frequency0Enabled);
  EXPECT_EQ(w.s.overflow0, "1000 ms");
}

TEST_F(SxWizardTest, TimerOneCalculator) {
  Start("SX52BD");
  w.NotebookPageChanged("Other");
  ASSERT_TRUE(w.s.timerGroupsVisible);
  tools::SxTimerGroup& t = w.s.timer1;
  EXPECT_EQ(t.descriptions[0], "Timer increments every 50.0 ns");
  EXPECT_EQ(t.descriptions[1], "Overflows every 3.2 ms");
  EXPECT_EQ(t.compare1, 65535);
  struct Case {
    long long goal, duty;
    int prescale;
    long long c1, c2;
    const char* first;
  } cases[] = {{1000000, 50, 0, 10, 10, "PWM - Freq = 1000000 Hz,  Duty = 50.00%"},
               // 2000000 ticks halve five times; the text counts with the new prescaler.
               {10, 25, 5, 15625, 46875, "PWM - Freq = 10 Hz,  Duty = 25.00%"},
               // A goal above twice the clock leaves no period.
               {100000000, 50, 0, 0, 0, "PWM - Freq = 0 Hz,  Duty = 0.00%"}};
  for (const Case& c : cases) {
    t.mode.index = 1;
    t.goalFrequency = c.goal;
    t.goalDuty = c.duty;
    w.t1boxClick();
    EXPECT_EQ(t.prescale.index, c.prescale) << c.goal;
    EXPECT_EQ(t.compare1, c.c1) << c.goal;
    EXPECT_EQ(t.compare2, c.c2) << c.goal;
    EXPECT_EQ(t.descriptions[0], c.first);
    EXPECT_TRUE(t.goalVisible && !t.sourceVisible && !t.compareVisible);
  }
  t.goalFrequency = 1000000;
  t.goalDuty = 50;
  w.t1boxClick();
  EXPECT_EQ(t.descriptions[1], "High for 500 ns, Low for 500 ns");
  EXPECT_EQ(t.descriptions[2], "Output on pin B6.");
  t.mode.index = 2;
  t.edge.index = 0;
  w.t1boxClick();
  EXPECT_EQ(t.descriptions[0], "When B4 or B5 falls timer 1 value is captured.");
  EXPECT_EQ(t.descriptions[2], "When timer 1 reaches 500 ns B6 is toggled.");
  EXPECT_TRUE(t.output.visible && t.compareVisible && !t.external.visible);
  // The guard keeps a calculator from running inside itself.
  w.s.calculatorGuard = true;
  t.mode.index = 0;
  w.t1boxClick();
  EXPECT_EQ(t.descriptions[0], "When B4 or B5 falls timer 1 value is captured.");
}

TEST_F(SxWizardTest, PartWithoutTimerOne) {
  Start("SX52BD");
  w.s.intt1.checked = true;
  w.NotebookPageChanged("Other");
  EXPECT_TRUE(w.s.timerGroupsVisible);
  w.s.timer1.mode.index = 2;
  w.s.NP_DEVICE.index = Index(w.s.NP_DEVICE, "SX28AC");
  w.update_general_page();
  w.NotebookPageChanged("Other");
  EXPECT_FALSE(w.s.timerGroupsVisible);
  w.NotebookPageChanged("Interrupts");
  for (const tools::CheckControl* c : {&w.s.intt1, &w.s.intt1capt, &w.s.intt1comp, &w.s.intt2, &w.s.intt2capt,
                                       &w.s.intt2comp})
    EXPECT_FALSE(c->enabled);
  EXPECT_TRUE(w.s.intt1.checked) << "check marks stay";
  EXPECT_TRUE(w.s.intrtcc.enabled);
  w.NotebookPageChanged("I/O Pins");
  for (const tools::TSxPinRow& row : w.s.pins.Rows()) EXPECT_EQ(row.identifiers.find("T1_"), std::string::npos);
}

// The comparator spins 0 -> 1 -> 2 -> 0 and back, and takes its pins.
TEST_F(SxWizardTest, ComparatorModes) {
  Start();
  w.NotebookPageChanged("Other");
  EXPECT_EQ(w.s.c1x + " " + w.s.c1y + " " + w.s.c1z, "B1 B2 off");
  w.SpinButton1DownClick();
  EXPECT_EQ(w.s.c1z, "B0,ON");
  w.SpinButton1UpClick();
  w.SpinButton1UpClick();
  EXPECT_EQ(w.s.c1z, "ON");
  w.SpinButton1UpClick();
  w.NotebookPageChanged("I/O Pins");
  EXPECT_EQ(w.s.pins.Rows()[size_t(w.s.pins.Find("B0"))].identifiers, "PIN_B0,(COMP_OUT)");
  EXPECT_EQ(w.s.pins.Rows()[size_t(w.s.pins.Find("B2"))].identifiers, "PIN_B2,(COMPARE)");
  EXPECT_NE(w.PageCode(3, "Other").find("read_comp(COMP_ENABLE|CMP_RB0);"), std::string::npos);
}

// Peripheral tags, driver pins and the free-pin search; the table is built
// again at each showing of the page.
TEST_F(SxWizardTest, PinAssignment) {
  Start("SX18AC",
        "lcd.c|lcd_init();|LCD display|1B0LCD_E,2NSLCD_DATA,0NXKEY,\n"
        "kbd.c|kbd_init();|Keypad|4NAKEY_ROW,1E0NOPIN,0SDDATA,\n"
        "hidden.c|hidden();\n");
  EXPECT_EQ(w.s.driverlist.items, (std::vector<std::string>{"LCD display", "Keypad"}));
  EXPECT_EQ(w.s.np_rs232_x.Text(), "A3");
  EXPECT_EQ(w.s.np_rs232_r.Text(), "A2");
  EXPECT_EQ(w.s.np_I2C_sda.Text(), "B6");
  EXPECT_EQ(w.s.np_I2C_scl.Text(), "B7");
  w.s.driverlist.states = {1, 1};
  w.s.intrbn[3].on.checked = true;
  w.NotebookPageChanged("I/O Pins");
  const auto row = [&](const char* pin) { return w.s.pins.Rows()[size_t(w.s.pins.Find(pin))]; };
  EXPECT_EQ(row("A3").identifiers, "PIN_A3,(RS232_XMIT)");
  EXPECT_EQ(row("A3").ioType, tools::kSxOutput);
  EXPECT_EQ(row("B3").identifiers, "PIN_B3,(EXTINT)");
  EXPECT_EQ(row("B0").identifiers, "PIN_B0,LCD_E");
  EXPECT_EQ(row("B0").ioType, tools::kSxOutput);
  EXPECT_EQ(row("B6").identifiers, "PIN_B6,DATA") << "the I2C data pin chosen on the Communications page";
  EXPECT_FALSE(row("B6").assigned);
  // Second pass, in list order: LCD_DATA (kind 2) takes A0 and makes it
  // "ST Input"; KEY takes A1 as it is; KEY_ROW (kind 4) finds no
  // "Input/Output" pin: one message, and the first pin gets the name.
  EXPECT_EQ(row("A0").identifiers, "PIN_A0,LCD_DATA,KEY_ROW");
  EXPECT_EQ(row("A0").ioType, tools::kSxStInput);
  EXPECT_EQ(row("A1").identifiers, "PIN_A1,KEY");
  EXPECT_EQ(row("A1").ioType, tools::kSxTtlInput);
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"New project: Can not allocate all pins"}));
  // A name typed in the table is gone at the next showing.
  w.s.pins.Rows()[size_t(w.s.pins.Find("B1"))].identifiers = "PIN_B1,LED";
  w.NotebookPageChanged("I/O Pins");
  EXPECT_EQ(row("B1").identifiers, "PIN_B1");
  // A tag is given once; identifiers stop at 150 characters.
  w.s.pins.AssignPinFunction("B1", "X", tools::kSxOutput);
  w.s.pins.AssignPinFunction("B1", "X", tools::kSxInOut);
  EXPECT_EQ(row("B1").identifiers, "PIN_B1,(X)");
  EXPECT_EQ(row("B1").ioType, tools::kSxOutput);
  w.s.pins.AssignDriverPin("B1", std::string(200, 'N'), tools::kSxKeepType, true);
  EXPECT_EQ(row("B1").identifiers.size(), 150u);
  EXPECT_EQ(w.s.pins.PinIdentifier("E7"), "");
}

TEST_F(SxWizardTest, DriverListsThatCannotBeUsedWhole) {
  std::string lines;
  for (int i = 0; i < 500; ++i) lines += "d" + std::to_string(i) + ".c|init();|Driver " + std::to_string(i) + "|\n";
  Start("SX28AC", lines);
  EXPECT_EQ(w.s.driverlist.items.size(), 101u);
  ASSERT_EQ(dialogs.log.size(), 1u);
  EXPECT_NE(dialogs.log[0].find("only the first 101"), std::string::npos) << dialogs.log[0];
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 131 + 7) & 0xFF);
  w = SxWizard();
  Start("SX28AC", binary);
  w.s.driverlist.states.assign(w.s.driverlist.items.size(), 1);
  w.NotebookPageChanged("I/O Pins");
  for (const tools::TSxPinRow& row : w.s.pins.Rows()) EXPECT_LE(row.identifiers.size(), 150u);
  for (int section = 1; section <= 3; ++section) w.PageCode(section, "Drivers");
}

// A part the database lacks keeps the lists of the part before it.
TEST_F(SxWizardTest, UnknownPartChangesNothing) {
  Start();
  const std::vector<std::string> pins = w.s.pins.Names(), osc = w.s.osc.items;
  w.s.NP_DEVICE.items.push_back("SX99ZZ");
  w.s.NP_DEVICE.index = int(w.s.NP_DEVICE.items.size()) - 1;
  w.update_general_page();
  EXPECT_EQ(w.s.pins.Names(), pins);
  EXPECT_EQ(w.s.osc.items, osc);
  EXPECT_EQ(w.s.part.Name(), "SX28AC");
}

TEST_F(SxWizardTest, GoldenFiles) {
  {
    SCOPED_TRACE("SX28AC defaults, no page visited");
    Start();
    ExpectGolden("sx28ac_defaults");
  }
  {
    SCOPED_TRACE("TX as the transmit pin's first identifier");
    w = SxWizard();
    Start();
    w.NotebookPageChanged("I/O Pins");
    w.s.pins.Rows()[size_t(w.s.pins.Find("C6"))].identifiers = "TX,(RS232_XMIT)";
    w.s.pins.Rows()[size_t(w.s.pins.Find("C7"))].pullUp = true;
    ExpectGolden("sx28ac_tx");
  }
  {
    SCOPED_TRACE("One ISR for B0 and B3");
    w = SxWizard();
    Start();
    w.s.intrb.checked = true;
    w.s.intrbn[0].on.checked = w.s.intrbn[3].on.checked = w.s.intrbn[3].fallingEdge.checked = true;
    w.s.intrtcc.checked = true;
    ExpectGolden("sx28ac_one_isr");
  }
  {
    SCOPED_TRACE("SX18AC: no Timer 1, internal oscillator, watchdog");
    w = SxWizard();
    Start("SX18AC");
    w.s.osc.index = 6;
    w.oscClick();
    w.s.wdt.index = 4;
    w.s.delaywdt.checked = w.s.enable16.checked = true;
    w.s.NP_RS232.checked = false;
    w.s.NP_I2C.checked = true;
    w.NotebookPageChanged("Timers");
    ExpectGolden("sx18ac_no_timer1");
  }
  {
    SCOPED_TRACE("SX52BD: Timer 1 PWM, Timer 2 capture, their interrupts");
    w = SxWizard();
    Start("SX52BD", "lcd.c|lcd_init();|LCD display|1D0LCD_E,\n");
    w.s.driverlist.states = {1};
    w.s.timer1.mode.index = 1;
    w.s.timer2.mode.index = 2;
    w.s.timer2.output.checked = true;
    w.s.intt1.checked = w.s.intt2capt.checked = true;
    w.NotebookPageChanged("Other");
    w.NotebookPageChanged("I/O Pins");
    w.s.pins.Rows()[size_t(w.s.pins.Find("E7"))].ioType = tools::kSxNotUsed;
    w.s.pins.Rows()[size_t(w.s.pins.Find("D1"))].ioType = tools::kSxInOut;
    ExpectGolden("sx52bd_timers");
  }
}

TEST_F(SxWizardTest, FileNames) {
  const struct {
    const char *chosen, *main, *header;
  } cases[] = {{"/p/main", "/p/main.c", "/p/main.h"},
               {"/p/a.b/main.c", "/p/a.b/main.c", "/p/a.b/main.h"},
               {"/p/a.b/main", "/p/a.b/main.c", "/p/a.b/main.h"},
               {"/p/my.prog.c", "/p/my.prog.c", "/p/my.prog.h"}};
  for (const auto& c : cases) {
    EXPECT_EQ(tools::SxMainFileName(c.chosen), c.main);
    EXPECT_EQ(tools::SxHeaderFileName(c.main), c.header);
  }
  std::string out;
  tools::WriteTextLines(out, "a\r\nb");
  tools::WriteTextLines(out, "");
  tools::WriteTextLines(out, "\r\n");
  EXPECT_EQ(out, "a\r\nb\r\n\r\n");
}

// A file that cannot be written: the message names it, and the files that
// were there stay as they were.
TEST_F(SxWizardTest, FailedWriteKeepsTheOldFiles) {
  Start();
  const std::string main = dir.Write("old/main.c", "old"), header = dir.Write("old/main.h", "old h");
  for (const plat::FileStep step : {plat::FileStep::CreateTemporary, plat::FileStep::Rename}) {
    plat::SetFileFaultHook([step](plat::FileStep s) { return s == step ? EACCES : 0; });
    std::string error;
    EXPECT_FALSE(tools::WriteSxProjectFiles(w, main, header, error));
    plat::SetFileFaultHook({});
    EXPECT_NE(error.find(main), std::string::npos) << error;
    EXPECT_EQ(ReadFile(main), "old");
    EXPECT_EQ(ReadFile(header), "old h");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "old"), {}), 2) << "no temporary file left";
}

// The project of the defaults with TX as the transmit pin, given to Vixc:
// as it stands it needs the SX compiler, which the suite does not have.
// Its lines that name no SX built-in (#use delay, #fuses, #use rs232, the
// pin names, #use fast_io, setup_counters) compiled for the 16C55 (ports
// A, B and C at the SX28AC's addresses) send the program's character on
// TX at 9600 baud in gpsim.
TEST_F(SxWizardTest, ProjectCompiledByVixc) {
  Start();
  w.NotebookPageChanged("I/O Pins");
  w.s.pins.Rows()[size_t(w.s.pins.Find("C6"))].identifiers = "TX,(RS232_XMIT)";
  const std::string folder = dir.MakeDir("project");
  const std::string main = folder + "/main.c", header = folder + "/main.h";
  std::string error;
  ASSERT_TRUE(tools::WriteSxProjectFiles(w, main, header, error)) << error;
  const std::string devices = "I=" SUITE_ROOT_DIR "/Devices";
  EXPECT_NE(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", "+FS", devices, main}, folder + "/out"), 0);
  EXPECT_NE(ReadFile(folder + "/out").find("quist.so not found"), std::string::npos) << ReadFile(folder + "/out");

  // The SX built-ins: set_mode_x and read_comp (the other pages add none here).
  std::string source = std::regex_replace(ReadFile(main), std::regex("   (set_mode_[A-E]|read_comp)\\(.*\\);\r\n"), "");
  source.replace(source.find("\r\n}"), 3, "\r\n   putchar('S');\r\n   while(TRUE);\r\n}");
  std::string head = ReadFile(header);
  head.replace(head.find("<SX28AC.h>"), 10, "<16C55.h>");
  std::ofstream(main, std::ios::binary) << source;
  std::ofstream(header, std::ios::binary) << head;
  ASSERT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", "+FB", devices, main}, folder + "/out"), 0)
      << ReadFile(folder + "/main.err") << head << source;
  std::string hex = ReadFile(folder + "/main.hex");
  pic12::ProgramWords words;
  ASSERT_TRUE(pic12::ReadInhx8m(hex, words, error)) << error;
  const pic12::Part& part = *pic12::FindPart("16C55");
  words.erase(0xFFF);
  pic12::UartFormat format;
  format.bitCycles = 20000000.0 / 4 / 9600;
  const auto frames = pic12::DecodeUart(pic12::GpsimRegisterWrites(part, words, 7, 12000), 6, format);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data, uint32_t('S'));
}

}  // namespace
