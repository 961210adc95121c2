// Relocation of imported COFF objects: symbol values, external names and
// the relocation entries of the three instruction-set families.
#include "output/kx_out_coff_reloc.h"

#include <algorithm>
#include <optional>

#include "frontend/kx_read_diag.h"
#include "kx_chipr.h"

namespace lusk {

namespace {

using coff::GetU16;
using coff::PutU16;

bool Bit(int64_t v, int n) { return (v >> n) & 1; }

// The words of one entry: W at the entry's offset, W2 after it.
class Words {
 public:
  Words(std::vector<uint8_t>& data, uint32_t offset) : data_(data), offset_(offset) {}
  // The sum is made in 64 bits, so an offset near the top of the uint32_t range cannot wrap and
  // seem to fit. With 12 bytes of data, offset 10 fits one word but not two.
  bool Fits(int count) const { return uint64_t(offset_) + 2u * unsigned(count) <= data_.size(); }
  // Or keeps the opcode bits already in the word. The operand field must still be zero in the
  // object, since old bits would mix with the new value.
  void Or(uint32_t x) { Set(0, uint16_t(GetU16(&data_[offset_]) | x)); }
  // The index is not checked here: Fits must have passed for index + 1 words before the call.
  void Set(int index, uint32_t x) { PutU16(&data_[offset_ + 2 * unsigned(index)], uint16_t(x)); }
  void SetBit(int bit, bool on) {
    const uint16_t word = GetU16(&data_[offset_]);
    Set(0, on ? word | (1u << bit) : word & ~(1u << bit));
  }

 private:
  std::vector<uint8_t>& data_;
  uint32_t offset_;
};

// One bit-set or bit-clear word of a bank or page select: `set` when bit
// `bit` of the value is on, else `clear`.
struct SelectWord {
  int bit;
  uint16_t set, clear;
};

// Bank and page selects write one word per bank or page bit the part has
// (`count` banks or pages): the assembler reserves no more than that.
RelocationResult WriteSelects(Words& w, uint32_t count, int64_t v, SelectWord first, SelectWord second) {
  // One bank or page needs no select word, two need one, three or more get two.
  const int words = count > 2 ? 2 : count > 1 ? 1 : 0;
  // The test comes before the first write, so a pair that fits only by half leaves the data
  // untouched.
  if (!w.Fits(words)) return RelocationResult::kOutsideData;
  // Whole instructions are written here, not merged. For a 14-bit bank select with v = 0x120, bit
  // 7 is off and bit 8 is on, giving 0x1283 and then 0x1703.
  if (words >= 1) w.Set(0, Bit(v, first.bit) ? first.set : first.clear);
  if (words >= 2) w.Set(1, Bit(v, second.bit) ? second.set : second.clear);
  return RelocationResult::kApplied;
}

RelocationResult Apply12Bit(const RelocationDevice& d, uint16_t type, int64_t v, Words& w) {
  switch (type) {
    case 1:  // CALL reaches the lower half of a page only
      // The CALL field has 8 bits and the hardware clears address bit 8. So 0x1F0 is refused,
      // while 0x2F0 passes and leaves 0xF0 in the field.
      if (Bit(v, 8)) return RelocationResult::kOutOfRange;
      [[fallthrough]];
    case 4: w.Or(uint32_t(v) & 0xFF); break;
    // A 9-bit address within a 512-word page: 0x345 leaves 0x145. Bits 9 and 10 are the ones that
    // types 7 and 24 turn into page selects.
    case 2: w.Or(uint32_t(v) & 0x1FF); break;
    case 3: w.Or(uint32_t(v >> 8) & 0xFF); break;
    case 6:
    case 9:  // BSF/BCF FSR,5 and FSR,6
      return WriteSelects(w, d.banks, v, {5, 0x5A4, 0x4A4}, {6, 0x5C4, 0x4C4});
    case 7:
    case 24:  // BSF/BCF STATUS,5 and STATUS,6
      return WriteSelects(w, d.pages, v, {9, 0x5A3, 0x4A3}, {10, 0x5C3, 0x4C3});
    case 8: w.Or(uint32_t(v) & 0xFFFF); break;
    case 10: w.Or(uint32_t(v) & 0x1F); break;
    case 11: w.Or(uint32_t(v) & 0x7); break;
    default: return RelocationResult::kUnsupported;
  }
  return RelocationResult::kApplied;
}

RelocationResult Apply14Bit(const RelocationDevice& d, uint16_t type, int64_t v, Words& w) {
  switch (type) {
    case 1:
    // CALL and GOTO carry 11 bits, the address within a 2048-word page: 0x1234 leaves 0x234. Bits
    // 11 and 12 must reach PCLATH through separate instructions.
    case 2: w.Or(uint32_t(v) & 0x7FF); break;
    case 3: w.Or(uint32_t(v >> 8) & 0xFF); break;
    case 4: w.Or(uint32_t(v) & 0xFF); break;
    case 6:  // BSF/BCF STATUS,RP0 and STATUS,RP1
      return WriteSelects(w, d.banks, v, {7, 0x1683, 0x1283}, {8, 0x1703, 0x1303});
    case 7:
    case 23:  // MOVLW high byte, MOVWF PCLATH
      if (!w.Fits(2)) return RelocationResult::kOutsideData;
      // Both words are replaced whole, so what the object held there does not matter: v = 0x1234
      // gives 0x3012 and 0x008A.
      w.Set(0, 0x3000 | (uint32_t(v >> 8) & 0xFF));
      w.Set(1, 0x008A);
      return RelocationResult::kApplied;
    case 8: w.Or(uint32_t(v) & 0xFFFF); break;
    // BSF or BCF STATUS,IRP: address bit 8 chooses the pair of banks that indirect access reaches.
    case 9: w.Set(0, Bit(v, 8) ? 0x1783 : 0x1383); break;
    case 10: w.Or(uint32_t(v) & 0x7F); break;
    case 24:  // BSF/BCF PCLATH,3 and PCLATH,4
      return WriteSelects(w, d.pages, v, {11, 0x158A, 0x118A}, {12, 0x160A, 0x120A});
    default: return RelocationResult::kUnsupported;
  }
  return RelocationResult::kApplied;
}

// A relative branch of the PIC18: the distance d in words into a field of
// `bits`, d within [-limit, limit - 2] bytes.
RelocationResult Branch(int64_t d, int64_t low, int64_t high, int bits, Words& w) {
  // The limits are in bytes and are tested while d is still signed; after the wrap below, a
  // backward branch would look like a large forward one.
  if (d > high || d < low) return RelocationResult::kOutOfRange;
  // Two's complement over bits + 1, because d still counts bytes. With 8 bits, d = -4 becomes 508,
  // and halving it gives 0xFE, which is -2 words. The added amount is even, so the odd test that
  // follows still holds.
  if (d < 0) d += int64_t(1) << (bits + 1);
  if (d & 1) return RelocationResult::kNotWordAligned;
  w.Or(uint32_t(d >> 1) & ((1u << bits) - 1));
  return RelocationResult::kApplied;
}

RelocationResult ApplyPic18(uint16_t type, int64_t v, int64_t address, int64_t size, int16_t offset, Words& w,
                            std::string& register_name) {
  const uint32_t u = uint32_t(v);
  // z is built from the section's size and does not use the symbol. top is the last byte of a
  // block of that size starting at v: v = 0x200 with size 0x40 gives 0x23F.
  const uint32_t z = uint32_t(size + offset), top = uint32_t(v + size - 1);
  switch (type) {
    case 1:
    case 2:
      // CALL and GOTO hold a word address split over two instruction words: this case gives the
      // low 8 bits, type 14 the 12 above them. For v = 0x12346 the word address is 0x91A3, so 0xA3
      // goes here and 0x091 there.
      if (v & 1) return RelocationResult::kNotWordAligned;
      w.Or((u >> 1) & 0xFF);
      break;
    case 3:
    case 6:
    case 9:
    case 13: w.Or((u >> 8) & 0xFF); break;
    case 4:
    case 10:
    case 18: w.Or(u & 0xFF); break;
    case 8: w.Or(u & 0xFFFF); break;
    case 14: w.Or(((u >> 1) >> 8) & 0xFFF); break;
    case 15: w.Or(u & 0xFFF); break;
    case 16: {
      // The processor does not allow these registers as a MOVFF destination. The name goes back
      // through register_name for the caller's message.
      static const std::pair<uint32_t, const char*> kForbidden[] = {
          {0xFFF, "TOSU"}, {0xFFE, "TOSH"}, {0xFFD, "TOSL"}, {0xFF9, "PCL"}};
      for (const auto& [reg, name] : kForbidden)
        if (u == reg) {
          register_name = name;
          return RelocationResult::kBadMovffTarget;
        }
      w.Or(u & 0xFFF);
      break;
    }
    case 17: w.Or((u >> 8) & 0xF); break;
    // PIC18 branches count from the next instruction, hence the 2 bytes taken off. A branch at
    // 0x100 to 0x110 has d = 14 and stores 7.
    case 19: return Branch(v - address - 2, -2048, 2047, 11, w);
    case 20: return Branch(v - address - 2, -256, 254, 8, w);
    case 21: w.Or((u >> 16) & 0xFF); break;
    // This is written in both directions, so a bit already set in the object is cleared when v is
    // below 256.
    case 22: w.SetBit(8, v >= 256); break;
    case 25: w.Or(z & 0xFF); break;
    case 26: w.Or((z >> 8) & 0xFF); break;
    case 27: w.Or((z >> 16) & 0xFF); break;
    case 28:
    case 32: w.Or(top & 0xFF); break;
    case 29: w.Or((top >> 8) & 0xFF); break;
    case 30: w.Or((top >> 16) & 0xFF); break;
    case 31: w.Or((top >> 8) & 0xF); break;
    default: return RelocationResult::kUnsupported;
  }
  return RelocationResult::kApplied;
}

}  // namespace

uint32_t PROGRAM_PAGE_COUNT(uint8_t family, uint32_t program_words) {
  uint32_t page = 0, most = 0;
  switch (family) {
    case kx::kFamily12Bit: page = 512, most = 8; break;
    case kx::kFamily14Bit: page = 2048, most = 4; break;
    case kx::kFamilyPic18: page = 32768, most = 9; break;
    default: return 0;
  }
  // Without this, a part with zero program words would round to zero pages.
  if (program_words < page - 1) return 1;
  // Rounds a partly filled page up, then caps the count: 4096 words on a 14-bit part give 2 pages.
  return std::min((program_words + page - 1) / page, most);
}

// The part described is the one the object was made for, taken from its own device record. An
// unknown family gets zero pages and is turned down later by APPLY_RELOCATION.
RelocationDevice RELOCATION_DEVICE(const coff::TCoff& file) {
  kx::TChipRecord record;
  const std::vector<uint8_t>& bytes = file.DeviceRecord();
  // The shorter of the two lengths is copied, so a device record of another size cannot run past
  // either buffer.
  std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), record.bytes.size()), record.bytes.begin());
  RelocationDevice d;
  d.family = record.FamilyCode();
  d.pages = PROGRAM_PAGE_COUNT(d.family, record.ProgramWords());
  // Banks of 32 bytes (12-bit) or 128 bytes (14-bit) up to the highest RAM byte.
  const uint32_t bank = d.family == kx::kFamily14Bit ? 128 : 32;
  uint32_t highest = 0;
  for (uint32_t a = 0; a < kx::chip::kRamMapSize; ++a)
    if (record.U8(kx::chip::kRamMap + a) == 0) highest = a;
  // Banks are numbered from zero, hence the 1 added. On a 14-bit part with its highest RAM byte at
  // 0x17F, 383 / 128 + 1 gives 3 banks. The PIC18 rules do not read this count.
  d.banks = highest / bank + 1;
  return d;
}

// entry.r_vaddr is an offset from the start of the section's data. It becomes a full address only
// for the PIC18 rules, whose relative branches need to know where they stand.
RelocationResult APPLY_RELOCATION(const RelocationDevice& device, const coff::RelocEntry& entry, int64_t v,
                                  uint32_t section_address, uint32_t section_size, std::vector<uint8_t>& data,
                                  std::string& register_name) {
  Words w(data, entry.r_vaddr);
  // This covers the first word for each family, so cases that patch one word do no check of their
  // own; those writing two test again.
  if (!w.Fits(1)) return RelocationResult::kOutsideData;
  switch (device.family) {
    case kx::kFamily12Bit: return Apply12Bit(device, entry.r_type, v, w);
    case kx::kFamily14Bit: return Apply14Bit(device, entry.r_type, v, w);
    case kx::kFamilyPic18:
      return ApplyPic18(entry.r_type, v, int64_t(section_address) + entry.r_vaddr, section_size, entry.r_offset, w,
                        register_name);
    default: return RelocationResult::kUnknownFamily;
  }
}

namespace {

// Auxiliary records take up slots in the symbol table too, so an index within the table may still
// not name a symbol.
bool IsPrimary(const coff::TCoff& c, uint32_t index) {
  return index < c.SymbolCount() && c.Symbol(index).kind == coff::kPrimary;
}

// Symbol values of sections that moved grow by the section's address.
bool MoveSymbols(CoffImportFile& f) {
  // The sections must have their final s_paddr by now. Running this twice on a file would add the
  // address twice.
  coff::TCoff& c = *f.coff;
  for (size_t i = 0; i < c.SymbolCount(); ++i) {
    coff::SymbolRecord& s = c.MutableSymbol(int64_t(i));
    const uint8_t storage = s.StorageClass();
    if (s.kind != coff::kPrimary || s.SectionNumber() <= 0) continue;
    if (storage != coff::C_EXT && storage != coff::C_STAT && storage != coff::C_LABEL) continue;
    // COFF section numbers start at 1, so a number equal to the count is still valid and the
    // lookup below subtracts 1.
    if (size_t(s.SectionNumber()) > c.SectionCount()) {
      REPORT_LINKER_DIAGNOSTIC(kLinkerCorruptCoff, {f.path}, "symbol " + std::to_string(i) + ": no such section");
      return false;
    }
    const coff::SectionHeader& h = c.Section(s.SectionNumber() - 1).header;
    // Absolute sections hold final addresses already. In others, a value of 0x10 in a section
    // placed at 0x200 becomes 0x210. The value field sits at byte 8 of the raw record, after the
    // name.
    if (!(h.s_flags & coff::STYP_ABS)) coff::PutU32(&s.raw[8], s.Value() + h.s_paddr);
  }
  return true;
}

// The first definition of an external name in the other files.
std::optional<uint32_t> FindDefinition(const std::vector<CoffImportFile>& files, size_t except, const std::string& name,
                                       uint16_t type) {
  // Files are searched in import order and the first match wins. The value returned is final only
  // because MoveSymbols has already gone over all the files.
  for (size_t j = 0; j < files.size(); ++j) {
    if (j == except) continue;
    const coff::TCoff& c = *files[j].coff;
    for (size_t i = 0; i < c.SymbolCount(); ++i) {
      const coff::SymbolRecord& s = c.Symbol(int64_t(i));
      // Statics are private to their file and do not count. The type must agree as well as the
      // name, so a name defined with another type stays unresolved.
      if (s.kind == coff::kPrimary && s.SectionNumber() > 0 && s.StorageClass() != coff::C_STAT && s.Type() == type &&
          c.SymbolName(s) == name)
        return s.Value();
    }
  }
  return std::nullopt;
}

bool ResolveExternals(std::vector<CoffImportFile>& files) {
  bool resolved = true;
  for (size_t f = 0; f < files.size(); ++f) {
    coff::TCoff& c = *files[f].coff;
    for (size_t i = 0; i < c.SymbolCount(); ++i) {
      coff::SymbolRecord& s = c.MutableSymbol(int64_t(i));
      // Section number 0 with external storage marks a name that the file uses but does not
      // define.
      if (s.kind != coff::kPrimary || s.SectionNumber() != 0 || s.StorageClass() != coff::C_EXT) continue;
      const std::string name = c.SymbolName(s);
      if (const std::optional<uint32_t> value = FindDefinition(files, f, name, s.Type())) {
        // The address goes into the using file's own symbol, so its relocation entries read it
        // like a local one. The section number stays 0, so this copy is not taken for a definition
        // by another file.
        coff::PutU32(&s.raw[8], *value);
      } else {
        REPORT_LINKER_DIAGNOSTIC(kLinkerUnresolvedSymbol, {name, files[f].path});
        // The loop goes on after a miss, so one run reports all the unresolved names.
        resolved = false;
      }
    }
  }
  return resolved;
}

// Applies one entry, reporting what stops it; false when the step fails.
bool ApplyEntry(CoffImportFile& f, const RelocationDevice& device, coff::tSectionInfo& section,
                const coff::RelocEntry& r) {
  const coff::TCoff& c = *f.coff;
  if (!IsPrimary(c, r.r_symndx)) {
    REPORT_LINKER_DIAGNOSTIC(kLinkerCorruptCoff, {f.path}, "relocation names symbol " + std::to_string(r.r_symndx));
    return false;
  }
  const coff::SymbolRecord& symbol = c.Symbol(r.r_symndx);
  // Signed 64-bit arithmetic keeps a negative offset from wrapping: value 0x20 with offset -4
  // gives 0x1C, and value 0 with offset -1 stays -1 for the range tests.
  const int64_t v = int64_t(symbol.Value()) + r.r_offset;
  std::string register_name;
  switch (APPLY_RELOCATION(device, r, v, section.header.s_paddr, section.header.s_size, section.data, register_name)) {
    case RelocationResult::kApplied: return true;
    // An unknown type is reported but does not stop the step: its word stays as it was and the
    // remaining entries are still applied.
    case RelocationResult::kUnsupported: REPORT_LINKER_DIAGNOSTIC(kLinkerUnsupportedRelocation, {f.path}); return true;
    case RelocationResult::kNotWordAligned:
      REPORT_LINKER_DIAGNOSTIC(kLinkerNotWordAligned, {f.path, c.SymbolName(symbol)});
      return false;
    case RelocationResult::kOutOfRange:
      REPORT_LINKER_DIAGNOSTIC(kLinkerBranchOutOfRange, {f.path, c.SymbolName(symbol)});
      return false;
    case RelocationResult::kBadMovffTarget:
      REPORT_LINKER_DIAGNOSTIC(kLinkerBadMovffTarget, {f.path, register_name});
      return false;
    case RelocationResult::kOutsideData:
      REPORT_LINKER_DIAGNOSTIC(kLinkerCorruptCoff, {f.path},
                               "relocation at " + std::to_string(r.r_vaddr) + " lies outside its section");
      return false;
    case RelocationResult::kUnknownFamily:
      REPORT_LINKER_DIAGNOSTIC(kLinkerUnknownError, {}, "no relocation rules for the part of " + f.path);
      return false;
  }
  return false;
}

bool ApplyEntries(CoffImportFile& f) {
  const RelocationDevice device = RELOCATION_DEVICE(*f.coff);
  for (size_t s = 0; s < f.coff->SectionCount(); ++s) {
    coff::tSectionInfo& section = f.coff->MutableSection(int64_t(s));
    if (section.header.s_relptr == 0 || section.relocs.empty()) continue;
    for (const coff::RelocEntry& r : section.relocs)
      if (!ApplyEntry(f, device, section, r)) return false;
    // The section now counts as fixed in place. MoveSymbols tests this same flag, so it must have
    // finished with all the files before the flag is set here.
    section.header.s_flags |= coff::STYP_ABS;
    // Most entries are merged into their word with Or, so applying them again could corrupt the
    // code; dropping them rules that out.
    section.relocs.clear();
    section.header.s_relptr = 0;
    section.header.s_nreloc = 0;
  }
  return true;
}

}  // namespace

// The order of the three passes matters. All symbols move first, because an external may take its
// value from any other file; externals are then filled in, because entries read their target from
// the file's own symbol table. A failure ends the work at once and leaves earlier changes in the
// loaded files.
bool RELOCATE_COFF_IMPORTS(std::vector<CoffImportFile>& files) {
  for (CoffImportFile& f : files)
    if (!MoveSymbols(f)) return false;
  if (!ResolveExternals(files)) return false;
  for (CoffImportFile& f : files)
    if (!ApplyEntries(f)) return false;
  return true;
}

}  // namespace lusk
