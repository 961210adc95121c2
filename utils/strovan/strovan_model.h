#pragma once
// The flowchart editor's diagram: blocks and the links between them (or
// free points), their drawing properties, the z-order, and the view
// settings stored with the diagram. Qt-free; the window only draws it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace strovan {

using Color = uint32_t;  // 0xRRGGBB

enum class GradientDirection { None, Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal };
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, Cross, DiagonalCross };
enum class PenStyle { Solid, Dash, Dot, DashDot, Clear };
// The arrow shapes at either end of a link.
enum class ArrowShape { None, SolidArrow, LineArrow, Ellipse, Rectangle, Diamond };

struct Font {
  std::string family = "Arial";
  int size = 10;
  bool bold = false, italic = false, underline = false;
  bool operator==(const Font&) const = default;
};

// The drawing properties blocks and links share.
struct Style {
  Color fill = 0xFFFFFF;
  Color gradientColor = 0xFFFFFF;
  GradientDirection gradient = GradientDirection::None;
  BrushStyle brush = BrushStyle::Solid;
  bool shadow = false;
  PenStyle pen = PenStyle::Solid;
  Color penColor = 0x000000;
  int penWidth = 1;
  Color textColor = 0x000000;
  Font font;
  bool operator==(const Style&) const = default;
};

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Block {
  std::string kind;  // a class of the block library
  double x = 0, y = 0, width = 100, height = 50;
  std::string text;
  Style style;
  std::string picture;  // image file bytes, empty for none
  Point Center() const { return {x + width / 2, y + height / 2}; }
  bool operator==(const Block&) const = default;
};

// One end of a link: a block (by id) or a free point.
struct LinkEnd {
  int block = 0;  // 0: the free point
  Point point;
  bool operator==(const LinkEnd&) const = default;
};

struct Link {
  std::string kind;  // a class of the block library's lines
  LinkEnd source, target;
  ArrowShape sourceArrow = ArrowShape::None;
  ArrowShape targetArrow = ArrowShape::SolidArrow;
  std::string text;
  Style style;
  bool operator==(const Link&) const = default;
};

// A block or a link, with its identity. Items are kept in z-order, the
// first at the back.
struct Item {
  int id = 0;
  bool isLink = false;
  Block block;
  Link link;
  bool operator==(const Item&) const = default;
};

struct ViewSettings {
  bool grid = false;       // shown
  bool snapToGrid = false;
  int gridSize = 10;
  bool leftRuler = true;
  bool topRuler = true;
  int zoom = 100;          // percent, 10 to 300
  bool automaticNodes = false;
  bool operator==(const ViewSettings&) const = default;
};

class Diagram {
 public:
  std::vector<Item> items;
  ViewSettings view;
  int nextId = 1;
  bool operator==(const Diagram&) const = default;

  const Item* Find(int id) const;
  Item* Find(int id);
  int IndexOf(int id) const;  // -1 when absent
  // Where a link end stands: the block's centre or the free point.
  Point EndPoint(const LinkEnd& end) const;
  // Links with an end on `blockId`.
  std::vector<int> LinksOf(int blockId) const;
};

// The block library: every class with its category, in registration order.
struct BlockClass {
  const char* name;
  const char* category;
  bool isLink;
};
const std::vector<BlockClass>& BlockLibrary();
const BlockClass* FindBlockClass(const std::string& name);
// "All objects" and then each category once, in registration order.
std::vector<std::string> PaletteTabs();
// The category a tab shows: empty (every class) for tab 0 or no tab.
std::string TabCategory(int tab);
// The classes a palette shows for `category` (empty: all).
std::vector<const BlockClass*> PaletteClasses(const std::string& category);
constexpr int kStartTab = 4;

}  // namespace strovan
