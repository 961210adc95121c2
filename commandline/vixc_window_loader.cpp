#include "kx_dirs.h"
#include "platform/dynlib.h"
#include "vixc_windows.h"

namespace vixc {

const WindowCalls* LoadWindowCalls(std::string& error) {
  // Never closed: the window libraries it pulls in stay until the end.
  static plat::DynamicLibrary* library = new plat::DynamicLibrary;
  if (!library->IsOpen() && !library->Open(kx::GetDllDir() + "vixcwin.so")) {
    error = library->Error();
    return nullptr;
  }
  const auto calls = library->Bind<const WindowCalls* (*)()>("VIXC_WINDOW_CALLS");
  if (!calls) error = library->Error();
  return calls ? calls() : nullptr;
}

}  // namespace vixc
