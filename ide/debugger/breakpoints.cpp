/*
 * Keeps the list of program breakpoints and carries its changes to the driver, the PIC18 slot
 * table and the editor marks. A request by line is resolved to an address through the watch
 * library, a request by address to a line; AddBreakpoint then looks for a duplicate, and
 * TellDriver must agree before the entry is listed. CurrentRegime chooses between three sets of
 * rules: a plain list, the slots, or the single breakpoint of 16-bit parts. Removal runs the other
 * way, from the driver to the list. Loading a project empties both and adds the saved entries
 * through the same path as the user's.
 */
#include "breakpoints.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "dbg_session.h"
#include "kx_chipr.h"
#include "platform/ini_file.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "run_control.h"
#include "utility.h"

namespace dbg {

namespace {

constexpr const char* kSection = "debugbreak";
constexpr const char* kHeadings[TBreakpoints::kColumns] = {"Number", "Type", "Address", "Value", "PassCnt", "LineInfo"};

void Show(const std::string& text) { kx::ShowXMessageBox(text, "Breaks", 0); }

std::string PaddedHex(uint32_t value, int digits) {
  char text[16];
  // The digit count is a minimum: with 4 digits 0x1A gives 001A, while 0x12345 keeps its five.
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string UpperExtension(const std::string& fileName) {
  // Searching for dots and slashes together keeps a dot in a folder name from counting: "a.b/c"
  // has no extension, "a.b.lst" has ".LST".
  const size_t dot = fileName.find_last_of("./\\");
  if (dot == std::string::npos || fileName[dot] != '.') return "";
  std::string ext = fileName.substr(dot);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// The watch library's line lookup; false without a library or a line.
bool FindBreakLine(TDbgSession& session, uint32_t kind, uint32_t& file, uint32_t& line, uint32_t& listLine,
              uint32_t& address) {
  // The kind says which arguments hold the question: 1 the file and source line, 2 the list-file
  // line, 3 the address. The answers come back in the same variables, so callers must fill the
  // right ones first.
  TWatchProxy* watch = session.GetWatchProxy();
  uint8_t exact = 0;
  return watch && watch->VIXWATCH_FIND_LINE(kind, &file, &line, &listLine, &address, &exact) == 1;
}

const char* const kNoLineInfo = ". Could not resolve line number infomation. Make sure it belongs to the debuging session";
const char* const kNotInSession =
    ". Could not resolve line number infomation. Make sure it is in the current debugging session.";

// The text of each line of a file, trimmed; none when it cannot be read.
std::vector<std::string> TrimmedLines(const std::string& fileName) {
  std::string bytes, error;
  std::vector<std::string> lines;
  if (!plat::ReadWholeFile(fileName, bytes, error)) return lines;
  for (size_t start = 0; start < bytes.size();) {
    // A last line without a line feed ends at the end of the text and still counts; a closing line
    // feed adds no empty line.
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    lines.push_back(plat::Trim(bytes.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// Where the statement a breakpoint was kept on stands now: its line when
// the line still holds that text, else the nearest line that does (lines
// inserted or deleted above it since), else its line.
int LineOfStatement(const std::string& fileName, int line, const std::string& text) {
  if (text.empty()) return line;
  const std::vector<std::string> lines = TrimmedLines(fileName);
  const int count = int(lines.size());
  for (int distance = 0; distance < count; ++distance)
    for (int at : {line + distance, line - distance})
      if (at >= 1 && at <= count && lines[size_t(at - 1)] == text) return at;
  return line;
}

}  // namespace

// Takes decimal, "$1F" and "0x1F", each with an optional leading minus. The accepted range runs
// from -2147483648 to 4294967295, so it covers signed values as well as unsigned 32-bit addresses.
// Callers must go by the result: value may have been written even when it is false.
bool ParseIntegerText(const std::string& text, long long& value) {
  std::string digits = plat::Trim(text);
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  int base = 10;
  if (!digits.empty() && digits[0] == '$') {
    digits.erase(0, 1);
    base = 16;
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.erase(0, 2);
    base = 16;
  }
  long long parsed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, base);
  // The conversion stops quietly at the first character that is no digit, so the end has to be
  // compared too; otherwise "12x" would pass as 12. A bare "0x" is refused here as well, being too
  // short for the prefix test.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || parsed > UINT32_MAX)
    return false;
  value = negative ? -parsed : parsed;
  return value >= INT32_MIN;
}

TBreakpoints::TBreakpoints(TDbgSession& session, IEditorDocuments& documents)
    : session_(session), documents_(documents) {}

bool TBreakpoints::IsMplabDriver() {
  try {
    return session_.IsMplabDriver();
  } catch (const std::exception&) {
    // A failing query counts as "not this driver", so callers need no handler of their own.
    return false;
  }
}

TBreakpoints::Regime TBreakpoints::CurrentRegime() {
  // The family is tested first, so the driver is asked only for PIC18 and PIC24 parts. With the
  // MPLAB driver these follow the plain list rules too.
  if (session_.family != kx::kFamilyPic18 && session_.family != kx::kFamilyPic24) return Regime::Simple;
  if (IsMplabDriver()) return Regime::Simple;
  return session_.family == kx::kFamilyPic18 ? Regime::Slots : Regime::SixteenBit;
}

std::string TBreakpoints::ListFileName() const { return session_.ProjectBasePath() + ".lst"; }

bool TBreakpoints::IsListFile(const std::string& fileName) const { return UpperExtension(fileName) == ".LST"; }

// ---- adding

bool TBreakpoints::ResolveLine(const std::string& fileName, int line, const char* failure, int32_t& fileIndex,
                               int32_t& listLine, uint32_t& address) {
  uint32_t kind = 1, file = 0, sourceLine = uint32_t(line), list = 0;
  if (!IsListFile(fileName)) {
    fileIndex = session_.FindSourceFileIndex(fileName);
    if (fileIndex < 0) {
      Show("Error adding the breakpoint: The file " + fileName + " does not belong to the debugging session.");
      return false;
    }
    file = uint32_t(fileIndex);
  } else {
    if (!plat::EqualsIgnoreCase(fileName, ListFileName())) {
      Show("Error adding the breakpoint: The file " + fileName + " is not the list file of the project.");
      return false;
    }
    kind = 2;
    // A placeholder: the index of the source file behind a list line is found later, when
    // AddBreakpoint looks up the address.
    fileIndex = 0;
    list = uint32_t(line);
  }
  address = 0;
  if (!FindBreakLine(session_, kind, file, sourceLine, list, address)) {
    Show("Error adding the breakpoint at " + fileName + ", line: " + std::to_string(line) + failure);
    return false;
  }
  listLine = int32_t(list);
  return true;
}

int TBreakpoints::AddBreakpointAtLine(const std::string& fileName, int line) {
  if (fileName.empty()) return -1;
  int32_t fileIndex = 0, listLine = 0;
  uint32_t address = 0;
  if (!ResolveLine(fileName, line, kNoLineInfo, fileIndex, listLine, address)) return -1;
  // The last argument asks for a second lookup by address. For a list file it is needed, since the
  // index is a placeholder and `line` is a list line, not a source line.
  const int result = AddBreakpoint(fileName, fileIndex, line, listLine, int32_t(address), 0, true);
  if (result >= 0 && !IsListFile(fileName)) {
    // This must be a copy, not a reference: AddLineCopies appends to items_, which may move the
    // entries in memory.
    const TBreakItem first = items_[size_t(result)];
    AddLineCopies(first, LineCopyAddresses(session_, uint32_t(first.FileIndex), uint32_t(first.SourceLine),
                                           uint32_t(first.Address)));
  }
  if (Changed) Changed();
  return result;
}

// The line's other copies each get a breakpoint of their own, as many as
// the unit holds; when it holds fewer, the user is told which are armed.
void TBreakpoints::AddLineCopies(const TBreakItem& first, const std::vector<uint32_t>& copies) {
  std::vector<uint32_t> armed;
  for (uint32_t address : copies) {
    // An address that is listed already counts as armed and takes no further room in the unit.
    if (FindBreakpointByAddress(int32_t(address)) >= 0) {
      armed.push_back(address);
      continue;
    }
    if (!HasRoomForCopy()) break;
    // The copy keeps the file and source line of the first entry and differs in address and list
    // line. That shared line lets RemoveBreakpointsAtLine find the copies later.
    TBreakItem item = first;
    item.Address = int32_t(address);
    uint32_t file = 0, line = 0, list = 0, at = address;
    if (FindBreakLine(session_, 3, file, line, list, at)) item.ListLine = int32_t(list);
    if (!SetCopyBreakpoint(address)) break;
    items_.push_back(item);
    armed.push_back(address);
  }
  if (armed.size() < copies.size()) {
    std::string list;
    for (uint32_t address : copies) list += (list.empty() ? "" : ", ") + PaddedHex(address, 4);
    Show("Line " + std::to_string(first.SourceLine) + " runs in " + std::to_string(copies.size()) +
         " in-line copies (at " + list + "); the unit holds no more breakpoints, so only " +
         (armed.size() == 1 ? "the copy at " + PaddedHex(armed[0], 4) + " is armed."
                            : std::to_string(armed.size()) + " of them are armed."));
  }
  AfterChange();
  if (RefreshRom) RefreshRom();
}

bool TBreakpoints::HasRoomForCopy() {
  // A 16-bit part has its one breakpoint in use by the line's first copy. The plain list has no
  // count to go by, so the answer is yes and the driver's refusal ends the copying instead.
  switch (CurrentRegime()) {
    case Regime::SixteenBit: return false;
    case Regime::Slots: return session_.Slots().FindFreeSlot() >= 0;
    case Regime::Simple: return true;
  }
  return false;
}

// A copy's breakpoint; a unit that refuses it has no room: it is not listed.
bool TBreakpoints::SetCopyBreakpoint(uint32_t address) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return false;
  try {
    // The plain list asks the driver directly and not through TellDriver, which answers a refusal
    // by clearing a single listed breakpoint and trying again. That would throw away the line's
    // first copy to arm the next one.
    if (CurrentRegime() == Regime::Slots) return TellDriver(int32_t(address), 0);
    std::string err;
    return proxy->SetBreak1(int32_t(address), err, 1, 0);
  } catch (const TRequestUnloadException&) {
    return false;
  }
}

int TBreakpoints::AddBreakpointAtAddress(int32_t address, uint8_t passCount) {
  uint32_t file = 0, line = 0, listLine = 0, at = uint32_t(address);
  if (!FindBreakLine(session_, 3, file, line, listLine, at)) {
    Show("Error adding the breakpoint at address 0x" + PaddedHex(uint32_t(address), 8) + kNotInSession);
    return -1;
  }
  // The lookup above has filled in the file and lines, so no second one is asked for.
  return AddBreakpoint(session_.GetSourceFileName(int(file)), int32_t(file), int32_t(line), int32_t(listLine),
                       address, passCount, false);
}

int TBreakpoints::AddBreakpointAtText(const std::string& text) {
  const std::string trimmed = plat::Trim(text);
  if (trimmed.empty()) return -1;
  long long value = 0;
  if (!ParseIntegerText(trimmed, value)) {
    Show("'" + trimmed + "' is not a valid integer value");
    return -1;
  }
  // The value goes through 32 unsigned bits, so "$80000000" becomes a negative int32_t with the
  // same bits, and the lookup by address turns it back.
  return AddBreakpointAtAddress(int32_t(uint32_t(value)), 0);
}

// The result says whether the entry may be listed, which for a 16-bit part is not the same as
// being armed. TRequestUnloadException from the driver passes through to the callers, which must
// catch it.
bool TBreakpoints::TellDriver(int32_t address, uint8_t passCount) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return false;
  std::string err;
  switch (CurrentRegime()) {
    case Regime::SixteenBit:
      // The part holds one breakpoint, so a new one replaces the old, in the driver as well as in
      // the list.
      if (BreakpointCount() == 1) ClearAllBreakpoints();
      // A refusal is reported and the breakpoint listed all the same.
      if (!proxy->SetBreak1(address, err, 1, 0)) session_.ReportError(err);
      return true;
    case Regime::Slots: {
      TAdvBreakSlots& slots = session_.Slots();
      // With a single slot the listed breakpoint gives way, which frees the slot for the search
      // below. A RAM break in that slot is not in the list, so it stays and the new breakpoint is
      // refused. With three slots nothing gives way.
      if (slots.SlotCapacity() == 1 && BreakpointCount() == 1) ClearAllBreakpoints();
      const int slot = slots.FindFreeSlot();
      if (slot < 0) {
        session_.ReportError("This chip only allows " + std::to_string(slots.SlotCapacity()) + " breakpoint");
        return false;
      }
      // The slot is taken before the driver is asked, so a refusal below has to give it back.
      if (!slots.SetRomSlot(slot, uint32_t(address), passCount)) {
        session_.ReportError("Cannot add breakpoint");
        return false;
      }
      // The driver numbers the slots from 1: slot 0 of the table is its breakpoint 1.
      if (proxy->SetBreak1(address, err, uint8_t(slot + 1), passCount)) return true;
      // The refused slot is free again: no entry stands for it.
      slots.ReleaseSlot(slot);
      session_.ReportError(err);
      return false;
    }
    case Regime::Simple:
      if (proxy->SetBreak1(address, err, 1, 0)) return true;
      // A refusal with exactly one breakpoint listed is taken as a unit with room for one: the old
      // one is cleared and the new one tried again. If the second try fails too, the old one is
      // already gone.
      if (BreakpointCount() == 1) {
        ClearAllBreakpoints();
        if (proxy->SetBreak1(address, err, 1, 0)) return true;
        session_.ReportError(err);
        return false;
      }
      // A refused breakpoint is reported and not listed.
      session_.ReportError(err);
      return false;
  }
  return false;
}

// Returns the index of the new entry or of one already listed at the address, and -1 when none is
// listed for it. With `resolve` the file index and lines are replaced by the library's, but the
// file name stays the caller's. A breakpoint set in the list file therefore keeps its ".lst" name,
// by which other methods choose the list line over the source line.
int TBreakpoints::AddBreakpoint(const std::string& fileName, int32_t fileIndex, int32_t sourceLine,
                                int32_t listLine, int32_t address, uint8_t passCount, bool resolve) {
  TBreakItem item{fileIndex, fileName, sourceLine, listLine, address};
  if (resolve) {
    uint32_t file = 0, line = 0, list = 0, at = uint32_t(address);
    if (!FindBreakLine(session_, 3, file, line, list, at)) {
      session_.ReportError("Error adding the breakpoint at " + fileName + ", address: 0x" +
                           PaddedHex(uint32_t(address), 8) + kNotInSession);
      return -1;
    }
    item.FileIndex = int32_t(file), item.SourceLine = int32_t(line), item.ListLine = int32_t(list);
  }
  // A line listed already (a second entry of a project file, or the same
  // line added again) keeps its one entry.
  if (const int listed = FindBreakpointByAddress(address); listed >= 0) return listed;
  try {
    if (!TellDriver(address, passCount)) return -1;
  } catch (const TRequestUnloadException&) {
    return -1;
  }
  items_.push_back(item);
  AfterChange();
  if (RefreshRom) RefreshRom();
  return BreakpointCount() - 1;
}

// ---- removing

void TBreakpoints::AfterChange() {
  if (SetLogBreakpointCount) SetLogBreakpointCount(BreakpointCount());
  MarkBreakpointLines();
  if (Changed) Changed();
}

void TBreakpoints::DeleteBreakItem(int index) {
  if (index < 0 || index >= BreakpointCount()) return;
  items_.erase(items_.begin() + index);
  AfterChange();
}

// What n means depends on the regime: a slot from 0 under the slot rules, a list index under the
// plain ones, and nothing for a 16-bit part, where the first entry goes. `force` only skips the
// early return on an empty list. Under the slot and plain rules a refusal by the driver leaves the
// entry listed.
void TBreakpoints::RemoveBreakpoint(int n, bool force) {
  if (!force && items_.empty()) return;
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return;
  std::string err;
  try {
    switch (CurrentRegime()) {
      case Regime::SixteenBit:
        if (items_.empty()) return;
        proxy->ClearBreak1(items_[0].Address, err, 1);
        DeleteBreakItem(0);
        return;
      case Regime::Slots: {
        const TAdvBreakSlot slot = session_.Slots().GetAdvBreak(n);
        // RAM breaks are left alone here; DeleteRow clears them with a driver call of their own.
        if (n < 0 || n >= TAdvBreakSlots::kSlotCount || slot.Kind != TAdvBreakSlot::kRom) return;
        const int index = FindBreakpointByAddress(int32_t(slot.RomAddress));
        if (!proxy->ClearBreak1(int32_t(slot.RomAddress), err, uint8_t(n + 1))) {
          session_.ReportError(err);
          return;
        }
        // The slot is freed only after the driver has let go of it. If the address had no list
        // entry, the index is -1 and DeleteBreakItem ignores it.
        session_.Slots().ReleaseSlot(n);
        DeleteBreakItem(index);
        return;
      }
      case Regime::Simple:
        if (n < 0 || n >= BreakpointCount()) return;
        if (!proxy->ClearBreak1(items_[size_t(n)].Address, err, uint8_t(n + 1))) {
          session_.ReportError(err);
          return;
        }
        DeleteBreakItem(n);
        return;
    }
  } catch (const TRequestUnloadException&) {
  }
}

// `report` also decides how a refused slot is handled. With it, the first refusal is reported and
// ends the loop with false; without it, the slot is marked free all the same and the loop goes on
// to the next.
bool TBreakpoints::ClearDriverBreakpoints(bool report) {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return false;
  std::string err;
  try {
    if (CurrentRegime() != Regime::Slots) {
      if (proxy->ClearBreak1(kEveryBreakpoint, err, 1)) return true;
      if (report) session_.ReportError(err);
      return false;
    }
    for (int n = 0; n < TAdvBreakSlots::kSlotCount; ++n) {
      const TAdvBreakSlot slot = session_.Slots().GetAdvBreak(n);
      // Only ROM breaks are cleared, so RAM breaks keep their slots when the list is emptied.
      if (slot.Kind != TAdvBreakSlot::kRom) continue;
      if (!proxy->ClearBreak1(int32_t(slot.RomAddress), err, uint8_t(n + 1)) && report) {
        session_.ReportError(err);
        return false;
      }
      session_.Slots().ReleaseSlot(n);
    }
    return true;
  } catch (const TRequestUnloadException&) {
    return false;
  }
}

void TBreakpoints::ClearAllBreakpoints() {
  if (items_.empty()) return;
  // One call empties the driver's list, so that an entry the driver does
  // not hold can never stay listed.
  if (!ClearDriverBreakpoints(true)) return;
  items_.clear();
  AfterChange();
}

void TBreakpoints::DropAllBreakpoints() {
  // The answer is ignored on purpose of the caller's state: the list is emptied whether or not the
  // driver agrees, unlike in ClearAllBreakpoints.
  ClearDriverBreakpoints(false);
  items_.clear();
  AfterChange();
}

void TBreakpoints::EndSession() {
  if (!items_.empty()) DropAllBreakpoints();
}

void TBreakpoints::FreeBreakpointItems() {
  // Only the list and the Changed callback are involved: the driver, the slots, the log's count
  // and the editor marks are not told.
  items_.clear();
  if (Changed) Changed();
}

// ---- finding

int TBreakpoints::FindBreakpointByAddress(int32_t address) const {
  for (int i = 0; i < BreakpointCount(); ++i)
    if (items_[size_t(i)].Address == address) return i;
  return -1;
}

void TBreakpoints::RemoveBreakpointsAtLine(const std::string& fileName, int line) {
  // One entry at a time, each copy of the line in turn; a removal the
  // driver refuses ends it.
  for (int count = BreakpointCount(); count > 0; count = BreakpointCount()) {
    // The number found is a slot or a list index by regime, just as RemoveBreakpoint expects it,
    // so it can be passed on as it is.
    const int found = FindBreakpointAtLine(fileName, line);
    if (found < 0) return;
    RemoveBreakpoint(found, false);
    // Without this check a removal that fails would find the same breakpoint again and the loop
    // would not end.
    if (BreakpointCount() == count) return;
  }
}

int TBreakpoints::FindBreakpointAtLine(const std::string& fileName, int line) {
  if (CurrentRegime() == Regime::Slots) {
    int32_t fileIndex = 0, listLine = 0;
    uint32_t address = 0;
    if (!ResolveLine(fileName, line, kNotInSession, fileIndex, listLine, address)) return -1;
    const TAdvBreakSlots& slots = session_.Slots();
    // Slots above the part's capacity are not searched, and the table size bounds the index in any
    // case.
    const int capacity = std::min<int>(slots.SlotCapacity(), TAdvBreakSlots::kSlotCount);
    for (int i = 0; i < capacity; ++i) {
      const TAdvBreakSlot slot = slots.GetAdvBreak(i);
      if (slot.Kind == TAdvBreakSlot::kRom && slot.RomAddress == address) return i;
    }
    if (IsListFile(fileName) || slots.SlotsUsed() == 0) return -1;
    for (int i = 0; i < BreakpointCount() && i < TAdvBreakSlots::kSlotCount; ++i) {
      uint32_t file = 0, source = 0, list = uint32_t(items_[size_t(i)].ListLine), at = 0;
      if (FindBreakLine(session_, 2, file, source, list, at) && slots.GetAdvBreak(i).Kind == TAdvBreakSlot::kRom &&
          int(source) == line && int32_t(file) == items_[size_t(i)].FileIndex)
        return i;
    }
    return -1;
  }
  if (IsListFile(fileName)) {
    // Line numbers of another list file mean nothing for this project's entries.
    if (!plat::EqualsIgnoreCase(fileName, ListFileName())) return -1;
    for (int i = 0; i < BreakpointCount(); ++i)
      if (items_[size_t(i)].ListLine == line) return i;
    return -1;
  }
  const int fileIndex = session_.FindSourceFileIndex(fileName);
  if (fileIndex < 0) return -1;
  for (int i = 0; i < BreakpointCount(); ++i)
    if (items_[size_t(i)].FileIndex == fileIndex && items_[size_t(i)].SourceLine == line) return i;
  return -1;
}

// ---- lines and marks

void TBreakpoints::AdjustBreakpointLines(const TBreakSyncItems& sync) {
  struct Recorded {
    int32_t line;
    bool listFile;
  };
  constexpr size_t kMost = 256;
  std::vector<Recorded> recorded;
  std::vector<int> moved;
  std::vector<bool> taken(sync.Lines.size(), false);
  for (int i = 0; i < BreakpointCount() && recorded.size() < kMost; ++i) {
    const TBreakItem& item = items_[size_t(i)];
    if (UpperExtension(item.FileName) == ".LST" && session_.GetSourceFileName(item.FileIndex) == sync.FileName) {
      recorded.push_back({item.SourceLine, true});
      continue;
    }
    if (item.FileName != sync.FileName) continue;
    recorded.push_back({item.SourceLine, false});
    const auto at = std::find(sync.Lines.begin(), sync.Lines.end(), item.SourceLine);
    // A second entry on a line already claimed, such as another in-line copy, neither claims nor
    // moves; it keeps its line.
    if (at != sync.Lines.end() && !taken[size_t(at - sync.Lines.begin())]) taken[size_t(at - sync.Lines.begin())] = true;
    else if (at == sync.Lines.end() && moved.size() < kMost) moved.push_back(i);
  }
  session_.NoteSourceEdited();
  // Sorted by line, so that place j here can be set against new line j below, where places of
  // list-file entries are passed over.
  std::stable_sort(recorded.begin(), recorded.end(), [](const Recorded& a, const Recorded& b) { return a.line < b.line; });
  size_t j = 0;
  for (int index : moved) {
    while (j < sync.Lines.size() && (taken[j] || (j < recorded.size() && recorded[j].listFile))) ++j;
    // No line left: the breakpoint keeps its line.
    if (j >= sync.Lines.size()) break;
    items_[size_t(index)].SourceLine = sync.Lines[j++];
  }
  if (Changed) Changed();
}

void TBreakpoints::MarkBreakpointLines() {
  const std::string list = ListFileName();
  for (const std::string& file : documents_.OpenFiles()) {
    std::vector<int> lines;
    if (plat::EqualsIgnoreCase(file, list)) {
      for (const TBreakItem& item : items_) lines.push_back(item.ListLine - 1);
    } else {
      // A list-file breakpoint inside a line's code marks the line only
      // where the line starts: a mark says the run stops there.
      const int index = session_.FindSourceFileIndex(file);
      for (const TBreakItem& item : items_)
        if (index >= 0 && item.FileIndex == index && (!IsListFile(item.FileName) || StartsItsLine(item)))
          lines.push_back(item.SourceLine - 1);
    }
    // The call is made with an empty list as well, since the file's last breakpoint may just have
    // gone.
    documents_.SetBreakpointMarks(file, lines);
  }
}

// Asks for the address at which the source line begins and compares it. For a line that begins at
// 0x100, a list-file breakpoint at 0x104 gives false.
bool TBreakpoints::StartsItsLine(const TBreakItem& item) {
  uint32_t file = uint32_t(item.FileIndex), line = uint32_t(item.SourceLine), list = 0, address = 0;
  return FindBreakLine(session_, 1, file, line, list, address) && int32_t(address) == item.Address;
}

// ---- texts and the table

std::string TBreakpoints::BreakItemText(int index) const {
  // The index is not checked; it must be that of a listed entry.
  const TBreakItem& item = items_[size_t(index)];
  return PaddedHex(uint32_t(item.Address), 4) + "   " + item.FileName + ":  " +
         std::to_string(IsListFile(item.FileName) ? item.ListLine : item.SourceLine);
}

std::string TBreakpoints::LineInfo(const TBreakItem& item) const {
  const size_t slash = item.FileName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? "" : item.FileName.substr(slash + 1);
  return name + " at " + std::to_string(IsListFile(item.FileName) ? item.ListLine : item.SourceLine);
}

int TBreakpoints::TableRows() {
  // The heading is counted as a row, and at least one row follows it even when the list is empty:
  // five breakpoints give 6 rows, none gives 2. Parts with three slots have a fixed 4.
  if (IsMplabDriver()) return std::max(2, BreakpointCount() + 1);
  return session_.Slots().BreakType() >= 2 && session_.Slots().BreakType() <= 3 ? 4 : 2;
}

std::string TBreakpoints::Cell(int row, int column) {
  if (column < 0 || column >= kColumns) return "";
  if (row == 0) return kHeadings[column];
  const bool mplab = IsMplabDriver();
  if (mplab || CurrentRegime() != Regime::Slots) {
    // Outside the slot rules only the MPLAB driver shows more than one breakpoint; with other
    // drivers the rows after the first stay empty.
    if (row > BreakpointCount() || (row > 1 && !mplab)) return "";
    const TBreakItem& item = items_[size_t(row - 1)];
    switch (column) {
      case 0: return std::to_string(row);
      case 1: return "ROM";
      case 2: return "0x" + PaddedHex(uint32_t(item.Address), 4);
      case 5: return LineInfo(item);
      default: return "N/A";
    }
  }
  if (row > TAdvBreakSlots::kSlotCount) return "";
  const TAdvBreakSlot slot = session_.Slots().GetAdvBreak(row - 1);
  const bool off = slot.Kind == TAdvBreakSlot::kDisabled;
  switch (column) {
    case 0: return std::to_string(row);
    case 1: return session_.Slots().SlotTypeText(row - 1);
    case 2: return off ? "N/A" : std::to_string(slot.Kind == TAdvBreakSlot::kRom ? slot.RomAddress : slot.RamAddress);
    case 3:
      // Modes 2 and 4 are the ones that compare a value; for the others the stored value has no
      // meaning.
      return slot.Kind == TAdvBreakSlot::kRam && (slot.Mode == 2 || slot.Mode == 4) ? std::to_string(slot.Value) : "N/A";
    case 4: return off ? "N/A" : std::to_string(slot.PassCount);
    default: {
      // RAM breaks have no entry in the list, so there is no source line to show for them.
      const int index = slot.Kind == TAdvBreakSlot::kRom ? FindBreakpointByAddress(int32_t(slot.RomAddress)) : -1;
      return index < 0 ? "N/A" : LineInfo(items_[size_t(index)]);
    }
  }
}

TBreakpoints::Controls TBreakpoints::EnableBreakControls(bool enabled) const {
  if (enabled && session_.family == kx::kFamilyPic18) return {true, true, true, false};
  return {enabled, enabled, false, true};
}

void TBreakpoints::DeleteRow(int row) {
  // Row 0 is the heading and cannot be deleted; row n stands for entry or slot n - 1.
  if (row >= 1 && row < TableRows()) {
    const uint8_t family = session_.family;
    if (family == kx::kFamily14Bit || (family == kx::kFamily12Bit && BreakpointCount() == 1)) {
      RemoveBreakpoint(0, false);
    } else if (IsMplabDriver()) {
      RemoveBreakpoint(row - 1, true);
    } else if (family == kx::kFamilyPic24) {
      // The one breakpoint of a 16-bit part.
      RemoveBreakpoint(0, false);
    } else if (family == kx::kFamilyPic18) {
      const TAdvBreakSlot slot = session_.Slots().GetAdvBreak(row - 1);
      if (slot.Kind == TAdvBreakSlot::kRam) {
        std::string err;
        TDbgProxy* proxy = session_.GetDbgProxy();
        try {
          // The row number serves as the driver's slot number, as both count from 1. On a refusal
          // the slot stays taken, in line with what the driver still holds.
          if (!proxy || !proxy->ClearRamBreak(slot.RamAddress, err, uint8_t(row))) {
            if (proxy) session_.ReportError(err);
            return;
          }
        } catch (const TRequestUnloadException&) {
          return;
        }
        session_.Slots().ReleaseSlot(row - 1);
      } else if (slot.Kind == TAdvBreakSlot::kRom) {
        RemoveBreakpoint(row - 1, true);
      }
    }
  }
  if (Changed) Changed();
}

// ---- the project file

void TBreakpoints::SaveWindowSettings(plat::IniFile& ini) {
  // Erasing first keeps entries of a longer, earlier list from staying behind the new ones.
  ini.EraseSection(kSection);
  ini.WriteInteger(kSection, "count", BreakpointCount());
  for (int n = 1; n <= BreakpointCount(); ++n) {
    const TBreakItem& item = items_[size_t(n - 1)];
    const std::string key = std::to_string(n);
    ini.WriteString(kSection, "f" + key, item.FileName);
    ini.WriteInteger(kSection, "l" + key, IsListFile(item.FileName) ? item.ListLine : item.SourceLine);
    ini.WriteInteger(kSection, "a." + key, item.Address);
    // The statement's text, so that the breakpoint follows it through
    // edits made while no session runs.
    if (!IsListFile(item.FileName)) {
      const std::vector<std::string> lines = TrimmedLines(item.FileName);
      if (item.SourceLine >= 1 && item.SourceLine <= int(lines.size()))
        ini.WriteString(kSection, "t" + key, lines[size_t(item.SourceLine - 1)]);
    }
  }
}

void TBreakpoints::LoadWindowSettings(const plat::IniFile& ini) {
  // The driver may hold breakpoints the list no longer names (another
  // session's, or ones it kept when a removal failed): both start empty.
  DropAllBreakpoints();
  // A project without the key gives -1, so the loop does not run.
  const long long count = ini.ReadInteger(kSection, "count", -1);
  // An entry that is not there ends the list, whatever the count says.
  for (long long n = 1; n <= count; ++n) {
    const std::string key = std::to_string(n);
    if (!ini.ValueExists(kSection, "f" + key)) break;
    const std::string file = ini.ReadString(kSection, "f" + key, "");
    const std::string lineText = plat::Trim(ini.ReadString(kSection, "l" + key, ""));
    long long line = 0;
    if (file.empty() || !ParseIntegerText(lineText, line) || line < 1) {
      Show("The breakpoint " + key + " of the project file is not valid (file \"" + file + "\", line \"" + lineText +
           "\"); it is left out.");
      // One bad entry costs only itself; the ones after it are still loaded.
      continue;
    }
    if (!IsListFile(file)) line = LineOfStatement(file, int(line), ini.ReadString(kSection, "t" + key, ""));
    // The address is resolved anew from the line, as the program may have been rebuilt since.
    // In-line copies were saved as entries with the same line: the first to load arms them all as
    // far as there is room, and the later ones find their address listed. The pass count starts at
    // 0.
    AddBreakpointAtLine(file, int(line));
  }
}

}  // namespace dbg
