#pragma once
// Diagram files (".dgr"): a versioned text format of our own, one item a
// line in z-order. Loading checks the whole text before it hands anything
// over.
#include <functional>
#include <string>

#include "strovan_model.h"

namespace strovan {

// The largest coordinate or size a diagram may hold.
constexpr double kMaxCoordinate = 100000;

std::string SaveDiagram(const Diagram& diagram);
// Whether picture bytes decode (the window layer checks them; without a
// check every picture is taken).
using PictureCheck = std::function<bool(const std::string& bytes)>;
// Fills `diagram` only when the whole text is sound; otherwise `error`
// names the first problem ("line N: ...") and `diagram` is untouched.
bool LoadDiagram(const std::string& text, Diagram& diagram, std::string& error, const PictureCheck& check = {});

}  // namespace strovan
