#pragma once
// The device database: a flat file of 4096-byte records (parts, debugger
// interfaces, the name pool, register name and definition lists), with the
// operations every program of the suite uses to read it and the device table
// editor uses to write it. Multi-byte integers are little-endian.
//
// Input/output and format failures are raised as DeviceFileError. Every
// count or length read from the file is range-checked, so a damaged file
// gives an error or a clamped value, never a read outside a record.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

constexpr size_t kDeviceRecordSize = 4096;
constexpr size_t kRecordNameWidth = 33;  // short string, at most 32 characters
constexpr size_t kPayloadOffset = 60;

class DeviceFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Common header and raw bytes of every record.
struct TDeviceFileRecord {
  std::array<uint8_t, kDeviceRecordSize> bytes{};

  uint8_t U8(size_t offset) const;
  uint16_t U16(size_t offset) const;
  uint32_t U32(size_t offset) const;
  double F64(size_t offset) const;
  void SetU8(size_t offset, uint8_t v);
  void SetU16(size_t offset, uint16_t v);
  void SetU32(size_t offset, uint32_t v);
  void SetF64(size_t offset, double v);
  // A length byte and characters, the length clamped to width - 1.
  std::string ShortString(size_t offset, size_t width) const;
  // Cuts the text to width - 1 characters; the rest of the field is kept.
  void SetShortString(size_t offset, size_t width, std::string_view text);
  bool Bit(size_t offset, unsigned n) const;  // bit n mod 8 of byte offset + n div 8
  void SetBit(size_t offset, unsigned n, bool on);

  std::string Name() const { return ShortString(0, kRecordNameWidth); }
  void SetName(std::string_view name) { SetShortString(0, kRecordNameWidth, name); }
  char Kind() const { return static_cast<char>(bytes[59]); }
  void SetKind(char kind) { bytes[59] = static_cast<uint8_t>(kind); }
  double ChangeTime() const { return F64(33); }
  void SetChangeTime(double t) { SetF64(33, t); }
  // Whole days of a date-time; stored minus 30000.
  int CreationDay() const { return int(U16(41)) + 30000; }
  void SetCreationDay(int day) { SetU16(41, static_cast<uint16_t>(day - 30000)); }
};

// Family codes of byte 60 of a part record.
enum Family : uint8_t {
  kFamily12Bit = 0, kFamily14Bit = 1, kFamilyYelm = 2, kFamilyPic18 = 3,
  kFamilySx = 4, kFamilyAvr = 5, kFamilyPic24 = 6, kFamilyMemory = 7
};

// Offsets of the part record fields ('C').
namespace chip {
constexpr size_t kFamily = 60, kDspUnit = 61, kDeviceId = 62, kDataSheet = 64, kObsolete = 97,
                 kMplabId = 98, kParCode = 100, kDipPins = 106, kPinout = 107, kScratchRam = 108,
                 kProgramWords = 109, kLastAccessLoc = 113, kStack = 114, kDataEeSize16 = 115,
                 kEditorConfigLocation = 117, kDataEeStart = 119, kDataEeType = 123, kFlashAccess = 124,
                 kShared70To7F = 126, kExternalMem = 127, kSfrIn100 = 128, kHwDeviceId = 130,
                 kHwMask = 132, kProgramming = 134, kIcdId = 135, kTested = 136, kPortMasks = 141,
                 kErrata = 170, kInterruptSet = 1086, kNoPeripheralInterrupts = 1169, kNoTris = 1170,
                 kOsccalLocation = 1172, kOsconFormat = 1173, kTimer1 = 1181, kAdcChannels = 1186,
                 kAdcBits = 1193, kComparator = 1205, kIdLocation = 1218, kWdtBase = 1222,
                 kResetVector = 1230, kEnhanced16 = 1231, kConfigLocation = 1243, kPortMasksHigh = 1582,
                 kLastUserRam = 1636, kRegisterMap = 1904, kRamMap = 3584;
constexpr size_t kRegisterMapSize = 1000;
constexpr size_t kRamMapSize = 512;
constexpr unsigned kFuseEntries = 150;
}  // namespace chip

// One labelled field of a part record as the device table editor shows it.
struct ChipField {
  const char* label;
  uint16_t offset;
  uint8_t width;  // 1, 2 or 4: an unsigned integer; 33: a short string
};
// Every scalar field with an editor label, in offset order.
const std::vector<ChipField>& ChipFields();
// The field with this label (compared ignoring case); nullptr when none.
const ChipField* FindChipField(std::string_view label);

// The code list of a code field ("A|B|C": the stored value is the position
// of the entry), for families 0 to 5, or with `pic24` for family 6 (whose
// own lists replace some of the others); empty when the label has none.
std::string_view ChipCodeList(std::string_view label, bool pic24 = false);
// Position of `text` in the field's code list (ignoring case), -1 when none.
int ChipCodeOf(std::string_view label, std::string_view text, bool pic24 = false);

// One configuration-bit setting of a part (entry 1..150).
struct TFuseEntry {
  uint16_t mask = 0;
  uint16_t value = 0;
  uint16_t nameIndex = 0;  // 1-based name pool position, 10 bits; 0 = unused
  uint8_t word = 0;        // 1-based configuration word number, 6 bits
};

// A part record.
struct TChipRecord : TDeviceFileRecord {
  TChipRecord() = default;
  explicit TChipRecord(const TDeviceFileRecord& r) : TDeviceFileRecord(r) {}
  uint8_t FamilyCode() const { return U8(chip::kFamily); }
  uint32_t ProgramWords() const { return U32(chip::kProgramWords); }
  uint8_t PortMask(char letter) const;  // 0 for letters outside A..K
  void SetPortMask(char letter, uint8_t mask);
  bool HasInterrupt(unsigned n) const { return n >= 1 && n <= 255 && Bit(chip::kInterruptSet, n); }
  void SetInterrupt(unsigned n, bool on);
  TFuseEntry Fuse(unsigned i) const;  // zero entry outside 1..150
  void SetFuse(unsigned i, const TFuseEntry& e);
};

// One row of a debugger-interface record's "Read Algorithm" table: how the
// RAM from `address` on (`length` bytes) is read, `method` a code of the
// list "None", "Read ICD", "Use adr-80h", "Use adr-100h", "Blackout",
// "Use PCL", "Use Alias ==>" (whose alias address is the next row's start).
struct TReadRow {
  uint16_t address = 0;
  uint8_t length = 0;
  uint8_t method = 0;
};

// A debugger-interface record ('I').
struct TIcdRecord : TDeviceFileRecord {
  TIcdRecord() = default;
  explicit TIcdRecord(const TDeviceFileRecord& r) : TDeviceFileRecord(r) {}
  // Row j (1..48) of the read algorithm table is at kReadRows + 4j.
  static constexpr size_t kExecStart = 60, kExecSize = 64, kRamSlots = 66, kRomStart = 266,
                          kRomEnd = 270, kReadRows = 272, kWAddress = 274, kForcedFuses = 676,
                          kLoadDate = 756, kLoadCount = 764, kImage = 766, kId = 3834;
  static constexpr unsigned kRamSlotCount = 52, kForcedFuseCount = 20, kReadRowCount = 48, kImageSize = 3067;
  uint8_t Id() const { return U8(kId); }
  uint16_t RamSlot(unsigned k) const { return k < kRamSlotCount ? U16(kRamSlots + 2 * k) : 0xFFFF; }
  uint16_t ForcedFuse(unsigned k) const { return k < kForcedFuseCount ? U16(kForcedFuses + 2 * k) : 0; }
  uint16_t WAddress() const { return U16(kWAddress); }
  // Rows outside 1..48 read as empty (address 0xFFFF).
  TReadRow ReadRow(unsigned j) const;
  void SetReadRow(unsigned j, const TReadRow& row);
  // The date-time of the executive's HEX file and the count of bytes taken from it.
  double LoadDate() const { return F64(kLoadDate); }
  uint16_t LoadCount() const { return U16(kLoadCount); }
  // The debug executive image (kImageSize bytes).
  const uint8_t* Image() const { return bytes.data() + kImage; }
};

// ---- fuse entry getters (0 outside 1..150) ----
uint16_t GetFuseMask(const TDeviceFileRecord& r, unsigned i);
uint16_t TFuseEntry_VALUE(const TDeviceFileRecord& r, unsigned i);
uint16_t GetFuseNameIndex(const TDeviceFileRecord& r, unsigned i);
uint8_t GetFuseWordNumber(const TDeviceFileRecord& r, unsigned i);

// ---- packed register map ----
struct AddressPair {
  uint16_t address = 0;
  uint16_t number = 0;  // 1-based entry of the register definition list
  bool operator==(const AddressPair&) const = default;
};
using AddressList = std::vector<AddressPair>;
constexpr size_t kMaxAddressPairs = 512;

// The packed bytes of a list (groups and the closing 0), without size limit.
std::vector<uint8_t> PackAddressBytes(const AddressList& list);
// Packs into the register map area; DeviceFileError when the list has more
// than 512 pairs or does not fit the 1000-byte area.
void PackAddressTable(TDeviceFileRecord& r, const AddressList& list);
// Unpacks the register map area; never reads outside it.
void UnpackAddressTable(const TDeviceFileRecord& r, AddressList& list);

// ---- families ----
using DeviceSet = uint8_t;  // bit i = family index i (0..7)
constexpr DeviceSet kAllFamilies = 0xFF;
constexpr DeviceSet FamilyBit(unsigned index) { return index < 8 ? DeviceSet(1u << index) : DeviceSet(0); }
void FamilyCodeName(unsigned index, std::string& text);  // index & 0x7F in 0..7, else unchanged
unsigned FamilyIndexOf(std::string_view codeText);       // 7 when unknown
char FamilyLetter(unsigned index);                       // '?' outside 0..7

// ---- access to the file (one module state per process) ----
using RecordPos = uint32_t;

void SetDeviceFile(const std::string& path);
std::string DEVICE_DATABASE_PATH();
bool TestPartsShown();  // "directories.ini" stands beside the database

// By name, or by position with "@#nnnnn" (parts and debugger records) or
// "##nnnnn" (any kind). Past the end the out record's name becomes "@EOF".
// `pos` receives the record's number when found.
bool FindDeviceRecord(std::string_view name, TDeviceFileRecord& record, RecordPos* pos = nullptr);
bool FindIcdRecord(uint8_t id, TDeviceFileRecord& record, RecordPos* pos = nullptr);
using DeviceCallback = std::function<bool(const TChipRecord&)>;
bool ForEachDevice(const DeviceCallback& callback, DeviceSet set);
bool ForEachIcdRecord(const std::function<bool(const TIcdRecord&)>& callback);
// Stores a new record in the first "@UNUSED" slot or at the end; the result
// is its number.
RecordPos AddDeviceRecord(const TDeviceFileRecord& record);
// Writes `record` at `pos` after checking that the record stored there still
// has the name `storedName` and the kind `storedKind` (the ones the caller
// read); a mismatch or a position past the end raises DeviceFileError.
void RewriteDeviceRecord(RecordPos pos, std::string_view storedName, char storedKind,
                         const TDeviceFileRecord& record);
// Runs `writes` (calls of AddPoolName, AddDeviceRecord and
// RewriteDeviceRecord) as one save: they go into a copy of the file in its
// folder, which is then flushed to the disk and renamed over the file, its
// mode kept. The result is empty when saved; otherwise it is the message
// (naming the file), and the file and the loaded name pool are as before.
std::string SaveDeviceChanges(const std::function<void()>& writes);
// Number of whole records in the file (0 when it does not exist).
RecordPos DeviceRecordCount();
// Why the file at `path` cannot serve as the device database, in one
// sentence naming the file: missing, unreadable, empty, cut short (not a
// whole number of records) or holding no part record (not a device
// database); empty when it can.
std::string DeviceDatabaseProblem(const std::string& path);

// ---- name pool ----
void LoadNamePool();                          // from the database file
std::string LoadNamePoolText(std::FILE* f);   // concatenated 'F' payloads
const std::string& NamePool();
std::string GetPoolName(uint16_t n);
// The n-th name (from 1) of a pool text; empty for 0 or past the end.
std::string PoolNameAt(std::string_view pool, uint16_t n);
// Number of the name (upper-cased) in the loaded pool; 0 when absent.
uint16_t FindPoolName(std::string_view name);
// Upper-cased; existing number or a new one (DeviceFileError above 1023).
uint16_t AddPoolName(std::string_view name);

std::string DeviceNameFromId(uint16_t mplabId);
// Names of the parts in `set`; the result is the list position noted for
// the last part whose processor id equals `mplabId` (0 when none).
int FillDeviceList(std::vector<std::string>& list, DeviceSet set, uint16_t mplabId);

// ---- register name and definition lists ----
constexpr size_t kMaxRegisterNames = 8196, kMaxCategories = 75, kMaxRegisterEntries = 5195;
struct RegisterNameList {
  std::vector<std::string> names;       // at most 16 characters each
  std::vector<std::string> categories;  // at most 40 characters each
};
struct RegisterDef {
  std::string name;
  std::string text;  // from the form feed on
};
template <unsigned Bits>
struct RegisterEntry {
  std::string name;  // at most 16 characters
  uint8_t reserved = 0;
  std::array<uint16_t, Bits> bitNames{};  // 1-based name list positions, 0 = none
  bool operator==(const RegisterEntry&) const = default;
};
using ByteRegister = RegisterEntry<8>;
using WordRegister = RegisterEntry<16>;

// `pic24` selects the 'N'/'D' kinds, otherwise 'n'/'d'.
void ReadRegisterNames(RegisterNameList& list, bool pic24);
void WriteRegisterNames(const RegisterNameList& list, bool pic24);
void ReadRegisterDefs(std::vector<RegisterDef>& list, bool pic24);
void WriteRegisterDefs(const std::vector<RegisterDef>& list, bool pic24);
// `total` receives the number of entries seen (only the first 5195 are kept).
void ReadByteRegisters(std::vector<ByteRegister>& list, size_t* total = nullptr);
void WriteByteRegisters(const std::vector<ByteRegister>& list);
void ReadWordRegisters(std::vector<WordRegister>& list, size_t* total = nullptr);
void WriteWordRegisters(const std::vector<WordRegister>& list);

}  // namespace kx
