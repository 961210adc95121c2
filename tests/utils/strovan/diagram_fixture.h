#pragma once
// Diagrams for the tests: one that uses every block kind and property, and
// random edit sequences.
#include <random>
#include <string>

#include "strovan_edit.h"

namespace strovantest {

// A small PNG (1x1 pixel) as picture bytes.
inline std::string TinyPng() {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
      0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
      0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// Every block class once, each with its own style, a picture, links with
// every arrow shape between blocks and free points.
inline strovan::Diagram EveryKind() {
  using namespace strovan;
  Editor e;
  int n = 0;
  std::vector<int> blocks;
  for (const BlockClass& c : BlockLibrary()) {
    if (c.isLink) continue;
    const int id = e.AddBlock(c.name, 20 + 130 * (n % 5), 20 + 90 * (n / 5), 110 + n, 60 + n % 3,
                              std::string(c.name) + " \"text\" \\ \xE9\n2nd line");
    blocks.push_back(id);
    e.Restyle({id}, [n](Style& s) {
      s.fill = 0x102030u * uint32_t(n + 1) & 0xFFFFFF;
      s.gradientColor = 0xFFEE00;
      s.gradient = GradientDirection(n % 5);
      s.brush = BrushStyle(n % 6);
      s.shadow = n % 2;
      s.pen = PenStyle(n % 5);
      s.penColor = 0x0000FF;
      s.penWidth = 1 + n % 4;
      s.textColor = 0x800000;
      s.font = {n % 2 ? "DejaVu Sans" : "Liberation Serif", 8 + n, n % 2 == 0, n % 3 == 0, n % 4 == 0};
    });
    ++n;
  }
  e.SetPicture(blocks[0], TinyPng());
  for (int a = 0; a < 6; ++a) {
    const LinkEnd from{blocks[size_t(a)], {}};
    const LinkEnd to = a % 2 ? LinkEnd{0, {700.5 + a, 40.25 * a}} : LinkEnd{blocks[size_t(a + 1)], {}};
    const int link = e.Connect(a % 2 ? "SideLine" : "Line", from, to);
    e.SetArrows(link, ArrowShape(a), ArrowShape(5 - a));
    e.SetText(link, "link " + std::to_string(a));
    e.Restyle({link}, [a](Style& s) { s.penWidth = a + 1, s.pen = PenStyle(a % 4); });
  }
  e.BringToFront({blocks[2]});
  Diagram d = e.Model();
  d.view = {true, true, 8, false, true, 150, true};
  return d;
}

}  // namespace strovantest
