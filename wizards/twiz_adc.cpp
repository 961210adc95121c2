// ADC sections of TESK.HT and their line conditions.
#include "twiz_adc.h"

#include <charconv>

#include "platform/paths.h"
#include "platform/safe_file.h"

namespace wiz {

// A code picks its entry by position, so inserting or dropping a name shifts every code after it.
// The entry is appended to "ADCCLK" to name the section: code 2 gives "ADCCLKC1:6,C0:6-7".
const char* const kAdcClockNames =
    "n/a|C0:6-7|C1:6,C0:6-7|C0:6-7|C2:0-2|C1:4-6|S:4-6|C1:4-7|C2:0-5|C1:6,C0:6-7,C2:3-5|"
    "C0:2-5,C2:0-6,C3:0-7|C0:4-5|C1:0-5";
// Completes section names that start with "ADCCH". Entry 24, "not used", holds a blank and
// ReadHtSection cuts the name there, so that code looks for "//!ADCCHnot".
const char* const kAdcPinNames =
    "n/a|C1:0-6|C0:6-7,~C1:0-6|C1:0-5_AFH|C1:0-5_ABE|S:0-7,C0:6|C1:0-2_GP|C1:0-2_AE|C1:0-1|S:0-6,C1:4-5|"
    "C1:0-3_AE|S:0-7,C1:4-5|S:0-5,C1:4-6|C0:6,S:0-3|C1:0-3_AD|S0:0-7,S1:0,C1:6-7|S:0-7,C0:5-6|"
    "S:0-7,S1:0-3,C0:6|C0:6-7|C0:6-71|C1:0-4|S0:0-7,S1:0-5,C1:4-5|C1:0-5_AFH1|C1:0-5_AFH2|not used|"
    "S0:0-7,S1:0-4,C1:4-5|C0:6-7,S0:0-7,S1:0-7I|S:0-5|S0:0-5,S1:0-5,S2:0-7,C2:0-2,C1:4-6|"
    "S0:0-7,S1:0-7,C2:0-2,C1:4-6|S:0-7";

namespace {

bool IsPic10F22x(const kx::TChipRecord& chip) { return chip.Name() == "PIC10F220" || chip.Name() == "PIC10F222"; }

constexpr size_t kAdcChannels = 1186, kClockSelect = 1187, kPinsSelect = 1190, kCanBus = 1195;

// Outer blanks are dropped and the rest must be one whole decimal int: " 12 " reads as 12, while
// "12a", "+5" and an empty text fail. After a failure `value` is not to be used.
bool ReadNumber(std::string_view text, int& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Runs to the end of the list even after a hit, so a bad number behind the match still fails. "5,
// 7" with id 7 sets `found`; an empty list or a trailing comma returns false.
bool IdInList(std::string_view list, int id, bool& found) {
  found = false;
  while (true) {
    size_t comma = list.find(',');
    int n = 0;
    if (!ReadNumber(list.substr(0, comma), n)) return false;
    if (n == id) found = true;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

// Removes the first occurrence of `marker` and `extra` characters after it
// (npos: up to and including the first ")"); false when absent. The removed
// argument goes to `arg`.
bool TakeMarker(std::string& line, std::string_view marker, size_t extra, std::string& arg) {
  size_t at = line.find(marker);
  if (at == std::string::npos) return false;
  size_t start = at + marker.size();
  size_t end;
  if (extra == std::string::npos) {
    size_t close = line.find(')', start);
    end = close == std::string::npos ? line.size() : close + 1;
    arg = line.substr(start, (close == std::string::npos ? line.size() : close) - start);
  } else {
    end = std::min(line.size(), start + extra);
    arg = line.substr(start, end - start);
  }
  line.erase(at, end - at);
  return true;
}

}  // namespace

std::string NthField(int n, std::string_view text) {
  for (int i = 0; i < n; ++i) {
    size_t bar = text.find('|');
    if (bar == std::string_view::npos) return {};
    text.remove_prefix(bar + 1);
  }
  return std::string(text.substr(0, text.find('|')));
}

std::string FirstWord(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

// The conditions add up: one that fails is enough to drop the line. Each kind of marker is taken
// once per line and cut out whether it holds or not. After an error neither `line` nor `keep` is
// meaningful.
bool FilterHtLine(const kx::TChipRecord& chip, std::string& line, bool& keep, std::string& error) {
  const bool pic18 = chip.FamilyCode() == kx::kFamilyPic18;
  const int channels = chip.U8(kAdcChannels), can = chip.U8(kCanBus), id = chip.U16(kx::chip::kDeviceId);
  keep = true;
  std::string arg;
  if (TakeMarker(line, "\\\\!18", 0, arg)) keep &= !pic18;
  if (TakeMarker(line, "\\\\18", 0, arg)) keep &= pic18;
  if (TakeMarker(line, "\\\\!ECAN", 0, arg)) keep &= can < 2;
  if (TakeMarker(line, "\\\\ECAN", 0, arg)) keep &= can > 1;
  // The argument is the two characters after the marker, and the number must start right there: "8
  // " reads as 8, " 8" fails. With 12 channels "\\>8 " keeps the line (8 < 12) and "\\<8 " drops
  // it; a channel count equal to the number drops it for both.
  for (auto [marker, less] : {std::pair{"\\\\>", true}, std::pair{"\\\\<", false}}) {
    if (!TakeMarker(line, marker, 2, arg)) continue;
    int n = 0;
    if (!ReadNumber(arg.substr(0, arg.find(' ')), n)) {
      error = "\"" + arg + "\" is not a valid number in TESK.HT";
      return false;
    }
    keep &= less ? n < channels : channels < n;
  }
  for (auto [marker, negated] : {std::pair{"\\\\!(", true}, std::pair{"\\\\(", false}}) {
    if (!TakeMarker(line, marker, std::string::npos, arg)) continue;
    bool found = false;
    if (!IdInList(arg, id, found)) {
      error = "\"" + arg + "\" is not a valid list of numbers in TESK.HT";
      return false;
    }
    keep &= found != negated;
  }
  return true;
}

// Reads from the first header whose first word matches up to the next line starting with "//!". An
// absent section adds nothing and still returns true; after an error the lines appended so far
// stay in `list`.
bool ReadHtSection(const kx::TChipRecord& chip, std::string_view ht, std::vector<std::string>& list,
                   std::string_view name, std::string& error) {
  const std::string header = "//!" + FirstWord(name);
  size_t pos = 0;
  auto nextLine = [&] {
    size_t lf = ht.find('\n', pos);
    std::string line(ht.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos));
    pos = lf == std::string_view::npos ? ht.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  bool found = false;
  while (pos < ht.size() && !found) found = FirstWord(nextLine()) == header;
  while (found && pos < ht.size()) {
    std::string line = nextLine();
    if (line.starts_with("//!")) break;
    bool keep = false;
    if (!FilterHtLine(chip, line, keep, error)) return false;
    if (keep) list.push_back(line);
  }
  return true;
}

bool ReadAdcTablesFromText(const kx::TChipRecord& chip, std::string_view ht, std::vector<std::string>& list,
                           std::string& error) {
  list.clear();
  if (chip.U8(kAdcChannels) == 0) return true;
  const int clock = chip.U8(kClockSelect), pins = chip.U8(kPinsSelect);
  if (clock != 0 && !ReadHtSection(chip, ht, list, "ADCCLK" + NthField(clock, kAdcClockNames), error)) return false;
  // These two parts get a clock section even with code 0, where the name is "n/a" and the section
  // "ADCCLKn/a".
  if (IsPic10F22x(chip) &&
      !ReadHtSection(chip, ht, list, "ADCCLK" + NthField(clock, kAdcClockNames), error))
    return false;
  if (pins != 0) {
    if (!ReadHtSection(chip, ht, list, "ADCCH" + NthField(pins, kAdcPinNames), error)) return false;
    if (!ReadHtSection(chip, ht, list, "ADCS", error)) return false;
  }
  return true;
}

bool ReadAdcTables(const kx::TChipRecord& chip, const std::string& templateDir, std::vector<std::string>& list,
                   std::string& error) {
  list.clear();
  // Repeats the conditions under which ReadAdcTablesFromText reads a section, so a part that needs
  // none succeeds without the file. Change both together.
  const bool needsFile = chip.U8(kAdcChannels) != 0 &&
                         (chip.U8(kClockSelect) != 0 || chip.U8(kPinsSelect) != 0 || IsPic10F22x(chip));
  if (!needsFile) return true;
  std::string ht, readError;
  // `templateDir` must end in its separator. If no spelling of the name is found, the plain path
  // goes to the read, whose failure gives the error.
  const std::string path = plat::FindPathIgnoringCase(templateDir + "TESK.HT").value_or(templateDir + "TESK.HT");
  if (!plat::ReadWholeFile(path, ht, readError)) {
    error = "Cannot open the file " + templateDir + "TESK.HT";
    return false;
  }
  return ReadAdcTablesFromText(chip, ht, list, error);
}

}  // namespace wiz
