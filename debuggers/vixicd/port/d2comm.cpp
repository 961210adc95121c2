/*
 * Runs a USB serial bridge as the driver's device port, through the function table that Ft()
 * returns. The three open calls record how the device was found, so that Reopen can find it the
 * same way, and AfterOpen then sends the kept line settings to the new handle. Received bytes
 * collect in buffer_, which the reads and peeks share and which is refilled only when it is too
 * short. Refills and writes pass through CheckConnection first, which tries to revive a dropped
 * link and raises "Connection Lost" when it cannot.
 */
#include "d2comm.h"

#include <algorithm>
#include <cstring>

#include "icd_errors.h"
#include "icd_host.h"
#include "icd_trace.h"

namespace icd {

TD2Comm::TD2Comm() {
  Ft();  // raises when no provider is bound
  Trace("Td2Comm.create");
}

TD2Comm::~TD2Comm() {
  Trace("TD2comm.Destroy: ");
  Close();
}

void TD2Comm::Trace(const std::string& text) const {
  LogLine("D2COMM " + Format("%.8X:", unsigned(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFF)) + text);
}

std::string ListedDescription(uint32_t index) {
  char buffer[64] = {};
  // With this flag the first argument carries the index itself in pointer form, not an address.
  FtStatus status = Ft().ListDevices(reinterpret_cast<void*>(uintptr_t(index)), buffer, kFtListByIndexDescription);
  // Ends the text even when the call filled the whole buffer.
  buffer[sizeof buffer - 1] = 0;
  if (!FtStatusOk("GetFTDeviceDescription", status)) return std::string();
  return buffer;
}

bool TD2Comm::OpenByDescription(const std::string& description) {
  Trace("Open By Desc: " + description);
  // OpenEx takes a writable pointer, so it gets a copy of the const argument.
  std::string key = description;
  FtStatus status = Ft().OpenEx(key.data(), kFtOpenByDescription, &handle_);
  // The mode and key are stored even when the open failed, so Reopen can repeat the same attempt
  // later.
  openMode_ = 2;
  openKey_ = description;
  description_ = description;
  return AfterOpen(status, "Unable to open ");
}

bool TD2Comm::OpenBySerial(const std::string& serial) {
  Trace("Open By SS: " + serial);
  std::string key = serial;
  FtStatus status = Ft().OpenEx(key.data(), kFtOpenBySerial, &handle_);
  openMode_ = 1;
  openKey_ = serial;
  return AfterOpen(status, "Unable to open");
}

bool TD2Comm::OpenByIndex(uint32_t index) {
  Trace("Open By Index: " + std::to_string(index));
  description_ = ListedDescription(index);
  FtStatus status = Ft().Open(int32_t(index), &handle_);
  openMode_ = 0;
  deviceIndex_ = index;
  return AfterOpen(status, "Unable to open");
}

bool TD2Comm::AfterOpen(FtStatus status, const std::string& operation) {
  if (!Call(operation, status)) {
    handle_ = nullptr;
    return false;
  }
  open_ = true;
  char manufacturer[32] = {}, manufacturerId[16] = {}, description[64] = {}, serial[16] = {};
  FtEepromData data;
  // The EEPROM read fills these local buffers through the pointers in `data`. Only the product id
  // outlives this method, and a failed read does not fail the open.
  data.manufacturer = manufacturer;
  data.manufacturerId = manufacturerId;
  data.description = description;
  data.serialNumber = serial;
  if (Call("FT_EE_Read", Ft().EE_Read(handle_, &data))) {
    productId_ = data.productId;
    Trace(Format("Open Dev: %s %s %s %s VID %.4X PID %.4X", manufacturer, manufacturerId, description, serial,
                 data.vendorId, data.productId));
  }
  // The bridge has no receive notification here: WaitForBytes polls.
  ApplySettings();
  return true;
}

// Brings a newly opened handle to the state held in the members, which is why the setters may be
// called on a closed port. The results of the calls are not looked at, so one refused setting does
// not hold back the next.
void TD2Comm::ApplySettings() {
  Call("Unable to set break", break_ ? Ft().SetBreakOn(handle_) : Ft().SetBreakOff(handle_));
  Call("Unable to set baud rate", Ft().SetBaudRate(handle_, uint32_t(baud_)));
  Call("Unable to set divisor", Ft().SetDivisor(handle_, divisor_));
  Call("Unable to set device characteristics",
       Ft().SetDataCharacteristics(handle_, wordLength_, stopBits_, parity_));
  Call("Unable to set flow control", Ft().SetFlowControl(handle_, flow_, xon_, xoff_));
  Call("Unable to set DTR", dtr_ ? Ft().SetDtr(handle_) : Ft().ClrDtr(handle_));
  Call("Unable to set RTS", rts_ ? Ft().SetRts(handle_) : Ft().ClrRts(handle_));
  Call("Unable to set read/write timeout", Ft().SetTimeouts(handle_, readTimeout_, writeTimeout_));
}

bool TD2Comm::Reopen() {
  switch (openMode_) {
    case 1: return OpenBySerial(openKey_);
    case 2: return OpenByDescription(openKey_);
    default: return OpenByIndex(deviceIndex_);
  }
}

bool TD2Comm::Close() {
  Trace("Close Port");
  if (!open_) return true;
  // A refused close leaves the port marked open with its handle, so Close can be called again.
  if (!Call("Unable to close port", Ft().Close(handle_))) return false;
  open_ = false;
  handle_ = nullptr;
  baud_ = -1;
  buffer_.clear();
  // With 0 here, the SetLatency(2) of the next wait counts as a change and reaches the reopened
  // device.
  latency_ = 0;
  return true;
}

void TD2Comm::CheckConnection() {
  uint32_t rx = 0, tx = 0, events = 0;
  if (!open_ && lost_) {
    // Lost earlier: try again before every use.
    int32_t baud = baud_;
    if (!Reopen()) Raise<EmireloException>("Connection Lost");
    SetBaud(baud);
    lost_ = false;
    if (reconnect_) reconnect_();
    return;
  }
  if (!open_) return;
  FtStatus status = Ft().GetStatus(handle_, &rx, &tx, &events);
  if (status == kFtOk) return;
  RecordFtStatus("GetStatus", status);
  // Only status codes up to kFtIoError count as a lost connection; higher ones are recorded and
  // the handle is kept.
  if (status > kFtIoError) return;
  Ft().Close(handle_);
  open_ = false;
  handle_ = nullptr;
  int32_t baud = baud_;
  bool reopened = Reopen();
  // The hook runs whether or not the reopen worked, and takes the place of the second attempt made
  // without one. The status call below then decides whether the link is back.
  if (reconnect_) {
    reconnect_();
  } else if (!reopened) {
    reopened = Reopen();
  }
  if (reopened) SetBaud(baud);
  if (open_ && Ft().GetStatus(handle_, &rx, &tx, &events) == kFtOk) return;
  // From now on each CheckConnection starts with a reopen attempt, until one succeeds.
  lost_ = true;
  Trace("Connection Lost");
  Raise<EmireloException>("Connection Lost");
}

uint32_t TD2Comm::QueueCount() {
  CheckConnection();
  if (!open_) return 0;
  uint32_t queued = 0;
  if (!Call("FT_GetQueueStatus Failed", Ft().GetQueueStatus(handle_, &queued))) return 0;
  return queued;
}

void TD2Comm::FillBuffer() {
  uint32_t queued = QueueCount();
  while (queued > 0 && open_) {
    // Reads go in pieces of at most 65536 bytes: 100000 queued bytes take one full read and one of
    // 34464. A short read ends the loop, as the device had less than it announced.
    uint32_t want = std::min<uint32_t>(queued, 65536), got = 0;
    std::string chunk(want, '\0');
    if (!Call("Unable to read from HW", Ft().Read(handle_, chunk.data(), want, &got))) return;
    buffer_.append(chunk.data(), got);
    if (got < want) return;
    queued -= got;
  }
}

size_t TD2Comm::Buffered(size_t min) {
  // The device, and with it the connection check, is reached only when the buffer is too short.
  if (buffer_.size() < min) FillBuffer();
  return buffer_.size();
}

bool TD2Comm::Available() { return Buffered(1) > 0; }

std::string TD2Comm::Read(size_t count) {
  // Gives the buffer one chance to fill; what is missing after that is left out of the result,
  // without waiting.
  Buffered(count);
  size_t n = std::min(count, buffer_.size());
  std::string bytes = buffer_.substr(0, n);
  buffer_.erase(0, n);
  return bytes;
}

std::string TD2Comm::TakeAll() {
  FillBuffer();
  std::string bytes;
  bytes.swap(buffer_);
  return bytes;
}

uint8_t TD2Comm::ReadByte() {
  std::string b = Read(1);
  // An empty port gives 0, the same as a received zero byte, so callers that must tell them apart
  // test Available first.
  return b.empty() ? 0 : uint8_t(b[0]);
}

uint8_t TD2Comm::Peek(size_t position) {
  // Positions count from 1 at the oldest byte. Position 0 or one beyond the buffered bytes gives
  // 0.
  if (position == 0 || Buffered(position) < position) return 0;
  return uint8_t(buffer_[position - 1]);
}

void TD2Comm::Write(const std::string& bytes) {
  CheckConnection();
  if (!open_) return;
  uint32_t written = 0;
  Call("Unable to write to device", Ft().Write(handle_, bytes.data(), uint32_t(bytes.size()), &written));
}

void TD2Comm::PurgeTx() {
  if (open_) Call("Unable to purge buffer", Ft().Purge(handle_, kFtPurgeTx));
}

void TD2Comm::PurgeRx() {
  if (open_) Call("Unable to purge buffer", Ft().Purge(handle_, kFtPurgeRx));
  // Bytes already fetched from the bridge are out of reach of its purge, so they are dropped here,
  // on a closed port too.
  buffer_.clear();
}

bool TD2Comm::WaitForBytes(size_t count, uint64_t timeoutMs) {
  // The bridge holds the last partial USB packet of every reply for its
  // latency time: 2 ms for every wait, long replies included (16 ms there
  // cost a third of the link's time at 921600 baud).
  SetLatency(2);
  plat::Clock& clock = DriverClock();
  uint64_t start = clock.NowMs();
  while (Buffered(count) < count && clock.NowMs() - start < timeoutMs) {
    clock.SleepMs(1);  // never a busy spin, also where no time-out is left
    // The second look after the sleep skips the message pump once the bytes are there, so a
    // finished reply is not delayed by host work.
    if (Buffered(count) < count) PumpHostMessages();
  }
  return buffer_.size() >= count;
}

void TD2Comm::SetBaud(int32_t rate) {
  if (open_) Call("Unable to set baud rate", Ft().SetBaudRate(handle_, uint32_t(rate)));
  // The rate is kept on a closed port as well, for ApplySettings to send at the next open.
  baud_ = rate;
}

void TD2Comm::SetDivisor(uint16_t divisor) {
  if (divisor == divisor_) return;
  if (open_) Call("Unable to set divisor", Ft().SetDivisor(handle_, divisor));
  divisor_ = divisor;
}

void TD2Comm::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  // When an open device refuses, the members keep their old values and so still describe what was
  // last accepted. SetFlowControl, SetDtr and SetRts follow the same rule.
  if (open_ && !Call("Unable to set device characteristics",
                     Ft().SetDataCharacteristics(handle_, wordLength, stopBits, parity)))
    return;
  wordLength_ = wordLength;
  stopBits_ = stopBits;
  parity_ = parity;
}

void TD2Comm::SetFlowControl(uint16_t flow, uint8_t xon, uint8_t xoff) {
  if (open_ && !Call("Unable to set flow control", Ft().SetFlowControl(handle_, flow, xon, xoff))) return;
  flow_ = flow;
  xon_ = xon;
  xoff_ = xoff;
}

void TD2Comm::SetDtr(bool on) {
  if (on == dtr_) return;
  if (open_ && !Call("Unable to set DTR", on ? Ft().SetDtr(handle_) : Ft().ClrDtr(handle_))) return;
  dtr_ = on;
}

void TD2Comm::SetRts(bool on) {
  if (on == rts_) return;
  if (open_ && !Call("Unable to set RTS", on ? Ft().SetRts(handle_) : Ft().ClrRts(handle_))) return;
  rts_ = on;
}

void TD2Comm::SetBreak(bool on) {
  if (open_) {
    if (on) Call("Unable to set break", Ft().SetBreakOn(handle_));
    else Call("Unable to clear break", Ft().SetBreakOff(handle_));
  }
  break_ = on;
}

void TD2Comm::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
  if (open_) Call("Unable to set read/write timeout", Ft().SetTimeouts(handle_, readMs, writeMs));
  readTimeout_ = readMs;
  writeTimeout_ = writeMs;
}

void TD2Comm::SetLatency(uint32_t ms) {
  // Every WaitForBytes asks for its latency, so an unchanged value returns here without a call to
  // the device.
  if (ms == latency_) return;
  latency_ = ms;
  // The provider may lack this entry, so the pointer is tested before the call.
  if (open_ && Ft().SetLatencyTimer) Ft().SetLatencyTimer(handle_, uint8_t(ms));
}

void TD2Comm::RefreshModemStatus() {
  if (!open_) return;
  uint32_t status = 0;
  // After a failed query cts_ and dsr_ keep their last values, and Cts then answers with the last
  // known state.
  if (!Call("Error when getting modem status", Ft().GetModemStatus(handle_, &status))) return;
  cts_ = status & kFtCts;
  dsr_ = status & kFtDsr;
}

bool TD2Comm::Cts() {
  RefreshModemStatus();
  return cts_;
}

// Only probes and records the status; unlike CheckConnection it neither reopens the device nor
// raises a lost connection.
bool TD2Comm::GetStatus() {
  if (!open_) return false;
  uint32_t rx = 0, tx = 0, events = 0;
  FtStatus status = Ft().GetStatus(handle_, &rx, &tx, &events);
  RecordFtStatus("GetStatus", status);
  return status == kFtOk;
}

}  // namespace icd
