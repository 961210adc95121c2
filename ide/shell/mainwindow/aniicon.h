#pragma once
// Animated icons without a window: a Windows animated-cursor file (RIFF
// form "ACON") held as loaded, its frames rebuilt as one-image icon files,
// its display rates, and the frame that the animation clock has reached.
// Every read is bounded by the data and by its chunk; our own writer makes
// the IDE's animations.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shell {

// "anih": nine 32-bit fields.
struct AniHeader {
  uint32_t cbSize = 0, frames = 0, steps = 0, width = 0, height = 0, bitCount = 0, planes = 0, displayRate = 0,
           flags = 0;
};

class TAniIconFile {
 public:
  static constexpr int kFrameSlots = 64, kTableSize = 128;
  // 22 + 40 + 64 + 512 + 128: the file of one 32 x 32 icon of 16 colours.
  static constexpr uint32_t kSmallestFrame = 766;

  // Replaces the data with a whole .ani file and parses it (no
  // notification). False with Error() set when the data ends early; the
  // frames made before that stay.
  bool LoadFromBytes(std::string data);
  // The form's "Data": as LoadFromBytes, then OnFrameChange.
  bool ReadData(std::string data);
  // Only a name ending in ".ani" (any case) that exists; then OnFrameChange.
  bool LoadFromFile(const std::string& fileName);
  const std::string& Data() const { return data_; }
  const std::string& Error() const { return error_; }
  // Empties the data and every frame (assigning nothing).
  void Clear();

  const AniHeader& Header() const { return header_; }
  int32_t Rate(int index) const { return rates_[size_t(index)]; }
  uint32_t Sequence(int index) const { return sequence_[size_t(index)]; }
  // Frame i's picture as a one-image icon file; empty when the slot is.
  const std::string& FrameIcon(int index) const { return frames_[size_t(index)]; }
  int FrameCount() const;  // filled slots from 0 up to the first empty one
  int CurrentFrame() const { return current_; }
  int TickCounter() const { return ticks_; }
  int32_t Width = 0, Height = 0;

  // Outside 0 ... 63, or an empty slot: frame 0. No notification.
  void SelectFrame(int index);
  // One 20 ms step of the animation clock (two jiffy halves).
  void Tick();

  std::function<void()> OnFrameChange;
  // Whether a rebuilt icon file can be shown; a frame it refuses leaves its
  // slot empty. Unset: every frame is taken.
  std::function<bool(const std::string& iconFile)> FrameDecodes;

 private:
  bool ParseAni();

  std::string data_, error_;
  AniHeader header_;
  std::array<std::string, kFrameSlots> frames_;
  std::array<int32_t, kTableSize> rates_{};
  std::array<uint32_t, kTableSize> sequence_{};
  int current_ = 0, ticks_ = 0;
};

// Our .ani writer: `frames` are icon or cursor files (the first image of
// each is used), shown at `rate` jiffies each; `info` adds an INFO list
// with a title and an author before the header; `withRates` a "rate" chunk.
std::string WriteAni(const std::vector<std::string>& frames, uint32_t rate, uint32_t width, uint32_t height,
                     bool info = false, bool withRates = true);

}  // namespace shell
