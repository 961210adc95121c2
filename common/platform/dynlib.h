#pragma once
// Loading a shared library of the suite by file name and binding its
// exports by name.
#include <string>

namespace plat {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Close(); }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // False with Error() naming the file when it cannot be loaded.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // The export's address, or nullptr with Error() naming the export.
  void* Symbol(const char* name);
  template <typename F>
  F Bind(const char* name) {
    return reinterpret_cast<F>(Symbol(name));
  }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace plat
