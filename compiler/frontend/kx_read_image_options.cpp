/*
 * Parses option values from the front of a text and removes what it has read, so the next call
 * carries on from there. SCAN_OPTION_VALUE splits off a word and its stop character; the number
 * and time parsers turn that word into an integer. A failure can leave the text already shortened.
 */
#include "frontend/kx_read_image_options.h"

#include <cctype>

#include "frontend/kx_ids_decl.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_macros.h"

namespace lusk {

namespace {

// Scales a word ending in K or M: "4.5K" becomes "4500".
void ScaleSuffix(std::string& word, size_t zeros) {
  word.pop_back();
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.erase(0, 1);
  // The zeros go on before the point is removed, then the surplus digits are cut: "1.8432" plus
  // six zeros becomes "18432000000", of which the first 1 + 6 digits give 1843200.
  word += std::string(zeros, '0');
  const size_t point = word.find('.');
  if (point == std::string::npos) return;
  word.erase(point, 1);
  word = word.substr(0, point + zeros);
}

// The word as a 32-bit number: decimal, or hexadecimal after "0x".
int32_t WordNumber(const std::string& word) {
  if (word.empty()) throw Ecerror(kUseValueOutOfRange, "Expecting Number");
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'X' || word[1] == 'x');
  const size_t first = hex ? 2 : 0;
  uint64_t value = 0;
  // The first character must be a digit, so signs are refused.
  bool ok = std::isdigit(uint8_t(word[0])) != 0 && word.size() > first;
  for (size_t i = first; ok && i < word.size(); ++i) {
    const int c = std::toupper(uint8_t(word[i]));
    int digit = -1;
    if (std::isdigit(c)) digit = c - '0';
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    ok = digit >= 0;
    value = value * (hex ? 16 : 10) + uint64_t(digit < 0 ? 0 : digit);
    // Checked per digit, so the 64-bit value cannot overflow. Hexadecimal may fill all 32 bits:
    // 0xFFFFFFFF comes back as -1.
    ok = ok && value <= (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull);
  }
  if (!ok) {
    std::string detail = "Not a number: ";
    detail += word;
    throw Ecerror(kUseValueOutOfRange, detail);
  }
  return int32_t(uint32_t(value));
}

}  // namespace

void SCAN_OPTION_VALUE(std::string& text, const std::string& stops, char& stop_char, std::string& word) {
  const bool numeric = !stops.empty() && stops.back() == 'N';
  word.clear();
  size_t i = 0;
  while (i < text.size() && stops.find(text[i]) == std::string::npos) {
    word += char(std::toupper(uint8_t(text[i])));
    ++i;
    // In numeric mode a comma before a digit is digit grouping and is skipped: "20,000" reads as
    // 20000.
    if (numeric && i + 1 < text.size() && text[i] == ',' && std::isdigit(uint8_t(text[i + 1]))) ++i;
  }
  text.erase(0, i);
  // Goes before the K and M test: "20MHZ" becomes "20M" and then 20000000.
  if (numeric && word.size() >= 2 && word.compare(word.size() - 2, 2, "HZ") == 0) word.resize(word.size() - 2);
  stop_char = 0;
  if (!text.empty()) {
    stop_char = text[0];
    text.erase(0, 1);
  }
  if (!numeric || word.empty()) return;
  if (word.back() == 'K') ScaleSuffix(word, 3);
  else if (word.back() == 'M') ScaleSuffix(word, 6);
}

int32_t PARSE_OPTION_NUMBER(std::string& text, const std::string& stops) {
  char stop = 0;
  std::string word;
  SCAN_OPTION_VALUE(text, stops, stop, word);
  const int32_t value = WordNumber(word);
  // Puts back a closing parenthesis that ended the text, so the caller still finds it.
  if (text.empty() && stop == ')') text.assign(1, ')');
  return value;
}

// The stop set does not end in N, so no K or M scaling happens and M is free to start a unit.
// "5MS" stops at M, drops the S and returns 5 * 10000 = 50000.
int32_t PARSE_OPTION_TIME(std::string& text) {
  char stop = 0;
  std::string word;
  SCAN_OPTION_VALUE(text, "SsMmUuNn,)", stop, word);
  const int32_t value = WordNumber(word);
  const char unit = char(std::toupper(uint8_t(stop)));
  if (unit == 'M' || unit == 'U' || unit == 'N') {
    if (text.empty() || std::toupper(uint8_t(text[0])) != 'S')
      throw Ecerror(kUseValueOutOfRange, "Expect S,MS,US or NS");
    text.erase(0, 1);
  }
  uint32_t scaled;
  switch (unit) {
    case 'S': scaled = uint32_t(value) * 10000000u; break;
    case 'U': scaled = uint32_t(value) * 10u; break;
    // Rounds towards zero: 250 ns gives 2.
    case 'N': scaled = uint32_t(value / 100); break;
    default: scaled = uint32_t(value) * 10000u; break;  // ms, and a bare number
  }
  if (!text.empty() && (text[0] == ',' || text[0] == ')') && text != ")") text.erase(0, 1);
  return int32_t(scaled);
}

void CHECK_OPTION_END(std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  text.erase(0, i);
  if (!text.empty()) throw Ecerror(kExtraCharacters, "\"" + text + "\"");
}

void DEFINE_CONSTANT_NAME(const std::string& name, uint16_t value) {
  // An existing name is reused; 0 means not found.
  uint16_t id = FIND_ID(false, name);
  if (id == 0) id = ADD_ID(name);
  uint8_t status = STATUS_NO_ERROR;
  DEFINE_CONSTANT(id, value, status);
  if (status != STATUS_NO_ERROR) throw Ecerror(status, "");
}

}  // namespace lusk
