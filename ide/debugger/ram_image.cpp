/*
 * Keeps byte arrays of equal length for the target's data memory and moves bytes between them, the
 * driver and the watch evaluations. A full read fills the image and the watch cache together;
 * between full reads an evaluation pulls in chunks through the read callback, and its results are
 * then merged into the image or discarded. watchState_ ties this together: 0 means not cached, 1
 * cached but not handed out, 2 or more handed to an evaluation. SetRamSize comes first, since it
 * gives the arrays their length.
 */
#include "ram_image.h"

#include <algorithm>
#include <cstdio>

#include "dbg_proxy.h"
#include "debug_session.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"

namespace dbg {

namespace {
constexpr const char* kSettingsSection = "debugram";
}

// ---- size and layout

void TRamImage::SetRamSize(int32_t lastAddress) {
  // Anything below -1 counts as -1 and gives empty arrays; 0x7FF gives 2048 entries. The valid
  // flags go to 0 too, so CellShown is false until ActivateSession has asked the driver.
  last_ = std::max<int32_t>(lastAddress, -1);
  const size_t size = size_t(last_ + 1);
  for (auto* array : {&image_, &previous_, &valid_, &watchState_, &watchCache_, &fetched_}) array->assign(size, 0);
  cacheCurrent_ = false;
  Notify();
}

bool TRamImage::SetWindowWidth(int pixels) {
  const int wanted = CellsPerRowFor(pixels);
  if (wanted == bytesPerRow_) return false;
  bytesPerRow_ = wanted;
  Notify();
  return true;
}

int TRamImage::CellAddress(int row, int column) const {
  // Without the column check a column past the row's end would name a byte of the next row. With 8
  // bytes per row, row 2 and column 3 give address 19.
  if (row < 0 || column < 0 || column >= bytesPerRow_) return -1;
  const int address = row * bytesPerRow_ + column;
  return address < Size() ? address : -1;
}

// ---- the session

bool TRamImage::ActivateSession() {
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return false;
  try {
    std::string err;
    if (Size() > 0 && !proxy->ValidRam(0, uint16_t(Size()), valid_.data(), err)) {
      session_.ReportError(err);
      return false;
    }
  } catch (const TRequestUnloadException&) {
    return false;
  }
  std::fill(image_.begin(), image_.end(), 0);
  std::fill(previous_.begin(), previous_.end(), 0);
  // The watch cache itself keeps its old bytes; state 0 makes the next evaluation fetch before it
  // uses them.
  std::fill(watchState_.begin(), watchState_.end(), 0);
  cacheCurrent_ = false;
  Notify();
  return true;
}

bool TRamImage::ReadAllRam(bool force) {
  const TDbgSessionState before = session_.SessionState();
  session_.SetSessionState(dsReadingRam);
  bool ok = true, refused = false;
  std::string err;
  if (force || !cacheCurrent_) {
    if (BusyCursor) BusyCursor(true);
    try {
      // Saved before the driver writes into image_, so that Differs compares this read with the
      // values held before it.
      previous_ = image_;
      TDbgProxy* proxy = session_.GetDbgProxy();
      ok = proxy && (Size() == 0 || proxy->ReadRam(0, uint16_t(Size()), image_.data(), err));
      refused = !ok && proxy;
      if (ok) {
        cacheCurrent_ = true;
        std::fill(watchState_.begin(), watchState_.end(), 1);
        watchCache_ = image_;
        fetched_ = image_;
      }
    } catch (const TRequestUnloadException&) {
      ok = false;
    }
    if (BusyCursor) BusyCursor(false);
  }
  // The read is over when its error shows (a unit gone away): the panes
  // show the session's own state again.
  session_.SetSessionState(before);
  if (refused) session_.ReportError(err);
  if (ok) Notify();
  return ok;
}

void TRamImage::InvalidateRamCache() {
  cacheCurrent_ = false;
  std::fill(watchState_.begin(), watchState_.end(), 0);
}

void TRamImage::Refresh() {
  if (autoRead) ReadAllRam(false);
  else Notify();
}

uint8_t* TRamImage::RamByte(int address, int plane) {
  std::vector<uint8_t>* arrays[] = {&image_, &previous_, &valid_, &watchState_, &watchCache_, &fetched_};
  // Plane numbers wrap at 128, so 130 is the valid plane again. A negative number stays negative
  // or becomes 0 under %, and the negative ones are turned away below.
  plane %= 128;
  if (plane < 0 || plane >= int(std::size(arrays)) || address < 0 || address >= Size()) return nullptr;
  return arrays[plane]->data() + address;
}

uint8_t TRamImage::Byte(int address, int plane) const {
  const uint8_t* byte = const_cast<TRamImage*>(this)->RamByte(address, plane);
  return byte ? *byte : 0;
}

// ---- evaluations

void TRamImage::MergeWatchReads() {
  bool merged = false;
  for (int a = 0; a < Size(); ++a) {
    // Bytes counted past 1 were handed out. Their old image value goes to previous_ first, so a
    // byte shows as changed just when its cached value differs from the image's.
    if (watchState_[size_t(a)] <= 1) continue;
    previous_[size_t(a)] = image_[size_t(a)];
    image_[size_t(a)] = watchCache_[size_t(a)];
    merged = true;
  }
  if (merged) Notify();
}

void TRamImage::DiscardWatchWrites() {
  for (size_t a = 0; a < watchCache_.size(); ++a)
    if (watchState_[a] != 0) watchCache_[a] = fetched_[a];
}

bool TRamImage::FetchChunk(int start, int end) {
  std::string err;
  TDbgProxy* proxy = session_.GetDbgProxy();
  const size_t from = size_t(start), to = size_t(end);
  // When the driver gives nothing, the image's bytes stand in for the chunk and count as cached,
  // so they are not asked for again until the cache is invalidated.
  if (!proxy || !proxy->ReadRam(uint16_t(start), uint16_t(end - start), watchCache_.data() + start, err))
    std::copy(image_.begin() + long(from), image_.begin() + long(to), watchCache_.begin() + long(from));
  std::copy(watchCache_.begin() + long(from), watchCache_.begin() + long(to), fetched_.begin() + long(from));
  for (size_t a = from; a < to; ++a)
    if (watchState_[a] == 0) watchState_[a] = 1;
  return true;
}

bool TRamImage::ReadMemoryForWatch(void* userData, uint16_t address, uint16_t count, uint8_t** data) {
  auto& ram = *static_cast<TRamImage*>(userData);
  const int requested = address;
  int start = address, n = count;
  // An odd start moves back to the even byte before it: address 0x21 with count 2 becomes start
  // 0x20 and 3 bytes. The pointer handed back still refers to 0x21.
  if (start % 2) {
    --start;
    ++n;
  }
  if (count == 0 || start + n > ram.Size()) {
    plat::DebugOutput("RAM Read Error");
    return false;
  }
  try {
    // Every 16-byte chunk from the even start that holds a byte not yet in
    // the cache is fetched whole.
    for (int chunk = start; chunk < start + n; chunk += kChunk) {
      const int end = std::min(chunk + kChunk, ram.Size());
      const int askedEnd = std::min(start + n, end);
      const bool missing = std::any_of(ram.watchState_.begin() + chunk, ram.watchState_.begin() + askedEnd,
                                       [](uint8_t state) { return state == 0; });
      if (missing) ram.FetchChunk(chunk, end);
    }
  } catch (const TRequestUnloadException&) {
    return false;
  }
  // The bytes are at least 1 here and so end at 2 or more, the mark MergeWatchReads looks for.
  // Stopping at 255 keeps the count from wrapping to 0, which would read as not cached.
  for (int a = start; a < start + n; ++a)
    if (ram.watchState_[size_t(a)] < 255) ++ram.watchState_[size_t(a)];
  *data = ram.watchCache_.data() + requested;
  return true;
}

// ---- editing

bool TRamImage::CanEdit() const { return session_.SessionState() == dsHalted; }

bool TRamImage::EditByte(int address, uint8_t value) {
  if (!CanEdit() || address < 0 || address >= Size()) return false;
  image_[size_t(address)] = value;
  watchCache_[size_t(address)] = value;
  fetched_[size_t(address)] = value;
  try {
    std::string err;
    TDbgProxy* proxy = session_.GetDbgProxy();
    if (!proxy) return false;
    if (!proxy->WriteRam(uint16_t(address), 1, &value, err)) {
      session_.ReportError(err);
      return false;
    }
  } catch (const TRequestUnloadException&) {
    return false;
  }
  // Mirrors of the byte in other banks, and the watches computed from it,
  // are the target's to tell.
  InvalidateRamCache();
  Notify();
  // Called after the invalidation, so that an evaluation it starts fetches from the target instead
  // of using the cache.
  if (ValuesStale) ValuesStale();
  return true;
}

void TRamImage::LoadSettings(const plat::IniFile& ini) {
  autoRead = ini.ReadBool(kSettingsSection, "autoread", true);
  Notify();
}

void TRamImage::SaveSettings(plat::IniFile& ini) const { ini.WriteBool(kSettingsSection, "autoread", autoRead); }

}  // namespace dbg
