#pragma once
// Test helpers: temporary folders, running gputils with an argument list,
// and writers of small COD and COFF files in the layouts the watch library
// reads.
#include <cstdint>
#include <string>
#include <vector>

namespace watchtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a program (looked up in PATH) with stdout and stderr sent to
// outputFile (or discarded); returns its exit code.
int RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& outputFile = "");
std::string ReadText(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

// A 19-byte symbol entry of the compiler's format.
struct Sym {
  uint16_t scope = 0, owner = 0, type = 8, dimension = 0, address = 0, size = 8;
  uint8_t kind = 2;
  uint32_t flags = 0;
  std::vector<uint8_t> Bytes() const;
};

// The compiler record of a COD file: "VIX Inc. " + version + settings.
std::string CompilerRecord(int version, uint8_t caseFlag, uint8_t pointerBits, uint32_t ioA, uint32_t ioB);

struct CodLine {
  uint8_t file = 0, flags = 0x80;
  uint16_t line = 0, address = 0;
};

struct CodRecord {
  uint16_t code;
  std::string text;
};

class CodBuilder {
 public:
  uint8_t headerListLines = 0;  // k of the header entry
  std::vector<CodLine> lines;
  std::vector<std::string> longSymbols;
  std::vector<CodRecord> records;
  std::vector<uint8_t> Build() const;
};

// Adds debug-record blocks to a COD file made by another tool.
void AppendCodRecords(std::vector<uint8_t>& cod, const std::vector<CodRecord>& records);
std::string Bytes16(uint16_t a, uint16_t b, uint16_t c, uint16_t d);

// A COFF symbol-table entry (primary or auxiliary) before layout.
struct CoffSym {
  std::string name;
  uint32_t value = 0;
  int16_t section = 0;
  uint16_t type = 0;
  uint8_t sclass = 0;
  uint8_t numaux = 0;
  std::vector<uint8_t> aux;  // 18 bytes for an auxiliary entry
  std::string valueString;   // stored in the string table, offset in value
};

CoffSym Primary(const std::string& name, uint32_t value, int16_t section, uint16_t type, uint8_t sclass,
                uint8_t numaux);

CoffSym Aux();  // an auxiliary entry of zeros

struct CoffLine {
  uint32_t srcndx;
  uint16_t line;
  uint32_t address;
  uint16_t flags = 0;
  uint32_t fcnndx = 0;
};

struct CoffSection {
  std::string name;
  uint32_t address = 0;
  uint32_t flags = 0x1020;
  std::vector<uint8_t> data;
  std::vector<CoffLine> lines;
};

struct CoffDumpRecord {
  std::string name;
  Sym entry;
};

class CoffBuilder {
 public:
  std::vector<CoffSection> sections;
  std::vector<CoffSym> symbols;
  bool extension = true;
  uint8_t caseFlag = 1, pointerBits = 8;
  int family = 1;
  std::vector<std::pair<uint32_t, uint32_t>> listLines;
  struct FnInfo {
    uint32_t symndx;
    uint8_t type;
    uint32_t parent;
  };
  std::vector<FnInfo> functions;
  std::vector<CoffDumpRecord> dump;

  size_t Add(CoffSym s);
  size_t AddFile(const std::string& path);
  // A function symbol with its auxiliary entry, and ".bf"; EndFunction adds ".ef".
  size_t AddFunction(const std::string& name, uint32_t start);
  void EndFunction(uint32_t end);
  std::vector<uint8_t> Build() const;
};

}  // namespace watchtest
