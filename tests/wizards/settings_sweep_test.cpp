// Every setting of the 8-bit wizard's pages at each value its control
// offers, for 12-bit parts of each kind: the value reaches the dialog
// through the wizard's own Save Settings and Load Settings, the project is
// written by the wizard's own run and compiled by the real Vixc. Each one
// compiles, or the wizard refused the choice with a word and wrote nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/ini_file.h"
#include "platform/text.h"
#include "run_tool.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "teskwiz_run.h"

namespace {

using testsupport::ReadFile;

constexpr const char* kSection = "NOTEBOOK";

// The text settings go into #use lines: a few values of the form each takes.
const std::map<std::string, std::vector<std::string>> kTextValues = {
    {"np_rs232_b", {"300", "9600", "115200"}},
    {"np_rs232_stream", {"", "PC", "_s2"}},
    {"np_i2c_add", {"", "0", "A0", "ff"}},
};

class WizardSettingsSweep : public ::testing::Test {
 protected:
  wiz::WizardFolders Folders() const {
    return {dir.path() + "/tesk.ini", SUITE_ROOT_DIR "/devices4.dat", SUITE_ROOT_DIR "/templates/", SUITE_ROOT_DIR "/",
            SUITE_ROOT_DIR "/"};
  }
  std::unique_ptr<wiz::Teskwizard> Started(const std::string& part) {
    auto w = std::make_unique<wiz::Teskwizard>(Folders());
    w->FormCreate();
    w->NP_DEVICEChange(part);
    return w;
  }
  static void ShowEveryPage(wiz::Teskwizard& w) {
    for (int page = 0; page < wiz::kPageCodeView; ++page) w.NotebookPageChanged(page);
  }
  // The wizard's own settings file with `key` set to `value`.
  std::string Edited(const std::string& base, const std::string& key, const std::string& value) {
    const std::string file = dir / "edited.ini";
    std::filesystem::copy_file(base, file, std::filesystem::copy_options::overwrite_existing);
    plat::IniFile ini(file);
    ini.WriteString(kSection, key, value);
    ini.UpdateFile();
    return file;
  }
  // The values of `key` that Load Settings takes: a text's forms, a list
  // item's clear and ticked, else each number from -1 up to the first it
  // refuses.
  std::vector<std::string> Values(wiz::Teskwizard& probe, const std::string& base, const std::string& key) {
    if (const auto text = kTextValues.find(key); text != kTextValues.end()) return text->second;
    if (key.find("__") != std::string::npos) return {"0", "1"};
    std::vector<std::string> values;
    for (int v = -1; v < 100; ++v) {
      std::string message;
      EXPECT_TRUE(probe.LoadSettings(Edited(base, key, std::to_string(v)), message));
      if (message.empty())
        values.push_back(std::to_string(v));
      else if (v >= 0)
        break;
    }
    EXPECT_FALSE(values.empty()) << key;
    return values;
  }

  struct Project {
    std::string folder;
    std::vector<std::string> settings;  // what each run that wrote it chose
  };
  // The projects by their files' text: those that differ only by their
  // folder are compiled once.
  using Projects = std::map<std::string, Project>;
  // A run of the wizard that wrote into `folder` joins `projects`; one that
  // wrote nothing must have said why. True when it wrote the project.
  bool Keep(const wiz::RunResult& r, const std::string& folder, const std::string& setting, Projects& projects) {
    if (r.cFile.empty()) {
      EXPECT_EQ(dialogs.log.size(), 2u) << setting << ": refused without a word";
      return false;
    }
    Project& p = projects[plat::ReplaceAll(ReadFile(folder + "/main.c") + ReadFile(folder + "/main.h"), folder, "")];
    if (p.folder.empty()) p.folder = folder;
    p.settings.push_back(setting);
    return true;
  }
  // Compiles the projects two at a time; each must compile.
  void CompileEach(const Projects& projects) {
    const std::string list = dir / "folders.txt";
    {
      std::ofstream out(list);
      for (const auto& [text, p] : projects) out << p.folder << "\n";
    }
    // The script names each folder whose compile failed.
    const int rc = testsupport::RunCaptured({"sh", "-c",
                                             "xargs -P 2 -I{} sh -c 'timeout 30 \"$0\" +CC +FB I=\"$1\" {}/main.c "
                                             ">{}/vixc.out 2>&1 || echo {}' \"$0\" \"$1\" <\"$2\"",
                                             SUITE_ROOT_DIR "/Vixc", SUITE_ROOT_DIR "/Devices", list},
                                            dir / "failed.txt", 300);
    EXPECT_EQ(rc, 0);
    const std::string failed = ReadFile(dir / "failed.txt");
    for (const auto& [text, p] : projects) {
      if (failed.find(p.folder + "\n") == std::string::npos) continue;
      ADD_FAILURE() << "Vixc refuses the project of " << p.settings.front() << " (and " << p.settings.size() - 1
                    << " more settings):\n"
                    << ReadFile(p.folder + "/main.err") << text;
    }
  }

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
};

TEST_F(WizardSettingsSweep, EverySettingCompilesOrIsRefusedByName) {
  Projects projects;
  unsigned swept = 0, refused = 0;
  for (const char* part : {"PIC12F509", "PIC16F57", "PIC12F510", "PIC10F204"}) {
    SCOPED_TRACE(part);
    auto probe = Started(part);
    ASSERT_EQ(probe->State().CurrentChip.Name(), part);
    ShowEveryPage(*probe);
    const std::string base = dir / (std::string(part) + ".ini");
    std::string message;
    ASSERT_TRUE(probe->SaveSettings(base, message)) << message;
    const auto saved = plat::IniFile(base).ReadSectionValues(kSection);
    auto w = Started(part);
    ShowEveryPage(*w);
    bool savedOnce = false;  // the project of the saved values, built once
    for (const auto& [key, savedValue] : saved) {
      for (const std::string& value : Values(*probe, base, key)) {
        if (value == savedValue || value + " " == savedValue) {
          if (savedOnce) continue;
          savedOnce = true;
        }
        // One session of the part: each setting loaded into the dialog
        // and OK at once.
        const std::string setting = std::string(part) + " " + key + "=" + value;
        ++swept;
        const std::string folder = dir.MakeDir("p" + std::to_string(swept));
        dialogs.log.clear();
        dialogs.Text(folder + "/main.pjt");
        const wiz::RunResult r = wiz::RunWizard(*w, [&] {
          std::string loaded;
          EXPECT_TRUE(w->LoadSettings(Edited(base, key, value), loaded));
          EXPECT_EQ(loaded, "") << setting;
          return true;
        });
        if (!Keep(r, folder, setting, projects)) ++refused;
      }
    }
  }
  CompileEach(projects);
  std::cout << swept << " settings swept, " << refused << " refused with a word, " << projects.size()
            << " distinct projects compiled\n";
}

// The baud rate is typed by hand: the rates of the usual list, the edges of
// what the compiler reads and a mistyped one, at clocks from none to the
// largest the clock field takes, on each part; on one part also with each
// choice that lengthens the serial routines' bit, at the clocks where that
// decides. Each rate the wizard takes is written by its run, four streams
// to a project, and compiled by Vixc; each other one is refused naming why.
TEST_F(WizardSettingsSweep, EveryBaudRateAtEveryClockCompilesOrIsRefusedByName) {
  struct Options {
    const char* name;
    int parity, bits;  // items of the parity and bits lists
    bool floatHigh, restartWdt;
  };
  struct Sweep {
    const char* part;
    Options options;
    std::vector<long long> clocks;
  };
  const std::vector<long long> everyClock = {0, 32768, 1000000, 4000000, 8000000, 20000000, 99999999};
  const std::vector<long long> fastClocks = {4000000, 20000000};
  std::vector<Sweep> sweeps;
  for (const char* part : {"PIC12F509", "PIC16F57", "PIC12F510", "PIC10F204"})
    sweeps.push_back({part, {"", 0, 2, false, false}, everyClock});
  for (const Options& o : std::vector<Options>{{", Even", 1, 2, false, false},
                                               {", 9 bits", 0, 3, false, false},
                                               {", 5 bits", 0, 0, false, false},
                                               {", float_high", 0, 2, true, false},
                                               {", restart_wdt", 0, 2, false, true},
                                               {", Odd and 9 bits", 2, 3, false, false}})
    sweeps.push_back({"PIC12F509", o, fastClocks});
  const std::vector<std::string> bauds = {"1",     "110",   "300",   "1200",   "2400",   "4800",       "9600",
                                          "19200", "38400", "57600", "115200", "230400", "4294967295", "96OO"};
  Projects projects;
  unsigned swept = 0, refused = 0;
  for (const Sweep& sweep : sweeps) {
    auto w = Started(sweep.part);
    ShowEveryPage(*w);
    // A stream set on the Communications page, as a user does.
    const auto choose = [&](int stream, long long clock, const std::string& baud) {
      wiz::WizardState& s = w->State();
      s.general.np_clock = clock;
      s.comm.np_rs232x.index = stream;
      s.comm.np_rs232_b = baud;
      s.comm.NP_rs232_p.index = sweep.options.parity;
      s.comm.np_rs232_bit.index = sweep.options.bits;
      s.comm.np_rs232_flt.checked = sweep.options.floatHigh;
      s.comm.np_rs232_wdt.checked = sweep.options.restartWdt;
      w->NotebookPageChanged(wiz::kPageCommunications);
    };
    for (const long long clock : sweep.clocks) {
      const std::string at = " at " + std::to_string(clock) + " Hz" + sweep.options.name;
      std::vector<std::string> taken;
      for (const std::string& baud : bauds) {
        ++swept;
        w->ClearStoredSetups();
        choose(0, clock, baud);
        const std::string why = w->ChoiceProblem();
        if (why.empty()) {
          taken.push_back(baud);
          continue;
        }
        ++refused;
        const bool named =
            why.find("cannot be made at a clock of " + std::to_string(clock) + " Hz") != std::string::npos ||
            (clock == 0 && why.find("must be above 0 Hz") != std::string::npos) ||
            why.find("is not a whole number") != std::string::npos ||
            why.find("no room for a parity bit") != std::string::npos;
        EXPECT_TRUE(named) << sweep.part << " " << baud << " baud" << at << ": " << why;
      }
      for (size_t first = 0; first < taken.size(); first += 4) {
        const size_t count = std::min<size_t>(4, taken.size() - first);
        std::string setting = sweep.part;
        for (size_t k = 0; k < count; ++k) setting += " " + taken[first + k];
        setting += " baud" + at;
        const std::string folder = dir.MakeDir("b" + std::to_string(projects.size()));
        dialogs.log.clear();
        dialogs.Text(folder + "/main.pjt");
        const wiz::RunResult r = wiz::RunWizard(*w, [&] {
          for (size_t k = 0; k < count; ++k) choose(int(k), clock, taken[first + k]);
          return true;
        });
        EXPECT_TRUE(Keep(r, folder, setting, projects)) << setting << ": " << dialogs.log.back();
      }
    }
  }
  // A refused rate through the run: the box says why and nothing is written.
  auto w = Started("PIC12F509");
  const std::string folder = dir.MakeDir("refused");
  dialogs.log.clear();
  dialogs.Text(folder + "/main.pjt");
  const wiz::RunResult r = wiz::RunWizard(*w, [&] {
    w->State().general.np_clock = 4000000;
    w->State().comm.np_rs232_b = "115200";
    w->NotebookPageChanged(wiz::kPageCommunications);
    return true;
  });
  EXPECT_FALSE(Keep(r, folder, "PIC12F509 115200 baud at 4000000 Hz", projects));
  EXPECT_NE(dialogs.log.back().find("RS232#1: 115200 baud cannot be made at a clock of 4000000 Hz"), std::string::npos)
      << dialogs.log.back();
  CompileEach(projects);
  std::cout << swept << " baud rates swept, " << refused << " refused with a word, " << projects.size()
            << " projects of up to four streams compiled\n";
}

}  // namespace
