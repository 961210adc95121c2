/*
 * Translates between the command line's option state and the shared compile request, and carries a
 * finished compile's errors to the user. CompileRequestOf is used before the compile;
 * EchoErrorFile and ErrorMissingFromFile work on what it left behind.
 */
#include "vixc_compile.h"

#include <fstream>

#include "platform/paths.h"
#include "platform/safe_file.h"

namespace vixc {

namespace {

// The source as COMPILE gets it: the last "." after the last folder
// separator starts the extension, of which at most three characters count.
std::string SourceArgument(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  // A dot in a folder name starts no extension: "/a.b/prog" stays as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  // "main.cpp1" becomes "main.cpp", and "prog." loses its dot.
  const std::string extension = path.substr(dot + 1, 3);
  return extension.empty() ? path.substr(0, dot) : path.substr(0, dot) + "." + extension;
}

}  // namespace

kx::CompileRequest CompileRequestOf(const OptionState& state, const std::string& install_root) {
  kx::CompileRequest q;
  q.family = kx::FamilyIndex(state.family_code);
  q.familyCode = state.family_code;
  q.source = SourceArgument(plat::ToInternalPath(state.source_file));
  q.installDir = install_root;
  q.includePath = state.include_path;
  q.defines = state.defines;
  q.debugType = state.debug_type;
  q.hexFormat = state.hex_format;
  q.listFormat = state.list_format;
  q.errorWord = state.error_word;
  q.optimisation = state.optimisation_level;
  q.optionBits = state.option_bits;
  q.outputSpec = state.output_spec;
  q.errorSpec = state.error_file_arg;
  return q;
}

void EchoErrorFile(const std::string& path, std::FILE* out) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    // getline removes only the LF; a CR left in place would be written twice.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::fprintf(out, "%s\r\n", line.c_str());
  }
  std::fflush(out);
}

std::string ErrorMissingFromFile(const kx::CompileOutcome& outcome) {
  if (!outcome.failed || outcome.message.empty()) return "";
  std::string text, error;
  // An error file that cannot be read counts as not showing the message, so the error is reported
  // rather than lost.
  if (outcome.errorFileWritten && plat::ReadWholeFile(outcome.errorFile, text, error) &&
      text.find(outcome.message) != std::string::npos)
    return "";
  return outcome.message;
}

}  // namespace vixc
