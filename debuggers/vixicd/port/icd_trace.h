#pragma once
// The driver's tracing points. Every layer writes through these; the
// communication log attaches itself as their sink, and without a sink they
// do nothing.
#include <string>

namespace icd {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void Line(const std::string& text) = 0;
  virtual void Sent(const std::string& bytes) = 0;
  virtual void Received(const std::string& bytes) = 0;
};

// Installs the sink (nullptr removes it).
void SetTraceSink(TraceSink* sink);

void LogLine(const std::string& text);
void LogSent(const std::string& bytes);
void LogReceived(const std::string& bytes);

// "XX " for every byte (two upper-case hex digits and a blank).
std::string HexDump(const std::string& bytes);

}  // namespace icd
