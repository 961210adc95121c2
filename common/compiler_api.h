#pragma once
// The exported interface of a compiler library (dll/<code>.so), shared by
// the library itself and by every host that loads it.
#include <cstdint>

extern "C" {

// Progress callback: value (low byte counts), text owned by the library and
// valid only during the call (may be null), progress code.
typedef void (*CompileProgressCallback)(int32_t value, const char* text, int32_t code);

// COMPILE: 21 arguments of 32 bits. "Words" travel in 32-bit slots (low 16
// bits count) or, as out-arguments, as pointers to 16-bit variables.
typedef void (*CompileFunction)(const char* sourcePath, const char* installDir, const char* includePath,
                                const char* defaultIncludePath, const char* predefinedMacros,
                                uint32_t debugFileType, uint32_t programFileFormat, uint32_t listFormat,
                                uint32_t errorFileFormat, uint32_t optimisationLevel, uint32_t optionBits,
                                const char* outputSpec, const char* errorFileSpec, char* outMessage,
                                char* outFile, uint16_t* outLine, uint16_t* outFirstColumn,
                                uint16_t* hostKindInLastColumnOut, uint16_t* outPartId,
                                CompileProgressCallback progress, uint16_t* outRaiseCode);

// GET_VERSION32: writes "version;mm/dd/yyyy" with its terminating zero.
typedef void (*GetVersion32Function)(char* buffer);

// GET_LINES: the source-line counter of the current or last compile.
typedef uint32_t (*GetLinesFunction)(void);

// ABORT_COMPILE: asks the running compile to stop (callable from the callback).
typedef void (*AbortCompileFunction)(void);

}

// Size of the host's text buffers for the out message and out file.
constexpr int kCompileTextBufferSize = 256;
// Host kind of an interactive host that follows the progress.
constexpr uint16_t kInteractiveHostKind = 8516;
