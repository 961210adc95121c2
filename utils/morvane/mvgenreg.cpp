/*
 * Turns the rows of a register frame into a C header of #byte, #word and #bit lines.
 * MakeIncludeFile must run first: it names the file and fills cats, and Text leaves out each row
 * whose category is not checked there. Generate writes what Text returns to ofile, which Browse
 * may have replaced in between.
 */
#include "mvgenreg.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "utility.h"

namespace mv {

// Compares the row's group cell with the group of each category, and the first match wins. Rows
// without a group, or with an unknown one, share the category "?", so they can still be switched
// on and off together.
std::string HeaderGenerator::CategoryOfRow(const RegisterFrame& frame, const RegisterRow& row) {
  const std::string& group = row.cells[2];
  if (group.empty()) return "?";
  for (const std::string& category : frame.Tables().categories)
    if (GroupOf(category) == group) return category;
  return "?";
}

// A category missing from cats counts as unchecked.
bool HeaderGenerator::Checked(const std::string& category) const {
  for (const auto& [text, on] : cats)
    if (text == category) return on;
  return false;
}

std::string DefaultHeaderFolder(const std::string& settingsFile) {
  const std::string projects =
      plat::ToInternalPath(plat::IniFile(settingsFile).ReadString("teskform", "project_dir", ""));
  return !projects.empty() && plat::DirectoryExists(projects) ? projects : plat::UserHome();
}

// Lists the categories in the order the rows first use them, all checked; choices made for an
// earlier part are dropped.
void HeaderGenerator::MakeIncludeFile(const RegisterFrame& frame, const std::string& folder) {
  ofile = plat::JoinPath(folder, frame.DeviceName() + "_registers.h");
  cats.clear();
  for (const RegisterRow& row : frame.Rows()) {
    const std::string category = CategoryOfRow(frame, row);
    bool listed = false;
    for (const auto& c : cats) listed = listed || c.first == category;
    if (!listed) cats.push_back({category, true});
  }
}

std::string HeaderGenerator::Text(const RegisterFrame& frame) const {
  const std::vector<RegisterRow>& rows = frame.Rows();
  const unsigned width = frame.Tables().width;
  const char* registerLine = width == 16 ? "#word " : "#byte ";
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const RegisterRow& row = rows[i];
    if (!Checked(CategoryOfRow(frame, row))) continue;
    const std::string& name = row.cells[1];
    const std::string& address = row.cells[0];
    // A low and high pair in adjacent rows becomes one word at the low address: TMR1L at 00E
    // followed by TMR1H gives "#word MCU_TMR1 = 0x00E". The high row then still gets a line of its
    // own on the next pass.
    if (dobyte) {
      if (!name.empty() && name.back() == 'L' && i + 1 < rows.size() &&
          rows[i + 1].cells[1] == name.substr(0, name.size() - 1) + "H") {
        out += "#word " + prefixbyte + name.substr(0, name.size() - 1) + " = 0x" + address + "\r\n";
        continue;
      }
      out += registerLine + prefixbyte + name + " = 0x" + address + "\r\n";
    }
    if (!dobit) continue;
    // Bits refer to the register's identifier only if this run defines it; otherwise they use the
    // bare address.
    const std::string location = dobyte ? prefixbyte + name : "0x" + address;
    const std::string middle = bitwantsbyte ? name : "";
    // The bit cells close the row with the highest bit first, so v counts back from the last cell:
    // bit 0 is the last one, bit 4 the fifth from the end. Names shorter than two characters get
    // no line.
    for (unsigned v = 0; v < width; ++v) {
      const std::string& bit = row.cells[row.cells.size() - 1 - v];
      if (bit.size() >= 2)
        out += "#bit    " + prefixbit + middle + bit + " = " + location + "." + std::to_string(v) + "\r\n";
    }
  }
  return out;
}

void HeaderGenerator::Browse() {
  std::string chosen = ofile;
  if (!kx::AskFileName({true, "Generate Register Defines", "C header file|*.h", ofile}, chosen)) return;
  chosen = plat::ToInternalPath(chosen);
  // Only the file name is searched for a dot, so one in a folder name does not stop the ending
  // from being added.
  if (plat::NameOf(chosen).find('.') == std::string::npos) chosen += ".h";
  ofile = chosen;
}

bool HeaderGenerator::Generate(const RegisterFrame& frame, std::string& error) const {
  error.clear();
  if (ofile.empty()) {
    error = "No output file is named.";
    return false;
  }
  if (plat::PathExists(ofile) &&
      kx::ShowXMessageBox("The file " + ofile + " exists. Replace it?", "Generate Register Defines", 8 | 4) != 3)
    return false;
  return plat::WriteFileAtomically(ofile, Text(frame), error);
}

}  // namespace mv
