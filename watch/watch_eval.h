#pragma once
// Evaluation of C watch expressions against the program's symbols and the
// target RAM, and the text of the result.
#include <cstdint>
#include <string>

#include "watch_output.h"
#include "watch_reader.h"
#include "watch_symbols.h"

namespace watch {

// The caller's RAM reader: sets *data to the byte at address and returns
// true, or returns false when the byte is not available. Count is always 1.
// Assignments write through the same pointer.
using TReadRamCallback = bool (*)(void* userData, uint16_t address, uint16_t count, uint8_t** data);

// Where target RAM comes from during one call: an image or the callback.
class RamSource {
 public:
  void SetImage(uint8_t* ram, uint32_t size);
  void SetCallback(TReadRamCallback callback, void* userData);
  // The byte at an address; throws WatchError with the access failure.
  uint8_t* Byte(uint32_t address) const;
  void Copy(uint32_t from, uint32_t to, uint32_t count) const;

 private:
  uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
  TReadRamCallback callback_ = nullptr;
  void* userData_ = nullptr;
};

constexpr int kNoError = 129;
const char* ErrorText(int number);

enum ValueKind { kConstant = 1, kObject = 2, kArrayObject = 4 };

struct ValueRecord {
  int kind = kConstant;
  uint32_t type = kTypeU8;   // basic code, or kPointerType + code
  int64_t value = 0;         // the constant, or the RAM address of the object
  int bitPosition = 0;
  uint32_t symbol = 0;       // variable, member or type giving the details
  // Type descriptor of the symbol.
  int dims[5] = {};
  int dimCount = 0;
  int indexed = 0;           // indexes already applied to an array
  bool pointer = false;
  bool structure = false;
  bool memberTaken = false;  // a member was taken (no further indirection)
};

class Evaluator {
 public:
  Evaluator(SymbolTables& symbols, const RamSource& ram, OutputText& out)
      : symbols_(symbols), ram_(ram), out_(out) {}

  // Parses and evaluates Text and writes its value or the error.
  void EvaluateExpression(const std::string& text);

 private:
  struct ParseError {
    int number;
  };
  [[noreturn]] static void Fail(int number) { throw ParseError{number}; }

  // Parser.
  void Advance();
  Tok Kind() const { return reader_->Current().kind; }
  ValueRecord Assignment();
  ValueRecord Conditional();
  ValueRecord Binary(int level);
  ValueRecord Unary();
  ValueRecord Postfix(ValueRecord v);
  ValueRecord Primary();
  ValueRecord NameValue(uint32_t symbol);
  bool StartsTypeName();
  uint32_t ParseTypeName(bool& pointer, uint32_t& typeSymbol);
  ValueRecord Cast(ValueRecord v, uint32_t code, bool pointer, uint32_t typeSymbol);
  ValueRecord Sizeof();
  ValueRecord Index(ValueRecord v);
  ValueRecord Member(ValueRecord v, bool arrow);
  ValueRecord Apply(Tok op, const ValueRecord& left, const ValueRecord& right);
  ValueRecord Store(const ValueRecord& target, const ValueRecord& source);
  ValueRecord IncDec(ValueRecord v, int delta, bool prefix);

  // Values.
  int TypeBytes(uint32_t type) const;
  int64_t Read(const ValueRecord& v) const;
  void Write(const ValueRecord& v, int64_t value) const;
  int64_t ReadPointer(uint32_t address) const;
  double ToReal(const ValueRecord& v, int64_t value) const;
  ValueRecord FromReal(double real) const;
  int64_t CutToType(int64_t value, uint32_t type) const;
  void Describe(ValueRecord& v, uint32_t symbol) const;
  uint32_t StructEntry(const ValueRecord& v) const;
  // Size in bytes of what a pointer value points to (at least 1).
  int PointedSize(const ValueRecord& v) const;
  uint32_t TypeCodeOf(uint32_t symbol, bool pointer) const;

  // Output.
  void WriteResult(const ValueRecord& v, int error);
  void WriteValue(ValueRecord v, int mode);
  void WriteArray(const ValueRecord& v, int mode);
  void WriteStruct(const ValueRecord& v);
  std::string FormatNumber(uint32_t type, int mode, int byteSize, int64_t value) const;
  std::string RamString(uint32_t address) const;

  SymbolTables& symbols_;
  const RamSource& ram_;
  OutputText& out_;
  Reader* reader_ = nullptr;
  std::string specifier_;
  int decimals_ = 0;
  int depth_ = 0;
  static constexpr int kMaxNesting = 256;
};

}  // namespace watch
