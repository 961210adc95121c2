#pragma once
// The Watches window without a screen: the list of watch expressions with
// its trailing new-watch row, their evaluation at a stop, the project's
// "debugwatch" keys, the "Watch entry" dialog's rules (format suffixes and
// symbol lists), and the value cell's cutting of a long text into lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace dbg {

class IEvaluationScope;
class TWatchProxy;

struct TWatchElement {
  std::string RowLabel;    // at most 255 characters
  std::string Expression;  // at most 255 characters, with its format suffix
  std::string ValueText;
};

constexpr size_t kWatchTextLimit = 255;

class TWatchList {
 public:
  TWatchList() { DeleteAllWatches(); }

  // Every element, the last one the empty new-watch row.
  int WatchCount() const { return int(elements_.size()); }
  const TWatchElement& GetWatchElement(int index) const { return elements_[size_t(index)]; }
  bool IsNewWatchRow(int index) const { return index == WatchCount() - 1; }

  // A watch before the new-watch row (text cut to 255 characters), not evaluated.
  void AddWatchText(const std::string& text);
  // The dialog's edit of an element.
  void SetExpression(int index, const std::string& text);
  // The table's edit of a cell ends: a text typed into the new-watch row
  // numbers that row and appends a new one. True when a row was added.
  bool EditEnded(int index, const std::string& label, const std::string& expression);
  // False for the new-watch row or an index outside the list.
  bool DeleteWatch(int index);
  void DeleteAllWatches();

  // Every element's value, bracketed by the RAM image's watch reads; only
  // while the target is halted. False when nothing was evaluated.
  bool EvaluateWatches(IEvaluationScope& scope);

  // "teskdebug"/"watchcol0" and "debugwatch".
  int numberColumnWidth = 75;
  void LoadSettings(const plat::IniFile& ini);
  void SaveSettings(plat::IniFile& ini) const;

 private:
  std::vector<TWatchElement> elements_;
};

// ---- the "Watch entry" dialog

enum class WatchFormat { Decimal, Hex, Binary, Character, String, Float };

struct TWatchText {
  std::string expression;
  WatchFormat format = WatchFormat::Decimal;
  int places = 4;
};
// A watch text cut at its last comma into expression and format.
TWatchText SplitWatchText(const std::string& text);
// The expression with the suffix of its format.
std::string JoinWatchText(const TWatchText& watch);

// A symbol list text as entries: each run of characters above 31.
std::vector<std::string> SplitSymbolList(const char* text, size_t size);

// The dialog's lists and insert buttons.
class TWatchEntry {
 public:
  enum class Kind { None, Variable, Define };

  // The variables in scope at a file index and line (-1: every function's
  // locals), then the globals; and the #defines.
  void FillSymbolLists(TWatchProxy* watch, int fileIndex, int line);
  std::vector<std::string> variables, defines;
  int variableIndex = 0, defineIndex = 0;

  // The selected entry's name to append to the expression; empty when the
  // list is empty.
  std::string InsertVariable();
  std::string InsertDefine();
  // OK with an expression: an empty one takes the name of the selection the
  // last insert used. Empty when there is nothing to take (the dialog stays).
  std::string ExpressionForOk(const std::string& typed) const;

  // The kind of the last insert, kept across dialogs.
  static Kind lastKind;

 private:
  std::string VariableName() const;
  std::string DefineName() const;
};

// ---- the value cell

// A text cut into lines by character count: each line as many characters
// as `width` takes by `measure`, at least one.
std::vector<std::string> WordBreakLines(const std::string& text, int width,
                                        const std::function<int(const std::string&)>& measure);

}  // namespace dbg
