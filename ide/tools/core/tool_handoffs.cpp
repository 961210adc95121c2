/*
 * Prepares the files that outside tools read before the IDE starts them. RunToolHandOffs picks the
 * work from the tool's title and command: an MPLAB title leads to a project made from a template
 * or to the part being written into the project file, and an ICEPIC32 command to the emulator's
 * settings. Both MPLAB paths that need a part look it up in the device database first and stop
 * with an error if it is unknown. Results travel back as a bool plus an error text, and a failed
 * step ends the run.
 */
#include "tool_handoffs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "kx_chipr.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace tools {

// The high four bits pick the first digit and the low four the second, so 0x0A gives "0A" with its
// leading zero.
std::string ByteToHex(uint8_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 15]};
}

std::string WordToHex(uint16_t value) { return ByteToHex(uint8_t(value >> 8)) + ByteToHex(uint8_t(value)); }

bool FindHandOffPart(const std::string& part, HandOffPart& out) {
  kx::TDeviceFileRecord record;
  // `out` is written only after the record is found, so a failed lookup leaves the caller's values
  // as they were.
  if (part.empty() || !kx::FindDeviceRecord(part, record)) return false;
  out.name = part;
  out.deviceId = record.U16(kx::chip::kDeviceId);
  // The top bit of the family byte is masked off before the letter is looked up.
  out.familyLetter = kx::FamilyLetter(record.U8(kx::chip::kFamily) & 0x7F);
  return true;
}

bool WriteProjectProcessor(const std::string& projectFile, const HandOffPart& part) {
  // The file is tested before the ini object is made, so a missing project file is refused without
  // being opened.
  if (!plat::FileExists(projectFile) || access(projectFile.c_str(), W_OK) != 0) return false;
  try {
    plat::IniFile ini(projectFile);
    ini.WriteString("PROJECT", "Processor", "0x" + WordToHex(part.deviceId));
    ini.WriteString("PROJECT", "Processor_Text", part.name);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Each "%" and the letter after it, in either case, is replaced by its value: with name "demo" and
// extension "c", "%S" becomes "demo.c" and "%O" becomes "+F" and the family letter.
std::string ExpandMcpLine(std::string line, const std::string& name, const std::string& ext,
                          const std::string& includePath, const HandOffPart& part) {
  // Values are not searched again, so a "%" in a name cannot repeat.
  for (size_t at = 0; (at = line.find('%', at)) != std::string::npos;) {
    // A "%" at the very end has no letter after it, so '\0' is used; it falls to the default
    // branch and the sign is removed.
    const char letter = at + 1 < line.size() ? char(std::toupper(static_cast<unsigned char>(line[at + 1]))) : '\0';
    std::string value;
    switch (letter) {
      case 'E': value = ext; break;
      case 'F': value = name; break;
      case 'I': value = includePath; break;
      case 'O': value = std::string("+F") + part.familyLetter; break;
      case 'P': value = WordToHex(part.deviceId); break;
      case 'S': value = name + "." + ext; break;
      default: break;
    }
    // The length is limited for that last "%", where a single character is left to replace.
    line.replace(at, std::min<size_t>(2, line.size() - at), value);
    at += value.size();
  }
  return line;
}

bool WriteMplabProjectFromTemplate(std::string name, const std::string& ext, const std::string& includePath,
                                   const HandOffPart& part, const std::string& templateFile, std::string& error) {
  if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  const std::string output = name + ".MCP";
  std::error_code ec;
  // This test comes before the template is read, so an existing project counts as success even
  // when the template is missing or unusable.
  if (std::filesystem::exists(output, ec)) return true;
  std::string bytes, text, readError;
  if (plat::ReadWholeFile(templateFile, bytes, readError)) {
    // A NUL byte marks the template as binary; nothing is written then, unlike for an unreadable
    // template.
    if (bytes.find('\0') != std::string::npos) {
      error = templateFile + ": not a text file, so " + output + " was not made from it";
      return false;
    }
    // The macros get the name without its folder, while the output file keeps the folder.
    const std::string bare = std::filesystem::path(name).filename().string();
    for (size_t start = 0; start < bytes.size();) {
      // For a last line without a newline find() returns npos, and the minimum turns that into the
      // end of the text.
      const size_t end = std::min(bytes.find('\n', start), bytes.size());
      std::string line = bytes.substr(start, end - start);
      // A "\r" is dropped before "\r\n" is added, so templates with either line ending produce the
      // same output.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      text += ExpandMcpLine(line, bare, ext, includePath, part) + "\r\n";
      start = end + 1;
    }
  }
  if (plat::WriteFileAtomically(output, text, error)) return true;
  error = output + ": " + error;
  return false;
}

bool WriteIcePicSettings(const std::string& iniFile, const std::string& projectBase, std::string& error) {
  try {
    plat::IniFile ini(iniFile);
    // Automatic saving is turned off so that the four values go out together in UpdateFile; an
    // exception there is turned into the error text.
    ini.SetAutoSave(false);
    ini.WriteString("Main Window", "File", projectBase + ".cod");
    ini.WriteString("Editor", "Load", "2");
    ini.WriteString("Emul", "CodeMem", "56");
    ini.WriteString("Recent File List", "File1", projectBase + ".c");
    ini.UpdateFile();
  } catch (const std::exception& e) {
    error = iniFile + ": " + e.what();
    return false;
  }
  return true;
}

// A name in the settings wins, and a blank one counts as absent. The default is joined without a
// separator, so `userDataDir` must end in one.
std::string EmulatorSettingsFile(const std::string& settingsFile, const std::string& userDataDir) {
  const std::string file = plat::Trim(plat::IniFile(settingsFile).ReadString(kEmulatorSection, kEmulatorKey));
  return file.empty() ? userDataDir + "icepic32.ini" : file;
}

namespace {

// `what` has to be given in upper case, because only `text` is converted.
bool UpperCaseContains(const std::string& text, const char* what) {
  return plat::UpperCase(text).find(what) != std::string::npos;
}

bool FindPartOf(const std::string& projectBase, const HandOffSettings& settings, HandOffPart& part,
                std::string& error) {
  // A missing `part` function counts as an empty name, which FindHandOffPart refuses, so the
  // caller gets the error and no crash.
  const std::string name = settings.part ? settings.part() : "";
  if (FindHandOffPart(name, part)) return true;
  error = projectBase + ".pjt: the part \"" + name + "\" is not in the device database";
  return false;
}

}  // namespace

bool MplabToolHandOff(const std::string& projectBase, const HandOffSettings& settings, std::string& error) {
  if (!settings.mplabFolder.empty()) {
    HandOffPart part;
    if (!FindPartOf(projectBase, settings, part, error)) return false;
    // The result is ignored on purpose of the flow: a missing or read-only project file does not
    // keep the tool from starting.
    WriteProjectProcessor(projectBase + ".pjt", part);
    return true;
  }
  plat::Process setup;
  if (!setup.Start(settings.vixcProgram, {"+SETUP"})) {
    error = settings.vixcProgram + ": " + setup.Error();
    return false;
  }
  // Waiting lets the setup finish before the tool is started; its exit status is not examined.
  setup.Wait();
  return true;
}

bool MplabCoreHandOff(const std::string& projectBase, const HandOffSettings& settings, std::string& error) {
  HandOffPart part;
  // The part is looked up first, and && skips the template when that fails, leaving the error from
  // the lookup in place.
  return FindPartOf(projectBase, settings, part, error) &&
         WriteMplabProjectFromTemplate(projectBase, "c", settings.includePath, part, settings.templateFile, error);
}

bool RunToolHandOffs(const std::string& title, const std::string& command, const std::string& projectBase,
                     const HandOffSettings& settings, std::string& error) {
  // Without an open project there is nothing to leave, which counts as success.
  if (projectBase.empty()) return true;
  if (UpperCaseContains(title, "MPLAB")) {
    const bool core = UpperCaseContains(command, "DLLS") || UpperCaseContains(command, "CORE");
    if (!(core ? MplabCoreHandOff : MplabToolHandOff)(projectBase, settings, error)) return false;
  }
  // This is independent of the title, so a tool can get both the MPLAB and the emulator files. It
  // is not reached when the MPLAB step failed.
  return !UpperCaseContains(command, "ICEPIC32") || WriteIcePicSettings(settings.emulatorFile, projectBase, error);
}

}  // namespace tools
