#pragma once
// The selection tool of the "Selection Tool" page: the parts of the whole
// device database that meet a set of criteria (families, memory, pins,
// peripherals, change date), each with a summary row; from a row it opens
// the part's data sheet, the part in the part editor, or a price query.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx_chipr.h"

namespace mv {

// Values of a part as the result grid shows them.
unsigned RamSize(const kx::TChipRecord& part);
unsigned PinCount(const kx::TChipRecord& part);
std::string TimerCount(const kx::TChipRecord& part);
unsigned UartCount(const kx::TChipRecord& part);  // all four transmit pins
std::string FeatureSummary(const kx::TChipRecord& part);

// The choice tests; a choice beginning with "Do" always passes.
bool InRangeChoice(long long value, const std::string& choice);
bool CountChoice(unsigned count, const std::string& choice);
// "Yes" stands for 1, anything else for 0; passes when `flag` equals it.
bool YesNoChoice(long long flag, const std::string& choice);

// A "Changed after" text: "dd-MMM-yy" with English month names, or an ISO
// date "yyyy-mm-dd"; false when it is neither.
bool ParseSearchDate(const std::string& text, double& date);

enum class CriterionKind { Integer, Choice, Text, Boolean, Date };

struct Criterion {
  std::string caption;
  CriterionKind kind;
  std::string value;  // numbers and dates as typed; Booleans "True"/"False"
  std::vector<std::string> choices;
};

class SelectionTool {
 public:
  SelectionTool();

  // The database the search reads (the main window's).
  void SetDatabase(const std::string& path) { database_ = path; }
  std::vector<Criterion>& Criteria() { return criteria_; }
  const std::vector<Criterion>& Criteria() const { return criteria_; }
  // An edit of a criterion, then a new search. False (nothing changed)
  // for a number that is no number or a choice not offered.
  bool SetCriterion(size_t index, const std::string& value, std::string& error);

  // The first showing of the page searches; later ones keep the result.
  void ShowFirstTime();
  void RunSearch();
  const std::string& Total() const { return total_; }

  static std::vector<std::string> Headings();
  // The seven columns, then the name of the part record the row shows
  // (the "Device" column may show it without its revision letter).
  using Row = std::vector<std::string>;
  const std::vector<Row>& Rows() const { return rows_; }
  // Sorting by a column (the grid's heading click); numbers by value.
  void SortBy(int column, bool ascending);
  int selectedRow = -1;

  // "Datasheet": the data sheet of the selected row's part, always opened
  // as a document.
  std::string DataSheetPath() const;
  using Opener = std::function<bool(const std::string& target)>;
  void SetDocumentOpener(Opener opener) { openDocument_ = std::move(opener); }
  void SetUrlOpener(Opener opener) { openUrl_ = std::move(opener); }
  void Datasheet();
  // "Edit": the main window opens the selected row's part.
  void SetEditor(std::function<void(const std::string&)> edit) { edit_ = std::move(edit); }
  void Edit();
  // "Price": the address of the setting ("datasheets", "price"; empty by
  // default: nothing is opened) with the part name and " microcontrollers"
  // percent-encoded after it.
  std::string PriceAddress() const;
  void Price();
  void ShowHelp() const;

 private:
  bool Passes(const kx::TChipRecord& part, std::string& name);
  void AddResultRow(const kx::TChipRecord& part, const std::string& name);

  std::vector<Criterion> criteria_;
  std::string total_ = "total";
  std::vector<Row> rows_;
  std::string database_;
  int sortColumn_ = 0;
  bool sortAscending_ = true;
  // Per search: the "Has Fuse" name index once looked up; the date.
  int fuseIndex_ = -1;
  Opener openDocument_, openUrl_;
  std::function<void(const std::string&)> edit_;
};

}  // namespace mv
