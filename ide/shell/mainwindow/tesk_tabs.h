#pragma once
// The order of the file tabs without windows: Order Open Files sorts them
// by caption.
#include <string>
#include <vector>

namespace shell {

// The exchange sort of Order Open Files: for each position, every later
// caption smaller in byte order after ASCII lower-casing changes places
// with it. Returns the original positions in their new order.
std::vector<int> SortedTabOrder(const std::vector<std::string>& captions);

}  // namespace shell
