/*
 * One shared hook table, built on first use and resettable to defaults.
 */
#include "backend/kx_prc_links.h"

namespace lusk {

FunctionTableLinks& FunctionTableHooks() {
  static FunctionTableLinks links;
  return links;
}

void ResetFunctionTableLinks() { FunctionTableHooks() = FunctionTableLinks(); }

}  // namespace lusk
