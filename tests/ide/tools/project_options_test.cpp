// Project Options without its window: loading the pages, "Apply" with its
// questions, the project file it writes, the .def files, and bad files.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "kx_chipr.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "project_options.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;
using testsupport::ReadFile;
using tools::ProjectOptions;
using tools::ProjectOptionsSetup;

// Runs the dialog's logic without its window, in a temporary directory. A test changes setup_,
// calls Load to get the options as the pages would show them, edits them and calls Apply. Apply
// answers the questions itself, keeps their texts in questions_ and leaves the outcome in result_.
// Changes to setup_ that concern loading have to come before Load.
class ProjectOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
    // Ends in a slash because it is joined directly with names, and result_.projectDir is compared
    // with it in that form.
    setup_.projectDir = dir_.path() + "/";
    setup_.projectName = "main";
    // Only named here and not created, so a test starts without a settings file unless it writes
    // one.
    setup_.settingsFile = dir_ / "tesk.ini";
    setup_.families = kx::FamilyBit(kx::kFamily12Bit) | kx::FamilyBit(kx::kFamily14Bit);
  }
  // The hook is not tied to one test, so it is cleared here too in case a test ends before doing
  // so itself.
  void TearDown() override { plat::SetFileFaultHook(nullptr); }

  // Also checks that loading raised no complaint. A test that expects one has to call
  // LoadProjectOptions itself, as BadFiles does.
  ProjectOptions Load() {
    std::string problem;
    ProjectOptions o = tools::LoadProjectOptions(setup_, problem);
    EXPECT_EQ(problem, "");
    return o;
  }
  // "Apply" answering every question with `yes`; the error, empty on success.
  std::string Apply(ProjectOptions& o, bool yes = true) {
    tools::ApplyQuestions ask;
    ask.confirm = [this, yes](const std::string& q) {
      questions_.push_back(q);
      return yes;
    };
    // Stands in for the folder dialog. An empty copyFolder_ acts like Cancel, and any other value
    // is the chosen folder.
    ask.browseFolder = [this](const std::string&, const std::string&, std::string& folder) {
      folder = copyFolder_;
      return !folder.empty();
    };
    std::string error;
    return tools::ApplyProjectOptions(o, setup_, ask, result_, error) ? "" : error;
  }
  // The path for the project name "main" set in SetUp. Tests that use another project name or
  // folder build their own path.
  std::string Project() const { return dir_ / "main.pjt"; }

  testsupport::TempDir dir_;
  ProjectOptionsSetup setup_;
  tools::ApplyResult result_;
  // Grows with each Apply in a test and is not cleared between calls.
  std::vector<std::string> questions_;
  std::string copyFolder_;
};

// The cases named for the dialog, each as the text it yields and the text
// expected.
TEST_F(ProjectOptionsTest, NamedCases) {
  // `actual` is a function, so a case runs only when the loop at the end reaches it. The cases
  // share one directory and setup_, and files or settings left by one are visible to the next, so
  // their order matters and some first remove the project file.
  struct Case {
    const char* what;
    std::function<std::string()> actual;
    std::string expected;
  };
  // Writes both files anew for each call, with `project` as the file asked first and `settings` as
  // the one that fills in what it lacks.
  const auto formats = [this](const std::string& project, const std::string& settings) {
    dir_.Write("f.pjt", project);
    dir_.Write("f.ini", settings);
    return shell::ReadProjectFileFormats(dir_ / "f.pjt", dir_ / "f.ini", false);
  };
  // Joins the two stay settings as stayUp/stayOnError, so "8/0" means stayUp 8 and stayOnError 0.
  const auto stay = [](const shell::FileFormats& f) {
    return std::to_string(f.stayUp) + "/" + std::to_string(f.stayOnError);
  };
  const auto hex = [](unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return std::string(text);
  };
  // Writes the rows into the project and returns them as they are read back for the compiler. The
  // rows that Load found are cleared first, so an old define can survive only if the writer leaves
  // it in the file.
  const auto writeDefines = [this](std::vector<std::pair<std::string, std::string>> rows) {
    ProjectOptions o = Load();
    o.definesEnabled = true;
    o.defines = {};
    for (size_t i = 0; i < rows.size(); ++i) o.defines[i] = {rows[i].first, rows[i].second};
    std::string error;
    EXPECT_TRUE(tools::WriteProjectOptions(Project(), true, o, setup_.projectDir, error)) << error;
    return shell::ReadProjectDefines(Project());
  };
  const std::vector<Case> cases = {
      {"no [fileformats] error key: the settings file's",
       [&] { return std::to_string(formats("[fileformats]\nobject=1\n", "[fileformats]\nerror=0\n").error); }, "0"},
      {"neither file: every default, COFF", [&] {
         // The text is debug 4, error 2, sta 1 and then the stay settings 3/0, written without
         // separators.
         const shell::FileFormats f = shell::ReadProjectFileFormats(dir_ / "none.pjt", dir_ / "none.ini", false);
         return std::to_string(f.debug) + std::to_string(f.error) + std::to_string(f.sta) + stay(f);
       }, "4213/0"},
      {"stayupne absent, stayup=1", [&] { return stay(formats("", "[fileformats]\nerror=2\nstayup=1\n")); }, "8/0"},
      {"stayupne absent, no stayup", [&] { return stay(formats("", "[fileformats]\nerror=2\nstayupoe=1\n")); }, "3/0"},
      {"stay word, 10 s and on error", [&] {
         shell::FileFormats f;
         f.stayUp = 6, f.stayOnError = 1;
         return hex(shell::CompileStatusStayFlags(f));
       }, "0x0AE0"},
      {"stay word, Hold Up", [&] {
         shell::FileFormats f;
         f.stayUp = 8, f.stayOnError = 0;
         return hex(shell::CompileStatusStayFlags(f));
       }, "0x0080"},
      {"error word, Multi-Lines with both boxes clear", [&] {
         shell::FileFormats f;
         f.allErrors = f.allWarnings = false;
         return std::to_string(shell::ErrorFileFlags(f));
       }, "0"},
      {"error word, Standard", [&] {
         shell::FileFormats f;
         f.error = 1;
         return std::to_string(shell::ErrorFileFlags(f));
       }, "1"},
      {"\"my define\" and \"9x\"", [&] {
         // The names are corrected in the file itself and not only when read: the blank is taken
         // out of "my define", and "9x" gets an underscore because a C name cannot begin with a
         // digit. The expected text is D1 with V1, D2 with V2, and then the defines as read back.
         const std::string text = writeDefines({{"my define", "1"}, {"9x", "2"}});
         const plat::IniFile ini(Project());
         return ini.ReadString("defines", "D1") + ini.ReadString("defines", "V1") + " " +
                ini.ReadString("defines", "D2") + ini.ReadString("defines", "V2") + " " + text;
       }, "mydefine1 _9x2 mydefine=1\t_9x=2\t"},
      {"three defines over seven", [&] {
         writeDefines({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}, {"F", "6"}, {"G", "7"}});
         // Seven rows are in the file before this call. D4 must then be empty, or defines from the
         // longer list would still reach the compiler.
         const std::string text = writeDefines({{"X", "1"}, {"Y", "2"}, {"Z", "3"}});
         return "D4=" + plat::IniFile(Project()).ReadString("defines", "D4") + " " + text;
       }, "D4= X=1\tY=2\tZ=3\t"},
      {"a main.c (main) unit", [&] {
         // The "(main)" mark is cut off for the list of sources, and two units switch on
         // multipleUnits. FileList then names only count.c, since the main source is not listed
         // there.
         dir_.Write("main.pjt", "[Units]\nCount=2\n1=main.c (main)\n2=count.c\n");
         dir_.Write("main.c", "");
         ProjectOptions o = Load();
         const std::string listed = o.sources[0] + "," + o.sources[1] + (o.multipleUnits ? " mcus" : "");
         std::string error;
         EXPECT_TRUE(tools::WriteProjectOptions(Project(), true, o, setup_.projectDir, error)) << error;
         return listed + " " + plat::IniFile(Project()).ReadString("Target Data", "FileList");
       }, "main.c,count.c mcus count.c"},
      {"two \";\" in a row", [&] {
         // The empty entry between the two semicolons is kept as an entry of its own, so there are
         // three. Writing ends each entry with a semicolon, which gives "/a;;/b;".
         setup_.includePath = "/a;;/b";
         // An earlier case left a project file here. It is removed so that the include list comes
         // from setup_.
         std::filesystem::remove(Project());
         ProjectOptions o = Load();
         const std::string entries = std::to_string(o.includes.size()) + "[" + o.includes[1] + "]";
         EXPECT_EQ(Apply(o), "");
         return entries + " " + result_.includePath;
       }, "3[] /a;;/b;"},
      {"the created source for PIC16F877A", [&] {
         // Makes this a new project again. The source does not exist, so the "yes" that Apply
         // gives by default creates it, and the include line drops the PIC at the front of the
         // part name.
         std::filesystem::remove(Project());
         setup_.sourceFile = dir_ / "blink.c";
         ProjectOptions o = Load();
         o.part = "PIC16F877A";
         EXPECT_EQ(Apply(o), "");
         return ReadFile(dir_ / "blink.c");
       }, "#include <16F877A.h>\n\nvoid main() {\n\n}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

// Manual Create: a new project around an existing main file gets the whole
// skeleton, with the part's id and family letter from the database.
TEST_F(ProjectOptionsTest, ApplyWritesTheProjectSkeleton) {
  dir_.Write("blink.c", "void main() {}\n");
  setup_.projectName = "blink";
  setup_.sourceFile = dir_ / "blink.c";
  setup_.includePath = "/inc/a;/inc/b";
  ProjectOptions o = Load();
  // The part chosen when nothing else names one. The test replaces it below, so the family and the
  // id have to follow the new part.
  EXPECT_EQ(o.part, "SX28AC") << "no project part and no 8-bit wizard";
  EXPECT_TRUE(o.showProjectPath);
  EXPECT_EQ(o.projectPath, dir_ / "blink.pjt");
  o.part = "PIC16F877A";
  o.defines[0] = {"SPEED", "3"};
  o.definesEnabled = true;
  ASSERT_EQ(Apply(o), "");
  EXPECT_TRUE(questions_.empty()) << "the source exists";
  EXPECT_EQ(result_.projectName, "blink");
  EXPECT_EQ(result_.projectDir, setup_.projectDir);
  EXPECT_EQ(result_.compilerCode, "DURN") << "the 14-bit family";
  // The expected id is read from the database and not written as a constant, so the check stays
  // valid when the data of the part changes.
  kx::TDeviceFileRecord record;
  ASSERT_TRUE(kx::FindDeviceRecord("PIC16F877A", record));
  char id[8];
  std::snprintf(id, sizeof id, "0x%04X", unsigned(record.U16(kx::chip::kDeviceId)));
  const plat::IniFile ini(dir_ / "blink.pjt");
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"PROJECT", "Target", "blink.hex"},
      {"PROJECT", "Processor", id},
      {"PROJECT", "Processor_Text", "PIC16F877A"},
      {"PROJECT", "ToolSuite", "VIX"},
      {"Directories", "Include", "/inc/a;/inc/b;"},
      {"Target Data", "BuildTool", "C-COMPILER"},
      {"Target Data", "OptionString", "+FM"},
      {"Target Data", "BuildRequired", "1"},
      {"blink.c", "Type", "4"},
      {"mru-list", "1", dir_ / "blink.c"},
      {"Windows", "0", "0000 %S 0 0 796 451 3 0"},
      {"Units", "Link", "0"},
      {"Units", "Count", "1"},
      {"Units", "1", "blink.c"},
      {"defines", "D1", "SPEED"},
      {"fileformats", "forcecoff", "0"},
      {"fileformats", "debug", "4"},
  };
  for (const auto& [section, key, value] : expected) EXPECT_EQ(ini.ReadString(section, key), value) << section << "/" << key;
  // These keys have to be present with no value. ValueExists is needed to tell them from keys that
  // were left out.
  for (const auto& [section, key] : {std::pair{"PROJECT", "Development_Mode"}, {"Directories", "Library"},
                                      {"Directories", "LinkerScript"}, {"Target Data", "AdditionalOptionString"},
                                      {"blink.c", "Path"}, {"blink.c", "OptionString"}})
    EXPECT_TRUE(ini.ValueExists(section, key) && ini.ReadString(section, key).empty()) << section << "/" << key;
  EXPECT_FALSE(ini.ValueExists("Target Data", "FileList")) << "one source only";
  EXPECT_FALSE(plat::FileExists(setup_.settingsFile)) << "not the default for new projects";
  // The second Apply writes over the project made by the first one and also stores the options as
  // defaults for new projects.
  o.makeDefault = true;
  ASSERT_EQ(Apply(o), "");
  const plat::IniFile settings(setup_.settingsFile);
  EXPECT_EQ(settings.ReadString("defines", "D1"), "SPEED");
  EXPECT_FALSE(settings.SectionExists("PROJECT")) << "the skeleton goes only into the project";
}

TEST_F(ProjectOptionsTest, ApplyAsksBeforeCreatingAndCopyingExamples) {
  std::filesystem::create_directories(dir_ / "examples");
  setup_.examplesDir = dir_ / "EXAMPLES";  // compared ignoring case
  setup_.sourceFile = dir_ / "examples/ex.c";
  ProjectOptions o = Load();
  // Both questions are answered No, and Apply still succeeds: declining is a choice and not an
  // error.
  ASSERT_EQ(Apply(o, false), "");
  EXPECT_FALSE(plat::FileExists(dir_ / "examples/ex.c")) << "No: not created";
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], dir_ / "examples/ex.c" + " does not exist, Create?");
  EXPECT_EQ(questions_[1], "Copy example file to a new directory?");

  // A fixed old time lets the test tell a date that was carried over from the time at which the
  // copy was made.
  testsupport::SetFileTime(dir_.Write("examples/ex.c", "int x;\n"), 1e9);
  copyFolder_ = dir_.MakeDir("mine");
  o = Load();
  ASSERT_EQ(Apply(o), "");
  EXPECT_EQ(ReadFile(dir_ / "mine/ex.c"), "int x;\n");
  EXPECT_EQ(plat::FileModificationTime(dir_ / "mine/ex.c"), 1e9) << "the copy keeps its date";
  // The project moves with the copied source: it lies in the new folder and takes its name from
  // ex.c instead of the "main" in setup_.
  EXPECT_EQ(result_.projectDir, dir_ / "mine/");
  EXPECT_EQ(result_.projectName, "ex");
  EXPECT_EQ(plat::IniFile(dir_ / "mine/ex.pjt").ReadString("Units", "1"), "ex.c");
  // The target folder already holds a file of that name with other contents. Apply has to fail,
  // name that file and leave its text alone.
  dir_.Write("mine2/ex.c", "mine");
  copyFolder_ = dir_ / "mine2";
  o = Load();
  EXPECT_NE(Apply(o).find(dir_ / "mine2/ex.c"), std::string::npos) << "an existing file is never replaced";
  EXPECT_EQ(ReadFile(dir_ / "mine2/ex.c"), "mine");
}

TEST_F(ProjectOptionsTest, ControlRules) {
  EXPECT_EQ(tools::DefaultSourceName(""), "noname.c");
  EXPECT_EQ(tools::DefaultSourceName("/p/blink"), "/p/blink.c");
  ProjectOptions o;
  EXPECT_EQ(tools::SourceAddRefusal(o), "");
  // A second source is refused only while one is present and multipleUnits is off. With an empty
  // list, or after SetMultipleUnits, the refusal is an empty string.
  o.sources = {"main.c"};
  EXPECT_EQ(tools::SourceAddRefusal(o), "Only one main() source file allowed");
  o.linkSeparately = true;
  tools::SetMultipleUnits(o, true);
  EXPECT_EQ(tools::SourceAddRefusal(o), "");
  tools::SetMultipleUnits(o, false);
  EXPECT_FALSE(o.linkSeparately) << "cleared with its box";

  shell::FileFormats f;
  // The two boxes follow the format. Choosing 2 with both clear sets both, choosing it with one
  // set keeps that selection, and choosing 0 clears them.
  f.allErrors = f.allWarnings = false;
  tools::SetErrorFormat(f, 2);
  EXPECT_TRUE(f.allErrors && f.allWarnings) << "Multi-Lines with neither box checks both";
  f.allWarnings = false;
  tools::SetErrorFormat(f, 2);
  EXPECT_TRUE(f.allErrors && !f.allWarnings);
  tools::SetErrorFormat(f, 0);
  EXPECT_FALSE(f.allErrors || f.allWarnings);
  f = {};
  // Starts with values that have to change: debug goes from 0 to 4, list from 37 to 0, stayUp from
  // 8 to 3 and scratch to false. forceCoff is false before and after.
  f.forceCoff = false, f.debug = 0, f.list = 37, f.stayUp = 8, f.scratch = true;
  tools::SetDefaultOutputFiles(f);
  EXPECT_EQ(std::make_tuple(f.forceCoff, f.debug, f.list, f.stayUp, f.scratch), std::make_tuple(false, 4, 0, 3, false));

  setup_.sxCompiler = true;
  EXPECT_EQ(Load().formats.debug, 1) << "the SX compiler: Standard .COD";
  // A value stored in the settings file goes before the default for this compiler, even when the
  // stored value is 0.
  dir_.Write("tesk.ini", "[fileformats]\nerror=2\nforcecoff=0\ndebug=0\n");
  EXPECT_EQ(Load().formats.debug, 0) << "None stays None";

  const std::vector<std::string> plain = {"/s/devices/", "/s/drivers/"};
  EXPECT_EQ(tools::DefaultIncludeDirs(dir_.path(), plain[0], plain[1]), plain);
  // The folder "fe" alone is enough to switch the result. "fh" is returned beside it without
  // having been created, and the two replace the folders passed in.
  dir_.MakeDir("fe");
  const std::vector<std::string> fe = {dir_ / "fe", dir_ / "fh"};
  EXPECT_EQ(tools::DefaultIncludeDirs(dir_.path(), plain[0], plain[1]), fe);
}

TEST_F(ProjectOptionsTest, DefineFiles) {
  tools::DefineRows rows;
  rows[0] = {"my define", "1"};
  // Row 1 stays empty on purpose. Saving skips it, so the two defines stand on adjacent lines and
  // come back in rows 0 and 1.
  rows[2] = {"LED", "PIN_B0"};
  std::string error;
  ASSERT_TRUE(tools::SaveDefinesFile(dir_ / "g.def", rows, error)) << error;
  EXPECT_EQ(ReadFile(dir_ / "g.def"), "#define mydefine 1\n#define LED PIN_B0\n");
  tools::DefineRows loaded;
  loaded[5] = {"OLD", "x"};
  ASSERT_TRUE(tools::LoadDefinesFile(dir_ / "g.def", loaded, error)) << error;
  EXPECT_EQ(loaded[0].name + "=" + loaded[0].value + " " + loaded[1].name + "=" + loaded[1].value, "mydefine=1 LED=PIN_B0");
  EXPECT_EQ(loaded[5].name, "") << "the remaining rows are emptied";

  // Covers the forms a line can take: a comment, which is skipped, CRLF line ends, which must not
  // end up in a value, a name without a value, and a value with blanks in it.
  std::string big = "// comment\r\n#define FLAG\r\n#define A two words\r\n";
  for (int i = 0; i < 10000; ++i) big += "#define N" + std::to_string(i) + " " + std::to_string(i) + "\n";
  ASSERT_TRUE(tools::LoadDefinesFile(dir_.Write("big.def", big), loaded, error)) << error;
  EXPECT_EQ(loaded[0].name + "[" + loaded[0].value + "]", "FLAG[]") << "a name without a value";
  EXPECT_EQ(loaded[1].value, "two words");
  // FLAG and A take rows 0 and 1, so N0 is in row 2 and N6 in row 8, the last one. The thousands
  // of defines after it are ignored without an error.
  EXPECT_EQ(loaded[8].name, "N6") << "the first nine";

  // The `s` suffix makes a std::string that keeps the NUL byte and what follows it. The first line
  // of this file is a valid define, so the kept FLAG below shows that a bad file is refused as a
  // whole.
  for (const std::string& bad : {dir_.Write("bin.def", "#define A 1\n\0\xff"s), dir_ / "none.def"}) {
    tools::DefineRows kept = loaded;
    EXPECT_FALSE(tools::LoadDefinesFile(bad, kept, error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_EQ(kept[0].name, "FLAG") << "the grid is kept";
  }
}

// Garbage settings give a message naming the file and the defaults; a
// project that cannot be written is left as it was.
TEST_F(ProjectOptionsTest, BadFiles) {
  // The `s` suffix is needed here as well, since an ordinary literal would end at the NUL byte.
  const std::string garbage = "[fileformats\0\xff\xfe=\n[defines]\nenabled=1\nD1=\x01\x02"s;
  for (const char* name : {"main.pjt", "tesk.ini"}) {
    // Both files are removed first, so that only one of them is bad in each round and the message
    // has to name that one.
    std::filesystem::remove(Project());
    std::filesystem::remove(setup_.settingsFile);
    dir_.Write(name, garbage);
    std::string problem;
    ProjectOptions o = tools::LoadProjectOptions(setup_, problem);
    EXPECT_NE(problem.find(dir_ / name), std::string::npos) << name << ": " << problem;
    // Makes Apply write the settings file too. Otherwise the round with a bad tesk.ini would never
    // try to overwrite it.
    o.makeDefault = true;
    const std::string error = Apply(o);
    EXPECT_NE(error.find(dir_ / name), std::string::npos) << name << ": " << error;
    EXPECT_EQ(ReadFile(dir_ / name), garbage) << "never overwritten";
  }

  // The last round left garbage here, and Load below expects no complaint.
  std::filesystem::remove(setup_.settingsFile);
  const std::string before = "[PROJECT]\nProcessor_Text=PIC16C54\n[Units]\nCount=1\n1=main.c\n";
  dir_.Write("main.pjt", before);
  dir_.Write("main.c", "");
  ProjectOptions o = Load();
  // Only the step that creates the temporary file fails. The other steps get 0 and go on as usual.
  // The failure comes before the project itself is touched, so its old text must still be there.
  plat::SetFileFaultHook([](plat::FileStep step) { return step == plat::FileStep::CreateTemporary ? EACCES : 0; });
  const std::string error = Apply(o);
  plat::SetFileFaultHook(nullptr);
  EXPECT_NE(error.find(Project()), std::string::npos) << "a read-only folder: " << error;
  EXPECT_EQ(ReadFile(Project()), before);
}

}  // namespace
