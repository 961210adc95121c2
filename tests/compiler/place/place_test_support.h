#pragma once
// Helpers of the program-image tests: a part selected from the built device
// database, and a page image of plain machine words behind the placement
// links.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "backend/kx_ins_hex.h"
#include "backend/kx_ins_image.h"
#include "backend/kx_place_links.h"
#include "backend/kx_prc_rom.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_diag.h"
#include "ins/kx_ins.h"
#include "kx_chipr.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace place_test {

inline const std::string kDatabase = SUITE_ROOT_DIR "/devices4.dat";

// Program words by address; installed as the page images of the links.
class FakeImage {
 public:
  FakeImage() {
    lusk::PlaceLinks& links = lusk::PlaceHooks();
    links.read_rom_word = [this](uint32_t a, lusk::INSTRUCTION_RECORD& out) {
      auto it = records_.find(a);
      if (it == records_.end()) return false;
      out = it->second;
      return true;
    };
    links.write_rom_word = [this](uint32_t a, const lusk::INSTRUCTION_RECORD& r) { records_[a] = r; };
  }
  ~FakeImage() { lusk::PlaceHooks() = lusk::PlaceLinks(); }
  FakeImage(const FakeImage&) = delete;
  FakeImage& operator=(const FakeImage&) = delete;

  void Put(uint32_t address, uint16_t word) {
    lusk::INSTRUCTION_RECORD r;
    r.code = lusk::IC_DATA;
    r.operand = word;
    records_[address] = r;
  }
  void PutAll(uint32_t origin, const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) Put(origin + uint32_t(i), words[i]);
  }
  // The machine words, for the simulator.
  std::map<uint32_t, uint16_t> Words() const {
    std::map<uint32_t, uint16_t> out;
    for (const auto& [a, r] : records_) out[a] = lusk::ENCODE_INSTRUCTION(r);
    return out;
  }

 private:
  std::map<uint32_t, lusk::INSTRUCTION_RECORD> records_;
};

// Selects a part with its default configuration and an empty image state.
inline void SelectPart(const std::string& name) {
  kx::SetDeviceFile(kDatabase);
  if (!lusk::SELECT_DEVICE(name)) throw std::runtime_error("no part " + name);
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
