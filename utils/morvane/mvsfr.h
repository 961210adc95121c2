#pragma once
// The register frame of the "Registers" page: the special-function
// registers of one part as a grid (address, register, group, bit names),
// hints from the register descriptions, the searches that filter the page's
// part list (by register, address, bits or bit name, and the configurations
// of a register), the data sheet and the edits of "Change Field". The
// register tables are read from the database at every load and only changed
// in memory; they grow as names, groups and definitions are added.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx_chipr.h"
#include "mvlist.h"

namespace mv {

// One register definition of either width: its full name (a suffix from
// the first "-" tells definitions of one register apart), its group (a
// category number, 0 none) and the register-name number of each bit.
struct RegisterDefinition {
  std::string name;
  uint8_t group = 0;
  std::vector<uint16_t> bits;  // bit i at [i]; 0 = no name
};

// The register tables of one register width, held in memory.
struct RegisterTables {
  unsigned width = 8;                       // 8, or 16 for family 6
  std::vector<std::string> names;           // register and bit names, numbered from 1
  std::vector<std::string> categories;      // "GROUP description", numbered from 1
  std::vector<RegisterDefinition> definitions;  // numbered from 1
  std::vector<kx::RegisterDef> descriptions;
  size_t storedDefinitionCount = 0;         // definitions read from the database

  // Reads the tables of the width from the database.
  void Read(unsigned registerWidth);
  // Name number n, or "??" and n when there is none.
  std::string NameText(uint16_t n) const;
  const RegisterDefinition* Definition(uint16_t n) const;
  // The category of a group number; empty for 0 or one past the table.
  std::string Category(uint8_t group) const;
  // Number of the first name equal to `name`; 0 when none.
  uint16_t NameNumber(const std::string& name) const;
};

// The name up to its first "-".
std::string ShownRegisterName(const std::string& fullName);
// The first word of a category.
std::string GroupOf(const std::string& category);
// An address as the grid shows it: upper-case hexadecimal, at least 3 digits.
std::string AddressText(unsigned address);

// A row of the grid: the map entry and the cells ("Addr", register, group,
// then the bits from the highest down).
struct RegisterRow {
  kx::AddressPair entry;
  std::vector<std::string> cells;
  std::vector<bool> silver;  // an unimplemented bit
};

// The search dialog "Find": the names of the combo, the name chosen, the
// choices and the choice taken. The runner shows it; a new combo name
// comes back as Retry and the choices are built again for it.
struct FindDialog {
  std::vector<std::string> names;
  std::string name;
  std::vector<std::string> choices;
  int choice = 0;
};
enum class FindResult { Ok, Retry, Cancel };
using FindRunner = std::function<FindResult(FindDialog&)>;

class RegisterFrame {
 public:
  // `partList` gives the page's part list (ListBox5), which searches fill.
  explicit RegisterFrame(std::function<EntryList&()> partList) : partList_(std::move(partList)) {}

  // Reads the part and the tables of its width and fills the grid; false
  // (frame hidden, a message shown) when the part or the tables cannot be
  // read.
  bool LoadRegisters(const std::string& name);
  // The banner's "X": every part of the searched width listed again.
  void ShowAllChips();
  bool Visible() const { return visible_; }
  void Hide() { visible_ = false; }

  const std::string& DeviceName() const { return deviceName_; }
  std::vector<std::string> Headings() const;
  const std::vector<RegisterRow>& Rows() const { return rows_; }
  int CurrentRow() const { return currentRow_; }
  int CurrentColumn() const { return currentColumn_; }
  void SetCurrent(int row, int column);
  std::string Hint(int row, int column) const;
  const std::string& Banner() const { return banner_; }

  // "Search", F3 and "Find chips with" on a cell.
  void SetFindRunner(FindRunner runner) { findRunner_ = std::move(runner); }
  void Search(int row, int column);
  // The grid's row change: after a configuration search the row's parts.
  void RowChanging(int row);
  bool ShowsConfigurations() const { return configurationSearch_; }

  std::string DataSheetPath() const;
  using DocumentOpener = std::function<bool(const std::string& path)>;
  void SetDocumentOpener(DocumentOpener opener) { opener_ = std::move(opener); }
  void OpenDataSheet();

  // "Change Field": the data sheet, then the register or bit editor (the
  // handlers are the dialogs of the byte and bit editors); the grid is
  // filled again.
  using FieldEditor = std::function<void(RegisterTables&, kx::AddressPair& entry, int bit)>;
  void SetFieldEditors(FieldEditor registerEditor, FieldEditor bitEditor);
  void ChangeField(int row, int column);

  RegisterTables& Tables() { return tables_; }
  const RegisterTables& Tables() const { return tables_; }
  const kx::TChipRecord& Part() const { return part_; }
  // Fills the grid from the map and the tables again.
  void FillGrid();

 private:
  struct Configuration {
    kx::AddressPair key;
    std::vector<std::string> parts;
    std::string addresses;
  };
  bool Run(FindDialog& dialog, const std::function<void(FindDialog&)>& choices);
  void RegisterSearch(int row);
  void BitSearch(int row, int column);
  void SetBanner(const std::string& text) { banner_ = text; }
  void ListParts(const std::function<bool(const kx::TChipRecord&, const kx::AddressList&)>& take);
  Configuration& ConfigurationFor(const kx::AddressPair& key);
  void ShowConfigurations(const std::string& name);
  bool SameWidth(const kx::TChipRecord& part) const;
  std::string FullName(uint16_t definition) const;
  void Highlight();

  std::function<EntryList&()> partList_;
  kx::TChipRecord part_;
  kx::AddressList map_;
  RegisterTables tables_;
  std::vector<RegisterRow> rows_;
  std::string deviceName_, banner_;
  int currentRow_ = 0, currentColumn_ = 1;
  bool visible_ = false;
  // The search: what is searched, and the configurations found.
  uint16_t searchedDefinition_ = 0;
  std::string searchedName_, searchedBitName_, searchedRegister_;
  int searchedBit_ = -1;
  uint8_t searchedFamily_ = 0;
  bool configurationSearch_ = false;
  std::vector<Configuration> configurations_;
  FindRunner findRunner_;
  DocumentOpener opener_;
  FieldEditor registerEditor_, bitEditor_;
};

}  // namespace mv
