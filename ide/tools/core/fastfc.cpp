/*
 * Computes what two integer arrays have in common and, from that, the deletions and insertions
 * between them. GetEditScript asks GetLcs for the runs, and GetLcs drives Recurse, which splits at
 * the result of MiddleSnake. All recursion levels share vf_ and vr_ without clearing them, so a
 * snake is returned by value before the halves overwrite the arrays.
 */
#include "fastfc.h"

#include <cstdlib>

namespace tools {

// With start 1 and length -1 over 5 elements the offset is 0 and the length 5 - 0 = 5.
CSubArray::CSubArray(const IntArray& array, int length, int start)
    : array_(&array), offset_(start - 1), length_(length < 0 ? int(array.size()) - offset_ : length) {}

CSubArray::CSubArray(const CSubArray& parent, int length, int start)
    : array_(parent.array_), offset_(parent.offset_ + start - 1), length_(length) {}

// The offset equals twice the larger length, which covers the diagonals of both searches and of
// every smaller window: n = 3, m = 5 gives 10, so 21 slots for -10 to 10.
CDiagonalArray::CDiagonalArray(int n, int m) : offset_(n + m + std::abs(n - m)), storage_(size_t(2 * offset_ + 1)) {}

CIntArrayDiff::CIntArrayDiff(const IntArray& a, const IntArray& b) : a_(a, -1, 1), b_(b, -1, 1) {}

CIntArrayDiff::~CIntArrayDiff() = default;

const CLcs& CIntArrayDiff::GetLcs() {
  if (!lcs_) {
    vf_ = std::make_unique<CDiagonalArray>(a_.Length(), b_.Length());
    vr_ = std::make_unique<CDiagonalArray>(a_.Length(), b_.Length());
    lcs_ = std::make_unique<CLcs>();
    Recurse(a_, b_);
    vf_.reset();
    vr_.reset();
  }
  return *lcs_;
}

const CEditScript& CIntArrayDiff::GetEditScript() {
  if (script_) return *script_;
  const CLcs& lcs = GetLcs();
  script_ = std::make_unique<CEditScript>();
  int lastX = 0, lastY = 0;
  auto emit = [&](int xTo, int yTo) {
    while (lastX < xTo) script_->addDelete(++lastX);
    while (lastY < yTo) script_->addInsert(lastX, ++lastY);
  };
  // Whatever lies between two runs was deleted from A or inserted from B; a run at x = 3, y = 2
  // first flushes A up to 2 and B up to 1.
  for (int i = 0; i < lcs.count(); ++i) {
    const CLcs::Run& run = lcs.item(i);
    emit(run.x - 1, run.y - 1);
    lastX = run.x + run.length - 1;
    lastY = run.y + run.length - 1;
  }
  emit(a_.Length(), b_.Length());
  return *script_;
}

void CIntArrayDiff::Recurse(const CSubArray& a, const CSubArray& b) {
  const int n = a.Length(), m = b.Length();
  if (n <= 0 || m <= 0) return;
  const Snake s = MiddleSnake(a, b);
  if (s.d < 0) return;
  const int yStart = s.xStart - s.k, yEnd = s.xEnd - s.k;
  // With at most one edit the shorter window is the longer one minus at most one element, so one
  // skip suffices: 5,7 against 5,6,7 pairs 1-1, skips the 6 and pairs 2-3.
  if (s.d <= 1) {
    int j = 1;
    if (n < m) {
      for (int i = 1; i <= n; ++i, ++j) {
        if (a[i] != b[j]) ++j;
        lcs_->add(a.Offset() + i, b.Offset() + j, 1);
      }
    } else {
      for (int i = 1; i <= m; ++i, ++j) {
        if (a[j] != b[i]) ++j;
        lcs_->add(a.Offset() + j, b.Offset() + i, 1);
      }
    }
    return;
  }
  // Left half, snake, right half: this order keeps the runs ascending, which GetEditScript relies
  // on.
  Recurse(CSubArray(a, s.xStart, 1), CSubArray(b, yStart, 1));
  if (s.xEnd > s.xStart) lcs_->add(a.Offset() + s.xStart + 1, b.Offset() + yStart + 1, s.xEnd - s.xStart);
  Recurse(CSubArray(a, n - s.xEnd, s.xEnd + 1), CSubArray(b, m - yEnd, yEnd + 1));
}

CIntArrayDiff::Snake CIntArrayDiff::MiddleSnake(const CSubArray& a, const CSubArray& b) {
  const int n = a.Length(), m = b.Length(), delta = n - m;
  const bool odd = (delta & 1) != 0;
  // These seeds make round 0 start at x = 0 going forward and at x = n going back.
  vf_->set(1, 0);
  vr_->set(delta + 1, n + 1);
  for (int d = 0; d <= (n + m + 1) / 2; ++d) {
    for (int k = -d; k <= d; k += 2) {
      ForwardSnake(a, b, k, d);
      // Only diagonals the reverse search reached in its previous round count; other slots may
      // hold values of an earlier window.
      if (odd && delta - (d - 1) <= k && k <= delta + (d - 1) && vf_->get(k) >= vr_->get(k)) {
        const int xEnd = vf_->get(k);
        int xStart = xEnd;
        while (xStart > 0 && xStart - k > 0 && a[xStart] == b[xStart - k]) --xStart;
        return {2 * d - 1, k, xStart, xEnd};
      }
    }
    for (int k = -d; k <= d; k += 2) {
      const int c = delta + k;
      ReverseSnake(a, b, k, d);
      if (!odd && -d <= c && c <= d && vr_->get(c) <= vf_->get(c)) {
        const int xStart = vr_->get(c);
        int xEnd = xStart;
        while (xEnd < n && xEnd - c < m && a[xEnd + 1] == b[xEnd - c + 1]) ++xEnd;
        return {2 * d, c, xStart, xEnd};
      }
    }
  }
  return {-1, 0, 0, 0};
}

void CIntArrayDiff::ForwardSnake(const CSubArray& a, const CSubArray& b, int k, int d) {
  const int n = a.Length(), m = b.Length();
  // Takes the neighbour that reaches further: from k + 1 an insertion keeps x, from k - 1 a
  // deletion advances it. The edge diagonals have only one neighbour from the last round.
  int x = (k == -d || (k != d && vf_->get(k - 1) < vf_->get(k + 1))) ? vf_->get(k + 1) : vf_->get(k - 1) + 1;
  int y = x - k;
  while (x < n && y < m && a[x + 1] == b[y + 1]) ++x, ++y;
  vf_->set(k, x);
}

void CIntArrayDiff::ReverseSnake(const CSubArray& a, const CSubArray& b, int k, int d) {
  const int c = a.Length() - b.Length() + k;
  // Mirror of ForwardSnake: the smaller x is the better one.
  int x = (k == -d || (k != d && vr_->get(c + 1) <= vr_->get(c - 1))) ? vr_->get(c + 1) - 1 : vr_->get(c - 1);
  int y = x - c;
  while (x > 0 && y > 0 && a[x] == b[y]) --x, --y;
  vr_->set(c, x);
}

}  // namespace tools
