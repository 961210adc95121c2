/*
 * Keeps one program-wide set of generator callbacks, resettable to their defaults.
 */
#include "gen/kx_gen_links.h"

namespace lusk {

GeneratorLinks& GeneratorHooks() {
  static GeneratorLinks links;
  return links;
}

void ResetGeneratorLinks() { GeneratorHooks() = GeneratorLinks(); }

}  // namespace lusk
