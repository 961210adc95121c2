#pragma once
// What the two part editors share: the working record beside the loaded
// copy, the record number it was read from, the fuse table, the errata and
// interrupt check lists, the port fields, and the toolbar's Copy, Delete,
// Rename, Save and data sheet. Every save goes through one atomic save of
// the database (kx::SaveDeviceChanges) and writes to the record's own number.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kx_chipr.h"
#include "mvgrid.h"
#include "mvrecord.h"
#include "mvrows.h"

namespace mv {

// What the part editors use of the main window's part list.
class PartList {
 public:
  virtual ~PartList() = default;
  virtual const std::vector<std::string>& PartNames() const = 0;
  virtual int SelectedPart() const = 0;  // -1 when none
  virtual void ReplacePart(int index, const std::string& name) = 0;
  virtual void RemovePart(int index) = 0;
  // Adds the name at the end, selects it and opens it as a click would.
  virtual void AddAndOpenPart(const std::string& name) = 0;
};

// A date-time as "dd-MMM-yy hh:mm" with English month names; `gap` blanks
// stand before the time.
std::string DateTimeText(double dateTime, int gap = 1);

// The data sheet of a part: the folder of the settings ("datasheets",
// "directory"; the installation's "Data Sheets" by default), the part's
// data-sheet name and ".pdf".
std::string DataSheetPath(const kx::TChipRecord& part);

// Offset of fuse entry i (1..150) in a part record.
inline size_t FuseOffset(unsigned i) { return 180 + 6 * size_t(i); }

// One row of the fuse table.
struct FuseRow {
  std::string name;  // at most 25 characters
  uint32_t mask = 0, value = 0;
  int word = 0;
};

// The ports with a field: A-H, J and K (there is no port I).
constexpr std::array<int, 10> kPortPositions = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
constexpr const char* kPortLetters = "ABCDEFGHJK";

class PartEditor : public RecordEntry {
 public:
  explicit PartEditor(PartList& list) : list_(list) {}
  virtual ~PartEditor() = default;
  PartEditor(const PartEditor&) = delete;
  PartEditor& operator=(const PartEditor&) = delete;

  // Reads the part and shows it; false (frame hidden) when it is not found
  // or the database cannot be read (a message says why).
  bool LoadPart(const std::string& name);
  std::string CollectFields() override;
  // Writes the working record to its record number when it differs from the
  // loaded copy (stamping the change time); false with a message when the
  // save failed (the database is then untouched).
  bool WritePart();
  void CopyPart();
  void DeletePart();  // after the question of the "Delete" button
  void AskDelete();   // the "Delete" button
  void Rename();
  void OpenDataSheet();
  void ShowHelp();
  bool Changed() const override;

  Grid& grid() { return grid_; }
  const Grid& grid() const { return grid_; }
  const kx::TChipRecord& Working() const { return working_; }
  const kx::TChipRecord& Loaded() const { return loaded_; }
  kx::RecordPos Position() const { return pos_; }

  std::vector<FuseRow>& Fuses() { return fuses_; }      // entry i at [i - 1]
  int FuseTableRows() const { return fuseTableRows_; }  // entries shown: 1..rows
  int FuseHexDigits() const { return Pic24() ? 6 : 4; }
  uint32_t FuseMaskLimit() const { return Pic24() ? 0x7FFFFFFF : 0xFFFF; }
  // The fuse table's cells (row 1.. = entry, columns name, mask, value,
  // word) as shown, and the user's input: a name of up to 15 characters,
  // hexadecimal mask and value, a word number 0-63. Refused input leaves
  // the cell as it was (false, `error` set).
  std::string FuseCellText(int row, int column) const;
  bool SetFuseCell(int row, int column, std::string_view text, std::string& error);
  // A port field as binary digits (8, or 16 for PIC24 parts), and input.
  std::string PortText(size_t port) const;
  bool SetPortText(size_t port, std::string_view text, std::string& error);
  std::array<bool, 32>& Errata() { return errata_; }
  std::vector<std::string>& InterruptNames() { return interruptNames_; }
  std::vector<bool>& InterruptChecks() { return interruptChecks_; }
  std::array<uint32_t, 10>& Ports() { return ports_; }  // by kPortPositions
  unsigned PortBits() const { return Pic24() ? 16 : 8; }
  bool& Obsolete() { return obsolete_; }
  virtual std::string NameLabel() const;
  std::string ChangedLabel() const;
  std::string CreatedLabel() const { return {}; }
  std::string DataSheetPath() const;
  const std::vector<std::string>& ErrataItems() const;

  // Opens a document (the data sheet) with the desktop's viewer.
  using DocumentOpener = std::function<bool(const std::string& path)>;
  void SetDocumentOpener(DocumentOpener opener) { opener_ = std::move(opener); }
  // The debugger-interface choices (IcdNameList of the main window).
  void SetIcdNames(std::string names) { icdNames_ = std::move(names); }
  virtual bool Pic24() const = 0;

 protected:
  virtual const std::vector<PartRow>& Rows() const = 0;
  virtual uint32_t HelpContext() const { return 31100; }
  virtual RowContext Context() const;
  // The parts of loading and collecting that differ between the editors.
  virtual void LoadSpecific() = 0;
  virtual std::string CollectSpecific() = 0;
  virtual void FillInterruptList() = 0;
  virtual void LoadFuses() = 0;
  // Stores fuse row i (1-based) into the working record: `named` when the
  // entry keeps a name, whose pool number is `index` (0 while the name is
  // still to be added). The error of a row that cannot be stored, else "".
  virtual std::string StoreFuse(unsigned i, const FuseRow& row, bool named, uint16_t index) = 0;
  bool WriteEntry() override { return WritePart(); }
  uint8_t Port(int k, bool high) const;

  PartList& list_;
  Grid grid_;
  kx::TChipRecord working_, loaded_;
  std::vector<FuseRow> fuses_ = std::vector<FuseRow>(kx::chip::kFuseEntries);
  int fuseTableRows_ = 0;
  std::array<bool, 32> errata_{};
  std::vector<std::string> interruptNames_;
  std::vector<bool> interruptChecks_;
  std::array<uint32_t, 10> ports_{};
  bool obsolete_ = false;
  std::string icdNames_ = "none";
  uint8_t loadedFamily_ = 0;
  bool loadedEnhanced_ = false;

 private:
  std::string CollectFuses();
  static bool FuseNeedsName(const FuseRow& row);
  bool SaveWorking();
  bool ListHolds(const std::string& name, int except) const;
  kx::RecordPos pos_ = 0;
  std::string storedName_;  // the record's name in the file
  // Fuse names not yet in the name pool: entry numbers and names, added to
  // the pool by the save that writes the record.
  std::vector<std::pair<unsigned, std::string>> pending_;
  DocumentOpener opener_;
};

}  // namespace mv
