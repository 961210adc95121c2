#pragma once
// TD2Comm: one USB bridge device opened through the bound D2XX provider,
// with its line settings, its receive buffer and the connection check.
// Bridge failures are recorded (LastErrorText) and never raised; a lost
// device that cannot be reopened raises "Connection Lost".
#include <cstdint>
#include <functional>
#include <string>

#include "d2xx.h"
#include "device_port.h"

namespace icd {

class TD2Comm : public TDevicePort {
 public:
  TD2Comm();  // EmireloDriversNotFound without a bound provider
  ~TD2Comm() override;
  TD2Comm(const TD2Comm&) = delete;
  TD2Comm& operator=(const TD2Comm&) = delete;

  bool OpenByDescription(const std::string& description);
  bool OpenBySerial(const std::string& serial);
  bool OpenByIndex(uint32_t index);
  bool Reopen() override;
  bool Close() override;
  bool IsOpen() const override { return open_; }
  void CheckConnection();
  void SetReconnectHandler(std::function<void()> handler) { reconnect_ = std::move(handler); }

  uint32_t QueueCount();
  void FillBuffer();
  size_t Buffered(size_t min) override;
  bool Available() override;
  std::string Read(size_t count) override;
  // Everything the bridge and the buffer hold now.
  std::string TakeAll() override;
  uint8_t ReadByte();
  uint8_t Peek(size_t position) override;  // 1-based; 0 when not buffered
  void Write(const std::string& bytes) override;
  void WriteByte(uint8_t b) override { Write(std::string(1, char(b))); }
  void PurgeTx() override;
  void PurgeRx() override;
  // True when `count` bytes are buffered within `timeoutMs`.
  bool WaitForBytes(size_t count, uint64_t timeoutMs) override;

  void SetBaud(int32_t rate) override;
  int32_t Baud() const override { return baud_; }
  void SetDivisor(uint16_t divisor);
  void SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity);
  void SetFlowControl(uint16_t flow, uint8_t xon, uint8_t xoff);
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  void SetBreak(bool on);
  void SetTimeouts(uint32_t readMs, uint32_t writeMs);
  void SetLatency(uint32_t ms);
  void RefreshModemStatus();
  bool Cts() override;
  bool Dsr() const { return dsr_; }
  bool GetStatus();

  const std::string& DescriptionText() const { return description_; }
  std::string LastErrorText() const override { return LastFtStatusText(); }
  uint16_t ProductId() const { return productId_; }
  uint8_t OpenMode() const { return openMode_; }
  uint32_t DeviceIndex() const { return deviceIndex_; }

 private:
  bool AfterOpen(FtStatus status, const std::string& operation);
  void ApplySettings();
  void Trace(const std::string& text) const;
  bool Call(const std::string& operation, FtStatus status) { return FtStatusOk(operation, status); }

  std::function<void()> reconnect_;
  uint8_t openMode_ = 0;
  uint32_t deviceIndex_ = 0;
  std::string openKey_;
  int32_t baud_ = 250000;
  FtHandle handle_ = nullptr;
  bool open_ = false;
  uint16_t divisor_ = 1;
  uint8_t parity_ = 0, stopBits_ = 0, wordLength_ = 8;
  uint8_t xon_ = 0, xoff_ = 0;
  uint16_t flow_ = 0;
  bool dtr_ = false, rts_ = false;
  uint32_t readTimeout_ = 0, writeTimeout_ = 0;
  bool break_ = false;
  bool cts_ = false, dsr_ = false;
  std::string buffer_;
  std::string description_;
  uint16_t productId_ = 0;
  uint32_t latency_ = 0;
  bool lost_ = false;  // closed because the device went away
};

// The description of FTDI device `index` as the listing gives it.
std::string ListedDescription(uint32_t index);

}  // namespace icd
