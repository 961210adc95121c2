/*
 * Formats the gutter's line labels and keeps the line markers in step as lines shift. Markers form
 * an unsorted list searched from the front, so the first one on a line decides its image and is
 * the one removed.
 */
#include "gutter.h"

#include <algorithm>
#include <cstdio>

namespace editor {

std::string TAdvGutter::LineNumberText(int number, uint32_t hexIncrement) const {
  std::string text;
  if (hexIncrement != 0) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", uint32_t(number - 1) * hexIncrement);
    text = buffer;
  } else {
    text = std::to_string(number);
  }
  // Pads only, never cuts: 7 with a DigitCount of 4 becomes 0007.
  if (ShowLeadingZeros && int(text.size()) < DigitCount) text.insert(0, size_t(DigitCount) - text.size(), '0');
  return text;
}

bool TAdvMarkerList::HasMarker(int line) const {
  return std::any_of(Markers.begin(), Markers.end(), [&](const TAdvMarker& m) { return m.LineNumber == line; });
}

bool TAdvMarkerList::HasMarkerAfter(int line) const {
  return std::any_of(Markers.begin(), Markers.end(), [&](const TAdvMarker& m) { return m.LineNumber > line; });
}

void TAdvMarkerList::ShiftDown(int line) {
  for (auto& m : Markers)
    if (m.LineNumber >= line) ++m.LineNumber;
}

void TAdvMarkerList::ShiftUp(int line) {
  for (auto& m : Markers)
    if (m.LineNumber >= line) --m.LineNumber;
}

void TAdvMarkerList::Remove(int line) {
  auto it = std::find_if(Markers.begin(), Markers.end(), [&](const TAdvMarker& m) { return m.LineNumber == line; });
  if (it != Markers.end()) Markers.erase(it);
}

int TAdvMarkerList::ImageOf(int line) const {
  for (const auto& m : Markers)
    if (m.LineNumber == line) return m.ImageIndex;
  return -1;
}

int TAdvMarkerList::ShownImage(int line) const {
  if (!HasImages || !HasMarker(line)) return -1;
  const int image = UseDefaultMarkerImageIndex ? DefaultMarkerImageIndex : ImageOf(line);
  // Any negative index is reported as -1, the same answer as for no marker.
  return image >= 0 ? image : -1;
}

}  // namespace editor
