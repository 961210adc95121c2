// #device: part selection, options, compatibility modes and the
// diagnostics of bad lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device_test_support.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_read_links.h"

using namespace lusk;
using namespace device_test;

namespace {

// Records the built-in registrations and the fuses applied.
class RecordingLibrary : public BuiltinLibrary {
 public:
  // The line is recorded with the name, so a test can check where in the source the registration
  // took place.
  void REGISTER_MISC_BUILTINS(uint32_t line) override { calls.push_back("misc@" + std::to_string(line)); }
  void REGISTER_STRING_BUILTINS() override { calls.push_back("string"); }
  void REGISTER_IO_BUILTINS() override { calls.push_back("io"); }
  void REGISTER_TIMER_ADC_BUILTINS() override { calls.push_back("timer"); }
  std::vector<std::string> calls;
};

// Swaps the built-in library and the fuse hooks for recorders. Both are shared by the whole
// program and not owned by the fixture, so SetUp puts them in place after Install and TearDown
// takes them out again.
class DeviceDirective : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    SetBuiltinLibrary(&library_);
    // Answers 1 for two fuse names and 0 for the others, so of the fuses a part asks for only
    // these two can show up in fuses_.
    FrontEndHooks().fuse_state = [](const std::string& name) { return name == "NOWDT" || name == "NOLVP" ? 1 : 0; };
    FrontEndHooks().apply_fuses = [this](const std::string& list) { fuses_.push_back(list); };
  }
  void TearDown() override {
    // The library pointer and the lambda that captured this both refer to the fixture, which is
    // destroyed after each test; left in place, the next compile would call into a dead object.
    SetBuiltinLibrary(nullptr);
    FrontEndHooks().fuse_state = [](const std::string&) { return 0; };
    FrontEndHooks().apply_fuses = [](const std::string&) {};
  }
  RecordingLibrary library_;
  // Grows over all compiles of one test, so a test that compiles more than once must clear it
  // before checking a later one.
  std::vector<std::string> fuses_;
};

// The raise codes' texts in the order the error file has them.
std::vector<std::string> Messages(const std::string& errors) {
  std::vector<std::string> found;
  // The result is grouped by this list, with a text repeated once for each time it occurs, and
  // does not follow positions in the listing. Errors whose text is not listed here are not
  // returned at all.
  for (const char* text : {"Can not change device type", "Unknown device type", "More info:", "#DEVICE required",
                           "Extra characters on preprocessor", "does not have ICD", "Try DURN"}) {
    for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1)) found.push_back(text);
  }
  return found;
}

// Goes on one character after each hit, so overlapping occurrences count separately.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(DeviceDirective, SelectsThePartAndHandsOptionsOn) {
  const CompileResult run = Compile("int a;\n#device PIC12C508 *=8\nint b;\n");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  EXPECT_TRUE(DEVICE_SELECTED());
  EXPECT_EQ(DEVICE_NAME(), "PIC12C508");
  EXPECT_EQ(DEVICE_SETTINGS().pointer_bits, 8);
  const std::vector<std::string> expected = {"misc@3", "string", "io", "timer"};
  EXPECT_EQ(library_.calls, expected);
  // VIX4 applies the part's NOLVP, NOJTAG, NOWDT and PUT fuses, in that order.
  const std::vector<std::string> fuses = {"NOLVP", "NOWDT"};
  EXPECT_EQ(fuses_, fuses);
  std::string device;
  DEFINE_TEXT(FIND_ACTIVE_DEFINE(FIND_ID(false, "__DEVICE__")), device);
  EXPECT_TRUE(device.ends_with(" 508")) << device;
}

TEST_F(DeviceDirective, BadLinesGiveTheirDiagnostics) {
  struct Case {
    const char* source;
    std::vector<std::string> messages;
  };
  // The messages must match in number as well as in text. An empty #device gives "More info:" only
  // while no part is selected; after PIC12F508 the same line gives the single message. A mode name
  // such as VIX3 standing first is taken for a part name.
  const Case cases[] = {
      {"#device *=8\n", {"#DEVICE required"}},
      // "Unknown device type" ends the error listing (its row stops further errors).
      {"#device\n", {"Unknown device type", "More info:"}},
      {"#device PIC12F508\n#device\n", {"Unknown device type"}},
      {"#device PIC12F508\n#device PIC12F509\n", {"Can not change device type"}},
      {"#device VIX3\n", {"Unknown device type", "More info:"}},
      {"#device PIC99X999\n", {"Unknown device type", "More info:"}},
      {"#device PIC16F877A\n", {"Unknown device type", "Try DURN"}},
      {"#device PIC12F508 ICD=TRUE\n", {"does not have ICD"}},
      {"#device PIC12F508 BOGUS\n", {"Extra characters on preprocessor"}},
  };
  for (const Case& c : cases) {
    const CompileResult run = Compile(c.source);
    std::vector<std::string> got = Messages(run.errors);
    std::vector<std::string> want = c.messages;
    // Messages groups its hits by its own list, so both sides are sorted and only the set of
    // messages and their counts are compared.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.source << run.errors;
  }
}

TEST_F(DeviceDirective, UnknownPartNamesTheDatabase) {
  // Selects a good part first, so that anything the failed selection leaves behind would show in
  // the checks below.
  Compile("#device PIC16F57\n");
  const CompileResult run = Compile("#device PIC99X999\n");
  EXPECT_NE(run.errors.find("Device database: \"" + kDatabase + "\""), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("\"PIC99X999\""), std::string::npos) << run.errors;
  EXPECT_FALSE(DEVICE_SELECTED());
  // Nothing of an earlier part stays in the model.
  EXPECT_EQ(DEVICE_NAME(), "");
  EXPECT_EQ(ROM_SIZE(), 0u);
  RamMap map;
  COPY_RAM_MAP(map);
  // A 0 in the map marks a free byte; with no part selected there must be none.
  EXPECT_EQ(std::count(map.begin(), map.end(), 0), 0);
}

TEST_F(DeviceDirective, MissingDatabaseIsAnUnknownPart) {
  TempDir dir;
  Install(dir.Path("nowhere/devices4.dat"));
  const CompileResult run = Compile("#device PIC12F508\nint a;\n");
  // The declaration after the directive must not repeat the error, hence exactly one.
  EXPECT_EQ(Count(run.errors, "Unknown device type"), 1u) << run.errors;
  EXPECT_NE(run.errors.find("nowhere/devices4.dat"), std::string::npos) << run.errors;
  EXPECT_FALSE(DEVICE_SELECTED());
  // Goes back to the standard database, as the path set above would otherwise stay in force after
  // the temporary directory is gone.
  Install();
}

TEST_F(DeviceDirective, BlanksAroundEqualsAndCompatibilityModes) {
  Compile("#device PIC12F508 * = 8 , ANSI\n");
  EXPECT_EQ(DEVICE_SETTINGS().pointer_bits, 8);
  // ANSI is one word with several effects: the mode letter, case sensitivity, signed plain types
  // and the const mode all change together.
  EXPECT_EQ(COMPATIBILITY_MODE(), 'A');
  EXPECT_TRUE(CaseSensitive());
  EXPECT_EQ(TYPE_SETTINGS().signedness, kTokSigned);
  EXPECT_EQ(DEVICE_SETTINGS().const_mode, 1);
  fuses_.clear();
  Compile("#device VIX2\n");  // before a part: a part name
  EXPECT_FALSE(DEVICE_SELECTED());
  // After a part name the same kind of word is accepted as a mode. Case sensitivity is off again,
  // so the ANSI setting of the first compile did not carry over.
  Compile("#device PIC12F508 VIX3\n");
  EXPECT_EQ(COMPATIBILITY_MODE(), '3');
  EXPECT_FALSE(CaseSensitive());
  EXPECT_EQ(DEVICE_SETTINGS().overload_mode, 0);
  EXPECT_TRUE(ADDRESS_OF_INT_FLAG());
  fuses_.clear();
  Compile("#device VIX2 PIC12F508\n");  // VIX2 first: reported as a part name
  EXPECT_TRUE(DEVICE_SELECTED());
}

TEST_F(DeviceDirective, ClassicModesLeaveTheFusesAlone) {
  Compile("#device PIC12F508\n");
  EXPECT_FALSE(fuses_.empty());
  // Without this the last check would pass on the lists of the first compile.
  fuses_.clear();
  // The mode item after the part: the fuses were applied at selection, in VIX4.
  Compile("#device PIC12F508 VIX2\n");
  EXPECT_FALSE(fuses_.empty());
}

TEST_F(DeviceDirective, RequestOptionsJoinTheFirstLineOnly) {
  Compile("#device PIC12F508\n", " *=8");
  EXPECT_EQ(DEVICE_SETTINGS().pointer_bits, 8);
  // The request text sets the const mode and the second line sets the pointer size; both must hold
  // at the end, so a later #device line adds to the settings and does not start them afresh.
  const CompileResult run = Compile("#device PIC12F508\n#device *=5\n", " CONST=ROM");
  EXPECT_EQ(run.first.raise_code, STATUS_NO_ERROR) << run.errors;
  EXPECT_EQ(DEVICE_SETTINGS().const_mode, 2);
  EXPECT_EQ(DEVICE_SETTINGS().pointer_bits, 5);
}

// Runs the steps of a compile by hand, because the code-started mark has to be set between the
// first #device line and the second.
TEST_F(DeviceDirective, NoChangeOnceCodeHasStarted) {
  TempDir dir;
  const std::string path = dir.Write("t.c", "#device PIC12F508\nint a;\n#device *=8\nint b;\n");
  // The name is passed without its extension, so the last two characters, ".c", are cut off and
  // "c" is given separately.
  ASSERT_EQ(BEGIN_COMPILE(path.substr(0, path.size() - 2), "c", "", false, "LST", "", 0xC002, ""), STATUS_NO_ERROR);
  INIT_SYMBOL_TABLE();
  Take();
  // Take has already read the first token, which lies beyond the first #device line, so that line
  // is still accepted and only the second is refused. Marking earlier would change the expected
  // count of one.
  MARK_CODE_STARTED();
  ParseDeclarations();
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
  // Read only after FINISH_DIAGNOSTICS, the last step of the compile.
  const std::string errors = ReadText(SourceBaseName() + ".err");
  EXPECT_EQ(Count(errors, "Can not change device type"), 1u) << errors;
  // 5 is what this part has without a pointer option, so the refused *=8 changed nothing.
  EXPECT_EQ(DEVICE_SETTINGS().pointer_bits, 5);
}
