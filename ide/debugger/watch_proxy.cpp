/*
 * Opens the watch library and fills the entry points by name, so a constructed proxy has all of
 * them set.
 */
#include "watch_proxy.h"

namespace dbg {

TWatchProxy::TWatchProxy(std::string fileName) : fileName_(std::move(fileName)) {
  if (!module_.Open(fileName_))
    throw TWatchProxyError("Couldn't load the watch library. The file \"" + fileName_ + "\" couldn't be found.");
  auto bind = [this](const char* name, auto& slot) {
    // The slot's own type picks the signature; the first export not found ends the binding.
    slot = module_.Bind<std::remove_reference_t<decltype(slot)>>(name);
    if (slot) return;
    module_.Close();
    throw TWatchProxyError("The file \"" + fileName_ + "\" doesn't seem to be a valid watch library.");
  };
#define WATCH_PROXY_BIND(name) bind(#name, name);
  WATCH_PROXY_EXPORTS(WATCH_PROXY_BIND)
#undef WATCH_PROXY_BIND
}

}  // namespace dbg
