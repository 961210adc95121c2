// The debugger settings in tesk.ini: the part last connected and one
// debugger's stored option values.
#include <gtest/gtest.h>

#include "debug_settings.h"
#include "temp_dir.h"

namespace {

// Every option starts with the value "current", which no test file contains, so a value that is
// still "current" was not touched by LoadOptions().
dbg::TdebugOptionList Options(std::initializer_list<const char*> names) {
  dbg::TdebugOptionList list;
  for (const char* n : names) list.push_back({n, 0, "current", "", "", 0});
  return list;
}

TEST(DebugSettings, OptionsComeFromTheTrimmedNamesSection) {
  testsupport::TempDir dir;
  const std::string ini = dir.Write("tesk.ini",
                                    "[Bench__Unit]\n"
                                    "PORT=a=b = c\n"
                                    "unknown=1\n"
                                    "port=second\n"
                                    "[Bench_Unit]\nPort=wrong section\n");
  // The ends of the name are trimmed and each inner space becomes an underscore, so two spaces
  // give "Bench__Unit". The section with one underscore is there to catch a name whose spaces were
  // merged.
  dbg::TTeskSuiteSettingsIni suite(ini, " \t Bench  Unit ");
  // "Port" and "port" are the same name when case is ignored. The first takes the first matching
  // entry, and the file's "port=second" reaches neither.
  dbg::TdebugOptionList options = Options({"Baud", "Port", "port"});
  suite.GetDebugSettings().LoadOptions(options);
  EXPECT_EQ(options[0].value, "current") << "no entry: the value stays";
  EXPECT_EQ(options[1].value, "a=b = c") << "key ignoring case, the value after the first = whole";
  EXPECT_EQ(options[2].value, "current") << "the first equal name takes the entry";
  // SectionName() does not trim: the outer spaces turn into underscores as well. The trimming
  // above belongs to the device name handed to the constructor.
  EXPECT_EQ(suite.GetDebugSettings().SectionName(" a  b "), "_a__b_");
}

TEST(DebugSettings, MissingFileOrSectionChangesNothing) {
  testsupport::TempDir dir;
  // The file is not created beforehand. Reading must treat that like an empty file, leaving the
  // options alone and giving an empty device name.
  dbg::TTeskSuiteSettingsIni suite(dir / "none.ini", "Unit");
  dbg::TdebugOptionList options = Options({"Port"});
  suite.GetDebugSettings().LoadOptions(options);
  EXPECT_EQ(options[0].value, "current");
  EXPECT_EQ(suite.GetDebugSettings().GetDeviceName(), "");
}

TEST(DebugSettings, DeviceNameIsWrittenEvenWhenEmpty) {
  testsupport::TempDir dir;
  const std::string ini = dir / "tesk.ini";
  {
    // The inner block destroys the object before the file is read, so the check holds whether a
    // value is written at once or at the end.
    dbg::TTeskSuiteSettingsIni suite(ini, "");
    suite.GetDebugSettings().SetDeviceName("PIC16F877A");
    EXPECT_EQ(suite.GetDebugSettings().GetDeviceName(), "PIC16F877A");
    suite.GetDebugSettings().SetDeviceName("");
  }
  // The whole file is compared: an empty name keeps its key with nothing after the "=", and the
  // earlier part name is gone.
  EXPECT_EQ(testsupport::ReadFile(ini), "[Target.Information]\nDevice.Name=\n");
}

TEST(DebugSettings, UnwritableFileRaisesTheIniError) {
  testsupport::TempDir dir;
  // A folder under the file's name makes the write fail regardless of access rights.
  dbg::TTeskSuiteSettingsIni suite(dir.MakeDir("folder.ini"), "");
  EXPECT_THROW(suite.GetDebugSettings().SetDeviceName("PIC16F54"), plat::IniFileError);
}

class WithoutDebugSettings : public dbg::TTeskSuiteSettingsIni {
 public:
  using TTeskSuiteSettingsIni::TTeskSuiteSettingsIni;

 protected:
  // A null object is the case GetDebugSettings() has to turn into an exception instead of
  // returning a reference to nothing.
  dbg::IDebugSettings* DebugSettingsObject() override { return nullptr; }
};

TEST(DebugSettings, ObjectWithoutDebugSettingsSaysSo) {
  WithoutDebugSettings suite("/nonexistent/tesk.ini", "");
  try {
    suite.GetDebugSettings();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No Support for settings");
  }
}

TEST(DebugOptionList, FindMatchesIgnoringCaseAndTakesTheFirst) {
  const dbg::TdebugOptionList options = Options({"Baud Rate", "PORT", "Port"});
  // Two entries match when case is ignored, and the lower index, 1, wins. No match and an empty
  // list both give -1.
  EXPECT_EQ(dbg::FindDebugOption(options, "port"), 1);
  EXPECT_EQ(dbg::FindDebugOption(options, "Vdd"), -1);
  EXPECT_EQ(dbg::FindDebugOption({}, "Port"), -1);
  dbg::TdebugOption copy;
  dbg::GetDebugOption(options, 0, copy);
  EXPECT_EQ(copy.name, "Baud Rate");
}

}  // namespace
