/*
 * Wraps one dlopen handle: opening first closes the library held before, so a failed open leaves
 * none loaded, and lookups need an open handle.
 */
#include "dynlib.h"

#include <dlfcn.h>

namespace plat {

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  error_.clear();
  path_ = path;
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = "Can not load " + path + (why ? std::string(": ") + why : std::string());
    return false;
  }
  return true;
}

void DynamicLibrary::Close() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) {
  if (!handle_) {
    error_ = std::string("No library loaded for ") + name;
    return nullptr;
  }
  ::dlerror();
  void* p = ::dlsym(handle_, name);
  if (!p) error_ = std::string("Export ") + name + " not found in " + path_;
  return p;
}

}  // namespace plat
