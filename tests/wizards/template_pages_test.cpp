// The template-driven pages: CAN bus (both variants), LCD, MODBUS and the
// bootloader. Page states give tags with their arguments in order; the
// bit rate against the formula in double; device comments; settings; and
// the installed templates merged through the reader.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ini_file.h"
#include "run_tool.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "twiz_bootloader_page.h"
#include "twiz_can_pages.h"
#include "twiz_lcd_modbus_pages.h"

namespace {

using namespace wiz;

// Tags as "name(pattern=value,...)", in the order added.
std::vector<std::string> TagsOf(TwizOpsPage& page) {
  // The template file starts empty, with nothing loaded, so the list holds just what this one
  // GenerateCode call adds. A test can call TagsOf again after changing the page and get a fresh
  // list.
  TwizTemplateFile t;
  page.GenerateCode(t);
  std::vector<std::string> out;
  for (const Ttag& tag : t.Tags()) {
    std::string text = tag.name;
    // A tag without arguments is shown by its name alone. One argument whose pattern and value are
    // both empty still gets its brackets, which is where the "(=)" of the bootloader tests comes
    // from.
    if (!tag.args.empty()) {
      text += "(";
      for (size_t i = 0; i < tag.args.size(); ++i)
        text += (i ? "," : "") + tag.args[i].pattern + "=" + tag.args[i].value;
      text += ")";
    }
    out.push_back(text);
  }
  return out;
}

using Tags = std::vector<std::string>;

// Ticks nine options by writing the fields directly, so none of the enabling rules is consulted.
// Buffer counts and filter lists keep their values, and callers set those they need afterwards.
template <typename Int>
void CheckEverything(Int& page) {
  page.UseRcvInt = page.UseSoftRcvBuffer = page.UseTransMitInt = page.UseSWTranBuffer = true;
  page.UseWakeInt = page.InvalidMsgReq = page.ErrorInt = page.useHardwareFilter = page.UseSWFilter = true;
}

TEST(CanPages, NothingWithoutUseCanBusWhateverElseIsChecked) {
  TPic18Gen gen18(1);
  TPic18Int int18(2);
  TPic16Gen gen16(3);
  TPic16Int int16(4);
  // Linking passes on the state of Use CAN Bus at that moment. It is still off here, so the
  // interrupts pages become disabled, whereas a page that was never linked generates its tags by
  // itself, as the tests further down rely on.
  gen18.LinkInterruptsPage(&int18);
  gen16.LinkInterruptsPage(&int16);
  for (TPic18Gen* g : std::initializer_list<TPic18Gen*>{&gen18, &gen16}) {
    g->CustomBaud = g->UseExtendedId = true;
    g->DeviceList.push_back({"Node", "0x12", WrapComment("c")});
  }
  CheckEverything(int18);
  CheckEverything(int16);
  EXPECT_FALSE(int18.Enabled) << "a linked interrupts page follows Use CAN Bus";
  for (TwizOpsPage* p : std::initializer_list<TwizOpsPage*>{&gen18, &int18, &gen16, &int16}) EXPECT_EQ(TagsOf(*p), Tags{});
  gen18.UseCanBus = true;
  // With the pages already linked, the handler is called after the field is set, as a click on the
  // box would do, and the interrupts page follows. The merge test takes the other order: field
  // first, then link.
  gen18.UseCanBusExecuted();
  EXPECT_TRUE(int18.Enabled);
  EXPECT_FALSE(TagsOf(int18).empty());
}

TEST(CanPages, Pic18OptionsWithCustomBaudAndDevices) {
  TPic18Gen g(1);
  g.UseCanBus = g.CustomBaud = true;
  // The five numbers all differ, so a value written under the wrong tag shows up in the
  // comparison.
  g.BaudRateSpin = 7, g.PropSpin = 1, g.PhaseSegSpin = 2, g.PhaseSeg2Spin = 3, g.SyncJumpSpin = 4;
  g.SamplebusLineChk = true;
  // A device is listed as name, id, comment, but its tag numbers the comment $001, the name $002
  // and the id $003. An empty comment still produces its argument, as device B shows.
  g.DeviceList = {{"A", "1", "/**\r\n * a\r\n */"}, {"B", "0x7FF", ""}};
  EXPECT_EQ(TagsOf(g), (Tags{"Use CAN Bus", "Initialize CAN", "Use Extended ID($001=FALSE)", "Using Baud",
                             "Baud Rate Prescalar($001=7)", "Baud Rate Propagation Time($001=1)",
                             "Baud Rate Phase Segment 1($001=2)", "Baud Rate phase Segment 2($001=3)",
                             "Baud Rate Synch Jump Width($001=4)", "Baud Rate Sample($001=TRUE)",
                             "Baud Rate Phase Segment 2 Time Select($001=FALSE)", "Baud Rate Wake filter($001=TRUE)",
                             "New Device($001=/**\r\n * a\r\n */,$002=A,$003=1)", "New Device($001=,$002=B,$003=0x7FF)"}));
}

// The PIC16 page puts the whole bit timing into one tag, and the argument numbers do not follow
// the order in which they are added. PhaseSeg2Spin = 4 comes fourth but is $007, and SyncJumpSpin
// = 0 comes fifth but is $002. Both the order and the numbers are checked.
TEST(CanPages, Pic16BaudArgumentNumbering) {
  TPic16Gen g(1);
  g.UseCanBus = g.CustomBaud = g.UseExtendedId = true;
  g.BaudRateSpin = 1, g.PropSpin = 2, g.PhaseSegSpin = 3, g.PhaseSeg2Spin = 4, g.SyncJumpSpin = 0;
  g.PhaseSegChk = true, g.CANFilterChk = false;
  EXPECT_EQ(TagsOf(g), (Tags{"Use CAN Bus", "Initialize CAN", "Use Extended ID($001=TRUE)", "Use hardware Filter or baud",
                             "CAN_Use_Baud($001=1,$003=2,$004=3,$007=4,$002=0,$005=FALSE,$006=TRUE,$008=FALSE)"}));
}

TEST(CanPages, Pic18InterruptsBuffersAndFilters) {
  TPic18Int p(1);
  CheckEverything(p);
  p.NumrcvBuf = 4, p.TransBufferCnt = 2;
  // Filters left alone are written as 0, so one odd value in the last checked slot shows that
  // slots and register names stay in step.
  p.HardwareFilter[7] = "0x55";
  p.SoftwareFilterList = {"0X10", "0X20"};
  const Tags tags = TagsOf(p);
  const Tags head = {"Use Receive 0 Int", "Use Receive 1 Int", "Interrupts($001=int_canrx0)", "Interrupts($001=int_canrx1)",
                     "Use Receive Buffer Def($001=4)", "Use Receive Buffer", "Receive Int function",
                     "Use Transmit 0 Int", "Use Transmit 1 Int", "Use Transmit 2 Int", "Interrupts($001=int_cantx0)",
                     "Interrupts($001=int_cantx1)", "Interrupts($001=int_cantx2)", "Use Transmit Buffer Def($001=2)",
                     "Transmit Int Function", "Use Transmit Buffer", "Use Wake Up Int", "Interrupts($001=int_canwake)",
                     "Use IRX int", "Interrupts($001=int_canirx)", "Use Error int", "Interrupts($001=int_canerr)",
                     "Use Hardware filter", "can_set_id($001=RX0MASK,$002=0)"};
  // The head already ends with the tag of filter 0, so filter n sits at head.size() + n - 1 and
  // filter 7 at + 6. Two software filter tags follow, which makes at least nine more. This has to
  // be an ASSERT because the lines below index into the list.
  ASSERT_GE(tags.size(), head.size() + 9);
  EXPECT_EQ(Tags(tags.begin(), tags.begin() + long(head.size())), head);
  EXPECT_EQ(tags[head.size() + 6], "can_set_id($001=RX1Filter5,$002=0x55)");
  // The software filters travel as a count in $001 and as one comma-joined text in $000.
  EXPECT_EQ(Tags(tags.end() - 2, tags.end()),
            (Tags{"Use Software Filter", "Use Software Filter Def($001=2,$000=0X10,0X20)"}));
}

TEST(CanPages, Pic16InterruptsOnlyWhenOneApplies) {
  TPic16Int p(1);
  p.useHardwareFilter = true;
  Tags tags = TagsOf(p);
  EXPECT_EQ(tags.front(), "Use hardware Filter or baud") << "no interrupt chosen: no Using Interrupts";
  EXPECT_EQ(tags.back(), "can_set_id($001=RX1FILTER5,$002=0)");
  // A hardware filter alone needed no interrupt tags. The wake interrupt does, and it brings in
  // both the enable tag and the general interrupt tags.
  p.useHardwareFilter = false;
  p.UseWakeInt = true;
  p.UseSWFilter = true;
  p.SoftwareFilterList = {"A"};
  EXPECT_EQ(TagsOf(p), (Tags{"Use Wake Int", "Enable CAN Interrupts($001=CAN_WAKE_INT)", "Using Interrupts",
                             "Enable Interrupts", "Software Filter IDs($001=1,$000=A)", "Software Filter Function",
                             "Software Filter Variables", "Software Filter Function Call"}));
  // The filter control is disabled here, yet the tags above were generated. GenerateCode follows
  // the UseSWFilter field and not SWFilterEnabled, so the enabling rules guard only the controls.
  EXPECT_FALSE(p.SWFilterEnabled());
  p.UseRcvInt = true;
  EXPECT_TRUE(p.SWFilterEnabled()) << "the PIC16 page ties the software filter to the receive interrupt";
}

// The controls unlock in a chain: the receive interrupt enables the software buffer, and the
// buffer enables its count and the software filter. On the PIC16 page the receive interrupt alone
// is enough for the filter.
TEST(CanPages, EnablingRulesOfTheInterruptsPage) {
  TPic18Int p(1);
  EXPECT_FALSE(p.SoftRcvBufferEnabled());
  p.UseRcvInt = true;
  EXPECT_TRUE(p.SoftRcvBufferEnabled());
  EXPECT_FALSE(p.RcvCountEnabled());
  EXPECT_FALSE(p.SWFilterEnabled());
  p.UseSoftRcvBuffer = true;
  EXPECT_TRUE(p.RcvCountEnabled());
  EXPECT_TRUE(p.SWFilterEnabled());
  p.SetNewSwFilter("abc");
  EXPECT_EQ(p.NewSwFilter, "ABC");
  EXPECT_FALSE(p.AddFilterEnabled()) << "the list follows Use Software Filter";
  p.UseSWFilter = true;
  p.AddFilter();
  // The test selects the new entry itself before asking whether Remove is enabled.
  p.SelectedFilter = 0;
  EXPECT_TRUE(p.RemoveFilterEnabled());
  // All the option fields are still set at this point, so disabling the page is what turns the
  // controls off. It overrides every rule tested above.
  p.EnablePage(false);
  EXPECT_FALSE(p.RemoveFilterEnabled());
  EXPECT_FALSE(p.SoftRcvBufferEnabled());
}

TEST(CanBitRate, EdgeCasesAndTheWarning) {
  testsupport::ScriptedDialogs dialogs;
  TPic18Gen g(1);
  g.Info.SetClock(20000000);
  // By the formula of the sweep below, 125000 at 20 MHz means a bit of 8 us, so the default
  // settings make (prescale + 1) * (prop + ph1 + ph2 + 4) equal to 80.
  EXPECT_EQ(g.BaudRateText(), "125000");
  // A clock of zero must give a rate of 0 and no warning.
  g.Info.SetClock(0);
  EXPECT_EQ(g.BaudRateText(), "0");
  g.SpinChanged();
  EXPECT_TRUE(dialogs.log.empty());
  g.Info.SetClock(20000000);
  // With all four at zero, the bit lasts 2 * 1 / 20 * 4 = 0.4 us, which is 2500000 bits per second
  // and above the limit of 1000000.
  g.BaudRateSpin = g.PropSpin = g.PhaseSegSpin = g.PhaseSeg2Spin = 0;
  EXPECT_EQ(g.BaudRateText(), "2500000");
  g.SpinChanged();
  // The whole log is compared, so the warning must come exactly once, from SpinChanged, and
  // reading BaudRateText must not raise one.
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"PIC Wizard: Baud rate exceeds 1000000"});
}

TEST(CanBitRate, SweepAgreesWithTheFormulaInDouble) {
  for (double clock : {4e6, 8e6, 10e6, 20e6, 40e6, 32768.0})
    for (int pre = 0; pre < 64; pre += 7)
      for (int prop = 0; prop < 8; prop += 3)
        for (int ph1 = 0; ph1 < 8; ph1 += 2)
          for (int ph2 = 0; ph2 < 8; ph2 += 5) {
            // Dividing by the clock in MHz gives microseconds, and the last 1e6 turns them into
            // seconds. The 4 added to the three segments keeps the time above zero when all of
            // them are 0.
            const double t = 2.0 * (pre + 1) / (clock / 1e6) * (prop + ph1 + ph2 + 4) / 1e6;
            const float got = CanBitRate(float(clock), pre, prop, ph1, ph2);
            // The tolerance is relative to the expected rate. 4e-7 is a little over three times
            // the relative spacing of float values, which leaves room for rounding in single
            // precision but not for a wrong term.
            EXPECT_NEAR(got, 1 / t, 1 / t * 4e-7) << clock << " " << pre << " " << prop << " " << ph1 << " " << ph2;
          }
}

TEST(DeviceComment, WrapUnwrapAndAnEarlyEnd) {
  const std::string wrapped = WrapComment("first\r\nsecond\r\n");
  // The line break at the end of the text opens one more line holding only " * ". That line is
  // what lets UnwrapComment give the final break back, while "one" comes back without any.
  EXPECT_EQ(wrapped, "/**\r\n * first\r\n * second\r\n * \r\n */");
  EXPECT_EQ(UnwrapComment(wrapped), "first\r\nsecond\r\n");
  EXPECT_EQ(UnwrapComment(WrapComment("one")), "one");
  EXPECT_EQ(WrapComment("a */ b*/"), "/**\r\n * a * / b* /\r\n */");
}

TEST(CanDevices, AddEditRemoveThroughTheDialog) {
  TPic18Gen g(1);
  std::vector<std::string> captions;
  bool confirm = true;
  // This stands in for the dialog. It changes the name even when it then reports a cancel, so the
  // page must discard the edited device itself. An empty name tells an Add from an Edit.
  g.EditDevice = [&](TDevice& d) {
    captions.push_back(d.Name.empty() ? "Add" : "Edit");
    d.Name = "N" + std::to_string(captions.size());
    return confirm;
  };
  // This call must not reach the dialog at all, since the captions checked at the end hold only
  // the four later calls.
  g.Add();
  EXPECT_TRUE(g.DeviceList.empty()) << "Add waits for Use CAN Bus";
  g.UseCanBus = true;
  g.Add();
  confirm = false;
  g.Add();
  ASSERT_EQ(g.DeviceList.size(), 1u);
  g.SelectedDevice = 0;
  g.Edit();
  EXPECT_EQ(g.DeviceList[0].Name, "N1") << "cancelling keeps the device";
  confirm = true;
  g.Edit();
  // The number in the name counts dialog calls: N1 was added, N2 was a cancelled Add, N3 a
  // cancelled Edit, and N4 is this confirmed Edit.
  EXPECT_EQ(g.DeviceList[0].Name, "N4");
  EXPECT_EQ(g.DeviceItems[0], "N4") << "the list item follows the new name";
  EXPECT_EQ(captions, (std::vector<std::string>{"Add", "Add", "Edit", "Edit"}));
  // Removing the last device also disables Edit and Remove, although the test never clears
  // SelectedDevice.
  g.Remove();
  EXPECT_TRUE(g.DeviceList.empty());
  EXPECT_FALSE(g.EditRemoveEnabled());
}

TEST(SettingsValue, LinesRoundTripAsOneValue) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "v.ini");
  for (const std::string& text : std::vector<std::string>{"a\r\nb\nc\rd", "C:\\new\\real\\", "\\\n\\\\r\\", "x\\ty", WrapComment("one\r\ntwo")}) {
    ini.WriteString("s", "k", LinesToSettingsValue(text));
    EXPECT_EQ(SettingsValueToLines(ini.ReadString("s", "k")), text);
  }
  EXPECT_EQ(SettingsValueToLines("C:\\x\\y"), "C:\\x\\y") << "a value saved before with plain backslashes";
}

TEST(CanSettings, SaveLoadReplacesTheDevicesAndBoundsTheCount) {
  testsupport::TempDir dir;
  plat::IniFile ini(dir / "s.ini");
  TPic18Gen g(1);
  g.UseCanBus = g.DocAll = true;
  g.BaudRateSpin = 9;
  // The first name holds a space, a dollar sign, quotes and a byte outside ASCII, all of which
  // must come back from the settings file unchanged.
  g.DeviceList = {{"A $x \"q\" \xE9", "1", WrapComment("c")}, {"B", "2", ""}};
  g.SaveSettings(ini);
  EXPECT_EQ(ini.ReadString("pic18wiz", "Device-0_name", ""), "A $x \"q\" \xE9");
  TPic18Gen h(2);
  // The device already present must be gone after loading, since the settings replace the list and
  // do not add to it.
  h.DeviceList = {{"old", "", ""}};
  h.LoadSettings(ini);
  ASSERT_EQ(h.DeviceList.size(), 2u);
  EXPECT_EQ(h.DeviceList[0].Name, g.DeviceList[0].Name);
  EXPECT_EQ(h.DeviceList[0].Comment, g.DeviceList[0].Comment);
  EXPECT_EQ(h.BaudRateSpin, 9);
  EXPECT_TRUE(h.DocAll);
  // One count is below zero and the other does not fit in 32 bits, where it would be cut to 0. The
  // first must give no devices, and the second the two whose keys are still in the file. The
  // prescale must end at one of its limits, 0 or 63.
  for (long long count : {-5LL, 1LL << 40}) {
    ini.WriteInteger("pic18wiz", "DeviceCount", count);
    ini.WriteInteger("pic18wiz", "BaudRatePrescale", count);
    TPic18Gen k(3);
    k.LoadSettings(ini);
    EXPECT_EQ(k.DeviceList.size(), count < 0 ? 0u : 2u);
    EXPECT_TRUE(k.BaudRateSpin == 0 || k.BaudRateSpin == 63);
  }

  TPic18Int p(4);
  p.UseRcvInt = true;
  p.HardwareFilter[1] = "0x3";
  p.SoftwareFilterList = {"X", "Y"};
  p.SaveSettings(ini);
  TPic18Int q(4);
  q.LoadSettings(ini);
  EXPECT_TRUE(q.UseRcvInt);
  EXPECT_EQ(q.HardwareFilter[1], "0x3");
  EXPECT_EQ(q.SoftwareFilterList, p.SoftwareFilterList);
}

TEST(LcdPage, DefaultsPinsAndPartChanges) {
  TLCDWizOpts p(1);
  EXPECT_EQ(TagsOf(p), Tags{});
  p.UseLcdChkBox = true;
  // LCDType counts from 0 but the tag counts from 1, so the untouched 0 is written as 1 and the
  // later 1 as 2. Pins left at Default add no tag.
  EXPECT_EQ(TagsOf(p), (Tags{"USE_LCD", "LCD_TYPE($001=1)", "LCD_INITIALIZE"})) << "never filled counts as Default";
  const std::vector<std::string> pins1 = {"A0", "A1"}, pins2 = {"GP0", "GP1", "GP2"};
  kx::TChipRecord chip;
  chip.SetName("PIC16F877A");
  p.Info.SetPins(pins1);
  p.Info.SetChip(chip);
  // Pins and chip are both set before this call, which refills the pin lists from them and puts
  // Default in front.
  p.DeviceChanged();
  EXPECT_EQ(p.RSPin.items, (std::vector<std::string>{"Default", "A0", "A1"}));
  p.RSPin.index = 2;
  p.DeviceChanged();
  EXPECT_EQ(p.RSPin.index, 2) << "the same part keeps the choice";
  chip.SetName("PIC12F509");
  p.Info.SetPins(pins2);
  p.Info.SetChip(chip);
  p.DeviceChanged();
  EXPECT_EQ(p.RSPin.items, (std::vector<std::string>{"Default", "GP0", "GP1", "GP2"}));
  // Another part has other pins, so the old choice is dropped and the list returns to Default.
  // Keeping index 2 would have silently turned A1 into GP1.
  EXPECT_EQ(p.RSPin.index, 0);
  p.LCDEnableBox.index = 1;
  // An address is written as typed, spaces included, but one made only of spaces counts as empty
  // and adds no tag.
  p.LCDPortAddress = " 0x06 ";
  p.IRISAdd = "   ";
  p.LCDType = 1;
  p.IncludeExample = true;
  EXPECT_EQ(TagsOf(p), (Tags{"USE_LCD", "LCD_ENABLE_PIN($001=PIN_GP0)", "LCD_DATA_PORT($001= 0x06 )", "LCD_TYPE($001=2)",
                             "LCD_INITIALIZE", "LCD_EXAMPLE"}));
}

TEST(ModBusPage, MasterAndSlaveAddresses) {
  TModBusWiz p(1);
  p.UseModBus = true;
  p.ModType = 1;
  // Fields not filled in yet add no tags, so the size, baud and address lines are absent here.
  EXPECT_EQ(TagsOf(p), (Tags{"MODBUS_BUS($001=SERIAL)", "MODBUS_TYPE($001=SLAVE)", "MODBUS_INCLUDE", "MODBUS_INIT"}));
  p.Slaveadd = "9";
  p.MasterAdd = "3";
  p.RcvBufferSize = 64;
  p.SbaudRate = "19200";
  p.IncludeExample = true;
  EXPECT_EQ(TagsOf(p), (Tags{"MODBUS_BUS($001=SERIAL)", "MODBUS_TYPE($001=SLAVE)", "MODBUS_SERIAL_RX_BUFFER_SIZE($001=64)",
                             "MODBUS_SERIAL_BAUD($001=19200)", "MODBUS_OUR_ADDRESS($001=9)", "MODBUS_INCLUDE",
                             "MODBUS_INIT", "MODBUS_SLAVE_EXAMPLE"}));
  // Switching to master keeps the slave address in its field but no longer writes it, and the
  // remote address takes its place. The slave list above likewise ignored MasterAdd.
  p.ModType = 0;
  const Tags master = TagsOf(p);
  EXPECT_EQ(std::count(master.begin(), master.end(), "MODBUS_OUR_ADDRESS($001=9)"), 0);
  EXPECT_EQ(std::count(master.begin(), master.end(), "MODBUS_REMOTE_ADDRESS($001=3)"), 1);
  EXPECT_EQ(master.back(), "MODBUS_MASTER_EXAMPLE");
  EXPECT_TRUE(p.MasterAddEnabled());
  EXPECT_FALSE(p.SlaveAddEnabled());
}

TEST(BootloaderPage, FlagsLabelsAndTags) {
  // The page writes its result into these two variables of the caller. They start at 7, a value
  // the page does not use here, so a 0 found afterwards proves that it was written.
  int use = 7, atEnd = 7;
  TBootLoaderWiz p(1, use, atEnd);
  p.DeviceChanged();
  EXPECT_EQ(use, 0);
  EXPECT_TRUE(p.BootLdrRdBtn1) << "the first change without a bootloader checks Start of Memory";
  EXPECT_FALSE(p.PictureVisible);
  EXPECT_EQ(TagsOf(p), Tags{});
  p.BootLdrCkBox1 = true;
  // Setting the box in code does not run its handler, so each change of a field in this test is
  // followed by the matching Click call, which updates the flags, labels and bar.
  p.BootLdrCkBox1Click();
  EXPECT_EQ(use, 1);
  EXPECT_EQ(atEnd, 0);
  EXPECT_TRUE(p.BootLdrLbl1.visible && p.BootLdrLbl1.bold);
  EXPECT_EQ(TagsOf(p), (Tags{"USE_BOOTLOADER(=)", "BEFORE_BOOTLOADER(=)", "LOAD_PROGRAM_START(=)"}));
  // The two radio buttons are separate fields here, so the test clears one and sets the other by
  // hand.
  p.BootLdrRdBtn1 = false, p.BootLdrRdBtn2 = true;
  p.BootLdrCkRdGrp1Click();
  EXPECT_EQ(atEnd, 1);
  EXPECT_EQ(p.BarPosition, 80);
  EXPECT_EQ(p.BootLdrLbl2.text, "Bootloader");
  EXPECT_TRUE(p.BootLdrLbl2.bold);
  EXPECT_EQ(TagsOf(p), (Tags{"USE_BOOTLOADER(=)", "LOAD_PROGRAM_END(=)"}));
  p.BootLdrCkBox1 = false;
  p.BootLdrCkBox1Click();
  EXPECT_EQ(use, 0);
  EXPECT_FALSE(p.BootLdrLbl1.visible || p.BootLdrLbl2.visible);
}

}  // namespace

namespace {

// Each installed template merged with a page that adds every tag it can,
// against a golden source read by hand; no placeholder is left.
class TemplateMerge : public ::testing::Test {
 protected:
  std::string Merged(const char* templateFile, std::initializer_list<TwizOpsPage*> pages) {
    TwizTemplateFile t;
    std::string error;
    EXPECT_TRUE(t.LoadFromFile(SUITE_ROOT_DIR "/templates/" + std::string(templateFile), error)) << error;
    // Pages add their tags in the order given, so callers pass the general page before its
    // interrupts page.
    for (TwizOpsPage* page : pages) page->GenerateCode(t);
    std::string source = "#include <main.h>\r\n\r\nvoid main()\r\n{\r\n   // TODO: USER CODE!!\r\n}\r\n";
    t.MergeIntoSource(source, kMergeMain | kMergeBlocks);
    // Template arguments are written as $001, $002 and so on, so any "$0" left in the result is an
    // argument that got no value. EXPECT is used since ASSERT cannot appear in a function that
    // returns a value.
    EXPECT_EQ(source.find("$0"), std::string::npos) << source;
    return source;
  }
  void ExpectGolden(const std::string& text, const char* name) {
    const std::string path = SUITE_SOURCE_DIR "/tests/wizards/golden/templates/" + std::string(name);
    EXPECT_EQ(text, testsupport::ReadFile(path)) << "golden " << path;
  }
};

TEST_F(TemplateMerge, CanBothVariants) {
  TPic18Gen gen18(1);
  TPic18Int int18(2);
  gen18.UseCanBus = gen18.CustomBaud = true;
  gen18.DeviceList = {{"MOTOR", "0x120", WrapComment("motor node")}};
  CheckEverything(int18);
  int18.NumrcvBuf = 4, int18.TransBufferCnt = 2;
  int18.SoftwareFilterList = {"0x120", "0x121"};
  // Use CAN Bus is already set, so linking leaves the interrupts page enabled and both pages
  // contribute to the merge.
  gen18.LinkInterruptsPage(&int18);
  ExpectGolden(Merged("CAN_BUS_18.iac", {&gen18, &int18}), "can18.c");
  TPic16Gen gen16(3);
  TPic16Int int16(4);
  gen16.UseCanBus = gen16.CustomBaud = true;
  gen16.DeviceList = gen18.DeviceList;
  CheckEverything(int16);
  int16.SoftwareFilterList = {"0x120"};
  gen16.LinkInterruptsPage(&int16);
  ExpectGolden(Merged("CAN_BUS_16.iac", {&gen16, &int16}), "can16.c");
}

TEST_F(TemplateMerge, LcdAndModBus) {
  TLCDWizOpts lcd(1);
  lcd.UseLcdChkBox = lcd.IncludeExample = true;
  // The list and its chosen index are set directly, without a part change to fill them. Index 1 is
  // the first real pin after Default.
  lcd.LCDEnableBox = {{"Default", "B0"}, 1};
  lcd.RSPin = {{"Default", "B1"}, 1};
  lcd.RWPin = {{"Default", "B2"}, 1};
  lcd.LCDPortAddress = "0x08";
  lcd.IRISAdd = "0x88";
  lcd.LCDType = 1;
  ExpectGolden(Merged("LCDwizard.iac", {&lcd}), "lcd.c");
  TModBusWiz modbus(2);
  modbus.UseModBus = modbus.UseExtendedInt = modbus.IncludeExample = true;
  modbus.ModType = 1;
  modbus.RcvBufferSize = 64;
  modbus.RevPin = {{"Default", "C7"}, 1};
  modbus.XMITpin = {{"Default", "C6"}, 1};
  modbus.SbaudRate = "9600";
  modbus.Slaveadd = "0x0A";
  ExpectGolden(Merged("modbus_wizard.iac", {&modbus}), "modbus_slave.c");
}

TEST_F(TemplateMerge, BootloaderAtStartAndAtEndWithTheirHeaders) {
  int use = 0, atEnd = 0;
  TBootLoaderWiz p(1, use, atEnd);
  p.BootLdrCkBox1 = p.BootLdrRdBtn1 = true;
  p.BootLdrCkBox1Click();
  const std::string start = Merged("BootLoaderWiz.iac", {&p});
  EXPECT_NE(start.find("//USE_BOOTLOADER\r\n"), std::string::npos);
  ExpectGolden(start, "bootloader_start.c");
  p.BootLdrRdBtn1 = false, p.BootLdrRdBtn2 = true;
  p.BootLdrCkRdGrp1Click();
  // The same page is reused, but Merged loads a new template each time, so no tags of the start
  // variant carry over.
  ExpectGolden(Merged("BootLoaderWiz.iac", {&p}), "bootloader_end.c");
  TwizTemplateFile t;
  std::string error;
  ASSERT_TRUE(t.LoadFromFile(SUITE_ROOT_DIR "/templates/BootLoaderWiz.iac", error));
  std::string header;
  // The header text comes from the template alone, without any page adding tags. The argument is
  // false for a loader at the start of memory and true for one at the end.
  WriteTextLines(header, t.BootloaderHeaderText(false));
  ExpectGolden(header, "bootloader_start.h");
  header.clear();
  WriteTextLines(header, t.BootloaderHeaderText(true));
  ExpectGolden(header, "bootloader_end.h");
}

// A 12-bit program built from the bootloader header and merged source for
// the start of memory compiles and starts after the loader's area.
TEST_F(TemplateMerge, BootloaderAtStartCompilesForA12BitPart) {
  testsupport::TempDir dir;
  int use = 0, atEnd = 0;
  TBootLoaderWiz p(1, use, atEnd);
  p.BootLdrCkBox1 = p.BootLdrRdBtn1 = true;
  p.BootLdrCkBox1Click();
  TwizTemplateFile t;
  std::string error, header;
  ASSERT_TRUE(t.LoadFromFile(SUITE_ROOT_DIR "/templates/BootLoaderWiz.iac", error));
  WriteTextLines(header, t.BootloaderHeaderText(false));
  dir.Write("main_bootloader.h", header);
  dir.Write("main.h", "#include <12F509.h>\r\n#fuses NOWDT, INTRC, NOMCLR\r\n");
  // Merged loads a template of its own; the one above serves only for the header text.
  std::string source = Merged("BootLoaderWiz.iac", {&p});
  // The 17 characters are exactly the text "#include <main.h>". The loader header goes in after
  // main.h, which brings in the device header. If the text were not found, replace would throw and
  // the test would fail.
  source.replace(source.find("#include <main.h>"), 17, "#include \"main.h\"\r\n#include \"main_bootloader.h\"");
  // The 20 characters cover the whole marker, so the new code is not left behind its comment
  // signs. The endless loop gives the program something to run.
  source.replace(source.find("// TODO: USER CODE!!"), 20, "int8 x = 5; while (1) x++;");
  const std::string path = dir.Write("main.c", source);
  EXPECT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", "+CC", "+FB", "I=" SUITE_ROOT_DIR "/Devices", path}, dir / "out"), 0)
      << testsupport::ReadFile(dir / "main.err");
  // The listing is needed for both checks below, so a failed disassembly ends the test here.
  ASSERT_EQ(testsupport::RunCaptured({"gpdasm", "-p", "p12f509", dir / "main.hex"}, dir / "dis"), 0);
  const std::string listing = testsupport::ReadFile(dir / "dis");
  // rfind with position 0 matches only at the very start of the listing. Its first address must be
  // 080, so the program begins at 0x080 and the 128 words from 0x000 to 0x07F stay free for the
  // loader.
  EXPECT_EQ(listing.rfind("000:", 0), std::string::npos) << "nothing in the loader's area:\n" << listing;
  EXPECT_EQ(listing.rfind("080:", 0), 0u) << listing;
}

}  // namespace
