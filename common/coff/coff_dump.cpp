/*
 * Turns the bytes of a COFF file into tables of strings, symbols and sections plus an optional
 * extension block, and prints them as text. LoadFile empties the old tables and enters the base
 * loader, which calls back into the ReadHeaders override here. The order there matters: symbol
 * names are resolved through the strings, and the setting symbols create the extension block and
 * give the offset from which it is read last. The tables hold copies, because the base class drops
 * the file bytes once loading is done. A bad range in the file ends the load with TCoffError,
 * whereas a bad string offset only yields a substitute text and raises a counter.
 */
#include "coff_dump.h"

#include <algorithm>
#include <cstdio>

namespace coff {

namespace {

// Largest zero-filled section the reader makes for a section without raw
// data in the file: far above any PIC memory, far below a lying header.
constexpr uint32_t kMaxZeroFilledSection = 0x1000000;

// Subtracts instead of adding, so that a huge size cannot wrap around. In a 100-byte file, offset
// 90 with size 20 fails because only 10 bytes remain. Offset 100 with size 0 passes, so an empty
// table may sit at the very end.
bool Fits(const std::vector<uint8_t>& file, uint64_t offset, uint64_t size) {
  return offset <= file.size() && size <= file.size() - offset;
}

// A name that fills all 8 bytes has no terminating zero, so the length is counted with a limit
// instead of relying on one.
std::string InlineName(const uint8_t* field) {
  size_t n = 0;
  while (n < 8 && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// One printed value of an auxiliary entry; offset counts bytes from the start of that entry.
struct AuxField {
  const char* name;
  uint8_t offset;
  uint8_t width;  // 2 or 4 bytes
};

// Ties a kind assigned by AuxKindFor to the label and fields that DumpSymbol prints for it.
struct AuxLayout {
  uint8_t kind;
  const char* label;
  std::vector<AuxField> fields;
};

// Built on the first call and shared afterwards. A new auxiliary kind needs a row here, or
// DumpSymbol prints it as an error entry.
const std::vector<AuxLayout>& AuxLayouts() {
  static const std::vector<AuxLayout> layouts = {
      {kAuxFile, "Aux File: ", {{"x_offset", 0, 4}, {"x_incline", 4, 4}}},
      {kAuxSection, "Aux Scn: ", {{"x_scnlen", 0, 4}, {"x_nreloc", 4, 2}, {"x_nlineno", 6, 2}}},
      {kAuxTag, "Aux Tag: ", {{"x_size", 6, 2}, {"x_endndx", 12, 4}}},
      {kAuxEos, "Aux Eos: ", {{"x_tagndx", 0, 4}, {"x_size", 6, 2}}},
      {kAuxFunction, "Aux Fcn: ",
       {{"x_tagndx", 0, 4}, {"x_size", 4, 4}, {"x_lnnoptr", 8, 4}, {"x_endnds", 12, 4}}},
      {kAuxArray, "Aux Arr: ",
       {{"x_tagndx", 0, 4}, {"x_lnno", 4, 2}, {"x_size", 6, 2}, {"x_dimen[0]", 8, 2},
        {"x_dimen[1]", 10, 2}, {"x_dimen[2]", 12, 2}, {"x_dimen[3]", 14, 2}, {"x_dimen[4]", 16, 2}}},
      {kAuxEobf, "Aux Eobf: ", {{"x_lnno", 4, 2}}},
      {kAuxBobf, "Aux Bobf: ", {{"x_lnno", 4, 2}, {"x_endndx", 12, 4}}},
      {kAuxVar, "Aux Var: ", {{"x_tagndx", 0, 4}, {"x_size", 6, 2}}},
      {kAuxField, "Aux Field: ", {{"x_size", 6, 2}}},
      {kAuxFixedPt, "Aux FixedPt: ", {{"x_place", 0, 2}}},
  };
  return layouts;
}

}  // namespace

// ---------------------------------------------------------------- TCoffExt

const FnInfoEntry& TCoffExt::FunctionEntry(int64_t index) const {
  if (index < 0 || uint64_t(index) >= fnInfos_.size())
    throw TCoffError("Error: Function entry #" + std::to_string(index) + " is out of range");
  return fnInfos_[size_t(index)];
}

// Needs the string table to be loaded already, since the list file's name is looked up in it. Both
// tables are optional, while a header that was announced must be present and carry the right
// magic.
void TCoffExt::ReadBlock(const std::vector<uint8_t>& file) {
  if (headerOffset < 0) return;
  auto fail = [&](const char* ending) {
    throw TCoffError("Coff file '" + owner_.FileName() + "'" + ending);
  };
  if (!Fits(file, uint64_t(headerOffset), kExtHeaderSize)) fail(" couldn't read VIX Extended file header.");
  // Decoded into a local first, so that a header with the wrong magic never reaches header_, whose
  // magic is what HeaderRead() tests.
  ExtHeader header;
  header.Decode(file.data() + headerOffset);
  if (header.f_magic != kExtMagic) fail(" doesn't appear to be a valid VIX Extended COFF.");
  header_ = header;
  // Follows the furthest end of the header and the tables read, because the symbol dump starts
  // there. Taking the maximum lets the two tables lie in either order.
  uint64_t end = uint64_t(headerOffset) + kExtHeaderSize;
  // A set bit means the table is absent: bit 0 for the list lines, bit 1 for the function
  // information. With f_flags 3 both are skipped and the dump is sought right after the header.
  if (!(header_.f_flags & 1)) {
    listFileName_ = owner_.StringAt(header_.f_offslstfile);
    // Widened to 64 bits before multiplying, so a large count cannot wrap to a small size and slip
    // past the check.
    uint64_t size = uint64_t(header_.f_nlstlnno) * kListLineSize;
    if (!Fits(file, header_.f_lstlnnoptr, size)) fail(" couldn't read VIX Extended list line information.");
    listLines_.resize(header_.f_nlstlnno);
    for (size_t i = 0; i < listLines_.size(); ++i) {
      const uint8_t* p = file.data() + header_.f_lstlnnoptr + i * kListLineSize;
      listLines_[i] = {GetU32(p), GetU32(p + 4)};
    }
    end = std::max<uint64_t>(end, header_.f_lstlnnoptr + size);
  }
  if (!(header_.f_flags & 2)) {
    uint64_t size = uint64_t(header_.f_nfninfo) * kFnInfoSize;
    if (!Fits(file, header_.f_fninfoptr, size)) fail(" couldn't read VIX function information.");
    fnInfos_.resize(header_.f_nfninfo);
    for (size_t i = 0; i < fnInfos_.size(); ++i) {
      const uint8_t* p = file.data() + header_.f_fninfoptr + i * kFnInfoSize;
      // The one-byte type at offset 4 puts the last field at offset 5.
      fnInfos_[i] = {GetU32(p), p[4], GetU32(p + 5)};
    }
    end = std::max<uint64_t>(end, header_.f_fninfoptr + size);
  }
  ReadSymbolDump(file, end);
}

// The symbol dump is optional: whatever whole records follow are taken.
void TCoffExt::ReadSymbolDump(const std::vector<uint8_t>& file, uint64_t offset) {
  // With fewer than 4 bytes left there is no count to read, and the dump stays empty without an
  // error.
  if (!Fits(file, offset, 4)) return;
  uint32_t count = GetU32(file.data() + offset);
  offset += 4;
  // The stored count is cut to the whole records that remain: a count of 10 with room for three
  // and a half records gives 3.
  uint64_t available = (file.size() - offset) / kSymbolDumpRecordSize;
  count = uint32_t(std::min<uint64_t>(count, available));
  symbolDump_.resize(count);
  for (uint32_t i = 0; i < count; ++i, offset += kSymbolDumpRecordSize) {
    const uint8_t* p = file.data() + offset;
    // A record holds a length byte, 41 bytes of name and, from byte 42, the 19 bytes of the symbol
    // entry. The cap keeps a larger length byte from running into the entry.
    size_t length = std::min<size_t>(p[0], 41);
    symbolDump_[i].name.assign(reinterpret_cast<const char*>(p + 1), length);
    std::copy(p + 42, p + 61, symbolDump_[i].entry.begin());
  }
}

// The settings are printed even when no header was read; a header offset of -1 then shows as
// 0xFFFFFFFF.
void TCoffExt::Dump(std::ostream& out) const {
  out << "VIX Extended COFF Information:\n" << std::string(35, '=') << "\n\n"
      << "Information extracted from the symbol table:\n"
      << "VIX header offset=" << FormatHex8(uint32_t(headerOffset)) << "\n";
  // -1 is the starting value, kept when no .vixptr symbol supplied a size.
  if (pointerSize != -1) out << "Pointer Size=" << pointerSize << "\n";
  out << "Case State=" << (caseSensitive ? "TRUE" : "FALSE") << "\n"
      << "short Width=" << shortWidth << "\n"
      << "int Width=" << intWidth << "\n"
      << "long Width=" << longWidth << "\n"
      << "family=" << family << "\n\n";
  if (HeaderRead()) {
    out << "Header:\n"
        << "f_magic=" << FormatHex4(header_.f_magic) << "\n"
        << "f_offslstfile=" << header_.f_offslstfile << " [" << listFileName_ << "]\n"
        << "f_lstlnnoptr=" << FormatHex8(header_.f_lstlnnoptr) << "\n"
        << "f_nlstlnno=" << header_.f_nlstlnno << "\n"
        << "f_fninfoptr=" << FormatHex8(header_.f_fninfoptr) << "\n"
        << "f_nfninfo=" << header_.f_nfninfo << "\n"
        << "f_flags=" << FormatHex8(header_.f_flags) << "\n\n";
    for (const ListLineEntry& e : listLines_)
      out << "List Line Number: l_lstlnno=" << e.l_lstlnno << ", l_paddr=" << FormatHex8(e.l_paddr) << "\n";
    if (!listLines_.empty()) out << "\n";
    static const char* const kTypeNames[] = {"", " [F_INLINEDIN]", " [F_GOTOFROM]", " [F_ISR]"};
    for (size_t i = 0; i < fnInfos_.size(); ++i) {
      // The type is printed as a number through unsigned, since a uint8_t would come out as a
      // character. Types above 3 have no name in the table and show the number alone.
      const FnInfoEntry& e = fnInfos_[i];
      out << "Function[" << i << "]: f_symndx=" << e.f_symndx << ", f_type=" << unsigned(e.f_type)
          << (e.f_type <= 3 ? kTypeNames[e.f_type] : "") << ", f_parentfn=" << e.f_parentfn << "\n";
    }
    if (!fnInfos_.empty()) out << "\n";
  }
  out << "\n";
}

// ------------------------------------------------------------------- TCoff

TCoff::TCoff() = default;
TCoff::~TCoff() = default;

void TCoff::Clear() {
  strings_.clear();
  symbols_.clear();
  sections_.clear();
  ext_.reset();
}

// Clearing first is necessary because ReadStrings appends and Ext() keeps an existing block, so a
// second file would otherwise mix with the first.
int TCoff::LoadFile(const std::string& fileName) {
  Clear();
  return TCoffBase::LoadFile(fileName);
}

// The returned position is still the one after the file headers, however much is read here.
int TCoff::ReadHeaders() {
  int position = TCoffBase::ReadHeaders();
  ReadStrings();
  ReadSymbols();
  ReadSections();
  if (ext_) ext_->ReadBlock(data_);
  return position;
}

void TCoff::ReadStrings() {
  const FileHeader& h = Header();
  // The string table has no pointer of its own: it begins right behind the last symbol record.
  uint64_t tableStart = uint64_t(h.f_symptr) + uint64_t(h.f_nsyms) * kSymbolSize;
  if (!Fits(data_, tableStart, 4)) Fail(" could not read string table length.");
  uint32_t length = GetU32(data_.data() + tableStart);
  // The length includes its own 4 bytes, so 4 means an empty table and anything less is invalid.
  if (length < 4 || !Fits(data_, tableStart, length)) Fail(" could not read string table.");
  const uint8_t* text = data_.data() + tableStart + 4;
  size_t size = length - 4;
  size_t pos = 0;
  // Offsets count from the length field, so the first string is at 4: "ab" followed by "cd" gives
  // 4 and 7. The walk ends quietly at an empty string or at text without a closing zero. Entries
  // come out in rising order of offset, which the binary search in StringAt depends on.
  while (pos < size) {
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(text + pos, 0, size - pos));
    if (!end || end == text + pos) break;
    strings_.emplace_back(uint32_t(pos + 4), std::string(reinterpret_cast<const char*>(text + pos), size_t(end - (text + pos))));
    pos = size_t(end - text) + 1;
  }
}

// Copies the raw records first, then walks them a second time to tell primary symbols from the
// auxiliary entries behind them.
void TCoff::ReadSymbols() {
  const FileHeader& h = Header();
  uint64_t size = uint64_t(h.f_nsyms) * kSymbolSize;
  if (!Fits(data_, h.f_symptr, size)) Fail(" could not read symbol table.");
  symbols_.resize(h.f_nsyms);
  const uint8_t* p = data_.data() + h.f_symptr;
  for (size_t i = 0; i < symbols_.size(); ++i)
    std::copy(p + i * kSymbolSize, p + (i + 1) * kSymbolSize, symbols_[i].raw.begin());
  size_t i = 0;
  while (i < symbols_.size()) {
    SymbolRecord& primary = symbols_[i];
    primary.kind = kPrimary;
    NoteExtensionSymbol(primary);
    size_t aux = primary.NumAux();
    // An auxiliary count that runs past the table ends the walk. The records behind this symbol
    // are kept but get no kind here.
    if (aux > symbols_.size() - i - 1) break;
    // Only the first auxiliary entry is typed by its owner. A symbol at index 5 with two entries
    // gives 6 the kind from AuxKindFor and 7 kAuxError, and the next primary symbol is 8.
    for (size_t a = 1; a <= aux; ++a) symbols_[i + a].kind = a == 1 ? AuxKindFor(primary) : uint8_t(kAuxError);
    i += aux + 1;
  }
}

// The first match wins, so the order of the tests is part of the result. An array in any of the
// six derived slots comes before a function in slot 0: slot 0 = 2 with slot 1 = 3 yields
// kAuxArray. The names and base types are consulted only after both.
uint8_t TCoff::AuxKindFor(const SymbolRecord& owner) const {
  uint8_t sclass = owner.StorageClass();
  uint16_t type = owner.Type();
  if (sclass == C_FILE) return kAuxFile;
  if (sclass == C_EOS) return kAuxEos;
  if (sclass == C_FIELD) return kAuxField;
  for (int slot = 0; slot < 6; ++slot)
    if (DerivedSlot(type, slot) == 3) return kAuxArray;
  if (DerivedSlot(type, 0) == 2) return kAuxFunction;
  std::string name = SymbolName(owner);
  if (name == ".bf" || name == ".bb") return kAuxBobf;
  if (name == ".ef" || name == ".eb") return kAuxEobf;
  if (sclass == C_STRTAG || sclass == C_UNTAG || sclass == C_ENTAG) return kAuxTag;
  unsigned base = BaseType(type);
  if (base == 8 || base == 9 || base == 10) return kAuxVar;
  if (sclass == C_SECTION) return kAuxSection;
  if (base == 2 || base == 3 || base == 4) return kAuxFixedPt;
  return kAuxError;
}

// Creates the block on first use, so HasExtension() is true only for a file with at least one of
// the setting symbols.
TCoffExt& TCoff::Ext() {
  if (!ext_) ext_ = std::make_unique<TCoffExt>(*this);
  return *ext_;
}

void TCoff::NoteExtensionSymbol(const SymbolRecord& entry) {
  const uint8_t* field = entry.NameField();
  // A nonzero start means an inline name, which can matter here only if it begins with a dot.
  // Names kept in the string table are always looked up, as .vix_short and other long setting
  // names do not fit in 8 bytes.
  if (GetU32(field) != 0 && field[0] != '.') return;  // inline names of other symbols
  std::string name = SymbolName(entry);
  // The settings are taken as signed numbers. The header offset uses Value() directly instead,
  // because ReadBlock takes a negative offset as none given.
  int32_t value = int32_t(entry.Value());
  if (name == ".vixptr") Ext().pointerSize = value;
  else if (name == ".vixext") Ext().headerOffset = entry.Value();
  else if (name == ".vixcase") Ext().caseSensitive = value == 1;
  else if (name == ".vix_short") Ext().shortWidth = value;
  else if (name == ".vix_int") Ext().intWidth = value;
  else if (name == ".vix_long") Ext().longWidth = value;
  else if (name == ".vix_family") Ext().family = value;
}

void TCoff::ReadSections() {
  const FileHeader& h = Header();
  // Skips f_opthdr bytes whatever their number, even when the base reader did not decode them as
  // an optional header.
  uint64_t headersAt = kFileHeaderSize + uint64_t(h.f_opthdr);
  if (!Fits(data_, headersAt, uint64_t(h.f_nscns) * kSectionHeaderSize)) Fail(" could not read section headers.");
  sections_.resize(h.f_nscns);
  for (size_t s = 0; s < sections_.size(); ++s) {
    tSectionInfo& section = sections_[s];
    section.header.Decode(data_.data() + headersAt + s * kSectionHeaderSize);
    const SectionHeader& sh = section.header;
    if (sh.s_size > 0) {
      // A zero pointer marks a section without bytes in the file, which gets zeros instead. The
      // file's length cannot bound that size, so the constant does.
      if (sh.s_scnptr != 0) {
        if (!Fits(data_, sh.s_scnptr, sh.s_size)) Fail(" could not read raw data.");
        // Each addition moves the iterator in turn, so pointer and size are never summed in 32
        // bits.
        section.data.assign(data_.begin() + sh.s_scnptr, data_.begin() + sh.s_scnptr + sh.s_size);
      } else {
        if (sh.s_size > kMaxZeroFilledSection) Fail(" could not read raw data.");
        section.data.assign(sh.s_size, 0);
      }
    }
    // Checked for a count of 0 too: the pointer must then still lie within the file or at its end.
    // The same holds for the relocations below.
    if (!Fits(data_, sh.s_lnnoptr, uint64_t(sh.s_nlnno) * kLineSize)) Fail(" could not read line numbers.");
    section.lines.resize(sh.s_nlnno);
    for (size_t j = 0; j < section.lines.size(); ++j)
      section.lines[j].Decode(data_.data() + sh.s_lnnoptr + j * kLineSize);
    if (!Fits(data_, sh.s_relptr, uint64_t(sh.s_nreloc) * kRelocSize)) Fail(" could not read relocation entries.");
    section.relocs.resize(sh.s_nreloc);
    for (size_t k = 0; k < section.relocs.size(); ++k)
      section.relocs[k].Decode(data_.data() + sh.s_relptr + k * kRelocSize);
  }
}

// Only the exact start of a string matches. With "ab" at offset 4, asking for 5 is a wrong
// reference and not the text "b".
std::string TCoff::StringAt(uint32_t offset) const {
  auto it = std::lower_bound(strings_.begin(), strings_.end(), offset,
                             [](const auto& s, uint32_t key) { return s.first < key; });
  if (it != strings_.end() && it->first == offset) return it->second;
  ++wrongReferences_;
  return "Wrong reference to symbol table:" + std::to_string(offset);
}

const std::string& TCoff::StringByIndex(int64_t index) const {
  if (index < 0 || uint64_t(index) >= strings_.size())
    throw TCoffError("Coff file '" + FileName() + "'" + " found a wrong reference to the string table.");
  return strings_[size_t(index)].second;
}

// The new offset follows the last string and its closing zero: after a 4-letter string at 4 comes
// 9. Appending keeps the offsets sorted for StringAt. Equal texts are not shared, so each call
// adds an entry.
uint32_t TCoff::AddString(const std::string& text) {
  uint32_t offset = strings_.empty() ? 4 : strings_.back().first + uint32_t(strings_.back().second.size()) + 1;
  strings_.emplace_back(offset, text);
  return offset;
}

void TCoff::SetName(uint8_t* nameField, const std::string& text) {
  std::fill(nameField, nameField + 8, 0);
  // Names of 8 characters or more go to the string table, leaving the first four bytes 0 as the
  // mark that FieldName tests. Shorter ones keep at least one zero behind them.
  if (text.size() > 7) {
    PutU32(nameField + 4, AddString(text));
  } else {
    std::copy(text.begin(), text.end(), nameField);
  }
}

std::string TCoff::FieldName(const uint8_t* field) const {
  if (GetU32(field) != 0) return InlineName(field);
  return StringAt(GetU32(field + 4));
}

const SymbolRecord& TCoff::Symbol(int64_t index) const {
  if (index < 0 || uint64_t(index) >= symbols_.size())
    throw TCoffError("Error: Symbol entry #" + std::to_string(index) + " is out of range");
  return symbols_[size_t(index)];
}

// Goes through the read-only form to share its range check. Casting const away is valid because
// this method runs on a non-const object, whose elements are not const either.
SymbolRecord& TCoff::MutableSymbol(int64_t index) { return const_cast<SymbolRecord&>(Symbol(index)); }

tSectionInfo& TCoff::MutableSection(int64_t index) { return const_cast<tSectionInfo&>(Section(index)); }

const tSectionInfo& TCoff::Section(int64_t index) const {
  if (index < 0 || uint64_t(index) >= sections_.size())
    throw TCoffError("Error: Section #" + std::to_string(index) + " is out of range");
  return sections_[size_t(index)];
}

// Writes no line end; the caller adds it.
void TCoff::DumpSymbol(std::ostream& out, const SymbolRecord& e) const {
  if (e.kind == kPrimary) {
    out << "Symbol: n_name=" << SymbolName(e) << ", n_value=" << FormatHex8(e.Value())
        << ", n_scnum=" << e.SectionNumber() << ", n_type=" << FormatHex4(e.Type())
        << ", n_sclass=" << unsigned(e.StorageClass()) << ", n_numaux=" << unsigned(e.NumAux());
    return;
  }
  for (const AuxLayout& layout : AuxLayouts()) {
    if (layout.kind != e.kind) continue;
    out << layout.label;
    for (size_t f = 0; f < layout.fields.size(); ++f) {
      const AuxField& field = layout.fields[f];
      out << (f ? ", " : "") << field.name << "="
          << (field.width == 2 ? uint32_t(e.AuxU16(field.offset)) : e.AuxU32(field.offset));
    }
    return;
  }
  // Reached by kinds without a layout, among them kAuxError.
  out << "Error Aux Entry";
}

void TCoff::DumpHeaders(std::ostream& out) const {
  // The base method makes the same test, but returning from it would not stop the sections and
  // symbols from being printed here.
  if (!Loaded()) return;
  TCoffBase::DumpHeaders(out);
  for (const tSectionInfo& s : sections_) {
    const SectionHeader& h = s.header;
    out << "Section Header:\n"
        << "s_name=" << FieldName(h.s_name.data()) << "\n"
        << "s_paddr=" << FormatHex8(h.s_paddr) << "\n"
        << "s_vaddr=" << FormatHex8(h.s_vaddr) << "\n"
        << "s_size=" << FormatHex8(h.s_size) << "\n"
        << "s_scnptr=" << FormatHex8(h.s_scnptr) << "\n"
        << "s_relptr=" << FormatHex8(h.s_relptr) << "\n"
        << "s_lnnoptr=" << FormatHex8(h.s_lnnoptr) << "\n"
        << "s_nreloc=" << h.s_nreloc << "\n"
        << "s_nlnno=" << h.s_nlnno << "\n"
        << "s_flags=" << FormatHex8(h.s_flags) << "\n\n";
    for (const LineEntry& l : s.lines)
      out << "Line Number: l_srcndx=" << l.l_srcndx << ", l_lnno=" << l.l_lnno
          << ", l_paddr=" << FormatHex8(l.l_paddr) << ", l_flags=" << FormatHex4(l.l_flags)
          << ", l_fcnndx=" << l.l_fcnndx << "\n";
    if (!s.lines.empty()) out << "\n";
    for (const RelocEntry& r : s.relocs)
      out << "Relocation: r_vaddr=" << FormatHex8(r.r_vaddr) << ", r_symndx=" << r.r_symndx
          << ", r_offset=" << r.r_offset << ", r_type=" << r.r_type << "\n";
    if (!s.relocs.empty()) out << "\n";
    if (!s.data.empty()) {
      out << "Raw Data:\n";
      char hex[4];
      for (size_t i = 0; i < s.data.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%.2X", unsigned(s.data[i]));
        out << hex;
        // Bytes are grouped by four and broken after 32, so the last group of a full row is
        // followed by a space and then the line end.
        if ((i + 1) % 4 == 0) out << ' ';
        if ((i + 1) % 32 == 0) out << '\n';
      }
      out << "\n\n";
    }
    if (h.s_flags & STYP_TEXT) {
      // Halving drops an odd last byte: 5 bytes give 2 words. The array lives only for the call,
      // so an override of DumpSectionData must copy what it wants to keep.
      std::vector<uint16_t> words(s.data.size() / 2);
      for (size_t i = 0; i < words.size(); ++i) words[i] = GetU16(&s.data[2 * i]);
      DumpSectionData(out, h.s_paddr, uint32_t(words.size()), words.data());
    }
    out << "\n";
  }
  if (!symbols_.empty()) {
    out << "Symbol Table:\n";
    for (size_t i = 0; i < symbols_.size(); ++i) {
      out << "Index[" << i << "]= ";
      DumpSymbol(out, symbols_[i]);
      out << "\n";
    }
    out << "\n";
  }
  if (!strings_.empty()) {
    out << "String Table:\n";
    for (const auto& s : strings_) out << "Offset[" << s.first << "]= " << s.second << "\n";
    out << "\n";
  }
  if (ext_) ext_->Dump(out);
  out << "Size=" << FileSize() << "\n";
}

}  // namespace coff
