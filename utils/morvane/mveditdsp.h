#pragma once
// The part editor of the PIC24/dsPIC parts: 16-bit port masks, 16-pin
// port choices (and "RP"), fuse masks of 32-bit configuration words, the
// full interrupt list; no family buttons and no RAM map.
#include <string>

#include "mvpart.h"

namespace mv {

class EditDsp : public PartEditor {
 public:
  using PartEditor::PartEditor;
  bool Pic24() const override { return true; }
  // The name, or from its sixth character on (15 at most) when it has 14
  // characters or more.
  std::string NameLabel() const override;

 protected:
  const std::vector<PartRow>& Rows() const override { return Rows16Bit(); }
  RowContext Context() const override;
  void LoadSpecific() override;
  std::string CollectSpecific() override { return {}; }
  void FillInterruptList() override;
  void LoadFuses() override;
  std::string StoreFuse(unsigned i, const FuseRow& row, bool named, uint16_t index) override;

 private:
  std::string pinChoices_;
};

}  // namespace mv
