/*
 * Runs a search over the device database: parts that meet a table of criteria become rows of text,
 * which can be sorted and acted on. SetCriterion checks and stores a value, then calls RunSearch,
 * which walks the devices, lets Passes judge each one and sorts the rows that result. The text in
 * total_ doubles as the search state: a leading digit means a finished result, a leading capital S
 * a search under way. The data sheet and edit actions go from selectedRow to the record name in
 * the row's last entry, because the displayed name may have lost a letter.
 */
#include "mvselect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kx_dirs.h"
#include "mvpart.h"
#include "platform/datetime.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "teskhelp.h"

namespace mv {

namespace {

// Criteria in panel order.
enum : size_t {
  // These values index criteria_, so their order must match the list in the SelectionTool
  // constructor. An entry inserted in just one of the two places makes the tests after it read the
  // wrong criterion.
  kMinRam, kMinRom, kPins, kDataEe, kFlash, kIcd, kExtMemory, kUart, kAdc, kUsb, kCan, kLcd, kComparator, kPwm,
  kTypeJ, kHasFuse, k12Bit, k14Bit, k16Bit, k24Bit, kDsPic, kOldRevs, kObsolete, kChangedAfter, kCriteria
};

const std::vector<std::string> kYesNo = {"Don't Care", "No", "Yes"};  // "Don't care" at first

bool Any(const kx::TChipRecord& p, size_t offset) { return p.U8(offset) != 0; }

bool BeginsWithDigit(const std::string& s) { return !s.empty() && std::isdigit(uint8_t(s[0])); }

// Text that is no number counts as 0, so an empty "Min RAM" sets no lower bound.
long long Number(const std::string& s) {
  long long v = 0;
  return plat::ParseInteger(plat::Trim(s), v) ? v : 0;
}

// Works byte by byte on unsigned values, so a character of several bytes becomes several escapes
// and none turns negative in isalnum. A blank becomes "%20".
std::string PercentEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

// The map marks usable RAM with 0, so zero entries are what is counted. For kFamilyPic18 an entry
// stands for a bank of 256: six zeros among the first 16 give 1536. In the default case each zero
// entry counts as one, and kFamilyPic24 takes a stored value without using the map.
unsigned RamSize(const kx::TChipRecord& part) {
  switch (part.FamilyCode()) {
    case kx::kFamilyPic24: return part.U16(kx::chip::kLastUserRam);
    case kx::kFamilyPic18: {
      unsigned banks = 0;
      for (size_t b = 0; b < 16; ++b) banks += part.U8(kx::chip::kRamMap + b) == 0;
      return 256 * banks;
    }
    default: {
      unsigned bytes = 0;
      for (size_t a = 0; a < kx::chip::kRamMapSize; ++a) bytes += part.U8(kx::chip::kRamMap + a) == 0;
      return bytes;
    }
  }
}

// Adds up the set bits of the 11 bytes 141 to 151, one bit per pin: 0xFF and 0x0F with the rest 0
// give 12.
unsigned PinCount(const kx::TChipRecord& part) {
  unsigned pins = 0;
  for (size_t o = 141; o <= 151; ++o) pins += unsigned(__builtin_popcount(part.U8(o)));
  return pins;
}

// For kFamilyPic24 the count starts at 1 and each nonzero byte adds a pair, so two of them give 5.
// For other families each nonzero byte adds one, from 0 to 5.
std::string TimerCount(const kx::TChipRecord& part) {
  unsigned timers = 0;
  if (part.FamilyCode() == kx::kFamilyPic24) {
    timers = 1;
    for (size_t o = 1638; o <= 1641; ++o) timers += Any(part, o) ? 2 : 0;
  } else {
    for (size_t o = 1181; o <= 1185; ++o) timers += Any(part, o);
  }
  return std::to_string(timers);
}

// The result grid shows this count of four fields, while the "UART" criterion in Passes looks at
// the first two alone.
unsigned UartCount(const kx::TChipRecord& part) {
  unsigned n = 0;
  for (size_t o : {1160, 1162, 1234, 1236}) n += Any(part, o);
  return n;
}

std::string FeatureSummary(const kx::TChipRecord& part) {
  std::string s;
  const unsigned uarts = UartCount(part);
  if (uarts == 1) s += "UART, ";
  if (uarts >= 2) s += "UART(" + std::to_string(uarts) + "), ";
  if (const unsigned adc = part.U8(kx::chip::kAdcChannels)) s += "ADC(" + std::to_string(adc) + "), ";
  if (Any(part, 1180)) s += "USB, ";
  if (Any(part, kx::chip::kComparator)) s += "COMP, ";
  if (Any(part, 1195)) s += "CAN, ";
  if (const unsigned ccp = part.U8(1211)) s += "CCP(" + std::to_string(ccp) + "), ";
  if (Any(part, 1175)) s += "LCD, ";
  if (Any(part, 1179)) s += "MOTOR, ";
  // Each feature ends in ", ", so the last separator is cut here. The size test keeps the unsigned
  // subtraction from wrapping when a part has no features.
  if (s.size() >= 2) s.resize(s.size() - 2);
  return s;
}

// Both bounds belong to the range, so 256 passes "1-256" as well as "256-1023". A choice without a
// dash matches nothing.
bool InRangeChoice(long long value, const std::string& choice) {
  if (choice.rfind("Do", 0) == 0) return true;
  const size_t dash = choice.find('-');
  if (dash == std::string::npos) return false;
  return Number(choice.substr(0, dash)) <= value && value <= Number(choice.substr(dash + 1, 9));
}

// The first letter decides: O is 1, T is 2, anything else, such as "None" or an empty choice, is
// 0. The count must match exactly, so 2 does not pass "One".
bool CountChoice(unsigned count, const std::string& choice) {
  if (choice.rfind("Do", 0) == 0) return true;
  const unsigned wanted = choice.empty() ? 0 : choice[0] == 'O' ? 1 : choice[0] == 'T' ? 2 : 0;
  return count == wanted;
}

// The flag is compared with exactly 0 or 1, and Any() brings a byte to that form. An empty choice
// counts as "No".
bool YesNoChoice(long long flag, const std::string& choice) {
  if (choice.rfind("Do", 0) == 0) return true;
  return flag == (!choice.empty() && choice[0] == 'Y' ? 1 : 0);
}

bool ParseSearchDate(const std::string& text, double& date) {
  const std::string t = plat::Trim(text);
  int year = 0, month = 0, day = 0;
  char monthName[4] = {}, tail = 0;
  // The %c catches trailing text by raising the result to 4, and the length test demands full
  // widths: "2024-3-5" scans as three numbers but is refused for its 8 characters.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3 && t.size() == 10) {
  } else if (std::sscanf(t.c_str(), "%2d-%3[A-Za-z]-%2d%c", &day, monthName, &year, &tail) == 3 && t.size() == 9) {
    // Clears what the first scan may have left, so an unknown month name stays 0 and fails the
    // range test below.
    month = 0;
    for (int m = 1; m <= 12; ++m)
      if (plat::EqualsIgnoreCase(monthName, plat::MonthShortName(m))) month = m;
    // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950.
    year += year < 50 ? 2000 : 1900;
  } else {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  plat::CivilTime c{};
  c.year = year;
  c.month = month;
  c.day = day;
  // The output is written before the last check, so callers may use `date` only when the result is
  // true.
  date = plat::EncodeDateTime(c);
  const plat::CivilTime back = plat::DecodeDateTime(date);
  return back.day == day && back.month == month;  // 31-Feb is no date
}

SelectionTool::SelectionTool() {
  using K = CriterionKind;
  // With these values a first search takes the 12, 14 and 16 Bit families, leaves out 24 Bit and
  // dsPIC, drops obsolete parts and merges names that differ in a final letter.
  criteria_ = {
      {"Min RAM", K::Integer, "0", {}},
      {"Min ROM", K::Integer, "0", {}},
      {"I/O Pins", K::Choice, "Don't care", {"Don't care", "1-8", "9-15", "16-23", "24-29", "30-47", "48-65", "66-99"}},
      {"Data EEPROM", K::Choice, "Don't care", {"Don't care", "1-256", "256-1023", "1024-4096"}},
      {"Flash", K::Choice, "Don't care", kYesNo},
      {"ICD Debug", K::Choice, "Don't care", kYesNo},
      {"Ext memory", K::Choice, "Don't care", kYesNo},
      {"UART", K::Choice, "Don't care", {"Don't Care", "None", "One", "Two"}},
      {"A/D", K::Choice, "Don't care", {"Don't Care", "1-4", "5-7", "8-12", "13-16", "17-99"}},
      {"USB", K::Choice, "Don't care", kYesNo},
      {"CAN", K::Choice, "Don't care", kYesNo},
      {"LCD", K::Choice, "Don't care", kYesNo},
      {"Comparator", K::Choice, "Don't care", kYesNo},
      {"Pwr PWM", K::Choice, "Don't care", kYesNo},
      {"Type J chip", K::Choice, "Don't care", {"Don't Care", "Yes", "No"}},
      {"Has Fuse", K::Text, "", {}},
      {"12 Bit", K::Boolean, "True", {}},
      {"14 Bit", K::Boolean, "True", {}},
      {"16 Bit", K::Boolean, "True", {}},
      {"24 Bit", K::Boolean, "False", {}},
      {"dsPIC", K::Boolean, "False", {}},
      {"Old Rev's", K::Boolean, "False", {}},
      {"Obsolete", K::Choice, "No", {"Don't care", "No"}},
      {"Changed after", K::Date, "", {}},
  };
}

// Checks come before the store, so a refused value leaves the criterion and the rows as they were.
// An index out of range returns false without setting `error`. Text and dates are stored
// unchecked: RunSearch reports a bad date, and the result here is still true.
bool SelectionTool::SetCriterion(size_t index, const std::string& value, std::string& error) {
  if (index >= criteria_.size()) return false;
  Criterion& c = criteria_[index];
  long long number = 0;
  switch (c.kind) {
    case CriterionKind::Integer:
      if (!plat::ParseInteger(plat::Trim(value), number)) {
        error = "\"" + c.caption + "\" takes a whole number";
        return false;
      }
      break;
    case CriterionKind::Choice: {
      // Compared ignoring case: the initial "Don't care" is the lists' "Don't Care".
      const bool listed = std::any_of(c.choices.begin(), c.choices.end(),
                                      [&value](const std::string& choice) { return plat::EqualsIgnoreCase(choice, value); });
      if (!listed) {
        error = "\"" + value + "\" is not a choice of \"" + c.caption + "\"";
        return false;
      }
      break;
    }
    case CriterionKind::Boolean:
      // The spelling must be exact, because Passes compares the stored text with "True" and
      // "False".
      if (value != "True" && value != "False") {
        error = "\"" + c.caption + "\" is True or False";
        return false;
      }
      break;
    default: break;
  }
  c.value = value;
  RunSearch();
  return true;
}

// A search that ended early puts total_ back to "total", which has no leading digit, so the next
// showing tries again.
void SelectionTool::ShowFirstTime() {
  if (!BeginsWithDigit(total_)) RunSearch();
}

std::vector<std::string> SelectionTool::Headings() {
  return {"Device", "ROM", "RAM", "Data EE", "I/O", "Timers", "Features"};
}

// `name` is both input and output: it may come back without its final letter, and RunSearch passes
// it on to the result row. The tests for F and J run on the full name, so they must stay ahead of
// that cut.
bool SelectionTool::Passes(const kx::TChipRecord& part, std::string& name) {
  const auto& v = [this](size_t k) -> const std::string& { return criteria_[k].value; };
  const auto on = [&](size_t k) { return v(k) == "True"; };
  const uint8_t family = part.FamilyCode();
  const bool dsp = part.U8(kx::chip::kDspUnit) != 0;
  const bool familyWanted = (on(k12Bit) && family == kx::kFamily12Bit) || (on(k14Bit) && family == kx::kFamily14Bit) ||
                            (on(k16Bit) && family == kx::kFamilyPic18) ||
                            (on(k24Bit) && family == kx::kFamilyPic24 && !dsp) ||
                            (on(kDsPic) && family == kx::kFamilyPic24 && dsp);
  const long long minRom = Number(v(kMinRom));
  bool pass = RamSize(part) >= Number(v(kMinRam)) && (minRom < 0 || part.ProgramWords() >= minRom) &&
              InRangeChoice(PinCount(part), v(kPins)) &&
              InRangeChoice(part.U16(kx::chip::kDataEeSize16) * 16LL, v(kDataEe)) &&
              YesNoChoice(name.find('F') != std::string::npos, v(kFlash)) &&
              YesNoChoice(Any(part, kx::chip::kIcdId), v(kIcd)) &&
              YesNoChoice(part.U8(kx::chip::kExternalMem), v(kExtMemory)) &&
              CountChoice(unsigned(Any(part, 1160)) + Any(part, 1162), v(kUart)) &&
              InRangeChoice(part.U8(kx::chip::kAdcChannels), v(kAdc)) &&
              YesNoChoice(part.U8(1180), v(kUsb)) && YesNoChoice(Any(part, 1195), v(kCan)) &&
              YesNoChoice(Any(part, 1175), v(kLcd)) && YesNoChoice(Any(part, kx::chip::kComparator), v(kComparator)) &&
              YesNoChoice(part.U8(1179), v(kPwm)) &&
              YesNoChoice(name.find('J') != std::string::npos, v(kTypeJ));
  if (pass && !v(kHasFuse).empty()) {
    // Looked up once per search, at the first part that passes the tests above, then kept in
    // fuseIndex_. The walk starts at 1 and ends at the name or at the first empty pool entry, so
    // an unknown name leaves the index just past the last one.
    if (fuseIndex_ < 0) {
      const std::string wanted = plat::UpperCase(v(kHasFuse));
      fuseIndex_ = 1;
      for (std::string pooled; !(pooled = kx::GetPoolName(uint16_t(fuseIndex_))).empty() && pooled != wanted;)
        ++fuseIndex_;
    }
    bool has = false;
    for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) has |= kx::GetFuseNameIndex(part, i) == fuseIndex_;
    pass = has;
  }
  if (v(kOldRevs) == "False") {
    // With "16F877A" already listed as "16F877", a later "16F877" is dropped, so the first
    // accepted one wins. Since rows_ holds accepted parts alone, a rejected revision does not
    // block the next.
    if (!name.empty() && name.back() >= 'A' && name.back() <= 'Z') name.pop_back();
    for (const Row& row : rows_) pass = pass && row[0] != name;
  }
  if (v(kObsolete) == "No" && part.U8(kx::chip::kObsolete) != 0) pass = false;
  return pass && familyWanted;
}

// The order must match Headings() and the numeric columns 1 to 5 in SortBy. The eighth entry is
// the unshortened record name, by which the part is found again.
void SelectionTool::AddResultRow(const kx::TChipRecord& part, const std::string& name) {
  rows_.push_back({name, std::to_string(part.ProgramWords()), std::to_string(RamSize(part)),
                   std::to_string(part.U16(kx::chip::kDataEeSize16) * 16u), std::to_string(PinCount(part)),
                   TimerCount(part), FeatureSummary(part), part.Name()});
}

void SelectionTool::RunSearch() {
  // A call made while total_ reads "Searching" returns here and leaves the rows alone. The initial
  // "total" has a small t and gets through.
  if (BeginsWithDigit(total_)) total_ = "Searching";
  else if (!total_.empty() && total_[0] == 'S') return;
  total_ = "Searching";
  rows_.clear();
  selectedRow = -1;
  // Forgets the index of the previous search, as the "Has Fuse" text may have changed.
  fuseIndex_ = -1;
  // Whatever ends the search, the "Searching" mark goes with it.
  struct Reset {
    std::string& total;
    ~Reset() {
      if (total == "Searching") total = "total";
    }
  } reset{total_};
  double after = 0;
  const std::string& changed = criteria_[kChangedAfter].value;
  if (!plat::Trim(changed).empty() && !ParseSearchDate(changed, after)) {
    ShowEditorMessage("'" + changed + "' is not a valid date");
    return;
  }
  try {
    if (!database_.empty()) kx::SetDeviceFile(database_);
    kx::ForEachDevice(
        [&](const kx::TChipRecord& part) {
          std::string name = part.Name();
          // A blank date lets every part through. Otherwise the change must be strictly later than
          // the date.
          const bool later = plat::Trim(changed).empty() || part.ChangeTime() > after;
          if (Passes(part, name) && later) AddResultRow(part, name);
          return true;
        },
        kx::kAllFamilies);
  } catch (const std::exception& e) {
    // Rows found before the failure stay in the list, unsorted, while total_ returns to "total".
    ShowEditorMessage(e.what());
    return;
  }
  SortBy(sortColumn_, sortAscending_);
  // The leading digit marks the search as finished, even for "0 Selected", and keeps Reset from
  // changing the text.
  total_ = std::to_string(rows_.size()) + " Selected";
}

void SelectionTool::SortBy(int column, bool ascending) {
  if (column < 0 || column >= 7) return;
  sortColumn_ = column;
  sortAscending_ = ascending;
  const bool numeric = column >= 1 && column <= 5;
  // Equal rows keep their order, so sorting by "Device" and then by "ROM" leaves devices in name
  // order within each size.
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    const bool less = numeric ? Number(a[size_t(column)]) < Number(b[size_t(column)]) : a[size_t(column)] < b[size_t(column)];
    // Descending swaps the operands instead of negating `less`, since equal rows must compare
    // false both ways for the sort to be valid.
    const bool more = numeric ? Number(b[size_t(column)]) < Number(a[size_t(column)]) : b[size_t(column)] < a[size_t(column)];
    return ascending ? less : more;
  });
}

std::string SelectionTool::DataSheetPath() const {
  if (selectedRow < 0 || size_t(selectedRow) >= rows_.size()) return {};
  kx::TChipRecord part;
  if (!kx::FindDeviceRecord(rows_[size_t(selectedRow)][7], part)) return {};
  // The mv:: is needed: the bare name would find this member function, which takes no argument.
  return mv::DataSheetPath(part);
}

void SelectionTool::Datasheet() {
  const plat::IniFile settings(kx::GetSettingsFileName());
  const long long runmode = settings.ReadInteger("datasheets", "runmode", 0);
  if (runmode != 0 && runmode != 1) return;  // other run modes open nothing
  const std::string path = DataSheetPath();
  // With no row selected or no path for the part, the command ends without a message.
  if (path.empty()) return;
  // Run mode 1 once started the file as a program: it is opened as a
  // document like run mode 0.
  if (!openDocument_ || !openDocument_(path)) ShowEditorMessage("The data sheet " + path + " cannot be opened.");
}

void SelectionTool::Edit() {
  if (selectedRow >= 0 && size_t(selectedRow) < rows_.size() && edit_) edit_(rows_[size_t(selectedRow)][7]);
}

// Uses the displayed name, so a row shown as "16F877" adds "16F877%20microcontrollers". The
// configured address goes in front unencoded, and the settings are read again on each call.
std::string SelectionTool::PriceAddress() const {
  if (selectedRow < 0 || size_t(selectedRow) >= rows_.size()) return {};
  const plat::IniFile settings(kx::GetSettingsFileName());
  const std::string address = plat::Trim(settings.ReadString("datasheets", "price", ""));
  if (address.empty()) return {};
  return address + PercentEncoded(rows_[size_t(selectedRow)][0] + " microcontrollers");
}

void SelectionTool::Price() {
  const std::string address = PriceAddress();
  if (address.empty()) {
    // An empty address can also mean that no row is selected, and that case stays silent.
    if (selectedRow >= 0) ShowEditorMessage("No address for price queries is set.");
    return;
  }
  if (openUrl_) openUrl_(address);
}

void SelectionTool::ShowHelp() const { kx::ShowMessageHelp(31400); }

}  // namespace mv
