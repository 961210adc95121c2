#pragma once
// The errata frame of the "Errata" page: a part's silicon revisions and,
// for the revisions chosen, one row per erratum (document, item number,
// how it is handled). The tables come from the errata data file in the
// utilities folder when there is one; the suite ships none, so without it
// every part shows no errata.
#include <cstdint>
#include <string>
#include <vector>

namespace mv {

struct ErrataItem {
  std::string text;  // document ":" item number, at most 12 characters
  uint8_t status = 0;
};

// The part errata texts: the part name, ":", per revision a count byte,
// its name and ":", a zero byte, then the item numbers (16 bits, low byte
// first) of all revisions in order.
struct ErrataTables {
  std::vector<std::string> partTexts;  // at most 750
  std::vector<ErrataItem> items;       // numbered from 1
};

// The status column's text.
std::string ErrataStatusText(uint8_t status);

// Our errata data file: "item N DOC:ITEM STATUS" and
// "part NAME REV=N,N,... REV=..." lines, '#' comments. False with a
// message naming the line when a line cannot be read (the tables are then
// empty). A missing file gives empty tables.
bool LoadErrataFile(const std::string& path, ErrataTables& tables, std::string& error);
// The default place of that file: "errata.txt" in the utilities folder.
std::string ErrataFilePath();

class ErrataFrame {
 public:
  struct Revision {
    std::string name;
    size_t first = 1;  // position of its first item number, from 1
    size_t count = 0;
    bool selected = false;
  };
  using Row = std::vector<std::string>;  // "Errata Doc", "Item#", "Status", "VIX#"

  void SetTables(ErrataTables tables) { tables_ = std::move(tables); }
  const ErrataTables& Tables() const { return tables_; }
  // Shows a part: its revisions, all selected, and their errata.
  void ShowErrata(const std::string& name);
  const std::vector<Revision>& Revisions() const { return revisions_; }
  void Select(size_t revision, bool on);
  // The grid for the selected revisions (revlistClick).
  void RevlistClick();
  const std::vector<Row>& Rows() const { return rows_; }
  static std::vector<std::string> Headings() { return {"Errata Doc", "Item#", "Status", "VIX#"}; }
  // "Copy": reads the CSV file of the setting ("errata", "import"; by
  // default errata1.csv in the user data folder) and checks its lines;
  // nothing is stored. False with a message for a missing file or a line
  // whose first field is not a number from its second character on.
  bool Copy();
  std::string CopyFilePath() const;
  void ShowHelp() const;

 private:
  ErrataTables tables_;
  std::vector<Revision> revisions_;
  std::vector<uint16_t> numbers_;
  std::vector<Row> rows_;
};

}  // namespace mv
