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

class JaskRun : public ::testing::Test {
 protected:
  wiz::WizardFolders Folders(const std::string& templates = SUITE_ROOT_DIR "/templates/") const {
    return {dir.path() + "/tesk.ini", SUITE_ROOT_DIR "/devices4.dat", templates, SUITE_ROOT_DIR "/", SUITE_ROOT_DIR "/"};
  }
  std::unique_ptr<wiz::Jaskwizard> Created() {
    auto w = std::make_unique<wiz::Jaskwizard>(Folders());
    w->FormCreate();
    return w;
  }
  // Runs the wizard with OK for `part`; the base path of the files.
  std::string Run(wiz::Jaskwizard& w, const std::string& part, const std::string& folder,
                  const std::function<void()>& inDialog = {}) {
    w.NP_DEVICEChange(part);
    dialogs.Text(folder + "/main");
    wiz::RunWizard(w, [&] {
      if (inDialog) inDialog();
      return true;
    });
    return folder + "/main";
  }
  std::string Key(const char* key) const { return plat::IniFile(dir.path() + "/tesk.ini").ReadString("WIZZARD", key, "?"); }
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
  int braces = 0, parens = 0;
  for (char c : text) {
    braces += c == '{' ? 1 : c == '}' ? -1 : 0;
    parens += c == '(' ? 1 : c == ')' ? -1 : 0;
    ASSERT_GE(braces, 0) << text;
    ASSERT_GE(parens, 0) << text;
  }
  EXPECT_EQ(braces, 0) << text;
  EXPECT_EQ(parens, 0) << text;
  EXPECT_EQ(text.find('$'), std::string::npos) << text;
  EXPECT_FALSE(std::regex_search(text, std::regex("=[,)]"))) << text;
  const std::regex fuses("#FUSES ([^\r\t]*)");
  for (std::sregex_iterator m(text.begin(), text.end(), fuses), end; m != end; ++m) {
    std::istringstream list((*m)[1]);
    for (std::string word; std::getline(list, word, ',');) {
      word = plat::Trim(word);
      EXPECT_TRUE(partFuses.count(word) || kx::FindFuseWord(word)) << word;
    }
  }
}

TEST_F(JaskRun, DefaultProjectsOfThreePartsInBothBraceStyles) {
  struct Case {
    const char* part;
    const char* golden;
  };
  for (const Case c : {Case{"PIC24FJ128GA010", "pic24fj128ga010"}, Case{"DSPIC30F2010", "dspic30f2010"},
                       Case{"DSPIC33FJ128GP802", "dspic33fj128gp802"}}) {
    for (const char* style : {"nextline", "sameline"}) {
      SCOPED_TRACE(std::string(c.part) + " " + style);
      plat::IniFile(dir.path() + "/tesk.ini").WriteString("TESKWIZARD", "CODESTYLE", style);
      auto w = Created();
      EXPECT_EQ(w->State().general.np_device, "PIC24FJ128GA010");
      const std::string base = Run(*w, c.part, dir.MakeDir(std::string(c.golden) + style));
      const std::string source = ReadFile(base + ".c"), header = ReadFile(base + ".h");
      EXPECT_EQ(source, Golden(std::string(c.golden) + "_" + style + ".c", base));
      EXPECT_EQ(header, Golden(std::string(c.golden) + ".h", base));
      EXPECT_EQ(ReadFile(base + ".pjt"), Golden(std::string(c.golden) + ".pjt", base));
      EXPECT_EQ(Key("LAST-STATUS"), "1");
      EXPECT_EQ(Key("LAST-FILE"), base + ".c");
      const std::vector<std::string>& names = w->State().general.OtherFusesFrame1.FuseNames();
      const std::set<std::string> partFuses(names.begin(), names.end());
      ExpectCompilable(source, partFuses);
      ExpectCompilable(header, partFuses);
    }
  }
}

}  // namespace
