/*
 * Drives one serial device through raw file descriptor calls, with a receive ring between the
 * device and its readers. SetOpen is the centre: it opens and locks the device, applies the line
 * settings, raises DTR and keeps the process-wide port tracker in step. Reads and peeks take from
 * the ring and turn to the device only when it holds too little; writes go straight to the
 * descriptor. Settings made on a closed port are kept and take effect at the next open.
 */
#include "comport.h"

// termios2 for any line rate (250000 and 921600 have no Bxxx code in every
// libc); <termios.h> would clash with these definitions.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "icd_host.h"
#include "icd_trace.h"
#include "kx_dirs.h"

namespace icd {

namespace {

// The longest a write waits for room in the device's output queue.
constexpr int kWriteWaitMs = 2000;

std::string SystemError() { return std::strerror(errno); }

// A decimal number of at most `width` digits; -1 for anything else.
int Decimal(const std::string& digits, size_t width) {
  // The length is checked before std::stoi runs, so the widths used here, 6 and 9 digits, cannot
  // overflow an int. An empty string gives -1.
  bool ok = !digits.empty() && digits.size() <= width &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  return ok ? std::stoi(digits) : -1;
}

// Opens `path` exclusively; -1 with errno set when it cannot.
int OpenExclusive(const std::string& path) {
  // O_NOCTTY keeps the device from becoming the process's controlling terminal, and O_NONBLOCK
  // keeps the open from waiting for a carrier.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held elsewhere becomes EBUSY, which OpenDevice words as "in use by another program".
    // The code is saved first because close may change errno.
    int error = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

TLineControl* lineControl = nullptr;

}  // namespace

void SetLineControl(TLineControl* control) { lineControl = control; }

// ---- the tracker ----

bool TPortTracker::IsOpen(int number) const { return number >= 0 && number <= 99 && open_[number]; }

void TPortTracker::Mark(int number, bool open) {
  if (number >= 0 && number <= 99) open_[number] = open;
}

// Never destroyed: the library's stop closes its port after the process
// destroyed the static objects (see ShutdownDriver).
TPortTracker& GetPortTracker() {
  static auto* tracker = new TPortTracker;
  return *tracker;
}

std::string ComDevicePath(const std::string& name) {
  // "COM12" looks up number 12 in the port table, while "COMx" or "/dev/ttyS0" gives -1 and is
  // returned unchanged as a path.
  int number = name.compare(0, 3, "COM") == 0 ? Decimal(name.substr(3), 6) : -1;
  return number >= 0 ? kx::GetComPortPath(number) : name;
}

bool IsComPortAvailable(int number) {
  // The tracker is asked first because flock would refuse a second open of the device even within
  // this process.
  if (GetPortTracker().IsOpen(number)) return true;
  int fd = OpenExclusive(ComDevicePath("COM" + std::to_string(number)));
  if (fd < 0) return false;
  close(fd);
  return true;
}

// ---- the port ----

TComPort::TComPort() = default;

TComPort::~TComPort() {
  if (fd_ < 0) return;
  try {
    SetOpen(false);
  } catch (...) {
  }
}

int TComPort::GetPortNumber() const {
  size_t at = deviceName_.find("COM");
  return at == std::string::npos ? 0 : std::max(Decimal(deviceName_.substr(at + 3), 9), 0);
}

void TComPort::OpenDevice() {
  std::string path = ComDevicePath(deviceName_);
  devicePath_ = path;
  fd_ = OpenExclusive(path);
  if (fd_ < 0) {
    std::string reason = errno == EBUSY ? "in use by another program" : SystemError();
    throw TComException("Could not open device: " + deviceName_ + " (" + path + ": " + reason + ")");
  }
  try {
    ApplyLine(baud_, "Could not setup COMM device");
  } catch (...) {
    // The device is given back at once, not held by a port marked closed.
    close(fd_);
    fd_ = -1;
    throw;
  }
}

void TComPort::SetOpen(bool open) {
  // Asking for the state the port already has leaves the device alone but still refreshes the
  // tracker entry.
  if (open != open_) {
    if (open) {
      OpenDevice();
      open_ = true;
      SetDtr(true);
    } else if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  open_ = open;
  if (open) GetPortTracker().MarkOpen(GetPortNumber());
  else GetPortTracker().MarkClosed(GetPortNumber());
}

bool TComPort::Reopen() {
  // Turns the exception into a false result and keeps its text for LastErrorText.
  try {
    SetOpen(true);
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return false;
  }
}

bool TComPort::Close() {
  SetOpen(false);
  return true;
}

void TComPort::SetDevicePath(const std::string& name) {
  if (name == deviceName_) return;
  if (open_) {
    // Closing under the old name clears the old number's tracker entry; renaming first would clear
    // the new number's instead.
    SetOpen(false);
    deviceName_ = name;
    SetOpen(true);
  } else {
    deviceName_ = name;
  }
}

void TComPort::SetPortNumber(int number) {
  if (open_ && number == GetPortNumber()) return;
  if (!open_ && !IsComPortAvailable(number))
    throw TComException("Invalid com port number: " + std::to_string(number));
  SetDevicePath("COM" + std::to_string(number));
  if (open_) {
    SetOpen(false);
    SetOpen(true);
  }
}

// Raw 8N1 at `baud`, no flow control, reads that return at once.
void TComPort::ApplyLine(uint32_t baud, const char* failure) {
  termios2 t{};
  if (ioctl(fd_, TCGETS2, &t) != 0) throw TComException(failure);
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  // BOTHER makes the kernel take the rate as a plain number from c_ispeed and c_ospeed. CLOCAL
  // ignores the carrier line, and zero VMIN and VTIME let a read return without waiting.
  t.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_ispeed = t.c_ospeed = baud;
  if (baud == 0 || ioctl(fd_, TCSETS2, &t) != 0) throw TComException(failure);
}

void TComPort::SetBaudRate(uint32_t baud) {
  if (open_) {
    // Bytes still queued in either direction belong to the old rate and are dropped. baud_ changes
    // only after ApplyLine succeeds, so a refused rate is not remembered.
    PurgeOutput();
    PurgeInput();
    ApplyLine(baud, "Could not change baud rate");
  }
  baud_ = baud;
}

void TComPort::RequireOpen() const {
  if (fd_ < 0) throw TComException("The com port is not open");
}

bool TComPort::ModemLine(int line, bool on, const char* failure) {
  if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
  // ENOTTY and EINVAL mean that the device has no modem lines, so the installed line control is
  // asked instead; other errors raise. When nobody serves the line, it is logged once per port
  // object and the result is false, which SetDtr and SetRts ignore.
  if (errno != ENOTTY && errno != EINVAL) throw TComException(failure);
  if (lineControl && lineControl->Change(devicePath_, line, on)) return true;
  if (!noModemLinesLogged_) LogLine("COMPORT " + deviceName_ + " has no modem lines: DTR, RTS and CTS stay unchanged");
  noModemLinesLogged_ = true;
  return false;
}

void TComPort::SetDtr(bool on) {
  RequireOpen();
  ModemLine(TIOCM_DTR, on, "Error changing DTR");
  dtr_ = on;
}

void TComPort::SetRts(bool on) {
  RequireOpen();
  ModemLine(TIOCM_RTS, on, "Error changing RTS");
  rts_ = on;
}

bool TComPort::GetCts() {
  RequireOpen();
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) == 0) return lines & TIOCM_CTS;
  if (errno == ENOTTY || errno == EINVAL) return lineControl && lineControl->Lines(devicePath_, lines) && (lines & TIOCM_CTS);
  throw TComException("Could not get COM port state");
}

void TComPort::PurgeInput() {
  if (fd_ < 0 || ioctl(fd_, TCFLSH, TCIFLUSH) != 0) throw TComException("Could not purge buffers");
  // Emptying the ring needs only the count, since new bytes are placed relative to readPos_
  // wherever it stands.
  count_ = 0;
}

void TComPort::PurgeOutput() {
  if (fd_ < 0 || ioctl(fd_, TCFLSH, TCOFLUSH) != 0) throw TComException("Could not purge buffers");
}

void TComPort::FillReceiveBuffer() {
  RequireOpen();
  uint8_t chunk[kRingSize];
  while (count_ < kRingSize) {
    // Asking first also moves what the device has in flight into its queue.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
    ssize_t n = read(fd_, chunk, kRingSize - count_);
    if (n <= 0) return;
    // The write slot follows from readPos_ and count_: with readPos_ 4095 and 3 bytes held, the
    // next byte lands in slot 4098 % 4097 = 1.
    for (ssize_t i = 0; i < n; ++i) ring_[(readPos_ + count_++) % kRingSize] = chunk[i];
  }
}

uint32_t TComPort::BytesAvailable(uint32_t needed) {
  // The result is everything buffered, so it may be more or less than `needed`.
  if (count_ < needed) FillReceiveBuffer();
  return count_;
}

uint8_t TComPort::ReadByte() {
  if (count_ == 0) FillReceiveBuffer();
  if (count_ == 0) throw TComException("No data on COM port");
  uint8_t b = ring_[readPos_];
  readPos_ = (readPos_ + 1) % kRingSize;
  --count_;
  return b;
}

uint8_t TComPort::PeekByte(uint32_t index) {
  if (index > count_) FillReceiveBuffer();
  if (index == 0 || index > count_) throw TComException("The COM buffer is too small");
  return ring_[(readPos_ + index - 1) % kRingSize];
}

std::string TComPort::ReadBlock(uint16_t count) {
  if (BytesAvailable(count) < count) return std::string();
  return Read(count);
}

std::string TComPort::Read(size_t count) {
  std::string bytes;
  // One call returns at most a ring's worth: asking for 5000 bytes gives 4097 at best. Fewer
  // buffered bytes give a shorter string, not an error.
  size_t n = std::min<size_t>(count, BytesAvailable(uint32_t(std::min<size_t>(count, kRingSize))));
  while (bytes.size() < n) bytes += char(ReadByte());
  return bytes;
}

std::string TComPort::TakeAll() {
  // Empties the ring first, then goes on refilling and draining until the device has nothing more,
  // so the result can exceed the ring size.
  std::string bytes = Read(count_);
  while (fd_ >= 0 && BytesAvailable(1) > 0) bytes += Read(count_);
  return bytes;
}

bool TComPort::WaitForBytes(size_t count, uint64_t timeoutMs) {
  plat::Clock& clock = DriverClock();
  // `count` must not exceed kRingSize, because Buffered never reports more and the wait would run
  // its full time. A time-out of 0 still checks the device.
  uint64_t start = clock.NowMs();
  while (Buffered(count) < count && clock.NowMs() - start < timeoutMs) clock.SleepMs(1);
  return Buffered(count) >= count;
}

void TComPort::WriteAll(const std::string& bytes, const std::string& failure) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    pollfd p{fd_, POLLOUT, 0};
    // A full output queue is waited out for up to kWriteWaitMs at each stall, not for the whole
    // string. A partial write goes on from `done`.
    if (n < 0 && errno == EAGAIN && poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT)) continue;
    throw TComException(failure);
  }
}

void TComPort::WriteByte(uint8_t b) {
  // A closed port raises here, whereas WriteString drops its text silently.
  if (!open_) throw TComException("Could not output to COM port");
  WriteAll(std::string(1, char(b)), "Could not output to COM port");
}

void TComPort::WriteString(const std::string& text) {
  if (!open_) return;
  WriteAll(text, "Could not output to " + deviceName_);
}

void TComPort::Write(const std::string& bytes) { WriteString(bytes); }

}  // namespace icd
