#include "frontend/kx_read_links.h"

namespace lusk {

FrontEndLinks& Links() {
  static FrontEndLinks links;
  return links;
}

}  // namespace lusk
