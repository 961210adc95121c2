#pragma once
// The PIC24/dsPIC project wizard without its window: the 8-bit wizard's
// machinery with five Notebook pages (General, Interrupts, Drivers, I/O
// Pins, Header Files) and seven option pages that share one template,
// "Default.iac".
#include <string>
#include <vector>

#include "jaskwiz_pages.h"
#include "teskwiz_core.h"

namespace wiz {

constexpr const char* kJaskCaption = "JASK Wizard";

class Jaskwizard : public Teskwizard {
 public:
  explicit Jaskwizard(WizardFolders folders);

  const char* Caption() const override { return kJaskCaption; }
  std::vector<int> TreePages() const override;
  // The PIC24/dsPIC part list with PIC24FJ128GA010 chosen, the drivers,
  // the descriptions, the seven containers on "Default.iac" (none, after a
  // message, when the file is missing) and the code style.
  void FormCreate() override;
  void NP_DEVICEChange(const std::string& part) override;
  bool update_general_page() override;
  void update_interrupts_page() override;
  void update_iopins_page() override;
  std::string PageSection(int page, int section) override;
  // B.c with every container's code merged, B.h and B.pjt; an existing
  // B.c or B.h only after a Yes.
  bool WriteProjectFiles(const std::string& base) override;
  // The serial pins of this wizard are chosen on its template's pages.
  std::string ChoiceProblem() override { return {}; }

  TwizTemplateFile& Template() { return template_; }
  // The watchdog page; nullptr without the template.
  const TWDTSetupPage* WatchdogPage() const { return watchdog_; }
  // Brings every page of the offered containers up to the current part
  // when it has not seen it yet.
  void PrepareContainers();

 private:
  void AddContainer(const char* caption, std::unique_ptr<TwizOpsPage> page);

  TwizTemplateFile template_;
  TWDTSetupPage* watchdog_ = nullptr;  // owned by its container
  std::vector<std::string> pinNames_;  // the pages' pin list
};

// Section 1 of the General page: #device lines, the #FUSES statements with
// the watchdog's fuses, #use delay.
std::string GenerateJaskGeneralSection(const WizardState& s, const TWDTSetupPage* watchdog, int section);
// The I/O Pins page: #defines of the pin names; the pull-up statement.
std::string GenerateJaskIoPinsSection(const WizardState& s, int section);

}  // namespace wiz
