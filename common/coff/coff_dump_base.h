#pragma once
// Header reader of the compiler's COFF debug files: the file header and the
// optional header, the magic check and the part named by the processor id.
// TCoff (coff_dump.h) extends it to the whole file.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "coff_format.h"

namespace coff {

// A file that is not a readable COFF file of ours.
class TCoffError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file itself could not be opened or read; Code() is the errno value.
class CoffIoError : public std::runtime_error {
 public:
  CoffIoError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

constexpr size_t kDeviceRecordSize = 4096;

// The part found for a processor id: its name and its device database record.
struct CoffDevice {
  std::string name;
  std::vector<uint8_t> record;
};

// How the reader finds the part of a processor id. By default it walks the
// part records of the families LUSK, DURN, KESH, QUIST and JASK in the
// device database and matches their 16-bit id; tests may install another
// (an empty function restores the default).
using DeviceLookup = std::function<std::optional<CoffDevice>(uint32_t procType)>;
void SetDeviceLookup(DeviceLookup lookup);

std::string FormatHex4(uint16_t value);  // "0x" and four upper-case digits
std::string FormatHex8(uint32_t value);  // "0x" and eight upper-case digits

class TCoffBase {
 public:
  TCoffBase();
  virtual ~TCoffBase();
  TCoffBase(const TCoffBase&) = delete;
  TCoffBase& operator=(const TCoffBase&) = delete;

  // Reads the file (headers here, everything in TCoff), finds the part and
  // marks the reader loaded; returns the file position after the headers.
  // Throws TCoffError for a bad file and CoffIoError when it cannot be read;
  // the loaded flag then stays as it was.
  virtual int LoadFile(const std::string& fileName);
  virtual void DumpHeaders(std::ostream& out) const;
  // A hook for readers that dump the contents of code sections.
  virtual void DumpSectionData(std::ostream& out, uint32_t address, uint32_t wordCount,
                               const uint16_t* words) const;

  // Sets proc_type and repeats the part lookup.
  void SetProcType(uint32_t id);

  bool Loaded() const { return loaded_; }
  const std::string& FileName() const { return fileName_; }
  int32_t FileSize() const { return fileSize_; }
  const FileHeader& Header() const { return fileHeader_; }
  const OptHeader& OptionalHeader() const { return optHeader_; }
  bool DeviceFound() const { return deviceFound_; }
  const std::string& DeviceName() const { return deviceName_; }
  const std::vector<uint8_t>& DeviceRecord() const { return deviceRecord_; }

 protected:
  // Reads the file into data_ and decodes the headers; returns the position
  // after them.
  virtual int ReadHeaders();
  [[noreturn]] void Fail(std::string_view ending) const;
  // Bytes of the file being loaded; overrides read the rest from here and
  // may release it when done.
  std::vector<uint8_t> data_;

 private:
  void LookupDevice();

  std::string fileName_;
  int32_t fileSize_ = 0;
  bool loaded_ = false;
  FileHeader fileHeader_;
  OptHeader optHeader_;
  std::vector<uint8_t> deviceRecord_;
  std::string deviceName_;
  bool deviceFound_ = false;
};

// Reads a whole file; throws CoffIoError when it cannot.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace coff
