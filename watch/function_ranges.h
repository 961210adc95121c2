#pragma once
// Functions by the code they hold: the compiler nests the code of a
// function expanded in line inside the function it was expanded into, so
// the function with the least code around an address is the innermost.
#include <cstdint>
#include <vector>

namespace watch {

// Of the functions `accept` takes whose code [start, end] holds all of
// [first, last], the one with the least code; of equal ones the first in
// the table.
template <class Function, class Accept>
const Function* LeastCodeHolding(const std::vector<Function>& functions, uint32_t first, uint32_t last,
                                 Accept accept) {
  const Function* best = nullptr;
  for (const Function& f : functions)
    if (f.start <= first && last <= f.end && accept(f) && (!best || f.end - f.start < best->end - best->start))
      best = &f;
  return best;
}

// The function `inner`'s code was expanded into, of those `accept` takes:
// the least code holding all of inner's. One with the same code as inner
// counts only when it comes later in the table, so that no two functions
// hold each other.
template <class Function, class Accept>
const Function* EnclosingFunction(const std::vector<Function>& functions, const Function& inner, Accept accept) {
  return LeastCodeHolding(functions, inner.start, inner.end, [&](const Function& f) {
    const bool sameCode = f.start == inner.start && f.end == inner.end;
    return &f != &inner && (!sameCode || &f > &inner) && accept(f);
  });
}

}  // namespace watch
