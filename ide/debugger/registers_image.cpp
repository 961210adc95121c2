/*
 * Reads W0 to W15 out of the target's data memory and formats them as table rows. ReadWRegisters
 * stores the values and Rows gives the stored ones without asking the target, so a read has to
 * come first for them to be current.
 */
#include "registers_image.h"

#include <cstdio>

#include "dbg_session.h"

namespace dbg {

namespace {
constexpr uint16_t kReadSize = 2048;
}

bool TRegistersImage::IsPic24Core() const { return session_.chipRecord.FamilyCode() == kx::kFamilyPic24; }

void TRegistersImage::ReadWRegisters() {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (busy_ || !proxy) return;
  busy_ = true;
  const TDbgSessionState state = session_.SessionState();
  session_.SetSessionState(dsReadingRam);
  std::vector<uint8_t> buffer(kReadSize + 1, 0);
  bool refused = false;
  std::string err;
  try {
    refused = !proxy->ReadRam(0, kReadSize, buffer.data(), err);
    // A register is two bytes, low byte first: 0x34 then 0x12 give 0x1234, and W1 comes from bytes
    // 2 and 3. A refused read leaves the old values.
    if (!refused)
      for (size_t i = 0; i < 16; ++i) w_[i] = uint16_t(buffer[2 * i] | buffer[2 * i + 1] << 8);
  } catch (const TRequestUnloadException&) {
  }
  busy_ = false;
  // As after a full read: the state is back before the error shows.
  if (session_.GetDbgProxy()) session_.SetSessionState(state);
  if (refused) session_.ReportError(err);
}

std::vector<std::pair<std::string, std::string>> TRegistersImage::Rows() const {
  const auto hex = [](uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return std::string(text);
  };
  if (!IsPic24Core()) return {{"W", "0000"}};
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 16; ++i) rows.emplace_back("W" + std::to_string(i), hex(w_[i]));
  return rows;
}

}  // namespace dbg
