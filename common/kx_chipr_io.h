#pragma once
// The device database file opened for one operation (internal to the
// kx_chipr modules). Reads check that every record is whole.
#include <cstdio>
#include <memory>
#include <string>

#include "kx_chipr.h"

namespace kx {

class DeviceFile {
 public:
  enum class Mode { Read, Update };  // Update creates a missing file
  DeviceFile(const std::string& path, Mode mode);  // DeviceFileError when it cannot be opened
  ~DeviceFile();
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;

  // nullptr when the file is missing or cannot be opened for reading.
  static std::unique_ptr<DeviceFile> OpenIfExists(const std::string& path);

  // Records in the file; a cut-short last record counts, and reading it fails.
  RecordPos Count() const;
  void Read(RecordPos pos, TDeviceFileRecord& record);
  void Write(RecordPos pos, const TDeviceFileRecord& record);
  // The name pool: the 'F' payloads in file order.
  std::string LoadPool();
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  std::string path_;
  std::FILE* f_ = nullptr;
  size_t size_ = 0;
};

// Appends the pool text of one 'F' record: its payload up to the first two
// NULs in a row, keeping the first of them.
void AppendPoolChunk(const TDeviceFileRecord& r, std::string& pool);

}  // namespace kx
