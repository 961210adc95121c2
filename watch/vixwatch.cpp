// The exported functions: each hands its work to the one library state and
// turns every failure into its failure result.
#include "vixwatch.h"

#include <string>

#include "watch_library.h"

namespace {

// Built on the first call. The exports call this inside Guard, so an exception from the
// constructor also becomes a failure result, and the next call tries to build it again. Later
// calls get the same object, so the exports work on shared state.
watch::WatchLibrary& Library() {
  static watch::WatchLibrary library;
  return library;
}

// A null pointer becomes the empty string, because constructing std::string from null is
// undefined.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }
// Drops the upper half: 0x12345 becomes 0x2345, and a size of 0x10000 becomes 0.
uint16_t Low16(uint32_t v) { return uint16_t(v & 0xFFFF); }

// Runs `work` and returns its result, or `failure` when it throws. An exception must not cross the
// exported boundary, where the caller may be unable to catch it. The failure value is a parameter
// because the exports do not share one.
template <typename F>
uint16_t Guard(uint16_t failure, F&& work) {
  try {
    return work();
  } catch (...) {
    return failure;
  }
}

constexpr uint16_t kReaderFailure = 0x8000;

}  // namespace

// An exception here gives 0x9000, not the kReaderFailure that the COD loader below gives.
SUITE_EXPORT uint16_t VIXWATCH_LOAD_COFF(const char* fileName) {
  return Guard(0x9000, [&] { return Library().LoadCoff(Text(fileName)); });
}

SUITE_EXPORT uint16_t VIXWATCH_LOAD_COD(uint32_t minVersion, const char* fileName) {
  return Guard(kReaderFailure, [&] { return Library().LoadCod(Low16(minVersion), Text(fileName)); });
}

SUITE_EXPORT uint16_t VIXWATCH_GET_FILENAME(uint32_t index, char* dest) {
  return Guard(kReaderFailure, [&] { return Library().GetFileName(Low16(index), dest); });
}

SUITE_EXPORT uint16_t VIXWATCH_GET_SYMBOL_LIST(uint32_t fileNo, uint32_t lineNo, uint32_t flags, char* buffer,
                                               uint32_t size) {
  return Guard(kReaderFailure, [&] {
    // `flags` keeps its low 8 bits, so 0x101 arrives as 1.
    return Library().GetSymbolList(Low16(fileNo), Low16(lineNo), uint8_t(flags), buffer, Low16(size));
  });
}

SUITE_EXPORT uint16_t VIXWATCH_EVALUATE(uint32_t fileNo, uint32_t lineNo, const char* expr, char* output,
                                        uint32_t outputSize, uint32_t flags, uint8_t* ram, uint32_t ramSize) {
  return Guard(kReaderFailure, [&] {
    // Evaluate takes no RAM argument, so the source of target bytes has to be set on the library
    // before it runs.
    Library().Ram().SetImage(ram, Low16(ramSize));
    return Library().Evaluate(Low16(fileNo), Low16(lineNo), Text(expr), output, Low16(outputSize), flags);
  });
}

SUITE_EXPORT uint16_t VIXWATCH_EVALUATE2(uint32_t fileNo, uint32_t lineNo, const char* expr, char* output,
                                         uint32_t outputSize, uint32_t flags, TReadRamCallback readRam,
                                         void* userData) {
  return Guard(kReaderFailure, [&] {
    // Same order as with an image: first the source of target bytes, here the callback with its
    // userData, then the evaluation.
    Library().Ram().SetCallback(readRam, userData);
    return Library().Evaluate(Low16(fileNo), Low16(lineNo), Text(expr), output, Low16(outputSize), flags);
  });
}

SUITE_EXPORT uint16_t VIXWATCH_ADD_DEFINE(const char* name, const char* value, char* out) {
  return Guard(kReaderFailure, [&] { return Library().AddDefine(Text(name), Text(value), out); });
}

SUITE_EXPORT uint16_t VIXWATCH_INTERPRET_STACK(uint32_t codeAddress, uint32_t count, const uint32_t* stack,
                                               char* output, uint32_t outputSize, uint8_t* ram, uint32_t ramSize) {
  return Guard(kReaderFailure, [&] {
    Library().Ram().SetImage(ram, Low16(ramSize));
    // `count` is cut to 8 bits, so 256 arrives as 0, while codeAddress is passed on whole.
    return Library().InterpretStack(codeAddress, uint8_t(count), stack, output, Low16(outputSize));
  });
}

SUITE_EXPORT uint16_t VIXWATCH_INTERPRET_STACK2(uint32_t codeAddress, uint32_t count, const uint32_t* stack,
                                                char* output, uint32_t outputSize, TReadRamCallback readRam,
                                                void* userData) {
  return Guard(kReaderFailure, [&] {
    Library().Ram().SetCallback(readRam, userData);
    return Library().InterpretStack(codeAddress, uint8_t(count), stack, output, Low16(outputSize));
  });
}

SUITE_EXPORT uint16_t VIXWATCH_FIND_FUNCTION(uint32_t address, uint32_t* endAddress, char* name, char* info) {
  return Guard(kReaderFailure, [&] { return Library().FindFunction(address, endAddress, name, info); });
}

SUITE_EXPORT uint16_t VIXWATCH_FIND_LINE(uint32_t kind, uint32_t* fileNo, uint32_t* lineNo, uint32_t* listLine,
                                         uint32_t* address, uint8_t* exact) {
  // The low 8 bits of `kind` select the lookup: 0x101 counts as kind 1.
  return Guard(kReaderFailure,
               [&] { return Library().FindLine(uint8_t(kind), fileNo, lineNo, listLine, address, exact); });
}

// The failure result is 1 here, so a caller must not test this export against the 0x8000 of its
// neighbours.
SUITE_EXPORT uint16_t VIXWATCH_DEBUGGER_IO(uint32_t* locationA, uint32_t* locationB) {
  return Guard(1, [&] { return Library().DebuggerIo(locationA, locationB); });
}

SUITE_EXPORT uint16_t VIXWATCH_GET_FUNCTION_ADDR(const char* name, uint32_t* address) {
  return Guard(kReaderFailure, [&] { return Library().GetFunctionAddr(Text(name), address); });
}

SUITE_EXPORT uint16_t VIXWATCH_GET_FUNCTION_PARAMETERS(const char* name, char* buffer, uint32_t size) {
  return Guard(kReaderFailure, [&] { return Library().GetFunctionParameters(Text(name), buffer, Low16(size)); });
}

// The second argument is ignored; it has no name here and stays so that the signature matches the
// header.
SUITE_EXPORT uint16_t VIXWATCH_GET_FUNCTION_RETURNTYPE(const char* name, uint32_t) {
  return Guard(kReaderFailure, [&] { return Library().GetFunctionReturnType(Text(name)); });
}
