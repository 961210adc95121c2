#pragma once
// The part editor of the 8-bit parts (12-bit, 14-bit, PIC18 and SX): the
// family buttons, the RAM map or the PIC18 bank table, 16-bit fuse masks.
#include <array>
#include <string>

#include "mvpart.h"

namespace mv {

class EditDevice : public PartEditor {
 public:
  using PartEditor::PartEditor;
  bool Pic24() const override { return false; }

  // The "Opcode" buttons in child order: "12 Bit", "14 Bit", "PIC17" (its
  // caption "YELM" or "AVR" after a part of family 2 or 5), "PIC18", "SX",
  // "AVR", "PIC24/dsPIC", "PIC32".
  static constexpr int kButtons = 8;
  std::string ButtonCaption(int button) const;
  bool ButtonEnabled(int button) const { return button != 7 && !(button == 2 && pic17Disabled_); }
  int CheckedButton() const { return checked_; }  // -1 when none
  void CheckButton(int button) { checked_ = (button >= 0 && button < kButtons) ? button : checked_; }
  // The family code of the checked button (its own caption for the
  // "PIC17" button); no checked button checks the first.
  uint8_t FamilyCode();

  enum class RamView { Map, Banks, None };
  RamView Layout() const;
  int GridHeight() const { return Layout() == RamView::None ? 525 : 377; }
  std::string Legend() const;
  std::array<uint8_t, 512>& RamDisplay() { return ramDisplay_; }  // 1 bits: C may use
  std::array<bool, 16>& Banks() { return banks_; }
  enum class CellColour { Normal, Red, Yellow };
  // Red for the scratch bytes (the grid's "C Scratch RAM" and the next),
  // yellow for the three after them.
  CellColour RamCellColour(unsigned address) const;
  std::string RamCellText(unsigned address) const;
  bool SetRamCell(unsigned address, std::string_view text, std::string& error);

 protected:
  const std::vector<PartRow>& Rows() const override { return Rows8Bit(); }
  void LoadSpecific() override;
  std::string CollectSpecific() override;
  void FillInterruptList() override;
  void LoadFuses() override;
  std::string StoreFuse(unsigned i, const FuseRow& row, bool named, uint16_t index) override;

 private:
  int checked_ = -1;
  std::string pic17Caption_ = "PIC17";
  bool pic17Disabled_ = true;
  std::array<uint8_t, 512> ramDisplay_{};
  std::array<bool, 16> banks_{};
};

}  // namespace mv
