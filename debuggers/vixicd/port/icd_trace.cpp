/*
 * Forwards trace lines and sent or received bytes to one process-wide sink, and drops them while
 * none is set.
 */
#include "icd_trace.h"

#include <cstdint>

namespace icd {

namespace {
TraceSink* g_sink = nullptr;
}

void SetTraceSink(TraceSink* sink) { g_sink = sink; }

void LogLine(const std::string& text) {
  if (g_sink) g_sink->Line(text);
}
void LogSent(const std::string& bytes) {
  if (g_sink) g_sink->Sent(bytes);
}
void LogReceived(const std::string& bytes) {
  if (g_sink) g_sink->Received(bytes);
}

std::string HexDump(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    // char may be signed; without the cast a byte such as 0xF0 would shift to a negative index.
    uint8_t b = uint8_t(c);
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
    text += ' ';
  }
  return text;
}

}  // namespace icd
