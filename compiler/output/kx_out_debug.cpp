// The choice of debug file and the MAP file: a 2048-byte header with the
// part, the program size, main's address and the source paths, then one
// 8-byte record per line of the list file's line table.
#include "output/kx_out_debug.h"

#include "backend/kx_ins_image.h"
#include "backend/kx_prc.h"
#include "backend/kx_prc_images.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_read_files.h"
#include "ins/kx_ins.h"
#include "output/kx_out_binary.h"
#include "output/kx_out_file.h"
#include "output/kx_out_list.h"
#include "platform/paths.h"

namespace lusk {

namespace {

constexpr size_t kMapHeaderBytes = 2048;
constexpr size_t kMapPathSlots = 31;  // offsets 32 to 2015

std::string MapHeader() {
  std::string header(kMapHeaderBytes, '\0');
  uint8_t* h = reinterpret_cast<uint8_t*>(header.data());
  h[0] = 0xFF;
  h[1] = 0xAA;
  h[2] = 0x20;
  h[3] = 1;
  const uint16_t id = DEVICE_ID();
  // Two decimal digits packed one per nibble: 84 gives (8 << 4) + 4 = 0x84. The cast to a byte
  // drops a hundreds digit, so 877 gives 0x77.
  h[4] = uint8_t(((id / 10) << 4) + id % 10);
  h[5] = 0x16;
  Put16(h + 6, ROM_SIZE());
  int32_t main_address = FUNCTION_ADDRESS_BY_NAME("MAIN");
  // The second spelling is tried only when the first gave a negative address; when both do, the
  // field holds 0xFFFF.
  if (main_address < 0) main_address = FUNCTION_ADDRESS_BY_NAME("main");
  Put16(h + 10, main_address < 0 ? 0xFFFF : uint32_t(main_address));
  const std::vector<std::string> paths = DEBUG_SOURCE_PATHS();
  // Paths past the thirty-first are left out: one more slot would start at 32 + 64 * 31 = 2016 and
  // run past the 2048-byte header.
  for (size_t n = 0; n < paths.size() && n < kMapPathSlots; ++n) PutShortString(h + 32 + 64 * n, paths[n], 63);
  return header;
}

std::string MapLineRecords() {
  std::string records;
  uint16_t previous = 0xFFFE;
  for (const LISTING_ENTRY& entry : LISTING_TABLE()) {
    uint8_t r[8] = {};
    Put16(r, entry.address);
    Put16(r + 2, entry.listed_line);
    r[6] = entry.listed_file;
    r[7] = uint16_t(entry.listed_line) != previous ? 0x80 : 0;
    previous = uint16_t(entry.listed_line);
    records.append(reinterpret_cast<const char*>(r), sizeof r);
  }
  // Zeros fill the last 512-byte block: 65 records take 520 bytes and grow to 1024. An exact
  // multiple, or an empty table, stays as it is.
  if (records.size() % 512) records.resize(records.size() + 512 - records.size() % 512, '\0');
  return records;
}

}  // namespace

std::vector<std::optional<uint16_t>> DEBUG_PROGRAM_WORDS() {
  std::vector<std::optional<uint16_t>> words(ROM_SIZE());
  for (uint32_t w = 0; w < words.size(); ++w) {
    INSTRUCTION_RECORD record;
    READ_ROM_WORD(record, w);
    if (record.code != IC_EMPTY) words[w] = ENCODE_INSTRUCTION(record);
  }
  // `start` counts bytes while `words` is indexed by word, low byte first: bytes 34 12 56 (hex) at
  // 0x20 give word 0x10 = 0x1234 and word 0x11 = 0x0056. Running second lets data replace an
  // instruction at the same word.
  for (const ROM_DATA_ENTRY& entry : PROGRAM_IMAGE().rom_data)
    for (size_t i = 0; i < entry.data.size() && (entry.start + i) / 2 < words.size(); i += 2) {
      const uint16_t high = i + 1 < entry.data.size() ? uint8_t(entry.data[i + 1]) : 0;
      words[(entry.start + i) / 2] = uint16_t(uint8_t(entry.data[i]) | high << 8);
    }
  return words;
}

std::vector<std::string> DEBUG_SOURCE_PATHS() {
  std::vector<std::string> paths;
  for (SourceFile& f : SOURCE_FILES()) paths.push_back(std::move(f.name));
  if (paths.empty()) paths.emplace_back();
  return paths;
}

std::string DEBUG_SOURCE_FULL_PATH(const std::string& path) {
  if (path.empty() || plat::IsAbsolutePath(path)) return path;
  return plat::JoinPath(ProjectDirectory().empty() ? plat::CurrentDirectory() : ProjectDirectory(), path);
}

void WRITE_MAP_FILE(const std::string& output_base) {
  OutputTextFile file(output_base + ".map", "Debug/MAP");
  // The constructor has already reported a file that did not open.
  if (!file.IsOpen()) return;
  file.Text(MapHeader());
  file.Text(MapLineRecords());
  file.Finish();
}

void WRITE_DEBUG_FILE(const std::string& output_base, const std::string& extension, uint32_t type) {
  switch (uint8_t(type)) {
    case 1: case 3: return WRITE_COD_FILE(output_base, extension, uint8_t(type));
    case 2: return WRITE_MAP_FILE(output_base);
    case 4: return WRITE_COFF_FILE(output_base);
    default: return;
  }
}

}  // namespace lusk
