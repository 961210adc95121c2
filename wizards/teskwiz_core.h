#pragma once
// The 8-bit project wizard without its window: the dialog's state, the
// part change and page updaters, the section generators, the code view,
// Save/Load Settings and the code-style setting.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "teskwiz_state.h"
#include "twiz_pages.h"
#include "twiz_template.h"

namespace wiz {

// Where the wizard finds its files.
struct WizardFolders {
  std::string settingsFile;  // tesk.ini
  std::string deviceFile;
  std::string templateDir;   // with a trailing '/'
  std::string quandelDir;    // fuses.txt, ints.txt, help
  std::string utilDir;       // drivers.dat
  static WizardFolders FromInstallation();
};

// Notebook pages, in order.
enum NotebookPage {
  kPageGeneral, kPageCommunications, kPageSpiLcd, kPageTimers, kPageKeshTimers, kPageAnalog, kPageOther,
  kPageInterrupts, kPageDrivers, kPageIoPins, kPageVoltage, kPageOscillator, kPageHeaderFiles, kPageCodeView,
  kPageCount
};
extern const char* const kNotebookPageNames[kPageCount];
constexpr const char* kHiddenPagePrefix = "__(*HIDDEN*)__";

// One option container with its template reader.
struct OptionContainer {
  TwizTemplateFile reader;
  TwizOptsContainer container;
};

class Teskwizard {
 public:
  explicit Teskwizard(WizardFolders folders);
  virtual ~Teskwizard() = default;

  // The dialog's caption.
  virtual const char* Caption() const { return kWizardCaption; }
  // The Notebook pages the navigation tree lists, in tree order.
  virtual std::vector<int> TreePages() const;

  // Creation of the dialog: the part list, the driver list, the description
  // files, the option containers and the code style. Problems are shown as
  // messages; the wizard goes on.
  virtual void FormCreate();
  // Writes the code style.
  void FormDestroy();

  WizardState& State() { return state_; }
  const WizardState& State() const { return state_; }
  const WizardFolders& Folders() const { return folders_; }
  std::vector<std::unique_ptr<OptionContainer>>& OptionContainers() { return containers_; }

  // The part change: with a part other than the one loaded, the pages are
  // reset for it.
  virtual void NP_DEVICEChange(const std::string& part);
  // Loads the part named by np_device; false (nothing changed) when the
  // database does not hold it.
  virtual bool update_general_page();
  virtual void update_interrupts_page();
  virtual void update_iopins_page();
  // Runs the updater of a Notebook page being shown.
  void NotebookPageChanged(int page);
  // Resets the stored set-up texts of the Communications and Other pages.
  void ClearStoredSetups();
  // The part last loaded (FormShow remembers it).
  void RememberPart() { loadedPart_ = state_.general.np_device; }

  // Section text (1 header, 2 before main(), 3 inside main()) of every
  // page generator in generator order, and of one page.
  // The generators may update their page's state (the RS-232 line, the
  // analog choices they remember), as the page updaters do.
  std::string AllSections(int section);
  virtual std::string PageSection(int page, int section);
  // The code view of a page or a container.
  std::string Generate_code(int page);
  std::string Generate_code(OptionContainer& c);
  // The containers offered for the current part, in creation order.
  std::vector<OptionContainer*> ShownContainers();

  // The generated files' texts for base path B.
  std::string SourceText(const std::string& base);
  std::string HeaderText();
  static std::string ProjectText(const std::string& base, const std::string& part);

  // Why the project cannot be written as chosen (a pin named for two
  // roles), empty when it can.
  virtual std::string ChoiceProblem();
  // Writes the project's files for base path B; false after a refusal or
  // an error (shown, naming the file).
  virtual bool WriteProjectFiles(const std::string& base);

  // Save/Load Settings on a file; false with `error` set on failure.
  bool SaveSettings(const std::string& path, std::string& error);
  // Load takes each value within its control's range; the keys it left
  // out (a value out of range, or not a number) are named in `message`
  // and the rest is loaded.
  bool LoadSettings(const std::string& path, std::string& message);

 protected:
  // The part list of the families, `part` chosen when listed, the clock.
  void FillPartList(kx::DeviceSet families, const std::string& part);
  // The driver list, the description files and the code style.
  void LoadDriverList();
  void ReadCodeStyle();
  // Loads the record of np_device into CurrentChip and the name pool;
  // false when the database does not hold it.
  bool LoadCurrentChip();
  // LoadCurrentChip, then the fuse frame, the pin table and the #device
  // options of the General page.
  bool LoadGeneralPage();
  // The interrupt list from the family's table, interrupts 1 to `last`.
  void FillInterruptList(char family, unsigned last);
  void AssignDriverPins();
  void LoadDescriptions();
  std::string loadedPart_;
  WizardState state_;
  WizardFolders folders_;
  std::vector<std::unique_ptr<OptionContainer>> containers_;

 private:
  // The template-driven nodes (CAN bus in two variants, LCD, MODBUS,
  // bootloader), each with its template read from the template folder.
  void CreateOptionContainers();
  void AddInterruptEntry(const std::string& text);
  void ApplyPagePinUses();
  void ApplyOtherPinUses();
};

// Section generators of the pages, in generator order.
std::string GenerateGeneralSection(WizardState& s, int section);
std::string GenerateIoPinsSection(WizardState& s, int section);
// True when the port the pull-up switch sets (B, else A) has pull-ups.
bool PullupsAvailable(const kx::TChipRecord& chip);
std::string GenerateDriversSection(WizardState& s, int section);
std::string GenerateHeaderFilesSection(WizardState& s, int section);
// The Header Files boxes of headers the installation (its Drivers and
// Devices folders, where the compiler looks) does not hold: unavailable,
// their captions saying why.
void MarkInstalledHeaders(HeaderFilesPage& page, const std::string& installDir);
std::string GenerateInterruptsSection(WizardState& s, int section);
// The handlers (section 2) and enable lines (section 3) of the checked
// interrupts; with `traps`, the PIC24 traps get a handler but no enable line.
std::string InterruptSectionText(const InterruptsPage& page, bool braceOnSameLine, int section, bool traps);
// The base path B: the project path cut, in its last component, at the
// first ".PJT", else at the first ".C" (both ignoring case).
std::string ProjectBasePath(const std::string& projectPath);
// The part's header name: the part name without its leading capitals.
std::string DeviceHeaderName(const std::string& part);

}  // namespace wiz
