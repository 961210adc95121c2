/*
 * Collects verification mismatches and turns them into report text, keeps the breakpoint list, and
 * answers questions about configuration words from a part's fuse table. Mismatches are filed by
 * kind in lists_, and ReportText decodes the configuration ones with chip_, so the chip record has
 * to be set before the report is made. The fuse functions share ScanFuses and so see the same
 * entries in the same order.
 */
#include "icd_results.h"

#include <algorithm>

#include "icd_errors.h"
#include "icd_frame.h"
#include "platform/text.h"

namespace icd {

void TVerificationResults::AddProblem(uint32_t address, uint32_t expected, uint8_t kind, uint32_t read) {
  // The kind is the index into lists_, so anything above 3 is dropped.
  if (kind > 3) return;
  // The record takes the read value before the expected one, the reverse of the parameters.
  lists_[kind].push_back({address, kind, read, expected});
}

void TVerificationResults::ClearProblems() {
  for (uint8_t kind : {3, 0, 1, 2}) lists_[kind].clear();
}

std::string TVerificationResults::FormatProblemLine(const TRecordedProblem& p) {
  static const int kAddressDigits[4] = {4, 8, 4, 8};
  static const int kValueDigits[4] = {2, 2, 4, 2};
  int a = kAddressDigits[p.Kind & 3], v = kValueDigits[p.Kind & 3];
  // The digit counts are minimums, so a larger value prints in full. Kind 2 at 0x12 with 0x3FFF
  // read and 0 expected gives 0012, 3FFF and 0000, each followed by a TAB.
  return Format("%.*X\t%.*X\t%.*X\t", a, p.Address, v, p.ReadValue, v, p.ExpectedValue);
}

namespace {
// A configuration word's description with every blank a TAB.
std::string TabbedDescription(const kx::TChipRecord& chip, unsigned word, uint16_t value) {
  // Trimming removes the blank DescribeConfigWord puts before the first name, which would
  // otherwise become a leading TAB.
  std::string text = plat::Trim(DescribeConfigWord(chip, word, value));
  std::replace(text.begin(), text.end(), ' ', '\t');
  return text;
}
}  // namespace

std::string TVerificationResults::ReportText() const {
  if (std::all_of(std::begin(lists_), std::end(lists_), [](const auto& l) { return l.empty(); })) return "";
  std::vector<std::string> lines;
  for (uint8_t kind : {1, 2}) for (const auto& p : lists_[kind]) lines.push_back(FormatProblemLine(p));
  lines.push_back("");
  for (const auto& p : lists_[0]) lines.push_back(FormatProblemLine(p));
  lines.push_back("");
  const auto& config = lists_[3];
  // Configuration entries are used in pairs, and an odd last one is left out. The word number
  // comes from the position in the list: entries 2 and 3 are word 2, so both bytes of each earlier
  // word must have been added.
  for (size_t i = 0; i + 1 < config.size(); i += 2) {
    const TRecordedProblem &p = config[i], &q = config[i + 1];
    unsigned word = unsigned(i / 2 + 1);
    lines.push_back(FormatProblemLine(p));
    lines.push_back(FormatProblemLine(q));
    // The first entry of a pair carries the word's high byte (the listing
    // reads as the word): the words decoded are those the part holds.
    lines.push_back(TabbedDescription(chip_, word, uint16_t(p.ReadValue * 256 + q.ReadValue)));
    lines.push_back(TabbedDescription(chip_, word, uint16_t(p.ExpectedValue * 256 + q.ExpectedValue)));
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

namespace {
// The last verification's results live as long as the driver's state:
// ShutdownDriver frees them.
std::unique_ptr<TVerificationResults>& Results() {
  static auto* results = new std::unique_ptr<TVerificationResults>;  // never destroyed (see ShutdownDriver)
  return *results;
}
void FreeResults() { Results().reset(); }
}  // namespace

TVerificationResults& VerificationResultsInstance() {
  // Made on first use and again after a shutdown, with the cleanup registered each time. A
  // reference must not be kept past the shutdown, which frees the object.
  if (!Results()) {
    Results() = std::make_unique<TVerificationResults>();
    AtDriverShutdown(FreeResults);
  }
  return *Results();
}

// A second breakpoint at the same address is refused. New entries start in mode 0 with no saved
// code.
bool TBreakPointList::Add(uint32_t address) {
  for (const TBreakPoint& b : items_)
    if (b.Address == address) return false;
  items_.push_back({address, 0, std::string()});
  return true;
}

// The pointer goes straight into the list's storage, so it holds only until the next Add or
// Remove.
TBreakPoint* TBreakPointList::Find(uint32_t address) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const TBreakPoint& b) { return b.Address == address; });
  return it == items_.end() ? nullptr : &*it;
}

bool TBreakPointList::Remove(uint32_t address) {
  TBreakPoint* found = Find(address);
  if (!found) return false;
  items_.erase(items_.begin() + (found - items_.data()));
  return true;
}

namespace {

// Calls `visit` for every fuse entry up to the first without a name.
template <typename F>
void ScanFuses(const kx::TChipRecord& chip, F&& visit) {
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    kx::TFuseEntry e = chip.Fuse(i);
    std::string name = e.nameIndex ? kx::GetPoolName(e.nameIndex) : std::string();
    if (name.empty()) return;
    visit(e, name);
  }
}

unsigned HighestWord(const kx::TChipRecord& chip) {
  // Starting at 1 gives a part without named fuses one configuration word.
  unsigned n = 1;
  ScanFuses(chip, [&](const kx::TFuseEntry& e, const std::string&) { n = std::max<unsigned>(n, e.word); });
  return n;
}

bool FindFuseValue(const kx::TChipRecord& chip, const char* fuse, uint16_t& value, uint16_t* mask = nullptr) {
  // Other families get false, so a caller such as TFPIC16::MaskConfigBits does nothing on 12-bit
  // parts.
  if (chip.FamilyCode() != kx::kFamily14Bit) return false;
  bool found = false;
  ScanFuses(chip, [&](const kx::TFuseEntry& e, const std::string& name) {
    if (name != fuse) return;
    // The scan does not stop at a match, so the last entry of that name wins. Without a match the
    // outputs stay as they were.
    value = uint16_t(e.value & e.mask);
    if (mask) *mask = e.mask;
    found = true;
  });
  return found;
}

}  // namespace

unsigned ConfigWordCount(const kx::TChipRecord& chip) {
  unsigned n = HighestWord(chip);
  // For PIC24 two fuse words make one, rounded up: 7 and 8 both give 4.
  return chip.FamilyCode() == kx::kFamilyPic24 ? (n + n % 2) / 2 : n;
}

std::string ConfigUsedBitsImage(const kx::TChipRecord& chip) {
  std::string image(2 * HighestWord(chip), '\0');
  ScanFuses(chip, [&](const kx::TFuseEntry& e, const std::string& name) {
    // Words count from 1, so word 0 would index before the image.
    if (name != "RESERVED" || e.word == 0) return;
    image[2 * e.word - 2] = char(uint8_t(image[2 * e.word - 2]) | (e.mask & 0xFF));
    image[2 * e.word - 1] = char(uint8_t(image[2 * e.word - 1]) | (e.mask >> 8));
  });
  // Up to here the image has ones for reserved bits; inverting leaves ones for the usable bits. A
  // mask of 0x0600 in word 1 ends as FF F9.
  for (char& c : image) c = char(~c);
  return image;
}

std::string DescribeConfigWord(const kx::TChipRecord& chip, unsigned word, uint16_t value) {
  std::string text;
  ScanFuses(chip, [&](const kx::TFuseEntry& e, const std::string& name) {
    // An entry with an empty mask and value 0 would match any word, hence the test.
    if (e.word == word && e.mask != 0 && (value & e.mask) == e.value) text += " " + name;
  });
  return text;
}

bool FindReservedFuseValue(const kx::TChipRecord& chip, uint16_t& value) {
  return FindFuseValue(chip, "RESERVED", value);
}

bool FindReservedFuseBits(const kx::TChipRecord& chip, uint16_t& mask, uint16_t& value) {
  return FindFuseValue(chip, "RESERVED", value, &mask);
}

bool FindNoDebugFuseValue(const kx::TChipRecord& chip, uint16_t& value) {
  return FindFuseValue(chip, "NODEBUG", value);
}

}  // namespace icd
