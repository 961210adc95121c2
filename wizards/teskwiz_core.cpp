// Creation of the 8-bit wizard, the part change and the page updaters.
#include "teskwiz_core.h"

#include <algorithm>
#include <set>

#include "kx_dirs.h"
#include "kx_int_tables.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "teskwiz_pages.h"
#include "twiz_adc.h"
#include "twiz_bootloader_page.h"
#include "twiz_can_pages.h"
#include "twiz_lcd_modbus_pages.h"
#include "utility.h"

namespace wiz {

// The position in this list is the page number that TreePages returns, so the order must agree
// with the page constants used in NotebookPageChanged.
const char* const kNotebookPageNames[kPageCount] = {
    "General", "Communications", "SPI and LCD", "Timers", "KESHTimers", "Analog", "Other", "Interrupts",
    "Drivers", "I/O Pins", "High/Low Voltage", "Intr Oscillator Config", "Header Files",
    "__(*HIDDEN*)__CODEVIEW"};

namespace {

// Byte offsets into the part's record, read with U8.
constexpr size_t kCcpUnits = 1211, kFlashAccess = 124, kPointerByte = 3872;
constexpr const char* kCodeStyleSection = "TESKWIZARD";

// The folder must end with its separator, since the name is simply appended. When no file matches
// in any spelling of case, the plain path is returned, so the reader that opens it has a name to
// work with.
std::string FileIn(const std::string& folder, const std::string& name) {
  return plat::FindPathIgnoringCase(folder + name).value_or(folder + name);
}

// The combo's choice: `first`, else `second`, else where `second` would
// stand in the sorted list.
void SelectPin(ComboControl& c, const std::vector<std::string>& pins, const std::string& first,
               const std::string& second) {
  c.items = pins;
  // The list must be sorted for lower_bound. With A0, A1, B0 and the defaults C6 and A3, neither
  // is found, and A3 would stand before B0, so B0 is taken. With only A0 and A1 the search ends
  // past the list and the last pin, A1, is chosen.
  auto at = std::find(pins.begin(), pins.end(), first);
  if (at == pins.end()) at = std::lower_bound(pins.begin(), pins.end(), second);
  c.index = pins.empty() ? -1 : int(std::min<size_t>(size_t(at - pins.begin()), pins.size() - 1));
}

// Two pins of one link (transmit and receive, SDA and SCL) never start on
// the same pin: on a part without the default pins both searches end at
// the same place, so the second takes the pin after the first (or before
// it, at the end of the list).
void KeepApart(ComboControl& second, const ComboControl& first) {
  const int n = int(second.items.size());
  // With fewer than two pins there is nothing to move to, and both stay on the same pin.
  if (second.index != first.index || n < 2) return;
  // On a list of two pins with both combos at index 1, the second goes to index 0; with both at 0
  // it goes to 1.
  second.index = first.index + 1 < n ? first.index + 1 : first.index - 1;
}

}  // namespace

WizardFolders WizardFolders::FromInstallation() {
  return {kx::GetSettingsFileName(), kx::GetDeviceFileName(false), kx::GetTemplateDir(), kx::GetQuandelDir(),
          kx::GetUtilDir()};
}

Teskwizard::Teskwizard(WizardFolders folders) : folders_(std::move(folders)) {}

std::vector<int> Teskwizard::TreePages() const {
  std::vector<int> pages;
  // Returns page numbers and not positions in the tree: a hidden page leaves a gap in the numbers,
  // so the pages after it keep theirs.
  for (int p = 0; p < kPageCount; ++p)
    if (!std::string(kNotebookPageNames[p]).starts_with(kHiddenPagePrefix)) pages.push_back(p);
  return pages;
}

void Teskwizard::FormCreate() {
  // Comes first because it sets the part list and the clock that the rest of the state starts
  // from.
  FillPartList(kx::FamilyBit(0) | kx::FamilyBit(1) | kx::FamilyBit(3), "PIC16F877A");
  update_timers_page(state_);
  LoadDriverList();
  MarkInstalledHeaders(state_.headers, folders_.utilDir);
  CreateOptionContainers();
  // A missing template never stops the code style from being read.
  ReadCodeStyle();
}

void Teskwizard::FillPartList(kx::DeviceSet families, const std::string& part) {
  kx::SetDeviceFile(folders_.deviceFile);
  kx::FillDeviceList(state_.general.partList, families, 0);
  const auto& parts = state_.general.partList;
  // The part is preselected only if the list for these families has it; otherwise the field is
  // empty and the first load finds no record. The clock starts at 20 MHz either way.
  state_.general.np_device = std::find(parts.begin(), parts.end(), part) != parts.end() ? part : "";
  state_.general.np_clock = 20000000;
}

void Teskwizard::LoadDriverList() {
  std::string message;
  state_.DriverTable_ = LoadDriverTable(FileIn(folders_.utilDir, "drivers.dat"), message);
  // A failure is shown and the start goes on with whatever table was returned, so a bad
  // drivers.dat does not stop the wizard.
  if (!message.empty()) kx::ShowXMessageBox(message, Caption(), 1);
  state_.drivers.driverlist.items = state_.DriverTable_.ItemTexts();
  // One state for each item, all unchecked. AssignDriverPins asks for the state by item number, so
  // the two lists must have the same length.
  state_.drivers.driverlist.states.assign(state_.drivers.driverlist.items.size(), 0);
  LoadDescriptions();
}

void Teskwizard::ReadCodeStyle() {
  plat::IniFile ini(folders_.settingsFile);
  // A missing entry counts as "nextline". Every other text than "nextline" selects the second
  // option.
  state_.general.functiongenoptions = ini.ReadString(kCodeStyleSection, "CODESTYLE", "nextline") == "nextline" ? 0 : 1;
}

void Teskwizard::FormDestroy() {
  plat::IniFile ini(folders_.settingsFile);
  // The settings file may not be writable. The error is shown and goes no further, so closing the
  // form still completes.
  try {
    ini.WriteString(kCodeStyleSection, "CODESTYLE", state_.BraceOnSameLine() ? "sameline" : "nextline");
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(e.what());
  }
}

void Teskwizard::CreateOptionContainers() {
  // Lets the function be called again without doubling the containers. Pointers given out by
  // ShownContainers are invalid from here on.
  containers_.clear();
  unsigned creation = 0;
  auto add = [&](const char* caption, const char* templateFile, std::set<int> families) -> TwizOptsContainer& {
    // Each container lives on the heap together with its reader. The Template pointer set below
    // therefore stays valid when containers_ grows and moves its unique_ptrs.
    auto c = std::make_unique<OptionContainer>();
    std::string error;
    // A template that cannot be read is reported, but its container is still added and its pages
    // exist without the template text.
    if (!c->reader.LoadFromFile(folders_.templateDir + templateFile, error)) kx::ShowXMessageBox(error, kWizardCaption, 1);
    c->container.Caption = caption;
    c->container.Template = &c->reader;
    c->container.Families = std::move(families);
    containers_.push_back(std::move(c));
    return containers_.back()->container;
  };
  // The options page is linked to its interrupts page right after both exist.
  auto can = [&](std::unique_ptr<TPic18Gen> options, std::unique_ptr<TPic18Int> interrupts, const char* templateFile,
                 int family) {
    // Must come before the moves: afterwards `interrupts` is null. The linked page itself keeps
    // its address, because only its ownership passes to the container.
    options->LinkInterruptsPage(interrupts.get());
    TwizOptsContainer& c = add("CAN BUS", templateFile, {family});
    c.AddPage(std::move(options));
    c.AddPage(std::move(interrupts));
  };
  // The numbers are drawn here in a fixed order, 1 to 4, because the order in which the arguments
  // of one call are evaluated is not defined. The LCD, MOD BUS and boot loader pages then take 5,
  // 6 and 7.
  const unsigned gen18 = ++creation, int18 = ++creation, gen16 = ++creation, int16 = ++creation;
  // The last argument is the family the container is shown for: 1 for the 18 pages and 0 for the
  // 16 pages. ShownContainers compares it with the family of the chosen part.
  can(std::make_unique<TPic18Gen>(gen18), std::make_unique<TPic18Int>(int18), "CAN_BUS_18.iac", 1);
  can(std::make_unique<TPic16Gen>(gen16), std::make_unique<TPic16Int>(int16), "CAN_BUS_16.iac", 0);
  add("LCD options", "LCDwizard.iac", {0, 1}).AddPage(std::make_unique<TLCDWizOpts>(++creation));
  add("MOD BUS", "modbus_wizard.iac", {0, 1}).AddPage(std::make_unique<TModBusWiz>(++creation));
  add("BOOT LOADER", "BootLoaderWiz.iac", {0, 1})
      .AddPage(std::make_unique<TBootLoaderWiz>(++creation, state_.UseBootloader, state_.BootloaderAtEnd));
}

void Teskwizard::LoadDescriptions() {
  std::string error;
  // The two files are loaded independently, so a failure of the first is shown and the second is
  // still read. The paths are kept in the state.
  state_.fusesFile = FileIn(folders_.quandelDir, "fuses.txt");
  if (!state_.fuseDescriptions.Load(state_.fusesFile, error)) kx::ShowXMessageBox(error, Caption(), 1);
  state_.intsFile = FileIn(folders_.quandelDir, "ints.txt");
  if (!state_.intDescriptions.Load(state_.intsFile, error)) kx::ShowXMessageBox(error, Caption(), 1);
}

void Teskwizard::NP_DEVICEChange(const std::string& part) {
  // Loading a part resets its fuses, pins and many page choices, so choosing the same part again
  // must not load it a second time.
  if (part != loadedPart_) {
    state_.general.np_device = part;
    update_general_page();
    update_interrupts_page();
    loadedPart_ = part;
  }
  // Has to follow update_general_page, which rebuilds the fuse list and selects the defaults that
  // are changed here. It also runs when the same part is chosen again.
  if (plat::UpperCase(part) == "PIC16F877A") {
    state_.general.OtherFusesFrame1.SetFuseCheck("Reset when brownout detected", false);
    state_.general.OtherFusesFrame1.SetFuseCheck("Low Voltage Programming on B3(PIC16) or B5(PIC18)", false);
  }
}

bool Teskwizard::LoadCurrentChip() {
  WizardState& s = state_;
  kx::SetDeviceFile(folders_.deviceFile);
  kx::TDeviceFileRecord record;
  try {
    kx::LoadNamePool();
    // Only records of kind 'C' are accepted. The state is assigned after this test, so a failed
    // load leaves the earlier part and its name pool in place.
    if (!kx::FindDeviceRecord(s.general.np_device, record) || record.Kind() != 'C') return false;
  } catch (const kx::DeviceFileError& e) {
    kx::ShowXMessageBox(e.what(), Caption(), 1);
    return false;
  }
  s.pool = kx::NamePool();
  s.CurrentChip = kx::TChipRecord(record);
  return true;
}

bool Teskwizard::LoadGeneralPage() {
  WizardState& s = state_;
  if (!LoadCurrentChip()) return false;
  const kx::TChipRecord& chip = s.CurrentChip;
  // The fuse list has to be built for the part before its defaults can be selected in it.
  s.general.OtherFusesFrame1.BuildForPart(chip, s.pool, s.fuseDescriptions);
  s.general.OtherFusesFrame1.SelectDefaults(chip, s.pool);
  s.general.Fuses_Display.checked = true;
  // Pins 8 to 15 of a port come from the PIC24 parts' second mask bytes.
  const bool wide = chip.FamilyCode() == kx::kFamilyPic24;
  PinTable& pins = s.iopins.pintable;
  // Without this the pins of the part before would stay in the table beside the new ones.
  pins.Clear();
  for (char port : std::string("ABCDEFGHJ")) {
    const uint16_t high = wide ? chip.U8(kx::chip::kPortMasksHigh + size_t(port - 'A')) : 0;
    // The shift binds before the "|": a low mask of 0x0F with a high mask of 0x03 gives 0x030F,
    // that is pins 0 to 3, 8 and 9.
    pins.AddPortPins(port, uint16_t(chip.PortMask(port) | high << 8));
  }
  s.general.enableicd.enabled = chip.U8(kFlashAccess) != 0;
  s.general.enable16.enabled = chip.U8(kPointerByte) == 0;
  return true;
}

bool Teskwizard::update_general_page() {
  WizardState& s = state_;
  // When the part cannot be loaded the function stops here, and the page choices keep the values
  // of the earlier part.
  if (!LoadGeneralPage()) return false;
  const kx::TChipRecord& chip = s.CurrentChip;
  s.timers.nowdt.checked = true;
  s.timers.wdtsbox.index = s.timers.t0resbox.index = 0;
  const PinTable& pins = s.iopins.pintable;

  const std::vector<std::string> names = pins.PinNames();
  // The default pins are C6 and C7 for the serial link and C4 and C3 for I2C. KeepApart has to run
  // after both combos of a pair are set, since it compares their indexes.
  SelectPin(s.comm.np_rs232_x, names, "C6", "A3");
  SelectPin(s.comm.np_rs232_r, names, "C7", "A2");
  KeepApart(s.comm.np_rs232_r, s.comm.np_rs232_x);
  s.comm.np_rs232_eble.items = names;
  s.comm.np_rs232_eble.index = -1;
  SelectPin(s.comm.np_I2C_sda, names, "C4", "B6");
  SelectPin(s.comm.np_I2C_scl, names, "C3", "B7");
  KeepApart(s.comm.np_I2C_scl, s.comm.np_I2C_sda);
  // The -1 keeps BuildRs232Line from storing a stream for the new part before the Communications
  // page has been shown, which then selects the first one.
  s.comm.np_rs232x.index = -1;
  s.comm.NP_rs232_p.index = 0;
  s.comm.np_rs232_bit.index = 2;

  const int ccps = chip.U8(kCcpUnits);
  s.other.ccp1box.enabled = ccps != 0;
  s.other.ccpx.items.clear();
  s.other.ccpx.index = -1;
  // The list ends at the number of units the page can hold, even if the part has more.
  for (int n = 1; n <= std::min(ccps, OtherPage::kUnits); ++n) s.other.ccpx.items.push_back("CCP" + std::to_string(n));

  std::string error;
  // An error is shown, and the choices are still rebuilt from the lines at hand, which also clears
  // those of the part before.
  if (!ReadAdcTables(chip, folders_.templateDir, s.analog.adcLines, error)) kx::ShowXMessageBox(error, kWizardCaption, 1);
  LoadAnalogChoices(s.analog, s.analog.adcLines);

  // The limit of 16 keeps the shifts below within an int and the left-aligned shift count from
  // going negative.
  const int bits = std::min<int>(chip.U8(kx::chip::kAdcBits), 16);
  s.analog.AdcResolutionBits = bits;
  s.analog.adcbits.items = {"Units: 0-255"};
  if (bits > 8) s.analog.adcbits.items.push_back("Units: 0-" + std::to_string((1 << bits) - 1));
  // The right-aligned range comes first and the left-aligned one last. Ten bits give 0-255, 0-1023
  // and 1023 << 6 = 65472; eight bits give only 0-255 and 255 << 8 = 65280.
  s.analog.adcbits.items.push_back("Units: 0-" + std::to_string(((1 << bits) - 1) << (16 - bits)));
  s.analog.adcbits.index = 0;
  return true;
}

void Teskwizard::update_interrupts_page() {
  const kx::TChipRecord& chip = state_.CurrentChip;
  // The letter selects the interrupt table. Families other than the 14-bit parts and the PIC18
  // keep 0, which leaves the list empty.
  char letter = 0;
  if (chip.FamilyCode() == kx::kFamily14Bit) letter = chip.U8(kx::chip::kEnhanced16) ? 'E' : 'M';
  if (chip.FamilyCode() == kx::kFamilyPic18) letter = 'H';
  FillInterruptList(letter, 47);
}

void Teskwizard::FillInterruptList(char family, unsigned last) {
  InterruptsPage& page = state_.interrupts;
  // Cleared before the family test, so a part without a table does not keep the entries of the
  // part before.
  page.intchecklist = {};
  page.InterruptNames.clear();
  if (!family) return;
  kx::InterruptTables tables;
  tables.INIT_INTERRUPT_TABLES(family);
  for (unsigned n = 1; n <= last; ++n)
    if (state_.CurrentChip.HasInterrupt(n)) AddInterruptEntry(tables.INTERRUPT_NAME(n));
}

void Teskwizard::AddInterruptEntry(const std::string& text) {
  // The name is the text up to the first blank, or the whole text without one. A zero byte at its
  // end is dropped, because otherwise the lookup of the description would not match.
  std::string name = text.substr(0, text.find(' '));
  if (!name.empty() && name.back() == '\0') name.pop_back();
  std::vector<std::string> lines = state_.intDescriptions.All(name);
  // When the file has several descriptions for a name the last one counts, cut to 100 characters.
  // Without one the item is blank, but it is still added.
  std::string description = lines.empty() ? "" : lines.back().substr(0, 100);
  // The three lists grow together, so the number of a checked item is also the index of its name.
  state_.interrupts.InterruptNames.push_back(name);
  state_.interrupts.intchecklist.items.push_back(description);
  state_.interrupts.intchecklist.states.push_back(0);
}

void Teskwizard::ClearStoredSetups() {
  // An empty line marks a stream as unused, so its old clash text and frame need no clearing.
  for (std::string& line : state_.comm.Rs232Lines) line.clear();
  for (auto* lines : {&state_.other.CcpSetupLines, &state_.other.PwmDutyLines, &state_.other.CcpPinUses})
    for (std::string& line : *lines) line.clear();
}

void Teskwizard::NotebookPageChanged(int page) {
  std::string error;
  switch (page) {
    case kPageCommunications: update_communications_page(state_); break;
    case kPageSpiLcd: update_spilcd_page(state_); break;
    case kPageTimers: update_timers_page(state_); break;
    case kPageKeshTimers: update_keshtimers_page(state_); break;
    case kPageAnalog: update_analog_page(state_, error); break;
    case kPageOther: update_other_page(state_); break;
    case kPageInterrupts:
      // Filled only when empty, since filling it again would clear the interrupts the user has
      // checked.
      if (state_.interrupts.intchecklist.items.empty()) update_interrupts_page();
      break;
    case kPageIoPins: update_iopins_page(); break;
    case kPageVoltage: update_hldv_page(state_); break;
    case kPageOscillator: update_osc_page(state_); break;
    default: break;
  }
  if (!error.empty()) kx::ShowXMessageBox(error, Caption(), 1);
}

void Teskwizard::update_iopins_page() {
  // The uses are worked out afresh from the other pages each time, so a pin that was given up
  // loses its mark.
  state_.iopins.pintable.ResetUses();
  ApplyPagePinUses();
  const kx::TChipRecord& chip = state_.CurrentChip;
  CheckControl& pullups = state_.iopins.pullups;
  pullups.enabled = PullupsAvailable(chip);
  // A 12-bit part starts without pull-ups; the user's choice stays while
  // the part does.
  if (chip.FamilyCode() == kx::kFamily12Bit && state_.iopins.pullupsPart != chip.Name()) {
    state_.iopins.pullupsPart = chip.Name();
    pullups.checked = false;
    pullups.caption = chip.PortMask('B') ? "Enable Pullups on port B" : "Enable Pullups on port A";
    if (!pullups.enabled) pullups.caption += " (the part has none)";
  }
}

void Teskwizard::ApplyPagePinUses() {
  WizardState& s = state_;
  PinTable& t = s.iopins.pintable;
  // With the page's name box checked the pin gets the text as a name; otherwise it is only marked
  // as used.
  auto nameOrMark = [&t](bool name, const std::string& pin, const std::string& text, uint8_t kind) {
    if (name)
      t.AddPinName(pin, text, kind);
    else
      t.MarkPinUse(pin, text, kind);
  };
  // A box can stay checked while its control is disabled for the present part, so both flags are
  // tested before pins are claimed.
  if (s.comm.NP_I2C.checked && s.comm.NP_I2C.enabled) {
    nameOrMark(s.comm.NP_I2C_Pins.checked, s.comm.np_I2C_sda.Text(), "I2C_SDA", kPinInput);
    nameOrMark(s.comm.NP_I2C_Pins.checked, s.comm.np_I2C_scl.Text(), "I2C_SCL", kPinInput);
  }
  if (s.comm.NP_PSP.checked && s.comm.NP_PSP.enabled) {
    const char* controls[3] = {"PSP_RD", "PSP_WR", "PSP_CS"};
    for (int i = 0; i < 3; ++i) t.MarkPinUse("E" + std::to_string(i), controls[i], kPinOutput);
    for (int i = 0; i < 8; ++i) t.MarkPinUse("D" + std::to_string(i), "PSP_D" + std::to_string(i), kPinInOut);
  }
  if (s.timers.t0srcbox.index > 0) t.MarkPinUse("A4", "Timer0", kPinInput);
  if (s.timers.t1mode.Text() == "External") t.MarkPinUse("C0", "Timer1", kPinInput);
  if (s.timers.t1clockout.checked) t.MarkPinUse("C1", "Timer1", kPinInput);
  if (s.keshtimers.t3_mode.Text().starts_with("External")) t.MarkPinUse("C0", "Timer3", kPinInput);
  // The position is the CCP unit counted from 0: CCP1 is on C2, CCP2 on C1 and the next three on
  // port G.
  const char* ccpPins[5] = {"C2", "C1", "G0", "G3", "G4"};
  for (int i = 0; i < 5; ++i) t.MarkPinUse(ccpPins[i], s.other.CcpPinUses[size_t(i)], kPinOutput);
  ApplyOtherPinUses();
  const AnalogPage& a = s.analog;
  // The first item of the combo marks no pins, and a disabled combo is ignored, as on a part
  // without an ADC.
  if (a.adc_pinsrb.index > 0 && a.adc_pinsrb.enabled) t.MarkAnalogPinList(a.adc_pinsrb.Text());
  for (int n = 0; n < a.AdcPinCheckCount; ++n)
    if (a.pinBoxes[size_t(n)].checked) t.MarkAnalogPinList(a.pinBoxes[size_t(n)].caption);
  AssignDriverPins();
  const SpiUnit& spi = s.spilcd.spi1;
  if (spi.NP_SPI.checked && spi.NP_SPI.enabled) {
    bool names = s.spilcd.spi_pin_assign.checked;
    nameOrMark(names, "C5", "SPI_DO", kPinOutput);
    nameOrMark(names, "C4", "SPI_DI", kPinInput);
    nameOrMark(names, "C3", "SPI_CLK", kPinOutput);
    if (spi.spi_ss.checked) nameOrMark(names, "A5", "SPI_SS", kPinInput);
  }
}

// The voltage reference and comparator pins of the Other page.
void Teskwizard::ApplyOtherPinUses() {
  // The Other page's labels count only while its reference control is enabled; otherwise they may
  // describe an earlier part.
  const OtherPage& o = state_.other;
  PinTable& t = state_.iopins.pintable;
  if (!o.vref.enabled) return;
  if (o.vrefra2.checked) t.MarkPinUse("A2", "Vref", kPinOutput);
  const std::pair<const std::string*, const char*> inputs[] = {
      {&o.c1x, "Comp1+"}, {&o.c1y, "Comp1-"}, {&o.c2x, "Comp2+"}, {&o.c2y, "Comp2-"}};
  // A label of exactly two characters, such as "A0", is a pin; longer texts and empty ones are not
  // and are passed over.
  for (const auto& [label, use] : inputs)
    if (label->size() == 2) t.MarkPinUse(*label, use, kPinAnalog);
  if (o.c1z.find("A3") != std::string::npos) t.MarkPinUse("A3", "Comp1OUT", kPinOutput);
  if (o.c2z.find("A4") != std::string::npos) t.MarkPinUse("A4", "Comp2OUT", kPinOutput);
}

// A driver's PinUse is a comma-separated list whose entries hold one digit for the kind, two
// characters for the pin and then the name. "1B4ENABLE" means kind 1, pin B4 and the name ENABLE.
void Teskwizard::AssignDriverPins() {
  struct Use {
    uint8_t kind;
    std::string pin, name;
  };
  std::vector<Use> uses;
  const DriverTable& table = state_.DriverTable_;
  for (size_t item = 0; item < table.itemRecords.size(); ++item) {
    if (!state_.drivers.driverlist.Checked(item)) continue;
    std::string_view list = table.entries[table.itemRecords[item]].PinUse;
    while (!list.empty()) {
      size_t comma = list.find(',');
      std::string_view entry = list.substr(0, comma);
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
      // Entries that are too short or lack the leading digit are skipped. The length test must
      // come first, since the first character and the pin are read after it.
      if (entry.size() < 3 || entry[0] < '0' || entry[0] > '9') continue;
      uses.push_back({uint8_t(entry[0] - '0'), std::string(entry.substr(1, 2)), std::string(entry.substr(3))});
    }
  }
  PinTable& t = state_.iopins.pintable;
  // The fixed pins of all drivers are entered first. Only then does the second loop ask
  // AllocatePin for the entries that leave the pin open, so a free choice is not made before the
  // fixed ones are known.
  for (const Use& u : uses) {
    if (u.pin[0] >= 'A' && u.pin[0] <= 'G') t.AppendPinName(u.pin, u.name, u.kind, 1);
    // SD and SC stand for whatever pins the Communications page has selected for I2C. Neither
    // begins with A to G, so the test above does not catch them.
    if (u.pin == "SD") t.AppendPinName(state_.comm.np_I2C_sda.Text(), u.name, u.kind, 0);
    if (u.pin == "SC") t.AppendPinName(state_.comm.np_I2C_scl.Text(), u.name, u.kind, 0);
  }
  for (const Use& u : uses)
    if (u.pin[0] == 'N') t.AppendPinName(t.AllocatePin(u.kind), u.name, kKeepKind, u.pin[1] == 'S' ? 1 : 0);
}

// The pointers belong to containers_ and keep its order. The list depends on the chosen part, so
// it has to be fetched again after a part change.
std::vector<OptionContainer*> Teskwizard::ShownContainers() {
  std::vector<OptionContainer*> shown;
  const int family = FamilyOfPart(state_.general.np_device);
  for (auto& c : containers_)
    if (c->container.Families.count(family)) shown.push_back(c.get());
  return shown;
}

}  // namespace wiz
