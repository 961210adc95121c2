// The command line of the control program: every switch through one table.
#include <gtest/gtest.h>

#include "icdoptions.h"

namespace {

using icd::ParseCommandLine;
using icd::TStartupOptions;

// One command line and the complete options it must give, including those that must stay at their
// defaults.
struct SwitchCase {
  std::vector<std::string> args;
  TStartupOptions expected;
};

// Puts the options into one line, so a failed comparison prints all of them with their names. An
// option missing from this text is not compared, so a new one has to be added here.
std::string Describe(const TStartupOptions& o) {
  return "T=" + o.downloadFile + " RA=" + o.readAllFile + " RD=" + o.readDataFile + " dev=" + o.deviceArgument +
         " port=" + o.portSpec + " check=" + std::to_string(o.serialCheckPort) + " log=" + std::to_string(o.debugLog) +
         " tests=" + std::to_string(o.serialTests) + " L=" + std::to_string(o.errorsToFile) +
         " F=" + std::to_string(o.firmwareUpdate);
}

// Starts from the defaults, so a case names only what its arguments change. The parameter is a
// plain function pointer, which lambdas without captures convert to.
TStartupOptions With(void (*set)(TStartupOptions&)) {
  TStartupOptions o;
  set(o);
  return o;
}

// Order matters because switches share their first letters. "+SERIALCHECKx" has no valid number,
// yet it must not fall through to "+S" and become a port name; the expected options are plain
// defaults. Switches without their file name, such as "-T" and "/RA", are ignored as well.
TEST(CommandLine, EachArgumentMatchesTheFirstRuleThatApplies) {
  const std::vector<SwitchCase> cases = {
      {{"+SERIALCHECK3"}, With([](TStartupOptions& o) { o.serialCheckPort = 3; })},
      {{"+serialcheck12"}, With([](TStartupOptions& o) { o.serialCheckPort = 12; })},
      {{"+SERIALCHECKx"}, {}},
      {{"+SERIALCHECK"}, {}},
      {{"+S"}, With([](TStartupOptions& o) { o.portSpec = "COM*"; })},
      {{"+s2"}, With([](TStartupOptions& o) { o.portSpec = "COM2"; })},
      {{"+U"}, With([](TStartupOptions& o) { o.portSpec = "USB*"; })},
      {{"+uab12"}, With([](TStartupOptions& o) { o.portSpec = "USBAB12"; })},
      {{"+T"}, With([](TStartupOptions& o) { o.serialTests = true; })},
      {{"+t"}, With([](TStartupOptions& o) { o.serialTests = true; })},
      {{"+L", "+F", "+DEBUGLOG"}, With([](TStartupOptions& o) {
         o.errorsToFile = o.firmwareUpdate = o.debugLog = true;
       })},
      {{"+NODEBUGLOAD", "what", "+TX", "-T", "/RA"}, {}},
      // The file keeps its case; the next argument is the device argument
      // and is still read as a switch.
      {{"-T/home/user/Blink.hex", "+L"}, With([](TStartupOptions& o) {
         o.downloadFile = "/home/user/Blink.hex";
         o.deviceArgument = "+L";
         o.errorsToFile = true;
       })},
      {{"-TBlink.hex"}, With([](TStartupOptions& o) { o.downloadFile = "Blink.hex"; })},
      {{"\\tC:\\a.hex", "pic18f45j10"}, With([](TStartupOptions& o) {
         // The file name is kept as typed, while the device argument is turned into upper case.
         o.downloadFile = "C:\\a.hex";
         o.deviceArgument = "PIC18F45J10";
       })},
      {{"/Tx.hex", "+S3"}, With([](TStartupOptions& o) {
         o.downloadFile = "x.hex";
         // "+S3" counts twice, as the device argument and as the port COM3.
         o.deviceArgument = "+S3";
         o.portSpec = "COM3";
       })},
      {{"/ra/tmp/out.hex", "PIC16F877A"}, With([](TStartupOptions& o) {
         o.readAllFile = "/tmp/out.hex";
         o.deviceArgument = "PIC16F877A";
       })},
      {{"+U", "/RDdata.hex"}, With([](TStartupOptions& o) {
         o.portSpec = "USB*";
         o.readDataFile = "data.hex";
       })},
      {{"-Ta.hex", "/RAb.hex", "/RDc.hex"}, With([](TStartupOptions& o) {
         // A file switch directly after another is not taken as the device argument, unlike "+L"
         // above, so that field stays empty here.
         o.downloadFile = "a.hex";
         o.readAllFile = "b.hex";
         o.readDataFile = "c.hex";
       })},
  };
  for (const SwitchCase& c : cases) {
    // The joined arguments only serve the failure message, to tell which case went wrong.
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(Describe(ParseCommandLine(c.args)), Describe(c.expected)) << args;
  }
}

// The part number alone decides: PIC18F25J10 is a J-series target, while a switch in the same
// place is not. For the batch check, a firmware update counts as an action, but serial tests and a
// port choice do not.
TEST(CommandLine, DeviceArgumentDecidesTheJSeries) {
  EXPECT_TRUE(ParseCommandLine({"-Ta.hex", "PIC18F25J10"}).JSeriesTarget());
  EXPECT_FALSE(ParseCommandLine({"-Ta.hex", "+L"}).JSeriesTarget());
  EXPECT_TRUE(ParseCommandLine({"+F"}).HasBatchAction());
  EXPECT_FALSE(ParseCommandLine({"+T", "+S"}).HasBatchAction());
}

TEST(CommandLine, APortTextOverNinetyNineCharactersIsCutWithAWord) {
  std::vector<std::string> warnings;
  // The limit applies to the text after "+S": of 150 letters 99 remain, and with "COM" in front
  // the result has 102 characters.
  TStartupOptions o = ParseCommandLine({"+S" + std::string(150, 'a')}, &warnings);
  EXPECT_EQ(o.portSpec, "COM" + std::string(99, 'A'));
  // An ASSERT, because the next line reads the first warning and must not run on an empty list.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("longer than 99 characters"), std::string::npos);
}

}  // namespace
