/*
 * Edits one debugger interface record of the device database. LoadInterface reads it into loaded_
 * and working_ and spreads it over the text fields and methods_. Typed fields and methods reach
 * working_ only through CollectFields, while the RAM cells, the read table's numbers and LoadHex
 * write to it directly. WriteInterface saves working_, so the fields must be collected before it
 * runs. Copying and deleting work on a record freshly read from the database instead.
 */
#include "mvicd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "kx_dirs.h"
#include "mvhex.h"
#include "mvpart.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"
#include "teskhelp.h"
#include "utility.h"

namespace mv {

namespace {

// Slot s of the read algorithm table is at kSlots + 4s: start, length, method.
constexpr size_t kSlots = kx::TIcdRecord::kReadRows;
constexpr size_t kWAddress = kx::TIcdRecord::kWAddress;
constexpr size_t kLoadDate = kx::TIcdRecord::kLoadDate, kLoadCount = kx::TIcdRecord::kLoadCount,
                 kImage = kx::TIcdRecord::kImage;
constexpr const char* kIcdAlreadyDefined = "That device is already defined.";
constexpr const char* kInterfaceGone = "The interface is no longer in the device database.";

std::string Hex(uint64_t v, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(v));
  return text;
}

// Up to `digits` hexadecimal digits (blanks around are ignored).
bool ParseHex(const std::string& text, int digits, uint32_t& value) {
  const std::string t = plat::Trim(text);
  if (t.empty() || t.size() > size_t(digits)) return false;
  uint32_t v = 0;
  for (char c : t) {
    // The cast keeps characters above 127 from reaching isxdigit as negative numbers, for which it
    // is undefined.
    if (!std::isxdigit(uint8_t(c))) return false;
    v = v * 16 + uint32_t(std::isdigit(uint8_t(c)) ? c - '0' : plat::ToUpperAscii(c) - 'A' + 10);
  }
  value = v;
  return true;
}

// Decides whether the RAM range fields are collected: CollectFields leaves those two words alone
// for other names.
bool IsWideName(const std::string& text) {
  const std::string upper = plat::UpperCase(text);
  for (const char* mark : {"30F", "33F", "24F"})
    if (upper.find(mark) != std::string::npos) return true;
  return false;
}

// List items begin with a two-digit id, so "07 NAME" gives 7; -1 stands for no usable id.
int ItemId(const std::string& item) {
  long long id = -1;
  return item.size() >= 2 && plat::ParseInteger(item.substr(0, 2), id) ? int(id) : -1;
}

std::string SkipSeparators(std::string text) {
  const size_t first = text.find_first_not_of("\t ,");
  return first == std::string::npos ? "" : text.substr(first);
}

}  // namespace

// The position in this list is the number kept in a slot's method byte, so reordering the entries
// would change the meaning of stored records.
const std::vector<std::string>& ReadMethods() {
  static const std::vector<std::string> methods = {"None",     "Read ICD", "Use adr-80h",  "Use adr-100h",
                                                   "Blackout", "Use PCL",  "Use Alias ==>"};
  return methods;
}

// Family 6 leaves out the fourth byte of each group of four: distances 0, 1, 2, 4, 5, 6 become
// offsets 0 to 5, and 3 or 7 give -1. Other families use the distance itself. The result is
// brought into 0 to 65535, also for an address below the start, since % keeps the sign of a
// negative number.
long ImageOffset(uint64_t address, uint64_t start, bool family6) {
  const int64_t d = int64_t(address - start);
  if (family6 && (d & 3) == 3) return -1;
  const int64_t offset = family6 ? d - (d + 1) / 4 : d;
  return long(((offset % 65536) + 65536) % 65536);
}

bool IcdFrame::LoadInterface(const std::string& itemText) {
  // Stays false on each failing return, so visible_ is set only once all fields are filled.
  visible_ = false;
  const int itemId = ItemId(itemText);
  try {
    kx::TIcdRecord record;
    kx::RecordPos pos = 0;
    if (itemId < 1 || !kx::FindIcdRecord(uint8_t(itemId), record, &pos)) {
      ShowEditorMessage("The debugger interface " + itemText + " is not in the device database.");
      return false;
    }
    loaded_ = record;
    pos_ = pos;
    chips.clear();
    kx::ForEachDevice(
        [this](const kx::TChipRecord& part) {
          if (part.U8(kx::chip::kIcdId) != loaded_.Id()) return true;
          chips.push_back(part.Name());
          family_ = part.FamilyCode();
          return true;
        },
        kx::FamilyBit(0) | kx::FamilyBit(1) | kx::FamilyBit(2) | kx::FamilyBit(3) | kx::FamilyBit(6));
  } catch (const std::exception& e) {
    ShowEditorMessage(e.what());
    return false;
  }
  // The name in the database is kept apart from working_, whose name may change before the record
  // is rewritten.
  storedName_ = loaded_.Name();
  working_ = loaded_;
  // Methods are held as signed numbers, so a byte FF becomes -1 and is shown as a number, not as a
  // list entry.
  for (size_t s = 1; s <= 48; ++s) methods_[s] = int8_t(working_.U8(kSlots + 3 + 4 * s));
  wide_ = IsWideName(itemText);
  ShowFields();
  visible_ = true;
  return true;
}

void IcdFrame::ShowFields() {
  std::string fuses;
  // Empty fuse places are skipped, so a gap in the record closes up in the text and is gone after
  // the next CollectFuses.
  for (unsigned k = 0; k < kx::TIcdRecord::kForcedFuseCount; ++k)
    if (const uint16_t n = working_.ForcedFuse(k)) fuses += (fuses.empty() ? "" : ", ") + kx::GetPoolName(n);
  forcedFuses = fuses;
  icdName = working_.Name();
  debugStart = Hex(working_.U32(kx::TIcdRecord::kExecStart), 1);
  debugSize = Hex(working_.U16(kx::TIcdRecord::kExecSize), 1);
  romStart = Hex(working_.U32(kx::TIcdRecord::kRomStart), 1);
  romEnd = Hex(working_.U32(kx::TIcdRecord::kRomEnd), 1);
  wAddress = Hex(working_.U16(kWAddress), 4);
  ramStart = Hex(working_.U16(66), 4);
  ramEnd = Hex(working_.U16(68), 4);
  id = working_.Id();
}

std::string IcdFrame::LoadDateLabel() const { return DateTimeText(working_.F64(kLoadDate), 2); }
// The count is shown in hexadecimal: 496 bytes read "1F0h bytes".
std::string IcdFrame::BytesLabel() const { return Hex(working_.U16(kLoadCount), 3) + "h bytes"; }
std::string IcdFrame::ChangedLabel() const { return DateTimeText(working_.ChangeTime()); }

// Clears all fuse places, then fills them from the text in order. An unknown name is reported and
// its place left 0, but this stops nothing: the result is always empty.
std::string IcdFrame::CollectFuses() {
  for (unsigned k = 0; k < kx::TIcdRecord::kForcedFuseCount; ++k)
    working_.SetU16(kx::TIcdRecord::kForcedFuses + 2 * k, 0);
  std::string text = SkipSeparators(plat::UpperCase(forcedFuses));
  for (unsigned k = 0; k < kx::TIcdRecord::kForcedFuseCount && !text.empty(); ++k) {
    size_t end = text.find(',');
    // A blank separates names only when no comma is left in the rest of the text.
    if (end == std::string::npos) end = text.find(' ');
    const std::string name = text.substr(0, end);
    // Any name of the pool is a fuse, however far into the pool it stands.
    if (const uint16_t index = kx::FindPoolName(name)) working_.SetU16(kx::TIcdRecord::kForcedFuses + 2 * k, index);
    else ShowEditorMessage(name + " is not a valid fuse");
    text = end == std::string::npos ? "" : SkipSeparators(text.substr(end + 1));
  }
  return {};
}

// Moves the typed fields into working_, all or none: a bad field or id restores the copy taken
// first, so a refused entry leaves no half-changed record. The result is the message, empty on
// success.
std::string IcdFrame::CollectFields() {
  const kx::TIcdRecord before = working_;
  struct Field {
    const std::string& text;
    const char* caption;
    int digits;
    size_t offset;
    int width;
  };
  std::vector<Field> fields = {{debugStart, "Start Address:", 6, kx::TIcdRecord::kExecStart, 4},
                               {debugSize, "Size:", 4, kx::TIcdRecord::kExecSize, 2},
                               {romStart, "ROM Start:", 8, kx::TIcdRecord::kRomStart, 4},
                               {romEnd, "ROM End:", 8, kx::TIcdRecord::kRomEnd, 4},
                               {wAddress, "W", 4, kWAddress, 2}};
  if (IsWideName(icdName)) {
    fields.push_back({ramStart, "RAM Start:", 4, 66, 2});
    fields.push_back({ramEnd, "RAM End:", 4, 68, 2});
  }
  for (const Field& f : fields) {
    uint32_t v = 0;
    if (!ParseHex(f.text, f.digits, v)) {
      working_ = before;
      return std::string("\"") + f.caption + "\" takes up to " + std::to_string(f.digits) + " hexadecimal digits";
    }
    if (f.width == 4) working_.SetU32(f.offset, v);
    else working_.SetU16(f.offset, uint16_t(v));
  }
  // The list shows ids in two characters and ItemId reads just those, so larger ids could not be
  // found again.
  if (id < 1 || id > 99) {
    working_ = before;
    return "An interface id is a number from 1 to 99";
  }
  // Comes after the checks because it clears the fuse places and may show messages, neither of
  // which should happen for a refused entry.
  CollectFuses();
  working_.SetName(icdName);
  working_.SetU8(kx::TIcdRecord::kId, uint8_t(id));
  for (size_t s = 1; s <= 48; ++s) working_.SetU8(kSlots + 3 + 4 * s, uint8_t(methods_[s]));
  return {};
}

// Saves a copy, so loaded_ and working_ keep their state when the write fails. The record is
// addressed by its position, stored name and kind 'I'; storedName_ follows only after success,
// because the next rewrite needs the name then in the database.
bool IcdFrame::WriteInterface() {
  kx::TIcdRecord record = working_;
  if (Changed()) record.SetChangeTime(plat::GetClock().NowDateTime());
  record.SetKind('I');
  const std::string error = kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos_, storedName_, 'I', record); });
  if (!error.empty()) {
    ShowEditorMessage(error);
    return false;
  }
  loaded_ = working_ = record;
  storedName_ = record.Name();
  return true;
}

// Compares names without regard to case, skipping the three characters of id and blank before
// them. The item `except` is left out; -1 leaves out none.
bool IcdFrame::ListHolds(const std::string& name, int except) const {
  const EntryList& list = list_();
  for (size_t i = 0; i < list.items.size(); ++i)
    if (int(i) != except &&
        plat::EqualsIgnoreCase(list.items[i].substr(std::min<size_t>(3, list.items[i].size())), name))
      return true;
  return false;
}

void IcdFrame::Rename() {
  const std::string name = AskRecordName("New name for this part:", "Enter ID", icdName);
  if (name.empty()) return;
  EntryList& list = list_();
  // The interface's own item is excluded, so a change of case alone is allowed.
  if (ListHolds(name, list.itemIndex)) {
    ShowEditorMessage(kIcdAlreadyDefined);
    return;
  }
  if (const std::string error = CollectFields(); !error.empty()) {
    ShowEditorMessage(error);
    return;
  }
  const std::string old = working_.Name();
  // Setting the name in both records keeps them from differing by it; when the write fails both
  // get the old name back. The field and the list item follow only after a successful write.
  loaded_.SetName(name);
  working_.SetName(name);
  if (!WriteInterface()) {
    loaded_.SetName(old);
    working_.SetName(old);
    return;
  }
  icdName = name;
  if (list.itemIndex >= 0 && size_t(list.itemIndex) < list.items.size())
    list.items[size_t(list.itemIndex)] = InterfaceItem(working_.Id(), name);
}

void IcdFrame::CopyInterface() {
  // Must come first: the copy is read from the database, so it contains only what has been saved.
  if (!CheckSave()) return;
  const std::string name = AskRecordName("New Device Name:", "Make New Device", "");
  if (name.empty()) return;
  if (ListHolds(name, -1)) {
    ShowEditorMessage(kIcdAlreadyDefined);
    return;
  }
  EntryList& list = list_();
  std::set<int> used;
  for (const std::string& item : list.items) used.insert(ItemId(item));
  // Takes the lowest free id: with 1, 2 and 4 in use the copy gets 3. An item without a readable
  // id adds -1 to the set, which blocks nothing.
  int newId = 1;
  while (newId <= 99 && used.count(newId)) ++newId;
  if (newId > 99) {
    ShowEditorMessage("Every interface id from 1 to 99 is taken: delete an interface first.");
    return;
  }
  const int selected = ItemId(list.Selected());
  if (selected < 1) return;
  const bool copied = ChangeDatabase([&] {
    kx::TIcdRecord copy;
    // The explicit std::string gives both returns of the lambda the same type, which its deduced
    // result requires.
    if (!kx::FindIcdRecord(uint8_t(selected), copy)) return std::string(kInterfaceGone);
    copy.SetName(name);
    copy.SetKind('I');
    // Rounding down drops the time of day and keeps the day number.
    copy.SetCreationDay(int(std::floor(plat::GetClock().NowDateTime())));
    copy.SetU8(kx::TIcdRecord::kId, uint8_t(newId));
    return kx::SaveDeviceChanges([&copy] { kx::AddDeviceRecord(copy); });
  });
  if (!copied) return;
  visible_ = false;
  const std::string item = InterfaceItem(uint8_t(newId), name);
  list.items.push_back(item);
  std::sort(list.items.begin(), list.items.end());
  // Sorting may move the new item, so its index is looked up afterwards; open_ runs once the list
  // selects it.
  list.itemIndex = list.FindExact(item);
  if (open_) open_();
}

void IcdFrame::AskDelete() {
  if (!AskYesNo("Are you sure you want to delete this definition")) return;
  visible_ = false;
  DeleteInterface();
}

void IcdFrame::DeleteInterface() {
  EntryList& list = list_();
  const int selected = ItemId(list.Selected());
  if (selected < 1) return;
  const bool deleted = ChangeDatabase([&] {
    kx::TIcdRecord record;
    kx::RecordPos pos = 0;
    if (!kx::FindIcdRecord(uint8_t(selected), record, &pos)) return std::string(kInterfaceGone);
    // The record stays in the database, renamed and without its kind. The old name is taken before
    // it is overwritten because the rewrite still identifies the record by it.
    const std::string name = record.Name();
    record.SetName("@UNUSED");
    record.SetKind(' ');
    return kx::SaveDeviceChanges([&] { kx::RewriteDeviceRecord(pos, name, 'I', record); });
  });
  if (!deleted) return;
  visible_ = false;
  list.items.erase(list.items.begin() + list.itemIndex);
  list.itemIndex = -1;
}

// Sizes the block to reach the next multiple of 1024: start 1C30 ends at 2000 and gives 3D0. A
// start already on a multiple gives 0, and an unreadable start leaves the size as it is.
void IcdFrame::SizeFromStart() {
  uint32_t start = 0;
  if (!ParseHex(debugStart, 6, start)) return;
  debugSize = Hex(((start + 1023) & ~1023u) - start, 1);
}

void IcdFrame::ShowHelp() const { kx::ShowMessageHelp(31200); }

std::string IcdFrame::TracePath() const { return kx::GetUserDataDir() + "HEXDEBUG.TXT"; }

// Copies the bytes of a HEX file that fall into the typed range into the image of working_ and
// logs the fate of each byte in the trace file. The range comes from the text fields, so it counts
// before CollectFields has run. A refused file changes nothing, and image bytes the file does not
// cover keep their values.
bool IcdFrame::LoadHex(const std::string& path) {
  uint32_t start = 0, size = 0;
  if (!ParseHex(debugStart, 6, start) || !ParseHex(debugSize, 4, size)) {
    ShowEditorMessage("\"Start Address:\" and \"Size:\" must be hexadecimal numbers");
    return false;
  }
  const bool bytes = family_ == kx::kFamilyPic18;
  // HEX files count bytes, while the fields count words except for PIC18. Start 1F00 with size 100
  // means 1F00 to 1FFF there and 3E00 to 3FFF otherwise.
  const uint64_t first = bytes ? start : uint64_t(start) * 2;
  const uint64_t last = first + (bytes ? uint64_t(size) : 2 * uint64_t(size)) - 1;
  std::string text, error;
  std::vector<HexByte> data;
  if (!plat::ReadWholeFile(path, text, error) || !ReadIntelHex(text, data, error)) {
    ShowEditorMessage("The HEX file " + path + " is refused: " + error);
    return false;
  }
  std::string trace = "Hexfile Range Requested: " + Hex(first, 6) + " to " + Hex(last, 6) + "\n";
  unsigned count = 0;
  const bool family6 = family_ == kx::kFamilyPic24;
  for (const HexByte& b : data) {
    trace += Hex(b.address, 6) + ": ";
    const long offset = ImageOffset(b.address, first, family6);
    // Offsets wrap at 64K, so a far address can land on a low offset; the test against first and
    // last is what keeps it out of the image.
    if (offset < 0) {
      trace += "removed\n";
    } else if (offset < long(kImageSize) && b.address >= first && b.address <= last) {
      working_.SetU8(kImage + size_t(offset), b.value);
      ++count;
      trace += "used " + Hex(b.value, 2) + "\n";
    } else {
      trace += offset < long(kImageSize) ? "OOR\n" : "OUT OF SPACE\n";
    }
  }
  std::string traceError;
  plat::CreateDirectories(plat::FolderOf(TracePath()));
  // A trace that cannot be written is reported but does not undo the load.
  if (!plat::WriteFileAtomically(TracePath(), trace, traceError)) ShowEditorMessage(traceError);
  working_.SetF64(kLoadDate, plat::DateTimeFromUnix(plat::FileModificationTime(path).value_or(0)));
  working_.SetU16(kLoadCount, uint16_t(count));
  ShowEditorMessage(std::to_string(count) + " bytes loaded.");
  return true;
}

std::string IcdFrame::RamCellText(int row) const {
  return row >= 0 && row < int(kx::TIcdRecord::kRamSlotCount) ? Hex(working_.RamSlot(unsigned(row)), 4) : "";
}

bool IcdFrame::SetRamCell(int row, const std::string& text, std::string& error) {
  uint32_t v = 0;
  if (row < 0 || row >= int(kx::TIcdRecord::kRamSlotCount) || !ParseHex(text, 4, v)) {
    error = "A RAM address takes up to 4 hexadecimal digits";
    return false;
  }
  working_.SetU16(kx::TIcdRecord::kRamSlots + 2 * size_t(row), uint16_t(v));
  return true;
}

// Maps a grid row to its slot by walking from row 1. An alias row takes two slots, because its
// target address is held in the one after it: with slot 1 an alias, row 2 is slot 3. A result
// above 48 means the row has no slot, and callers must test for it before using methods_.
int IcdFrame::SlotOfRow(int row) const {
  int slot = 1;
  for (int r = 2; r <= row && slot <= 48; ++r) slot += methods_[size_t(slot)] == kAliasMethod ? 2 : 1;
  return slot;
}

std::string IcdFrame::ReadCellText(int row, int column) const {
  static const char* const kHeadings[] = {"Start", "Len", "How", ""};
  if (column < 0 || column > 3) return {};
  if (row == 0) return kHeadings[column];
  const int s = SlotOfRow(row);
  if (row < 0 || s > 48) return {};
  const size_t at = kSlots + 4 * size_t(s);
  switch (column) {
    case 0: return Hex(working_.U16(at), 4);
    case 1: return Hex(working_.U8(at + 2), 2);
    case 2: {
      const int m = methods_[size_t(s)];
      return m >= 0 && m < int(ReadMethods().size()) ? ReadMethods()[size_t(m)] : std::to_string(m);
    }
    // The fourth column is the start word of the following slot, which slot 48 does not have.
    default: return s < 48 ? Hex(working_.U16(at + 4), 4) : "";
  }
}

bool IcdFrame::ReadCellWhite(int row, int column) const {
  // The slot test must come first, since methods_ may not be indexed past 48.
  return column == 3 && row >= 1 && (SlotOfRow(row) > 48 || methods_[size_t(SlotOfRow(row))] != kAliasMethod);
}

bool IcdFrame::SetReadCell(int row, int column, const std::string& text, std::string& error) {
  // The heading row gets a number past the last slot and is refused by the next line, which leaves
  // `error` unset.
  const int s = row >= 1 ? SlotOfRow(row) : 99;
  if (s > 48 || column < 0 || column > 3 || (column == 3 && s == 48)) return false;
  const size_t at = kSlots + 4 * size_t(s);
  if (column == 2) {
    for (size_t m = 0; m < ReadMethods().size(); ++m)
      if (text == ReadMethods()[m]) {
        // Changes methods_ only; CollectFields puts it into the record. Switching to or from the
        // alias method also shifts which slots the rows below stand for.
        methods_[size_t(s)] = int(m);
        return true;
      }
    error = "Choose a method of the list";
    return false;
  }
  uint32_t v = 0;
  if (!ParseHex(text, column == 1 ? 2 : 4, v)) {
    error = column == 1 ? "A length takes up to 2 hexadecimal digits" : "An address takes up to 4 hexadecimal digits";
    return false;
  }
  if (column == 1) working_.SetU8(at + 2, uint8_t(v));
  else working_.SetU16(column == 0 ? at : at + 4, uint16_t(v));
  return true;
}

// The method must be copied in methods_ as well, because CollectFields overwrites the method bytes
// in the record from there.
void IcdFrame::CopySlot(int to, int from) {
  for (size_t b = 0; b < 4; ++b)
    working_.SetU8(kSlots + 4 * size_t(to) + b, working_.U8(kSlots + 4 * size_t(from) + b));
  methods_[size_t(to)] = methods_[size_t(from)];
}

void IcdFrame::InsertSlot(int row) {
  const int s = SlotOfRow(row);
  if (s > 48) return;
  // Runs from the end down so that each slot is copied before it is overwritten; the content of
  // slot 48 drops out. Below the top, the last step also copies slot s - 1 into s, so the new row
  // starts with the addresses of the one before it and method 0.
  for (int k = 47; k >= s - 1 && k >= 1; --k) CopySlot(k + 1, k);
  // Slot 0 is no slot (its bytes are the high half of "ROM End" and the
  // W address): a row inserted at the top starts empty.
  if (s == 1) working_.SetU32(kSlots + 4, 0);
  methods_[size_t(s)] = 0;
}

void IcdFrame::RemoveSlot(int row) {
  const int s = SlotOfRow(row);
  if (s > 46) return;
  // Runs upwards, the reverse of InsertSlot, so each slot is read before it is overwritten.
  for (int k = s; k <= 46; ++k) CopySlot(k, k + 1);
}

}  // namespace mv
