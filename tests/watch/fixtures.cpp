/*
 * Builds small COD and COFF files in memory, byte by byte, and wraps the temporary folder, file
 * access and tool runs that tests need around them. A test fills a builder's public fields, calls
 * Build for the finished bytes and writes them to disk. Both Build methods lay out the variable
 * parts first and then fill in the header fields that point at them. Multi-byte numbers are stored
 * low byte first, except the code of a COD debug record.
 */
#include "fixtures.h"

#include "run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>


namespace watchtest {

namespace {
// Overwrites bytes already in the vector, so at + 1 must lie inside it; Add16 and Add32 grow the
// vector instead.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Add16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Add32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
constexpr size_t kBlock = 512;
}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "watchtestXXXXXX").string();
  // mkdtemp replaces the six X characters inside the buffer, so the path is taken from pattern
  // only after the call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

int RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& outputFile) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::RunCaptured(all, outputFile);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  // A missing or empty file gives an empty string, not an error.
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string text = ReadText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Opening for output empties an existing file, so a shorter version leaves no tail of the longer
  // one before it.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Seven 16-bit fields, the first always zero, then one byte and 32 bits: 14 + 1 + 4 = 19 bytes.
std::vector<uint8_t> Sym::Bytes() const {
  std::vector<uint8_t> b;
  Add16(b, 0);
  Add16(b, scope);
  Add16(b, owner);
  Add16(b, type);
  Add16(b, dimension);
  Add16(b, address);
  Add16(b, size);
  b.push_back(kind);
  Add32(b, flags);
  return b;
}

std::string CompilerRecord(int version, uint8_t caseFlag, uint8_t pointerBits, uint32_t ioA, uint32_t ioB) {
  std::string text = "VIX Inc. ";
  // Gives one digit, so version must be 0 to 9.
  text += char('0' + version);
  text += ' ';
  text += char(caseFlag);
  text += char(pointerBits);
  // The type settings: short, int and long codes, then from format 2 on
  // signedness, float, double and char.
  text += std::string("\x01\x08\x10", 3);
  // The explicit length keeps the leading zero byte, where a plain C string would end. A format 2
  // record is thus 28 bytes long, a format 1 record 24.
  if (version >= 2) text += std::string("\x00\x20\x20\x08", 4);
  for (uint32_t v : {ioA, ioB})
    for (int i = 0; i < 4; ++i) text += char(v >> (8 * i));
  return text;
}

std::string Bytes16(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  std::string s;
  for (uint16_t v : {a, b, c, d}) {
    s += char(v & 0xFF);
    s += char(v >> 8);
  }
  return s;
}

// Packs debug records into blocks; returns the blocks.
static std::vector<std::vector<uint8_t>> RecordBlocks(const std::vector<CodRecord>& records) {
  // Starts with one zeroed block, so an empty record list still yields a block and a valid
  // first-to-last range.
  std::vector<std::vector<uint8_t>> blocks(1, std::vector<uint8_t>(kBlock, 0));
  size_t at = 0;
  for (const CodRecord& r : records) {
    size_t n = r.text.size();
    // A record never crosses a block: it takes 6 bytes plus its text, and moves to a fresh block
    // if that does not fit. The length is stored in one byte, so texts must stay within 255
    // characters.
    if (at + 6 + n > kBlock) {
      blocks.emplace_back(kBlock, 0);
      at = 0;
    }
    std::vector<uint8_t>& b = blocks.back();
    b[at] = 1;
    // High byte first here: code 0x0100 is stored as 01 00.
    b[at + 2] = uint8_t(r.code >> 8);
    b[at + 3] = uint8_t(r.code);
    b[at + 4] = 'C';
    b[at + 5] = uint8_t(n);
    std::memcpy(&b[at + 6], r.text.data(), n);
    at += 6 + n;
  }
  return blocks;
}

std::vector<uint8_t> CodBuilder::Build() const {
  std::vector<std::vector<uint8_t>> blocks(1, std::vector<uint8_t>(kBlock, 0));
  std::vector<uint8_t>& dir = blocks[0];
  (void)dir;
  // Line table: the header entry, then the lines.
  std::vector<CodLine> all;
  // The header entry carries headerListLines in its address field. It also guarantees at least one
  // line block when lines is empty.
  all.push_back({0, 0, 1, headerListLines});
  all.insert(all.end(), lines.begin(), lines.end());
  size_t lineFirst = blocks.size();
  for (size_t i = 0; i < all.size(); ++i) {
    // 85 entries of 6 bytes fill 510 of the 512 bytes. Entry 85 therefore opens a new block at
    // offset 0, and the last two bytes stay zero.
    if (i % 85 == 0) blocks.emplace_back(kBlock, 0);
    std::vector<uint8_t>& b = blocks.back();
    size_t at = (i % 85) * 6;
    b[at] = all[i].file;
    b[at + 1] = all[i].flags;
    Put16(b, at + 2, all[i].line);
    Put16(b, at + 4, all[i].address);
  }
  size_t lineLast = blocks.size() - 1;
  // Both stay zero in the directory when there are no long symbols.
  size_t longFirst = 0, longLast = 0;
  if (!longSymbols.empty()) {
    longFirst = blocks.size();
    blocks.emplace_back(kBlock, 0);
    size_t at = 0;
    for (const std::string& name : longSymbols) {
      // Each name takes a length byte, its characters and six bytes left zero, so "main" advances
      // by 11.
      if (at + name.size() + 7 > kBlock) {
        blocks.emplace_back(kBlock, 0);
        at = 0;
      }
      std::vector<uint8_t>& b = blocks.back();
      b[at] = uint8_t(name.size());
      std::memcpy(&b[at + 1], name.data(), name.size());
      at += name.size() + 7;
    }
    longLast = blocks.size() - 1;
  }
  size_t debugFirst = blocks.size();
  for (auto& b : RecordBlocks(records)) blocks.push_back(b);
  size_t debugLast = blocks.size() - 1;
  // The directory holds block numbers, not byte offsets, and each last number is inclusive.
  Put16(blocks[0], 434, uint16_t(lineFirst));
  Put16(blocks[0], 436, uint16_t(lineLast));
  Put16(blocks[0], 462, uint16_t(longFirst));
  Put16(blocks[0], 464, uint16_t(longLast));
  Put16(blocks[0], 466, uint16_t(debugFirst));
  Put16(blocks[0], 468, uint16_t(debugLast));
  std::vector<uint8_t> file;
  for (auto& b : blocks) file.insert(file.end(), b.begin(), b.end());
  return file;
}

void AppendCodRecords(std::vector<uint8_t>& cod, const std::vector<CodRecord>& records) {
  // The file must be a whole number of blocks: at 1536 bytes the new records start at block 3. The
  // directory's debug range is then replaced, so it no longer covers earlier records.
  size_t first = cod.size() / kBlock;
  auto blocks = RecordBlocks(records);
  for (auto& b : blocks) cod.insert(cod.end(), b.begin(), b.end());
  Put16(cod, 466, uint16_t(first));
  Put16(cod, 468, uint16_t(first + blocks.size() - 1));
}

CoffSym Primary(const std::string& name, uint32_t value, int16_t section, uint16_t type, uint8_t sclass,
                uint8_t numaux) {
  CoffSym s;
  s.name = name;
  s.value = value;
  s.section = section;
  s.type = type;
  s.sclass = sclass;
  s.numaux = numaux;
  return s;
}

CoffSym Aux() {
  CoffSym s;
  s.aux.assign(18, 0);
  return s;
}

// The returned index counts auxiliary entries too, so it is the entry's position in the finished
// symbol table. Build adds its own symbols at the end and leaves these indexes valid.
size_t CoffBuilder::Add(CoffSym s) {
  symbols.push_back(std::move(s));
  return symbols.size() - 1;
}

size_t CoffBuilder::AddFile(const std::string& path) {
  CoffSym file = Primary(".file", 0, -2, 0, 103, 1);
  size_t index = Add(file);
  CoffSym aux;
  aux.aux.assign(18, 0);
  aux.valueString = path;  // its string-table offset goes into bytes 0-3
  Add(aux);
  return index;
}

// Adds four entries and returns the index of the first. Call EndFunction after adding the
// function's inner symbols.
size_t CoffBuilder::AddFunction(const std::string& name, uint32_t start) {
  size_t index = Add(Primary(name, start, 1, 0x20 | 12, 2, 1));
  CoffSym aux;
  aux.aux.assign(18, 0);
  Add(aux);
  Add(Primary(".bf", start, 1, 0, 101, 1));
  aux.aux.assign(18, 0);
  Add(aux);
  return index;
}

void CoffBuilder::EndFunction(uint32_t end) {
  Add(Primary(".ef", end, 1, 0, 101, 1));
  CoffSym aux;
  aux.aux.assign(18, 0);
  Add(aux);
}

std::vector<uint8_t> CoffBuilder::Build() const {
  // Works on a copy, so calling Build again does not pile up extension symbols.
  std::vector<CoffSym> syms = symbols;
  if (extension) {
    syms.push_back(Primary(".vixext", 0, -2, 0, 0, 0));
    syms.push_back(Primary(".vixcase", caseFlag, -2, 0, 0, 0));
    syms.push_back(Primary(".vixptr", pointerBits, -2, 0, 0, 0));
    syms.push_back(Primary(".vix_family", uint32_t(family), -2, 0, 0, 0));
  }
  // String table.
  std::vector<uint8_t> strings;
  auto addString = [&](const std::string& s) {
    // Offsets count from the table's 4-byte size field, so the first string is at 4. With the
    // extension that is "prog.lst", and the next string lands at 13.
    uint32_t offset = uint32_t(strings.size() + 4);
    strings.insert(strings.end(), s.begin(), s.end());
    strings.push_back(0);
    return offset;
  };
  std::string listFile = "prog.lst";
  uint32_t listFileOffset = extension ? addString(listFile) : 0;
  std::vector<std::vector<uint8_t>> raw;
  for (const CoffSym& s : syms) {
    std::vector<uint8_t> e(18, 0);
    if (!s.aux.empty()) {
      e = s.aux;
      if (!s.valueString.empty()) Put32(e, 0, addString(s.valueString));
    } else {
      // Names of up to 7 characters sit in the entry, padded with zeros. Longer ones leave the
      // first four bytes zero and store a string offset, as the 8-character ".vixcase" does.
      if (s.name.size() > 7) Put32(e, 4, addString(s.name));
      else std::memcpy(e.data(), s.name.data(), s.name.size());
      uint32_t value = s.valueString.empty() ? s.value : addString(s.valueString);
      Put32(e, 8, value);
      Put16(e, 12, uint16_t(s.section));
      Put16(e, 14, s.type);
      e[16] = s.sclass;
      e[17] = s.numaux;
    }
    raw.push_back(e);
  }
  size_t offset = 20 + 16 + 40 * sections.size();
  std::vector<uint8_t> file(offset, 0);
  std::vector<uint8_t> body;
  for (size_t i = 0; i < sections.size(); ++i) {
    const CoffSection& s = sections[i];
    size_t h = 36 + 40 * i;
    std::memcpy(&file[h], s.name.data(), std::min<size_t>(8, s.name.size()));
    Put32(file, h + 8, s.address);
    Put32(file, h + 12, s.address);
    Put32(file, h + 16, uint32_t(s.data.size()));
    // Taken before the data is appended, while the line pointer below is taken after it. With one
    // section of 6 bytes, the data is at 76 and its lines at 82.
    Put32(file, h + 20, s.data.empty() ? 0 : uint32_t(offset + body.size()));
    body.insert(body.end(), s.data.begin(), s.data.end());
    Put32(file, h + 28, uint32_t(offset + body.size()));
    Put16(file, h + 34, uint16_t(s.lines.size()));
    Put32(file, h + 36, s.flags);
    for (const CoffLine& l : s.lines) {
      Add32(body, l.srcndx);
      Add16(body, l.line);
      Add32(body, l.address);
      Add16(body, l.flags);
      Add32(body, l.fcnndx);
    }
  }
  file.insert(file.end(), body.begin(), body.end());
  size_t symptr = file.size();
  size_t extOffset = symptr + 18 * raw.size() + 4 + strings.size();
  // ".vixext" is fourth from the end because the four extension symbols are pushed last. Its value
  // is known only once the string table is complete, and must be set before the entries are copied
  // into file.
  if (extension) Put32(raw[raw.size() - 4], 8, uint32_t(extOffset));
  for (auto& e : raw) file.insert(file.end(), e.begin(), e.end());
  Add32(file, uint32_t(strings.size() + 4));
  file.insert(file.end(), strings.begin(), strings.end());
  Put16(file, 0, 0x1234);
  Put16(file, 2, uint16_t(sections.size()));
  Put32(file, 8, uint32_t(symptr));
  // Counts auxiliary entries as well as primary ones.
  Put32(file, 12, uint32_t(raw.size()));
  Put16(file, 16, 16);
  Put16(file, 18, 3);
  Put16(file, 20, 0x1B78);
  Put32(file, 24, 0x6F54);
  Put32(file, 28, 12);
  Put32(file, 32, 5);
  if (!extension) return file;
  // The extension header is 26 bytes: one 16-bit and six 32-bit fields. Three list lines of 8
  // bytes would put the functions 24 bytes after listPtr.
  uint32_t listPtr = uint32_t(extOffset + 26);
  uint32_t fnPtr = listPtr + 8 * uint32_t(listLines.size());
  Add16(file, 0x9179);
  Add32(file, listFileOffset);
  Add32(file, listPtr);
  Add32(file, uint32_t(listLines.size()));
  Add32(file, fnPtr);
  Add32(file, uint32_t(functions.size()));
  Add32(file, 0);
  for (auto& l : listLines) {
    Add32(file, l.first);
    Add32(file, l.second);
  }
  for (auto& f : functions) {
    Add32(file, f.symndx);
    file.push_back(f.type);
    Add32(file, f.parent);
  }
  // The dump follows the 9-byte function entries directly, and no header field points to it.
  Add32(file, uint32_t(dump.size()));
  for (const CoffDumpRecord& r : dump) {
    // One length byte and up to 41 characters; a longer name would overrun the buffer. With the
    // 19-byte symbol, each record takes 61 bytes.
    std::vector<uint8_t> name(42, 0);
    name[0] = uint8_t(r.name.size());
    std::memcpy(&name[1], r.name.data(), r.name.size());
    file.insert(file.end(), name.begin(), name.end());
    std::vector<uint8_t> entry = r.entry.Bytes();
    file.insert(file.end(), entry.begin(), entry.end());
  }
  return file;
}

}  // namespace watchtest
