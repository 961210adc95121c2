/*
 * Runs one merge without a window of its own: it checks the arguments, loads the symbols, merges
 * them into the template and writes the result. The first failure ends the run with a message and
 * 1. Writing is the last step, so an earlier failure leaves no output file.
 */
#include "orvane_batch.h"

#include "orvane_template.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "utility.h"

namespace orvane {

const char* const kUsageText =
    "Usage:\n\r\n\r   Pass a 0 or 1 for including NOLIST, RTF Template Filename, Project Filename, and Output Filename.";

namespace {

constexpr uint8_t kOk = 1;
const char* const kCaption = "Documentation Generator";

int Fail(const std::string& message) {
  kx::ShowXMessageBox(message, kCaption, kOk);
  return 1;
}

}  // namespace

int RunBatch(const std::vector<std::string>& arguments) {
  if (arguments.size() != 4) return Fail(kUsageText);
  long long nolist = 1;
  // Text that is no number counts as 1, and so does a number other than 0: "abc" and "5" include
  // NOLIST, "0" does not.
  if (!plat::ParseInteger(plat::Trim(arguments[0]), nolist)) nolist = 1;
  const std::string templatePath = plat::ToInternalPath(arguments[1]);
  const std::string projectPath = plat::ToInternalPath(arguments[2]);
  const std::string outputPath = plat::ToInternalPath(arguments[3]);
  if (!plat::FileExists(templatePath)) return Fail("RTF Template File NOT Found.");
  std::string bytes, error;
  if (!plat::ReadWholeFile(templatePath, bytes, error)) return Fail("RTF Template File could not be read.");
  if (!IsRtfDocument(bytes)) return Fail("RTF Template File is not an RTF document.");
  if (!plat::FileExists(projectPath)) return Fail("Project File NOT Found.");
  if (plat::PathExists(outputPath)) return Fail("Output File Already Exists.");
  TVIXDocumentationSymbols symbols;
  symbols.IncludeNOLIST = nolist != 0;
  // The symbols come from the file beside the project, demo.prj giving demo.esym; the project file
  // itself is just checked to exist.
  const std::string esym = ChangeFileExt(projectPath, ".esym");
  if (!symbols.LoadESymFile(esym))
    return Fail("Extended Symbol File NOT Found: " + esym + ". Compile the project first.");
  std::vector<std::string> lines;
  if (!MergeTemplate(symbols, templatePath, lines)) return Fail("RTF Template File could not be read.");
  if (!plat::WriteFileAtomically(outputPath, JoinLines(lines), error)) return Fail("Output File not written: " + error);
  return 0;
}

}  // namespace orvane
