#pragma once
// The debugger-interface frame of the "ICD Interfaces" page: one interface
// record (kind 'I') with the resources its debug executive takes on the
// target, the executive's image loaded from a HEX file, the read-algorithm
// table and the forced fuses; the parts that use it. Saves go through one
// atomic save of the database to the record's own number.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "mvlist.h"
#include "mvrecord.h"

namespace mv {

// The "How" choices of a read-algorithm slot.
const std::vector<std::string>& ReadMethods();
constexpr int kAliasMethod = 6;
constexpr unsigned kImageSize = kx::TIcdRecord::kImageSize;

// Position in the image of a HEX byte address, given the executive's
// start address: "removed" (every fourth byte of a family-6 user) gives -1.
// Offsets are taken modulo 65536.
long ImageOffset(uint64_t address, uint64_t start, bool family6);

class IcdFrame : public RecordEntry {
 public:
  // `list` gives the page's interface list ("NN name" items); `open` opens
  // its selected item as a click does.
  IcdFrame(std::function<EntryList&()> list, std::function<void()> open)
      : list_(std::move(list)), open_(std::move(open)) {}

  // Shows the interface of a list item; false (hidden, a message shown)
  // when its record cannot be read.
  bool LoadInterface(const std::string& itemText);
  // The fields into the working record; the error of a field that cannot
  // be stored (nothing changed then), else empty. Invalid fuse names are
  // reported and left out.
  std::string CollectFields() override;
  bool WriteInterface();
  void CopyInterface();  // "Copy"
  void AskDelete();      // "Delete"
  void DeleteInterface();
  void Rename();         // "Rename"
  void SizeFromStart();  // a click on "Size:"
  void ShowHelp() const;
  // "Load from HEX file": the file's bytes into the image; the trace goes
  // to the user data folder. False when the file is refused.
  bool LoadHex(const std::string& path);
  std::string TracePath() const;
  bool Changed() const override { return working_.bytes != loaded_.bytes; }

  // The controls' texts, as the widgets edit them.
  std::string icdName, debugStart, debugSize, romStart, romEnd, wAddress, ramStart, ramEnd, forcedFuses;
  int id = 0;                          // index1
  std::vector<std::string> chips;      // chiplist
  bool Wide() const { return wide_; }  // a 16-bit interface
  uint8_t UsersFamily() const { return family_; }
  std::string UnitLabel() const { return family_ == kx::kFamilyPic18 ? "B" : "W"; }
  std::string LoadDateLabel() const;
  std::string BytesLabel() const;
  std::string ChangedLabel() const;

  // The reserved-RAM table: 52 rows of 4 hexadecimal digits.
  std::string RamCellText(int row) const;
  bool SetRamCell(int row, const std::string& text, std::string& error);
  // The read-algorithm table: row 0 the headings, rows 1..47 slots;
  // columns start, length, method, alias start.
  static constexpr int kReadRows = 48;
  int SlotOfRow(int row) const;
  std::string ReadCellText(int row, int column) const;
  bool ReadCellWhite(int row, int column) const;  // painted unreadable
  bool SetReadCell(int row, int column, const std::string& text, std::string& error);
  int Method(int slot) const { return slot >= 0 && slot <= 48 ? methods_[size_t(slot)] : 0; }
  void InsertSlot(int row);  // "+"
  void RemoveSlot(int row);  // "-"

  const kx::TIcdRecord& Working() const { return working_; }
  const kx::TIcdRecord& Loaded() const { return loaded_; }

 private:
  bool WriteEntry() override { return WriteInterface(); }
  void ShowFields();
  bool ListHolds(const std::string& name, int except) const;
  std::string CollectFuses();
  void CopySlot(int to, int from);

  std::function<EntryList&()> list_;
  std::function<void()> open_;
  kx::TIcdRecord working_, loaded_;
  kx::RecordPos pos_ = 0;
  std::string storedName_;
  std::array<int, 49> methods_{};
  uint8_t family_ = 0;
  bool wide_ = false;
};

}  // namespace mv
