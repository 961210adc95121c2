#pragma once
// Geometry the view and the drawing share, without Qt: the connection
// nodes of a block that links attach to when automatic nodes are on, and
// the eight handles that resize a selected block.
#include "strovan_model.h"

namespace strovan {

// The middles of the top, right, bottom and left sides.
constexpr int kNodeCount = 4;
Point NodePoint(const Block& block, int node);
// The node of `block` nearest to `toward`.
int NearestNode(const Block& block, Point toward);

// Handles clockwise from the top-left corner: corners at even numbers,
// side middles at odd ones.
constexpr int kHandleCount = 8;
constexpr double kMinimumBlockSize = 8;
Point HandlePoint(const Block& block, int handle);
// The handle within `tolerance` of `point` (both axes), -1 for none.
int HandleAt(const Block& block, Point point, double tolerance);
// The block's frame after dragging `handle` by (dx, dy): the opposite
// side stays, sizes stop at kMinimumBlockSize, the frame stays at or right
// of and below the origin.
Block Resized(const Block& block, int handle, double dx, double dy);

}  // namespace strovan
