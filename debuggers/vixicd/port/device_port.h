#pragma once
// The device port: the link to the debugger unit as the packet link, the
// older text link, the diagnostics and the raw scripts use it. The USB
// build's port is a bridge device (TD2Comm), the serial build's a COM port
// (TComPort); everything above the port works on either.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace icd {

class TDevicePort {
 public:
  virtual ~TDevicePort() = default;

  virtual bool IsOpen() const = 0;
  // Opens the port again as it was opened last; false with LastErrorText.
  virtual bool Reopen() = 0;
  virtual bool Close() = 0;
  virtual std::string LastErrorText() const = 0;

  // The bytes buffered now, refilled from the device when fewer than `min`.
  virtual size_t Buffered(size_t min) = 0;
  virtual bool Available() = 0;
  // Up to `count` buffered bytes, oldest first.
  virtual std::string Read(size_t count) = 0;
  // Everything the device and the buffer hold now.
  virtual std::string TakeAll() = 0;
  // The buffered byte at `position` (1 = the oldest), not consumed.
  virtual uint8_t Peek(size_t position) = 0;
  // True when `count` bytes are buffered within `timeoutMs` of the driver clock.
  virtual bool WaitForBytes(size_t count, uint64_t timeoutMs) = 0;
  virtual void Write(const std::string& bytes) = 0;
  virtual void WriteByte(uint8_t b) = 0;
  virtual void PurgeTx() = 0;
  virtual void PurgeRx() = 0;

  // A rate set while closed is used by the next open.
  virtual void SetBaud(int32_t rate) = 0;
  virtual int32_t Baud() const = 0;
  virtual void SetDtr(bool on) = 0;
  virtual void SetRts(bool on) = 0;
  virtual bool Cts() = 0;
};

}  // namespace icd
