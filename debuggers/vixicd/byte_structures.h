#pragma once
// Byte containers for the target's user-stream data: a stack gives out the
// newest byte first, a queue the oldest.
#include <cstdint>
#include <deque>
#include <memory>

namespace icd {

class TByteStructure {
 public:
  virtual ~TByteStructure() = default;
  void Put(uint8_t b) { cells_.push_back(b); }
  virtual uint8_t Take() = 0;  // EBSStructEmpty when empty
  virtual std::unique_ptr<TByteStructure> Clone() const = 0;
  uint8_t Item(size_t index) const { return cells_.at(index); }  // 0 = the oldest
  size_t Count() const { return cells_.size(); }

 protected:
  template <typename T>
  std::unique_ptr<TByteStructure> CloneAs() const {
    auto copy = std::make_unique<T>();
    for (size_t i = 0; i < Count(); ++i) copy->Put(Item(i));
    return copy;
  }
  std::deque<uint8_t> cells_;
};

class TByteStack : public TByteStructure {
 public:
  uint8_t Take() override;
  std::unique_ptr<TByteStructure> Clone() const override { return CloneAs<TByteStack>(); }
};

class TByteQueue : public TByteStructure {
 public:
  uint8_t Take() override;
  std::unique_ptr<TByteStructure> Clone() const override { return CloneAs<TByteQueue>(); }
};

}  // namespace icd
