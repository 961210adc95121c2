#pragma once
// One call of a compiler library's COMPILE, shared by the IDE's build road
// and the command-line compiler: the library of a family is made current,
// a family whose library is missing gets the "not installed" error file,
// and the out texts come back bounded as the library interface fixes them.
#include <cstdint>
#include <string>

#include "compiler_api.h"

namespace shell {

// Everything COMPILE is given, in its order.
struct CompileArguments {
  std::string source, installDir, includePath, defaultIncludePath, defines;
  uint32_t debugType = 0, hexFormat = 0, listFormat = 0, errorWord = 0, optimisation = 9, optionBits = 0;
  std::string outputSpec, errorSpec;
  uint16_t hostKind = kInteractiveHostKind;
  CompileProgressCallback progress = nullptr;
};

// What COMPILE handed back.
struct CompileReturn {
  std::string message, file;  // the first error's message and file; file empty: no errors
  uint16_t line = 0, firstColumn = 0, lastColumn = 0, word = 0, raiseCode = 0;
};

enum class LibraryState { Ready, NotInstalled, NotLoadable };
// Makes the library of table entry `index` current. NotInstalled for an
// index outside the table; NotLoadable with `message` the loader's reason.
LibraryState SelectLibrary(int index, std::string& message);
// The one line written in place of a compile when the compiler is not installed.
std::string NotInstalledLine(const std::string& code);
// Writes that line as the error file (a leading ">>" in its name appends);
// false when it could not be written.
bool WriteNotInstalledFile(const std::string& errorFile, const std::string& code);

// One COMPILE call of the current library (SelectLibrary gave Ready).
CompileReturn CallCompile(const CompileArguments& arguments);

}  // namespace shell
