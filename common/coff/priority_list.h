#pragma once
// A list of item pointers kept in the order of one overridable comparison:
// binary search, ordered insertion and a whole-list sort. The list owns no
// items (TPriorityStringList owns its records).
#include <stdexcept>
#include <string>
#include <vector>

namespace coff {

class TPriorityList {
 public:
  virtual ~TPriorityList() = default;

  // Negative when a sorts before b, 0 when equal, positive after.
  virtual int Compare(const void* a, const void* b) const = 0;

  // Appends the item, or with sorted inserts it after the position that
  // Find gives; returns its index.
  int AddItem(void* item, bool sorted);
  // Binary search; on a miss index is the last item sorting before the
  // item (-1 when none).
  bool Find(const void* item, int& index) const;
  // Sorts the whole list by Compare (not stable).
  void SortItems();

  int Count() const { return int(items_.size()); }
  void* Get(int index) const;
  void Insert(int index, void* item);
  void Delete(int index);
  void ClearItems() { items_.clear(); }

 private:
  [[noreturn]] static void IndexError(int index);
  std::vector<void*> items_;
};

// A sorted list of texts (ordinal, case-sensitive), each with an object.
class TPriorityStringList : public TPriorityList {
 public:
  ~TPriorityStringList() override;
  int Compare(const void* a, const void* b) const override;

  int AddString(const std::string& text, bool sorted);
  bool FindString(const std::string& text, int& index) const;
  const std::string& String(int index) const;
  void* GetObject(int index) const;
  void SetObject(int index, void* object);

 private:
  struct Record {
    std::string text;
    void* object = nullptr;
  };
  Record& RecordAt(int index) const;
};

}  // namespace coff
