/*
 * Describes the records of a COFF debug file as plain structs. Each Decode takes a pointer to the
 * start of one encoded record and picks its fields at fixed offsets through GetU16 and GetU32. No
 * length is passed, so the caller must make sure that the whole record is there. SymbolRecord
 * instead keeps its 18 bytes raw and decodes on access, because the same bytes mean different
 * things in a primary and an auxiliary entry.
 */
#pragma once
// Records of the COFF debug file (the PIC tool chains' "version 1" layout
// with this compiler's extension block). All numbers are little-endian and
// no field is aligned, so records are decoded from bytes, never overlaid.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace coff {

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened before the shift: as a plain int, a top byte of 0x80 or more would run
// into the sign bit. Bytes 78 56 34 12 give 0x12345678.
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint16_t kMagicV1 = 0x1234;
constexpr uint16_t kMagicV1Alt = 0x1236;
constexpr uint16_t kOptMagic = 0x1B78;
constexpr uint16_t kExtMagic = 0x9179;

// Lengths in the file, not sizeof: the fields of LineEntry take 4+2+4+2+4 = 16 bytes, but
// alignment usually pads the struct to 20. Step through tables with these constants.
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kOptHeaderSize = 16;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSymbolSize = 18;
constexpr size_t kLineSize = 16;
constexpr size_t kRelocSize = 12;
constexpr size_t kExtHeaderSize = 26;
constexpr size_t kListLineSize = 8;
constexpr size_t kFnInfoSize = 9;
constexpr size_t kSymbolDumpRecordSize = 61;

struct FileHeader {
  uint16_t f_magic = 0;
  uint16_t f_nscns = 0;
  uint32_t f_timdat = 0;
  uint32_t f_symptr = 0;
  uint32_t f_nsyms = 0;
  uint16_t f_opthdr = 0;
  uint16_t f_flags = 0;
  void Decode(const uint8_t* p) {
    f_magic = GetU16(p); f_nscns = GetU16(p + 2); f_timdat = GetU32(p + 4);
    f_symptr = GetU32(p + 8); f_nsyms = GetU32(p + 12); f_opthdr = GetU16(p + 16);
    f_flags = GetU16(p + 18);
  }
};

struct OptHeader {
  uint16_t magic = 0;
  uint16_t vstamp = 0;
  uint32_t proc_type = 0;
  uint32_t rom_width_bits = 0;
  uint32_t ram_width_bits = 0;
  void Decode(const uint8_t* p) {
    magic = GetU16(p); vstamp = GetU16(p + 2); proc_type = GetU32(p + 4);
    rom_width_bits = GetU32(p + 8); ram_width_bits = GetU32(p + 12);
  }
};

// Section flag bits.
constexpr uint32_t STYP_TEXT = 0x0020;
// These flags are single bits and can be combined, so test them with & and not for equality:
// 0x4020 is STYP_OVERLAY with STYP_TEXT.
constexpr uint32_t STYP_DATA = 0x0040;
constexpr uint32_t STYP_BSS = 0x0080;
constexpr uint32_t STYP_DATA_ROM = 0x0100;
constexpr uint32_t STYP_ABS = 0x1000;
constexpr uint32_t STYP_SHARED = 0x2000;
constexpr uint32_t STYP_OVERLAY = 0x4000;

struct SectionHeader {
  // A name of eight characters fills the field and leaves no terminating zero, so it must be read
  // with a limit of 8.
  std::array<uint8_t, 8> s_name{};
  uint32_t s_paddr = 0, s_vaddr = 0, s_size = 0, s_scnptr = 0, s_relptr = 0, s_lnnoptr = 0;
  uint16_t s_nreloc = 0, s_nlnno = 0;
  uint32_t s_flags = 0;
  void Decode(const uint8_t* p) {
    std::memcpy(s_name.data(), p, 8);
    s_paddr = GetU32(p + 8); s_vaddr = GetU32(p + 12); s_size = GetU32(p + 16);
    s_scnptr = GetU32(p + 20); s_relptr = GetU32(p + 24); s_lnnoptr = GetU32(p + 28);
    s_nreloc = GetU16(p + 32); s_nlnno = GetU16(p + 34); s_flags = GetU32(p + 36);
  }
};

struct LineEntry {
  uint32_t l_srcndx = 0;
  uint16_t l_lnno = 0;
  uint32_t l_paddr = 0;
  uint16_t l_flags = 0;
  uint32_t l_fcnndx = 0;
  void Decode(const uint8_t* p) {
    l_srcndx = GetU32(p); l_lnno = GetU16(p + 4); l_paddr = GetU32(p + 6);
    l_flags = GetU16(p + 10); l_fcnndx = GetU32(p + 12);
  }
};

struct RelocEntry {
  uint32_t r_vaddr = 0;
  uint32_t r_symndx = 0;
  int16_t r_offset = 0;
  uint16_t r_type = 0;
  void Decode(const uint8_t* p) {
    // The cast brings back the sign: 0xFFFE becomes -2.
    r_vaddr = GetU32(p); r_symndx = GetU32(p + 4); r_offset = int16_t(GetU16(p + 8));
    r_type = GetU16(p + 10);
  }
};

// Storage classes.
constexpr uint8_t C_NULL = 0, C_EXT = 2, C_STAT = 3, C_LABEL = 6, C_MOS = 8, C_STRTAG = 10,
                  C_MOU = 11, C_UNTAG = 12, C_ENTAG = 15, C_MOE = 16, C_FIELD = 18,
                  C_BLOCK = 100, C_FCN = 101, C_EOS = 102, C_FILE = 103, C_EOF = 107,
                  C_LIST = 108, C_SECTION = 109, C_DEFINE = 201;

// Kinds given to symbol-table entries by the reader.
enum AuxKind : uint8_t {
  kPrimary = 0,
  kAuxFile = 1,
  kAuxSection = 2,
  kAuxTag = 3,
  kAuxEos = 4,
  kAuxFunction = 5,
  kAuxArray = 6,
  kAuxEobf = 7,
  kAuxBobf = 8,
  kAuxVar = 9,
  kAuxField = 10,
  kAuxFixedPt = 11,
  kAuxError = 255,
};

// One symbol-table entry as read, with the kind the reader gave it.
struct SymbolRecord {
  uint8_t kind = kPrimary;
  std::array<uint8_t, kSymbolSize> raw{};

  const uint8_t* NameField() const { return raw.data(); }
  uint32_t Value() const { return GetU32(&raw[8]); }
  // Signed because COFF gives symbols without a real section zero or negative numbers: 0xFFFF
  // reads as -1, an absolute symbol.
  int16_t SectionNumber() const { return int16_t(GetU16(&raw[12])); }
  uint16_t Type() const { return GetU16(&raw[14]); }
  uint8_t StorageClass() const { return raw[16]; }
  // That many auxiliary entries of the same size follow a primary entry, and they count as symbol
  // indexes too.
  uint8_t NumAux() const { return raw[17]; }
  // Fields of an auxiliary entry, by byte offset.
  uint16_t AuxU16(size_t offset) const { return GetU16(&raw[offset]); }
  // The offset is not checked; with 18 bytes in the entry it may be at most 14 here and 16 in
  // AuxU16.
  uint32_t AuxU32(size_t offset) const { return GetU32(&raw[offset]); }
};

// Type word helpers: base type in bits 0-3, derived-type slots of 2 bits
// from bit 4 on (1 pointer, 2 function, 3 array).
inline unsigned BaseType(uint16_t type) { return type & 0xF; }
// Slot 0 is the outermost derivation, and a 16-bit word has slots 0 to 5. For type 0x0064, slot 0
// is 2 and slot 1 is 1: a function returning a pointer to base type 4.
inline unsigned DerivedSlot(uint16_t type, int slot) { return (type >> (4 + 2 * slot)) & 3; }

struct ExtHeader {
  uint16_t f_magic = 0;
  uint32_t f_offslstfile = 0;
  uint32_t f_lstlnnoptr = 0;
  uint32_t f_nlstlnno = 0;
  uint32_t f_fninfoptr = 0;
  uint32_t f_nfninfo = 0;
  uint32_t f_flags = 0;
  void Decode(const uint8_t* p) {
    f_magic = GetU16(p); f_offslstfile = GetU32(p + 2); f_lstlnnoptr = GetU32(p + 6);
    f_nlstlnno = GetU32(p + 10); f_fninfoptr = GetU32(p + 14); f_nfninfo = GetU32(p + 18);
    f_flags = GetU32(p + 22);
  }
};

struct ListLineEntry {
  uint32_t l_lstlnno = 0;
  uint32_t l_paddr = 0;
};

// Function-information kinds.
constexpr uint8_t F_PLAIN = 0, F_INLINEDIN = 1, F_GOTOFROM = 2, F_ISR = 3;

struct FnInfoEntry {
  uint32_t f_symndx = 0;
  uint8_t f_type = 0;
  uint32_t f_parentfn = 0;
};

}  // namespace coff
