// #import of relocatable COFF objects: loading and declaring, the section
// lists grouped by name, RAM placement (absolute sections where they say,
// the others in free RAM) and the placement of the code sections in the
// free program memory left after the compiler's own code.
#include "output/kx_out_coff_import.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "backend/kx_prc_generated.h"
#include "backend/kx_prc_images.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"
#include "gen/kx_gen_types.h"
#include "output/kx_out_coff_files.h"
#include "output/kx_out_coff_reloc.h"
#include "platform/paths.h"

namespace lusk {

namespace {

using coff::SectionHeader;

// Addresses of the RAM map the placement reads and marks.
constexpr uint32_t kRamMapLast = 2046;
constexpr uint32_t kSharedWindowStart = 0x70, kSharedWindowEnd = 0x7F;

// One collected section: its file and index, name and size.
struct SectionItem {
  size_t file = 0;
  size_t section = 0;
  std::string name;
  uint32_t size = 0;
  uint16_t segment = 0;
};
// Sections of one name, largest first.
using SectionGroup = std::vector<SectionItem>;

struct ImportState {
  std::vector<CoffImportFile> files;
  uint32_t ram_limit = 0;
  std::vector<SectionGroup> code;  // the code groups as placed, for the copy into the image
};

std::optional<ImportState>& Imports() {
  static std::optional<ImportState> state;
  return state;
}

SectionHeader& Header(const SectionItem& item) {
  return Imports()->files[item.file].coff->MutableSection(int64_t(item.section)).header;
}
const std::string& PathOf(const SectionItem& item) { return Imports()->files[item.file].path; }

// A free range of memory (RAM bytes or program words).
struct Gap {
  uint32_t start = 0;
  uint32_t size = 0;
  uint16_t segment = 0;
};

// Free ranges ordered by size, smallest first. Take hands out the gap of
// exactly the size asked, else the front of the smallest larger one, whose
// rest goes back in size order.
class GapList {
 public:
  void Add(const Gap& gap) {
    if (gap.size == 0) return;
    const auto at = std::upper_bound(gaps_.begin(), gaps_.end(), gap.size,
                                     [](uint32_t size, const Gap& g) { return size < g.size; });
    gaps_.insert(at, gap);
  }
  std::optional<Gap> Take(uint32_t size) {
    const auto at = std::lower_bound(gaps_.begin(), gaps_.end(), size,
                                     [](const Gap& g, uint32_t wanted) { return g.size < wanted; });
    if (at == gaps_.end()) return std::nullopt;
    const Gap found = *at;
    gaps_.erase(at);
    Add({found.start + size, found.size - size, found.segment});
    return Gap{found.start, size, found.segment};
  }
  // Takes [start, start + size) out of every gap it touches.
  void Remove(uint32_t start, uint32_t size) {
    std::vector<Gap> kept;
    for (const Gap& g : gaps_) {
      const uint32_t end = g.start + g.size;
      if (start >= end || start + size <= g.start) {
        kept.push_back(g);
        continue;
      }
      if (start > g.start) kept.push_back({g.start, start - g.start, g.segment});
      if (start + size < end) kept.push_back({start + size, end - start - size, g.segment});
    }
    gaps_.clear();
    for (const Gap& g : kept) Add(g);
  }

 private:
  std::vector<Gap> gaps_;
};

bool Used(const RamMap& map, uint32_t a) { return map[a] != 0 || RAM_ALLOCATION().final_map[a] != 0; }

void MarkUsed(RamMap& map, uint32_t start, uint32_t size) {
  for (uint32_t a = start; a < start + size && a <= kRamMapLast; ++a) {
    map[a] = 255;
    RAM_ALLOCATION().final_map[a] = 255;
  }
}

// The runs of free RAM in [first, last].
void AddFreeRuns(const RamMap& map, uint32_t first, uint32_t last, GapList& list) {
  for (uint32_t a = first; a <= last;) {
    if (Used(map, a)) {
      ++a;
      continue;
    }
    const uint32_t start = a;
    while (a <= last && !Used(map, a)) ++a;
    list.Add({start, a - start, 0});
  }
}

void Forget() { Imports().reset(); }

// The highest address + 1 of the part's RAM: sections reaching beyond it
// cannot be placed.
uint32_t RamLimit() {
  RamMap initial{};
  COPY_INITIAL_RAM_MAP(initial);
  for (uint32_t a = kRamMapBytes; a-- > 0;)
    if (initial[a] == 0) return a + 1;
  return 0;
}

// The sections of every file whose flags share a bit with `kind`, carry
// all of `required` and none of `excluded`, grouped by name: the groups
// ordered by the size of their largest section, largest first. Nothing when
// two sections of one name differ in their flags (172, reported).
std::optional<std::vector<SectionGroup>> CollectSections(uint32_t kind, uint32_t required, uint32_t excluded,
                                                         bool ram) {
  ImportState& state = *Imports();
  std::vector<SectionGroup> groups;
  for (size_t f = 0; f < state.files.size(); ++f) {
    const coff::TCoff& file = *state.files[f].coff;
    for (size_t s = 0; s < file.SectionCount(); ++s) {
      const SectionHeader& h = file.Section(int64_t(s)).header;
      if (!(h.s_flags & kind) || (h.s_flags & required) != required || (h.s_flags & excluded)) continue;
      SectionItem item{f, s, SECTION_NAME(file, h.s_name.data()), h.s_size, 0};
      if (ram && uint64_t(h.s_paddr) + h.s_size > state.ram_limit) {
        REPORT_LINKER_DIAGNOSTIC(kLinkerSectionOutOfRange, {item.name, state.files[f].path});
        continue;
      }
      auto group = std::find_if(groups.begin(), groups.end(),
                                [&](const SectionGroup& g) { return g.front().name == item.name; });
      if (group == groups.end()) {
        groups.push_back({item});
        continue;
      }
      for (const SectionItem& other : *group)
        if (Header(other).s_flags != h.s_flags) {
          REPORT_LINKER_DIAGNOSTIC(kLinkerSectionTypeMismatch, {item.name, PathOf(other), state.files[f].path});
          return std::nullopt;
        }
      const auto at =
          std::find_if(group->begin(), group->end(), [&](const SectionItem& i) { return i.size <= item.size; });
      group->insert(at, item);
    }
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const SectionGroup& a, const SectionGroup& b) { return a.front().size > b.front().size; });
  return groups;
}

bool Initialised(const SectionHeader& h) { return (h.s_flags & coff::STYP_DATA) && h.s_scnptr != 0; }

void EmitInitialBytes(const SectionItem& item, uint32_t address, EmitByteFn emit_byte) {
  const coff::tSectionInfo& s = Imports()->files[item.file].coff->Section(int64_t(item.section));
  if (!Initialised(s.header)) return;
  for (size_t i = 0; i < s.data.size(); ++i) emit_byte(uint16_t(address + i), s.data[i]);
}

// Runs a placement step: an unexpected fault is reported as 168 with its
// text.
template <typename Step>
bool Guarded(Step step) {
  if (!Imports()) return false;
  try {
    return step();
  } catch (const std::exception& e) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerUnknownError, {}, e.what());
    return false;
  }
}

bool PlaceRelocatableGroup(const SectionGroup& group, RamMap& map, GapList& general, GapList& window,
                           EmitByteFn emit_byte) {
  const SectionItem& first = group.front();
  bool shared = (Header(first).s_flags & coff::STYP_SHARED) != 0;
  if (shared && !DEVICE_SHARED_70_7F()) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerNoSharedMemory, {first.name, PathOf(first)});
    for (const SectionItem& item : group) Header(item).s_flags &= ~coff::STYP_SHARED;
    shared = false;
  }
  const bool overlay = (Header(first).s_flags & coff::STYP_OVERLAY) != 0;
  uint32_t size = 0;
  for (const SectionItem& item : group) size = overlay ? std::max(size, item.size) : size + item.size;
  const std::optional<Gap> gap = (shared ? window : general).Take(size);
  if (!gap) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerNoMemoryToRelocate, {first.name, PathOf(first)});
    return false;
  }
  // The space leaves both lists: the window lies inside the general RAM.
  (shared ? general : window).Remove(gap->start, gap->size);
  MarkUsed(map, gap->start, gap->size);
  uint32_t address = gap->start;
  for (const SectionItem& item : group) {
    Header(item).s_paddr = Header(item).s_vaddr = address;
    EmitInitialBytes(item, address, emit_byte);
    if (!overlay) address += item.size;
  }
  return true;
}

// Every data name gets its address: its value within its section plus the
// section's address (an absolute section's values are addresses already).
void SetDataAddresses(SetAddressFn set_address) {
  for (CoffImportFile& f : Imports()->files)
    for (const auto& [name, n] : f.names) {
      if (n.code) continue;
      const coff::SymbolRecord& s = f.coff->Symbol(n.symbol);
      const SectionHeader& h = f.coff->Section(s.SectionNumber() - 1).header;
      set_address(n.number, s.Value() + ((h.s_flags & coff::STYP_ABS) ? 0 : h.s_paddr));
    }
}

void DeclareNames(CoffImportFile& file) {
  const coff::TCoff& c = *file.coff;
  for (size_t i = 0; i < c.SymbolCount(); ++i) {
    const coff::SymbolRecord& s = c.Symbol(int64_t(i));
    if (s.kind != coff::kPrimary || s.StorageClass() != coff::C_EXT || s.SectionNumber() <= 0) continue;
    if (size_t(s.SectionNumber()) > c.SectionCount()) throw coff::TCoffError("section number out of range");
    const std::string name = c.SymbolName(s);
    CoffImportName entry{uint32_t(i), 0, (c.Section(s.SectionNumber() - 1).header.s_flags & coff::STYP_TEXT) != 0};
    if (entry.code) {
      entry.number = DECLARE_IMPORTED_FUNCTION(name);
    } else {
      ADD_SYMBOL(ADD_ID(name), kKindVar, TC_BYTE, 0, STATUS_NO_ERROR, 8, Attr(kAttrImport) | Attr(kAttrAl));
      entry.number = SYMBOL_COUNT();
    }
    if (!file.names.emplace(name, entry).second) REPORT_LINKER_DIAGNOSTIC(kLinkerDuplicateIgnored, {name, file.path});
  }
}

// Checks the file's part against the program's; a file without a known
// part is taken as made for the program's.
void CheckDevice(CoffImportFile& file) {
  coff::TCoff& c = *file.coff;
  if (!c.DeviceFound()) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerNoChipId, {file.path, DEVICE_NAME()});
    c.SetProcType(DEVICE_MPLAB_ID());
  } else if (c.OptionalHeader().proc_type != DEVICE_MPLAB_ID()) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerChipMismatch, {c.DeviceName(), file.path, DEVICE_NAME()});
  }
}

bool PlaceCodeGroups() {
  GapList free;
  for (uint16_t n = 1; n <= SEGMENT_COUNT(); ++n) {
    uint32_t first = 0, words = 0;
    if (SEGMENT_FREE_SPACE(n, first, words)) free.Add({first, words, n});
  }
  std::optional<std::vector<SectionGroup>> groups =
      CollectSections(coff::STYP_TEXT | coff::STYP_DATA_ROM, 0, coff::STYP_ABS, false);
  if (!groups) return false;
  for (SectionGroup& group : *groups) {
    uint32_t bytes = 0;
    for (const SectionItem& item : group) bytes += item.size;
    const std::optional<Gap> gap = free.Take((bytes + 1) / 2);
    if (!gap) {
      REPORT_LINKER_DIAGNOSTIC(kLinkerNoMemoryToRelocate, {group.front().name, PathOf(group.front())});
      return false;
    }
    uint32_t word = gap->start;
    for (SectionItem& item : group) {
      coff::tSectionInfo& s = Imports()->files[item.file].coff->MutableSection(int64_t(item.section));
      s.header.s_paddr = s.header.s_vaddr = word;
      for (coff::LineEntry& l : s.lines) l.l_paddr += word;
      item.segment = gap->segment;
      word += (item.size + 1) / 2;
    }
    // The segment's used words count the imported code (ROM used, the free fragments).
    SEGMENT_RECORD& segment = ROM_SEGMENTS().table[gap->segment];
    segment.used = uint16_t(segment.used + gap->size);
  }
  Imports()->code = std::move(*groups);
  return true;
}

}  // namespace

void REPORT_LINKER_DIAGNOSTIC(uint8_t code, const std::vector<std::string>& args, const std::string& reason) {
  if (reason.empty()) return REPORT_FORMATTED_DIAGNOSTIC(code, args);
  // The message with its arguments, then the reason in the same line.
  std::string text = FindErrorRow(code).text;
  size_t next = 0;
  for (const std::string& arg : args) {
    next = text.find("%s", next);
    if (next == std::string::npos) break;
    text.replace(next, 2, arg);
    next += arg.size();
  }
  SET_ERROR_DETAIL(text + "  " + reason);
  REPORT_DIAGNOSTIC(code, kPosFormatted);
}

std::string SECTION_NAME(const coff::TCoff& file, const uint8_t* field) { return file.FieldName(field); }

void IMPORT_COFF_FILE(const std::string& path) {
  if (!Imports()) {
    Imports().emplace();
    Imports()->ram_limit = RamLimit();
  }
  ImportState& state = *Imports();
  CoffImportFile file;
  file.path = path;
  file.coff = std::make_unique<coff::TCoff>();
  try {
    file.coff->LoadFile(plat::ToInternalPath(path));
    CheckDevice(file);
    DeclareNames(file);
  } catch (const coff::TCoffError& e) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerCorruptCoff, {path}, e.what());
    return Forget();
  } catch (const coff::CoffIoError& e) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerCannotOpen, {path}, e.what());
    return Forget();
  } catch (...) {
    Forget();
    throw;
  }
  state.files.push_back(std::move(file));
}

bool PLACE_ABSOLUTE_COFF_DATA(RamMap& map, SetAddressFn, EmitByteFn emit_byte) {
  return Guarded([&] {
    std::vector<std::pair<uint32_t, uint32_t>> used;  // start, end (exclusive), in address order
    for (uint32_t a = 0; a <= kRamMapLast;) {
      if (!Used(map, a)) {
        ++a;
        continue;
      }
      const uint32_t start = a;
      while (a <= kRamMapLast && Used(map, a)) ++a;
      used.emplace_back(start, a);
    }
    const std::optional<std::vector<SectionGroup>> groups =
        CollectSections(coff::STYP_DATA | coff::STYP_BSS, coff::STYP_ABS, 0, true);
    if (!groups) return false;
    for (const SectionGroup& group : *groups)
      for (const SectionItem& item : group) {
        const uint32_t start = Header(item).s_paddr, end = start + item.size;
        const auto next = std::lower_bound(used.begin(), used.end(), std::make_pair(start, 0u));
        const bool inside_previous = next != used.begin() && std::prev(next)->second > start;
        if (inside_previous || (next != used.end() && next->first < end)) {
          REPORT_LINKER_DIAGNOSTIC(kLinkerSectionOverlaps, {item.name, PathOf(item)});
          return false;
        }
        used.insert(next, {start, end});
        MarkUsed(map, start, item.size);
        EmitInitialBytes(item, start, emit_byte);
      }
    return true;
  });
}

bool PLACE_RELOCATABLE_COFF_DATA(RamMap& map, SetAddressFn set_address, EmitByteFn emit_byte) {
  return Guarded([&] {
    GapList general, window;
    AddFreeRuns(map, 0, kRamMapLast, general);
    AddFreeRuns(map, kSharedWindowStart, kSharedWindowEnd, window);
    const std::optional<std::vector<SectionGroup>> groups =
        CollectSections(coff::STYP_DATA | coff::STYP_BSS, 0, coff::STYP_ABS, true);
    if (!groups) return false;
    for (const SectionGroup& group : *groups)
      if (!PlaceRelocatableGroup(group, map, general, window, emit_byte)) return false;
    SetDataAddresses(set_address);
    return true;
  });
}

bool PLACE_IMPORTED_CODE() {
  return Guarded([] {
    if (!PlaceCodeGroups() || !RELOCATE_COFF_IMPORTS(Imports()->files)) return false;
    for (CoffImportFile& f : Imports()->files)
      for (const auto& [name, n] : f.names)
        if (n.code) ADD_IMAGE_LABEL(n.number, f.coff->Symbol(n.symbol).Value());
    for (CoffImportFile& f : Imports()->files) {
      const std::string suffix = "_" + plat::NameOf(f.path);
      for (size_t s = 0; s < f.coff->SectionCount(); ++s) {
        coff::tSectionInfo& section = f.coff->MutableSection(int64_t(s));
        f.coff->SetName(section.header.s_name.data(), SECTION_NAME(*f.coff, section.header.s_name.data()) + suffix);
      }
    }
    return true;
  });
}

bool LOAD_IMPORTED_CODE() {
  return Guarded([] {
    for (const SectionGroup& group : Imports()->code)
      for (const SectionItem& item : group) {
        const coff::tSectionInfo& s = Imports()->files[item.file].coff->Section(int64_t(item.section));
        for (size_t j = 0; j + 1 < s.data.size(); j += 2)
          PUT_DATA_WORD(s.header.s_paddr + uint32_t(j / 2), uint16_t(s.data[j] | s.data[j + 1] << 8), 0);
      }
    return true;
  });
}

size_t COFF_IMPORT_COUNT() { return Imports() ? Imports()->files.size() : 0; }

const coff::TCoff& COFF_IMPORT_FILE(size_t index) {
  if (index >= COFF_IMPORT_COUNT()) throw Ecerror(kLinkerUnknownError, "Out of bound access to CoffFile array");
  return *Imports()->files[index].coff;
}

void FREE_COFF_IMPORTS() { Forget(); }

}  // namespace lusk
