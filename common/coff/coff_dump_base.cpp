/*
 * Loads a COFF file into memory, checks and decodes its leading headers, finds the part for the
 * processor id and prints the result. LoadFile sets the order: the virtual ReadHeaders fills
 * data_, where a derived reader can take the rest, then the bytes are released, the part is looked
 * up and the reader is marked loaded. The lookup function is shared by all readers of the process.
 * Trouble with reading the file is thrown as CoffIoError with an errno value, and bad contents as
 * TCoffError.
 */
#include "coff_dump_base.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kx_chipr.h"
#include "kx_dirs.h"

namespace coff {

namespace {

// The part records of the families LUSK, DURN, KESH, QUIST and JASK whose
// 16-bit id equals the processor id; a missing database finds nothing.
std::optional<CoffDevice> FindInDeviceDatabase(uint32_t procType) {
  std::optional<CoffDevice> found;
  const kx::DeviceSet families = kx::FamilyBit(0) | kx::FamilyBit(1) | kx::FamilyBit(3) | kx::FamilyBit(4) |
                                 kx::FamilyBit(6);
  try {
    kx::ForEachDevice(
        [&](const kx::TChipRecord& record) {
          if (record.U16(kx::chip::kMplabId) != procType) return true;
          found = CoffDevice{record.Name(), std::vector<uint8_t>(record.bytes.begin(), record.bytes.end())};
          return false;
        },
        families);
  } catch (const std::exception&) {
    // The exception may come after a match was stored; dropping it makes a failed walk count as
    // not found.
    found.reset();
  }
  return found;
}

// A local static is set up on first use, so the lookup also works when called during the start-up
// of other static objects.
DeviceLookup& Lookup() {
  static DeviceLookup lookup = FindInDeviceDatabase;
  return lookup;
}

}  // namespace

// Affects later lookups only; a reader that is already loaded keeps its part until SetProcType or
// another load.
void SetDeviceLookup(DeviceLookup lookup) { Lookup() = lookup ? std::move(lookup) : FindInDeviceDatabase; }

std::string FormatHex4(uint16_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%.4X", unsigned(value));
  return text;
}

std::string FormatHex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%.8X", unsigned(value));
  return text;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    // Saved at once, because building the message can change errno.
    int code = errno;
    throw CoffIoError(code, path + ": " + std::strerror(code));
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  // fread returns 0 both at the end of the file and on an error, so ferror has to tell them apart
  // afterwards.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  // The error state must be read before fclose, which ends the stream and may overwrite errno.
  bool failed = std::ferror(file);
  int code = errno;
  std::fclose(file);
  // EIO stands in when the failed read left errno at 0, so Code() never reports success.
  if (failed) throw CoffIoError(code ? code : EIO, path + ": " + std::strerror(code ? code : EIO));
  return bytes;
}

// The reader finds its part in the installed device database unless the
// program already chose one: a compiler working on a family's database, or
// a test on the suite's own, keeps its choice when it opens a COFF file.
TCoffBase::TCoffBase() : deviceRecord_(kDeviceRecordSize, 0) {
  if (kx::DEVICE_DATABASE_PATH().empty()) kx::SetDeviceFile(kx::GetDeviceFileName(true));
}

TCoffBase::~TCoffBase() { loaded_ = false; }

// The ending follows the closing quote directly and must bring its own leading space.
void TCoffBase::Fail(std::string_view ending) const {
  throw TCoffError("Coff file '" + fileName_ + "'" + std::string(ending));
}

int TCoffBase::LoadFile(const std::string& fileName) {
  fileName_ = fileName;
  int position;
  try {
    position = ReadHeaders();
  } catch (...) {
    // A failed load frees the bytes too, but the name and any headers already decoded are those of
    // the new file.
    data_.clear();
    throw;
  }
  data_.clear();
  // clear() alone keeps the capacity, which is as large as the file.
  data_.shrink_to_fit();
  // Has to come after ReadHeaders, which supplies the processor id.
  LookupDevice();
  loaded_ = true;
  return position;
}

int TCoffBase::ReadHeaders() {
  data_ = ReadWholeFile(fileName_);
  if (data_.size() < kFileHeaderSize) Fail(" couldn't read file header.");
  fileHeader_.Decode(data_.data());
  if (fileHeader_.f_magic != kMagicV1 && fileHeader_.f_magic != kMagicV1Alt)
    Fail(" does not appear to be a valid COFF file.");
  int position = int(kFileHeaderSize);
  // Only an optional header of exactly the known size is decoded; with any other size the returned
  // position stays right after the file header.
  if (fileHeader_.f_opthdr == kOptHeaderSize) {
    optHeader_.magic = 0;
    if (data_.size() < kFileHeaderSize + kOptHeaderSize) Fail(" could not read optional file header.");
    optHeader_.Decode(data_.data() + kFileHeaderSize);
    position += int(kOptHeaderSize);
  }
  fileSize_ = int32_t(data_.size());
  return position;
}

void TCoffBase::LookupDevice() {
  // Reset first, so that a miss is visible. The name and record of an earlier part stay in place,
  // so callers must ask DeviceFound() before using them.
  deviceFound_ = false;
  if (!Lookup()) return;
  std::optional<CoffDevice> device = Lookup()(optHeader_.proc_type);
  if (!device) return;
  deviceName_ = device->name;
  deviceRecord_ = device->record;
  // Pads or cuts the record, so that DeviceRecord() always has the size given to it in the
  // constructor.
  deviceRecord_.resize(kDeviceRecordSize, 0);
  deviceFound_ = true;
}

void TCoffBase::SetProcType(uint32_t id) {
  optHeader_.proc_type = id;
  LookupDevice();
}

void TCoffBase::DumpHeaders(std::ostream& out) const {
  if (!loaded_) return;
  const FileHeader& f = fileHeader_;
  const OptHeader& o = optHeader_;
  out << "CoffFile (" << fileName_ << "):\n\n"
      << "File Header:\n"
      << "f_magic=" << f.f_magic << "\n"
      << "f_nscns=" << f.f_nscns << "\n"
      << "f_timdat=" << f.f_timdat << "\n"
      << "f_symptr=" << FormatHex8(f.f_symptr) << "\n"
      << "f_nsyms=" << f.f_nsyms << "\n"
      << "f_opthdr=" << f.f_opthdr << "\n"
      << "f_flags=" << FormatHex4(f.f_flags) << "\n\n"
      << "Optional Header:\n"
      << "magic=" << o.magic << "\n"
      << "vstamp=" << o.vstamp << "\n"
      << "proc_type=" << FormatHex8(o.proc_type)
      << (deviceFound_ ? " [" + deviceName_ + "]" : std::string(" [Unknown Device]")) << "\n"
      << "rom_width_bits=" << o.rom_width_bits << "\n"
      << "ram_width_bits=" << o.ram_width_bits << "\n\n";
}

void TCoffBase::DumpSectionData(std::ostream&, uint32_t, uint32_t, const uint16_t*) const {}

}  // namespace coff
