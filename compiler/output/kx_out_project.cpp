#include "output/kx_out_project.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "base/kx_base_services.h"
#include "base/kx_base_state.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "ins/kx_ins.h"
#include "output/kx_out_file.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lusk {

namespace {

constexpr char kFamilyOption[] = "+FB";

// The [Units] section of the project file at `path`: the count, the linked
// units relative to the project's folder and whether this is a link compile.
void WriteProjectUnits(plat::IniFile& ini, const std::string& path) {
  const std::vector<std::string>& units = Driver().unit_files;
  const std::string folder = plat::FolderOf(path);
  // The section keeps its place in the file; only its keys are new.
  for (const std::string& key : ini.ReadSection("Units")) ini.DeleteKey("Units", key);
  ini.WriteInteger("Units", "Count", static_cast<long long>(units.size()));
  for (size_t i = 0; i < units.size(); ++i)
    ini.WriteString("Units", std::to_string(i + 1), plat::RelativePath(units[i], folder));
  ini.WriteBool("Units", "Link", LinkBuild());
}

bool ReadOnly(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string ExistingOr(const std::string& path) {
  const std::optional<std::string> found = plat::FindPathIgnoringCase(path);
  return found ? *found : path;
}

std::string Processor() { return "0x" + HEX4(DEVICE_MPLAB_ID()); }

// The template of the installation: the product-family folder's first.
std::string TemplatePath() {
  std::string folder;
  GET_COMPILER_DIRECTORY(folder);
  const std::optional<std::string> family = plat::FindPathIgnoringCase(folder + "quandel/default.pjt");
  return family ? *family : ExistingOr(folder + "DEFAULT.PJT");
}

// The text of a new project file at `path`, from the template; none when a
// name would put a line of its own into the file (a line break).
std::optional<std::string> TemplateText(const std::string& path, const std::string& extension) {
  std::string mplab, mode;
  READ_MPLAB_MODE(mplab, mode);
  const std::vector<SourceFile> files = SOURCE_FILES();
  std::string short_source;
  SHORT_FILE_NAME(files.empty() ? std::string() : files[0].name, short_source);
  const std::string title = plat::NameOf(path.substr(0, path.size() - 4));
  const auto code = [&](char letter) -> std::string {
    switch (letter) {
      case 'E': return extension.substr(0, 3);
      case 'F': return title;
      case 'M': return mode;
      case 'O': return kFamilyOption;
      case 'P': return HEX4(DEVICE_MPLAB_ID());
      case 'S': return short_source;
      case 'T': return DEVICE_NAME();
      default: return {};
    }
  };
  for (const char letter : std::string_view("EFMOPST"))
    if (!plat::IniCanHold(code(letter))) return std::nullopt;
  std::string text;
  std::ifstream in(TemplatePath(), std::ios::binary);
  for (std::string line; in && std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += SUBSTITUTE_TEMPLATE_LINE(line, code) + "\r\n";
  }
  return text;
}

void UpdateExisting(plat::IniFile& ini, const std::string& project) {
  ini.SetAutoSave(false);
  ini.WriteString("PROJECT", "Processor", Processor());
  std::string options = ini.ReadString("Target Data", "OptionString", std::string("-p ") + kFamilyOption);
  const size_t f = options.find("+F");
  if (f != std::string::npos) {
    if (f + 2 < options.size()) options[f + 2] = 'B';
    else options += 'B';
  }
  ini.WriteString("Target Data", "OptionString", options);
  ini.WriteString("Target Data", "FileList", project + ".c");
}

}  // namespace

std::string SUBSTITUTE_TEMPLATE_LINE(const std::string& line, const std::function<std::string(char)>& code) {
  std::string out = line;
  for (size_t at = out.find('%'); at != std::string::npos && at + 1 < out.size(); at = out.find('%', at)) {
    const std::string text = code(out[at + 1]);
    out.replace(at, 2, text);
    at += text.size();
  }
  return out;
}

void WRITE_PROJECT_FILE(const std::string& project, const std::string& extension) {
  std::string path = ExistingOr(plat::ToInternalPath(project) + ".pjt");
  const bool exists = plat::FileExists(path);
  if (CREATE_OUTPUT_FILE(path, "Project")) {
    SET_ERROR_SUBJECT(path);
    return;
  }
  if (exists && ReadOnly(path)) return;
  // The file is one of the compile's set: a new one starts as the template
  // there, and the set's file is edited.
  if (!exists) {
    const std::optional<std::string> text = TemplateText(path, extension);
    if (!text) KEEP_WRITE_FAILURE("a name in it holds a line break");
    if (!text || !WRITE_OUTPUT_BYTES(path, *text)) return REPORT_CANNOT_WRITE(path);
  }
  try {
    plat::IniFile ini(OUTPUT_FILE_PATH(path));
    if (!ini.LoadError().empty()) throw plat::IniFileError(ini.LoadError());
    const std::string before = exists ? ini.Text() : std::string();
    ini.SetAutoSave(false);
    if (exists) UpdateExisting(ini, project);
    WriteProjectUnits(ini, path);
    // A project file that says what it said is left alone: a compile over
    // the same units does not wait for it to reach the disk again.
    if (ini.Text() != before && !WRITE_OUTPUT_BYTES(path, ini.Text())) REPORT_CANNOT_WRITE(path);
  } catch (const plat::IniFileError& e) {
    KEEP_WRITE_FAILURE(e.what());
    REPORT_CANNOT_WRITE(path);
  }
}

}  // namespace lusk
