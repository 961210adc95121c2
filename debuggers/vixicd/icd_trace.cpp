/*
 * Forwards log lines and link bytes to one installed sink; with none set, the calls do nothing.
 */
#include "icd_trace.h"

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

}  // namespace icd
