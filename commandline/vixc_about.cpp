/*
 * Collects the text of the About box and flattens it into plain lines for a run without a display.
 * AboutBoxContent selects each compiler library in turn, takes its version from the compiler
 * table, and unloads at the end, so a caller that had a library selected must select it again.
 */
#include "vixc_about.h"

#include <ctime>

#include "kx_dirs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "teskdll.h"
#include "utility.h"

namespace vixc {

AboutContent AboutBoxContent(const std::string& program_path, int year) {
  AboutContent about;
  const bool ide = plat::UpperCase(plat::NameOf(program_path)).find("TESK") != std::string::npos;
  about.title = ide ? "TESK Compiler" : "VIX C Compiler";
  std::string ide_version = "???";
  const std::string ide_program = kx::GetIdeDir() + "tesk";
  if (plat::FileExists(ide_program)) kx::GetFileVersionText(ide_program, ide_version);
  about.rows.emplace_back("IDE", "Version " + ide_version);
  for (int i = 0; i < kx::kCompilerLibraryCount; ++i) {
    // A row is added only if this index is the loaded one after the select, so a library that did
    // not load leaves no row.
    kx::SelectCompilerLibrary(i);
    const auto& entry = kx::CompilerTable()[i];
    if (kx::LoadedCompilerIndex() == i) about.rows.emplace_back(entry.code, "Version " + entry.version);
  }
  kx::UnloadCompilerLibrary();
  about.notices = {"Copyright Vix, Inc. 1996-" + std::to_string(year), "All rights reserved.",
                   "This program is protected by copyright law."};
  return about;
}

std::vector<std::string> AboutLines(const AboutContent& content) {
  std::vector<std::string> lines = {content.title};
  for (const auto& [name, version] : content.rows) lines.push_back(name + "  " + version);
  lines.insert(lines.end(), content.notices.begin(), content.notices.end());
  return lines;
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900: 124 gives 2024.
  return local.tm_year + 1900;
}

}  // namespace vixc
