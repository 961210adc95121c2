/*
 * Puts together the content of the About box, and gives the paths of the update tool and the
 * wizards and the system's wording of an error code. Which compilers are installed is learned
 * through the caller's callback, asked once per entry of the compiler table.
 */
#include "tesk_about.h"

#include <cstring>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "tesk_programs.h"
#include "teskdll.h"

namespace shell {

AboutContent AboutBox(const std::string& programPath, const std::string& ideVersion, int year,
                      const std::function<bool(int index, std::string& version)>& versionOf) {
  AboutContent about;
  about.title =
      plat::UpperCase(plat::NameOf(programPath)).find("TESK") != std::string::npos ? "TESK Compiler" : "VIX C Compiler";
  about.rows.emplace_back("IDE", "Version " + ideVersion);
  for (int i = 0; i < kx::kCompilerLibraryCount; ++i) {
    std::string version;
    if (versionOf(i, version)) about.rows.emplace_back(kx::CompilerTable()[size_t(i)].code, "Version " + version);
  }
  about.notices = {"Copyright Vix, Inc. 1996-" + std::to_string(year), "All rights reserved.",
                   "This program is protected by copyright law."};
  return about;
}

std::string DownloadToolPath() { return ProgramPath(kx::GetDownloadDir(), "vixDownload"); }
std::string WizardPath() { return ProgramPath(kx::GetWizardDir(), "teskwiz"); }
std::string Wizard24Path() { return ProgramPath(kx::GetWizardDir(), "jaskwiz"); }

std::string GetSystemErrorText(int code) {
  if (code <= 0) return {};
  char buffer[256];
  // The GNU form of strerror_r may return a fixed string and leave `buffer` untouched, so the
  // returned pointer is what counts.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  const std::string s = text ? text : "";
  // A code the system doesn't know still gets a text, such as "Unknown error 9999"; callers get an
  // empty string for it instead.
  return s.rfind("Unknown error", 0) == 0 ? std::string() : s;
}

}  // namespace shell
