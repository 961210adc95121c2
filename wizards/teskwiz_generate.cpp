// Section generators of the General, I/O Pins, Drivers, Header Files and
// Interrupts pages, the code view and the texts of the generated files.
#include <algorithm>
#include <iterator>

#include "platform/paths.h"
#include "platform/text.h"
#include "teskwiz_core.h"
#include "teskwiz_pages.h"

namespace wiz {

// Turns the wizard's page state into C source text, one piece per page and section: section 1 for
// the .h file, 2 for the code before main(), 3 for the body of main(). A table pairs pages with
// generator functions, and PageSection looks a page up in it. AllSections joins the results for
// the generated files, while Generate_code puts headings over one page's three pieces for the code
// view. The generators share one WizardState, so the loaded part and the controls must be set
// before text is asked for.
const std::array<const char*, HeaderFilesPage::kCount> HeaderFilesPage::kNames = {
    "np_assert", "np_ctype", "np_errno", "np_float", "np_limits", "np_locale", "np_math", "np_s7600",
    "np_jmp", "np_smtp", "np_def", "np_lib", "np_libm", "np_string", "np_stdio", "np_zeroram"};
// Runs parallel to kNames: the same index must mean the same box in both arrays, as
// GenerateHeaderFilesSection finds a box by name and then takes its caption from here.
const std::array<const char*, HeaderFilesPage::kCount> HeaderFilesPage::kCaptions = {
    "assert.h", "ctype.h", "errno.h", "float.h", "limits.h", "locale.h", "math.h", "s7600.h",
    "setjmp.h", "smtp.h", "stddef.h", "stdlib.h", "stdlibm.h", "string.h", "stdio.h", "ZERO_RAM"};

// The folder names are appended directly, so installDir must end with a separator. A header counts
// as installed when either folder holds it.
void MarkInstalledHeaders(HeaderFilesPage& page, const std::string& installDir) {
  for (size_t i = 0; i < HeaderFilesPage::kCount; ++i) {
    const std::string caption = HeaderFilesPage::kCaptions[i];
    // ZERO_RAM is written as a directive, not an include, so there is no file to look for.
    if (caption == "ZERO_RAM") continue;
    const bool installed = plat::FileExists(installDir + "Drivers/" + caption) || plat::FileExists(installDir + "Devices/" + caption);
    page.boxes[i].enabled = installed;
    page.boxes[i].caption = installed ? "" : caption + " (not installed)";
  }
}

namespace {

// The fuse list of the General page: the watchdog words, then the frame's.
std::string FuseList(const WizardState& s) {
  // Each watchdog word carries its own trailing ", " because the frame's list is appended straight
  // after it.
  std::string list;
  if (s.CurrentChip.FamilyCode() == kx::kFamilyPic18) {
    static const char* const kPostscale[8] = {"WDT1", "WDT2", "WDT4", "WDT8", "WDT16", "WDT32", "WDT64", "WDT128"};
    // The index is also the power of two of the postscale: 3 gives "WDT, WDT8, ". An index outside
    // 0 to 7, such as -1 for no selection, leaves just "WDT, ". With the watchdog off the index is
    // ignored and WDT128 is written.
    int choice = s.timers.wdtsbox.index;
    if (s.timers.nowdt.checked)
      list = "NOWDT, WDT128, ";
    else
      list = std::string("WDT, ") + (choice >= 0 && choice < 8 ? kPostscale[choice] + std::string(", ") : "");
  } else {
    list = s.timers.nowdt.checked ? "NOWDT, " : "WDT, ";
  }
  return list + s.general.OtherFusesFrame1.FuseListText(true);
}

}  // namespace

std::string GenerateGeneralSection(WizardState& s, int section) {
  if (section != 1) return {};
  std::string out;
  if (On(s.general.enable16)) out += std::string("#device *=16") + kCrLf;
  if (On(s.general.enableicd)) out += std::string("#device ICD=TRUE") + kCrLf;
  // The adc line depends on the pin list having entries, not on a chosen resolution. The first
  // choice writes 8 and the last 16; a choice between them writes the stored AdcResolutionBits.
  if (!s.analog.adc_pinsrb.items.empty()) {
    const ComboControl& bits = s.analog.adcbits;
    out += "#device adc=";
    if (bits.index == 0)
      out += "8";
    else if (bits.index == int(bits.items.size()) - 1)
      out += "16";
    else
      out += std::to_string(s.analog.AdcResolutionBits);
    out += kCrLf;
  }
  out += FuseStatementLines(FuseList(s), s.general.Fuses_Display.checked, s.fuseDescriptions, {{"XINST", "NOXINST"}});
  out += kCrLf;
  // A clock of 20000000 gives "#use delay(clock=20000000)"; with the delaywdt box on, the closing
  // part becomes ",RESTART_WDT)".
  out += "#use delay(clock=" + std::to_string(s.general.np_clock) + (On(s.general.delaywdt) ? ",RESTART_WDT)" : ")") + kCrLf;
  return out;
}

bool PullupsAvailable(const kx::TChipRecord& chip) {
  // The database's Pullups entry: the ports it names, by its list's order.
  static const char* const kPorts[] = {"", "A", "B", "AB", "BDE", "BDEJ", "BDEJ", "BDE", "A", "BE"};
  const uint8_t entry = chip.U8(periph::kPullups);
  // Port B is preferred, and port A is asked about only when the chip has no port B. Entry 4
  // ("BDE") on a chip with port B is therefore true, while entry 8 ("A") on the same chip is
  // false.
  const char port = chip.PortMask('B') ? 'B' : 'A';
  // The range test must stay first, since it keeps an unknown database value from indexing past
  // the table. Entry 0 names no ports and so gives false.
  return entry < std::size(kPorts) && std::string_view(kPorts[entry]).find(port) != std::string_view::npos;
}

std::string GenerateIoPinsSection(WizardState& s, int section) {
  // A checked pull-up box is not enough: it may still be checked for a part whose port lacks
  // pull-ups, so the chip is asked again here.
  return s.iopins.pintable.GenerateSection(section, s.iopins.pullups.checked && PullupsAvailable(s.CurrentChip));
}

std::string GenerateDriversSection(WizardState& s, int section) {
  const DriverTable& table = s.DriverTable_;
  std::string out;
  for (size_t item = 0; item < table.itemRecords.size(); ++item) {
    if (!s.drivers.driverlist.Checked(item)) continue;
    // List rows are not record numbers: itemRecords maps row to entry, so its order must match the
    // rows of driverlist.
    const TDriverEntry& d = table.entries[table.itemRecords[item]];
    if (section == 2) out += "#include <" + d.Header + ">" + kCrLf;
    if (section == 3) out += "   " + d.InitCall + kCrLf;
  }
  return out;
}

std::string GenerateHeaderFilesSection(WizardState& s, int section) {
  if (section != 2) return {};
  // Output order; "np_smtp" adds nothing.
  static const char* const kOrder[] = {"np_assert", "np_ctype", "np_errno", "np_float", "np_limits",
                                       "np_locale", "np_math",  "np_s7600", "np_jmp",   "np_stdio",
                                       "np_def",    "np_lib",   "np_libm",  "np_string", "np_zeroram"};
  std::string out;
  // The outer loop runs over the output order, so the boxes can be arranged differently from the
  // includes; stdio.h, for instance, comes before stddef.h here but after string.h among the
  // boxes.
  for (const char* name : kOrder)
    for (int i = 0; i < HeaderFilesPage::kCount; ++i) {
      if (std::string_view(HeaderFilesPage::kNames[size_t(i)]) != name || !On(s.headers.boxes[size_t(i)])) continue;
      // The fixed caption is used rather than the box's own, which MarkInstalledHeaders may have
      // changed to one ending in "(not installed)".
      std::string caption = HeaderFilesPage::kCaptions[size_t(i)];
      out += caption == "ZERO_RAM" ? "  #ZERO_RAM" : "  #include <" + caption + ">";
      out += kCrLf;
    }
  return out;
}

// InterruptNames and the rows of intchecklist share an index. A name "rda" gives "#int_rda" and
// "rda_isr" in its own spelling, but INT_RDA in capitals in the enable line. Section 1 yields
// nothing.
std::string InterruptSectionText(const InterruptsPage& page, bool braceOnSameLine, int section, bool traps) {
  static const char* const kTraps[] = {"OSCFAIL", "ADDRERR", "STACKERR", "MATHERR", "DMAERR"};
  std::string out;
  for (size_t i = 0; i < page.InterruptNames.size(); ++i) {
    if (!page.intchecklist.Checked(i)) continue;
    const std::string& n = page.InterruptNames[i];
    const std::string upper = plat::UpperCase(n);
    if (section == 2)
      out += "#int_" + n + kCrLf + "void  " + n + "_isr(void) " + (braceOnSameLine ? "" : kCrLf) + "{" + kCrLf +
             kCrLf + "}" + kCrLf + kCrLf;
    // The trap names are compared with the upper-case form, so the spelling in the list does not
    // matter.
    if (section == 3 && !(traps && std::find(std::begin(kTraps), std::end(kTraps), upper) != std::end(kTraps)))
      out += "   enable_interrupts(INT_" + upper + ");" + kCrLf;
  }
  return out;
}

std::string GenerateInterruptsSection(WizardState& s, int section) {
  std::string out = InterruptSectionText(s.interrupts, s.BraceOnSameLine(), section, false);
  // The global enable comes last, after the single sources are enabled, and is left out when no
  // interrupt is checked.
  if (section == 3 && !out.empty()) out += std::string("   enable_interrupts(GLOBAL);") + kCrLf;
  return out;
}

namespace {

using Generator = std::string (*)(WizardState&, int);

struct GeneratorEntry {
  int page;
  Generator generate;
};
// The row order is the order of the text in the generated files, and it differs from the notebook
// order. A new page needs a row here to produce any text; the code view page has none.
constexpr GeneratorEntry kGenerators[] = {
    {kPageGeneral, GenerateGeneralSection},       {kPageIoPins, GenerateIoPinsSection},
    {kPageAnalog, GenerateAnalogSection},         {kPageCommunications, GenerateCommSection},
    {kPageSpiLcd, GenerateSpiLcdSection},         {kPageTimers, GenerateTimersSection},
    {kPageKeshTimers, GenerateKeshTimersSection}, {kPageOther, GenerateOtherSection},
    {kPageDrivers, GenerateDriversSection},       {kPageHeaderFiles, GenerateHeaderFilesSection},
    {kPageInterrupts, GenerateInterruptsSection}, {kPageVoltage, GenerateVoltageDetectSection},
    {kPageOscillator, GenerateOscillatorSection}};

// A section without text loses its heading too, so a page that generates nothing shows an empty
// view.
std::string WithHeadings(const std::string& s1, const std::string& s2, const std::string& s3) {
  static const char* const kHeadings[3] = {"Inserted into .h file:", "Inserted into .c file before main():",
                                           "Inserted into .c file in main():"};
  const std::string* texts[3] = {&s1, &s2, &s3};
  std::string out;
  for (int i = 0; i < 3; ++i)
    if (!texts[i]->empty()) out += std::string(kCrLf) + kHeadings[i] + kCrLf + kCrLf + *texts[i];
  return out;
}

}  // namespace

// Each generator's text ends its last line, so a text without a final line
// end never joins the next generator's first statement.
std::string Teskwizard::AllSections(int section) {
  std::string out;
  // Going through the virtual PageSection lets a derived wizard replace a page's text, but only
  // for pages listed in the table.
  for (const GeneratorEntry& g : kGenerators) WriteTextLines(out, PageSection(g.page, section));
  return out;
}

std::string Teskwizard::PageSection(int page, int section) {
  for (const GeneratorEntry& g : kGenerators)
    if (g.page == page) return g.generate(state_, section);
  return {};
}

std::string Teskwizard::Generate_code(int page) {
  return WithHeadings(PageSection(page, 1), PageSection(page, 2), PageSection(page, 3));
}

std::string Teskwizard::Generate_code(OptionContainer& c) {
  auto merged = [&c](int flags) {
    TwizTemplateFile& reader = *c.container.Template;
    // The same reader serves both merges, so the tags of the earlier pass are cleared before the
    // container fills them again.
    reader.ClearTags();
    c.container.GenerateCode(reader);
    std::string text;
    reader.MergeIntoSource(text, flags);
    return text;
  };
  std::string before = merged(kMergeBlocks) + kCrLf + kCrLf;
  // The comparison is with the whole text: the marker's own line end plus the two added above.
  // Only a template yielding nothing but the marker line is replaced by the bootloader include;
  // any further text keeps the merged result.
  if (before == std::string("//USE_BOOTLOADER") + kCrLf + kCrLf + kCrLf)
    before = "#include \"" + ProjectBasePath(state_.MAIN_NAME) + "_bootloader.h\"" + kCrLf + kCrLf + kCrLf;
  return WithHeadings("", before, merged(kMergeMain));
}

std::string ProjectBasePath(const std::string& projectPath) {
  const size_t slash = projectPath.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // Only the last component is searched, so a dot in a folder name cannot cut the path:
  // "work.c/demo.pjt" gives "work.c/demo". The position found is relative to the name, hence
  // nameStart is added back. Without either extension the path is returned whole.
  const std::string upper = plat::UpperCase(projectPath.substr(nameStart));
  size_t cut = upper.find(".PJT");
  if (cut == std::string::npos) cut = upper.find(".C");
  return cut == std::string::npos ? projectPath : projectPath.substr(0, nameStart + cut);
}

std::string DeviceHeaderName(const std::string& part) {
  size_t i = 0;
  while (i < part.size() && part[i] >= 'A' && part[i] <= 'Z') ++i;
  // "PIC16F877" becomes "16F877.h", the first digit ending the skipped run.
  return part.substr(i) + ".h";
}

std::string Teskwizard::SourceText(const std::string& base) {
  // The project header comes first because it carries the section 1 text, including the part's own
  // include, the fuses and the clock, which the code below it builds on.
  std::string out = "#include \"" + base + ".h\"" + kCrLf;
  if (state_.UseBootloader == 1) out += "#include \"" + base + "_bootloader.h\"" + kCrLf;
  WriteTextLines(out, AllSections(2));
  out += std::string(kCrLf) + kCrLf;
  out += state_.BraceOnSameLine() ? std::string("void main() {") + kCrLf : std::string("void main()") + kCrLf + "{" + kCrLf;
  out += kCrLf;
  // Section 3 holds statements, so it must land between the braces of main(), ahead of the place
  // left for the user's code.
  WriteTextLines(out, AllSections(3));
  out += std::string(kCrLf) + "   // TODO: USER CODE!!" + kCrLf;
  out += std::string(kCrLf) + "}" + kCrLf;
  return out;
}

std::string Teskwizard::HeaderText() {
  // Angle brackets make the compiler look for the part's header in its own include folders, not
  // beside the project.
  std::string out = "#include <" + DeviceHeaderName(state_.CurrentChip.Name()) + ">" + kCrLf;
  WriteTextLines(out, AllSections(1));
  return out + kCrLf;
}

std::string Teskwizard::ProjectText(const std::string& base, const std::string& part) {
  std::string t;
  // Lines are joined as plain text, not formatted, so the "%S" further down reaches the file
  // unchanged.
  auto line = [&t](const std::string& l) { t += l + kCrLf; };
  line("[PROJECT]");
  line("Target=" + base + ".hex");
  line("Development_Mode=");
  line("Processor_Text=" + part);
  line("ToolSuite=VIX");
  line("");
  line("[" + base + "]");
  line("Type=4");
  for (const char* key : {"Path", "FileList", "BuildTool", "OptionString", "AdditionalOptionString"})
    line(std::string(key) + "=");
  line("");
  line("[mru-list]");
  line("1=" + base + ".c");
  line("");
  line("[Windows]");
  line("0=0000 %S 0 0 796 451 3 0");
  line("");
  line("[Units]");
  line("Link=0");
  // Count must agree with the numbered entries that follow, here the single unit named after the
  // base path.
  line("Count=1");
  line("1=" + base);
  return t;
}

}  // namespace wiz
