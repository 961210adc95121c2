// Register name lists, register definition lines and the 8-bit and 16-bit
// register definitions of the device database. Each list is written whole:
// it reuses the earlier records of its kind and frees those left over.
#include <cstring>

#include "kx_chipr.h"
#include "kx_chipr_io.h"

namespace kx {

namespace {

// Stores register names, definition lines and register entries as lists spread over database
// records, one kind letter to a list. The writers pass their items to a ListWriter, which fills
// one record in memory, writes it when the next item needs a new one, and leaves the last to
// Finish. The readers visit the records of the kind in file order and take the items out again.
// Reader and writer must therefore agree on the kind letter, the entry layout and the number of
// entries to a record. The file is the one DEVICE_DATABASE_PATH gives.
constexpr size_t kTextLimit = 3999;  // fill position + text + NUL must stay within this

// Writes one list as a sequence of records of one kind.
class ListWriter {
 public:
  ListWriter(DeviceFile& f, char kind, std::string prefix) : f_(f), kind_(kind), prefix_(std::move(prefix)) {}

  void AddText(std::string_view text) {
    // A text longer than one record's payload is cut to what fits.
    text = text.substr(0, kTextLimit - kPayloadOffset - 1);
    // Texts are not split between records. The longest text the cut above allows fills a new
    // record exactly to kTextLimit, so one Start is enough.
    if (!has_ || fill_ + text.size() + 1 > kTextLimit) Start();
    std::memcpy(&buf_.bytes[fill_], text.data(), text.size());
    fill_ += text.size();
    buf_.bytes[fill_++] = 0;
  }

  // The byte at kPayloadOffset counts the entries in the record, so `perRecord` must fit in a
  // byte. `size` has to stay the same for a whole list, because an entry's place is worked out
  // from its index.
  void AddEntry(const uint8_t* entry, size_t size, unsigned perRecord) {
    if (!has_ || buf_.U8(kPayloadOffset) >= perRecord) {
      Start();
      // Holds the number, from 1, of the record's first entry: with 117 entries to a record the
      // second record gets 118.
      buf_.SetU16(61, uint16_t(entries_ + 1));
    }
    uint8_t k = buf_.U8(kPayloadOffset);
    std::memcpy(&buf_.bytes[63 + size * k], entry, size);
    buf_.SetU8(kPayloadOffset, uint8_t(k + 1));
    ++entries_;
  }

  // Writes the last record and frees the later records of the kind.
  void Finish() {
    if (has_) f_.Write(pos_, buf_);
    TDeviceFileRecord r;
    for (RecordPos p = has_ ? pos_ + 1 : 0; p < f_.Count(); ++p) {
      f_.Read(p, r);
      if (r.Kind() != kind_) continue;
      r.SetKind(' ');
      f_.Write(p, r);
    }
  }

 private:
  void Start() {
    // The full record goes out before the search, because writing an appended record raises
    // Count(). With 5 records and pos_ 5, the count becomes 6 and the next append lands at 6
    // without a gap.
    if (has_) f_.Write(pos_, buf_);
    RecordPos p = has_ ? pos_ + 1 : 0;
    TDeviceFileRecord r;
    for (; p < f_.Count(); ++p) {
      f_.Read(p, r);
      if (r.Kind() == kind_) break;
    }
    // When no record of the kind is left, p equals Count() and the record will be appended.
    pos_ = p;
    has_ = true;
    buf_ = TDeviceFileRecord{};
    // The names run "@Names00", "@Names01" and so on, returning to 00 after 99; the readers here
    // go by kind and not by name.
    buf_.SetName(prefix_ + char('0' + (sequence_ / 10) % 10) + char('0' + sequence_ % 10));
    buf_.SetKind(kind_);
    ++sequence_;
    fill_ = kPayloadOffset;
  }

  DeviceFile& f_;
  char kind_;
  std::string prefix_;
  bool has_ = false;
  RecordPos pos_ = 0;
  TDeviceFileRecord buf_;
  unsigned sequence_ = 0;
  size_t fill_ = kPayloadOffset;
  size_t entries_ = 0;
};

// Calls `visit` for each record of `kind` in file order.
template <typename Visit>
void ForEachOfKind(char kind, Visit visit) {
  DeviceFile f(DEVICE_DATABASE_PATH(), DeviceFile::Mode::Read);
  TDeviceFileRecord r;
  for (RecordPos p = 0; p < f.Count(); ++p) {
    f.Read(p, r);
    if (r.Kind() == kind) visit(r);
  }
}

// A name field of 17 bytes, one reserved byte and two bytes for each bit: 34 bytes for 8 bits, 50
// for 16.
template <unsigned Bits>
constexpr size_t EntrySize() { return 18 + 2 * Bits; }

template <unsigned Bits>
void DecodeEntry(const TDeviceFileRecord& r, size_t at, RegisterEntry<Bits>& e) {
  e.name = r.ShortString(at, 17);
  e.reserved = r.U8(at + 17);
  for (unsigned b = 0; b < Bits; ++b) e.bitNames[b] = r.U16(at + 18 + 2 * b);
}

// Builds the entry at the start of an empty record to use the record's own setters, then copies
// out the bytes of the entry. The offsets mirror those in DecodeEntry.
template <unsigned Bits>
std::array<uint8_t, EntrySize<Bits>()> EncodeEntry(const RegisterEntry<Bits>& e) {
  TDeviceFileRecord scratch;
  scratch.SetShortString(0, 17, e.name);
  scratch.SetU8(17, e.reserved);
  for (unsigned b = 0; b < Bits; ++b) scratch.SetU16(18 + 2 * b, e.bitNames[b]);
  std::array<uint8_t, EntrySize<Bits>()> out{};
  std::memcpy(out.data(), scratch.bytes.data(), out.size());
  return out;
}

template <unsigned Bits>
void ReadEntries(char kind, unsigned perRecord, std::vector<RegisterEntry<Bits>>& list, size_t* total) {
  list.clear();
  size_t seen = 0;
  ForEachOfKind(kind, [&](const TDeviceFileRecord& r) {
    // A stored count above `perRecord` is held down, so decoding stays within the entries a record
    // can have.
    const unsigned count = std::min<unsigned>(r.U8(kPayloadOffset), perRecord);
    for (unsigned k = 0; k < count; ++k) {
      ++seen;
      RegisterEntry<Bits> e;
      DecodeEntry(r, 63 + EntrySize<Bits>() * k, e);
      list.push_back(std::move(e));
    }
  });
  if (total) *total = seen;
}

template <unsigned Bits>
void WriteEntries(char kind, const char* prefix, unsigned perRecord, const std::vector<RegisterEntry<Bits>>& list) {
  DeviceFile f(DEVICE_DATABASE_PATH(), DeviceFile::Mode::Update);
  ListWriter w(f, kind, prefix);
  for (const auto& e : list) {
    auto bytes = EncodeEntry(e);
    w.AddEntry(bytes.data(), bytes.size(), perRecord);
  }
  w.Finish();
}

// The NUL-terminated texts of a payload up to the first empty one.
template <typename Visit>
void ForEachText(const TDeviceFileRecord& r, Visit visit) {
  size_t at = kPayloadOffset;
  while (at < kDeviceRecordSize && r.bytes[at] != 0) {
    size_t end = at;
    while (end < kDeviceRecordSize && r.bytes[end] != 0) ++end;
    visit(std::string(reinterpret_cast<const char*>(&r.bytes[at]), end - at));
    at = end + 1;
  }
}

}  // namespace

void ReadRegisterNames(RegisterNameList& list, bool pic24) {
  list.names.clear();
  list.categories.clear();
  // Kept outside the visits because the categories may begin in one record and go on in the next.
  bool inCategories = false;
  ForEachOfKind(pic24 ? 'N' : 'n', [&](const TDeviceFileRecord& r) {
    ForEachText(r, [&](std::string text) {
      if (inCategories) {
        list.categories.push_back(text.substr(0, 40));
        return;
      }
      text = text.substr(0, 16);
      if (text == "@CAT")
        inCategories = true;
      else
        list.names.push_back(std::move(text));
    });
  });
}

void WriteRegisterNames(const RegisterNameList& list, bool pic24) {
  DeviceFile f(DEVICE_DATABASE_PATH(), DeviceFile::Mode::Update);
  ListWriter w(f, pic24 ? 'N' : 'n', "@Names");
  for (const auto& n : list.names) w.AddText(n.substr(0, 16));
  // The marker is written even without categories; what precedes it is read back as names, what
  // follows as categories.
  w.AddText("@CAT");
  for (const auto& c : list.categories) w.AddText(c.substr(0, 40));
  w.Finish();
}

void ReadRegisterDefs(std::vector<RegisterDef>& list, bool pic24) {
  list.clear();
  // Carries an unfinished line from one record into the next.
  std::string line;
  bool ended = false;
  ForEachOfKind(pic24 ? 'D' : 'd', [&](const TDeviceFileRecord& r) {
    for (size_t at = kPayloadOffset; at < kDeviceRecordSize && !ended; ++at) {
      const char c = char(r.bytes[at]);
      // AddText puts a NUL after each line and the rest of a record is empty, so NULs are not part
      // of the text.
      if (c == 0) continue;
      if (c != '\n') {
        line += c;
        continue;
      }
      // A line joins the list only at its newline, so the final "@" that WriteRegisterDefs stores
      // without one is not added either.
      if (line == "@") {
        ended = true;
        break;
      }
      size_t ff = line.find('\f');
      if (ff == std::string::npos)
        list.push_back({"", line});
      else
        list.push_back({line.substr(0, ff), line.substr(ff)});
      line.clear();
    }
  });
}

void WriteRegisterDefs(const std::vector<RegisterDef>& list, bool pic24) {
  DeviceFile f(DEVICE_DATABASE_PATH(), DeviceFile::Mode::Update);
  ListWriter w(f, pic24 ? 'D' : 'd', "@Defs");
  for (const auto& d : list) w.AddText(d.name + d.text + "\n");
  w.AddText("@");
  w.Finish();
}

// 117 entries of 34 bytes take 3978 bytes of a record; the writer below has to use the same
// number.
void ReadByteRegisters(std::vector<ByteRegister>& list, size_t* total) { ReadEntries<8>('b', 117, list, total); }
void WriteByteRegisters(const std::vector<ByteRegister>& list) { WriteEntries<8>('b', "@Bytes", 117, list); }
// 79 entries of 50 bytes take 3950 bytes.
void ReadWordRegisters(std::vector<WordRegister>& list, size_t* total) { ReadEntries<16>('W', 79, list, total); }
void WriteWordRegisters(const std::vector<WordRegister>& list) { WriteEntries<16>('W', "@Words", 79, list); }

}  // namespace kx
