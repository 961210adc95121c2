/*
 * Holds Intel HEX data as sparse blocks of 64 cells and presents them as a grid of eight-cell
 * rows. Load merges record bytes into cells through SetCell, then BuildRows derives the sorted row
 * list that the grid calls index into. Edits leave that list alone, which stays right because
 * SetCellText accepts only cells that already hold data. SaveText walks the file's text again with
 * the same address arithmetic as Load, so the two have to be changed together.
 */
#include "hexedit_model.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "hex_records.h"
#include "platform/safe_file.h"

namespace tools {

namespace {

// A ":" record with all its bytes; false when the line is too short for
// them or holds no hexadecimal digits where they stand.
struct Record {
  int count = 0, type = 0;
  uint32_t address = 0;
  std::vector<uint8_t> data;
};
bool ParseRecord(const std::string& line, Record& r) {
  if (line.empty() || line[0] != ':') return false;
  const int count = HexByteAt(line, 1), high = HexByteAt(line, 3), low = HexByteAt(line, 5), type = HexByteAt(line, 7);
  if (count < 0 || high < 0 || low < 0 || type < 0) return false;
  // The address is still the record's own 16 bits; Load and SaveText add the upper half, because
  // it depends on earlier records.
  r = {count, type, uint32_t(high << 8 | low), {}};
  for (int i = 0; i < count; ++i) {
    const int b = HexByteAt(line, 9 + 2 * size_t(i));
    if (b < 0) return false;
    r.data.push_back(uint8_t(b));
  }
  return true;
}

// The lines of a text without their line ends, and whether the last one
// had one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

CellLayout LayoutOfFamily(int familyIndex) {
  switch (familyIndex) {
    case 0:
    case 1: return {2, 1, true};
    case 3:
    case 4: return {2, 2, false};
    case 2:
    case 5:
    case 6:
    case 7: return {4, 2, true};
    default: return {1, 1, false};
  }
}

// ---- TcellDataTable

const TcellBlock* TcellDataTable::Find(uint32_t address) const {
  // The search finds the first block that starts beyond the address. The block before it is the
  // one candidate, and it counts only if the address lies within its 64 cells.
  const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), address,
                                   [](uint32_t a, const TcellBlock& b) { return a < b.first; });
  if (it == blocks_.begin()) return nullptr;
  const TcellBlock& b = *(it - 1);
  return address - b.first < 64 ? &b : nullptr;
}

void TcellDataTable::SetCell(uint32_t address, uint32_t value) {
  // Clearing the low six bits gives the block's start: 0x47 belongs to the block at 0x40.
  const uint32_t first = address & ~63u;
  auto it = std::lower_bound(blocks_.begin(), blocks_.end(), first,
                             [](const TcellBlock& b, uint32_t a) { return b.first < a; });
  if (it == blocks_.end() || it->first != first) {
    TcellBlock block;
    block.first = first;
    // Inserting at the lower bound keeps the blocks sorted, which the binary searches depend on.
    // It can move other blocks, so pointers from Find or CellRef do not survive a SetCell that
    // adds one.
    it = blocks_.insert(it, block);
  }
  it->values[address - first] = value;
  it->present[address - first] = true;
}

uint32_t TcellDataTable::GetCell(uint32_t address) const {
  const TcellBlock* b = Find(address);
  return b ? b->values[address - b->first] : 0;
}

uint32_t* TcellDataTable::CellRef(uint32_t address) {
  const TcellBlock* b = Find(address);
  return b ? const_cast<uint32_t*>(&b->values[address - b->first]) : nullptr;
}

bool TcellDataTable::HasCellData(uint32_t address) const {
  const TcellBlock* b = Find(address);
  return b && b->present[address - b->first];
}

uint64_t TcellDataTable::CellSpan() const {
  return blocks_.empty() ? 0 : uint64_t(blocks_.back().first) + 63 - blocks_.front().first;
}

// ---- HexDocumentModel

bool HexDocumentModel::Load(const std::string& text, std::string& error) {
  table_ = TcellDataTable();
  rows_.clear();
  modified_ = false;
  uint32_t upper = 0;
  const std::vector<std::string> lines = Lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.size() < 10 || line[0] != ':') continue;
    Record r;
    if (!ParseRecord(line, r)) {
      const int type = HexByteAt(line, 7);
      // A damaged record of another type does not stop the load, as its content is not used. An
      // unreadable type is -1, fails the first test and is reported as an error.
      if (type > 0 && type != 4) continue;  // only data and address records matter
      // rows_ was cleared at the start, so table and grid are both empty after a failure.
      table_ = TcellDataTable();
      error = "line " + std::to_string(n + 1) + " is cut short or holds a character that is no hexadecimal digit";
      return false;
    }
    if (r.type == 4 && r.count >= 2) upper = uint32_t(r.data[0] << 8 | r.data[1]);
    if (r.type != 0) continue;
    uint64_t base = uint64_t(upper) * 65536 + r.address;
    if (layout_.halved) base /= 2;
    for (int i = 0; i < r.count; ++i) {
      // With four-byte cells, step 2 and halved addresses, a record at file address 0x0100 has
      // base 0x80: its bytes 0 to 3 go to cell 0x80 and bytes 4 to 7 to cell 0x82.
      const uint32_t cell = uint32_t(base + uint64_t(i / layout_.size) * layout_.step);
      const int shift = 8 * (i % layout_.size);
      // The first byte of a cell is its lowest. Just the eight bits at shift are replaced, so the
      // cell's other bytes are kept; a cell not seen before starts from 0.
      const uint32_t value = (table_.GetCell(cell) & ~(0xFFu << shift)) | uint32_t(r.data[size_t(i)]) << shift;
      table_.SetCell(cell, value);
    }
  }
  BuildRows();
  return true;
}

void HexDocumentModel::BuildRows() {
  // The set both sorts the row addresses and drops the duplicates that arise when several cells
  // share a row. With step 2 a row spans 16 addresses, so cell 0x86 falls in row 0x80.
  std::set<uint32_t> rows;
  const uint32_t rowSpan = uint32_t(kCells * layout_.step);
  for (const TcellBlock& b : table_.Blocks())
    for (uint32_t i = 0; i < 64; ++i)
      if (b.present[i]) rows.insert((b.first + i) / rowSpan * rowSpan);
  rows_.assign(rows.begin(), rows.end());
}

std::string HexDocumentModel::SaveText(const std::string& fileText) const {
  std::string out;
  uint32_t upper = 0;
  for (const std::string& line : Lines(fileText)) {
    Record r;
    if (!ParseRecord(line, r) || (r.type != 0 && r.type != 4)) {
      // Lines has removed the line ends, so each line written gets CR LF, whatever the file had
      // before.
      out += line + "\r\n";
      continue;
    }
    if (r.type == 4) {
      if (r.count >= 2) upper = uint32_t(r.data[0] << 8 | r.data[1]);
      out += line + "\r\n";
      continue;
    }
    uint64_t base = uint64_t(upper) * 65536 + r.address;
    if (layout_.halved) base /= 2;
    std::string record = ":" + HexText(uint32_t(r.count), 2) + HexText(r.address, 4) + "00";
    unsigned sum = unsigned(r.count) + (r.address >> 8) + (r.address & 0xFF);
    for (int i = 0; i < r.count; ++i) {
      const uint32_t cell = uint32_t(base + uint64_t(i / layout_.size) * layout_.step);
      // A byte whose cell holds no data in the table keeps the value it has in the record.
      const uint8_t byte =
          table_.HasCellData(cell) ? uint8_t(table_.GetCell(cell) >> (8 * (i % layout_.size))) : r.data[size_t(i)];
      record += HexText(byte, 2);
      sum += byte;
    }
    // The checksum brings the sum of all record bytes to 0 modulo 256: a sum of 0x13 gives ED. The
    // outer mask turns 0x100 into 00 when the sum is already a multiple of 256. Type 00 adds
    // nothing to it.
    out += record + HexText((0x100 - (sum & 0xFF)) & 0xFF, 2) + "\r\n";
  }
  return out;
}

std::string HexDocumentModel::Heading(int column) const {
  if (column == 0) return "Address";
  return HexText(uint32_t((column - 1) * layout_.step), 2);
}

uint32_t HexDocumentModel::CellAddress(int row, int column) const {
  // Row 1 is rows_[0], because row 0 is the heading. Nothing is checked here, so callers have to
  // test the row first, as CellShown does.
  return rows_[size_t(row - 1)] + uint32_t((column - 1) * layout_.step);
}

bool HexDocumentModel::CellShown(int row, int column) const {
  return row >= 1 && row < RowCount() && column >= 1 && column <= kCells &&
         table_.HasCellData(CellAddress(row, column));
}

std::string HexDocumentModel::CellText(int row, int column) const {
  if (row < 1 || row >= RowCount()) return "";
  if (column == 0) return HexText(rows_[size_t(row - 1)], 4);
  if (!CellShown(row, column)) return "";
  return HexText(table_.GetCell(CellAddress(row, column)), 2 * layout_.size);
}

bool HexDocumentModel::SetCellText(int row, int column, const std::string& text) {
  // Shorter text is taken as a number with leading zeros, so "3F" in a two-byte cell stores
  // 0x003F. The length limit also keeps the value within 32 bits.
  if (!CellShown(row, column) || text.empty() || text.size() > size_t(2 * layout_.size)) return false;
  uint32_t value = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = value * 16 + uint32_t(d);
  }
  // The table is touched after every digit has been checked, so refused text leaves the cell and
  // the modified flag as they were.
  table_.SetCell(CellAddress(row, column), value);
  modified_ = true;
  return true;
}

bool LoadHexDocument(HexDocumentModel& model, const std::string& path, std::string& error) {
  std::string text;
  if (!plat::ReadWholeFile(path, text, error)) return false;
  if (model.Load(text, error)) return true;
  error = "Cannot read " + path + ": " + error;
  return false;
}

bool SaveHexDocument(HexDocumentModel& model, const std::string& path, std::string& error) {
  std::string text;
  // The file is read again because the model keeps cells and not lines; the comments and other
  // records to preserve come from the disk. The modified flag is cleared only once the write has
  // succeeded.
  if (!plat::ReadWholeFile(path, text, error)) return false;
  if (!plat::WriteFileAtomically(path, model.SaveText(text), error)) return false;
  model.ClearModified();
  return true;
}

}  // namespace tools
