#pragma once
// The program's symbols in the compiler's own entry format, the identifier
// pool, the #define list, the compiler settings and the current scope.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "watch_output.h"

namespace watch {

// A failure inside the library that ends the current operation with a text
// (RAM access, comparison before the settings are known).
class WatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr size_t kSymbolEntrySize = 19;
constexpr uint32_t kFirstSymbol = 33;
constexpr uint32_t kMaxSymbol = 32000;
constexpr size_t kMaxIdentifiers = 17000;
constexpr size_t kMaxIdentifierLength = 32;
constexpr size_t kMaxDefines = 5000;

enum SymbolKind : uint8_t {
  kKindType = 1,
  kKindVariable = 2,
  kKindEnumerator = 3,
  kKindFunction = 4,
  kKindParameter = 6,
  kKindDimension = 7,
  kKindStruct = 8,
  kKindUnion = 9,
};

constexpr uint32_t kFlagPointer = 1u << 3;
constexpr uint32_t kFlagArray = 1u << 6;
constexpr uint32_t kFlagEnum = 1u << 7;
constexpr uint32_t kFlagIndirect = 1u << 10;
constexpr uint32_t kFlagChar = 1u << 14;

// Basic type codes used by name.
constexpr uint32_t kTypeBit = 1, kTypeU8 = 8, kTypeS8 = 9, kTypeU16 = 10, kTypeS16 = 11, kTypeU32 = 12,
                   kTypeS32 = 13, kTypeFloat32 = 14, kTypeFloat48 = 17, kTypeS48 = 18, kTypeFloat64 = 19,
                   kTypeStruct = 32, kPointerType = 0x8000;

struct SymbolEntry {
  uint16_t name = 0, scope = 0, owner = 0, type = 0, dimension = 0, address = 0, size = 0;
  uint8_t kind = 0;
  uint32_t flags = 0;
  static SymbolEntry Decode(const uint8_t* p);
};

// Sizes of the basic type codes: bits, and bytes (0 when the type has none).
int BasicTypeBits(uint32_t code);
int BasicTypeBytes(uint32_t code);
bool IsFloatType(uint32_t code);
bool IsSignedType(uint32_t code);
// Bit fields and bits: codes 1-7 and 23-30.
inline bool IsBitType(uint32_t code) { return (code >= 1 && code <= 7) || (code >= 23 && code <= 30); }

struct DefineEntry {
  uint16_t id = 0;
  std::string value;
};

class SymbolTables {
 public:
  SymbolTables();

  void ResetSymbols();      // no entries, pointer size 16
  void ResetIdentifiers();  // the 32 placeholders, no #defines
  void AddSymbolEntry(const uint8_t* bytes);  // 19 bytes; keeps the given name
  void AddSymbolName(uint16_t identifier);
  uint32_t LastEntry() const { return lastEntry_; }
  const SymbolEntry* Entry(uint32_t number) const;

  // Enters a name (text up to the first "." dropped); 0 when the pool is full.
  uint16_t AddIdentifier(std::string_view name);
  const std::string& Identifier(uint16_t id) const;
  uint8_t MacroMark(uint16_t id) const;
  std::string SymbolName(uint32_t number) const;

  void ApplyCompilerSettings(uint8_t caseFlag, uint8_t pointerBits, int family);
  // Throws WatchError when no settings were applied yet.
  bool Equal(std::string_view a, std::string_view b) const;
  int PointerBits() const { return pointerBits_; }
  int PointerBytes() const { return pointerBytes_; }
  int FloatFamily() const { return family_; }

  uint32_t Scope() const { return scope_; }
  uint32_t SetScope(uint32_t scope);
  uint32_t FindSymbol(uint16_t nameId, uint32_t owner, bool parametersToo) const;

  void AddDefine(std::string_view text);
  const std::string* DefineValue(uint16_t id) const;
  const std::vector<DefineEntry>& Defines() const { return defines_; }

  // Type chain of a symbol: follows the type links above 32; the final
  // entry's number (the symbol itself when it links to a basic code).
  uint32_t FinalTypeEntry(uint32_t number) const;
  // The basic type code at the end of the chain.
  uint32_t BaseTypeCode(uint32_t number) const;
  // Size in bits of a type code or symbol number.
  int SizeInBits(uint32_t codeOrSymbol) const;

  void WriteGlobals(OutputText& out) const;
  void WriteLocals(OutputText& out) const;
  void WriteDefines(OutputText& out) const;

 private:
  std::optional<uint16_t> FindIdentifier(std::string_view name) const;
  static std::string Folded(std::string_view name);

  std::vector<SymbolEntry> entries_;  // numbers 33 upwards
  uint32_t lastEntry_ = 32, lastNamed_ = 32;
  struct PoolName {
    std::string name;
    uint8_t mark = 0;
  };
  std::vector<PoolName> identifiers_;  // numbers from 1
  std::unordered_map<std::string, std::vector<uint16_t>> identifierIndex_;
  std::vector<DefineEntry> defines_;
  std::optional<bool> caseSensitive_;
  int pointerBits_ = 16, pointerBytes_ = 2;
  int family_ = 1;
  uint32_t scope_ = 0;
};

}  // namespace watch
