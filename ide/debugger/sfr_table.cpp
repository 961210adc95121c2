/*
 * Keeps an address, a present value and a previous value for each special-function register of the
 * session's chip. ActivateSession has to run first: it fills the register list and sizes both
 * value vectors to it, and the other methods index all three by row. ReadSfrValues takes the
 * values from the session's RAM image, and EditValue writes back through the same image.
 */
#include "sfr_table.h"

#include "dbg_session.h"
#include "platform/ini_file.h"

namespace dbg {

namespace {
constexpr const char* kSfrSection = "debugsfr";
}

void TSfrTable::ActivateSession() {
  const kx::TChipRecord& record = session_.chipRecord;
  pic18_ = record.FamilyCode() == kx::kFamilyPic18;
  pic24_ = record.FamilyCode() == kx::kFamilyPic24;
  byteNames_.clear();
  wordNames_.clear();
  try {
    // Only the family's own name list is read. If that fails, the registers are still listed below
    // and a number past the end of the names gives an empty name.
    pic24_ ? kx::ReadWordRegisters(wordNames_) : kx::ReadByteRegisters(byteNames_);
  } catch (const std::exception& e) {
    session_.ReportError(e.what());
  }
  kx::UnpackAddressTable(record, registers_);
  previous_.assign(registers_.size(), 0);
  current_.assign(registers_.size(), 0);
  if (Repaint) Repaint();
}

std::string TSfrTable::RegisterName(uint16_t address) const {
  // The list is sorted by address: descending on PIC18 parts.
  int low = 0, high = Count() - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const uint16_t at = registers_[size_t(middle)].address;
    if (at == address) {
      const size_t number = registers_[size_t(middle)].number;
      if (number < 1) return "";
      if (pic24_) return number <= wordNames_.size() ? wordNames_[number - 1].name : "";
      return number <= byteNames_.size() ? byteNames_[number - 1].name : "";
    }
    // In the descending list 0xFFF, 0xFFE, 0xFFD a search for 0xFFD meets 0xFFE in the middle,
    // which is not smaller, so it goes on in the higher rows.
    if ((at < address) == pic18_) high = middle - 1;
    else low = middle + 1;
  }
  return "";
}

void TSfrTable::ReadSfrValues(bool) {
  TRamImage& ram = session_.Ram();
  if (ram.IsRamCacheStale()) ram.ReadAllRam(true);
  // Has to come before the loop overwrites the values, since Changed compares the two vectors.
  previous_ = current_;
  for (int row = 0; row < Count(); ++row) current_[size_t(row)] = ram.Byte(Address(row), TRamImage::kImage);
  if (Repaint) Repaint();
}

void TSfrTable::Refresh() {
  if (autoRead) ReadSfrValues(false);
  else if (Repaint) Repaint();
}

bool TSfrTable::CanEdit() const { return session_.SessionState() == dsHalted; }

bool TSfrTable::EditValue(int row, uint32_t value) {
  if (!CanEdit() || row < 0 || row >= Count() || value > 0xFFFF) return false;
  // The low byte goes to the target through the RAM image, which then reads
  // the whole data memory again at its next refresh.
  const uint8_t low = uint8_t(value);
  // Written first, so that a failed write leaves the shown value as it was.
  if (!session_.Ram().EditByte(Address(row), low)) return false;
  current_[size_t(row)] = low;
  session_.Ram().InvalidateRamCache();
  if (Repaint) Repaint();
  return true;
}

void TSfrTable::LoadSettings(const plat::IniFile& ini) { autoRead = ini.ReadBool(kSfrSection, "autoread", true); }

void TSfrTable::SaveSettings(plat::IniFile& ini) const { ini.WriteBool(kSfrSection, "autoread", autoRead); }

}  // namespace dbg
