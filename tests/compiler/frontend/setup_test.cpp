// Compile set-up, end of source, the driver services the front end calls,
// and the exported library.
#include <gtest/gtest.h>

#include "base/kx_base_services.h"
#include "compiler_api.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_read_directives.h"
#include "frontend/kx_read_links.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/dynlib.h"
#include "test_support.h"

using namespace lusk;
using namespace lusk_test;

namespace {

// A link build has no main source, and l.c is never written. The link text given to BEGIN_COMPILE
// is turned into one export line and an import line for each object file, and the directive
// handlers record these as the tokens are pulled.
TEST(Setup, LinkBuildFeedsExportAndImportLines) {
  std::vector<std::string> seen;
  SetDirectiveHandler("EXPORT", [&] {
    std::string line;
    READ_DIRECTIVE_LINE(line, "\n", false);
    seen.push_back("export" + line);
  });
  SetDirectiveHandler("IMPORT", [&] {
    std::string line;
    READ_DIRECTIVE_LINE(line, "\n", false);
    seen.push_back("import" + line);
  });
  TempTree tree;
  auto link = [&](const std::string& text) {
    seen.clear();
    const uint8_t status = BEGIN_COMPILE(tree.Path("l"), "c", "", false, "LST", text, 2, "");
    // Handlers run only while tokens are read, so the tokens are pulled even though their values
    // are not used. The bound of 20 keeps a stream without an end from hanging the test.
    for (int i = 0; i < 20 && CURRENT_TOKEN() != kTokEndOfFile; ++i) {
      uint8_t code, st;
      uint32_t value;
      ADVANCE_TOKEN(code, value, st);
    }
    END_OF_SOURCE();
    std::string summary;
    FINISH_DIAGNOSTICS(summary);
    return status;
  };
  EXPECT_EQ(link("out.hex=a.o,b.o"), STATUS_NO_ERROR);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"export(file=\"out.hex\",hex)", "import(file=\"a.o\")", "import(file=\"b.o\")"}));
  EXPECT_TRUE(LinkBuild());
  // With no name before an equals sign the output takes the first object's name, a.o giving a.hex.
  // CDEBUG0 is an option and gets no import line.
  EXPECT_EQ(link("a.o,b.o,CDEBUG0"), STATUS_NO_ERROR);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"export(file=\"a.hex\",hex)", "import(file=\"a.o\")", "import(file=\"b.o\")"}));
  EXPECT_EQ(link("a.o\"),(file=\"x"), 13);  // an item cannot add options to the lines
  EXPECT_TRUE(seen.empty());
  // The handlers hold references to the local list, so they must be gone before the test returns.
  ClearDirectiveHandlers();
}

// The Library line stands between the section and the Include key, so the key is not taken and the
// directory list stays empty.
TEST(Setup, ProjectDirectoriesNeedTheIncludeKeyRightAfterTheSection) {
  TempTree tree;
  tree.Write("p.c", "x\n");
  tree.Write("p.pjt", "[Directories]\nLibrary=/x\nInclude=/y\n");
  RunCompile(tree.Path("p.c"), 2);
  EXPECT_EQ(ProjectIncludeDirectories(), "");
}

TEST(Setup, DateAndTimeMacrosUseEnglishMonthNames) {
  plat::FakeClock clock;
  // The clock is fixed at 7 March 2026, 09:05:04. Day and time are padded to two digits and the
  // year is cut to two.
  clock.SetDateTime(plat::EncodeDateTime(plat::CivilTime{2026, 3, 7, 9, 5, 4, 0}));
  plat::ScopedClock scoped(&clock);
  TempTree tree;
  const CompileRun run = RunCompile(tree.Write("t.c", "__DATE__ ; __TIME__\n"), 2);
  EXPECT_EQ(run.text, "\"07-Mar-26\" ; \"09:05:04\"");
}

// Text that is not wholly a number gives 0, so a caller cannot tell it from a real zero.
TEST(Setup, TextToInt) {
  EXPECT_EQ(TEXT_TO_INT("0x1F"), 31);
  EXPECT_EQ(TEXT_TO_INT("0XfF"), 255);
  EXPECT_EQ(TEXT_TO_INT("123"), 123);
  EXPECT_EQ(TEXT_TO_INT("12a"), 0);
  EXPECT_EQ(TEXT_TO_INT(""), 0);
}

TEST(Setup, EndOfSourceHandsTheSelectedXinstFuseBack) {
  std::vector<std::string> applied;
  // The fuse reports state 2 for XINST alone. The end of the source must then hand NOXINST to the
  // second hook and give a warning that names the fuse.
  FrontEndHooks().fuse_state = [](const std::string& fuse) { return fuse == "XINST" ? 2 : 0; };
  FrontEndHooks().apply_fuses = [&](const std::string& fuses) { applied.push_back(fuses); };
  TempTree tree;
  const CompileRun run = RunCompile(tree.Write("x.c", "a\n"), 0x4002);
  // The second hook holds a reference to the local list, so the links are reset before that list
  // goes out of scope.
  ResetFrontEndLinks();
  EXPECT_EQ(applied, std::vector<std::string>{"NOXINST"});
  EXPECT_NE(run.errors.find(">>> Warning 227 \"x.c\" Line "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("Feature not supported    XINST"), std::string::npos) << run.errors;
}

TEST(Setup, DeviceMacrosAndModuleMarks) {
  // The handlers that #device and #module install do this much here: the
  // part selected has more than 0x7FFF words of program memory, and the
  // module declares a global.
  SetDirectiveHandler("DEVICE", [] {
    std::string line;
    READ_DIRECTIVE_LINE(line, "\n", false);
    kx::SetDeviceFile(SUITE_ROOT_DIR "/devices4.dat");
    // Inside this lambda a failing ASSERT leaves only the handler, not the test.
    ASSERT_TRUE(SELECT_DEVICE("DSPIC33FJ128GP802"));
    SET_DEVICE_MACROS(509);
  });
  uint16_t global = 0;
  SetDirectiveHandler("MODULE", [&] {
    // The marks are the first numbers that belong to the module. With n symbols present the next
    // one gets n + 1, and the same holds for the defines.
    SetModuleMarks(uint16_t(SYMBOL_COUNT() + 1), uint16_t(DefineCount() + 1));
    ADD_SYMBOL(ADD_ID("in_module"), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, 0);
    global = SYMBOL_COUNT();
  });
  TempTree tree;
  tree.Write("mod.h", "#module\n#define INSIDE 1\nINSIDE\n");
  const CompileRun run =
      RunCompile(tree.Write("m.c", "#device PIC12F509\n#include \"mod.h\"\nINSIDE __DEVICE__ __ADDRESS__\n"), 2);
  ClearDirectiveHandlers();
  EXPECT_EQ(run.text, "1 509 <21>");  // INSIDE is gone after the module's end
  // The module's global is hidden at its end.
  ASSERT_NE(global, 0);
  EXPECT_TRUE(ENTRY(global).attributes & Attr(kAttrInvis));
  std::string dump;
  // The define after the built-in __LUSK__, which is number 1, is the one that SET_DEVICE_MACROS
  // made.
  DEFINE_TEXT(2, dump);
  EXPECT_EQ(dump, "__DEVICE__ 509");
}

// Names added before the mark count as built in. Switching to case sensitivity turns them into
// small letters, except those that begin with an underscore, such as _HIDDEN and __DATE__.
TEST(Setup, RecaseBuiltinIdsInCaseSensitiveMode) {
  TempTree tree;
  tree.Write("r.c", "x\n");
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("r"), "c", "", false, "LST", "", 2, ""), STATUS_NO_ERROR);
  const uint16_t builtin = ADD_ID("DELAY_MS");
  const uint16_t hidden = ADD_ID("_HIDDEN");
  MARK_BUILTIN_ID_COUNT();
  SetCaseSensitive(true);
  RECASE_BUILTIN_IDS();
  EXPECT_EQ(IdName(builtin), "delay_ms");
  EXPECT_EQ(IdName(hidden), "_HIDDEN");
  EXPECT_EQ(IdName(kIdGetenv), "getenv");
  EXPECT_EQ(IdName(kIdDate), "__DATE__");
  std::ostringstream dump;
  DUMP_DEFINES(dump);
  EXPECT_NE(dump.str().find("  1   __LUSK__ => \"4.084\"\n"), std::string::npos) << dump.str();
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
}

TEST(Setup, DirectiveLinesJoinStringsOnlyBetweenLiterals) {
  // Two slashes inside a literal do not begin a comment. A block comment that runs over a line
  // end, and a backslash before one, both keep the definition going on the next line.
  const std::pair<const char*, const char*> cases[] = {
      {"#define E \"\"\nE\n", "\"\""},
      {"#define J \"a\" \"b\"\nJ\n", "\"ab\""},
      {"#define U \"http://x\" // note\nU\n", "\"http://x\""},
      {"#define C 1 /* c\n d */ + 2\nC\n", "1 + 2"},
      {"#define S 1 + \\\n 2\nS\n", "1 + 2"},
  };
  TempTree tree;
  for (const auto& [source, tokens] : cases) EXPECT_EQ(RunCompile(tree.Write("j.c", source), 2).text, tokens) << source;
}

TEST(DriverServices, OutputFileListAndHelpers) {
  TempTree tree;
  SetOutputProjectDirectory(tree.root());
  FORGET_OUTPUT_FILES();
  std::string path = tree.Path("out/../a.err");
  // The folder is made before the call, so that the path through it names a real place; the list
  // then shows the path shortened and relative to the project.
  std::filesystem::create_directories(tree.Path("out"));
  // The result is true on failure. A file whose folder is missing fails and is not listed.
  EXPECT_FALSE(CREATE_OUTPUT_FILE(path, "Errors"));
  EXPECT_FALSE(std::filesystem::exists(path));  // listed; its writer puts it in place whole
  std::string project = tree.Path("p.pjt");
  EXPECT_FALSE(CREATE_OUTPUT_FILE(project, "Project"));
  EXPECT_FALSE(std::filesystem::exists(project));  // listed, not created
  std::string bad = tree.Path("missing/dir/x.lst");
  EXPECT_TRUE(CREATE_OUTPUT_FILE(bad, "List"));
  ASSERT_EQ(OutputFileListCount(), 2u);
  // The label and its colon are padded to 13 columns, so the paths line up.
  EXPECT_EQ(OutputFileListEntry(0), "Errors:      a.err");
  EXPECT_EQ(OutputFileListEntry(1), "Project:     p.pjt");
  FORGET_OUTPUT_FILES("Err");
  EXPECT_EQ(OutputFileListCount(), 1u);
  const std::string sym = tree.Write("s.sym", "x\n");
  // The block is added after the file's existing text, with a blank line before it and carriage
  // returns in its line ends.
  WRITE_OUTPUT_FILES_BLOCK(sym);
  EXPECT_EQ(ReadFile(sym), "x\n\r\nOutput Files:\r\n    Project:     p.pjt\r\n");

  tree.Write("a.err", "");
  // A path with a drive letter and backslashes is rewritten in place to the matching local path,
  // so the caller's string changes as well.
  std::string windows = "C:\\" + tree.root().substr(1) + "\\a.err";
  EXPECT_FALSE(INPUT_FILE_MISSING(windows));
  EXPECT_EQ(windows, tree.Path("a.err"));
  std::string empty;
  EXPECT_TRUE(INPUT_FILE_MISSING(empty));
  std::string version;
  COMPILER_VERSION(version);
  EXPECT_EQ(version, "4.084");

  // Static, because the callback is a plain function pointer and its lambda cannot capture.
  static std::string announced;
  SetProgressCallback(
      [](int32_t value, const char* text, int32_t code) {
        if (code == 75 && value == 1) announced = text;
      },
      true);
  REPORT_COMPILING_FILE("/some/dir/file.c");
  SetProgressCallback(nullptr, false);
  EXPECT_EQ(announced, "Compiling:  file.c");
}

TEST(LuskLibrary, ExportsItsVersion) {
  // The library must stay open as long as the function pointer is used, so it lives to the end of
  // the test.
  plat::DynamicLibrary library;
  ASSERT_TRUE(library.Open(std::string(SUITE_ROOT_DIR) + "/dll/lusk.so")) << library.Error();
  auto get_version = reinterpret_cast<GetVersion32Function>(library.Symbol("GET_VERSION32"));
  ASSERT_NE(get_version, nullptr);
  char buffer[101] = {};
  get_version(buffer);
  EXPECT_STREQ(buffer, "4.084;12/17/2008");
  EXPECT_NE(library.Symbol("GET_LINES"), nullptr);
}

}  // namespace

namespace {

// Set-up passes an empty text to USE_RTOS_DIRECTIVE once per compile, which clears what an earlier
// compile left there. With no library installed, a default one answers: BUILTIN_INFO gives status
// 9 and USE_DIRECTIVE throws.
TEST(Setup, SetUpTellsTheBuiltinLibraryToForgetUseRtos) {
  struct Recorder : BuiltinLibrary {
    std::vector<std::string> calls;
    void USE_RTOS_DIRECTIVE(const std::string& text) override { calls.push_back("rtos:" + text); }
  } recorder;
  SetBuiltinLibrary(&recorder);
  TempTree tree;
  RunCompile(tree.Write("b.c", "x\n"), 2);
  // The recorder is a local object, so the pointer to it is taken back before it goes out of
  // scope.
  SetBuiltinLibrary(nullptr);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"rtos:"});
  uint8_t status = 0;
  std::string kinds;
  Builtins().BUILTIN_INFO(77, kinds, status);
  EXPECT_EQ(status, 9);
  EXPECT_THROW(Builtins().USE_DIRECTIVE("RS232(BAUD=9600)", 1), Ecerror);
  // The throw may leave error texts behind, which the next test should not find.
  CLEAR_ERROR_TEXTS();
}

}  // namespace
