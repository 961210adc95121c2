/*
 * Keeps the one PlaceLinks table; a reset restores its defaults.
 */
#include "backend/kx_place_links.h"

namespace lusk {

PlaceLinks& PlaceHooks() {
  static PlaceLinks links;
  return links;
}

void ResetPlaceLinks() { PlaceHooks() = PlaceLinks(); }

}  // namespace lusk
