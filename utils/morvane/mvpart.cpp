/*
 * Carries a device part from the database into editable fields and back. LoadPart reads the record
 * into working_ and loaded_ and spreads it over the grid, fuse, port, errata and interrupt fields;
 * CollectFields writes those fields back into working_, and WritePart saves when that differs from
 * loaded_. Edits in the fields therefore count as changes only once they are collected. The
 * derived editors supply the steps that depend on the part type. Fuse names missing from the name
 * pool wait in pending_ until the save that writes the record.
 */
#include "mvpart.h"

#include <cmath>
#include <cstdio>

#include "kx_dirs.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "teskhelp.h"
#include "utility.h"

namespace mv {

namespace {

constexpr const char* kAlreadyDefined = "That device is already defined.";

void ShowMessage(const std::string& text) { ShowEditorMessage(text); }

}  // namespace

std::string DateTimeText(double dateTime, int gap) {
  const plat::CivilTime t = plat::DecodeDateTime(dateTime);
  char text[40];
  // The "%*s" prints an empty string padded to `gap` blanks. With a gap of 1, 5 March 2024 at 9:07
  // becomes "05-Mar-24 09:07".
  std::snprintf(text, sizeof text, "%02d-%s-%02d%*s%02d:%02d", t.day, plat::MonthShortName(t.month), t.year % 100, gap,
                "", t.hour, t.minute);
  return text;
}

// `k` is the port's position in the record, not its index in ports_: port J is ports_[8] but
// position 9.
uint8_t PartEditor::Port(int k, bool high) const {
  return working_.U8((high ? kx::chip::kPortMasksHigh : kx::chip::kPortMasks) + size_t(k));
}

// Relies on the family and enhanced flag that LoadPart takes from the record, so it must not be
// called for a new part before they are set.
RowContext PartEditor::Context() const {
  RowContext c;
  c.pic24 = Pic24();
  c.family = loadedFamily_;
  c.enhanced = loadedEnhanced_;
  c.icdNames = icdNames_;
  c.pinChoices = PinChoices(8, false);
  return c;
}

bool PartEditor::LoadPart(const std::string& name) {
  // Hidden until everything has been read, so any early return or exception leaves the frame
  // hidden.
  visible_ = false;
  try {
    kx::RecordPos pos = 0;
    kx::TChipRecord record;
    if (!kx::FindDeviceRecord(name, record, &pos) || record.Kind() != 'C') {
      ShowMessage("The part " + name + " is not in the device database " + kx::DEVICE_DATABASE_PATH());
      return false;
    }
    working_ = record;
    loaded_ = record;
    pos_ = pos;
    // Remembers the name in the file, since Rename changes the one in working_ before the record
    // is rewritten.
    storedName_ = record.Name();
    pending_.clear();
    loadedFamily_ = record.U8(kx::chip::kFamily);
    loadedEnhanced_ = record.U8(kx::chip::kEnhanced16) != 0;
    LoadSpecific();
    ShowRows(grid_, Rows(), working_, Context());
    obsolete_ = working_.U8(kx::chip::kObsolete) == 1;
    // PIC24 parts keep the upper eight bits in a second table: low byte 0x3F and high byte 0x01
    // give 0x013F.
    for (size_t p = 0; p < kPortPositions.size(); ++p)
      ports_[p] = Port(kPortPositions[p], false) | (Pic24() ? uint32_t(Port(kPortPositions[p], true)) << 8 : 0);
    // The names must be filled in first, because the check list takes its length from them. List
    // item k belongs to bit k + 1 of the interrupt set.
    FillInterruptList();
    interruptChecks_.assign(interruptNames_.size(), false);
    for (size_t k = 0; k < interruptNames_.size(); ++k)
      interruptChecks_[k] = working_.Bit(kx::chip::kInterruptSet, unsigned(k + 1));
    LoadFuses();
    for (unsigned n = 0; n < errata_.size(); ++n) errata_[n] = working_.Bit(kx::chip::kErrata, n);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
    return false;
  }
  visible_ = true;
  return true;
}

// A row with a zero mask counts as unused and loses its name, except for DEBUG, which keeps it in
// any case.
bool PartEditor::FuseNeedsName(const FuseRow& row) {
  return row.mask != 0 || plat::EqualsIgnoreCase(row.name, "DEBUG");
}

// Rows count from 1. Mask and value are padded to the part's width, so 0x3F reads "003F", or
// "00003F" on a PIC24 part.
std::string PartEditor::FuseCellText(int row, int column) const {
  if (row < 1 || row > int(fuses_.size())) return {};
  const FuseRow& f = fuses_[size_t(row - 1)];
  char text[16];
  switch (column) {
    case 0: return f.name;
    case 1:
    case 2: std::snprintf(text, sizeof text, "%0*X", FuseHexDigits(), column == 1 ? f.mask : f.value); return text;
    case 3: return std::to_string(f.word);
    default: return {};
  }
}

namespace {

// Reads trimmed text as an unsigned number and sets `value` only on success. At most 16 digits are
// taken, so even in base 16 the sum fits 64 bits. A character that is no digit becomes 99, which
// is above every base used here. "1F" in base 16 gives 1 * 16 + 15 = 31.
bool ParseDigits(std::string_view text, int base, uint64_t limit, uint64_t& value) {
  const std::string t = plat::Trim(text);
  if (t.empty() || t.size() > 16) return false;
  uint64_t v = 0;
  for (char c : t) {
    const char u = plat::ToUpperAscii(c);
    int digit = (u >= '0' && u <= '9') ? u - '0' : (u >= 'A' && u <= 'F') ? u - 'A' + 10 : 99;
    if (digit >= base) return false;
    v = v * unsigned(base) + unsigned(digit);
  }
  if (v > limit) return false;
  value = v;
  return true;
}

}  // namespace

// Changes only the row in fuses_; the record follows when CollectFuses runs.
bool PartEditor::SetFuseCell(int row, int column, std::string_view text, std::string& error) {
  if (row < 1 || row > fuseTableRows_ || column < 0 || column > 3) return false;
  FuseRow& f = fuses_[size_t(row - 1)];
  const std::string where = "Fuse row " + std::to_string(row);
  uint64_t v = 0;
  if (column == 0) {
    if (text.size() > 15 || text.find('\0') != std::string_view::npos) {
      error = where + ": a fuse name has at most 15 characters";
      return false;
    }
    f.name = text;
    return true;
  }
  if (column == 3) {
    if (!ParseDigits(text, 10, 63, v)) {
      error = where + ": the word number must be 0 to 63";
      return false;
    }
    f.word = int(v);
    return true;
  }
  // The limit depends on the part: "1FFFF" is refused where masks have 16 bits but accepted for
  // PIC24.
  if (!ParseDigits(text, 16, FuseMaskLimit(), v)) {
    char limit[16];
    std::snprintf(limit, sizeof limit, "%X", FuseMaskLimit());
    error = where + ": the " + (column == 1 ? "mask" : "value") + " must be hexadecimal, 0 to " + limit;
    return false;
  }
  (column == 1 ? f.mask : f.value) = uint32_t(v);
  return true;
}

// Runs from the highest bit down to bit 0, so an 8-bit port holding 5 reads "00000101".
std::string PartEditor::PortText(size_t port) const {
  std::string text;
  for (unsigned bit = PortBits(); bit-- > 0;) text += (ports_.at(port) >> bit) & 1 ? '1' : '0';
  return text;
}

// Shorter input fills from the right: "101" sets 5 and clears the higher bits. The limit is 255
// for 8 bits and 65535 for 16.
bool PartEditor::SetPortText(size_t port, std::string_view text, std::string& error) {
  uint64_t v = 0;
  if (port >= ports_.size() || !ParseDigits(text, 2, (1u << PortBits()) - 1, v)) {
    error = std::string("Port ") + (port < ports_.size() ? kPortLetters[port] : '?') + " takes up to " +
            std::to_string(PortBits()) + " binary digits";
    return false;
  }
  ports_[port] = uint32_t(v);
  return true;
}

// Looks up each fuse name and stores its row in working_, stopping at the first error. A name not
// in the pool is stored with index 0 and queued, as the pool may only grow within a save. Clearing
// the queue first keeps repeated calls from queuing a name twice.
std::string PartEditor::CollectFuses() {
  pending_.clear();
  for (unsigned i = 1; i <= kx::chip::kFuseEntries; ++i) {
    const FuseRow& row = fuses_[i - 1];
    const bool named = FuseNeedsName(row) && !plat::Trim(row.name).empty();
    const uint16_t index = named ? kx::FindPoolName(row.name) : 0;
    if (named && index == 0) pending_.push_back({i, row.name});
    if (std::string error = StoreFuse(i, row, named, index); !error.empty()) return error;
  }
  return {};
}

// Only the fuses and the editor's own fields can be refused, so they come first, and on an error
// the snapshot takes back whatever they had already stored.
std::string PartEditor::CollectFields() {
  const kx::TChipRecord before = working_;
  std::string error = CollectFuses();
  if (error.empty()) error = CollectSpecific();
  if (!error.empty()) {
    working_ = before;
    return error;
  }
  // Errata bits past the list and interrupt bits past the list are kept.
  for (unsigned n = 0; n < errata_.size(); ++n) working_.SetBit(kx::chip::kErrata, n, errata_[n]);
  // The bound on k keeps the highest bit number at 255.
  for (size_t k = 0; k < interruptChecks_.size() && k < 255; ++k)
    working_.SetBit(kx::chip::kInterruptSet, unsigned(k + 1), interruptChecks_[k]);
  CollectRows(grid_, Rows(), working_);
  working_.SetU8(kx::chip::kObsolete, obsolete_ ? 1 : 0);
  // Splits each port into its bytes again, 0x013F into 0x3F and 0x01. For other parts the high
  // table is left as it was.
  for (size_t p = 0; p < kPortPositions.size(); ++p) {
    working_.SetU8(kx::chip::kPortMasks + size_t(kPortPositions[p]), uint8_t(ports_[p]));
    if (Pic24()) working_.SetU8(kx::chip::kPortMasksHigh + size_t(kPortPositions[p]), uint8_t(ports_[p] >> 8));
  }
  return {};
}

// A queued name counts as a change by itself, because its index 0 may leave the bytes equal to the
// loaded copy.
bool PartEditor::Changed() const { return working_.bytes != loaded_.bytes || !pending_.empty(); }

// Adds the queued names and rewrites the record within one save, so that the record does not refer
// to names that were never stored.
bool PartEditor::SaveWorking() {
  const std::string error = kx::SaveDeviceChanges([this] {
    for (const auto& [i, name] : pending_) {
      const uint16_t index = kx::AddPoolName(name);
      const size_t o = FuseOffset(i);
      // The pool index has ten bits: the low eight go to byte o + 4, the upper two to the top of
      // byte o + 5, whose lower six bits are kept. Index 0x2A5 stores 0xA5 and sets the top bits
      // to 0x80.
      working_.SetU8(o + 4, uint8_t(index));
      working_.SetU8(o + 5, uint8_t((working_.U8(o + 5) & 0x3F) | ((index >> 8) & 3) << 6));
    }
    kx::RewriteDeviceRecord(pos_, storedName_, 'C', working_);
  });
  if (!error.empty()) {
    ShowMessage(error);
    return false;
  }
  // Only after a successful save does the working record become the new reference for Changed.
  loaded_ = working_;
  storedName_ = working_.Name();
  pending_.clear();
  return true;
}

// The change test must come before the time stamp, which would itself make the records differ.
// After a failed save the stamp and any new pool indexes are taken back, while pending_ stays
// filled for the next attempt.
bool PartEditor::WritePart() {
  if (!Changed()) return true;
  const kx::TChipRecord before = working_;
  working_.SetChangeTime(plat::GetClock().NowDateTime());
  if (SaveWorking()) return true;
  working_ = before;
  return false;
}

// Compares without regard to case. `except` skips the part being renamed, so that its name may
// change in case only; -1 skips none.
bool PartEditor::ListHolds(const std::string& name, int except) const {
  const auto& names = list_.PartNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (int(i) != except && plat::EqualsIgnoreCase(names[i], name)) return true;
  return false;
}

void PartEditor::CopyPart() {
  // The edit shown is offered for saving first: hiding the frame below
  // would otherwise drop it unasked.
  if (!CheckSave()) return;
  const std::string name = AskRecordName("New Device Name:", "Make New Device", "");
  if (name.empty()) return;
  if (ListHolds(name, -1)) {
    ShowMessage(kAlreadyDefined);
    return;
  }
  const int selected = list_.SelectedPart();
  if (selected < 0) return;
  // The copy is made from the record in the database, not from working_.
  const bool copied = ChangeDatabase([&] {
    const std::string from = list_.PartNames()[size_t(selected)];
    kx::TChipRecord copy;
    if (!kx::FindDeviceRecord(from, copy)) return "The part " + from + " is no longer in the device database.";
    copy.SetName(name);
    // The whole part of the date-time is the day: 45000.75 gives 45000.
    copy.SetCreationDay(int(std::floor(plat::GetClock().NowDateTime())));
    return kx::SaveDeviceChanges([&copy] { kx::AddDeviceRecord(copy); });
  });
  if (!copied) return;
  visible_ = false;
  list_.AddAndOpenPart(name);
}

void PartEditor::AskDelete() {
  if (AskYesNo("Are you sure you want to delete this part")) DeletePart();
}

// Deleting renames the record to "@UNUSED" and rewrites it at its own position. The list entry
// goes only after the save has succeeded.
void PartEditor::DeletePart() {
  const int selected = list_.SelectedPart();
  if (selected < 0) return;
  const std::string name = list_.PartNames()[size_t(selected)];
  const bool deleted = ChangeDatabase([&] {
    kx::TChipRecord record;
    kx::RecordPos pos = 0;
    if (!kx::FindDeviceRecord(name, record, &pos)) return "The part " + name + " is no longer in the device database.";
    record.SetName("@UNUSED");
    return kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, name, 'C', record); });
  });
  if (!deleted) return;
  visible_ = false;
  list_.RemovePart(selected);
}

void PartEditor::Rename() {
  const std::string name = AskRecordName("New name for this part:", "Enter ID", working_.Name());
  if (name.empty()) return;
  const int selected = list_.SelectedPart();
  if (ListHolds(name, selected)) {
    ShowMessage(kAlreadyDefined);
    return;
  }
  // The fields are collected first, so the rename also saves the edits on screen.
  if (const std::string error = CollectFields(); !error.empty()) {
    ShowMessage(error);
    return;
  }
  const std::string old = working_.Name();
  working_.SetName(name);
  if (!WritePart()) {
    // WritePart restores the record as it was on entry, which already has the new name, so the old
    // one must be put back here.
    working_.SetName(old);
    return;
  }
  if (selected >= 0) list_.ReplacePart(selected, name);
}

// The settings are read on each call, so a changed folder applies to the next data sheet opened.
std::string DataSheetPath(const kx::TChipRecord& part) {
  const plat::IniFile settings(kx::GetSettingsFileName());
  const std::string folder = settings.ReadString("datasheets", "directory", kx::GetInstallDir() + "Data Sheets/");
  return plat::WithTrailingSlash(plat::ToInternalPath(folder)) + part.ShortString(kx::chip::kDataSheet, 33) + ".pdf";
}

// The mv:: is needed because the member hides the free function of the same name.
std::string PartEditor::DataSheetPath() const { return mv::DataSheetPath(working_); }

void PartEditor::OpenDataSheet() {
  const std::string path = DataSheetPath();
  // An opener that was never set ends in the same message as one that fails; calling an empty
  // std::function would throw.
  if (!opener_ || !opener_(path)) ShowMessage("The data sheet " + path + " cannot be opened.");
}

void PartEditor::ShowHelp() { kx::ShowMessageHelp(HelpContext()); }

std::string PartEditor::NameLabel() const { return working_.Name(); }

std::string PartEditor::ChangedLabel() const { return DateTimeText(working_.ChangeTime()); }

// Item n labels errata bit n, so the order must not change. Both lists have 32 entries: the first
// names bits 0 to 14, while the PIC24 list shares the texts of bits 0 to 13 and numbers the rest
// from "e14". They are built once, on the first call, and returned by reference.
const std::vector<std::string>& PartEditor::ErrataItems() const {
  static const std::vector<std::string> items8 = [] {
    std::vector<std::string> v = {"BRGH can not be 1",        "Don't RMW on TRISC", "Don't use I2C",
                                  "Set CKP when disable SSP", "IBF error",          "Don't use RETURN",
                                  "Ext T1 set TRISC0",        "Skip 800-807",       "Don't use LFSR",
                                  "Don't do BSR 15",          "NOP after GIE=0",    "FFFF after TBLRD",
                                  "FFFF after transfer",      "Don't use RETFIE 1", "Set Bit 9 when idle"};
    for (int n = 15; n < 32; ++n) v.push_back("e" + std::to_string(n));
    return v;
  }();
  static const std::vector<std::string> items16 = [] {
    std::vector<std::string> v(items8.begin(), items8.begin() + 14);
    for (int n = 14; n < 32; ++n) v.push_back("e" + std::to_string(n));
    return v;
  }();
  return Pic24() ? items16 : items8;
}

}  // namespace mv
