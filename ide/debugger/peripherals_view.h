#pragma once
// The Peripherals window without its widgets: the sections the part offers
// and its feature tags from the part record, a section's description lines
// from sfr.txt in the product-family folder (or generated for the I/O
// ports), and the report the description parser makes of them from the RAM
// window's image.
#include <cstdint>
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace plat {
class IniFile;
}

namespace dbg {

class TPeripherals {
 public:
  void SetupForPart(const kx::TChipRecord& record);
  const std::vector<std::string>& Captions() const { return captions_; }
  const std::vector<std::string>& Keys() const { return keys_; }
  const std::vector<std::string>& FeatureTags() const { return tags_; }
  int Selected() const { return selected_; }
  void Select(int index) { selected_ = index; }

  // The entry's description lines into SectionLines(); false (after the
  // message) when sfr.txt cannot be read.
  bool LoadSection(int index);
  const std::vector<std::string>& SectionLines() const { return lines_; }
  // The register lines of one port.
  void AddPortLines(char letter, uint8_t mask);
  // The selected section's report of the image; false when the section
  // could not be read or described (the window keeps its text).
  bool ShowSection(const std::vector<uint8_t>& image, std::vector<std::string>& report);

  void LoadSettings(const plat::IniFile& ini);
  void SaveSettings(plat::IniFile& ini) const;

 private:
  kx::TChipRecord record_;
  std::vector<std::string> captions_, keys_, tags_, lines_;
  int selected_ = -1;
};

}  // namespace dbg
