#include "debug_database.h"

#include <cstdlib>
#include <filesystem>

#include "kx_dirs.h"

namespace debugunit {

namespace {

// Read algorithm methods.
constexpr uint8_t kReal = 1, kBelow80 = 2, kBelow100 = 3, kBlackout = 4, kPcl = 5, kAlias = 6;

// The rows of each part, bank by bank from its data sheet's register file
// map. INDF is never read (the executive answers its address otherwise);
// a mirror is a row that behaves like the address 0x80 or 0x100 below, or
// an alias row followed by the address it reaches.
const std::vector<kx::TReadRow> kRows12F508 = {{0x00, 1, kBlackout}, {0x01, 1, kReal}, {0x02, 1, kPcl}, {0x03, 0x1D, kReal}};

// Banks of 32 chosen by FSR bits 5-6; the first 16 addresses of every
// bank reach bank 0's.
const std::vector<kx::TReadRow> kRows16F505 = {
    {0x00, 1, kBlackout}, {0x01, 1, kReal},      {0x02, 1, kPcl},  {0x03, 0x1D, kReal},
    {0x20, 1, kBlackout}, {0x21, 1, kAlias},     {0x01, 0, 0},     {0x22, 1, kPcl},
    {0x23, 0x0D, kAlias}, {0x03, 0, 0},          {0x30, 0x10, kReal},
    {0x40, 1, kBlackout}, {0x41, 1, kAlias},     {0x01, 0, 0},     {0x42, 1, kPcl},
    {0x43, 0x0D, kAlias}, {0x03, 0, 0},          {0x50, 0x10, kReal},
    {0x60, 1, kBlackout}, {0x61, 1, kAlias},     {0x01, 0, 0},     {0x62, 1, kPcl},
    {0x63, 0x0D, kAlias}, {0x03, 0, 0},          {0x70, 0x10, kReal}};

const std::vector<kx::TReadRow> kRows16F877A = {
    // bank 0: every address
    {0x00, 1, kBlackout}, {0x01, 1, kReal}, {0x02, 1, kPcl}, {0x03, 0x7D, kReal},
    // bank 1: the core registers are bank 0's; 0xF0-0xFF is 0x70-0x7F
    {0x80, 1, kBelow80}, {0x81, 1, kReal}, {0x82, 3, kBelow80}, {0x85, 5, kReal}, {0x8A, 2, kBelow80},
    {0x8C, 3, kReal}, {0x91, 4, kReal}, {0x98, 2, kReal}, {0x9C, 0x54, kReal}, {0xF0, 0x10, kBelow80},
    // bank 2: TMR0 and PORTB are bank 0's too
    {0x100, 5, kBelow100}, {0x106, 1, kBelow100}, {0x10A, 2, kBelow100}, {0x10C, 0x64, kReal}, {0x170, 0x10, kBelow100},
    // bank 3: OPTION_REG and TRISB are bank 1's
    {0x180, 5, kBelow100}, {0x186, 1, kBelow100}, {0x18A, 2, kBelow100}, {0x18C, 2, kReal}, {0x190, 0x60, kReal},
    {0x1F0, 0x10, kBelow100}};

const std::vector<kx::TReadRow> kRows16F628A = {
    {0x00, 1, kBlackout}, {0x01, 1, kReal}, {0x02, 1, kPcl}, {0x03, 4, kReal}, {0x0A, 3, kReal}, {0x0E, 5, kReal},
    {0x15, 6, kReal}, {0x1F, 0x61, kReal},
    {0x80, 1, kBelow80}, {0x81, 1, kReal}, {0x82, 3, kBelow80}, {0x85, 2, kReal}, {0x8A, 2, kBelow80},
    {0x8C, 1, kReal}, {0x8E, 1, kReal}, {0x92, 1, kReal}, {0x98, 6, kReal}, {0x9F, 0x51, kReal},
    {0xF0, 0x10, kBelow80},
    {0x100, 5, kBelow100}, {0x106, 1, kBelow100}, {0x10A, 2, kBelow100}, {0x120, 0x30, kReal}, {0x170, 0x10, kBelow100},
    {0x180, 5, kBelow100}, {0x186, 1, kBelow100}, {0x18A, 2, kBelow100}, {0x1F0, 0x10, kBelow100}};

// Two banks; bank 1's RAM area is bank 0's RAM.
const std::vector<kx::TReadRow> kRows12F675 = {
    {0x00, 1, kBlackout}, {0x01, 1, kReal}, {0x02, 1, kPcl}, {0x03, 3, kReal}, {0x0A, 3, kReal}, {0x0E, 3, kReal},
    {0x19, 1, kReal}, {0x1E, 0x42, kReal},
    {0x80, 1, kBelow80}, {0x81, 1, kReal}, {0x82, 3, kBelow80}, {0x85, 1, kReal}, {0x8A, 2, kBelow80},
    {0x8C, 1, kReal}, {0x8E, 1, kReal}, {0x90, 1, kReal}, {0x95, 2, kReal}, {0x99, 7, kReal}, {0xA0, 0x40, kBelow80}};

// PIC18F452 and PIC18F4520: general-purpose RAM 0x000-0x5FF and the
// special function registers 0xF80-0xFFF, every address read as it is.
const std::vector<kx::TReadRow> kRows18F452 = {
    {0x000, 0x80, kReal}, {0x080, 0x80, kReal}, {0x100, 0x80, kReal}, {0x180, 0x80, kReal}, {0x200, 0x80, kReal},
    {0x280, 0x80, kReal}, {0x300, 0x80, kReal}, {0x380, 0x80, kReal}, {0x400, 0x80, kReal}, {0x480, 0x80, kReal},
    {0x500, 0x80, kReal}, {0x580, 0x80, kReal}, {0xF80, 0x80, kReal}};

// dsPIC30F2010: the working registers and the core's registers from 0,
// and the 1 KB of RAM at 0x800.
const std::vector<kx::TReadRow> kRows30F2010 = {
    {0x000, 0x80, kReal}, {0x800, 0x80, kReal}, {0x880, 0x80, kReal}, {0x900, 0x80, kReal}, {0x980, 0x80, kReal},
    {0xA00, 0x80, kReal}, {0xA80, 0x80, kReal}, {0xB00, 0x80, kReal}, {0xB80, 0x80, kReal}};

// Part byte 137: zero when a debug download asks the file's debug fuse.
constexpr size_t kDebugFollowsConfig = 137;

kx::TIcdRecord MakeRecord(const DebugInterface& i) {
  kx::TIcdRecord r;
  r.SetName(std::string(i.part) + " debug");
  r.SetKind('I');
  r.SetCreationDay(45000);
  r.SetU8(kx::TIcdRecord::kId, i.id);
  r.SetU32(kx::TIcdRecord::kExecStart, i.execStart);
  r.SetU16(kx::TIcdRecord::kExecSize, i.execSize);
  for (unsigned k = 0; k < kx::TIcdRecord::kRamSlotCount; ++k)
    r.SetU16(kx::TIcdRecord::kRamSlots + 2 * k, k == 0 ? i.wCell : 0xFFFF);
  r.SetU32(kx::TIcdRecord::kRomStart, i.execStart);
  r.SetU16(kx::TIcdRecord::kRomEnd, uint16_t(i.execStart + i.execSize - 1));
  r.SetU16(kx::TIcdRecord::kWAddress, i.wCell);
  for (unsigned j = 1; j <= kx::TIcdRecord::kReadRowCount; ++j)
    r.SetReadRow(j, j <= i.rows.size() ? i.rows[j - 1] : kx::TReadRow{0xFFFF, 0, 0});
  const std::vector<uint16_t> words = ExecutiveWords(i);
  for (size_t k = 0; k < words.size(); ++k) {
    r.SetU8(kx::TIcdRecord::kImage + 2 * k, uint8_t(words[k] & 0xFF));
    r.SetU8(kx::TIcdRecord::kImage + 2 * k + 1, uint8_t(words[k] >> 8));
  }
  r.SetU16(kx::TIcdRecord::kLoadCount, uint16_t(2 * words.size()));
  return r;
}

}  // namespace

const std::vector<DebugInterface>& DebugInterfaces() {
  static const std::vector<DebugInterface> interfaces = {
      {"PIC12F508", 1, 0x1E0, 0x1F, 0x1F, 0xFFF, false, kRows12F508},
      {"PIC16F505", 2, 0x3E0, 0x1F, 0x1F, 0xFFF, false, kRows16F505},
      {"PIC16F877A", 3, 0x1F00, 0x100, 0x7F, 0x3FFF, true, kRows16F877A},
      {"PIC16F628A", 4, 0x700, 0xFF, 0x7F, 0x3FFF, false, kRows16F628A},
      {"PIC12F675", 5, 0x300, 0xFF, 0x5F, 0x3FFF, false, kRows12F675},
      // The executives at the top of program memory: PIC18 in bytes, the
      // 24-bit core in address units (its size in file bytes, four an
      // instruction).
      {"PIC18F452", 6, 0x7C00, 0x200, 0x5FF, 0xFFFF, false, kRows18F452},
      {"PIC18F4520", 8, 0x7C00, 0x200, 0x5FF, 0xFFFF, false, kRows18F452},
      {"DSPIC30F2010", 7, 0x1E00, 0x200, 0xBFE, 0xFFFF, false, kRows30F2010}};
  return interfaces;
}

const DebugInterface* FindDebugInterface(const std::string& part) {
  for (const DebugInterface& i : DebugInterfaces())
    if (part == i.part) return &i;
  return nullptr;
}

std::vector<uint16_t> ExecutiveWords(const DebugInterface& interface) {
  const uint16_t mask = interface.wordMask;
  std::vector<uint16_t> words;
  for (uint32_t k = 0; k < interface.execSize; ++k) {
    uint16_t word = uint16_t((0x155 + 37 * k + (interface.execStart & 0xFF)) & mask);
    if (word == mask) word ^= 1;  // never an erased word
    words.push_back(word);
  }
  return words;
}

std::string WriteDebugDatabase(const std::string& path, const InterfaceEdit& edit) {
  std::error_code error;
  std::filesystem::copy_file(DEBUGUNIT_DEVICES, path, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return "Cannot copy the device database to " + path + ": " + error.message();
  kx::SetDeviceFile(path);
  return kx::SaveDeviceChanges([&] {
    for (const DebugInterface& i : DebugInterfaces()) {
      kx::TIcdRecord record = MakeRecord(i);
      if (edit) edit(i.part, record);
      kx::AddDeviceRecord(record);
      kx::TDeviceFileRecord part;
      kx::RecordPos pos = 0;
      if (!kx::FindDeviceRecord(i.part, part, &pos)) throw kx::DeviceFileError(std::string("no part ") + i.part);
      const std::string name = part.Name();
      const char kind = part.Kind();
      part.SetU8(kx::chip::kIcdId, i.id);
      part.SetU8(kDebugFollowsConfig, i.followsConfig ? 0 : 1);
      kx::RewriteDeviceRecord(pos, name, kind, part);
    }
  });
}

std::string InstallDebugDatabase(const std::string& configHome, const InterfaceEdit& edit) {
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  kx::ResetDirs();
  const std::string path = kx::GetUserDataDir() + "devices4.dat";
  return WriteDebugDatabase(path, edit).empty() ? path : std::string();
}

}  // namespace debugunit
