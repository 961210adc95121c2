// Whole runs of the PIC24/dsPIC wizard's core on the installed device
// database and data files with scripted dialogs: the generated files of
// three parts against hand-checked golden files in both brace styles, what
// a compiler would refuse in any generated project, a missing template.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "jaskwiz_core.h"
#include "kx_fusewords.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "teskwiz_run.h"
#include "twiz_fuses.h"

namespace {

using testsupport::ReadFile;

// Fixture for runs of the core without a window. The temporary directory holds tesk.ini and the
// generated files, so nothing is written to the suite's own folders, while the database, templates
// and data files are read from the suite root. `dialogs` answers and records whatever the wizard
// would ask or tell the user.
class JaskRun : public ::testing::Test {
 protected:
  // The values are matched to the fields by position. Since they are all path strings, a changed
  // field order in WizardFolders would still compile and swap paths silently.
  wiz::WizardFolders Folders(const std::string& templates = SUITE_ROOT_DIR "/templates/") const {
    return {dir.path() + "/tesk.ini", SUITE_ROOT_DIR "/devices4.dat", templates, SUITE_ROOT_DIR "/", SUITE_ROOT_DIR "/"};
  }
  // FormCreate has already run when the wizard is returned, so a test that needs its own tesk.ini
  // values writes them before calling this.
  std::unique_ptr<wiz::Jaskwizard> Created() {
    auto w = std::make_unique<wiz::Jaskwizard>(Folders());
    w->FormCreate();
    return w;
  }
  // Runs the wizard with OK for `part`; the base path of the files.
  std::string Run(wiz::Jaskwizard& w, const std::string& part, const std::string& folder,
                  const std::function<void()>& inDialog = {}) {
    // The part is chosen and the file name queued before RunWizard starts, because the run asks
    // for the name itself and finds the scripted answer waiting.
    w.NP_DEVICEChange(part);
    dialogs.Text(folder + "/main");
    // The callback stands for the open dialog. inDialog makes its changes first, then true is
    // returned as the OK, so the files are generated from the changed pages.
    wiz::RunWizard(w, [&] {
      if (inDialog) inDialog();
      return true;
    });
    // The path has no extension; callers append .c, .h or .pjt.
    return folder + "/main";
  }
  // Opens the ini file anew on each call, so it sees what is on disk and not a value the wizard
  // merely holds. The "?" default tells a missing key from an empty one.
  std::string Key(const char* key) const { return plat::IniFile(dir.path() + "/tesk.ini").ReadString("WIZZARD", key, "?"); }
  // The golden files carry @BASE@ where a path belongs, since the temporary directory differs from
  // run to run.
  std::string Golden(const std::string& name, const std::string& base) const {
    return plat::ReplaceAll(ReadFile(SUITE_SOURCE_DIR "/tests/wizards/golden/" + name), "@BASE@", base);
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
};

// What a compiler would refuse in a generated file: unbalanced braces or
// parentheses, a "$" placeholder left over, an option with an empty value,
// a #FUSES word that is neither the part's nor the suite's.
void ExpectCompilable(const std::string& text, const std::set<std::string>& partFuses) {
  // Counts characters without parsing, so a brace inside a comment or string counts too and has to
  // have its partner.
  int braces = 0, parens = 0;
  for (char c : text) {
    braces += c == '{' ? 1 : c == '}' ? -1 : 0;
    parens += c == '(' ? 1 : c == ')' ? -1 : 0;
    // Checked after each character because the totals alone would accept ")(", which ends at 0
    // although it closes before it opens. A failed ASSERT leaves only this function; the calling
    // test goes on.
    ASSERT_GE(braces, 0) << text;
    ASSERT_GE(parens, 0) << text;
  }
  EXPECT_EQ(braces, 0) << text;
  EXPECT_EQ(parens, 0) << text;
  EXPECT_EQ(text.find('$'), std::string::npos) << text;
  // Finds an option cut off right after its equals sign, such as "baud=," or "rcv=)".
  EXPECT_FALSE(std::regex_search(text, std::regex("=[,)]"))) << text;
  // The capture ends at a tab or carriage return. For "#FUSES JTAG", padding, tab and "//JTAG port
  // enabled" it yields the padded word without the description, and Trim then drops the padding.
  const std::regex fuses("#FUSES ([^\r\t]*)");
  for (std::sregex_iterator m(text.begin(), text.end(), fuses), end; m != end; ++m) {
    std::istringstream list((*m)[1]);
    for (std::string word; std::getline(list, word, ',');) {
      word = plat::Trim(word);
      EXPECT_TRUE(partFuses.count(word) || kx::FindFuseWord(word)) << word;
    }
  }
}

// Six runs, three parts by two styles. Only the .c golden exists per style; the header and project
// file must come out the same in both.
TEST_F(JaskRun, DefaultProjectsOfThreePartsInBothBraceStyles) {
  struct Case {
    const char* part;
    const char* golden;
  };
  for (const Case c : {Case{"PIC24FJ128GA010", "pic24fj128ga010"}, Case{"DSPIC30F2010", "dspic30f2010"},
                       Case{"DSPIC33FJ128GP802", "dspic33fj128gp802"}}) {
    for (const char* style : {"nextline", "sameline"}) {
      SCOPED_TRACE(std::string(c.part) + " " + style);
      // The ini file is shared by the six runs, but the style has to be in it before the wizard is
      // created.
      plat::IniFile(dir.path() + "/tesk.ini").WriteString("TESKWIZARD", "CODESTYLE", style);
      auto w = Created();
      // Holds in later rounds too, after a run for another part has used the same ini file: a new
      // wizard starts on this part and not on the last one.
      EXPECT_EQ(w->State().general.np_device, "PIC24FJ128GA010");
      // A folder per part and style, such as "pic24fj128ga010nextline", keeps one run's output
      // from satisfying the next comparison.
      const std::string base = Run(*w, c.part, dir.MakeDir(std::string(c.golden) + style));
      const std::string source = ReadFile(base + ".c"), header = ReadFile(base + ".h");
      EXPECT_EQ(source, Golden(std::string(c.golden) + "_" + style + ".c", base));
      EXPECT_EQ(header, Golden(std::string(c.golden) + ".h", base));
      EXPECT_EQ(ReadFile(base + ".pjt"), Golden(std::string(c.golden) + ".pjt", base));
      EXPECT_EQ(Key("LAST-STATUS"), "1");
      EXPECT_EQ(Key("LAST-FILE"), base + ".c");
      // Read after the run, when the frame lists the fuses of the part that Run chose.
      const std::vector<std::string>& names = w->State().general.OtherFusesFrame1.FuseNames();
      const std::set<std::string> partFuses(names.begin(), names.end());
      ExpectCompilable(source, partFuses);
      ExpectCompilable(header, partFuses);
    }
  }
}

// Works on the state and single sections, without RunWizard. Judging by the expected texts,
// section 1 holds directives, 2 the interrupt handlers and 3 the statements for main.
TEST_F(JaskRun, GeneralPageFusesInterruptsPinsAndBadInput) {
  auto w = Created();
  ASSERT_TRUE(w->update_general_page());
  w->update_interrupts_page();
  wiz::WizardState& s = w->State();
  // The watchdog's fuses join the list; a JTAG port the user enables stays
  // enabled in both forms.
  s.general.Fuses_Display.checked = false;
  EXPECT_EQ(w->PageSection(wiz::kPageGeneral, 1),
            "#FUSES WPRES32, WPOST1, NOJTAG, NOPROTECT, FRC\r\n\r\n#use delay(clock=20000000)\r\n");
  // Selecting JTAG replaces its opposite NOJTAG at the same place in the list.
  s.general.OtherFusesFrame1.SelectFuse("JTAG");
  EXPECT_NE(w->PageSection(wiz::kPageGeneral, 1).find("#FUSES WPRES32, WPOST1, JTAG, "), std::string::npos);
  s.general.Fuses_Display.checked = true;
  EXPECT_NE(w->PageSection(wiz::kPageGeneral, 1).find("\r\n#FUSES JTAG                  \t//JTAG port enabled\r\n"),
            std::string::npos)
      << w->PageSection(wiz::kPageGeneral, 1);
  s.general.OtherFusesFrame1.SelectFuse("NOJTAG");
  s.general.Fuses_Display.checked = false;
  // Words are padded to 22 characters: the 21-letter word gets one blank, the 22-letter word none,
  // NOXINST 15. The empty third argument leaves out the description comments, and the pairs swap
  // XINST for NOXINST and JTAG for NOJTAG.
  EXPECT_EQ(wiz::FuseStatementLines("ABCDEFGHIJKLMNOPQRSTU, ABCDEFGHIJKLMNOPQRSTUV, XINST, JTAG", true, {},
                                    {{"XINST", "NOXINST"}, {"JTAG", "NOJTAG"}}),
            "\r\n#FUSES ABCDEFGHIJKLMNOPQRSTU \r\n#FUSES ABCDEFGHIJKLMNOPQRSTUV\r\n#FUSES NOXINST               \r\n"
            "#FUSES NOJTAG                \r\n");
  // The traps get a handler but no enable line.
  const auto& names = s.interrupts.InterruptNames;
  // Guards the fixed indexes below. The names and the check list run parallel, so index 3 is
  // MATHERR in one and its description in the other.
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(names[3], "MATHERR");
  EXPECT_EQ(names[4], "EXT0");
  EXPECT_EQ(s.interrupts.intchecklist.items[3], "Math error trap");
  s.interrupts.intchecklist.states[3] = s.interrupts.intchecklist.states[4] = 1;
  EXPECT_EQ(w->PageSection(wiz::kPageInterrupts, 2),
            "#int_MATHERR\r\nvoid  MATHERR_isr(void) \r\n{\r\n\r\n}\r\n\r\n#int_EXT0\r\nvoid  EXT0_isr(void) \r\n{\r\n\r\n}\r\n\r\n");
  EXPECT_EQ(w->PageSection(wiz::kPageInterrupts, 3), "   enable_interrupts(INT_EXT0);\r\n");
  // Sixteen pins a port, names beyond 9 included.
  const std::vector<std::string> pins = s.iopins.pintable.PinNames();
  EXPECT_EQ(pins.size(), 85u);
  // Port A has gaps on this part, so a row index is not a pin number: row 10 is A14.
  EXPECT_EQ(pins[10], "A14");
  // Of the three identifiers only LED becomes a #define; the pin's own name and the other one
  // starting with PIN_ yield none.
  s.iopins.pintable.Rows()[10].identifiers = "PIN_A14,LED,PIN_LAMP";
  s.iopins.pullups.checked = true;
  EXPECT_EQ(w->PageSection(wiz::kPageIoPins, 1), "#define LED   PIN_A14\r\n");
  EXPECT_EQ(w->PageSection(wiz::kPageIoPins, 3), "   port_b_pullups(TRUE);\r\n");
  // With no pins left on port B the pull-up statement moves to port A.
  s.CurrentChip.SetPortMask('B', 0);
  EXPECT_EQ(w->PageSection(wiz::kPageIoPins, 3), "   port_a_pullups(TRUE);\r\n");
  // A part the database lacks leaves the loaded one.
  w->NP_DEVICEChange("PIC24NOSUCHPART");
  EXPECT_EQ(s.CurrentChip.Name(), "PIC24FJ128GA010");
}

TEST_F(JaskRun, MissingDescriptionFilesAreNamed) {
  wiz::WizardFolders folders = Folders();
  // Points the description files at the temporary directory, which contains neither fuses.txt nor
  // ints.txt.
  folders.quandelDir = dir.path() + "/";
  wiz::Jaskwizard w(folders);
  w.FormCreate();
  // One message per missing file, fuses before interrupts; the ASSERT protects the two index
  // accesses.
  ASSERT_EQ(dialogs.log.size(), 2u);
  EXPECT_NE(dialogs.log[0].find(dir.path() + "/fuses.txt"), std::string::npos) << dialogs.log[0];
  EXPECT_NE(dialogs.log[1].find(dir.path() + "/ints.txt"), std::string::npos) << dialogs.log[1];
  ASSERT_TRUE(w.update_general_page());
  w.update_interrupts_page();
  // The interrupt names do not depend on ints.txt. Only their descriptions are lost, so the page
  // stays usable with blank texts.
  EXPECT_FALSE(w.State().interrupts.InterruptNames.empty());
  EXPECT_EQ(w.State().interrupts.intchecklist.items[0], "");
}

TEST_F(JaskRun, ChangedOptionsReachTheFiles) {
  auto w = Created();
  const std::string base = Run(*w, "PIC24FJ128GA010", dir.path(), [&] {
    w->PrepareContainers();
    for (auto& c : w->OptionContainers()) {
      // The page's dynamic type decides which change applies; pages of other types keep their
      // defaults.
      wiz::TwizOpsPage& page = c->container.Page(0);
      if (auto* wdt = dynamic_cast<wiz::TWDTSetupPage*>(&page)) {
        // Together the two choices turn the default WPRES32 and WPOST1 into WPRES128 and WPOST3.
        wdt->WDTBoxA.index = 2;
        wdt->WDTBoxB.index = 2;
      }
      if (auto* adc = dynamic_cast<wiz::TADCSetupPage*>(&page)) {
        adc->UseADCk.checked = true;
        // Box 3 is expected as sAN3 in setup_adc_ports.
        adc->AnaCheckBox.states[3] = 1;
      }
      if (auto* timers = dynamic_cast<wiz::TTimersPage*>(&page)) timers->UseTimerChk.checked = true;
    }
  });
  const std::string source = ReadFile(base + ".c"), header = ReadFile(base + ".h");
  EXPECT_NE(header.find("#FUSES WPRES128              \t//Watchdog prescaler 1:128\r\n#FUSES WPOST3 "), std::string::npos)
      << header;
  // The keyword must not be doubled when watchdog fuses are merged into the list.
  EXPECT_EQ(header.find("#FUSES #FUSES"), std::string::npos);
  EXPECT_NE(source.find("   setup_adc_ports(sAN3 | VSS_VDD);\r\n   setup_adc(ADC_CLOCK_INTERNAL | ADC_TAD_MUL_0);\r\n"),
            std::string::npos)
      << source;
  EXPECT_NE(source.find("   setup_timer4(TMR_DISABLED |TMR_DIV_BY_1 ,0);"), std::string::npos) << source;
  const std::vector<std::string>& names = w->State().general.OtherFusesFrame1.FuseNames();
  ExpectCompilable(source, {names.begin(), names.end()});
  ExpectCompilable(header, {names.begin(), names.end()});
}

}  // namespace
