/*
 * Walks the chunks of an animated cursor once, front to back, and rebuilds each frame as a small
 * icon file that an ordinary icon decoder can take. All loading ends in ParseAni, which fills the
 * header, the rates and the frame slots; FrameDecodes, when set, is asked there, so it has to be
 * in place before a load. Tick then moves through the filled slots by the rate of the current
 * frame and reports each move through OnFrameChange. WriteAni builds the same layout from the
 * inside out, since a chunk's size stands ahead of its data.
 */
#include "aniicon.h"

#include <algorithm>
#include <cstring>

#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/text.h"

namespace shell {

namespace {

// Little-endian. Each byte goes through uint8_t because a signed char of 0x80 or more would spread
// its sign over the higher bits. There is no bounds check here: the caller must know that four
// bytes follow `at`.
uint32_t U32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
         uint32_t(uint8_t(d[at + 3])) << 24;
}
uint16_t U16(const std::string& d, size_t at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); }
void Put32(std::string& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d += char((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& d, uint16_t v) {
  d += char(v & 0xFF);
  d += char(v >> 8);
}

// A reader that never passes the end of the data.
class Reader {
 public:
  explicit Reader(const std::string& d) : d_(d) {}
  // The sum is 64 bits wide, so a chunk size near 4 GB cannot wrap round and pass the test.
  bool Has(uint64_t n) const { return pos_ + n <= d_.size(); }
  size_t Pos() const { return pos_; }
  bool Skip(uint64_t n) {
    if (!Has(n)) return false;
    pos_ += size_t(n);
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Has(4)) return false;
    // Qualified because this member hides the free function of the same name.
    v = shell::U32(d_, pos_);
    pos_ += 4;
    return true;
  }
  // A chunk header: the identifier with bytes of 32 or less left out.
  bool Chunk(std::string& id, uint32_t& size) {
    if (!Has(8)) return false;
    id.clear();
    // Dropping the blank turns "seq " into "seq", the form ParseAni asks for.
    for (size_t i = 0; i < 4; ++i)
      if (uint8_t(d_[pos_ + i]) > 32) id += d_[pos_ + i];
    pos_ += 4;
    return U32(size);
  }
  // A "rate" or "seq " chunk of `size` bytes: as many 32-bit values as
  // the table holds, the rest skipped.
  template <class T, size_t N>
  bool Table(uint32_t size, std::array<T, N>& values) {
    if (!Has(size)) return false;
    // Only whole values are taken: a size of 10 gives two values and still moves on by 10. Entries
    // beyond the chunk keep what they held, which for the rates is the header's default.
    for (size_t i = 0; i < N && (i + 1) * 4 <= size; ++i) values[i] = T(shell::U32(d_, pos_ + 4 * i));
    pos_ += size;
    return true;
  }

 private:
  const std::string& d_;
  size_t pos_ = 0;
};

bool Is(const std::string& id, const char* kind) { return id.find(kind) != std::string::npos; }

}  // namespace

int TAniIconFile::FrameCount() const {
  int n = 0;
  while (n < kFrameSlots && !frames_[size_t(n)].empty()) ++n;
  return n;
}

// The header, the rates, the current frame and the error text stay as they were.
void TAniIconFile::Clear() {
  data_.clear();
  for (std::string& f : frames_) f.clear();
}

bool TAniIconFile::LoadFromBytes(std::string data) {
  data_ = std::move(data);
  return ParseAni();
}

bool TAniIconFile::ReadData(std::string data) {
  const bool ok = LoadFromBytes(std::move(data));
  // Fires after a failed parse too, since frames made before the failure may already differ.
  if (OnFrameChange) OnFrameChange();
  return ok;
}

bool TAniIconFile::LoadFromFile(const std::string& fileName) {
  const std::string upper = plat::UpperCase(fileName);
  // The length is tested first because size() - 4 would wrap for a shorter name.
  if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".ANI") != 0 || !plat::FileExists(fileName)) return false;
  std::string bytes, error;
  if (!plat::ReadWholeFile(fileName, bytes, error)) return false;
  return ReadData(std::move(bytes));
}

// Reads the chunks in the order the format puts them; a read past the end
// of the data stops with "Stream read error", keeping what was made.
bool TAniIconFile::ParseAni() {
  error_.clear();
  if (data_.empty()) return true;
  Reader r(data_);
  std::string id;
  uint32_t size = 0;
  auto fail = [this] {
    error_ = "Stream read error";
    return false;
  };
  // The first 12 bytes are the RIFF mark, the file size and the form type; they are passed over
  // without being compared.
  if (!r.Skip(12) || !r.Chunk(id, size)) return fail();
  // Before the header: an information list, its sub-chunks skipped.
  while (!Is(id, "anih")) {
    // For a LIST only its 4-byte type is skipped, so the next rounds meet its sub-chunks as
    // ordinary chunks. Those are skipped whole with their pad byte, the size widened first so that
    // adding 1 cannot wrap.
    if (Is(id, "LIST") ? !r.Skip(4) : !r.Skip(uint64_t(size) + (size & 1))) return fail();
    if (!r.Chunk(id, size)) return fail();
  }
  uint32_t fields[9];
  for (uint32_t& f : fields)
    if (!r.U32(f)) return fail();
  header_ = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]};
  // Every entry gets the default first; a "rate" chunk then overwrites as many as it brings.
  rates_.fill(int32_t(header_.displayRate));
  if (!r.Chunk(id, size)) return fail();
  if (Is(id, "rate") && !(r.Table(size, rates_) && r.Chunk(id, size))) return fail();
  if (Is(id, "seq") && !(r.Table(size, sequence_) && r.Chunk(id, size))) return fail();
  if (!Is(id, "LIST")) return true;
  if (!r.Skip(4)) return fail();
  for (std::string& f : frames_) f.clear();
  // The count comes from the file, so it is capped at 64 to keep frames_[i] inside the array.
  header_.frames = std::min<uint32_t>(header_.frames, kFrameSlots);
  for (uint32_t i = 0; i < header_.frames; ++i) {
    if (!r.Chunk(id, size)) return fail();
    // A chunk this small ends the list without an error. The minimum also guarantees that the
    // fixed offsets up to start + 21 lie inside the chunk.
    if (size < kSmallestFrame) break;
    if (!r.Has(size)) return fail();
    const size_t start = r.Pos();
    // Bytes 18 to 21 hold the first image's offset. It cannot be below 22, which is the 6-byte
    // icon header plus one 16-byte entry.
    const uint32_t offset = std::max<uint32_t>(U32(data_, start + 18), 22);
    // The image runs from its offset to the end of the chunk; a frame whose
    // offset lies outside its chunk is skipped.
    if (offset < size) {
      const std::string image = data_.substr(start + offset, size - offset);
      std::string icon;
      Put16(icon, 0);
      Put16(icon, 1);
      Put16(icon, 1);
      icon.append(data_, start + 6, 4);  // width, height, colours, reserved
      Put16(icon, 1);
      Put16(icon, image.size() >= 16 ? U16(image, 14) : 0);  // the bitmap's bit count
      Put32(icon, uint32_t(image.size()));
      // The rebuilt file has a single entry, so its image follows directly at 22 wherever it lay
      // before.
      Put32(icon, 22);
      icon += image;
      Width = uint8_t(data_[start + 6]);
      Height = uint8_t(data_[start + 7]);
      // A refused frame leaves a gap, at which FrameCount stops and Tick goes back to frame 0.
      if (!FrameDecodes || FrameDecodes(icon)) frames_[i] = std::move(icon);
    }
    r.Skip(size);
  }
  current_ = 0;
  ticks_ = 0;
  return true;
}

void TAniIconFile::SelectFrame(int index) {
  if (index < 0 || index >= kFrameSlots || frames_[size_t(index)].empty()) index = 0;
  current_ = index;
  ticks_ = 0;
}

void TAniIconFile::Tick() {
  ticks_ += 2;
  // With a rate of 6 the counts 2, 4 and 6 hold the frame and 8 moves on, so it changes on the
  // fourth step. A rate of 0 changes on every step.
  if (rates_[size_t(current_)] >= ticks_) return;
  ticks_ = 0;
  int next = current_ + 1 >= kFrameSlots ? 0 : current_ + 1;
  if (frames_[size_t(next)].empty()) next = 0;
  current_ = next;
  if (OnFrameChange) OnFrameChange();
}

// ---- writer

namespace {
void PutChunk(std::string& out, const char* id, const std::string& data) {
  out.append(id, 4);
  // The stored size leaves out the pad byte: 5 bytes of data record 5 but take 14 in the file,
  // header and pad included.
  Put32(out, uint32_t(data.size()));
  out += data;
  if (data.size() & 1) out += '\0';
}
}  // namespace

std::string WriteAni(const std::vector<std::string>& frames, uint32_t rate, uint32_t width, uint32_t height, bool info,
                     bool withRates) {
  std::string body = "ACON";
  if (info) {
    std::string list = "INFO";
    // The explicit length keeps the closing zero, which the plain constructor would drop.
    PutChunk(list, "INAM", std::string("TESK\0", 5));
    PutChunk(list, "IART", std::string("Vix\0", 4));
    PutChunk(body, "LIST", list);
  }
  std::string header;
  const uint32_t count = uint32_t(frames.size());
  // In AniHeader's order: 36 is the size of the nine fields, and the closing 1 flags the frames as
  // icon data.
  for (uint32_t v : {36u, count, count, width, height, 0u, 1u, rate, 1u}) Put32(header, v);
  PutChunk(body, "anih", header);
  if (withRates) {
    std::string rates;
    for (uint32_t i = 0; i < count; ++i) Put32(rates, rate);
    PutChunk(body, "rate", rates);
  }
  std::string list = "fram";
  for (const std::string& f : frames) PutChunk(list, "icon", f);
  PutChunk(body, "LIST", list);
  std::string out;
  PutChunk(out, "RIFF", body);
  return out;
}

}  // namespace shell
