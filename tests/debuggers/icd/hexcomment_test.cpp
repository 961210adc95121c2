// The HEX comment header: its blocks, the ";BURNTIME" directive and its
// checks, counting the serial number on (the records checked unchanged by
// srec_cmp), the names the directive gives, and files that are no HEX file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hexcommentinfo.h"
#include "icd_fixture.h"
#include "platform/safe_file.h"
#include "run_tool.h"

namespace {

using kx::THexCommentInfo;

// Three CRLF records: an upper address of 0, sixteen data bytes at address 0, and the end record.
// The checksums must stay right, as srec_cmp reads these lines: the data bytes with their count
// 0x10 add up to 0x8D, and 0x8D + 0x73 = 0x100.
const std::string kRecords =
    ":020000040000FA\r\n"
    ":10000000250C0600030C2600070A00000000000073\r\n"
    ":00000001FF\r\n";

class HexHeader : public icdtest::IcdFixture {
 protected:
  // Puts the header in front of the records and the trailer behind them. The path is the same on
  // each call, so a second call replaces the file, a path returned earlier stays usable, and info
  // shows the new text only after another LoadFromFile.
  std::string Hex(const std::string& header, const std::string& trailer = "") {
    return dir.Write("work/blink.hex", header + kRecords + trailer);
  }
  // The file without its ';' lines, for srecord.
  std::string Records(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    std::string out;
    // getline takes off the "\n" but leaves the "\r", so CRLF records keep their line ends. The
    // empty test has to come first, because line[0] of an empty line is not a character to
    // compare.
    for (std::string line; std::getline(in, line);)
      if (line.empty() || line[0] != ';') out += line + "\n";
    return dir.Write(name, out);
  }
  // Compares the data and not the text: srec_cmp exits with 0 when both files hold the same bytes
  // at the same addresses. a.hex and b.hex are rewritten on each call, and the tool's output is
  // shown if the check fails.
  void ExpectSameRecords(const std::string& before, const std::string& after) {
    EXPECT_EQ(testsupport::RunCaptured({"srec_cmp", Records(before, "a.hex"), "-Intel", Records(after, "b.hex"), "-Intel"},
                                       dir / "cmp.txt"),
              0)
        << testsupport::ReadFile(dir / "cmp.txt");
  }
  // googletest builds a new fixture for each test, so nothing carries over between tests. Within
  // one test the same object is loaded several times, which also shows whether values from an
  // earlier load remain.
  THexCommentInfo info;
  std::string error;
};

TEST_F(HexHeader, TheBlocksGiveCommentSettingsLinesAndTarget) {
  Hex(";Blinks the LED on RB0.\r\n"
      ";  Press the button to stop. \r\n"
      ";LINKHEX boot.hex\r\n"
      ";$\r\n"
      "; ERASEMODE = LIMITED\r\n"
      ";BURNMODE=5\r\n",
      ";SSUNICODE\r\n;made by hand\r\n;PIC16F877A\r\n");
  ASSERT_TRUE(info.LoadFromFile(dir / "work/blink.hex"));
  // The LINKHEX line counts as comment text too, though HeaderLines leaves it out. Lines are
  // joined by a lone "\r" with none at the end; the blank at the end of the second line goes, its
  // leading blanks stay.
  EXPECT_EQ(info.GetComment(), "Blinks the LED on RB0.\r  Press the button to stop.\rLINKHEX boot.hex");
  // Settings lose their blanks, while OtherLines below keeps the same line as it was written, with
  // its leading blank.
  EXPECT_EQ(info.Settings, (std::vector<std::string>{"ERASEMODE=LIMITED", "BURNMODE=5"}));
  EXPECT_EQ(info.HeaderLines, (std::vector<std::string>{"Blinks the LED on RB0.", "  Press the button to stop."}));
  EXPECT_EQ(info.LinkedHexFiles, std::vector<std::string>{"boot.hex"});
  // Lines after ";$" and free text behind the records share this list. The SSUNICODE mark and the
  // target name are taken out of it.
  EXPECT_EQ(info.OtherLines, (std::vector<std::string>{" ERASEMODE = LIMITED", "BURNMODE=5", "made by hand"}));
  EXPECT_TRUE(info.Unicode);
  EXPECT_EQ(info.GetTarget(), "PIC16F877A");
  EXPECT_FALSE(info.HasBurnInfo);

  // Without ";$" the block ends at the first record: no settings.
  Hex(";A comment\r\n", ";PIC12F509\r\n");
  ASSERT_TRUE(info.LoadFromFile(dir / "work/blink.hex"));
  EXPECT_TRUE(info.Settings.empty());
  EXPECT_EQ(info.GetComment(), "A comment");
  EXPECT_EQ(info.GetTarget(), "PIC12F509");
  EXPECT_FALSE(info.Unicode) << "every load starts afresh";
}

// The directive goes into the HEX file without its ";BURNTIME " prefix; the value is then tried
// against the field which that directive describes.
struct DirectiveCase {
  std::string directive;
  std::string value;  // for IsValidValue
  bool valid;
};

TEST_F(HexHeader, TheFieldDecidesWhichValuesFit) {
  // Both ends of a range count. 0,1 is two bytes and holds up to 65535; 2000,2007 is eight
  // addresses, yet 4294967296 is still refused. A STRING takes one address per character, so 10,14
  // holds five. A UNICODESTR takes two, so 10,15 holds three, and the odd length of 10,14 refuses
  // even an empty text.
  const std::vector<DirectiveCase> cases = {
      {"0,1 BINARY NEXT=1", "65535", true},
      {"0,1 BINARY NEXT=1", "65536", false},
      {"0,1 BINARY NEXT=1", "-1", false},
      {"0,0 BINARY NEXT=1", "0xFF", true},
      {"0x2000,0x2003 BINARY NEXT=1", "4294967295", true},
      {"2000,2007 BINARY NEXT=1", "4294967296", false},
      {"2000,2003 BINARY NEXT=1A", "1A", false},
      {"10,14 UNICODESTR EEPROM NEXT=1", "", false},
      {"10,14 UNICODESTR EEPROM NEXT=1", "A", false},
      {"10,15 UNICODESTR EEPROM NEXT=1", "ABC", true},
      {"10,15 UNICODESTR EEPROM NEXT=1", "ABCD", false},
      {"10,14 STRING NEXT=1", "ABCDE", true},
      {"10,14 STRING NEXT=1", "ABCDEF", false},
  };
  for (const DirectiveCase& c : cases) {
    Hex("", ";BURNTIME " + c.directive + "\r\n");
    ASSERT_TRUE(info.LoadFromFile(dir / "work/blink.hex")) << c.directive;
    EXPECT_EQ(info.IsValidValue(c.value), c.valid) << c.directive << " with " << c.value;
  }
  // Refusing a value is reported by the return value alone; neither the loads nor the checks may
  // open a dialog.
  EXPECT_TRUE(dialogs.log.empty());
  // These describe the last case in the table, so moving the rows changes what is expected here.
  // "10" without a prefix is read as hex, and the EEPROM flag of the UNICODESTR rows must not
  // survive into a later load.
  EXPECT_EQ(info.StartAddress, 0x10);
  EXPECT_FALSE(info.Numeric);
  EXPECT_FALSE(info.ToEeprom);
}

TEST_F(HexHeader, AQuotedNextValueIsBurntAndCountedOnInTheFile) {
  const std::string hex = Hex(";Serial numbers\r\n",
                              ";BURNTIME 2000,2003 BINARY NEXT=\"100\" PROMPT=\"Serial = number?\" LOG=serials.log\r\n"
                              ";PIC16F877A\r\n");
  // Advance rewrites the HEX file in place, so the copy for the later comparison has to be made
  // first.
  std::filesystem::copy_file(hex, dir / "before.hex");
  ASSERT_TRUE(info.LoadFromFile(hex));
  EXPECT_TRUE(info.HasBurnInfo);
  EXPECT_EQ(info.NextKind, THexCommentInfo::kNext);
  // The "=" inside the quotes belongs to the text: PROMPT= ends at its first "=" and the blanks do
  // not split the token.
  EXPECT_EQ(info.Prompt, "Serial = number?");
  EXPECT_EQ(info.LogFile, dir / "work/serials.log") << "an unquoted last token keeps its last character";
  ASSERT_TRUE(info.LoadCurrentValue());
  EXPECT_EQ(info.CurrentValue, "100");
  EXPECT_TRUE(info.IsValidValue("100"));
  // An empty argument counts on from the stored number, 100 to 101. Further down a given value
  // replaces it as the base, 250 to 251.
  EXPECT_TRUE(info.Advance("", error)) << error;
  EXPECT_EQ(info.NextSpec, "101");
  std::string text = testsupport::ReadFile(hex);
  EXPECT_NE(text.find(";BURNTIME 2000,2003 BINARY NEXT=\"101\" PROMPT="), std::string::npos) << text;
  ExpectSameRecords(dir / "before.hex", hex);
  EXPECT_TRUE(info.Advance("250", error)) << error;
  EXPECT_NE(testsupport::ReadFile(hex).find("NEXT=\"251\""), std::string::npos);
  // Each new number has three digits like the old one, so an equal size shows that no line end or
  // other text was lost or added.
  EXPECT_EQ(testsupport::ReadFile(hex).size(), testsupport::ReadFile(dir / "before.hex").size());
}

TEST_F(HexHeader, AnUnquotedNextValueIsCountedOnInTheFileToo) {
  // The directive word is accepted in lower case. The trailer ends in "\n" while the records end
  // in "\r\n", and the rewrite must leave both, and the spelling, as they are.
  const std::string hex = Hex("", ";burntime 0,1 BINARY NEXT=41\n;PIC12F509\n");
  ASSERT_TRUE(info.LoadFromFile(hex));
  EXPECT_TRUE(info.Advance("", error)) << error;
  EXPECT_EQ(testsupport::ReadFile(hex), kRecords + ";burntime 0,1 BINARY NEXT=42\n;PIC12F509\n");
  // A second object reads the number back from disk, so the check does not depend on what info
  // still holds in memory.
  THexCommentInfo again;
  ASSERT_TRUE(again.LoadFromFile(hex));
  ASSERT_TRUE(again.LoadCurrentValue());
  EXPECT_EQ(again.CurrentValue, "42") << "the next run burns the next number";
}

TEST_F(HexHeader, ANumberFileCountsOnAndAListFileLosesItsFirstLine) {
  // The blanks around 41 are dropped when it is read and are not written back. The "\r\n" and the
  // second line must outlive the rewrite.
  dir.Write("work/numbers.txt", " 41 \r\nkept\r\n");
  const std::string hex = Hex("", ";BURNTIME 0,1 BINARY NEXTFILE=\"NUMBERS.TXT\"\r\n");
  std::filesystem::copy_file(hex, dir / "before.hex");
  ASSERT_TRUE(info.LoadFromFile(hex));
  EXPECT_EQ(info.NextSpec, dir / "work/numbers.txt") << "found ignoring case, beside the HEX file";
  ASSERT_TRUE(info.LoadCurrentValue());
  EXPECT_EQ(info.CurrentValue, "41");
  EXPECT_TRUE(info.Advance("", error)) << error;
  EXPECT_EQ(testsupport::ReadFile(dir / "work/numbers.txt"), "42\r\nkept\r\n");
  // 99 becomes 100, one digit longer, so the rest of the number file has to move along and not be
  // overwritten.
  EXPECT_TRUE(info.Advance("99", error)) << error;
  EXPECT_EQ(testsupport::ReadFile(dir / "work/numbers.txt"), "100\r\nkept\r\n");
  // With NEXTFILE the counter lives in the text file, so the HEX file must stay the same byte for
  // byte.
  EXPECT_EQ(testsupport::ReadFile(hex), testsupport::ReadFile(dir / "before.hex"));

  dir.Write("work/names.txt", "BENCH-1\nBENCH-2\n");
  Hex("", ";BURNTIME 0,7 STRING LISTFILE=names.txt\r\n");
  ASSERT_TRUE(info.LoadFromFile(hex));
  ASSERT_TRUE(info.LoadCurrentValue());
  EXPECT_EQ(info.CurrentValue, "BENCH-1");
  // For a list the argument does not matter: the first line is removed whatever value is passed,
  // and BENCH-2 moves up.
  EXPECT_TRUE(info.Advance("anything", error)) << error;
  EXPECT_EQ(testsupport::ReadFile(dir / "work/names.txt"), "BENCH-2\n");
  EXPECT_TRUE(info.Advance("", error)) << error;
  EXPECT_EQ(testsupport::ReadFile(dir / "work/names.txt"), "");
  EXPECT_FALSE(info.LoadCurrentValue()) << "an empty list";
}

// The message is the complete dialog text, since the test compares the whole log with it.
struct FailureCase {
  std::string directive;
  std::string message;
};

TEST_F(HexHeader, ADirectiveThatFailsItsChecksClearsTheHeader) {
  dir.MakeDir("work/folder.txt");
  // Faults in the form of the line begin with this text and name the HEX file. Faults in a value,
  // such as a bad number, a file that does not exist or an empty prompt, have messages of their
  // own.
  const std::string bad = "ICD: The ;BURNTIME line of " + (dir / "work/blink.hex") + " is not valid: ";
  const std::vector<FailureCase> cases = {
      {"2000 BINARY NEXT=1", bad + "the address range 2000 has no \",\"."},
      {"2000,1FFF BINARY NEXT=1", bad + "the address range 2000,1FFF is not valid."},
      {"0,1 NUMBER NEXT=1", bad + "unknown type NUMBER."},
      {"0,1 BINARY", bad + "it needs the address range, the type and where the next value comes from."},
      {"0,1 BINARY EEPROM", bad + "NEXT=, NEXTFILE= or LISTFILE= with a value is missing."},
      {"0,1 BINARY FROM=1", bad + "NEXT=, NEXTFILE= or LISTFILE= with a value is missing."},
      {"0,1 BINARY NEXT=", bad + "NEXT=, NEXTFILE= or LISTFILE= with a value is missing."},
      {"0,1 BINARY NEXT=\"1 PROMPT=x", bad + "a double quote is not closed."},
      {"0,1 BINARY NEXT=1 COLOR=red", bad + "unknown or repeated token COLOR=red."},
      {"0,1 BINARY NEXT=1 LOG=a LOG=b", bad + "unknown or repeated token LOG=b."},
      {"0,1 BINARY NEXT=12G", "ICD: The value specified is not valid 12G"},
      {"0,1 BINARY NEXTFILE=none.txt", "ICD: The file specified does not exist " + (dir / "work/none.txt")},
      {"0,1 BINARY NEXTFILE=folder.txt", "ICD: The file specified is not a regular file " + (dir / "work/folder.txt")},
      {"0,1 BINARY NEXT=1 PROMPT=\"\"", "ICD: The prompt text is not specified "},
      {"0,1 BINARY NEXT=1 LOG=\" \"", "ICD: The log file is not specified "},
  };
  for (const FailureCase& c : cases) {
    // The comment and the target are good in themselves, so finding both empty afterwards shows
    // that one bad directive discards the whole header and not just the burn fields.
    const std::string hex = Hex(";keep me\r\n", ";BURNTIME " + c.directive + "\r\n;PIC16F84A\r\n");
    const std::string before = testsupport::ReadFile(hex);
    dialogs.log.clear();
    EXPECT_FALSE(info.LoadFromFile(hex)) << c.directive;
    // Comparing the whole log also proves that a failed load shows exactly one message. This is
    // why the log is emptied before each case.
    EXPECT_EQ(dialogs.log, std::vector<std::string>{c.message}) << c.directive;
    EXPECT_FALSE(info.HasBurnInfo);
    EXPECT_EQ(info.GetComment(), "");
    EXPECT_EQ(info.GetTarget(), "");
    EXPECT_EQ(testsupport::ReadFile(hex), before);
  }
}

TEST_F(HexHeader, ANameOutsideTheHexFilesFolderNeedsTheUsersYes) {
  dir.Write("numbers.txt", "5\n");
  // The backslash works as a folder separator, so this name leads to numbers.txt one level above
  // the HEX file. The ".." in the log path is resolved as well, giving /etc/serials.log.
  const std::string hex = Hex("", ";BURNTIME 0,1 BINARY NEXTFILE=..\\numbers.txt LOG=\"/tmp/../etc/serials.log\"\r\n");
  // Button queues the answer to a coming dialog. In this test 2 makes the load fail and 3 lets it
  // go on.
  dialogs.Button(2);
  EXPECT_FALSE(info.LoadFromFile(hex));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: The HEX file " + hex + " names a file outside its folder:\n" +
                                                   (dir / "numbers.txt") + "\n\nUse this file?"});
  // The number file is asked about first and the log second. A yes to the first does not cover the
  // second, so the load still fails, and the last question names the log.
  dialogs.Button(3);
  dialogs.Button(2);
  EXPECT_FALSE(info.LoadFromFile(hex));
  EXPECT_NE(dialogs.log.back().find("/etc/serials.log"), std::string::npos);
  dialogs.Button(3);
  dialogs.Button(3);
  ASSERT_TRUE(info.LoadFromFile(hex));
  EXPECT_EQ(info.NextSpec, dir / "numbers.txt");
  EXPECT_EQ(info.LogFile, "/etc/serials.log");
}

// The question names the file that will be written: a link inside the
// folder that leads out of it shows where it leads.
TEST_F(HexHeader, TheOutsideQuestionShowsTheFileAtTheEndOfALink) {
  const std::string outside = dir.Write("elsewhere/serials.log", "");
  // The folder has to exist before the link can be made in it, as Hex is called only afterwards.
  dir.MakeDir("work");
  std::filesystem::create_symlink(outside, dir / "work/serials.log");
  const std::string hex = Hex("", ";BURNTIME 0,1 BINARY NEXT=1 LOG=serials.log\r\n");
  dialogs.Button(2);
  EXPECT_FALSE(info.LoadFromFile(hex));
  EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD: The HEX file " + hex + " names a file outside its folder:\n" +
                                                   outside + "\n\nUse this file?"});
}

// Counting on fails (a read-only or full folder): false with the file and
// the cause, and the files are as they were.
TEST_F(HexHeader, ACounterThatCannotBeRewrittenIsAFailure) {
  const std::string hex = Hex("", ";BURNTIME 0,1 BINARY NEXT=41 LOG=burn.log\n;PIC12F509\n");
  const std::string before = testsupport::ReadFile(hex);
  ASSERT_TRUE(info.LoadFromFile(hex));
  // CanAdvance is a trial: it reports whether counting on would work and leaves the HEX file as it
  // was.
  EXPECT_TRUE(info.CanAdvance(error)) << error;
  EXPECT_EQ(testsupport::ReadFile(hex), before);
  // The file is replaced by way of a temporary one, so a fault at any of these three steps must
  // leave the old text in place.
  for (plat::FileStep step : {plat::FileStep::CreateTemporary, plat::FileStep::Write, plat::FileStep::Rename}) {
    // The hook returns the errno value to fail with, or 0 to let the step go ahead.
    plat::SetFileFaultHook([step](plat::FileStep s) { return s == step ? EROFS : 0; });
    error.clear();
    EXPECT_FALSE(info.CanAdvance(error));
    EXPECT_NE(error.find(hex + ": Read-only file system"), std::string::npos) << error;
    // Emptied again so that the message from CanAdvance cannot satisfy the check on Advance.
    error.clear();
    EXPECT_FALSE(info.Advance("", error));
    EXPECT_NE(error.find(hex + ": Read-only file system"), std::string::npos) << error;
    // The hook is not part of info and would stay set for later file writes. The checks in this
    // loop are EXPECT and not ASSERT, so a failing one does not leave the test before this line.
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(testsupport::ReadFile(hex), before);
  }
}

TEST_F(HexHeader, FilesThatAreNoHexFileAreRefusedWithAMessage) {
  dir.MakeDir("work/folder.hex");
  // A good directive follows 200 zero bytes, so the refusal rests on the binary data and not on a
  // missing directive.
  std::string binary(200, '\0');
  binary += ";BURNTIME 0,1 BINARY NEXT=1\n";
  dir.Write("work/binary.hex", binary);
  {
    std::ofstream big(dir / "work/big.hex", std::ios::binary);
    // Seeking to the last byte and writing just that one gives a file of exactly 100 MiB,
    // 104857600 bytes, without writing the rest. The block around it closes the stream, so the
    // size is right before the load.
    big.seekp((100 << 20) - 1);
    big.put('\n');
  }
  struct Case {
    std::string file, message;
  } cases[] = {
      {dir / "work/folder.hex", (dir / "work/folder.hex") + " is a folder, not a HEX file."},
      {dir / "work/none.hex", "Cannot read the HEX file " + (dir / "work/none.hex") + "."},
      {dir / "work/binary.hex", (dir / "work/binary.hex") + " is not a HEX file: it holds binary data."},
      {dir / "work/big.hex", (dir / "work/big.hex") + " is too large for a HEX file."},
  };
  Hex(";old\r\n", ";PIC12F509\r\n");
  for (const Case& c : cases) {
    // A good file is loaded before each bad one. Without that the target would be empty anyway,
    // and the check for "cleared" would prove nothing.
    ASSERT_TRUE(info.LoadFromFile(dir / "work/blink.hex"));
    dialogs.log.clear();
    EXPECT_FALSE(info.LoadFromFile(c.file));
    EXPECT_EQ(dialogs.log, std::vector<std::string>{"ICD Error: " + c.message});
    EXPECT_EQ(info.GetTarget(), "") << "cleared";
    // The name of the refused file is kept although the other fields are emptied.
    EXPECT_EQ(info.FileName, c.file);
  }
}

}  // namespace

namespace {

// The compiler writes the header; the reader must find what the source asked for.
class CompiledHeader : public HexHeader {
 protected:
  // The compiler leaves its HEX file beside the source under the same base name. A failed run is
  // recorded with the compiler's output but does not end the test; the ASSERT on loading the
  // returned path does that.
  std::string Compile(const std::string& name, const std::string& source) {
    const std::string c = dir.Write("work/" + name + ".c", source);
    EXPECT_EQ(testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", c}, dir / "vixc.txt"), 0)
        << testsupport::ReadFile(dir / "vixc.txt");
    return dir / ("work/" + name + ".hex");
  }
};

TEST_F(CompiledHeader, ASerialNumberInProgramMemoryWithPromptAndLog) {
  const std::string hex = Compile("id",
                                  "#device PIC16F505\n"
                                  "#hexcomment Blinks the LED\n"
                                  "#hexcomment\\ made on the bench\n"
                                  "const char serial[4] = {1, 2, 3, 4};\n"
                                  "#serialize(id=serial, next=\"100\", prompt=\"Serial number?\", log=\"burn.log\")\n"
                                  "void main() {\n  int i = serial[1];\n  while (1) ;\n}\n");
  ASSERT_TRUE(info.LoadFromFile(hex)) << testsupport::ReadFile(hex);
  EXPECT_EQ(info.GetTarget(), "PIC16F505");
  EXPECT_EQ(info.GetComment(), "Blinks the LED");
  // The form with the backslash puts its text in a line behind the records, so it turns up here
  // and not in GetComment.
  EXPECT_EQ(info.OtherLines.front(), " made on the bench");
  EXPECT_TRUE(info.HasBurnInfo);
  EXPECT_EQ(info.StartAddress, 2);
  EXPECT_EQ(info.FieldSize(), 4) << "one program word per byte of the constant";
  EXPECT_TRUE(info.Numeric);
  EXPECT_FALSE(info.ToEeprom);
  EXPECT_EQ(info.NextKind, THexCommentInfo::kNext);
  EXPECT_EQ(info.NextSpec, "100");
  EXPECT_EQ(info.Prompt, "SERIAL NUMBER?") << "the compiler writes the options in upper case";
  // No such log exists yet, so the upper-case name is kept. An existing file is matched ignoring
  // case, as with names.txt in the next test.
  EXPECT_EQ(info.LogFile, dir / "work/BURN.LOG");
  ASSERT_TRUE(info.LoadCurrentValue());
  EXPECT_TRUE(info.IsValidValue(info.CurrentValue));
  std::filesystem::copy_file(hex, dir / "before.hex");
  EXPECT_TRUE(info.Advance("", error)) << error;
  THexCommentInfo again;
  ASSERT_TRUE(again.LoadFromFile(hex));
  EXPECT_EQ(again.NextSpec, "101");
  ExpectSameRecords(dir / "before.hex", hex);
}

TEST_F(CompiledHeader, AStringFromAListFileAndSettingsAfterTheMark) {
  // Written beside the source, since a list file's name is looked up in the folder of the HEX
  // file.
  dir.Write("work/names.txt", "BENCH-7\nBENCH-8\n");
  const std::string hex = Compile("name",
                                  "#device PIC12F509\n"
                                  "#hexcomment Unit name in ROM\n"
                                  "#hexcomment $\n"
                                  "#hexcomment ERASEMODE = LIMITED\n"
                                  "const char name[6] = \"ABCDE\";\n"
                                  "#serialize(id=name, listfile=\"names.txt\")\n"
                                  "void main() {\n  char c = name[2];\n  while (1) ;\n}\n");
  ASSERT_TRUE(info.LoadFromFile(hex)) << testsupport::ReadFile(hex);
  // "#hexcomment $" becomes the ";$" mark: the line before it is the comment, and the one after it
  // is a setting that loses its blanks.
  EXPECT_EQ(info.GetComment(), "Unit name in ROM");
  EXPECT_EQ(info.Settings, std::vector<std::string>{"ERASEMODE=LIMITED"});
  EXPECT_FALSE(info.Numeric);
  EXPECT_EQ(info.FieldSize(), 5) << "the characters without the terminating zero";
  EXPECT_EQ(info.NextKind, THexCommentInfo::kListFile);
  EXPECT_EQ(info.NextSpec, dir / "work/names.txt");
  ASSERT_TRUE(info.LoadCurrentValue());
  EXPECT_EQ(info.CurrentValue, "BENCH-7");
  // The load accepts a list whose first entry is too long; the length is checked here, against the
  // value. A shorter text such as the three characters of B-7 fits the field.
  EXPECT_FALSE(info.IsValidValue(info.CurrentValue)) << "seven characters do not fit five";
  EXPECT_TRUE(info.IsValidValue("B-7"));
}

}  // namespace
