/*
 * Answers a caller's questions about one loaded program: symbol lists, expression values, call
 * stacks, and lookups of functions and lines. Loading a COFF or COD file fills the shared symbol
 * table and sets the mode that sends later queries to the matching reader, so a load must come
 * first. Queries that produce text start the shared output on the caller's buffer, then let the
 * symbol table, an Evaluator or the stack writers append to it. Names and variables are resolved
 * in the table's current scope, which is set before an expression is evaluated.
 */
#include "watch_library.h"

#include <algorithm>
#include <cstring>

#include "function_ranges.h"

namespace watch {

namespace {

constexpr size_t kNameCapacity = 255;  // caller buffers hold 255 characters and the zero
constexpr int kMaxStackNesting = 32;   // parent chains of a damaged file may loop

void CopyName(char* dest, const std::string& text) {
  size_t n = std::min(text.size(), kNameCapacity);
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
}

}  // namespace

// The mode changes before the load is tried, so it stays COFF even if the load fails. ClearIo is
// needed because DebuggerIo reads cod_ in either mode and would still report locations from an
// earlier COD file.
uint16_t WatchLibrary::LoadCoff(const std::string& fileName) {
  coffMode_ = true;
  cod_.ClearIo();
  return coff_.Load(fileName, symbols_);
}

uint16_t WatchLibrary::LoadCod(uint16_t minVersion, const std::string& fileName) {
  coffMode_ = false;
  return cod_.Load(fileName, minVersion, symbols_);
}

uint16_t WatchLibrary::GetFileName(uint16_t index, char* dest) {
  if (!dest) return 0;
  if (coffMode_) {
    if (!coff_.Loaded()) return 0;
    if (index >= coff_.FileCount()) {
      dest[0] = 0;
      return 4;
    }
    CopyName(dest, coff_.FileName(index));
    return 1;
  }
  if (!cod_.Loaded()) return 0;
  if (index > cod_.FileCount() || index > 255) {
    dest[0] = 0;
    return 4;
  }
  CopyName(dest, cod_.FileName(index));
  return 1;
}

void WatchLibrary::SetScopeFromPosition(uint32_t fileNo, uint32_t lineNo) {
  uint32_t scope = coffMode_ ? (coff_.Loaded() ? coff_.ScopeAt(symbols_, fileNo, lineNo) : 0)
                             : cod_.ScopeAt(fileNo, lineNo);
  symbols_.SetScope(scope);
}

uint16_t WatchLibrary::GetSymbolList(uint16_t fileNo, uint16_t lineNo, uint8_t flags, char* buffer, uint16_t size) {
  if (!SomethingLoaded()) return 0;
  // Flag 2 without flag 4 ties the list to the source position. Any other combination resets the
  // scope to 0, so one left by an earlier call has no influence.
  if ((flags & 6) == 2) SetScopeFromPosition(fileNo, lineNo);
  else symbols_.SetScope(0);
  out_.Begin(buffer, size, true, 80);
  if (flags & 1) symbols_.WriteGlobals(out_);
  if (flags & 6) symbols_.WriteLocals(out_);
  if (flags & 8) symbols_.WriteDefines(out_);
  return out_.Overflowed() ? 5 : 1;
}

uint16_t WatchLibrary::Evaluate(uint16_t fileNo, uint16_t lineNo, const std::string& expr, char* output,
                                uint16_t outputSize, uint32_t flags) {
  if (!SomethingLoaded()) return 0;
  SetScopeFromPosition(fileNo, lineNo);
  // Flag 0x200 makes the low byte the last argument, so 0x250 passes 80; without it 0 is passed.
  out_.Begin(output, outputSize, flags & 0x100, (flags & 0x200) ? int(flags & 0xFF) : 0);
  Evaluator(symbols_, ram_, out_).EvaluateExpression(expr);
  // An expression that fails still returns 1, since its error is written as text.
  return 1;
}

uint16_t WatchLibrary::AddDefine(const std::string& name, const std::string& value, char* out) {
  if (!SomethingLoaded()) return 0;
  std::string text = name;
  // The space ends the name before its parameter list: MAX(a,b) becomes MAX (a,b) ahead of the
  // value.
  if (size_t paren = text.find('('); paren != std::string::npos) text.insert(paren, " ");
  symbols_.AddDefine(text + " " + value);
  if (out) out[0] = 0;
  return 1;
}

void WatchLibrary::WriteCall(uint32_t functionSymbol) {
  const std::string name = symbols_.SymbolName(functionSymbol);
  // The compiler's own routines ("@MUL1616") have no source to show and
  // their parameters are its scratch cells, no C names: the name alone.
  if (name.rfind('@', 0) == 0) {
    out_.Append(name);
    return;
  }
  out_.Append(name + "(");
  bool first = true;
  for (uint32_t n = functionSymbol + 1; symbols_.Entry(n) && symbols_.Entry(n)->kind == kKindParameter; ++n) {
    if (!first) out_.Append(",");
    first = false;
    // Evaluating by name needs the function's scope, or a same-named variable elsewhere could be
    // found instead. The old scope returns after each parameter.
    uint32_t previous = symbols_.SetScope(functionSymbol);
    Evaluator(symbols_, ram_, out_).EvaluateExpression(symbols_.SymbolName(n));
    symbols_.SetScope(previous);
  }
  out_.Append(")");
}

void WatchLibrary::WriteCodFunction(const CodFunction& f, int depth) {
  WriteCall(f.symbol);
  // The high bits of parent give the kind of link and the low 12 bits the caller's symbol. 0x2000
  // is tested first because an interrupt has no caller to follow; 0x8000 or 0x4000 leads on to
  // one.
  if (f.parent & 0x2000) {
    out_.Append(" Interrupt");
    out_.EndItem();
  } else if (f.parent & 0xC000) {
    out_.EndItem();
    const CodFunction* caller = CodCaller(f);
    if (caller && depth < kMaxStackNesting) WriteCodFunction(*caller, depth + 1);
  }
}

// An inlined function may sit inside another one inlined into the same parent. If main holds A and
// A holds B, both may record main, yet A encloses B, so A is the nearer caller. With no enclosing
// match the recorded parent is used, which can be null.
const CodFunction* WatchLibrary::CodCaller(const CodFunction& f) const {
  const uint16_t parentSymbol = f.parent & 0xFFF;
  const CodFunction* parent = cod_.FunctionBySymbol(parentSymbol);
  const CodFunction* copy = EnclosingFunction(cod_.Functions(), f, [&](const CodFunction& g) {
    return &g == parent || ((g.parent & 0xA000) == 0x8000 && (g.parent & 0xFFF) == parentSymbol);
  });
  return copy ? copy : parent;
}

void WatchLibrary::WriteCodStackEntry(uint32_t address) {
  const CodFunction* f = cod_.FunctionAt(address);
  if (!f) {
    out_.Append("Code outside all functions");
    out_.EndItem();
    return;
  }
  WriteCodFunction(*f, 0);
}

void WatchLibrary::WriteCoffFunction(const CoffFunctionInfo& f, int depth) {
  uint32_t symbol = coff_.FunctionSymbol(symbols_, f.name);
  if (symbol == 0) return;
  WriteCall(symbol);
  const coff::FnInfoEntry* entry = coff_.FunctionEntryOf(f.symbolIndex);
  if (!entry) return;
  if (entry->f_type == coff::F_ISR) {
    out_.Append(" Interrupt");
    out_.EndItem();
  } else if (entry->f_type == coff::F_INLINEDIN || entry->f_type == coff::F_GOTOFROM) {
    out_.EndItem();
    const CoffFunctionInfo* caller = CoffCaller(f, *entry);
    if (caller && depth < kMaxStackNesting) WriteCoffFunction(*caller, depth + 1);
  }
}

// Makes the same choice as CodCaller from the COFF entries: a candidate must be valid and be
// either the parent itself or a function inlined into the same f_parentfn.
const CoffFunctionInfo* WatchLibrary::CoffCaller(const CoffFunctionInfo& f, const coff::FnInfoEntry& entry) const {
  const CoffFunctionInfo* parent = coff_.FunctionOfEntry(entry);
  const CoffFunctionInfo* copy = EnclosingFunction(coff_.Functions(), f, [&](const CoffFunctionInfo& g) {
    if (!g.valid) return false;
    if (&g == parent) return true;
    const coff::FnInfoEntry* e = coff_.FunctionEntryOf(g.symbolIndex);
    return e && e->f_type == coff::F_INLINEDIN && e->f_parentfn == entry.f_parentfn;
  });
  return copy ? copy : parent;
}

void WatchLibrary::WriteCoffStackEntry(uint32_t address) {
  const CoffFunctionInfo* f = coff_.FunctionAt(address);
  if (!f) {
    char text[64];
    std::snprintf(text, sizeof text, "Code 0x%X is outside all functions", address);
    out_.Append(text);
    out_.EndItem();
    return;
  }
  WriteCoffFunction(*f, 0);
}

uint16_t WatchLibrary::InterpretStack(uint32_t codeAddress, uint8_t count, const uint32_t* stack, char* output,
                                      uint16_t outputSize) {
  if (coffMode_) {
    if (!coff_.Loaded()) return 0;
    if (!coff_.HasExtension()) return 6;
  } else if (!cod_.Loaded()) {
    return 0;
  }
  out_.Begin(output, outputSize, true, 0);
  uint32_t previous = symbols_.Scope();
  auto entry = [&](uint32_t address) {
    if (coffMode_) WriteCoffStackEntry(address);
    else WriteCodStackEntry(address);
  };
  entry(codeAddress);
  // The current address comes first, then the stack from its last element down: with a count of 3,
  // stack[2], stack[1], stack[0]. The index is signed so that it can pass below 0 and end the
  // loop.
  for (int i = int(count) - 1; i >= 0 && stack; --i) entry(stack[i]);
  symbols_.SetScope(previous);
  return out_.Overflowed() ? 5 : 1;
}

uint16_t WatchLibrary::FindFunction(uint32_t address, uint32_t* endAddress, char* name, char* info) {
  uint32_t end = 0;
  std::string functionName;
  out_.Begin(info, 40, false, 40);
  if (coffMode_) {
    if (!coff_.Loaded()) return 0;
    if (const CoffFunctionInfo* f = coff_.FunctionAt(address)) {
      functionName = f->name;
      end = f->end;
    }
  } else {
    if (!cod_.Loaded()) return 0;
    if (const CodFunction* f = cod_.FunctionAt(address)) {
      functionName = symbols_.SymbolName(f->symbol);
      end = f->end;
      const char* type;
      switch (symbols_.BaseTypeCode(f->symbol)) {
        case 9: type = "signed int8"; break;
        case 10: type = "int16"; break;
        case 11: type = "signed int16"; break;
        case 12: type = "int32"; break;
        case 13: type = "signed int32"; break;
        case 14: type = "float"; break;
        default: type = "int8"; break;
      }
      // Forms an expression that reads the return value by its type: code 11 gives *((signed int16
      // *)_return_).
      out_.Append(std::string("*((") + type + " *)_return_)");
    } else {
      functionName = "@cinit";
    }
  }
  if (endAddress) *endAddress = end;
  if (name) CopyName(name, functionName);
  return out_.Overflowed() ? 5 : 1;
}

uint16_t WatchLibrary::FindLine(uint8_t kind, uint32_t* fileNo, uint32_t* lineNo, uint32_t* listLine,
                                uint32_t* address, uint8_t* exact) {
  if (coffMode_ ? !coff_.Loaded() : !cod_.Loaded()) return 0;
  if (!coffMode_ && (kind < 1 || kind > 3)) return 0;
  if (!fileNo || !lineNo || !listLine || !address || !exact) return 4;
  // The position carries the search values in and the result out. In COFF mode the caller's
  // variables change only when the result is 1; in COD mode they are copied back whatever the
  // result.
  LinePosition pos{*fileNo, *lineNo, *listLine, *address, *exact};
  uint16_t result = coffMode_ ? coff_.FindLine(kind, pos) : cod_.FindLine(kind, pos);
  if (coffMode_ && result != 1) return result;
  *fileNo = pos.fileNo;
  *lineNo = pos.lineNo;
  *listLine = pos.listLine;
  *address = pos.address;
  *exact = pos.exact;
  return result;
}

uint16_t WatchLibrary::DebuggerIo(uint32_t* locationA, uint32_t* locationB) const {
  if (locationA) *locationA = cod_.IoA();
  if (locationB) *locationB = cod_.IoB();
  return 1;
}

uint16_t WatchLibrary::GetFunctionAddr(const std::string& name, uint32_t* address) {
  if (coffMode_) {
    if (!coff_.Loaded()) return 0;
    const CoffFunctionInfo* f = coff_.FunctionByName(symbols_, name);
    if (!f) return 4;
    if (address) *address = f->start;
    return 1;
  }
  if (!cod_.Loaded()) return 0;
  if (const CodFunction* f = cod_.FunctionByName(symbols_, name); f && address) *address = f->start;
  return 1;
}

uint16_t WatchLibrary::GetFunctionParameters(const std::string& name, char* buffer, uint16_t size) {
  if (!SomethingLoaded()) return 0;
  out_.Begin(buffer, size, true, 80);
  // Each name is followed by a comma, so a filled list ends with one. An unknown function leaves
  // the list empty, with the result still 1.
  if (const CodFunction* f = cod_.FunctionByName(symbols_, name)) {
    for (uint32_t n = f->symbol + 1u; symbols_.Entry(n) && symbols_.Entry(n)->kind == kKindParameter; ++n)
      out_.Append(symbols_.SymbolName(n) + ",");
  }
  return 1;
}

// Maps the table's type codes to a separate numbering: int16 is 10 and becomes 2, signed int16 is
// 11 and becomes 6. An unknown function takes the default, 8.
int WatchLibrary::ReturnTypeCode(const std::string& name) const {
  const CodFunction* f = cod_.FunctionByName(symbols_, name);
  switch (f ? symbols_.BaseTypeCode(f->symbol) : 0) {
    case 8: return 1;
    case 9: return 5;
    case 10: return 2;
    case 11: return 6;
    case 12: return 3;
    case 13: return 4;
    case 14: return 7;
    default: return 8;
  }
}

uint16_t WatchLibrary::GetFunctionReturnType(const std::string& name) {
  if (!SomethingLoaded()) return 0;
  ReturnTypeCode(name);
  return 1;
}

}  // namespace watch
