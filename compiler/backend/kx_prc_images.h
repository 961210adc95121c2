#pragma once
// Generated code lives in page images: one per 512-word program page with
// its instruction slots, its label table and its entry stubs. Label
// resolution turns every label operand into a program address.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ins/kx_ins.h"

namespace lusk {

struct ENTRY_STUB {
  uint16_t targetLabel = 0;
  uint16_t stubLabel = 0;
  uint8_t targetImage = 0;
  // The target's page is known only once labels are resolved (code of an
  // imported object, placed after the compiler's own).
  bool farTarget = false;
};

struct PAGE_IMAGE {
  uint16_t used = 0;
  std::array<INSTRUCTION_RECORD, 512> words{};
  uint8_t stubCount = 0;
  uint8_t stubWords = 0;
  std::array<ENTRY_STUB, 51> stubs{};                       // 1..50
  std::vector<std::pair<uint16_t, uint16_t>> labels;          // from 1: (label, offset)
  // Functions of this page whose address is taken as the address of a
  // one-word jump to them in the page's lower half: (entry label, jump's
  // label). A jump through the program counter's low byte cannot reach
  // the upper half of a page.
  std::vector<std::pair<uint16_t, uint16_t>> addressLabels;
  int32_t page = -1;

  uint16_t LabelCount() const { return static_cast<uint16_t>(labels.size() - 1); }
};

using IMAGES_TYPE = std::vector<PAGE_IMAGE>;

IMAGES_TYPE& PAGE_IMAGES();
// Index of the image of each program page, -1 for none.
std::array<int32_t, 256>& PAGE_MAP();

// Adds images up to `last` and resets `first`..`last`.
void INIT_PAGE_IMAGES(int first, int last);
// Gives image `image` the program page `page`.
void ASSIGN_PAGE(int image, int page);
// Gives the program page `page` the first image without a page (a new one
// when all have one), unless it has an image already.
void MAP_PAGE_IMAGE(uint32_t page);
void READ_ROM_WORD(INSTRUCTION_RECORD& record, uint32_t address);
void WRITE_ROM_WORD(const INSTRUCTION_RECORD& record, uint32_t address);
// READ_ROM_WORD of a word the program fills: false, `record` untouched, for
// an empty one.
bool READ_FILLED_ROM_WORD(uint32_t address, INSTRUCTION_RECORD& record);
// A raw data word; `segmentUsed` (when given) grows by the distance when the
// address lies beyond `segmentEnd`.
void PUT_DATA_WORD(uint32_t address, uint16_t value, uint32_t deviceLine, uint16_t* segmentUsed = nullptr,
                   uint32_t segmentEnd = 0xFFFFFFFF);
uint32_t SOURCE_LINE_AT(uint32_t address);
int LAST_USED_IMAGE();
int FIND_PAGE_STUB(int image, uint16_t label);
void ADD_IMAGE_LABEL(uint16_t label, uint32_t address);
// Status 186 when found; 36 ("LABEL MISSING") with page 0, offset 310 when not.
void LABEL_ADDRESS(uint16_t label, int& imageInPageOut, uint16_t& offset, uint8_t& status,
                   std::string& detail);
// A label's program address (page × 512 + offset) and whether it is placed;
// a label not placed has the address LABEL_ADDRESS gives it (offset 310 of
// page 0).
struct LABEL_PLACE {
  uint32_t address = 0;
  bool placed = false;
};
LABEL_PLACE LABEL_PROGRAM_ADDRESS(uint16_t label);
// Raises Ecerror 36 "LABEL SCR=" + line for a missing label, except for an
// address-taken function that was never placed (warning 161).
void LABEL_ADDRESS_OR_FAIL(uint16_t label, int& imageInPageOut, uint16_t& offset, uint32_t line);
uint16_t FUNCTION_ENTRY_ADDRESS(uint16_t entryLabel);
// The label whose address stands for `label` where it is taken as a value
// (a function's entry label may have a low jump to it): `label` itself
// when it has none.
uint16_t ADDRESS_LABEL(uint16_t label);
// Rewrites every label operand of every image into an address.
void RESOLVE_LABELS();
void RESOLVE_INSTRUCTION_LABEL(int image, int slot, uint32_t base);

}  // namespace lusk
