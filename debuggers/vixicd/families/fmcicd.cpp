#include "fmcicd.h"

#include <algorithm>

#include "hexfile.h"
#include "icd_errors.h"
#include "icd_frame.h"
#include "icd_older.h"

namespace icd {

namespace {

constexpr uint32_t kConfigWord = 0x2007;

// Places a loaded block word by word: `place` names the image a word
// address goes to (none drops the word) and the byte address it takes
// there. Words that follow each other in one image stay one block.
template <typename Place>
void PlaceWords(const memdata& block, Place place) {
  MemoryList* last = nullptr;
  uint32_t next = 0;
  for (size_t i = 0; i < block.data.size(); i += 2) {
    uint32_t word = block.address / 2 + uint32_t(i / 2);
    uint32_t at = 0;
    MemoryList* image = place(word, at);
    if (!image) {
      last = nullptr;
      continue;
    }
    if (image != last || at != next) image->push_back({at, std::string()});
    image->back().data += block.data.substr(i, 2);
    last = image;
    next = at + 2;
  }
}

}  // namespace

// ---- the unit's own firmware ----

bool TFMCICD::AddMemoryRecord(const memdata& block) {
  PlaceWords(block, [&](uint32_t word, uint32_t& at) -> MemoryList* {
    at = word * 2;
    if (word == kConfigWord) return nullptr;
    // Data memory starts at 0x2100 itself: its first byte is no program word.
    return word >= 0x2100 ? &dataImage : &programImage;
  });
  return true;
}

bool TFMCICD::AddMemoryRecord(const memdata& block, const THEXLoader& reader) {
  switchCodeStart = reader.SwitchCodeStart();
  switchCodeLength = reader.SwitchCodeLength();
  return AddMemoryRecord(block);
}

void TFMCICD::Program(TProgressCallback progress, bool canCancel, bool, int programStart, int programEnd, int, int,
                      bool) {
  BeforeProgram();
  if (switchCodeLength == 0) return;
  uint32_t first = switchCodeStart, last = switchCodeStart + switchCodeLength;
  // Word addresses: the image's byte addresses until they are translated.
  auto outside = [&](const StoredMem& b) {
    uint32_t word = split ? b.address : b.address / 2;
    return word < first || word > last;
  };
  std::stable_partition(programImage.begin(), programImage.end(), outside);
  TranslateAddresses();
  uint64_t total = ProgramBytes() + DataBytes(), done = 0;
  auto percent = [&] {
    return total ? programStart + int((done * uint64_t(programEnd - programStart) + total / 2) / total) : programStart;
  };
  if (programImage.empty()) return;
  if (!Report(progress, programStart, canCancel, "Update Firmware")) {
    ExitProgramMode();
    Raise<EICDMemoryWriteFailed>("Canceled by the user");
  }
  McStartIcdWrite({programImage.front().address, std::string(), 0});
  for (const StoredMem& block : programImage) {
    McWriteIcdMemory({block.address, block.data, 0});
    done += block.data.size();
    if (!Report(progress, percent(), canCancel, "Update Firmware")) Raise<EICDMemoryWriteFailed>("Canceled by the user");
  }
  // The last command switches to the new firmware, which does not answer it.
  WaitWithMessages(1000);
  DevicePort().SetRts(true);
  DevicePort().Write("$6308\r");
  WaitWithMessages(1000);
}

// ---- a target through the unit ----

bool TFMCTARGET::AddMemoryRecord(const memdata& block) {
  PlaceWords(block, [&](uint32_t word, uint32_t& at) -> MemoryList* {
    if (word == kConfigWord) return nullptr;
    bool data = word >= 0x2100 && word <= 0x21FF;
    at = data ? (word & 0xFF) * 2 : word * 2;
    return data ? &dataImage : &programImage;
  });
  return true;
}

void TFMCTARGET::EraseProgramMemory(uint32_t address, bool) {
  McStartTargetReload({address, std::string(), 0});
  reloadOpen_ = true;
}

void TFMCTARGET::WriteProgramRecord(const memdata& block) {
  McWriteTargetProgram(block);
  reloadOpen_ = true;
}

void TFMCTARGET::AfterConfigWrite() {
  McFinishTargetReload();
  reloadOpen_ = false;
}

// The data image keeps two address units a byte until it is written.
void TFMCTARGET::EraseDataMemory(uint32_t address, bool) {
  reloadOpen_ = false;
  McStartTargetDataWrite({address / 2, std::string(), 0});
}

void TFMCTARGET::WriteDataRecord(const memdata& block) { McWriteTargetData({block.address / 2, block.data, 0}); }

void TFMCTARGET::EndDataWrite() { McFinishTargetDataWrite(); }

// ---- plain routines ----

void McPrepareIcd() {
  try {
    McSendCommand(0x6300);
    McExchange(0x6300, 500);
    return;
  } catch (const EICDException&) {
  }
  try {
    uint32_t rate = uint32_t(DevicePort().Baud());
    PulseUnitReset();
    McChangeBaud(rate);
    McInitializeIcd(500);
    WaitWithMessages(500);
  } catch (const std::exception&) {
    // The download or the reload that follows reports a unit that stays silent.
  }
}

bool McDownloadToTarget(const std::string& fileName, uint8_t* debug, TProgressCallback progress, const ErrText& err) {
  try {
    McPrepareIcd();
    TFMCTARGET chip;
    std::string caption, loadError;
    chip.LoadHexFile(fileName, caption, loadError);
    if (!loadError.empty()) {
      err.Set(loadError);
      return false;
    }
    if (debug) *debug = 0;
    chip.ProgramChip(progress, true, true, true);
    // A program written without data after it is finished here: the
    // sequence's own finish comes only with a configuration write.
    if (chip.ReloadOpen()) chip.AfterConfigWrite();
    return true;
  } catch (const EICDException& e) {
    err.Set(e.Message());
  } catch (const std::exception& e) {
    err.Set(e.what());
  }
  return false;
}

}  // namespace icd
