#include "uart_rig.h"

#include "run_tool.h"

namespace uarttest {

Built Compile(testsupport::TempDir& dir, const std::string& source) {
  Built built;
  const std::string path = dir.Write("prog.c", source);
  testsupport::RunCaptured({SUITE_ROOT_DIR "/Vixc", path}, dir / "prog.out");
  built.messages = testsupport::ReadFile(dir / "prog.err");
  const std::string hex = testsupport::ReadFile(dir / "prog.hex");
  if (hex.empty()) return built;
  pic12::ProgramWords all;
  std::string error;
  if (!pic12::ReadInhx8m(hex, all, error)) {
    built.messages += "\n" + error;
    return built;
  }
  for (const auto& [address, word] : all)
    if (address != 0xFFF) built.words[address] = word;
  built.ok = true;
  return built;
}

std::string Head(const std::string& part, uint32_t clock, const std::string& rs232) {
  return "#device PIC" + part + "\n#fuses NOWDT\n#use delay(clock=" + std::to_string(clock) + ")\n#use rs232(" + rs232 +
         ")\n";
}

}  // namespace uarttest
