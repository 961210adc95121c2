// Section generators of the General, Interrupts, Drivers and Header Files
// pages on hand-made states.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "teskwiz_core.h"

namespace {

using wiztest::FixtureFuse;

// Fills wizard states by hand, runs the section generators on them and compares the C text they
// return, down to spaces and line ends. UsePart puts a made-up part into the state and builds its
// fuse list with the default choices, so fuse descriptions are loaded before it and a different
// fuse choice is made after it. The generator's second argument picks the section, and a page with
// nothing for that section returns an empty string.
void UsePart(wiz::WizardState& s, uint8_t family, const std::vector<FixtureFuse>& fuses) {
  wiztest::FixturePart p = wiztest::MakePart("PICX", family, fuses);
  s.CurrentChip = p.chip;
  s.pool = p.pool;
  s.general.OtherFusesFrame1.BuildForPart(p.chip, p.pool, s.fuseDescriptions);
  s.general.OtherFusesFrame1.SelectDefaults(p.chip, p.pool);
}

TEST(GeneralSection, FuseLinesInBothForms) {
  // These lengths sit at the edge of a 22-character name column: 21 letters get one space, 22 get
  // none, and NOWDT gets 17. A fuse without a description ends there, with no tab or comment.
  const std::string twentyOne(21, 'F'), twentyTwo(22, 'G');
  struct Case {
    const char* name;
    uint8_t family;
    bool nowdt;
    int wdtChoice;
    bool perLine;
    std::vector<FixtureFuse> fuses;
    std::string expected;
  } cases[] = {
      {"12-bit, NOWDT, one line", 0, true, 0, false, {{"PROTECT", 8, 0}, {"NOPROTECT", 8, 8}},
       "#FUSES NOWDT, NOPROTECT\r\n\r\n#use delay(clock=4000000)\r\n"},
      {"12-bit, WDT", 0, false, 0, false, {}, "#FUSES WDT\r\n\r\n#use delay(clock=4000000)\r\n"},
      {"PIC18, WDT8", 3, false, 3, false, {}, "#FUSES WDT, WDT8\r\n\r\n#use delay(clock=4000000)\r\n"},
      {"PIC18, NOWDT", 3, true, 3, false, {}, "#FUSES NOWDT, WDT128\r\n\r\n#use delay(clock=4000000)\r\n"},
      {"XINST chosen, one line", 3, true, 0, false,
       {{"NOXINST", 0xC0, 0}, {"XINST", 0xC0, 0xC0}, {"XINST2", 0xC0, 0x40}},
       "#FUSES NOWDT, WDT128, NOXINST\r\n\r\n#use delay(clock=4000000)\r\n"},
      {"per line, padding at 21 and 22", 1, true, 0, true,
       {{twentyOne.c_str(), 1, 1}, {twentyTwo.c_str(), 2, 2}, {"PROTECT", 8, 0}, {"NOPROTECT", 8, 8}},
       "\r\n#FUSES NOWDT" + std::string(17, ' ') + "\t//No watchdog\r\n#FUSES " + twentyOne + " \r\n#FUSES " +
           twentyTwo + "\r\n#FUSES NOPROTECT" + std::string(13, ' ') +
           "\t//Not protected\r\n\t//Second line\r\n\r\n"
           "#use delay(clock=4000000)\r\n"},
  };
  // A PIC18 with the watchdog on turns choice 3 into WDT8, which is 2 to the power 3. With the
  // watchdog off the expected fuse is WDT128, whether the choice is 0 or 3.
  for (const Case& c : cases) {
    wiz::WizardState s;
    // NOPROTECT is described twice on purpose: the second text becomes a comment line of its own
    // below the fuse.
    s.fuseDescriptions.LoadText("NOWDT No watchdog\r\nNOPROTECT Not protected\r\nNOPROTECT Second line\r\n");
    UsePart(s, c.family, c.fuses);
    // This has to follow UsePart, which rebuilds the fuse list and selects its defaults.
    if (std::string(c.name).starts_with("XINST")) s.general.OtherFusesFrame1.SetSelected(0, 1);
    s.general.np_clock = 4000000;
    s.timers.nowdt.checked = c.nowdt;
    s.timers.wdtsbox.index = c.wdtChoice;
    s.general.Fuses_Display.checked = c.perLine;
    EXPECT_EQ(wiz::GenerateGeneralSection(s, 1), c.expected) << c.name;
    EXPECT_EQ(wiz::GenerateGeneralSection(s, 2), "") << c.name;
  }
}

TEST(GeneralSection, DeviceLinesNoFuseLimitAndDelay) {
  wiz::WizardState s;
  std::vector<FixtureFuse> fuses;
  std::vector<std::string> names;
  for (int i = 0; i < 35; ++i) names.push_back("F" + std::to_string(i));
  // Each fuse gets a bit of its own, so none is an alternative to another: number 34 is bit 2 of
  // word 3. The entries point into the strings of names, which is why that vector is complete
  // before this loop starts; growing it later would leave the pointers dangling.
  for (int i = 0; i < 35; ++i) fuses.push_back({names[size_t(i)].c_str(), uint16_t(1 << (i % 16)), uint16_t(1 << (i % 16)), uint8_t(1 + i / 16)});
  UsePart(s, 3, fuses);
  s.general.enable16.checked = s.general.enableicd.checked = s.general.delaywdt.checked = true;
  // A box that is checked but disabled must not produce its line; the expected start has no third
  // device line.
  s.general.enableicd.enabled = false;
  s.analog.adc_pinsrb.items = {"A0"};
  s.analog.adcbits = {{"Units: 0-255", "Units: 0-1023", "Units: 0-65472"}, 1, true};
  s.analog.AdcResolutionBits = 10;
  s.general.np_clock = 20000000;
  const std::string text = wiz::GenerateGeneralSection(s, 1);
  EXPECT_TRUE(text.starts_with("#device *=16\r\n#device adc=10\r\n\r\n#FUSES NOWDT")) << text;
  EXPECT_NE(text.find("#FUSES F34"), std::string::npos) << "no limit of 30 fuses";
  EXPECT_TRUE(text.ends_with("\r\n#use delay(clock=20000000,RESTART_WDT)\r\n"));
  // Choice 1 gave the part's own 10 bits, while the third choice is written as 16.
  s.analog.adcbits.index = 2;
  EXPECT_NE(wiz::GenerateGeneralSection(s, 1).find("#device adc=16\r\n"), std::string::npos);
  s.analog.adc_pinsrb.items.clear();
  EXPECT_EQ(wiz::GenerateGeneralSection(s, 1).find("#device adc"), std::string::npos) << "no ADC, no line";
}

TEST(ListPages, InterruptsDriversAndHeaderFiles) {
  wiz::WizardState s;
  s.interrupts.InterruptNames = {"TIMER0", "rda", "EXT"};
  s.interrupts.intchecklist = {{"a", "b", "c"}, {0, 0, 0}};
  EXPECT_EQ(wiz::GenerateInterruptsSection(s, 2) + wiz::GenerateInterruptsSection(s, 3), "");
  // Handlers keep the spelling of the name, as in rda_isr, but the enable lines use capitals, as
  // in INT_RDA. GLOBAL follows once after the last of them, and with nothing checked it is left
  // out too.
  s.interrupts.intchecklist.states = {1, 1, 0};
  EXPECT_EQ(wiz::GenerateInterruptsSection(s, 2),
            "#int_TIMER0\r\nvoid  TIMER0_isr(void) \r\n{\r\n\r\n}\r\n\r\n#int_rda\r\nvoid  rda_isr(void) \r\n{\r\n\r\n}\r\n\r\n");
  EXPECT_EQ(wiz::GenerateInterruptsSection(s, 3),
            "   enable_interrupts(INT_TIMER0);\r\n   enable_interrupts(INT_RDA);\r\n   enable_interrupts(GLOBAL);\r\n");
  EXPECT_EQ(wiz::GenerateInterruptsSection(s, 1), "");
  // Option 1 moves the opening brace up to the function's line.
  s.general.functiongenoptions = 1;
  EXPECT_TRUE(wiz::GenerateInterruptsSection(s, 2).starts_with("#int_TIMER0\r\nvoid  TIMER0_isr(void) {\r\n\r\n}"));

  std::string message;
  // The middle record has no menu text, so the list shows two items for three records. Checking
  // the second item must therefore reach b.c and not hidden.c.
  s.DriverTable_ = wiz::ParseDriverTable("a.c|a_init();|A|\r\nhidden.c|h();\r\nb.c|b_init();|B|\r\n", message);
  s.drivers.driverlist = {s.DriverTable_.ItemTexts(), {0, 1}};
  EXPECT_EQ(wiz::GenerateDriversSection(s, 2), "#include <b.c>\r\n") << "item 1 is record 2";
  EXPECT_EQ(wiz::GenerateDriversSection(s, 3), "   b_init();\r\n");
  EXPECT_EQ(wiz::GenerateDriversSection(s, 1), "");

  for (auto& box : s.headers.boxes) box.checked = true;
  EXPECT_EQ(wiz::GenerateHeaderFilesSection(s, 2),
            "  #include <assert.h>\r\n  #include <ctype.h>\r\n  #include <errno.h>\r\n  #include <float.h>\r\n"
            "  #include <limits.h>\r\n  #include <locale.h>\r\n  #include <math.h>\r\n  #include <s7600.h>\r\n"
            "  #include <setjmp.h>\r\n  #include <stdio.h>\r\n  #include <stddef.h>\r\n  #include <stdlib.h>\r\n"
            "  #include <stdlibm.h>\r\n  #include <string.h>\r\n  #ZERO_RAM\r\n");
  EXPECT_EQ(wiz::GenerateHeaderFilesSection(s, 3), "");
}

// One known extension is cut, in either letter case, and just from the end: x.cpp.pjt keeps its
// .cpp, and dots in folder names are left alone.
TEST(ProjectNames, BaseOfTheLastComponentAndHeaderName) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {
      {"/p/main.pjt", "/p/main"},     {"/p/main.c", "/p/main"},         {"/p/x.cpp.pjt", "/p/x.cpp"},
      {"/p.c/main.PJT", "/p.c/main"}, {"/my.pjt dir/a.pjt", "/my.pjt dir/a"}, {"/p/main", "/p/main"},
      {"/p.x/name", "/p.x/name"},
  };
  for (const Case& c : cases) EXPECT_EQ(wiz::ProjectBasePath(c.path), c.base) << c.path;
  EXPECT_EQ(wiz::DeviceHeaderName("PIC16F877A"), "16F877A.h");
  EXPECT_EQ(wiz::DeviceHeaderName("PIC10F200"), "10F200.h");
}

}  // namespace
