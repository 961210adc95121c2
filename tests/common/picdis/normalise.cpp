/*
 * Brings our decoders' text and gpdasm's listing into one form, so that a test can compare them as
 * strings: the lower-case mnemonic, a blank and the operands as decimal numbers with commas
 * between them. Each side has its own parser for numbers and indirect operands, and the PIC18 text
 * is handled apart from the 12-bit and 14-bit text. Words that a side cannot decode become
 * "unknown" on both.
 */
#include "normalise.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

namespace picdis_test {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

long Hex(const std::string& text) { return std::strtol(text.c_str(), nullptr, 16); }

// gpdasm numbers: 0x1f hex, .31 and -.31 decimal, plain digits decimal.
long GpdasmNumber(const std::string& text) {
  // The prefixes are tested before the plain case because strtol with base 10 would stop at the x
  // of 0x1f and return 0.
  if (text.rfind("0x", 0) == 0) return std::strtol(text.c_str() + 2, nullptr, 16);
  if (text.rfind("-.", 0) == 0) return -std::strtol(text.c_str() + 2, nullptr, 10);
  if (text.rfind(".", 0) == 0) return std::strtol(text.c_str() + 1, nullptr, 10);
  return std::strtol(text.c_str(), nullptr, 10);
}

std::string Join(const std::string& mnemonic, const std::vector<long>& values) {
  std::string out = mnemonic;
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : " ") + std::to_string(values[i]);
  return out;
}

// gpdasm's MOVIW/MOVWI operand: ++n, --n, n++, n--, k[n].
std::string GpdasmIndirect(const std::string& operand) {
  const size_t bracket = operand.find('[');
  if (bracket != std::string::npos) {
    return std::to_string(GpdasmNumber(operand.substr(0, bracket))) + operand.substr(bracket);
  }
  if (operand.rfind("++", 0) == 0 || operand.rfind("--", 0) == 0) {
    return operand.substr(0, 2) + std::to_string(GpdasmNumber(operand.substr(2)));
  }
  // What remains is n++ or n--, so the operand must have at least two characters here.
  const std::string suffix = operand.substr(operand.size() - 2);
  return std::to_string(GpdasmNumber(operand.substr(0, operand.size() - 2))) + suffix;
}

// Our MOVIW/MOVWI operand: [++FSR0], [FSR1--], [FSR1-10], [FSR0+05].
std::string DecoderIndirect(const std::string& operand) {
  // [FSR1-10] loses its brackets and splits into the number 1 and the rest -10; the hexadecimal 10
  // is 16, so the result is -16[1], the shape that GpdasmIndirect builds.
  std::string inner = operand.substr(1, operand.size() - 2);
  const size_t fsr = inner.find("FSR");
  const std::string number = inner.substr(fsr + 3, 1);
  const std::string before = inner.substr(0, fsr);
  const std::string after = inner.substr(fsr + 4);
  if (!before.empty()) return before + number;
  if (after == "++" || after == "--") return number + after;
  const long k = Hex(after.substr(1));
  return std::to_string(after[0] == '-' ? -k : k) + "[" + number + "]";
}

// A PIC18 register operand: x25 banked, 25 access RAM (below 80), F81
// access special-function register. -1 for a form that breaks these rules.
long Pic18Register(const std::string& token, long& access) {
  // x25 gives 0x25 with access 1, and F81 gives 0x81 with access 0, the low byte and access bit as
  // the instruction holds them. The -1 for a malformed operand makes the comparison fail instead
  // of hiding the error.
  if (token[0] == 'x') {
    access = 1;
    return Hex(token.substr(1));
  }
  access = 0;
  const long value = Hex(token);
  if (token.size() == 2) return value < 0x80 ? value : -1;
  if (token.size() == 3 && value >= 0xF80) return value & 0xFF;
  return -1;
}

// Instructions whose first operand follows the register notation above. Others, such as MOVFF with
// its full addresses, must stay out, since their operands are plain hexadecimal numbers.
const std::set<std::string>& Pic18RegisterMnemonics() {
  static const std::set<std::string> names = {
      "iorwf", "andwf", "xorwf", "comf",   "addwfc", "addwf",  "incf",   "decfsz", "rrcf",
      "rlcf",  "swapf", "incfsz", "rrncf", "rlncf",  "infsnz", "dcfsnz", "movf",   "subfwb",
      "subwfb", "subwf", "cpfslt", "cpfseq", "cpfsgt", "tstfsz", "setf", "clrf", "negf",
      "movwf", "btg",   "bsf",   "bcf",    "btfss",  "btfsc",  "mulwf",  "decf"};
  return names;
}

std::string Pic18FromDecoder(const std::string& mnemonic, const std::vector<std::string>& operands) {
  std::vector<long> values;
  if (Pic18RegisterMnemonics().count(mnemonic)) {
    // BSF F81.5 splits into register and bit and ends as "bsf 129,5,0". The order is register,
    // bit, destination, access, with the access value last although Pic18Register sets it first.
    const std::vector<std::string> registerAndBit = Split(operands.at(0), '.');
    long access = 0;
    values.push_back(Pic18Register(registerAndBit[0], access));
    if (registerAndBit.size() > 1) values.push_back(std::stol(registerAndBit[1]));
    if (operands.size() > 1) values.push_back(operands[1] == "F" ? 1 : 0);
    values.push_back(access);
    return Join(mnemonic, values);
  }
  for (std::string operand : operands) {
    // Without the cut, Hex would read the F of FSR1 as 15. LFSR FSR1,234 becomes "lfsr 1,564".
    if (operand.rfind("FSR", 0) == 0) operand = operand.substr(3);
    values.push_back(Hex(operand));
  }
  // The decoder prints ,1 for the fast call and nothing for the normal one, so the missing 0 is
  // added: CALL 6824 becomes "call 26660,0".
  if (mnemonic == "call" && values.size() == 1) values.push_back(0);
  return Join(mnemonic, values);
}

std::string FourteenBitFromDecoder(const std::string& mnemonic, std::vector<std::string> operands,
                                   Core core) {
  if (mnemonic == "moviw" || mnemonic == "movwi") {
    // Dropping W leaves a single operand whether it stood before or after the brackets. A bare
    // digit, as in MOVIW 1, has no bracket and goes on to the general path.
    operands.erase(std::remove(operands.begin(), operands.end(), "W"), operands.end());
    if (operands.size() == 1 && operands[0].front() == '[') {
      return mnemonic + " " + DecoderIndirect(operands[0]);
    }
  }
  // The first operand is a number even when it reads "F" (register 0x0F in
  // the listing's plain format); W and F after it are destinations.
  std::vector<long> values;
  for (const std::string& operand : operands) {
    for (const std::string& part : Split(operand, '.')) {
      // The order of the tests matters: Hex would turn W into 0 and F into 15, and would read FSR0
      // as 15 as well. FSR0 and FSR1 become 4 and 6, their register addresses.
      if (!values.empty() && part == "W") values.push_back(0);
      else if (!values.empty() && part == "F") values.push_back(1);
      else if (part == "FSR0") values.push_back(4);
      else if (part == "FSR1") values.push_back(6);
      else values.push_back(Hex(part));
    }
  }
  // ADDFSR's literal is signed; the debugger prints its six bits unsigned.
  if (mnemonic == "addfsr" && values.size() == 2) {
    // Six bits hold -32 to 31, so 3F is 63 - 64 = -1. The two values also change places: ADDFSR
    // 15,FSR1 becomes "addfsr 6,21".
    const long k = values[0] >= 32 ? values[0] - 64 : values[0];
    values = {values[1], k};
  }
  // gpdasm shows the whole low seven bits of the 14-bit TRIS.
  if (mnemonic == "tris" && core == Core::MidRange && values.size() == 1) values[0] += 0x60;
  return Join(mnemonic, values);
}

}  // namespace

std::string CanonicalFromGpdasm(const GpdasmLine& line) {
  if (line.mnemonic == "dw" || line.mnemonic == "db") return "unknown";
  const std::vector<std::string> operands = Split(WithoutBlanks(line.operands), ',');
  if ((line.mnemonic == "moviw" || line.mnemonic == "movwi") && operands.size() == 1) {
    return line.mnemonic + " " + GpdasmIndirect(operands[0]);
  }
  std::vector<long> values;
  for (const std::string& operand : operands) values.push_back(GpdasmNumber(operand));
  return Join(line.mnemonic, values);
}

std::string CanonicalFromDecoder(Core core, const std::string& text) {
  if (text == "???") return "unknown";
  // RESET has no blank, so the whole text is the mnemonic. NOP is followed by blanks alone, which
  // WithoutBlanks removes, so it ends up with no operands either.
  const size_t end = text.find(' ');
  const std::string mnemonic = Lower(text.substr(0, end));
  const std::string rest = end == std::string::npos ? "" : WithoutBlanks(text.substr(end));
  const std::vector<std::string> operands = Split(rest, ',');
  if (core == Core::Pic18) return Pic18FromDecoder(mnemonic, operands);
  return FourteenBitFromDecoder(mnemonic, operands, core);
}

}  // namespace picdis_test
