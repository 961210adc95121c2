// A compiler library for the IDE's tests: it records every COMPILE call's
// arguments and plays what a script asks for, so that the build road can be
// driven where the real compiler cannot (other families, units, links,
// family switches, aborts).
//
// TESK_FAKE_COMPILER_LOG: one line appended per call, the library's own
// file name and the arguments joined by '|': source, install folder, include path, default include path,
// defines, debug type, HEX format, list format, error format, optimisation,
// option bits (hex), output files, error file, host kind.
// TESK_FAKE_COMPILER_SCRIPT: blocks of lines; "@text" starts a block for
// the calls whose library file name + '|' + source path contains the text
// ("@" alone: every call);
// in it:
//   err <line>                  a line of the error file
//   progress <code> <value> <text>
//   first <line> <message>      the first error's out arguments (file: the source)
//   raise <n>                   the final raise code
//   wait-abort                  reports lines until ABORT_COMPILE is called
//   no-error-file               writes no error file (as into a folder it may not write)
// Otherwise the error file is written on every call (">>" appends), empty
// without "err" lines.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "compiler_api.h"

namespace {

std::atomic<bool> abortRequested{false};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The file name this library was loaded as (one copy serves as several
// compilers).
std::string OwnName() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnName), &info) || !info.dli_fname) return "";
  const std::string path = info.dli_fname;
  return path.substr(path.rfind('/') + 1);
}

// The script lines that apply to a call.
std::vector<std::string> ScriptFor(const std::string& call) {
  std::vector<std::string> lines;
  std::ifstream in(Env("TESK_FAKE_COMPILER_SCRIPT"));
  bool applies = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '@') applies = call.find(line.substr(1)) != std::string::npos;
    else if (applies) lines.push_back(line);
  }
  return lines;
}

std::string After(const std::string& line, size_t words) {
  size_t at = 0;
  for (size_t i = 0; i < words && at != std::string::npos; ++i) {
    at = line.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "" : line.substr(at);
}

void CopyOut(char* out, const std::string& text) {
  std::snprintf(out, kCompileTextBufferSize, "%s", text.c_str());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void GET_VERSION32(char* buffer) { std::strcpy(buffer, "9.99"); }

__attribute__((visibility("default"))) void ABORT_COMPILE() { abortRequested = true; }

__attribute__((visibility("default"))) void COMPILE(
    const char* sourcePath, const char* installDir, const char* includePath, const char* defaultIncludePath,
    const char* predefinedMacros, uint32_t debugFileType, uint32_t programFileFormat, uint32_t listFormat,
    uint32_t errorFileFormat, uint32_t optimisationLevel, uint32_t optionBits, const char* outputSpec,
    const char* errorFileSpec, char* outMessage, char* outFile, uint16_t* outLine, uint16_t* outFirstColumn,
    uint16_t* hostKind, uint16_t* outPartId, CompileProgressCallback progress, uint16_t* outRaiseCode) {
  abortRequested = false;
  const std::string source = sourcePath;
  {
    char bits[16];
    std::snprintf(bits, sizeof bits, "%X", optionBits);
    std::ofstream log(Env("TESK_FAKE_COMPILER_LOG"), std::ios::app);
    log << OwnName() << '|' << source << '|' << installDir << '|' << includePath << '|' << defaultIncludePath << '|' << predefinedMacros
        << '|' << debugFileType << '|' << programFileFormat << '|' << listFormat << '|' << errorFileFormat << '|'
        << optimisationLevel << '|' << bits << '|' << outputSpec << '|' << errorFileSpec << '|' << *hostKind << '\n';
  }
  const std::vector<std::string> script = ScriptFor(OwnName() + "|" + source);
  std::string errorPath = errorFileSpec;
  const bool append = errorPath.rfind(">>", 0) == 0;
  if (append) errorPath.erase(0, 2);
  std::ofstream err;
  if (std::find(script.begin(), script.end(), "no-error-file") == script.end())
    err.open(errorPath, append ? std::ios::app | std::ios::binary : std::ios::trunc | std::ios::binary);
  CopyOut(outMessage, "");
  CopyOut(outFile, "");
  *outLine = 0;
  *outFirstColumn = 0;
  *outPartId = 0;
  *outRaiseCode = 186;
  for (const std::string& line : script) {
    const std::string word = line.substr(0, line.find(' '));
    if (word == "err") {
      err << After(line, 1) << "\r\n";
    } else if (word == "progress" && progress) {
      progress(std::atoi(After(line, 2).c_str()), After(line, 3).c_str(), std::atoi(After(line, 1).c_str()));
    } else if (word == "first") {
      CopyOut(outFile, source);
      *outLine = uint16_t(std::atoi(After(line, 1).c_str()));
      CopyOut(outMessage, After(line, 2));
    } else if (word == "raise") {
      *outRaiseCode = uint16_t(std::atoi(After(line, 1).c_str()));
    } else if (word == "wait-abort" && progress) {
      for (int i = 0; i < 100000 && !abortRequested; ++i) progress(0, "", 151);
      if (abortRequested) {
        err << "*** Error 999 \"" << source << "\" Line 1(1,1): Compile aborted\r\n";
        CopyOut(outFile, source);
        *outLine = 1;
        CopyOut(outMessage, "Compile aborted");
      }
    }
  }
}

}  // extern "C"
