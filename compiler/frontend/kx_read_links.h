#pragma once
// What the source reader, the tokens and the compile set-up need of the
// compiler's later subsystems (settings of the parts above, fuses, the
// expression parser for #if, GETENV, extended symbol file, list-file
// records, inline assembler). Each subsystem installs its own functions
// here when it is linked in; until then the defaults below serve.
#include <cstdint>
#include <functional>
#include <string>

namespace lusk {

struct FrontEndLinks {
  // The compile set-up of each part that keeps settings.
  std::function<void()> reset_compiler_settings = [] {};
  // Fuses: state of a fuse word (2 = selected) and applying a fuse list.
  std::function<int(const std::string&)> fuse_state = [](const std::string&) { return 0; };
  std::function<void(const std::string&)> apply_fuses = [](const std::string&) {};
  // PARSE_PREPROCESSOR_EXPRESSION of the expression parser: the value of
  // an #if or #elif condition; the status byte receives a raise code on
  // error. Without the parser every condition is false.
  std::function<int32_t(uint8_t& status)> parse_preprocessor_expression = [](uint8_t&) { return int32_t(0); };
  // GETENV("..."): the text of the parenthesised group (without the outer
  // parentheses) becomes the result text.
  std::function<std::string(const std::string&)> getenv_text = [](const std::string&) {
    return std::string("0");
  };
  // Extended symbol file.
  std::function<void(const std::string& source_base)> open_extended_symbols = [](const std::string&) {};
  std::function<void()> close_extended_symbols = [] {};
  std::function<void()> extended_symbols_token = [] {};
  std::function<void(const std::string& line)> record_comment_line = [](const std::string&) {};
  std::function<void()> comment_ended = [] {};
  std::function<void(uint16_t record, const std::string& comment)> record_define = [](uint16_t,
                                                                                      const std::string&) {};
  // Inline assembler: mnemonic number 1..39, 0 when the word is none.
  std::function<int(const std::string& upper_word)> find_asm_mnemonic = [](const std::string&) { return 0; };
  // Source-line records work file.
  std::function<void()> delete_line_record_file = [] {};
};

// The links in use; later subsystems assign their members.
FrontEndLinks& FrontEndHooks();
void ResetFrontEndLinks();

}  // namespace lusk
