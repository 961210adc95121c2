#pragma once
// The table of compiler libraries (one per processor family) and the loader
// that keeps at most one of them loaded, with COMPILE, GET_VERSION32 and
// ABORT_COMPILE bound by name.
#include <array>
#include <cstdint>
#include <string>

#include "compiler_api.h"

namespace kx {

struct TCompilerLibraryInfo {
  std::string code;    // file base name, also the family code text
  uint8_t status = 0;  // 1: the library could not be loaded
  std::string version;
  double date = 0;        // TDateTime
  std::string message;    // why loading failed
  uint8_t errorCode = 0;  // 5: cannot be loaded, 6: file missing
};

constexpr int kCompilerLibraryCount = 6;
constexpr int kNoCompilerLibrary = 6;

std::array<TCompilerLibraryInfo, kCompilerLibraryCount>& CompilerTable();
// Index of the loaded library, kNoCompilerLibrary when none.
int LoadedCompilerIndex();
// The bound entry points; null while no library is loaded.
CompileFunction CompileEntry();
GetVersion32Function GetVersion32Entry();
// ABORT_COMPILE, which a library may lack (null then).
AbortCompileFunction AbortCompileEntry();
// The path of a compiler library in the dll folder: dll/<lower-case code>.so.
std::string CompilerLibraryPath(const std::string& code);

void SelectCompilerLibrary(int index);
void BindCompilerLibrary(int index);
void UnloadCompilerLibrary();

}  // namespace kx
