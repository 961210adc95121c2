/*
 * Compiles a C source in a temporary directory and turns the HEX file the compiler leaves there
 * into a word map, with the word at 0xFFF split off as configuration. Success depends on that HEX
 * file being readable, not on the exit code.
 */
#include "pic12_compile.h"

#include "run_tool.h"

namespace pic12 {

CompiledProgram CompileWithVixc(testsupport::TempDir& dir, const std::string& source,
                                const std::vector<std::string>& options, const std::string& name) {
  CompiledProgram built;
  const std::string path = dir.Write(name + ".c", source);
  std::vector<std::string> command = {SUITE_ROOT_DIR "/Vixc", "+CC"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(path);
  built.exitCode = testsupport::RunCaptured(command, dir / (name + ".out"));
  built.messages = testsupport::ReadFile(dir / (name + ".err"));
  const std::string hex = testsupport::ReadFile(dir / (name + ".hex"));
  // exitCode and messages are filled in by now, so the caller can still report why there is no
  // program.
  if (hex.empty()) return built;
  ProgramWords all;
  std::string error;
  if (!ReadInhx8m(hex, all, error)) {
    built.messages += "\n" + error;
    return built;
  }
  for (const auto& [address, word] : all) {
    if (address == 0xFFF) built.config = word;
    else built.words[address] = word;
  }
  built.ok = true;
  return built;
}

std::string DeviceHeaderOption() { return "I=" SUITE_ROOT_DIR "/Devices"; }

}  // namespace pic12
