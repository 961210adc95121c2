#include "strovan_geometry.h"

#include <algorithm>
#include <cmath>

namespace strovan {

namespace {

// Each handle's place as fractions of the width and the height.
constexpr double kHandleX[kHandleCount] = {0, 0.5, 1, 1, 1, 0.5, 0, 0};
constexpr double kHandleY[kHandleCount] = {0, 0, 0, 0.5, 1, 1, 1, 0.5};

double SquaredDistance(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Moves the edge at `low` (or, with `high`, the far edge) of the span
// [start, start + size) by `delta`, keeping the other edge.
void MoveEdge(double& start, double& size, double delta, bool high) {
  if (high) {
    size = std::max(kMinimumBlockSize, size + delta);
    return;
  }
  const double end = start + size;
  start = std::clamp(start + delta, 0.0, std::max(0.0, end - kMinimumBlockSize));
  size = std::max(kMinimumBlockSize, end - start);
}

}  // namespace

Point NodePoint(const Block& block, int node) { return HandlePoint(block, 2 * node + 1); }

int NearestNode(const Block& block, Point toward) {
  int best = 0;
  for (int node = 1; node < kNodeCount; ++node)
    if (SquaredDistance(NodePoint(block, node), toward) < SquaredDistance(NodePoint(block, best), toward)) best = node;
  return best;
}

Point HandlePoint(const Block& block, int handle) {
  return {block.x + kHandleX[handle] * block.width, block.y + kHandleY[handle] * block.height};
}

int HandleAt(const Block& block, Point point, double tolerance) {
  for (int handle = 0; handle < kHandleCount; ++handle) {
    const Point h = HandlePoint(block, handle);
    if (std::abs(h.x - point.x) <= tolerance && std::abs(h.y - point.y) <= tolerance) return handle;
  }
  return -1;
}

Block Resized(const Block& block, int handle, double dx, double dy) {
  Block b = block;
  if (kHandleX[handle] != 0.5) MoveEdge(b.x, b.width, dx, kHandleX[handle] == 1);
  if (kHandleY[handle] != 0.5) MoveEdge(b.y, b.height, dy, kHandleY[handle] == 1);
  return b;
}

}  // namespace strovan
