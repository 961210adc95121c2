#pragma once
// The session's program-memory breakpoints as the "Breaks" window keeps
// them: the list and what each operation asks of the driver in the three
// regimes (plain breakpoints, the one breakpoint of 16-bit parts, the
// hardware slots of PIC18 parts), the lines kept in step with edits, the
// gutter marks, the window's table, and the "debugbreak" section of the
// project file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {
class IniFile;
}

namespace dbg {

class TDbgSession;
class IEditorDocuments;

struct TBreakItem {
  int32_t FileIndex = 0;
  std::string FileName;  // a source file or the project's list file
  int32_t SourceLine = 0, ListLine = 0;
  int32_t Address = 0;
};

// The lines of one document that carry a breakpoint mark after an edit.
struct TBreakSyncItems {
  std::vector<int32_t> Lines;
  std::string FileName;
};

// A number as an integer edit takes it: decimal, "$" or "0x" hexadecimal,
// optionally negative; false for anything else or beyond 32 bits.
bool ParseIntegerText(const std::string& text, long long& value);

class TBreakpoints {
 public:
  enum class Regime { Simple, SixteenBit, Slots };
  static constexpr int kColumns = 6;

  TBreakpoints(TDbgSession& session, IEditorDocuments& documents);

  Regime CurrentRegime();
  bool IsMplabDriver();

  // ---- adding, removing, finding (-1: none, with the reason shown)
  // A line of a function expanded in line at several places gets an entry
  // for each copy the unit has room for.
  int AddBreakpointAtLine(const std::string& fileName, int line);
  int AddBreakpointAtAddress(int32_t address, uint8_t passCount);
  // The "Break at:" edit: decimal, "$" or "0x" hexadecimal; empty does nothing.
  int AddBreakpointAtText(const std::string& text);
  int AddBreakpoint(const std::string& fileName, int32_t fileIndex, int32_t sourceLine, int32_t listLine,
                    int32_t address, uint8_t passCount, bool resolve);
  // `n` is a list index, in the slot regime a slot number.
  void RemoveBreakpoint(int n, bool force);
  // Reports a refusal and then keeps the list.
  void ClearAllBreakpoints();
  // The session ends: the driver's breakpoints and the list go.
  void EndSession();
  int FindBreakpointAtLine(const std::string& fileName, int line);
  // Every entry of the line (each in-line copy's).
  void RemoveBreakpointsAtLine(const std::string& fileName, int line);
  int FindBreakpointByAddress(int32_t address) const;
  void AdjustBreakpointLines(const TBreakSyncItems& sync);
  // Empties the list without telling the driver.
  void FreeBreakpointItems();
  void MarkBreakpointLines();

  int BreakpointCount() const { return int(items_.size()); }
  const TBreakItem& GetBreakpoint(int index) const { return items_[size_t(index)]; }
  // "0010   /p/main.c:  12": the snapshot's line for an entry.
  std::string BreakItemText(int index) const;

  // ---- the window's table (row 0 the headings)
  int TableRows();
  std::string Cell(int row, int column);
  // The tool bar: "Add" and "Delete", "Advanced", and the "Break at:" edit.
  struct Controls {
    bool add = false, remove = false, advanced = false, breakAt = true;
  };
  Controls EnableBreakControls(bool enabled) const;
  // The "Delete" button on table row `row`.
  void DeleteRow(int row);

  // ---- the project file
  void SaveWindowSettings(plat::IniFile& ini);
  void LoadWindowSettings(const plat::IniFile& ini);

  // The Break Log window's breakpoint count; the ROM window and the table
  // repaint.
  std::function<void(int count)> SetLogBreakpointCount;
  std::function<void()> RefreshRom, Changed;

 private:
  bool IsListFile(const std::string& fileName) const;
  std::string ListFileName() const;
  // Source or list-file line to an address (mode 1 or 2), with the file
  // messages; false when shown.
  bool ResolveLine(const std::string& fileName, int line, const char* failure, int32_t& fileIndex,
                   int32_t& listLine, uint32_t& address);
  bool TellDriver(int32_t address, uint8_t passCount);
  // Every breakpoint the driver holds removed (slots: every ROM slot freed);
  // false when the driver refused, reported when asked.
  bool ClearDriverBreakpoints(bool report);
  // The driver's breakpoints and the list emptied, whatever the driver answers.
  void DropAllBreakpoints();
  void DeleteBreakItem(int index);
  void AddLineCopies(const TBreakItem& first, const std::vector<uint32_t>& copies);
  bool HasRoomForCopy();
  bool SetCopyBreakpoint(uint32_t address);
  void AfterChange();
  std::string LineInfo(const TBreakItem& item) const;
  // The item's address is the first of its source line's code.
  bool StartsItsLine(const TBreakItem& item);

  TDbgSession& session_;
  IEditorDocuments& documents_;
  std::vector<TBreakItem> items_;
};

}  // namespace dbg
