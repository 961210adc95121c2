// Creation of the PIC24/dsPIC wizard, its page updaters and generators,
// and the project files it writes.
#include "jaskwiz_core.h"

#include "kx_dirs.h"
#include "platform/paths.h"
#include "teskwiz_run.h"
#include "utility.h"

namespace wiz {

// Sets up the wizard's option pages, collects the text of the built-in pages section by section
// and writes the finished project. FormCreate loads the template and creates the option pages,
// which share it. PageSection and WriteProjectFiles both call PrepareContainers first where option
// pages are involved, so that those pages know the current part before their settings are read.
// The source text is then built and each shown container merges its code into it.
Jaskwizard::Jaskwizard(WizardFolders folders) : Teskwizard(std::move(folders)) {}

std::vector<int> Jaskwizard::TreePages() const {
  return {kPageGeneral, kPageInterrupts, kPageDrivers, kPageIoPins, kPageHeaderFiles};
}

void Jaskwizard::FormCreate() {
  FillPartList(kx::FamilyBit(kx::kFamilyPic24), "PIC24FJ128GA010");
  LoadDriverList();
  containers_.clear();
  // The pointer refers to a page that containers_ owned, so it must not outlive the clear above.
  watchdog_ = nullptr;
  const std::string path = folders_.templateDir + "Default.iac";
  // If no file matches in any letter case, the plain path is kept and the existence check below
  // fails. Without a template no option pages are created and watchdog_ stays null.
  const std::string found = plat::FindPathIgnoringCase(path).value_or(path);
  std::string error;
  if (!plat::PathExists(found) || !template_.LoadFromFile(found, error)) {
    kx::ShowXMessageBox("File not found " + path, Caption(), 1);
  } else {
    AddContainer("UART Setup", std::make_unique<TUartSetupPage>(1));
    auto watchdog = std::make_unique<TWDTSetupPage>(2);
    // Taken before the move, which leaves the local pointer empty; from then on the container owns
    // the page.
    watchdog_ = watchdog.get();
    AddContainer("WDT/Timer1 Setup", std::move(watchdog));
    AddContainer("16/32 Bit Timers", std::make_unique<TTimersPage>(3));
    AddContainer("Analog Setup", std::make_unique<TADCSetupPage>(4, folders_.templateDir));
    AddContainer("I2C and SPI Setup", std::make_unique<TI2CSPIPage>(5));
    AddContainer("Input Capture", std::make_unique<TSetupInputCapture>(6));
    AddContainer("PWM/Output Compare", std::make_unique<TOutputCompare>(7));
  }
  // Read also without the template, so that closing the dialog writes the
  // user's own code style back.
  ReadCodeStyle();
}

void Jaskwizard::AddContainer(const char* caption, std::unique_ptr<TwizOpsPage> page) {
  auto c = std::make_unique<OptionContainer>();
  c->container.Caption = caption;
  // The containers all point to the same template, which is why WriteProjectFiles clears the tags
  // between them.
  c->container.Template = &template_;
  c->container.Families = {0, 1};
  c->container.AddPage(std::move(page));
  containers_.push_back(std::move(c));
}

void Jaskwizard::NP_DEVICEChange(const std::string& part) {
  // Selecting the loaded part again does nothing, so the general and interrupt pages are not
  // refilled.
  if (part == loadedPart_) return;
  state_.general.np_device = part;
  update_general_page();
  update_interrupts_page();
  loadedPart_ = part;
}

bool Jaskwizard::update_general_page() { return LoadGeneralPage(); }

void Jaskwizard::update_interrupts_page() { FillInterruptList('D', 255); }

void Jaskwizard::update_iopins_page() {
  // Old uses are reset before the drivers' pins are entered; in the reverse order the new
  // assignments would be lost.
  state_.iopins.pintable.ResetUses();
  AssignDriverPins();
}

std::string Jaskwizard::PageSection(int page, int section) {
  switch (page) {
    case kPageGeneral:
      // The watchdog page must know the part before its fuses are read.
      PrepareContainers();
      return GenerateJaskGeneralSection(state_, watchdog_, section);
    case kPageIoPins: return GenerateJaskIoPinsSection(state_, section);
    case kPageDrivers: return GenerateDriversSection(state_, section);
    case kPageHeaderFiles: return GenerateHeaderFilesSection(state_, section);
    case kPageInterrupts: return InterruptSectionText(state_.interrupts, state_.BraceOnSameLine(), section, true);
    default: return {};
  }
}

void Jaskwizard::PrepareContainers() {
  pinNames_ = state_.iopins.pintable.PinNames();
  for (OptionContainer* c : ShownContainers()) {
    TwizOptsContainer& box = c->container;
    bool stale = false;
    for (size_t i = 0; i < box.PageCount(); ++i) stale |= box.Page(i).Info.Chip.Name() != state_.CurrentChip.Name();
    // Just containers with a page for another chip are selected anew, so pages already on the
    // current part keep the user's settings.
    if (stale) box.Select(std::to_string(state_.general.np_clock), pinNames_, state_.CurrentChip);
  }
}

bool Jaskwizard::WriteProjectFiles(const std::string& base) {
  // A project of the same name is replaced only after a Yes for each file.
  if (!MayReplace(base + ".c", Caption()) || !MayReplace(base + ".h", Caption())) return false;
  PrepareContainers();
  std::string source = SourceText(base);
  for (OptionContainer* c : ShownContainers()) {
    // Tags left from the previous container would otherwise be merged into the source a second
    // time.
    template_.ClearTags();
    c->container.GenerateCode(template_);
    template_.MergeIntoSource(source, kMergeMain | kMergeBlocks);
  }
  // Writing stops at the first failure, and files written before it remain on disk.
  return WriteProjectFile(base + ".c", source) && WriteProjectFile(base + ".h", HeaderText()) &&
         WriteProjectFile(base + ".pjt", ProjectText(base, state_.CurrentChip.Name()));
}

std::string GenerateJaskGeneralSection(const WizardState& s, const TWDTSetupPage* watchdog, int section) {
  if (section != 1) return {};
  std::string out;
  if (On(s.general.enable16)) out += std::string("#device *=16") + kCrLf;
  if (On(s.general.enableicd)) out += std::string("#device ICD=TRUE") + kCrLf;
  // The watchdog's fuses come from its page as it stands now.
  const std::string watchdogFuses = watchdog && watchdog->WatchdogUsed() ? watchdog->WatchdogFuses() : "NOWDT, ";
  out += FuseStatementLines(watchdogFuses + s.general.OtherFusesFrame1.FuseListText(true),
                            s.general.Fuses_Display.checked, s.fuseDescriptions,
                            {{"XINST", "NOXINST"}});
  out += kCrLf;
  // 20000000 with delaywdt on gives "#use delay(clock=20000000,RESTART_WDT)".
  out += "#use delay(clock=" + std::to_string(s.general.np_clock) + (On(s.general.delaywdt) ? ",RESTART_WDT)" : ")") +
         kCrLf;
  return out;
}

std::string GenerateJaskIoPinsSection(const WizardState& s, int section) {
  // Section 1 holds the pin defines and section 3 the pull-up call; other sections stay empty.
  if (section == 1) return s.iopins.pintable.DefineLines(true);
  if (section == 3 && s.iopins.pullups.checked)
    return s.CurrentChip.PortMask('B') ? "   port_b_pullups(TRUE);\r\n" : "   port_a_pullups(TRUE);\r\n";
  return {};
}

}  // namespace wiz
