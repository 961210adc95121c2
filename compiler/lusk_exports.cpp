// The exported interface of the compiler library.
#include <cstring>
#include <type_traits>

#include "compiler_api.h"
#include "driver/kx_driver_compile.h"
#include "driver/kx_driver_wiring.h"
#include "frontend/kx_read_source.h"
#include "platform/export.h"

namespace {
// Callers receive this text byte for byte, so its length is part of what they must make room for.
constexpr char kVersionText[] = "4.084;12/17/2008";
}

// The function itself returns void, so a failure caught here reaches the caller only through
// outRaiseCode.
SUITE_EXPORT void COMPILE(const char* sourcePath, const char* installDir, const char* includePath,
                          const char* defaultIncludePath, const char* predefinedMacros, uint32_t debugFileType,
                          uint32_t programFileFormat, uint32_t listFormat, uint32_t errorFileFormat,
                          uint32_t optimisationLevel, uint32_t optionBits, const char* outputSpec,
                          const char* errorFileSpec, char* outMessage, char* outFile, uint16_t* outLine,
                          uint16_t* outFirstColumn, uint16_t* hostKindInLastColumnOut, uint16_t* outPartId,
                          CompileProgressCallback progress, uint16_t* outRaiseCode) {
  try {
    // Wiring runs on each call, ahead of the compile, and inside the try so that an exception from
    // it is reported the same way.
    lusk::WireCompilerParts();
    // The braces fill one argument by position: neighbours of the same type, such as outLine and
    // outFirstColumn, would swap without a compile error.
    lusk::RUN_COMPILE({sourcePath, installDir, includePath, defaultIncludePath, predefinedMacros, debugFileType,
                       programFileFormat, listFormat, errorFileFormat, optimisationLevel, optionBits, outputSpec,
                       errorFileSpec, outMessage, outFile, outLine, outFirstColumn, hostKindInLastColumnOut,
                       outPartId, progress, outRaiseCode});
  } catch (...) {
    // Any exception type ends as this one code; with a null outRaiseCode the failure is swallowed
    // silently.
    if (outRaiseCode) *outRaiseCode = 36;
  }
}

SUITE_EXPORT void ABORT_COMPILE(void) { lusk::REQUEST_ABORT(); }

SUITE_EXPORT void GET_VERSION32(char* buffer) {
  try {
    // sizeof counts the terminating zero, so 16 characters make a 17-byte copy and the buffer must
    // hold at least that.
    if (buffer) std::memcpy(buffer, kVersionText, sizeof kVersionText);
  } catch (...) {
  }
}

SUITE_EXPORT uint32_t GET_LINES(void) {
  try {
    return lusk::LinesCompiled();
  } catch (...) {
    // A caller cannot tell this 0 from a count of zero lines.
    return 0;
  }
}

// The exports keep the exact types the hosts bind them by.
static_assert(std::is_same_v<decltype(&COMPILE), CompileFunction>);
static_assert(std::is_same_v<decltype(&GET_VERSION32), GetVersion32Function>);
static_assert(std::is_same_v<decltype(&GET_LINES), GetLinesFunction>);
static_assert(std::is_same_v<decltype(&ABORT_COMPILE), AbortCompileFunction>);
