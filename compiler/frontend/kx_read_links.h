#pragma once
// What the source reader, the tokens and the compile set-up need of the
// compiler's later subsystems (symbol table, device model and settings,
// conditional compilation, extended symbol file, GETENV, inline assembler,
// build records). Each subsystem installs its own functions here when it
// is linked in; until then the defaults below serve.
#include <cstdint>
#include <functional>
#include <string>

namespace lusk {

struct FrontEndLinks {
  // Symbol table.
  std::function<uint16_t()> current_scope = [] { return uint16_t(0); };
  std::function<uint16_t()> symbol_count = [] { return uint16_t(0); };
  std::function<void(uint16_t mark)> hide_globals = [](uint16_t) {};
  // Device model and settings.
  std::function<void()> reset_device_state = [] {};
  std::function<void()> reset_compiler_settings = [] {};
  std::function<void()> reset_build_records = [] {};
  std::function<void(char family)> init_interrupt_tables = [](char) {};
  // True while CONST means program memory (else read-only data).
  std::function<bool()> const_in_program_memory = [] { return false; };
  // Compatibility mode: '2', '3', '4' (VIX2..VIX4) or 'A' (ANSI).
  std::function<char()> compatibility_mode = [] { return '4'; };
  std::function<uint8_t()> pointer_size_bits = [] { return uint8_t(8); };
  std::function<bool()> icd_mode = [] { return false; };
  std::function<uint32_t()> rom_size = [] { return uint32_t(0); };
  // Fuses: state of a fuse word (2 = selected) and applying a fuse list.
  std::function<int(const std::string&)> fuse_state = [](const std::string&) { return 0; };
  std::function<void(const std::string&)> apply_fuses = [](const std::string&) {};
  // The output file of the current build when it is a unit-object build.
  std::function<std::string()> unit_build_output = [] { return std::string(); };
  // Conditional compilation: open #if levels (for #elif).
  std::function<int()> conditional_depth = [] { return 0; };
  std::function<void()> reset_conditionals = [] {};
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
  // Device database: names the file every later request opens.
  std::function<void(const std::string& path)> set_device_file = [](const std::string&) {};
  // Source-line records work file.
  std::function<void()> delete_line_record_file = [] {};
};

// The links in use; later subsystems assign their members.
FrontEndLinks& FrontEndHooks();
void ResetFrontEndLinks();

}  // namespace lusk
