// Vixc's option state from arguments and options files.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "vixc_options.h"

namespace {

using vixc::OptionState;

// Feeds argument lists to LoadOptions and checks the fields of the OptionState that comes out.
// Parse starts from a fresh state on each call, so a case sees the defaults plus its own tokens
// and nothing from the case before. Its default options file does not exist, which keeps a real
// one from changing the results, and only LUSK counts as installed. Later tests add options files,
// the ini file and a typed line, which go through the same splitting into tokens.
OptionState Parse(const std::vector<std::string>& arguments, const std::string& ini = "/nonexistent/vixc.ini",
                  const std::vector<std::string>& installed = {"LUSK"}) {
  OptionState s;
  vixc::LoadOptions(s, arguments, ini, installed);
  return s;
}

TEST(VixcOptions, DefaultsAndDefaultFamily) {
  const OptionState s = Parse({});
  EXPECT_EQ(s.source_file, "NONAME.C");
  EXPECT_EQ(s.family_code, "LUSK");  // DURN is not installed: the last installed family
  EXPECT_EQ(s.debug_type, 3);
  EXPECT_EQ(s.error_word, 1);
  EXPECT_EQ(s.output_spec, "HEX");
  EXPECT_EQ(s.error_file_arg, "LST");
  // DURN is preferred wherever it stands in the list, here before KESH, and is also the answer
  // when no family is installed.
  EXPECT_EQ(Parse({}, "", {"LUSK", "DURN", "KESH"}).family_code, "DURN");
  EXPECT_EQ(Parse({}, "", {}).family_code, "DURN");
}

TEST(VixcOptions, SingleTokens) {
  // The label is needed because a failing predicate by itself would only report false.
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const OptionState&)> holds;
    const char* what;
  };
  // Tokens apply from left to right, so a later one can undo part of an earlier one: +EA gives
  // 0xC000 and a following -E leaves 0x4000. +P5 packs its number into the high byte, 5 * 256 +
  // 0x20 = 0x520. The bits row adds up to 0xCB, one bit for each of its five tokens. An extension
  // after +LS keeps three characters with its dot, so ".TXT" becomes ".TX", and the one after +O8
  // is turned to upper case. For -O and -L the format becomes 255, since 0 is a real hex format.
  const Case cases[] = {
      {{"/fh"}, [](const OptionState& s) { return s.family_code == "KESH"; }, "/ is +"},
      {{"+FB"}, [](const OptionState& s) { return s.family_code == "LUSK"; }, "+FB"},
      {{"+FG"}, [](const OptionState& s) { return s.family_code == "GRESK"; }, "+FG"},
      {{"+FQ"}, [](const OptionState& s) { return s.family_code.empty(); }, "+F unknown"},
      {{"-x"}, [](const OptionState& s) { return s.errors.empty(); }, "-x ignored"},
      {{"+LS.TXT"}, [](const OptionState& s) { return s.list_format == 1 && s.error_file_arg == ".TX"; }, "+LS.TXT"},
      {{"+OB"}, [](const OptionState& s) { return s.hex_format == 2; }, "+OB"},
      {{"+O8bin"}, [](const OptionState& s) { return s.hex_format == 0 && s.output_spec == "BIN"; }, "+O8bin"},
      {{"-O", "-L", "-D"},
       [](const OptionState& s) { return s.hex_format == 255 && s.list_format == 255 && s.debug_type == 0; },
       "-O -L -D"},
      {{"+DF"}, [](const OptionState& s) { return s.debug_type == 4; }, "+DF"},
      {{"+D"}, [](const OptionState& s) { return s.debug_type == 3; }, "+D"},
      {{"+EA"}, [](const OptionState& s) { return s.error_word == 0xC000; }, "+EA"},
      {{"+EA", "-E"}, [](const OptionState& s) { return s.error_word == 0x4000; }, "-E"},
      {{"+EW"}, [](const OptionState& s) { return s.error_word == 0x4001; }, "+EW"},
      {{"+ES"}, [](const OptionState& s) { return s.error_word == 0; }, "+ES"},
      {{"+T", "+A", "+Z", "+ICD", "+ST"},
       [](const OptionState& s) { return s.option_bits == (0x01 | 0x02 | 0x08 | 0x40 | 0x80); }, "bits"},
      {{"-J", "-M"}, [](const OptionState& s) { return s.option_bits == 0x30; }, "-J -M"},
      {{"+EXPORT"}, [](const OptionState& s) { return s.option_bits == 0x04 && s.output_spec == "E"; }, "+EXPORT"},
      {{"EXPORT=a,b"}, [](const OptionState& s) { return s.output_spec == "Ea,b"; }, "EXPORT="},
      {{"LINK=app.hex=u1.o,u2.o"},
       [](const OptionState& s) {
         // LINK= sets the same bit as +EXPORT, keeps its whole text behind an L, and takes the
         // source name from the output name without its extension: "app.hex" gives "app".
         return s.option_bits == 0x04 && s.output_spec == "Lapp.hex=u1.o,u2.o" && s.source_file == "app";
       },
       "LINK="},
      {{"+P"}, [](const OptionState& s) { return s.pause_word == 0xC0; }, "+P"},
      {{"+P5"}, [](const OptionState& s) { return s.pause_word == 0x520; }, "+P5"},
      {{"+P", "-P"}, [](const OptionState& s) { return s.pause_word == 0; }, "-P"},
      {{"+Y=05"}, [](const OptionState& s) { return s.optimisation_level == 5; }, "+Y="},
      {{"+CC"}, [](const OptionState& s) { return s.compile_status_exit; }, "+CC"},
      {{"+#DEBUG", "#N=2"}, [](const OptionState& s) { return s.defines == "DEBUG\tN=2\t"; }, "defines"},
      {{"#DEBUG"}, [](const OptionState& s) { return s.source_file == "#DEBUG"; }, "#DEBUG is a file"},
      {{"I=\"a b\"", "I+=c"}, [](const OptionState& s) { return s.include_path == "a b;c"; }, "I= I+="},
      {{"\"my file.c\""}, [](const OptionState& s) { return s.source_file == "my file.c"; }, "quoted file"},
      {{"+V"}, [](const OptionState& s) { return s.about; }, "+V"},
      {{"+x"}, [](const OptionState& s) { return s.notepad_view && s.errors.empty(); }, "+X"},
      {{"/tmp/a.c"}, [](const OptionState& s) { return s.source_file == "/tmp/a.c"; }, "absolute path"},
  };
  for (const Case& c : cases) {
    const OptionState s = Parse(c.args);
    EXPECT_TRUE(c.holds(s)) << c.what;
    // The label is a const char*, so it is wrapped in a std::string to compare the text and not
    // the address.
    if (std::string(c.what) != "-x ignored") continue;
    EXPECT_TRUE(s.errors.empty());
  }
}

TEST(VixcOptions, OptionErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Plus options are quoted back in upper case (+w is reported as +W), while file names and "x=1"
  // keep their spelling.
  for (const Case& c : {Case{{"+w"}, "Invalid option: +W"}, Case{{"+Cx"}, "Invalid option: +CX"},
                        Case{{"+IX"}, "Unknown option: +IX"}, Case{{"+PX"}, "Invalid pause setting."},
                        Case{{"+P9x"}, "Invalid pause number"}, Case{{"+DQ"}, "Invalid option: +DQ"},
                        Case{{"a.c", "+UNINSTALL"}, "Invalid option: +UNINSTALL"},
                        Case{{"a.c", "b.c"}, "Duplicate filename on command line. \"a.c\" and \"b.c\""},
                        Case{{"@/nonexistent/opts"}, "File not found: /nonexistent/opts"},
                        Case{{"x=1"}, "Invalid option: x=1"}}) {
    const OptionState s = Parse(c.args);
    // Exactly one message is expected, so one bad token must not set off further errors. The check
    // stops the test because the next line reads the first element.
    ASSERT_EQ(s.errors.size(), 1u) << c.message;
    EXPECT_EQ(s.errors[0], c.message);
  }
}

TEST(VixcOptions, OptionsFilesAndTheIniFile) {
  testsupport::TempDir dir;
  // A line break does not end a token.
  const std::string joined = dir.Write("joined", "+FM\nx.c");
  OptionState s = Parse({"@" + joined});
  // The text becomes the single token "+FMx.c": its M selects DURN, although only LUSK is
  // installed, and the file name is lost in it, so the source stays at its default.
  EXPECT_EQ(s.family_code, "DURN");
  EXPECT_EQ(s.source_file, "NONAME.C");
  // The spaces split this text, not the line end or the tab. The CR LF in front of the quoted name
  // is dropped, and the space inside the quotes does not split it.
  const std::string opts = dir.Write("opts", "+FB \r\n\"my prog.c\"\t +T");
  s = Parse({"@" + opts});
  EXPECT_EQ(s.source_file, "my prog.c");
  EXPECT_EQ(s.option_bits, 0x01);
  const std::string ini = dir.Write("vixc.ini", "+A ");
  EXPECT_EQ(Parse({"x.c"}, ini).option_bits, 0x02);
  // With +SETUP the +A of the ini file leaves no bit, where the call before got 0x02 from the same
  // file.
  EXPECT_EQ(Parse({"+SETUP"}, ini).option_bits, 0);
  EXPECT_TRUE(Parse({"+setup"}, ini).setup);
}

TEST(VixcOptions, TypedLineSplitsLikeAFile) {
  OptionState s = Parse({});
  // The typed line works on a state that is already loaded and replaces its default source name.
  vixc::ParseCommandText(s, "x.c +FH");
  EXPECT_EQ(s.source_file, "x.c");
  EXPECT_EQ(s.family_code, "KESH");
  // Two spaces make no empty token, and the quotes stay in the token. The tab just vanishes, so
  // "d" is joined to the quoted text before it.
  EXPECT_EQ(vixc::SplitTokens("a  \"b c\"\td"), (std::vector<std::string>{"a", "\"b c\"d"}));
}

}  // namespace
