/*
 * Reads target memory into files and programs single words through the driver library, and turns
 * tab-separated fuse texts into display lines. The driver calls report failure through a
 * PascalText buffer, whose text is then shown in a message box. Writing one word parses both
 * texts, may ask the user, writes, and reads the word back to choose the status text. The fuse
 * functions work on text alone and need neither driver nor target state.
 */
#include "advancedctrl.h"

#include <cstdio>

#include "driverbinding.h"
#include "drivertext.h"
#include "icdmessages.h"
#include "platform/text.h"
#include "progressview.h"
#include "targetstate.h"
#include "utility.h"

namespace icd {

namespace {

constexpr uint8_t kButtonsYesNo = 8 | 4;
constexpr int kAnswerYes = 3;

// Pads to at least four digits but does not cut longer values: 0x1F gives 001F, 0x12345 gives
// 12345.
std::string Hex4(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04lX", value);
  return text;
}

// Empty fields are kept, so there is one entry more than there are tabs: an empty text gives one
// empty field, and a trailing tab adds one at the end.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t tab; (tab = text.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(text.substr(from, tab - from));
  fields.push_back(text.substr(from));
  return fields;
}

bool Upload(TDriverLibraries& drivers, const std::string& fileName, PascalText& err) {
  const bool read =
      drivers.Dbg().DBG_UPLOAD_FROM_TARGET(PascalText(fileName).in(), &ReportProgress, err.out(), PascalText::kCapacity);
  // Runs after a failed upload too, so the progress view is finished before the caller shows the
  // error text.
  ProgressView().Finish();
  return read;
}

}  // namespace

bool ReadTargetToFile(TDriverLibraries& drivers, const std::string& fileName) {
  PascalText err;
  if (Upload(drivers, fileName, err)) return true;
  ShowSpecialMessage("ICD Error", err.str());
  return false;
}

bool ReadDataToFile(TDriverLibraries& drivers, const std::string& fileName) {
  PascalText err;
  const bool read = drivers.Dbg().DBG_SET_BURN_MODE(kBurnEeprom, err.out(), PascalText::kCapacity) &&
                    Upload(drivers, fileName, err) &&
                    drivers.Dbg().DBG_SET_BURN_MODE(kBurnAll, err.out(), PascalText::kCapacity);
  if (!read) ShowSpecialMessage("ICD Error", err.str());
  return read;
}

long StrictHexToInt(const std::string& text) {
  const std::string digits = plat::UpperCase(plat::Trim(text));
  // Six digits limit the value to FFFFFF, which fits a long even where that has 32 bits.
  if (digits.empty() || digits.size() > 6) throw ConvertError("Invalid hex conversion");
  long value = 0;
  for (char c : digits) {
    const int d = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
    if (d < 0) throw ConvertError("Invalid hex conversion " + digits);
    value = value * 16 + d;
  }
  return value;
}

void WriteOneWord(TDriverLibraries& drivers, TTargetState& state, const std::string& addressText,
                  const std::string& valueText) {
  const long address = StrictHexToInt(addressText);
  const long value = StrictHexToInt(valueText);
  PascalText err;
  auto failed = [&] {
    ShowSpecialMessage("ICD Error", err.str());
    state.SetErrorText(err.str());
  };
  auto readWord = [&](uint16_t& word) {
    uint8_t bytes[2] = {};
    if (!drivers.Dbg().DBG_READ_ROM(0, int32_t(address), 1, bytes, err.out(), PascalText::kCapacity)) return false;
    // The low byte comes first: FF 3F becomes 0x3FFF. The write below splits the value in the same
    // order.
    word = uint16_t(bytes[0] | bytes[1] << 8);
    return true;
  };
  uint16_t word = 0;
  // Here 0x3FFF counts as not yet programmed, so that word is written without a question. Any
  // answer but yes returns before the write and leaves the status text as it was.
  if (!state.ProgramModeNormal()) {
    if (!readWord(word)) return failed();
    if (word != 0x3FFF &&
        kx::ShowXMessageBox("The address is already programmed, write may not work with this programming mode,try "
                            "changing the mode to normal, if supported and try it again.Do you still want to "
                            "continue with the write?",
                            "ICD Warning", kButtonsYesNo) != kAnswerYes)
      return;
  }
  const uint8_t bytes[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8 & 0xFF)};
  // A failed write skips the read-back. After success, word holds what the target returned, not
  // what was sent, so the comparison below checks the real content.
  if (!drivers.Dbg().DBG_WRITE_ROM(0, int32_t(address), 1, bytes, err.out(), PascalText::kCapacity) || !readWord(word))
    return failed();
  const std::string outcome = Hex4(word) + " was written to address " + Hex4(address);
  if (word != uint16_t(value)) kx::ShowXMessageBox(outcome, "ICD Error", 1);
  state.SetErrorText(word == uint16_t(value) ? Hex4(value) + " was written to address " + Hex4(address) : outcome);
}

std::vector<std::string> FuseWordLines(const std::string& rawHex, bool dsPic) {
  std::vector<std::string> kept, lines;
  const std::vector<std::string> fields = Fields(rawHex);
  for (size_t i = 0; i < fields.size(); ++i)
    if (!dsPic || (i + 1) % 3 != 0) kept.push_back(fields[i]);
  // Each pair is joined in reverse: FF, 3F, 00, 01 gives "3FFF " and "0100 ". A field without a
  // partner, such as the empty one after a trailing tab, is dropped.
  for (size_t i = 0; i + 1 < kept.size(); i += 2) lines.push_back(kept[i + 1] + kept[i] + " ");
  return lines;
}

std::vector<std::string> FuseSettingLines(const std::string& decoded) { return Fields(decoded); }

}  // namespace icd
