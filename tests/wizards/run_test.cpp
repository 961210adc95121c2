// Whole runs of the 8-bit wizard's core on the installed device database
// and data files, with scripted dialogs: the generated files against
// hand-checked golden files, the hand-back keys, refusals and errors, and
// Save/Load Settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "bad_database.h"
#include "jaskwiz_core.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "projectfileu.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "teskwiz_run.h"
#include "twiz_bootloader_page.h"

namespace {

using testsupport::ReadFile;

class WizardRun : public ::testing::Test {
 protected:
  wiz::WizardFolders Folders() const {
    return {dir.path() + "/tesk.ini", SUITE_ROOT_DIR "/devices4.dat", SUITE_ROOT_DIR "/templates/", SUITE_ROOT_DIR "/",
            SUITE_ROOT_DIR "/"};
  }
  std::unique_ptr<wiz::Teskwizard> Created() {
    auto w = std::make_unique<wiz::Teskwizard>(Folders());
    w->FormCreate();
    return w;
  }
  // Jaskwiz or Teskwiz, created and showing the part.
  std::unique_ptr<wiz::Teskwizard> Started(bool pic24, const std::string& part) {
    std::unique_ptr<wiz::Teskwizard> w;
    if (pic24)
      w = std::make_unique<wiz::Jaskwizard>(Folders());
    else
      w = std::make_unique<wiz::Teskwizard>(Folders());
    w->FormCreate();
    w->NP_DEVICEChange(part);
    return w;
  }
  std::string Key(const char* key) const { return plat::IniFile(dir.path() + "/tesk.ini").ReadString("WIZZARD", key, "?"); }
  std::string Golden(const std::string& name, const std::string& base) const {
    return plat::ReplaceAll(ReadFile(SUITE_SOURCE_DIR "/tests/wizards/golden/" + name), "@BASE@", base);
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(WizardRun, DefaultProjectForPic16f877aInBothBraceStyles) {
  for (const char* style : {"nextline", "sameline"}) {
    SCOPED_TRACE(style);
    plat::IniFile(dir.path() + "/tesk.ini").WriteString("TESKWIZARD", "CODESTYLE", style);
    const std::string folder = dir.MakeDir(style);
    auto w = Created();
    EXPECT_EQ(w->State().general.np_device, "PIC16F877A");
    dialogs.Text(folder + "/main");  // no "." at all: ".pjt" is added
    wiz::RunResult r = wiz::RunWizard(*w, [] { return true; });
    const std::string base = folder + "/main";
    EXPECT_EQ(r.projectFile, base + ".pjt");
    EXPECT_EQ(r.cFile, base + ".c");
    EXPECT_EQ(ReadFile(base + ".c"), Golden(std::string("pic16f877a_") + style + ".c", base));
    EXPECT_EQ(ReadFile(base + ".h"), Golden("pic16f877a.h", base));
    EXPECT_EQ(ReadFile(base + ".pjt"), Golden("pic16f877a.pjt", base));
    EXPECT_EQ(Key("LAST-STATUS"), "1");
    EXPECT_EQ(Key("LAST-FILE"), base + ".c");
    w->FormDestroy();
    EXPECT_EQ(plat::IniFile(dir.path() + "/tesk.ini").ReadString("TESKWIZARD", "CODESTYLE", ""), style);

    kx::TprojectIni project(base + ".pjt");
    EXPECT_EQ(project.UnitCount(), 1);
    EXPECT_FALSE(project.GetLink());
    EXPECT_EQ(project.ReadString("PROJECT", "Processor_Text"), "PIC16F877A");
    EXPECT_EQ(project.ReadString(base, "Type"), "4");
  }
  EXPECT_TRUE(dialogs.AllUsed());
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"file: Project Name", "file: Project Name"}));
}

// Both wizards over the database table: an unusable file is named in one
// message, the run ends with exit code 1, the previous run's hand-back is
// cleared so that the IDE opens nothing, and no other file is touched. A
// read-only database serves as usual.
TEST_F(WizardRun, DatabaseTable) {
  const std::string db = dir / "devices4.dat";
  for (const testsupport::DatabaseCase& c : testsupport::DatabaseCases()) {
    for (const bool pic24 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pic24 ? " Jaskwiz" : " Teskwiz"));
      testsupport::PlaceDatabase(c.state, db);
      const std::string before = ReadFile(db);
      plat::IniFile(dir / "tesk.ini").WriteString("WIZZARD", "LAST-FILE", dir / "previous.c");
      plat::IniFile(dir / "tesk.ini").WriteBool("WIZZARD", "LAST-STATUS", true);
      wiz::WizardFolders folders = Folders();
      folders.deviceFile = db;
      dialogs.log.clear();
      const auto show = [](wiz::Teskwizard&) { return false; };
      const int code = pic24 ? wiz::WizardProgram<wiz::Jaskwizard>(folders, show)
                             : wiz::WizardProgram<wiz::Teskwizard>(folders, show);
      if (*c.problem) {
        EXPECT_EQ(code, 1);
        ASSERT_EQ(dialogs.log.size(), 1u);
        const std::string caption = pic24 ? "JASK Wizard" : "PIC Wizard";
        EXPECT_EQ(dialogs.log[0].rfind(caption + ": The device database \"" + db + "\" " + c.problem, 0), 0u)
            << dialogs.log[0];
        EXPECT_EQ(Key("LAST-STATUS"), "0");
      } else {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(dialogs.log, std::vector<std::string>{"file: Project Name"});  // cancelled
        EXPECT_EQ(Key("LAST-STATUS"), "1");
      }
      EXPECT_EQ(Key("LAST-FILE"), "");
      EXPECT_EQ(ReadFile(db), before);
      std::vector<std::string> files;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().filename());
      std::sort(files.begin(), files.end());
      std::vector<std::string> expected = {"devices4.dat", "tesk.ini"};
      if (c.state == testsupport::DatabaseState::Missing) expected.erase(expected.begin());
      EXPECT_EQ(files, expected);
    }
  }
}

// The default pins of a serial link: the part's own pins when it has them,
// else neighbouring pins, never one pin for both ends.
TEST_F(WizardRun, DefaultLinkPinsAreTwoPins) {
  const struct {
    const char* part;
    const char *xmit, *rcv, *sda, *scl;
  } cases[] = {
      {"PIC16F877A", "C6", "C7", "C4", "C3"},
      {"PIC12F509", "B0", "B1", "B5", "B4"},
      {"PIC10F200", "B0", "B1", "B3", "B2"},
  };
  auto w = Created();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    w->State().general.np_device = c.part;
    ASSERT_TRUE(w->update_general_page());
    const wiz::CommunicationsPage& comm = w->State().comm;
    EXPECT_EQ(comm.np_rs232_x.Text(), c.xmit);
    EXPECT_EQ(comm.np_rs232_r.Text(), c.rcv);
    EXPECT_EQ(comm.np_I2C_sda.Text(), c.sda);
    EXPECT_EQ(comm.np_I2C_scl.Text(), c.scl);
  }
}

TEST_F(WizardRun, CancelsRefusalsAndErrorsHandBackAnEmptyFile) {
  auto w = Created();
  dialogs.Cancel();
  EXPECT_EQ(wiz::RunWizard(*w, [] { return true; }).cFile, "");
  EXPECT_EQ(Key("LAST-STATUS"), "1");
  EXPECT_EQ(Key("LAST-FILE"), "");

  dialogs.Text(dir / "cancelled.pjt");
  bool shown = false;
  EXPECT_EQ(wiz::RunWizard(*w, [&] { return shown = true, false; }).cFile, "");
  EXPECT_TRUE(shown);
  EXPECT_FALSE(testsupport::ReadFile(dir / "cancelled.c").size());
  EXPECT_EQ(Key("LAST-FILE"), "");

  dialogs.Text(dir / "no/such/folder/main.pjt");
  EXPECT_EQ(wiz::RunWizard(*w, [] { return true; }).cFile, "");
  EXPECT_EQ(Key("LAST-STATUS"), "1");
  EXPECT_EQ(Key("LAST-FILE"), "");
  ASSERT_FALSE(dialogs.log.empty());
  EXPECT_TRUE(dialogs.log.back().starts_with("error: Cannot write " + dir / "no/such/folder/main.c")) << dialogs.log.back();

  dir.Write("mine.c", "my own code");
  dialogs.Text(dir / "mine.c");
  dialogs.Button(2);  // No: keep it
  EXPECT_EQ(wiz::RunWizard(*w, [] { return true; }).cFile, "");
  EXPECT_EQ(ReadFile(dir / "mine.c"), "my own code");
  EXPECT_EQ(ReadFile(dir / "mine.pjt"), "");
  EXPECT_EQ(dialogs.log.back(), "PIC Wizard: The file " + dir / "mine.c" + " already exists. Replace it?");
  dialogs.Text(dir / "mine.c");
  dialogs.Button(3);  // Yes
  EXPECT_EQ(wiz::RunWizard(*w, [] { return true; }).cFile, dir / "mine.c");
  EXPECT_TRUE(ReadFile(dir / "mine.c").starts_with("#include \"" + dir / "mine.h\""));
  EXPECT_TRUE(dialogs.AllUsed());
}

TEST_F(WizardRun, FoldersWithDotsBlanksAndNonAsciiBytes) {
  auto w = Created();
  const std::string folder = dir.MakeDir("my.project.c dir \xE9t\xE9");
  dialogs.Text(folder + "/blink.C");
  EXPECT_EQ(wiz::RunWizard(*w, [] { return true; }).cFile, folder + "/blink.c");
  EXPECT_EQ(ReadFile(folder + "/blink.pjt").find("Target=" + folder + "/blink.hex"), 11u);
}

TEST_F(WizardRun, SettingsRestoreThePageControlsButNotThePartOrTheClock) {
  auto w = Created();
  ASSERT_TRUE(w->update_general_page());
  w->update_interrupts_page();
  wiz::WizardState& s = w->State();
  ASSERT_FALSE(s.interrupts.intchecklist.items.empty());
  EXPECT_EQ(s.interrupts.InterruptNames[0], "RTCC");
  EXPECT_EQ(s.interrupts.intchecklist.items[0], "Timer 0 (RTCC) overflow");
  s.general.enableicd.checked = true;
  s.general.Fuses_Display.checked = false;
  s.general.OtherFusesFrame1.SetSelected(0, 1);  // XT
  s.comm.NP_I2C.checked = true;
  s.comm.np_rs232_b = "19200";
  s.timers.t2enabled.checked = true;
  s.timers.t2p = 99;  // a spin edit: not saved
  s.other.vref.index = 9;
  s.osc.osc_mode.index = 3;
  s.interrupts.intchecklist.states[1] = 1;
  s.headers.boxes[6].checked = true;
  const std::string saved = s.general.OtherFusesFrame1.FuseListText(true);
  std::string error;
  ASSERT_TRUE(w->SaveSettings(dir / "page.ini", error)) << error;
  plat::IniFile ini(dir / "page.ini");
  EXPECT_EQ(ini.ReadInteger("NOTEBOOK", "Fuse_LP", -1), 1);
  EXPECT_EQ(ini.ReadInteger("NOTEBOOK", "intchecklist__Port_B_any_change_on_B__B_", -1), 1);
  const std::string last = ini.ReadString("LAST_CONTROL", "LAST", "");
  EXPECT_TRUE(last.starts_with("np_zeroram_") && last.size() == 19) << last;

  auto fresh = Created();
  ASSERT_TRUE(fresh->update_general_page());
  fresh->update_interrupts_page();
  fresh->State().general.np_clock = 4000000;
  ASSERT_TRUE(fresh->LoadSettings(dir / "page.ini", error)) << error;
  const wiz::WizardState& t = fresh->State();
  EXPECT_EQ(t.comm.np_rs232_b, "19200");
  EXPECT_TRUE(t.timers.t2enabled.checked);
  EXPECT_EQ(t.timers.t2p, 0);
  EXPECT_EQ(t.other.vref.index, 9);
  EXPECT_EQ(t.osc.osc_mode.index, 3);
  EXPECT_TRUE(t.general.enableicd.checked);
  EXPECT_FALSE(t.general.Fuses_Display.checked);
  EXPECT_EQ(t.general.OtherFusesFrame1.FuseListText(true), saved);
  EXPECT_TRUE(t.comm.NP_I2C.checked);
  EXPECT_EQ(t.interrupts.intchecklist.states[1], 1);
  EXPECT_TRUE(t.headers.boxes[6].checked);
  EXPECT_EQ(t.general.np_device, "PIC16F877A");
  EXPECT_EQ(t.general.np_clock, 4000000);
}

// Settings files each wizard saved with every page shown, one numeric key
// then changed: a value outside the key's control is refused by name and
// the control keeps what it held; a value within it loads. The oracle is
// the file saved again after the load.
TEST_F(WizardRun, LoadSettingsKeepsEveryKeyWithinItsControlsRange) {
  for (bool pic24 : {false, true}) {
    SCOPED_TRACE(pic24 ? "Jaskwiz" : "Teskwiz");
    auto w = Started(pic24, pic24 ? "PIC24FJ128GA010" : "PIC16F877A");
    for (int page = 0; page < wiz::kPageCodeView; ++page) w->NotebookPageChanged(page);
    const std::string reference = dir / "reference.ini", file = dir / "changed.ini", again = dir / "again.ini";
    std::string message;
    std::filesystem::remove(reference);
    ASSERT_TRUE(w->SaveSettings(reference, message)) << message;
    const std::string saved = ReadFile(reference);
    // Loads `file` and saves it again: what the controls then hold.
    auto loaded = [&] {
      message.clear();
      EXPECT_TRUE(w->LoadSettings(reference, message)) << message;
      EXPECT_EQ(message, "");
      message.clear();
      EXPECT_TRUE(w->LoadSettings(file, message));
      std::filesystem::remove(again);
      std::string error;
      EXPECT_TRUE(w->SaveSettings(again, error)) << error;
      return ReadFile(again);
    };
    // A value the controls refuse: loading it changes nothing and names it.
    auto refused = [&](const std::string& key, const std::string& bad) {
      SCOPED_TRACE(key + "=" + bad);
      std::filesystem::copy_file(reference, file, std::filesystem::copy_options::overwrite_existing);
      plat::IniFile(file).WriteString("NOTEBOOK", key, bad);
      const std::string after = loaded();
      EXPECT_EQ(after, saved);
      EXPECT_NE(message.find(file + ": "), std::string::npos) << message;
      EXPECT_NE(message.find("\n" + key + "=" + bad + " ("), std::string::npos) << message;
    };
    // The serial enable pin may stay unchosen (-1) while its box is clear.
    const std::set<std::string> pins = {"np_rs232_x", "np_rs232_r", "np_I2C_sda", "np_I2C_scl"};
    // The text controls go into #use lines: a baud rate, a C name and a
    // slave address in hexadecimal; a value of the right form loads.
    const struct {
      std::string key;
      std::vector<std::string> bads;
      std::string good;
    } texts[] = {{"np_rs232_b", {"0", "-1", "4294967296", "96OO", "9600,parity=E", "x"}, "99999"},
                 {"np_rs232_stream", {"1x", "PC,errors", "P C", "-1"}, "_Port2"},
                 {"np_i2c_add", {"-1", "100", "0xA0", "G0", "A0)"}, "a0"}};
    for (const auto& text : texts) {
      for (const std::string& bad : text.bads) refused(text.key, bad);
      std::filesystem::copy_file(reference, file, std::filesystem::copy_options::overwrite_existing);
      plat::IniFile(file).WriteString("NOTEBOOK", text.key, text.good);
      loaded();
      EXPECT_EQ(message, "");
      EXPECT_EQ(plat::IniFile(again).ReadString("NOTEBOOK", text.key), text.good);
    }
    unsigned keys = 0;
    for (const auto& [key, value] : plat::IniFile(reference).ReadSectionValues("NOTEBOOK")) {
      if (std::any_of(std::begin(texts), std::end(texts), [&](const auto& t) { return t.key == key; })) continue;
      ++keys;
      // -1 is "nothing chosen" for a list, but no state of a check box, a
      // fuse list, the brace style or a list of the part's pins (when it has any).
      std::vector<std::string> bads = {"-2", "99999", "1x"};
      if (key == "functiongenoptions" || key == "enableicd" || key == "Fuse_LP" || (pins.contains(key) && value != "-1"))
        bads.push_back("-1");
      for (const std::string& bad : bads) refused(key, bad);
      if (value == "-1") continue;  // a list that may be empty for this part
      SCOPED_TRACE(key + "=0");
      std::filesystem::copy_file(reference, file, std::filesystem::copy_options::overwrite_existing);
      plat::IniFile(file).WriteString("NOTEBOOK", key, "0");
      const std::string after = loaded();
      EXPECT_EQ(message, "");
      EXPECT_EQ(plat::IniFile(again).ReadString("NOTEBOOK", key), "0");
    }
    EXPECT_GT(keys, 100u);
  }
}

// What a wizard saves it loads again without a word, as it starts for a
// 12-bit part and with every page shown; a file with every key bad names
// the first twenty and counts the rest, so that the box fits the screen.
TEST_F(WizardRun, OwnSettingsLoadSilentlyAndLongRefusalsAreCut) {
  for (bool pic24 : {false, true}) {
    SCOPED_TRACE(pic24 ? "Jaskwiz" : "Teskwiz");
    auto w = Started(pic24, pic24 ? "PIC24FJ64GA002" : "PIC12F509");
    const std::string file = dir / "own.ini";
    std::string message;
    for (int shown = 0; shown <= 1; ++shown) {
      if (shown)
        for (int page = 0; page < wiz::kPageCodeView; ++page) w->NotebookPageChanged(page);
      std::filesystem::remove(file);
      ASSERT_TRUE(w->SaveSettings(file, message)) << message;
      EXPECT_TRUE(w->LoadSettings(file, message));
      EXPECT_EQ(message, "");
    }
    plat::IniFile ini(file);
    unsigned keys = 0;
    for (const auto& [key, value] : ini.ReadSectionValues("NOTEBOOK")) ini.WriteString("NOTEBOOK", key, "1x"), ++keys;
    ini.UpdateFile();
    ASSERT_GT(keys, 40u);
    EXPECT_TRUE(w->LoadSettings(file, message));
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 21) << message;
    const size_t tail = message.rfind("\nand ");
    ASSERT_NE(tail, std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(" more")) << message;
    EXPECT_GT(std::stoul(message.substr(tail + 5)), 20u) << message;
  }
}

// What the 12-bit compiler or the installation cannot serve is unavailable
// with its reason: a header the installation does not hold, BRGH10K on a
// part without a hardware UART; ticked boxes of them put nothing in.
TEST_F(WizardRun, HeadersAndOptionsTheProjectCannotUseAreUnavailable) {
  wiz::WizardFolders folders = Folders();
  folders.utilDir = dir.path() + "/inst/";
  dir.Write("inst/Drivers/stdio.h", "// a header\n");
  auto w = std::make_unique<wiz::Teskwizard>(folders);
  w->FormCreate();
  wiz::WizardState& s = w->State();
  for (size_t i = 0; i < wiz::HeaderFilesPage::kCount; ++i) {
    const std::string caption = wiz::HeaderFilesPage::kCaptions[i];
    const bool usable = caption == "stdio.h" || caption == "ZERO_RAM";
    EXPECT_EQ(s.headers.boxes[i].enabled, usable) << caption;
    EXPECT_EQ(s.headers.boxes[i].caption, usable ? "" : caption + " (not installed)");
    s.headers.boxes[i].checked = true;
  }
  EXPECT_EQ(wiz::GenerateHeaderFilesSection(s, 2), "  #include <stdio.h>\r\n  #ZERO_RAM\r\n");

  for (const char* part : {"PIC12F509", "PIC16F877A"}) {
    SCOPED_TRACE(part);
    w->NP_DEVICEChange(part);
    s.comm.NP_RS232.checked = s.comm.np_rs232_brgh10k.checked = true;
    w->NotebookPageChanged(wiz::kPageCommunications);
    const bool uart = std::string(part) == "PIC16F877A";
    EXPECT_EQ(s.comm.np_rs232_brgh10k.enabled, uart);
    EXPECT_EQ(s.comm.np_rs232_brgh10k.caption, uart ? "" : "BRGH10K (needs a hardware UART)");
    EXPECT_EQ(s.comm.Rs232Lines[0].find(",brgh10k") != std::string::npos, uart) << s.comm.Rs232Lines[0];
  }
}

// One pin for two serial roles is refused by name and nothing is written;
// pins of their own give the project.
TEST_F(WizardRun, SerialPinsForTwoRolesAreRefused) {
  const struct {
    const char *receive, *enable, *problem;
  } cases[] = {
      {"B0", nullptr, "RS232#1: Transmit and Receive are both pin B0"},
      {"B1", "B0", "RS232#1: Transmit and Enable are both pin B0"},
      {"B1", "B1", "RS232#1: Receive and Enable are both pin B1"},
      {"B1", "B2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.receive) + (c.enable ? std::string(" ") + c.enable : ""));
    auto w = Started(false, "PIC12F509");
    const std::string folder = dir.MakeDir(std::string(c.receive) + (c.enable ? c.enable : ""));
    dialogs.log.clear();
    dialogs.Text(folder + "/main.pjt");
    const wiz::RunResult r = wiz::RunWizard(*w, [&] {
      wiz::CommunicationsPage& comm = w->State().comm;
      w->NotebookPageChanged(wiz::kPageCommunications);
      const std::vector<std::string>& pins = comm.np_rs232_x.items;
      auto index = [&](const char* pin) { return int(std::find(pins.begin(), pins.end(), pin) - pins.begin()); };
      EXPECT_EQ(comm.np_rs232_x.Text(), "B0");
      comm.np_rs232_r.index = index(c.receive);
      comm.np_rs232_eblel.checked = c.enable != nullptr;
      if (c.enable) comm.np_rs232_eble.index = index(c.enable);
      w->NotebookPageChanged(wiz::kPageCommunications);
      EXPECT_EQ(w->ChoiceProblem(), c.problem ? c.problem : "");
      return true;
    });
    if (c.problem) {
      EXPECT_EQ(r.cFile, "");
      EXPECT_FALSE(std::filesystem::exists(folder + "/main.c"));
      EXPECT_EQ(dialogs.log.back(), std::string("PIC Wizard: ") + c.problem);
    } else {
      EXPECT_EQ(r.cFile, folder + "/main.c");
      EXPECT_NE(ReadFile(folder + "/main.h").find("rcv=PIN_B1,bits=8,enable=PIN_B2)"), std::string::npos);
    }
  }
}

TEST_F(WizardRun, PartChangeResetsThePagesAndUnknownPartsChangeNothing) {
  auto w = Created();
  w->NP_DEVICEChange("PIC16F877A");
  wiz::WizardState& s = w->State();
  EXPECT_EQ(s.iopins.pintable.Rows().size(), 33u);
  EXPECT_EQ(s.comm.np_I2C_sda.Text(), "C4");
  EXPECT_EQ(s.comm.np_rs232_x.Text(), "C6");
  EXPECT_EQ(s.other.ccpx.items, (std::vector<std::string>{"CCP1", "CCP2"}));
  EXPECT_EQ(s.analog.adcbits.items, (std::vector<std::string>{"Units: 0-255", "Units: 0-1023", "Units: 0-65472"}));
  s.comm.NP_I2C.checked = s.comm.NP_I2C_Pins.checked = true;
  w->update_iopins_page();
  EXPECT_EQ(wiz::GenerateIoPinsSection(s, 1), "#define I2C_SCL   PIN_C3\r\n#define I2C_SDA   PIN_C4\r\n");
  s.comm.NP_I2C_Pins.checked = false;
  w->update_iopins_page();
  EXPECT_EQ(wiz::GenerateIoPinsSection(s, 1), "");
  EXPECT_EQ(s.iopins.pintable.Rows()[size_t(s.iopins.pintable.Find("C4"))].identifiers, "PIN_C4,(I2C_SDA)");

  w->NP_DEVICEChange("PIC12F508");
  EXPECT_TRUE(s.interrupts.intchecklist.items.empty()) << "12-bit parts have no interrupts";
  EXPECT_EQ(s.comm.np_I2C_sda.Text(), "B5") << "GPIO is port B here; B6 would stand after the last pin";
  w->update_iopins_page();
  EXPECT_EQ(s.iopins.pullups.caption, "Enable Pullups on port B");
  EXPECT_FALSE(s.iopins.pullups.checked);
  EXPECT_TRUE(wiz::GenerateGeneralSection(s, 1).starts_with("\r\n#FUSES NOWDT")) << wiz::GenerateGeneralSection(s, 1);

  s.general.np_device = "PIC99X999";
  EXPECT_FALSE(w->update_general_page());
  EXPECT_EQ(s.CurrentChip.Name(), "PIC12F508");
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(WizardRun, MissingDescriptionFilesAreNamedAndTheWizardGoesOn) {
  wiz::WizardFolders f = Folders();
  f.quandelDir = dir.path() + "/";
  f.utilDir = dir.path() + "/";
  plat::IniFile(dir.path() + "/tesk.ini").WriteString("TESKWIZARD", "CODESTYLE", "sameline");
  wiz::Teskwizard w(f);
  w.FormCreate();
  ASSERT_EQ(dialogs.log.size(), 2u);
  EXPECT_EQ(dialogs.log[0], "PIC Wizard: Cannot open the file " + dir / "fuses.txt");
  EXPECT_EQ(dialogs.log[1], "PIC Wizard: Cannot open the file " + dir / "ints.txt");
  EXPECT_TRUE(w.State().BraceOnSameLine()) << "the code style is still read";
  ASSERT_TRUE(w.update_general_page());
  EXPECT_NE(wiz::GenerateGeneralSection(w.State(), 1).find("#FUSES HS" + std::string(20, ' ') + "\r\n"), std::string::npos);
}

// The bootloader header is written by the run after OK exactly when the
// page chose a bootloader; a user's file of that name survives a run
// without one, and a cancelled run writes nothing.
TEST_F(WizardRun, BootloaderHeaderOnlyWhenChosen) {
  auto w = Created();
  wiz::OptionContainer* node = nullptr;
  for (wiz::OptionContainer* c : w->ShownContainers())
    if (c->container.Caption == "BOOT LOADER") node = c;
  ASSERT_NE(node, nullptr);
  auto& page = dynamic_cast<wiz::TBootLoaderWiz&>(node->container.Page(0));
  const std::string base = dir / "main";
  dir.Write("main_bootloader.h", "// the user's own\n");
  dialogs.Text(base + ".pjt");
  wiz::RunWizard(*w, [] { return true; });
  EXPECT_EQ(ReadFile(base + "_bootloader.h"), "// the user's own\n");
  EXPECT_EQ(ReadFile(base + ".c").find("_bootloader.h"), std::string::npos);

  page.BootLdrCkBox1 = page.BootLdrRdBtn1 = true;
  page.BootLdrCkBox1Click();
  dialogs.Text(dir / "other.pjt");
  wiz::RunWizard(*w, [] { return false; });
  EXPECT_FALSE(plat::PathExists(dir / "other_bootloader.h")) << "cancelled: no file";
  dialogs.Text(dir / "other.pjt");
  wiz::RunWizard(*w, [] { return true; });
  EXPECT_TRUE(ReadFile(dir / "other_bootloader.h").starts_with("//bootloader code\r\n"));
  const std::string source = ReadFile(dir / "other.c");
  EXPECT_NE(source.find("#include \"" + dir / "other_bootloader.h\""), std::string::npos);
  EXPECT_NE(source.find("#org 0, LOADER_END {}"), std::string::npos);
}

}  // namespace
