/*
 * Converts a serial stream record to and from its fixed byte image. One field table drives both
 * directions: encoding passes it a writer and decoding a reader with the same method names, so an
 * offset changed there moves for both. Values are not checked for meaning in either direction.
 */
#include "builtins/kx_builtins_rs232_record.h"

#include <algorithm>

namespace lusk {

namespace {

constexpr size_t kNameChars = 30, kInterruptChars = 15;

// The layout, once: each field's offset and size, for a writer or a reader.
template <typename Record, typename Access>
void Fields(Record& r, Access& a) {
  // Record is deduced as const when encoding, so the writer takes values while the reader fills
  // references.
  a.Word(0, r.putchar_routine);
  a.Word(2, r.second_output);
  a.Word(4, r.getch_routine);
  a.Byte(6, r.hardware);
  a.Byte(7, r.mbus5);
  a.Bytes(8, r.reserved);
  a.Byte(11, r.multi_master_pre);
  a.Byte(12, r.multi_master_bit);
  a.Byte(13, r.long_data);
  a.Byte(14, r.disable_ints);
  a.Long(16, r.baud);
  a.Word(20, r.xmit);
  a.Word(22, r.rcv);
  a.Word(24, r.return_pin);
  a.Byte(26, r.restart_wdt);
  a.Byte(27, r.normal_polarity);
  a.Byte(28, r.parity);
  a.Byte(29, r.bits);
  a.Word(30, r.enable);
  a.Byte(32, r.errors);
  a.Byte(33, r.float_high);
  a.Byte(34, r.debugger);
  a.Byte(35, r.brgh1ok);
  a.Byte(36, r.sample_early);
  // A text takes one byte more than its character limit: 37 + 1 + 30 = 68, where the next one
  // starts.
  a.Text(37, r.signature, kNameChars);
  a.Text(68, r.name, kNameChars);
  a.Bytes(99, r.hardware_data);
  a.Text(118, r.interrupt_name, kInterruptChars);
  a.Byte(134, r.stop);
  a.Long(136, r.timeout);
  a.Long(140, r.clock);
  a.Byte(144, r.sync_mode);
}

class Writer {
 public:
  // Clearing first gives the gaps in the table, such as offset 15, and the unused tails of texts a
  // fixed value.
  explicit Writer(RS232_RECORD_BYTES& bytes) : bytes_(bytes) { bytes_.fill(0); }
  template <typename T>
  void Byte(size_t at, T v) {
    bytes_[at] = uint8_t(v);
  }
  void Word(size_t at, uint16_t v) { Byte(at, v & 0xFF), Byte(at + 1, v >> 8); }
  // Low word first: 9600 (0x2580) at 16 is stored as 80 25 00 00.
  void Long(size_t at, uint32_t v) { Word(at, uint16_t(v)), Word(at + 2, uint16_t(v >> 16)); }
  template <size_t N>
  void Bytes(size_t at, const std::array<uint8_t, N>& v) {
    std::copy(v.begin(), v.end(), bytes_.begin() + long(at));
  }
  void Text(size_t at, const std::string& s, size_t chars) {
    const size_t n = std::min(s.size(), chars);
    Byte(at, n);
    std::copy_n(s.begin(), n, bytes_.begin() + long(at) + 1);
  }

 private:
  RS232_RECORD_BYTES& bytes_;
};

class Reader {
 public:
  explicit Reader(const RS232_RECORD_BYTES& bytes) : bytes_(bytes) {}
  template <typename T>
  void Byte(size_t at, T& v) {
    v = T(bytes_[at]);
  }
  void Word(size_t at, uint16_t& v) { v = uint16_t(bytes_[at] | bytes_[at + 1] << 8); }
  void Long(size_t at, uint32_t& v) {
    uint16_t low = 0, high = 0;
    Word(at, low), Word(at + 2, high);
    // Widened before the shift, since a high word of 0x8000 or more would not fit a signed int.
    v = low | uint32_t(high) << 16;
  }
  template <size_t N>
  void Bytes(size_t at, std::array<uint8_t, N>& v) {
    std::copy_n(bytes_.begin() + long(at), N, v.begin());
  }
  void Text(size_t at, std::string& s, size_t chars) {
    // The limit keeps a length byte of 200 from reading into the following fields.
    const size_t n = std::min<size_t>(bytes_[at], chars);
    s.assign(bytes_.begin() + long(at) + 1, bytes_.begin() + long(at + 1 + n));
  }

 private:
  const RS232_RECORD_BYTES& bytes_;
};

}  // namespace

RS232_RECORD_BYTES ENCODE_RS232_STREAM(const RS232_STREAM_RECORD& record) {
  // Left uninitialised here; constructing the writer clears it.
  RS232_RECORD_BYTES bytes;
  Writer writer(bytes);
  Fields(record, writer);
  return bytes;
}

RS232_STREAM_RECORD DECODE_RS232_STREAM(const RS232_RECORD_BYTES& bytes) {
  RS232_STREAM_RECORD record;
  Reader reader(bytes);
  Fields(record, reader);
  return record;
}

}  // namespace lusk
