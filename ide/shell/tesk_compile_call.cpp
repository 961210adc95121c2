/*
 * Selects a compiler library and runs one compile through its entry point, turning the raw out
 * buffers into strings. SelectLibrary must have returned Ready before CallCompile, which uses the
 * entry without checking it.
 */
#include "tesk_compile_call.h"

#include <fstream>

#include "teskdll.h"

namespace shell {

LibraryState SelectLibrary(int index, std::string& message) {
  if (index < 0 || index >= kx::kCompilerLibraryCount) return LibraryState::NotInstalled;
  kx::SelectCompilerLibrary(index);
  // Ready needs this very library loaded and its entry present, since CallCompile goes straight
  // through that entry.
  if (kx::LoadedCompilerIndex() == index && kx::CompileEntry()) return LibraryState::Ready;
  const kx::TCompilerLibraryInfo& entry = kx::CompilerTable()[size_t(index)];
  message = entry.message.empty() ? entry.code + " could not be loaded" : entry.message;
  return LibraryState::NotLoadable;
}

std::string NotInstalledLine(const std::string& code) {
  return "Error: The selected compiler: \"" + code + "\" is not installed on this PC";
}

bool WriteNotInstalledFile(const std::string& errorFile, const std::string& code) {
  std::ofstream file(errorFile, std::ios::binary | std::ios::trunc);
  file << NotInstalledLine(code) << "\r\n";
  return bool(file);
}

CompileReturn CallCompile(const CompileArguments& a) {
  char message[kCompileTextBufferSize] = {}, file[kCompileTextBufferSize] = {};
  CompileReturn r;
  // lastColumn carries the host kind in and the column out, so it must be set before the call.
  r.lastColumn = a.hostKind;
  kx::CompileEntry()(a.source.c_str(), a.installDir.c_str(), a.includePath.c_str(), a.defaultIncludePath.c_str(),
                     a.defines.c_str(), a.debugType, a.hexFormat, a.listFormat, a.errorWord, a.optimisation,
                     a.optionBits, a.outputSpec.c_str(), a.errorSpec.c_str(), message, file, &r.line,
                     &r.firstColumn, &r.lastColumn, &r.word, a.progress, &r.raiseCode);
  // Ends both buffers by force, so a text that fills all of one still converts to a string within
  // bounds.
  message[kCompileTextBufferSize - 1] = file[kCompileTextBufferSize - 1] = '\0';
  r.message = message;
  r.file = file;
  return r;
}

}  // namespace shell
