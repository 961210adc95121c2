/*
 * Turns the device database into list entries and finds the header that belongs to an entry.
 * LoadChipList writes the entries and ChipHeaderPath takes them apart again, so both depend on the
 * part name ending at the first TAB. Failures come back as text, not as exceptions.
 */
#include "vixc_chips.h"

#include "kx_chipr.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace vixc {

namespace {

// The families a compiler knows: LUSK, DURN, YELM, KESH, QUIST and JASK.
constexpr kx::DeviceSet kCompilerFamilies = kx::DeviceSet(1u << 0 | 1u << 1 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 6);

}  // namespace

// The codes are the bit numbers in kCompilerFamilies; a family added there needs its text here.
std::string ChipFamilyText(unsigned family) {
  switch (family) {
    case 0: return "LUSK";
    case 1: return "DURN";
    case 2: return "YELM";
    case 3: return "KESH";
    case 4: return "\tQUIST";
    case 6: return "JASK";
    default: return "";
  }
}

ChipList LoadChipList(const std::string& device_file) {
  ChipList list;
  list.error = kx::DeviceDatabaseProblem(device_file);
  // Leaves before SetDeviceFile, so an unusable file does not become the current one.
  if (!list.error.empty()) return list;
  kx::SetDeviceFile(device_file);
  try {
    kx::ForEachDevice(
        [&](const kx::TChipRecord& part) {
          list.entries.push_back(part.Name() + "\t" + ChipFamilyText(part.FamilyCode()));
          return true;
        },
        kCompilerFamilies);
  } catch (const kx::DeviceFileError& e) {
    // Drops the entries read before the failure, so a partial list is never returned with an
    // error.
    list.entries.clear();
    list.error = std::string("Device database cannot be read: ") + e.what();
    return list;
  }
  if (list.entries.empty()) list.error = "No parts found in the device database " + device_file;
  return list;
}

std::string ChipHeaderPath(const std::string& entry, const std::string& devices_dir) {
  std::string name = entry.substr(0, entry.find('\t'));
  // "PIC16F54" gives "16F54.h". "DSPIC" does not start with "PIC", so it is left for the next
  // line.
  if (plat::StartsWithIgnoreCase(name, "PIC")) name.erase(0, 3);
  if (plat::StartsWithIgnoreCase(name, "DSPIC")) name.erase(0, 5);
  // A name from the database never leaves the devices folder.
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  return plat::JoinPath(devices_dir, name + ".h");
}

bool OpenChipHeader(const std::string& entry, const std::string& devices_dir, const FileOpener& opener,
                    std::string& error) {
  const std::string path = ChipHeaderPath(entry, devices_dir);
  // The database and the disk may differ in case, so the file is opened by the name found on disk.
  const auto found = plat::FindPathIgnoringCase(path);
  if (!found || !plat::FileExists(*found)) {
    error = "Header file not found: " + path;
    return false;
  }
  return opener(*found, error);
}

}  // namespace vixc
