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

  // Creation of the dialog: the part list, the driver list, the description
  // files, the option containers and the code style. Problems are shown as
  // messages; the wizard goes on.
  void FormCreate();
  // Writes the code style.
  void FormDestroy();

  WizardState& State() { return state_; }
  const WizardState& State() const { return state_; }
  const WizardFolders& Folders() const { return folders_; }
  std::vector<std::unique_ptr<OptionContainer>>& OptionContainers() { return containers_; }

  // The part change: with a part other than the one loaded, the pages are
  // reset for it.
  void NP_DEVICEChange(const std::string& part);
  // Loads the part named by np_device; false (nothing changed) when the
  // database does not hold it.
  bool update_general_page();
  void update_interrupts_page();
  void update_iopins_page();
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
  std::string PageSection(int page, int section);
  // The code view of a page or a container.
  std::string Generate_code(int page);
  std::string Generate_code(OptionContainer& c);
  // The containers offered for the current part, in creation order.
  std::vector<OptionContainer*> ShownContainers();

  // The generated files' texts for base path B.
  std::string SourceText(const std::string& base);
  std::string HeaderText();
  static std::string ProjectText(const std::string& base, const std::string& part);

  // Save/Load Settings on a file; false with `error` set on failure.
  bool SaveSettings(const std::string& path, std::string& error);
  bool LoadSettings(const std::string& path, std::string& error);

 private:
  void LoadDescriptions();
  // The template-driven nodes (CAN bus in two variants, LCD, MODBUS,
  // bootloader), each with its template read from the template folder.
  void CreateOptionContainers();
  void AddInterruptEntry(const std::string& text);
  void AssignDriverPins();
  void ApplyPagePinUses();
  void ApplyOtherPinUses();

  WizardFolders folders_;
  WizardState state_;
  std::string loadedPart_;
  std::vector<std::unique_ptr<OptionContainer>> containers_;
};

// Section generators of the pages, in generator order.
std::string GenerateGeneralSection(WizardState& s, int section);
std::string GenerateIoPinsSection(WizardState& s, int section);
std::string GenerateDriversSection(WizardState& s, int section);
std::string GenerateHeaderFilesSection(WizardState& s, int section);
std::string GenerateInterruptsSection(WizardState& s, int section);
// The base path B: the project path cut, in its last component, at the
// first ".PJT", else at the first ".C" (both ignoring case).
std::string ProjectBasePath(const std::string& projectPath);
// The part's header name: the part name without its leading capitals.
std::string DeviceHeaderName(const std::string& part);

}  // namespace wiz
