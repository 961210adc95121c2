/*
 * Holds the one shared set of front-end hooks, built on first use.
 */
#include "frontend/kx_read_links.h"

namespace lusk {

FrontEndLinks& FrontEndHooks() {
  static FrontEndLinks links;
  return links;
}

void ResetFrontEndLinks() { FrontEndHooks() = FrontEndLinks(); }

}  // namespace lusk
