/*
 * Holds the generated program as images of 512-word pages and turns label operands into addresses
 * once the images have their pages. PAGE_MAP leads from a program page to its image, and an
 * image's own page field leads back; reads, writes and new labels go by program address through
 * that map. Label lookups use an index that catches up with the images' label lists on demand and
 * fall back to walking the lists where it cannot decide. RESOLVE_LABELS comes last: images must be
 * assigned and labels added before it, because it rewrites the instruction words in place.
 */
#include "backend/kx_prc_images.h"

#include <algorithm>

#include "backend/kx_cg_links.h"
#include "backend/kx_prc_alloc.h"
#include "frontend/kx_read_diag.h"

namespace lusk {

namespace {

void ForgetPlaces();

// Splits the address into page and offset: 1300 gives page 2, offset 276. The offset is set even
// when nullptr is returned for a page outside the map or without an image. The pointer goes into
// the image vector, so it must not be kept across a call that may resize it.
PAGE_IMAGE* ImageOfAddress(uint32_t address, uint16_t& offset) {
  const uint32_t page = address / 512;
  offset = static_cast<uint16_t>(address % 512);
  if (page >= 256) return nullptr;
  const int32_t index = PAGE_MAP()[page];
  if (index < 0 || (index & 0xFFFF) >= static_cast<int32_t>(PAGE_IMAGES().size())) return nullptr;
  return &PAGE_IMAGES()[index & 0xFFFF];
}

void ResetImage(PAGE_IMAGE& image) {
  image.used = 0;
  for (auto& w : image.words) w = INSTRUCTION_RECORD{};
  image.stubCount = 0;
  image.stubWords = 0;
  image.stubs = {};
  // Entry 0 is a placeholder; real labels start at position 1, and the searches and the index skip
  // the first entry.
  image.labels.assign(1, {0, 0});
  image.labels.reserve(127);
  image.addressLabels.clear();
  image.page = -1;
  // A list that is emptied and then grows back to its old length would look unchanged to
  // CatchUpPlaces, so the index is dropped here.
  ForgetPlaces();
}

// The extra-word label of a flagged address-byte pair 2..4 slots away.
const INSTRUCTION_RECORD* PairedSlot(const PAGE_IMAGE& image, int slot, int direction) {
  // The nearest slot wins, and only the flag is tested, not the instruction code. Slots outside
  // the page are passed over, so a pair has to lie within one image.
  for (int d = 2; d <= 4; ++d) {
    const int s = slot + direction * d;
    if (s < 0 || s >= 512) continue;
    if (image.words[s].flags & IF_JUMP_CALL) return &image.words[s];
  }
  return nullptr;
}

// Where each label stands among the images' label lists, so that a lookup
// need not walk every list. Entries are (image + 1) << 16 | position; a
// label found in more than one image is looked up by walking the lists, so
// that the image a lookup starts from still decides.
struct LabelPlaces {
  static constexpr uint32_t kNone = 0;
  static constexpr uint32_t kSeveral = 0xFFFFFFFF;
  std::vector<uint32_t> place;
  std::vector<size_t> indexed;  // per image: list entries placed so far
};

LabelPlaces& Places() {
  static LabelPlaces places;
  return places;
}

void ForgetPlaces() {
  Places().place.clear();
  Places().indexed.clear();
}

void Place(uint16_t label, uint32_t image, size_t position) {
  std::vector<uint32_t>& place = Places().place;
  if (label >= place.size()) place.resize(size_t(label) + 1, LabelPlaces::kNone);
  uint32_t& entry = place[label];
  if (position > 0xFFFF)
    entry = LabelPlaces::kSeveral;
  else if (entry == LabelPlaces::kNone)
    entry = (image + 1) << 16 | uint32_t(position);
  else if (entry != LabelPlaces::kSeveral && (entry >> 16) != image + 1)
    entry = LabelPlaces::kSeveral;
}

// Places the list entries added since the last lookup; starts over when a
// list became shorter or there are fewer images.
void CatchUpPlaces(const IMAGES_TYPE& images) {
  LabelPlaces& places = Places();
  if (places.indexed.size() > images.size()) ForgetPlaces();
  for (size_t i = 0; i < images.size(); ++i) {
    if (i < places.indexed.size() && images[i].labels.size() < places.indexed[i]) {
      ForgetPlaces();
      break;
    }
  }
  // New images start at 1, past the placeholder entry. After ForgetPlaces the vector is empty, so
  // the whole index is then rebuilt from the lists.
  places.indexed.resize(images.size(), 1);
  for (size_t i = 0; i < images.size(); ++i) {
    const auto& labels = images[i].labels;
    for (size_t k = places.indexed[i]; k < labels.size(); ++k) Place(labels[k].first, uint32_t(i), k);
    places.indexed[i] = std::max<size_t>(labels.size(), 1);
  }
}

enum class Found { Nowhere, Once, Unsure };

// The image and list position of a label found in one image only. Lists
// only grow between resets and their labels never change, so a label the
// caught-up index has not seen is in no list; one in several images, or an
// entry that no longer fits, is Unsure and wants a walk of the lists.
Found PlaceOfLabel(const IMAGES_TYPE& images, uint16_t label, size_t& image, size_t& position) {
  CatchUpPlaces(images);
  const std::vector<uint32_t>& place = Places().place;
  const uint32_t entry = label < place.size() ? place[label] : LabelPlaces::kNone;
  if (entry == LabelPlaces::kNone) return Found::Nowhere;
  if (entry == LabelPlaces::kSeveral) return Found::Unsure;
  image = (entry >> 16) - 1;
  position = entry & 0xFFFF;
  // The entry is checked against the list itself, so an outdated place leads to a walk and not to
  // a wrong address.
  const bool fits = image < images.size() && position < images[image].labels.size() &&
                    images[image].labels[position].first == label;
  return fits ? Found::Once : Found::Unsure;
}

}  // namespace

IMAGES_TYPE& PAGE_IMAGES() {
  static IMAGES_TYPE images(8);
  return images;
}

// Maps a program page to its image index; -1 marks a page without an image.
std::array<int32_t, 256>& PAGE_MAP() {
  static std::array<int32_t, 256> map = [] {
    std::array<int32_t, 256> m{};
    m.fill(-1);
    return m;
  }();
  return map;
}

// Clears images first to last, both included, and adds images when there are too few. Map entries
// that name a cleared image are removed as well, since otherwise its old page would still lead to
// it. Growing the vector may move the images and invalidate references to them.
void INIT_PAGE_IMAGES(int first, int last) {
  IMAGES_TYPE& images = PAGE_IMAGES();
  if (last < 0) return;
  if (static_cast<int>(images.size()) <= last) images.resize(last + 1);
  for (int i = first < 0 ? 0 : first; i <= last; ++i) {
    ResetImage(images[i]);
    for (auto& entry : PAGE_MAP()) {
      if (entry == i) entry = -1;
    }
  }
}

void ASSIGN_PAGE(int image, int page) {
  // Numbers out of range are ignored without a report. The two assignments below belong together,
  // as lookups by address use the map and label addresses use the image's page.
  if (image < 0 || image >= static_cast<int>(PAGE_IMAGES().size()) || page < 0 || page >= 256) return;
  PAGE_IMAGES()[image].page = page;
  PAGE_MAP()[page] = image;
}

// Makes a page writable before words are put there. A page already mapped keeps its image and
// contents; otherwise the first image without a page is taken, or a new one is added at the end.
void MAP_PAGE_IMAGE(uint32_t page) {
  if (page >= 256 || PAGE_MAP()[page] >= 0) return;
  int free = 0;
  while (free < int(PAGE_IMAGES().size()) && PAGE_IMAGES()[size_t(free)].page >= 0) ++free;
  if (free == int(PAGE_IMAGES().size())) INIT_PAGE_IMAGES(free, free);
  ASSIGN_PAGE(free, int(page));
}

// The two empty cases differ: on an unmapped page the caller's record is left as it was, while a
// word past the used part of an image gives a default record.
void READ_ROM_WORD(INSTRUCTION_RECORD& record, uint32_t address) {
  uint16_t offset = 0;
  const PAGE_IMAGE* image = ImageOfAddress(address, offset);
  if (!image) return;
  if (offset >= image->used) {
    record = INSTRUCTION_RECORD{};
    return;
  }
  record = image->words[offset];
}

void WRITE_ROM_WORD(const INSTRUCTION_RECORD& record, uint32_t address) {
  uint16_t offset = 0;
  PAGE_IMAGE* image = ImageOfAddress(address, offset);
  if (!image) return;
  image->words[offset] = record;
  // `used` is one past the highest word written, so writing offset 9 into an empty image makes it
  // 10, and the words skipped below count as used.
  if (image->used < offset + 1) image->used = static_cast<uint16_t>(offset + 1);
}

bool READ_FILLED_ROM_WORD(uint32_t address, INSTRUCTION_RECORD& record) {
  // Read into a local record first, so the caller's record changes only when the word is filled.
  INSTRUCTION_RECORD word;
  READ_ROM_WORD(word, address);
  if (word.code == IC_EMPTY) return false;
  record = word;
  return true;
}

void PUT_DATA_WORD(uint32_t address, uint16_t value, uint32_t deviceLine, uint16_t* segmentUsed,
                   uint32_t segmentEnd) {
  INSTRUCTION_RECORD record;
  record.code = IC_DATA;
  record.flags = IF_RAW_WORD;
  record.operand = value;
  record.sourceLine = deviceLine;
  WRITE_ROM_WORD(record, address);
  // Only the part beyond segmentEnd is added: address 103 with segmentEnd 100 adds 3. The end is
  // passed by value, so a caller writing several words has to advance it itself or the same
  // stretch is counted again.
  if (segmentUsed && address > segmentEnd) *segmentUsed = static_cast<uint16_t>(*segmentUsed + (address - segmentEnd));
}

uint32_t SOURCE_LINE_AT(uint32_t address) {
  uint16_t offset = 0;
  const PAGE_IMAGE* image = ImageOfAddress(address, offset);
  if (!image || offset >= image->used) return 0x0FFFFFFF;
  return image->words[offset].sourceLine;
}

// Gives 0 both when image 0 is the last used one and when no image is used.
int LAST_USED_IMAGE() {
  const IMAGES_TYPE& images = PAGE_IMAGES();
  for (int i = static_cast<int>(images.size()) - 1; i >= 0; --i) {
    if (images[i].used != 0) return i;
  }
  return 0;
}

int FIND_PAGE_STUB(int image, uint16_t label) {
  if (image < 0 || image >= static_cast<int>(PAGE_IMAGES().size())) return 0;
  const PAGE_IMAGE& img = PAGE_IMAGES()[image];
  // Stubs are numbered from 1, which leaves 0 free to mean that there is none.
  for (int i = 1; i <= img.stubCount; ++i) {
    if (img.stubs[i].targetLabel == label) return i;
  }
  return 0;
}

// The address must lie on a mapped page, or the label is dropped. Duplicates are not checked; the
// index takes up the new entry at the next lookup.
void ADD_IMAGE_LABEL(uint16_t label, uint32_t address) {
  uint16_t offset = 0;
  PAGE_IMAGE* image = ImageOfAddress(address, offset);
  if (!image) return;
  if (image->labels.empty()) image->labels.assign(1, {0, 0});
  image->labels.emplace_back(label, offset);
}

// imageInPageOut goes in as the image to search first and comes out as a program page, so it must
// not be used as an image index afterwards. Its start value matters only when a walk is needed,
// where it decides between images holding the same label. Status is written only on failure, so
// the caller has to set it to STATUS_NO_ERROR beforehand.
void LABEL_ADDRESS(uint16_t label, int& imageInPageOut, uint16_t& offset, uint8_t& status,
                   std::string& detail) {
  const IMAGES_TYPE& images = PAGE_IMAGES();
  size_t image = 0, position = 0;
  const Found found = PlaceOfLabel(images, label, image, position);
  if (found == Found::Once) {
    imageInPageOut = images[image].page;
    offset = images[image].labels[position].second;
    return;
  }
  // A count of 0 skips the walk and leads straight to the failure result below.
  const int count = found == Found::Nowhere ? 0 : static_cast<int>(images.size());
  int start = imageInPageOut;
  if (start < 0 || start >= count) start = 0;
  for (int n = 0; n < count; ++n) {
    // The walk wraps round: with 8 images and a start of 6 the order is 6, 7, 0, 1 and so on up to
    // 5.
    const PAGE_IMAGE& image = images[(start + n) % count];
    for (size_t i = 1; i < image.labels.size(); ++i) {
      if (image.labels[i].first == label) {
        imageInPageOut = image.page;
        offset = image.labels[i].second;
        return;
      }
    }
  }
  detail = "LABEL MISSING";
  status = kInternalError;
  imageInPageOut = 0;
  offset = 310;
}

LABEL_PLACE LABEL_PROGRAM_ADDRESS(uint16_t label) {
  int page = 0;
  uint16_t offset = 0;
  uint8_t status = STATUS_NO_ERROR;
  std::string detail;
  LABEL_ADDRESS(label, page, offset, status, detail);
  return {uint32_t(page) * 512 + offset, status == STATUS_NO_ERROR};
}

void LABEL_ADDRESS_OR_FAIL(uint16_t label, int& imageInPageOut, uint16_t& offset, uint32_t line) {
  uint8_t status = STATUS_NO_ERROR;
  std::string detail;
  LABEL_ADDRESS(label, imageInPageOut, offset, status, detail);
  if (status == STATUS_NO_ERROR) return;
  std::string name;
  // A label of a function that is never called gives a warning instead of an error. The outputs
  // then keep the fallback of LABEL_ADDRESS, and the caller goes on with it.
  if (UNCALLED_FUNCTION_OF_LABEL(label, name)) {
    CG_REPORT_WARNING(kFunctionNeverCalled, name + " SCR=" + std::to_string(line));
    return;
  }
  throw Ecerror(status, "LABEL SCR=" + std::to_string(line));
}

uint16_t FUNCTION_ENTRY_ADDRESS(uint16_t entryLabel) {
  const IMAGES_TYPE& images = PAGE_IMAGES();
  size_t image = 0, position = 0;
  const Found found = PlaceOfLabel(images, entryLabel, image, position);
  if (found == Found::Once)
    return static_cast<uint16_t>(images[image].page * 512 + images[image].labels[position].second);
  // 0xFFFF stands for a label without a place. A label in several images is taken from the lowest
  // image that has it.
  if (found == Found::Nowhere) return 0xFFFF;
  for (const PAGE_IMAGE& image : PAGE_IMAGES()) {
    for (size_t i = 1; i < image.labels.size(); ++i) {
      if (image.labels[i].first == entryLabel) return static_cast<uint16_t>(image.page * 512 + image.labels[i].second);
    }
  }
  return 0xFFFF;
}

// Gives the label of the jump recorded for this one in an image's addressLabels, or the label
// itself when there is none.
uint16_t ADDRESS_LABEL(uint16_t label) {
  for (const PAGE_IMAGE& image : PAGE_IMAGES()) {
    for (const auto& [entry, jump] : image.addressLabels) {
      if (entry == label) return jump;
    }
  }
  return label;
}

void RESOLVE_LABELS() {
  IMAGES_TYPE& images = PAGE_IMAGES();
  for (int i = 0; i < static_cast<int>(images.size()); ++i) {
    const uint32_t base = static_cast<uint32_t>(images[i].page < 0 ? 0 : images[i].page) * 512;
    // Slots are taken in rising order, which address-byte pairs rely on: the low-byte load reads
    // the offset from the high-byte load after it before that operand is overwritten.
    for (int slot = 0; slot < images[i].used; ++slot) RESOLVE_INSTRUCTION_LABEL(i, slot, base);
  }
}

// Rewrites one word from its label form to a plain instruction. A word is to be resolved once
// only: its flags stay, so a GOTO with IF_LABEL_OPERAND would be taken for unresolved again and
// its address read as a label.
void RESOLVE_INSTRUCTION_LABEL(int imageIndex, int slot, uint32_t base) {
  PAGE_IMAGE& image = PAGE_IMAGES()[imageIndex];
  INSTRUCTION_RECORD& r = image.words[slot];
  if ((r.flags & IF_LABEL_OPERAND) && r.code == IC_GOTO) r.code = IC_GOTO_LABEL;
  switch (r.code) {
    case IC_GOTO_LABEL:
    case IC_GOTO_LABEL_FAR:
    case IC_CALL_LABEL:
    case IC_MOVPHW:
    case IC_MOVPLW:
    case IC_RETLW_LABEL_LOW:
    case IC_RETLW_LABEL_HIGH:
      break;
    default:
      return;
  }
  // A flagged pair of address-byte loads: the high-byte load carries the
  // offset as its operand and the label in its reference word.
  const INSTRUCTION_RECORD* before = r.code == IC_MOVPHW && (r.flags & IF_JUMP_CALL) ? PairedSlot(image, slot, -1) : nullptr;
  // The word found before this one has already been resolved and its operand is now a byte value,
  // but its reference word still holds the label.
  uint16_t label = before ? before->reference : r.operand;
  const uint32_t d = before ? r.operand : 0;
  // A program address used as a value is jumped to through the program
  // counter's low byte later on.
  if (r.code == IC_MOVPHW || r.code == IC_MOVPLW || r.code == IC_RETLW_LABEL_LOW || r.code == IC_RETLW_LABEL_HIGH)
    label = ADDRESS_LABEL(label);
  // Here `page` is an image index to start the search from; after the call it is the label's
  // program page.
  int page = r.code == IC_GOTO_LABEL_FAR ? 0 : imageIndex;
  uint16_t offset = 0;
  LABEL_ADDRESS_OR_FAIL(label, page, offset, r.sourceLine);
  switch (r.code) {
    case IC_GOTO_LABEL:
      r.code = IC_GOTO;
      // A call by jump may select another page and go straight there.
      r.operand = static_cast<uint16_t>(offset + ((r.flags & IF_CALL_BY_JUMP) && page >= 0 ? page * 512u : base));
      break;
    case IC_GOTO_LABEL_FAR: {
      r.code = IC_GOTO;
      r.operand = static_cast<uint16_t>(offset + page * 512);
      // Overwrites a word before the jump with a set or clear of a STATUS bit, so the emitter must
      // have reserved those slots. With four pages, a target on page 2 at offset 10 gives operand
      // 1034, bit 5 cleared and bit 6 set.
      auto setBit = [&](int s, int bit, bool on) {
        if (s < 0) return;
        image.words[s].code = on ? IC_BSF : IC_BCF;
        image.words[s].operand = static_cast<uint16_t>(3 * 8 + bit);
      };
      // The page-select words the emitter laid before the jump: none on a
      // one-page part.
      if (CodegenHooks().page_count > 2) {
        setBit(slot - 2, 5, page & 1);
        setBit(slot - 1, 6, page & 2);
      } else if (CodegenHooks().page_count == 2) {
        setBit(slot - 1, 5, page & 1);
      }
      break;
    }
    case IC_CALL_LABEL: {
      r.code = IC_CALL;
      const INSTRUCTION_RECORD& target = image.words[offset];
      // When the called word is a plain GOTO into the lower half of the same page, the call goes
      // straight to its target. On page 1, a call to offset 300 holding GOTO 600 becomes CALL 600,
      // since 600 is offset 88 of page 1. A jump still in label form is not followed.
      if (page == image.page && offset < image.used && target.code == IC_GOTO && (target.operand % 512) < 256 &&
          target.operand / 512 == static_cast<uint32_t>(image.page))
        r.operand = target.operand;
      else
        r.operand = static_cast<uint16_t>(offset + base);
      // CALL holds eight address bits: the word stays as an assembler makes
      // it, and the program is told where it goes wrong.
      if (r.operand % 512 >= 256) CG_REPORT_WARNING(kCallToUpperHalf, "SCR=" + std::to_string(r.sourceLine));
      break;
    }
    case IC_MOVPHW:
      r.code = IC_MOVLW;
      // The offset is added before the division so that a carry reaches the high byte: page 1,
      // offset 300 and d 250 make 1062, which gives 4 here and 38 in the low byte.
      r.operand = static_cast<uint16_t>((page * 512 + offset + d) / 256);
      break;
    case IC_MOVPLW: {
      uint32_t d = 0;
      if (r.flags & IF_JUMP_CALL) {
        if (const INSTRUCTION_RECORD* pair = PairedSlot(image, slot, +1)) d = pair->operand;
      }
      r.code = IC_MOVLW;
      // The page can be left out, because a multiple of 512 does not change the low byte.
      r.operand = static_cast<uint16_t>((offset + d) % 256);
      break;
    }
    case IC_RETLW_LABEL_LOW:
      r.code = IC_RETLW;
      r.operand = static_cast<uint16_t>(offset % 256);
      break;
    case IC_RETLW_LABEL_HIGH:
      r.code = IC_RETLW;
      r.operand = static_cast<uint16_t>(offset / 256);
      break;
    default:
      break;
  }
}

}  // namespace lusk
