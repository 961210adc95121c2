/*
 * Runs the file commands: it asks for a path, asks before anything is lost, then moves a diagram
 * between disk and the editor. A loaded diagram replaces the editor's only once it has been read
 * whole, and the folder of the last file used becomes the starting place of the next file dialog.
 */
#include "strovan_session.h"

#include "platform/paths.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace strovan {

const char* const kCaption = "Flow Chart Editor";

namespace {

// Buttons go in as bits and the answer comes back as a bit number: kYes is 8, bit 3, and its
// answer is 3.
constexpr uint8_t kOk = 1, kCancel = 2, kNo = 4, kYes = 8;
constexpr int kAnswerOk = 0, kAnswerYes = 3;
const char* const kFilter = "Diagram files (*.dgr)|*.dgr|All files (*.*)|*.*";

bool AskDiagramFile(bool save, std::string& path) {
  if (!kx::AskFileName({save, "Select diagram file", kFilter, path}, path)) return false;
  path = plat::ToInternalPath(path);
  // "plan" becomes "plan.dgr" but "plan.v2" stays. This happens before SaveDiagram looks for an
  // existing file, so the question is about the name really written.
  if (plat::NameOf(path).find('.') == std::string::npos) path += ".dgr";
  return true;
}

bool Yes(const std::string& question, uint8_t buttons) {
  return kx::ShowXMessageBox(question, kCaption, buttons) == kAnswerYes;
}

}  // namespace

void FileSession::NewDiagram() {
  if (editor_.Modified() && !Yes("Create new diagram and discard changes?", kYes | kNo)) return;
  Diagram empty;
  // The new diagram keeps the current grid, rulers and zoom.
  empty.view = editor_.Model().view;
  editor_.Reset(std::move(empty));
}

void FileSession::OpenDiagram() {
  std::string path = folder_;
  if (!AskDiagramFile(false, path)) return;
  if (editor_.Modified() && !Yes("Open new diagram and discard current changes?", kYes | kNo)) return;
  OpenFile(path);
}

bool FileSession::OpenFile(const std::string& path) {
  folder_ = plat::FolderOf(path);
  std::string bytes, error;
  Diagram loaded;
  // Loading fills a local diagram, and only after a successful read, so a failure leaves the
  // editor's diagram as it was.
  if (!plat::ReadWholeFile(path, bytes, error) || !LoadDiagram(bytes, loaded, error, check_)) {
    kx::ShowXMessageBox("Cannot open " + path + ": " + error, kCaption, kOk);
    return false;
  }
  editor_.Reset(std::move(loaded));
  return true;
}

void FileSession::SaveDiagram() {
  std::string path = folder_;
  if (!AskDiagramFile(true, path)) return;
  if (plat::PathExists(path) && !Yes("\"" + path + "\" already exists. Replace it?", kYes | kNo)) return;
  folder_ = plat::FolderOf(path);
  std::string error;
  // The namespace is needed: inside the class, the plain name means this method, not the function
  // that produces the bytes.
  if (!plat::WriteFileAtomically(path, strovan::SaveDiagram(editor_.Model()), error)) {
    kx::ShowXMessageBox("Cannot save " + path + ": " + error, kCaption, kOk);
    return;
  }
  // Reached only after a successful write, so a failed save still counts as modified.
  editor_.SetModified(false);
}

bool FileSession::CanClose() {
  return !editor_.Modified() ||
         kx::ShowXMessageBox("Close program and discard changes?", kCaption, kOk | kCancel) == kAnswerOk;
}

}  // namespace strovan
