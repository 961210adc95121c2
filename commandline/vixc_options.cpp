/*
 * Reads options from the command line, from text and from option files into one OptionState. Text
 * is split by SplitTokens, and ParseOption then sends each token by its first characters to the
 * minus, plus or assignment parser, or takes it as the source file. An "@" token reads another
 * file through the same path. Tokens act in the order they come, so a later one can overwrite or
 * extend what an earlier one set. Problems are collected in `errors` for the caller to check, and
 * parsing goes on after them.
 */
#include "vixc_options.h"

#include <sys/stat.h>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace vixc {

namespace {

void Invalid(OptionState& s, const std::string& token) { s.errors.push_back("Invalid option: " + token); }

std::string Unquote(std::string text) {
  // Removes one pair of quotes, and only if both ends have one; a lone quote character stays.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// "+D", "+E", "+L" and "+O": the letter is the token's third character.
bool Letter(const std::string& t, const char* letters, const uint16_t* values, uint16_t fallback, uint16_t& out) {
  // A bare "+D" takes the fallback and is valid.
  if (t.size() < 3) {
    out = fallback;
    return true;
  }
  for (int i = 0; letters[i]; ++i)
    if (t[2] == letters[i]) {
      out = values[i];
      return true;
    }
  // An unknown letter also resets the value to 0, besides reporting failure to the caller.
  out = 0;
  return false;
}

std::string FamilyOfLetter(char letter) {
  switch (letter) {
    case 'B': return "LUSK";
    case 'D': return "JASK";
    case 'G': return "GRESK";
    case 'H': return "KESH";
    case 'M': return "DURN";
    case 'S': return "QUIST";
    case 'U': return "YELM";
    default: return "";
  }
}

// Expects upper-case text. A minus token that matches none of these is ignored without an error,
// unlike an unknown plus option.
void ParseMinus(OptionState& s, const std::string& t) {
  if (t == "-?") {
    s.help = s.chip_list = true;
  } else if (t == "-A") {
    s.option_bits &= ~0x02;
  } else if (t == "-D") {
    s.debug_type = 0;
  } else if (t == "-E") {
    s.error_word &= ~0x8000;
  } else if (t == "-EW") {
    s.error_word &= ~0x4000;
  } else if (t == "-J") {
    // -J and -M set their bits and +J and +M clear them, the reverse of -A, -T and -Z.
    s.option_bits |= 0x10;
  } else if (t == "-L") {
    s.list_format = 255;
  } else if (t == "-M") {
    s.option_bits |= 0x20;
  } else if (t == "-O") {
    s.hex_format = 255;
  } else if (t == "-P") {
    // The mask also clears the high byte, where ParsePause keeps the seconds.
    s.pause_word &= 0x3F;
  } else if (t == "-T") {
    s.option_bits &= ~0x01;
  } else if (t == "-Z") {
    s.option_bits &= ~0x08;
  }
}

void ParsePause(OptionState& s, const std::string& t) {
  if (t.size() == 2) {
    s.pause_word |= 0xC0;
  } else if (t[2] == 'N') {
    s.pause_word |= 0x80;
  } else if (t[2] == 'E') {
    s.pause_word |= 0x40;
  } else if (t[2] >= '0' && t[2] <= '9') {
    long long seconds = 0;
    // The seconds must fit in the high byte, hence the limit of 255.
    if (!plat::ParseInteger(t.substr(2), seconds) || seconds < 0 || seconds > 255)
      s.errors.push_back("Invalid pause number");
    else s.pause_word = uint16_t(((s.pause_word & 0xFF) | 0x20) + seconds * 256);
  } else {
    s.errors.push_back("Invalid pause setting.");
  }
}

void ParsePlus(OptionState& s, const std::string& raw) {
  std::string t = plat::UpperCase(raw);
  // A token may start with "/"; with "+" put in its place, comparisons such as "+CC" serve both
  // forms.
  t[0] = '+';
  static const uint16_t debug_values[] = {0, 1, 2, 3, 4, 5};
  static const uint16_t list_values[] = {0, 1, 2, 3};
  static const uint16_t hex_values[] = {0, 1, 2};
  switch (t[1]) {
    case '#':
    // A TAB ends each define, so "+GA=1" adds "A=1" and a TAB. The name is in upper case here,
    // while a "#" assignment keeps the case it was typed in.
    case 'G': s.defines += t.substr(2) + "\t"; break;
    case '?': s.help = s.chip_list = true; break;
    case 'A': s.option_bits |= 0x02; break;
    case 'C':
      if (t == "+CC") s.compile_status_exit = true;
      else Invalid(s, t);
      break;
    case 'D':
      if (!Letter(t, "NSMCF6", debug_values, 3, s.debug_type)) Invalid(s, t);
      break;
    case 'E':
      if (t == "+EXPORT") {
        s.option_bits |= 0x04;
        s.output_spec = "E";
      } else if (t == "+EA") {
        // Replaces the whole word, whereas +EW only adds its bit; +ES and +EO replace it too, so
        // the order of these options matters.
        s.error_word = 0xC000;
      } else if (t == "+EW") {
        s.error_word |= 0x4000;
      } else {
        static const uint16_t error_values[] = {0, 1};
        if (!Letter(t, "SO", error_values, 1, s.error_word)) Invalid(s, t);
      }
      break;
    // An unknown letter, or none, leaves the family code empty and reports no error.
    case 'F': s.family_code = t.size() > 2 ? FamilyOfLetter(t[2]) : ""; break;
    case 'I':
      if (t == "+ICD") s.option_bits |= 0x40;
      else s.errors.push_back("Unknown option: " + t);
      break;
    case 'J': s.option_bits &= ~0x10; break;
    case 'L':
      if (!Letter(t, "NSOY", list_values, 0, s.list_format)) Invalid(s, t);
      // Up to three characters after the letter name the error file argument: "+LSERR" sets format
      // 2 and "ERR".
      if (t.size() > 3) s.error_file_arg = t.substr(3, 3);
      break;
    case 'M': s.option_bits &= ~0x20; break;
    case 'O':
      if (!Letter(t, "8WB", hex_values, 0, s.hex_format)) Invalid(s, t);
      if (t.size() > 3) s.output_spec = t.substr(3, 3);
      break;
    case 'P': ParsePause(s, t); break;
    case 'Q': s.chip_list = true; break;
    case 'S':
      if (t == "+ST") s.option_bits |= 0x80;
      else s.setup = true;
      break;
    case 'T': s.option_bits |= 0x01; break;
    case 'V': s.about = true; break;
    case 'X': s.notepad_view = true; break;
    case 'Y': {
      // Skips an optional "=" and reads at most two characters, so "+Y9" and "+Y=9" both give
      // level 9.
      const std::string digits = t.substr(t.size() > 2 && t[2] == '=' ? 3 : 2, 2);
      long long level = 0;
      if (!plat::ParseInteger(digits, level) || level < 0) Invalid(s, t);
      else s.optimisation_level = uint16_t(level);
      break;
    }
    case 'Z': s.option_bits |= 0x08; break;
    default: Invalid(s, t);
  }
}

void ParseAssignment(OptionState& s, const std::string& t) {
  // The upper-case copy serves only to recognise the keyword; values are cut from `t`, so paths
  // keep their case.
  const std::string upper = plat::UpperCase(t);
  if (upper.starts_with("I=")) {
    s.include_path = Unquote(t.substr(2));
  } else if (upper.starts_with("I+=")) {
    // "I=a" followed by "I+=b" gives "a;b"; the first folder gets no leading separator.
    if (!s.include_path.empty()) s.include_path += ";";
    s.include_path += Unquote(t.substr(3));
  } else if (t[0] == '#') {
    s.defines += t.substr(1) + "\t";
  } else if (upper.starts_with("EXPORT=")) {
    s.option_bits |= 0x04;
    s.output_spec = "E" + t.substr(7);
  } else if (upper.starts_with("BUILD=")) {
    s.build_file = Unquote(t.substr(6));
    // Stands in for a source name, so the program does not stop for want of one. A file name given
    // after BUILD= is then refused as a duplicate.
    s.source_file = "build.c";
  } else if (upper.starts_with("LINK=")) {
    const std::string text = Unquote(t.substr(5));
    s.option_bits |= 0x04;
    s.output_spec = "L" + text;
    // The source is named after the output: "LINK=prog.hex=a.o" sets "prog", the text before the
    // first of ",", "=" and ".".
    s.source_file = text.substr(0, text.find_first_of(",=."));
  } else {
    Invalid(s, t);
  }
}

// "/" also starts an option; a token that goes on into a folder, or names
// something that exists, is an absolute path instead.
bool IsAbsolutePath(const std::string& token) {
  struct stat info {};
  // "/home/p.c" has a second slash and is a path; "/V" is an option unless the root folder holds
  // something of that name.
  return token.find('/', 1) != std::string::npos || ::stat(token.c_str(), &info) == 0;
}

}  // namespace

// Only a space outside quotes ends a token. The quotes stay in the token, so `I="a b"` arrives
// whole and Unquote removes them later.
std::vector<std::string> SplitTokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  for (char ch : text) {
    if (ch == ' ' && !quoted) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
      continue;
    }
    if (ch == '"') quoted = !quoted;
    // Bytes with the top bit set are kept, so accented letters in file names survive.
    if ((ch >= '!' && ch <= '~') || (ch == ' ' && quoted) || (ch & 0x80)) token += ch;
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

void ParseOption(OptionState& s, const std::string& token) {
  if (token.empty()) return;
  if (token[0] == '@') return ReadOptionsFile(s, token.substr(1));
  if (token[0] == '-' && token.size() >= 2) return ParseMinus(s, plat::UpperCase(token));
  // Comes before the test for "=", because options such as "+Y=9" contain one too.
  if ((token[0] == '+' || (token[0] == '/' && !IsAbsolutePath(token))) && token.size() >= 2) return ParsePlus(s, token);
  if (token.find('=') != std::string::npos) return ParseAssignment(s, token);
  const std::string name = Unquote(token);
  if (s.source_file != kNoSourceFile) {
    s.errors.push_back("Duplicate filename on command line. \"" + s.source_file + "\" and \"" + name + "\"");
    return;
  }
  s.source_file = name;
}

void ReadOptionsFile(OptionState& s, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    s.errors.push_back("File not found: " + path);
    return;
  }
  std::stringstream text;
  text << file.rdbuf();
  // Option files may name further ones with "@", as ParseOption calls back here.
  for (const std::string& token : SplitTokens(text.str())) ParseOption(s, token);
}

void ParseCommandText(OptionState& s, const std::string& text) {
  for (const std::string& token : SplitTokens(text)) ParseOption(s, token);
}

void LoadOptions(OptionState& s, const std::vector<std::string>& arguments, const std::string& ini_path,
                 const std::vector<std::string>& installed_families) {
  s = OptionState();
  bool durn_ready = false;
  for (const std::string& code : installed_families) durn_ready |= code == "DURN";
  // Without DURN, the last installed family becomes the default. With DURN, or with no family
  // installed, the default of OptionState stands.
  if (!durn_ready && !installed_families.empty()) s.family_code = installed_families.back();
  // Only the first argument is looked at, so a setup run is recognised before the ini file could
  // affect it.
  const bool setup_run = !arguments.empty() && (plat::EqualsIgnoreCase(arguments[0], "+SETUP") ||
                                                plat::EqualsIgnoreCase(arguments[0], "+UNINSTALL"));
  if (!setup_run) {
    // ReadOptionsFile reports a file it cannot open as an error; the probe keeps a missing ini
    // file from counting as one.
    std::ifstream probe(ini_path);
    if (probe) ReadOptionsFile(s, ini_path);
  }
  // The arguments come after the ini file: "I=" replaces its include path, "I+=" extends it, and a
  // source file named in both is a duplicate.
  for (const std::string& argument : arguments) ParseOption(s, argument);
}

}  // namespace vixc
