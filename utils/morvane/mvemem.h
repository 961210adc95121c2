#pragma once
// The memory-part frame of the "Memory Parts" page: part records of family
// 7 with their eight rows (identification, data sheet, package, memory
// size, programming algorithm, obsolete). It is a part editor with no
// fuses, ports or interrupts; byte 1172 is cleared whenever one is loaded.
#include <functional>

#include "mvlist.h"
#include "mvpart.h"

namespace mv {

// A PartList over an entry list of the main window.
class EntryPartList : public PartList {
 public:
  EntryPartList(std::function<EntryList&()> list, std::function<void()> open)
      : list_(std::move(list)), open_(std::move(open)) {}
  const std::vector<std::string>& PartNames() const override { return list_().items; }
  int SelectedPart() const override { return list_().itemIndex; }
  void ReplacePart(int index, const std::string& name) override;
  void RemovePart(int index) override;
  void AddAndOpenPart(const std::string& name) override;

 private:
  std::function<EntryList&()> list_;
  std::function<void()> open_;
};

const std::vector<PartRow>& RowsMemoryPart();

class EditMemory : public PartEditor {
 public:
  using PartEditor::PartEditor;
  bool Pic24() const override { return false; }

 protected:
  const std::vector<PartRow>& Rows() const override { return RowsMemoryPart(); }
  uint32_t HelpContext() const override { return 31300; }
  void LoadSpecific() override;
  std::string CollectSpecific() override;
  void FillInterruptList() override { interruptNames_.clear(); }
  void LoadFuses() override { fuseTableRows_ = 0; }
  std::string StoreFuse(unsigned, const FuseRow&, bool, uint16_t) override { return {}; }
};

}  // namespace mv
