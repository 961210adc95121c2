#pragma once
// TComPort: one serial port as the driver's device port. A port is named
// "COMn" and opened on the device path the settings' port table gives
// (platform/com_ports.h), or named by a device path directly. It holds the
// device exclusively (flock), runs it raw at 8N1 with reads that never
// block, and buffers received bytes in a ring of its own so that the links
// above test, peek and take single bytes without a system call each.
//
// TPortTracker records which COM numbers this library holds open;
// IsComPortAvailable answers whether a port is held here or can be opened.
// Every failure raises TComException.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "device_port.h"

namespace icd {

class TComException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static constexpr const char* kClassName = "TComException";
};

// The modem lines of devices that have none of their own (a pseudo-
// terminal in the place of a serial port): when one is installed, a port
// whose device refuses the line requests asks it instead.
class TLineControl {
 public:
  virtual ~TLineControl() = default;
  // Sets (`on`) or clears the TIOCM_* bits `lines` of the device at
  // `devicePath`; false when it does not serve that device.
  virtual bool Change(const std::string& devicePath, int lines, bool on) = 0;
  // The device's TIOCM_* line state; false when it does not serve it.
  virtual bool Lines(const std::string& devicePath, int& lines) = 0;
};
void SetLineControl(TLineControl* control);

class TComPort : public TDevicePort {
 public:
  static constexpr uint32_t kRingSize = 4097;

  TComPort();  // closed, DTR off, 19200 baud, named "COM1"
  ~TComPort() override;
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  void SetOpen(bool open);
  const std::string& DeviceName() const { return deviceName_; }
  // The number after the first "COM" of the name; 0 without one.
  int GetPortNumber() const;
  // Takes a new name ("COMn" or a device path), reopening an open port.
  void SetDevicePath(const std::string& name);
  void SetPortNumber(int number);

  void SetBaudRate(uint32_t baud);
  uint32_t BaudRate() const { return baud_; }
  bool GetCts();
  bool DtrState() const { return dtr_; }
  bool RtsState() const { return rts_; }

  void PurgeInput();
  void PurgeOutput();
  void FillReceiveBuffer();
  uint32_t BytesAvailable(uint32_t needed);
  bool HasData() { return BytesAvailable(1) > 0; }
  uint8_t ReadByte();
  // Position `index` counts from 1 at the oldest buffered byte.
  uint8_t PeekByte(uint32_t index);
  // `count` bytes, or nothing when fewer are buffered.
  std::string ReadBlock(uint16_t count);
  void WriteString(const std::string& text);

  // ---- the device port ----
  bool IsOpen() const override { return open_; }
  bool Reopen() override;
  bool Close() override;
  std::string LastErrorText() const override { return lastError_; }
  size_t Buffered(size_t min) override { return BytesAvailable(uint32_t(std::min<size_t>(min, kRingSize))); }
  bool Available() override { return HasData(); }
  std::string Read(size_t count) override;
  std::string TakeAll() override;
  uint8_t Peek(size_t position) override { return PeekByte(uint32_t(position)); }
  bool WaitForBytes(size_t count, uint64_t timeoutMs) override;
  void Write(const std::string& bytes) override;
  void WriteByte(uint8_t b) override;
  void PurgeTx() override { PurgeOutput(); }
  void PurgeRx() override { PurgeInput(); }
  void SetBaud(int32_t rate) override { SetBaudRate(uint32_t(rate)); }
  int32_t Baud() const override { return int32_t(baud_); }
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  bool Cts() override { return GetCts(); }

 private:
  void OpenDevice();
  void ApplyLine(uint32_t baud, const char* failure);
  void RequireOpen() const;
  // Sets or clears a modem line; false when the device has no modem lines.
  bool ModemLine(int line, bool on, const char* failure);
  void WriteAll(const std::string& bytes, const std::string& failure);

  bool open_ = false;
  std::string deviceName_ = "COM1";
  bool dtr_ = false;
  uint32_t baud_ = 19200;
  bool rts_ = false;
  uint8_t ring_[kRingSize] = {};
  uint32_t readPos_ = 0;
  uint32_t count_ = 0;
  int fd_ = -1;
  std::string devicePath_;  // what the open found for the name
  std::string lastError_;
  bool noModemLinesLogged_ = false;
};

// The COM port numbers (0 to 99) this library holds open.
class TPortTracker {
 public:
  bool IsOpen(int number) const;
  void MarkOpen(int number) { Mark(number, true); }
  void MarkClosed(int number) { Mark(number, false); }

 private:
  void Mark(int number, bool open);
  bool open_[100] = {};
};

TPortTracker& GetPortTracker();

// The device path of a port name: the table's path for "COMn", the name
// itself otherwise.
std::string ComDevicePath(const std::string& name);
// True when this library holds COM `number` open, or when its device can be
// opened (and is closed again at once).
bool IsComPortAvailable(int number);

}  // namespace icd
