#pragma once
// The debug files a build writes beside its program, chosen by the
// debug-file type: 1 a plain COD file, 2 a MAP file, 3 an extended COD
// file, 4 a COFF file, 5 (or anything else) none. Each writer reports a
// file it cannot write (114, once) and leaves no partial file behind.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lusk {

// The entry point of the link steps: `output_base` is the output path
// without extension, `extension` the source file's; only the low 8 bits
// of `type` count.
void WRITE_DEBUG_FILE(const std::string& output_base, const std::string& extension, uint32_t type);

void WRITE_COD_FILE(const std::string& output_base, const std::string& extension, uint8_t type);
void WRITE_MAP_FILE(const std::string& output_base);
void WRITE_COFF_FILE(const std::string& output_base);

// The program words the debug files show: the encoded instructions of the
// image with the ROM data inside program memory laid over them as raw
// words; no value for an empty word. The top word is the image's own (the
// reset jump where the part has no calibration value there).
std::vector<std::optional<uint16_t>> DEBUG_PROGRAM_WORDS();

// The source file paths of the file table, file 0 always (empty when the
// table has none).
std::vector<std::string> DEBUG_SOURCE_PATHS();
// A path of the file table as a full path: names relative to the program's
// folder are taken there, whatever folder the process works in.
std::string DEBUG_SOURCE_FULL_PATH(const std::string& path);

}  // namespace lusk
