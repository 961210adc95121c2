#pragma once
// The Stack window without its list: the call chain of the stopped target,
// the driver's return stack (the hardware stack's return addresses on the
// 12-bit core) turned into function names by the watch library, and the
// double click that opens an entry's function.
#include <cstdint>
#include <string>
#include <vector>

namespace dbg {

class TDbgProxy;
class TDbgSession;
class TRunControl;

class TStackView {
 public:
  TStackView(TDbgSession& session, TRunControl& run) : session_(session), run_(run) {}

  // Rebuilds the entries; driver refusals are reported and leave none.
  void Refresh();
  const std::vector<std::string>& Entries() const { return entries_; }
  // Opens the source of the entry's function; false when it names none.
  bool OpenEntry(int index);

 private:
  bool UsesHardwareStack(TDbgProxy& proxy) const;
  // The return addresses, the latest call first, or the byte stack's
  // entries; false (reported) when the driver refused.
  bool ReadHardwareStack(TDbgProxy& proxy, std::vector<uint32_t>& returns);
  bool ReadByteStack(TDbgProxy& proxy, std::vector<uint32_t>& stack);
  // Appends the library's text of the function at `address` and of the
  // `stack` entries; false (the entries say so) when the library failed.
  bool Interpret(uint32_t address, const std::vector<uint32_t>& stack);

  TDbgSession& session_;
  TRunControl& run_;
  std::vector<std::string> entries_;
};

// The watch library's output as lines: CR and LF end a line, leading blanks
// go, text in single or double quotes stays together.
std::vector<std::string> SplitStackLines(const std::string& text);
// The leading run of identifier characters (letters, digits, "@", "_").
std::string EntryFunctionName(const std::string& entry);

}  // namespace dbg
