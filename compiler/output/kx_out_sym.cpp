/*
 * Writes symbol listings as text. The full one goes through RAM by address, then adds ROM, label,
 * memory space, project and settings blocks; the unit one gives only the names of scope 0
 * variables before its project and settings blocks. For RAM, SortSymbolsByAddress orders the
 * entries by a key counted in bits, and RamLines::Write walks the byte addresses once, taking
 * symbols off the front of that order. The sort also stores its order in the shared extra records,
 * so writing the full file changes state outside the output. Both writers report never-used
 * variables only after Finish succeeds.
 */
#include "output/kx_out_sym.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <vector>

#include "backend/kx_prc.h"
#include "backend/kx_prc_alloc.h"
#include "backend/kx_prc_emit.h"
#include "backend/kx_prc_images.h"
#include "base/kx_base_state.h"
#include "frontend/kx_builtin_library.h"
#include "frontend/kx_chips.h"
#include "frontend/kx_chips_device.h"
#include "frontend/kx_ids.h"
#include "frontend/kx_ids_space.h"
#include "frontend/kx_read.h"
#include "frontend/kx_read_diag.h"
#include "frontend/kx_read_files.h"
#include "frontend/kx_read_image_export.h"
#include "frontend/kx_read_macros.h"
#include "frontend/kx_read_tokens.h"
#include "ins/kx_ins.h"
#include "platform/paths.h"

namespace lusk {

namespace {

// Byte addresses 0 to 0x7FF get a normal pass of the RAM walk; the pass at this value is an extra
// one for symbols located at 0x800, whose address is shown blank. The temporaries have no bucket
// for it.
constexpr uint32_t kFinalPass = 2048;

bool Has(uint16_t e, SymbolAttribute a) { return (ENTRY(e).attributes & Attr(a)) != 0; }

// The key counts bits, because a one-bit symbol's location is already a bit address while other
// locations are byte addresses. A byte at 0x20 gets 0x100 and bit 3 of that byte gets 0x103, so
// both fall under address 0x20 when divided by 8. Entries other than variables that carry
// kAttrRefi get 0xFFFF, which divides to 8191 and is never reached by the RAM walk.
uint32_t MapKey(uint16_t e) {
  if (ENTRY(e).kind != kKindVar && Has(e, kAttrRefi)) return 0xFFFF;
  bool single_bit = false;
  const uint32_t location = SYMBOL_LOCATION(e, single_bit);
  return SYMBOL_BITS(e) == 1 ? location : location * 8;
}

uint32_t ByteAddress(uint16_t e) {
  bool single_bit = false;
  const uint32_t location = SYMBOL_LOCATION(e, single_bit);
  return SYMBOL_BITS(e) == 1 ? location / 8 : location;
}

// Entries 33.. in address order (equal keys by entry number); the sort
// slots of the extra records hold the same order.
std::vector<uint16_t> SortSymbolsByAddress() {
  std::vector<std::pair<uint32_t, uint16_t>> keyed;  // (key, entry): equal keys stay in entry order
  for (uint32_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e) keyed.emplace_back(MapKey(uint16_t(e)), uint16_t(e));
  std::sort(keyed.begin(), keyed.end());
  std::vector<uint16_t> order;
  order.reserve(keyed.size());
  for (const auto& [key, e] : keyed) order.push_back(e);
  // The record at kFirstEntry + p receives the entry ranked p, so a sort_slot does not describe
  // the entry whose record holds it.
  for (size_t p = 0; p < order.size(); ++p) EXTRA(uint32_t(kFirstEntry + p)).sort_slot = order[p];
  return order;
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Writes the RAM lines: scratch bytes, variables and the functions'
// temporaries, by address.
class RamLines {
 public:
  RamLines(OutputTextFile& file, bool map_format) : file_(file), map_(map_format) {}

  void Write() {
    const std::vector<uint16_t> order = SortSymbolsByAddress();
    if (!map_) CollectTemporaries();
    const uint32_t scratch_start = SCRATCH_START(), scratch_end = scratch_start + SCRATCH_SIZE();
    size_t r = 0;
    // One pass per byte address, with r moving only forward. This relies on the order being sorted
    // by the same MapKey; a symbol out of order would block those behind it.
    for (uint32_t a = 0; a <= kFinalPass; ++a) {
      if (a < kFinalPass && !map_ && a >= scratch_start && a < scratch_end)
        file_.Line(HEX3(a) + "     @SCRATCH");
      unnamed_counter_ = 1;
      while (r < order.size() && MapKey(order[r]) / 8 == a) VariableLine(order[r++], a);
      // The buckets exist only after CollectTemporaries, which map format skips, and there are
      // kFinalPass of them. Both conditions keep the index inside the vector.
      if (!map_ && a < kFinalPass) TemporaryLines(a);
    }
  }
  bool AnyWithoutRoom() const { return na_; }

 private:
  void VariableLine(uint16_t e, uint32_t a) {
    const IDS_ENTRY& entry = ENTRY(e);
    if (Has(e, kAttrTypeM)) return;
    if (entry.kind != kKindVar && entry.kind != kKindPara) return;
    const std::string name = SYMBOL_NAME_TEXT(e);
    // Names starting with "@" are left out of the extra pass but listed at normal addresses.
    if (ByteAddress(e) != a || (name.starts_with("@") && a >= kFinalPass)) return;
    if (entry.kind == kKindPara && Has(e, kAttrRefi)) return;
    std::string full;
    if (name.empty()) {
      // A parameter without a name is shown by its owner and a number, as in "f.P1", "f.P2". The
      // count starts again at each address and after each named symbol.
      full = IdName(PARAMETER_OWNER_NAME_ID(e) & 0x7FFF) + ".P" + std::to_string(unnamed_counter_++);
    } else {
      full = SCOPE_PREFIX(entry.scope) + name;
      unnamed_counter_ = 1;
    }
    std::string address = a == kFinalPass ? std::string("  ") : HEX3(a);
    bool single_bit = false;
    const uint32_t location = SYMBOL_LOCATION(e, single_bit);
    if (!map_ && SYMBOL_BITS(e) == 1) address += "." + std::to_string(location & 7);
    // The range is inclusive: two bytes at 0x20 end at 0x21. A one-bit symbol gets its bit number
    // instead, so bit address 0x103 shows ".3".
    if (!map_ && SYMBOL_BITS(e) > 8) address += "-" + HEX3(uint16_t(location) + SYMBOL_BYTES(e) - 1);
    // This replaces the whole address text, range included, and makes WRITE_SYMBOL_FILE add the
    // line that explains "na".
    if (Has(e, kAttrNoRoom)) {
      address = " na";
      na_ = true;
    }
    if (map_) return file_.Line(Padded(full, 60) + " DATA   00" + address);
    // Drops a line equal to the one printed just before it. Map format has returned by now, so it
    // keeps such repeats.
    if (address == last_address_ && full == last_name_) return;
    last_address_ = address;
    last_name_ = full;
    file_.Line(Padded(address, 8) + full);
  }

  // The temporaries at each address, function by function: a function's
  // temporary k at address a is the last of its temporaries there.
  void CollectTemporaries() {
    uint16_t symbol = 0, temps = 0;
    std::array<uint16_t, 64> addresses{};
    uint32_t calls = 0;
    temporaries_.assign(kFinalPass, {});
    // Functions are numbered from 1 until the lookup fails. Those without temporaries or without
    // calls add nothing, and at most 64 temporaries are read, the size of the address array.
    for (uint32_t n = 1; GET_FUNCTION_SCRATCH(n, symbol, addresses, temps, calls); ++n) {
      if (temps == 0 || calls == 0) continue;
      // Later temporaries overwrite earlier ones at the same address: with addresses 0x21, 0x22,
      // 0x21 the map holds 3 for 0x21 and 2 for 0x22, giving one line per function and address.
      std::map<uint16_t, int> last;
      for (int t = 1; t <= std::min<int>(temps, 64); ++t) last[addresses[size_t(t - 1)]] = t;
      for (const auto& [a, k] : last)
        if (a < kFinalPass) temporaries_[a].push_back({symbol, k});
    }
  }

  void TemporaryLines(uint32_t a) {
    for (const auto& [symbol, k] : temporaries_[a])
      file_.Line((a == 0 ? std::string(" na") : HEX3(a)) + "     " + SYMBOL_NAME_TEXT(symbol) + ".@SCRATCH" +
                 std::to_string(k));
  }

  OutputTextFile& file_;
  bool map_;
  bool na_ = false;
  int unnamed_counter_ = 1;
  std::string last_address_, last_name_;
  std::vector<std::vector<std::pair<uint16_t, int>>> temporaries_;  // by address: function symbol, temporary
};

void GotoLabels(OutputTextFile& file, bool map_format) {
  for (uint32_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e) {
    if (ENTRY(e).kind != kKindLabe) continue;
    const std::string address = HEX4(LABEL_PROGRAM_ADDRESS(ENTRY(e).location).address);
    const std::string name = SYMBOL_NAME_TEXT(uint16_t(e));
    file.Line(map_format ? Padded(name, 60) + " ADDR   " + address : address + "  " + name);
  }
}

void SpaceVariables(OutputTextFile& file, uint16_t space, const ADDRESSMOD_RANGE* range) {
  for (uint32_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e) {
    if (ENTRY(e).kind != kKindVar || EXTRA(e).address_space != space) continue;
    bool single_bit = false;
    const uint32_t start = SYMBOL_LOCATION(e, single_bit);
    // Only the start is tested, against a half-open range, so a variable that starts inside and
    // runs past the end is still listed. A null range accepts the whole space.
    if (range && (start < range->start || start >= range->start + range->size)) continue;
    // Bits are rounded up to whole bytes: 12 bits take 2 bytes, so the end is start + 1.
    const uint32_t end = start + (SYMBOL_BITS(e) + 7) / 8 - 1;
    const size_t digits = range ? 4 : 6;
    file.Line(" " + HEX_DIGITS(start, digits) + "-" + HEX_DIGITS(end, digits) + "  " + SYMBOL_NAME_TEXT(uint16_t(e)));
  }
}

void UserMemorySpaces(OutputTextFile& file) {
  ADDRESSMOD_RECORD record;
  std::vector<uint16_t> without_range;
  for (uint16_t n = 1; GET_ADDRESSMOD_RECORD(n, record); ++n) {
    // A space with neither a read nor a write function is not shown. Spaces without ranges are
    // kept back and written after all the ranged ones.
    if (record.read_function == 0 && record.write_function == 0) continue;
    if (record.range_count == 0) without_range.push_back(n);
    for (uint8_t k = 0; k < record.range_count && k < record.ranges.size(); ++k) {
      const ADDRESSMOD_RANGE& range = record.ranges[k];
      file.Line();
      file.Line("User Memory space: " + IdName(record.name & 0x7FFF) + ", Range: " + HEX4(range.start) + " to " +
                HEX4(range.start + range.size - 1));
      SpaceVariables(file, n, &range);
    }
  }
  file.Line();
  for (uint16_t n : without_range) {
    file.Line();
    file.Line("User Memory space: ");
    SpaceVariables(file, n, nullptr);
  }
}

// Blocks 8 to 10: the project folder, its source files and linked units.
void ProjectBlocks(OutputTextFile& file) {
  file.Line();
  file.Line("Project Directory:");
  file.Line("    " + ProjectDirectory());
  file.Line();
  file.Line("Project Files:");
  for (const SourceFile& f : SOURCE_FILES()) {
    // Names the table holds relative are relative to the project folder.
    const std::string shown = f.name.starts_with("/") ? plat::RelativePath(f.name, ProjectDirectory()) : f.name;
    file.Line("    " + shown + (f.from_unit ? " (link)" : ""));
  }
  file.Text(UNITS_BLOCK_TEXT());
}

std::string SignednessText(uint8_t code) {
  if (code == 31) return "SIGNED";
  if (code == 30) return "UNSIGNED";
  return "?";
}

void NeverUsedWarnings() {
  for (uint32_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e) {
    const std::string name = SYMBOL_NAME_TEXT(uint16_t(e));
    if (ENTRY(e).kind != kKindVar || DECLARATION_POSITION(e).running_line != 0) continue;
    if (Has(uint16_t(e), kAttrAll) || Has(uint16_t(e), kAttrAl) || name.empty() || name[0] == '@') continue;
    // The position and the name are set before the report, which is told to use the saved
    // position.
    POINT_ERROR_AT_SYMBOL(uint16_t(e));
    SET_ERROR_DETAIL(name);
    REPORT_DIAGNOSTIC(kVariableNeverUsed, kPosSaved);
  }
}

}  // namespace

std::string SCOPE_PREFIX(uint16_t scope) {
  if (scope < 1 || scope > SYMBOL_COUNT()) return {};
  return SYMBOL_NAME_TEXT(scope) + ".";
}

uint8_t TYPE_SIZE_BITS(uint8_t token_code) {
  // The top bit of the code is ignored, so 0x8D counts as 13 and gives 16 bits. Codes not listed
  // give 0.
  switch (token_code & 0x7F) {
    case 12:
    case 16: return 8;
    case 13:
    case 17: return 16;
    case 14:
    case 15: return 1;
    case 21:
    case 24: return 32;
    case 19:
    case 25: return 48;
    case 20:
    case 26: return 64;
    default: return 0;
  }
}

void WRITE_COMPILER_SETTINGS(OutputTextFile& file) {
  std::string types;
  TYPE_SETTINGS_TEXT(types);
  // Reads a type code by its place in the settings text. Places 2 to 7 are used below, with the
  // signedness code at 5, so the text must hold at least eight characters.
  auto bits = [&](size_t at) { return std::to_string(TYPE_SIZE_BITS(uint8_t(types[at]))); };
  file.Line();
  file.Line("Compiler Settings:");
  file.Line("    Processor:      " + DEVICE_NAME());
  file.Line("    Pointer Size:   " + std::to_string(DEVICE_SETTINGS().pointer_bits));
  if (DEVICE_ADC_CHANNELS() != 0)
    file.Line("    ADC Range:      0-" + std::to_string((uint32_t(1) << ADC_RESOLUTION()) - 1));
  file.Line("    Opt Level:      " + std::to_string(EMISSION().optLevel));
  file.Line("    Short,Int,Long: " + SignednessText(uint8_t(types[5])) + ": " + bits(2) + "," + bits(3) + "," +
            bits(4));
  file.Line("    Float,Double:   " + bits(6) + "," + bits(7));
  if (CaseSensitive()) file.Line("    Case Sensitive: Yes");
  if (ICD_MODE()) file.Line("    ICD Provisions: Yes");
  if (DEVICE_SETTINGS().enhanced_core) file.Line("    Enhanced 16:    Yes");
  if (CURRENT_BUILD_RECORD().kind != 0) file.Line("    Output file:    Relocatable");
  const char mode = COMPATIBILITY_MODE();
  // Mode '4' prints no line. 'A' prints ANSI, and other modes print their character after VIX.
  if (mode != '4')
    file.Line(std::string("    Compile Mode:   ") + (mode == 'A' ? "    ANSI" : std::string("    VIX") + mode));
  const std::string& defines = CommandLineDefines();
  if (defines.empty()) return;
  file.Line("    Predefined symbols:");
  // The symbols are separated by newlines. The last one may lack its newline, and a trailing
  // newline adds no empty line, because the loop stops once start reaches the size.
  for (size_t start = 0; start < defines.size();) {
    size_t end = defines.find('\n', start);
    if (end == std::string::npos) end = defines.size();
    file.Line("       " + defines.substr(start, end - start));
    start = end + 1;
  }
}

void WRITE_SYMBOL_FILE(const std::string& path, bool map_format) {
  OutputTextFile file(path, "Symbols");
  if (!file.IsOpen()) return;
  RamLines ram(file, map_format);
  ram.Write();
  if (ram.AnyWithoutRoom()) {
    file.Line();
    file.Line("*** na indicates variables that would not fit into memory");
  }
  file.Text(ROM_ALLOCATION_TEXT(map_format));
  GotoLabels(file, map_format);
  UserMemorySpaces(file);
  ProjectBlocks(file);
  WRITE_COMPILER_SETTINGS(file);
  // The schedule is written to a stream, so it is collected here first and then passed on line by
  // line through the output file.
  std::ostringstream schedule;
  Builtins().WRITE_TASK_SCHEDULE(schedule);
  std::istringstream lines(schedule.str());
  for (std::string line; std::getline(lines, line);) file.Line(line);
  if (file.Finish()) NeverUsedWarnings();
}

void WRITE_UNIT_SYMBOL_FILE(const std::string& path) {
  OutputTextFile file(path, "Symbols");
  if (!file.IsOpen()) return;
  for (uint32_t e = kFirstEntry; e <= SYMBOL_COUNT(); ++e)
    if (ENTRY(e).kind == kKindVar && ENTRY(e).scope == 0) file.Line(SYMBOL_NAME_TEXT(uint16_t(e)));
  file.Line();
  ProjectBlocks(file);
  WRITE_COMPILER_SETTINGS(file);
  if (file.Finish()) NeverUsedWarnings();
}

}  // namespace lusk
