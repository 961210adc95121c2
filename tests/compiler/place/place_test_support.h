#pragma once
// Helpers of the program-image tests: a part selected from the built device
// database, and the placement's page images filled with plain machine words.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "backend/kx_ins_hex.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_image.h"
#include "ins/kx_ins.h"
#include "kx_chipr.h"
#include "page_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace place_test {

inline const std::string kDatabase = SUITE_ROOT_DIR "/devices4.dat";

using testsupport::PageImages;

// Selects a part with its default configuration, the memory layout of no
// #build and an empty image state.
inline void SelectPart(const std::string& name) {
  kx::SetDeviceFile(kDatabase);
  if (!lusk::SELECT_DEVICE(name)) throw std::runtime_error("no part " + name);
  lusk::BUILD_SETTINGS() = lusk::BuildSettings();
  lusk::RESET_PROGRAM_IMAGE();
  lusk::INIT_FUSES();
  lusk::HEXCOMMENT_LIST().clear();
}

// The part chosen and its program memory segments new, as before a
// compile.
inline void SelectPartWithFreshRom(const std::string& name) {
  SelectPart(name);
  lusk::INIT_ROM_SEGMENTS();
}

// Runs `action` and returns the raise code and detail text it threw.
template <typename Action>
std::pair<int, std::string> Raised(Action action) {
  try {
    action();
  } catch (const lusk::Ecerror& e) {
    return {e.raise_code, e.what()};
  }
  return {0, ""};
}

// The lines of a text without the ';' comment lines.
inline std::string WithoutComments(const std::string& text) {
  std::string out, line;
  for (char c : text) {
    if (c != '\n') {
      if (c != '\r') line += c;
      continue;
    }
    if (!line.empty() && line[0] != ';') out += line + "\n";
    line.clear();
  }
  return out;
}

// Assembles a source with gpasm into an INHX8M file; returns its path.
inline std::string Assemble(const testsupport::TempDir& dir, const std::string& name, const std::string& source,
                            std::string& log) {
  const std::string asm_path = dir.Write(name + ".asm", source);
  const std::string hex_path = dir / (name + ".hex");
  const int rc = testsupport::RunCaptured({"gpasm", "-a", "inhx8m", "-o", hex_path, asm_path}, dir / (name + ".log"));
  log = testsupport::ReadFile(dir / (name + ".log"));
  return rc == 0 ? hex_path : "";
}

// srec_cmp of two Intel HEX files: true when their contents are equal.
inline bool SameContents(const testsupport::TempDir& dir, const std::string& a, const std::string& b,
                         std::string& log) {
  const int rc = testsupport::RunCaptured({"srec_cmp", a, "-Intel", b, "-Intel"}, dir / "cmp.log");
  log = testsupport::ReadFile(dir / "cmp.log");
  return rc == 0;
}

}  // namespace place_test
