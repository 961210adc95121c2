// TFPIC: reading the whole target back, saving it as a HEX file, loading a
// firmware file and keeping the oscillator calibration word across an erase.
#include <algorithm>

#include "hexfile.h"
#include "icd_chip.h"
#include "icd_errors.h"
#include "platform/paths.h"

namespace icd {

namespace {

constexpr uint32_t kUploadUnits = 16;
constexpr uint32_t kPic18IdAddress = 0x200000;

// Every three bytes followed by a zero byte: the 24-bit core's file form.
std::string Widen24(const std::string& data) {
  std::string out;
  // A zero follows only a complete group of three, so 6 bytes become 8, while one or two trailing
  // bytes are copied without padding.
  for (size_t i = 0; i < data.size(); ++i) {
    out += data[i];
    if (i % 3 == 2) out += '\0';
  }
  return out;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

uint32_t TFPIC::ReadPieceUnits() const {
  // A unit that announces its packets is read in packets of that size, a
  // whole number of 16-unit pieces; the others 16 units at a time.
  const uint16_t payload = UsablePayload();
  // The division rounds the unit's block size down to whole pieces: a block of 100 gives 6 * 16 =
  // 96 units, and one below 16 still gives 16.
  return payload ? kUploadUnits * std::max<uint32_t>(1, uint32_t(ProgramBlockSize(payload)) / kUploadUnits)
                 : kUploadUnits;
}

namespace {
// Data EEPROM bytes per read: as many 8-byte records as a short reply (its
// address and at most 252 bytes) and the unit's packets carry.
uint32_t DataReadPiece() {
  const uint16_t payload = UsablePayload();
  // Three payload bytes are set aside and the rest is cut to whole 8-byte records: a payload of 64
  // gives 61 / 8 * 8 = 56 bytes, and large payloads stop at 248.
  return payload ? std::max<uint32_t>(8, std::min<uint32_t>(252, payload - 3u) / 8 * 8) : 8;
}
}  // namespace

uint32_t TFPIC::UploadProgramBytes() const {
  // Zero here keeps an unselected program area out of the progress total in UploadChip.
  if (!chipRecordLoaded || !ProgramSelected()) return 0;
  uint32_t count = ToByteAddress(chipRecord.ProgramWords());
  return Family() == kx::kFamilyPic18 || Family() == kx::kFamilyPic24 ? 2 * count : count;
}

// Reads `units` file units from `fileStart` into the program image; `base`
// is subtracted from the file address the blocks keep.
void TFPIC::UploadProgramRange(uint32_t fileStart, uint32_t units, uint32_t base, TProgressCallback progress,
                               bool canCancel, uint32_t& done, uint32_t total) {
  // The product is formed in 64 bits because done * 100 would overflow 32 bits beyond about 42.9
  // million units. An empty total reports 0 percent instead of dividing by zero.
  auto wanted = [&] {
    return Report(progress, total ? int(uint64_t(done) * 100 / total) : 0, canCancel, "Read Data: " + imageName);
  };
  const uint32_t pieceUnits = ReadPieceUnits();
  std::vector<ReadRange> ranges;
  std::vector<uint32_t> pieces;
  // The two lists run in parallel: `pieces` counts file units, `ranges` the bytes the device
  // returns. With pieces of 16, 40 units split into 16, 16 and 8. On 24-bit parts 64 file units
  // are only 48 device bytes, since the fourth byte of each group exists just in the file.
  for (uint32_t at = 0; at < units; at += pieces.back()) {
    pieces.push_back(std::min(pieceUnits, units - at));
    ranges.push_back({ToDeviceAddress(fileStart + at), mode24 ? pieces.back() / 4 * 3 : pieces.back()});
  }
  size_t next = 0;
  uint32_t at = 0;
  // The host is asked before the first read and after each block but the last, so a cancel can no
  // longer discard an upload whose data has all arrived.
  const bool whole = ranges.empty() || (wanted() && ReadProgramBlocks(ranges, [&](const memdata& read) {
    if (read.data.size() != ranges[next].count)
      Raise<EICDMemoryReadFailed>("The ICD did not return the request amount of data");
    // Subtracting `base` makes the image start at zero for a part read from an offset: with start
    // and base both 32, the first block is stored at address 0.
    memdata block{fileStart + at - base, mode24 ? Widen24(read.data) : read.data, 0};
    AddMemoryRecord(block);
    // Positions advance by file units, not by the bytes received, which are fewer on 24-bit parts.
    // `next` may move on only after both sums have used it.
    at += pieces[next];
    done += pieces[next++];
    return next == ranges.size() || wanted();
  }));
  if (whole) return;
  // Raising skips the ExitProgramMode at the end of UploadChip, so a canceled read has to leave
  // programming mode here.
  ExitProgramMode();
  Raise<EICDMemoryReadFailed>("Canceled by the user");
}

void TFPIC::UploadChip(TProgressCallback progress, bool canCancel, bool readData) {
  ClearAll();
  const std::string name = ChipName();
  bool mcp = name == "MCP250XX";
  uint32_t start = mcp ? 32 : 0;
  uint32_t programCount = UploadProgramBytes();
  // The chip record counts data EEPROM in 16-byte steps, so a stored 16 means 256 bytes.
  uint32_t dataCount = readData && DataSelected() ? uint32_t(chipRecord.U16(kx::chip::kDataEeSize16)) * 16 : 0;
  uint32_t total = programCount + dataCount, done = 0;
  if (ProgramSelected()) {
    BeforeRead(start);
    // The comparison guards the unsigned subtraction, which would wrap to a huge count when there
    // are fewer units than `start`.
    UploadProgramRange(start, programCount > start ? programCount - start : 0, start, progress, canCancel, done,
                       total);
    if (!mode24 && !mcp) {
      uint8_t family = Family();
      // The address is kept in file bytes: a recorded location of 0x2000 becomes 0x4000. Zero
      // means that no id block is read for this family.
      uint32_t idAddress = family == kx::kFamilyPic18 ? kPic18IdAddress
                           : family == 0 || family == 1 || family == 7
                               ? 2 * chipRecord.U32(kx::chip::kIdLocation)
                               : 0;
      if (idAddress) {
        memdata ids;
        ReadProgramBlock(ToDeviceAddress(idAddress), 8, ids);
        // The read used the device address, but the image is keyed by file address, so the block
        // is relabeled before it is stored.
        ids.address = idAddress;
        ids.flag = 0;
        AddMemoryRecord(ids);
      }
    }
  }
  if (ConfigSelected()) {
    ReadConfigFromTarget();
    if (Family() == kx::kFamily12Bit && configRecord.address == chipRecord.U16(kx::chip::kEditorConfigLocation))
      configRecord.address = 0xFFF;
    // SaveUploadAsHex expects the widened form: 21 device bytes become the 28 it splits into
    // records of 16 and 12.
    if (mode24) configRecord.data = Widen24(configRecord.data);
  }
  EndRead();
  if (dataCount && !mode24) {
    BeforeDataRead(0);
    const uint32_t pieceBytes = DataReadPiece();
    for (uint32_t at = 0; at < dataCount;) {
      memdata block;
      uint32_t piece = std::min<uint32_t>(pieceBytes, dataCount - at);
      ReadDataBlock(at, piece, block);
      if (block.data.size() != piece) Raise<EICDMemoryReadFailed>("The ICD did not return the request amount of data");
      // The image keeps records of 8 bytes.
      for (uint32_t record = 0; record < piece; record += 8)
        dataImage.push_back({at + record, block.data.substr(record, 8)});
      at += piece;
    }
    EndDataRead();
  }
  // A base of 0 keeps these blocks at their high file addresses, apart from the program blocks
  // that start at 0.
  if (mode24 && ProgramSelected()) UploadProgramRange(0x1000000, 2944, 0, progress, canCancel, done, total);
  ExitProgramMode();
}

void TFPIC::SaveUploadAsHex(const std::string& fileName) {
  imageName = fileName;
  THEXWriter writer;
  if (ProgramSelected())
    for (const StoredMem& block : programImage) writer.AddRecord({block.address, block.data, 0});
  if (DataSelected())
    for (const StoredMem& block : dataImage) {
      memdata out;
      DataRecordToFile({block.address, block.data, 0}, out);
      writer.AddRecord(out);
    }
  if (ConfigSelected() && !configRecord.data.empty()) {
    uint32_t at = ToByteAddress(configRecord.address);
    if (mode24) {
      // Configuration data longer than 16 bytes is split over two records, the second addressed 16
      // file bytes further on.
      writer.AddRecord({at, configRecord.data.substr(0, 16), 0});
      if (configRecord.data.size() > 16) writer.AddRecord({at + 16, configRecord.data.substr(16, 12), 0});
    } else {
      writer.AddRecord({at, configRecord.data, 0});
    }
  }
  const std::string name = ChipName();
  writer.WriteFile(fileName, ";" + name, name.rfind("PIC18", 0) == 0 || mode24);
}

void TFPIC::LoadHexFile(const std::string& fileName, std::string& caption, std::string& errorText) {
  errorText.clear();
  THEXLoader loader;
  if (!loader.Open(fileName)) {
    errorText = loader.OpenFailure();
    return;
  }
  // The old image is dropped only once the new file has opened, so a failed open leaves the loaded
  // image untouched.
  ClearAll();
  memdata block;
  while (loader.ReadRecord(mode24, block) && !block.data.empty()) AddMemoryRecord(block, loader);
  imageName = plat::NameOf(fileName);
  caption = THEXLoader::ReadFamilyComment(fileName);
  LoadFinished();
}

namespace {

uint16_t LittleEndianWord(const uint8_t bytes[2]) { return uint16_t(bytes[0] | bytes[1] << 8); }

// The backup location of the calibration word on the parts that keep one.
uint32_t CalibrationBackup(const std::string& name) {
  // Names must match exactly. A result of 0 means no backup, and RestoreCalibrationWord then skips
  // that step.
  for (const char* part : {"PIC10F200", "PIC10F204", "PIC10F220"})
    if (name == part) return 0x104;
  for (const char* part : {"PIC10F202", "PIC10F206", "PIC10F222", "PIC12F508"})
    if (name == part) return 0x204;
  for (const char* part : {"PIC12F509", "PIC12F510", "PIC16F505", "PIC16F506"})
    if (name == part) return 0x404;
  return 0;
}

}  // namespace

void TFPIC::SaveCalibrationWord() {
  uint8_t bytes[2] = {0, 0};
  // Zero stands for "nothing saved" and makes RestoreCalibrationWord write nothing. This must run
  // before the erase, while the word is still in the chip.
  savedCalibrationWord = 0;
  if (Has(ChipName(), "PIC18F67J")) {
    ReadRom(kPic18IdAddress, 2, bytes);
    savedCalibrationWord = LittleEndianWord(bytes);
  } else if (chipRecord.U8(kx::chip::kOsccalLocation) != 0 && Family() != kx::kFamilyPic24) {
    // The word sits in the last program location: a part of 0x400 words is read at 0x3FF.
    ReadRom(chipRecord.ProgramWords() - 1, 2, bytes);
    savedCalibrationWord = LittleEndianWord(bytes);
  }
}

void TFPIC::RestoreCalibrationWord() {
  const std::string name = ChipName();
  const uint8_t saved[2] = {uint8_t(savedCalibrationWord & 0xFF), uint8_t(savedCalibrationWord >> 8)};
  if (Has(name, "PIC18F67J") && savedCalibrationWord) WriteRom(nullptr, "", saved, 2, kPic18IdAddress);
  if (!savedCalibrationWord || chipRecord.U8(kx::chip::kOsccalLocation) == 0 || Family() == kx::kFamilyPic24) return;
  // An erased word reads as all ones over the core's width, 14 bits or 12.
  const uint16_t erased = Family() == kx::kFamily14Bit ? 0x3FFF : 0xFFF;
  uint8_t bytes[2] = {0, 0};
  uint32_t last = chipRecord.ProgramWords() - 1;
  ReadRom(last, 2, bytes);
  // The saved word goes back only where the location reads erased; any other content is left
  // alone, because programming over it could not simply replace it.
  if (LittleEndianWord(bytes) == erased) WriteRom(nullptr, "", saved, 2, last);
  if (uint32_t backup = CalibrationBackup(name)) {
    ReadRom(backup, 2, bytes);
    if (LittleEndianWord(bytes) == 0xFFF) WriteRom(nullptr, "", saved, 2, backup);
  }
}

}  // namespace icd
