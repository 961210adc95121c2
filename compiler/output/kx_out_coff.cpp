// The COFF debug file: headers, the RAM section, one section per ROM data
// entry and per run of code, the symbol table with its line numbers (files,
// functions, blocks, variables, labels), the string table, this compiler's
// extension block (list-file lines, function kinds) and its symbol dump.
#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_images.h"
#include "base/kx_base_services.h"
#include "coff_format.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_ram.h"
#include "frontend/kx_ids_records.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "ins/kx_ins.h"
#include "output/kx_out_coff_files.h"
#include "output/kx_out_coff_import.h"
#include "output/kx_out_debug.h"
#include "output/kx_out_file.h"
#include "output/kx_out_lines.h"
#include "output/kx_out_sym.h"
#include "platform/clock.h"
#include "platform/datetime.h"

namespace lusk {

namespace {

using coff::PutU16;
using coff::PutU32;
using Entry = std::array<uint8_t, coff::kSymbolSize>;

// The symbol dump starts at this entry and runs on until a lookup fails; entries with lower
// numbers are left out of it.
constexpr uint16_t kCoffFirstUserEntry = 33;
// COFF's section number for symbols that carry only debug information and no address. AddSymbol
// stores it as an unsigned 16-bit value, so it appears in the file as 0xFFFE.
constexpr int16_t kDebugSection = -2;
// TagIndex returns this for a type whose tag has not been made. The value can end up in an
// auxiliary entry, where Variable looks for it and puts the waiting tag in its place.
constexpr uint32_t kNoTag = 0xFFFFFFFF;

// Position in sections_ matters: COFF numbers sections from 1, so the section at index i is number
// i + 1, and index 0 is the RAM section. Inserting or reordering sections after symbols have been
// made would leave those symbols with wrong numbers.
struct Section {
  std::string name;
  std::optional<std::array<uint8_t, 8>> name_field;  // an imported section's, as it stands
  uint32_t address = 0;                              // word address
  uint32_t flags = 0;
  uint32_t size = 0;  // bytes (the RAM section: its size without data)
  std::string data;
  std::vector<coff::LineEntry> lines;
  // Addresses count words while data counts bytes, so an odd length is rounded up. Five bytes at
  // address 0x100 cover words 0x100 to 0x102.
  bool Holds(uint32_t word) const {
    return (flags & coff::STYP_TEXT) && word >= address && word < address + (data.size() + 1) / 2;
  }
};

// One code block of a function: the function's entry, the COFF index of
// its symbol (0 until made), the first and last word.
struct FunctionBlock {
  uint16_t entry = 0;
  uint32_t symbol = 0;
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
};

// The code blocks, searched by function and by address. Blocks nest (a
// routine placed inside another's range); the address search gives the
// innermost one holding the address, by comparing the ranges that hold it,
// never by sorting them under a nesting order.
class FunctionIndex {
 public:
  // All blocks must be added before the first search. The searches return pointers into the
  // vector, and another Add could move the blocks and leave those pointers dangling.
  void Add(const FunctionBlock& block) { blocks_.push_back(block); }
  std::vector<FunctionBlock*> FindById(uint16_t entry) {
    std::vector<FunctionBlock*> found;
    for (FunctionBlock& b : blocks_)
      if (b.entry == entry) found.push_back(&b);
    // Sorting by start makes element 0 the block at the lowest address, which is the one
    // FunctionBegin gives the function's main symbol.
    std::stable_sort(found.begin(), found.end(), [](auto* x, auto* y) { return x->start < y->start; });
    return found;
  }
  FunctionBlock* FindByAddress(uint32_t address) {
    FunctionBlock* inner = nullptr;
    for (FunctionBlock& b : blocks_) {
      // Both ends of a block are inclusive. Blocks that start at 0xFFFE or above are never matched
      // by address.
      if (b.start >= 0xFFFE || address < b.start || address > b.end) continue;
      // A block replaces the current choice only if it lies within it, so the order of adding does
      // not matter for nested blocks. With 0x100-0x1FF and 0x140-0x15F, address 0x150 gives the
      // second either way. Of two equal ranges the one added later wins.
      if (!inner || (b.start >= inner->start && b.end <= inner->end)) inner = &b;
    }
    return inner;
  }
  const std::vector<FunctionBlock>& Blocks() const { return blocks_; }

 private:
  std::vector<FunctionBlock> blocks_;
};

class CoffGenerator {
 public:
  // The order of the steps matters. Symbols need the sections for their section numbers and the
  // blocks for their addresses, and line marking needs the function symbols. Imports come after
  // that, so their line entries keep their own function links and their indexes are moved past a
  // finished set of our symbols. Layout comes last because it turns the collected sizes into file
  // positions.
  std::string Generate() {
    MakeSections();
    CODE_BLOCK_RECORD block;
    for (uint32_t n = 1; GET_CODE_BLOCK(n, block); ++n)
      functions_.Add({block.symbol, 0, uint32_t(block.start), uint32_t(block.end), block.flags});
    BuildSymbols();
    MarkFunctionLines();
    MergeImports();
    return Layout();
  }

 private:
  // --- strings and symbols
  uint32_t AddString(std::string text) {
    // The string table begins with its own four-byte size, which strings_ does not hold, hence the
    // 4 added to each offset: the first string is at 4. Equal texts are stored again each time,
    // and an empty one becomes a single blank.
    if (text.empty()) text = " ";
    const uint32_t offset = uint32_t(strings_.size() + 4);
    strings_ += text;
    strings_ += '\0';
    return offset;
  }
  // Up to seven characters stand in the field itself, padded with zeros. Longer names leave the
  // first four bytes zero, the sign of a long name, and put a string offset in the last four. A
  // name of exactly eight characters also goes to the string table, so a name held in the field
  // always ends in a zero.
  void MakeName(uint8_t* field, const std::string& text) {
    std::fill(field, field + 8, 0);
    if (text.size() <= 7) {
      std::copy(text.begin(), text.end(), field);
    } else {
      PutU32(field + 4, AddString(text));
    }
  }
  // Returns the symbol's index in the table. Auxiliary entries share that table and take indexes
  // too, so the caller must append exactly `aux` of them directly after this call.
  uint32_t AddSymbol(const std::string& name, uint32_t value, uint8_t aux, uint8_t storage, uint16_t type,
                     int16_t section) {
    Entry e{};
    MakeName(e.data(), name);
    PutU32(&e[8], value);
    PutU16(&e[12], uint16_t(section));
    PutU16(&e[14], type);
    e[16] = storage;
    e[17] = aux;
    symbols_.push_back(e);
    return uint32_t(symbols_.size() - 1);
  }
  uint32_t AddAux(const Entry& aux = Entry{}) {
    symbols_.push_back(aux);
    return uint32_t(symbols_.size() - 1);
  }
  // Only the line number, at byte 4, is known when this entry is made. For an opening entry,
  // BlockEnd later writes the link at byte 12.
  static Entry LineAux(uint16_t line) {
    Entry a{};
    PutU16(&a[4], line);
    return a;
  }

  // Gives the 1-based number of the first text section holding the word, or 0 when none does,
  // which COFF reads as undefined. The ROM data sections come before the code sections and so are
  // tried first.
  int16_t CodeSection(uint32_t word) const {
    for (size_t i = 0; i < sections_.size(); ++i)
      if (sections_[i].Holds(word)) return int16_t(i + 1);
    return 0;
  }

  // --- sections; the RAM section grows to the highest variable placed.
  void MakeSections() {
    Section ram;
    ram.name = ".udata";
    // The highest address is inclusive, so the size is one more. Variable raises this size if it
    // meets a variable beyond it. The section's data stays empty, and Layout therefore writes no
    // data pointer for it.
    ram.size = uint32_t(HIGHEST_ALLOCATED_RAM()) + 1;
    ram.flags = 0x1080;
    sections_.push_back(ram);
    const std::vector<ROM_DATA_ENTRY>& list = PROGRAM_IMAGE().rom_data;
    // Entry starts are byte addresses and are halved into words: a start of 0x400 gives section
    // address 0x200. The names count from 1.
    for (size_t n = 0; n < list.size(); ++n)
      sections_.push_back({".romdata" + std::to_string(n + 1),
                           std::nullopt,
                           list[n].start / 2,
                           0x1020,
                           uint32_t(list[n].data.size()),
                           list[n].data,
                           {}});
    const std::vector<std::optional<uint16_t>> words = DEBUG_PROGRAM_WORDS();
    std::string buffer;
    uint32_t start = 0;
    int text_number = 0;
    // Closes the current run of code as a section and sets where the next one may start. An empty
    // buffer adds no section and uses up no number, so several gaps in a row do no harm.
    auto flush = [&](uint32_t next) {
      if (!buffer.empty()) {
        const std::string name = text_number == 0 ? ".text" : ".text" + std::to_string(text_number);
        ++text_number;
        sections_.push_back({name, std::nullopt, start, 0x1020, uint32_t(buffer.size()), buffer, {}});
        buffer.clear();
      }
      start = next;
    };
    // A gap or an imported word ends a run. If words 0 to 2 and word 4 hold code and word 3 does
    // not, the result is ".text" at 0 with 6 bytes and ".text1" at 4 with 2 bytes.
    for (uint32_t w = 0; w < words.size(); ++w) {
      // Imported code appears in its own file's sections only.
      if (!words[w] || ImportedWord(w)) {
        flush(w + 1);
        continue;
      }
      if (buffer.empty()) start = w;
      // Low byte first, the byte order of the words in the section data.
      buffer += char(*words[w] & 0xFF);
      buffer += char(*words[w] >> 8);
    }
    // Writes out a run that reaches the last word, since no gap follows to close it.
    flush(0);
  }

  // An imported word is recognised by reading it back from the program image: it is data that
  // carries the raw-word flag.
  static bool ImportedWord(uint32_t w) {
    INSTRUCTION_RECORD record;
    READ_ROM_WORD(record, w);
    return record.code == IC_DATA && (record.flags & IF_RAW_WORD);
  }

  // --- imported object files: their strings, sections and symbols follow
  // ours, with string offsets, section numbers and symbol indexes moved.
  void MergeImports() {
    for (size_t i = 0; i < COFF_IMPORT_COUNT(); ++i) MergeImport(COFF_IMPORT_FILE(i));
  }
  void MergeImport(const coff::TCoff& file) {
    // The import gives its strings by index only, so their offsets in its own table are worked out
    // again: the first is at 4, and each takes its length plus a zero. A nine-character first
    // string puts the second at 14. A map is needed rather than one fixed shift, because AddString
    // lengthens empty strings.
    std::map<uint32_t, uint32_t> strings;  // offset in the file -> offset here
    uint32_t offset = 4;
    for (size_t i = 0; i < file.StringCount(); ++i) {
      const std::string& text = file.StringByIndex(int64_t(i));
      strings[offset] = AddString(text);
      offset += uint32_t(text.size() + 1);
    }
    // An offset that is not the start of a string is passed through unchanged.
    const auto moved = [&](uint32_t at) {
      const auto found = strings.find(at);
      return found == strings.end() ? at : found->second;
    };
    const size_t first_section = sections_.size();
    // Both counts are taken before anything of this file is added. With 5 sections and 200 symbols
    // already present, its section 1 becomes 6 and its symbol 3 becomes 203. This holds only
    // because its sections and symbol entries, auxiliary ones included, are appended one for one
    // and in order.
    const uint32_t c = uint32_t(first_section), n = uint32_t(symbols_.size());
    for (size_t i = 0; i < file.SectionCount(); ++i) {
      const coff::tSectionInfo& in = file.Section(int64_t(i));
      Section out;
      out.name_field = in.header.s_name;
      if (coff::GetU32(in.header.s_name.data()) == 0)
        PutU32(out.name_field->data() + 4, moved(coff::GetU32(in.header.s_name.data() + 4)));
      out.address = in.header.s_paddr;
      out.flags = in.header.s_flags;
      out.size = in.header.s_size;
      // A zero file pointer means the section has no contents, as with RAM. Its size still comes
      // from the header, so it is not lost.
      if (in.header.s_scnptr) out.data.assign(in.data.begin(), in.data.end());
      out.lines = in.lines;
      for (coff::LineEntry& l : out.lines) {
        l.l_srcndx += n;
        // The function index has meaning only when bit 0 of the flags is set; otherwise the field
        // is left as it stands.
        if (l.l_flags & 1) l.l_fcnndx += n;
      }
      sections_.push_back(std::move(out));
    }
    for (size_t i = 0; i < file.SymbolCount(); ++i) {
      const coff::SymbolRecord& in = file.Symbol(int64_t(i));
      Entry e = in.raw;
      const auto add = [&](size_t at, uint32_t delta) { PutU32(&e[at], coff::GetU32(&e[at]) + delta); };
      switch (in.kind) {
        case coff::kPrimary:
          // Only positive numbers refer to a real section. Zero and the negative numbers have
          // fixed meanings in COFF and must not be moved.
          if (in.SectionNumber() > 0) PutU16(&e[12], uint16_t(in.SectionNumber() + c));
          if (coff::GetU32(&e[0]) == 0) PutU32(&e[4], moved(coff::GetU32(&e[4])));
          break;
        // The auxiliary entry of a file symbol holds the string offset of the path in its first
        // four bytes, so it moves with the strings and not with the symbols.
        case coff::kAuxFile: PutU32(&e[0], moved(coff::GetU32(&e[0]))); break;
        case coff::kAuxTag:
        case coff::kAuxFunction:
        // These kinds are moved through the symbol index at byte 12; the three below hold a tag
        // index at byte 0.
        case coff::kAuxBobf: add(12, n); break;
        case coff::kAuxEos:
        case coff::kAuxVar:
        case coff::kAuxField: add(0, n); break;
        default: break;
      }
      symbols_.push_back(e);
    }
  }

  // --- symbols from the line records
  void FileEntry(uint8_t file, uint16_t line) {
    const std::vector<std::string> paths = DEBUG_SOURCE_PATHS();
    const std::string path = DEBUG_SOURCE_FULL_PATH(file < paths.size() ? paths[file] : std::string());
    // The auxiliary entry must follow its symbol directly: on return from an include, BuildSymbols
    // copies the entry at this index and the one after it.
    files_.push_back(AddSymbol(".file", 0, 1, coff::C_FILE, 0, kDebugSection));
    Entry aux{};
    PutU32(&aux[0], AddString(path));
    PutU32(&aux[4], line);
    AddAux(aux);
  }

  // Opens a function at its lowest block and leaves two requests on the stack, the function's
  // auxiliary entry and above it that of ".bf", for BlockEnd to fill in. A function without a code
  // block gets no symbols, and while no function is open BuildSymbols ignores the braces of its
  // body.
  void FunctionBegin(uint16_t entry, uint16_t line) {
    std::vector<FunctionBlock*> blocks = functions_.FindById(entry);
    if (blocks.empty()) return;
    IDS_ENTRY e;
    GET_SYMBOL_FOR_DEBUG(entry, e);
    const uint32_t a = blocks[0]->start;
    const int16_t s = CodeSection(a);
    // A function returning a structure, union or enumeration names its tag
    // in a second auxiliary entry.
    const TypeInfo type = TypeOf(entry, true);
    function_symbol_ = AddSymbol(NameOf(e), a, type.tag ? 2 : 1, coff::C_EXT, type.word, s);
    blocks[0]->symbol = function_symbol_;
    requests_.push_back(AddAux());
    if (type.tag) AddAux(*type.tag);
    AddSymbol(".bf", a, 1, coff::C_FCN, 0, s);
    requests_.push_back(AddAux(LineAux(line)));
    function_ = entry;
    function_blocks_ = blocks;
    block_depth_ = 0;
  }

  // The ".bb" auxiliary entry goes on the request stack, so nested blocks are closed innermost
  // first.
  void BlockBegin(uint32_t address, uint16_t line) {
    AddSymbol(".bb", address, 1, coff::C_BLOCK, 0, CodeSection(address));
    requests_.push_back(AddAux(LineAux(line)));
  }

  // The top request belongs to the innermost open block and receives the index of this ".eb"'s
  // auxiliary entry. When the block also ends the function, ".ef" follows and the two requests
  // left by FunctionBegin are filled.
  void BlockEnd(uint32_t address, uint16_t line, bool ends_function) {
    const int16_t s = CodeSection(address);
    AddSymbol(".eb", address, 1, coff::C_BLOCK, 0, s);
    const uint32_t eb = AddAux(LineAux(line));
    if (!requests_.empty()) {
      PutU32(&symbols_[requests_.back()][12], eb);
      requests_.pop_back();
    }
    if (!ends_function || !function_) return;
    // ".ef" takes the last word of the function's first code block, which need not be the address
    // of the closing brace.
    const uint32_t end = function_blocks_.empty() ? address : function_blocks_[0]->end;
    AddSymbol(".ef", end, 1, coff::C_FCN, 0, CodeSection(end));
    AddAux(LineAux(line));
    // Both remaining links name the entry after the function. With the function at 100, ".bf" at
    // 102, ".bb" at 104, ".eb" at 106 and ".ef" at 108, each followed by one auxiliary entry,
    // entry 105 is given 107, while 103 and 101 are given 110.
    for (int k = 0; k < 2 && !requests_.empty(); ++k) {
      PutU32(&symbols_[requests_.back()][12], uint32_t(symbols_.size()));
      requests_.pop_back();
    }
    CopyForFurtherBlocks();
    function_.reset();
  }

  // A function placed at more addresses: its entries from the function
  // symbol to the ".ef" auxiliary entry again for each further block, with
  // the function's and ".bf"'s value its start and ".ef"'s its end.
  void CopyForFurtherBlocks() {
    const uint32_t first = function_symbol_, count = uint32_t(symbols_.size()) - first;
    // Byte 17 is the number of auxiliary entries, one or two here, so ".bf" is found even when the
    // function also names a tag.
    const uint32_t bf = first + 1 + symbols_[first][17];
    for (size_t k = 1; k < function_blocks_.size(); ++k) {
      const uint32_t copy = uint32_t(symbols_.size());
      // The upper bound was fixed before copying, so the loop does not run into its own copies.
      // With the function at 100 and 10 entries, the first copy starts at 110; its function is
      // 110, its ".bf" 112 and its ".ef" 118, the second entry from the end.
      for (uint32_t i = first; i < first + count; ++i) symbols_.push_back(symbols_[i]);
      PutU32(&symbols_[copy][8], function_blocks_[k]->start);
      PutU32(&symbols_[copy + (bf - first)][8], function_blocks_[k]->start);
      PutU32(&symbols_[copy + count - 2][8], function_blocks_[k]->end);
      function_blocks_[k]->symbol = copy;
    }
  }

  // The compiler's library routines ("@..." names), before the source's
  // symbols: each with its locals and one block over its code.
  void LibraryFunctions() {
    // A routine can have several blocks, and FunctionBegin gathers all of them at the first one
    // met. Without this list its symbols would be made again for each further block.
    std::vector<uint16_t> done;
    for (const FunctionBlock& b : functions_.Blocks()) {
      IDS_ENTRY e;
      if (!GET_SYMBOL_FOR_DEBUG(b.entry, e) || NameOf(e).rfind('@', 0) != 0) continue;
      if (std::find(done.begin(), done.end(), b.entry) != done.end()) continue;
      done.push_back(b.entry);
      FunctionBegin(b.entry, 0);
      if (!function_) continue;
      IDS_ENTRY local;
      // A routine's locals are the entries directly after its own that name it as parent; the
      // first entry with another parent ends them.
      for (uint16_t k = uint16_t(b.entry + 1); GET_SYMBOL_FOR_DEBUG(k, local) && local.parent == b.entry; ++k)
        Variable(k, true);
      // No brace records are used for these routines, so one block is opened and closed by hand.
      // Closing it with `true` also writes ".ef" and resets function_, without which later
      // variables would be taken for locals.
      BlockBegin(b.start, 0);
      BlockEnd(b.end, 0, true);
    }
  }

  // A variable's symbol; one without a name gets "_invar<n>" where
  // `anonymous` allows it, else none.
  void Variable(uint16_t entry, bool anonymous) {
    IDS_ENTRY e;
    // A location of 0xFFFF means there is no address to report, so the variable is left out.
    if (!GET_SYMBOL_FOR_DEBUG(entry, e) || e.location == 0xFFFF) return;
    std::string name = NameOf(e);
    if (Anonymous(name)) {
      if (!anonymous) return;
      name = "_invar" + std::to_string(++invar_);
    }
    uint32_t value = e.location;
    const bool bit = BASE_TYPE(e.type) == TC_BIT;
    // Constants lie in program memory and take the section that holds their address; everything
    // else belongs to section 1, the RAM section.
    const int16_t section = IS_CONST_SYMBOL(entry) ? CodeSection(value) : 1;
    uint8_t storage = e.kind == kKindVar || e.kind == kKindPara ? coff::C_STAT : coff::C_NULL;
    // Outside a function a variable is external, inside one it is static. This relies on function_
    // being reset when a function ends.
    if (storage == coff::C_STAT && !function_) storage = coff::C_EXT;
    const TypeInfo type = TypeOf(entry, false);
    std::optional<Entry> aux = type.Aux();
    uint16_t word = type.word;
    // A bit variable's location counts bits: location 43 becomes byte 5, bit 3. It is described as
    // a one-byte structure (type word 8) whose tag names the bit. That tag does not exist yet, so
    // the auxiliary entry is noted below and BitTags fills in its first four bytes.
    if (bit) {
      value = e.location / 8;
      word = 8;
      aux = Entry{};
      PutU16(&(*aux)[6], 1);
    }
    if (aux && !bit) {
      // A variable whose type found no tag (declared with its structure)
      // takes the tag made last; the next one no longer does.
      if (last_tag_ && coff::GetU32(aux->data()) == kNoTag) PutU32(aux->data(), last_tag_);
      last_tag_ = 0;
    }
    if (section == 1) sections_[0].size = std::max(sections_[0].size, value + 1);
    AddSymbol(name, value, aux ? 1 : 0, storage, word, section);
    if (!aux) return;
    const uint32_t aux_index = AddAux(*aux);
    if (bit) bit_variables_.push_back({uint8_t(e.location % 8), aux_index});
  }

  // The type word of an entry: derived codes (2 function, 3 array, 1
  // pointer) from bit 4 on, up to six, then the base type; with the array
  // auxiliary entry (total size, up to five dimensions) of an array.
  struct TypeInfo {
    uint16_t word = 0;
    std::optional<Entry> array;
    std::optional<Entry> tag;  // reference to a structure, union or enumeration tag
    // The one auxiliary entry a variable or member takes: the array entry
    // (naming the element's tag) or else the tag reference.
    std::optional<Entry> Aux() const {
      if (!array) return tag;
      Entry a = *array;
      // Only the tag's index, in the first four bytes, is taken over; the size and the dimensions
      // remain those of the whole array.
      if (tag) std::copy(tag->begin(), tag->begin() + 4, a.begin());
      return a;
    }
  };
  // Follows the entry's type from the outside in, adding one derived code per step until a base
  // type or a tag is reached. For type code 11, whose base is 4, a function returning a pointer
  // gives 0x20 + 0x40 + 4 = 0x64, and an array of pointers gives 0x30 + 0x40 + 4 = 0x74. If a
  // lookup fails, the codes gathered so far are returned with base 0.
  TypeInfo TypeOf(uint16_t entry, bool function) const {
    TypeInfo t;
    int slot = 0, dimensions = 0;
    auto derive = [&](uint32_t code) {
      if (slot < 6) t.word = uint16_t(t.word | code << (4 + 2 * slot++));
    };
    auto dimension = [&](uint16_t count) {
      // Five two-byte counts from byte 8 on fill the 18-byte entry exactly, so a sixth dimension
      // must not be written. It still takes a place in the type word if one of the six is free.
      derive(3);
      if (dimensions < 5) PutU16(&(*t.array)[8 + 2 * dimensions++], count);
    };
    if (function) derive(2);
    IDS_ENTRY e;
    // The limit of 32 steps ends the walk even if type entries refer to each other in a circle.
    for (int guard = 0; guard < 32 && GET_SYMBOL_FOR_DEBUG(entry, e); ++guard) {
      const uint8_t attributes = uint8_t(e.attributes);
      if ((attributes & 0x40) && !function) {
        // The size is taken from the first array entry met, so it is the total for the whole
        // array.
        if (!t.array) {
          t.array = Entry{};
          PutU16(&(*t.array)[6], uint16_t(SYMBOL_BITS(entry) / 8));
        }
        dimension(e.entries);
        IDS_ENTRY sub;
        // Further dimensions are the entries directly after the array that name it as parent. An
        // array entry of 3 with one such entry of 4 stores 3 at byte 8 and 4 at byte 10 and puts
        // two array codes in the type word.
        for (uint16_t k = uint16_t(entry + 1);
             GET_SYMBOL_FOR_DEBUG(k, sub) && sub.kind == kKindSubs && sub.parent == entry; ++k)
          dimension(sub.entries);
      }
      if ((attributes & 0x08) || (e.type & TC_POINTER_FLAG)) derive(1);
      const TYPE_CODE c = e.type & 0x3FFF;
      if (e.kind == kKindStru || e.kind == kKindUnio || (e.kind == kKindType && (attributes & 0x80))) {
        t.tag = Entry{};
        // If the tag is not in the table yet this writes kNoTag, which Variable may replace with
        // the tag made last.
        PutU32(&(*t.tag)[0], TagIndex(entry));
        PutU16(&(*t.tag)[6], uint16_t(SYMBOL_BITS(entry) / 8));
        t.word = uint16_t(t.word | (e.kind == kKindStru ? 8 : 9));
        return t;
      }
      // Codes from 32 up are not base types but the number of another entry, so the walk continues
      // there and keeps the derived codes found so far.
      if (c >= 32) {
        entry = c;
        continue;
      }
      static const uint8_t kBase[16] = {0, 12, 12, 12, 12, 12, 12, 12, 12, 2, 14, 4, 15, 5, 6, 0};
      t.word = uint16_t(t.word | (c < 16 ? kBase[c] : 0));
      return t;
    }
    return t;
  }

  uint32_t TagIndex(uint16_t entry) const {
    for (const auto& [t, index] : tag_map_)
      if (t == entry) return index;
    return kNoTag;
  }

  // A structure, union or enumeration tag: nested types first, then the
  // tag, its members and ".eos".
  void Tag(uint16_t t) {
    IDS_ENTRY te;
    if (!GET_SYMBOL_FOR_DEBUG(t, te) || TagIndex(t) != kNoTag) return;
    auto members = [&](auto visit) {
      IDS_ENTRY m;
      for (uint16_t k = uint16_t(t + 1); GET_SYMBOL_FOR_DEBUG(k, m) && m.parent == t && m.kind != kKindProc; ++k)
        visit(k, m);
    };
    // Nested types are finished before this tag's own symbol is made. That lets the members find
    // their tags, and it keeps the entries of one tag from landing in the middle of another's.
    members([&](uint16_t k, const IDS_ENTRY& m) {
      if (m.kind != kKindElem && m.kind != kKindCons) Tag(k);
    });
    const uint8_t storage = te.kind == kKindStru   ? coff::C_STRTAG
                            : te.kind == kKindUnio ? coff::C_UNTAG
                                                   : coff::C_ENTAG;
    std::string name = NameOf(te);
    if (Anonymous(name)) name = "." + std::to_string(++anonymous_tags_) + "fake";
    const uint16_t size = uint16_t(SYMBOL_BITS(t) / 8);
    // Noted before the members are visited, so a member that points back to its own structure
    // finds the tag. The index is right because AddSymbol, called next, appends at exactly this
    // position.
    tag_map_.push_back({t, uint32_t(symbols_.size())});
    const uint32_t tag = AddSymbol(name, 0, 1, storage, 0, kDebugSection);
    Entry aux{};
    PutU16(&aux[6], size);
    const uint32_t tag_aux = AddAux(aux);
    members([&](uint16_t k, const IDS_ENTRY& m) {
      if (m.kind != kKindElem && m.kind != kKindCons) return;
      const TypeInfo type = TypeOf(k, false);
      const TYPE_CODE code = m.type & 0x3FFF;
      // Type codes 1 to 7 are bit fields: the value stays a bit offset and the auxiliary entry
      // holds the width in bits, where other members count bytes.
      if (code >= 1 && code <= 7) {
        AddSymbol(NameOf(m), m.location, 1, coff::C_FIELD, type.word, kDebugSection);
        Entry field{};
        PutU16(&field[6], uint16_t(SYMBOL_BITS(k)));
        AddAux(field);
        return;
      }
      const uint8_t member = storage == coff::C_STRTAG  ? coff::C_MOS
                             : storage == coff::C_UNTAG ? coff::C_MOU
                                                        : coff::C_MOE;
      // Structure members are placed in bits, so location 24 becomes byte 3. Union members all
      // start at 0, and an enumeration member's location is used as its value unchanged.
      const uint32_t value = member == coff::C_MOS ? m.location / 8u : member == coff::C_MOU ? 0u : m.location;
      const std::optional<Entry> member_aux = type.Aux();
      AddSymbol(NameOf(m), value, member_aux ? 1 : 0, member, type.word, kDebugSection);
      if (member_aux) AddAux(*member_aux);
    });
    AddSymbol(".eos", size, 1, coff::C_EOS, 0, 0);
    Entry eos{};
    PutU32(&eos[0], tag);
    PutU16(&eos[6], size);
    AddAux(eos);
    // The tag links to the entry after its ".eos", which lets a reader step over all the members.
    // The index is known only now.
    PutU32(&symbols_[tag_aux][12], uint32_t(symbols_.size()));
    // Set after the nested tags have been made, so the outermost tag is the one left waiting for
    // the variable declared with it.
    last_tag_ = tag;
  }

  // The ".tbit<b>" tags of the bit variables, made once per bit number at
  // the end of the main file; each bit variable's entry then names its tag.
  void BitTags() {
    // For bit 2 this makes a tag ".tbit2" with the fields "bit0", "bit1" and "bit2", of which only
    // the last has an auxiliary entry. The map lets further variables on the same bit number share
    // the tag.
    std::map<uint8_t, uint32_t> tags;
    for (const auto& [bit, aux] : bit_variables_) {
      if (!tags.count(bit)) {
        const uint32_t tag = AddSymbol(".tbit" + std::to_string(bit), 0, 1, coff::C_STRTAG, 8, kDebugSection);
        Entry size{};
        PutU16(&size[6], 1);
        const uint32_t tag_aux = AddAux(size);
        for (uint8_t i = 0; i <= bit; ++i) {
          AddSymbol("bit" + std::to_string(i), i, i == bit ? 1 : 0, coff::C_FIELD, 12, kDebugSection);
          if (i == bit) AddAux(size);
        }
        AddSymbol(".eos", 1, 1, coff::C_EOS, 0, kDebugSection);
        Entry eos = size;
        PutU32(&eos[0], tag);
        AddAux(eos);
        PutU32(&symbols_[tag_aux][12], uint32_t(symbols_.size()));
        tags[bit] = tag;
      }
      // Completes the entry that Variable left without a tag.
      PutU32(&symbols_[aux][0], tags[bit]);
    }
    // The noted indexes are used up here, so a later call would not patch them again.
    bit_variables_.clear();
  }

  // An entry without a name reads as "??" and a number.
  static bool Anonymous(const std::string& name) { return name.empty() || name.rfind("??", 0) == 0; }

  // The top bit of the stored name is masked off because it is not part of the name's number.
  static std::string NameOf(const IDS_ENTRY& e) {
    std::string name;
    ID_NAME(e.name & 0x7FFF, name);
    return name;
  }

  // The line records up to the end of the main file, with each file end
  // moved onto the last record of the file that ends (records of its last
  // line may follow the mark) and the records of withdrawn functions left
  // out. Include marks before the first include of file 1 are dropped; an
  // include of the file that includes it keeps its end mark where it is.
  static std::vector<LINE_RECORD> CollectLineRecords() {
    std::vector<LINE_RECORD> list;
    std::vector<uint8_t> files{0};  // the file at each depth
    int depth = 1, same_file = 0;
    bool include_accepted = false, more = true;
    int pending_end = -1;  // the file a moved end mark belongs to, -1 when none
    while (depth >= 1 && more) {
      LINE_RECORD r;
      // The record is stored before the result is tested, so the one delivered along with the
      // final `false` is handled too.
      more = NEXT_LINE_RECORD(r);
      list.push_back(r);
      switch (r.mark_kind) {
        case 'E':
          --depth;
          // The end of a file that was included by itself is only counted down. Its mark stays in
          // place because a change of file number could not show where it ends.
          if (same_file > 0) {
            --same_file;
            break;
          }
          // Another file ended while an earlier end was still waiting, so the earlier one is
          // settled on the record before this one. This record's own mark is then blanked and
          // becomes the waiting one.
          if (pending_end >= 0 && list.size() > 1) list[list.size() - 2].mark_kind = 'E';
          pending_end = r.file;
          list.back().mark_kind = ' ';
          break;
        case 'I':
          if (!include_accepted && r.mark_number != 1) {
            list.pop_back();
            continue;
          }
          include_accepted = true;
          ++depth;
          files.resize(size_t(depth), 0);
          files[size_t(depth - 1)] = uint8_t(r.mark_number);
          if (depth > 1 && files[size_t(depth - 2)] == uint8_t(r.mark_number)) ++same_file;
          break;
        // Takes out the withdrawal mark itself and all records back to and including the latest
        // 'f', the start of the withdrawn function.
        case 'P':
          while (!list.empty() && list.back().mark_kind != 'f') list.pop_back();
          if (!list.empty()) list.pop_back();
          continue;
        default: break;
      }
      // A waiting end is settled when a record of another file arrives. Take a record of file 2
      // with 'E', a further one of file 2, then one of file 0: the 'E' is blanked, and the second
      // record receives it once the third is read. At the end of the main file no other record
      // will follow, so the mark goes on the last one.
      if (pending_end < 0) continue;
      if (depth < 1) {
        list.back().mark_kind = 'E';
        pending_end = -1;
      } else if (list.back().file != pending_end) {
        if (list.size() > 1) list[list.size() - 2].mark_kind = 'E';
        pending_end = -1;
      }
    }
    // Records after the main file's end carry nothing; reading them to the
    // end frees the store.
    for (LINE_RECORD rest; more;) more = NEXT_LINE_RECORD(rest);
    return list;
  }

  void BuildSymbols() {
    // The main file's entry must come first. It also takes symbol index 0, so no tag can have that
    // index and last_tag_ can use 0 for "none".
    FileEntry(0, 0);
    LibraryFunctions();
    std::optional<uint32_t> last_list_line;
    int depth = 1;
    for (const LINE_RECORD& r : CollectLineRecords()) {
      // Each record with code adds a line entry to the section holding its address and names the
      // current file by its symbol index. Code outside the known sections gets no line entry.
      if (r.code) {
        const int16_t s = CodeSection(r.address);
        if (s > 0 && !files_.empty())
          sections_[size_t(s - 1)].lines.push_back({files_.back(), r.line, r.address, 0, 0});
        if (r.listed && r.list_line != last_list_line) {
          list_lines_.push_back({r.list_line, r.address});
          last_list_line = r.list_line;
        }
      }
      switch (r.mark_kind) {
        case 'I':
          // The including file is closed with ".eof" before the included one opens, so file
          // entries never nest in the table; the 'E' case opens the outer file again.
          if (depth >= 1) AddSymbol(".eof", 0, 0, coff::C_EOF, 0, kDebugSection);
          ++depth;
          FileEntry(uint8_t(r.mark_number), r.line);
          break;
        case 'E':
          // The bit tags have to come before the ".eof" that closes the main file.
          if (--depth == 0) BitTags();
          AddSymbol(".eof", 0, 0, coff::C_EOF, 0, kDebugSection);
          if (depth < 1 || files_.size() < 2) break;
          files_.pop_back();
          // Opens the outer file again with a copy of its two entries. files_ keeps the index of
          // the first copy, so later line entries still refer to that one.
          symbols_.push_back(symbols_[files_.back()]);
          symbols_.push_back(symbols_[files_.back() + 1]);
          break;
        // Here and for labels the mark number is a name that must be looked up; for variables and
        // tags it is the symbol entry itself.
        case 'f': FunctionBegin(LOOKUP_SYMBOL(r.mark_number), r.line); break;
        case '{':
          if (!function_) break;
          BlockBegin(r.address, r.line);
          ++block_depth_;
          break;
        case '}':
          if (!function_) break;
          --block_depth_;
          // The brace that brings the depth back to zero is the function's own, so it also ends
          // the function.
          BlockEnd(r.address, r.line, block_depth_ <= 0);
          break;
        case 'V': Variable(r.mark_number, false); break;
        case 'T': Tag(r.mark_number); break;
        case 'L': {
          std::string name;
          ID_NAME(r.mark_number, name);
          IDS_ENTRY e;
          const uint16_t entry = LOOKUP_SYMBOL(r.mark_number);
          // A label without a symbol entry is still written, with value 0.
          const uint32_t value = entry && GET_SYMBOL_FOR_DEBUG(entry, e) ? e.location : 0;
          AddSymbol(name, value, 0, coff::C_LABEL, 0, CodeSection(value));
          break;
        }
        case 'X':
          AddSymbol(r.mark_number == 0   ? ".nolist"
                    : r.mark_number == 1 ? ".list"
                                         : "",
                    r.line, 0, coff::C_LIST, 0, kDebugSection);
          break;
        default: break;
      }
    }
    if (depth > 0) {  // the records ended inside a file
      BitTags();
      AddSymbol(".eof", 0, 0, coff::C_EOF, 0, kDebugSection);
    }
  }

  // Links each line entry to the function whose innermost block holds its address, and sets the
  // flag bit that marks the link as valid. It needs the function symbols and so runs after
  // BuildSymbols. Lines in a block without a symbol stay unmarked.
  void MarkFunctionLines() {
    for (Section& s : sections_)
      for (coff::LineEntry& l : s.lines)
        if (FunctionBlock* f = functions_.FindByAddress(l.l_paddr); f && f->symbol) {
          l.l_flags = 1;
          l.l_fcnndx = f->symbol;
        }
  }

  // --- extension block
  struct FnInfo {
    uint32_t symbol = 0;
    uint8_t type = 0;
    // Holds the parent's symbol index at first; FunctionInformation turns it into a position in
    // its own list before the record is written.
    uint32_t parent = 0;
  };
  std::vector<FnInfo> FunctionInformation() {
    std::vector<FnInfo> infos;
    for (const FunctionBlock& b : functions_.Blocks()) {
      // The entry of a block is its own symbol's: the innermost block at its
      // start may be another one starting there (main's start-up copy).
      const FunctionBlock* f = b.symbol ? &b : functions_.FindByAddress(b.start);
      if (!f || !f->symbol) continue;
      FnInfo info{f->symbol, 0, 0};
      // The highest bit set decides. Flags of 0x8123 give type 1 with entry 0x123 as the parent.
      const uint8_t type = b.flags & 0x8000 ? 1 : b.flags & 0x4000 ? 2 : b.flags & 0x2000 ? 3 : 0;
      info.type = type;
      if (type == 1 || type == 2) {
        // The low bits name the function the block was expanded into or
        // jumped from by its symbol.
        std::vector<FunctionBlock*> parent = functions_.FindById(uint16_t(b.flags & 0x0FFF));
        if (!parent.empty() && parent[0]->symbol) info.parent = parent[0]->symbol;
        else info.type = 0;
      }
      infos.push_back(info);
    }
    // A second pass is needed because a parent may come later in the list than its child. Only
    // `parent` is rewritten while `symbol` stays as it was, so the order of the conversions does
    // not matter. A parent that is not in the list turns the record back into type 0.
    for (FnInfo& info : infos) {
      if (info.type != 1 && info.type != 2) continue;
      const auto first =
          std::find_if(infos.begin(), infos.end(), [&](const FnInfo& i) { return i.symbol == info.parent; });
      if (first == infos.end()) {
        info.type = 0;
        info.parent = 0;
      } else {
        info.parent = uint32_t(first - infos.begin());
      }
    }
    return infos;
  }

  // Returns the index of ".vixext", made with value 0; Layout writes the extension block's file
  // position there once it is known.
  uint32_t SettingSymbols() {
    const uint32_t ext = AddSymbol(".vixext", 0, 0, 0, 0, kDebugSection);
    std::string settings;
    TYPE_SETTINGS_TEXT(settings);
    // Pads a short text with zeros so that the fixed positions read below exist.
    settings.resize(9, '\0');
    AddSymbol(".vixcase", settings[0] == 1 ? 1 : 0, 0, 0, 0, kDebugSection);
    AddSymbol(".vixptr", uint8_t(settings[1]), 0, 0, 0, kDebugSection);
    AddSymbol(".vix_short", TYPE_SIZE_BITS(uint8_t(settings[2])), 0, 0, 0, kDebugSection);
    AddSymbol(".vix_int", TYPE_SIZE_BITS(uint8_t(settings[3])), 0, 0, 0, kDebugSection);
    AddSymbol(".vix_long", TYPE_SIZE_BITS(uint8_t(settings[4])), 0, 0, 0, kDebugSection);
    AddSymbol(".vix_family", DEVICE_FAMILY(), 0, 0, 0, kDebugSection);
    std::string define;
    for (int n = 1; DEFINE_TEXT(n, define), !define.empty(); ++n) {
      const size_t blank = define.find(' ');
      // The text is split at its first blank: "SIZE 16" becomes a symbol SIZE whose value is the
      // string offset of "16".
      const std::string name = blank == std::string::npos ? std::string() : define.substr(0, blank);
      const std::string body = blank == std::string::npos ? define : define.substr(blank + 1);
      AddSymbol(name, AddString(body), 0, coff::C_DEFINE, 0, kDebugSection);
    }
    return ext;
  }

  static uint32_t TimeStamp() {
    const plat::CivilTime t = plat::DecodeDateTime(plat::GetClock().NowDateTime());
    std::tm local{};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    // A negative value makes mktime work out for itself whether daylight saving time applies.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);  // the local time's instant, in UTC seconds
    // mktime returns -1 for a time it cannot represent, and the stamp is then 0.
    return seconds < 0 ? 0 : uint32_t(seconds);
  }

  static uint16_t VersionStamp() {
    std::string version, digits;
    COMPILER_VERSION(version);
    for (char c : version)
      if (c >= '0' && c <= '9' && digits.size() < 4) digits += c;
    // The first four digits are read as hexadecimal, so they stay legible in a hex view: "4.057"
    // becomes 0x4057. The buffer holds digits only and the largest result is 0x9999, so the
    // conversion neither throws nor overflows 16 bits.
    return digits.empty() ? 0 : uint16_t(std::stoul(digits, nullptr, 16));
  }

  // The list-file name and the settings symbols are added first because they enlarge the strings
  // and symbols whose sizes fix the later positions. The parts are then written in the order those
  // positions assume: headers, section data with line entries, symbols, strings, extension block,
  // symbol dump.
  std::string Layout() {
    const uint32_t list_name = AddString(LIST_FILE_NAME());
    const uint32_t ext_symbol = SettingSymbols();
    const std::vector<FnInfo> infos = FunctionInformation();
    // The position of the next byte of `body` in the finished file. It starts behind all the
    // headers and must grow by exactly what is appended to `body`.
    uint32_t offset =
        uint32_t(coff::kFileHeaderSize + coff::kOptHeaderSize + coff::kSectionHeaderSize * sections_.size());
    std::string headers, body;
    for (const Section& s : sections_) {
      uint8_t h[coff::kSectionHeaderSize] = {};
      if (s.name_field) std::copy(s.name_field->begin(), s.name_field->end(), h);
      else MakeName(h, s.name);
      PutU32(h + 8, s.address);
      PutU32(h + 12, s.address);
      PutU32(h + 16, s.size);
      // A section without data keeps a zero pointer, though its size is still written; MergeImport
      // reads a zero pointer the same way.
      if (!s.data.empty()) {
        PutU32(h + 20, offset);
        offset += uint32_t(s.data.size());
        body += s.data;
      }
      if (!s.lines.empty()) {
        PutU32(h + 28, offset);
        offset += uint32_t(coff::kLineSize * s.lines.size());
        for (const coff::LineEntry& l : s.lines) {
          uint8_t e[coff::kLineSize];
          PutU32(e, l.l_srcndx);
          PutU16(e + 4, l.l_lnno);
          PutU32(e + 6, l.l_paddr);
          PutU16(e + 10, l.l_flags);
          PutU32(e + 12, l.l_fcnndx);
          body.append(reinterpret_cast<const char*>(e), sizeof e);
        }
      }
      PutU16(h + 34, uint16_t(s.lines.size()));
      PutU32(h + 36, s.flags);
      headers.append(reinterpret_cast<const char*>(h), sizeof h);
    }
    const uint32_t symbol_pointer = offset;
    // Computed only after the section loop, because MakeName can still add strings there:
    // ".romdata1" has nine characters and goes to the string table. The 4 is the table's size
    // field.
    const uint32_t extension = symbol_pointer + uint32_t(coff::kSymbolSize * symbols_.size() + strings_.size() + 4);
    PutU32(&symbols_[ext_symbol][8], extension);
    std::string file(coff::kFileHeaderSize + coff::kOptHeaderSize, '\0');
    uint8_t* f = reinterpret_cast<uint8_t*>(file.data());
    PutU16(f, coff::kMagicV1);
    PutU16(f + 2, uint16_t(sections_.size()));
    PutU32(f + 4, TimeStamp());
    PutU32(f + 8, symbol_pointer);
    PutU32(f + 12, uint32_t(symbols_.size()));
    PutU16(f + 16, coff::kOptHeaderSize);
    PutU16(f + 18, 3);
    PutU16(f + 20, coff::kOptMagic);
    PutU16(f + 22, VersionStamp());
    PutU32(f + 24, DEVICE_MPLAB_ID());
    PutU32(f + 28, 12);
    PutU32(f + 32, 5);
    file += headers + body;
    for (const Entry& e : symbols_) file.append(reinterpret_cast<const char*>(e.data()), e.size());
    uint8_t size[4];
    // The stored size includes its own four bytes, in line with the offsets AddString gives out.
    PutU32(size, uint32_t(strings_.size() + 4));
    file.append(reinterpret_cast<const char*>(size), 4);
    file += strings_;
    uint8_t x[coff::kExtHeaderSize] = {};
    PutU16(x, coff::kExtMagic);
    PutU32(x + 2, list_name);
    // The two pointers are positions from the start of the file: the list lines directly after
    // this header, then the function records. The writing order below must match.
    PutU32(x + 6, extension + uint32_t(coff::kExtHeaderSize));
    PutU32(x + 10, uint32_t(list_lines_.size()));
    PutU32(x + 14, extension + uint32_t(coff::kExtHeaderSize + coff::kListLineSize * list_lines_.size()));
    PutU32(x + 18, uint32_t(infos.size()));
    file.append(reinterpret_cast<const char*>(x), sizeof x);
    for (const coff::ListLineEntry& l : list_lines_) {
      uint8_t e[coff::kListLineSize];
      PutU32(e, l.l_lstlnno);
      PutU32(e + 4, l.l_paddr);
      file.append(reinterpret_cast<const char*>(e), sizeof e);
    }
    for (const FnInfo& info : infos) {
      uint8_t e[coff::kFnInfoSize];
      PutU32(e, info.symbol);
      e[4] = info.type;
      PutU32(e + 5, info.parent);
      file.append(reinterpret_cast<const char*>(e), sizeof e);
    }
    // No header field gives the dump's position; it starts directly after the last function
    // record.
    file += SymbolDump();
    return file;
  }

  // The compiler's symbol table: a count, then each entry's name (length
  // byte and at most 40 characters in 42 bytes) and its 19 bytes.
  static std::string SymbolDump() {
    // Four bytes are kept free for the count, which is known only after the loop.
    std::string dump(4, '\0');
    uint32_t count = 0;
    IDS_ENTRY e;
    for (uint16_t n = kCoffFirstUserEntry; GET_SYMBOL_FOR_DEBUG(n, e); ++n, ++count) {
      uint8_t record[coff::kSymbolDumpRecordSize] = {};
      // The cut at 40 characters keeps a long name from running into the packed entry at byte 42.
      const std::string name = NameOf(e).substr(0, 40);
      record[0] = uint8_t(name.size());
      std::copy(name.begin(), name.end(), record + 1);
      const std::array<uint8_t, 19> bytes = PackEntry(e);
      std::copy(bytes.begin(), bytes.end(), record + 42);
      dump.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    PutU32(reinterpret_cast<uint8_t*>(dump.data()), count);
    return dump;
  }

  std::vector<Section> sections_;
  std::vector<Entry> symbols_;
  std::string strings_;
  std::vector<coff::ListLineEntry> list_lines_;
  FunctionIndex functions_;
  // A stack of ".file" symbol indexes, the current file on top and the main file at the bottom.
  std::vector<uint32_t> files_;
  // Auxiliary entries whose link at byte 12 is still open, innermost last. Whatever pushes one
  // relies on a later BlockEnd to take it off.
  std::vector<uint32_t> requests_;
  // The function being described, empty between functions. It decides whether braces count and
  // whether a variable is static or external.
  std::optional<uint16_t> function_;
  // Points into functions_, which must not grow while these are in use.
  std::vector<FunctionBlock*> function_blocks_;
  uint32_t function_symbol_ = 0;
  uint32_t last_tag_ = 0;  // the tag made last, 0 when none is waiting
  int block_depth_ = 0;
  uint32_t invar_ = 0;
  uint32_t anonymous_tags_ = 0;
  std::vector<std::pair<uint16_t, uint32_t>> tag_map_;       // compiler entry, tag symbol
  std::vector<std::pair<uint8_t, uint32_t>> bit_variables_;  // bit number, auxiliary entry
};

}  // namespace

void WRITE_COFF_FILE(const std::string& output_base) {
  // Without a base name no file is written. The generator runs only once the file is open, so a
  // failed open leaves the line records unread.
  if (output_base.empty()) return;
  OutputTextFile file(output_base + ".cof", "Debug/COFF");
  if (!file.IsOpen()) return;
  file.Text(CoffGenerator().Generate());
  file.Finish();
}

}  // namespace lusk
