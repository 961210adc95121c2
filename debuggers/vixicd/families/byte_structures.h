#pragma once
// Byte containers for the target's user-stream data: a stack gives out the
// newest byte first, a queue the oldest; the user stream passes the
// target's output to the host and queues the host's input for the target.
#include <cstdint>
#include <deque>
#include <memory>

#include "dbg_api.h"

namespace icd {

class TByteStructure {
 public:
  virtual ~TByteStructure() = default;
  virtual void Put(uint8_t b) { cells_.push_back(b); }
  virtual uint8_t Take() = 0;  // EBSStructEmpty when empty
  virtual std::unique_ptr<TByteStructure> Clone() const = 0;
  virtual uint8_t Item(size_t index) const { return cells_.at(index); }  // 0 = the oldest
  virtual size_t Count() const { return cells_.size(); }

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

// The target program's stream through the debugger: a byte put is target
// output and goes to the host's callback (dropped without one); the bytes
// taken, counted and copied are the host's input, queued for the target.
class TUserStream : public TByteStructure {
 public:
  void Put(uint8_t b) override;
  uint8_t Take() override { return input_.Take(); }
  std::unique_ptr<TByteStructure> Clone() const override { return input_.Clone(); }
  uint8_t Item(size_t index) const override { return input_.Item(index); }
  size_t Count() const override { return input_.Count(); }
  void PushInput(uint8_t b) { input_.Put(b); }
  void SetOutputCallback(TTargetOutputCallback callback) { output_ = callback; }

 private:
  TTargetOutputCallback output_ = nullptr;
  TByteQueue input_;
};

}  // namespace icd
