#pragma once
// The difference engine: a longest common subsequence of two integer
// sequences and the shortest script of deletions and insertions that turns
// the first into the second. The linear-space, divide-and-conquer form of
// the O(ND) algorithm: forward and reverse searches meet on a middle snake,
// the problem splits there and both halves recurse on windows onto the
// input arrays, never on copies. All positions are 1-based.
#include <cstdint>
#include <memory>
#include <vector>

namespace tools {

using IntArray = std::vector<int32_t>;

// A window onto an integer array: element i (1 <= i <= Length()) is
// element offset + i of the array.
class CSubArray {
 public:
  // Over an array, from 1-based `start`; a negative `length` runs to the end.
  CSubArray(const IntArray& array, int length, int start);
  // Over another window, from its 1-based `start`.
  CSubArray(const CSubArray& parent, int length, int start);
  int operator[](int i) const { return (*array_)[size_t(offset_ + i - 1)]; }
  int Offset() const { return offset_; }
  int Length() const { return length_; }

 private:
  const IntArray* array_;
  int offset_, length_;
};

// Integers indexed by a diagonal number that may be negative.
class CDiagonalArray {
 public:
  CDiagonalArray(int n, int m);
  int get(int k) const { return storage_[size_t(offset_ + k)]; }
  void set(int k, int value) { storage_[size_t(offset_ + k)] = value; }

 private:
  int offset_;
  std::vector<int> storage_;
};

// The common runs in increasing order of both positions.
class CLcs {
 public:
  struct Run {
    int x, y, length;
  };
  void add(int x, int y, int length) { runs_.push_back({x, y, length}); }
  int count() const { return int(runs_.size()); }
  const Run& item(int i) const { return runs_[size_t(i)]; }

 private:
  std::vector<Run> runs_;
};

// The edit script. A delete names the position in A of the deleted element;
// an insert the position in B of the inserted element and the number of A
// elements before the insertion point.
class CEditScript {
 public:
  enum Kind { Insert = 0, Delete = 1 };
  struct Edit {
    int kind, index, position;
  };
  void addDelete(int x) { edits_.push_back({Delete, x, 0}); }
  void addInsert(int afterX, int y) { edits_.push_back({Insert, y, afterX}); }
  int count() const { return int(edits_.size()); }
  const Edit& item(int i) const { return edits_[size_t(i)]; }

 private:
  std::vector<Edit> edits_;
};

class CIntArrayDiff {
 public:
  // Keeps references to both arrays: they must outlive the object.
  CIntArrayDiff(const IntArray& a, const IntArray& b);
  ~CIntArrayDiff();
  // Computed on first use and kept.
  const CLcs& GetLcs();
  const CEditScript& GetEditScript();

 private:
  struct Snake {
    int d, k, xStart, xEnd;
  };
  void Recurse(const CSubArray& a, const CSubArray& b);
  Snake MiddleSnake(const CSubArray& a, const CSubArray& b);
  void ForwardSnake(const CSubArray& a, const CSubArray& b, int k, int d);
  void ReverseSnake(const CSubArray& a, const CSubArray& b, int k, int d);

  CSubArray a_, b_;
  std::unique_ptr<CLcs> lcs_;
  std::unique_ptr<CEditScript> script_;
  std::unique_ptr<CDiagonalArray> vf_, vr_;
};

}  // namespace tools
