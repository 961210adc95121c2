/*
 * Recovers UART frames from the recorded writes to a port register. The writes are reduced to
 * level changes of one pin; each change away from the idle level opens a frame, whose bits are
 * sampled at their middles and whose edges are measured against the ideal bit grid. The writes
 * must be in cycle order, since the level lookup stops at the first later change.
 */
#include "uart_decode.h"

#include <algorithm>
#include <cmath>

namespace pic12 {

namespace {

// The pin's level changes: (cycle, level), the first at cycle 0 with the
// level of the first write (the latch is unknown before it), or `idle`.
std::vector<std::pair<uint64_t, bool>> Levels(const RegisterWrites& writes, int bit, bool idle) {
  std::vector<std::pair<uint64_t, bool>> levels{{0, writes.empty() ? idle : bool((writes[0].second >> bit) & 1)}};
  for (const auto& [cycle, value] : writes) {
    const bool level = (value >> bit) & 1;
    // Writes that leave this bit alone are dropped, so neighbouring entries always differ in
    // level.
    if (level != levels.back().second) levels.emplace_back(cycle, level);
  }
  return levels;
}

bool LevelAt(const std::vector<std::pair<uint64_t, bool>>& levels, double cycle) {
  bool level = levels.front().second;
  for (const auto& [at, value] : levels) {
    if (double(at) > cycle) break;
    level = value;
  }
  return level;
}

}  // namespace

std::vector<UartFrame> DecodeUart(const RegisterWrites& writes, int bit, const UartFormat& format) {
  const bool mark = !format.inverted;  // the idle level, and the level of a 1 bit
  const auto levels = Levels(writes, bit, mark);
  const double t = format.bitCycles;
  const int frameBits = 1 + format.bits + (format.parity != 'N' ? 1 : 0);
  std::vector<UartFrame> frames;
  // Entry 0 is the initial level, not an edge, so it cannot start a frame.
  size_t k = 1;
  while (k < levels.size()) {
    if (levels[k].second == mark) {
      ++k;
      continue;
    }
    UartFrame frame;
    frame.startCycle = levels[k].first;
    const double start = double(frame.startCycle);
    int ones = 0;
    for (int b = 0; b < format.bits; ++b) {
      // The start bit fills the first bit time, so data bit 0 has its middle at 1.5 t: 156 cycles
      // after the edge for t = 104. The lowest bit comes first.
      const bool one = LevelAt(levels, start + (b + 1.5) * t) == mark;
      if (one) frame.data |= 1u << b, ++ones;
    }
    if (format.parity != 'N') {
      const bool p = LevelAt(levels, start + (format.bits + 1.5) * t) == mark;
      // Any letter other than N and E is checked as odd parity. Three ones and a parity bit of 1
      // make 4, which is right for E.
      frame.parityOk = ((ones + p) % 2 == 0) == (format.parity == 'E');
    }
    for (int s = 0; s < format.stopBits; ++s)
      frame.stopOk = frame.stopOk && LevelAt(levels, start + (frameBits + s + 0.5) * t) == mark;
    // The middle of the first stop bit; later changes belong to the next frame.
    const double end = start + (frameBits + 0.5) * t;
    size_t j = k + 1;
    for (; j < levels.size() && double(levels[j].first) < end; ++j) {
      const double offset = double(levels[j].first) - start;
      // With t = 104, an edge at offset 215 is nearest to boundary 2 (208) and is 7 cycles off.
      const double boundary = std::round(offset / t), off = std::fabs(offset - boundary * t);
      frame.worstEdge = std::max(frame.worstEdge, off);
      // Boundaries 2 to bits lie between two data bits; those next to the start, parity or stop
      // bit count only in worstEdge.
      if (boundary >= 2 && boundary <= format.bits) frame.worstDataEdge = std::max(frame.worstDataEdge, off);
    }
    frames.push_back(frame);
    // The next frame starts with a change to the start level after the stop bit.
    while (j < levels.size() && double(levels[j].first) < start + (frameBits + 0.5) * t) ++j;
    k = j;
  }
  return frames;
}

std::string FramesText(const std::vector<UartFrame>& frames) {
  std::string text;
  for (const UartFrame& f : frames) {
    if (!text.empty()) text += ' ';
    text += std::to_string(f.data);
  }
  return text;
}

}  // namespace pic12
