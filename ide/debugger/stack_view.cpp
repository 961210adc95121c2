/*
 * Builds the call chain shown for a stopped target and opens the source of a chosen entry. Refresh
 * reads return data from the driver, has the watch library turn it into text through Interpret,
 * and splits that text into entries_. OpenEntry goes the other way: it takes the function name off
 * the front of an entry and asks the library for its address and then its file. Both depend on the
 * session's current proxies and do nothing without them.
 */
#include "stack_view.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "dbg_proxy.h"
#include "dbg_session.h"
#include "kx_chipr.h"
#include "run_control.h"
#include "watch_proxy.h"

namespace dbg {

namespace {
constexpr const char* kStackError = "Error getting the stack information";
constexpr uint32_t kOutputSize = 4097;
constexpr int kTwelveBitStackLevels = 2;
}  // namespace

// A quote character opens a quoted run that only the same character closes, so a line end or the
// other quote inside it is kept as text. An unclosed quote therefore runs to the end of the text.
std::vector<std::string> SplitStackLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  char quote = 0;
  const auto end = [&] {
    // A line of blanks only has no first character and is dropped, which also swallows the empty
    // line between CR and LF.
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) lines.push_back(line.substr(first));
    line.clear();
  };
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
      line += c;
    } else if (c == '\r' || c == '\n') {
      end();
    } else {
      if (c == '\'' || c == '"') quote = c;
      line += c;
    }
  }
  end();
  return lines;
}

std::string EntryFunctionName(const std::string& entry) {
  size_t n = 0;
  while (n < entry.size() && (std::isalnum(static_cast<unsigned char>(entry[n])) || entry[n] == '@' || entry[n] == '_'))
    ++n;
  return entry.substr(0, n);
}

bool TStackView::UsesHardwareStack(TDbgProxy& proxy) const {
  return session_.family == kx::kFamily12Bit && proxy.HasHardwareStack();
}

bool TStackView::ReadHardwareStack(TDbgProxy& proxy, std::vector<uint32_t>& returns) {
  // The 12-bit core's two levels: the latest call first, a level not in
  // use reads 0xFFFF.
  uint8_t bytes[2 * kTwelveBitStackLevels] = {};
  std::string err;
  if (!proxy.ReadHardwareStack(0, sizeof bytes, bytes, err)) {
    session_.ReportError(err);
    return false;
  }
  for (int level = 0; level < kTwelveBitStackLevels; ++level) {
    // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
    const uint32_t address = uint32_t(bytes[2 * level] | bytes[2 * level + 1] << 8);
    if (address == 0xFFFF) break;
    returns.push_back(address);
  }
  return true;
}

bool TStackView::ReadByteStack(TDbgProxy& proxy, std::vector<uint32_t>& stack) {
  std::string err;
  uint16_t depth = 0;
  // The first call passes no buffer and only asks for the depth, which then sizes the buffer for
  // the second.
  if (!proxy.ReadStack(depth, nullptr, err)) {
    session_.ReportError(err);
    return false;
  }
  // The driver copies the byte stack: `depth` bytes, each an entry for the
  // library. The buffer leaves room for 32-bit entries all the same.
  std::vector<uint8_t> bytes(size_t(depth) * 4);
  if (depth && !proxy.ReadStack(depth, bytes.data(), err)) {
    session_.ReportError(err);
    return false;
  }
  // Each byte is widened to one 32-bit entry, the form Interpret hands to the library. The limit
  // keeps the range inside the buffer should the second read change `depth`.
  stack.assign(bytes.begin(), bytes.begin() + std::min<size_t>(depth, bytes.size()));
  return true;
}

bool TStackView::Interpret(uint32_t address, const std::vector<uint32_t>& stack) {
  TWatchProxy* watch = session_.GetWatchProxy();
  // The library takes an 8-bit count: a deeper stack is cut at 255.
  const uint32_t count = std::min<uint32_t>(uint32_t(stack.size()), 255);
  // One byte more than the size told to the library, so the terminator set after the call has its
  // own place.
  std::vector<char> output(kOutputSize + 1, 0);
  const uint16_t status = watch ? watch->VIXWATCH_INTERPRET_STACK2(address, count, stack.data(), output.data(),
                                                                   kOutputSize, &TRamImage::ReadMemoryForWatch,
                                                                   &session_.Ram())
                                : 0;
  output.back() = 0;
  if (status != 1) {
    // Replaces the entries gathered so far, so a failure part way through a hardware stack leaves
    // just the error line.
    entries_ = {kStackError};
    return false;
  }
  for (std::string& line : SplitStackLines(output.data())) entries_.push_back(std::move(line));
  return true;
}

void TStackView::Refresh() {
  entries_.clear();
  TDbgProxy* proxy = session_.GetDbgProxy();
  if (!proxy) return;
  try {
    std::vector<uint32_t> stack;
    if (!UsesHardwareStack(*proxy)) {
      if (ReadByteStack(*proxy, stack)) Interpret(uint32_t(session_.pc), stack);
      return;
    }
    // The library writes a function without a parent with no line end
    // after it: each return address is a text of its own.
    if (!ReadHardwareStack(*proxy, stack)) return;
    // The current position goes in front, so the chain starts with the function the target stopped
    // in.
    stack.insert(stack.begin(), uint32_t(session_.pc));
    for (uint32_t address : stack)
      if (!Interpret(address, {})) return;
  } catch (const TRequestUnloadException&) {
  }
}

bool TStackView::OpenEntry(int index) {
  TWatchProxy* watch = session_.GetWatchProxy();
  if (!watch || index < 0 || index >= int(entries_.size())) return false;
  const std::string name = EntryFunctionName(entries_[size_t(index)]);
  uint32_t address = uint32_t(-1);
  if (name.empty() || watch->VIXWATCH_GET_FUNCTION_ADDR(name.c_str(), &address) != 1 || address == uint32_t(-1))
    return false;
  uint32_t file = 0, line = 0, listLine = 0;
  uint8_t exact = 0;
  if (watch->VIXWATCH_FIND_LINE(3, &file, &line, &listLine, &address, &exact) != 1) return false;
  run_.OpenSourceAtLine(int(file));
  return true;
}

}  // namespace dbg
