#include "backend/kx_prc_stack.h"

#include <algorithm>
#include <map>
#include <string>

#include "backend/kx_cg_links.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_tree.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

constexpr uint16_t kNoFunction = 0;
constexpr uint32_t kStatusRegister = 3;

struct PlacedFunction {
  uint32_t start = 0, end = 0;  // inclusive
};

class CallDepthWalk {
 public:
  CallDepthWalk() {
    for (uint16_t f = 1; f <= FUNCTION_COUNT(); ++f) {
      const FUNCTION_RECORD& r = FUNCTION(f);
      if (!r.placed || r.kind == FK_INLINE || r.code_size == 0) continue;
      const uint16_t start = FUNCTION_ENTRY_ADDRESS(r.entry_label);
      if (start == 0xFFFF) continue;
      byStart_[start] = f;
      range_[f] = {start, uint32_t(start) + r.code_size - 1};
    }
  }

  uint16_t Depth(uint16_t f) {
    const auto known = depth_.find(f);
    if (known != depth_.end()) return known->second;
    depth_[f] = 0;  // a jump back into a function still being walked adds nothing
    uint16_t deepest = 0;
    const PlacedFunction& r = range_[f];
    const auto deeper = [&](uint16_t levels, uint32_t a) {
      if (levels <= deepest) return;
      deepest = levels;
      deepestAt_[f] = a;
    };
    for (uint32_t a = r.start; a <= r.end; ++a) {
      const uint16_t word = PROGRAM_WORD_VALUE(a);
      if ((word & 0xF00) == 0x900) {
        const uint16_t callee = Reached((a & ~0x1FFu) | (word & 0xFF));
        deeper(uint16_t(1 + (callee ? Depth(callee) : 0)), a);
      } else if ((word & 0xE00) == 0xA00) {
        const uint32_t target = (a & ~0x1FFu) | (word & 0x1FF);
        if (target >= r.start && target <= r.end) continue;
        const uint16_t other = Reached(target);
        if (other && other != f) deeper(Depth(other), a);
      }
    }
    depth_[f] = deepest;
    return deepest;
  }

  // The running source line of the word of `f` that starts its deepest
  // chain (a CALL, or a jump into another function); 0 when none.
  uint32_t DeepestLine(uint16_t f) const {
    const auto at = deepestAt_.find(f);
    if (at == deepestAt_.end()) return 0;
    INSTRUCTION_RECORD r;
    READ_ROM_WORD(r, at->second);
    return r.sourceLine == 0x0FFFFFFF ? 0 : r.sourceLine;
  }

 private:
  // The function whose code starts where a CALL or jump to `address`
  // arrives: page selects and GOTOs of stubs are followed.
  uint16_t Reached(uint32_t address) {
    uint32_t page = address & ~0x1FFu;
    for (int step = 0; step < 8; ++step) {
      const auto at = byStart_.find(address);
      if (at != byStart_.end()) return at->second;
      const uint16_t word = PROGRAM_WORD_VALUE(address);
      const uint16_t bit = (word >> 5) & 7;
      if ((word & 0xE1F) == (0x400 | kStatusRegister) && (bit == 5 || bit == 6)) {
        const uint32_t mask = 0x200u << (bit - 5);
        page = (word & 0x100) ? (page | mask) : (page & ~mask);
        ++address;
      } else if ((word & 0xE00) == 0xA00) {
        address = page | (word & 0x1FF);
      } else {
        return kNoFunction;
      }
    }
    return kNoFunction;
  }

  std::map<uint32_t, uint16_t> byStart_;
  std::map<uint16_t, PlacedFunction> range_;
  std::map<uint16_t, uint16_t> depth_;
  std::map<uint16_t, uint32_t> deepestAt_;
};

}  // namespace

// The deepest chain of CALLs from main() in the placed code against the
// levels the program may use (a debugger build has one fewer already).
void CHECK_PLACED_CALL_DEPTH() {
  const uint16_t levels = HARDWARE_STACK_LEVELS();
  const uint16_t main = MAIN_FUNCTION();
  if (levels == 0 || main == 0) return;
  CallDepthWalk walk;
  const uint16_t depth = walk.Depth(main);
  if (depth <= levels) return;
  const uint32_t line = walk.DeepestLine(main);
  CG_REPORT_WARNING(kCallsTooDeep, std::to_string(depth) + " levels, the stack holds " + std::to_string(levels) +
                                       (line ? " SCR=" + std::to_string(line) : std::string()));
}

}  // namespace lusk
