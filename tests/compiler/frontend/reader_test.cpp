// Source reader, include stack, file table and listing replay, on real
// file trees; the system preprocessor's line markers are the oracle of the
// replayed (file, line) sequence.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/kx_base_services.h"
#include "kx_dirs.h"
#include "kx_lb.h"
#include "test_support.h"

using namespace lusk;
using namespace lusk_test;

namespace {

// One position in the replay comparison. The file is a bare name without its folder, so that the
// compiler's disk paths and the preprocessor's quoted names compare equal. Files of the same name
// in different folders would count as one here.
struct Place {
  std::string file;
  int line;
  bool operator==(const Place&) const = default;
};

// The test library finds this operator and prints a failed comparison as positions such as a.h:3.
std::ostream& operator<<(std::ostream& os, const Place& p) { return os << p.file << ":" << p.line; }

// The replay after a compile: (file, line) of every line that holds code
// (not blank, not a directive) and lies within its file.
std::vector<Place> ReplayedCodeLines() {
  std::vector<Place> places;
  RESET_LISTING_SOURCE();
  // The guard stops the loop after 100000 rows if the replay never reports its end, so a broken
  // replay fails the comparison instead of hanging the run.
  for (int guard = 0; !LISTING_SOURCE_DONE() && guard < 100000; ++guard) {
    std::string text;
    READ_LISTING_SOURCE_LINE(text);
    // A row is taken apart from its right end, because the source text has no fixed width. For "x
    // A    1 :" the head is the nine characters before the colon: the letter is 7 from its end (A
    // gives file 0), the number is the five characters from 6 before the end (1), and dropping the
    // last 8 leaves "x".
    const size_t colon = text.rfind(':');
    const std::string head = text.substr(0, colon);  // line, blank, letter, 5 digits, flag
    const int file = head[head.size() - 7] - 'A';
    const int line = std::stoi(head.substr(head.size() - 6, 5));
    std::string source = head.substr(0, head.size() - 8);
    // Leading blanks are cut. If the text is nothing but blanks the search gives npos and the
    // whole text goes, so that the test for an empty source below also catches blank lines.
    source.erase(
        0, source.find_first_not_of(" \t") == std::string::npos ? source.size() : source.find_first_not_of(" \t"));
    std::string name;
    uint16_t lines = 0, statements = 0;
    std::string map;
    bool from_unit = false;
    GET_SOURCE_FILE_INFO(file, name, lines, statements, map, from_unit);
    // Rows numbered past the file's own line count, blank rows and directive rows are dropped,
    // because the preprocessor's side has no code line to set against them.
    if (line > lines || source.empty() || source[0] == '#') continue;
    places.push_back(Place{std::filesystem::path(SourceFileDiskPath(file)).filename(), line});
  }
  return places;
}

// The same from the preprocessor's line markers.
std::vector<Place> PreprocessorCodeLines(const std::string& main, const std::string& include_dir) {
  const std::string out = main + ".i";
  const std::string command = "cpp -I" + include_dir + " -o " + out + " " + main;
  // This needs a cpp command on the machine. The check does not end the helper; a failed run shows
  // again in the caller's comparison.
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<Place> places;
  std::istringstream in(ReadFile(out));
  std::string file;
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    // A marker such as # 3 "/tmp/t/a.h" 2 gives the number of the text line that follows it, so
    // the count is set here and not advanced. The name is read up to the next blank, which means
    // the tree's path must not contain one; the flags after it are ignored.
    if (text.starts_with("# ")) {
      std::istringstream marker(text.substr(2));
      marker >> line;
      std::string quoted;
      marker >> quoted;
      file = std::filesystem::path(quoted.substr(1, quoted.size() - 2)).filename();
      continue;
    }
    // Names such as <built-in> and <command-line> are no files, and their lines are left out.
    if (text.find_first_not_of(" \t") != std::string::npos && file.find('<') == std::string::npos)
      places.push_back(Place{file, line});
    // Blank lines count too: the preprocessor leaves them in place of directives to keep the
    // numbering.
    ++line;
  }
  return places;
}

// The header a.h is read twice and brings in b.h each time, so the replay has to enter and leave
// nested files more than once. The main file has 3 code lines and each pass through a.h gives 3 +
// 2, which makes 3 + 2 * 5 = 13 places.
TEST(Reader, IncludeChainReplaysInTheOrderOfThePreprocessor) {
  TempTree tree;
  tree.Write("lib/b.h", "int b1;\nint b2;\n");
  tree.Write("a.h", "int a1;\n#include <b.h>\nint a2;\n\nint a3;");  // no final line end
  const std::string main = tree.Write("main.c", "int m1;\n#include \"a.h\"\nint m2;\n#include \"a.h\"\nint m3;\n");
  // The directory settings outlive a compile, so a test that sets them empties them again before
  // it ends; otherwise later tests would search this tree.
  INIT_COMPILER_DIRECTORIES(tree.Path("bin/x"), tree.Path("lib"), "");
  const CompileRun run = RunCompile(main, 2);
  EXPECT_EQ(run.text,
            "<12> m1 ; <12> a1 ; <12> b1 ; <12> b2 ; <12> a2 ; <12> a3 ; <12> m2 ; <12> a1 ; <12> b1 ; "
            "<12> b2 ; <12> a2 ; <12> a3 ; <12> m3 ;");
  EXPECT_EQ(run.summary, "0 Errors,  0 Warnings");
  const std::vector<Place> expected = PreprocessorCodeLines(main, tree.Path("lib"));
  EXPECT_EQ(ReplayedCodeLines(), expected);
  EXPECT_EQ(expected.size(), 13u);
  // token lines agree with the files too
  EXPECT_EQ(run.tokens[3].line, 1);   // a1
  // Each declaration gives three tokens, so a3, the sixth one, starts at index 15. Its line is 5
  // because the #include and the blank line of a.h are counted as well.
  EXPECT_EQ(run.tokens[15].line, 5);  // a3
  EXPECT_EQ(run.tokens[18].line, 3);  // m2
  INIT_COMPILER_DIRECTORIES("", "", "");
}

// Fixes the row layout that ReplayedCodeLines cuts up: the text, a blank, the file's letter, the
// number right-aligned in five places, a flag, a colon and then the marks. The main file is A and
// the first include is B.
TEST(Reader, ReplayLinesCarryLetterNumberFlagAndMarks) {
  TempTree tree;
  tree.Write("inc.h", "y\n");
  const std::string main = tree.Write("r.c", "x\n#include \"inc.h\"\nz\n");
  RunCompile(main, 2);
  RESET_LISTING_SOURCE();
  std::vector<std::string> lines;
  while (!LISTING_SOURCE_DONE()) {
    std::string text;
    READ_LISTING_SOURCE_LINE(text);
    lines.push_back(text);
  }
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "x A    1 :");
  EXPECT_EQ(lines[1], "#include \"inc.h\" A    2 :");
  // The only line of the include carries both I1 and E. In the encrypted test below, the first
  // line of a longer include has I1 alone.
  EXPECT_EQ(lines[2], "y B    1 :I1E");
  EXPECT_EQ(lines[4], "z A    3 : 0");  // the main file's end mark is blanked for the replay
}

// An internal error names its place by a running source line in the text, as SCR=n. The test notes
// that number for two names while it reads tokens, then reports diagnostic 36 with it and expects
// the error file to show the file and line the number belongs to.
TEST(Reader, InternalErrorsArePlacedAtTheirSourceLine) {
  TempTree tree;
  tree.Write("inc.h", "one\ntwo target\n");
  const std::string main = tree.Write("s.c", "a\nb\n#include \"inc.h\"\nc\n");
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("s"), "c", "", false, "LST", "", 0x8002, ""), STATUS_NO_ERROR);
  uint32_t source_line = 0, c_line = 0;
  for (int i = 0; i < 20; ++i) {
    uint8_t code, status;
    uint32_t value;
    ADVANCE_TOKEN(code, value, status);
    // The source line belongs to the token just returned, so it has to be fetched before the next
    // ADVANCE_TOKEN.
    if (code == kTokIdentifier && IdName(int(value)) == "target") source_line = GET_PREV_TOKEN_SOURCE_LINE();
    if (code == kTokIdentifier && IdName(int(value)) == "c") c_line = GET_PREV_TOKEN_SOURCE_LINE();
    if (code == kTokEndOfFile) break;
  }
  SET_ERROR_DETAIL("GENOP SCR=" + std::to_string(source_line));
  REPORT_DIAGNOSTIC(36, kPosToken);
  SET_ERROR_DETAIL("SHIFT SCR=" + std::to_string(c_line));
  REPORT_DIAGNOSTIC(36, kPosToken);
  SET_ERROR_DETAIL("SCR=1");  // a user's text: stays where it is
  REPORT_DIAGNOSTIC(105, kPosToken);
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
  const std::string errors = ReadFile(tree.Path("s.err"));
  EXPECT_NE(errors.find("inc.h\" Line 2(1,1): Internal Error - Contact VIX  GENOP SCR="), std::string::npos) << errors;
  EXPECT_EQ(errors.find("s.c\" Line 4(1,1)"), std::string::npos) << errors;  // the stop row ended it
}

TEST(Reader, EveryFileEndsWithALineEndAndCarriageReturnsAreBlanks) {
  TempTree tree;
  const CompileRun run = RunCompile(tree.Write("cr.c", "a\r\nb\r\n  c"), 2);
  EXPECT_EQ(run.text, "a b c");
  ASSERT_EQ(run.tokens.size(), 3u);
  EXPECT_EQ(run.tokens[1].line, 2);
  EXPECT_EQ(run.tokens[2].line, 3);
}

// The literals are split between the question marks so that the compiler building this test cannot
// replace the trigraphs itself. The first one stands for #, so it must be replaced before
// directives are recognised: T becomes 1. Two question marks before an x form no trigraph and stay
// two tokens.
TEST(Reader, Trigraphs) {
  TempTree tree;
  const CompileRun run = RunCompile(tree.Write("t.c",
                                               "?"
                                               "?=define T 1\na ?"
                                               "?( T ?"
                                               "?) ?"
                                               "?< ?"
                                               "?> ?"
                                               "?! ?"
                                               "?' ?"
                                               "?- b ?"
                                               "?x ?\n"),
                                    2);
  EXPECT_EQ(run.text, "a [ 1 ] { } | ^ ~ b ? ? x ?");
}

TEST(Reader, ProgressTickEverySixtyFourLines) {
  // The callback is a plain function pointer, so the lambda cannot capture and the counter has to
  // be static. It is set to zero again because a static keeps its value when the test is repeated
  // in one process.
  static int ticks = 0;
  ticks = 0;
  SetProgressCallback([](int32_t, const char*, int32_t code) { ticks += code == 213; }, true);
  TempTree tree;
  std::string source;
  for (int i = 0; i < 200; ++i) source += "x\n";
  RunCompile(tree.Write("p.c", source), 2);
  SetProgressCallback(nullptr, false);
  EXPECT_EQ(ticks, 3);  // running lines 63, 127 and 191
}

// Makes the content of an encrypted include. The cipher is started anew for each text, and the
// bytes must be encoded in order, since a stream cipher's output depends on the position in the
// stream.
std::string Scramble(const std::string& plain) {
  kx::StreamCipherInit(0, kx::CipherKeyByte());
  std::string out;
  for (char c : plain) out += char(kx::StreamCipherEncode(uint8_t(c)));
  return out;
}

// One encrypted file includes another, so e2 is readable only if the outer file's cipher state
// survives the reading of the inner one. The two suffixes differ in letter case, and both are
// recognised.
TEST(Reader, EncryptedIncludesAreUnscrambledOnTheirOwnChannel) {
  TempTree tree;
  tree.Write("deep.encrypted", Scramble("d1 d2\n"));
  tree.Write("x.ENCRYPTED", Scramble("e1\n#include \"deep.encrypted\"\ne2\n"));
  tree.Write("raw.h", Scramble("e1\n"));
  const CompileRun run = RunCompile(tree.Write("e.c", "m\n#include \"x.ENCRYPTED\"\nn\n"), 2);
  EXPECT_EQ(run.text, "m e1 d1 d2 e2 n");
  EXPECT_EQ(run.summary, "0 Errors,  0 Warnings");
  const CompileRun raw = RunCompile(tree.Write("r.c", "#include \"raw.h\"\n"), 2);
  EXPECT_NE(raw.text, "e1");  // without the suffix the bytes are taken as they stand
  // The listing belongs to the latest compile, which was r.c, so e.c is compiled again before its
  // replay is read.
  RunCompile(tree.Path("e.c"), 2);
  RESET_LISTING_SOURCE();
  std::string replayed;
  while (!LISTING_SOURCE_DONE()) {
    std::string text;
    READ_LISTING_SOURCE_LINE(text);
    replayed += text + "\n";
  }
  EXPECT_NE(replayed.find("\n B    1 :I1\n"), std::string::npos) << replayed;  // shown empty, never scrambled
}

// The main file and g0 to g199 make 201 files, and g200 is refused with code 99. SourceFileCount
// gives 200, one less than the files held.
TEST(Reader, FileTableHoldsTwoHundredAndOneFiles) {
  TempTree tree;
  std::string main;
  for (int i = 0; i < 205; ++i) {
    tree.Write("g" + std::to_string(i) + ".h", "g" + std::to_string(i) + "\n");
    main += "#include \"g" + std::to_string(i) + ".h\"\n";
  }
  const CompileRun run = RunCompile(tree.Write("t.c", main), 0x8002);
  EXPECT_EQ(run.first_error.raise_code, 99);
  EXPECT_NE(run.text.find("g199"), std::string::npos);
  EXPECT_EQ(run.text.find("g200"), std::string::npos);
  EXPECT_EQ(SourceFileCount(), 200);
}

// The main file is the first level and f0.h the second, so f28.h is the thirtieth and f29.h is
// refused. The chain goes on to f40.h, well past the limit, and every file in it exists, so no
// missing file can be the cause of the error.
TEST(Reader, IncludeNestingStopsAtThirtyFiles) {
  TempTree tree;
  for (int i = 0; i < 40; ++i)
    tree.Write("f" + std::to_string(i) + ".h",
               "v" + std::to_string(i) + "\n#include \"f" + std::to_string(i + 1) + ".h\"\n");
  tree.Write("f40.h", "end\n");
  const CompileRun run = RunCompile(tree.Write("n.c", "#include \"f0.h\"\n"), 0x8002);
  EXPECT_NE(run.errors.find("Too many nested #INCLUDEs"), std::string::npos);
  EXPECT_EQ(run.first_error.raise_code, 12);
  EXPECT_NE(run.text.find("v28"), std::string::npos);  // files 1 to 30 were read
  EXPECT_EQ(run.text.find("v29"), std::string::npos);
}

TEST(Reader, MissingIncludeReportsThePlacesTried) {
  TempTree tree;
  std::filesystem::create_directories(tree.Path("inc1"));
  // The blank item between the semicolons must be skipped, while inc2, which does not exist, is
  // still tried and listed.
  INIT_COMPILER_DIRECTORIES("", tree.Path("inc1") + "; ;" + tree.Path("inc2"), "");
  const CompileRun run = RunCompile(tree.Write("m.c", "#include <nope.h>\nx\n"), 2);
  // The settings are emptied before the assertions, because a failing ASSERT leaves the test at
  // once and would skip a later reset.
  INIT_COMPILER_DIRECTORIES("", "", "");
  std::istringstream in(run.errors);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u) << run.errors;
  // Counted from 0, the < stands in column 9, and 17 is one past the closing >.
  EXPECT_EQ(lines[0], "*** Error 18 \"m.c\" Line 1(9,17): File can not be opened");
  EXPECT_EQ(lines[1], "    Not in \"" + tree.Path("inc1") + "/nope.h\"");
  EXPECT_EQ(lines[2], "    Not in \"" + tree.Path("inc2") + "/nope.h\"");
  // The installation's own device headers come after the caller's folders.
  EXPECT_EQ(lines[3], "    Not in \"" + kx::GetDevicesDir() + "nope.h\"");
  // For a name in angle brackets the main file's own folder comes last.
  EXPECT_EQ(lines[4], "    Not in local \"" + tree.Path("nope.h") + "\"");
  EXPECT_EQ(run.text, "x");
  EXPECT_EQ(run.first_error.message, " File can not be opened");
}

// A directory can be found by name but not read as source. It is reported with code 13, and
// reading goes on with the next line of the including file.
TEST(Reader, IncludeOfADirectoryOrAnUnreadableFileIsReported) {
  TempTree tree;
  std::filesystem::create_directories(tree.Path("sub"));
  CompileRun run = RunCompile(tree.Write("d.c", "#include \"sub\"\nx\n"), 2);
  EXPECT_EQ(run.first_error.raise_code, 13);
  EXPECT_EQ(run.text, "x");

  // A file that was found but cannot be read is refused, not skipped.
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("d"), "c", "", false, "LST", "", 2, ""), STATUS_NO_ERROR);
  EXPECT_EQ(OPEN_INCLUDE_FILE(tree.Path("vanished.h"), '"'), IncludeOpen::Unreadable);
  EXPECT_EQ(OPEN_INCLUDE_FILE(tree.Path("sub"), '"'), IncludeOpen::Unreadable);
  // A refused file is not left on the include stack: only the main file is open.
  EXPECT_EQ(Depth(), 1);
  END_OF_SOURCE();
  std::string summary;
  FINISH_DIAGNOSTICS(summary);
}

// While it lives, the calling thread opens files only as their access
// rights allow, also when it runs as the superuser: the capabilities that
// bypass the rights leave its effective set, and come back at the end.
class FileRightsEnforced {
 public:
  FileRightsEnforced() {
    // Version 3 of the capability interface spreads its bits over two structures, so the call
    // fills an array of two.
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct limited[2] = {saved_[0], saved_[1]};
    // Both capabilities lie in the first 32 bits, hence index 0. Only the effective set is cut;
    // the permitted set keeps them, and without that the destructor could not raise them again.
    limited[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, limited);
  }
  ~FileRightsEnforced() { syscall(SYS_capset, &header_, saved_); }
  // A copy would restore the saved set a second time, possibly while the original should still be
  // holding the rights down.
  FileRightsEnforced(const FileRightsEnforced&) = delete;
  FileRightsEnforced& operator=(const FileRightsEnforced&) = delete;

 private:
  // Process number 0 means the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// An include file that is found but cannot be read is reported with the
// input-output result of opening it.
TEST(Reader, UnreadableIncludeIsReportedWithItsInputOutputResult) {
  TempTree tree;
  const std::string locked = tree.Write("locked.h", "secret\n");
  chmod(locked.c_str(), 0);
  const FileRightsEnforced rights;
  // Without this check a run in which the rights still do not count would fail further down with a
  // misleading message.
  ASSERT_FALSE(std::ifstream(locked).is_open()) << "the file's rights are not enforced";
  const CompileRun run = RunCompile(tree.Write("u.c", "#include \"locked.h\"\nx\n"), 2);
  EXPECT_EQ(run.first_error.raise_code, 13);
  // Error 13 is EACCES, the result of opening a file without the right to read it. The raise code
  // above is 13 for a directory as well, so this text is what shows the result of the open itself.
  EXPECT_NE(run.errors.find("    In \"" + locked + "\"  Error 13"), std::string::npos) << run.errors;
}

TEST(Reader, EmptyIncludeIsSkippedSilentlyWithoutShiftingLines) {
  TempTree tree;
  tree.Write("empty.h", "");
  const CompileRun run = RunCompile(tree.Write("e.c", "#include \"empty.h\"\nx\ny\n"), 2);
  EXPECT_EQ(run.text, "x y");
  EXPECT_EQ(run.summary, "0 Errors,  0 Warnings");
  ASSERT_EQ(run.tokens.size(), 2u);
  EXPECT_EQ(run.tokens[1].line, 3);
}

// A quoted name is looked for beside the main file first, a name in angle brackets in the listed
// directories first. The third include finds Mixed.H although it is written in small letters and
// the file system tells the two apart.
TEST(Reader, IncludeSearchOrderAndLetterCase) {
  TempTree tree;
  tree.Write("path/both.h", "from_path\n");
  tree.Write("both.h", "from_local\n");
  tree.Write("Mixed.H", "mixed\n");
  INIT_COMPILER_DIRECTORIES("", tree.Path("path"), "");
  const CompileRun run =
      RunCompile(tree.Write("o.c", "#include \"both.h\"\n#include <both.h>\n#include \"mixed.h\"\n"), 2);
  INIT_COMPILER_DIRECTORIES("", "", "");
  EXPECT_EQ(run.text, "from_local from_path mixed");
}

TEST(Reader, IncludeLineErrors) {
  struct Case {
    const char* line;
    const char* shown;
  };
  // The cases are a name without its closing quote, text after the name, and a name with no
  // quotes. The blank added after the number in the search keeps 19 from matching a longer number.
  const Case cases[] = {{"#include \"a.h", "19"}, {"#include \"a.h\" x", "104"}, {"#include a.h", "20"}};
  TempTree tree;
  tree.Write("a.h", "a\n");
  for (const Case& c : cases) {
    const CompileRun run = RunCompile(tree.Write("i.c", std::string(c.line) + "\nz\n"), 2);
    EXPECT_NE(run.errors.find(std::string("*** Error ") + c.shown + " "), std::string::npos) << c.line << run.errors;
  }
  // The name may also come from a macro, so the rest of the line is expanded before it is judged.
  const CompileRun run = RunCompile(tree.Write("q.c", "#define H \"a.h\"\n#include H\n"), 2);
  EXPECT_EQ(run.text, "a");
}

// BEGIN_COMPILE makes the source's folder the current directory and FINISH_DIAGNOSTICS puts the
// old one back. This is checked for a compile broken off early and for a main file that does not
// exist.
TEST(Reader, CurrentDirectoryIsRestoredOnEveryPath) {
  TempTree tree;
  const std::string before = std::filesystem::current_path();
  tree.Write("w.c", "x\n");
  ASSERT_EQ(BEGIN_COMPILE(tree.Path("w"), "c", "", false, "LST", "", 2, ""), STATUS_NO_ERROR);
  EXPECT_EQ(std::filesystem::current_path().string(), tree.root());
  std::string summary;
  FINISH_DIAGNOSTICS(summary);  // an aborted compilation: no END_OF_SOURCE
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  RunCompile(tree.Path("none.c"), 2);
  EXPECT_EQ(std::filesystem::current_path().string(), before);
}

// Reading past the end is allowed and has no further effect, so a caller may ask again after it
// has seen the end.
TEST(Reader, AfterTheSourceEndsEveryReadIsEndOfFile) {
  TempTree tree;
  RunCompile(tree.Write("z.c", "x\n"), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(READ_CHAR(), kEndOfFile);
}

// The project file is found by the main file's base name, p.c and p.pjt. Its directory is kept
// with a closing semicolon.
TEST(Reader, ProjectFileAddsIncludeDirectories) {
  TempTree tree;
  tree.Write("pj/h.h", "found\n");
  tree.Write("p.pjt", "[Directories]\nInclude=" + tree.Path("pj") + "\n");
  const CompileRun run = RunCompile(tree.Write("p.c", "#include <h.h>\n"), 2);
  EXPECT_EQ(run.text, "found");
  EXPECT_EQ(ProjectIncludeDirectories(), tree.Path("pj") + ";");
}

// A lone # gives no token, and neither do #line, the unknown names and the stray #elif; the last
// two kinds leave their mark only in the error file. Reading then reaches z normally.
TEST(Directives, DispatchAndDirectiveTokens) {
  TempTree tree;
  const CompileRun run = RunCompile(
      tree.Write("d.c",
                 "#\n  #   \n#cdebug9\n#CDebug3\n#pragma recursive\n#separate\n#inline\n#bit\n#word\n#int_global\n"
                 "#int_default\n#asm\n#endasm\n#bank1\n#rom\n#fill_rom\n#reserve\n#org\n#line 7 \"x\"\n"
                 "#pragma nothing here\n#nothing\n#elif\nz\n"),
      0xC002);
  EXPECT_EQ(run.text,
            "<100> <100> <102> <102> <101> <108> <108> <103> <103> <105> <106> <3> <109> <110> <111> <112> z");
  ASSERT_GE(run.tokens.size(), 8u);
  // The level 9 comes back as 8, while 3 in the next directive is kept. Index 6 is #word with its
  // 16 bits and index 7 is #int_global.
  EXPECT_EQ(run.tokens[0].value, 8u);
  EXPECT_EQ(run.tokens[1].value, 3u);
  EXPECT_EQ(run.tokens[6].value, 16u);
  EXPECT_EQ(run.tokens[7].value, 255u);
  EXPECT_NE(run.errors.find(">>> Warning 235"), std::string::npos);
  EXPECT_NE(run.errors.find("*** Error 7 "), std::string::npos);
}

}  // namespace
