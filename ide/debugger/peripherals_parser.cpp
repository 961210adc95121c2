/*
 * Turns a text description of registers and bit groups, together with a memory image, into a
 * printable listing. Process reads the lines in order: ":" defines a register, "!" a group of
 * bits, and the lines after a group name its values. It then prints the registers, two empty lines
 * and the groups. Groups point at registers, so a register's line must come before the groups that
 * use it. Tags decide which lines apply, and a repeated name updates the entry it already has.
 */
#include "peripherals_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace dbg {

namespace {

bool HasTag(const std::vector<std::string>& tags, const std::string& tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The "(TAG)" pairs from `at` on; false when a "(" has no ")".
bool ReadTags(const std::string& text, size_t at, std::vector<std::string>& found) {
  while ((at = text.find('(', at)) != std::string::npos) {
    const size_t close = text.find(')', at);
    if (close == std::string::npos) return false;
    found.push_back(text.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  return true;
}

}  // namespace

std::string TRegister::AddressText() const {
  char text[16];
  std::snprintf(text, sizeof text, address < 256 ? "%.2X" : "%.3X", address);
  return text;
}

uint32_t TBits::Value() const {
  // Shifting a 32-bit value by 32 or more is undefined, hence this test and the one on bitCount. A
  // masked value of 0xB4 with lowBit 4 and bitCount 2 gives 0xB & 3 = 3.
  if (!reg || lowBit >= 32) return 0;
  const uint32_t shifted = reg->MaskedValue() >> lowBit;
  return bitCount >= 32 ? shifted : shifted & ((1u << bitCount) - 1);
}

// The first item supplies the lowest bits. A two-bit item holding 2 followed by a one-bit item
// holding 1 gives 2 | 1 << 2 = 6. Bits past the 32nd are dropped.
uint32_t TBitGroup::Value() const {
  uint32_t value = 0, shift = 0;
  for (const TBits& item : items) {
    if (shift < 32) value |= item.Value() << shift;
    shift += item.bitCount;
  }
  return value;
}

void TBitGroup::SetValueName(size_t value, const std::string& text) {
  // Values skipped on the way get empty names, so ValueName shows nothing for them.
  if (valueNames.size() <= value) valueNames.resize(value + 1);
  valueNames[value] = text;
}

std::string TBitGroup::ValueName() const {
  const uint32_t value = Value();
  return value < valueNames.size() ? valueNames[value] : std::string();
}

std::string TBitGroup::BitsText() const {
  std::string text;
  for (const TBits& item : items) {
    if (!text.empty()) text += ",";
    text += item.reg->AddressText() + "." + std::to_string(item.lowBit);
    if (item.bitCount != 1) text += "-" + std::to_string(item.lowBit + item.bitCount);
  }
  return text;
}

TRegister& TFileProcessor::FindOrAddRegister(const std::string& name) {
  for (auto& r : registers_)
    if (r->name == name) return *r;
  // Each register is allocated on its own, so the pointers in TBits::reg stay valid when the list
  // grows.
  registers_.push_back(std::make_unique<TRegister>(name));
  return *registers_.back();
}

bool TFileProcessor::RegisterExists(const std::string& name) const {
  return std::any_of(registers_.begin(), registers_.end(), [&](const auto& r) { return r->name == name; });
}

TBitGroup& TFileProcessor::FindOrAddGroup(const std::string& name) {
  for (auto& g : groups_)
    if (g->name == name) return *g;
  groups_.push_back(std::make_unique<TBitGroup>(name));
  return *groups_.back();
}

// ":" NAME "," ADDRESS "," MASK { "(" TAG ")" }
void TFileProcessor::RegisterLine(const std::string& line, const std::vector<uint8_t>& image,
                                  const std::vector<std::string>& tags) {
  const std::string text = StripBlanks(line).substr(1);
  const size_t comma1 = text.find(','), comma2 = text.find(',', comma1 + 1);
  if (comma1 == std::string::npos || comma1 == 0 || comma2 == std::string::npos) return;
  // Without tags this is the end of the text, and the mask takes all the rest.
  const size_t tagsAt = std::min(text.find('(', comma2), text.size());
  uint32_t address = 0, mask = 0;
  std::vector<std::string> lineTags;
  if (!HexTextToInt(text.substr(comma1 + 1, comma2 - comma1 - 1), address) ||
      !HexTextToInt(text.substr(comma2 + 1, tagsAt - comma2 - 1), mask) || !ReadTags(text, tagsAt, lineTags))
    return;
  // Every tag must be in the caller's list; a line without tags applies to each part. Nothing is
  // stored before this point, so a rejected line leaves an earlier register of that name as it
  // was.
  for (const std::string& tag : lineTags)
    if (!HasTag(tags, tag)) return;
  TRegister& reg = FindOrAddRegister(text.substr(0, comma1));
  reg.address = address;
  reg.mask = mask;
  // A register past the image (the part's data memory) reads 0.
  reg.value = address < image.size() ? image[address] : 0;
}

// "!" NAME "," ITEM { "," ITEM } { "(" [!] TAG ")" }, ITEM = REGISTER "." LOWBIT [":" COUNT]
TBitGroup* TFileProcessor::BitGroupLine(const std::string& line, const std::vector<std::string>& tags) {
  const std::string text = StripBlanks(line).substr(1);
  const size_t comma = text.find(',');
  if (comma == std::string::npos || comma == 0) return nullptr;
  std::vector<TBits> items;
  size_t at = comma;
  // Each pass reads one item. In "!G,R.4:2,S.0(T)" the first takes R, bit 4, count 2 and stops at
  // the comma; the second takes S, bit 0 and stops at the bracket. Both numbers are hexadecimal,
  // so "A" is bit 10.
  while (text.find('.', at) != std::string::npos) {
    if (at < text.size() && text[at] == ',') ++at;
    const size_t dot = text.find('.', at);
    const std::string name = text.substr(at, dot - at);
    const size_t lowEnd = std::min(text.find_first_of(":(,", dot + 1), text.size());
    TBits bits;
    if (name.empty() || !HexTextToInt(text.substr(dot + 1, lowEnd - dot - 1), bits.lowBit)) return nullptr;
    at = lowEnd;
    if (at < text.size() && text[at] == ':') {
      const size_t countEnd = std::min(text.find_first_of("(,", at + 1), text.size());
      if (!HexTextToInt(text.substr(at + 1, countEnd - at - 1), bits.bitCount)) return nullptr;
      at = countEnd;
    }
    // An item whose register was not defined, for instance because its tags did not match, is left
    // out; the group keeps its other items.
    if (RegisterExists(name)) {
      bits.reg = &FindOrAddRegister(name);
      items.push_back(bits);
    }
    // Stops before the tags, where a dot would otherwise be read as another item.
    if (at >= text.size() || text[at] == '(') break;
  }
  std::vector<std::string> lineTags;
  if (!ReadTags(text, at, lineTags)) return nullptr;
  for (const std::string& tag : lineTags) {
    const bool negated = !tag.empty() && tag[0] == '!';
    // "(T)" rejects the line when T is missing, "(!T)" when T is present: in both cases HasTag
    // equals `negated`.
    if (HasTag(tags, negated ? tag.substr(1) : tag) == negated) return nullptr;
  }
  TBitGroup& group = FindOrAddGroup(text.substr(0, comma));
  group.ClearBits();
  for (const TBits& bits : items) group.AddBits(bits);
  return &group;
}

bool TFileProcessor::Process(const std::vector<uint8_t>& image, const std::vector<std::string>& tags,
                             std::vector<std::string>& lines, std::vector<std::string>& output, std::string& error) {
  output.clear();
  // The group that value lines belong to. It is null after a register line, a rejected group or a
  // line without a colon, and value lines are then skipped.
  TBitGroup* run = nullptr;
  for (std::string& line : lines) {
    // This cuts the caller's own line, so the vector comes back without its comments.
    if (const size_t comment = line.find("//"); comment != std::string::npos) line.erase(comment);
    const std::string trimmed = plat::Trim(line);
    if (trimmed.empty()) continue;
    if (trimmed[0] == ':') {
      RegisterLine(trimmed, image, tags);
      run = nullptr;
    } else if (trimmed[0] == '!') {
      run = BitGroupLine(trimmed, tags);
    } else if (run) {
      // Searches the untrimmed line, so the name after the colon keeps its blanks.
      const size_t colon = line.find(':');
      if (colon == std::string::npos) {
        run = nullptr;
        continue;
      }
      const std::string number = plat::Trim(line.substr(0, colon));
      long long value = 0;
      // The character test admits decimal numbers only, and the upper limit bounds the name table,
      // which grows to the largest value. On failure the output stays empty, as the listing is
      // written only after all lines are read.
      if (number.empty() || number.find_first_not_of("+-0123456789") != std::string::npos ||
          !plat::ParseInteger(number, value) || value < 0 || value > 0xFFFF) {
        error = "'" + number + "' is not a valid integer value";
        return false;
      }
      run->SetValueName(size_t(value), line.substr(colon + 1));
    }
  }
  for (const auto& r : registers_) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%.2X", r->value);
    // The hex column shows the whole byte, while the bit pattern puts X for bits outside the mask.
    output.push_back(PadColumns({{10, r->name}, {5, r->AddressText()}, {10, BitPatternText(r->value, r->mask)}, {6, hex}}));
  }
  output.push_back("");
  output.push_back("");
  for (const auto& g : groups_)
    output.push_back(PadColumns({{10, g->name}, {15, g->BitsText()}, {3, std::to_string(g->Value())}, {0, g->ValueName()}}));
  return true;
}

bool DescribePeripherals(const std::vector<uint8_t>& image, const std::vector<std::string>& tags,
                         std::vector<std::string>& lines, std::vector<std::string>& output, std::string& error) {
  TFileProcessor processor;
  return processor.Process(image, tags, lines, output, error);
}

std::string StripBlanks(const std::string& text) {
  std::string out;
  for (char c : plat::Trim(text))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// Takes one to eight digits, which just fill 32 bits, and upper case only: "1F" gives 31, "1f" is
// refused. After a failure `value` may hold the digits read so far.
bool HexTextToInt(const std::string& text, uint32_t& value) {
  const std::string digits = plat::Trim(text);
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    const char* at = std::strchr("0123456789ABCDEF", c);
    // strchr also finds the string's closing zero, so a zero character needs its own test.
    if (!at || !c) return false;
    value = value * 16 + uint32_t(at - "0123456789ABCDEF");
  }
  return true;
}

std::string PadColumns(const std::vector<std::pair<size_t, std::string>>& columns) {
  std::string line;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) line += ' ';
    const auto& [width, text] = columns[i];
    line += text;
    // A longer text is not cut; it pushes the later columns right. Width 0 adds no padding.
    if (text.size() < width) line.append(width - text.size(), ' ');
  }
  return line;
}

// Covers the low eight bits, highest first: value 0x05 with mask 0x0F gives "XXXX0101".
std::string BitPatternText(uint32_t value, uint32_t mask) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) text += !(mask >> bit & 1) ? 'X' : (value >> bit & 1) ? '1' : '0';
  return text;
}

}  // namespace dbg
