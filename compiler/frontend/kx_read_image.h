#pragma once
// The directives that shape the program file besides the code: #fuses,
// #id and #hexcomment. The configuration words, ID locations and comment
// list live in the back end, which installs itself in the links below.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lusk {

struct ImageDirectiveLinks {
  std::function<void(const std::string& list, uint8_t& status)> apply_fuses = [](const std::string&, uint8_t&) {};
  std::function<void(const std::string& list, uint8_t& status)> apply_id = [](const std::string&, uint8_t&) {};
  std::function<void(const std::string& line)> add_hex_comment = [](const std::string&) {};
};
ImageDirectiveLinks& ImageDirectiveHooks();

void FUSES_DIRECTIVE();
void ID_DIRECTIVE();
void HEXCOMMENT_DIRECTIVE();

// Whether a #fuses line named NOWDT (the automatic watchdog fuse of the
// end of the source is then left out); cleared with the compile set-up.
bool WDT_FUSE_CHOSEN();
void RESET_IMAGE_DIRECTIVES();

// Plugs the handlers into the directive dispatcher.
void InstallImageDirectives();

}  // namespace lusk
