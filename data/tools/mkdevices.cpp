// mkdevices: turns the plain-text device descriptions of data/devices into
// the device database (devices4.dat) and the device header files.
//
//   mkdevices <descriptions folder> <database file> <headers folder>
//
// The format of the descriptions is documented in data/devices/README.md.
// The database is written through the device database writers into a
// temporary file that replaces the target only when everything succeeded.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kx_chipr.h"
#include "kx_devheader.h"
#include "kx_fusewords.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace kx;

namespace {

// Builds a device database and one header per part from text descriptions. Run parses the sorted
// .dev files into Part values, where a template fills the part that names it and later lines
// override it. BuildRecord then turns each Part into a packed record, with register and bit names
// numbered through one Vocabulary shared by all parts. The records are added first and the shared
// lists after them, since the numbers inside the records are positions in those lists. Parsing and
// building report bad input by throwing BuildError, which main turns into exit code 1.
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// An error that already names its file and line.
struct LocatedError : BuildError {
  using BuildError::BuildError;
};

struct Sfr {
  std::string name;
  std::vector<std::string> bits;  // "" = bit without a name
};

// The field and configuration word let AddFuse and nofuse find entries again. The name stays text
// until BuildRecord puts it into the name pool and stores its index in the entry.
struct Fuse {
  std::string field;
  std::string name;
  TFuseEntry entry;
};

struct Part {
  std::string name, where;
  TChipRecord record;
  std::map<uint16_t, Sfr> sfrs;  // by address
  std::vector<Fuse> fuses;
  std::vector<std::pair<uint32_t, uint32_t>> ram;
  // Parser state rather than output: the word that following fuse and nofuse lines apply to. It is
  // kept across a template, so a config line in the template still holds after the like line.
  uint8_t configWord = 1;
  bool deviceIdSet = false;
};

// ---- parsing ----

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // A # starts a comment only where a word would begin; inside a word or quoted text it is an
    // ordinary character.
    if (i >= line.size() || line[i] == '#') break;
    // Quoted text keeps its blanks and may be empty, so labels such as "Program (words)" count as
    // one word. The quotes themselves are dropped.
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw BuildError("unterminated quoted text");
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

uint32_t Number(const std::string& text) {
  long long v;
  std::string t = text;
  // ParseInteger is given hexadecimal with a $ prefix, so 0x1F is passed on as $1F. The result
  // must fit 32 unsigned bits; negative numbers are refused.
  if (t.size() > 2 && (t[1] == 'x' || t[1] == 'X')) t = "$" + t.substr(2);
  if (!plat::ParseInteger(t, v) || v < 0 || v > 0xFFFFFFFFLL) throw BuildError("not a number: " + text);
  return uint32_t(v);
}

// The count n includes the keyword itself: Need(w, 3) asks for two arguments. The list must not be
// empty, which ParseFile ensures by skipping blank lines.
void Need(const std::vector<std::string>& w, size_t n) {
  if (w.size() < n) throw BuildError("'" + w[0] + "' needs " + std::to_string(n - 1) + " argument(s)");
}

// The digits of the part number: 12F508 -> 508, 24FJ64GA002 -> 64.
uint16_t DigitsOfPartNumber(const std::string& name) {
  // Skips optional leading letters, the family digits and the letters after them, then reads one
  // run of digits. For 24FJ64GA002 that passes 24 and FJ, reads 64 and stops at G. A name without
  // a second run of digits gives 0.
  size_t i = 0;
  while (i < name.size() && std::isalpha(uint8_t(name[i]))) ++i;
  while (i < name.size() && std::isdigit(uint8_t(name[i]))) ++i;
  while (i < name.size() && std::isalpha(uint8_t(name[i]))) ++i;
  uint32_t v = 0;
  for (; i < name.size() && std::isdigit(uint8_t(name[i])); ++i) v = v * 10 + uint32_t(name[i] - '0');
  return uint16_t(v);
}

void SetField(Part& p, const std::string& label, const std::string& value) {
  const ChipField* f = FindChipField(label);
  if (!f) throw BuildError("unknown field \"" + label + "\"");
  // Width 33 marks a text field, stored as a short string; the other widths handled below are 1, 2
  // and 4 bytes.
  if (f->width == 33) {
    p.record.SetShortString(f->offset, 33, value);
    return;
  }
  uint32_t v;
  // A value known by name for this label is taken first; only when there is none must the text be
  // a number.
  int code = ChipCodeOf(label, value);
  if (code >= 0)
    v = uint32_t(code);
  else
    v = Number(value);
  // A one-byte field takes values below 1 << 8 = 256. Four-byte fields are left out because Number
  // already limits them and a shift by 32 would be undefined.
  if (f->width < 4 && v >= (1u << (8 * f->width))) throw BuildError("value too large for \"" + label + "\"");
  if (f->width == 1) p.record.SetU8(f->offset, uint8_t(v));
  if (f->width == 2) p.record.SetU16(f->offset, uint16_t(v));
  if (f->width == 4) p.record.SetU32(f->offset, v);
  // Tells BuildRecord to keep this id instead of deriving one from the part number.
  if (label == "C Device ID") p.deviceIdSet = true;
}

// Gives the shift that moves a value into its mask: 0x30 gives 4. A zero mask would give 32, an
// invalid shift, so AddFuse refuses it first.
unsigned LowestBit(uint32_t mask) {
  unsigned s = 0;
  while (s < 32 && !(mask & (1u << s))) ++s;
  return s;
}

void AddFuse(Part& p, const std::vector<std::string>& w) {
  Need(w, 3);
  const std::string field = plat::UpperCase(w[1]);
  const uint32_t mask = Number(w[2]);
  if (mask == 0 || mask > 0xFFFF) throw BuildError("fuse mask must be 1..0xFFFF");
  // A field given again (a part overriding its template) replaces the
  // earlier entries of that field in the same configuration word, in place.
  size_t at = p.fuses.size();
  for (size_t i = 0; i < p.fuses.size(); ++i)
    if (p.fuses[i].field == field && p.fuses[i].entry.word == p.configWord && field != "RESERVED") {
      // Remembers the first removed position so that the replacements go in there. The i-- makes
      // the loop look again at the entry that moved into the gap; at index 0 it wraps and the
      // loop's ++i brings it back to 0.
      at = std::min(at, i);
      p.fuses.erase(p.fuses.begin() + long(i--));
    }
  // Inserts at the remembered position and moves on by one, so several words of a field keep their
  // order. RESERVED entries are never replaced by a later fuse line, so they add up.
  auto add = [&](const std::string& name, uint32_t value) {
    if (value & ~mask) throw BuildError("value of " + name + " outside its mask");
    p.fuses.insert(p.fuses.begin() + long(at++), {field, name, TFuseEntry{uint16_t(mask), uint16_t(value), 0, p.configWord}});
  };
  if (field == "RESERVED") {
    Need(w, 4);
    // The reserved value is given already in place within the word, unlike the WORD=value pairs,
    // which are shifted.
    add("RESERVED", Number(w[3]));
    return;
  }
  if (w.size() > 3) {
    for (size_t i = 3; i < w.size(); ++i) {
      size_t eq = w[i].find('=');
      if (eq == std::string::npos) throw BuildError("expected WORD=value, got " + w[i]);
      const std::string word = plat::UpperCase(w[i].substr(0, eq));
      const FuseWord* fw = FindFuseWord(word);
      if (!fw || field != fw->field) throw BuildError(word + " is not a fuse word of the field " + field);
      // Values are written relative to the field: with mask 0x30, a value of 2 becomes 0x20. A
      // value of 4 would become 0x40, outside the mask, and add refuses it.
      add(word, Number(w[i].substr(eq + 1)) << LowestBit(mask));
    }
    return;
  }
  // Without pairs the field's known words are used: a nonzero state sets all mask bits, zero
  // clears them. A negative state means the value can't be derived, so the pairs must be written
  // out.
  auto words = FuseWordsOfField(field);
  if (words.empty()) throw BuildError("no fuse words for the field " + field);
  for (const FuseWord* fw : words) {
    if (fw->state < 0) throw BuildError("the field " + field + " needs WORD=value pairs");
    add(fw->word, fw->state ? mask : 0);
  }
}

void ParseFile(const fs::path& file, const fs::path& templates, Part*& current, std::vector<Part>& parts, int depth);

void ParseLine(const std::vector<std::string>& w, const fs::path& templates, Part*& current,
               std::vector<Part>& parts, int depth) {
  const std::string& key = w[0];
  if (key == "part") {
    Need(w, 2);
    parts.push_back(Part{});
    // Taken after push_back, which may move the earlier parts. Lines that follow, also those of
    // other templates, apply to this newest part until the next part line.
    current = &parts.back();
    current->name = plat::UpperCase(w[1]);
    if (current->name.size() > 32) throw BuildError("part name longer than 32 characters");
    current->record.SetName(current->name);
    current->record.SetKind('C');
    return;
  }
  if (!current) throw BuildError("'" + key + "' before any 'part'");
  Part& p = *current;
  if (key == "like") {
    Need(w, 2);
    // Stops templates that include each other in a circle. A .dev file has depth 0 and each
    // template adds one.
    if (depth > 8) throw BuildError("templates nested too deeply");
    // The template's lines act on the current part as if they stood here, so what the part
    // overrides has to come after its like line.
    ParseFile(templates / (w[1] + ".tpl"), templates, current, parts, depth + 1);
  } else if (key == "family") {
    Need(w, 2);
    uint32_t f = Number(w[1]);
    if (f > 7) throw BuildError("family must be 0..7");
    p.record.SetU8(chip::kFamily, uint8_t(f));
  } else if (key == "processor-id") {
    Need(w, 2);
    SetField(p, "MPLAB ID", w[1]);
  } else if (key == "program") {
    Need(w, 2);
    SetField(p, "Program (words)", w[1]);
  } else if (key == "stack") {
    Need(w, 2);
    SetField(p, "Stack", w[1]);
  } else if (key == "config") {
    Need(w, 3);
    uint32_t n = Number(w[1]);
    if (n < 1 || n > 63) throw BuildError("configuration word number must be 1..63");
    p.configWord = uint8_t(n);
    // Only word 1 has its address stored. The family is asked for at this moment, so the family
    // line must come before this one for a 12-bit part to get its editor address.
    if (n == 1) {
      uint32_t address = Number(w[2]);
      p.record.SetU32(chip::kConfigLocation, address);
      if (p.record.FamilyCode() == kFamily12Bit) p.record.SetU16(chip::kEditorConfigLocation, uint16_t(address));
    }
  } else if (key == "fuse") {
    AddFuse(p, w);
  } else if (key == "nofuse") {
    Need(w, 2);
    const std::string field = plat::UpperCase(w[1]);
    std::erase_if(p.fuses, [&](const Fuse& f) { return f.field == field && f.entry.word == p.configWord; });
  } else if (key == "ram") {
    Need(w, 2);
    p.ram.clear();  // a part's list replaces its template's
    for (size_t i = 1; i < w.size(); ++i) {
      // Both ends are included. Without a dash, find gives npos, so substr takes the whole text
      // and the range is a single address.
      size_t dash = w[i].find('-');
      uint32_t lo = Number(w[i].substr(0, dash));
      uint32_t hi = dash == std::string::npos ? lo : Number(w[i].substr(dash + 1));
      if (hi < lo) throw BuildError("empty RAM range " + w[i]);
      p.ram.push_back({lo, hi});
    }
  } else if (key == "sfr") {
    Need(w, 3);
    uint32_t address = Number(w[1]);
    if (address > 0xFFFF) throw BuildError("register address above 0xFFFF");
    Sfr s{plat::UpperCase(w[2]), {}};
    if (s.name.size() > 16) throw BuildError("register name longer than 16 characters: " + s.name);
    // A dash holds the place of a bit without a name, so that the names after it keep their bit
    // positions.
    for (size_t i = 3; i < w.size(); ++i) s.bits.push_back(w[i] == "-" ? "" : plat::UpperCase(w[i]));
    if (s.bits.size() > 16) throw BuildError("more than 16 bits in " + s.name);
    // Replaces a register that a template put at the same address, name and bits together.
    p.sfrs[uint16_t(address)] = s;
  } else if (key == "nosfr") {
    Need(w, 2);
    p.sfrs.erase(uint16_t(Number(w[1])));
  } else if (key == "port") {
    Need(w, 3);
    char letter = plat::ToUpperAscii(w[1][0]);
    if (w[1].size() != 1 || letter < 'A' || letter > 'K' || letter == 'I') throw BuildError("bad port letter " + w[1]);
    uint32_t mask = Number(w[2]);
    if (mask > 0xFFFF) throw BuildError("port mask above 16 bits");
    // The mask is split over two places: 0x1FF stores 0xFF as the low byte and 1 in the high byte
    // of that letter. Port C is at offset 2 of the high bytes.
    p.record.SetPortMask(letter, uint8_t(mask));
    p.record.SetU8(chip::kPortMasksHigh + (letter - 'A'), uint8_t(mask >> 8));
  } else if (key == "interrupts") {
    for (size_t i = 1; i < w.size(); ++i) {
      uint32_t n = Number(w[i]);
      if (n < 1 || n > 255) throw BuildError("interrupt number must be 1..255");
      // Numbers are only added here; those set by a template stay set.
      p.record.SetInterrupt(n, true);
    }
  } else if (key == "erratum") {
    Need(w, 2);
    uint32_t n = Number(w[1]);
    if (n > 127) throw BuildError("erratum number must be 0..127");
    p.record.SetBit(chip::kErrata, n, true);
  } else if (key == "field") {
    Need(w, 3);
    SetField(p, w[1], w[2]);
  } else {
    throw BuildError("unknown keyword '" + key + "'");
  }
}

void ParseFile(const fs::path& file, const fs::path& templates, Part*& current, std::vector<Part>& parts, int depth) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BuildError(file.string() + ": cannot be read");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The file is read in binary, so a line ending of Windows leaves a carriage return that would
    // otherwise stick to the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      auto w = SplitWords(line);
      if (!w.empty()) ParseLine(w, templates, current, parts, depth);
    } catch (const LocatedError&) {
      throw;
    } catch (const BuildError& e) {
      throw LocatedError(file.string() + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

// ---- register groups ----

// "*" matches any run of characters.
bool Matches(std::string_view pattern, std::string_view name) {
  // A star tries each possible length, starting with none. For T*CON and T1CON the T matches, then
  // the star skips 1 and CON matches the rest.
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*')
    for (size_t skip = 0; skip <= name.size(); ++skip)
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
  return !name.empty() && pattern[0] == name[0] && Matches(pattern.substr(1), name.substr(1));
}

// The groups of register-groups.txt: each a category text ("NAME
// description") with the name patterns it takes; the last takes the rest.
struct RegisterGroups {
  std::vector<std::string> categories;
  std::vector<std::vector<std::string>> patterns;

  explicit RegisterGroups(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw BuildError(file.string() + ": cannot be read");
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::vector<std::string> w = SplitWords(line);
      if (w.empty()) continue;
      if (w.size() < 2) throw BuildError(file.string() + ": a group without its description");
      // Categories and patterns grow together, so one index serves both. The group text is cut to
      // 40 characters.
      categories.push_back((w[0] + " " + w[1]).substr(0, 40));
      patterns.emplace_back(w.begin() + 2, w.end());
    }
    if (categories.empty() || categories.size() > kMaxCategories) throw BuildError(file.string() + ": no groups");
  }
  // The group number (from 1) of a register name.
  uint8_t Of(const std::string& name) const {
    // The first group with a matching pattern wins, so special patterns must stand before broader
    // ones. A name that no pattern takes falls into the last group.
    for (size_t g = 0; g < patterns.size(); ++g)
      for (const std::string& p : patterns[g])
        if (Matches(p, name)) return uint8_t(g + 1);
    return uint8_t(categories.size());
  }
};

// ---- building ----

struct Vocabulary {
  // The groups are kept by reference and must outlive this object; Run declares them first.
  explicit Vocabulary(const RegisterGroups& g) : groups(g) { names.categories = groups.categories; }
  const RegisterGroups& groups;
  RegisterNameList names;
  std::map<std::string, uint16_t> nameNumber;
  std::vector<ByteRegister> bytes;
  std::vector<WordRegister> words;
  std::map<std::string, uint16_t> entryNumber;  // key: name and bit names

  uint16_t Name(const std::string& n) {
    // Numbers start at 1, and 0 stands for no name. A known name gets its old number back, so each
    // text is listed once.
    if (n.empty()) return 0;
    auto it = nameNumber.find(n);
    if (it != nameNumber.end()) return it->second;
    names.names.push_back(n);
    if (names.names.size() > kMaxRegisterNames) throw BuildError("too many register and bit names");
    return nameNumber[n] = uint16_t(names.names.size());
  }

  template <typename Entry>
  uint16_t Entry_(std::vector<Entry>& list, const Sfr& s, char kind) {
    Entry e;
    e.name = s.name;
    e.reserved = groups.Of(s.name);
    // The key is made of kind, name and bits, for example bSTATUS,C,DC. Parts with the same
    // register share one definition, while the same name with other bits gets a new one. The kind
    // keeps byte and word numbers apart, as each counts from 1 in its own list.
    std::string key(1, kind);
    key += s.name;
    for (size_t b = 0; b < s.bits.size() && b < e.bitNames.size(); ++b) {
      e.bitNames[b] = Name(s.bits[b]);
      key += "," + s.bits[b];
    }
    Name(s.name);
    auto it = entryNumber.find(key);
    if (it != entryNumber.end()) return it->second;
    list.push_back(e);
    if (list.size() > kMaxRegisterEntries) throw BuildError("too many register definitions");
    return entryNumber[key] = uint16_t(list.size());
  }
};

void BuildRecord(Part& p, Vocabulary& vocab) {
  TChipRecord& r = p.record;
  const bool pic24 = r.FamilyCode() == kFamilyPic24;
  if (!p.deviceIdSet) r.SetU16(chip::kDeviceId, DigitsOfPartNumber(p.name));
  if (r.U8(chip::kPinout) == 0) r.SetU8(chip::kPinout, '?');  // no pinout text
  // Register map: ascending below the direction switch, descending above it,
  // so that runs of neighbouring registers pack as runs.
  std::vector<std::pair<uint16_t, const Sfr*>> sfrs;
  for (const auto& [address, s] : p.sfrs) {
    if (!pic24 && s.bits.size() > 8) throw BuildError(p.name + ": " + s.name + " has more than 8 bits");
    sfrs.push_back({address, &s});
  }
  // The switch lies at 0x900: registers 0x10, 0x03, 0xF80 and 0xF81 come out as 0x03, 0x10, 0xF81,
  // 0xF80.
  std::stable_sort(sfrs.begin(), sfrs.end(), [](const auto& a, const auto& b) {
    const bool ha = a.first > 0x900, hb = b.first > 0x900;
    if (ha != hb) return !ha;
    return ha ? a.first > b.first : a.first < b.first;
  });
  AddressList map;
  for (const auto& [address, s] : sfrs)
    map.push_back({address, pic24 ? vocab.Entry_(vocab.words, *s, 'W') : vocab.Entry_(vocab.bytes, *s, 'b')});
  PackAddressTable(r, map);
  // RAM map: 0 = usable by the compiler.
  const bool pic18 = r.FamilyCode() == kFamilyPic18;
  // A PIC18 map has one byte per 256 addresses, with everything from 0xF00 up in the last one; a
  // range 0x000-0x2FF clears bytes 0 to 2. Other families have one byte per address. All bytes
  // start as 0xFF and the ranges then clear theirs.
  const size_t mapSize = pic18 ? 16 : chip::kRamMapSize;
  for (size_t a = 0; a < mapSize; ++a) r.SetU8(chip::kRamMap + a, 0xFF);
  for (auto [lo, hi] : p.ram) {
    if (!pic18 && hi >= chip::kRamMapSize) throw BuildError(p.name + ": RAM range beyond 0x1FF");
    for (uint32_t a = lo; a <= hi; ++a)
      if (pic18)
        r.SetU8(chip::kRamMap + std::min<uint32_t>(a >> 8, 15), 0);
      else
        r.SetU8(chip::kRamMap + a, 0);
  }
  // A scratch address from the description is kept. Otherwise the lowest RAM address is used, if
  // it fits the one-byte field.
  if (r.U8(chip::kScratchRam) == 0 && !p.ram.empty() && !pic18) {
    uint32_t lowest = p.ram.front().first;
    for (auto [lo, hi] : p.ram) lowest = std::min(lowest, lo);
    if (lowest < 256) r.SetU8(chip::kScratchRam, uint8_t(lowest));
  }
  if (p.fuses.size() > chip::kFuseEntries) throw BuildError(p.name + ": more than 150 fuse entries");
  for (size_t i = 0; i < p.fuses.size(); ++i) {
    TFuseEntry e = p.fuses[i].entry;
    e.nameIndex = AddPoolName(p.fuses[i].name);
    // Fuse entries in the record are numbered from 1.
    r.SetFuse(unsigned(i + 1), e);
  }
}

int Run(const fs::path& descriptions, const fs::path& database, const fs::path& headers) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(descriptions))
    if (e.is_regular_file() && e.path().extension() == ".dev") files.push_back(e.path());
  // Directory order is not defined; sorting makes parts, names and register numbers come out the
  // same on each run.
  std::sort(files.begin(), files.end());
  std::vector<Part> parts;
  parts.reserve(files.size() * 4 + 16);
  for (const auto& f : files) {
    Part* current = nullptr;
    ParseFile(f, descriptions / "templates", current, parts, 0);
  }
  // Part names were put in upper case while parsing, so spellings that differ only in case count
  // as the same part.
  std::map<std::string, bool> seen;
  for (const auto& p : parts)
    if (seen[p.name]) throw BuildError("part " + p.name + " described twice");
    else seen[p.name] = true;

  const fs::path temp = database.string() + ".tmp";
  // Removes what an earlier failed run may have left, so that the build starts without it.
  fs::remove(temp);
  SetDeviceFile(temp.string());
  const RegisterGroups groups(descriptions / "register-groups.txt");
  Vocabulary vocab(groups);
  // Each part must pass through here before the lists are written below, as building is what fills
  // the vocabulary.
  for (auto& p : parts) BuildRecord(p, vocab);
  for (auto& p : parts) AddDeviceRecord(p.record);
  // One name list serves both widths: the 'N' copy is the one the 16-bit
  // definitions' bit names are read against.
  WriteRegisterNames(vocab.names, false);
  WriteRegisterNames(vocab.names, true);
  WriteByteRegisters(vocab.bytes);
  WriteWordRegisters(vocab.words);
  WriteRegisterDefs({}, false);
  fs::rename(temp, database);

  // The temporary name is gone after the rename, so the database is selected under its final name
  // before the pool is loaded for the headers. A header that fails from here on leaves the new
  // database in place.
  SetDeviceFile(database.string());
  LoadNamePool();
  fs::create_directories(headers);
  for (const auto& p : parts) {
    std::string error;
    if (!WriteDeviceHeader(headers.string(), p.record, {vocab.bytes, vocab.words}, error)) throw BuildError(error);
  }
  std::cout << "mkdevices: " << parts.size() << " parts, " << vocab.bytes.size() << " register definitions, "
            << vocab.names.names.size() << " names\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mkdevices <descriptions folder> <database file> <headers folder>\n";
    return 2;
  }
  try {
    return Run(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "mkdevices: " << e.what() << "\n";
    return 1;
  }
}
