#pragma once
// The option state of the command-line compiler and the parsing of its
// arguments and options files.
#include <cstdint>
#include <string>
#include <vector>

namespace vixc {

constexpr char kNoSourceFile[] = "NONAME.C";

struct OptionState {
  std::string source_file = kNoSourceFile;
  std::string family_code = "DURN";
  uint16_t debug_type = 3;
  uint16_t error_word = 1;
  uint16_t hex_format = 0;
  uint16_t list_format = 0;
  uint16_t optimisation_level = 9;
  std::string output_spec = "HEX";
  std::string error_file_arg = "LST";
  uint16_t option_bits = 0;
  uint16_t pause_word = 0;
  std::string include_path;
  std::string defines;
  std::string build_file;
  bool setup = false;
  bool about = false;
  bool chip_list = false;
  bool notepad_view = false;
  bool compile_status_exit = false;
  bool help = false;
  // Option errors in the order they were found; any of them stops the run.
  std::vector<std::string> errors;
};

// Resets the state, picks the default family from the installed ones,
// reads `ini_path` unless the first argument is +SETUP or +UNINSTALL, then
// parses every argument.
void LoadOptions(OptionState& state, const std::vector<std::string>& arguments, const std::string& ini_path,
                 const std::vector<std::string>& installed_families);
void ParseOption(OptionState& state, const std::string& token);
void ReadOptionsFile(OptionState& state, const std::string& path);
void ParseCommandText(OptionState& state, const std::string& text);
// Splits a text into tokens: printable characters kept, blanks only inside
// double quotes, quotes kept; line breaks do not end a token.
std::vector<std::string> SplitTokens(const std::string& text);

}  // namespace vixc
