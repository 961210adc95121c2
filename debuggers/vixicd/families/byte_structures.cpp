/*
 * Take removes the newest byte from the stack and the oldest from the queue: after 1, 2, 3 they
 * give 3 and 1.
 */
#include "byte_structures.h"

#include "icd_errors.h"

namespace icd {

uint8_t TByteStack::Take() {
  if (cells_.empty()) Raise<EBSStructEmpty>("The TByteStack was empty");
  uint8_t b = cells_.back();
  cells_.pop_back();
  return b;
}

uint8_t TByteQueue::Take() {
  if (cells_.empty()) Raise<EBSStructEmpty>("The TByteQueue was empty");
  uint8_t b = cells_.front();
  cells_.pop_front();
  return b;
}

}  // namespace icd

namespace icd {

void TUserStream::Put(uint8_t b) {
  if (output_) output_(b);
}

}  // namespace icd
