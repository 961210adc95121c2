// Draws the picture the troubleshooting wizard's signal check opens: the
// programming voltage on MCLR, the clock bursts on PGC and the data bits on
// PGD as a unit drives them while it reads a device id, traced in green on
// an oscilloscope's grid. Writes a 24-bit Windows bitmap.
// Usage: mksignals <output.bmp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 400;

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kBackground{16, 24, 16}, kGrid{48, 72, 48}, kTrace{80, 240, 96}, kLabel{230, 230, 230};

class Canvas {
 public:
  Canvas() : pixels_(size_t(kWidth) * kHeight, kBackground) {}
  void Set(int x, int y, Colour c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[size_t(y) * kWidth + size_t(x)] = c;
  }
  void HLine(int x0, int x1, int y, Colour c) {
    for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
  void VLine(int x, int y0, int y1, Colour c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Set(x, y, c);
  }
  // Letters of a 5x7 font, two pixels a dot.
  void Text(int x, int y, const std::string& text) {
    for (char ch : text) {
      const uint8_t* rows = Glyph(ch);
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (rows[row] & (0x10 >> col))
            for (int d = 0; d < 4; ++d) Set(x + col * 2 + d % 2, y + row * 2 + d / 2, kLabel);
      x += 12;
    }
  }
  bool Write(const char* path) const {
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const uint32_t rowBytes = (kWidth * 3 + 3) & ~3u, dataBytes = rowBytes * kHeight;
    std::vector<uint8_t> header(54, 0);
    auto put = [&](size_t at, uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) header[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, 54 + dataBytes, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kWidth, 4);
    put(22, kHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, dataBytes, 4);
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = kHeight - 1; y >= 0 && ok; --y) {  // bottom row first
      for (int x = 0; x < kWidth; ++x) {
        const Colour& c = pixels_[size_t(y) * kWidth + size_t(x)];
        row[size_t(x) * 3] = c.b;
        row[size_t(x) * 3 + 1] = c.g;
        row[size_t(x) * 3 + 2] = c.r;
      }
      ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
    return std::fclose(out) == 0 && ok;
  }

 private:
  static const uint8_t* Glyph(char ch) {
    static const uint8_t kA[7] = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    static const uint8_t kC[7] = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
    static const uint8_t kD[7] = {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E};
    static const uint8_t kG[7] = {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F};
    static const uint8_t kL[7] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F};
    static const uint8_t kM[7] = {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11};
    static const uint8_t kP[7] = {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10};
    static const uint8_t kR[7] = {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11};
    static const uint8_t kV[7] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04};
    static const uint8_t kSlash[7] = {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10};
    static const uint8_t kBlank[7] = {};
    switch (ch) {
      case 'A': return kA;
      case 'C': return kC;
      case 'D': return kD;
      case 'G': return kG;
      case 'L': return kL;
      case 'M': return kM;
      case 'P': return kP;
      case 'R': return kR;
      case 'V': return kV;
      case '/': return kSlash;
      default: return kBlank;
    }
  }
  std::vector<Colour> pixels_;
};

// A trace from left to right: `levels` holds the level of each step.
void Trace(Canvas& canvas, int top, int x0, int step, const std::vector<int>& levels) {
  const int high = top, low = top + 50;
  int x = x0, last = -1;
  for (int level : levels) {
    const int y = level ? high : low;
    if (last >= 0 && last != level) canvas.VLine(x, high, low, kTrace);
    canvas.HLine(x, x + step, y, kTrace);
    canvas.HLine(x, x + step, y + 1, kTrace);
    x += step;
    last = level;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksignals <output.bmp>\n");
    return 2;
  }
  Canvas canvas;
  for (int x = 100; x < kWidth; x += 54) canvas.VLine(x, 20, kHeight - 20, kGrid);
  for (int y = 20; y < kHeight; y += 45) canvas.HLine(100, kWidth - 10, y, kGrid);
  canvas.Text(10, 60, "MCLR");
  canvas.Text(10, 76, "/VPP");
  canvas.Text(10, 185, "PGC");
  canvas.Text(10, 300, "PGD");
  // MCLR rises to the programming voltage before the first clock.
  std::vector<int> vpp(4, 0), clock(12, 0), data(12, 0);
  vpp.resize(88, 1);
  // Two six-bit commands and a read: sixteen clocks of data between them.
  const int pattern[] = {0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1};
  for (int burst = 0; burst < 2; ++burst) {
    for (int bit = 0; bit < 16; ++bit) {
      clock.insert(clock.end(), {1, 0});
      data.insert(data.end(), 2, pattern[(bit + burst * 5) % 16]);
    }
    clock.insert(clock.end(), 6, 0);
    data.insert(data.end(), 6, 0);
  }
  Trace(canvas, 50, 100, 6, vpp);
  Trace(canvas, 165, 100, 6, clock);
  Trace(canvas, 280, 100, 6, data);
  if (!canvas.Write(argv[1])) {
    std::fprintf(stderr, "mksignals: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
