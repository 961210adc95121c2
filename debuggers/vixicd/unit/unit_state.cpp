#include "unit_state.h"

namespace icd {

UnitFacts& Unit() {
  static auto* facts = new UnitFacts;  // never destroyed: the library's stop runs after static objects go
  return *facts;
}

void ResetUnitFacts() { Unit() = UnitFacts{}; }

}  // namespace icd
