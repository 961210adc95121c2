/*
 * Sorts tab captions without regard to ASCII case and returns their original positions, moving
 * keys and positions in step.
 */
#include "tesk_tabs.h"

#include <numeric>
#include <utility>

#include "platform/text.h"

namespace shell {

std::vector<int> SortedTabOrder(const std::vector<std::string>& captions) {
  std::vector<std::string> keys;
  for (const std::string& caption : captions) keys.push_back(plat::LowerCase(caption));
  std::vector<int> order(captions.size());
  std::iota(order.begin(), order.end(), 0);
  // Equal captions can change order: b, B, a gives 2, 1, 0.
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j)
      if (keys[j] < keys[i]) {
        std::swap(keys[i], keys[j]);
        std::swap(order[i], order[j]);
      }
  return order;
}

}  // namespace shell
