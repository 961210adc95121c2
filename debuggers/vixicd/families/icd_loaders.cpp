/*
 * Reads HEX and COFF program files and passes their blocks to a chip object. The registry picks a
 * loader by extension and sets its file name; Load then clears the chip, adds the blocks and calls
 * LoadFinished. Failures while opening or adding blocks come back as text in errorText, which
 * callers must check before using the image.
 */
#include "icd_loaders.h"

#include "coff_dump.h"
#include "hexfile.h"
#include "icd_chip.h"
#include "icd_errors.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace icd {

namespace {

std::string NoDataText(const std::string& fileName) { return "The file holds no program data: " + fileName; }

}  // namespace

void THexFileLoader::Load(TVirtualChip& chip, std::string& errorText) {
  errorText.clear();
  THEXLoader reader;
  const bool opened = reader.Open(GetFileName());
  // Set before the open check, so the names of an earlier file do not linger after a failure.
  SetNamedPart(reader.FamilyComment(), reader.ClosingComments());
  if (!opened) {
    errorText = reader.OpenFailure();
    return;
  }
  // Cleared only once the file is open: a file that cannot be opened leaves the previous image in
  // place. A later error returns without LoadFinished.
  chip.ClearAll();
  size_t blocks = 0;
  try {
    memdata block;
    while (reader.ReadRecord(chip.mode24, block) && !block.data.empty()) {
      // The address is adjusted first because the chip files a block by its address.
      chip.AdjustRecordAddress(block.address);
      chip.AddMemoryRecord(block, reader);
      ++blocks;
    }
  } catch (const EBadHexFile& e) {
    // Keeps the specific text, such as the one Tfdspic raises for a data EEPROM record without
    // whole words.
    errorText = e.Message();
    return;
  } catch (const std::exception&) {
    errorText = "Bad file format or checksum";
    return;
  }
  if (blocks == 0) {
    errorText = NoDataText(GetFileName());
    return;
  }
  chip.imageName = plat::NameOf(GetFileName());
  chip.LoadFinished();
}

void THexFileLoader::GetExtensions(std::vector<std::string>& list) const { list.insert(list.end(), {".HEX", ".OBJ"}); }

// Only the file name carries over; the part name and comments stay empty until the new loader's
// own Load.
std::shared_ptr<IFileLoader> THexFileLoader::NewLoader() const {
  auto loader = std::make_shared<THexFileLoader>();
  loader->SetFileName(GetFileName());
  return loader;
}

namespace {

constexpr uint32_t kCodeSection = 0x20;

}  // namespace

void TCoffFileLoader::Load(TVirtualChip& chip, std::string& errorText) {
  errorText.clear();
  const std::string failure = "Error loading the COF file: " + GetFileName();
  coff::TCoff file;
  try {
    // An exception is dropped here because Loaded() decides below whether the read worked.
    file.LoadFile(GetFileName());
  } catch (const std::exception&) {
  }
  SetNamedPart(file.Loaded() ? file.DeviceName() : std::string());
  if (!file.Loaded()) {
    errorText = failure;
    return;
  }
  try {
    chip.ClearAll();
    const std::vector<uint8_t>& record = file.DeviceRecord();
    // A record too short to hold the family gives 0xFF, which leaves addresses and data
    // unconverted.
    uint8_t family = record.size() > 60 ? record[60] : 0xFF;
    size_t blocks = 0;
    for (size_t i = 0; i < file.SectionCount(); ++i) {
      const coff::tSectionInfo& section = file.Section(int64_t(i));
      if (!(section.header.s_flags & kCodeSection) || section.header.s_size == 0) continue;
      memdata block;
      // Word-addressed cores (12-, 14- and 24-bit, and the memory parts)
      // give section addresses in words.
      const bool words = family == 0 || family == 1 || family == 6 || family == 7;
      // A word address of 0x200 becomes file address 0x400.
      block.address = section.header.s_paddr * (words ? 2 : 1);
      const std::string bytes(section.data.begin(), section.data.end());
      // Family 6 sections hold four bytes per instruction and the image three, so 8 bytes become
      // 6.
      block.data = family == 6 ? DropEveryFourth(bytes) : bytes;
      chip.AddMemoryRecord(block);
      ++blocks;
    }
    if (blocks == 0) errorText = NoDataText(GetFileName());
    chip.imageName = plat::NameOf(GetFileName());
  } catch (const EBadHexFile& e) {
    errorText = e.Message();
  } catch (const std::exception&) {
    errorText = failure;
  }
  // Runs after a failed or empty load too, unlike in the HEX loader.
  chip.LoadFinished();
}

void TCoffFileLoader::GetExtensions(std::vector<std::string>& list) const {
  list.insert(list.end(), {".COF", ".O", ".OUT"});
}

std::shared_ptr<IFileLoader> TCoffFileLoader::NewLoader() const {
  auto loader = std::make_shared<TCoffFileLoader>();
  loader->SetFileName(GetFileName());
  return loader;
}

TGetFileLoader& TGetFileLoader::Instance() {
  static TGetFileLoader registry = [] {
    TGetFileLoader r;
    r.Register(std::make_shared<TCoffFileLoader>());
    r.Register(std::make_shared<THexFileLoader>());
    return r;
  }();
  return registry;
}

// The match ignores case: "prog.hex" gives ".HEX". A dot before the last slash belongs to a
// directory, so "/a.b/prog" has no extension. The registry owns the returned loader and reuses it,
// so the next call for that kind changes its file name; NewLoader gives a separate one.
IFileLoader* TGetFileLoader::GetLoader(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  size_t slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = plat::UpperCase(fileName.substr(dot));
  for (const auto& loader : loaders_) {
    std::vector<std::string> extensions;
    loader->GetExtensions(extensions);
    for (const std::string& e : extensions)
      if (e == extension) {
        loader->SetFileName(fileName);
        return loader.get();
      }
  }
  return nullptr;
}

}  // namespace icd
