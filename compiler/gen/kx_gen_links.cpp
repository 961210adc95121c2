#include "gen/kx_gen_links.h"

namespace lusk {

GeneratorLinks& GenLinks() {
  static GeneratorLinks links;
  return links;
}

}  // namespace lusk
