#pragma once
// Choosing where code and constant tables go in the segments of program
// memory: first fit with the out-of-ROM report, constant tables kept in the
// low half of a page (a computed jump through PCL clears bit 8 of the
// program counter on this core), and the start-up's calibration store.
#include <cstdint>
#include <functional>
#include <string>

namespace lusk {

uint16_t FIRST_SEGMENT_OF_PAGE(uint32_t page);
uint16_t NEXT_SEGMENT_WITH_ROOM(uint16_t first, uint32_t words);
uint16_t OSCCAL_LOCATION_IF_NEEDED();

// Whether `words` words starting at page offset `offset` stay below offset
// 256 once `stub_words` words of entry stubs are put at the page start.
bool TABLE_FITS_LOW_HALF(uint32_t offset, uint32_t words, uint32_t stub_words);

// Words of entry stubs a segment's page carries (3 per stub).
using StubWordsOf = std::function<uint32_t(uint16_t segment)>;

// First fit from `current` (wrapping round), or only `forced` when it is
// not 0: the segment where `need` words fit. None: raises 60 with the name
// and one report line per segment examined.
uint16_t FIND_SEGMENT_FOR(const std::string& name, uint32_t need, uint16_t current, uint16_t forced,
                          const StubWordsOf& stub_words);

// Reserves a constant table (its computed jump included) of `words` words
// in the first segment where it fits in the low half of the page, counting
// `stub_reserve` words of stubs; returns its program address. None: raises
// 60 with the name.
uint32_t PLACE_CONSTANT_TABLE(const std::string& name, uint32_t words, uint32_t stub_reserve);

}  // namespace lusk
