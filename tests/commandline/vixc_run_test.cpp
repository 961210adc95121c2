// Whole runs of Vixc without a display: exit codes, the error file and its
// echo on the standard error stream, and sources the compiler cannot use.
// A failed compile ends with 1 only with +CC, as with a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/safe_file.h"
#include "run_tool.h"
#include "small_file_system.h"
#include "temp_dir.h"

namespace {

struct VixcResult {
  int exit_code;
  std::string output;  // standard output and standard error
};

class VixcRun : public ::testing::Test {
 protected:
  VixcResult Vixc(std::vector<std::string> arguments) {
    std::vector<std::string> command = {
        "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + dir.path(), SUITE_ROOT_DIR "/Vixc"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::string log = dir / "run.log";
    const int code = testsupport::RunCaptured(command, log, 60);
    return {code, testsupport::ReadFile(log)};
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  testsupport::TempDir dir;
};

TEST_F(VixcRun, ProgramWithErrorsFailsAndEchoesTheErrorFile) {
  const std::string source = dir.Write("prog.c", "#device PIC16C54\nint ;\n");
  const VixcResult run = Vixc({"+FB", "+CC", source});
  EXPECT_EQ(run.exit_code, 1);
  const std::string errors = testsupport::ReadFile(dir / "prog.err");
  EXPECT_TRUE(Has(errors, "Expecting an identifier")) << errors;
  EXPECT_TRUE(Has(run.output, "Expecting an identifier\r\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "1 Errors,  0 Warnings.")) << run.output;
  const VixcResult plain = Vixc({"+FB", source});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_TRUE(Has(plain.output, "1 Errors,  0 Warnings.")) << plain.output;
}

// The help page's account of the exit codes is what the runs give: a
// failed compile ends with 0 unless +CC is given, and a run that compiles
// nothing ends with 11.
TEST_F(VixcRun, HelpPageTellsTheExitCodesTheRunsGive) {
  const std::string page = testsupport::ReadFile(SUITE_ROOT_DIR "/help/vixc/Invoking_the_Command_Line_Compiler.htm");
  ASSERT_FALSE(page.empty());
  const std::string source = dir.Write("prog.c", "#device PIC16C54\nint ;\n");
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    const char* page_says;
  } runs[] = {
      {{"+FB", source}, 0, "The exit code is 0 after a compile or a build, also when the compiler reported errors"},
      {{"+FB", "+CC", source}, 1, "with <code>+CC</code> it is 1 when the compile reported an error"},
      {{"+V"}, 11, "It is 11 when the\nrun compiled nothing"},
  };
  for (const auto& run : runs) {
    EXPECT_EQ(Vixc(run.arguments).exit_code, run.exit_code) << run.page_says;
    EXPECT_TRUE(Has(page, run.page_says)) << page;
  }
  EXPECT_FALSE(Has(page, "exit code is 1 when the compile failed")) << page;
}

// On a full disk (a small file system of the test's own, where the machine
// lets it mount one) a compile leaves the outputs of the last good compile,
// every one of them, and says which file could not be written and why;
// +CC makes that exit 1. Each file takes a page of 4 KB there: the disk is
// filled but for one page and the error file's own.
TEST_F(VixcRun, FullDiskKeepsTheOldOutputsAndSaysWhy) {
  if (testsupport::RunCaptured({"unshare", "-rm", "mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", dir.MakeDir("probe")},
                               "") != 0)
    GTEST_SKIP() << "this machine does not let a test mount a file system of its own";
  dir.Write("first.c", "#device PIC16F505\nint8 r;\nvoid main(void) {\n  r = 0x5A;\n}\n");
  dir.Write("second.c", "#device PIC16F505\nint8 r, s;\nvoid main(void) {\n  r = 0x3C;\n  s = r + 1;\n}\n");
  dir.MakeDir("disk");
  dir.MakeDir("before");
  dir.MakeDir("after");
  const std::string script =
      "cd \"$1\" && mount -t tmpfs -o size=512k tmpfs disk || exit 90\n"
      "vixc() { env -u DISPLAY -u WAYLAND_DISPLAY HOME=\"$1\" \"$2\" +FB +CC disk/prog.c; }\n"
      "cp first.c disk/prog.c && vixc \"$1\" \"$2\" > first.log 2>&1 || exit 91\n"
      "cp disk/prog.* before/ && cp second.c disk/next.c\n"
      "dd if=/dev/zero of=disk/slack bs=4k count=1 2>/dev/null\n"
      "dd if=/dev/zero of=disk/fill bs=4k 2>/dev/null\n"
      "rm disk/slack && mv disk/next.c disk/prog.c\n"
      "vixc \"$1\" \"$2\" > second.log 2>&1\n"
      "echo $? > second.rc\n"
      "cp disk/prog.* after/\n";
  ASSERT_EQ(testsupport::RunCaptured({"unshare", "-rm", "sh", "-c", script, "sh", dir.path(), SUITE_ROOT_DIR "/Vixc"},
                                     dir / "script.log"),
            0)
      << testsupport::ReadFile(dir / "script.log") << testsupport::ReadFile(dir / "first.log");
  const std::string said = testsupport::ReadFile(dir / "second.log");
  EXPECT_EQ(testsupport::ReadFile(dir / "second.rc"), "1\n") << said;
  EXPECT_TRUE(Has(said, "disk/prog.")) << said;
  EXPECT_TRUE(Has(said, ": No space left on device")) << said;
  size_t outputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "before")) {
    const std::string name = entry.path().filename().string();
    if (name == "prog.c" || name == "prog.err") continue;
    ++outputs;
    EXPECT_EQ(testsupport::ReadFile(dir / "after/" + name), testsupport::ReadFile(entry.path().string())) << name;
  }
  EXPECT_GE(outputs, 4u);
}

// Messages that say what is wrong and where: a string left open, an empty
// file and a program too large for RAM point at lines the file has; a limit
// reached says which.
TEST_F(VixcRun, MessagesNameTheirCauseAndALineOfTheFile) {
  std::string ram = "#device PIC16F505\n";
  for (int i = 0; i < 10; ++i) ram += "int8 a" + std::to_string(i) + "[9];\n";
  ram += "void main(void) { a0[1] = 1; }\n";  // 12 lines
  const struct {
    const char* name;
    std::string content;
    const char* shows;
  } cases[] = {
      {"open string.c", "#device PIC16F505\nvoid main(void) {\n  char c;\n  c = \"abc;\n}\n",
       "open string.c 4 : String too long  the string has no closing \" before the end of the source"},
      {"empty.c", "", "empty.c 1 : A #DEVICE required"},
      {"ram.c", ram, "ram.c 12 : Not enough RAM"},
      {"parens.c",
       "#device PIC16F505\nint8 x;\nvoid main(void) {\n  x = " + std::string(250, '(') + "1" + std::string(250, ')') +
           ";\n}\n",
       "Internal compiler limit reached  expressions nest at most 200 deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VixcResult run = Vixc({"+FB", "+CC", dir.Write(c.name, c.content)});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Has(run.output, c.shows)) << run.output;
  }
}

// A build of more unit objects than one program can hold stops before it
// compiles any of them, and says so.
TEST_F(VixcRun, BuildOfTooManyUnitsIsRefusedBeforeItCompiles) {
  std::string list;
  for (int i = 0; i < 201; ++i) {
    const std::string unit = "u" + std::to_string(i);
    dir.Write(unit + ".c", "#device PIC16F505\nint8 v" + std::to_string(i) + ";\n");
    list += unit + ".c\n";
  }
  const VixcResult run = Vixc({"+FB", "+CC", "BUILD=" + dir.Write("many.bld", list)});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(run.output, "links 201 unit objects; a program holds at most 200")) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "u200.o"));
  EXPECT_FALSE(std::filesystem::exists(dir / "u0.o"));
}

TEST_F(VixcRun, UnusableSourcesFail) {
  struct Case {
    std::string name;
    std::string content;
    const char* expected;  // in the output
  };
  std::string binary(512, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 37);
  // Statements nested far deeper than any program memory holds: refused
  // with a message, not by running out of stack.
  const std::string deep_blocks =
      "#device PIC16F505\nvoid main(void) " + std::string(20000, '{') + std::string(20000, '}');
  std::string else_chain = "#device PIC16F505\nint8 a, b;\nvoid main(void) {\n if (a == 0) b = 0;\n";
  for (int i = 1; i < 20000; ++i) else_chain += " else if (a == " + std::to_string(i % 200) + ") b = 1;\n";
  else_chain += "}\n";
  const Case cases[] = {
      {"missing.c", "", "File can not be opened"},
      {"empty.c", "", "A #DEVICE required before this line"},
      {"binary.c", binary, "Errors"},
      {"dir with blanks \xC3\xA9/n\xC3\xA9 x.c", "int x;\n", "A #DEVICE required before this line"},
      {"deep blocks.c", deep_blocks, "Internal compiler limit reached"},
      {"else chain.c", else_chain, "Internal compiler limit reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    if (c.name != "missing.c") dir.Write(c.name, c.content);
    const VixcResult run = Vixc({"+FB", "+CC", path});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_TRUE(Has(run.output, c.expected)) << run.output;
    EXPECT_FALSE(Has(run.output, "0 Errors")) << run.output;
  }
  EXPECT_TRUE(Has(testsupport::ReadFile(dir / "dir with blanks \xC3\xA9/n\xC3\xA9 x.err"), "#DEVICE"));
  const std::string nested =
      dir.Write("nested.c", "#device PIC16F505\nvoid main(void) " + std::string(1000, '{') + std::string(1000, '}'));
  EXPECT_EQ(Vixc({"+FB", "+CC", nested}).exit_code, 0);
}

// A new user has no vixc.ini: the installation's device headers are found
// all the same, after any folder the user names.
TEST_F(VixcRun, DeviceHeadersOfTheInstallationNeedNoSettings) {
  const std::string source = dir.Write("prog.c", "#include <16F505.h>\nint8 v;\nvoid main(){v=3;while(1);}\n");
  VixcResult run = Vixc({"+FB", "+CC", source});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Has(testsupport::ReadFile(dir / "prog.hex"), ":00000001FF")) << run.output;
  dir.Write("mine/16F505.h", "#error own header\n");
  run = Vixc({"+FB", "+CC", "I=\"" + dir / "mine" + "\"", source});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(run.output, "own header")) << run.output;
}

// "Variable never used" (+EW shows warnings) names the variables no
// statement, pointer, #asm block or #locate reaches, each at its declaration.
TEST_F(VixcRun, NeverUsedWarningNamesOnlyUnreachedVariables) {
  const std::string source = dir.Write("prog.c",
                                       "#device PIC16F57\n"
                                       "int8 unused_g;\n"
                                       "int8 via_ptr, via_asm, located, r;\n"
                                       "#locate located = 0x10\n"
                                       "int8 *p;\n"
                                       "void main() {\n"
                                       "  int8 unused_l;\n"
                                       "  p = &via_ptr;\n"
                                       "  r = *p;\n"
                                       "#asm\n"
                                       "  movf via_asm,w\n"
                                       "#endasm\n"
                                       "}\n");
  const VixcResult run = Vixc({"+FB", "+CC", "+EW", source});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string errors = testsupport::ReadFile(dir / "prog.err");
  EXPECT_TRUE(Has(errors, "Warning 202 \"prog.c\" Line 2(6,14): Variable never used:   unused_g")) << errors;
  EXPECT_TRUE(Has(errors, "Warning 202 \"prog.c\" Line 7(8,16): Variable never used:   unused_l")) << errors;
  EXPECT_TRUE(Has(errors, "0 Errors,  2 Warnings.")) << errors;
}

// An #asm CALL holds eight address bits: to a label in the upper half of
// a page it keeps the word an assembler makes (gpdasm reads it back) and
// the warning names the line of the call.
TEST_F(VixcRun, AsmCallToTheUpperHalfOfAPageWarnsWithItsLine) {
  std::string source = "#device PIC16F505\nvolatile int8 r;\nvoid main() {\n#asm\n  call far_label\n#endasm\n";
  for (int i = 0; i < 140; ++i) source += "  r = " + std::to_string(i + 1) + ";\n";
  source += "  goto done;\nfar_label:\n  r = 77;\n#asm\n  retlw 0\n#endasm\ndone:\n  while (1) ;\n}\n";
  const std::string path = dir.Write("prog.c", source);
  const VixcResult run = Vixc({"+FB", "+CC", "+EW", path});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Has(testsupport::ReadFile(dir / "prog.err"),
                  "CALL to the upper half of a page lands 256 words lower  in prog.c line 5"))
      << testsupport::ReadFile(dir / "prog.err");
  const std::string sym = testsupport::ReadFile(dir / "prog.sym");
  const size_t at = sym.find("  far_label");
  ASSERT_NE(at, std::string::npos) << sym;
  const unsigned label = unsigned(std::stoul(sym.substr(at - 4, 4), nullptr, 16));
  ASSERT_GE(label % 512, 256u);
  const std::string listing = dir / "gpdasm.txt";
  ASSERT_EQ(testsupport::RunCaptured({"gpdasm", "-p", "16f505", dir / "prog.hex"}, listing, 30), 0);
  char call[32];
  std::snprintf(call, sizeof call, "call    0x%03x", label & 0xFF);
  EXPECT_TRUE(Has(testsupport::ReadFile(listing), call)) << testsupport::ReadFile(listing).substr(0, 300);
}

TEST_F(VixcRun, FolderAsSourceIsRefusedBeforeCompiling) {
  dir.MakeDir("folder.c");
  const VixcResult run = Vixc({"+FB", "+CC", dir / "folder.c"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(run.output, "The source is a folder, not a file")) << run.output;
}

// An error file that cannot be written fails the run with its path and
// the cause, and no other file takes its lines.
TEST_F(VixcRun, ErrorFileThatCannotBeWrittenIsAFailure) {
  const std::string source = dir.Write("out/prog.c", "#device PIC16C54\nint x;\n");
  dir.Write("out/prog.err/keep", "");  // the error file's name is taken by a folder
  VixcResult run = Vixc({"+FB", "+CC", source});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(run.output, "File can not be opened for write   " + dir / "out/prog.err: Is a directory"))
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "out/kx$.err"));
  EXPECT_FALSE(std::filesystem::exists("kx$.err"));
}

TEST_F(VixcRun, FamilyWithoutLibrary) {
  const std::string source = dir.Write("prog.c", "#device PIC16C54\n");
  VixcResult run = Vixc({"+FG", "+CC", source});  // a family the table does not know
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(run.output, "The selected compiler: \"GRESK\" is not installed on this PC")) << run.output;
  EXPECT_EQ(testsupport::ReadFile(dir / "prog.err"),
            "Error: The selected compiler: \"GRESK\" is not installed on this PC\r\n");
  run = Vixc({"+FM", "+CC", source});  // a known family whose library is missing
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(run.output, "durn.so not found")) << run.output;
}

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename()] = testsupport::ReadFile(entry.path());
  return files;
}

// The disk fills up during a compile (a file size limit of 1 KB stands in
// for it): the compile fails, and every output of the compile before is
// still there, either as it was or as the new compile wrote it whole; no
// temporary file is left.
TEST_F(VixcRun, FullDiskLeavesEveryOutputWhole) {
  const std::string program = "#device PIC12F509\nint8 a, b;\nvoid main(void) {\n";
  const std::string source = dir.Write("w/prog.c", program + "   a = 1;\n}\n");
  ASSERT_EQ(Vixc({"+FB", "+CC", "+DC", source}).exit_code, 0);
  const auto before = FolderFiles(dir / "w");
  ASSERT_TRUE(before.count("prog.cod") && before.count("prog.esym"));
  std::string body;
  for (int i = 0; i < 40; ++i) body += "   b = a + " + std::to_string(i) + ";\n";
  dir.Write("w/prog.c", program + body + "}\n");
  const std::string command = "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"";
  const int limited = testsupport::RunCaptured(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + dir.path(), "sh", "-c", command,
       SUITE_ROOT_DIR "/Vixc", "+FB", "+CC", "+DC", source},
      dir / "run.log", 60);
  EXPECT_EQ(limited, 1) << testsupport::ReadFile(dir / "run.log");
  const auto full = FolderFiles(dir / "w");
  ASSERT_EQ(Vixc({"+FB", "+CC", "+DC", source}).exit_code, 0);
  const auto whole = FolderFiles(dir / "w");
  for (const auto& [name, bytes] : full) EXPECT_TRUE(before.count(name) || whole.count(name)) << name << " left over";
  for (const auto& [name, bytes] : before) {
    if (name == "prog.c" || name == "prog.err") continue;
    SCOPED_TRACE(name);
    ASSERT_TRUE(full.count(name)) << "gone";
    const std::string& now = full.at(name);
    EXPECT_TRUE(now == bytes || now.size() == whole.at(name).size()) << "cut short: " << now.size() << " bytes";
  }
}

// The project file a compile rewrites, on a real file system that is full:
// it keeps every entry it had (documentation entries, watches) and the run
// fails.
TEST_F(VixcRun, FullDiskKeepsTheProjectFileWhole) {
  testsupport::SmallFileSystem disk(dir / "disk", 128 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const std::string source = disk.path() + "/blink.c", project = disk.path() + "/blink.pjt";
  std::string error;
  ASSERT_TRUE(plat::WriteFileAtomically(source, "#device PIC12F509\nint8 a;\nvoid main(void) { a = 1; }\n", error));
  ASSERT_EQ(Vixc({"+FB", "+CC", source}).exit_code, 0);
  {
    plat::IniFile ini(project);
    ini.SetAutoSave(false);
    ini.WriteString("Documentation", "Count", "1");
    ini.WriteString("Documentation", "1", "readme.txt");
    ini.WriteString("Documentation", "1T", "Read me first");
    for (int i = 1; i <= 300; ++i) ini.WriteString("Watches", std::to_string(i), "a + " + std::to_string(i));
    ini.UpdateFile();
  }
  const std::string before = testsupport::ReadFile(project);
  ASSERT_GT(before.size(), 3000u);
  disk.Fill();
  const VixcResult full = Vixc({"+FB", "+CC", source});
  EXPECT_EQ(full.exit_code, 1) << full.output;
  EXPECT_EQ(testsupport::ReadFile(project), before);
}

// The outputs of a folder a compile wrote, the source and the error file
// aside.
std::map<std::string, std::string> Outputs(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name != "prog.c" && name != "prog.err")
      files[name] = entry.is_directory() ? "(folder)" : testsupport::ReadFile(entry.path());
  }
  return files;
}

const char kFirstProgram[] = "#device PIC12F509\nint8 a;\nvoid main(void) {\n  a = 1;\n}\n";
const char kSecondProgram[] = "#device PIC12F509\nint8 a, b;\nvoid main(void) {\n  a = 2;\n  b = a;\n}\n";

// The error file on a full disk (a link to /dev/full): the run fails and
// says so, and the outputs of the compile before stay as they were.
TEST_F(VixcRun, ErrorFileOnAFullDiskFailsAndKeepsTheOutputs) {
  const std::string source = dir.Write("w/prog.c", kFirstProgram);
  ASSERT_EQ(Vixc({"+FB", "+CC", "+DC", source}).exit_code, 0);
  const auto before = Outputs(dir / "w");
  ASSERT_TRUE(before.count("prog.hex") && before.count("prog.sym") && before.count("prog.cod"));
  std::filesystem::remove(dir / "w/prog.err");
  std::filesystem::create_symlink("/dev/full", dir / "w/prog.err");
  dir.Write("w/prog.c", kSecondProgram);
  const VixcResult run = Vixc({"+FB", "+CC", "+DC", source});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(Has(run.output, dir / "w/prog.err: No space left on device")) << run.output;
  EXPECT_EQ(Outputs(dir / "w"), before);
}

// A project file whose name a folder has taken cannot take its name, the
// last of the outputs to do so: the files placed before it get their old
// text back, the error file says why and the run fails.
TEST_F(VixcRun, OutputThatCannotTakeItsNameLeavesTheOldSet) {
  const std::string source = dir.Write("w/prog.c", kFirstProgram);
  ASSERT_EQ(Vixc({"+FB", "+CC", "+DC", source}).exit_code, 0);
  std::filesystem::remove(dir / "w/prog.pjt");
  dir.Write("w/prog.pjt/keep", "");
  const auto before = Outputs(dir / "w");
  dir.Write("w/prog.c", kSecondProgram);
  const VixcResult run = Vixc({"+FB", "+CC", "+DC", source});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  const std::string errors = testsupport::ReadFile(dir / "w/prog.err");
  EXPECT_TRUE(Has(errors, "File can not be opened for write   " + dir / "w/prog.pjt: Is a directory")) << errors;
  EXPECT_FALSE(Has(errors, "No Errors")) << errors;
  EXPECT_TRUE(Has(run.output, "prog.pjt: Is a directory")) << run.output;
  EXPECT_EQ(Outputs(dir / "w"), before);
}

// The run is killed while it writes the error file (its size limit is
// reached, and the signal's default ends it): the error file of the run
// before is still whole, and the next run leaves nothing else behind.
TEST_F(VixcRun, KillDuringTheErrorFileWriteKeepsTheOldOne) {
  const std::string source = dir.Write("w/prog.c", kFirstProgram);
  ASSERT_EQ(Vixc({"+FB", "+CC", source}).exit_code, 0);
  const auto before = FolderFiles(dir / "w");
  std::string errors = "#device PIC12F509\nvoid main(void) {\n";
  for (int i = 0; i < 60; ++i) errors += "  undeclared_name_number_" + std::to_string(i) + " = 1;\n";
  dir.Write("w/prog.c", errors + "}\n");
  const int killed = testsupport::RunCaptured(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + dir.path(), "sh", "-c", "ulimit -f 2; exec \"$0\" \"$@\"",
       SUITE_ROOT_DIR "/Vixc", "+FB", "+CC", "+EA", source},
      dir / "run.log", 60);
  EXPECT_NE(killed, 0);
  EXPECT_NE(killed, 1) << testsupport::ReadFile(dir / "run.log");
  auto after = FolderFiles(dir / "w");
  EXPECT_EQ(after.at("prog.err"), before.at("prog.err"));
  dir.Write("w/prog.c", kFirstProgram);
  ASSERT_EQ(Vixc({"+FB", "+CC", source}).exit_code, 0);
  after = FolderFiles(dir / "w");
  for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " left over";
}

TEST_F(VixcRun, RunsWithoutACompile) {
  const VixcResult bad = Vixc({"+w", "a.c"});
  EXPECT_EQ(bad.exit_code, 11);
  EXPECT_TRUE(Has(bad.output, "Invalid option: +W")) << bad.output;
  EXPECT_EQ(Vixc({}).exit_code, 11);
  EXPECT_EQ(Vixc({"+V"}).exit_code, 11);
}

TEST_F(VixcRun, OptionsFileAndIniFileReachTheCompile) {
  const std::string source = dir.Write("prog.c", "int x;\n");
  const std::string options = dir.Write("opts", "+FB +CC +EA\n " + dir.path() + "/prog.c");
  const VixcResult run = Vixc({"@" + options});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Has(testsupport::ReadFile(dir / "prog.err"), "#DEVICE")) << run.output;
}

}  // namespace

namespace {

// With a display the status window follows the compile; the exit code
// reports errors only with +CC.
TEST(VixcWindowRun, ExitCodeFollowsCompileStatusOption) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("prog.c", "int x;\n");
  auto run = [&](const std::string& extra) {
    std::vector<std::string> command = {"env",
                                        "DISPLAY=:99",
                                        "QT_QPA_PLATFORM=offscreen",
                                        "HOME=" + dir.path(),
                                        "XDG_RUNTIME_DIR=" + dir.path(),
                                        SUITE_ROOT_DIR "/Vixc",
                                        "+FB",
                                        source};
    if (!extra.empty()) command.push_back(extra);
    return testsupport::RunCaptured(command, dir / "log", 60);
  };
  EXPECT_EQ(run("+CC"), 1);
  EXPECT_EQ(run(""), 0);
  EXPECT_NE(testsupport::ReadFile(dir / "prog.err").find("#DEVICE"), std::string::npos);
}

// A settings file the user may not write keeps its text, and the run says
// that the status window's position was not stored.
TEST(VixcWindowRun, APositionThatCannotBeStoredIsSaid) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("prog.c", "#device PIC16F54\nint8 a;\nvoid main(void) { a = 1; }\n");
  auto run = [&] {
    const std::vector<std::string> command = {"env",
                                              "DISPLAY=:99",
                                              "QT_QPA_PLATFORM=offscreen",
                                              "HOME=" + dir.path(),
                                              "XDG_RUNTIME_DIR=" + dir.path(),
                                              "XDG_CONFIG_HOME=" + dir / "config",
                                              SUITE_ROOT_DIR "/Vixc",
                                              "+FB",
                                              source};
    EXPECT_EQ(testsupport::RunCaptured(command, dir / "log", 60), 0);
    return testsupport::ReadFile(dir / "log");
  };
  run();
  std::string settings;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "config"))
    if (entry.path().filename() == "tesk.ini") settings = entry.path();
  ASSERT_FALSE(settings.empty()) << "the first run stores the position";
  std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const std::string before = testsupport::ReadFile(settings);
  const std::string output = run();
  EXPECT_NE(output.find("Vixc: the compile status window's position was not stored: Cannot write " + settings +
                        ": the file is read-only"),
            std::string::npos)
      << output;
  EXPECT_EQ(testsupport::ReadFile(settings), before);
}

}  // namespace

namespace {

// The libraries a run loaded, as the dynamic loader reports them.
std::string LoadedLibraries(const testsupport::TempDir& dir, const std::string& display, const std::string& source) {
  const std::vector<std::string> command = {"env",
                                            "-u",
                                            "DISPLAY",
                                            "-u",
                                            "WAYLAND_DISPLAY",
                                            "LD_DEBUG=files",
                                            "QT_QPA_PLATFORM=offscreen",
                                            "HOME=" + dir.path(),
                                            "XDG_RUNTIME_DIR=" + dir.path(),
                                            display,
                                            SUITE_ROOT_DIR "/Vixc",
                                            "+FB",
                                            source};
  testsupport::RunCaptured(command, dir / "loads.log", 60);
  return testsupport::ReadFile(dir / "loads.log");
}

// A batch run loads no window library; a run with a display loads the
// window part of Vixc, and Qt with it.
TEST(VixcStart, OnlyARunWithADisplayLoadsTheWindows) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("p.c", "#device PIC16F54\nint8 a;\nvoid main(void) { a = 1; }\n");
  const std::string batch = LoadedLibraries(dir, "NO_DISPLAY=1", source);
  EXPECT_NE(batch.find("lusk.so"), std::string::npos) << batch;
  EXPECT_EQ(batch.find("libQt6"), std::string::npos) << batch;
  EXPECT_EQ(batch.find("vixcwin.so"), std::string::npos) << batch;
  const std::string shown = LoadedLibraries(dir, "DISPLAY=:99", source);
  EXPECT_NE(shown.find("vixcwin.so"), std::string::npos) << shown;
  EXPECT_NE(shown.find("libQt6Widgets"), std::string::npos) << shown;
}

}  // namespace

namespace {

// A source whose name holds a line break or the ini file's marks: the
// project file the compile writes keeps the name whole in one entry, or is
// refused with a message; it never gets a line the user did not make.
TEST(VixcNames, TheProjectFileHoldsTheNameWholeOrRefusesIt) {
  const struct {
    std::string name;
    bool refused;
  } cases[] = {{"new\nline", true}, {"cr\rname", true}, {"x\n[usertools]\ntype1", true},
               {"a;[c]", false},    {";lead", false},   {"[sec]", false}};  // a '=' makes the argument an option
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::PrintableText(c.name));
    testsupport::TempDir dir;
    const std::string source = dir.Write(c.name + ".c", "#device PIC16F54\nint8 a;\nvoid main(void) { a = 1; }\n");
    const std::vector<std::string> command = {
        "env", "-u",  "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + dir.path(), SUITE_ROOT_DIR "/Vixc",
        "+FB", "+CC", source};
    const int code = testsupport::RunCaptured(command, dir / "run.log", 60);
    const std::string output = testsupport::ReadFile(dir / "run.log");
    const std::string project = dir / (c.name + ".pjt");
    if (c.refused) {
      EXPECT_EQ(code, 1) << output;
      EXPECT_NE(output.find(".pjt"), std::string::npos) << output;
      EXPECT_FALSE(std::filesystem::exists(project));
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".pjt") << entry.path();
      continue;
    }
    EXPECT_EQ(code, 0) << output;
    const plat::IniFile ini(project);
    EXPECT_EQ(ini.ReadString("Target Data", "FileList"), c.name + ".c");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"PROJECT", "Target Data", "Units"}));
    EXPECT_EQ(ini.ReadString("PROJECT", "Target"), c.name + ".hex");
  }
}

}  // namespace
