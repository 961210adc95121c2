// Connection nodes and resize handles of a block.
#include <gtest/gtest.h>

#include "strovan_geometry.h"

using namespace strovan;

namespace {

// Checks node choice, handle hits and resizing on blocks for which Frame sets only position and
// size. Y grows downwards, and the handles used here fit a clockwise numbering from 0 at the
// top-left corner, with odd numbers on the middles of the sides.
Block Frame(double x, double y, double w, double h) {
  Block b;
  b.x = x, b.y = y, b.width = w, b.height = h;
  return b;
}

TEST(Geometry, NearestNodeFacesTheOtherEnd) {
  const Block b = Frame(100, 100, 80, 40);  // nodes (140,100) (180,120) (140,140) (100,120)
  struct Case {
    Point toward;
    int node;
  };
  // The last point is both above and to the right: its squared distance is 62800 to node 1 but
  // 77600 to node 0, so node 1 wins.
  const Case cases[] = {{{140, 0}, 0}, {{400, 130}, 1}, {{150, 500}, 2}, {{0, 110}, 3}, {{400, 0}, 1}};
  for (const Case& c : cases) EXPECT_EQ(NearestNode(b, c.toward), c.node) << c.toward.x << "," << c.toward.y;
  EXPECT_EQ(NodePoint(b, 1), (Point{180, 120}));
}

TEST(Geometry, HandlesAreFoundWithinTheTolerance) {
  const Block b = Frame(10, 20, 100, 50);
  EXPECT_EQ(HandleAt(b, {10, 20}, 3), 0);
  EXPECT_EQ(HandleAt(b, {112, 72}, 3), 4);
  // The bottom handle sits at (60, 70), exactly 3 away, so the tolerance itself still counts as a
  // hit.
  EXPECT_EQ(HandleAt(b, {60, 67}, 3), 5);
  EXPECT_EQ(HandleAt(b, {60, 45}, 3), -1);  // inside, on no handle
  EXPECT_EQ(HandleAt(b, {114, 74}, 3), -1);
}

TEST(Geometry, ResizingKeepsTheOppositeSideAndTheLimits) {
  const Block b = Frame(100, 100, 80, 40);
  struct Case {
    int handle;
    double dx, dy;
    Block frame;
  };
  // A drag past the limit stops the moving side, not the fixed one: with handle 0 the right and
  // bottom edges stay at 180 and 140, so x and y end at those values less the minimum size.
  const Case cases[] = {
      {4, 20, 10, Frame(100, 100, 100, 50)},    // bottom-right grows
      {0, 20, 10, Frame(120, 110, 60, 30)},     // top-left shrinks, bottom-right stays
      {1, 50, -30, Frame(100, 70, 80, 70)},     // top side: only the height
      {7, -30, 99, Frame(70, 100, 110, 40)},    // left side: only the width
      {4, -500, -500, Frame(100, 100, kMinimumBlockSize, kMinimumBlockSize)},
      {0, 500, 500, Frame(180 - kMinimumBlockSize, 140 - kMinimumBlockSize, kMinimumBlockSize, kMinimumBlockSize)},
      {0, -500, -500, Frame(0, 0, 180, 140)},   // stops at the origin
  };
  for (const Case& c : cases) {
    const Block r = Resized(b, c.handle, c.dx, c.dy);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
              (std::vector<double>{c.frame.x, c.frame.y, c.frame.width, c.frame.height}))
        << "handle " << c.handle << " by " << c.dx << "," << c.dy;
  }
}

}  // namespace
