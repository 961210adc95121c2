/*
 * Carries one wizard run from the project-file question to the files on disk and reports the
 * outcome through keys in the settings file. RunWizard first writes a false status, then asks for
 * the name, shows the dialog, and calls WriteProjectFiles only after OK; the true status comes
 * last, so a run that breaks off in between leaves false behind. WriteProjectFiles settles
 * problems and replace questions before it generates and writes.
 */
#include "teskwiz_run.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "teskwiz_pages.h"
#include "utility.h"

namespace wiz {

namespace {

constexpr const char* kHandBack = "WIZZARD";

// A failure to write the settings file is shown and then dropped, so the run goes on without the
// hand-back.
void WriteHandBack(const Teskwizard& wizard, bool status, const std::string& file) {
  try {
    plat::IniFile ini(wizard.Folders().settingsFile);
    ini.SetAutoSave(false);
    ini.WriteBool(kHandBack, "LAST-STATUS", status);
    ini.WriteString(kHandBack, "LAST-FILE", file);
    ini.UpdateFile();
  } catch (const plat::IniFileError& e) {
    kx::ShowErrorDialog(e.what());
  }
}

}  // namespace

bool RefuseUnusableDatabase(const Teskwizard& wizard) {
  const std::string problem = kx::DeviceDatabaseProblem(wizard.Folders().deviceFile);
  if (problem.empty()) return false;
  kx::ShowXMessageBox(problem, wizard.Caption(), 1);
  WriteHandBack(wizard, false, "");
  return true;
}

bool MayReplace(const std::string& path, const char* caption) {
  if (!plat::PathExists(path)) return true;
  return kx::ShowXMessageBox("The file " + path + " already exists. Replace it?", caption, 12) == 3;
}

bool WriteProjectFile(const std::string& path, const std::string& text) {
  std::string error;
  if (plat::WriteFileAtomically(path, text, error)) return true;
  kx::ShowErrorDialog("Cannot write " + path + ": " + error);
  return false;
}

std::string Teskwizard::ChoiceProblem() {
  if (state_.general.np_clock < 1)
    return "The oscillator frequency must be above 0 Hz: the compiler times the delays by it.";
  return CommunicationsProblem(state_);
}

bool Teskwizard::WriteProjectFiles(const std::string& base) {
  Teskwizard& wizard = *this;
  const WizardState& s = wizard.State();
  if (const std::string problem = ChoiceProblem(); !problem.empty()) {
    kx::ShowXMessageBox(problem, Caption(), 1);
    return false;
  }
  // Both questions come before the first write, so a No to either leaves the .c and .h untouched.
  if (!MayReplace(base + ".c", Caption()) || !MayReplace(base + ".h", Caption())) return false;
  std::string source = wizard.SourceText(base);
  std::vector<OptionContainer*> shown = wizard.ShownContainers();
  // The readers are emptied first, so tags from an earlier generation are not merged into this
  // source again.
  for (OptionContainer* c : shown) c->reader.ClearTags();
  for (OptionContainer* c : shown) c->container.GenerateCode(c->reader);
  for (OptionContainer* c : shown) c->reader.MergeIntoSource(source, kMergeMain | kMergeBlocks);
  if (!WriteProjectFile(base + ".c", source) || !WriteProjectFile(base + ".h", wizard.HeaderText())) return false;
  if (s.UseBootloader == 1) {
    for (OptionContainer* c : shown) {
      std::string header;
      WriteTextLines(header, c->reader.BootloaderHeaderText(s.BootloaderAtEnd == 1));
      if (c->container.Caption == "BOOT LOADER" && !WriteProjectFile(base + "_bootloader.h", header)) return false;
    }
  }
  return WriteProjectFile(base + ".pjt", Teskwizard::ProjectText(base, s.CurrentChip.Name()));
}

RunResult RunWizard(Teskwizard& wizard, const std::function<bool()>& showDialog) {
  WriteHandBack(wizard, false, "");
  wizard.ClearStoredSetups();
  wizard.update_general_page();
  wizard.RememberPart();
  RunResult result;
  kx::FileDialogRequest request{true, "Project Name", ".PJT Project file only|*.pjt", "main.pjt"};
  std::string path;
  if (kx::AskFileName(request, path)) {
    // Only the file name is searched for a dot, not its folders: "main" becomes "main.pjt",
    // "main.old" stays.
    if (plat::NameOf(path).find('.') == std::string::npos) path += ".pjt";
    wizard.State().MAIN_NAME = result.projectFile = path;
    if (showDialog()) {
      const std::string base = ProjectBasePath(path);
      if (wizard.WriteProjectFiles(base)) result.cFile = base + ".c";
    }
  }
  // The status is true after a cancelled run too; the empty LAST-FILE then tells that no project
  // was completed.
  WriteHandBack(wizard, true, result.cFile);
  return result;
}

}  // namespace wiz
