#include "backend/kx_prc_links.h"

namespace lusk {

FunctionTableLinks& PrcLinks() {
  static FunctionTableLinks links;
  return links;
}

}  // namespace lusk
