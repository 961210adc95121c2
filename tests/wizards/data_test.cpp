// The wizards' installed data agree with the suite's own tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "jaskwiz_pages.h"
#include "kx_chipr.h"
#include "kx_devheader.h"
#include "kx_fusewords.h"
#include "kx_int_tables.h"
#include "platform/paths.h"
#include "temp_dir.h"
#include "teskwiz_core.h"
#include "teskwiz_pages.h"
#include "twiz_adc.h"
#include "twiz_descriptions.h"
#include "twiz_drivers.h"

namespace {

// Both text files are held against the suite's tables in both directions: a described name has to
// exist in a table, and a table name has to have a description.
TEST(WizardData, FuseAndInterruptNamesAreTheSuitesOwn) {
  wiz::DescriptionFile fuses, ints;
  std::string error;
  ASSERT_TRUE(fuses.Load(SUITE_ROOT_DIR "/fuses.txt", error)) << error;
  ASSERT_TRUE(ints.Load(SUITE_ROOT_DIR "/ints.txt", error)) << error;
  // The loop below only goes from the file to the table; the equal counts are what catch a fuse
  // word that the file leaves out.
  EXPECT_EQ(fuses.Entries().size(), kx::FuseWords().size());
  for (const auto& [name, text] : fuses.Entries()) {
    const kx::FuseWord* word = kx::FindFuseWord(name);
    ASSERT_NE(word, nullptr) << name;
    // Comparing the found word with the name again demands the exact spelling, however loosely the
    // lookup matches.
    EXPECT_EQ(word->word, name);
    EXPECT_FALSE(text.empty()) << name;
  }
  for (const char* emitted : {"WDT1", "WDT8", "WDT128", "NOXINST", "NOJTAG", "WSPA512", "WSPB16", "WPRES128", "WPOST16"}) EXPECT_NE(kx::FindFuseWord(emitted), nullptr);
  for (const auto& [name, text] : ints.Entries()) {
    bool known = false;
    // One family knowing the name is enough, so an interrupt that exists in a single family's
    // table passes.
    for (char family : {'M', 'E', 'H', 'D'})
      for (const kx::InterruptEntry& e : kx::FamilyInterrupts(family)) known |= e.name == name;
    EXPECT_TRUE(known) << name;
    EXPECT_FALSE(text.empty()) << name;
  }
  // The way back: a table entry without a description fails, except for the names RESERVED and
  // unused, which need none.
  for (char family : {'M', 'E', 'H', 'D'})
    for (const kx::InterruptEntry& e : kx::FamilyInterrupts(family))
      EXPECT_TRUE(e.name == "RESERVED" || e.name == "unused" || !ints.All(e.name).empty()) << e.name;
}

TEST(WizardData, EveryDriverHeaderIsShipped) {
  std::string message;
  wiz::DriverTable table = wiz::LoadDriverTable(SUITE_ROOT_DIR "/drivers.dat", message);
  EXPECT_TRUE(message.empty());
  // The search ignores case, so a header named in drivers.dat may differ in case from the file on
  // disk even where the file system tells them apart.
  for (const wiz::TDriverEntry& d : table.entries)
    EXPECT_TRUE(plat::FindPathIgnoringCase(SUITE_ROOT_DIR "/Drivers/" + d.Header).has_value()) << d.Header;
  EXPECT_TRUE(plat::FileExists(SUITE_ROOT_DIR "/help/tesk/PIC_Wizard.htm"));
}

// The "#define NAME VALUE" lines of a text, name to value.
std::map<std::string, std::string> Defines(const std::string& text) {
  std::map<std::string, std::string> defines;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string define, name, value;
    // Three words are needed, so a "#define NAME" without a value is left out. Only the first word
    // of the value is kept, which drops a trailing comment, and a later definition of the same
    // name replaces the earlier one.
    if (words >> define >> name >> value && define == "#define") defines[name] = value;
  }
  return defines;
}

// A number of a "#define" line: decimal or 0x hexadecimal.
long long Number(const std::string& text) {
  try {
    // Values are compared as numbers because the two sources may write them differently: "0x10"
    // and "16" both give 16. A leading zero alone does not mean octal, so "010" is 10. Text that
    // does not start with a number throws and becomes -1.
    return std::stoll(text, nullptr, text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? 16 : 10);
  } catch (const std::exception&) {
    return -1;
  }
}

// The identifiers in the arguments of every setup_adc_ports(...) and
// setup_adc(...) call of `code`.
std::set<std::string> AdcArguments(const std::string& code) {
  std::set<std::string> names;
  // The opening parenthesis belongs to the search text, so "setup_adc(" does not match inside
  // "setup_adc_ports(" and no call is read twice.
  for (const char* call : {"setup_adc_ports(", "setup_adc("})
    for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
      const size_t open = at + std::string(call).size(), close = code.find(')', open);
      std::string word;
      // The added blank ends the last word, which would otherwise never be stored: "sAN0|sAN1"
      // gives sAN0 at the bar and sAN1 at the blank.
      for (const char c : code.substr(open, close - open) + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
          word += c;
        } else {
          // A word that starts with a digit is a plain number such as 0 or 0x10, which no header
          // has to define.
          if (!word.empty() && !std::isdigit(static_cast<unsigned char>(word[0]))) names.insert(word);
          word.clear();
        }
      }
    }
  return names;
}

// Every choice of each list in turn, the others at their first item.
template <typename Generate>
void EveryChoice(const std::vector<wiz::ComboControl*>& combos, const Generate& generate) {
  // The lists are varied one at a time, not in all combinations: lists of 2 and 3 items make 1 + 2
  // + 3 = 6 calls, not 2 * 3. The first call also covers a page whose lists are all empty, where
  // the index is -1.
  for (wiz::ComboControl* c : combos) c->index = c->items.empty() ? -1 : 0;
  generate();
  for (wiz::ComboControl* c : combos) {
    for (int i = 0; i < int(c->items.size()); ++i) {
      c->index = i;
      generate();
    }
    // Back to the first item, so that the next list varies against the same base.
    c->index = c->items.empty() ? -1 : 0;
  }
}

// The constants of one part's device header. A missing file is reported by EXPECT, since a fatal
// assertion cannot be used in a constructor, and leaves the map empty, so later lookups fail
// instead of crashing.
struct DeviceHeader {
  std::map<std::string, std::string> defines;
  explicit DeviceHeader(const kx::TChipRecord& chip) {
    const std::string name = kx::DeviceHeaderFileName(chip.Name());
    const auto path = plat::FindPathIgnoringCase(SUITE_ROOT_DIR "/Devices/" + name);
    EXPECT_TRUE(path.has_value()) << name;
    defines = Defines(path ? testsupport::ReadFile(*path) : "");
  }
  // Every identifier of `code`'s converter calls is defined here.
  void ExpectDefined(const std::string& code, std::set<std::string>& seen) const {
    for (const std::string& name : AdcArguments(code)) {
      EXPECT_TRUE(defines.count(name)) << name << " in " << code;
      // Undefined names are collected too, so `seen` tells what the wizard wrote, not what passed.
      seen.insert(name);
    }
  }
};

// Every part of the database with a converter, through the wizard that
// takes it: each constant of its TESK.HT lines is defined, with the same
// value, in the part's device header, and every setup_adc_ports() and
// setup_adc() argument the wizard writes for any choice of the Analog page
// is defined there too.
TEST(WizardData, ConverterCallsNameOnlyTheHeadersConstants) {
  testsupport::TempDir dir;
  const wiz::WizardFolders folders = {dir / "tesk.ini", SUITE_ROOT_DIR "/devices4.dat", SUITE_ROOT_DIR "/templates/",
                                      SUITE_ROOT_DIR "/", SUITE_ROOT_DIR "/"};
  // One 8-bit wizard serves all parts that are not PIC24 family and is switched from part to part
  // below; the PIC24 page is made anew for each part.
  wiz::Teskwizard eightBit(folders);
  eightBit.FormCreate();
  std::vector<kx::TChipRecord> converters;
  kx::ForEachDevice([&](const kx::TChipRecord& chip) {
    if (chip.U8(kx::chip::kAdcChannels) != 0) converters.push_back(chip);
    return true;
  }, kx::kAllFamilies);
  std::vector<std::string> checked;
  for (const kx::TChipRecord& chip : converters) {
    const std::string part = chip.Name();
    SCOPED_TRACE(part);
    checked.push_back(part);
    const DeviceHeader header(chip);
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(wiz::ReadAdcTables(chip, SUITE_ROOT_DIR "/templates/", lines, error)) << error;
    std::string text;
    // Joined to one text so that the parser used for the header reads these lines as well.
    for (const std::string& line : lines) text += line + "\n";
    for (const auto& [name, value] : Defines(text)) {
      const auto defined = header.defines.find(name);
      // A missing name does not end the test, so one run lists every mismatch of every part.
      EXPECT_NE(defined, header.defines.end()) << name;
      if (defined != header.defines.end()) {
        EXPECT_EQ(Number(defined->second), Number(value)) << name;
      }
    }
    std::set<std::string> written;
    if (chip.FamilyCode() == kx::kFamilyPic24) {
      wiz::TADCSetupPage page(1, SUITE_ROOT_DIR "/templates/");
      page.Info.SetClock(20000000);
      page.Info.SetChip(chip);
      page.DeviceChanged();
      page.UseADCk.checked = true;
      // The pins are tried all off and all on, each with every list choice; mixed pin settings are
      // not covered.
      for (const int on : {0, 1}) {
        page.AnaCheckBox.states.assign(page.AnaCheckBox.items.size(), on);
        EveryChoice({&page.ADCClock, &page.ADCtad, &page.ADCRange}, [&] {
          // A fresh template file for each choice keeps the tags of earlier choices out of the
          // check.
          wiz::TwizTemplateFile t;
          page.GenerateCode(t);
          for (const wiz::Ttag& tag : t.Tags())
            if (!tag.args.empty()) header.ExpectDefined(tag.args[0].value, written);
        });
      }
    } else {
      wiz::WizardState& s = eightBit.State();
      s.general.np_device = part;
      // The part name has to be set before this call, which moves the shared wizard to that part;
      // the Analog page's lists are read after it.
      EXPECT_TRUE(eightBit.update_general_page());
      wiz::AnalogPage& a = s.analog;
      for (const bool on : {false, true}) {
        for (wiz::CheckControl& box : a.pinBoxes) box.checked = on;
        EveryChoice({&a.adc_pinsrb, &a.adcclock, &a.adctad, &a.adcrange, &a.adcmode, &a.adctrigger, &a.adcinterrupt},
                    [&] { header.ExpectDefined(wiz::GenerateAnalogSection(s, 3), written); });
      }
    }
    // Without this, a page that wrote no converter call at all would pass, as there would be no
    // name to look up.
    EXPECT_FALSE(written.empty());
    constexpr size_t kPinsSelect = 1190;
    if (chip.U8(kPinsSelect) != 0) {
      EXPECT_TRUE(written.count("NO_ANALOGS") || written.count("ALL_ANALOG")) << "a pin choice is written";
    }
  }
  // The converters of every family the database describes.
  for (const char* part : {"PIC10F220", "PIC12F510", "PIC16F527", "PIC12F675", "PIC16F877A", "PIC16F886", "PIC18F452",
                           "PIC18F4520", "PIC18F2550", "PIC24FJ128GA010", "DSPIC30F2010"})
    EXPECT_NE(std::find(checked.begin(), checked.end(), part), checked.end()) << part;
}

}  // namespace
