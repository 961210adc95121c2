#pragma once
// The placement's page images for tests that read placed code: emptied,
// each program page given its own image, then filled with words, labels
// and word kinds by address as the placement would leave them. Empty
// again at the end.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "backend/kx_prc_images.h"
#include "ins/kx_ins.h"

namespace testsupport {

class PageImages {
 public:
  PageImages() { Clear(); }
  ~PageImages() { Clear(); }
  PageImages(const PageImages&) = delete;
  PageImages& operator=(const PageImages&) = delete;

  // A plain machine word.
  void Put(uint32_t address, uint16_t word) {
    lusk::INSTRUCTION_RECORD r;
    r.code = lusk::IC_DATA;
    r.operand = word;
    lusk::WRITE_ROM_WORD(r, address);
  }
  void PutAll(uint32_t origin, const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) Put(origin + uint32_t(i), words[i]);
  }
  // A word of the given kind ('-', '5', '6' for table data ...).
  void PutKind(uint32_t address, char kind) {
    lusk::INSTRUCTION_RECORD r;
    r.code = lusk::INSTRUCTION_CODE(kind);
    lusk::WRITE_ROM_WORD(r, address);
  }
  // A label placed at a program address.
  void PutLabel(uint16_t label, uint32_t address) { lusk::ADD_IMAGE_LABEL(label, address); }

  // The machine words of every filled address, for the simulator.
  std::map<uint32_t, uint16_t> Words() const {
    std::map<uint32_t, uint16_t> out;
    lusk::INSTRUCTION_RECORD r;
    for (uint32_t a = 0; a < kPages * kPageWords; ++a)
      if (lusk::READ_FILLED_ROM_WORD(a, r)) out[a] = lusk::ENCODE_INSTRUCTION(r);
    return out;
  }

 private:
  static constexpr int kPages = 8;
  static constexpr uint32_t kPageWords = 512;
  static void Clear() {
    lusk::INIT_PAGE_IMAGES(0, std::max(kPages, int(lusk::PAGE_IMAGES().size())) - 1);
    for (int page = 0; page < kPages; ++page) lusk::ASSIGN_PAGE(page, page);
  }
};

}  // namespace testsupport
