/*
 * Finds data-sheet PDFs on disk and keeps their folder and the run mode in the settings file.
 * DataSheetLookupError tells whether a lookup makes sense at all; FindDataSheet does not check the
 * folder itself, but builds the path, tests it and falls back to older names. File system errors
 * count as "not there".
 */
#include "datasheet.h"

#include <algorithm>
#include <filesystem>

#include "kx_dirs.h"
#include "platform/ini_file.h"

namespace tools {

namespace {

constexpr const char* kSection = "datasheets";

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

DataSheetSettings ReadDataSheetSettings() {
  const plat::IniFile ini(kx::GetSettingsFileName());
  return {ini.ReadString(kSection, "directory", kx::GetInstallDir() + "Data Sheets/"),
          int(ini.ReadInteger(kSection, "runmode", 0))};
}

bool StoreDataSheetSettings(const DataSheetSettings& settings, std::string& error) {
  // The file is opened inside the try as well, so an IniFileError from either step ends as false.
  try {
    plat::IniFile ini(kx::GetSettingsFileName());
    ini.WriteString(kSection, "directory", settings.directory);
    ini.WriteInteger(kSection, "runmode", settings.runmode);
    return true;
  } catch (const plat::IniFileError& e) {
    error = e.what();
    return false;
  }
}

std::string WithSlash(const std::string& folder) {
  // An empty folder stays empty, since "/" would point to the root.
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::vector<std::string> ListOtherDataSheets(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test drops a file called just ".pdf". The match is case-sensitive, so ".PDF" is
    // passed over.
    if (name.size() <= 4 || !name.ends_with(".pdf") || (name[0] >= '0' && name[0] <= '9')) continue;
    names.push_back(name.substr(0, name.size() - 4));
  }
  std::sort(names.begin(), names.end());
  return names;
}

DataSheetLookup FindDataSheet(const std::string& folder, const std::string& name) {
  DataSheetLookup result;
  result.file = WithSlash(folder) + name + ".pdf";
  result.exists = Exists(result.file);
  if (result.exists) return result;
  std::string candidate = result.file;
  if (const size_t print = candidate.find("-PRINT"); print != std::string::npos) candidate.erase(print, 6);
  // The revision letter before ".pdf", stepped down while it lies in B..Z.
  if (candidate.size() >= 5) {
    // A missing "12345C" is tried as C, B and then A: the loop stops at A untested, and the check
    // below tests it. Any character outside B..Z leaves the name as it is.
    char& letter = candidate[candidate.size() - 5];
    while (letter >= 'B' && letter <= 'Z' && !Exists(candidate)) --letter;
  }
  if (Exists(candidate)) result.older = candidate;
  return result;
}

std::string DataSheetLookupError(const std::string& folder, const std::string& part, const std::string& name) {
  if (name.empty()) return "The device database names no data sheet for " + part + ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return "The data sheet folder " + folder + " does not exist.";
  return "";
}

}  // namespace tools
