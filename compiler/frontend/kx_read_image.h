#pragma once
// The directives that shape the program file besides the code: #fuses,
// #id, #hexcomment, #serialize, #build and #zero_ram. The configuration
// words, ID locations and comment list live in the back end, which
// installs itself in the links below.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lusk {

struct ImageDirectiveLinks {
  std::function<void(const std::string& list, uint8_t& status)> apply_fuses = [](const std::string&, uint8_t&) {};
  std::function<void(const std::string& list, uint8_t& status)> apply_id = [](const std::string&, uint8_t&) {};
  std::function<void(const std::string& line)> add_hex_comment = [](const std::string&) {};
  // #build changed the memory range: the ROM segments are laid out again.
  std::function<void()> init_rom_segments = [] {};
};

// The memory layout of the build (#build).
struct BuildSettings {
  uint32_t reset_address = 0, reset_end = 0;
  uint32_t interrupt_address = 4, interrupt_end = 0;
  uint8_t alt_interrupt = 0;
  uint32_t memory_start = 0, memory_end = 0x0FFFFFFF;
  uint16_t stack_start = 0x800, stack_end = 0x9FF;
  uint8_t sleep_at_end = 1;
};
BuildSettings& BUILD_SETTINGS();
uint32_t BUILD_MEMORY_START();
ImageDirectiveLinks& ImageDirectiveHooks();
void ResetImageDirectiveLinks();

void FUSES_DIRECTIVE();
void ID_DIRECTIVE();
void HEXCOMMENT_DIRECTIVE();
void SERIALIZE_DIRECTIVE();
void BUILD_DIRECTIVE();
void ZERO_RAM_DIRECTIVE();

// The compile set-up's start values of the build settings.
void RESET_BUILD_SETTINGS();

// Plugs the handlers into the directive dispatcher.
void InstallImageDirectives();

}  // namespace lusk
