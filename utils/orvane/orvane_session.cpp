/*
 * Carries two inputs to one saved document: each load command asks for a path, replaces its input
 * and drops the old merged text, then tries a merge. The merge goes ahead once template and
 * symbols are both loaded, in either order, and only its success turns saving on. Cancelling a
 * file dialog leaves the state as it was.
 */
#include "orvane_session.h"

#include <vector>

#include "orvane_template.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace orvane {

namespace {

const char* const kGeneratorCaption = "Documentation Generator";
constexpr uint8_t kButtonOk = 1, kCancel = 2, kNo = 4, kYes = 8;
// A yes answer comes back as 3, not as the button bit 8, so results are compared with this and not
// with kYes.
constexpr int kAnswerYes = 3;

// Asks for a file; a name without an extension gets `defaultExt`.
bool AskFile(bool save, const char* title, const char* filter, const char* defaultExt, std::string& path) {
  kx::FileDialogRequest request{save, title, filter, path};
  std::string chosen = path;
  if (!kx::AskFileName(request, chosen)) return false;
  chosen = plat::ToInternalPath(chosen);
  // Looks at the name alone, so a dot in a folder does not count: "out.d/report" with ".rtf"
  // becomes "out.d/report.rtf".
  if (plat::NameOf(chosen).find('.') == std::string::npos) chosen += defaultExt;
  path = chosen;
  return true;
}

}  // namespace

void DocumentSession::LoadTemplateFile() {
  std::string path = templatePath_;
  if (!AskFile(false, "Select Documentation Template File...", "Documentation Template File|*.rtf", ".rtf", path) ||
      !plat::FileExists(path))
    return;
  status_ = path;
  templateRtf_.clear();
  mergedRtf_.clear();
  saveEnabled_ = false;
  templatePath_ = path;
  std::string error;
  const bool read = plat::ReadWholeFile(path, templateRtf_, error);
  templateLoaded_ = read && IsRtfDocument(templateRtf_);
  if (!templateLoaded_) {
    templateRtf_.clear();
    kx::ShowXMessageBox(read ? path + " is not an RTF document." : error, kGeneratorCaption, kButtonOk);
    return;
  }
  MergeIntoView();
}

void DocumentSession::LoadSymbolFile() {
  std::string path = symbolPath_;
  if (!AskFile(false, "Select Symbol File...", "Symbol File|*.sym|All File(s)|*.*", ".sym", path) ||
      !plat::FileExists(path))
    return;
  symbolPath_ = path;
  symbols_.IncludeNOLIST = kx::ShowXMessageBox("Include NOLIST?", kGeneratorCaption, kYes | kNo) == kAnswerYes;
  mergedRtf_.clear();
  saveEnabled_ = false;
  symbolsLoaded_ = symbols_.LoadESymFile(ChangeFileExt(path, ".esym"));
  MergeIntoView();
}

void DocumentSession::MergeIntoView() {
  if (!templateLoaded_ || !symbolsLoaded_) return;
  std::vector<std::string> lines;
  if (!MergeTemplate(symbols_, templatePath_, lines)) return;
  mergedRtf_ = JoinLines(lines);
  saveEnabled_ = true;
}

void DocumentSession::Save() {
  if (!saveEnabled_) return;
  std::string path;
  if (!AskFile(true, "Save Merged Document As...", "Document File|*.rtf", ".rtf", path)) return;
  // Asked after AskFile has added the extension, so the question names the file that would be
  // replaced; No and Cancel both write nothing.
  if (plat::PathExists(path) &&
      kx::ShowXMessageBox("Overwrite \"" + path + "\"?", kGeneratorCaption, kYes | kNo | kCancel) != kAnswerYes)
    return;
  std::string error;
  if (!plat::WriteFileAtomically(path, mergedRtf_, error)) kx::ShowXMessageBox(error, kGeneratorCaption, kButtonOk);
}

}  // namespace orvane
