#pragma once
// The IDE's binding of the watch library (dll/vixwatch.so): thirteen exports
// bound by name in a fixed order, called directly by their users. One proxy
// lives as long as the Debug window; debug sessions reuse it.
#include <stdexcept>
#include <string>

#include "platform/dynlib.h"
#include "watch/vixwatch.h"

namespace dbg {

class TWatchProxyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// clang-format off
#define WATCH_PROXY_EXPORTS(X)                                                                               \
  X(VIXWATCH_LOAD_COD) X(VIXWATCH_LOAD_COFF) X(VIXWATCH_GET_FILENAME) X(VIXWATCH_GET_SYMBOL_LIST)             \
  X(VIXWATCH_EVALUATE) X(VIXWATCH_EVALUATE2) X(VIXWATCH_ADD_DEFINE) X(VIXWATCH_INTERPRET_STACK)               \
  X(VIXWATCH_INTERPRET_STACK2) X(VIXWATCH_FIND_FUNCTION) X(VIXWATCH_DEBUGGER_IO) X(VIXWATCH_FIND_LINE)        \
  X(VIXWATCH_GET_FUNCTION_ADDR)
// clang-format on

// The library's file name in its folder.
constexpr const char* kWatchLibraryName = "vixwatch.so";

class TWatchProxy {
 public:
  // Loads and binds; TWatchProxyError naming the file when it cannot be
  // loaded or lacks an export (the library is freed again).
  explicit TWatchProxy(std::string fileName);
  TWatchProxy(const TWatchProxy&) = delete;
  TWatchProxy& operator=(const TWatchProxy&) = delete;

  const std::string& FileName() const { return fileName_; }

  // The bound entry points, called directly.
#define WATCH_PROXY_ENTRY(name) decltype(&::name) name = nullptr;
  WATCH_PROXY_EXPORTS(WATCH_PROXY_ENTRY)
#undef WATCH_PROXY_ENTRY

 private:
  std::string fileName_;
  plat::DynamicLibrary module_;
};

}  // namespace dbg
