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

  testsupport::TempDir dir;
  testsupport::ScriptedDialogs dialogs;
};

struct Project {
  std::string folder;
  std::vector<std::string> settings;  // "part key=value" of each run that wrote it
};

TEST_F(WizardSettingsSweep, EverySettingCompilesOrIsRefusedByName) {
  std::map<std::string, Project> projects;  // by their files' text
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
        if (r.cFile.empty()) {
          ++refused;
          EXPECT_EQ(dialogs.log.size(), 2u) << setting << ": refused without a word";
          continue;
        }
        // Projects that differ only by their folder are compiled once.
        Project& p = projects[plat::ReplaceAll(ReadFile(folder + "/main.c") + ReadFile(folder + "/main.h"), folder, "")];
        if (p.folder.empty()) p.folder = folder;
        p.settings.push_back(setting);
      }
    }
  }
  // The distinct projects, compiled two at a time; the script names each
  // folder whose compile failed.
  const std::string list = dir / "folders.txt";
  {
    std::ofstream out(list);
    for (const auto& [text, p] : projects) out << p.folder << "\n";
  }
  const int rc = testsupport::RunCaptured(
      {"sh", "-c",
       "xargs -P 2 -I{} sh -c 'timeout 30 \"$0\" +CC +FB I=\"$1\" {}/main.c >{}/vixc.out 2>&1 || echo {}' \"$0\" \"$1\" <\"$2\"",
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
  std::cout << swept << " settings swept, " << refused << " refused with a word, " << projects.size()
            << " distinct projects compiled\n";
}

}  // namespace
